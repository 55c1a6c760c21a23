// libFuzzer target for what the broker's back office sends the plug-in: reply rows read
// into the plug-in's records and report lines, and pushed messages through the push
// handler (order and trade returns, notices), with the session's exchange table set.
//
// Input: byte 0 chooses how the rest is read (a push, or a reply row of one record kind);
// the rest is the message text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sim/broker/BrokerPeer.h"
#include "sim/fuzz/FuzzSupport.h"
#include "tradegate/BrokerReply.h"
#include "tradegate/PushHandler.h"
#include "tradegate/QueryRequests.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/TradeGateBufferPool.h"
#include "tradegate/TradeGateReports.h"
#include "tradegate/TradeGateSession.h"

namespace {

// Takes every posted block back into the pool at once, as the host would after reading it.
class ReleasingSink : public tradegate::PushSink {
 public:
  void PostBlock(uint16_t, uint16_t, void *block) override {
    if (block) tradegate::Pool().Free(block);
  }
  void PostNumber(uint16_t, uint16_t, intptr_t) override {}
  void Log(std::string_view) override {}
};

void Seeds(fuzz::Seeds &seeds) {
  const std::string account = "80012345";
  auto add = [&](const char *name, int first, const std::string &text) {
    std::string b(1, static_cast<char>(first));
    b += text;
    seeds.Add(name, b.data(), b.size());
  };
  const sim::BrokerOrder o = sim::SampleOrder("7", 5, 2, 3, 'p');
  sim::BrokerTrade t;
  t.tradeNo = "T1";
  t.ref = o.ref;
  t.sysNo = o.sysNo;
  t.exchange = o.exchange;
  t.contract = o.contract;
  t.volume = 2;
  t.price = 61000;
  t.time = "09:31:00";
  add("order-return", 0, sim::BrokerPeer::OrderReturnText(account, o, '2'));
  add("cancel-return", 0, sim::BrokerPeer::OrderReturnText(account, sim::SampleOrder("8", 3, 0, 0, 'd'), '4'));
  add("trade-return", 0, sim::BrokerPeer::TradeReturnText(account, o, t));
  add("message", 0, sim::BrokerPeer::SystemMessageText(account, "notice text"));
  add("seat", 0, sim::BrokerPeer::SeatNoticeText("S01", "seat notice"));
  add("new-day", 0, sim::BrokerPeer::NewTradingDayText("20110308"));
  add("order-row", 1, sim::BrokerPeer::OrderReturnText(account, o, '2'));
  add("trade-row", 3, sim::BrokerPeer::TradeReturnText(account, o, t));
}

tradegate::PushHandler *g_handler = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  if (!tradegate::Pool().Create()) return 1;
  tradegate::TradeGateSession &s = tradegate::Session();
  std::memcpy(s.tradingDate, "20110307", 9);
  std::memcpy(s.exchangeTable[0].code, "SHFE", 5);
  std::memcpy(s.exchangeTable[0].firstSeat, "S01", 4);
  std::memcpy(s.exchangeTable[1].code, "DCE", 4);
  std::memcpy(s.exchangeTable[1].firstSeat, "S02", 4);
  static ReleasingSink sink;
  g_handler = new tradegate::PushHandler(sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const tradegate::BrokerReply reply(text);
  switch (data[0] % 12) {
    case 0: g_handler->HandleMessage(text); break;
    case 1: {
      CNorvOrderField order;
      tradegate::FillOrder(reply, tradegate::OrderSource::QueryRow, &order);
      tradegate::FillOrder(reply, tradegate::OrderSource::InsertAnswer, &order);
      break;
    }
    case 2: {
      CNorvOrderField order;
      tradegate::FillOrder(reply, tradegate::OrderSource::OrderPush, &order);
      tradegate::FillOrder(reply, tradegate::OrderSource::TradePush, &order);
      break;
    }
    case 3: {
      CNorvTradeField trade;
      tradegate::FillTrade(reply, &trade);
      break;
    }
    case 4: {
      CNorvPositionField position;
      tradegate::FillPositionSide(reply, '0', &position);
      tradegate::FillPositionSide(reply, '1', &position);
      break;
    }
    case 5: {
      CNorvContractField contract;
      tradegate::FillContract(reply, &contract);
      break;
    }
    case 6: {
      CNorvTransferBankField bank;
      tradegate::FillBank(reply, &bank);
      break;
    }
    case 7: {
      unsigned char block[tradegate::kQuoteBlockSize];
      tradegate::FillQuoteBlock(reply, block);
      break;
    }
    case 8:
      tradegate::SettlementLine(reply);
      tradegate::FundsReportToday(reply);
      tradegate::FundsReportOtherDay(reply);
      break;
    case 9:
      tradegate::MoneyReportRow(reply);
      tradegate::StatReport(reply);
      break;
    case 10:
      tradegate::TradeReportRow(reply);
      tradegate::TransferHistoryRow(reply);
      break;
    default: {
      char field[32];
      const char *p = text.c_str();
      for (int i = 0; i < 40 && *p; ++i) p = tradegate::NextField(p, field, 1 + (data[0] >> 4));
      break;
    }
  }
  // Held returns go back to the pool, as a session's end does.
  if (data[0] & 0x80) g_handler->Check().ReleaseAll();
  return 0;
}
