// Buttons over the standard "BUTTON" window class: TButton (push button with Default,
// Cancel and ModalResult), TCheckBox and TRadioButton. They speak to their window through
// messages only (BM_SETCHECK, BM_SETSTYLE ...) and hear it through the reflected BN_CLICKED
// (CN_COMMAND).
//
// Check boxes and radio buttons keep Checked themselves and toggle on BN_CLICKED, so a
// derived class that makes its window owner-drawn (BS_OWNERDRAW) still toggles. A check
// box or radio button whose state changed gets CM_CHANGED (0xB037); a radio button that is
// checked unchecks the radio buttons of its parent and has a tab stop only while checked
// (CM_TABSTOPCHANGED, 0xB028). Setting Checked runs OnClick, as a click does.
//
// The form moves the default look (BM_SETSTYLE BS_DEFPUSHBUTTON) with the focus: a focused
// button is the one Enter presses, otherwise the Default one; Esc presses the Cancel one.
#pragma once

#include "forms/TWinControl.h"
#include "platform/Controls.h"

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent *AOwner);

  // While set, changing the state from code does not run OnClick.
  bool ClicksDisabled() const { return clicksDisabled_; }
  void SetClicksDisabled(bool value) { clicksDisabled_ = value; }
  // Check boxes and radio buttons: the text on the left of the mark (BS_LEFTTEXT).
  bool LeftText() const { return leftText_; }
  void SetLeftText(bool value);

 protected:
  void CreateParams(TCreateParams &params) override;

 private:
  bool clicksDisabled_ = false;
  bool leftText_ = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent *AOwner);

  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value) { modalResult_ = value; }
  // True while the button has the default look (Enter presses it).
  bool Active() const { return active_; }

  // Sets the parent form's ModalResult (when the button has one), then OnClick.
  void Click() override;
  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  // Gives the window the default or the plain push-button look.
  virtual void SetButtonStyle(bool isDefault);

 private:
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
  bool active_ = false;
  bool styledDefault_ = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent *AOwner);

  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value);

  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  // The next state of a click.
  virtual void Toggle();

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent *AOwner);

  bool Checked() const { return checked_; }
  void SetChecked(bool value);

  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;

 private:
  bool checked_ = false;
};
