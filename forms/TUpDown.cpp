// TUpDown.
#include "forms/TUpDown.h"

#include "platform/Controls.h"
#include "platform/ScrollBar.h"

TUpDown::TUpDown(TComponent *AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 16, 24);
  SetControlStyle(csCaptureMouse | csFixedWidth | csFixedHeight | csDoubleClicks);
}

void TUpDown::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, UPDOWN_CLASS);
  p.Style &= ~WS_CLIPCHILDREN;
  // With this style the window itself writes the position into the associated control's text.
  p.Style |= UDS_SETBUDDYINT;
  if (alignButton_ == udRight) p.Style |= UDS_ALIGNRIGHT;
  if (alignButton_ == udLeft) p.Style |= UDS_ALIGNLEFT;
  if (orientation_ == udHorizontal) p.Style |= UDS_HORZ;
  if (arrowKeys_) p.Style |= UDS_ARROWKEYS;
  if (!thousands_) p.Style |= UDS_NOTHOUSANDS;
  if (wrap_) p.Style |= UDS_WRAP;
}

void TUpDown::CreateWindowDone() {
  HWND h = Handle();
  // The range goes before the position, because the window holds a position to the range it has at
  // that moment; 150 in a range of 0..200 would otherwise be cut to the new window's default
  // range.
  SendRange();
  // One entry starting at 0 seconds gives the same step however long the arrow is held: with
  // increment_ 5, each step moves by 5.
  UDACCEL accel{0, static_cast<UINT>(increment_)};
  SendMessage(h, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  SendMessage(h, UDM_SETPOS32, 0, position_);
  if (associate_ && associate_->Handle()) SendMessage(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(associate_->Handle()), 0);
}

void TUpDown::SendRange() {
  if (HandleAllocated()) SendMessage(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TUpDown::Notification(TComponent *component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == associate_) {
    associate_ = nullptr;
    if (HandleAllocated()) SendMessage(Handle(), UDM_SETBUDDY, 0, 0);
  }
}

void TUpDown::SetAssociate(TWinControl *control) {
  if (associate_ == control) return;
  if (associate_) associate_->RemoveFreeNotification(this);
  associate_ = control;
  if (control) control->FreeNotification(this);
  if (!HandleAllocated()) return;
  SendMessage(Handle(), UDM_SETBUDDY, control ? reinterpret_cast<WPARAM>(control->Handle()) : 0, 0);
  if (control) SendMessage(Handle(), UDM_SETPOS32, 0, position_);  // the edit shows the position
}

void TUpDown::SetMin(int value) {
  min_ = value;
  SendRange();
}

void TUpDown::SetMax(int value) {
  max_ = value;
  SendRange();
}

// With a window the value is read from it and kept in position_, which otherwise lags behind the
// user's steps.
int TUpDown::Position() {
  if (HandleAllocated()) position_ = static_cast<int>(SendMessage(Handle(), UDM_GETPOS32, 0, 0));
  return position_;
}

// The value is stored as given and the window limits it: with Max 100, setting 150 makes the next
// Position() return 100, or 150 while there is no window.
void TUpDown::SetPosition(int value) {
  position_ = value;
  if (HandleAllocated()) SendMessage(Handle(), UDM_SETPOS32, 0, value);
}

void TUpDown::SetIncrement(int value) {
  increment_ = value;
  if (!HandleAllocated()) return;
  UDACCEL accel{0, static_cast<UINT>(value)};
  SendMessage(Handle(), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// These styles are read in CreateParams, so the window is made again. Position() is called for its
// side effect of saving the current value, which CreateWindowDone sends to the new window. The
// macro contains a return and must be the whole body of a void method.
#define UPDOWN_STYLE_SETTER(field, value) \
  if ((field) == (value)) return;         \
  Position();                             \
  (field) = (value);                      \
  RecreateWnd();

void TUpDown::SetWrap(bool value) { UPDOWN_STYLE_SETTER(wrap_, value) }
void TUpDown::SetThousands(bool value) { UPDOWN_STYLE_SETTER(thousands_, value) }
void TUpDown::SetArrowKeys(bool value) { UPDOWN_STYLE_SETTER(arrowKeys_, value) }
void TUpDown::SetOrientation(TUDOrientation value) { UPDOWN_STYLE_SETTER(orientation_, value) }
void TUpDown::SetAlignButton(TUDAlignButton value) { UPDOWN_STYLE_SETTER(alignButton_, value) }

bool TUpDown::CanChange() {
  bool allow = true;
  Fire(OnChanging, this, allow);
  return allow;
}

bool TUpDown::DoChangingEx(short newValue, TUpDownDirection direction) {
  bool allow = true;
  Fire(OnChangingEx, this, allow, newValue, direction);
  return allow;
}

void TUpDown::ClickButton(TUDBtnType button) { Fire(OnClick, this, button); }

void TUpDown::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CN_NOTIFY: {
      const auto *nm = reinterpret_cast<const NMUPDOWN *>(m.LParam);
      if (!nm || nm->hdr.code != UDN_DELTAPOS) break;
      TAliveGuard alive(this);
      bool allow = CanChange();
      // An OnChanging handler may destroy this control, after which no member can be touched.
      if (!alive.Alive()) return;
      if (allow) {
        const TUpDownDirection dir = nm->iDelta > 0 ? updUp : nm->iDelta < 0 ? updDown : updNone;
        // This notice comes before the step, so the new value is computed: iPos 10 and iDelta -5
        // give 5 and updDown.
        allow = DoChangingEx(static_cast<short>(nm->iPos + nm->iDelta), dir);
      }
      // The scroll message that follows carries no direction, so the accepted delta is kept for
      // choosing the button below.
      if (allow) lastDelta_ = nm->iDelta;
      m.Result = allow ? 0 : 1;
      return;
    }
    case CN_HSCROLL:
    case CN_VSCROLL:
      // Other scroll codes are swallowed without an event, so the end of scrolling doesn't count
      // as another click.
      if (LOWORD(m.WParam) == SB_THUMBPOSITION) {
        Position();
        ClickButton(lastDelta_ >= 0 ? btNext : btPrev);
      }
      m.Result = 0;
      return;
    default:
      break;
  }
  TWinControl::Dispatch(m);
}
