// TXPEdit: a TEdit with the flat frame in place of its sunken border.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TEdit.h"

class TXPEdit : public flatlook::TFlatFramed<TEdit> {
 public:
  explicit TXPEdit(TComponent *AOwner) : TFlatFramed<TEdit>(AOwner) {}
};

namespace Xpedit {
void Register();
}  // namespace Xpedit
