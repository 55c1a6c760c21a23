// The stand-in broker client library, loaded by name and driven through its C exports,
// against the simulated back office on loopback: login accepted and refused, the -11
// retry, queries with rows, orders with scripted return order, cancels in both forms,
// bank polling, held and delayed replies, connection drops and the file versions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Version.h"
#include "sim/broker/BrokerPeer.h"
#include "sim/broker/BrokerWire.h"

namespace {

using sim::BrokerAccount;
using sim::BrokerPeer;
using sim::SplitFields;

struct Ksi {
  int (*InitSystem)();
  int (*Start)();
  int (*Open)(const char *, const char *, int, int, const char *, int, const char *, const char *, const char *,
              char *);
  int (*Send)(const char *, char *);
  int (*Check)();
  int (*Receive)(char *, int *);
  int (*Status)();
  int (*StatusDecorated)();
  int (*ErrorText)(int, char *, int);
  int (*Close)();
  int (*Stop)();
  int (*CleanUp)();
  void (*SetStartResults)(int, int);
};

template <typename F>
void Bind(HMODULE module, const char *name, F *out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Ksi &Library() {
  static Ksi ksi = [] {
    Ksi k{};
    HMODULE m = LoadLibrary("KSInterB2C.dll");
    if (m == nullptr) return k;
    Bind(m, "KSI_InitSystem_B2C", &k.InitSystem);
    Bind(m, "KSI_Start_B2C", &k.Start);
    Bind(m, "KSI_Open_B2C", &k.Open);
    Bind(m, "KSI_SendToServer_B2C", &k.Send);
    Bind(m, "KSI_CheckPushDataArrival_B2C", &k.Check);
    Bind(m, "KSI_ReceivePushData_B2C", &k.Receive);
    Bind(m, "KSI_GetConnectionStatus_B2C", &k.Status);
    Bind(m, "_KSI_GetConnectionStatus_B2C@0", &k.StatusDecorated);
    Bind(m, "KSI_GetErrorMessage_B2C", &k.ErrorText);
    Bind(m, "KSI_Close_B2C", &k.Close);
    Bind(m, "KSI_Stop_B2C", &k.Stop);
    Bind(m, "KSI_CleanUp_B2C", &k.CleanUp);
    Bind(m, "NorvonKsiSetStartResults", &k.SetStartResults);
    return k;
  }();
  return ksi;
}

const char kStation[] = "00163E1A2B3C";

// Waits for something the library's reader thread does on its own (no time passes in the
// peer or the library while it spins).
bool Eventually(const std::function<bool()> &done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::yield();
  }
  return done();
}

class BrokerPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ksi_ = Library();
    ASSERT_NE(ksi_.Open, nullptr) << "KSInterB2C not found beside the test program";
    account_ = BrokerAccount::Generate(7);
    peer_ = std::make_unique<BrokerPeer>(account_);
    ASSERT_TRUE(peer_->Start(0));
    ASSERT_EQ(ksi_.InitSystem(), 0);
    ASSERT_EQ(ksi_.Start(), 0);
  }
  void TearDown() override {
    if (ksi_.Close) {
      ksi_.Close();
      ksi_.Stop();
      ksi_.CleanUp();
    }
    peer_.reset();
  }

  std::string Head(const std::string &function) {
    return std::string("R|") + kStation + "||" + function + "|||" + account_.account + "|" + account_.password + "|";
  }

  // KSI_Open_B2C with the login request; returns the result, the reply in *reply.
  int Login(const std::string &password, std::string *reply) {
    std::string request = std::string("R|") + kStation + "||6011|||" + account_.account + "|" + password +
                          "|127.0.0.1|1|1|";
    char buf[4096];
    std::memset(buf, 0, sizeof buf);
    int r = ksi_.Open(account_.brokerId.c_str(), "127.0.0.1", peer_->Port(), 3, "10.0.0.9", 1080, "proxyuser",
                      "proxysecret", request.c_str(), buf);
    if (reply) *reply = buf;
    return r;
  }

  int Send(const std::string &request, std::string *reply) {
    char buf[4096];
    std::memset(buf, 0, sizeof buf);
    int r = ksi_.Send(request.c_str(), buf);
    if (reply) *reply = buf;
    return r;
  }

  // Every row of a reply with rows, fetched one by one.
  std::vector<std::vector<std::string>> FetchRows(const std::string &reply) {
    std::vector<std::vector<std::string>> rows;
    int count = std::atoi(SplitFields(reply)[5].c_str());
    for (int i = 0; i < count; ++i) {
      std::string row;
      EXPECT_EQ(Send(Head("0"), &row), 0);
      rows.push_back(SplitFields(row));
    }
    return rows;
  }

  // A request after a push has been written: its reply comes after the push on the one
  // connection, so the library has queued the push once the reply is back.
  void Sync() {
    std::string reply;
    ASSERT_EQ(Send(Head("6071"), &reply), 0);
  }

  std::vector<std::string> ReceiveAll() {
    std::vector<std::string> out;
    int n = ksi_.Check();
    for (int i = 0; i < n; ++i) {
      char buf[16385];
      int len = 16384;
      if (ksi_.Receive(buf, &len) == 0) out.emplace_back(buf, static_cast<size_t>(len));
    }
    return out;
  }

  std::string ErrorText(int code) {
    char buf[256];
    EXPECT_EQ(ksi_.ErrorText(code, buf, sizeof buf), 0);
    return buf;
  }

  Ksi ksi_{};
  BrokerAccount account_;
  std::unique_ptr<BrokerPeer> peer_;
};

TEST_F(BrokerPeerTest, LoginAcceptedOrRefusedByTheBackOffice) {
  struct Case {
    std::string account, password;
    const char *flag;
    const char *text;  // field 6 of a refusal
  } cases[] = {
      {account_.account, account_.password, "Y", ""},
      {account_.account, account_.password + "x", "N", "密码不正确"},
      {"99999999", account_.password, "N", "客户号不存在"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag + std::string(" ") + c.account);
    account_.account = c.account;
    std::string reply;
    ASSERT_EQ(Login(c.password, &reply), 0);
    std::vector<std::string> f = SplitFields(reply);
    ASSERT_GT(f.size(), 6u);
    EXPECT_EQ(f[4], c.flag);
    if (f[4] == "Y") {
      ASSERT_GT(f.size(), 30u);
      EXPECT_EQ(f[5], account_.login.customerName);
      EXPECT_EQ(f[9], account_.tradingDate);
      EXPECT_EQ(f[19], std::to_string(account_.cancelFormVersion));
      EXPECT_GE(ksi_.Status(), 3);
      EXPECT_LE(ksi_.Status(), 5);
    } else {
      EXPECT_EQ(f[6], c.text);
    }
    ksi_.Close();
    account_ = peer_->Account();
  }
  // The exact login texts are in the log, with what the library was told of the proxy.
  std::vector<std::string> log = peer_->RequestsOf("6011");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], std::string("R|") + kStation + "||6011|||" + account_.account + "|" + account_.password +
                        "|127.0.0.1|1|1|");
  std::vector<sim::OpenRecord> opens = peer_->Opens();
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[0].brokerId, account_.brokerId);
  EXPECT_EQ(opens[0].proxyKind, 3);
  EXPECT_EQ(opens[0].proxyUser, "proxyuser");
  EXPECT_EQ(opens[0].proxyPassword, "proxysecret");
}

TEST_F(BrokerPeerTest, LibraryErrorsOnOpenCarryTheirTexts) {
  // -11: worth one more attempt; the second attempt gets through.
  peer_->FailNext("6011", -11, "", 1);
  EXPECT_EQ(Login(account_.password, nullptr), -11);
  EXPECT_EQ(ErrorText(-11), "服务器忙，请重新登录");
  EXPECT_EQ(ksi_.Status(), 0);
  std::string reply;
  ASSERT_EQ(Login(account_.password, &reply), 0);
  EXPECT_EQ(SplitFields(reply)[4], "Y");
  ksi_.Close();

  // A refusal as a library error: the text comes from the back office.
  peer_->FailNext("6011", -30, "密码不正确，请重新输入", 1);
  EXPECT_EQ(Login(account_.password, nullptr), -30);
  EXPECT_EQ(ErrorText(-30), "密码不正确，请重新输入");
  // A short buffer gets a cut text that never ends in half a character.
  char small[6];
  ASSERT_EQ(ksi_.ErrorText(-30, small, sizeof small), 0);
  EXPECT_EQ(std::string(small), "密码");

  // Nothing listening (a port held by a socket that does not listen): the library's own
  // error.
  int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr *>(&addr), &len), 0);
  char buf[4096];
  EXPECT_EQ(ksi_.Open("", "127.0.0.1", ntohs(addr.sin_port), 0, "", 0, "", "", Head("6011").c_str(), buf), -1);
  EXPECT_EQ(ErrorText(-1), "无法连接交易服务器");
  ::close(holder);
}

TEST_F(BrokerPeerTest, InitAndStartFailuresCanBeScripted) {
  ksi_.SetStartResults(-5, 0);
  EXPECT_EQ(ksi_.InitSystem(), -5);
  ksi_.SetStartResults(0, -6);
  EXPECT_EQ(ksi_.Start(), -6);
  ksi_.SetStartResults(0, 0);
  ksi_.Stop();
  // Not started: no session can open.
  EXPECT_EQ(Login(account_.password, nullptr), -8);
}

TEST_F(BrokerPeerTest, QueriesAnswerWithRowsFetchedOneByOne) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  std::string reply;
  ASSERT_EQ(Send(Head("6018"), &reply), 0);
  std::vector<std::string> head = SplitFields(reply);
  EXPECT_EQ(head[4], "Y");
  ASSERT_EQ(head[5], std::to_string(account_.contracts.size()));
  auto rows = FetchRows(reply);
  ASSERT_EQ(rows.size(), account_.contracts.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][4], account_.contracts[i].exchange);
    EXPECT_EQ(rows[i][6], account_.contracts[i].code);
    EXPECT_EQ(rows[i][7], account_.contracts[i].name);
    EXPECT_EQ(rows[i][8], std::to_string(account_.contracts[i].multiplier));
  }
  // Past the last row the library reports an error instead of a row.
  EXPECT_EQ(Send(Head("0"), &reply), sim::kLibNoMoreRows);

  // Positions: one row per contract with both sides.
  ASSERT_EQ(Send(Head("6014") + account_.tradingDate + "|" + account_.tradingDate + "|", &reply), 0);
  rows = FetchRows(reply);
  ASSERT_EQ(rows.size(), account_.positions.size());
  EXPECT_EQ(rows[0][6], account_.positions[0].contract);
  EXPECT_EQ(rows[0][8], std::to_string(account_.positions[0].longVolume));
  EXPECT_EQ(rows[0][10], std::to_string(account_.positions[0].shortVolume));

  // Exchanges: the first row carries the exchange's seats.
  const sim::BrokerExchange &e = account_.exchanges[1];
  ASSERT_EQ(Send(Head("6040") + e.code + "||", &reply), 0);
  rows = FetchRows(reply);
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0][8], e.firstSeat);
  EXPECT_EQ(rows[0][6], e.secondSeat);

  // A wrong password in any request is refused; a refusal can be scripted.
  std::string bad = std::string("R|") + kStation + "||6012|||" + account_.account + "|nope|" + account_.tradingDate + "||";
  ASSERT_EQ(Send(bad, &reply), 0);
  EXPECT_EQ(SplitFields(reply)[6], "密码不正确");
  peer_->RefuseNext("6019", 77, "系统忙");
  ASSERT_EQ(Send(Head("6019") + account_.tradingDate + "|" + account_.tradingDate + "|", &reply), 0);
  EXPECT_EQ(SplitFields(reply)[4], "N");
  EXPECT_EQ(SplitFields(reply)[5], "77");
  EXPECT_EQ(SplitFields(reply)[6], "系统忙");
}

TEST_F(BrokerPeerTest, OrderReturnsArriveInTheOrderTheTestAsks) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->SetPushMode(sim::PushMode::Manual);
  const sim::BrokerContract &c = account_.contracts[0];
  const sim::BrokerExchange *e = account_.FindExchange(c.exchange);
  ASSERT_NE(e, nullptr);
  std::string reply;
  // A buy at the ask: it fills at once.
  ASSERT_EQ(Send(Head("6021") + c.exchange + "|" + c.code + "|0|0|0|3|" + std::to_string(c.price + c.tick) + "|" +
                     e->secondSeat + "|" + e->firstSeat + "|",
                 &reply),
            0);
  std::vector<std::string> f = SplitFields(reply);
  ASSERT_EQ(f[4], "Y");
  std::string ref = f[5];
  EXPECT_EQ(f[10], "n");
  EXPECT_EQ(f[18], "3");

  // The accepted return and the trade return wait, with a hand-made cancel return behind
  // them; send the trade first, then the accepted return twice, and keep the cancel.
  sim::BrokerOrder stale = *peer_->Account().FindOrder(ref);
  stale.letter = 'd';
  stale.traded = 0;
  peer_->QueuePush(BrokerPeer::OrderReturnText(account_.account, stale, '4'));
  std::vector<std::string> pending = peer_->PendingPushes();
  ASSERT_EQ(pending.size(), 3u);
  peer_->ReleasePushes({1, 0, 0});
  ASSERT_EQ(peer_->PendingPushes().size(), 1u);
  EXPECT_EQ(SplitFields(peer_->PendingPushes()[0])[4], "16004");
  Sync();
  std::vector<std::string> got = ReceiveAll();
  ASSERT_EQ(got.size(), 3u);
  std::vector<std::string> trade = SplitFields(got[0]), accepted = SplitFields(got[1]);
  EXPECT_EQ(trade[4], "16005");
  EXPECT_EQ(trade[11], ref);
  EXPECT_EQ(trade[12], "c");
  EXPECT_EQ(trade[22], "3");  // this fill
  EXPECT_EQ(trade[23], "0");  // left after it
  EXPECT_EQ(accepted[4], "16002");
  EXPECT_EQ(accepted[8], account_.account);
  EXPECT_EQ(accepted[9], ref);
  EXPECT_EQ(accepted[14], "a");
  EXPECT_EQ(accepted[22], "3");
  EXPECT_EQ(accepted[26], "3");
  EXPECT_EQ(got[2], got[1]);

  // The fill reached the position and today's trades.
  BrokerAccount now = peer_->Account();
  bool found = false;
  for (const sim::BrokerTrade &t : now.trades) found = found || (t.ref == ref && t.volume == 3);
  EXPECT_TRUE(found);

  // Seats that do not fit the exchange are refused.
  ASSERT_EQ(Send(Head("6021") + c.exchange + "|" + c.code + "|0|0|0|1|0.00|x|y|", &reply), 0);
  EXPECT_EQ(SplitFields(reply)[5], std::to_string(sim::kErrSeatWrong));
}

TEST_F(BrokerPeerTest, CancelAcceptsOnlyTheFormOfTheCancelVersion) {
  struct Case {
    int version;
    bool newerForm;
    bool accepted;
  } cases[] = {{0, false, true}, {0, true, false}, {8, true, true}, {8, false, false}};
  size_t next = 2;
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.version) + (k.newerForm ? " newer" : " older"));
    peer_->Edit([&](BrokerAccount &a) { a.cancelFormVersion = k.version; });
    ASSERT_EQ(Login(account_.password, nullptr), 0);
    // A sell of 4 at the bid, where one lot is bid: one fills, three work on (a contract
    // of its own for each case, as a refused cancel leaves the order working).
    const sim::BrokerContract &c = account_.contracts[next++];
    peer_->SetBook(c.code, sim::BrokerBook{c.price, c.price - c.tick, c.price + c.tick, 1, 1});
    std::string reply;
    ASSERT_EQ(Send(Head("6021") + c.exchange + "|" + c.code + "|1|0|0|4|" + std::to_string(c.price - c.tick) + "|||",
                   &reply),
              0);
    std::string ref = SplitFields(reply)[5];
    sim::BrokerOrder o = *peer_->Account().FindOrder(ref);
    ReceiveAll();
    Sync();
    ReceiveAll();
    char cancel[512];
    std::snprintf(cancel, sizeof cancel, "%s%s|%s|%c|%c|%c|%i|%.2f|%s|%i|%s|%s|", Head("6022").c_str(),
                  o.exchange.c_str(), o.contract.c_str(), o.direction, o.openClose, o.hedge, o.volume, o.price,
                  o.ref.c_str(), o.remaining, o.sysNo.c_str(), o.brokerText.c_str());
    std::string request = cancel;
    if (k.newerForm) request += std::to_string(o.brokerNumber) + "|";
    ASSERT_EQ(Send(request, &reply), 0);
    std::vector<std::string> f = SplitFields(reply);
    if (k.accepted) {
      EXPECT_EQ(f[4], "Y");
      EXPECT_EQ(f[8], "f");
      Sync();
      std::vector<std::string> got = ReceiveAll();
      ASSERT_EQ(got.size(), 1u);
      std::vector<std::string> p = SplitFields(got[0]);
      EXPECT_EQ(p[4], "16004");
      EXPECT_EQ(p[14], "d");
      EXPECT_EQ(p[24], "0");  // a cancel return reports nothing traded
      EXPECT_EQ(p[26], "3");  // and what was cancelled
    } else {
      EXPECT_EQ(f[5], std::to_string(sim::kErrCancelForm));
    }
    ksi_.Close();
  }
}

// Prices in ticks from a contract's price.
struct Fill {
  int volume;
  int ticks;
};

TEST_F(BrokerPeerTest, OrdersMeetTheBookAsAnExchangeMatches) {
  // No working order of the generated day meets the books of this test.
  peer_->Edit([](BrokerAccount &a) { a.orders.clear(); });
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  struct Book {
    int bidTicks, bidVolume, askTicks, askVolume;
  };
  struct Case {
    const char *name;
    Book book;
    char direction;
    int priceTicks;  // from the contract's price; kAny: at any price
    int volume;
    std::vector<Fill> atOnce;
    const char *letter;  // after the fills at once
    bool later;          // a second book follows
    Book next;
    std::vector<Fill> thenFills;
    int cancel;  // 0 none, 1 accepted, 2 refused as final
  };
  constexpr int kAny = 1000;
  const Case cases[] = {
      {"buy below the ask rests", {-1, 10, 1, 10}, '0', 0, 2, {}, "a", false, {}, {}, 1},
      {"buy above the ask fills at the ask", {-1, 10, 1, 10}, '0', 3, 2, {{2, 1}}, "c", false, {}, {}, 2},
      {"buy at the ask fills", {-1, 10, 1, 10}, '0', 1, 2, {{2, 1}}, "c", false, {}, {}, 0},
      {"sell above the bid rests", {-1, 10, 1, 10}, '1', 0, 2, {}, "a", false, {}, {}, 1},
      {"sell below the bid fills at the bid", {-1, 10, 1, 10}, '1', -3, 2, {{2, -1}}, "c", false, {}, {}, 2},
      {"part filled by the ask's volume, the rest when more is offered",
       {-1, 10, 1, 2}, '0', 1, 5, {{2, 1}}, "p", true, {0, 10, 1, 10}, {{3, 1}}, 2},
      {"resting buy fills at the lower ask once the market falls",
       {-1, 10, 1, 10}, '0', 0, 2, {}, "a", true, {-3, 10, -2, 10}, {{2, -2}}, 0},
      {"resting sell fills at the higher bid once the market rises",
       {-1, 10, 1, 10}, '1', 1, 3, {}, "a", true, {2, 1, 3, 10}, {{1, 2}}, 1},
      {"a book that does not reach a resting buy leaves it", {-1, 10, 1, 10}, '0', -1, 2, {}, "a", true,
       {-2, 10, 0, 10}, {}, 1},
      {"at any price fills whole at the opposite best", {-1, 10, 1, 2}, '1', kAny, 4, {{4, -1}}, "c", false, {}, {}, 0},
  };
  size_t next = 1;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const sim::BrokerContract c = account_.contracts[next++];
    auto price = [&](int ticks) { return c.price + ticks * c.tick; };
    auto book = [&](const Book &b) {
      peer_->SetBook(c.code, sim::BrokerBook{c.price, price(b.bidTicks), price(b.askTicks), b.bidVolume, b.askVolume});
    };
    // The trade returns that arrived: (volume, price in ticks); the order's last letter.
    auto fills = [&](std::string *letter) {
      Sync();
      std::vector<Fill> out;
      for (const std::string &p : ReceiveAll()) {
        const std::vector<std::string> f = SplitFields(p);
        if (f[4] == "16005") {
          out.push_back({std::stoi(f[22]), static_cast<int>(std::lround((std::stod(f[24]) - c.price) / c.tick))});
          *letter = f[12];
        } else if (f[4] == "16002" && letter->empty()) {
          *letter = f[14];
        }
      }
      return out;
    };
    auto same = [](const std::vector<Fill> &a, const std::vector<Fill> &b) {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i].volume != b[i].volume || a[i].ticks != b[i].ticks) return false;
      return true;
    };
    book(k.book);
    const double limit = k.priceTicks == kAny ? 0 : price(k.priceTicks);
    char order[256];
    std::snprintf(order, sizeof order, "%s|%s|%c|0|0|%d|%.2f|||", c.exchange.c_str(), c.code.c_str(), k.direction,
                  k.volume, limit);
    std::string reply;
    ASSERT_EQ(Send(Head("6021") + order, &reply), 0);
    ASSERT_EQ(SplitFields(reply)[4], "Y");
    const std::string ref = SplitFields(reply)[5];
    std::string letter;
    EXPECT_TRUE(same(fills(&letter), k.atOnce));
    EXPECT_EQ(letter, k.letter);
    if (k.later) {
      book(k.next);
      std::string after;
      EXPECT_TRUE(same(fills(&after), k.thenFills));
    }
    const sim::BrokerOrder o = *peer_->Account().FindOrder(ref);
    int traded = 0;
    for (const Fill &f : k.atOnce) traded += f.volume;
    for (const Fill &f : k.thenFills) traded += f.volume;
    EXPECT_EQ(o.traded, traded);
    EXPECT_EQ(o.remaining, k.volume - traded);
    if (k.cancel == 0) continue;
    char cancel[512];
    std::snprintf(cancel, sizeof cancel, "%s%s|%s|%c|%c|%c|%i|%.2f|%s|%i|%s|%s|", Head("6022").c_str(),
                  o.exchange.c_str(), o.contract.c_str(), o.direction, o.openClose, o.hedge, o.volume, o.price,
                  o.ref.c_str(), o.remaining, o.sysNo.c_str(), o.brokerText.c_str());
    ASSERT_EQ(Send(cancel, &reply), 0);
    const std::vector<std::string> f = SplitFields(reply);
    Sync();
    const std::vector<std::string> pushed = ReceiveAll();
    if (k.cancel == 1) {
      EXPECT_EQ(f[4], "Y");
      ASSERT_EQ(pushed.size(), 1u);
      EXPECT_EQ(SplitFields(pushed[0])[4], "16004");
      EXPECT_EQ(SplitFields(pushed[0])[26], std::to_string(o.remaining));
    } else {
      EXPECT_EQ(f[4], "N");
      EXPECT_EQ(f[5], std::to_string(sim::kErrOrderFinal));
      EXPECT_TRUE(pushed.empty());
    }
  }
}

TEST_F(BrokerPeerTest, FillsMoveThePositionsAveragesAndTheFundsAsABackOffice) {
  // A long position of 4 held before today (opened at 100 on average, held at 110), the
  // contract at 10 a point; nothing else that the fills below could meet.
  const double multiplier = 10;
  sim::BrokerContract c = account_.contracts[0];
  peer_->Edit([&](BrokerAccount &a) {
    a.orders.clear();
    a.contracts[0].tick = 1;
    a.contracts[0].multiplier = static_cast<int>(multiplier);
    sim::BrokerPosition p;
    p.exchange = c.exchange;
    p.contract = c.code;
    p.longVolume = 4;
    p.openAverage = 100;
    p.positionAverage = 110;
    a.positions = {p};
  });
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  struct Case {
    const char *name;
    char direction, openClose;
    int lots;
    double price;
    int volume;            // of the long side after the fill
    double open, holding;  // its averages after the fill
    double margin, profit;  // the change of the total margin and the close profit
  };
  const Case cases[] = {
      // Opening: the lots join the averages; their margin is held.
      {"buy to open 2 at 120", '0', '0', 2, 120, 6, 640.0 / 6, 680.0 / 6, 2 * 120 * multiplier * 0.1, 0},
      // A close takes what was held before today first (open 100, held at 110).
      {"sell to close 1 at 130", '1', '1', 1, 130, 5, 108, 114, -110 * multiplier * 0.1, 20 * multiplier},
      // A close today takes the day's lots, oldest first (120).
      {"sell to close today 1 at 125", '1', '2', 1, 125, 4, 105, 112.5, -120 * multiplier * 0.1, 5 * multiplier},
  };
  auto funds = [&] {
    std::string reply;
    EXPECT_EQ(Send(Head("6012") + account_.tradingDate + "||", &reply), 0);
    return SplitFields(reply);
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<std::string> before = funds();
    peer_->SetBook(c.code, sim::BrokerBook{k.price, k.price, k.price, 10, 10});
    char order[256];
    std::snprintf(order, sizeof order, "%s|%s|%c|%c|0|%d|%.2f|||", c.exchange.c_str(), c.code.c_str(), k.direction,
                  k.openClose, k.lots, k.price);
    std::string reply;
    ASSERT_EQ(Send(Head("6021") + order, &reply), 0);
    ASSERT_EQ(SplitFields(reply)[4], "Y") << reply;
    Sync();
    ReceiveAll();
    // The position query's row of the long side.
    ASSERT_EQ(Send(Head("6014") + account_.tradingDate + "|" + account_.tradingDate + "|", &reply), 0);
    const auto rows = FetchRows(reply);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][8], std::to_string(k.volume));
    EXPECT_NEAR(std::stod(rows[0][24]), k.open, 1e-4);
    EXPECT_NEAR(std::stod(rows[0][23]), k.holding, 1e-4);
    // The funds: the fee taken, the margin held or freed, the profit booked.
    const std::vector<std::string> after = funds();
    auto change = [&](size_t field) { return std::stod(after[field]) - std::stod(before[field]); };
    const double fee = 0.0002 * k.price * multiplier * k.lots;
    EXPECT_NEAR(change(17), fee, 0.011);                          // 手续费
    EXPECT_NEAR(change(25), k.margin, 0.011);                     // 总保证金
    EXPECT_NEAR(change(19), k.profit, 0.011);                     // 平仓盈亏
    EXPECT_NEAR(change(14), k.profit - fee, 0.011);               // 动态权益
    EXPECT_NEAR(change(13), k.profit - fee - k.margin, 0.011);    // 可用资金
  }
}

// An opening order whose margin and fee exceed the funds left is refused as a back office
// refuses it; the working opening orders hold their share of the funds until they fill or
// are cancelled, and a close needs no funds.
TEST_F(BrokerPeerTest, OpeningOrdersBeyondTheFundsAreRefused) {
  const sim::BrokerContract c = account_.contracts[0];
  // One lot's margin and fee; the funds hold two and a half of them.
  const double lot = c.price * c.multiplier * (sim::kMarginRate + sim::kFeeRate);
  peer_->Edit([&](BrokerAccount &a) {
    a.orders.clear();
    a.funds.available = 2.5 * lot;
    sim::BrokerPosition p;
    p.exchange = c.exchange;
    p.contract = c.code;
    p.longVolume = 5;
    p.openAverage = p.positionAverage = c.price;
    a.positions = {p};
  });
  peer_->SetMatchMode(sim::MatchMode::Hold);
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  auto send = [&](char direction, char openClose, int lots, double price) {
    char order[256];
    std::snprintf(order, sizeof order, "%s|%s|%c|%c|0|%d|%.2f|||", c.exchange.c_str(), c.code.c_str(), direction,
                  openClose, lots, price);
    std::string reply;
    EXPECT_EQ(Send(Head("6021") + order, &reply), 0);
    return SplitFields(reply);
  };
  struct Case {
    const char *name;
    char direction, openClose;
    int lots;
    double price;  // 0: at any price (the contract's price counts)
    bool taken;
  };
  const Case cases[] = {
      {"beyond the funds", '0', '0', 3, c.price, false},
      {"within them: working", '0', '0', 2, c.price, true},
      {"one more beside the working two", '1', '0', 1, c.price, false},
      {"at any price beside them", '0', '0', 1, 0, false},
      {"a close of the held position", '1', '1', 5, c.price, true},
  };
  std::string workingRef;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const size_t orders = peer_->Account().orders.size();
    const std::vector<std::string> f = send(k.direction, k.openClose, k.lots, k.price);
    if (k.taken) {
      EXPECT_EQ(f[4], "Y");
      EXPECT_EQ(peer_->Account().orders.size(), orders + 1);
      if (workingRef.empty()) workingRef = f[5];
    } else {
      EXPECT_EQ(f[4], "N");
      EXPECT_EQ(f[5], std::to_string(sim::kErrFundsShort));
      EXPECT_EQ(f[6], "可用资金不足");
      EXPECT_EQ(peer_->Account().orders.size(), orders);
    }
  }
  EXPECT_DOUBLE_EQ(peer_->Account().funds.available, 2.5 * lot);
  // The working two cancelled: their funds are free again.
  ASSERT_TRUE(peer_->CancelOrder(workingRef));
  EXPECT_EQ(send('0', '0', 2, c.price)[4], "Y");
}

TEST_F(BrokerPeerTest, OrderAndTradeTimesAreTheClocksAndTheStatementNamesTheAccount) {
  // The account the demo gives on the command line, set after the account was generated.
  peer_->Edit([](BrokerAccount &a) { a.account = "80012345"; });
  account_ = peer_->Account();
  peer_->SetClock([] { return 20 * 3600 + 31 * 60 + 5; });
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  std::string reply;
  ASSERT_EQ(Send(Head("6072") + account_.tradingDate + "|", &reply), 0);
  std::string statement;
  for (const auto &row : FetchRows(reply)) statement += row[4] + "\n";
  EXPECT_NE(statement.find("客户号: 80012345"), std::string::npos) << statement;
  EXPECT_NE(statement.find(account_.login.customerName), std::string::npos);

  const sim::BrokerContract &c = account_.contracts[3];
  ASSERT_EQ(Send(Head("6021") + c.exchange + "|" + c.code + "|0|0|0|1|" + std::to_string(c.price + c.tick) + "|||",
                 &reply),
            0);
  EXPECT_EQ(SplitFields(reply)[26], "20:31:05");
  Sync();
  const std::vector<std::string> pushed = ReceiveAll();
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(SplitFields(pushed[0])[8], "80012345");
  EXPECT_EQ(SplitFields(pushed[1])[4], "16005");
  EXPECT_EQ(SplitFields(pushed[1])[8], "80012345");
  EXPECT_EQ(SplitFields(pushed[1])[31], "20:31:05");
}

TEST_F(BrokerPeerTest, TransferIsPolledUntilItsFinalStatus) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  const sim::BrokerBank &b = account_.banks[0];
  auto transfer = [&](const char *op, const char *amount) {
    return std::string("R|") + kStation + "||6041|||" + account_.account + "|" + account_.fundPassword + "|" +
           b.password + "|" + amount + "|" + op + "|" + b.id + "|" + b.account + "|";
  };
  peer_->SetTransferOutcome(1, true, "");
  std::string reply;
  ASSERT_EQ(Send(transfer("01", "1000.00"), &reply), 0);
  std::vector<std::string> f = SplitFields(reply);
  ASSERT_EQ(f[4], "Y");
  EXPECT_EQ(f[13], "处理中");
  std::string serial = f[6];
  std::vector<std::string> statuses;
  for (int poll = 0; poll < 2; ++poll) {
    ASSERT_EQ(Send(Head("6043") + serial + "|", &reply), 0);
    for (const auto &row : FetchRows(reply)) {
      if (row[4] == serial) statuses.push_back(row[13]);
    }
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"处理中", "处理成功"}));
  EXPECT_DOUBLE_EQ(peer_->Account().funds.available, account_.funds.available + 1000.0);

  // A refusal already in the first answer; and the wrong bank password.
  peer_->SetTransferOutcome(0, false, "银行系统维护", true);
  ASSERT_EQ(Send(transfer("02", "10.00"), &reply), 0);
  EXPECT_EQ(SplitFields(reply)[13], "处理失败");
  EXPECT_EQ(SplitFields(reply)[14], "银行系统维护");
  std::string wrong = std::string("R|") + kStation + "||6041|||" + account_.account + "|" + account_.fundPassword +
                      "|bad|0.00|05|" + b.id + "|" + b.account + "|";
  ASSERT_EQ(Send(wrong, &reply), 0);
  EXPECT_EQ(SplitFields(reply)[5], std::to_string(sim::kErrBankPassword));
}

TEST_F(BrokerPeerTest, HeldAndDelayedRepliesWaitForTheTest) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  std::atomic<uint64_t> now{1000};
  peer_->SetTimeSource([&] { return now.load(); });
  peer_->SetReplyDelay("6015", 500);
  auto delayed = std::async(std::launch::async, [&] {
    std::string reply;
    return Send(Head("6015") + "20110301|20110307|", &reply) == 0 ? SplitFields(reply)[4] : std::string();
  });
  ASSERT_TRUE(peer_->WaitForHeldReplies(1, 20000));
  now += 499;
  EXPECT_EQ(delayed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  now += 1;
  EXPECT_EQ(delayed.get(), "Y");

  peer_->HoldReplies("6012");
  auto held = std::async(std::launch::async, [&] {
    std::string reply;
    return Send(Head("6012") + account_.tradingDate + "||", &reply) == 0 ? SplitFields(reply)[13] : std::string();
  });
  ASSERT_TRUE(peer_->WaitForHeldReplies(1, 20000));
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  peer_->ReleaseReplies();
  char available[32];
  std::snprintf(available, sizeof available, "%.2f", account_.funds.available);
  EXPECT_EQ(held.get(), available);
}

TEST_F(BrokerPeerTest, ConnectionLossAndServerStatesAreReported) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  ASSERT_NE(ksi_.StatusDecorated, nullptr);
  EXPECT_EQ(ksi_.StatusDecorated(), ksi_.Status());
  peer_->SendConnectionState(5);
  Sync();
  EXPECT_EQ(ksi_.Status(), 5);

  // Dropped by the network, with reconnections refused: 6, and requests fail with the
  // library's error.
  peer_->SetReconnects(false);
  peer_->DropConnections();
  EXPECT_TRUE(Eventually([&] { return ksi_.Status() == 6; }));
  std::string reply;
  EXPECT_EQ(Send(Head("6071"), &reply), -2);
  EXPECT_EQ(ErrorText(-2), "与交易服务器的连接已断开");
  ksi_.Close();

  // Disconnected by the server: its state stays after the connection closes.
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->DisconnectByServer(7);
  EXPECT_TRUE(Eventually([&] { return ksi_.Status() == 7; }));
  EXPECT_TRUE(peer_->WaitForConnections(0, 20000));
  EXPECT_EQ(ksi_.Status(), 7);
  ksi_.Close();

  // A request that drops its connection instead of being answered.
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->DropOnNext("6013");
  EXPECT_EQ(Send(Head("6013") + account_.tradingDate + "|" + account_.tradingDate + "|", &reply), -2);
  EXPECT_TRUE(Eventually([&] { return ksi_.Status() == 6; }));
}

TEST_F(BrokerPeerTest, LostConnectionIsTakenUpAgainByTheLibrary) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->SetReconnects(false);
  peer_->DropConnections();
  // Refused: broken, and the library keeps trying.
  EXPECT_TRUE(Eventually([&] { return peer_->ReconnectAttempts() >= 2; }));
  EXPECT_EQ(ksi_.Status(), 6);
  std::string reply;
  EXPECT_EQ(Send(Head("6071"), &reply), -2);

  // Held login: still broken while the back office keeps the reconnection waiting.
  peer_->HoldReplies("6011");
  peer_->SetReconnects(true);
  ASSERT_TRUE(peer_->WaitForHeldReplies(1, 10000));
  EXPECT_EQ(ksi_.Status(), 6);
  peer_->ReleaseReplies();
  EXPECT_TRUE(Eventually([&] { return ksi_.Status() == 3; }));
  // The new connection carries requests and pushes; no login went through KSI_Open_B2C.
  ASSERT_EQ(Send(Head("6071"), &reply), 0);
  EXPECT_EQ(SplitFields(reply)[4], "Y");
  EXPECT_EQ(peer_->Opens().size(), 1u);
  peer_->PushSystemMessage("重连后的消息");
  EXPECT_TRUE(Eventually([&] { return ksi_.Check() == 1; }));

  // A loss mended before anyone asked is still reported once.
  const size_t before = peer_->ReconnectAttempts();
  peer_->DropConnections();
  EXPECT_TRUE(Eventually([&] { return peer_->ReconnectAttempts() > before && Send(Head("6071"), &reply) == 0; }));
  EXPECT_EQ(ksi_.Status(), 6);
  EXPECT_EQ(ksi_.Status(), 3);

  // Closed by this side: no reconnection.
  const size_t attempts = peer_->ReconnectAttempts();
  ksi_.Close();
  EXPECT_TRUE(peer_->WaitForConnections(0, 10000));
  EXPECT_EQ(ksi_.Status(), 0);
  EXPECT_EQ(peer_->ReconnectAttempts(), attempts);
}

TEST_F(BrokerPeerTest, PushBufferContractAndNoticeTexts) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->Push(std::string(20000, 'x'));
  peer_->PushSystemMessage("请注意风险");
  peer_->PushSeatNotice(account_.exchanges[0].firstSeat, "开盘");
  peer_->PushNewTradingDay("20110308");
  Sync();
  ASSERT_EQ(ksi_.Check(), 4);
  char buf[16385];
  int len = 16384;
  EXPECT_EQ(ksi_.Receive(buf, &len), -6);  // too long for the buffer: dropped
  std::vector<std::string> got = ReceiveAll();
  ASSERT_EQ(got.size(), 3u);
  std::vector<std::string> message = SplitFields(got[0]), seat = SplitFields(got[1]), day = SplitFields(got[2]);
  EXPECT_EQ(message[4], "16006");
  EXPECT_EQ(message[8], account_.account);
  EXPECT_EQ(message[9], "0");
  EXPECT_EQ(message[17], "请注意风险");
  EXPECT_EQ(seat[8], "");
  EXPECT_EQ(seat[9], "2");
  EXPECT_EQ(seat[12], account_.exchanges[0].firstSeat);
  EXPECT_EQ(seat[13], "开盘");
  EXPECT_EQ(day[12], "SYSTEM");
  EXPECT_EQ(day[15], "20110308");
  EXPECT_EQ(ksi_.Check(), 0);
}

// The night session of the next trading day: announced to the logged-in client, the
// account moved to that day (a Friday's night belongs to the Monday), the old day's orders
// gone, every position held from before the day; the next login reports the day.
TEST_F(BrokerPeerTest, TheNextDaysNightSessionIsAnnouncedAndServed) {
  ASSERT_EQ(Login(account_.password, nullptr), 0);
  peer_->Edit([](BrokerAccount &a) { a.tradingDate = "20110311"; });
  ASSERT_FALSE(peer_->Account().orders.empty());
  EXPECT_EQ(peer_->BeginNextTradingDay(), "20110314");
  Sync();
  const std::vector<std::string> got = ReceiveAll();
  ASSERT_EQ(got.size(), 1u);
  const std::vector<std::string> day = SplitFields(got[0]);
  EXPECT_EQ(day[12], "SYSTEM");
  EXPECT_EQ(day[15], "20110314");
  const BrokerAccount now = peer_->Account();
  EXPECT_EQ(now.tradingDate, "20110314");
  EXPECT_TRUE(now.orders.empty());
  bool anyHeld = false;
  for (const sim::BrokerPosition &p : now.positions) {
    EXPECT_EQ(p.longToday + p.shortToday, 0) << p.contract;
    EXPECT_TRUE(p.longLots.empty() && p.shortLots.empty()) << p.contract;
    anyHeld |= p.longVolume + p.shortVolume > 0;
  }
  EXPECT_TRUE(anyHeld);
  ksi_.Close();
  ASSERT_TRUE(peer_->WaitForConnections(0, 10000));
  std::string reply;
  ASSERT_EQ(Login(account_.password, &reply), 0);
  EXPECT_EQ(SplitFields(reply)[9], "20110314");
}

TEST(BrokerPeerNight, TheNightSessionOpensAt21BeijingOnWeekdays) {
  // Seconds since the epoch of a time of day in Beijing (UTC+8).
  auto beijing = [](int y, int m, int d, int hh, int mm, int ss) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hh;
    t.tm_min = mm;
    t.tm_sec = ss;
    return static_cast<int64_t>(timegm(&t)) - 8 * 3600;
  };
  struct Case {
    const char *what;
    int64_t before, now;
    bool opens;
  };
  const Case cases[] = {
      {"Tuesday, the second of 21:00", beijing(2024, 5, 7, 20, 59, 59), beijing(2024, 5, 7, 21, 0, 0), true},
      {"Tuesday, after 21:00", beijing(2024, 5, 7, 21, 0, 0), beijing(2024, 5, 7, 21, 0, 5), false},
      {"Tuesday, before 21:00", beijing(2024, 5, 7, 9, 0, 0), beijing(2024, 5, 7, 20, 59, 59), false},
      {"Friday night", beijing(2024, 5, 10, 20, 59, 0), beijing(2024, 5, 10, 21, 1, 0), true},
      {"Saturday night", beijing(2024, 5, 11, 20, 59, 0), beijing(2024, 5, 11, 21, 1, 0), false},
      {"Sunday night", beijing(2024, 5, 12, 20, 59, 0), beijing(2024, 5, 12, 21, 1, 0), false},
      {"a day passed at once", beijing(2024, 5, 13, 12, 0, 0), beijing(2024, 5, 14, 12, 0, 0), true},
      {"the weekend passed at once", beijing(2024, 5, 11, 12, 0, 0), beijing(2024, 5, 13, 12, 0, 0), false},
      {"the clock set back", beijing(2024, 5, 7, 21, 0, 5), beijing(2024, 5, 7, 20, 59, 0), false},
  };
  for (const Case &c : cases) EXPECT_EQ(BrokerPeer::NightSessionOpens(c.before, c.now), c.opens) << c.what;
}

TEST(BrokerPeerNight, TheNextTradingDateSkipsTheWeekend) {
  const std::pair<const char *, const char *> cases[] = {
      {"20110311", "20110314"}, {"20110314", "20110315"}, {"20111231", "20120102"}, {"20240228", "20240229"}};
  for (const auto &[date, next] : cases) EXPECT_EQ(BrokerPeer::NextTradingDate(date), next) << date;
}

TEST(BrokerAccount, GeneratedAccountIsRepeatableAndFreeOfSeparators) {
  BrokerAccount a = BrokerAccount::Generate(11), b = BrokerAccount::Generate(11), c = BrokerAccount::Generate(12);
  EXPECT_EQ(a.account, b.account);
  EXPECT_EQ(a.contracts.size(), b.contracts.size());
  EXPECT_EQ(a.contracts[5].code, b.contracts[5].code);
  EXPECT_EQ(a.contracts[5].price, b.contracts[5].price);
  EXPECT_NE(a.account, c.account);
  std::vector<std::string> texts = {a.login.customerName};
  for (const auto &x : a.contracts) texts.push_back(x.name);
  for (const auto &x : a.banks) texts.push_back(x.name);
  for (const auto &x : a.Statement()) texts.push_back(x);
  for (const auto &x : a.moneyMoves) texts.push_back(x.memo + x.currency);
  for (const std::string &t : texts) EXPECT_EQ(t.find('|'), std::string::npos) << t;
  for (const auto &x : a.contracts) EXPECT_LE(x.name.size(), 15u);
  // Contracts of four exchanges, SHFE ones among them for the close-today rule.
  EXPECT_EQ(a.exchanges.size(), 4u);
  EXPECT_EQ(a.contracts[0].exchange, "SHFE");
  EXPECT_EQ(a.contracts[0].code.substr(0, 2), "cu");
}

TEST(BrokerLibraryVersion, BothVariantsReportTheirFileVersion) {
  std::string badversion = platform::ProgramFolder() + "/badversion/KSInterB2C.dll";
  struct Case {
    std::string name;
    const char *version;
  } cases[] = {{"KSInterB2C.dll", "1, 5, 2010, 1021"}, {badversion, "1, 4, 2009, 1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(c.name.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfo(c.name.c_str(), 0, size, block.data()));
    void *text = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\080404b0\\FileVersion", &text, &len));
    EXPECT_STREQ(static_cast<const char *>(text), c.version);
    EXPECT_EQ(len, std::strlen(c.version) + 1);
  }
}

}  // namespace
