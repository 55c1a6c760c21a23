// The trading records the main frame keeps for the trading engine (its six arrays) and the
// two the push subscription reads. Only their sizes and the fields the frame reads are
// fixed here; the trading engine gives the rest of their layout. Orders and banks are the
// records that cross the plug-in boundary (tradegate/TradeGateRecords.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "tradegate/TradeGateRecords.h"

#pragma pack(push, 1)
// One trade as the engine keeps it (memory only; TradeToLite builds it from the
// plug-in's CNorvTradeField).
struct Trade_Lite {
  char contract[8];
  char direction;
  char openClose;
  char hedge;
  char orderRef[13];
  char systemOrderNo[21];
  char tradeNo[21];
  char tradeTime[9];  // hh:mm:ss as the plug-in gives it
  char spare1[5];
  double price;
  int32_t volume;
  int32_t spare2;
};
static_assert(sizeof(Trade_Lite) == 96);
static_assert(offsetof(Trade_Lite, price) == 80 && offsetof(Trade_Lite, volume) == 88);

// One step of an automatic order.
struct OrderScript {
  uint8_t bytes[216];
};
static_assert(sizeof(OrderScript) == 216);

// A condition order: the 104-byte saved order, then its instrument.
struct ConditionOrder {
  uint8_t saved[104];
  STKPTR stk;  // market byte at 104, index at 106
  uint8_t spare[4];
};
static_assert(sizeof(ConditionOrder) == 112);
static_assert(offsetof(ConditionOrder, stk) == 104);

struct ConditionOrderPreset {
  uint8_t bytes[120];
};
static_assert(sizeof(ConditionOrderPreset) == 120);

#pragma pack(pop)

struct StopList;  // the trading engine's stop list of a position key

// One side (or one part of one side) of an open position, memory only; market 255 means
// no instrument. The instrument is kept as the three bytes of a STKPTR (market, category,
// index) so that the frame reads it by field.
struct InvestorPosition_Lite {
  char contract[8];  // NUL-terminated at 7
  char direction;    // '2' long, '3' short, '1' net
  char hedge;
  uint8_t part;      // 0 whole, 1 opened before today, 2 today's part
  uint8_t requery;   // set when a fill needs the broker's figures
  int32_t volume;
  int32_t frozenVolume;
  int32_t claimed;   // units the stop engine's closing steps of one quote have taken
  double openAverage;
  double holdAverage;
  double oldOpenPrice;
  double oldHoldPrice;
  StopList *stopList;
  uint8_t market;
  uint8_t category;
  uint16_t index;
};
static_assert(offsetof(InvestorPosition_Lite, openAverage) == 24);
static_assert(offsetof(InvestorPosition_Lite, stopList) == 56);

static_assert(sizeof(CNorvOrderField) == 200);
static_assert(sizeof(CNorvTransferBankField) == 89);
