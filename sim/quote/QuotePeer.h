// The quote-server peer: the server side of the terminal's quote-server protocol, for tests
// and the demo, on loopback only. One object plays
//   - the balancer: answers the first login (type 3) with a login record that names the
//     information server, and serves the one-shot password change;
//   - the information server: logins (types 3 and 207), version check (202), configuration
//     files (206), name tables (6) and trade codes (34), password change (30); further
//     request types get their replies through SetHandler;
//   - the relay: the "CONNECT 127.0.0.1:80 HTTP/1.0" handshake, then the quote protocol on
//     the same connection (its target is the information server);
//   - the push server: accepts the real-time link, logs its frames and sends what PushFrame
//     is given (the real-time records come with the real-time issue).
// The balancer and the information server answer the same requests (either may take
// either login), so the relay's single target serves both hops of a balancer login; they
// differ in the role the log records and the faults match. A tunnel whose first frame is
// the real-time login (type 202, body u32 4) becomes a push connection, since the
// real-time link reaches the same relay target.
// Each listener runs its own threads (POSIX sockets, blocking), so tests start the peer
// in-process and talk to it over loopback, or run the program `quotepeer`.
// The push server is where the real-time issue adds its records and faults (ServePush,
// PushFrame).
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
#include <tuple>
#include <vector>

#include "sim/quote/QuoteDataSource.h"
#include "sim/quote/QuoteWire.h"
#include "sim/quote/TcpServer.h"

namespace sim::quote {

class GeneratedQuoteData;

// The parts the peer plays; one listener each.
enum class Role : uint8_t { Balancer = 1, Info = 2, Relay = 4, Push = 8 };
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
  Role target = Role::Info;       // whose protocol runs after a 200 answer
};

// Where the listeners go. Port 0 takes a free port.
struct PeerEndpoints {
  std::string host = "127.0.0.1";  // every listener
  std::string infoHost;            // information server's host when different (any 127.x address)
  uint16_t balancerPort = 0;
  uint16_t infoPort = 0;
  uint16_t relayPort = 0;
  uint16_t pushPort = 0;
  bool balancer = true;
  bool info = true;
  bool relay = true;
  bool push = true;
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
  bool WaitFor(const std::function<bool()> &pred, int timeoutMs = 5000) const;
  // Waits until the log holds at least count frames.
  bool WaitForFrames(size_t count, int timeoutMs = 5000) const;

  // ---- Push link ----
  // Sends one frame to every open push connection; the number of connections written.
  int PushFrame(uint8_t type, const std::vector<uint8_t> &body, bool compress = false, uint8_t mark = kMarkData);
  int PushConnections() const;

 private:
  struct Connection;
  struct FaultSlot {
    ReplyFault fault;
    int skipped = 0;
    int used = 0;
  };

  void ServeQuote(int fd, Role role, bool viaRelay, int connection);
  void ServeRelay(int fd, int connection);
  void ServePush(const std::shared_ptr<Connection> &connection);
  bool ReadFrame(Connection &c, WireHead *head, std::vector<uint8_t> *body);
  LoggedFrame LogFrame(Role role, bool viaRelay, int connection, const WireHead &head,
                       const std::vector<uint8_t> &body);
  std::optional<ReplyFault> TakeFault(Role role, uint8_t type);
  std::optional<Reply> BuildReply(const Request &request);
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
  std::string infoHost_;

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

  std::vector<LoggedFrame> log_;
  uint64_t seq_ = 0;
  std::vector<std::string> relayRequests_;
  int connectionCounter_ = 0;
  std::map<Role, int> accepted_;
  std::map<Role, int> ended_;
  std::set<std::shared_ptr<Connection>> pushConnections_;
};

}  // namespace sim::quote
