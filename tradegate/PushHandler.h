// What the push thread does with each pushed message and each connection state.
//
// A push is a '|' text whose field 4 is the push function: "1600" and one digit, 2 or 4
// an order or cancel return, 5 a trade return, 6 a system notice; anything else is
// ignored. Order and trade returns become CNorvOrderField records posted with code 21,
// put in sequence by ReturnOrderCheck; notices become codes 29 and 30; a change of the
// connection state posts code 2. Every record is copied, noted and logged before its
// block is posted.
#pragma once

#include <string_view>

#include "tradegate/BrokerReply.h"
#include "tradegate/ReturnOrderCheck.h"

namespace tradegate {

// Width of push fields that are not record fields.
constexpr size_t kPushFieldWidth = 260;

class PushHandler {
 public:
  explicit PushHandler(PushSink &sink);

  // Handles one pushed message (already logged by the caller).
  void HandleMessage(std::string_view text);
  // The library's connection state: 3 to 5 connected, 6 network broken, any other value
  // disconnected by the server. Only a change is reported.
  void HandleConnectionState(int state);

  ReturnOrderCheck &Check() { return check_; }

 private:
  void HandleOrderReturn(const BrokerReply &push);
  void HandleTradeReturn(const BrokerReply &push);
  void HandleNotice(const BrokerReply &push, std::string_view raw);
  // Posts the record: the block (which gets a copy of it) or 0 when there is none.
  void Forward(const CNorvOrderField &record, void *block);
  // Holds the return back; forwards it when there is no block or no free entry.
  void Hold(const CNorvOrderField &record, void *block);

  PushSink &sink_;
  ReturnOrderCheck check_;
  bool connected_ = true;
};

}  // namespace tradegate
