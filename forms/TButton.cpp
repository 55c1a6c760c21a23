// TButtonControl, TButton, TCheckBox, TRadioButton.
#include "forms/TButton.h"

#include "forms/FormsInternal.h"
#include "forms/TForm.h"
#include "platform/Controls.h"

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent *AOwner) : TWinControl(AOwner) {
  SetControlStyle(csSetCaption | csDoubleClicks);
}

void TButtonControl::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_BUTTON);
  p.Style &= ~WS_CLIPCHILDREN;
  // BS_LEFTTEXT is applied only when the window is created, which is why SetLeftText recreates it.
  if (leftText_) p.Style |= BS_LEFTTEXT;
}

void TButtonControl::SetLeftText(bool value) {
  if (leftText_ == value) return;
  leftText_ = value;
  RecreateWnd();
}

// ---- TButton ----

TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TButton::CreateParams(TCreateParams &p) {
  TButtonControl::CreateParams(p);
  p.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  // Records the look the window is born with, so that SetButtonStyle sends BM_SETSTYLE only for a
  // real difference.
  styledDefault_ = active_;
}

// Works out active_ afresh for the new window: if a TButton has the focus, only that one is
// active, otherwise default_ decides.
void TButton::CreateWindowDone() {
  active_ = default_;
  if (TCustomForm *form = GetParentForm(this))
    if (auto *focused = dynamic_cast<TButton *>(form->ActiveControl())) active_ = focused == this;
  SetButtonStyle(active_);
}

void TButton::SetDefault(bool value) {
  if (default_ == value) return;
  default_ = value;
  if (!HandleAllocated()) {
    active_ = value;
    return;
  }
  // active_ is not set directly, because a focused button takes precedence over the default one.
  // The CM_FOCUSCHANGED case of Dispatch makes that decision.
  if (TCustomForm *form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::SetButtonStyle(bool isDefault) {
  if (!HandleAllocated() || isDefault == styledDefault_) return;
  styledDefault_ = isDefault;
  SendMessage(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // Setting the form's result may run code that destroys this button, so the guard is asked before
  // the click goes on. The result comes first, which lets an OnClick handler still change it.
  TAliveGuard alive(this);
  if (modalResult_ != 0)
    if (TCustomForm *form = GetParentForm(this)) form->SetModalResult(modalResult_);
  if (alive.Alive()) TButtonControl::Click();
}

void TButton::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Click();
      return;
    case CM_DIALOGKEY: {
      const WORD key = static_cast<WORD>(m.WParam);
      // Enter works for the active button and Esc for the Cancel one, but not with Shift, Ctrl or
      // Alt held. The result is set before Click, since the button may be gone afterwards.
      if (((key == VK_RETURN && active_) || (key == VK_ESCAPE && cancel_)) &&
          (KeyDataToShiftState(m.LParam) & (ssShift | ssCtrl | ssAlt)) == 0 && CanFocus()) {
        m.Result = 1;
        Click();
      }
      return;
    }
    case CM_DIALOGCHAR:
      if (forms::IsAccel(static_cast<unsigned>(m.WParam), Caption()) && CanFocus()) {
        m.Result = 1;
        Click();
      }
      return;
    case CM_FOCUSCHANGED: {
      auto *focused = reinterpret_cast<TControl *>(m.LParam);
      auto *button = dynamic_cast<TButton *>(focused);
      // With OK as default, focusing another TButton makes OK inactive and that button active.
      // Moving on to an edit field, or to no control, makes button null and OK active again.
      active_ = button ? button == this : default_;
      SetButtonStyle(active_);
      return;
    }
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC:
      // A push button stands on its parent: the brush of the parent's colour.
      if (TWinControl *p = Parent()) {
        HDC dc = reinterpret_cast<HDC>(m.WParam);
        SetTextColor(dc, ColorToRGB(Font()->Color()));
        SetBkColor(dc, ColorToRGB(p->Color()));
        m.Result = reinterpret_cast<LRESULT>(p->Brush()->Handle());
        return;
      }
      break;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent *AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  SetParentColor(true);
}

void TCheckBox::CreateParams(TCreateParams &p) {
  TButtonControl::CreateParams(p);
  // Both are the non-automatic styles: the window does not change its mark on a click, so SetState
  // has to send it.
  p.Style |= allowGrayed_ ? BS_3STATE : BS_CHECKBOX;
}

// The cast relies on the order of TCheckBoxState matching BST_UNCHECKED, BST_CHECKED and
// BST_INDETERMINATE (0, 1, 2).
void TCheckBox::CreateWindowDone() { SendMessage(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0); }

void TCheckBox::SetAllowGrayed(bool value) {
  if (allowGrayed_ == value) return;
  allowGrayed_ = value;
  RecreateWnd();
}

void TCheckBox::SetState(TCheckBoxState value) {
  if (state_ == value) return;
  // The state is stored before anyone is told, so handlers read the new value and setting it again
  // from one of them ends at the test above. Changed may destroy the control, hence the guard
  // before Click.
  state_ = value;
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, static_cast<WPARAM>(value), 0);
  TAliveGuard alive(this);
  Changed();
  if (alive.Alive() && !ClicksDisabled()) Click();
}

// With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked; without it the grayed step
// is skipped.
void TCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked:
      SetState(allowGrayed_ ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TCheckBox::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
      return;
    case CM_DIALOGCHAR:
      if (forms::IsAccel(static_cast<unsigned>(m.WParam), Caption()) && CanFocus()) {
        m.Result = 1;
        SetFocus();
        // The focus may not have arrived or may have moved on, and the box toggles only if it
        // really holds it.
        if (Focused()) Toggle();
      }
      return;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

void TRadioButton::CreateParams(TCreateParams &p) {
  TButtonControl::CreateParams(p);
  p.Style |= BS_RADIOBUTTON;
}

// A new window starts unchecked, so the kept state is sent again each time one is created.
void TRadioButton::CreateWindowDone() { SendMessage(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0); }

void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  // Stored before the siblings are switched off, so a repeated call with the same value returns at
  // once.
  checked_ = value;
  TAliveGuard alive(this);
  SetTabStop(value);
  if (!alive.Alive()) return;
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking ends here. When B is checked while A was on, A is switched off through this path
  // without running its Click or touching its siblings; only B clicks.
  if (!value) return;
  // The others of the same parent go out.
  if (TWinControl *p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto *r = dynamic_cast<TRadioButton *>(p->Controls(i)); r && r != this) r->SetChecked(false);
  if (!alive.Alive()) return;
  Changed();
  if (alive.Alive() && !ClicksDisabled()) Click();
}

void TRadioButton::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED || HIWORD(m.WParam) == BN_DOUBLECLICKED) {
        // A double-click notification leaves the mark alone and only runs DblClick.
        if (HIWORD(m.WParam) == BN_CLICKED)
          SetChecked(true);
        else
          DblClick();
      }
      return;
    case CM_ARROWGROUP:
      m.Result = 1;
      return;
    case CM_ARROWCHOSEN:
      SetChecked(true);
      return;
    case CM_DIALOGCHAR:
      if (forms::IsAccel(static_cast<unsigned>(m.WParam), Caption()) && CanFocus()) {
        m.Result = 1;
        SetFocus();
        // As in TCheckBox, the accelerator takes effect only if the focus was really gained.
        if (Focused()) SetChecked(true);
      }
      return;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}
