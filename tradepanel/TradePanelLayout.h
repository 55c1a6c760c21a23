// The trading panel's geometry, apart from its controls: where each container of a page
// goes for a panel size (TTradePanel::Panel7Resize applies it), the orders/positions share
// and its clamping, the floating window's fall-back place, its hit-test map and cursors,
// and the centring offset of the login page.
//
// Pure functions; no window is touched.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace tradepanel {

// The trading page ids (Panel11's Tag).
enum TradePage : int {
  kPageLogin = 0,
  kPageStatement = 1,
  kPageLoginDone = 2,
  kPageContracts = 3,
  kPageOrders = 4,
  kPageTrades = 5,
  kPageBrokerNote = 7,
  kPageNotice = 8,
  kPageOrderCheck = 9,
  kPageTrading = 12,
  kPageTodayOrders = 13,
  kPageTodayTrades = 14,
  kPagePositions = 15,
  kPageQueries = 16,
  kPageBank = 17,
  kPageProgress = 20,
  kPageEventLog = 21,
  kPageConditions = 22,
};

constexpr int kSplitterMinimum = 214;  // Splitter2's minimum size, the entry panel's height
constexpr int kEntryWidthMaximum = 287;
constexpr int kFloatCaption = 24;      // the floating panel's caption and border
constexpr int kFloatBorder = 3;

struct PanelMetrics {
  int width = 0, height = 0;  // W, H: Panel7
  bool docked = true;         // D
  int treeWidth = 0;          // T: XPTreeView1
  int foldWidth = 9;          // B: XPButton48
  int buttonWidth = 18;       // S: SpeedButton1
  int tabHeight = 0;          // A: XPTabControl1
  int buttonsWidth = 18;      // Panel20's width
  int buttonsHeight = 58;     // Panel20's height
  bool folded = false;        // XPButton48's Tag is 1
  bool simple = false;        // SimpleUI: Panel1012 replaces Panel12
  int page = 0;
};

struct Place {
  bool shown = false;
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Place &o) const {
    return shown == o.shown && (!shown || (left == o.left && top == o.top && width == o.width && height == o.height));
  }
};

// Every container the layout places or hides. laidOut is false for a page without a
// layout (6, 10, 11, 18, 19 and any unknown id): nothing is changed then.
struct PanelPlaces {
  bool laidOut = false;
  Place Panel11, Panel13, Panel21, Panel12, Panel1012, Panel4, Panel14;
  Place XPTabControl2, XPTabControl3, XPTabControl4, XPTabControl5;
  Place XPTreeView1, XPTabControl1, XPButton48, Panel20;
  // The navigation entry selected in the tree and the tab strip (-1: left as it is).
  int navigationEntry = -1;
};

PanelPlaces ComputePanelPlaces(const PanelMetrics &m);

// The navigation entry of a page (-1 for a page without one).
int NavigationEntryOfPage(int page);

// PositionShare at load: [UI] PPercent read as atol does, raised to 293023, lowered to
// 706977.
constexpr int kShareLow = 293023, kShareHigh = 706977;
int ClampPositionShare(const char *text);
// After Splitter3 moved: the positions part's height over Panel4's, in millionths (64-bit;
// a zero or negative total keeps the old share).
int ShareFromHeights(int positionsHeight, int totalHeight, int oldShare);
// The orders part's height on page 12: Hp - trunc(share x 10^-6 x Hp) - 3.
int OrdersHeight(int share, int totalHeight);

// The floating panel's place from [UI] FloatPos ("x,y,w,h"), with the fall-back 800 x
// (214 + 51) centred in the frame when the stored place is unusable.
RECT FloatPlace(const char *floatPos, int frameWidth, int frameHeight);

// The hit-test answer of the floating panel at a client point (HTCAPTION, HTLEFT, ...).
int FloatHitTest(int x, int y, int width, int height);
// The cursor of a hit-test answer (IDC_SIZEALL, IDC_SIZEWE, ...), or null for the system's.
LPCSTR FloatCursor(int hitTest);

// The state text of a negative connection state (empty for 0 and above).
const char *ConnectionStateText(int state);

}  // namespace tradepanel
