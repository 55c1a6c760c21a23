// The simulated broker back office behind the stand-in client library KSInterB2C.
//
// It listens on 127.0.0.1 (port 0 picks a free port; Port() tells which), takes the
// library's connections, answers the trading plug-in's "R|..." request strings from a
// BrokerAccount, pushes order, cancel and trade returns, system messages, seat states and
// connection states, and keeps a log of every request string it received. The log lives
// in memory only, because request strings carry passwords; it is never written anywhere.
//
// Replies are '|' texts with every field closed by '|': field 1 "A", field 2 the station
// code of the request, field 3 the function number, field 4 "Y" or "N"; after "N" field 5
// is the error number and field 6 its text; a request with rows gives their count in
// field 5 and each row comes with one row fetch (function 0). A row's own fields 1..3 are
// the function, the row number and the row count; its data begins at field 4.
//
// Scripting, all thread-safe and callable while clients are connected:
//   account      SetAccount / Edit / Account (a copy)
//   request log  RequestLog / RequestsOf / ClearRequestLog / WaitForRequests, Opens
//   refusals     RefuseNext (an "N" reply), FailNext (a library error code, e.g. -11)
//   timing       SetReplyDelay (by the time source), HoldReplies / ReleaseReplies
//   connection   DropOnNext, DropConnections, SendConnectionState, DisconnectByServer;
//                the library's own reconnection after a loss: SetReconnects,
//                ReconnectAttempts (delays and holds of "6011" apply to it)
//   matching     SetMatchMode (at the market, held), SetBook / Book (the market the orders
//                meet), SetClock (the time of day of order and trade times), FillOrder,
//                CancelOrder
//   pushes       SetPushMode(Manual) queues the pushes the peer makes itself;
//                PendingPushes / ReleasePushes(any order, duplicates allowed); Push (raw),
//                PushSystemMessage, PushSeatNotice, PushNewTradingDay and the text builders;
//                BeginNextTradingDay (the night session of the next day opens)
//   banks        SetTransferOutcome
// A function is named by its number as text ("6021"); "*" stands for every function.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/broker/BrokerAccount.h"

namespace sim {

enum class MatchMode {
  // As an exchange matches: the accepted return, then a trade return for what the
  // contract's book can fill at once; the rest works until the book crosses its price.
  Market,
  Hold,  // the accepted return only; FillOrder / CancelOrder later
};

// The best prices of a contract's market with the volume at each. A price of 0 is no
// price on that side.
struct BrokerBook {
  double last = 0;
  double bid = 0, ask = 0;
  int bidVolume = 0, askVolume = 0;
};

enum class PushMode {
  Auto,    // pushes the peer makes go out at once (after the reply that caused them)
  Manual,  // they wait in PendingPushes until the test releases them
};

// What the library passed to KSI_Open_B2C besides the login text (kept in memory only).
struct OpenRecord {
  std::string brokerId;
  int proxyKind = 0;
  std::string proxyAddress;
  int proxyPort = 0;
  std::string proxyUser, proxyPassword;
  std::string loginText;
};

// Error numbers of the back office's "N" replies.
enum BrokerError {
  kErrAccountUnknown = 1001,
  kErrPasswordWrong = 1002,
  kErrNotLoggedIn = 1003,
  kErrFunctionUnknown = 1004,
  kErrBadRequest = 1005,
  kErrContractUnknown = 2001,
  kErrExchangeUnknown = 2003,
  kErrBadOrder = 2004,
  kErrSeatWrong = 2005,
  kErrPositionShort = 2006,
  kErrFundsShort = 2007,
  kErrOrderUnknown = 3001,
  kErrCancelForm = 3002,
  kErrCancelMismatch = 3003,
  kErrOrderFinal = 3004,
  kErrBankUnknown = 4001,
  kErrBankPassword = 4002,
  kErrBankOperation = 4003,
  kErrSerialUnknown = 4004,
};

// Library result codes the peer itself sends (the library adds its own for its failures).
constexpr int kLibNoMoreRows = -7;

class BrokerPeer {
 public:
  explicit BrokerPeer(BrokerAccount account = BrokerAccount::Generate(1));
  ~BrokerPeer();
  BrokerPeer(const BrokerPeer &) = delete;
  BrokerPeer &operator=(const BrokerPeer &) = delete;

  // Listens on 127.0.0.1:port (0: a free port). False when the port cannot be bound.
  bool Start(uint16_t port = 0);
  // Closes the listener and every connection, releases held replies, joins the threads.
  void Stop();
  uint16_t Port() const { return port_; }

  // ---- Account ----
  BrokerAccount Account() const;
  void SetAccount(const BrokerAccount &account);
  void Edit(const std::function<void(BrokerAccount &)> &change);

  // ---- Request log (memory only) ----
  std::vector<std::string> RequestLog() const;
  // The logged requests whose function field (field 4) is the given number.
  std::vector<std::string> RequestsOf(const std::string &function) const;
  void ClearRequestLog();
  // Waits (on the arrival of requests, up to timeoutMs of real time) until the log holds
  // at least count requests.
  bool WaitForRequests(size_t count, int timeoutMs) const;
  std::vector<OpenRecord> Opens() const;

  // ---- Refusals ----
  // The next `times` requests of the function get "N" with the number and text.
  void RefuseNext(const std::string &function, int errorNumber, const std::string &text, int times = 1);
  // The next `times` requests of the function make the library call return libraryCode
  // (non-zero), whose text KSI_GetErrorMessage_B2C then gives. For "6011" this is the
  // result of KSI_Open_B2C (-11: worth one more attempt).
  void FailNext(const std::string &function, int libraryCode, const std::string &text, int times = 1);

  // ---- Timing ----
  // Replies to the function wait until the time source has moved on by milliseconds
  // (0 removes the delay). The default source is the steady clock; a test passes its own
  // clock (e.g. the platform's GetTickCount64) to move delays with its test clock.
  void SetReplyDelay(const std::string &function, uint32_t milliseconds);
  void SetTimeSource(std::function<uint64_t()> nowMilliseconds);
  // Replies to the function wait until ReleaseReplies (or Stop).
  void HoldReplies(const std::string &function);
  void ReleaseReplies();
  // Replies waiting now, held or delayed (a delayed one counts once its start time is
  // taken, so a test may then move its clock).
  size_t HeldReplies() const;
  bool WaitForHeldReplies(size_t count, int timeoutMs) const;

  // ---- Connection ----
  // The next request of the function closes its connection instead of being answered.
  void DropOnNext(const std::string &function);
  // Closes every connection: the library reports the network broken (state 6).
  void DropConnections();
  // The library reports this state from now on (3..5 connected, 6 broken, other values
  // disconnected by the server).
  void SendConnectionState(int state);
  // Sends the state, then closes every connection.
  void DisconnectByServer(int state = 7);
  size_t ConnectionCount() const;
  // Waits (up to timeoutMs of real time) until exactly count connections are open.
  bool WaitForConnections(size_t count, int timeoutMs) const;
  // After a lost connection the library connects again by itself and sends its login once
  // more (it reports state 6 until the back office has taken it, then 3). Refused
  // reconnections (the library's connect error) leave it broken, and it tries again; the
  // delays and holds of "6011" apply to a reconnection's login as to any login.
  void SetReconnects(bool accepted);
  // Reconnections the library has attempted so far (refused ones included).
  size_t ReconnectAttempts() const;

  // ---- Matching ----
  // How new orders are matched (default Market). In Market mode a limit buy fills only
  // while the ask is at or below its price (a sell while the bid is at or above it), at
  // the better of its price and the ask (bid), for at most the volume shown there; an
  // order at any price (price 0) fills whole at the opposite best price. What is not
  // filled works on and fills, with a pushed trade return, when a later book crosses it.
  void SetMatchMode(MatchMode mode);
  // The market of a contract: matches the working orders of the contract against it
  // (their trade returns are pushed) and is what later orders meet. Its last price, when
  // given, becomes the contract's price. A contract without a book of its own meets one
  // tick either side of its price with kDefaultBookVolume lots on each.
  void SetBook(const std::string &contract, const BrokerBook &book);
  BrokerBook Book(const std::string &contract) const;
  static constexpr int kDefaultBookVolume = 100;
  // The time of day (seconds after midnight) of new order, trade and transfer times and of
  // the logins the next login reports; the default is the system clock in Beijing time
  // (UTC+8). The day of a login is the system clock's, in Beijing time.
  void SetClock(std::function<int()> secondsOfDay);
  // Fills a working order whatever the market; price 0 takes the order's price (or the
  // contract's for an order at any price). Makes a trade return. False when the order
  // cannot trade so.
  bool FillOrder(const std::string &ref, int volume, double price = 0);
  // Cancels a working order at the exchange. Makes a cancel return.
  bool CancelOrder(const std::string &ref);
  // The day of a login: the system clock's calendar day in Beijing time, yyyymmdd.
  static std::string Today();

  // ---- Pushes ----
  void SetPushMode(PushMode mode);
  std::vector<std::string> PendingPushes() const;
  // Sends pending[i] for each i in order (duplicates send twice), then removes every
  // pending push that was named. Indexes out of range are ignored.
  void ReleasePushes(const std::vector<size_t> &order);
  void ReleaseAllPushes();
  // Sends a message as it is to every logged-in connection (never queued).
  void Push(const std::string &message);
  // Appends a message to the pending pushes, whatever the push mode, so that hand-made
  // returns (e.g. from the text builders below) can be ordered among the peer's own.
  void QueuePush(const std::string &message);
  void PushSystemMessage(const std::string &text);
  // A seat's state notice; the plug-in reads "开盘" as open, "收盘" or "暂停" as closed.
  void PushSeatNotice(const std::string &seat, const std::string &notice);
  void PushNewTradingDay(const std::string &date);
  // The night session of the next trading day opens, as at a broker: the trading date
  // becomes the weekday after it (a Friday's night belongs to the Monday), the old day's
  // orders leave the order list (its sessions have closed: none works on), what the
  // positions opened that day counts as held before it, and the new day is announced to
  // every logged-in connection. Logins after it get the new date. The new date.
  std::string BeginNextTradingDay();
  // True when a night session opens after `before` and at or before `now` (seconds since
  // the epoch): 21:00 Beijing time (UTC+8) of a day from Monday to Friday.
  static bool NightSessionOpens(int64_t before, int64_t now);
  // The weekday after a yyyymmdd date (Saturday and Sunday skipped).
  static std::string NextTradingDate(const std::string &date);
  // Number of push frames written so far (to every logged-in connection together).
  size_t PushesSent() const;

  // Text of an order return (digit '2') or cancel return (digit '4') from the order as it
  // is (its traded and remaining volumes are sent as given).
  static std::string OrderReturnText(const std::string &account, const BrokerOrder &order, char digit);
  // Text of a trade return: fill volume and price, the order's remaining volume and state.
  static std::string TradeReturnText(const std::string &account, const BrokerOrder &order,
                                     const BrokerTrade &fill);
  static std::string SystemMessageText(const std::string &account, const std::string &text);
  static std::string SeatNoticeText(const std::string &seat, const std::string &notice);
  static std::string NewTradingDayText(const std::string &date);

  // ---- Banks ----
  // Next transfers and balance queries: answered "处理中" for pollsInProgress polls, then
  // finally successful or failed with resultText in field 14. With finalInFirstAnswer the
  // first answer already carries the final (failed) status.
  // A failed transfer's final status is "处理失败" unless failedStatus gives another text
  // (a bank's own wording, such as "不成功" or "冲正成功" for a reversed transfer); no money
  // moves either way.
  void SetTransferOutcome(int pollsInProgress, bool succeeds, const std::string &resultText,
                          bool finalInFirstAnswer = false, const std::string &failedStatus = std::string());

 private:
  struct Connection;
  struct Outcome;
  struct Script {
    int times = 0;
    int code = 0;
    std::string text;
  };

  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> conn);
  Outcome Handle(Connection &conn, const std::string &request);
  Outcome HandleLocked(Connection &conn, const std::vector<std::string> &f, const std::string &function);
  void WaitBeforeReply(const std::string &function);
  void Deliver(std::vector<std::string> pushes);
  std::vector<std::string> QueueIfManual(std::vector<std::string> pushes);
  void SendToLoggedIn(const std::vector<std::string> &pushes);
  std::vector<std::shared_ptr<Connection>> LiveConnections() const;
  uint64_t Now() const;

  // Handlers (called with mutex_ held).
  Outcome Login(Connection &conn, const std::vector<std::string> &f);
  Outcome OrderInsert(const std::vector<std::string> &f);
  Outcome Cancel(const std::vector<std::string> &f);
  Outcome PasswordChange(const std::vector<std::string> &f, bool fund);
  Outcome BankRequest(const std::vector<std::string> &f);
  Outcome BankPoll(Connection &conn, const std::vector<std::string> &f);
  std::string ApplyFill(BrokerOrder &order, int volume, double price);
  // Fills what the contract's book can of the order; the trade returns go to pushes.
  void MatchAgainstBook(BrokerOrder &order, std::vector<std::string> *pushes);
  BrokerBook &BookOf(const BrokerContract &contract);
  std::string NextTime();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  BrokerAccount account_;
  std::vector<std::string> log_;
  std::vector<OpenRecord> opens_;
  std::map<std::string, Script> refusals_, failures_;
  std::map<std::string, int> drops_;
  std::map<std::string, uint32_t> delays_;
  std::map<std::string, bool> holds_;
  uint64_t releaseGeneration_ = 0;
  size_t heldNow_ = 0;
  std::function<uint64_t()> now_;
  MatchMode matchMode_ = MatchMode::Market;
  std::map<std::string, BrokerBook> books_;
  std::function<int()> clock_;
  PushMode pushMode_ = PushMode::Auto;
  std::vector<std::string> pending_;
  int transferPolls_ = 0;
  bool transferSucceeds_ = true;
  bool transferFinalAtOnce_ = false;
  std::string transferResult_;
  std::string transferFailedStatus_;
  bool reconnectsAccepted_ = true;
  size_t reconnectAttempts_ = 0;
  int nextRef_ = 2001;
  int nextNumber_ = 1;

  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::atomic<size_t> pushesSent_{0};
};

}  // namespace sim
