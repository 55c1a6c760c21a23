// Keyboard work of the trading panel inside the frame's key routing: the trading page keys
// F1-F9 on the navigation tree, and the keyboard navigation of the order entry (Enter and
// arrows through the fields of an order, volume and price steps, digits pressing the order
// buttons when keyboard ordering is on) in the order panel Panel12, the simple order panel
// Panel1012, the trading login page Panel11 and the quick order bar PanelQuickDeal.
//
// The trading panel takes part through the facet ITradingPanelKeys (frame/TradingPanelKeys.h):
// its controls are found by their names under Root(), and its handlers are run by their frame
// names. A trading panel without the facet takes no keys.
//
// GUI thread only, inside the frame's message hook.
#pragma once

#include "frame/TradingPanelKeys.h"
#include "platform/WinTypes.h"

class TControl;

// The trading panel's own area: its Panel7 under Root() (Root() may be the whole frame,
// whose views and bars are not the panel's), else Root() itself when that is not a form;
// null when there is none.
TControl *TradingPanelArea(ITradingPanelKeys &keys);
// Step 3 of the key routing: F1-F9 select the nodes 0-8 of XPTreeView1 while the focus is
// inside the trading panel's own area and its page state is 12 or more. True when the key was used.
bool TradingPageKey(ITradingPanelKeys &keys, HWND focus, WORD key);
// Step 4: the order-entry keys. True when the key was used (taken from the control).
bool OrderEntryKey(ITradingPanelKeys &keys, HWND focus, WORD key);
