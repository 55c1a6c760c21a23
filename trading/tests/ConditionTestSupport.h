// Condition orders for the tests: a buy-open order watching the last price, at or above the
// trigger, one consecutive quote, priced from the best ask, no time-out; a test changes the
// fields it needs.
#pragma once

#include <cstring>
#include <string>

#include "trading/ConditionOrders.h"

inline ConditionOrder_Save_14 BuyAtOrAbove(const std::string &contract, double trigger, int quantity = 1) {
  ConditionOrder_Save_14 o;
  std::memset(&o, 0, sizeof o);
  std::strncpy(o.contract, contract.c_str(), 7);
  o.direction = '0';
  o.offset = '0';
  o.hedge = '1';
  o.consecutive = 1;
  o.priceRule = 1;
  o.quantity = quantity;
  o.timeout = -1;
  o.triggerPrice = trigger;
  return o;
}
