// TControl: what every visible control has: a parent, bounds and alignment, visibility,
// enabled state, colour and font (both taken from the parent unless set), caption, hint,
// cursor, popup menu, the mouse events, and its window procedure.
//
// Messages reach a control through WindowProc (replaceable at run time; by default it
// calls the virtual WndProc). WndProc handles the mouse and passes everything to
// Dispatch, whose overrides answer the messages their class handles and pass the rest to
// the base class; what no class answers goes to DefaultHandler, which for a windowed
// control is the window class's own procedure (the "inherited handling"). Perform sends a
// message through WindowProc directly.
//
// Events are raised by overridable methods (Click raises OnClick, MouseDown OnMouseDown
// ...), so a derived class can act before or after the handler or instead of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "forms/Graphics.h"
#include "forms/Messages.h"
#include "forms/TComponent.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlCanvas;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held.
using TShiftState = uint32_t;
enum TShiftStateFlag : uint32_t {
  ssShift = 0x1,
  ssAlt = 0x2,
  ssCtrl = 0x4,
  ssLeft = 0x8,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40
};

// Cursor numbers: the program's own are positive (see TScreen::Cursors).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Control styles (what a class of control does).
enum TControlStyleFlag : uint32_t {
  csAcceptsControls = 0x1,
  csCaptureMouse = 0x2,
  csClickEvents = 0x8,
  csFramed = 0x10,
  csSetCaption = 0x20,
  csOpaque = 0x40,
  csDoubleClicks = 0x80,
  csFixedWidth = 0x100,
  csFixedHeight = 0x200,
  csNoStdEvents = 0x1000,
};
// Control states.
enum TControlStateFlag : uint32_t {
  csLButtonDown = 0x1,
  csClicked = 0x2,
  csAlignmentNeeded = 0x10,
  csFocusing = 0x20,
  csCreating = 0x40,
  csCustomPaint = 0x200,
  csDestroyingHandle = 0x400,
};

using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject *Sender, TShiftState Shift, int WheelDelta, POINT MousePos, bool &Handled)>;
using TKeyEvent = std::function<void(TObject *Sender, WORD &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;
using TContextPopupEvent = std::function<void(TObject *Sender, POINT MousePos, bool &Handled)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent *AOwner);
  ~TControl() override;

  // ---- Parent and place ----
  TWinControl *Parent() const { return parent_; }
  // Moves the control into another parent (null takes it out); its window follows.
  virtual void SetParent(TWinControl *parent);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // In the parent's client coordinates (a top-level form: the screen's).
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  void SetBoundsRect(const RECT &r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  // The client area in its own coordinates ({0, 0, ClientWidth, ClientHeight}).
  virtual RECT ClientRect();
  int ClientWidth() { return ClientRect().right; }
  int ClientHeight() { return ClientRect().bottom; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // Screen position of the client area's origin.
  virtual POINT ClientOrigin();
  POINT ClientToScreen(POINT p);
  POINT ScreenToClient(POINT p);
  // The client point of the control in its parent's client coordinates and back.
  POINT ClientToParent(POINT p, TWinControl *parent = nullptr);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // ---- State ----
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // Visible and every parent visible (a form: its window shown).
  virtual bool Showing() const;

  // ---- Look ----
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont *Font() { return &font_; }
  void SetFont(TFont *font) { font_.Assign(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  // ---- Text ----
  // Caption and Text are the same text: the window text of a windowed control.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string &text) { SetText(text); }
  std::string Text() const { return GetText(); }
  virtual void SetText(const std::string &text);
  virtual std::string GetText() const;

  // ---- Hints, cursor, menus ----
  // "short|long": the short part is shown in the hint window, the long one becomes
  // Application->Hint.
  const std::string &Hint() const { return hint_; }
  void SetHint(const std::string &hint) { hint_ = hint; }
  bool ShowHint() const;
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  TPopupMenu *PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu *menu);

  uint32_t ControlStyle() const { return controlStyle_; }
  void SetControlStyle(uint32_t style) { controlStyle_ = style; }
  uint32_t ControlState() const { return controlState_; }
  void SetControlState(uint32_t state) { controlState_ = state; }

  // ---- Painting ----
  // Marks the control for repainting (a windowless control: its part of the parent).
  virtual void Invalidate();
  // Paints what is marked now.
  virtual void Update();
  // Invalidate and Update.
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // ---- Order among siblings (windowless ones below the windowed ones) ----
  void BringToFront();
  void SendToBack();

  // ---- Messages ----
  // Sends a message through WindowProc and returns its result.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void Perform(TMessage &message);
  // The message hook of this control: replace it to see the messages first (keep the
  // previous one to pass them on). Calls WndProc unless replaced.
  std::function<void(TMessage &)> WindowProc;
  virtual void WndProc(TMessage &message);
  virtual void Dispatch(TMessage &message);
  virtual void DefaultHandler(TMessage &message);

  // ---- Events and their raisers ----
  virtual void Click();
  virtual void DblClick();
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // True while the mouse has been pressed on the control and not yet released.
  bool MouseCapture() const;
  void SetMouseCapture(bool value);

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // OnMouseWheel; true when handled (the parent gets it otherwise).
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos);
  // OnContextPopup, then the popup menu unless handled. mousePos is in client
  // coordinates ({-1, -1} from the keyboard).
  virtual void DoContextPopup(POINT mousePos, bool &handled);
  virtual void Resize();
  // Align was changed.
  virtual void AlignChanged() {}
  // Sends CM_CHANGED to the control itself.
  virtual void Changed();
  // The parent must lay out its aligned controls again.
  void RequestAlign();
  // Bounds changed by the window (windowed controls) or by SetBounds.
  void UpdateBoundsFields(int left, int top, int width, int height);
  // The control was removed from (null) or put into a parent.
  virtual void ParentChanged() {}
  void Notification(TComponent *component, TOperation operation) override;

  // Font and colour follow the parent.
  virtual void FontChanged();
  virtual void ColorChanged();

  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string text_;  // the caption while there is no window

 private:
  friend class TWinControl;
  void HandleMouse(TMessage &m);
  void MoveInZOrder(bool front);
  void ParentFontChanged();
  void ParentColorChanged();

  TWinControl *parent_ = nullptr;
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool updatingFont_ = false;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu *popupMenu_ = nullptr;
  uint32_t controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  uint32_t controlState_ = 0;
};

// ---- Helpers ----

// The shift state of the MK_ flags of a mouse message and of the keys held now.
TShiftState KeysToShiftState(WPARAM keys);
// The shift state of a key message (keys held as the message was taken, Alt from its data).
TShiftState KeyDataToShiftState(LPARAM keyData);
// The nearest form that contains the control (the control itself when it is a form).
TCustomForm *GetParentForm(TControl *control);
// The outermost form that contains the control.
TCustomForm *GetTopParentForm(TControl *control);
// The windowed control bound to a window, or null.
TWinControl *FindControl(HWND hwnd);
// The control (windowless ones too) under a screen point, or null.
TControl *FindDragTarget(POINT screenPoint, bool allowDisabled);
// "short|long" hint texts.
std::string GetShortHint(const std::string &hint);
std::string GetLongHint(const std::string &hint);
