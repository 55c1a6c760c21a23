// The quote panel of the chart views (MsgPage at the top of Panel1): the field formatter
// that turns one quote field of an instrument into its text and colour code, the labels of
// the detail items and the layout of the panel, shared by the technical and the trend chart.
//
// GUI thread only.
#pragma once

#include <cstddef>

#include "datacore/StockTypes.h"
#include "techchart/ChartData.h"

// What the formatter reads of one instrument.
struct QuoteFieldSource {
  STKPTR stk;
  const STKNAME *name = nullptr;   // null: no such instrument
  const STKREAL *quote = nullptr;  // null reads as an all-zero quote
  int marketKind = 0;
  bool indexCategory = false;
  const TradeDetailTotals *trade = nullptr;  // null while no trade-detail agent is attached
};

// The source of an instrument through the chart data; trade (may be null) receives the
// totals of the trade-detail agent when one is attached (agent >= 0).
QuoteFieldSource QuoteSourceOf(const STKPTR &stk, int tradeAgent, TradeDetailTotals *trade);

// The price format of an instrument ("%.2f" for 2 decimals; the decimals clamped to 8 as
// the formula painters do; 2 without a name entry).
void QuotePriceFormat(const STKNAME *name, char *fmt, size_t size);

// Formats field `kind` (0 to 35) into text (at most size - 1 bytes) and returns its colour
// code, an index into the 64 scheme colours (19 for "---").
int FormatQuoteField(const QuoteFieldSource &source, char *text, size_t size, int kind);

// The label of detail item `code` in a market of the given kind, or null for a code that
// has none (such codes are skipped by the panel).
const char *QuoteFieldLabel(int code, int marketKind);
// The group of a detail item: 1 ask levels, 2 bid levels, 3 plain fields, 4 outer/inner.
int QuoteFieldGroup(int code);

// The nine labels of the index layout and their formatter kinds.
extern const char *const kIndexPanelLabels[9];
extern const int kIndexPanelKinds[9];

// The detail-item list of an empty attribute list.
extern const char kDefaultDetailItems[];
