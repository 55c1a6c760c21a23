// TXPTreeView: a TTreeView with the flat frame in place of its sunken border.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TTreeView.h"

class TXPTreeView : public flatlook::TFlatFramed<TTreeView> {
 public:
  explicit TXPTreeView(TComponent *AOwner) : TFlatFramed<TTreeView>(AOwner) {}
};

namespace Xptreeview {
void Register();
}  // namespace Xptreeview
