// The quote-server peer: the server side of the terminal's quote-server protocol, for tests
// and the demo, on loopback only. One object plays
//   - the balancer: answers the first login (type 3) with a login record that names the
//     information server, and serves the one-shot password change;
//   - the information server: logins (types 3 and 207), version check (202), configuration
//     files (206), name tables (6) and trade codes (34), password change (30), and every
//     data request (snapshots, ticks, trade details, latest deals, bars, trends, weights,
//     advice, extra records, base information, news, notes, sort data, messages; see
//     QuoteReplies.h) from the data source; SetHandler replaces the reply of any type;
//   - the relay: the "CONNECT 127.0.0.1:80 HTTP/1.0" handshake, then the quote protocol on
//     the same connection (its target is the information server);
//   - the login server of the account library: one request line in (ending in a line
//     feed), one answer line "x|code|text" and a line feed out, with a scripted code and
//     text; reachable straight, through the relay (RelayBehaviour::target Login) and
//     through the test proxies;
//   - the push server: accepts the real-time link's login and subscriptions (recorded per
//     connection), never answers its heartbeats, and pushes quotes of the subscribed
//     instruments (PushQuotes, or a background ticker), clock records, advice, news
//     flashes, the instant-message hint, slow-network frames and the forced logout, each
//     frame plain, LZW or zlib as the caller picks.
// The balancer and the information server answer the same requests (either may take
// either login), so the relay's single target serves both hops of a balancer login; they
// differ in the role the log records and the faults match. A tunnel whose first frame is
// the real-time login (type 202, body u32 4) becomes a push connection, since the
// real-time link reaches the same relay target.
// Each listener runs its own threads (POSIX sockets, blocking), so tests start the peer
// in-process and talk to it over loopback, or run the program `quotepeer`.
//
// Every frame received goes to the request log, in order. Faults are scripted per request
// type: split, coalesced, compressed, held, dropped, refused or spoiled replies, closed
// connections, silent listeners, a relay that answers what it is told.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "sim/quote/QuoteDataSource.h"
#include "sim/quote/QuotePush.h"
#include "sim/quote/QuoteWire.h"
#include "sim/quote/TcpServer.h"

namespace sim::quote {

class GeneratedQuoteData;

// The parts the peer plays; one listener each.
enum class Role : uint8_t { Balancer = 1, Info = 2, Relay = 4, Push = 8, Login = 16 };
const char *RoleName(Role role);

// A frame received, as the log keeps it.
struct LoggedFrame {
  uint64_t seq = 0;         // 1, 2, ... over the whole peer
  Role role = Role::Info;   // who served it (for a tunnelled connection: the relay's target)
  bool viaRelay = false;    // arrived through the relay
  int connection = 0;       // connection number over the whole peer, from 1
  WireHead head{};          // as received
  std::vector<uint8_t> body;
  bool headOk = false;      // mark '@', one part, index 0, not compressed, byte 9 zero, body within a request's limit
  bool lengthOk = false;    // the body length is one that the request type has
};

// A request as a reply handler sees it.
struct Request {
  Role role = Role::Info;
  int connection = 0;
  WireHead head{};
  std::vector<uint8_t> body;
  size_t maxPartBody = kMaxBody;  // largest plain body a reply part may have
};

// A reply message: its type and the bodies of its parts (one frame per part).
struct Reply {
  uint8_t type = 0;
  std::vector<std::vector<uint8_t>> parts;
  size_t prefixLength = 0;  // bytes at the start of every part that repeat the request's head
};

// Shape of the data replies that is the server's choice rather than the data's.
struct ReplyOptions {
  size_t maxBars = 1000;       // newest bars in one bar reply
  size_t newsPageSize = 40;    // items in one page of the news list
  bool newsEndless = false;    // past the last item answer empty pages instead of the end
  uint8_t newsEndLevel = 0;    // level of the type-2 reply that ends the news list
  std::string newsEndText = "没有更多的资讯。";
  uint32_t latestDeals = 30;   // latest deals sent when the request asks for 0
};

// A reply of records: every part starts with prefix and carries as many whole records as
// fit into maxBody; no records gives one part holding the prefix alone.
Reply SplitRecords(uint8_t type, const std::vector<uint8_t> &prefix, const uint8_t *records, size_t recordSize,
                   size_t count, size_t maxBody);

// How a header is spoiled by a fault.
enum class BadHeader { None, Mark, Length, PartIndex };

// One scripted fault. It applies to requests of its role and type: after `skip` matching
// requests have passed, to the next `times` of them (-1: all). The first fault that
// applies to a request is used; heartbeats match only a fault that names type 1.
struct ReplyFault {
  enum class Action {
    Modify,  // send the normal reply, changed as the fields below say
    Hold,    // like Modify, but the reply waits until ReleaseHeld (or Stop)
    Drop,    // no reply
    Close,   // close the connection instead of replying
    Refuse,  // reply type 2 with level and text instead
    Raw,     // write `raw` instead of the reply
  };

  // Matching.
  int role = -1;         // a Role value, -1 any
  int requestType = -1;  // -1 any but heartbeats
  int skip = 0;
  int times = 1;

  Action action = Action::Modify;

  // Changes to the reply (Modify and Hold).
  bool compress = false;       // every body an LZW stream, compressed flag set
  size_t partPayload = 0;      // largest plain body per part (0: 8,192, or 4,096 when compressing)
  size_t writeChunk = 0;       // write the bytes in pieces of this size, pausing between them
  bool stepwise = false;       // with writeChunk: after each piece wait for ReleaseHeld instead
  bool coalesceWithNext = false;  // keep the bytes and send them in front of the next reply
  int replyType = -1;          // send under this type instead
  int truncateBody = -1;       // cut every body to at most this many bytes
  BadHeader badHeader = BadHeader::None;  // spoil the header of frame number badFrame
  size_t badFrame = 0;
  bool closeAfter = false;     // close the connection after the reply
  int extraLastPart = -1;      // append a part of the reply's prefix and this many zero bytes
                               // (a short last part); the total parts count it
  int delayMs = 0;             // wait this long before replying (for the demo; tests use Hold)

  // Refuse.
  uint8_t level = 0;
  std::string text;
  // Raw.
  std::vector<uint8_t> raw;
};

// What the relay does with a handshake.
struct RelayBehaviour {
  std::string answer = "HTTP/1.0 200 Connection established\r\n\r\n";
  bool silent = false;            // read the request, never answer
  bool closeAfterAnswer = false;  // answer, then close
  bool checkTarget = true;        // refuse any target but 127.0.0.1:80 with 403
  Role target = Role::Info;       // whose protocol runs after a 200 answer (Login: the
                                  // login server's lines)
};

// A line the login server received, and how.
struct LoginLine {
  std::string line;       // without its line feed
  bool viaRelay = false;
  int connection = 0;
};

// Where the listeners go. Port 0 takes a free port.
struct PeerEndpoints {
  std::string host = "127.0.0.1";  // every listener
  std::string infoHost;            // information server's host when different (any 127.x address)
  uint16_t balancerPort = 0;
  uint16_t infoPort = 0;
  uint16_t relayPort = 0;
  uint16_t pushPort = 0;
  uint16_t loginPort = 0;
  bool balancer = true;
  bool info = true;
  bool relay = true;
  bool push = true;
  bool login = true;
};

class QuotePeer {
 public:
  using Handler = std::function<std::optional<Reply>(const Request &request, QuoteDataSource &data)>;

  // Serves `data`; without it a GeneratedQuoteData of its own.
  explicit QuotePeer(std::shared_ptr<QuoteDataSource> data = nullptr);
  ~QuotePeer();
  QuotePeer(const QuotePeer &) = delete;
  QuotePeer &operator=(const QuotePeer &) = delete;

  // Opens the listeners; false (and nothing left open) when one cannot be bound.
  bool Start(const PeerEndpoints &endpoints = {});
  // Closes every listener and connection, lets held replies go, joins every thread.
  void Stop();
  uint16_t Port(Role role) const;
  const std::string &Host(Role role) const;

  // ---- Data ----
  // The data source; change it only while no request is being served, or through EditData.
  QuoteDataSource &Data() { return *data_; }
  // The default data source (null when the peer was given another one).
  GeneratedQuoteData *Generated() { return generated_; }
  // Runs f on the default data source under the peer's lock.
  void EditData(const std::function<void(GeneratedQuoteData &)> &f);

  // ---- Login ----
  // Accounts accepted by the logins and the password change; with none, any user name and
  // password are accepted.
  void AddAccount(const std::string &user, const std::string &password);
  // Current password of an account ("" when unknown).
  std::string PasswordOf(const std::string &user) const;
  // The information server's dotted IPv4 address that the balancer's login record carries
  // (default: the information listener's host).
  void SetInfoAddress(const std::string &dotted);
  // Level byte of the peer's own login refusals (default 0).
  void SetRefusalLevel(uint8_t level);
  // Check that a second login carries the rights and session fields of a record the
  // balancer handed out (default on).
  void SetCheckSecondLogin(bool check);
  // Body of the replies "login accepted" (207) and "password changed" (30); default four
  // zero bytes.
  void SetAcceptBody(const std::vector<uint8_t> &body);

  // ---- Login server ----
  // The answer to every line: "x|code|text" (default 0 and "OK"). silent: read the line
  // and close the connection without an answer.
  void SetLoginAnswer(int code, const std::string &text, bool silent = false);
  std::vector<LoginLine> LoginLines() const;

  // ---- Faults ----
  void AddFault(const ReplyFault &fault);
  void ClearFaults();
  // A silent role accepts, reads and logs, and never answers.
  void SetSilent(Role role, bool silent);
  void SetRelayBehaviour(const RelayBehaviour &behaviour);
  // Lets every held reply (and every held piece of a stepwise reply) go.
  void ReleaseHeld();
  size_t HeldCount() const;

  // ---- Further request types ----
  // Replaces the reply of a request type on the request link (nullopt: no reply).
  void SetHandler(uint8_t requestType, Handler handler);
  void SetReplyOptions(const ReplyOptions &options);
  ReplyOptions GetReplyOptions() const;
  // An unasked server message (type 2) on the open request-link connections (all, or the
  // one numbered `connection`); level 20 and above is a notice the terminal shows. The
  // number of connections written.
  int SendServerNotice(uint8_t level, const std::string &text, int connection = 0);

  // ---- Request log ----
  std::vector<LoggedFrame> Frames() const;
  std::vector<LoggedFrame> FramesOf(uint8_t type) const;
  void ClearLog();
  // Relay handshakes received, whole heads.
  std::vector<std::string> RelayRequests() const;
  // Connections accepted by a role's listener (the relay's tunnels count as Relay).
  int Accepted(Role role) const;
  // Connections of a role (tunnelled ones counted under their target) that have ended.
  int Ended(Role role) const;
  // Waits until pred holds (it is checked again after every change of the peer's state);
  // false when timeoutMs passes first.
  bool WaitFor(const std::function<bool()> &pred, int timeoutMs = 20000) const;
  // Waits until the log holds at least count frames.
  bool WaitForFrames(size_t count, int timeoutMs = 20000) const;

  // ---- Push link ----
  // Every push function sends to every open push connection, or to the one numbered
  // `connection` (the connection numbers of the log), and returns the number of
  // connections written.
  // One frame; the body is encoded as asked (compress: LZW).
  int PushFrame(uint8_t type, const std::vector<uint8_t> &body, bool compress = false, uint8_t mark = kMarkData);
  int PushFrame(uint8_t type, const std::vector<uint8_t> &body, PushEncoding encoding, uint8_t mark = kMarkData,
                int connection = 0);
  // 128-byte records in as few type-8 frames as the encoding allows (64 records per plain
  // frame, up to 128 per compressed one).
  int PushRecords(const std::vector<uint8_t> &records, PushEncoding encoding = PushEncoding::Plain,
                  int connection = 0);
  // One tick of the live quotes: every instrument that some connection subscribes moves
  // one step, and each connection gets the records of its own instruments, in its
  // subscription's order. Returns the quote records sent.
  int PushQuotes(PushEncoding encoding = PushEncoding::Plain);
  // The current quote of one instrument, without a step.
  int PushQuote(int market, int index, PushEncoding encoding = PushEncoding::Plain, int connection = 0);
  // A clock record: the server's minute of the day (UTC).
  int PushClock(uint16_t minuteOfDay, PushEncoding encoding = PushEncoding::Plain, int connection = 0);
  int PushAdvice(int market, int index, const WireAdvice &advice, PushEncoding encoding = PushEncoding::Plain,
                 int connection = 0);
  // A news flash; with terminated false a title of 118 bytes or more fills its field without
  // a NUL.
  int PushNewsFlash(uint8_t kind, uint32_t id, uint32_t time, const std::string &title, bool terminated = true,
                    PushEncoding encoding = PushEncoding::Plain, int connection = 0);
  // The hint that instant messages are waiting.
  int PushMessagesWaiting(PushEncoding encoding = PushEncoding::Plain, int connection = 0);
  // A slow-network frame (mark '#') of the given type and body (by default an empty type-8
  // body).
  int PushSlowNetwork(const std::vector<uint8_t> &body = {}, uint8_t type = kPushRecords, int connection = 0);
  // The forced logout (type 52): the text from byte 20, the body cut or zero-padded to
  // bodyLength bytes (148 as the servers send it); with closeAfter the connection ends.
  int PushLogout(const std::string &text, size_t bodyLength = kLogoutSize, bool closeAfter = false,
                 int connection = 0);
  // Ends push connections (all, or one).
  int DropPushConnections(int connection = 0);
  int PushConnections() const;
  // Connection numbers of the open push connections, oldest first.
  std::vector<int> PushConnectionIds() const;

  // Subscriptions received, oldest first, with the connection that sent each.
  std::vector<PushSubscription> Subscriptions() const;
  // The instruments a connection subscribes now (0: the newest subscription of any open
  // connection).
  std::vector<WireStkMs> Subscribed(int connection = 0) const;
  // Right after a subscription, push the current quotes of its leading new instruments
  // (default on).
  void SetPushOnSubscribe(bool on);

  // A background thread for the demo: PushQuotes every intervalMs; with systemClock a
  // TickAt of the system clock's time (UTC) each time instead. Tests call PushQuotes and
  // PushClock themselves, or TickAt with the time they keep.
  void StartPushTicker(int intervalMs, PushEncoding encoding = PushEncoding::Plain, bool systemClock = true,
                       PackedTime date = 0);
  void StopPushTicker();
  // One turn of the ticker at a UTC time (a minute and its second): when the minute differs
  // from the last turn's, the data's server time becomes it (a date, yyyymmdd packed, keeps
  // the markets on that day while the time of day follows) and a clock record goes out; the
  // data's second follows the time; a push connection that has had no clock record yet gets
  // one; then PushQuotes.
  void TickAt(PackedTime utc, int second, PushEncoding encoding = PushEncoding::Plain, PackedTime date = 0);

 private:
  struct Connection;
  struct FaultSlot {
    ReplyFault fault;
    int skipped = 0;
    int used = 0;
  };

  void ServeQuote(int fd, Role role, bool viaRelay, int connection);
  void ServeRelay(int fd, int connection);
  void ServeLogin(int fd, bool viaRelay, int connection);
  void ServePush(const std::shared_ptr<Connection> &connection);
  bool ReadFrame(Connection &c, WireHead *head, std::vector<uint8_t> *body);
  LoggedFrame LogFrame(Role role, bool viaRelay, int connection, const WireHead &head,
                       const std::vector<uint8_t> &body);
  std::optional<ReplyFault> TakeFault(Role role, uint8_t type);
  std::optional<Reply> BuildReply(const Request &request);
  void OnSubscription(const std::shared_ptr<Connection> &connection, uint64_t seq, const std::vector<uint8_t> &body);
  std::vector<std::shared_ptr<Connection>> PushTargets(int connection) const;
  int WriteFrames(const std::vector<std::shared_ptr<Connection>> &targets, const std::vector<uint8_t> &bytes);
  void TickerLoop(int intervalMs, PushEncoding encoding, bool systemClock, PackedTime date);
  std::vector<uint8_t> WireBytes(const Reply &reply, const ReplyFault *fault);
  // Sends bytes with the fault's pacing; false when the connection failed.
  bool SendReply(Connection &c, std::vector<uint8_t> bytes, const ReplyFault *fault);
  void Touch();  // a change of state for WaitFor (call with mutex_ held)
  // Counts as held until ReleaseHeld; false when the peer stops first.
  bool WaitForRelease();

  std::optional<Reply> LoginReply(const Request &request, QuoteDataSource &data);
  std::optional<Reply> Login2Reply(const Request &request, QuoteDataSource &data);
  std::optional<Reply> ConfigReply(const Request &request, QuoteDataSource &data);
  std::optional<Reply> PasswordReply(const Request &request, QuoteDataSource &data);
  std::optional<std::string> CheckAccount(const std::string &user, const std::string &password) const;
  Reply Refusal(const std::string &text) const;

  std::shared_ptr<QuoteDataSource> data_;
  GeneratedQuoteData *generated_ = nullptr;

  TcpServer balancer_;
  TcpServer info_;
  TcpServer relay_;
  TcpServer push_;
  TcpServer login_;
  std::string infoHost_;

  // The ticker's last minute and date, and the push connections that have had its clock.
  int tickerMinute_ = -1;
  PackedTime tickerDate_ = 0;
  std::set<int> tickerClocked_;

  std::mutex dataMutex_;  // the data source and the reply handlers; taken before mutex_
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  uint64_t version_ = 0;
  bool stopping_ = false;

  std::map<std::string, std::string> accounts_;
  std::string infoAddress_;
  uint8_t refusalLevel_ = 0;
  bool checkSecondLogin_ = true;
  std::vector<uint8_t> acceptBody_ = std::vector<uint8_t>(4, 0);
  uint32_t sessionCounter_ = 0;
  std::set<std::tuple<uint32_t, uint16_t, uint32_t>> sessions_;

  std::vector<FaultSlot> faults_;
  std::map<Role, bool> silent_;
  RelayBehaviour relayBehaviour_;
  size_t held_ = 0;
  uint64_t releaseGeneration_ = 0;
  std::map<uint8_t, Handler> handlers_;
  ReplyOptions replyOptions_;

  std::vector<LoggedFrame> log_;
  uint64_t seq_ = 0;
  std::vector<std::string> relayRequests_;
  int loginCode_ = 0;
  std::string loginText_ = "OK";
  bool loginSilent_ = false;
  std::vector<LoginLine> loginLines_;
  int connectionCounter_ = 0;
  std::map<Role, int> accepted_;
  std::map<Role, int> ended_;
  std::set<std::shared_ptr<Connection>> pushConnections_;
  std::set<std::shared_ptr<Connection>> requestConnections_;  // balancer, information server, relay tunnels
  std::vector<PushSubscription> subscriptions_;
  bool pushOnSubscribe_ = true;

  std::mutex tickerMutex_;  // start and stop of the ticker
  std::thread ticker_;
  bool tickerStop_ = false;  // guarded by mutex_
};

}  // namespace sim::quote
