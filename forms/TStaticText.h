// TStaticText: text in a window of the standard "STATIC" class (left, centred or right,
// with a border or sunken), in the font's colour on the colour it stands on; "&" marks the
// Alt+letter that focuses FocusControl.
#pragma once

#include "forms/TPanel.h"
#include "forms/TWinControl.h"
#include "platform/Controls.h"

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent *AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TStaticBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl *FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl *control);

  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void Notification(TComponent *component, TOperation operation) override;

 private:
  TAlignment alignment_ = taLeftJustify;
  TStaticBorderStyle borderStyle_ = sbsNone;
  bool showAccelChar_ = true;
  TWinControl *focusControl_ = nullptr;
};
