/*
 * Plays the back office side of the trading protocol on a loopback socket, for tests. One thread
 * accepts connections and each connection gets a thread that reads a frame, lets Handle change the
 * shared account and build an Outcome, waits out scripted delays or holds, sends the reply and
 * then the pushes the request caused. A list is answered with a row count, and the client fetches
 * the rows singly with function "0". The account, scripts, books, request log and connection list
 * share mutex_, which is not recursive: sending and joining happen after it is released, and
 * helpers called under it must not lock it again.
 */
#include "sim/broker/BrokerPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <set>

#include "sim/broker/BrokerWire.h"

namespace sim {

// One client socket with the thread that serves it. The accept loop's list and the serving thread
// both hold a shared_ptr to it. It must stay in that list, or in the vector of whoever joins it,
// until the thread is joined, because destroying a std::thread that is still joinable ends the
// process.
struct BrokerPeer::Connection {
  int fd = -1;
  std::thread thread;
  // Replies come from the connection's own thread, pushes and state frames also from test threads.
  // The lock keeps one frame whole on the stream before the next begins.
  std::mutex writeMutex;
  // Set as the last state change of Serve, under the peer's mutex_. The accept loop then knows
  // that it can join the thread, and LiveConnections leaves the connection out.
  std::atomic<bool> finished{false};
  // Guarded by the peer's mutex_.
  bool loggedIn = false;
  // Rows of the latest list reply that the client has not fetched yet. A new list or a new login
  // discards them.
  std::deque<std::string> rows;

  // The descriptor is closed only here; elsewhere it is merely shut down. So its number cannot be
  // given to a new socket while another thread still holds this connection and may send on it.
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
  bool Send(FrameKind kind, uint32_t sequence, const std::string &body) {
    Frame frame;
    frame.kind = kind;
    frame.sequence = sequence;
    frame.body = body;
    std::lock_guard<std::mutex> lock(writeMutex);
    return SendAll(fd, EncodeFrame(frame));
  }
};

// What handling one request produced. With drop set nothing is answered and the connection ends;
// with a code other than 0 the error text stands in place of a reply.
struct BrokerPeer::Outcome {
  bool drop = false;
  int code = 0;  // library result; 0 means the reply text is the answer
  std::string errorText;
  std::string reply;
  std::vector<std::string> pushes;
  // The key by which WaitBeforeReply looks up delays and holds.
  std::string function;
};

namespace {

std::string OpenCloseText(char code) {
  switch (code) {
    case '0':
      return "开仓";
    case '1':
      return "平仓";
    case '2':
      return "平今";
    default:
      return "";
  }
}

// An unknown operation code comes back unchanged, so it stays visible in the rows.
std::string OperationText(const std::string &op) {
  if (op == "01") return "银行转期货";
  if (op == "02") return "期货转银行";
  if (op == "05") return "查询银行余额";
  return op;
}

// Strict decimal integer (optional sign); false for anything else.
bool ParseInt(const std::string &s, int *out) {
  if (s.empty() || s.size() > 10) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // A sign without a digit is refused: "-" has i = 1 and size 1.
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
  }
  *out = std::atoi(s.c_str());
  return true;
}

bool ParseNumber(const std::string &s, double *out) {
  if (s.empty()) return false;
  char *end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The whole text must be a number: "61000.5" passes, "12x" stops at the x and fails. Infinity,
  // NaN and overflowing texts such as "1e999" are refused, and *out keeps its value on failure.
  if (end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

long DateNumber(const std::string &s) { return std::atol(s.c_str()); }

// Both ends count as inside. An empty or non-numeric date reads as 0, so an empty `from` sets no
// lower bound, while an empty `to` lets no real date through.
bool InRange(const std::string &date, const std::string &from, const std::string &to) {
  long d = DateNumber(date);
  return d >= DateNumber(from) && d <= DateNumber(to);
}

// A field beyond the end reads as empty, so callers can treat missing and empty fields alike. The
// reference points into f or to the static text, so it must not outlive f.
const std::string &Field(const std::vector<std::string> &f, size_t n) {
  static const std::string empty;
  return n < f.size() ? f[n] : empty;
}

// Begins a reply. Field 2 of the request is echoed, and the function number sits in field 3 here
// although requests carry it in field 4. Callers add their own fields from 5 on.
FieldText Head(const std::vector<std::string> &f, const std::string &function, bool ok) {
  FieldText t;
  t.Set(1, std::string("A")).Set(2, Field(f, 2)).Set(3, function).Set(4, std::string(ok ? "Y" : "N"));
  return t;
}

// Keeps the rows for the row fetches that follow and answers with their count.
std::string RowsReply(std::deque<std::string> *pending, const std::vector<std::string> &f, const std::string &function,
                      std::vector<FieldText> list) {
  // Rows left from an earlier query would otherwise be handed out as rows of this one.
  pending->clear();
  for (size_t i = 0; i < list.size(); ++i) {
    // Each row carries its own number and the total: the second of three rows has 2 in field 2 and
    // 3 in field 3. An empty list gives count 0 and leaves nothing to fetch.
    list[i].Set(1, function).Set(2, static_cast<int>(i + 1)).Set(3, static_cast<int>(list.size()));
    pending->push_back(list[i].Text());
  }
  return Head(f, function, true).Set(5, static_cast<int>(list.size())).Text();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Push texts

std::string BrokerPeer::OrderReturnText(const std::string &account, const BrokerOrder &o, char digit) {
  // The digit completes the message number in field 4: '2' makes "16002" for an order that is now
  // queueing, '4' makes "16004" for a cancelled one. The other fields show the order as passed in,
  // so a caller that wants to report different numbers passes a changed copy.
  FieldText t;
  t.Set(1, std::string("P")).Set(4, "1600" + std::string(1, digit)).Set(8, account);
  t.Set(9, o.ref).Set(10, o.exchange).Set(12, o.contract).Set(14, o.letter).Set(15, o.statusText);
  t.Set(16, o.direction).Set(18, o.openClose).Set(19, OpenCloseText(o.openClose)).Set(20, o.hedge);
  t.Set(22, o.volume).Set(23, o.price).Set(24, o.traded).Set(26, o.remaining).Set(27, o.sysNo);
  t.Set(30, o.insertTime).Set(34, o.updateTime).Set(36, o.brokerText).Set(40, std::string());
  t.Set(42, o.brokerNumber);
  return t.Text();
}

// Mixes two sources: volume, price, number and time are those of the single fill, while letter,
// status and remaining are the order's. The order must therefore already include the fill, as
// ApplyFill sees to.
std::string BrokerPeer::TradeReturnText(const std::string &account, const BrokerOrder &o, const BrokerTrade &fill) {
  FieldText t;
  t.Set(1, std::string("P")).Set(4, std::string("16005")).Set(8, account);
  t.Set(9, o.exchange).Set(11, o.ref).Set(12, o.letter).Set(13, o.statusText).Set(14, o.contract);
  t.Set(16, o.direction).Set(18, o.openClose).Set(19, OpenCloseText(o.openClose)).Set(20, o.hedge);
  t.Set(22, fill.volume).Set(23, o.remaining).Set(24, fill.price).Set(28, o.sysNo).Set(29, fill.tradeNo);
  t.Set(31, fill.time).Set(32, o.brokerText).Set(37, o.brokerNumber);
  return t.Text();
}

std::string BrokerPeer::SystemMessageText(const std::string &account, const std::string &text) {
  FieldText t;
  t.Set(1, std::string("P")).Set(4, std::string("16006")).Set(8, account).Set(9, std::string("0")).Set(17, text);
  return t.Text();
}

std::string BrokerPeer::SeatNoticeText(const std::string &seat, const std::string &notice) {
  FieldText t;
  t.Set(1, std::string("P")).Set(4, std::string("16006")).Set(9, std::string("2")).Set(12, seat);
  // The notice is appended behind the finished field text and is not a numbered field itself.
  return t.Text() + notice;
}

std::string BrokerPeer::NewTradingDayText(const std::string &date) {
  FieldText t;
  t.Set(1, std::string("P")).Set(4, std::string("16006")).Set(9, std::string("1"));
  t.Set(12, std::string("SYSTEM")).Set(15, date);
  return t.Text();
}

// ---------------------------------------------------------------------------------------
// Life cycle

BrokerPeer::BrokerPeer(BrokerAccount account) : account_(std::move(account)) {
  // The steady clock keeps reply delays right when the system time is changed. SetTimeSource can
  // replace it.
  now_ = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
}

BrokerPeer::~BrokerPeer() { Stop(); }

bool BrokerPeer::Start(uint16_t port) {
  // A second call while listening changes nothing, even if it names another port.
  if (listenFd_ >= 0) return true;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Listens on the loopback address, so other machines cannot connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  // With port 0 the system picks a free port, so the real number has to be read back from the
  // socket.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Both values must be set before the thread starts, because AcceptLoop reads them. Clearing
  // stopping_ also allows a new Start after Stop.
  listenFd_ = fd;
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void BrokerPeer::Stop() {
  if (listenFd_ < 0) return;
  {
    // The flag changes under the mutex so that a thread about to wait in WaitBeforeReply cannot
    // miss the wake-up and sleep on.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  // Shutting the listener down ends the blocking accept. The descriptor is closed only after the
  // join, so the loop never accepts on a reused number, and no connection can be added once the
  // list is taken over below.
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    all.swap(connections_);
    // Ends the blocking reads, so that the serving threads leave their loops.
    for (auto &c : all) ::shutdown(c->fd, SHUT_RDWR);
    changed_.notify_all();
  }
  for (auto &c : all) {
    // Joined without the mutex: Serve takes it once more at its end, and holding it here would
    // block both sides for good. For the same reason Stop must not run on a serving thread.
    if (c->thread.joinable()) c->thread.join();
  }
}

void BrokerPeer::AcceptLoop() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      // A signal or a client that gave up before it was accepted is no reason to stop listening.
      // Other errors end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Replies and pushes are small frames; without this option the system may hold one back until
    // earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_shared<Connection>();
    conn->fd = fd;
    std::vector<std::shared_ptr<Connection>> finished;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stop may have begun after the accept returned, so the flag is looked at again under the
      // lock before a thread is started.
      if (stopping_) {
        ::shutdown(fd, SHUT_RDWR);
        return;  // conn closes the socket
      }
      // Ended connections are collected only when a new one arrives. Until then they stay in the
      // list with their sockets shut down, which is why counts go through LiveConnections.
      for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->finished) {
          finished.push_back(*it);
          it = connections_.erase(it);
        } else {
          ++it;
        }
      }
      connections_.push_back(conn);
      // The thread object is assigned under the mutex that Serve needs to mark itself finished.
      // Whoever sees finished under the lock therefore also sees the thread to join. The lambda's
      // copy of conn keeps the connection alive while the thread runs.
      conn->thread = std::thread([this, conn] { Serve(conn); });
      changed_.notify_all();
    }
    for (auto &c : finished) {
      if (c->thread.joinable()) c->thread.join();
    }
  }
}

// Runs on the connection's own thread until the client closes, a frame makes no sense, a script
// drops the connection or the peer stops. Requests of one connection are thus answered strictly
// one after another, and a held reply also holds back those behind it.
void BrokerPeer::Serve(std::shared_ptr<Connection> conn) {
  Frame frame;
  while (!stopping_ && ReadFrame(conn->fd, &frame)) {
    if (frame.kind == FrameKind::Close) break;
    Outcome out;
    if (frame.kind == FrameKind::Open || frame.kind == FrameKind::Reopen) {
      FrameReader r(frame.body);
      OpenRecord open;
      int32_t kind = 0, proxyPort = 0;
      // The order of these reads is the layout of the opening frame; both sides have to change
      // together.
      if (!r.Text(&open.brokerId) || !r.Int(&kind) || !r.Text(&open.proxyAddress) || !r.Int(&proxyPort) ||
          !r.Text(&open.proxyUser) || !r.Text(&open.proxyPassword) || !r.Text(&open.loginText)) {
        break;  // not our library speaking
      }
      open.proxyKind = kind;
      open.proxyPort = proxyPort;
      bool refused = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // A reopening is counted whether or not it is accepted, and it does not enter opens_,
        // which lists first openings.
        if (frame.kind == FrameKind::Reopen) {
          ++reconnectAttempts_;
          refused = !reconnectsAccepted_;
          changed_.notify_all();
        } else {
          opens_.push_back(open);
        }
      }
      // A refused reopening gets a library error without passing through Handle, so its login text
      // is not logged and uses up no script. The connection stays up for another try.
      if (refused) {
        out.code = -1;
        out.errorText = "无法连接交易服务器";
        out.function = "6011";
      } else {
        // The login text inside the opening frame is treated like any other request: it is logged
        // and can be dropped, failed or refused.
        out = Handle(*conn, open.loginText);
      }
    } else if (frame.kind == FrameKind::Request) {
      FrameReader r(frame.body);
      std::string text;
      if (!r.Text(&text)) break;
      out = Handle(*conn, text);
    } else {
      break;  // a frame kind only the peer sends
    }
    if (out.drop) break;
    // The account has already changed at this point. A test that holds a reply can thus see the
    // effect of the request before the client learns of it.
    WaitBeforeReply(out.function);
    if (stopping_) break;
    // Pushes the reply caused: queued for the test before the reply goes out (so that a
    // test sees them once it has the reply), or sent right after it.
    std::vector<std::string> after = QueueIfManual(std::move(out.pushes));
    FrameWriter w;
    // The client reads code, error text and reply in this order. The sequence number sent back
    // ties the reply to its request.
    w.Int(out.code).Text(out.errorText).Text(out.reply);
    if (!conn->Send(FrameKind::Reply, frame.sequence, w.Body())) break;
    // Pushes reach all logged-in connections, not just the one that asked. They follow the reply,
    // so a client knows its new order's reference before the first return about it.
    SendToLoggedIn(after);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Done under the lock so that a push being prepared no longer picks this connection. The
  // notification wakes WaitForConnections.
  conn->loggedIn = false;
  conn->rows.clear();
  conn->finished = true;
  ::shutdown(conn->fd, SHUT_RDWR);
  changed_.notify_all();
}

uint64_t BrokerPeer::Now() const { return now_(); }

// Blocks the serving thread for the scripted delay first and then for a hold, if either is set.
// Stopping the peer ends both.
void BrokerPeer::WaitBeforeReply(const std::string &function) {
  std::unique_lock<std::mutex> lock(mutex_);
  uint32_t delay = 0;
  if (auto it = delays_.find(function); it != delays_.end()) delay = it->second;
  // The entry for "*" counts only when the function has no delay of its own; a stored delay is
  // never 0, because SetReplyDelay removes the entry then.
  if (auto it = delays_.find("*"); delay == 0 && it != delays_.end()) delay = it->second;
  if (delay > 0) {
    uint64_t start = Now();
    ++heldNow_;
    changed_.notify_all();
    // Waits in steps of a millisecond because the time may come from a test's clock, whose advance
    // notifies nobody. The wait also frees the mutex for other threads.
    while (!stopping_ && Now() - start < delay) {
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    --heldNow_;
  }
  if (holds_.count(function) != 0 || holds_.count("*") != 0) {
    // The wait ends when the generation changes, not when the hold is gone. So a reply is let go
    // even if the test sets a new hold right after ReleaseReplies.
    uint64_t generation = releaseGeneration_;
    ++heldNow_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || releaseGeneration_ != generation; });
    --heldNow_;
  }
}

// ---------------------------------------------------------------------------------------
// Pushes

std::vector<std::shared_ptr<BrokerPeer::Connection>> BrokerPeer::LiveConnections() const {
  // The caller holds mutex_. The returned pointers keep the sockets open after it is released.
  std::vector<std::shared_ptr<Connection>> out;
  for (const auto &c : connections_) {
    if (!c->finished) out.push_back(c);
  }
  return out;
}

// Returns the pushes the caller still has to send. In manual mode they go to the pending list and
// the result is empty, so callers can pass it to SendToLoggedIn in either case.
std::vector<std::string> BrokerPeer::QueueIfManual(std::vector<std::string> pushes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pushMode_ != PushMode::Manual) return pushes;
  for (auto &p : pushes) pending_.push_back(std::move(p));
  changed_.notify_all();
  return {};
}

void BrokerPeer::Deliver(std::vector<std::string> pushes) { SendToLoggedIn(QueueIfManual(std::move(pushes))); }

void BrokerPeer::SendToLoggedIn(const std::vector<std::string> &pushes) {
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The targets are picked under the lock and served without it, because a send can block when a
    // client does not read, and that must not stop the whole peer.
    for (auto &c : LiveConnections()) {
      if (c->loggedIn) targets.push_back(c);
    }
  }
  for (auto &c : targets) {
    for (const std::string &p : pushes) {
      // Pushes answer no request and carry sequence 0. After a failed send the rest is skipped for
      // this connection only. The counter counts per connection: two pushes to two clients add 4.
      if (!c->Send(FrameKind::Push, 0, FrameWriter().Text(p).Body())) break;
      ++pushesSent_;
    }
  }
}

void BrokerPeer::SetPushMode(PushMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pushes already pending stay there when the mode changes; they still need a release.
  pushMode_ = mode;
}

std::vector<std::string> BrokerPeer::PendingPushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_;
}

// The numbers are positions in PendingPushes. They are sent in the order given, a repeated one is
// sent again and one out of range is ignored: with a, b, c pending, {2, 0, 2} sends c, a, c and
// leaves b.
void BrokerPeer::ReleasePushes(const std::vector<size_t> &order) {
  std::vector<std::string> send;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<size_t> named;
    for (size_t i : order) {
      if (i < pending_.size()) {
        send.push_back(pending_[i]);
        named.insert(i);
      }
    }
    std::vector<std::string> rest;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (named.count(i) == 0) rest.push_back(pending_[i]);
    }
    pending_.swap(rest);
  }
  SendToLoggedIn(send);
}

void BrokerPeer::ReleaseAllPushes() {
  std::vector<std::string> send;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    send.swap(pending_);
  }
  SendToLoggedIn(send);
}

// Goes out at once, even in manual mode. QueuePush is the counterpart that waits for a release in
// either mode.
void BrokerPeer::Push(const std::string &message) { SendToLoggedIn({message}); }

void BrokerPeer::QueuePush(const std::string &message) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(message);
  changed_.notify_all();
}

void BrokerPeer::PushSystemMessage(const std::string &text) {
  std::string account;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied under the lock, which must be free again before Push, since SendToLoggedIn takes it.
    account = account_.account;
  }
  Push(SystemMessageText(account, text));
}

void BrokerPeer::PushSeatNotice(const std::string &seat, const std::string &notice) {
  Push(SeatNoticeText(seat, notice));
}

void BrokerPeer::PushNewTradingDay(const std::string &date) { Push(NewTradingDayText(date)); }

// Goes forward day by day past Saturday and Sunday; holidays are not known here. "20110307", a
// Monday, gives "20110308", and Friday "20110311" gives "20110314".
std::string BrokerPeer::NextTradingDate(const std::string &date) {
  const long n = std::atol(date.c_str());
  struct tm day {};
  day.tm_year = static_cast<int>(n / 10000) - 1900;
  day.tm_mon = static_cast<int>(n / 100 % 100) - 1;
  day.tm_mday = static_cast<int>(n % 100);
  // Noon in UTC with steps of 24 hours lands on the next date each time, whatever the machine's
  // time zone.
  day.tm_hour = 12;
  time_t t = timegm(&day);
  do {
    t += 24 * 3600;
    gmtime_r(&t, &day);
  } while (day.tm_wday == 0 || day.tm_wday == 6);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return buf;
}

// Tells whether a 21:00 Beijing opening on a Monday to Friday lies after `before` and not after
// `now`, both in seconds of Unix time. From Friday 20:59 to 21:00 it is true; from Friday 21:00 to
// Monday 20:59 only the weekend's openings lie between, so it is false.
bool BrokerPeer::NightSessionOpens(int64_t before, int64_t now) {
  if (now <= before) return false;
  constexpr int64_t kDay = 24 * 3600, kBeijing = 8 * 3600, kOpen = 21 * 3600;
  // The openings at or before `now`, latest first, until one falls at or before `before`.
  int64_t open = (now + kBeijing) / kDay * kDay + kOpen - kBeijing;
  // At 20:00 Beijing time today's opening is still an hour ahead, so the latest one is
  // yesterday's.
  if (open > now) open -= kDay;
  // Among three openings in a row at least one is on a weekday, so the limit of eight keeps a long
  // gap from looping on without changing the result.
  for (int days = 0; open > before && days < 8; open -= kDay, ++days) {
    // Adding the eight hours makes gmtime_r give the Beijing weekday.
    const time_t at = static_cast<time_t>(open + kBeijing);
    struct tm day {};
    gmtime_r(&at, &day);
    if (day.tm_wday >= 1 && day.tm_wday <= 5) return true;
  }
  return false;
}

// Moves the account to the next trading date and then tells the clients, past the pending list
// even in manual mode.
std::string BrokerPeer::BeginNextTradingDay() {
  std::string date;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    account_.tradingDate = NextTradingDate(account_.tradingDate);
    date = account_.tradingDate;
    // The day's orders vanish without cancel returns. Trades stay, because the query for today's
    // trades filters by the trading date.
    account_.orders.clear();
    for (BrokerPosition &p : account_.positions) {
      // The volumes stay and only today's share becomes 0: a long position of 10 with 4 from today
      // is then 10 held from before. The lot lists describe the same lots and must be emptied with
      // it.
      p.longToday = p.shortToday = 0;
      p.longLots.clear();
      p.shortLots.clear();
    }
  }
  PushNewTradingDay(date);
  return date;
}

size_t BrokerPeer::PushesSent() const { return pushesSent_; }

// ---------------------------------------------------------------------------------------
// Scripting

BrokerAccount BrokerPeer::Account() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return account_;
}

void BrokerPeer::SetAccount(const BrokerAccount &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Connections stay logged in, but their next request is checked against the new account number
  // and passwords.
  account_ = account;
}

void BrokerPeer::Edit(const std::function<void(BrokerAccount &)> &change) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The change runs under mutex_, so it must not call methods of this peer that lock.
  change(account_);
}

std::vector<std::string> BrokerPeer::RequestLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<std::string> BrokerPeer::RequestsOf(const std::string &function) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string &r : log_) {
    // Logins that came inside an opening frame are in the log too, under "6011".
    if (Field(SplitFields(r), 4) == function) out.push_back(r);
  }
  return out;
}

void BrokerPeer::ClearRequestLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  opens_.clear();
}

bool BrokerPeer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts requests since the log was last cleared. A request is logged before it is handled, so
  // its reply may still be outstanding when this returns.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

std::vector<OpenRecord> BrokerPeer::Opens() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opens_;
}

void BrokerPeer::RefuseNext(const std::string &function, int errorNumber, const std::string &text, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A refusal is a regular reply with "N", an error number and a text, so the client sees it as an
  // answer of the back office. A new call replaces what is left of an earlier script for the same
  // function; "*" stands for any function.
  refusals_[function] = Script{times, errorNumber, text};
}

void BrokerPeer::FailNext(const std::string &function, int libraryCode, const std::string &text, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unlike a refusal this gives no reply text at all: the client gets the library's result code
  // and error text.
  failures_[function] = Script{times, libraryCode, text};
}

void BrokerPeer::SetReplyDelay(const std::string &function, uint32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (milliseconds == 0) {
    delays_.erase(function);
  } else {
    delays_[function] = milliseconds;
  }
}

void BrokerPeer::SetTimeSource(std::function<uint64_t()> nowMilliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // WaitBeforeReply calls the source under mutex_, so it must not call back into the peer. Set it
  // before a delay begins, since a reply already waiting compares its start time with the new
  // source. An empty function keeps the present source.
  if (nowMilliseconds) now_ = std::move(nowMilliseconds);
  changed_.notify_all();
}

void BrokerPeer::HoldReplies(const std::string &function) {
  std::lock_guard<std::mutex> lock(mutex_);
  holds_[function] = true;
}

void BrokerPeer::ReleaseReplies() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ends the holds for later replies as well. Replies that wait for a delay are not let go by
  // this.
  holds_.clear();
  ++releaseGeneration_;
  changed_.notify_all();
}

size_t BrokerPeer::HeldReplies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Includes replies that are still waiting out a delay.
  return heldNow_;
}

bool BrokerPeer::WaitForHeldReplies(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return heldNow_ >= count; });
}

void BrokerPeer::DropOnNext(const std::string &function) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Calls add up: two calls drop two requests.
  ++drops_[function];
}

void BrokerPeer::DropConnections() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only shuts the sockets down; each serving thread then finds its read failing and cleans up by
  // itself.
  for (auto &c : connections_) ::shutdown(c->fd, SHUT_RDWR);
}

void BrokerPeer::SendConnectionState(int state) {
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    targets = LiveConnections();
  }
  for (auto &c : targets) c->Send(FrameKind::State, 0, FrameWriter().Int(state).Body());
}

void BrokerPeer::DisconnectByServer(int state) {
  // The state frame has to go first, since nothing can be sent after the shutdown. TCP still
  // delivers what was written before it.
  SendConnectionState(state);
  DropConnections();
}

void BrokerPeer::SetReconnects(bool accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  reconnectsAccepted_ = accepted;
}

size_t BrokerPeer::ReconnectAttempts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reconnectAttempts_;
}

size_t BrokerPeer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return LiveConnections().size();
}

bool BrokerPeer::WaitForConnections(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for the exact number, so it can also wait for connections to end, down to 0.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return LiveConnections().size() == count; });
}

void BrokerPeer::SetMatchMode(MatchMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  matchMode_ = mode;
}

void BrokerPeer::SetBook(const std::string &contract, const BrokerBook &book) {
  std::vector<std::string> pushes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    books_[contract] = book;
    // A book without a last price leaves the contract's price as it is.
    if (book.last > 0) {
      for (BrokerContract &c : account_.contracts) {
        if (c.code == contract) c.price = book.last;
      }
    }
    if (matchMode_ == MatchMode::Market) {
      // Working orders meet the new market in the order they came.
      for (BrokerOrder &o : account_.orders) {
        // Each order takes its lots out of the book just stored, so an earlier order can leave
        // nothing for a later one at the same price.
        if (o.contract == contract && (o.letter == 'a' || o.letter == 'p')) MatchAgainstBook(o, &pushes);
      }
    }
  }
  // Sent after the lock is released, because Deliver takes it.
  if (!pushes.empty()) Deliver(std::move(pushes));
}

BrokerBook BrokerPeer::Book(const std::string &contract) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = books_.find(contract); it != books_.end()) return it->second;
  const BrokerContract *c = account_.FindContract("", contract);
  if (c == nullptr) return BrokerBook{};
  // Without a book of its own, a contract shows one tick to each side of its last price. This copy
  // is not stored, so just looking does not fix the book.
  return BrokerBook{c->price, c->price - c->tick, c->price + c->tick, kDefaultBookVolume, kDefaultBookVolume};
}

// Stores the default book on first use, unlike Book, so that the lots matching takes stay taken.
// From then on the book changes only through matching and SetBook, not with the contract's price.
BrokerBook &BrokerPeer::BookOf(const BrokerContract &c) {
  auto it = books_.find(c.code);
  if (it == books_.end()) {
    it = books_.emplace(c.code, BrokerBook{c.price, c.price - c.tick, c.price + c.tick, kDefaultBookVolume,
                                           kDefaultBookVolume}).first;
  }
  return it->second;
}

// Fills an order as far as the opposite side allows, in at most one trade. The caller holds mutex_
// and gets the trade return added to its pushes.
void BrokerPeer::MatchAgainstBook(BrokerOrder &o, std::vector<std::string> *pushes) {
  const BrokerContract *c = account_.FindContract(o.exchange, o.contract);
  if (c == nullptr || o.remaining <= 0) return;
  BrokerBook &book = BookOf(*c);
  const bool buy = o.direction == '0';
  const double opposite = buy ? book.ask : book.bid;
  int &shown = buy ? book.askVolume : book.bidVolume;
  // Without an opposite price nothing fills, not even an order at any price.
  if (opposite <= 0) return;
  int volume = 0;
  if (o.price <= 0) {
    volume = o.remaining;  // at any price: the whole order at the opposite best
  } else {
    // Half a tick of room for prices that came through decimal text.
    const double slack = c->tick / 2;
    // With a tick of 10, a buy at 61,000 meets an ask of up to 61,005, so the next real price,
    // 61,010, does not match.
    const bool crosses = buy ? opposite <= o.price + slack : opposite >= o.price - slack;
    if (!crosses) return;
    // An order for 5 against 3 shown fills 3 and keeps working with 2; the shown volume is then 0
    // and the next priced order gets nothing.
    volume = std::min(o.remaining, shown);
  }
  if (volume <= 0) return;
  // An order at any price may take more than is shown, so the rest is kept from going below 0.
  shown = std::max(0, shown - volume);
  // The trade is made at the book's price, which may be better than the order's limit.
  pushes->push_back(ApplyFill(o, volume, opposite));
}

void BrokerPeer::SetClock(std::function<int()> secondsOfDay) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Called with mutex_ held, so the clock must not use the peer. An empty function brings back the
  // system clock.
  clock_ = std::move(secondsOfDay);
}

void BrokerPeer::SetTransferOutcome(int pollsInProgress, bool succeeds, const std::string &resultText,
                                    bool finalInFirstAnswer, const std::string &failedStatus) {
  std::lock_guard<std::mutex> lock(mutex_);
  transferFailedStatus_ = failedStatus;
  // The number of polls and the success flag are copied into a transfer when it is requested. The
  // result text and the failed status are read when it ends, so changing them also affects a
  // transfer still running. A negative number of polls counts as 0.
  transferPolls_ = std::max(0, pollsInProgress);
  transferSucceeds_ = succeeds;
  transferResult_ = resultText;
  transferFinalAtOnce_ = finalInFirstAnswer;
}

bool BrokerPeer::FillOrder(const std::string &ref, int volume, double price) {
  std::string push;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    BrokerOrder *o = account_.FindOrder(ref);
    // Lots outside 1 to the remaining volume are refused, which ApplyFill relies on. A price of 0
    // or less is allowed and makes ApplyFill choose one.
    if (o == nullptr || !OrderWorking(o->letter) || volume <= 0 || volume > o->remaining) return false;
    push = ApplyFill(*o, volume, price);
  }
  Deliver({push});
  return true;
}

bool BrokerPeer::CancelOrder(const std::string &ref) {
  std::string push;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    BrokerOrder *o = account_.FindOrder(ref);
    if (o == nullptr || !OrderWorking(o->letter)) return false;
    // Only the copy below has its traded lots set to 0; the stored order keeps them for the order
    // query.
    o->letter = 'd';
    o->statusText = OrderStateText('d');
    o->updateTime = NextTime();
    BrokerOrder copy = *o;
    copy.traded = 0;  // a cancel return reports what was cancelled: remaining, nothing traded
    push = OrderReturnText(account_.account, copy, '4');
  }
  Deliver({push});
  return true;
}

// ---------------------------------------------------------------------------------------
// Requests

std::string BrokerPeer::NextTime() {
  int seconds = 0;
  if (clock_) {
    seconds = clock_();
  } else {
    // Beijing time of the system clock, the time the markets keep.
    const int64_t utc = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    // The remainder wraps past midnight: 16:30 UTC is 24:30 in Beijing and becomes 00:30:00.
    seconds = static_cast<int>((utc + 8 * 3600) % 86400);
  }
  // Brings any clock value into one day, negative ones too: -10 becomes 86390, which is 23:59:50.
  seconds = (seconds % 86400 + 86400) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// The Beijing calendar date of the system clock. It follows neither SetClock nor the trading date;
// it serves the login record.
std::string BrokerPeer::Today() {
  const time_t beijing = std::time(nullptr) + 8 * 3600;
  struct tm day {};
  gmtime_r(&beijing, &day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return buf;
}

BrokerPeer::Outcome BrokerPeer::Handle(Connection &conn, const std::string &request) {
  std::vector<std::string> f = SplitFields(request);
  std::string function = Field(f, 4);
  // Held until the outcome is ready, so a request sees and changes the account as one step. Login,
  // OrderInsert and the other handlers below rely on it and do not lock.
  std::lock_guard<std::mutex> lock(mutex_);
  // Logged before the scripts are looked at, so dropped and refused requests show up in the log as
  // well.
  log_.push_back(request);
  changed_.notify_all();
  Outcome out;
  out.function = function;
  // Scripts apply in the order drop, failure, refusal, and for each the function's own entry goes
  // before "*". A request uses up at most one, and a scripted request never reaches the account.
  // Row fetches are requests too, so "*" also hits function "0".
  for (const std::string &key : {function, std::string("*")}) {
    auto it = drops_.find(key);
    if (it != drops_.end() && it->second > 0) {
      if (--it->second == 0) drops_.erase(it);
      out.drop = true;
      return out;
    }
  }
  for (const std::string &key : {function, std::string("*")}) {
    auto it = failures_.find(key);
    if (it != failures_.end() && it->second.times > 0) {
      out.code = it->second.code;
      out.errorText = it->second.text;
      if (--it->second.times == 0) failures_.erase(it);
      return out;
    }
  }
  for (const std::string &key : {function, std::string("*")}) {
    auto it = refusals_.find(key);
    if (it != refusals_.end() && it->second.times > 0) {
      out.reply = Head(f, function, false).Set(5, it->second.code).Set(6, it->second.text).Text();
      if (--it->second.times == 0) refusals_.erase(it);
      return out;
    }
  }
  Outcome handled = HandleLocked(conn, f, function);
  // The handlers build outcomes of their own without this, and the delay lookup needs it.
  handled.function = function;
  return handled;
}

BrokerPeer::Outcome BrokerPeer::HandleLocked(Connection &conn, const std::vector<std::string> &f,
                                             const std::string &function) {
  Outcome out;
  auto refuse = [&](int number, const std::string &text) {
    out.reply = Head(f, function, false).Set(5, number).Set(6, text).Text();
    return out;
  };
  // Replies with rows: the count now, each row on its own fetch.
  auto rows = [&](std::vector<FieldText> list) {
    out.reply = RowsReply(&conn.rows, f, function, std::move(list));
    return out;
  };
  const BrokerAccount &a = account_;

  // Function, account and password lie in fields 4, 7 and 8, so at least nine fields counted from
  // 0 are needed. Cancel also relies on the text not being empty.
  if (f.size() < 9 || Field(f, 1) != "R") return refuse(kErrBadRequest, "请求格式不正确");
  if (function == "6011") return Login(conn, f);
  if (!conn.loggedIn) return refuse(kErrNotLoggedIn, "尚未登录");
  if (Field(f, 7) != a.account) return refuse(kErrAccountUnknown, "客户号不存在");
  // Bank requests and the change of the fund password are checked against the fund password; the
  // others, including row fetches and transfer queries, against the trading password.
  bool fundPassword = function == "6041" || function == "6024";
  if (Field(f, 8) != (fundPassword ? a.fundPassword : a.password)) {
    return refuse(kErrPasswordWrong, fundPassword ? "资金密码不正确" : "密码不正确");
  }

  if (function == "0") {
    // The end of the rows is a library code and not a refusal. An empty list gives it on the first
    // fetch.
    if (conn.rows.empty()) {
      out.code = kLibNoMoreRows;
      out.errorText = "没有更多数据";
      return out;
    }
    out.reply = conn.rows.front();
    conn.rows.pop_front();
    return out;
  }
  if (function == "6072") {
    std::vector<FieldText> list;
    for (const std::string &line : a.Statement()) list.push_back(FieldText().Set(4, line));
    return rows(list);
  }
  if (function == "6071") {
    out.reply = Head(f, function, true).Text();
    return out;
  }
  if (function == "6018") {
    std::vector<FieldText> list;
    for (const BrokerContract &c : a.contracts) {
      list.push_back(FieldText().Set(4, c.exchange).Set(6, c.code).Set(7, c.name).Set(8, c.multiplier).Set(16, c.tick, 4));
    }
    return rows(list);
  }
  if (function == "6040") {
    const BrokerExchange *e = a.FindExchange(Field(f, 9));
    if (e == nullptr) return refuse(kErrExchangeUnknown, "交易所代码不存在");
    // The exchange's own seat first, then a second seat the client does not use.
    return rows({FieldText().Set(4, e->code).Set(6, e->secondSeat).Set(8, e->firstSeat),
                 FieldText().Set(4, e->code).Set(6, e->secondSeat + "B").Set(8, "X" + e->firstSeat)});
  }
  if (function == "6044" || function == "6068") {
    const BrokerContract *c = a.FindContract(Field(f, 10), Field(f, 9));
    if (c == nullptr) return refuse(kErrContractUnknown, "合约代码不存在");
    if (function == "6044") {
      double price = 0;
      // A missing or unusable price means the contract's last price.
      if (!ParseNumber(Field(f, 11), &price) || price <= 0) price = c->price;
      double perLot = price * c->multiplier * 0.1;
      // Whole lots whose margin fits the available funds, from 0 to 10000: 200,000 available at
      // 61,000 and multiplier 10 needs 61,000 a lot and gives 3. The fee and the funds of working
      // orders are not part of this figure, though OrderInsert counts them.
      int max = perLot > 0 ? static_cast<int>(std::min(10000.0, std::max(0.0, std::floor(a.funds.available / perLot)))) : 0;
      out.reply = Head(f, function, true).Set(5, max).Text();
      return out;
    }
    const BrokerExchange *e = a.FindExchange(c->exchange);
    // An empty seat is accepted, as in OrderInsert; a given one must be the exchange's first seat.
    if (!Field(f, 14).empty() && e != nullptr && Field(f, 14) != e->firstSeat) {
      return refuse(kErrSeatWrong, "席位号不正确");
    }
    char hedge = Field(f, 13).empty() ? '0' : Field(f, 13)[0];
    bool sell = Field(f, 12) == "1";  // selling closes the long side
    std::vector<FieldText> list;
    for (const BrokerPosition &p : a.positions) {
      if (p.contract != c->code || p.hedge != hedge) continue;
      list.push_back(FieldText().Set(4, p.exchange).Set(6, p.contract).Set(7, sell ? p.longVolume : p.shortVolume)
                         .Set(8, sell ? p.longToday : p.shortToday));
    }
    return rows(list);
  }
  if (function == "6012") {
    const BrokerFunds &m = a.funds;
    FieldText t = Head(f, function, true);
    t.Set(6, m.previousBalance).Set(7, m.frozenBuy).Set(8, m.frozenSell).Set(9, m.marginBuy).Set(10, m.marginSell);
    t.Set(13, m.available).Set(14, m.equity).Set(15, m.risk, 4).Set(17, m.fee).Set(18, m.positionProfit);
    t.Set(19, m.closeProfit).Set(22, m.depositWithdraw).Set(25, m.totalMargin);
    out.reply = t.Text();
    return out;
  }
  // Reports the same funds as 6012 but under other field numbers: the risk is field 12 here and 15
  // there, the available funds 11 and 13.
  if (function == "6032") {
    const BrokerFunds &m = a.funds;
    FieldText t = Head(f, function, true);
    t.Set(5, m.previousBalance).Set(6, m.closeProfit).Set(7, m.fee).Set(9, m.totalMargin).Set(10, m.positionProfit);
    t.Set(11, m.available).Set(12, m.risk, 4).Set(13, m.equity);
    out.reply = t.Text();
    return out;
  }
  if (function == "6014") {
    std::vector<FieldText> list;
    for (const BrokerPosition &p : a.positions) {
      list.push_back(FieldText().Set(4, p.exchange).Set(5, a.account).Set(6, p.contract).Set(7, p.hedge)
                         .Set(8, p.longVolume).Set(9, p.longToday).Set(10, p.shortVolume).Set(11, p.shortToday)
                         .Set(23, p.positionAverage, 4).Set(24, p.openAverage, 4));
    }
    return rows(list);
  }
  if (function == "6013") {
    std::vector<FieldText> list;
    for (const BrokerTrade &t : a.trades) {
      // The trading date decides, so the list becomes empty once BeginNextTradingDay has moved it
      // on.
      if (t.date != a.tradingDate) continue;
      list.push_back(FieldText().Set(4, t.exchange).Set(6, t.ref).Set(7, t.contract).Set(9, t.direction)
                         .Set(11, t.openClose).Set(12, OpenCloseText(t.openClose)).Set(13, t.hedge).Set(15, t.volume)
                         .Set(16, t.price).Set(19, t.sysNo).Set(20, t.tradeNo).Set(22, t.time));
    }
    return rows(list);
  }
  // Trades of a date range, with words for direction and hedge where 6013 sends codes. The trade
  // number is field 19 here but 20 in 6013.
  if (function == "6053") {
    std::vector<FieldText> list;
    for (const BrokerTrade &t : a.trades) {
      if (!InRange(t.date, Field(f, 9), Field(f, 10))) continue;
      list.push_back(FieldText().Set(4, t.exchange).Set(7, t.contract)
                         .Set(10, std::string(t.direction == '0' ? "买" : "卖")).Set(12, OpenCloseText(t.openClose))
                         .Set(14, std::string(t.hedge == '0' ? "投机" : "保值")).Set(15, t.volume).Set(16, t.price)
                         .Set(19, t.tradeNo).Set(20, t.date).Set(21, t.fee).Set(24, t.time));
    }
    return rows(list);
  }
  if (function == "6019") {
    std::vector<FieldText> list;
    for (const BrokerOrder &o : a.orders) {
      list.push_back(FieldText().Set(4, o.exchange).Set(6, o.ref).Set(7, o.contract).Set(9, o.letter)
                         .Set(10, o.statusText).Set(11, o.direction).Set(13, o.openClose)
                         .Set(14, OpenCloseText(o.openClose)).Set(15, o.hedge).Set(17, o.volume).Set(18, o.price)
                         .Set(19, o.traded).Set(21, o.remaining).Set(22, o.sysNo).Set(25, o.insertTime)
                         .Set(29, o.updateTime).Set(31, o.brokerText).Set(36, o.brokerNumber));
    }
    return rows(list);
  }
  if (function == "6016") {
    std::vector<FieldText> list;
    for (const BrokerMoneyMove &m : a.moneyMoves) {
      if (!InRange(m.date, Field(f, 9), Field(f, 10))) continue;
      list.push_back(FieldText().Set(4, m.date).Set(5, m.serial).Set(6, m.out).Set(7, m.in).Set(8, m.memo)
                         .Set(10, m.currency).Set(13, m.bank));
    }
    return rows(list);
  }
  if (function == "6015") {
    out.reply = Head(f, function, true).Set(5, a.statFee).Set(8, a.statProfit).Set(9, a.statTurnover).Text();
    return out;
  }
  if (function == "6017") {
    // Exchange first, then contract code; 6044 and 6068 have these two the other way round.
    const BrokerContract *c = a.FindContract(Field(f, 9), Field(f, 10));
    if (c == nullptr) return refuse(kErrContractUnknown, "合约代码不存在");
    // Every number field of the quote holds its own value, so a field read from the
    // wrong place shows.
    FieldText t = Head(f, function, true);
    t.Set(7, c->code);
    // With a price of 61,000 and a tick of 10, field 9 holds 61,000, field 12 holds 61,030 and
    // field 44 holds 61,350.
    for (size_t k = 9; k <= 44; ++k) t.Set(k, c->price + static_cast<double>(k - 9) * c->tick, 2);
    out.reply = t.Text();
    return out;
  }
  if (function == "6021") return OrderInsert(f);
  if (function == "6022") return Cancel(f);
  if (function == "6023") return PasswordChange(f, false);
  if (function == "6024") return PasswordChange(f, true);
  if (function == "6042") {
    std::vector<FieldText> list;
    for (const BrokerBank &b : a.banks) list.push_back(FieldText().Set(5, b.id).Set(6, b.name).Set(7, b.account));
    return rows(list);
  }
  if (function == "6041") return BankRequest(f);
  if (function == "6043") {
    // One function serves two uses: with a serial number it polls that transfer, without one it
    // lists the transfers of a date range.
    if (!Field(f, 9).empty()) return BankPoll(conn, f);
    std::vector<FieldText> list;
    for (const BrokerTransfer &t : a.transfers) {
      if (!InRange(t.date, Field(f, 10), Field(f, 11))) continue;
      list.push_back(FieldText().Set(4, t.serial).Set(5, t.bankId).Set(6, t.bankName).Set(7, t.bankAccount)
                         .Set(9, t.date).Set(10, t.time).Set(11, OperationText(t.operation))
                         .Set(12, t.operation == "05" ? t.balance : t.amount).Set(13, t.status).Set(14, t.result));
    }
    return rows(list);
  }
  return refuse(kErrFunctionUnknown, "不支持的功能号");
}

// Opens the session of this connection. A refused login leaves the connection's state as it was.
BrokerPeer::Outcome BrokerPeer::Login(Connection &conn, const std::vector<std::string> &f) {
  Outcome out;
  const BrokerAccount &a = account_;
  if (Field(f, 7) != a.account) {
    out.reply = Head(f, "6011", false).Set(5, static_cast<int>(kErrAccountUnknown)).Set(6, std::string("客户号不存在")).Text();
    return out;
  }
  if (Field(f, 8) != a.password) {
    out.reply = Head(f, "6011", false).Set(5, static_cast<int>(kErrPasswordWrong)).Set(6, std::string("密码不正确")).Text();
    return out;
  }
  conn.loggedIn = true;
  conn.rows.clear();
  const BrokerLoginInfo &l = a.login;
  FieldText t = Head(f, "6011", true);
  // The previous login's data must be read here, before it is overwritten below: l and record are
  // the same object.
  t.Set(5, l.customerName).Set(6, l.risk).Set(7, l.marginCall).Set(8, l.riskState).Set(9, a.tradingDate);
  t.Set(10, l.lastAddress).Set(11, l.lastDate).Set(12, l.lastTime).Set(13, l.loginWay).Set(14, l.status14);
  t.Set(15, l.status15).Set(19, a.cancelFormVersion).Set(25, l.online).Set(30, l.status30);
  out.reply = t.Text();
  // This login is the last one that the next login reports: the address the client names,
  // the day and time it came, by the trading client ('3' 网上交易).
  BrokerLoginInfo &record = account_.login;
  if (!Field(f, 9).empty()) record.lastAddress = Field(f, 9);
  record.lastDate = Today();
  record.lastTime = NextTime();
  record.loginWay = "3";
  return out;
}

// Checks an order, stores it and prepares its returns. The checks run from exchange to funds and
// the first that fails decides the error number; nothing in the account changes before they have
// all passed.
BrokerPeer::Outcome BrokerPeer::OrderInsert(const std::vector<std::string> &f) {
  Outcome out;
  auto refuse = [&](int number, const std::string &text) {
    out.reply = Head(f, "6021", false).Set(5, number).Set(6, text).Text();
    return out;
  };
  const BrokerExchange *e = account_.FindExchange(Field(f, 9));
  if (e == nullptr) return refuse(kErrExchangeUnknown, "交易所代码不存在");
  const BrokerContract *c = account_.FindContract(e->code, Field(f, 10));
  if (c == nullptr) return refuse(kErrContractUnknown, "合约代码不存在");
  const std::string &dir = Field(f, 11), &oc = Field(f, 12), &hedge = Field(f, 13);
  int volume = 0;
  double price = 0;
  // The codes must be exactly one of the listed characters, which also makes taking their first
  // character below valid. A price of 0 passes and means at any price.
  if ((dir != "0" && dir != "1") || (oc != "0" && oc != "1" && oc != "2") || (hedge != "0" && hedge != "1") ||
      !ParseInt(Field(f, 14), &volume) || volume <= 0 || !ParseNumber(Field(f, 15), &price) || price < 0) {
    return refuse(kErrBadOrder, "委托参数不正确");
  }
  // Seats may be empty (the client knows no seat for the exchange); given ones must fit.
  if ((!Field(f, 16).empty() && Field(f, 16) != e->secondSeat) ||
      (!Field(f, 17).empty() && Field(f, 17) != e->firstSeat)) {
    return refuse(kErrSeatWrong, "席位号不正确");
  }
  if (oc != "0") {
    int available = 0;
    for (const BrokerPosition &p : account_.positions) {
      if (p.contract != c->code || p.hedge != hedge[0]) continue;
      bool closesLong = dir == "1";
      // Sums over the records, since a contract's sides may be held in separate ones. Of 10 long
      // lots with 4 from today, a close today ('2') can take 4 and a plain close ('1') all 10.
      available += oc == "2" ? (closesLong ? p.longToday : p.shortToday) : (closesLong ? p.longVolume : p.shortVolume);
    }
    if (volume > available) return refuse(kErrPositionShort, "可平仓数量不足");
  } else if (BrokerAccount::OpeningCost(*c, volume, price) > account_.FreeFunds()) {
    return refuse(kErrFundsShort, "可用资金不足");
  }

  BrokerOrder o;
  o.ref = std::to_string(nextRef_++);
  o.exchange = e->code;
  o.contract = c->code;
  o.direction = dir[0];
  o.openClose = oc[0];
  o.hedge = hedge[0];
  o.volume = volume;
  o.remaining = volume;
  o.price = price;
  // While the order works, FreeFunds subtracts its cost, so the next opening order has less to
  // use.
  o.holdsFunds = oc == "0";
  o.letter = 'n';
  o.statusText = OrderStateText('n');
  char buf[32];
  // One counter feeds order, trade and transfer numbers, so each series has gaps. At 7 an order
  // gets "00400007", "K07" and 10007.
  std::snprintf(buf, sizeof buf, "%08d", 400000 + nextNumber_);
  o.sysNo = buf;
  // Kept to two digits because the broker text is short. It repeats after 100 numbers, so it does
  // not identify an order by itself.
  std::snprintf(buf, sizeof buf, "K%02d", nextNumber_ % 100);
  o.brokerText = buf;
  o.brokerNumber = 10000 + nextNumber_;
  ++nextNumber_;
  o.insertTime = NextTime();
  o.updateTime = o.insertTime;

  // Built while the order is still 'n' with nothing traded. Queueing and fills reach the client as
  // pushes, even if the order fills at once.
  FieldText t = Head(f, "6021", true);
  t.Set(5, o.ref).Set(6, o.exchange).Set(8, o.contract).Set(10, o.letter).Set(11, o.statusText);
  t.Set(12, o.direction).Set(14, o.openClose).Set(15, OpenCloseText(o.openClose)).Set(16, o.hedge);
  t.Set(18, o.volume).Set(19, o.price).Set(20, o.traded).Set(22, o.remaining).Set(26, o.insertTime);
  t.Set(30, o.updateTime).Set(32, o.brokerText).Set(34, o.brokerNumber);
  out.reply = t.Text();

  account_.orders.push_back(o);
  // Taken after push_back, which may move the orders in memory; the changes below must hit the
  // stored order and not the local o.
  BrokerOrder &stored = account_.orders.back();
  stored.letter = 'a';
  stored.statusText = OrderStateText('a');
  stored.updateTime = NextTime();
  out.pushes.push_back(OrderReturnText(account_.account, stored, '2'));
  // Comes after the queueing return, so the client hears of the order before its trade.
  if (matchMode_ == MatchMode::Market) MatchAgainstBook(stored, &out.pushes);
  return out;
}

// Books one fill and returns its push text. The caller holds mutex_ and passes a volume from 1 to
// the remaining lots.
std::string BrokerPeer::ApplyFill(BrokerOrder &o, int volume, double price) {
  const BrokerContract *c = account_.FindContract(o.exchange, o.contract);
  // Without a price the order's limit counts, and for an order at any price the contract's last
  // price.
  if (price <= 0) price = o.price > 0 ? o.price : (c ? c->price : 0);
  o.traded += volume;
  o.remaining -= volume;
  // With 5 remaining, a fill of 3 leaves 2 and 'p'; a further fill of 2 leaves 0 and 'c'. Letter,
  // counts and time must be set before the trade and its return are made, since both are taken
  // from the order.
  o.letter = o.remaining == 0 ? 'c' : 'p';
  o.statusText = OrderStateText(o.letter);
  o.updateTime = NextTime();

  const BrokerTrade t = TradeOfOrder(o, std::to_string(600000 + nextNumber_++), volume, price, c ? c->multiplier : 1,
                                     account_.tradingDate);
  account_.trades.push_back(t);
  // Changes positions and funds together; without it the account queries would not agree with the
  // trade just recorded.
  account_.BookTrade(t);
  return TradeReturnText(account_.account, o, t);
}

// The request repeats the details of the order, and each of them must match. The shape of the text
// is checked first, then the details, and last whether the order still works, so a wrong request
// for a finished order reports the mismatch.
BrokerPeer::Outcome BrokerPeer::Cancel(const std::vector<std::string> &f) {
  Outcome out;
  auto refuse = [&](int number, const std::string &text) {
    out.reply = Head(f, "6022", false).Set(5, number).Set(6, text).Text();
    return out;
  };
  BrokerOrder *o = account_.FindOrder(Field(f, 16));
  if (o == nullptr) return refuse(kErrOrderUnknown, "委托不存在");
  // The newer form (cancel form 8 and above) ends with the broker number as field 20;
  // the older one ends with the broker text as field 19.
  size_t last = f.size() - 1;
  if (account_.cancelFormVersion >= 8) {
    int number = 0;
    // Fields count from 0, so a text whose last field is 20 has 21 of them. The newer form still
    // carries the broker text in field 19.
    if (last != 20 || !ParseInt(Field(f, 20), &number) || number != o->brokerNumber) {
      return refuse(kErrCancelForm, "撤单格式不正确");
    }
  } else if (last != 19) {
    return refuse(kErrCancelForm, "撤单格式不正确");
  }
  int volume = 0;
  if (Field(f, 9) != o->exchange || Field(f, 10) != o->contract || Field(f, 11) != std::string(1, o->direction) ||
      Field(f, 12) != std::string(1, o->openClose) || Field(f, 13) != std::string(1, o->hedge) ||
      !ParseInt(Field(f, 14), &volume) || volume != o->volume || Field(f, 18) != o->sysNo ||
      Field(f, 19) != o->brokerText) {
    return refuse(kErrCancelMismatch, "撤单委托信息不符");
  }
  if (!OrderWorking(o->letter)) return refuse(kErrOrderFinal, "委托已成交或已撤单，不能撤单");

  // The reply says only that the cancel was submitted ('f'). The stored order goes straight to
  // 'd', and the push tells the client.
  out.reply = Head(f, "6022", true).Set(8, 'f').Set(9, OrderStateText('f')).Text();
  o->letter = 'd';
  o->statusText = OrderStateText('d');
  o->updateTime = NextTime();
  BrokerOrder copy = *o;
  copy.traded = 0;  // a cancel return reports what was cancelled: remaining, nothing traded
  out.pushes.push_back(OrderReturnText(account_.account, copy, '4'));
  return out;
}

// HandleLocked has already checked the old password, the fund password for 6024 and the trading
// password for 6023. The next request must carry the new one, row fetches included.
BrokerPeer::Outcome BrokerPeer::PasswordChange(const std::vector<std::string> &f, bool fund) {
  Outcome out;
  const std::string function = fund ? "6024" : "6023";
  const std::string &next = Field(f, 9);
  if (next.empty()) {
    out.reply = Head(f, function, false).Set(5, static_cast<int>(kErrBadRequest)).Set(6, std::string("新密码不能为空")).Text();
    return out;
  }
  (fund ? account_.fundPassword : account_.password) = next;
  out.reply = Head(f, function, true).Text();
  return out;
}

// Accepts a balance query or transfer and records it. No money moves here; BankPoll books it when
// the transfer ends well.
BrokerPeer::Outcome BrokerPeer::BankRequest(const std::vector<std::string> &f) {
  Outcome out;
  auto refuse = [&](int number, const std::string &text) {
    out.reply = Head(f, "6041", false).Set(5, number).Set(6, text).Text();
    return out;
  };
  BrokerBank *bank = account_.FindBank(Field(f, 12), Field(f, 13));
  if (bank == nullptr) return refuse(kErrBankUnknown, "银行帐号不存在");
  if (Field(f, 9) != bank->password) return refuse(kErrBankPassword, "银行密码不正确");
  const std::string &op = Field(f, 11);
  if (op != "01" && op != "02" && op != "05") return refuse(kErrBankOperation, "业务类型不正确");
  double amount = 0;
  // A balance query may have the amount 0, but the field must still be a number; transfers need
  // more than 0.
  if (!ParseNumber(Field(f, 10), &amount) || amount < 0 || (op != "05" && amount <= 0)) {
    return refuse(kErrBadRequest, "转账金额不正确");
  }
  BrokerTransfer t;
  char buf[32];
  std::snprintf(buf, sizeof buf, "T%09d", 300000000 + nextNumber_++);
  t.serial = buf;
  t.bankId = bank->id;
  t.bankName = bank->name;
  t.bankAccount = bank->account;
  t.operation = op;
  t.amount = op == "05" ? 0 : amount;
  t.date = account_.tradingDate;
  t.time = NextTime();
  t.pollsLeft = transferPolls_;
  t.succeeds = transferSucceeds_;
  t.status = "处理中";
  std::string failure;
  // A final first answer is a failure, whatever the success flag says. Otherwise the paying side
  // must hold the amount: the available funds for "02", the bank balance for "01".
  if (transferFinalAtOnce_) {
    failure = transferResult_.empty() ? "银行处理失败" : transferResult_;
  } else if (op == "02" && amount > account_.funds.available) {
    failure = "可取资金不足";
  } else if (op == "01" && amount > bank->balance) {
    failure = "银行可用余额不足";
  }
  // A failed transfer is still answered with "Y" and kept in the history; its status and result
  // tell of the failure.
  if (!failure.empty()) {
    t.status = transferFailedStatus_.empty() ? "处理失败" : transferFailedStatus_;
    t.result = failure;
  }
  account_.transfers.push_back(t);
  out.reply = Head(f, "6041", true).Set(6, t.serial).Set(13, t.status).Set(14, t.result).Text();
  return out;
}

// Moves the asked transfer one step on and answers with the transfers of its day. The poll itself
// drives the transfer; no time is involved.
BrokerPeer::Outcome BrokerPeer::BankPoll(Connection &conn, const std::vector<std::string> &f) {
  Outcome out;
  BrokerTransfer *t = nullptr;
  for (BrokerTransfer &x : account_.transfers) {
    if (x.serial == Field(f, 9)) t = &x;
  }
  if (t == nullptr) {
    out.reply = Head(f, "6043", false).Set(5, static_cast<int>(kErrSerialUnknown)).Set(6, std::string("流水号不存在")).Text();
    return out;
  }
  // A transfer that has ended is only reported again, so further polls do not book its money
  // twice.
  if (t->status == "处理中") {
    // With 2 polls left, the first two polls answer "处理中" and the third settles the transfer.
    if (t->pollsLeft > 0) {
      --t->pollsLeft;
    } else if (!t->succeeds) {
      t->status = transferFailedStatus_.empty() ? "处理失败" : transferFailedStatus_;
      t->result = transferResult_.empty() ? "银行处理失败" : transferResult_;
    } else {
      BrokerBank *bank = account_.FindBank(t->bankId, t->bankAccount);
      t->status = "处理成功";
      t->result = t->operation == "05" ? "查询成功" : "转账成功";
      BrokerFunds &m = account_.funds;
      // The sign is seen from the futures account: 500 by "01" takes 500 from the bank and adds
      // 500 to the funds, "02" does the reverse, and a balance query moves 0.
      double sign = t->operation == "01" ? 1.0 : t->operation == "02" ? -1.0 : 0.0;
      if (bank != nullptr) {
        bank->balance -= sign * t->amount;
        // Taken after the booking, so it is the bank's new balance; for a balance query this is
        // the answer itself.
        t->balance = bank->balance;
      }
      m.available += sign * t->amount;
      m.equity += sign * t->amount;
      m.depositWithdraw += sign * t->amount;
      // A balance query leaves no entry among the money movements.
      if (sign != 0) {
        BrokerMoneyMove move;
        move.date = t->date;
        move.serial = t->serial;
        move.currency = "人民币";
        move.bank = t->bankName;
        move.memo = OperationText(t->operation);
        (sign > 0 ? move.in : move.out) = t->amount;
        account_.moneyMoves.push_back(move);
      }
    }
  }
  // Every transfer of the day comes back, the asked one among them.
  std::vector<FieldText> list;
  for (const BrokerTransfer &x : account_.transfers) {
    if (x.date != t->date) continue;
    list.push_back(FieldText().Set(4, x.serial).Set(5, x.bankId).Set(6, x.bankName).Set(7, x.bankAccount)
                       .Set(9, x.date).Set(10, x.time).Set(11, OperationText(x.operation))
                       .Set(12, x.operation == "05" ? x.balance : x.amount).Set(13, x.status).Set(14, x.result));
  }
  out.reply = RowsReply(&conn.rows, f, "6043", std::move(list));
  return out;
}

}  // namespace sim
