// TCustomForm / TForm: a top-level window of the program (or, with a Parent, a borderless
// child window: the views), with its border, place, menu bar, focus, keys, closing and
// modal showing.
//
// Making a form: derive from TForm, make the controls in the constructor (Parent this or
// a container) and assign the handlers:
//   class TMyDlg : public TForm {
//    public:
//     explicit TMyDlg(TComponent *owner) : TForm(owner) {
//       SetCaption("设置"); SetBorderStyle(bsDialog); SetClientWidth(300); ...
//       Button1 = new TButton(this); Button1->SetParent(this); Button1->SetName("Button1");
//       Button1->OnClick = Method(this, &TMyDlg::Button1Click);
//       OnCreate = Method(this, &TMyDlg::FormCreate);
//     }
//   };
// The window is made when first needed (Show, ShowModal, Handle). OnCreate runs once,
// from AfterConstruction (NewForm and TApplication::CreateForm call it right after the
// constructor; otherwise the first showing or the window's making does). OnDestroy runs
// once, from DoDestroy: TCustomForm's destructor calls it, after the destructors of derived
// classes; a derived form whose handler needs its own members calls DoDestroy() first
// thing in its destructor.
//
// Closing (Close, the close box, WM_CLOSE): OnCloseQuery may refuse; OnClose gets the
// action (caHide for a normal form, caNone/caHide/caFree/caMinimize); caFree frees the
// form through Release: a posted notice, handled after the current handler has returned,
// which an explicit delete before it makes void. Closing the main form ends the
// application.
//
// ShowModal disables the thread's other top-level windows, shows the form, runs
// platform::RunModalLoop until ModalResult is not 0 (a button with ModalResult sets it;
// Close sets mrCancel; WM_QUIT ends the loop and is put back), asks OnCloseQuery (a
// refusal goes on with the loop), hides the form, enables the windows again and returns
// the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/TBitmap.h"
#include "forms/TCanvas.h"
#include "forms/TWinControl.h"

class TMainMenu;
class TMenuItem;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIconFlag : uint32_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint32_t;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent *AOwner);
  ~TCustomForm() override;

  // Runs OnCreate once.
  void AfterConstruction();
  // Runs OnDestroy once.
  void DoDestroy();

  // ---- Window ----
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  TIcon *Icon() { return &icon_; }
  TCanvas *Canvas();
  // A form with a Parent is a borderless child window.
  void SetParent(TWinControl *parent) override;
  RECT ClientRect() override;

  // ---- Showing ----
  void SetVisible(bool visible) override;
  // A top-level form shown (or, shown already, brought) in front of the other windows
  // without being activated: the window that has the keyboard keeps it. For a notice the
  // user did not ask for; a click activates the form as usual.
  void ShowInactive();
  bool Showing() const override;
  virtual TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);
  void Close();
  // OnCloseQuery (and, for an MDI frame, its children's); true when closing may go on.
  virtual bool CloseQuery();
  // Frees the form once the current message has been handled.
  void Release();
  // True while the form's window is the active one (or, for a child form, holds the
  // focus).
  bool Active() const { return active_; }

  // ---- Focus and keys ----
  TWinControl *ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl *control);
  void FocusControl(TWinControl *control);
  // The focus moved to control (called by the control's WM_SETFOCUS): OnExit and OnEnter
  // along the containers, CM_FOCUSCHANGED to all controls. The focus may come from another
  // form in the same MDI frame (the frame or a page): that form's control has its exits
  // first.
  bool SetFocusedControl(TWinControl *control);
  void SetFocus() override;
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  // Menu keys: the menu bar's keyboard mode, the short cuts of the form's menu and of the
  // popup menus of the controls from "from" up, then those of the forms around this one.
  bool IsShortCut(WORD key, TShiftState shift, TWinControl *from);

  // ---- Menu bar ----
  TMainMenu *Menu() const { return menu_; }
  void SetMenu(TMainMenu *menu);
  // The menu bar as drawn: visible top items and their rectangles in window coordinates.
  int MenuBarHeight() const;
  std::vector<RECT> MenuBarItemRects();
  // Opens the menu of a visible top item (OnClick first); false when there is none.
  bool OpenMenuBarItem(int index);
  int MenuBarHotItem() const { return menuHot_; }

  // ---- MDI ----
  int MDIChildCount() const { return static_cast<int>(mdiChildren_.size()); }
  TCustomForm *MDIChildren(int index) const;
  TCustomForm *ActiveMDIChild() const;
  // The part of an MDI frame's client area that its aligned controls leave free.
  RECT MDIClientRect() const { return mdiFree_; }

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWnd() override;
  void CreateWindowDone() override;
  void AlignControls(TControl *control, RECT &rect) override;
  void PaintWindow(HDC dc) override;
  virtual void Paint();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction &action);

 private:
  friend class TWinControl;
  friend class TApplication;
  void ControlGoing(TWinControl *control);
  // CM_EXIT (CM_DEACTIVATE first for a form) to each control of the path in turn, or
  // CM_ENTER (CM_ACTIVATE first); false when a handler moved the focus away from
  // `focused` or this form went meanwhile.
  bool NotifyFocusPath(const std::vector<TWinControl *> &path, bool enter, TWinControl *focused);
  // The other forms inside the same MDI frame as this one (the frame and its children)
  // give up their focused control, which hears its exits; false when an exit moved the
  // focus on or this form went.
  bool TakeFocusFromSharingForms();
  // The window (this form's or one inside it) is still there to take the focus back.
  bool CanTakeFocusBack(HWND window);
  void ShowTopLevel();
  void HideTopLevel();
  void PlaceAtFirstShow();
  TCustomForm *MDIFrame() const;
  bool UsesMenuBar() const;
  void PaintMenuBar();
  RECT MenuBarRect();
  int MenuBarItemAt(POINT screen);
  bool MenuBarKey(WORD key, bool down);
  void SetMenuHot(int index);
  bool OpenMenuByAccel(unsigned ch);
  void CheckMenuBar();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  TWinControl *activeControl_ = nullptr;
  TWinControl *focused_ = nullptr;  // top forms: the control that holds the focus
  // The window inside this one that had the focus when it was last deactivated, and the
  // active control then: the focus goes back there when the form is activated again.
  HWND focusAtDeactivation_ = nullptr;
  TWinControl *activeAtDeactivation_ = nullptr;
  TMainMenu *menu_ = nullptr;
  TModalResult modalResult_ = mrNone;
  // While modal: the end flag of the running loop, which lives in ShowModal, so that a form
  // freed under its own loop ends it without the loop reading the freed form.
  volatile bool *modalEnd_ = nullptr;
  bool modal_ = false;
  bool active_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool placed_ = false;
  bool shownOnce_ = false;
  bool showingInactive_ = false;  // ShowInactive runs: the window is shown, not activated
  TIcon icon_;
  TControlCanvas *canvas_ = nullptr;
  std::vector<TCustomForm *> mdiChildren_;
  RECT mdiFree_{0, 0, 0, 0};
  int menuHot_ = -1;          // highlighted top item of the menu bar (keyboard mode or open)
  bool menuMode_ = false;      // the menu bar has the keyboard (F10, Alt)
  bool altAlone_ = false;      // Alt is down and no other key came since
  std::string menuBarState_;   // what the bar showed last (repaints when the items change)
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent *AOwner) : TCustomForm(AOwner) {}
};

// Makes a form, runs its OnCreate and returns it.
template <class T, class... A>
T *NewForm(A &&...args) {
  T *form = new T(std::forward<A>(args)...);
  form->AfterConstruction();
  return form;
}
