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

// One step of an automatic order (memory only). The step keeps its order's reference and
// whether a return of it was seen; the order itself is looked up at each use.
struct OrderScript {
  char contract[8];
  char description[128];  // shown in messages as [%s]
  char direction;         // '0' buy, '1' sell
  char offset;            // '0' open, '1' close, '3' close today
  char hedge;             // '1' speculation, '3' hedge
  uint8_t cancelAsked;    // 1 once the engine asked to cancel the sent order
  char orderRef[16];      // empty while not sent
  uint8_t dependent;      // runs only first in the queue; dropped when the step before fails
  uint8_t priceMode;      // 0 market side + tick offset, 1 + absolute offset, 2 fixed price
  uint8_t kind;           // 0 quick action, 1 stop-loss/take-profit, 2 condition order
  uint8_t reInput;        // re-order after a time-out cancel (kind 2)
  int32_t quantity;       // still to be done
  uint32_t sendTick;      // GetTickCount at the send; 0 not sent (a real 0 is stored as 1)
  int32_t timeout;        // < 0 done when accepted; 0 the setting; > 0 seconds
  int32_t askMark;        // in memory only: the abort question that saw the step queued (0 none)
  double price;           // the offset of mode 1 or the price of mode 2
  double attachStop;      // stops to attach when the opening order fills
  double attachProfit;
  double attachTrailing;
  int32_t returnSeen;     // 1 once a return of the step's order was seen
  int32_t reserved2;
};
static_assert(sizeof(OrderScript) == 216);
static_assert(offsetof(OrderScript, direction) == 136 && offsetof(OrderScript, orderRef) == 140);
static_assert(offsetof(OrderScript, quantity) == 160 && offsetof(OrderScript, price) == 176);
static_assert(offsetof(OrderScript, returnSeen) == 208);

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
