/*
 * Turns the quote of one instrument into display text and a colour number, field by field.
 * QuoteSourceOf first collects the name entry, quote, market kind and optional trade totals;
 * FormatQuoteField then formats one field of that source per call. Labels and groups are looked up
 * separately by field code, a numbering that differs from the formatter's kinds.
 */
#include "techchart/QuotePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datacore/TUtilData.h"
#include "elib/EUtil.h"
#include "pages/ViewRoutines.h"

const char *const kIndexPanelLabels[9] = {"最新指数", "指数涨跌", "涨跌幅度", "昨日收盘", "今日开盘",
                                          "今日最高", "今日最低", "总成交量", "总成交额"};
// Runs parallel to kIndexPanelLabels: entry i is the FormatQuoteField kind shown beside label i,
// so both must be reordered together.
const int kIndexPanelKinds[9] = {0, 2, 4, 3, 5, 7, 9, 6, 10};
// In QuoteFieldLabel's codes this lists asks from fifth to first, then bids from first to fifth,
// so the best prices meet in the middle.
const char kDefaultDetailItems[] = "31,30,29,28,27,17,18,19,20,21,1,2,3,4,5,6,7,8,9,10,11,12,13,14";

// Without a name entry the other fields keep their defaults, and the formatter shows dashes. The
// result points into the caller's trade buffer, which must outlive it.
QuoteFieldSource QuoteSourceOf(const STKPTR &stk, int tradeAgent, TradeDetailTotals *trade) {
  IChartData &data = ViewChartData();
  QuoteFieldSource s;
  s.stk = stk;
  s.name = data.NameEntry(stk);
  if (s.name == nullptr) return s;
  s.quote = data.Quote(stk);
  s.marketKind = data.MarketKind(stk.market);
  s.indexCategory = data.IndexCategory(stk);
  if (trade != nullptr && tradeAgent >= 0 && data.TradeTotals(tradeAgent, trade)) s.trade = trade;
  return s;
}

// Each labelled code is one above the FormatQuoteField kind of the same field: code 17 is the
// first bid, kind 16 its price. Unlabelled codes give null.
const char *QuoteFieldLabel(int code, int kind) {
  static const char *const kBid[5] = {"买一", "买二", "买三", "买四", "买五"};
  static const char *const kAsk[5] = {"卖一", "卖二", "卖三", "卖四", "卖五"};
  const bool futures = kind == 2 || kind == 7;
  switch (code) {
    case 1: return "最新";
    case 2: return "均价";
    case 3: return "涨跌";
    case 4: return kind == 2 ? "昨结" : "昨收";
    case 5: return "幅度";
    case 6: return "开盘";
    case 7: return "总手";
    case 8: return "最高";
    case 9: return "现手";
    case 10: return "最低";
    case 11: return futures ? "持仓" : "金额";
    case 12: return futures ? "仓差" : "量比";
    case 13: return "外盘";
    case 14: return "内盘";
    case 15: return "委比";
    case 16: return "委差";
    default: break;
  }
  if (code >= 17 && code <= 21) return kBid[code - 17];
  if (code >= 27 && code <= 31) return kAsk[code - 27];
  return nullptr;
}

int QuoteFieldGroup(int code) {
  if (code >= 27 && code <= 31) return 1;
  if (code >= 17 && code <= 21) return 2;
  if (code == 13 || code == 14) return 4;
  return 3;
}

// Three decimals give "%.3f"; the cap of 8 keeps the precision to one digit, which fits the small
// buffer of FormatQuoteField.
void QuotePriceFormat(const STKNAME *name, char *fmt, size_t size) {
  std::snprintf(fmt, size, "%%.%df", name != nullptr ? std::min<int>(name->decimals, 8) : 2);
}

// Dashes are written first, so a branch without a value just returns; the result is the colour
// number.
int FormatQuoteField(const QuoteFieldSource &s, char *text, size_t size, int kind) {
  if (text == nullptr || size == 0) return 19;
  std::snprintf(text, size, "---");
  if (s.name == nullptr) return 19;
  // An all-zero quote stands in for a missing one, so both take the same branches.
  static const STKREAL kNoQuote{};
  const STKREAL &q = s.quote != nullptr ? *s.quote : kNoQuote;
  // A divisor or volume unit of 0 counts as 1; the decimals are clamped as the formula
  // painters do.
  const double D = s.name->priceDivisor != 0 ? s.name->priceDivisor : 1;
  const double U = s.name->volumeUnit != 0 ? s.name->volumeUnit : 1;
  char fmt[8];
  QuotePriceFormat(s.name, fmt, sizeof fmt);
  const DWORD L = q.last, P = q.reference;
  auto price = [&](double v) { std::snprintf(text, size, fmt, v); };
  switch (kind) {
    case 0:
      if (L == 0) return 19;
      price(L / D);
      return TUtilData::PriceColor(L, P);
    case 1: {
      double a = 0;
      if (L != 0) {
        // Other markets need trade totals; without them a stays 0 and is printed as zero, whereas
        // a missing last price leaves the dashes.
        if (s.marketKind == 1 || s.marketKind == 6) {
          a = NiceAxisStep(q.volume, q.amount, static_cast<float>(L / D));
        } else if (s.trade != nullptr && s.trade->volume > 0) {
          a = s.trade->turnover / s.trade->volume / D;
        }
        price(a);
      }
      // The average is scaled back to raw price units for the comparison. The clamp matters
      // because converting a negative double to DWORD is undefined.
      return TUtilData::PriceColor(static_cast<DWORD>(std::max(0.0, std::trunc(a * D))), P);
    }
    case 2:
      // Without a previous close there is no change to show (not the last price itself).
      if (L == 0 || P == 0) return 19;
      // The prices are unsigned, so the cast must precede the subtraction: 990 against 1000 with
      // divisor 100 gives -0.10, not a wrapped value.
      price((static_cast<double>(L) - P) / D);
      return TUtilData::PriceColor(L, P);
    case 3:
      if (P != 0) price(P / D);
      return 19;
    case 4:
      if (L == 0) {
        std::snprintf(text, size, "0.00%%");
        return 19;
      }
      // 1050 against 1000 gives 5.00%; a zero reference leaves the dashes instead of dividing by
      // zero.
      if (P != 0) std::snprintf(text, size, "%.2f%%", (static_cast<double>(L) - P) * 100.0 / P);
      return TUtilData::PriceColor(L, P);
    case 5:
    case 7:
    case 9: {
      const DWORD v = kind == 5 ? q.open : kind == 7 ? q.high : q.low;
      if (v != 0) price(v / D);
      return TUtilData::PriceColor(v, P);
    }
    case 6:
    case 8:
      std::snprintf(text, size, "%.0f", (kind == 6 ? q.volume : q.lastVolume) / U);
      return 32;
    case 10:
      // Kinds 2 and 7 show this field as a count in volume units, matching the label "持仓";
      // elsewhere it is in ten-thousands, so 12345678 becomes 1234.57.
      if (s.marketKind == 2 || s.marketKind == 7) {
        std::snprintf(text, size, "%.0f", q.amount / U);
      } else {
        std::snprintf(text, size, "%.2f", q.amount * 0.0001);
      }
      return 32;
    case 11: {
      const bool futures = s.marketKind == 2 || s.marketKind == 7;
      double v = 0;
      if (QuoteFieldValue(s.stk, futures ? 30 : 13, &v)) std::snprintf(text, size, futures ? "%.0f" : "%.2f", v);
      return 19;
    }
    case 12:
    case 13: {
      const float total = s.trade == nullptr ? 0 : kind == 12 ? s.trade->outer : s.trade->inner;
      if (total > 0) std::snprintf(text, size, "%.0f", total / U);
      return kind == 12 ? 20 : 18;
    }
    case 14:
    case 15: {
      double B = 0, S = 0;
      // For an index both sums stay 0, so kind 14 keeps the dashes and kind 15 prints 0. With bids
      // 300 and asks 100, kind 14 gives +50.00%.
      if (!s.indexCategory) {
        for (int i = 0; i < 5; ++i) {
          B += q.bid[i].volume;
          S += q.ask[i].volume;
        }
      }
      const int colour = TUtilData::PriceColor(static_cast<DWORD>(std::max(0.0, std::trunc(B))),
                                               static_cast<DWORD>(std::max(0.0, std::trunc(S))));
      if (kind == 15) {
        std::snprintf(text, size, "%.0f", (B - S) / U);
      } else if (B + S != 0) {
        std::snprintf(text, size, "%+.2f%%", (B - S) * 100.0 / (B + S));
      }
      return colour;
    }
    default:
      break;
  }
  // Four runs of five: bid prices from 16, bid volumes from 21, ask prices from 26, ask volumes
  // from 31. Kind 33 gives (33 - 26) % 5 = 2, the third ask's volume.
  if (kind >= 16 && kind <= 35) {
    if (s.indexCategory) return 19;
    const bool ask = kind >= 26;
    const int level = (kind - (ask ? 26 : 16)) % 5;
    const bool isPrice = ask ? kind <= 30 : kind <= 20;
    const PRICEVOL &pv = ask ? q.ask[level] : q.bid[level];
    if (isPrice) {
      // An empty level keeps dashes for its price, while its volume below is printed as 0.
      if (pv.price != 0) price(pv.price / D);
      return TUtilData::PriceColor(pv.price, P);
    }
    std::snprintf(text, size, "%.0f", pv.volume / U);
    return 32;
  }
  return 19;
}
