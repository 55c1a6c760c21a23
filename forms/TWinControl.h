// TWinControl: a control with a platform window of its own, which may hold other controls.
//
// The window is made on demand (Handle(), or when the control is shown or its parent's
// window is made) from CreateParams: style, extended style, place, parent window and the
// window class. A control of the library's own kind gets a window class named after its
// C++ class whose own procedure is DefWindowProc; a control that wraps a standard control
// calls CreateSubClass(Params, "BUTTON") and its window class takes the attributes and the
// procedure of that class. Either way the object is bound to the window at its first
// message (before WM_NCCREATE finishes), its WndProc sees every message first, and
// DefaultHandler passes on to the class's procedure. Windows stay subclassable with
// SetWindowLongPtr(GWLP_WNDPROC) as any window. A property change that needs another
// window style remakes the window (RecreateWnd); the control's state lives in the object
// and goes into the new window.
//
// The parent reflects its children's notices to them (WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, a scroll-bar control's WM_HSCROLL/WM_VSCROLL and the
// WM_CTLCOLOR messages arrive at the child as CN_BASE + message), paints its windowless
// children (TGraphicControl) over its own painting and routes their mouse input, and lays
// out its aligned children: top, bottom, left, right, then client, on every change of
// size or visibility.
//
// Keys (see TApplication for the order): a key message is first handed to the focused
// control as CN_KEYDOWN / CN_CHAR, which runs the form's OnKeyDown/OnKeyPress when the
// form has KeyPreview, then the control's own, then the form's menu short cuts and the
// dialog keys (Tab, arrows among radio buttons, Enter, Esc, Alt+letter) unless the control
// asks for the key through WM_GETDLGCODE.
#pragma once

#include <string>
#include <vector>

#include "forms/TControl.h"
#include "platform/Window.h"

struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  void *Param = nullptr;
  // Class attributes (style, cursor, background brush, extra bytes) and, in lpfnWndProc,
  // the procedure that DefaultHandler passes messages on to.
  WNDCLASS WindowClass{};
  // The name the window class is registered under (the C++ class name by default).
  std::string WinClassName;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent *AOwner);
  ~TWinControl() override;

  // ---- The window ----
  // The window, made first when there is none yet.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  // Destroys and makes the window again (after a change of its style).
  void RecreateWnd();
  // The window procedure that DefaultHandler calls (the class's own, or DefWindowProc).
  WNDPROC DefWndProc() const { return defWndProc_; }

  // ---- Children ----
  int ControlCount() const { return static_cast<int>(controls_.size() + winControls_.size()); }
  // Children in paint order (bottom first): windowless ones, then windowed ones.
  TControl *Controls(int index) const;
  void InsertControl(TControl *control);
  void RemoveControl(TControl *control);
  bool ContainsControl(const TControl *control) const;
  // The child under a client point, topmost first; windowed children only when asked.
  TControl *ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls = false) const;
  // A child or deeper descendant by name (letter case ignored).
  TControl *FindChildControl(const std::string &name) const;

  // ---- Alignment ----
  void DisableAlign();
  void EnableAlign();
  // Lays out the aligned children now.
  void Realign();
  // The part of the client area that the aligned children fill.
  RECT AlignRect();
  bool AlignDisabled() const { return alignDisabled_ > 0; }

  // ---- Focus and tab order ----
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  // Visible and enabled up to its form.
  virtual bool CanFocus();
  bool Focused() const;
  virtual void SetFocus();
  // The windowed descendants in tab order (each followed by its own).
  void GetTabOrderList(std::vector<TWinControl *> &list);
  // Focuses the next (or previous) control after current among this control's
  // descendants, wrapping around; with checkTabStop only those with TabStop.
  bool SelectNext(TWinControl *current, bool forward, bool checkTabStop);
  // Focuses the first control in tab order.
  void SelectFirst();

  bool Showing() const override;
  RECT ClientRect() override;
  POINT ClientOrigin() override;
  void SetBounds(int left, int top, int width, int height) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  TBrush *Brush() { return &brush_; }
  // Paints the windowless children that intersect the clip of dc; with first, from that
  // child on.
  void PaintControls(HDC dc, TControl *first);

  void WndProc(TMessage &message) override;
  void Dispatch(TMessage &message) override;
  void DefaultHandler(TMessage &message) override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Key handling (KeyPreview of the form, then this control); true when the key is
  // consumed (Key became 0).
  bool DoKeyDown(WORD &key, TShiftState shift);
  bool DoKeyUp(WORD &key, TShiftState shift);
  bool DoKeyPress(char &key);

 protected:
  virtual void CreateParams(TCreateParams &params);
  // Makes the window of a standard window class ("BUTTON", "EDIT" ...).
  void CreateSubClass(TCreateParams &params, const char *className);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams &params);
  // Saves what lives in the window (its text) before it goes, and destroys it.
  virtual void DestroyWnd();
  void CreateHandle();
  void DestroyHandle();
  // Runs after the window is made (the children's windows are made after it).
  virtual void CreateWindowDone() {}

  virtual void AlignControls(TControl *control, RECT &rect);
  // The part of the client area that aligned children fill.
  virtual void AdjustClientRect(RECT &rect);

  virtual void KeyDown(WORD &key, TShiftState shift);
  virtual void KeyUp(WORD &key, TShiftState shift);
  virtual void KeyPress(char &key);
  virtual void DoEnter();
  virtual void DoExit();

  // Paints the control's own client area (the library's own window classes); the default
  // paints nothing over the erased background.
  virtual void PaintWindow(HDC dc);
  // BeginPaint, PaintWindow, the windowless children, EndPaint.
  void PaintHandler(TMessage &message);
  // True for a window of the library's own kind (its class procedure is DefWindowProc).
  bool OwnWindowClass() const;

  void FontChanged() override;
  void ColorChanged() override;
  void ParentChanged() override;
  // Reflects a notice of a child window to its control; true when it was one.
  bool DoControlMsg(HWND child, TMessage &message);
  // Keeps the window's styles in step with TabStop and Enabled.
  void UpdateWindowStyle(DWORD add, DWORD remove);

 private:
  friend class TControl;
  friend class TCustomForm;
  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void AlignAll(TControl *control);
  void HandleKeyNotice(TMessage &m);
  void HandleCharNotice(TMessage &m);
  bool RouteMouseToChild(TMessage &m);
  void UpdateBoundsFromWindow();
  void WindowGone();
  void ShowWindowNow();
  void UpdateMouseOver(TControl *over);

  HWND handle_ = nullptr;
  WNDPROC defWndProc_ = nullptr;
  std::vector<TControl *> controls_;      // windowless children, bottom first
  std::vector<TWinControl *> winControls_;  // windowed children, bottom first
  std::vector<TWinControl *> tabList_;
  TBrush brush_;
  bool tabStop_ = false;
  int alignDisabled_ = 0;
  bool alignPending_ = false;
  bool aligning_ = false;
  TControl *captureControl_ = nullptr;  // windowless child that has the mouse pressed
  TControl *mouseOver_ = nullptr;       // windowless child under the mouse
  bool mouseTracked_ = false;
  int pendingTrail_ = 0;  // 1: pass the next GBK trail byte, 2: drop it
  int controlId_ = 0;
};

// The windowed control of a window, the window of a control.
inline HWND HandleOf(TWinControl *control) { return control ? control->Handle() : nullptr; }
