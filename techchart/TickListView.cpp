// The tick-detail list of the chart-view base: StringGrid1 under the quote panel shows the
// instrument's deals (time, price, volume and, for futures, the open-interest change and
// the deal's nature), or, in markets of kind 6, the broker queues of both sides with the
// brokers' names as tips. The list follows the newest deal until the user double-clicks it
// to scroll; the big-order filter keeps only deals of at least a threshold in lots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "chartdraw/ChartUtil.h"
#include "datacore/CDataAgent.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/EToolTip.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewRoutines.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "techchart/DrawnObjects.h"
#include "techchart/LineDialogs.h"
#include "techchart/QuotePanel.h"
#include "techchart/TDrawView.h"
#include "techchart/TTechForm.h"
#include "techchart/TickDifferences.h"
#include "techchart/TickList.h"

namespace {

// Scheme colour COLORn.
COLORREF Colour(int n) { return n >= 1 && n <= kColorCount ? ColorTable[n - 1] : 0; }

// The colour of a volume by the deal's side: buyer-initiated COLOR21, seller-initiated
// COLOR19, neither COLOR20.
COLORREF SideColour(int side) { return Colour(side == 0 ? 21 : side == 1 ? 19 : 20); }

enum class Align { Left, Right, Centre };

// One text in a cell: left 5 px in, right 1 px from the right edge or centred, vertically
// centred; a text wider than the cell is drawn as "***" at the cell's left edge.
void CellText(HDC dc, const RECT &cell, const char *text, COLORREF colour, Align align) {
  SetTextColor(dc, colour);
  const int n = static_cast<int>(std::strlen(text));
  SIZE s{0, 0};
  GetTextExtentPoint32(dc, text, n, &s);
  const int width = cell.right - cell.left;
  // The stars are measured separately because they are placed by their own height; the width test
  // comes before the alignment, so a too wide text gets the same stars in all three alignments.
  if (s.cx > width) {
    SIZE stars{0, 0};
    GetTextExtentPoint32(dc, "***", 3, &stars);
    TextOut(dc, cell.left, cell.top + (cell.bottom - cell.top - stars.cy) / 2, "***", 3);
    return;
  }
  int x = cell.left + 5;
  if (align == Align::Right) x = cell.right - 1 - s.cx;
  if (align == Align::Centre) x = cell.left + (width - s.cx) / 2;
  TextOut(dc, x, cell.top + (cell.bottom - cell.top - s.cy) / 2, text, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout and filling

void TDrawView::FillTickList(bool full) {
  // Sets the grid up for the current mode: row height, columns, then the rows of the series or
  // filter, and last the scroll position. StringGrid1DrawCell fetches the contents itself, so this
  // method stores no texts; what it leaves for drawing is TickRowsShown and the TickRows index.
  // With full set, the newest deal is brought into view even while the user scrolls.
  IChartData &data = ViewChartData();
  const STKPTR &stk = attributes.stk;
  const int kind = data.MarketKind(stk.market);
  // 1. Scroll bars, row height from the fonts, row selection.
  StringGrid1->SetScrollBars(TickListScrolling ? ssVertical : ssNone);
  // The screen's device context serves for measuring, so the row height is known even before the
  // grid has a window. The header is drawn in ViewFonts[1] and the deals in ViewFonts[2], hence
  // the larger of the two heights.
  HDC dc = GetDC(nullptr);
  const SIZE digit = TextExtentIn(dc, ViewFonts[2], "0");
  const SIZE glyph = TextExtentIn(dc, ViewFonts[1], "芝");
  ReleaseDC(nullptr, dc);
  const int d = digit.cx, c = glyph.cx;
  const int rowHeight = std::max(digit.cy, glyph.cy) + 6;
  // The panel's resize handler runs just for a changed height, so an ordinary refill does not lay
  // the panel out again.
  if (rowHeight != StringGrid1->DefaultRowHeight()) {
    StringGrid1->SetDefaultRowHeight(rowHeight);
    Panel1Resize(Panel1);
  }
  StringGrid1->SetOptions(StringGrid1->Options() | goRowSelect);
  const int gridWidth = StringGrid1->Width();
  // 2, 3, 4. Columns.
  if (ShowBrokerQueue && kind == 6) {
    // Takes back the row selection set above, since the two columns are independent queues. 41
    // rows are the header and the 40 entries a side can have; entries beyond the actual count stay
    // blank.
    StringGrid1->SetOptions(StringGrid1->Options() & ~goRowSelect);
    StringGrid1->SetColCount(2);
    StringGrid1->SetColWidths(0, (gridWidth - 20) / 2);
    StringGrid1->SetColWidths(1, (gridWidth - 20) / 2);
    StringGrid1->SetRowCount(41);
    StringGrid1->SetFixedRows(1);
    StringGrid1->Invalidate();
    return;
  }
  // Room for three glyphs or the five characters of a time such as "09:30", plus one digit as a
  // gap: with c = 16 and d = 8 that is max(48, 40) + 8 = 56.
  const int first = std::max(3 * c, 5 * d) + d;
  if (kind == 2) {
    StringGrid1->SetColCount(5);
    StringGrid1->SetColWidths(0, first);
    StringGrid1->SetColWidths(1, std::max(2 * c, 6 * d) + d);
    StringGrid1->SetColWidths(2, std::max(2 * c, 5 * d) + d);
    StringGrid1->SetColWidths(3, std::max(2 * c, 5 * d) + d);
    // The last column takes what is left; columns 2 and 3 are equally wide, so one width is
    // subtracted twice. With c = 16, d = 8 and a grid of 280 px: 280 - 20 - 56 - 2 * 48 - 56 = 52.
    StringGrid1->SetColWidths(4, gridWidth - 20 - StringGrid1->ColWidths(1) - 2 * StringGrid1->ColWidths(2) - first);
  } else {
    StringGrid1->SetColCount(3);
    StringGrid1->SetColWidths(0, first);
    StringGrid1->SetColWidths(1, (gridWidth - first - 20) / 2);
    StringGrid1->SetColWidths(2, (gridWidth - first - 20) / 2);
  }
  // 5. The series: the whole day's ticks once attached, else the latest deals.
  int count = 0;
  const TickRecord *ticks = nullptr;
  // TickAgent has precedence over NntAgent. StringGrid1DrawCell chooses in the same order, and has
  // to, because the indexes in TickRows refer to the series chosen here.
  if (TickAgent >= 0) {
    ticks = data.Ticks(TickAgent, &count);
  } else if (NntAgent >= 0) {
    ticks = data.Ticks(NntAgent, &count);
  }
  if (ticks == nullptr) count = 0;
  // 6. The big-order filter.
  if (BigOrderThreshold > 0) {
    // Lots are converted to the volumes' unit; a missing name entry or a unit of 0 leaves the
    // threshold as it is.
    const STKNAME *name = data.NameEntry(stk);
    const double unit = name != nullptr && name->volumeUnit != 0 ? name->volumeUnit : 1;
    TickRowsShown = FilterBigOrders(ticks, count, BigOrderThreshold, unit, &TickRows, &TickRowsCapacity);
  } else {
    TickRowsShown = count;
  }
  const int rows = TickRowsShown + 1;
  // 7. Row count, fixed rows and, unless the user scrolls, the newest row in view.
  StringGrid1->SetRowCount(rows);
  // Without deals the header is the sole row and is not fixed; the fixed count therefore follows
  // the row count set just before.
  StringGrid1->SetFixedRows(rows > 1 ? 1 : 0);
  if (!TickListScrolling || full) ShowNewestTickRow();
  // 8. The rows are drawn anew: once the series holds as many deals as it shows, a new
  // deal changes neither the row count nor the top row, yet every row moves up by one.
  StringGrid1->Invalidate();
  // Paints at once instead of waiting for the next paint message.
  if (StringGrid1->HandleAllocated()) UpdateWindow(StringGrid1->Handle());
}

void TDrawView::ShowNewestTickRow() {
  const int rowHeight = std::max(1, StringGrid1->DefaultRowHeight());
  const int rowCount = StringGrid1->RowCount();
  const int fixed = StringGrid1->FixedRows();
  // The number of deal rows that fit below the header. A grid 200 px high with rows of 20 and 101
  // rows gives min(10, 101) - 1 = 9, so the top row becomes 92 and rows 92 to 100 are in view.
  const int v = std::min(std::max(StringGrid1->Height() / rowHeight, 1), rowCount) - fixed;
  // The handler is detached while the rows are set: StringGrid1TopLeftChanged would otherwise
  // answer the new top row by moving the selection itself. It has to be put back on leaving, so an
  // early return must not be added in between.
  auto handler = std::move(StringGrid1->OnTopLeftChanged);
  StringGrid1->OnTopLeftChanged = nullptr;
  // Bit 0 of the property turns the list round: the newest deal then stands directly below the
  // header instead of in the last row.
  if ((attributes.property & 0x01) != 0) {
    StringGrid1->SetTopRow(fixed);
    StringGrid1->SetRow(fixed);
  } else {
    StringGrid1->SetTopRow(rowCount - v);
    StringGrid1->SetRow(rowCount - 1);
  }
  StringGrid1->OnTopLeftChanged = std::move(handler);
}

void TDrawView::FitTickList() {
  // Does nothing where the newest deal is not being followed: in the broker queue, with the panel
  // hidden or without height, and while the user scrolls.
  if (ShowBrokerQueue || !Panel1->Visible() || StringGrid1->Height() < 1 || TickListScrolling) return;
  ShowNewestTickRow();
}

void TDrawView::ResetTickList() {
  // Returns to following the newest deal. The attached agents and the big-order threshold stay as
  // they are.
  DayRecordSeen = 0;
  TickListScrolling = 0;
  StringGrid1->SetScrollBars(ssNone);
  ShowNewestTickRow();
}

// ---------------------------------------------------------------------------------------
// Drawing

void TDrawView::StringGrid1DrawCell(TObject *, int ACol, int ARow, const RECT &Rect, TGridDrawState) {
  // Draws one cell from the live data on each call: background first, then a queue entry, a header
  // or one field of a deal, and last the frame of the selected row. Each path that leaves early
  // must select the old font back into the device context.
  HDC dc = StringGrid1->Canvas()->Handle();
  RECT cell = Rect;
  // FillRect leaves out the right edge, so one pixel more also covers the column of pixels just
  // beyond the cell.
  ++cell.right;
  HBRUSH back = CreateSolidBrush(Colour(1));
  FillRect(dc, &cell, back);
  DeleteObject(back);
  HGDIOBJ oldFont = SelectObject(dc, ViewFonts[2]);
  SetBkMode(dc, TRANSPARENT);
  // While the panel is no higher than the quote panel there is no room for the list, and the cell
  // stays empty.
  if (Panel1->Height() <= QuotePanelHeight) {
    SelectObject(dc, oldFont);
    return;
  }
  IChartData &data = ViewChartData();
  const STKPTR &stk = attributes.stk;
  const int kind = data.MarketKind(stk.market);
  char text[64] = {};

  if (ShowBrokerQueue && kind == 6) {
    if (ARow == 0) {
      SelectObject(dc, ViewFonts[1]);
      CellText(dc, Rect, ACol == 0 ? "买队列" : "卖队列", Colour(31), Align::Right);
    } else if (const STKEXT *queue = data.ExtraRecord(stk)) {
      BrokerQueueText(*queue, ACol == 0 ? 0 : 1, ARow, text, sizeof text);
      if (text[0] != 0) CellText(dc, Rect, text, Colour(31), Align::Right);
    }
    SelectObject(dc, oldFont);
    return;
  }

  const bool indexCategory = data.IndexCategory(stk);
  if (ARow == 0) {
    SelectObject(dc, ViewFonts[1]);
    const COLORREF colour = Colour(55);
    switch (ACol) {
      case 0:
        data.CategoryName(stk, text, sizeof text);
        CellText(dc, Rect, text, colour, Align::Left);
        break;
      case 1: CellText(dc, Rect, "价格", colour, Align::Right); break;
      case 2: CellText(dc, Rect, indexCategory ? "现额" : "现手", colour, Align::Right); break;
      case 3: if (kind == 2) CellText(dc, Rect, "仓差", colour, Align::Right); break;
      case 4: if (kind == 2) CellText(dc, Rect, "性质", colour, Align::Right); break;
      default: break;
    }
    SelectObject(dc, oldFont);
    return;
  }

  // The tick of this row; a row beyond the current series draws nothing.
  int count = 0;
  const TickRecord *ticks = TickAgent >= 0 ? data.Ticks(TickAgent, &count)
                            : NntAgent >= 0 ? data.Ticks(NntAgent, &count)
                                            : nullptr;
  const int rowCount = StringGrid1->RowCount();
  // Turns the grid row into a position in the shown list. With 10 deals and a header rowCount is
  // 11: newest first, row 1 gives 9 and row 10 gives 0; oldest first, row 1 gives 0.
  const int i = (attributes.property & 0x01) != 0 ? rowCount - ARow - 1 : ARow - 1;
  int t = -1;
  if (ticks != nullptr && i >= 0 && i < TickRowsShown) {
    // With the filter on, the position is looked up in TickRows to get the tick's index in the
    // series; without it the two are the same.
    t = BigOrderThreshold > 0 ? (TickRows != nullptr && static_cast<uint32_t>(i) < TickRowsCapacity ? TickRows[i] : -1)
                              : i;
  }
  // The series is fetched anew for each cell and may differ from the one FillTickList counted, so
  // the index is checked against the present count too.
  if (t >= 0 && t < count) {
    const TickRecord &tick = ticks[t];
    const STKNAME *name = data.NameEntry(stk);
    // Divisor and unit fall back to 1 when the name entry is missing or holds 0, which keeps the
    // divisions below defined.
    const double D = name != nullptr && name->priceDivisor != 0 ? name->priceDivisor : 1;
    const double U = name != nullptr && name->volumeUnit != 0 ? name->volumeUnit : 1;
    const STKREAL *quote = data.Quote(stk);
    const DWORD P = quote != nullptr ? quote->reference : 0;
    switch (ACol) {
      case 0: {
        // The minute is in the low six bits and the hour in the five above: 606 is 9 * 64 + 30, so
        // 09:30. The hour passes through ShiftHour before it is printed.
        int hour = static_cast<int>((tick.time >> 6) & 0x1F);
        const int minute = static_cast<int>(tick.time & 0x3F);
        TTradeTime::ShiftHour(stk.market, data.Category(stk), hour);
        std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
        CellText(dc, Rect, text, Colour(31), Align::Left);
        break;
      }
      case 1: {
        char fmt[8];
        QuotePriceFormat(name, fmt, sizeof fmt);
        std::snprintf(text, sizeof text, fmt, tick.price / D);
        // Price and reference are compared as stored, before the divisor is applied; without a
        // quote the reference is 0.
        CellText(dc, Rect, text, UpDownColor(static_cast<int32_t>(tick.price), static_cast<int32_t>(P)), Align::Right);
        break;
      }
      case 2:
        if (indexCategory) {
          // An index tick's amount is a running total, so the increase is taken from the tick
          // before it in the series, not from the row before it in a filtered list. 5000000
          // followed by 5250000 shows "25.00万"; a fall shows as 0.
          double increase = t == 0 ? tick.amount : static_cast<double>(tick.amount) - ticks[t - 1].amount;
          if (increase < 0) increase = 0;
          FormatIndexAmount(increase, text, sizeof text);
          CellText(dc, Rect, text, Colour(33), Align::Right);
        } else {
          std::snprintf(text, sizeof text, "%.0f", tick.volume / U);
          CellText(dc, Rect, text, SideColour(tick.side), Align::Right);
        }
        break;
      case 3:
      case 4: {
        if (kind != 2) break;
        const STKDAY *day = data.DayRecord(stk);
        // The flag is renewed while the first tick is drawn, the one tick whose change rests on
        // the day record; later ticks are compared with their predecessor. Drawing thus changes
        // the view's state here.
        if (t == 0) DayRecordSeen = day != nullptr && day->received != 0 ? 1 : 0;
        const double k = OpenInterestChange(ticks, t, DayRecordSeen != 0, day != nullptr ? day->refVolume : 0.0f);
        if (ACol == 3) {
          std::snprintf(text, sizeof text, "%+.0f", k);
          CellText(dc, Rect, text, Colour(33), Align::Right);
        } else {
          CellText(dc, Rect, DealNature(k, tick.volume / U, tick.side), SideColour(tick.side), Align::Right);
        }
        break;
      }
      default:
        break;
    }
  }

  // The selected row framed while the user scrolls.
  if (TickListScrolling && ARow == StringGrid1->Row() && rowCount > 1) {
    HPEN pen = CreatePen(PS_SOLID, 1, Colour(14));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, Rect.left, Rect.top, nullptr);
    LineTo(dc, Rect.right + 1, Rect.top);
    MoveToEx(dc, Rect.left, Rect.bottom - 1, nullptr);
    LineTo(dc, Rect.right + 1, Rect.bottom - 1);
    if (ACol == 0) {
      MoveToEx(dc, Rect.left + 1, Rect.top, nullptr);
      LineTo(dc, Rect.left + 1, Rect.bottom);
    }
    if (ACol == StringGrid1->ColCount() - 1) {
      MoveToEx(dc, Rect.right - 1, Rect.top, nullptr);
      LineTo(dc, Rect.right - 1, Rect.bottom);
    }
    // The pen has to be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------------------
// Scrolling and the selection

void TDrawView::StringGrid1DblClick(TObject *) {
  if (ShowBrokerQueue) return;
  // Switches between following and scrolling. Going back to following jumps to the newest deal at
  // once.
  TickListScrolling = TickListScrolling ? 0 : 1;
  StringGrid1->SetScrollBars(TickListScrolling ? ssVertical : ssNone);
  if (!TickListScrolling) {
    ShowNewestTickRow();
  } else if (TickAgent < 0) {
    // Scrolling shows the whole day: the tick agent loads the day's tick file.
    TickAgent = ViewChartData().Attach(attributes.stk, AGENT_TICKS, 0, HandleAllocated() ? Handle() : nullptr);
    StringGrid1->Invalidate();
    FillTickList(true);
  }
  StringGrid1->Invalidate();
}

void TDrawView::StringGrid1SelectCell(TObject *, int, int ARow, bool &) {
  if (ShowBrokerQueue) {
    StringGrid1->SetTag(0);
    return;
  }
  const int v = StringGrid1->VisibleRowCount();
  const int top = StringGrid1->TopRow();
  // Stores in Tag how far the selected row lies below the top row, allowing for the scrolling that
  // brings it into view. With 10 visible rows from row 5, choosing row 17 makes row 8 the top and
  // the distance 9.
  const int newTop = ARow >= top + v ? ARow - v + 1 : top;
  StringGrid1->SetTag(std::max(ARow - newTop, 0));
}

void TDrawView::StringGrid1TopLeftChanged(TObject *) {
  if (!TickListScrolling || ShowBrokerQueue) return;
  // Keeps the selection at the same height on screen while the list scrolls: a top row of 20 with
  // the distance 9 from StringGrid1SelectCell selects row 29, or the last row if that comes first.
  const int row = std::min(StringGrid1->TopRow() + static_cast<int>(StringGrid1->Tag()), StringGrid1->RowCount() - 1);
  if (row >= StringGrid1->FixedRows()) StringGrid1->SetRow(row);
}

void TDrawView::MoveTickListSelection(WORD key) {
  const int row = StringGrid1->Row();
  if (key == VK_UP) {
    // Stops below the header, as the down key stops at the last row; neither wraps round.
    if (StringGrid1->RowCount() > 2 && row > StringGrid1->FixedRows()) StringGrid1->SetRow(row - 1);
  } else if (key == VK_DOWN) {
    if (row < StringGrid1->RowCount() - 1) StringGrid1->SetRow(row + 1);
  }
}

void TDrawView::StringGrid1MouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  MakeActive();
  if (Button != mbRight || !StringGrid1->HandleAllocated()) return;
  POINT p{X, Y};
  ::ClientToScreen(StringGrid1->Handle(), &p);
  ShowContextMenu(p.x, p.y);
}

void TDrawView::MsgPageMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  MakeActive();
  if (Button != mbRight || !Panel1->HandleAllocated()) return;
  // The mouse position is relative to MsgPage, so its offset is added to get a point in Panel1,
  // whose window does the conversion to the screen.
  POINT p{X + MsgPage->Left(), Y + MsgPage->Top()};
  ::ClientToScreen(Panel1->Handle(), &p);
  ShowContextMenu(p.x, p.y);
}

void TDrawView::MsgPageMouseMove(TObject *, TShiftState, int, int) {
  if (TTechForm::SharedToolTip != nullptr) TTechForm::SharedToolTip->Hide();
  if (HandleAllocated()) PostMessage(Handle(), WM_NCMOUSEMOVE, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Broker queue

std::string TDrawView::BrokerTipText(int col, int row) {
  // The column serves as the side, 0 buy and 1 sell. The -1 that the mouse handler starts from,
  // and the header row, give no tip.
  if ((col != 0 && col != 1) || row < 1 || BrokerTable() == nullptr) return "";
  const STKEXT *queue = ViewChartData().ExtraRecord(attributes.stk);
  int number = 0;
  bool separator = false;
  // A separator's number is a price step, so looking it up as a broker would give a wrong name.
  if (queue == nullptr || !BrokerQueueEntry(*queue, col, row, &number, &separator) || separator) return "";
  return BrokerName(number);
}

void TDrawView::StringGrid1MouseMove(TObject *, TShiftState, int X, int Y) {
  if (!ShowBrokerQueue || ViewChartData().MarketKind(attributes.stk.market) != 6) return;
  EToolTip *&tip = TTechForm::SharedToolTip;
  std::string text;
  // A 6 px margin along the edges counts as outside, so the tip is hidden as the mouse nears the
  // border of the grid.
  if (BrokerTable() != nullptr && X >= 6 && Y >= 6 && X < StringGrid1->Width() - 6 && Y < StringGrid1->Height() - 6) {
    int col = -1, row = -1;
    StringGrid1->MouseToCell(X, Y, col, row);
    text = BrokerTipText(col, row);
  }
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (text.empty() || frame == nullptr || !StringGrid1->HandleAllocated()) {
    if (tip != nullptr) tip->Hide();
    return;
  }
  const HWND owner = frame->FrameWindow();
  // The tip is created on first use and shared with the TTechForm charts through the reference, so
  // it is not deleted here.
  if (tip == nullptr) tip = new EToolTip(owner);
  // Moves the tip left by 5 px for each byte of the name, 60 px for 12 bytes, and 18 px above the
  // mouse. The point is then converted from the grid through the screen to the frame, the window
  // the tip is shown in.
  POINT p{X - 5 * static_cast<int>(text.size()), Y - 18};
  ::ClientToScreen(StringGrid1->Handle(), &p);
  ::ScreenToClient(owner, &p);
  tip->Show(p, text.c_str(), owner);
}

void TDrawView::RequestBrokerQueue() {
  IChartData &data = ViewChartData();
  if (ShowBrokerQueue && data.MarketKind(attributes.stk.market) == 6) data.RequestStockExtra(attributes.stk);
}

void TDrawView::showbrokerClick(TObject *) {
  IChartData &data = ViewChartData();
  if (data.MarketKind(attributes.stk.market) != 6) return;
  if (ShowBrokerQueue) {
    ShowBrokerQueue = 0;
    showbroker->Caption = "显示经纪队列(&B)";
  } else {
    // The table is loaded before anything is switched, so after a failure and its message the list
    // goes on showing deals.
    const int loaded = LoadBrokerTable();
    if (loaded != 0) {
      MessageBox(HandleAllocated() ? Handle() : nullptr,
                 loaded == 1 ? "经纪商序号文件丢失，无法显示经纪队列。  " : "经纪商序号文件格式错误，无法显示经纪队列。  ",
                 "警告", MB_ICONWARNING | MB_TOPMOST);
      return;
    }
    data.RequestStockExtra(attributes.stk);
    showbroker->Caption = "显示成交明细(&B)";
    ShowBrokerQueue = 1;
  }
  // The two modes differ in columns, rows and row selection, so the grid is set up again and not
  // merely repainted.
  FillTickList(true);
  StringGrid1->Invalidate();
  MsgPage->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Big-order filter

void TDrawView::dadantiquClick(TObject *) {
  if (!Panel1->Visible()) return;
  std::unique_ptr<TBigAmount> dialog(NewForm<TBigAmount>(this));
  dialog->Edit1->SetText(std::to_string(BigOrderThreshold));
  dialog->UpDown1->SetPosition(BigOrderThreshold);
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  // The frame is told of the dialog for exactly as long as ShowModal runs, whether it is confirmed
  // or cancelled.
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk;
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  long value = 0;
  // The dialog takes only a whole number; it is limited to the up-down's range.
  if (ok && ParseWholeNumber(dialog->Edit1->Text(), &value)) {
    // A threshold of 0 switches the filter off, as FillTickList filters only above 0. Cancelled or
    // unreadable input leaves the old threshold in force.
    BigOrderThreshold = static_cast<int32_t>(std::clamp<long>(value, dialog->UpDown1->Min(), dialog->UpDown1->Max()));
    // The filter is meant for the whole day, so the day's ticks are attached unless scrolling has
    // already done so.
    if (TickAgent < 0) {
      TickAgent = ViewChartData().Attach(attributes.stk, AGENT_TICKS, 0, HandleAllocated() ? Handle() : nullptr);
    }
    StringGrid1->Invalidate();
    FillTickList(true);
    if (StringGrid1->HandleAllocated()) UpdateWindow(StringGrid1->Handle());
  }
}

// ---------------------------------------------------------------------------------------

int TDrawView::BuildTickDifferences(const STKPTR &stk, const MinuteRecord *source, int count, MinuteRecord *target) {
  // The leading :: selects the free function; without it the method would call itself without end.
  return ::BuildTickDifferences(stk, source, count, target);
}
