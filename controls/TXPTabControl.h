// TXPTabControl: a TTabControl (Tabs, TabIndex, OnChanging, OnChange, keys) on white that
// paints its tabs and page frame flat (see FlatTabs.h), and tells which tab the user last
// pressed with the left button: TabClicking, -1 before the first press on a tab, recorded
// before the stock handling (so OnChanging and OnChange already see it), also when the
// press hit the active tab or OnChanging refused the change.
#pragma once

#include "forms/TTabControl.h"

class TXPTabControl : public TTabControl {
 public:
  explicit TXPTabControl(TComponent *AOwner);

  void WndProc(TMessage &message) override;

  int TabClicking() const { return fGetTabClicking(); }

 protected:
  void OnPaint(HDC dc);

 private:
  int fGetTabClicking() const { return clicking_ - 1; }

  int clicking_ = 0;  // the pressed tab's index + 1
};

namespace Xptabcontrol {
void Register();
}  // namespace Xptabcontrol
