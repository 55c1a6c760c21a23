// TStaticText.
#include "forms/TStaticText.h"

#include "forms/FormsInternal.h"
#include "platform/Controls.h"

// Wraps the system's static control, whose look is fixed by window styles: CreateParams builds
// them from the fields, and a setter that changes one recreates the window. Dispatch answers the
// accelerator letter by focusing the linked control. That link is not owned, and a free
// notification clears it.
TStaticText::TStaticText(TComponent *AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
}

void TStaticText::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_STATIC);
  p.Style &= ~WS_CLIPCHILDREN;
  // Without SS_NOTIFY a static control lets mouse hits through to the window behind it.
  p.Style |= SS_NOTIFY;
  p.Style |= alignment_ == taCenter ? SS_CENTER : alignment_ == taRightJustify ? SS_RIGHT : SS_LEFT;
  // The system then shows "&" as it is instead of underlining the next letter.
  if (!showAccelChar_) p.Style |= SS_NOPREFIX;
  if (borderStyle_ == sbsSingle) p.Style |= WS_BORDER;
  if (borderStyle_ == sbsSunken) p.Style |= SS_SUNKEN;
}

#define STATIC_SETTER(field, value) \
  if ((field) == (value)) return;   \
  (field) = (value);                \
  RecreateWnd();

void TStaticText::SetAlignment(TAlignment value) { STATIC_SETTER(alignment_, value) }
void TStaticText::SetBorderStyle(TStaticBorderStyle value) { STATIC_SETTER(borderStyle_, value) }
void TStaticText::SetShowAccelChar(bool value) { STATIC_SETTER(showAccelChar_, value) }

void TStaticText::Notification(TComponent *component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // The linked control is going away, so the pointer must not outlive it.
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TStaticText::SetFocusControl(TWinControl *control) {
  // Unregisters from the old control before the new one is registered, so setting the same control
  // again leaves the notification in place.
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = control;
  if (control) control->FreeNotification(this);
}

void TStaticText::Dispatch(TMessage &m) {
  if (m.Msg == CM_DIALOGCHAR) {
    if (focusControl_ && showAccelChar_ && forms::IsAccel(static_cast<unsigned>(m.WParam), Caption()) &&
        focusControl_->CanFocus()) {
      focusControl_->SetFocus();
      m.Result = 1;
    }
    return;
  }
  if (m.Msg == CM_FONTCHANGED || m.Msg == CM_COLORCHANGED) Invalidate();
  TWinControl::Dispatch(m);
}
