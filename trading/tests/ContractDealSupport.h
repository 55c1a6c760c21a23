// One deal of a broker contract pushed by the quote peer and waited for until the frame has
// handled it (the quote is in the market store and every posted message is handled), for
// the tests that run the real frame on the quote peer.
#pragma once

#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "platform/Message.h"
#include "sim/BrokerContractMarket.h"

// False when the deal never came.
inline bool PushDealAndWait(sim::ContractQuotes &quotes, const std::string &contract, double price) {
  const int index = quotes.Index(contract);
  TMarketData *m = TDataIO::Market(sim::kBrokerContractMarket);
  if (index < 0 || !m || index >= m->count) return false;
  const float before = m->quotes ? m->quotes[index].volume : 0;
  if (quotes.Deal(contract, price) < 1) return false;
  const uint32_t scaled = quotes.Scaled(contract, price);
  const bool seen = platform::PumpUntil(
      [&] { return m->quotes && m->quotes[index].last == scaled && m->quotes[index].volume > before; }, 20000);
  platform::PumpUntilIdle();
  return seen;
}
