// The quote strip: see FrameQuoteStrip.h.
#include "mainframe/FrameQuoteStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "controls/FlatLook.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/PlainParts.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TMFrame.h"
#include "pages/StkList.h"
#include "platform/Gdi.h"

namespace {

// A font of the scheme's font table (font n is key FontNN, entry n - 1).
HFONT MakeSchemeFont(int n) {
  const FONTITEM &f = FontTable[n - 1];
  // One byte longer than the field and zeroed, so a face name that fills the whole field still
  // ends in a null.
  char face[sizeof f.face + 1] = {};
  std::memcpy(face, f.face, sizeof f.face);
  return CreateFont(f.size, 0, 0, 0, f.bold == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// A font selected while the object lives.
class Selected {
 public:
  // A null font leaves the DC as it is, and the destructor then has nothing to restore. The object
  // must go out of scope before its DC is released, since the destructor selects the old font back
  // into it.
  Selected(HDC dc, HFONT font) : dc_(dc), old_(font ? SelectObject(dc, font) : nullptr) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  // Not copyable: a second copy would select the old font back a second time.
  Selected(const Selected &) = delete;
  Selected &operator=(const Selected &) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Extent in pixels of one line of text in the given font. The size stays 0 by 0 if the call fails.
SIZE Measure(HDC dc, HFONT font, const std::string &text) {
  Selected f(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// Height of a tile band for a text height: kBandFactor times the height, rounded to the nearest
// pixel. Measuring and painting both go through it, so row height and bands follow the same
// factor.
int Band(int height) { return static_cast<int>(std::floor(FrameQuoteStrip::kBandFactor * height + 0.5)); }

using flatlook::FillSolid;

// The rectangle is taken by value because DrawText wants a pointer it may write to. DT_NOPREFIX
// keeps an ampersand in a name from turning into an underline.
void DrawIn(HDC dc, HFONT font, const std::string &text, RECT r, UINT format, COLORREF colour) {
  Selected f(dc, font);
  SetTextColor(dc, colour);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

// A raw price is an integer scaled by the divisor: 98750 with divisor 1000 and 2 decimals gives
// "98.75". A zero divisor counts as 1000, which also avoids dividing by zero.
std::string StripPriceText(DWORD price, DWORD divisor, int decimals) {
  const double d = divisor ? static_cast<double>(divisor) : 1000.0;
  // Up to 255 decimals after a 10-digit whole part fit.
  char text[320];
  // The clamp matters at both ends: printf treats a negative precision as if none were given and
  // would print six decimals, and 255 is the most the buffer was sized for.
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 255), price / d);
  return text;
}

// Splits off the end of the price that is drawn large. Normally that is two characters, "98.75"
// giving "98." and "75". With one decimal it is three, so that the point does not take the place
// of a digit: "1234.5" gives "123" and "4.5". A text too short to split is returned whole as the
// large part, with an empty leading part.
StripPrice SplitStripPrice(const std::string &text, int decimals) {
  if (text.size() <= 2) return {std::string(), text};
  const size_t last = decimals == 1 ? 3 : 2;
  if (text.size() <= last) return {std::string(), text};
  return {text.substr(0, text.size() - last), text.substr(text.size() - last)};
}

// ---- Construction ----

FrameQuoteStrip::FrameQuoteStrip(TMFrame &frame) : frame_(frame) {
  TDrawGrid *grid = frame.DrawGrid1;
  grid->SetFixedCols(0);
  grid->SetFixedRows(0);
  grid->SetScrollBars(ssNone);
  grid->SetBorderStyle(bsNone);
  // The grid paints nothing by itself; each cell comes from DrawTile through OnDrawCell.
  grid->SetDefaultDrawing(false);
  grid->SetOptions(0);
  // With no line between cells, a cell starts at exactly column times width and row times height.
  // RedrawQuoteStripTile computes its rectangle on that basis.
  grid->SetGridLineWidth(0);
  grid->SetDefaultColWidth(columnWidth_);
  grid->SetDefaultRowHeight(rowHeight_);
  grid->SetColCount(columns_);
  grid->SetRowCount(rows_);
  // The handlers set here capture this, while the controls belong to the frame. The destructor
  // therefore has to clear them, and a handler added here needs a matching line there.
  grid->OnDrawCell = [this](TObject *, int c, int r, const RECT &rect, TGridDrawState) { DrawGrid1DrawCell(c, r, rect); };
  grid->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) { DrawGrid1MouseDown(s, b, sh, x, y); };
  grid->OnClick = [this](TObject *s) { DrawGrid1Click(s); };
  grid->OnDblClick = [this](TObject *s) { DrawGrid1DblClick(s); };
  frame.Splitter1->OnMoved = [this](TObject *s) { Splitter1Moved(s); };
  // A group of its own that may have no button down turns the button into an on/off switch, whose
  // state ToolButton21Click reads.
  frame.ToolButton21->SetGroupIndex(21);
  frame.ToolButton21->SetAllowAllUp(true);
  frame.ToolButton21->OnClick = [this](TObject *s) { ToolButton21Click(s); };
  if (TMenuItem *q1 = MenuItemQ1()) q1->OnClick = [this](TObject *s) { Q1Click(s); };

  TPopupMenu *menu = frame.PopupMenu3;
  // The new items are owned by the frame, not by the strip, so the destructor detaches their
  // handlers and does not delete them.
  auto item = [&](const char *name, const char *caption, int tag, TNotifyEvent click) {
    auto *i = new TMenuItem(&frame);
    i->SetName(name);
    i->Caption = caption;
    i->SetTag(tag);
    i->OnClick = std::move(click);
    menu->Items()->Add(i);
    return i;
  };
  N34 = item("N34", "选择商品(&B)", 0, [this](TObject *s) { N34Click(s); });
  item("N35", "-", 0, nullptr);
  N110 = item("N110", "1列(&1)", 1, [this](TObject *s) { N110Click(s); });
  N111 = item("N111", "2列(&2)", 2, [this](TObject *s) { N110Click(s); });
  N112 = item("N112", "3列(&3)", 3, [this](TObject *s) { N110Click(s); });
  // In one radio group, checking an item unchecks the other two. All three share N110Click, which
  // takes the column count from the item's tag.
  for (TMenuItem *radio : {N110, N111, N112}) {
    radio->RadioItem = true;
    radio->GroupIndex = 1;
  }
  item("N40", "-", 0, nullptr);
  N41 = item("N41", "关闭(&C)", 0, [this](TObject *s) { N41Click(s); });
  menu->OnPopup = [this](TObject *s) { PopupMenu3Popup(s); };
}

FrameQuoteStrip::~FrameQuoteStrip() {
  ReleaseFonts();
  TDrawGrid *grid = frame_.DrawGrid1;
  if (grid) {
    grid->OnDrawCell = nullptr;
    grid->OnMouseDown = nullptr;
    grid->OnClick = nullptr;
    grid->OnDblClick = nullptr;
  }
  if (frame_.Splitter1) frame_.Splitter1->OnMoved = nullptr;
  if (frame_.ToolButton21) frame_.ToolButton21->OnClick = nullptr;
  if (TMenuItem *q1 = MenuItemQ1()) q1->OnClick = nullptr;
  for (TMenuItem *i : {N34, N110, N111, N112, N41}) {
    if (i) i->OnClick = nullptr;
  }
  if (frame_.PopupMenu3) frame_.PopupMenu3->OnPopup = nullptr;
}

// ---- IQuoteStrip ----

bool FrameQuoteStrip::Visible() const { return frame_.DrawGrid1 && frame_.DrawGrid1->Visible(); }

// Pointer and number are set together, so a missing block has number -1 whatever was passed. The
// strip only refers to the block and does not delete it.
void FrameQuoteStrip::SetBlock(int number, BLOCKINFO *block) {
  block_ = block;
  blockNumber_ = block ? number : -1;
}

// Restores the strip from the user's settings and brings menu item, button, grid and splitter in
// line with them. Measuring has to come before the layout, which uses the tile sizes.
void FrameQuoteStrip::ReadSettings() {
  shown_ = ReadUserInt("Parameter", "QuoteBoard", 0) != 0;
  if (TMenuItem *q1 = MenuItemQ1()) q1->SetChecked(shown_);
  frame_.ToolButton21->SetDown(shown_);
  columns_ = std::max(1, ReadUserInt("Parameter", "QuoteCol", 2));
  frame_.DrawGrid1->SetColor(static_cast<TColor>(ColorTable[16]));
  frame_.DrawGrid1->SetVisible(shown_);
  frame_.Splitter1->SetVisible(shown_);
  frame_.Splitter1->SetColor(static_cast<TColor>(frame_.skinBackground));
  char name[512] = {};
  ReadUserString("Parameter", "QuoteBlock", "", name, sizeof name);
  // The block is stored by name and looked up again here. If the name finds nothing, the strip has
  // no block and shows the hint.
  BLOCKINFO *block = TBlockGroup::FindBlockByName(name);
  SetBlock(block ? block->number : -1, block);
  MeasureQuoteStrip();
  LayoutQuoteStrip(true);
}

void FrameQuoteStrip::WriteSettings() {
  WriteUserString("Parameter", "QuoteBoard", shown_ ? "1" : "0");
  char text[16];
  std::snprintf(text, sizeof text, "%d", columns_);
  WriteUserString("Parameter", "QuoteCol", text);
  WriteUserString("Parameter", "QuoteBlock", block_ ? block_->name : "");
}

// Without a window there is nothing to invalidate, and asking for Handle would create one.
void FrameQuoteStrip::Repaint() {
  if (frame_.DrawGrid1->HandleAllocated()) InvalidateRect(frame_.DrawGrid1->Handle(), nullptr, TRUE);
}

void FrameQuoteStrip::SetGridColor(COLORREF color) {
  frame_.DrawGrid1->SetColor(static_cast<TColor>(color));
  MeasureQuoteStrip();
}

// Lowers the column count until the tiles fit, but not below one. With tiles 150 wide, 3 columns
// and 400 available, 450 is too wide and 2 columns remain. Only the count changes here; on true
// the caller still has to lay out the grid.
bool FrameQuoteStrip::FitColumns(int available) {
  int columns = columns_;
  while (columns > 1 && columns * columnWidth_ > available) --columns;
  if (columns == columns_) return false;
  columns_ = columns;
  return true;
}

// ---- Measuring and layout ----

HFONT FrameQuoteStrip::Font(int n) {
  // Fonts are made on first use and kept under their own number, so entry n holds font n, unlike
  // the font table with its n - 1.
  if (!fonts_[n]) fonts_[n] = MakeSchemeFont(n);
  return fonts_[n];
}

// The entries are nulled so that Font makes them again at the next call. No DC may still have one
// of them selected.
void FrameQuoteStrip::ReleaseFonts() {
  for (HFONT &f : fonts_) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
}

void FrameQuoteStrip::MeasureQuoteStrip() {
  // The font table may have changed: the tiles' fonts are made anew.
  ReleaseFonts();
  // A memory DC is enough for measuring, so this works before the grid has a window. If it fails,
  // the previous tile sizes stay in force.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  const SIZE name = Measure(dc, Font(1), "欧元美元");
  const SIZE time = Measure(dc, Font(8), "00:00:00");
  const SIZE leading = Measure(dc, Font(9), "00.00");
  const SIZE last = Measure(dc, Font(11), "00");
  const SIZE detail = Measure(dc, Font(15), "L:00.0000");
  DeleteDC(dc);
  // The bands lie one above the other: name, time, the taller of the two price parts, and the
  // low/high line.
  rowHeight_ = Band(std::max(leading.cy, last.cy) + name.cy + time.cy + detail.cy);
  // The widest band decides, where low and high stand side by side with 12 pixels to spare.
  // Including the row height means a tile is never narrower than it is high.
  columnWidth_ = std::max({static_cast<int>(leading.cx + last.cx), static_cast<int>(name.cx),
                           static_cast<int>(time.cx), static_cast<int>(2 * detail.cx + 12), rowHeight_});
}

// Two ways to settle the columns. With fixedColumns the count stands and the grid's width follows
// from it; otherwise the width stands, as after dragging the splitter, and the count follows, up
// to kMaxColumns.
void FrameQuoteStrip::LayoutQuoteStrip(bool fixedColumns) {
  TDrawGrid *grid = frame_.DrawGrid1;
  if (fixedColumns) {
    grid->SetWidth(columnWidth_ * columns_);
  } else {
    columns_ = std::min(grid->Width() / std::max(columnWidth_, 1), kMaxColumns);
    // Narrower than one tile: the grid is widened back to a single column.
    if (columns_ <= 0) {
      columns_ = 1;
      grid->SetWidth(columnWidth_);
    }
  }
  if (!block_) {
    rows_ = 1;
  } else {
    // Rounded up, so a part-filled last row counts: 7 members in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int byMembers = (block_->count + columns_ - 1) / columns_;
    // Only rows that fit completely are kept: a height of 500 with rows of 120 allows 4. The
    // result can be 0, for an empty block or a very low grid.
    rows_ = std::min(byMembers, grid->Height() / std::max(rowHeight_, 1));
  }
  grid->SetDefaultColWidth(columnWidth_);
  grid->SetDefaultRowHeight(rowHeight_);
  grid->SetColCount(columns_);
  // The grid gets at least one row even when rows_ is 0, which leaves a cell for the hint.
  grid->SetRowCount(std::max(rows_, 1));
}

// Members fill the grid row by row: with 3 columns, column 1 of row 2 is member 1 + 2 * 3 = 7.
// Returns -1 without a block and for cells past the last member.
int FrameQuoteStrip::MemberAt(int col, int row) const {
  if (!block_ || col < 0 || row < 0 || col >= columns_) return -1;
  const int i = col + row * columns_;
  return i < block_->count ? i : -1;
}

// ---- Painting ----

void FrameQuoteStrip::DrawGrid1DrawCell(int col, int row, const RECT &rect) {
  TCanvas *canvas = frame_.DrawGrid1->Canvas();
  if (canvas) DrawTile(canvas->Handle(), col, row, rect);
}

// Paints one cell, either from the grid's draw event or directly from RedrawQuoteStripTile. The
// bands are stacked downwards, each one moving top to its own bottom for the next.
void FrameQuoteStrip::DrawTile(HDC dc, int col, int row, const RECT &rect) {
  SetBkMode(dc, TRANSPARENT);
  // A cell without a tile shows the grid's colour (nothing of an earlier tile or hint).
  const COLORREF gridColour = ColorToRGB(frame_.DrawGrid1->Color());
  if (!block_ || block_->count == 0) {
    FillSolid(dc, rect, gridColour);
    // The hint goes into the first cell only; the others are just filled.
    if (col != 0 || row != 0) return;
    HFONT font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
    HGDIOBJ old = SelectObject(dc, font);  // only while the strip has no tiles
    SetTextColor(dc, ColorTable[23]);
    RECT r{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
    // Two different cases: a block without members asks for contracts, no block at all points to
    // the context menu.
    const char *hint = block_ ? "请向报价排板块中添加品种。" : "点击鼠标右键，在弹出的菜单中指定窗口内容。";
    DrawText(dc, hint, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    return;
  }
  const int i = MemberAt(col, row);
  if (i < 0) {
    FillSolid(dc, rect, gridColour);
    return;
  }
  const STKPTR stk = block_->members[i].stk;
  TMarketData *market = TDataIO::Market(stk.market);
  if (!market || stk.index >= market->count) return;
  const STKNAME &name = market->names[stk.index];
  const STKREAL &quote = market->quotes[stk.index];
  const int decimals = name.decimals;
  const DWORD divisor = name.priceDivisor;
  const int width = rect.right - rect.left;
  int top = rect.top;

  // 1. The name.
  char nameText[sizeof name.name + 1] = {};
  std::memcpy(nameText, name.name, sizeof name.name);
  {
    SIZE s = Measure(dc, Font(1), nameText);
    RECT band{rect.left, top, rect.right, top + Band(s.cy)};
    FillSolid(dc, band, ColorTable[55]);
    DrawIn(dc, Font(1), nameText, band, DT_CENTER | DT_VCENTER, ColorTable[23]);
    top = band.bottom;
  }
  // 2. The time of the last change, in the user's time zone.
  {
    // The time is packed into bits: seconds in 0 to 5, minutes in 6 to 11, the hour in 12 to 16.
    // For example 38799 = 9 * 4096 + 30 * 64 + 15 is 09:30:15.
    int hour = static_cast<int>((quote.time >> 12) & 0x1F);
    const int minute = static_cast<int>((quote.time >> 6) & 0x3F);
    const int second = static_cast<int>(quote.time & 0x3F);
    TTradeTime::ShiftHour(stk.market, name.category, hour);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    SIZE s = Measure(dc, Font(8), text);
    RECT band{rect.left, top, rect.right, top + Band(s.cy)};
    FillSolid(dc, band, ColorTable[61]);
    DrawIn(dc, Font(8), text, band, DT_CENTER | DT_VCENTER, ColorTable[17]);
    top = band.bottom;
  }
  // 3. The price: its last digits enlarged, in the price colour.
  {
    const StripPrice price = SplitStripPrice(StripPriceText(quote.last, divisor, decimals), decimals);
    const SIZE lead = price.leading.empty() ? SIZE{0, 0} : Measure(dc, Font(9), price.leading);
    const SIZE last = Measure(dc, Font(11), price.last);
    const int height = Band(std::max(lead.cy, last.cy));
    RECT band{rect.left, top, rect.right, top + height};
    FillSolid(dc, band, ColorTable[55]);
    // Centres the large digits vertically and gives both parts the same bottom edge. In a band of
    // 40 with digits 30 high, the text ends 5 pixels above the band's end.
    const int bottom = band.bottom - (height - last.cy) / 2;
    // The x where the parts meet, chosen so that the pair is centred. With width 100, leading 40
    // and last 30, split is 15 + 40 = 55 from the left: the leading part ends there and the last
    // part runs to 85.
    const int split = rect.left + (width - last.cx - lead.cx) / 2 + lead.cx;
    if (!price.leading.empty())
      DrawIn(dc, Font(9), price.leading, RECT{rect.left, band.top, split, bottom}, DT_RIGHT | DT_BOTTOM, ColorTable[47]);
    DrawIn(dc, Font(11), price.last, RECT{split, band.top, rect.right, bottom}, DT_LEFT | DT_BOTTOM,
           ColorTable[TUtilData::PriceColor(quote.last, quote.reference)]);
    top = band.bottom;
  }
  // 4. Low and high.
  {
    const double d = divisor ? static_cast<double>(divisor) : 1000.0;
    const int places = std::clamp(decimals, 0, 255);
    char low[320], high[320];
    std::snprintf(low, sizeof low, "L:%.*f", places, quote.low / d);
    std::snprintf(high, sizeof high, "H:%.*f", places, quote.high / d);
    SIZE s = Measure(dc, Font(15), low);
    RECT band{rect.left, top, rect.right, top + Band(s.cy)};
    FillSolid(dc, band, ColorTable[61]);
    // Low is centred in the left half, high in the right half.
    const int middle = rect.left + width / 2;
    DrawIn(dc, Font(15), low, RECT{rect.left, band.top, middle, band.bottom}, DT_CENTER | DT_VCENTER, ColorTable[17]);
    DrawIn(dc, Font(15), high, RECT{middle, band.top, rect.right, band.bottom}, DT_CENTER | DT_VCENTER, ColorTable[17]);
  }
  // The frame: neighbouring tiles share one line.
  const RECT frameRect{col == 0 ? rect.left : rect.left - 1, row == 0 ? rect.top : rect.top - 1, rect.right,
                       rect.bottom};
  // Drawn last, because the band fills would cover it. Beyond the first column and row it reaches
  // one pixel into the neighbour on the left or above.
  flatlook::FrameSolid(dc, frameRect, ColorTable[31]);
}

// Redraws a single tile when its quote changes, without invalidating the grid. Only members within
// the laid-out columns and rows are searched, and the search stops at the first match.
void FrameQuoteStrip::RedrawQuoteStripTile(const STKPTR &stk) {
  if (!block_) return;
  TDrawGrid *grid = frame_.DrawGrid1;
  const int shown = std::min<int>(columns_ * rows_, block_->count);
  for (int i = 0; i < shown; ++i) {
    const STKPTR &member = block_->members[i].stk;
    if (member.market != stk.market || member.index != stk.index) continue;
    if (!grid->HandleAllocated()) return;
    const int col = i % columns_, row = i / columns_;
    const RECT r{col * columnWidth_, row * rowHeight_, (col + 1) * columnWidth_, (row + 1) * rowHeight_};
    // Painting outside a paint message, so the DC is fetched here and must be released on the same
    // window.
    HDC dc = GetDC(grid->Handle());
    if (dc) {
      DrawTile(dc, col, row, r);
      ReleaseDC(grid->Handle(), dc);
    }
    return;
  }
}

// ---- Mouse and menus ----

void FrameQuoteStrip::DrawGrid1MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbRight) return;
  // The mouse position is relative to the grid, while the popup wants screen coordinates.
  const POINT at = frame_.DrawGrid1->ClientToScreen(POINT{x, y});
  frame_.PopupMenu3->Popup(at.x, at.y);
}

// Gives the keyboard back to the page's active view after a click on the strip.
void FrameQuoteStrip::FocusActiveView() {
  IPageHost *page = frame_.PageHost();
  IView *active = page ? page->ActiveView() : nullptr;
  if (active && active->Window()) SetFocus(active->Window());
}

// Hands the clicked contract to the trading panel, if there is one. A click on an empty cell only
// returns the focus.
void FrameQuoteStrip::DrawGrid1Click(TObject *) {
  const int i = MemberAt(frame_.DrawGrid1->Col(), frame_.DrawGrid1->Row());
  if (i >= 0) {
    if (ITradingPanel *panel = frame_.TradingPanel()) panel->SetOrderContract(block_->members[i].stk);
  }
  FocusActiveView();
}

// Opens a view on the double-clicked contract, with the whole block as its list and the contract's
// position in it.
void FrameQuoteStrip::DrawGrid1DblClick(TObject *) {
  if (!block_) return;
  const int i = MemberAt(frame_.DrawGrid1->Col(), frame_.DrawGrid1->Row());
  if (i < 0) return;
  VIEW_ATTR_12 a;
  // The TrendFirst menu flag decides which kind of view opens.
  DefaultViewAttr(frame_.Menus()->Checked(FrameMenuFlag::TrendFirst) ? VIEW_TREND : VIEW_TECH, &a);
  a.stk = block_->members[i].stk;
  a.blockNo = static_cast<DWORD>(blockNumber_);
  std::vector<STKPTR> members;
  members.reserve(block_->count);
  for (int m = 0; m < block_->count; ++m) members.push_back(block_->members[m].stk);
  const DWORD list = NewStkList(members.data(), static_cast<int>(members.size()));
  if (!list) return;
  a.list = list;
  a.listPos = i;
  // Sent, not posted: the attributes are on this stack frame and have to last until the frame has
  // dealt with them.
  SendMessage(frame_.Handle(), WM_FRAME_VIEWNOTIFY, kViewNotifyOpenView, reinterpret_cast<LPARAM>(&a));
  // A list no view took is freed.
  if (const STKLIST *l = StkListOf(list); l && l->holders == 0) {
    // Taking one hold and giving it up again brings the count from 0 to 1 and back, so the release
    // is the one that frees the list.
    HoldStkList(list);
    ReleaseStkList(list);
  }
  FocusActiveView();
}

void FrameQuoteStrip::N34Click(TObject *) {
  const BlockChooserFn &choose = BlockChooser();
  if (!choose) return;
  // The flag is set only around the chooser call and must be cleared before any of the returns
  // below.
  frame_.SetModalDialogOpen(true);
  const int number = choose(frame_, "选择报价排板块", kBlockDialogEdit);
  frame_.SetModalDialogOpen(false);
  if (number < 0) return;
  BLOCKINFO *block = TBlockGroup::GetBlock(number);
  // Choosing the block already shown changes nothing.
  if (!block || block == block_) return;
  SetBlock(number, block);
  LayoutQuoteStrip(true);
  frame_.UpdatePushSubscription(true);
  Repaint();
}

void FrameQuoteStrip::N110Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (!item) return;
  const int n = static_cast<int>(item->Tag());
  // The new width must leave more than 30 pixels of the frame. Three columns of 200 are accepted
  // in a frame 640 wide (600 < 610) but refused at 630.
  if (n < 1 || n > kMaxColumns || n * columnWidth_ >= frame_.Width() - 30) return;
  columns_ = n;
  LayoutQuoteStrip(true);
  frame_.UpdatePushSubscription(true);
  Repaint();
}

// Looked up by name on each use; the result is null if the frame has no such menu item, so callers
// test it.
TMenuItem *FrameQuoteStrip::MenuItemQ1() const {
  return dynamic_cast<TMenuItem *>(frame_.FindComponent("Q1"));
}

// The common end of all ways to show or hide the strip. Callers set the menu item and the button
// themselves; shown_ is what WriteSettings stores.
void FrameQuoteStrip::ShowStrip(bool visible, bool layout) {
  shown_ = visible;
  frame_.DrawGrid1->SetVisible(visible);
  frame_.Splitter1->SetVisible(visible);
  // Puts the splitter directly to the left of the grid when both appear.
  if (visible) frame_.Splitter1->SetLeft(frame_.DrawGrid1->Left() - frame_.Splitter1->Width());
  if (layout) LayoutQuoteStrip(true);
  frame_.UpdatePushSubscription(true);
}

void FrameQuoteStrip::Q1Click(TObject *) {
  const bool show = !shown_;
  if (TMenuItem *q1 = MenuItemQ1()) q1->SetChecked(show);
  frame_.ToolButton21->SetDown(show);
  ShowStrip(show, true);
}

void FrameQuoteStrip::ToolButton21Click(TObject *) {
  // The button has already switched by the time of the click, so its state is taken as it is,
  // whereas Q1Click has to invert shown_.
  const bool show = frame_.ToolButton21->Down();
  if (TMenuItem *q1 = MenuItemQ1()) q1->SetChecked(show);
  ShowStrip(show, true);
}

void FrameQuoteStrip::N41Click(TObject *) {
  if (TMenuItem *q1 = MenuItemQ1()) q1->SetChecked(false);
  frame_.ToolButton21->SetDown(false);
  // No layout when closing; showing the strip again does one.
  ShowStrip(false, false);
}

void FrameQuoteStrip::Splitter1Moved(TObject *) {
  // False, so that the width the user dragged decides the number of columns.
  LayoutQuoteStrip(false);
  frame_.UpdatePushSubscription(true);
  Repaint();
}

void FrameQuoteStrip::PopupMenu3Popup(TObject *) {
  // The check mark is brought up to date only when the menu opens, since columns_ also changes
  // through the splitter and FitColumns.
  TMenuItem *item = columns_ == 2 ? N111 : columns_ == 3 ? N112 : N110;
  item->SetChecked(true);
}

std::unique_ptr<IQuoteStrip> MakeFrameQuoteStrip(IMainFrame &frame) {
  auto *form = dynamic_cast<TMFrame *>(frame.Form());
  // A frame whose form is not a TMFrame gets the plain strip, so the caller receives an object
  // either way.
  if (!form) return std::make_unique<PlainQuoteStrip>();
  return std::make_unique<FrameQuoteStrip>(*form);
}
