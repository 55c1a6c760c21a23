// The frame's status bar: see FrameStatusBar.h.
#include "mainframe/FrameStatusBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/TOwnerDrawPanel.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/PlainParts.h"
#include "frame/ViewCommands.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TMFrame.h"
#include "platform/Gdi.h"

namespace {

// A COLORREF holds red in its lowest byte, so 255 is pure red and 0xFF0000 pure blue.
constexpr COLORREF kRed = 255;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDarkGreen = 0x7F00;
// Drawing and hit test both advance by this gap; they must use the same value or clicks land on
// the wrong headline.
constexpr int kTickerGap = 30;
// Half the gap, so neighbouring hit areas meet without overlapping: a headline 100 wide is hit up
// to 114, and the next, starting at 130, from 115 on.
constexpr int kTickerSlack = 15;

// A font of the status bar (swiss family), released with the object.
class PanelFont {
 public:
  // The members are initialised in declaration order, so font_ exists before old_ selects it. If
  // the font cannot be made, the DC keeps the font it had.
  PanelFont(HDC dc, int height, bool bold, const char *face)
      : dc_(dc),
        font_(CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face)),
        old_(font_ ? SelectObject(dc, font_) : nullptr) {}
  ~PanelFont() {
    // The old font goes back first, because a font must not be deleted while it is selected. The
    // DC must therefore outlive this object.
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  PanelFont(const PanelFont &) = delete;
  PanelFont &operator=(const PanelFont &) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

using flatlook::FillSolid;
using flatlook::FrameSolid;

int TextWidth(HDC dc, const char *text) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

void Text(HDC dc, int x, int y, const char *text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// Right-aligned: the text ends at x = edge. With a font wider than the panel was laid out
// for, it starts no further left than `after` (the end of the text before it), so that
// the two never overlap. Returns where it ends.
int TextRight(HDC dc, int edge, int after, int y, const char *text, COLORREF colour) {
  // With edge 122 and a text 40 wide it starts at 82 and ends at 122; if the text before it ended
  // at 90, it starts at 90 and the returned end is 130.
  const int width = TextWidth(dc, text);
  const int x = std::max(edge - width, after);
  Text(dc, x, y, text, colour);
  return x + width;
}


// Pixel positions within Panel2: labelX and unitX are left starts, the three edges are where
// right-aligned numbers end.
struct IndexLayout {
  const char *label;
  int labelX, lastEdge, changeEdge, amountEdge, unitX;
};

}  // namespace

// The handlers capture this object, so they may stay on the panels only as long as it lives; the
// destructor takes them off again.
FrameStatusBar::FrameStatusBar(TMFrame &frame) : frame_(frame) {
  frame.Panel2->OnDraw = [this](TObject *s, HDC dc, RECT *r) { Panel2Draw(s, dc, r); };
  frame.Panel2->OnDblClick = [this](TObject *s) { Panel2DblClick(s); };
  frame.Panel1->OnDraw = [this](TObject *s, HDC dc, RECT *r) { Panel1Draw(s, dc, r); };
  frame.Panel1->OnDblClick = [this](TObject *s) { Panel1DblClick(s); };
  frame.Panel3->OnDraw = [this](TObject *s, HDC dc, RECT *r) { Panel3Draw(s, dc, r); };
  frame.Panel3->OnClick = [this](TObject *s) { Panel3Click(s); };
  frame.Panel3->OnContextPopup = [this](TObject *, POINT, bool &handled) {
    PopupPageMenu();
    handled = true;
  };
  frame.Panel5->OnDraw = [this](TObject *s, HDC dc, RECT *r) { Panel5Draw(s, dc, r); };
  frame.Panel6->OnDraw = [this](TObject *s, HDC dc, RECT *r) { Panel6Draw(s, dc, r); };
}

FrameStatusBar::~FrameStatusBar() {
  // The frame deletes its parts before its controls: nothing of this object stays hooked.
  for (TOwnerDrawPanel *p : {frame_.Panel2, frame_.Panel1, frame_.Panel3, frame_.Panel5, frame_.Panel6}) {
    if (!p) continue;
    p->OnDraw = nullptr;
    p->OnDblClick = nullptr;
    p->OnClick = nullptr;
    p->OnContextPopup = nullptr;
  }
}

// Works without a panel's DC by measuring in a memory DC. Font, height and weight must match those
// in Panel1Draw, or the stored widths no longer fit the drawn headlines.
int FrameStatusBar::MeasureTickerText(const char *text) {
  if (!text || !text[0]) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  int width = 0;
  {
    // The inner block ends the font's life before DeleteDC, since its destructor still uses the
    // DC.
    PanelFont font(dc, 15, false, "Arial");
    width = TextWidth(dc, text);
  }
  DeleteDC(dc);
  return width;
}

DWORD FrameStatusBar::IndexDivisor(int market) {
  TMarketData *m = TDataIO::Market(market);
  // A market without name-table entries has no first entry to read or to write back.
  if (!m || m->count <= 0 || !m->names) return 1000;
  // A reference, so that the correction below lands in the table itself. The result is never 0,
  // which lets Panel2Draw divide by it unchecked.
  STKNAME &first = m->names[0];
  if (first.priceDivisor == 0) first.priceDivisor = 1000;
  return first.priceDivisor;
}

// ---- Panel2: the two leading indexes ----

void FrameStatusBar::Panel2Draw(TObject *, HDC dc, RECT *rect) {
  // Starting at -1 puts the frame's top edge outside the panel, leaving the left, right and bottom
  // edges visible.
  const RECT r{0, -1, rect->right, rect->bottom};
  FillSolid(dc, r, frame_.skinBackground);
  FrameSolid(dc, r, frame_.skinBorder);
  PanelFont font(dc, 15, true, "Arial");
  SetBkMode(dc, TRANSPARENT);
  const FrameStatus &status = frame_.Status();
  // The second set repeats the first 188 pixels further right, its label 187. The loop index picks
  // the layout and the instrument and is also the market number given to IndexDivisor.
  const IndexLayout layouts[2] = {{"沪", 2, 70, 122, 162, 163}, {"深", 189, 258, 310, 350, 351}};
  const FrameIndexInstrument *indexes[2] = {&status.index1, &status.index2};
  for (int m = 0; m < 2; ++m) {
    const IndexLayout &l = layouts[m];
    const FrameIndexInstrument &ix = *indexes[m];
    const int y = -1;
    Text(dc, l.labelX, y, l.label, kBlue);
    int end = l.labelX + TextWidth(dc, l.label) + 1;
    const double divisor = IndexDivisor(m);
    // Both values become double before the subtraction, so that a fall stays negative whatever
    // their integer type: last 3100000, reference 3123450 and divisor 1000 give -23.45. Without a
    // reference the change is shown as 0.
    const double change =
        ix.reference != 0 ? (static_cast<double>(ix.last) - static_cast<double>(ix.reference)) / divisor : 0.0;
    COLORREF colour = frame_.skinCtrlBorder;
    if (ix.last != ix.reference) colour = ix.reference < ix.last ? kRed : kDarkGreen;
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f", ix.last / divisor);
    end = TextRight(dc, l.lastEdge, end + 1, y, text, colour);
    std::snprintf(text, sizeof text, "%3.2f", change);
    end = TextRight(dc, l.changeEdge, end + 4, y, text, colour);
    // The amount is shown in units of 亿, a hundred million: 345600000000 becomes 3456.0.
    std::snprintf(text, sizeof text, "%.1f", ix.amount * 1e-8);
    end = TextRight(dc, l.amountEdge, end + 4, y, text, frame_.skinCtrlBorder);
    Text(dc, std::max(l.unitX, end + 1), y, "亿", frame_.skinCtrlBorder);
  }
}

void FrameStatusBar::Panel2DblClick(TObject *) {
  POINT p{0, 0};
  GetCursorPos(&p);
  // The double-click event carries no position, so it is taken from the cursor. The split at 182
  // lies just left of the second index's label at 189.
  p = frame_.Panel2->ScreenToClient(p);
  ExecuteHotkeyCommand(frame_, p.x > 182 ? 34 : 32);
}

// ---- Panel1: the news ticker ----

void FrameStatusBar::Panel1Draw(TObject *, HDC dc, RECT *rect) {
  const FrameStatus &status = frame_.Status();
  const RECT r{-1, -1, rect->right, rect->bottom};
  if (!status.tickerList) {
    FillSolid(dc, r, frame_.skinBackground);
    FrameSolid(dc, r, frame_.skinBorder);
    return;
  }
  const int width = rect->right, height = rect->bottom;
  // The ticker is composed in a memory bitmap and copied in one step, so that the scrolling text
  // does not flicker. If the DC or the bitmap cannot be made, nothing is drawn this time.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1)) : nullptr;
  if (!bitmap) {
    if (mem) DeleteDC(mem);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  {
    PanelFont font(mem, 15, false, "Arial");
    SetTextColor(mem, ColorTable[52]);
    FillSolid(mem, r, frame_.skinBackground);
    FrameSolid(mem, r, frame_.skinBorder);
    SetBkMode(mem, TRANSPARENT);
    // At offset 0 the head text starts at the right edge, and a growing offset moves it left: a
    // panel 400 wide with offset 150 starts it at 250.
    int x = rect->right - status.tickerOffset;
    for (const TickerNode *node = status.tickerList; node; node = node->next) {
      TextOut(mem, x, 0, node->title, static_cast<int>(std::strlen(node->title)));
      x += node->width + kTickerGap;
      // Later headlines lie still further right, so the rest of the list can be skipped.
      if (x >= rect->right) break;
    }
  }
  BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
  // The bitmap must leave the DC before it is deleted, and the DC goes last.
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

// Reverses the placement in Panel1Draw. With width 400 and offset 150 the head starts at 250, so x
// = 370 gives p = 120; a head 100 wide reaches only to 115, p becomes 120 - 130 = -10, and that
// falls into the slack before the second node.
const TickerNode *FrameStatusBar::TickerNodeAt(const TickerNode *head, int offset, int x, int width) {
  if (!head) return nullptr;
  // The distance of the point from the head text's left edge.
  int p = offset + x - width;
  if (p < -kTickerSlack) return nullptr;
  for (const TickerNode *node = head; node; node = node->next) {
    if (p < node->width + kTickerSlack) return node;
    p -= node->width + kTickerGap;
  }
  return nullptr;
}

void FrameStatusBar::Panel1DblClick(TObject *) {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  cursor = frame_.Panel1->ScreenToClient(cursor);
  const FrameStatus &status = frame_.Status();
  const TickerNode *hit = TickerNodeAt(status.tickerList, status.tickerOffset, cursor.x, frame_.Panel1->Width());
  if (!hit) {
    ExecuteHotkeyCommand(frame_, 44);  // the news command (ToolButton5Click)
    return;
  }
  IPageHost *page = frame_.PageHost();
  if (!page) return;
  // A news view already on the page is activated; otherwise the active view is replaced by one.
  // With neither, there is nowhere to show the item.
  IView *news = FindViewOfKind(page, VIEW_NEWS, false);
  if (news) {
    MakeViewActive(news);
    ZoomFollow(page, news);
  } else if (IView *active = page->ActiveView()) {
    news = page->ReplaceView(active, NewsAttributesFor(active), true);
  }
  if (!news) return;
  NEWSITEM item;
  if (NewsIndex.FindByTitle(0, hit->title, &item) && news->Window()) {
    // The lowest bit of kindRead is shifted out, so 7 is passed as 3. Posting lets this handler
    // finish before the view acts on the message.
    PostMessage(news->Window(), WM_NEWS_SHOWITEM, static_cast<WPARAM>(item.kindRead >> 1),
                static_cast<LPARAM>(item.id));
  }
}

// ---- Panel3: the page name ----

void FrameStatusBar::Panel3Draw(TObject *, HDC dc, RECT *rect) {
  FillSolid(dc, *rect, ColorTable[53]);
  PanelFont font(dc, 14, true, "Tahoma");
  SetBkMode(dc, TRANSPARENT);
  Text(dc, 2, -1, frame_.Status().pageName.c_str(), ColorTable[51]);
}

void FrameStatusBar::Panel3Click(TObject *) { PopupPageMenu(); }

void FrameStatusBar::PopupPageMenu() {
  // The menu opens one pixel beyond the panel's right edge; Popup takes screen coordinates, hence
  // the conversion.
  const POINT at = frame_.Panel3->ClientToScreen(POINT{frame_.Panel3->Width() + 1, -1});
  frame_.PopupMenu2->Popup(at.x, at.y);
}

// ---- Panel5: the connection ----

void FrameStatusBar::Panel5Draw(TObject *, HDC dc, RECT *rect) {
  const RECT &r = *rect;
  FillSolid(dc, r, frame_.skinBackground);
  flatlook::Line(dc, r.left, r.top, r.left, r.bottom - 1, frame_.skinBorder);
  flatlook::Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, frame_.skinBorder);
  flatlook::Line(dc, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1, frame_.skinBorder);
  // The tag carries two things: its size picks the highlighted letter, 1 to 4, and a negative sign
  // means quotes are held up. With -2 the second letter is red and the icon is red with two low
  // bars; with 0 no letter matches and all stay blue.
  const int tag = static_cast<int>(frame_.Panel5->Tag());
  int x = r.left + 4;
  {
    PanelFont font(dc, 16, true, "Tahoma");
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, frame_.skinBackground);
    const char *letters = frame_.Status().connectionLetters;
    for (int i = 0; i < 4; ++i) {
      // The letters sit at every second byte, 0, 2, 4 and 6, and each is made a string of its own
      // to be measured.
      const char letter[2] = {letters[i * 2], 0};
      Text(dc, x, r.top - 3, letter, i == std::abs(tag) - 1 ? kRed : kBlue);
      x += TextWidth(dc, letter);
    }
  }
  // The icon reaches 30 pixels right of x: with letters wider than the panel was laid out
  // for, it moves left so that it stays whole.
  x = std::min(x, static_cast<int>(r.right) - 32);
  flatlook::Line(dc, x + 4, r.top, x + 4, r.bottom, frame_.skinBorder);

  const COLORREF colour = tag < 0 ? kRed : kBlue;
  const int ox = x, oy = r.top;
  // Icon coordinates are relative to (ox, oy), so the whole drawing moves along when x was pulled
  // left above.
  auto seg = [&](int x0, int y0, int x1, int y1) { flatlook::Line(dc, ox + x0, oy + y0, ox + x1, oy + y1, colour); };
  // The plug common to every state.
  seg(10, 1, 20, 1);
  seg(10, 2, 20, 2);
  seg(11, 3, 13, 3);
  seg(17, 3, 19, 3);
  seg(12, 4, 14, 4);
  seg(16, 4, 18, 4);
  seg(13, 5, 17, 5);
  seg(14, 5, 14, 12);
  seg(15, 5, 15, 12);
  if (tag == 0) {
    // Not connected: a cross.
    seg(22, 6, 28, 12);
    seg(21, 6, 28, 13);
    seg(21, 7, 27, 13);
    seg(21, 11, 27, 5);
    seg(21, 12, 28, 5);
    seg(22, 12, 28, 6);
  } else if (tag < 0) {
    // Quotes held up: two low bars.
    seg(20, 11, 20, 13);
    seg(21, 11, 21, 13);
    seg(23, 8, 23, 13);
    seg(24, 8, 24, 13);
  } else {
    // Connected: four bars rising to the right.
    for (int i = 0; i < 4; ++i) {
      // Each bar is two lines wide and starts 3 pixels higher than the one before: the first runs
      // from 11 to 13, the last from 2 to 13.
      seg(20 + 3 * i, 11 - 3 * i, 20 + 3 * i, 13);
      seg(21 + 3 * i, 11 - 3 * i, 21 + 3 * i, 13);
    }
  }
}

// ---- Panel6: the clock ----

void FrameStatusBar::Panel6Draw(TObject *, HDC dc, RECT *rect) {
  const RECT r{-1, -1, rect->right, rect->bottom};
  FillSolid(dc, r, frame_.skinBackground);
  FrameSolid(dc, r, frame_.skinBorder);
  SetBkMode(dc, TRANSPARENT);
  const int clock = frame_.Status().clock;
  char text[16];
  // The clock counts minutes, shown 8 hours ahead: 1000 is 16:40, the hour becomes 24 and wraps,
  // giving "00:40".
  std::snprintf(text, sizeof text, "%02d:%02d", ((clock / 60 + 8) % 24 + 24) % 24, (clock % 60 + 60) % 60);
  // 16-pixel "Arial"; a smaller size where the face at hand is too wide for the panel.
  for (int height = 16;; --height) {
    PanelFont font(dc, height, false, "Arial");
    // Going on to the next size destroys this font first. At height 10 the text is drawn whatever
    // its width, which ends the loop.
    if (height > 10 && TextWidth(dc, text) > rect->right - 2) continue;
    Text(dc, 1, -1, text, kBlue);
    break;
  }
}

std::unique_ptr<IStatusBar> MakeFrameStatusBar(IMainFrame &frame) {
  // The handlers need the panels of a TMFrame; a frame with another form gets the plain status
  // bar.
  auto *form = dynamic_cast<TMFrame *>(frame.Form());
  if (!form) return std::make_unique<PlainStatusBar>();
  return std::make_unique<FrameStatusBar>(*form);
}
