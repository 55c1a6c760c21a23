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
// One trade as the engine keeps it.
struct Trade_Lite {
  uint8_t bytes[96];
};
static_assert(sizeof(Trade_Lite) == 96);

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

// One side of an open position; market 255 means no instrument.
struct InvestorPosition_Lite {
  uint8_t bytes[60];
  uint8_t market;  // 60
  uint8_t spare;
  uint16_t index;  // 62
};
static_assert(sizeof(InvestorPosition_Lite) == 64);
static_assert(offsetof(InvestorPosition_Lite, market) == 60 && offsetof(InvestorPosition_Lite, index) == 62);
#pragma pack(pop)

static_assert(sizeof(CNorvOrderField) == 200);
static_assert(sizeof(CNorvTransferBankField) == 89);
