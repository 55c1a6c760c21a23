// The quote panel of the chart-view base: MsgPage painted through a memory bitmap, and the
// resizing of the information panel that follows a change of its height.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chartdraw/ChartUtil.h"
#include "datacore/TUtilData.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/QuotePanel.h"
#include "techchart/TDrawView.h"

namespace {

// Takes a 0-based index, so SchemeColour(30) is the entry the comments call COLOR31. An index
// outside the table gives 0, which is black.
COLORREF SchemeColour(int code) { return code >= 0 && code < kColorCount ? ColorTable[code] : 0; }

// The drawing state of one painting of the panel.
struct PanelPainter {
  HDC dc;
  HFONT labelFont, valueFont;
  // These start as 0 and are filled in after the fonts have been measured. rowHeight is the larger
  // of the two text heights plus 4, so the centring offsets in Label and Value come to at least 2.
  int labelHeight, valueHeight, rowHeight;

  void Label(const char *text, int x, int y) {
    SelectObject(dc, labelFont);
    SetTextColor(dc, SchemeColour(30));  // COLOR31
    TextOut(dc, x, y + (rowHeight - labelHeight) / 2, text, static_cast<int>(std::strlen(text)));
  }
  // A value right-aligned to `right`.
  void Value(const char *text, int colour, int right, int y) {
    // The font has to be selected before measuring, because the extent call is given none of its
    // own. The measured width then sets the left edge, e.g. right 108 and a width of 42 start the
    // text at 66.
    SelectObject(dc, valueFont);
    SetTextColor(dc, SchemeColour(colour));
    const SIZE s = TextExtentIn(dc, nullptr, text);
    TextOut(dc, right - s.cx, y + (rowHeight - valueHeight) / 2, text, static_cast<int>(std::strlen(text)));
  }
  void Line(int y, int w) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, w, y);
  }
};

// The detail-item codes of the attributes (0 ends them; at most 31), or the default list
// when the attributes hold none.
std::vector<int> DetailCodes(const BYTE *detail, size_t size) {
  // Reading stops at the first 0 byte, at the end of the array or after 31 codes. If that leaves
  // nothing, the default text is split at its commas: atoi reads up to the comma and strchr finds
  // the next one.
  std::vector<int> codes;
  for (size_t i = 0; i < size && i < 31 && detail[i] != 0; ++i) codes.push_back(detail[i]);
  if (codes.empty()) {
    const char *p = kDefaultDetailItems;
    while (*p != 0) {
      codes.push_back(std::atoi(p));
      p = std::strchr(p, ',');
      if (p == nullptr) break;
      ++p;
    }
  }
  return codes;
}

// Level 2 to 5 of either side holds any nonzero byte.
bool DeeperLevelsFilled(const STKREAL *q) {
  // Comparing raw bytes makes either a price or a volume in a deeper level count. A null quote
  // counts as having no deeper levels.
  if (q == nullptr) return false;
  const auto *bid = reinterpret_cast<const BYTE *>(&q->bid[1]);
  const auto *ask = reinterpret_cast<const BYTE *>(&q->ask[1]);
  for (size_t i = 0; i < 4 * sizeof(PRICEVOL); ++i) {
    if (bid[i] != 0 || ask[i] != 0) return true;
  }
  return false;
}

}  // namespace

void TDrawView::MsgPagePaint(TObject *) {
  if (Panel1->Visible()) PaintQuotePanel();
}

// Draws the panel and finds its height in the same pass, since the rows needed depend on the
// instrument and the detail codes. Apart from MsgPagePaint, Notify, ApplyColors and FormResize
// call it directly, so it checks for a window handle itself.
void TDrawView::PaintQuotePanel() {
  // Cleared ahead of the early returns, so OrderPriceAt cannot hit a level of an earlier painting.
  // A zero rectangle contains no point in its half-open test.
  std::memset(PriceLevelRects, 0, sizeof PriceLevelRects);
  if (!Panel1->HandleAllocated()) return;
  const int w = MsgPage->Width(), height = MsgPage->Height();
  if (w <= 0 || height <= 0) return;
  HDC target = MsgPage->Canvas()->Handle();
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, w, height);
  // Either call may have failed alone, so whichever object does exist is freed here.
  if (dc == nullptr || bitmap == nullptr) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  HBRUSH back = CreateSolidBrush(SchemeColour(0));
  RECT all{0, 0, w, height};
  FillRect(dc, &all, back);
  DeleteObject(back);

  // Declared beside source and kept for the whole painting, because source.trade may point at it.
  TradeDetailTotals totals;
  const QuoteFieldSource source = QuoteSourceOf(attributes.stk, TradeAgent, &totals);
  // Stays -1 when there is no such instrument: the bare background is then copied out and the
  // panel keeps its height.
  int panelHeight = -1;
  if (source.name != nullptr) {
    HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(11));  // COLOR12
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    const int m = 5;
    PanelPainter p{dc, ViewFonts[1], ViewFonts[2], 0, 0, 0};
    // The columns are sized by sample text: a two-character label and ten digits. With a label of
    // 28 and digits of 7 pixels, leftRight is 10 + 28 + 70 = 108, the right edge of the left
    // column's values.
    const int lw = TextExtentIn(dc, p.labelFont, "卖一").cx;
    const SIZE zero = TextExtentIn(dc, p.valueFont, "0");
    const int vw = 10 * zero.cx;
    p.labelHeight = TextExtentIn(dc, p.labelFont, "0").cy;
    p.valueHeight = zero.cy;
    p.rowHeight = std::max(p.labelHeight, p.valueHeight) + 4;
    const int h = p.rowHeight;
    const int leftRight = 2 * m + lw + vw;

    // Title.
    char name[10] = {}, code[8] = {};
    // The fields are copied at full width, so the zero-filled buffers must stay wider than the
    // fields to keep the terminator that %s needs.
    std::memcpy(name, source.name->name, sizeof source.name->name);
    std::memcpy(code, source.name->code, sizeof source.name->code);
    char title[32];
    std::snprintf(title, sizeof title, "%s(%s)", name, code);
    SelectObject(dc, ViewFonts[0]);
    SetTextColor(dc, SchemeColour(23));  // COLOR24
    const SIZE t = TextExtentIn(dc, nullptr, title);
    TextOutAA(dc, (w - t.cx) / 2, 2, title, static_cast<int>(std::strlen(title)));
    p.Line(t.cy + 4, w);
    int y = t.cy + 5;

    char text[64];
    // An index in a market of another kind falls through to the detail-item layout below.
    if (source.indexCategory && (source.marketKind == 1 || source.marketKind == 6)) {
      for (int i = 0; i < 9; ++i) {
        p.Label(kIndexPanelLabels[i], m, y);
        const int colour = FormatQuoteField(source, text, sizeof text, kIndexPanelKinds[i]);
        p.Value(text, colour, (w + vw - 30) / 2, y);
        y += h;
      }
    } else {
      const bool fiveLevels = source.marketKind == 1 || source.marketKind == 6 ||
                              (source.marketKind == 2 && DeeperLevelsFilled(source.quote));
      // Filtered before drawing because the loop below compares each item with the one before it
      // and tests for the last one. Both tests must see drawn items.
      std::vector<int> codes;
      for (int c : DetailCodes(attributes.detail, sizeof attributes.detail)) {
        if (QuoteFieldLabel(c, source.marketKind) == nullptr) continue;  // codes without a label
        // With one level per side, codes 17 and 27 remain of the ten level codes.
        if (!fiveLevels && ((c >= 18 && c <= 21) || (c >= 28 && c <= 31))) continue;
        codes.push_back(c);
      }
      bool leftPending = false;  // a left-column field waits for its row to advance
      int previousGroup = 0;
      for (size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        const int group = QuoteFieldGroup(c);
        // A half-filled row is finished first, so that the separator runs below it and not through
        // it.
        if (i > 0 && group != previousGroup) {
          if (leftPending) y += h;
          leftPending = false;
          p.Line(y, w);
          y += 1;
        }
        previousGroup = group;
        if (group == 1 || group == 2) {
          const char *label = QuoteFieldLabel(c, source.marketKind);
          if (!fiveLevels) label = c == 17 ? "买入" : "卖出";
          if (leftPending) y += h;
          leftPending = false;
          p.Label(label, m, y);
          // Kind c - 1 fills the left column and kind c + 4 the right one: code 17 uses kinds 16
          // and 21, code 31 uses 30 and 35, the highest the formatter takes.
          int colour = FormatQuoteField(source, text, sizeof text, c - 1);
          p.Value(text, colour, leftRight, y);
          colour = FormatQuoteField(source, text, sizeof text, c + 4);
          p.Value(text, colour, w - m, y);
          // Bid codes 17 to 21 go to entries 5 to 9 and ask codes 27 to 31 to entries 4 down to 0,
          // the order OrderPriceAt relies on. The rectangle spans the panel, so a hit anywhere in
          // the row counts.
          PriceLevelRects[group == 2 ? c - 12 : 31 - c] = RECT{0, y, w, y + h};
          y += h;
          continue;
        }
        const int colour = FormatQuoteField(source, text, sizeof text, c - 1);
        const char *label = QuoteFieldLabel(c, source.marketKind);
        if (!leftPending) {
          p.Label(label, m, y);
          p.Value(text, colour, leftRight, y);
          leftPending = true;
          // A last item without a partner still takes a full row, otherwise the closing line would
          // cross it.
          if (i + 1 == codes.size()) {
            y += h;
            leftPending = false;
          }
        } else {
          p.Label(label, w - leftRight, y);
          p.Value(text, colour, w - m, y);
          y += h;
          leftPending = false;
        }
      }
    }
    p.Line(y, w);
    panelHeight = y + 1;
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  // Copied at the old height. If the rows need another height, the resize below follows.
  BitBlt(target, 0, 0, w, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (panelHeight < 0) return;
  QuotePanelHeight = panelHeight;
  // Resizing on a difference alone lets a repaint at the right height end here instead of starting
  // another resize.
  if (panelHeight != height) {
    MsgPage->SetHeight(panelHeight);
    Panel1Resize(Panel1);
  }
}

// Gives the list the room below the quote page, cut to whole rows: 250 pixels with rows of 24
// become 240. The alignment is dropped first, as an aligned control would have its bounds set by
// its parent.
void TDrawView::Panel1Resize(TObject *) {
  const int rowHeight = std::max(1, StringGrid1->DefaultRowHeight());
  const int room = std::max(0, Panel1->Height() - MsgPage->Height());
  StringGrid1->SetAlign(alNone);
  StringGrid1->SetBounds(0, MsgPage->Height(), Panel1->Width(), room / rowHeight * rowHeight);
  // Posted rather than sent, so WndProc calls FitTickList after the current resizing has returned.
  if (HandleAllocated()) PostMessage(Handle(), WM_VIEW_INFOPANELRESIZED, 0, 0);
}

// Expects coordinates relative to MsgPage. price and side are written when the result is true and
// left alone otherwise; side is 0 for a bid level and 1 for an ask level.
bool TDrawView::OrderPriceAt(int x, int y, double *price, int *side) {
  for (int i = 0; i < 10; ++i) {
    const RECT &r = PriceLevelRects[i];
    if (!(r.left <= x && x < r.right && r.top <= y && y < r.bottom)) continue;
    IChartData &data = ViewChartData();
    const STKNAME *name = data.NameEntry(attributes.stk);
    const STKREAL *quote = data.Quote(attributes.stk);
    if (name == nullptr || quote == nullptr) return false;
    // Prices are stored as integers: 1234 with divisor 100 is 12.34. A divisor of 0 counts as 1.
    const double D = name->priceDivisor != 0 ? name->priceDivisor : 1;
    // Entries 5 to 9 are bid levels 1 to 5, entries 4 down to 0 ask levels 1 to 5.
    const bool bid = i >= 5;
    const DWORD p = bid ? quote->bid[i - 5].price : quote->ask[4 - i].price;
    *price = p / D;
    *side = bid ? 0 : 1;
    return true;
  }
  return false;
}

void TDrawView::MsgPageDblClick(TObject *) {
  if (page == nullptr || page->ActiveView() != static_cast<IView *>(this)) return;
  POINT p{0, 0};
  // The double-click event carries no position, so the cursor is asked. MsgPage's offset inside
  // Panel1 is then taken off to get the coordinates PriceLevelRects uses.
  GetCursorPos(&p);
  ::ScreenToClient(Panel1->Handle(), &p);
  double price = 0;
  int side = 0;
  if (OrderPriceAt(p.x - MsgPage->Left(), p.y - MsgPage->Top(), &price, &side)) {
    SetOrderPriceFromChart(attributes.stk, price, side);
  }
}

void TDrawView::SetOrderPriceFromChart(const STKPTR &stk, double price, int side) {
  // A view without a page falls back to the global frame; with no frame or no trading panel the
  // price is dropped.
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr && frame->TradingPanel() != nullptr) {
    frame->TradingPanel()->SetOrderPriceFromChart(stk, price, side == 1);
  }
}
