/*
 * Turns plain sizes and ids into places, heights, cursors and texts, keeping no state between
 * calls. For a page, the panel's metrics go in and a set of places comes out, in which a container
 * not mentioned stays hidden. The split between orders and positions is carried as a share in
 * millionths, so it survives a change of the panel's height. For the floating window, a stored
 * place is checked against the frame, and a hit-test answer in turn selects the cursor.
 */
#include "tradepanel/TradePanelLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Message.h"
#include "platform/Window.h"

namespace tradepanel {

namespace {

// Sets shown, which a default Place leaves false; places built here count as visible even with a
// width or height of 0.
Place At(int left, int top, int width, int height) { return Place{true, left, top, width, height}; }

}  // namespace

int NavigationEntryOfPage(int page) {
  switch (page) {
    case kPageTrading: return 0;
    case kPageTodayOrders: return 1;
    case kPageTodayTrades: return 2;
    case kPagePositions: return 3;
    case kPageConditions: return 4;
    case kPageQueries: return 5;
    case kPageEventLog: return 6;
    // The entries have a gap: no page answers 7 or 8, so an entry cannot be turned into a page by
    // adding a constant.
    case kPageBank: return 9;
    default: return -1;
  }
}

PanelPlaces ComputePanelPlaces(const PanelMetrics &m) {
  PanelPlaces p;
  const int W = m.width, H = m.height, T = m.treeWidth, B = m.foldWidth, S = m.buttonWidth, A = m.tabHeight;
  const bool D = m.docked;
  const int f = D ? 0 : kFloatBorder;  // the floating border on the right
  const int L = D ? T + 3 : 3;
  const int M = D ? T + 3 : 6;
  const int Y = D ? 0 : A + kFloatCaption;
  // Floating, the height loses the tab strip, the caption of 24 and the bottom border of 3.
  const int C = D ? H : H - (A + 27);
  // The entry panel takes what the other columns leave, up to 287. Docked with W = 800, T = 120, B
  // = 9 and S = 18, M is 123 and 650 remain, so E is 287; with W = 300 it is 150.
  const int E = std::clamp(W - S - B - M, 0, kEntryWidthMaximum);
  const int F = std::max(0, std::min(kSplitterMinimum, C));
  const int shownE = m.folded ? 0 : E;
  const Place whole = D ? At(0, 0, W, H) : At(3, kFloatCaption, W - 6, H - 27);

  auto navigation = [&] {
    if (D) {
      p.XPTreeView1 = At(1, 0, T, H);
    } else {
      p.XPTabControl1 = At(3, kFloatCaption, W - 6, A);
    }
  };
  auto entryPages = [&](Place &lists) {
    navigation();
    if (!m.simple) {
      // In the docked example above, the lists run from 123 to 484, the entry panel from 486 to
      // 773 and the fold button from 773 to 782, where the buttons' column begins. Folding sets
      // shownE to 0 and gives the lists the 287.
      lists = At(L, Y, W - M - shownE - B - S - 2, C);
      if (!m.folded) p.Panel12 = At(W - E - B - S - f, Y, E, F);
      p.XPButton48 = At(W - B - S - f, Y - 1, B, F + 1);
    } else {
      if (!m.folded) p.Panel1012 = At(L, Y, E, F);
      p.XPButton48 = At(L + shownE, Y - 1, B, F + 1);
      // Here the entry panel is on the left, so the lists move with shownE as well as change
      // width.
      lists = At(L + shownE + B + 1, Y, W - M - shownE - B - S - 2, C);
    }
  };

  switch (m.page) {
    case kPageLogin:
    case kPageContracts:
    case kPageOrders:
    case kPageTrades:
      p.Panel11 = whole;
      break;
    case kPageStatement:
    case kPageLoginDone:
    case kPageBrokerNote:
    case kPageNotice:
      p.Panel13 = whole;
      break;
    case kPageOrderCheck:
      p.Panel21 = whole;
      break;
    case kPageTrading:
    case kPageTodayOrders:
    case kPagePositions:
      entryPages(p.Panel4);
      break;
    case kPageTodayTrades:
      entryPages(p.Panel14);
      break;
    case kPageQueries:
    case kPageBank:
    case kPageEventLog:
    case kPageConditions: {
      navigation();
      const Place tab = At(L, Y, W - M - S, C);
      if (m.page == kPageQueries) p.XPTabControl2 = tab;
      if (m.page == kPageBank) p.XPTabControl3 = tab;
      if (m.page == kPageEventLog) p.XPTabControl5 = tab;
      if (m.page == kPageConditions) p.XPTabControl4 = tab;
      break;
    }
    case kPageProgress:
      p.Panel13 = D ? At(1, 0, W - 2 - S, H) : At(3, kFloatCaption, W - 6 - S, H - 27);
      break;
    default:
      return p;  // no page: nothing is laid out
  }
  p.laidOut = true;
  const bool withButtons = (m.page >= kPageTrading && m.page <= kPageBank) || m.page == kPageProgress ||
                           m.page == kPageEventLog || m.page == kPageConditions;
  if (withButtons) {
    // The progress page has no tab strip, so its buttons start right under the caption instead of
    // at Y.
    const int top = m.page == kPageProgress ? (D ? 0 : kFloatCaption) : Y;
    p.Panel20 = At(W - m.buttonsWidth - f, top, m.buttonsWidth, m.buttonsHeight);
  }
  p.navigationEntry = NavigationEntryOfPage(m.page);
  return p;
}

int ClampPositionShare(const char *text) {
  // Null, or text that does not start with a number, counts as 0 and therefore ends at the lower
  // limit.
  const long value = text ? std::atol(text) : 0;
  return static_cast<int>(std::clamp<long>(value, kShareLow, kShareHigh));
}

int ShareFromHeights(int positionsHeight, int totalHeight, int oldShare) {
  if (totalHeight <= 0) return oldShare;
  // The product needs 64 bits: from a height of 2148 it no longer fits an int. 150 of 300 gives
  // 500000.
  const int64_t share = static_cast<int64_t>(positionsHeight) * 1000000 / totalHeight;
  return static_cast<int>(std::clamp<int64_t>(share, INT32_MIN, INT32_MAX));
}

int OrdersHeight(int share, int totalHeight) {
  // A share of 500000 of 300 gives the positions 150 and the orders 147.
  const int64_t positions = static_cast<int64_t>(share) * totalHeight / 1000000;
  return static_cast<int>(totalHeight - positions - 3);
}

RECT FloatPlace(const char *floatPos, int frameWidth, int frameHeight) {
  int x = 0, y = 0, w = 0, h = 0;
  // A partly read text is dropped whole; the zeros then fail the size test and lead to the
  // fall-back.
  if (!floatPos || std::sscanf(floatPos, "%d,%d,%d,%d", &x, &y, &w, &h) != 4) x = y = w = h = 0;
  // Refuses a window too small, or one with too little of it inside the frame to be caught. With x
  // = -780 and w = 800 the right edge is at 20, below 30, so the place is not used.
  const bool unusable = w <= 160 || h <= 160 || x + w < 30 || y + h < 100 || x + 30 >= frameWidth ||
                        y + 30 >= frameHeight - 20;
  if (unusable) {
    w = 800;
    h = kSplitterMinimum + 51;
    x = (frameWidth - 800) / 2;
    y = (frameHeight - h) / 2;
  }
  return RECT{x, y, x + w, y + h};
}

int FloatHitTest(int x, int y, int width, int height) {
  const int b = kFloatBorder;
  const bool left = x < b, right = x >= width - b;
  // Corners are tested before sides and sides before the caption, so rows 0 to 2 resize and only
  // rows 3 to 23 between the side borders move the window.
  if (y < b) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
  if (y >= height - b) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (y < kFloatCaption) return HTCAPTION;
  return HTCLIENT;
}

LPCSTR FloatCursor(int hitTest) {
  switch (hitTest) {
    case HTCAPTION: return IDC_SIZEALL;
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return nullptr;
  }
}

const char *ConnectionStateText(int state) {
  if (state >= 0) return "";
  if (state == -1) return "交易服务器已断开。正在自动重连，请等待...";
  if (state == -2) return "您已被交易服务器断开。";
  return "重新登录时出现错误。";
}

}  // namespace tradepanel
