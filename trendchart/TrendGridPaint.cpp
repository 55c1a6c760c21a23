// The two list modes of the trend view: a cell of the trade-detail grid (one row per trade of
// the day with its open and closed lots and the nature of the trade) and a cell of the
// price-volume distribution grid (levels with their bars and shares, and for futures the
// eight trade classes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/CDataAgent.h"
#include "datacore/TTradeTime.h"
#include "pages/ViewRoutines.h"
#include "platform/Gdi.h"
#include "techchart/ChartPaint.h"
#include "techchart/TickList.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TradeDetail.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/TrendPaint.h"

using namespace trendpaint;

namespace {

const char *const kDetailHeaders[7] = {"时间", "成交价", "涨跌", "现手", "开仓", "平仓", "买卖性质"};

// The trade classes of the distribution in their row order, with their bar colour and, for
// the four partial classes, the total of the part that left the open interest unchanged.
struct TradeClassRow {
  const char *name;
  int total;
  int colour;
  int rest;  // -1: a class without a partial part
};
const TradeClassRow kClassRows[8] = {
    {"多换", DIST_LONG_SWAP, 21, -1},         {"空换", DIST_SHORT_SWAP, 19, -1},
    {"双开", DIST_DOUBLE_OPEN, 21, -1},       {"双平", DIST_DOUBLE_CLOSE, 21, -1},
    {"多开", DIST_LONG_OPEN, 21, DIST_LONG_OPEN_REST}, {"空开", DIST_SHORT_OPEN, 19, DIST_SHORT_OPEN_REST},
    {"空平", DIST_SHORT_CLOSE, 21, DIST_SHORT_CLOSE_REST}, {"多平", DIST_LONG_CLOSE, 19, DIST_LONG_CLOSE_REST},
};

// Room of a distribution cell that is not bar: the volume text before it, the share after.
constexpr int kDistributionTextRoom = 120;

COLORREF TradeSideColour(BYTE side) { return SchemeColour(side == 0 ? 21 : side == 1 ? 19 : 20); }

// A bar's length for `part` of `whole` over `room` pixels: none when the whole is 0 or the
// room is not positive, never shorter than 0.
int BarLength(double part, double whole, int room) {
  if (whole <= 0 || room <= 0 || part <= 0) return 0;
  return std::max(0, static_cast<int>(part / whole * room));
}

// The share of `part` in `whole` as "%.02f%%"; "0.00%" when the whole is 0.
void ShareText(double part, double whole, char *text, size_t size) {
  std::snprintf(text, size, "%.02f%%", whole > 0 ? part * 100.0 / whole : 0.0);
}

// A cell drawn into a bitmap of its own size and copied to the grid.
class OffscreenCell {
 public:
  // On the background colour, texts transparent in `font`.
  OffscreenCell(HDC target, const RECT &rect, HFONT font) : target_(target), rect_(rect) {
    width_ = std::max<int>(1, rect.right - rect.left);
    height_ = std::max<int>(1, rect.bottom - rect.top);
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, width_, height_);
    old_ = SelectObject(dc_, bitmap_);
    oldFont_ = SelectObject(dc_, font);
    Fill(dc_, 0, 0, width_, height_, SchemeColour(1));
    SetBkMode(dc_, TRANSPARENT);
  }
  ~OffscreenCell() {
    BitBlt(target_, rect_.left, rect_.top, width_, height_, dc_, 0, 0, SRCCOPY);
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  OffscreenCell(const OffscreenCell &) = delete;
  OffscreenCell &operator=(const OffscreenCell &) = delete;
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HDC target_;
  RECT rect_;
  int width_ = 1, height_ = 1;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
};

}  // namespace

OpenedClosed DetailOpenedClosed(double lots, double change, int category) {
  if (category == 3) return OpenedClosed{lots + change, lots - change};
  return OpenedClosed{(lots + change) / 2, (lots - change) / 2};
}

const char *DetailNature(double change, double lots, int side) {
  // The tick list words the same natures in two characters.
  struct Word {
    const char *shortWord;
    const char *longWord;
  };
  static const Word words[] = {{"多换", "多头换"}, {"空换", "空头换"}, {"双开", "双开仓"}, {"双平", "双平仓"},
                               {"空平", "空头平"}, {"多平", "多头平"}, {"多开", "多头开"}, {"空开", "空头开"}};
  const char *nature = DealNature(change, lots, side);
  for (const Word &w : words) {
    if (std::strcmp(w.shortWord, nature) == 0) return w.longWord;
  }
  return nature;
}

// ---------------------------------------------------------------------------------------
// Trade details

void TRendForm::DrawGrid1DrawCell(int col, int row, const RECT &rect, TGridDrawState state) {
  HDC dc = DrawGrid1->Canvas()->Handle();
  if (dc == nullptr) return;
  // 1. The row's background, one pixel wider on the right.
  int background = row == 0 ? 34 : row % 2 == 0 ? 63 : 17;
  if (row > 0 && ((state & gdSelected) != 0 || row == DrawGrid1->Row())) background = 64;
  Fill(dc, rect.left, rect.top, rect.right + 1, rect.bottom, SchemeColour(background));
  SetBkMode(dc, TRANSPARENT);
  const int align = col == 0 ? 1 : 2;
  // The texts in the grid's font.
  const HGDIOBJ oldFont = SelectObject(dc, DrawGrid1->Canvas()->Font()->Handle());
  struct FontBack {
    HDC dc;
    HGDIOBJ font;
    ~FontBack() { SelectObject(dc, font); }
  } fontBack{dc, oldFont};
  auto put = [&](const char *text, COLORREF colour) {
    SetTextColor(dc, colour);
    DrawTextInRect(dc, rect, text, align, 0);
  };
  // 2. The header.
  if (row == 0) {
    if (col >= 0 && col < 7) put(kDetailHeaders[col], SchemeColour(22));
    return;
  }
  const STKPTR stk = attributes.stk;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  if (inst.categoryFlag != 0) return;
  // The first data row notes whether the day record arrived.
  const bool dayRecord = inst.day != nullptr && inst.day->received == 1;
  if (row == 1 && dayRecord) DayRecordSeen = 1;
  // 3. The trades.
  int count = 0;
  const auto *ticks = TickAgent >= 0 ? static_cast<const TickRecord *>(CDataAgent::GetData(TickAgent, &count)) : nullptr;
  const int j = row - 1;
  if (ticks == nullptr || j >= count) return;
  if (inst.quote == nullptr || inst.quote->last == 0) {
    put("  ---", SchemeColour(31));
    return;
  }
  const TickRecord &t = ticks[j];
  const int32_t reference = static_cast<int32_t>(inst.quote->reference);
  const double divisor = inst.divisor;
  char format[16], text[64];
  std::snprintf(format, sizeof format, "%%8.%uf", inst.decimals);
  const double lots = t.volume / static_cast<double>(inst.volumeUnit);
  const double change = col >= 4 ? OpenInterestChange(ticks, j, dayRecord, inst.day != nullptr ? inst.day->refVolume : 0.0f) : 0;
  switch (col) {
    case 0: {
      PACKTIME time = t.time;
      int hour = static_cast<int>(PackTimeHour(time));
      if (inst.market != nullptr) TTradeTime::ShiftHour(inst.market->marketNo, inst.category, hour);
      std::snprintf(text, sizeof text, "%02d:%02d", hour, static_cast<int>(PackTimeMinute(time)));
      put(text, SchemeColour(31));
      break;
    }
    case 1:
      std::snprintf(text, sizeof text, format, t.price / divisor);
      put(text, UpDownColor(static_cast<int32_t>(t.price), reference));
      break;
    case 2:
      std::snprintf(text, sizeof text, format, (static_cast<double>(t.price) - reference) / divisor);
      put(text, UpDownColor(static_cast<int32_t>(t.price), reference));
      break;
    case 3:
      std::snprintf(text, sizeof text, "%8.0f", lots);
      put(text, TradeSideColour(t.side));
      break;
    case 4:
    case 5: {
      const OpenedClosed oc = DetailOpenedClosed(lots, change, inst.category);
      std::snprintf(text, sizeof text, "%.0f", col == 4 ? oc.opened : oc.closed);
      put(text, UpDownColor(change > 0 ? 1 : change < 0 ? -1 : 0, 0));
      break;
    }
    case 6:
      put(DetailNature(change, lots, t.side), TradeSideColour(t.side));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Distribution

void TRendForm::DrawGrid2DrawCell(int col, int row, const RECT &rect, TGridDrawState) {
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  const bool hundreds = inst.marketKind == 1 || inst.marketKind == 4 || inst.marketKind == 6 || inst.categoryFlag != 0;
  DrawDistributionCell(col, row, rect, hundreds);
}

void TRendForm::DrawDistributionCell(int col, int row, const RECT &rect, bool hundreds) {
  HDC dc = DrawGrid2->Canvas()->Handle();
  if (dc == nullptr || Distribution == nullptr) return;
  PaintTools tools(nullptr);
  Fill(dc, rect.left, rect.top, rect.right, rect.bottom, SchemeColour(1));
  SetBkMode(dc, TRANSPARENT);
  const HFONT font = tools.Font(16);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int eights = 10 * TextWidth(dc, "8");
  const int room = rect.right - rect.left - kDistributionTextRoom;
  const int x = rect.left + 2, y = rect.top + 5;
  char text[64];

  const int levels = Distribution->LevelCount();
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  if (row == 0) {
    // 1. The header.
    Fill(dc, rect.left, rect.top, rect.right, rect.bottom, SchemeColour(34));
    if (col == 0) PutText(dc, x, y, "成交价", SchemeColour(22));
    if (col == 1) {
      PutText(dc, x, y, "成交量--占比", SchemeColour(22));
      PutText(dc, rect.right - kDistributionTextRoom + eights, y, "最活跃", SchemeColour(38));
    }
    if (col == 2) PutText(dc, x, y, "竞买率", SchemeColour(22));
  } else if (row - 1 < levels) {
    // 2. A price level.
    const PriceBar &bar = Distribution->Levels()[row - 1];
    const DWORD volume = bar.buyVolume + bar.sellVolume;
    const DWORD largest = Distribution->LargestLevelVolume();
    if (col == 0) {
      char format[16];
      std::snprintf(format, sizeof format, "%%6.%uf", Distribution->Decimals());
      const double divisor = Distribution->Divisor() > 0 ? Distribution->Divisor() : 1;
      std::snprintf(text, sizeof text, format, bar.price / divisor);
      const int colour = bar.relation == LEVEL_ABOVE ? 21 : bar.relation == LEVEL_EQUAL ? 20 : 19;
      PutText(dc, x, y, text, SchemeColour(colour));
    } else if (col == 1) {
      OffscreenCell cell(dc, rect, font);
      HDC o = cell.dc();
      std::snprintf(text, sizeof text, "%d", static_cast<int>(hundreds ? volume / 100 : volume));
      PutTextRight(o, eights, 5, text, SchemeColour(volume == largest && largest > 0 ? 38 : 48));
      const int sell = BarLength(bar.sellVolume, largest, room);
      const int buy = BarLength(bar.buyVolume, largest, room);
      int at = eights;
      Fill(o, at, 5, at + sell, cell.height() - 5, SchemeColour(19));
      at += sell + 2;
      Fill(o, at, 5, at + buy, cell.height() - 5, SchemeColour(21));
      at += buy;
      ShareText(volume, Distribution->TotalVolume(), text, sizeof text);
      PutText(o, at + 5, 5, text, SchemeColour(48));
    } else if (col == 2) {
      if (volume > 0) {
        std::snprintf(text, sizeof text, "%.2f%%", bar.buyVolume * 100.0 / volume);
      } else {
        std::snprintf(text, sizeof text, "0.00%%");
      }
      PutText(dc, x, y, text, SchemeColour(31));
    }
  } else if (inst.IsFutures()) {
    // 3. The trade classes after one empty row.
    const int k = row - 1 - levels - 1;
    if (k >= 0 && k < 8) {
      const TradeClassRow &c = kClassRows[k];
      if (col == 0) {
        SetTextColor(dc, SchemeColour(48));
        DrawTextInRect(dc, rect, c.name, 0, 0);
      } else if (col == 1) {
        OffscreenCell cell(dc, rect, font);
        HDC o = cell.dc();
        const DWORD volume = Distribution->Total(c.total);
        const DWORD total = Distribution->TotalVolume();
        std::snprintf(text, sizeof text, "%d", static_cast<int>(volume));
        PutTextRight(o, eights, 5, text, SchemeColour(48));
        const int length = BarLength(volume, total, room);
        int at = eights;
        if (c.rest >= 0 && length > 0) {
          const int rest = std::min(length, BarLength(Distribution->Total(c.rest), total, room));
          Fill(o, at, 5, at + rest, cell.height() - 5, SchemeColour(48));
          at += rest + 2;
          Fill(o, at, 5, at + length - rest, cell.height() - 5, SchemeColour(c.colour));
          at += length - rest;
        } else {
          Fill(o, at, 5, at + length, cell.height() - 5, SchemeColour(c.colour));
          at += length;
        }
        ShareText(volume, total, text, sizeof text);
        PutText(o, at + 5, 5, text, SchemeColour(48));
      }
    }
  }
  SelectObject(dc, oldFont);
}
