// TXPMemo: a TMemo with the flat frame in place of its sunken border.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TEdit.h"

class TXPMemo : public flatlook::TFlatFramed<TMemo> {
 public:
  explicit TXPMemo(TComponent *AOwner) : TFlatFramed<TMemo>(AOwner) {}
};

namespace Xpmemo {
void Register();
}  // namespace Xpmemo
