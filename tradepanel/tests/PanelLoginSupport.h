// Shared by the panel's tests on their host and in the real frame: the broker peer's
// contracts as the engine's instruments (market 3, by place in the account), and pressing
// "确认" on each confirmation page until the trading page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Message.h"
#include "sim/broker/BrokerAccount.h"
#include "trading/TradeEngine.h"
#include "tradepanel/TTradePanel.h"

namespace paneltest {

inline TTradingEngine::InstrumentLookup BrokerContractLookup(const sim::BrokerAccount &account) {
  return [contracts = account.contracts](const char *contract, STKPTR *stk, std::string *code) {
    for (size_t i = 0; i < contracts.size(); ++i) {
      if (contracts[i].code == contract) {
        stk->market = 3;
        stk->category = 0;
        stk->index = static_cast<WORD>(i);
        *code = contract;
        return true;
      }
    }
    return false;
  };
}

// After "登录": "确认" on pages 1, 2, 7 and 8 as each comes, until page 12 (or 9 when
// stopAtCheck). False, with the pages seen and the status line, when it does not come.
inline bool ConfirmUntilTrading(TTradePanel &panel, bool stopAtCheck = false) {
  auto confirming = [](int p) { return p == 1 || p == 2 || p == 7 || p == 8; };
  std::vector<int> seen;
  int clicked = -1;
  for (int step = 0; step < 20; ++step) {
    const bool ok = platform::PumpUntil(
        [&] {
          const int p = panel.PageId();
          if (seen.empty() || seen.back() != p) seen.push_back(p);
          return p == 12 || (stopAtCheck && p == 9) || (confirming(p) && p != clicked);
        },
        20000);
    if (!ok) break;
    const int page = panel.PageId();
    if (!confirming(page)) return true;
    clicked = page;
    panel.XPButton19Click(panel.XPButton19);
  }
  std::string trail;
  for (int p : seen) trail += std::to_string(p) + " ";
  ADD_FAILURE() << "pages " << trail << "status " << panel.Label10->Caption();
  return false;
}

}  // namespace paneltest
