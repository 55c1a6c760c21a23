// TGroupBox: a container drawn as the standard "BUTTON" group box (a framed rectangle with
// its caption in the top edge); its aligned children fill the part inside the frame.
#pragma once

#include "forms/TWinControl.h"
#include "platform/Controls.h"

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent *AOwner);

  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void AdjustClientRect(RECT &rect) override;
};
