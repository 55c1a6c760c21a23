// FormsDriver: drives forms in tests the way a user would, headless, through the platform's
// input (mouse and keys go through the screen's input routing and the message loop) and
// reads back what was drawn.
//
//   forms::FormsDriver d;
//   auto *dlg = NewForm<TMyDlg>(Application);
//   d.AnswerNextModal([&] {                 // runs inside ShowModal's loop
//     d.Click("MyDlg.Edit1");
//     d.TypeText("中文abc");
//     d.PressKey("Tab");
//     d.PressKey("Enter");                   // the Default button
//   });
//   EXPECT_EQ(dlg->ShowModal(), mrOk);
//   d.SavePng(dlg, "mydlg.png");
//
// Controls are found by Name ("Form1.Panel2.Edit1": a form's Name, then names below it;
// "Edit1" alone is looked for in every form) or by caption. Points are in the control's
// client coordinates; without one, the control's centre. Every action pumps the message
// loop until nothing is left to do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/TApplication.h"
#include "forms/TControl.h"
#include "forms/TForm.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "platform/Surface.h"

namespace forms {

class FormsDriver {
 public:
  // Installs the application's hooks, forgets keys held and the last click, and has the
  // drawing layer record the texts it draws (DrawnTexts).
  FormsDriver();

  // ---- The loop ----
  // Everything that is ready now, then the application's idle work.
  void Pump();
  // Moves the test clock (timers fall due) and pumps.
  void Advance(DWORD milliseconds);

  // ---- Finding ----
  TControl *Find(const std::string &namePath) const;
  template <class T>
  T *Find(const std::string &namePath) const {
    return dynamic_cast<T *>(Find(namePath));
  }
  // The first visible control whose caption (without "&") is caption, in a container or
  // in every form.
  TControl *FindByCaption(const std::string &caption, TWinControl *within = nullptr) const;
  TCustomForm *ActiveForm() const;
  TWinControl *FocusedControl() const;

  // ---- Mouse ----
  void Click(TControl *control);
  void Click(TControl *control, POINT p, TMouseButton button = mbLeft);
  void Click(const std::string &namePath);
  void DoubleClick(TControl *control);
  void DoubleClick(TControl *control, POINT p);
  void RightClick(TControl *control);
  void RightClick(TControl *control, POINT p);
  void MouseDown(TControl *control, POINT p, TMouseButton button = mbLeft);
  void MouseMove(TControl *control, POINT p);
  void MouseUp(TControl *control, POINT p, TMouseButton button = mbLeft);
  void Wheel(TControl *control, int delta);
  // The same at a screen point.
  void MouseAt(UINT message, POINT screen);

  // ---- Keys ----
  // GBK text typed into the focused control (a double-byte character as its two bytes).
  void TypeText(const std::string &gbk);
  // Keys with modifiers: "Enter", "Esc", "Tab", "Shift+Tab", "Ctrl+C", "Alt+F", "F10",
  // "Left", "Del", "A" ...; false for a text that names no key.
  bool PressKey(const std::string &keys);
  void PressKey(WORD key, TShiftState shift = 0);
  // A key held down or let go (modifiers for mouse actions).
  void KeyDown(WORD key);
  void KeyUp(WORD key);

  // ---- Menus ----
  // Chooses a command of the form's menu bar by caption path ("编辑/复制") with the
  // mouse: the top item's click, then the popup's answer; false when the path names no
  // item.
  bool ChooseMenu(TCustomForm *form, const std::string &path);
  // Chooses a menu command by its id (WM_COMMAND to the form).
  bool ChooseMenu(TCustomForm *form, UINT command);
  // The answer of the next popup menu (by captions or command id, or nothing).
  void AnswerPopupMenu(const std::string &path);
  void AnswerPopupMenu(UINT command);
  void AnswerPopupMenuNothing();

  // ---- Modal forms and message boxes ----
  // Runs inside the next modal loop (ShowModal, a message box shown as a form, a drawn
  // popup menu), once it has started and what it shows has been painted.
  void AnswerNextModal(std::function<void()> inLoop);
  // The next scripted message box's answer (0: its default button).
  void AnswerNextMessageBox(int result, std::function<void()> onShow = {});
  std::vector<platform::MessageBoxRecord> MessageBoxes() const;

  // ---- What was drawn ----
  // The window (with its frame and children) as shown.
  platform::Surface Picture(TWinControl *control) const;
  bool SavePng(TWinControl *control, const std::string &path) const;
  // The colour at a client point of a control (windowless ones: in their parent's window).
  TColor PixelAt(TControl *control, POINT p) const;
  // Covers a control's client area with one colour through GetDC, without asking for a
  // repaint, so that what a later repaint draws stands out against it.
  void PaintOver(TWinControl *control, COLORREF colour) const;
  // The texts visible in a control's window and its children, with their rectangles in the
  // control's client coordinates, face, height and colour (platform::DrawnTexts).
  std::vector<platform::DrawnText> DrawnTexts(TWinControl *control) const;
  // The first visible text equal to text, if any.
  std::optional<platform::DrawnText> FindText(TWinControl *control, const std::string &text) const;

  // ---- Common dialogs (forms/Dialogs.h) ----
  // The answer of the next dialog: a file dialog's path (typed into its name box and
  // confirmed, so its checks run; with a filter entry chosen first), a font, a colour, a
  // print target, or cancel.
  void AnswerFileDialog(const std::string &path, int filterIndex = 0);
  void AnswerFontDialog(const std::string &name, int size, TFontStyles style = 0, TColor color = clWindowText);
  void AnswerColorDialog(TColor color);
  void AnswerPrintDialog(const platform::PrintTarget &target);
  void CancelNextDialog();
  // The next dialog shows its form, and inForm runs inside its modal loop.
  void ShowNextDialog(std::function<void(TCustomForm *dialog)> inForm);
  std::vector<DialogRecord> Dialogs() const;

  // ---- Drag and drop ----
  // Presses the left button on from (at its point, else its centre) and moves: a source
  // that starts a drag (DoDragDrop) then sees, from inside its drag loop, the pointer move
  // onto to and the button released there (or, for DragAndCancel, Esc pressed over it).
  // True when a drag loop ran; without one the move and release are delivered as usual.
  bool Drag(TControl *from, TControl *to);
  bool Drag(TControl *from, POINT fromPoint, TControl *to, POINT toPoint);
  bool DragAndCancel(TControl *from, TControl *to);

 private:
  void Deliver(TControl *control, POINT p, UINT message);
  bool DragTo(TControl *from, POINT fromPoint, TControl *to, POINT toPoint, bool cancel);
};

// Every control below a container, windowless ones too (depth first, paint order).
std::vector<TControl *> AllControls(TWinControl *container);

}  // namespace forms
