// The trading panel's benches: the host form (1000 x 700) with the frame's Panel7 docked at
// the bottom (400 pixels), on an initialised application.
#pragma once

#include "forms/Forms.h"

inline TPanel *MakeTradePanelBenchHost(TForm **form) {
  Application->Initialize();
  *form = NewForm<TForm>(Application);
  (*form)->SetBounds(0, 0, 1000, 700);
  auto *panel7 = new TPanel(*form);
  panel7->SetParent(*form);
  panel7->SetName("Panel7");
  panel7->SetAlign(alBottom);
  panel7->SetHeight(400);
  return panel7;
}
