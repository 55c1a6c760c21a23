// TXPCheckListBox: a TCheckListBox with the flat frame in place of its sunken border.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TListBox.h"

class TXPCheckListBox : public flatlook::TFlatFramed<TCheckListBox> {
 public:
  explicit TXPCheckListBox(TComponent *AOwner) : TFlatFramed<TCheckListBox>(AOwner) {}
};

namespace Xpchecklistbox {
void Register();
}  // namespace Xpchecklistbox
