// The trading panel's keys facet and the lookups by name and focus: see TradingPanelKeys.h.
#include "frame/TradingPanelKeys.h"

#include "forms/Forms.h"
#include "frame/TradingPanel.h"

// Reaches the panel's key interface by a cross-cast, null when the panel lacks it, and looks up
// controls by name and by window focus.
ITradingPanelKeys *KeysOf(ITradingPanel *panel) { return dynamic_cast<ITradingPanelKeys *>(panel); }

TControl *FindNamedControl(TWinControl *root, const char *name) {
  if (!root || !name) return nullptr;
  if (root->Name() == name) return root;
  // Depth first: a child's whole subtree is searched before its next sibling, which decides
  // between duplicate names.
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl *c = root->Controls(i);
    if (!c) continue;
    if (c->Name() == name) return c;
    if (auto *w = dynamic_cast<TWinControl *>(c)) {
      if (TControl *found = FindNamedControl(w, name)) return found;
    }
  }
  return nullptr;
}

HWND ExistingHandleOf(TControl *control) {
  auto *w = dynamic_cast<TWinControl *>(control);
  // HandleAllocated comes first because reading Handle would create the window.
  return w && w->HandleAllocated() ? w->Handle() : nullptr;
}

bool FocusInside(HWND focus, TControl *control) {
  HWND h = ExistingHandleOf(control);
  // IsChild is false for the window itself, hence the separate comparison.
  return focus && h && (focus == h || IsChild(h, focus));
}
