// The technical chart's bar table (DrawGrid1): the bars of the main series listed as rows
// in place of the chart, one row per bar after a header row, and its mouse handling.
#include <cstdio>

#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "pages/TChildView.h"
#include "pages/ViewRoutines.h"
#include "platform/Gdi.h"
#include "techchart/TTechForm.h"

namespace {

constexpr const char *kHeaders[7] = {"时间", "开", "高", "低", "收", "成交量", "成交额"};

// Colour-table entries (COLORnn is entry nn - 1).
constexpr int kCurrentRowBack = 63, kHeaderBack = 33, kEvenRowBack = 62, kOddRowBack = 16;
constexpr int kHeaderText = 21, kPlainText = 30, kFlatPrice = 19;

COLORREF Colour(int entry) { return entry >= 0 && entry < kColorCount ? ColorTable[entry] : 0; }

}  // namespace

const char *TTechForm::BarTableHeader(int col) const {
  if (col == 6 && ViewChartData().MarketKind(attributes.stk.market) == 2) return "持仓量";
  return col >= 0 && col < 7 ? kHeaders[col] : "";
}

bool TTechForm::BarCellText(int col, int row, char *text, size_t size, int *colour) const {
  const int bar = row - 1;
  // The table's rows only grow while it is shown: rows past the series stay empty.
  if (bar < 0 || static_cast<uint32_t>(bar) >= chart.BarCount || chart.Bars == nullptr || col < 0 || col > 6) {
    return false;
  }
  const BarRecord &b = chart.Bars[bar];
  const STKNAME *entry = chart.MainInstrument != nullptr ? chart.MainInstrument : ViewChartData().NameEntry(attributes.stk);
  *colour = kPlainText;
  switch (col) {
    case 0: {
      if (chart.DayOrLonger()) {
        std::snprintf(text, size, "%02u-%02u-%02u", PackTimeYear(b.time), PackTimeMonth(b.time), PackTimeDay(b.time));
      } else {
        PACKTIME t = b.time;
        TTradeTime::ShiftTime(attributes.stk.market, attributes.stk.category, t);
        std::snprintf(text, size, "%02u-%02u %02u:%02u", PackTimeMonth(t), PackTimeDay(t), PackTimeHour(t),
                      PackTimeMinute(t));
      }
      return true;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      const DWORD values[4] = {b.open, b.high, b.low, b.close};
      const DWORD value = values[col - 1];
      const double divisor = entry != nullptr && entry->priceDivisor != 0 ? entry->priceDivisor : 1;
      const int decimals = entry != nullptr ? std::min<int>(entry->decimals, 9) : 2;
      char format[16];
      std::snprintf(format, sizeof format, "%%-8.%df", decimals);
      std::snprintf(text, size, format, value / divisor);
      // Against the previous bar's close; the first bar has none and shows flat.
      *colour = bar == 0 ? kFlatPrice : TUtilData::PriceColor(value, chart.Bars[bar - 1].close);
      return true;
    }
    case 5: {
      const double unit = entry != nullptr && entry->volumeUnit != 0 ? entry->volumeUnit : 1;
      std::snprintf(text, size, "%8.0f", b.volume / unit);
      return true;
    }
    default: {
      const int kind = ViewChartData().MarketKind(attributes.stk.market);
      if (kind == 1 || kind == 6) {
        std::snprintf(text, size, "%8.2f", b.amount * 0.0001);
      } else {
        std::snprintf(text, size, "%8.0f", static_cast<double>(b.amount));
      }
      return true;
    }
  }
}

void TTechForm::DrawGrid1DrawCell(TObject *, int ACol, int ARow, const RECT &Rect, TGridDrawState) {
  HDC dc = DrawGrid1->Canvas()->Handle();
  const int back = ARow == DrawGrid1->Row() ? kCurrentRowBack
                   : ARow == 0              ? kHeaderBack
                   : ARow % 2 == 0          ? kEvenRowBack
                                            : kOddRowBack;
  RECT fill = Rect;
  fill.right += 1;
  HBRUSH brush = CreateSolidBrush(Colour(back));
  FillRect(dc, &fill, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  // The views' value font, as the quote panel beside the table has it.
  if (ViewFonts[2] != nullptr) SelectObject(dc, ViewFonts[2]);
  const int horizontal = ACol == 0 ? 0 : 2;
  if (ARow == 0) {
    SetTextColor(dc, Colour(kHeaderText));
    DrawTextInRect(dc, Rect, BarTableHeader(ACol), horizontal, 0);
    return;
  }
  char text[64];
  int colour = kPlainText;
  if (!BarCellText(ACol, ARow, text, sizeof text, &colour)) return;
  SetTextColor(dc, Colour(colour));
  DrawTextInRect(dc, Rect, text, horizontal, 0);
}

void TTechForm::DrawGrid1MouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  MakeActive();
  if (Button != mbRight) return;
  const POINT p = DrawGrid1->ClientToScreen(POINT{X, Y});
  ShowContextMenu(p.x, p.y);
}
