/*
 * Plays a quote server for tests: listeners for up to five roles, whose connections are read frame
 * by frame, logged, checked, altered by a matching fault and answered from the data source. Push
 * connections are only read in their own loop; quotes reach them from the Push methods and the
 * ticker thread. mutex_ guards settings, log and connection sets, dataMutex_ the data source, and
 * each connection's writeMutex its output. Where the first two are held together, dataMutex_ is
 * taken first. Changes that a waiting thread may look for are announced through Touch.
 */
#include "sim/quote/QuotePeer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <thread>

#include "sim/LzwEncoder.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuoteReplies.h"
#include "sim/quote/SocketIo.h"

namespace sim::quote {

namespace {

// Body lengths of the requests of the request link, by wire type.
bool RequestLengthOk(uint8_t type, size_t length) {
  // A type not listed gives false, and ServeQuote ends the connection on that after logging the
  // frame. A new request type therefore needs a case here before BuildReply or a handler can see
  // it.
  switch (type) {
    case kReqHeartbeat: return length == 0;
    case kReqLogin: return length == sizeof(WireLogin);
    case kReqNameTable:
    case kReqMarket7:
    case kReqTradeCodes: return length == 1;
    case kReqQuotes: return length == 770;
    case kReqTrades:
    case kReqTicks:
    case kReqTrend:
    case kReqBaseIndex: return length == 14;
    case kReqNnt:
    case kReqWeights:
    case kReqBaseText: return length == 13;
    case kReqBars: return length == 22;
    case kReqNews: return length == 10 || length == 6;
    case kReqNotes: return length == 10 || length == 20;
    case kReqPassword: return length == sizeof(WirePasswordChange);
    case kReqAdvice: return length == 17;
    case kReqBaseSection: return length == 98;
    case kReqSort: return length == 775;
    case kReqStockExtra: return length == 9;
    case kReqVersion:
    case kReqSysMessages:
    case kReqRtMessages: return length == 4;
    case kReqConfigFile: return length == sizeof(WireConfigHead);
    case kReqLogin2: return length == sizeof(WireLogin2);
    default: return false;
  }
}

// Body lengths of the frames the terminal sends on the push link.
bool PushLengthOk(uint8_t type, size_t length) {
  // Checked before OnSubscription runs, so a subscription of another length never reaches the
  // parser.
  switch (type) {
    case kPushLogin: return length == 4;
    case kPushHeartbeat: return length == 0;
    case kPushSubscribe: return length == 774;
    default: return false;
  }
}

// Gives 0 when the body ends before at + 4. The copy avoids an unaligned read; the bytes are taken
// in the machine's own order.
uint32_t U32(const std::vector<uint8_t> &body, size_t at) {
  uint32_t v = 0;
  if (body.size() >= at + 4) std::memcpy(&v, body.data() + at, 4);
  return v;
}

// Copies no more than the body holds: missing bytes stay zero, surplus ones are ignored. T has to
// be a plain record that may be filled byte by byte.
template <typename T>
T Record(const std::vector<uint8_t> &body) {
  T r{};
  std::memcpy(&r, body.data(), body.size() < sizeof r ? body.size() : sizeof r);
  return r;
}

// Type, length and value are tested together because this runs on a relay connection before it is
// known which link the terminal opened.
bool IsPushLogin(const WireHead &head, const std::vector<uint8_t> &body) {
  return head.type == kPushLogin && body.size() == 4 && U32(body, 0) == 4;
}

}  // namespace

const char *RoleName(Role role) {
  switch (role) {
    case Role::Balancer: return "balancer";
    case Role::Info: return "info";
    case Role::Relay: return "relay";
    case Role::Push: return "push";
    case Role::Login: return "login";
  }
  return "?";
}

// Cuts records into parts that each begin with the prefix and hold whole records only. With
// maxBody 100, a prefix of 1 byte and records of 30, a part takes 99 / 30 = 3, so 7 records become
// parts of 3, 3 and 1. recordSize must not be 0.
Reply SplitRecords(uint8_t type, const std::vector<uint8_t> &prefix, const uint8_t *records, size_t recordSize,
                   size_t count, size_t maxBody) {
  Reply reply;
  reply.type = type;
  reply.prefixLength = prefix.size();
  size_t perPart = maxBody > prefix.size() ? (maxBody - prefix.size()) / recordSize : 0;
  // A record larger than the room left still goes out, alone in its part, which then exceeds
  // maxBody; with 0 the loop would not advance.
  if (perPart == 0) perPart = 1;
  size_t at = 0;
  // Runs at least once, so an empty list still gives one part with the prefix alone.
  do {
    const size_t n = count - at < perPart ? count - at : perPart;
    std::vector<uint8_t> body = prefix;
    body.insert(body.end(), records + at * recordSize, records + (at + n) * recordSize);
    reply.parts.push_back(std::move(body));
    at += n;
  } while (at < count);
  return reply;
}

// State of one accepted socket, held by shared pointer: the serving thread and writers that picked
// it from a set may let go of it in either order.
struct QuotePeer::Connection {
  // Set to -1 under writeMutex when serving ends; writers from other threads test it under that
  // same lock.
  int fd = -1;
  int id = 0;
  Role role = Role::Info;
  bool viaRelay = false;
  std::vector<uint8_t> pending;  // coalesced bytes waiting for the next reply
  std::mutex writeMutex;
  std::vector<WireStkMs> subscribed;  // push connections: the current subscription (under mutex_)
};

// generated_ points into the object data_ owns and is set only when the caller gave no source.
// With a caller's own source EditData does nothing and the ticker leaves the server time alone.
QuotePeer::QuotePeer(std::shared_ptr<QuoteDataSource> data) : data_(std::move(data)) {
  if (!data_) {
    auto generated = std::make_shared<GeneratedQuoteData>();
    generated_ = generated.get();
    data_ = generated;
  }
}

// The ticker thread and the connection callbacks use this object, so they are stopped before its
// members go.
QuotePeer::~QuotePeer() { Stop(); }

bool QuotePeer::Start(const PeerEndpoints &e) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared so that a stopped peer can be started again.
    stopping_ = false;
  }
  infoHost_ = e.infoHost.empty() ? e.host : e.infoHost;
  // An address set through SetInfoAddress before the start is kept; otherwise the login record
  // names the info listener's own host.
  if (infoAddress_.empty()) infoAddress_ = infoHost_;
  auto serve = [this](Role role) {
    return [this, role](int fd) {
      int id;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Ids start at 1, which leaves 0 free to mean "all connections" in the methods that send.
        id = ++connectionCounter_;
        ++accepted_[role];
        Touch();
      }
      if (role == Role::Relay) {
        ServeRelay(fd, id);
      } else if (role == Role::Login) {
        ServeLogin(fd, false, id);
      } else {
        ServeQuote(fd, role, false, id);
      }
    };
  };
  // A role that is switched off counts as started. The first failure skips the remaining
  // listeners, and Stop then ends those already running.
  bool ok = (!e.balancer || balancer_.Start(e.host, e.balancerPort, serve(Role::Balancer))) &&
            (!e.info || info_.Start(infoHost_, e.infoPort, serve(Role::Info))) &&
            (!e.relay || relay_.Start(e.host, e.relayPort, serve(Role::Relay))) &&
            (!e.push || push_.Start(e.host, e.pushPort, serve(Role::Push))) &&
            (!e.login || login_.Start(e.host, e.loginPort, serve(Role::Login)));
  if (!ok) Stop();
  return ok;
}

// The ticker goes first, so that no new pushes come from it. Setting stopping_ and calling Touch
// before the listeners stop frees threads that wait in WaitForRelease or in a delayed reply: they
// wait on changed_, not on their socket.
void QuotePeer::Stop() {
  StopPushTicker();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Touch();
  }
  balancer_.Stop();
  info_.Stop();
  relay_.Stop();
  push_.Stop();
  login_.Stop();
}

uint16_t QuotePeer::Port(Role role) const {
  switch (role) {
    case Role::Balancer: return balancer_.Port();
    case Role::Info: return info_.Port();
    case Role::Relay: return relay_.Port();
    case Role::Push: return push_.Port();
    case Role::Login: return login_.Port();
  }
  return 0;
}

const std::string &QuotePeer::Host(Role role) const {
  switch (role) {
    case Role::Balancer: return balancer_.Host();
    case Role::Info: return info_.Host();
    case Role::Relay: return relay_.Host();
    case Role::Push: return push_.Host();
    case Role::Login: return login_.Host();
  }
  return infoHost_;
}

// f runs with dataMutex_ held, so it must not call methods that take this lock too, such as
// PushQuote or PushQuotes; that would deadlock.
void QuotePeer::EditData(const std::function<void(GeneratedQuoteData &)> &f) {
  std::lock_guard<std::mutex> lock(dataMutex_);
  if (generated_) f(*generated_);
}

// ---- Settings ----

void QuotePeer::AddAccount(const std::string &user, const std::string &password) {
  // While no account exists every user is accepted; the first one added turns the check on for
  // all. Adding a user again replaces the password.
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_[user] = password;
}

// Empty for an unknown user as well as for one whose password is empty.
std::string QuotePeer::PasswordOf(const std::string &user) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = accounts_.find(user);
  return it == accounts_.end() ? std::string() : it->second;
}

void QuotePeer::SetInfoAddress(const std::string &dotted) {
  std::lock_guard<std::mutex> lock(mutex_);
  infoAddress_ = dotted;
}

void QuotePeer::SetRefusalLevel(uint8_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusalLevel_ = level;
}

void QuotePeer::SetCheckSecondLogin(bool check) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkSecondLogin_ = check;
}

// Used for two replies: the accepted second login and the changed password.
void QuotePeer::SetAcceptBody(const std::vector<uint8_t> &body) {
  std::lock_guard<std::mutex> lock(mutex_);
  acceptBody_ = body;
}

void QuotePeer::AddFault(const ReplyFault &fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Faults are tried in the order they were added, so of two that match the same request the
  // earlier one is used first.
  faults_.push_back(FaultSlot{fault, 0, 0});
}

void QuotePeer::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

// Frames are still read, checked and logged, but get no reply. Only the request loop looks at
// this; push connections and the login line do not.
void QuotePeer::SetSilent(Role role, bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_[role] = silent;
}

void QuotePeer::SetRelayBehaviour(const RelayBehaviour &behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  relayBehaviour_ = behaviour;
}

// Frees the threads held at this moment and leaves nothing over for later ones: a call made before
// a reply is held has no effect on it. Wait for HeldCount to rise first.
void QuotePeer::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++releaseGeneration_;
  Touch();
}

size_t QuotePeer::HeldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// Takes the place of the built-in reply for the type; an empty handler brings the built-in one
// back.
void QuotePeer::SetHandler(uint8_t requestType, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[requestType] = std::move(handler);
}

void QuotePeer::SetReplyOptions(const ReplyOptions &options) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyOptions_ = options;
}

ReplyOptions QuotePeer::GetReplyOptions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replyOptions_;
}

// ---- Log ----

std::vector<LoggedFrame> QuotePeer::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<LoggedFrame> QuotePeer::FramesOf(uint8_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LoggedFrame> out;
  for (const LoggedFrame &f : log_) {
    if (f.head.type == type) out.push_back(f);
  }
  return out;
}

// Empties frames and relay requests only. Sequence numbers, subscriptions, login lines and the
// connection counters go on.
void QuotePeer::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  relayRequests_.clear();
}

std::vector<std::string> QuotePeer::RelayRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return relayRequests_;
}

int QuotePeer::Accepted(Role role) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = accepted_.find(role);
  return it == accepted_.end() ? 0 : it->second;
}

// Counted by the role a connection had at its end, whereas Accepted counts by listener. A terminal
// that reaches the info service through the relay raises Accepted for Relay alone, but Ended for
// both Info and Relay.
int QuotePeer::Ended(Role role) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = ended_.find(role);
  return it == ended_.end() ? 0 : it->second;
}

// pred runs without mutex_, so it can call the peer's other methods, such as Frames. It may run
// several times and gets a last try after the deadline.
bool QuotePeer::WaitFor(const std::function<bool()> &pred, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Noted before pred runs: a change made while pred is looking leaves version_ different, so
    // the wait below returns at once and the change is not missed.
    const uint64_t seen = version_;
    lock.unlock();
    if (pred()) return true;
    lock.lock();
    if (!changed_.wait_until(lock, deadline, [&] { return version_ != seen; })) {
      lock.unlock();
      return pred();
    }
  }
}

bool QuotePeer::WaitForFrames(size_t count, int timeoutMs) const {
  return WaitFor([&] { return Frames().size() >= count; }, timeoutMs);
}

// Call it without holding any of the peer's locks, since it takes mutex_ and may block for long.
// False means the peer is stopping and the caller should end its connection.
bool QuotePeer::WaitForRelease() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++held_;
  Touch();
  // Read under the same lock that raised held_, so a release made by someone who saw the new
  // HeldCount is bound to change it.
  const uint64_t generation = releaseGeneration_;
  changed_.wait(lock, [&] { return stopping_ || releaseGeneration_ != generation; });
  --held_;
  Touch();
  return !stopping_;
}

// The caller holds mutex_. Without that a waiter could test its condition, miss the notice and
// sleep on.
void QuotePeer::Touch() {
  ++version_;
  changed_.notify_all();
}

LoggedFrame QuotePeer::LogFrame(Role role, bool viaRelay, int connection, const WireHead &head,
                                const std::vector<uint8_t> &body) {
  LoggedFrame f;
  f.role = role;
  f.viaRelay = viaRelay;
  f.connection = connection;
  f.head = head;
  f.body = body;
  // A request has to be a single uncompressed part with the data mark.
  f.headOk = head.mark == kMarkData && head.totalParts == 1 && head.partIndex == 0 && head.compressed == 0 &&
             head.reserved == 0 && head.bodyLength <= kMaxRequestBody;
  f.lengthOk = role == Role::Push ? PushLengthOk(head.type, body.size()) : RequestLengthOk(head.type, body.size());
  std::lock_guard<std::mutex> lock(mutex_);
  // Number and log entry are made under one lock, so the numbers rise in log order across all
  // connections.
  f.seq = ++seq_;
  log_.push_back(f);
  Touch();
  return f;
}

// ---- Serving ----

// Reads one frame. A header whose length is beyond any frame's is logged and ends the
// connection, as does the end of the stream.
bool QuotePeer::ReadFrame(Connection &c, WireHead *head, std::vector<uint8_t> *body) {
  uint8_t raw[kHeadSize];
  if (!ReadExact(c.fd, raw, kHeadSize)) return false;
  *head = ReadHead(raw);
  body->clear();
  // Tested before the body is sized. The body stays unread, so the start of the next frame is
  // unknown and the connection cannot go on.
  if (head->bodyLength > kMaxBody) {
    LogFrame(c.role, c.viaRelay, c.id, *head, *body);
    return false;
  }
  body->resize(head->bodyLength);
  return head->bodyLength == 0 || ReadExact(c.fd, body->data(), body->size());
}

// Finds the first fault that fits and counts its use. With skip 1 and times 2 the first matching
// request passes, the second and third get the fault, the fourth does not. A negative times has no
// limit. The copy returned stays valid after ClearFaults.
std::optional<ReplyFault> QuotePeer::TakeFault(Role role, uint8_t type) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FaultSlot &slot : faults_) {
    const ReplyFault &f = slot.fault;
    if (f.role >= 0 && f.role != static_cast<int>(role)) continue;
    // A fault for any type leaves heartbeats alone; it has to name the heartbeat type to hit one.
    if (f.requestType >= 0 ? f.requestType != type : type == kReqHeartbeat) continue;
    if (f.times >= 0 && slot.used >= f.times) continue;
    if (slot.skipped < f.skip) {
      ++slot.skipped;
      // A request counted as skipped here can still be taken by a later fault.
      continue;
    }
    ++slot.used;
    return f;
  }
  return std::nullopt;
}

// Serves one connection until the stream ends, a frame is malformed, a fault closes it, a write
// fails or the peer stops. The calling thread does all the reading, so requests on one connection
// are answered in order.
void QuotePeer::ServeQuote(int fd, Role role, bool viaRelay, int connection) {
  // Shared, so that a push writer that took it from the set may finish with it safely.
  const auto shared = std::make_shared<Connection>();
  Connection &c = *shared;
  c.fd = fd;
  c.id = connection;
  c.role = role;
  c.viaRelay = viaRelay;
  if (role == Role::Push) {
    ServePush(shared);
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // From here on SendServerNotice can write to this connection from another thread.
      requestConnections_.insert(shared);
    }
    bool first = true;
    WireHead head;
    std::vector<uint8_t> body;
    while (ReadFrame(c, &head, &body)) {
      // The real-time link reaches the relay's single target too; its login tells it apart.
      if (first && viaRelay && IsPushLogin(head, body)) {
        // The new role makes the log and the count of ended connections file it under Push. The
        // login is logged here because ServePush begins with the frame after it.
        c.role = Role::Push;
        LogFrame(c.role, c.viaRelay, c.id, head, body);
        ServePush(shared);
        break;
      }
      first = false;
      const LoggedFrame logged = LogFrame(c.role, c.viaRelay, c.id, head, body);
      if (!logged.headOk || !logged.lengthOk) break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Skipped before TakeFault, so requests met with silence use up no fault.
        if (silent_[c.role]) continue;
      }
      std::optional<ReplyFault> fault = TakeFault(c.role, head.type);
      const ReplyFault *f = fault ? &*fault : nullptr;
      // No fault is treated like Modify; with f null the reply then goes out unchanged.
      const ReplyFault::Action action = f ? f->action : ReplyFault::Action::Modify;
      // Reads on at once, so closeAfter has no effect together with Drop.
      if (action == ReplyFault::Action::Drop) continue;
      if (action == ReplyFault::Action::Close) break;
      bool sent = true;
      if (action == ReplyFault::Action::Raw) {
        // The given bytes go out as they are, without WireBytes adding a frame.
        sent = SendReply(c, f->raw, f);
      } else if (action == ReplyFault::Action::Refuse) {
        Reply refusal{kRepMessage, {MakeServerMessage(f->level, f->text)}};
        // The refusal passes through WireBytes as well, so the fault's changes to header and body
        // apply to it too.
        sent = SendReply(c, WireBytes(refusal, f), f);
      } else if (head.type != kReqHeartbeat) {
        Request request;
        request.role = c.role;
        request.connection = c.id;
        request.head = head;
        request.body = body;
        // An explicit partPayload wins over the 4,096 bytes used for compressed replies. The limit
        // counts bytes before compression.
        request.maxPartBody = f && f->partPayload ? f->partPayload : (f && f->compress ? 4096 : kMaxBody);
        std::optional<Reply> reply = BuildReply(request);
        if (reply) {
          std::vector<uint8_t> bytes = WireBytes(*reply, f);
          // The reply is built before the hold, so it shows the data as of the request and not of
          // the release. BuildReply has returned by now, so dataMutex_ is free while this thread
          // waits.
          if (action == ReplyFault::Action::Hold && !WaitForRelease()) break;
          sent = SendReply(c, std::move(bytes), f);
        }
      }
      if (!sent || (f && f->closeAfter)) break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requestConnections_.erase(shared);
    }
    // The socket is closed once this returns: no writer may use it after this point.
    std::lock_guard<std::mutex> writeLock(c.writeMutex);
    c.fd = -1;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_[c.role];
  Touch();
}

// Sends to the request connections, or to one of them, and returns how many took it. Targets are
// collected under mutex_ and written to after it is released, so a slow reader does not block the
// peer.
int QuotePeer::SendServerNotice(uint8_t level, const std::string &text, int connection) {
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &c : requestConnections_) {
      if (connection == 0 || c->id == connection) targets.push_back(c);
    }
  }
  return WriteFrames(targets, MakeFrame(kRepMessage, MakeServerMessage(level, text)));
}

void QuotePeer::ServePush(const std::shared_ptr<Connection> &connection) {
  Connection &c = *connection;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pushConnections_.insert(connection);
    // Wakes a test that waits for PushConnections to rise.
    Touch();
  }
  WireHead head;
  std::vector<uint8_t> body;
  while (ReadFrame(c, &head, &body)) {
    const LoggedFrame logged = LogFrame(Role::Push, c.viaRelay, c.id, head, body);
    if (!logged.headOk || !logged.lengthOk) break;
    // Heartbeats and the login get no answer.
    if (head.type == kPushSubscribe) OnSubscription(connection, logged.seq, body);
    std::optional<ReplyFault> fault = TakeFault(Role::Push, head.type);
    // Only Close, Raw and closeAfter act on this link. A subscription has already been recorded,
    // and perhaps answered with quotes, by the time the fault is taken.
    if (!fault) continue;
    if (fault->action == ReplyFault::Action::Close) break;
    if (fault->action == ReplyFault::Action::Raw && !SendReply(c, fault->raw, &*fault)) break;
    if (fault->closeAfter) break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pushConnections_.erase(connection);
  }
  // The socket is closed once this returns: no writer may use it after this point.
  std::lock_guard<std::mutex> writeLock(c.writeMutex);
  c.fd = -1;
}

// Reads the HTTP head, answers as told and, after a 200, lets the same socket carry on as a
// connection of the target role.
void QuotePeer::ServeRelay(int fd, int connection) {
  std::string head;
  if (ReadHttpHead(fd, &head)) {
    RelayBehaviour behaviour;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      relayRequests_.push_back(head);
      behaviour = relayBehaviour_;
      Touch();
    }
    if (behaviour.silent) {
      char b[256];
      // Discards what arrives until the terminal gives up or the socket is shut.
      while (ReadSome(fd, b, sizeof b) > 0) {
      }
    } else if (behaviour.checkTarget && head.rfind("CONNECT 127.0.0.1:80 ", 0) != 0) {
      WriteAll(fd, std::string("HTTP/1.0 403 Forbidden\r\n\r\n"));
    } else if (WriteAll(fd, behaviour.answer) && !behaviour.closeAfterAnswer) {
      // The status line alone, so a " 200" further down the answer does not count. Without a
      // carriage return find gives npos and substr takes the whole answer.
      const std::string status = behaviour.answer.substr(0, behaviour.answer.find('\r'));
      if (status.find(" 200") != std::string::npos) {
        if (behaviour.target == Role::Login) {
          ServeLogin(fd, true, connection);
        } else {
          ServeQuote(fd, behaviour.target, true, connection);
        }
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_[Role::Relay];
  Touch();
}

void QuotePeer::SetLoginAnswer(int code, const std::string &text, bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginCode_ = code;
  loginText_ = text;
  loginSilent_ = silent;
}

std::vector<LoginLine> QuotePeer::LoginLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loginLines_;
}

void QuotePeer::ServeLogin(int fd, bool viaRelay, int connection) {
  // One line of at most 511 bytes, up to its line feed.
  std::string line;
  // Set only when the line feed arrives. A line cut short by the end of the stream, or with 511
  // characters before its line feed, is neither recorded nor answered.
  bool whole = false;
  char c;
  while (line.size() < 511 && ReadSome(fd, &c, 1) == 1) {
    if (c == '\n') {
      whole = true;
      break;
    }
    line.push_back(c);
  }
  int code;
  std::string text;
  bool silent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (whole) loginLines_.push_back(LoginLine{line, viaRelay, connection});
    code = loginCode_;
    text = loginText_;
    silent = loginSilent_;
    Touch();
  }
  if (whole && !silent) {
    // Code 0 with text "ok" sends x|0|ok and a line feed.
    WriteAll(fd, "x|" + std::to_string(code) + "|" + text + "\n");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_[Role::Login];
  Touch();
}

// False tells the caller to end the connection: a write failed or the peer is stopping.
bool QuotePeer::SendReply(Connection &c, std::vector<uint8_t> bytes, const ReplyFault *f) {
  if (f && f->delayMs > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits on changed_ instead of sleeping so that Stop can cut the delay short. writeMutex is
    // not yet taken, so pushes and notices can go out meanwhile.
    changed_.wait_for(lock, std::chrono::milliseconds(f->delayMs), [&] { return stopping_; });
    if (stopping_) return false;
  }
  std::unique_lock<std::mutex> lock(c.writeMutex);
  if (f && f->coalesceWithNext) {
    // Nothing is written now; the bytes leave together with the next reply that does not ask for
    // this, which also means they stay unsent if none follows.
    c.pending.insert(c.pending.end(), bytes.begin(), bytes.end());
    return true;
  }
  if (!c.pending.empty()) {
    // The bytes held back go in front, which keeps the replies in the order of their requests.
    bytes.insert(bytes.begin(), c.pending.begin(), c.pending.end());
    c.pending.clear();
  }
  const size_t chunk = f ? f->writeChunk : 0;
  if (chunk == 0) return WriteAll(c.fd, bytes);
  // Ten bytes with writeChunk 4 go out as 4, 4 and 2. With stepwise that takes two releases, as
  // there is no wait after the last piece.
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const size_t n = bytes.size() - at < chunk ? bytes.size() - at : chunk;
    if (!WriteAll(c.fd, bytes.data() + at, n)) return false;
    if (at + n >= bytes.size()) break;
    if (f->stepwise) {
      lock.unlock();  // never wait for the peer's lock while holding a connection's
      if (!WaitForRelease()) return false;
      // The descriptor is still valid after relocking, since only this connection's own thread
      // sets it to -1.
      lock.lock();
    } else {
      // A short pause so that the pieces reach the reader as separate segments.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  return true;
}

// Turns a reply into frames and applies the fault's changes in a fixed order: extra part,
// shortening, compression, framing, bad header. Each step works on the result of the one before.
std::vector<uint8_t> QuotePeer::WireBytes(const Reply &reply, const ReplyFault *f) {
  std::vector<std::vector<uint8_t>> parts = reply.parts;
  // A reply without parts still becomes one frame with an empty body.
  if (parts.empty()) parts.emplace_back();
  if (f && f->extraLastPart >= 0) {
    // A short last part: the reply's prefix and a few bytes of data.
    std::vector<uint8_t> extra(parts[0].begin(), parts[0].begin() + std::min(reply.prefixLength, parts[0].size()));
    extra.resize(extra.size() + static_cast<size_t>(f->extraLastPart), 0);
    parts.push_back(std::move(extra));
  }
  // Counted after the extra part is added, so the part numbers in the headers agree with what is
  // sent.
  const uint16_t total = static_cast<uint16_t>(parts.size());
  std::vector<uint8_t> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<uint8_t> body = parts[i];
    // Done before framing, so the header states the shortened length and the stream stays
    // readable.
    if (f && f->truncateBody >= 0 && body.size() > static_cast<size_t>(f->truncateBody)) body.resize(f->truncateBody);
    const bool compress = f && f->compress;
    if (compress) body = LzwEncoder().Encode(body.data(), body.size());
    const uint8_t type = f && f->replyType >= 0 ? static_cast<uint8_t>(f->replyType) : reply.type;
    std::vector<uint8_t> frame = MakeFrame(type, body, total, static_cast<uint16_t>(i), compress);
    // Changes the header of the one frame at index badFrame, after framing, so its body still has
    // the real length. PartIndex is set one past the last valid index, Length one above kMaxBody.
    if (f && f->badHeader != BadHeader::None && i == f->badFrame) {
      WireHead head = ReadHead(frame.data());
      if (f->badHeader == BadHeader::Mark) head.mark = '!';
      if (f->badHeader == BadHeader::Length) head.bodyLength = static_cast<uint16_t>(kMaxBody + 1);
      if (f->badHeader == BadHeader::PartIndex) head.partIndex = total;
      std::memcpy(frame.data(), &head, kHeadSize);
    }
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// ---- Replies ----

std::optional<Reply> QuotePeer::BuildReply(const Request &request) {
  // Held until the reply is complete, custom handlers included, so no edit or price step falls in
  // the middle of one. A handler must not call methods that lock it again.
  std::lock_guard<std::mutex> dataLock(dataMutex_);
  Handler handler;
  ReplyOptions options;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(request.head.type);
    // Handler and options are copied and mutex_ is released, so a handler can change settings or
    // read the log, and the login replies below can lock mutex_ themselves.
    if (it != handlers_.end()) handler = it->second;
    options = replyOptions_;
  }
  QuoteDataSource &data = *data_;
  if (handler) return handler(request, data);
  switch (request.head.type) {
    case kReqLogin: return LoginReply(request, data);
    case kReqLogin2: return Login2Reply(request, data);
    case kReqVersion: {
      const uint32_t version = data.ClientVersion();
      return Reply{kRepVersion, {RecordBytes(version)}};
    }
    case kReqConfigFile: return ConfigReply(request, data);
    case kReqNameTable: {
      // The index is in range: ServeQuote has already checked that this request's body is one byte
      // long.
      const std::vector<WireStkName> names = data.NameTable(request.body[0]);
      return SplitRecords(kRepNameTable, {request.body[0]}, reinterpret_cast<const uint8_t *>(names.data()),
                          sizeof(WireStkName), names.size(), request.maxPartBody);
    }
    case kReqTradeCodes: {
      const std::vector<WireTradeCode> codes = data.TradeCodes(request.body[0]);
      return SplitRecords(kRepTradeCodes, {request.body[0]}, reinterpret_cast<const uint8_t *>(codes.data()),
                          sizeof(WireTradeCode), codes.size(), request.maxPartBody);
    }
    case kReqPassword: return PasswordReply(request, data);
    default: return DataReply(request, data, options);
  }
}

// Gives the text of the refusal, or nothing when the account is accepted. The caller holds mutex_.
std::optional<std::string> QuotePeer::CheckAccount(const std::string &user, const std::string &password) const {
  if (accounts_.empty()) return std::nullopt;
  auto it = accounts_.find(user);
  if (it == accounts_.end()) return std::string("用户名不存在。");
  if (it->second != password) return std::string("用户密码错误。");
  return std::nullopt;
}

// Reads refusalLevel_, so it too is called with mutex_ held.
Reply QuotePeer::Refusal(const std::string &text) const {
  return Reply{kRepMessage, {MakeServerMessage(refusalLevel_, text)}};
}

std::optional<Reply> QuotePeer::LoginReply(const Request &request, QuoteDataSource &data) {
  const WireLogin login = Record<WireLogin>(request.body);
  const std::string user = FieldText(login.user, sizeof login.user);
  WireDsInfo record = data.LoginRecord(user);
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto refusal = CheckAccount(user, FieldText(login.password, sizeof login.password))) return Refusal(*refusal);
  in_addr address{};
  inet_pton(AF_INET, infoAddress_.c_str(), &address);
  std::memcpy(record.address, &address, 4);
  // Each login gets its own tokens: the first has 0x4E560001, 0xA5A4 and 0x51000007.
  const uint32_t n = ++sessionCounter_;
  record.token1 = 0x4E560000u + n;
  record.token2 = static_cast<uint16_t>(0xA5A5u ^ n);
  record.token3 = 0x51000000u + n * 7u;
  const uint32_t token1 = record.token1, token3 = record.token3;  // copies: the record is packed
  const uint16_t token2 = record.token2;
  // Login2Reply looks the three up as one entry, so tokens from different logins do not match. It
  // does not remove them, so one login can be followed by several second logins.
  sessions_.insert({token1, token2, token3});
  return Reply{kRepLoginRecord, {RecordBytes(record)}};
}

std::optional<Reply> QuotePeer::Login2Reply(const Request &request, QuoteDataSource &data) {
  const WireLogin2 login = Record<WireLogin2>(request.body);
  const std::string user = FieldText(login.user, sizeof login.user);
  const WireDsInfo record = data.LoginRecord(user);
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto refusal = CheckAccount(user, FieldText(login.password, sizeof login.password))) return Refusal(*refusal);
  // Without this setting the user and password alone decide. With it the terminal must send back
  // the tokens and the rights it was given in the login record.
  if (checkSecondLogin_) {
    static const uint8_t zero[8] = {};
    const uint32_t token1 = login.token1, token3 = login.token3;  // copies: the record is packed
    const uint16_t token2 = login.token2;
    const bool ok = login.two == 2 && sessions_.count({token1, token2, token3}) &&
                    std::memcmp(login.marketRights, record.marketRights, sizeof record.marketRights) == 0 &&
                    std::memcmp(login.infoRights, record.infoRights, sizeof record.infoRights) == 0 &&
                    std::memcmp(login.zero, zero, sizeof zero) == 0;
    if (!ok) return Refusal("登录信息无效，请重新登录。");
  }
  return Reply{kRepLoginAccepted, {acceptBody_}};
}

std::optional<Reply> QuotePeer::ConfigReply(const Request &request, QuoteDataSource &data) {
  const WireConfigHead asked = Record<WireConfigHead>(request.body);
  const std::string name = FieldText(asked.name, sizeof asked.name);
  WireConfigHead head{};
  CopyField(head.name, sizeof head.name, name);
  std::vector<uint8_t> bytes;
  uint32_t date = 0;
  // For an unknown file the reply is the head alone, with the name asked for and size and date 0.
  if (!data.ConfigFile(name, &bytes, &date)) return Reply{kRepConfigFile, {RecordBytes(head)}};
  // Only the low 16 bits fit the field: a file of 70,000 bytes is given as 4,464.
  head.size16 = static_cast<uint16_t>(bytes.size() & 0xFFFF);
  head.date = date;
  // Nothing newer: the terminal's copy carries the server's date (or a later one) and size.
  if (asked.date >= date && asked.size16 == head.size16) return Reply{kRepConfigFile, {RecordBytes(head)}};
  // Records of one byte let the file be cut anywhere; each part repeats the head.
  return SplitRecords(kRepConfigFile, RecordBytes(head), bytes.data(), 1, bytes.size(), request.maxPartBody);
}

std::optional<Reply> QuotePeer::PasswordReply(const Request &request, QuoteDataSource &) {
  const WirePasswordChange change = Record<WirePasswordChange>(request.body);
  const std::string user = FieldText(change.user, sizeof change.user);
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto refusal = CheckAccount(user, FieldText(change.password, sizeof change.password))) {
    return Refusal(*refusal);
  }
  auto it = accounts_.find(user);
  // While no accounts are set the check passes and there is no entry to change; the request is
  // still accepted.
  if (it != accounts_.end()) it->second = FieldText(change.newPassword, sizeof change.newPassword);
  return Reply{kRepPasswordChanged, {acceptBody_}};
}

// ---- Push ----

void QuotePeer::OnSubscription(const std::shared_ptr<Connection> &connection, uint64_t seq,
                               const std::vector<uint8_t> &body) {
  PushSubscription sub;
  // A body that does not parse leaves the former subscription in place.
  if (!ParseSubscription(body, &sub)) return;
  sub.connection = connection->id;
  sub.seq = seq;
  bool pushNow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the connection's former list as a whole; subscriptions_ keeps the history.
    connection->subscribed = sub.items;
    subscriptions_.push_back(sub);
    pushNow = pushOnSubscribe_;
    Touch();
  }
  if (!pushNow) return;
  // Only the first newCount items get a quote at once, and newCount is held to the number of items
  // present.
  const size_t n = std::min<size_t>(sub.newCount, sub.items.size());
  std::vector<uint8_t> records;
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    for (size_t i = 0; i < n; ++i) {
      WirePushQuote q;
      // Quote and not StepQuote: subscribing shows the current price without moving it.
      if (data_->Quote(sub.items[i].market, sub.items[i].index, &q)) {
        const std::vector<uint8_t> bytes = RecordBytes(q);
        records.insert(records.end(), bytes.begin(), bytes.end());
      }
    }
  }
  // Sent after dataMutex_ is released, and only to the connection that subscribed.
  if (!records.empty()) PushRecords(records, PushEncoding::Plain, connection->id);
}

std::vector<std::shared_ptr<QuotePeer::Connection>> QuotePeer::PushTargets(int connection) const {
  std::vector<std::shared_ptr<Connection>> targets;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto &c : pushConnections_) {
    if (connection == 0 || c->id == connection) targets.push_back(c);
  }
  // Ascending ids are the order of acceptance, which makes the order of writes repeatable.
  std::sort(targets.begin(), targets.end(), [](const auto &a, const auto &b) { return a->id < b->id; });
  return targets;
}

// bytes may hold several frames; one lock around the write keeps them together. A connection that
// ended after it was picked has fd -1 and is passed over, and a failed write does not stop the
// others.
int QuotePeer::WriteFrames(const std::vector<std::shared_ptr<Connection>> &targets, const std::vector<uint8_t> &bytes) {
  int written = 0;
  for (const auto &c : targets) {
    std::lock_guard<std::mutex> writeLock(c->writeMutex);
    if (c->fd >= 0 && WriteAll(c->fd, bytes)) ++written;
  }
  return written;
}

int QuotePeer::PushFrame(uint8_t type, const std::vector<uint8_t> &body, bool compress, uint8_t mark) {
  return PushFrame(type, body, compress ? PushEncoding::Lzw : PushEncoding::Plain, mark, 0);
}

int QuotePeer::PushFrame(uint8_t type, const std::vector<uint8_t> &body, PushEncoding encoding, uint8_t mark,
                         int connection) {
  std::vector<uint8_t> payload;
  // Nothing is sent when the encoding cannot carry this body.
  if (!EncodePushBody(body, encoding, &payload)) return 0;
  return WriteFrames(PushTargets(connection),
                     MakeFrame(type, payload, 1, 0, encoding != PushEncoding::Plain, mark));
}

int QuotePeer::PushRecords(const std::vector<uint8_t> &records, PushEncoding encoding, int connection) {
  // Frames of as many whole records as the encoding lets one frame hold.
  std::vector<uint8_t> bytes;
  // Bytes after the last whole record are ignored.
  const size_t total = records.size() / kPushRecordSize;
  size_t at = 0;
  while (at < total) {
    size_t n = std::min(PushRecordsPerFrame(encoding), total - at);
    std::vector<uint8_t> payload;
    for (;;) {
      const std::vector<uint8_t> plain(records.begin() + static_cast<std::ptrdiff_t>(at * kPushRecordSize),
                                       records.begin() + static_cast<std::ptrdiff_t>((at + n) * kPushRecordSize));
      if (EncodePushBody(plain, encoding, &payload)) break;
      // When a batch cannot be encoded it is halved, 40 records to 20 to 10. If even a single
      // record fails, nothing goes out, earlier frames included, because writing waits until all
      // frames are built.
      if (n == 1) return 0;
      n /= 2;
    }
    const std::vector<uint8_t> frame = MakeFrame(kPushRecords, payload, 1, 0, encoding != PushEncoding::Plain);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    at += n;
  }
  // The result counts connections, not frames or records.
  return bytes.empty() ? 0 : WriteFrames(PushTargets(connection), bytes);
}

int QuotePeer::PushQuotes(PushEncoding encoding) {
  std::vector<std::pair<int, std::vector<WireStkMs>>> subscribers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &c : pushConnections_) {
      // Copied, so the lists stay the same through the steps below even if a terminal subscribes
      // anew meanwhile.
      if (!c->subscribed.empty()) subscribers.emplace_back(c->id, c->subscribed);
    }
  }
  std::sort(subscribers.begin(), subscribers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  // Each instrument moves once, whoever subscribes it.
  std::map<std::pair<int, int>, std::vector<uint8_t>> quotes;
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    for (const auto &s : subscribers) {
      for (const WireStkMs &e : s.second) {
        const int market = e.market, index = e.index;  // copies: the element is packed
        const std::pair<int, int> key{market, index};
        if (quotes.count(key)) continue;
        WirePushQuote q;
        // An instrument without a quote is stored as empty bytes; its key then exists, so it is
        // not asked for again and adds nothing to the records.
        quotes[key] = data_->StepQuote(key.first, key.second, &q) ? RecordBytes(q) : std::vector<uint8_t>{};
      }
    }
  }
  int sent = 0;
  for (const auto &s : subscribers) {
    std::vector<uint8_t> records;
    for (const WireStkMs &e : s.second) {
      const int market = e.market, index = e.index;
      const std::vector<uint8_t> &q = quotes[{market, index}];
      records.insert(records.end(), q.begin(), q.end());
    }
    if (!records.empty() && PushRecords(records, encoding, s.first) > 0) {
      // Counts records per connection: two terminals that each receive three quotes give 6.
      sent += static_cast<int>(records.size() / kPushRecordSize);
    }
  }
  return sent;
}

// Sends the current quote without stepping it; returns 0 when the instrument has none.
int QuotePeer::PushQuote(int market, int index, PushEncoding encoding, int connection) {
  WirePushQuote q;
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    if (!data_->Quote(market, index, &q)) return 0;
  }
  return PushRecords(RecordBytes(q), encoding, connection);
}

int QuotePeer::PushClock(uint16_t minuteOfDay, PushEncoding encoding, int connection) {
  return PushRecords(ClockRecord(minuteOfDay), encoding, connection);
}

int QuotePeer::PushAdvice(int market, int index, const WireAdvice &advice, PushEncoding encoding, int connection) {
  return PushRecords(AdviceRecord(market, index, advice), encoding, connection);
}

int QuotePeer::PushNewsFlash(uint8_t kind, uint32_t id, uint32_t time, const std::string &title, bool terminated,
                             PushEncoding encoding, int connection) {
  int markets;
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    // The lock is held for this one question only, so that writing to the terminals does not hold
    // up replies.
    markets = data_->MarketCount();
  }
  return PushRecords(NewsFlashRecord(markets, kind, id, time, title, terminated), encoding, connection);
}

int QuotePeer::PushMessagesWaiting(PushEncoding encoding, int connection) {
  int markets;
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    markets = data_->MarketCount();
  }
  return PushRecords(MessagesWaitingRecord(markets), encoding, connection);
}

int QuotePeer::PushSlowNetwork(const std::vector<uint8_t> &body, uint8_t type, int connection) {
  return PushFrame(type, body, PushEncoding::Plain, kMarkSlow, connection);
}

int QuotePeer::PushLogout(const std::string &text, size_t bodyLength, bool closeAfter, int connection) {
  const int written = PushFrame(kPushLogout, LogoutBody(text, bodyLength), PushEncoding::Plain, kMarkData, connection);
  // After the write, so that the logout precedes the end of the stream.
  if (closeAfter) DropPushConnections(connection);
  return written;
}

int QuotePeer::DropPushConnections(int connection) {
  int dropped = 0;
  for (const auto &c : PushTargets(connection)) {
    std::lock_guard<std::mutex> writeLock(c->writeMutex);
    if (c->fd >= 0) {
      // Shuts the socket down without closing it: the thread reading it sees the end of the
      // stream, leaves ServePush and does the clean-up itself. The connection can therefore remain
      // in the set for a moment after this returns.
      shutdown(c->fd, SHUT_RDWR);
      ++dropped;
    }
  }
  return dropped;
}

int QuotePeer::PushConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(pushConnections_.size());
}

std::vector<int> QuotePeer::PushConnectionIds() const {
  std::vector<int> ids;
  for (const auto &c : PushTargets(0)) ids.push_back(c->id);
  return ids;
}

std::vector<PushSubscription> QuotePeer::Subscriptions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subscriptions_;
}

std::vector<WireStkMs> QuotePeer::Subscribed(int connection) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection != 0) {
    for (const auto &c : pushConnections_) {
      if (c->id == connection) return c->subscribed;
    }
    return {};
  }
  // For connection 0, goes from the newest subscription back to the first whose connection is
  // still open and gives that connection's current list. If terminal 5 subscribed last but has
  // gone, terminal 4's list is returned.
  for (auto it = subscriptions_.rbegin(); it != subscriptions_.rend(); ++it) {
    for (const auto &c : pushConnections_) {
      if (c->id == it->connection) return c->subscribed;
    }
  }
  return {};
}

void QuotePeer::SetPushOnSubscribe(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  pushOnSubscribe_ = on;
}

void QuotePeer::StartPushTicker(int intervalMs, PushEncoding encoding, bool systemClock, PackedTime date) {
  std::lock_guard<std::mutex> guard(tickerMutex_);
  // A ticker that is already running keeps its settings; stop it first to change them.
  if (ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the thread starts, as the loop would otherwise end after its first round.
    tickerStop_ = false;
  }
  ticker_ = std::thread(&QuotePeer::TickerLoop, this, intervalMs > 0 ? intervalMs : 300, encoding, systemClock,
                        date);
}

void QuotePeer::StopPushTicker() {
  std::lock_guard<std::mutex> guard(tickerMutex_);
  if (!ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tickerStop_ = true;
    Touch();
  }
  // mutex_ is free here because the loop needs it to see tickerStop_. tickerMutex_ stays held, so
  // a new start waits for the old thread to end. Calling this from the ticker thread itself would
  // deadlock.
  ticker_.join();
}

// Sets the server time and sends a clock record when the minute changes, then moves the quotes on
// every call. The ticker fields used here have no lock, so calls must not overlap.
void QuotePeer::TickAt(PackedTime utc, int second, PushEncoding encoding, PackedTime date) {
  const int minute = MinuteOfDay(utc);
  if (minute != tickerMinute_) {
    PackedTime t = utc;
    {
      std::lock_guard<std::mutex> dataLock(dataMutex_);
      // With a date given, the minute of the real clock is placed on that market date, so a test
      // can run against a chosen day.
      if (date != 0 && generated_) t = generated_->ServerTimeOnMarketDate(date, minute);
      // A new date starts the live quotes again; within a day they walk on.
      if (generated_) generated_->SetServerTime(t, PackDate(t) != tickerDate_);
    }
    tickerDate_ = PackDate(t);
    tickerMinute_ = minute;
    // Taken before the clock is sent: a connection that arrives in between is not in the list and
    // gets its own record below, at worst a second one, but never none.
    const std::vector<int> ids = PushConnectionIds();
    PushClock(static_cast<uint16_t>(minute));
    tickerClocked_ = std::set<int>(ids.begin(), ids.end());
  }
  {
    std::lock_guard<std::mutex> dataLock(dataMutex_);
    // Set on every tick, not just with the minute, and before PushQuotes steps the data.
    if (generated_) generated_->SetServerSecond(second);
  }
  // A connection that came since the last clock record gets one at once.
  for (int id : PushConnectionIds()) {
    // insert reports true only for an id not yet in the set, so a connection gets this extra
    // record once.
    if (tickerClocked_.insert(id).second) PushClock(static_cast<uint16_t>(minute), PushEncoding::Plain, id);
  }
  PushQuotes(encoding);
}

void QuotePeer::TickerLoop(int intervalMs, PushEncoding encoding, bool systemClock, PackedTime date) {
  for (;;) {
    if (systemClock) {
      const time_t now = std::time(nullptr);
      struct tm utc {};
      gmtime_r(&now, &utc);
      // tm counts years from 1900 and months from 0, hence the two additions.
      TickAt(PackTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min), utc.tm_sec, encoding,
             date);
    } else {
      PushQuotes(encoding);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait follows the work, so the first tick comes at once and the period is the interval
    // plus the time the tick took. Other calls of Touch wake the thread too, but the condition
    // sends it back to wait out the rest.
    if (changed_.wait_for(lock, std::chrono::milliseconds(intervalMs), [&] { return tickerStop_ || stopping_; })) {
      return;
    }
  }
}

}  // namespace sim::quote
