// TControl: bounds, alignment requests, visibility, colour and font inheritance, text,
// the mouse messages and their events.
#include "forms/TControl.h"

#include <algorithm>
#include <cstring>

#include "forms/FormsInternal.h"
#include "forms/Menus.h"
#include "forms/TForm.h"
#include "forms/TWinControl.h"
#include "platform/Gbk.h"
#include "platform/Window.h"

// Turns property changes and input of a control into messages and answers them. Perform sends a
// message through WindowProc to WndProc, Dispatch and, where nothing else answers, DefaultHandler,
// which keeps the text. The state setters store the new value first and then perform a CM_
// message, so a handler already sees the new state. Mouse messages go to DefaultHandler before
// HandleMouse raises the events. Placement, painting, inherited look and capture of a windowless
// control work through parent_, whose window it shares. The constructor's two callbacks hold this,
// so they must not outlive the control.
TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {
  WindowProc = [this](TMessage &m) { WndProc(m); };
  font_.OnChange = [this](TObject *) { FontChanged(); };
}

TControl::~TControl() {
  BeginDestroy();
  forms::ControlDestroying(this);
  // Cleared early because the callback calls a virtual method on this, while font_ itself is
  // destroyed only after this body has ended.
  font_.OnChange = nullptr;
  if (parent_) parent_->RemoveControl(this);
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
}

void TControl::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The control only refers to the menu. Dropping the pointer here keeps SetPopupMenu and the
  // destructor from calling RemoveFreeNotification on a menu that is gone.
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

// ---- Parent and place ----

void TControl::SetParent(TWinControl *parent) {
  if (parent_ == parent) return;
  // A control that was its own parent would make the walks up the parent chain, such as
  // ClientOrigin, run without end.
  if (parent == this) return;
  // parent_ is not written here; the link is left to RemoveControl and InsertControl.
  // ParentChanged follows both, so a move from one parent to another is announced here once.
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  ParentChanged();
}

void TControl::UpdateBoundsFields(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Clamped before the comparison, so a width of -5 for a control already 0 wide counts as no
  // change.
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Must be worked out before UpdateBoundsFields overwrites the old size. For the same reason
  // Invalidate runs on both sides of that call, since it takes its rectangle from the fields. A
  // pure move still asks for alignment but does not call Resize.
  const bool resized = width != width_ || height != height_;
  Invalidate();  // the old place
  UpdateBoundsFields(left, top, width, height);
  Invalidate();  // the new place
  RequestAlign();
  if (resized) Resize();
}

RECT TControl::ClientRect() { return RECT{0, 0, width_, height_}; }

// The difference between outer and client width is the frame, which is added to the wanted width.
// With Width 200 and ClientWidth 192, asking for 300 sets Width to 308. Where ClientRect is not
// overridden the difference is 0.
void TControl::SetClientWidth(int width) { SetWidth(width + (width_ - ClientWidth())); }

void TControl::SetClientHeight(int height) { SetHeight(height + (height_ - ClientHeight())); }

POINT TControl::ClientOrigin() {
  if (!parent_) return POINT{left_, top_};
  // Recurses up to the control without a parent, whose left and top are already screen
  // coordinates. A parent origin of (100, 50) and a control at (10, 20) give (110, 70).
  const POINT p = parent_->ClientOrigin();
  return POINT{p.x + left_, p.y + top_};
}

POINT TControl::ClientToScreen(POINT p) {
  const POINT o = ClientOrigin();
  return POINT{p.x + o.x, p.y + o.y};
}

POINT TControl::ScreenToClient(POINT p) {
  const POINT o = ClientOrigin();
  return POINT{p.x - o.x, p.y - o.y};
}

POINT TControl::ClientToParent(POINT p, TWinControl *parent) {
  if (!parent) parent = parent_;
  TControl *c = this;
  // Adds the offset of each level below the target parent: (5, 5) in a control at (10, 20) becomes
  // (15, 25) in its direct parent. If the target is not among the ancestors, the walk ends at the
  // top with the outermost offset included.
  while (c && c != parent) {
    p.x += c->left_;
    p.y += c->top_;
    c = c->parent_;
  }
  return p;
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  AlignChanged();
  // Calls AlignAll directly because RequestAlign does nothing for alNone, and a change to alNone
  // must also make the parent lay out again.
  if (parent_) parent_->AlignAll(this);
}

void TControl::RequestAlign() {
  if (parent_ && align_ != alNone) parent_->AlignAll(this);
}

void TControl::Resize() { Fire(OnResize, this); }

// ---- State ----

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  // Invalidate ignores a hidden control, so hiding marks the area before visible_ changes and
  // showing marks it afterwards.
  if (!visible) Invalidate();
  visible_ = visible;
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  if (visible) Invalidate();
  RequestAlign();
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED);
}

// ---- Look ----

void TControl::SetColor(TColor color) {
  // Setting the colour it already has still goes on while parentColor_ is on, because an explicit
  // colour must end the following of the parent.
  if (color_ == color && !parentColor_) return;
  color_ = color;
  parentColor_ = false;
  ColorChanged();
}

void TControl::ColorChanged() { Perform(CM_COLORCHANGED); }

void TControl::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  if (color_ != parent_->Color()) {
    // Written directly, since SetColor would clear parentColor_ and the control would stop
    // following its parent after the first change.
    color_ = parent_->Color();
    ColorChanged();
  }
}

void TControl::FontChanged() {
  // Runs through font_.OnChange. A change made to the font directly makes it the control's own;
  // one copied from the parent is marked by updatingFont_ and keeps parentFont_ on.
  if (!updatingFont_) parentFont_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (parentFont_ == value) return;
  parentFont_ = value;
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  if (font_.Equals(*parent_->Font())) return;
  // Assign can reach FontChanged through OnChange, so the flag has to be set around the whole
  // call.
  updatingFont_ = true;
  font_.Assign(parent_->Font());
  updatingFont_ = false;
}

// ---- Text ----

std::string TControl::GetText() const {
  // The text is asked for by message, so a class that overrides the handling can answer from
  // elsewhere than text_. Perform is not const, hence the cast.
  auto *self = const_cast<TControl *>(this);
  const LRESULT len = self->Perform(WM_GETTEXTLENGTH);
  if (len <= 0) return std::string();
  // WM_GETTEXT takes a buffer size that includes the terminating null: 5 bytes of text need a size
  // of 6 and return 5.
  std::string buf(static_cast<size_t>(len) + 1, '\0');
  const LRESULT got = self->Perform(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  // Cuts off the terminator and whatever was not filled. The clamp keeps a negative or too large
  // answer from a handler out of resize.
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
  return buf;
}

void TControl::SetText(const std::string &text) {
  // Equal text ends here, so CM_TEXTCHANGED is performed only for a real change, and after
  // WM_SETTEXT has delivered the new text.
  if (GetText() == text) return;
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  Perform(CM_TEXTCHANGED);
}

// ---- Hints, cursor, menus ----

bool TControl::ShowHint() const {
  // While the parent is followed, showHint_ is ignored and the question climbs the chain. Without
  // a parent the control's own value counts.
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool value) {
  showHint_ = value;
  parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool value) { parentShowHint_ = value; }

void TControl::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu *menu) {
  if (popupMenu_ == menu) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

// ---- Painting ----

void TControl::Invalidate() {
  if (!parent_ || !visible_ || !parent_->HandleAllocated()) return;
  const RECT r = BoundsRect();
  // The rectangle is in the parent's client coordinates because the parent's window is marked. An
  // opaque control covers its whole area, so the background is not erased first.
  InvalidateRect(parent_->Handle(), &r, !(controlStyle_ & csOpaque));
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// ---- Order ----

void TControl::BringToFront() { MoveInZOrder(true); }

void TControl::SendToBack() { MoveInZOrder(false); }

void TControl::MoveInZOrder(bool front) {
  if (!parent_) {
    // A window of its own (a form): its window goes to the top of the screen's windows,
    // where it is also activated, or to the bottom.
    auto *w = dynamic_cast<TWinControl *>(this);
    if (w && w->HandleAllocated())
      SetWindowPos(w->Handle(), front ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | (front ? 0u : static_cast<UINT>(SWP_NOACTIVATE)));
    return;
  }
  // The end of the list is the front: with A, B, C, bringing A to front gives B, C, A, and sending
  // C to back gives C, A, B. A control not found in the list leaves it unchanged.
  auto move = [this, front](auto &list, auto *self) {
    auto it = std::find(list.begin(), list.end(), self);
    if (it == list.end()) return;
    list.erase(it);
    if (front)
      list.push_back(self);
    else
      list.insert(list.begin(), self);
  };
  if (auto *w = dynamic_cast<TWinControl *>(this)) {
    move(parent_->winControls_, w);
    if (w->HandleAllocated())
      SetWindowPos(w->Handle(), front ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    move(parent_->controls_, this);
  }
  Invalidate();
}

// ---- Messages ----

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  Perform(m);
  return m.Result;
}

void TControl::Perform(TMessage &message) {
  if (WindowProc) {
    auto proc = WindowProc;  // the hook may be replaced while it runs
    proc(message);
  } else {
    WndProc(message);
  }
}

void TControl::WndProc(TMessage &message) { Dispatch(message); }

void TControl::HandleMouse(TMessage &m) {
  // Event handlers may destroy this control, so the guard is asked after DblClick and Click before
  // any member is used again.
  TAliveGuard alive(this);
  const int x = m.X(), y = m.Y();
  TShiftState shift = KeysToShiftState(m.WParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      const TMouseButton button = (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK)   ? mbLeft
                                  : (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONDBLCLK) ? mbRight
                                                                                           : mbMiddle;
      const bool dbl = m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
      if (button == mbLeft) {
        // Only while the button is held as far as this thread has taken its input: the
        // window's own handling of the press (just done) may have run a modal loop, a
        // question box on a tree's selection, that took the release, or in which the button
        // came up over the disabled frame; a capture taken then would keep every later
        // press, wherever it is. A release still waiting in the queue comes to the capture.
        if ((controlStyle_ & csCaptureMouse) && GetKeyState(VK_LBUTTON) < 0) SetMouseCapture(true);
        // Remembers that the press began here; the release raises Click only with this flag. The
        // second press of a double click sets it too, so with the default styles DblClick is
        // followed by another Click on release.
        if (controlStyle_ & csClickEvents) controlState_ |= csClicked;
        controlState_ |= csLButtonDown;
      }
      if (dbl) {
        shift |= ssDouble;
        if (button == mbLeft && (controlStyle_ & csDoubleClicks)) DblClick();
        if (!alive.Alive()) return;
      }
      MouseDown(button, shift, x, y);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const TMouseButton button = m.Msg == WM_LBUTTONUP ? mbLeft : (m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle);
      if (button == mbLeft) {
        controlState_ &= ~csLButtonDown;
        // Capture and csClicked are both given up before Click runs, so a handler that opens a
        // dialog does not start with the mouse still captured or a click still pending.
        if (controlStyle_ & csCaptureMouse) SetMouseCapture(false);
        if (controlState_ & csClicked) {
          controlState_ &= ~csClicked;
          const RECT r = ClientRect();
          // With the capture held, a release outside the control arrives here too, and it cancels
          // the click. Right and bottom are exclusive: a width of 80 accepts x from 0 to 79.
          if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click();
          if (!alive.Alive()) return;
        }
      }
      MouseUp(button, shift, x, y);
      break;
    }
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      break;
    default:
      break;
  }
}

void TControl::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE: {
      // The window class handles the mouse first (a button presses), then the events run.
      TAliveGuard alive(this);
      DefaultHandler(m);
      // csNoStdEvents suppresses only the events; the default handling has already run, and it may
      // have destroyed the control.
      if (alive.Alive() && !(controlStyle_ & csNoStdEvents)) HandleMouse(m);
      return;
    }
    case CM_MOUSEENTER:
      Fire(OnMouseEnter, this);
      return;
    case CM_MOUSELEAVE:
      Fire(OnMouseLeave, this);
      return;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      return;
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      return;
    case CM_PARENTCOLORCHANGED:
      ParentColorChanged();
      return;
    case CM_HITTEST:
      m.Result = 1;  // HTCLIENT: a windowless control is hit anywhere in its bounds
      return;
    default:
      DefaultHandler(m);
      return;
  }
}

void TControl::DefaultHandler(TMessage &m) {
  switch (m.Msg) {
    case WM_GETTEXT: {
      char *buf = reinterpret_cast<char *>(m.LParam);
      m.Result = buf && m.WParam ? static_cast<LRESULT>(platform::CopyGbkField(buf, m.WParam, text_)) : 0;
      return;
    }
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(text_.size());
      return;
    case WM_SETTEXT: {
      const char *t = reinterpret_cast<const char *>(m.LParam);
      // A null pointer sets an empty text, as std::string cannot be assigned from null.
      text_ = t ? t : "";
      m.Result = TRUE;
      return;
    }
    default:
      m.Result = 0;
      return;
  }
}

// ---- Events ----

void TControl::Click() { Fire(OnClick, this); }
void TControl::DblClick() { Fire(OnDblClick, this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  Fire(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) { Fire(OnMouseMove, this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  Fire(OnMouseUp, this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
  bool handled = false;
  Fire(OnMouseWheel, this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::DoContextPopup(POINT mousePos, bool &handled) { Fire(OnContextPopup, this, mousePos, handled); }

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

bool TControl::MouseCapture() const {
  // A windowed control asks Windows for the capture. A windowless one has no handle, so it counts
  // as capturing when its parent has it recorded in captureControl_.
  if (auto *w = dynamic_cast<const TWinControl *>(this)) return w->HandleAllocated() && GetCapture() == w->handle_;
  return parent_ && parent_->captureControl_ == this;
}

void TControl::SetMouseCapture(bool value) {
  if (MouseCapture() == value) return;
  if (auto *w = dynamic_cast<TWinControl *>(this)) {
    if (value)
      SetCapture(w->Handle());
    else
      ReleaseCapture();
    return;
  }
  if (!parent_) return;
  if (value) {
    parent_->captureControl_ = this;
    SetCapture(parent_->Handle());
  } else {
    parent_->captureControl_ = nullptr;
    // Released only if the parent's window still holds the capture, so one that has since passed
    // to another window is left alone.
    if (parent_->HandleAllocated() && GetCapture() == parent_->handle_) ReleaseCapture();
  }
}

// ---- Helpers ----

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  // Mouse messages carry no flag for Alt, so its state is read from the keyboard; a negative value
  // means the key is down.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (keyData & (1 << 29)) s |= ssAlt;
  return s;
}

TCustomForm *GetParentForm(TControl *control) {
  while (control) {
    if (auto *f = dynamic_cast<TCustomForm *>(control)) return f;
    control = control->Parent();
  }
  return nullptr;
}

TCustomForm *GetTopParentForm(TControl *control) {
  TCustomForm *top = nullptr;
  while (control) {
    // Does not stop at the first form as GetParentForm does: for a control on a form placed inside
    // another form, the outer one is returned.
    if (auto *f = dynamic_cast<TCustomForm *>(control)) top = f;
    control = control->Parent();
  }
  return top;
}

TWinControl *FindControl(HWND hwnd) { return forms::BoundControl(hwnd); }

TControl *FindDragTarget(POINT screenPoint, bool allowDisabled) {
  // The window found may be one that no control is bound to, so the search climbs its parents
  // until FindControl knows one or none is left.
  HWND hwnd = WindowFromPoint(screenPoint);
  TWinControl *w = nullptr;
  while (hwnd && !(w = FindControl(hwnd))) hwnd = GetParent(hwnd);
  if (!w) return nullptr;
  const POINT client = w->ScreenToClient(screenPoint);
  if (TControl *c = w->ControlAtPos(client, allowDisabled)) return c;
  return w;
}

namespace {

// The place of the '|' between the short and the long hint (a GBK trail byte may be 0x7C).
size_t HintBar(const std::string &hint) {
  for (size_t i = 0; i < hint.size(); i += platform::GbkCharLength(hint, i))
    if (hint[i] == '|') return i;
  return std::string::npos;
}

}  // namespace

// Without a bar HintBar gives npos and substr returns the whole text, so such a hint serves as
// both short and long.
std::string GetShortHint(const std::string &hint) { return hint.substr(0, HintBar(hint)); }

std::string GetLongHint(const std::string &hint) {
  const size_t bar = HintBar(hint);
  // For "Save|Save the file" the bar is at 4 and the long hint starts at 5. A bar at the very end
  // gives an empty long hint.
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}
