// The quote-server peer, driven by a tiny blocking client written here: logins through the
// balancer and directly, refusals, configuration files and name tables, scripted faults,
// the relay, the push link, and each proxy kind (in-process, and the real ones when
// installed). Loopback only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/ProxyProcess.h"
#include "sim/quote/QuotePeer.h"
#include "sim/quote/SocketIo.h"
#include "sim/quote/TestProxy.h"
#include "sim/tests/QuoteTestClient.h"

using namespace sim::quote;
using namespace sim::quote::testing;

namespace {

// The tests talk to a QuotePeer over loopback with blocking clients and check both the bytes that
// come back and the peer's log of what it received. Small builders turn fields into request
// bodies, and the fixture starts a peer for each test. A test scripts the peer with accounts,
// edited data or faults before it sends the request concerned. Where silence is expected, most
// tests first wait on the peer's counters, so that quiet means withheld and not merely late. The
// proxy tests place a proxy in between and repeat a quote exchange through the tunnel.
std::vector<uint8_t> LoginBody(const std::string &user, const std::string &password, uint32_t hop) {
  WireLogin login{};
  CopyField(login.user, sizeof login.user, user);
  CopyField(login.password, sizeof login.password, password);
  login.network = 1;
  login.hop = hop;
  return RecordBytes(login);
}

// Echoes the rights and tokens of the record from the first login, which the peer compares with
// what it issued. Value initialisation zeroes the unused tail of the 160 bytes, and the peer
// checks that tail as well.
std::vector<uint8_t> Login2Body(const WireDsInfo &record, const std::string &user, const std::string &password) {
  WireLogin2 login{};
  CopyField(login.user, sizeof login.user, user);
  CopyField(login.password, sizeof login.password, password);
  login.two = 2;
  std::memcpy(login.marketRights, record.marketRights, sizeof login.marketRights);
  std::memcpy(login.infoRights, record.infoRights, sizeof login.infoRights);
  login.token1 = record.token1;
  login.token2 = record.token2;
  login.token3 = record.token3;
  return RecordBytes(login);
}

// Builds the 38-byte head that serves both as the request and as the start of each reply part: 32
// bytes of name, 2 of size and 4 of date.
std::vector<uint8_t> ConfigBody(const std::string &name, uint16_t size16, uint32_t date) {
  WireConfigHead head{};
  CopyField(head.name, sizeof head.name, name);
  head.size16 = size16;
  head.date = date;
  return RecordBytes(head);
}

std::vector<uint8_t> U32Body(uint32_t v) { return RecordBytes(v); }

WireDsInfo RecordOf(const Frame &f) {
  WireDsInfo r{};
  EXPECT_EQ(f.body.size(), sizeof r);
  // The copy is limited to the shorter of the two sizes, so a short body fails the check above but
  // is not read past its end, and the remaining fields stay zero.
  std::memcpy(&r, f.body.data(), std::min(f.body.size(), sizeof r));
  return r;
}

// The test framework creates a new fixture object for each test, so accounts, faults and logs do
// not carry over. Ports are asked for by role once the peer has started. If the start fails, the
// test body does not run.
class QuotePeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.Start()); }
  uint16_t Port(Role role) { return peer.Port(role); }
  QuotePeer peer;
};

// ---- Logins ----

TEST_F(QuotePeerTest, LoginThroughTheBalancerThenTheInformationServer) {
  peer.AddAccount("alice", "secret1");
  QuoteTestClient balancer(Port(Role::Balancer));
  // Hop 0 goes with a login at the balancer; the tests that log in directly at the information
  // server send 2.
  const Frame first = balancer.Exchange(kReqLogin, LoginBody("alice", "secret1", 0));
  ASSERT_EQ(first.head.type, kRepLoginRecord);
  EXPECT_EQ(first.head.mark, kMarkData);
  EXPECT_EQ(first.head.totalParts, 1);
  const WireDsInfo record = RecordOf(first);
  const uint8_t loopback[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(record.address, loopback, 4), 0);
  EXPECT_EQ(record.dosDate, DosDate(2030, 12, 31));
  EXPECT_EQ(record.marketRights[0], 0xFF);

  QuoteTestClient info(Port(Role::Info));
  const Frame second = info.Exchange(kReqLogin2, Login2Body(record, "alice", "secret1"));
  EXPECT_EQ(second.head.type, kRepLoginAccepted);
  EXPECT_FALSE(second.body.empty()) << "a reply body of 0 bytes would be taken for no reply";

  const std::vector<LoggedFrame> log = peer.Frames();
  // The log covers all roles in one list, so the two logins can be compared although they came in
  // on different ports.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].role, Role::Balancer);
  EXPECT_EQ(log[0].head.type, kReqLogin);
  EXPECT_EQ(log[0].body, LoginBody("alice", "secret1", 0));
  EXPECT_EQ(log[1].role, Role::Info);
  EXPECT_EQ(log[1].head.type, kReqLogin2);
  EXPECT_TRUE(log[1].headOk && log[1].lengthOk);
  // The sequence number runs across connections, which gives the order of the two logins; the
  // connection numbers tell the links apart.
  EXPECT_LT(log[0].seq, log[1].seq);
  EXPECT_NE(log[0].connection, log[1].connection);
}

TEST_F(QuotePeerTest, SecondLoginMustCarryTheRecordTheBalancerIssued) {
  QuoteTestClient balancer(Port(Role::Balancer));
  // No account was added, and bob still gets a record. Names are checked only once an account
  // exists, as the refusal of "nobody" in the next test shows.
  const WireDsInfo record = RecordOf(balancer.Exchange(kReqLogin, LoginBody("bob", "pw", 0)));
  struct Case {
    const char *what;
    size_t offset;  // byte of the 160-byte body that is changed
  };
  // The offsets follow the body built by Login2Body: market rights fill 96 bytes from 30 to 125,
  // information rights 16 bytes from 126 to 141, and the tokens start at 142, 146 and 148. Byte
  // 155 lies in the zero tail. A change to the record layout must move these numbers.
  const Case cases[] = {{"u16 two", 28},          {"market rights", 30}, {"information rights", 126},
                        {"u32 from 118", 142},    {"u16 from 122", 146}, {"u32 from 124", 148},
                        {"trailing zero bytes", 155}};
  for (const Case &c : cases) {
    std::vector<uint8_t> body = Login2Body(record, "bob", "pw");
    // Flipping one bit always yields a different byte, whatever the issued record holds, so each
    // case is sure to break exactly one field.
    body[c.offset] ^= 0x01;
    QuoteTestClient info(Port(Role::Info));
    const Frame reply = info.Exchange(kReqLogin2, body);
    EXPECT_EQ(reply.head.type, kRepMessage) << c.what;
    EXPECT_EQ(MessageText(reply), "登录信息无效，请重新登录。") << c.what;
  }
}

TEST_F(QuotePeerTest, DirectLoginAndRefusals) {
  peer.AddAccount("carol", "right");
  // The level set here comes back as byte 2 of the message body, ahead of the text, for ordinary
  // refusals. A scripted refusal brings its own level.
  peer.SetRefusalLevel(7);
  struct Case {
    const char *user;
    const char *password;
    uint8_t type;
    const char *text;
  };
  const Case cases[] = {{"carol", "right", kRepLoginRecord, ""},
                        {"carol", "wrong", kRepMessage, "用户密码错误。"},
                        {"nobody", "right", kRepMessage, "用户名不存在。"}};
  for (const Case &c : cases) {
    // Each login gets its own connection, so the outcome of one case cannot affect the next.
    QuoteTestClient info(Port(Role::Info));
    const Frame reply = info.Exchange(kReqLogin, LoginBody(c.user, c.password, 2));
    EXPECT_EQ(reply.head.type, c.type) << c.user << "/" << c.password;
    if (c.type == kRepMessage) {
      EXPECT_EQ(reply.body[2], 7);
      EXPECT_EQ(MessageText(reply), c.text);
    }
  }
  // A scripted refusal with its own level and text, once.
  ReplyFault refuse;
  // A fault is tied to a request type and is spent by the first request that matches. The refusal
  // therefore hits correct credentials once, and the same login succeeds right after it.
  refuse.requestType = kReqLogin;
  refuse.action = ReplyFault::Action::Refuse;
  refuse.level = 30;
  refuse.text = "服务器维护中，请稍后再登录。";
  peer.AddFault(refuse);
  QuoteTestClient info(Port(Role::Info));
  const Frame refused = info.Exchange(kReqLogin, LoginBody("carol", "right", 2));
  EXPECT_EQ(refused.head.type, kRepMessage);
  EXPECT_EQ(refused.body[2], 30);
  EXPECT_EQ(MessageText(refused), refuse.text);
  // Sent on the same connection as the refused login, so this also shows that a refusal leaves the
  // link open.
  EXPECT_EQ(info.Exchange(kReqLogin, LoginBody("carol", "right", 2)).head.type, kRepLoginRecord);
}

TEST_F(QuotePeerTest, PasswordChangeOnTheBalancer) {
  peer.AddAccount("dave", "old");
  // Each call opens a new balancer connection and changes only the two passwords; the user stays
  // "dave".
  auto change = [&](const char *password, const char *newPassword) {
    WirePasswordChange body{};
    CopyField(body.user, sizeof body.user, "dave");
    CopyField(body.password, sizeof body.password, password);
    CopyField(body.newPassword, sizeof body.newPassword, newPassword);
    QuoteTestClient balancer(Port(Role::Balancer));
    return balancer.Exchange(kReqPassword, RecordBytes(body));
  };
  const Frame done = change("old", "new");
  EXPECT_EQ(done.head.type, kRepPasswordChanged);
  EXPECT_FALSE(done.body.empty());
  EXPECT_EQ(peer.PasswordOf("dave"), "new");
  // The first change made "old" invalid, so repeating it is answered with a message and the stored
  // password stays "new".
  EXPECT_EQ(change("old", "newer").head.type, kRepMessage);
  EXPECT_EQ(peer.PasswordOf("dave"), "new");
}

// ---- Start-up downloads ----

TEST_F(QuotePeerTest, VersionReplies) {
  struct Case {
    uint32_t version;
    // -1 means that the body is sent whole; 0 or more is the number of body bytes to keep.
    int truncate;
    std::vector<uint8_t> body;
  };
  // 1204 is 0x04B4 and travels low byte first, so a body cut to 2 bytes is B4 04.
  const Case cases[] = {{1300, -1, U32Body(1300)}, {1000, -1, U32Body(1000)}, {1204, 2, {0xB4, 0x04}}};
  QuoteTestClient info(Port(Role::Info));
  for (const Case &c : cases) {
    // The data is edited between requests on an open connection, and the next reply already
    // carries the new version.
    peer.EditData([&](GeneratedQuoteData &d) { d.clientVersion = c.version; });
    if (c.truncate >= 0) {
      ReplyFault shortBody;
      shortBody.requestType = kReqVersion;
      shortBody.truncateBody = c.truncate;
      peer.AddFault(shortBody);
    }
    const Frame reply = info.Exchange(kReqVersion, U32Body(0));
    EXPECT_EQ(reply.head.type, kRepVersion);
    EXPECT_EQ(reply.body, c.body) << c.version;
  }
}

TEST_F(QuotePeerTest, ConfigurationFilesComeInPartsOrNotAtAll) {
  const std::vector<uint8_t> sysTime = peer.Generated()->sysTime;
  ASSERT_EQ(sysTime.size(), 24872u);
  QuoteTestClient info(Port(Role::Info));

  // A missing local file: the whole file, every part headed by name, size and date.
  ASSERT_TRUE(info.Send(kReqConfigFile, ConfigBody(kSysTimeName, 0, 0)));
  const std::vector<Frame> parts = info.ReadMessage();
  // Each part spends 38 bytes on its own head, so the bodies together hold 24,872 + 4 * 38 =
  // 25,024 bytes. Joining the parts means removing the head from each one, not just from the
  // first.
  ASSERT_EQ(parts.size(), 4u);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].head.type, kRepConfigFile);
    EXPECT_EQ(parts[i].head.partIndex, i);
    EXPECT_EQ(parts[i].head.totalParts, 4);
    EXPECT_LE(parts[i].body.size(), kMaxBody);
    EXPECT_EQ(std::vector<uint8_t>(parts[i].body.begin(), parts[i].body.begin() + 38),
              ConfigBody(kSysTimeName, static_cast<uint16_t>(24872), 20240506));
    data.insert(data.end(), parts[i].body.begin() + 38, parts[i].body.end());
  }
  EXPECT_EQ(data, sysTime);

  // Up to date, or unknown to the server: one part of the 38-byte head alone.
  const uint16_t tableSize = static_cast<uint16_t>(peer.Generated()->MarketTableBytes().size());
  // Four market records of 1590 bytes make 6360 bytes, which fits the 16-bit size field.
  EXPECT_EQ(tableSize, 4 * 1590);
  struct Case {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
  };
  // An equal or newer client date gets no data. In the second row the reply carries the server's
  // date and not the later one that was sent. An unknown name comes back with its zero size and
  // date.
  const Case cases[] = {
      {ConfigBody(kMarketTableName, tableSize, 20240506), ConfigBody(kMarketTableName, tableSize, 20240506)},
      {ConfigBody(kMarketTableName, tableSize, 20240601), ConfigBody(kMarketTableName, tableSize, 20240506)},
      {ConfigBody("OTHER.DAT", 0, 0), ConfigBody("OTHER.DAT", 0, 0)},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(info.Send(kReqConfigFile, c.request));
    const std::vector<Frame> reply = info.ReadMessage();
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].body, c.reply);
  }
  // An older local copy gets the market table.
  ASSERT_TRUE(info.Send(kReqConfigFile, ConfigBody(kMarketTableName, tableSize, 20240101)));
  const std::vector<Frame> table = info.ReadMessage();
  ASSERT_EQ(table.size(), 1u);
  // The date of January is older than the server's of May, so the table follows the head: 38 +
  // 6360 = 6398 bytes in one part.
  EXPECT_EQ(table[0].body.size(), 38u + tableSize);
}

TEST_F(QuotePeerTest, NameTablesAndTradeCodes) {
  peer.EditData([](GeneratedQuoteData &d) { d.SetInstrumentCount(1, 8); });
  QuoteTestClient info(Port(Role::Info));
  ASSERT_TRUE(info.Send(kReqNameTable, {1}));
  std::vector<Frame> parts = info.ReadMessage();
  ASSERT_EQ(parts.size(), 1u);
  // The body is the market byte and 8 records of 32 bytes, 257 bytes in all.
  ASSERT_EQ(parts[0].body.size(), 1u + 8 * 32);
  EXPECT_EQ(parts[0].body[0], 1);
  WireStkName first;
  std::memcpy(&first, parts[0].body.data() + 1, sizeof first);
  EXPECT_EQ(first.market, 1);
  // The explicit length keeps the zero byte in the comparison: five characters, one blank to fill
  // six places, then the zero.
  EXPECT_EQ(std::string(first.code, 7), std::string("m2405 \0", 7)) << "codes come padded with blanks";
  // Nine bytes are two Chinese characters of 2 bytes each, four digits and a zero, so the literal
  // has to compile to a double-byte encoding such as GBK. In UTF-8 the text alone would take ten
  // bytes.
  EXPECT_EQ(std::string(first.name, 9), std::string("豆粕2405") + std::string(1, '\0'));

  // Split into parts of three records, each part headed by the market byte.
  ReplyFault split;
  split.requestType = kReqNameTable;
  // The payload size counts the market byte, which is repeated in each part. Eight records then
  // split into 3, 3 and 2, giving bodies of 97, 97 and 65 bytes.
  split.partPayload = 1 + 3 * 32;
  peer.AddFault(split);
  ASSERT_TRUE(info.Send(kReqNameTable, {1}));
  parts = info.ReadMessage();
  ASSERT_EQ(parts.size(), 3u);
  const size_t sizes[] = {1 + 3 * 32, 1 + 3 * 32, 1 + 2 * 32};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(parts[i].body.size(), sizes[i]);
    EXPECT_EQ(parts[i].body[0], 1);
  }

  // Trade codes: 14-byte records after the market byte; an unknown market: the byte alone.
  ASSERT_TRUE(info.Send(kReqTradeCodes, {3}));
  parts = info.ReadMessage();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].body.size(), 1u + 8 * 14);
  // A record holds two strings of up to 6 characters, each in 7 bytes with its final zero. The
  // plain code therefore starts at body byte 1 and the trade code at byte 8.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(parts[0].body.data()) + 1), "ci2405");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(parts[0].body.data()) + 8), "CI2405");
  ASSERT_TRUE(info.Send(kReqNameTable, {40}));
  parts = info.ReadMessage();
  ASSERT_EQ(parts.size(), 1u);
  // The braces build a vector with the single element 40; parentheses would build 40 zero bytes.
  EXPECT_EQ(parts[0].body, std::vector<uint8_t>{40});
}

// ---- Faults ----

TEST_F(QuotePeerTest, ReplyArrivesInPiecesStepByStep) {
  ReplyFault pieces;
  pieces.requestType = kReqVersion;
  // A 14-byte reply cut into pieces of 3 arrives as 3, 3, 3, 3 and 2 bytes. In stepwise mode each
  // piece after the first waits for a release, so four releases are needed.
  pieces.writeChunk = 3;
  pieces.stepwise = true;
  peer.AddFault(pieces);
  QuoteTestClient info(Port(Role::Info));
  ASSERT_TRUE(info.Send(kReqVersion, U32Body(0)));
  std::vector<uint8_t> got;
  // 14 is the 10-byte head plus the 4-byte version number.
  while (got.size() < 14) {
    uint8_t buf[64];
    const long n = ReadSome(info.fd(), buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_LE(n, 3) << "a piece arrived together with the next";
    got.insert(got.end(), buf, buf + n);
    // After the last piece nothing is held any more, so waiting for a held piece then would fail.
    if (got.size() < 14) {
      // Waiting until the next piece is held comes before the check for silence; otherwise the
      // silence could merely mean that the peer had not got that far.
      ASSERT_TRUE(peer.WaitFor([&] { return peer.HeldCount() == 1; }));
      EXPECT_TRUE(info.Quiet());
      peer.ReleaseHeld();
    }
  }
  EXPECT_EQ(got, MakeFrame(kRepVersion, U32Body(1204)));
}

TEST_F(QuotePeerTest, ReplyCoalescedWithTheNext) {
  ReplyFault coalesce;
  coalesce.requestType = kReqVersion;
  coalesce.coalesceWithNext = true;
  peer.AddFault(coalesce);
  QuoteTestClient info(Port(Role::Info));
  ASSERT_TRUE(info.Send(kReqVersion, U32Body(0)));
  // A heartbeat has no reply, so it does not push out the waiting version reply. Once both frames
  // are logged, silence shows that the reply is really being kept back.
  ASSERT_TRUE(info.Send(kReqHeartbeat, {}));
  ASSERT_TRUE(peer.WaitForFrames(2));
  EXPECT_TRUE(info.Quiet());
  // The name table is the next real reply, and it takes the version reply along. The test reads
  // both as one run of bytes and checks their order, not how many reads they needed.
  ASSERT_TRUE(info.Send(kReqNameTable, {2}));
  std::vector<uint8_t> expected = MakeFrame(kRepVersion, U32Body(1204));
  const std::vector<WireStkName> names = peer.Generated()->NameTable(2);
  std::vector<uint8_t> table = {2};
  // The expected body is the market byte followed by the records exactly as they lie in memory.
  table.insert(table.end(), reinterpret_cast<const uint8_t *>(names.data()),
               reinterpret_cast<const uint8_t *>(names.data() + names.size()));
  const std::vector<uint8_t> second = MakeFrame(kRepNameTable, table);
  expected.insert(expected.end(), second.begin(), second.end());
  std::vector<uint8_t> got(expected.size());
  ASSERT_TRUE(ReadExact(info.fd(), got.data(), got.size()));
  EXPECT_EQ(got, expected);
}

TEST_F(QuotePeerTest, CompressedBodiesDecodeToThePlainReply) {
  // 300 records of 32 bytes are too many for one plain frame, so the same table is fetched twice:
  // first in plain parts, then compressed in a single part.
  peer.EditData([](GeneratedQuoteData &d) { d.SetInstrumentCount(0, 300); });
  QuoteTestClient info(Port(Role::Info));
  ASSERT_TRUE(info.Send(kReqNameTable, {0}));
  const std::vector<Frame> plain = info.ReadMessage();
  ReplyFault lzw;
  lzw.requestType = kReqNameTable;
  lzw.compress = true;
  // Room for 400 records exceeds the 300 present, so the payload size causes no split.
  lzw.partPayload = 1 + 400 * 32;  // more than one uncompressed frame may carry
  peer.AddFault(lzw);
  ASSERT_TRUE(info.Send(kReqNameTable, {0}));
  const std::vector<Frame> packed = info.ReadMessage();
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_NE(packed[0].head.compressed, 0);
  // A compressed body opens with this 5-byte tag.
  EXPECT_EQ(std::string(packed[0].body.begin(), packed[0].body.begin() + 5), "WMC15");
  EXPECT_LE(packed[0].body.size(), kMaxBody);
  std::vector<uint8_t> joined = {0};
  // The joined bytes start with one market byte, and the byte at the head of each plain part is
  // skipped. What remains is 1 + 9600 = 9601 bytes.
  for (const Frame &f : plain) joined.insert(joined.end(), f.body.begin() + 1, f.body.end());
  EXPECT_EQ(PlainBody(packed[0]), joined);
  EXPECT_EQ(joined.size(), 1u + 300 * 32);
}

TEST_F(QuotePeerTest, MalformedHeaders) {
  // 600 records split into 255, 255 and 90, so the bodies take 8161, 8161 and 2881 bytes.
  peer.EditData([](GeneratedQuoteData &d) { d.SetInstrumentCount(2, 600); });  // three parts
  struct Case {
    BadHeader bad;
    // Index of the one frame in the reply whose head is spoiled; the others must stay correct.
    size_t frame;
  };
  const Case cases[] = {{BadHeader::Mark, 0}, {BadHeader::Length, 0}, {BadHeader::PartIndex, 0},
                        {BadHeader::Mark, 1}, {BadHeader::PartIndex, 2}};
  QuoteTestClient info(Port(Role::Info));
  for (const Case &c : cases) {
    ReplyFault fault;
    fault.requestType = kReqNameTable;
    fault.badHeader = c.bad;
    fault.badFrame = c.frame;
    peer.AddFault(fault);
    ASSERT_TRUE(info.Send(kReqNameTable, {2}));
    // Read the three frames as sent; the length field of a spoiled length is not trusted.
    for (size_t i = 0; i < 3; ++i) {
      // The head is read raw and judged here, field by field, since a spoiled frame is the
      // expected result.
      uint8_t raw[kHeadSize];
      ASSERT_TRUE(ReadExact(info.fd(), raw, kHeadSize));
      const WireHead head = ReadHead(raw);
      const bool spoiled = i == c.frame;
      // Both sides are truth values: the field must be good exactly when this frame was not
      // spoiled in that way. The same line thus checks sound and spoiled frames.
      EXPECT_EQ(head.mark == kMarkData, !(spoiled && c.bad == BadHeader::Mark));
      EXPECT_EQ(head.partIndex < head.totalParts, !(spoiled && c.bad == BadHeader::PartIndex));
      const size_t length = i < 2 ? 1 + 255 * 32 : 1 + 90 * 32;
      if (spoiled && c.bad == BadHeader::Length) {
        EXPECT_EQ(head.bodyLength, kMaxBody + 1);
      } else {
        EXPECT_EQ(head.bodyLength, length);
      }
      std::vector<uint8_t> body(length);
      // The body is sent in its true length even under a wrong length field. Reading it completely
      // keeps the stream aligned for the next frame and the next case.
      ASSERT_TRUE(ReadExact(info.fd(), body.data(), body.size()));
    }
  }
}

TEST_F(QuotePeerTest, HeldDroppedClosedAndSilentReplies) {
  QuoteTestClient info(Port(Role::Info));
  // Held until released.
  ReplyFault hold;
  hold.requestType = kReqVersion;
  hold.action = ReplyFault::Action::Hold;
  peer.AddFault(hold);
  ASSERT_TRUE(info.Send(kReqVersion, U32Body(0)));
  // The held count proves that the reply was made and kept back before silence is checked.
  ASSERT_TRUE(peer.WaitFor([&] { return peer.HeldCount() == 1; }));
  EXPECT_TRUE(info.Quiet());
  peer.ReleaseHeld();
  Frame f;
  ASSERT_TRUE(info.Read(&f));
  EXPECT_EQ(f.body, U32Body(1204));

  // Dropped: nothing comes, and the next request is answered.
  ReplyFault drop;
  drop.requestType = kReqVersion;
  drop.action = ReplyFault::Action::Drop;
  peer.AddFault(drop);
  // The log is cleared so that the wait for 2 frames counts only the dropped request and the
  // heartbeat after it.
  peer.ClearLog();
  ASSERT_TRUE(info.Send(kReqVersion, U32Body(0)));
  ASSERT_TRUE(info.Send(kReqHeartbeat, {}));
  ASSERT_TRUE(peer.WaitForFrames(2));
  EXPECT_TRUE(info.Quiet());
  // The drop was spent on one request, so the same request is now answered on the same connection.
  EXPECT_EQ(info.Exchange(kReqVersion, U32Body(0)).body, U32Body(1204));

  // Closed instead of answered; closed after the answer.
  ReplyFault close;
  close.requestType = kReqLogin;
  close.action = ReplyFault::Action::Close;
  peer.AddFault(close);
  // The close is tried on a connection of its own, because the first one is still needed for the
  // next step.
  QuoteTestClient closing(Port(Role::Info));
  ASSERT_TRUE(closing.Send(kReqLogin, LoginBody("x", "y", 2)));
  EXPECT_TRUE(closing.ClosedByPeer());
  ReplyFault after;
  after.requestType = kReqVersion;
  after.closeAfter = true;
  peer.AddFault(after);
  // The answer must arrive whole before the connection ends.
  EXPECT_EQ(info.Exchange(kReqVersion, U32Body(0)).head.type, kRepVersion);
  EXPECT_TRUE(info.ClosedByPeer());

  // A silent server accepts and reads, and answers nothing.
  peer.SetSilent(Role::Balancer, true);
  peer.ClearLog();
  QuoteTestClient silent(Port(Role::Balancer));
  ASSERT_TRUE(silent.Send(kReqLogin, LoginBody("x", "y", 0)));
  ASSERT_TRUE(silent.Send(kReqHeartbeat, {}));
  // Both frames are logged although neither gets an answer, so the silent server still reads its
  // input.
  ASSERT_TRUE(peer.WaitForFrames(2));
  EXPECT_TRUE(silent.Quiet());
  // This counts accepted connections since the peer started; the test opens only one to the
  // balancer.
  EXPECT_EQ(peer.Accepted(Role::Balancer), 1);
}

TEST_F(QuotePeerTest, RawBytesAndAnotherReplyType) {
  QuoteTestClient info(Port(Role::Info));
  ReplyFault raw;
  raw.requestType = kReqVersion;
  raw.action = ReplyFault::Action::Raw;
  // Ten head bytes with a body length of 2 at byte 6, then the body 9, 9. The peer sends them as
  // they stand.
  raw.raw = {'@', 202, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9};
  peer.AddFault(raw);
  ReplyFault retyped;
  retyped.requestType = kReqVersion;
  retyped.replyType = 99;
  // Both faults match the same request type and are used in the order they were added: raw bytes
  // for the first request, the changed type for the second.
  peer.AddFault(retyped);
  Frame f;
  f = info.Exchange(kReqVersion, U32Body(0));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{9, 9}));
  f = info.Exchange(kReqVersion, U32Body(0));
  EXPECT_EQ(f.head.type, 99);
  // Only the type in the head is replaced; the body is still the normal version reply.
  EXPECT_EQ(f.body, U32Body(1204));
}

// ---- Request log ----

TEST_F(QuotePeerTest, RequestLogKeepsEveryFrameAndBadRequestsEndTheConnection) {
  QuoteTestClient info(Port(Role::Info));
  ASSERT_TRUE(info.Send(kReqHeartbeat, {}));
  // The heartbeat gets no answer. The reply to this later request on the same connection shows
  // that the peer has got past both, so the log can be read without a wait.
  info.Exchange(kReqVersion, U32Body(0));
  const std::vector<LoggedFrame> log = peer.Frames();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].head.type, kReqHeartbeat);
  EXPECT_EQ(log[0].head.bodyLength, 0);
  EXPECT_EQ(log[1].head.type, kReqVersion);
  EXPECT_EQ(log[1].body, U32Body(0));
  EXPECT_EQ(peer.FramesOf(kReqVersion).size(), 1u);

  struct Case {
    const char *what;
    std::vector<uint8_t> frame;
    // The two flags are logged separately: headOk covers the fixed fields of the head, lengthOk
    // whether the body length suits the request type. An unknown type has no suitable length, so
    // its lengthOk is false even with an empty body.
    bool headOk;
    bool lengthOk;
  };
  std::vector<uint8_t> compressedFlag = MakeFrame(kReqNameTable, {0});
  // Byte 8 of the head is the compressed flag, which is refused on requests.
  compressedFlag[8] = 1;
  std::vector<uint8_t> twoParts = MakeFrame(kReqNameTable, {0}, 2, 0);
  std::vector<uint8_t> byte9 = MakeFrame(kReqNameTable, {0});
  byte9[9] = 1;
  const Case cases[] = {
      {"name-table request of 2 bytes", MakeFrame(kReqNameTable, {0, 0}), true, false},
      {"login of 63 bytes", MakeFrame(kReqLogin, std::vector<uint8_t>(63)), true, false},
      {"unknown type", MakeFrame(77, {}), true, false},
      {"compressed request", compressedFlag, false, true},
      {"request of two parts", twoParts, false, true},
      {"byte 9 set", byte9, false, true},
      {"mark '#'", MakeFrame(kReqVersion, U32Body(0), 1, 0, false, kMarkSlow), false, true},
  };
  for (const Case &c : cases) {
    // Clearing the log first makes the bad frame the only entry. It is logged even though the peer
    // then ends the connection, which is why each case needs a new client.
    peer.ClearLog();
    QuoteTestClient bad(Port(Role::Info));
    ASSERT_TRUE(WriteAll(bad.fd(), c.frame));
    EXPECT_TRUE(bad.ClosedByPeer()) << c.what;
    const std::vector<LoggedFrame> got = peer.Frames();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].headOk, c.headOk) << c.what;
    EXPECT_EQ(got[0].lengthOk, c.lengthOk) << c.what;
  }
}

// ---- Relay and push ----

const char kRelayRequest[] = "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Norv/1.0\r\n\r\n";

TEST_F(QuotePeerTest, RelayHandshakeThenTheQuoteProtocol) {
  QuoteTestClient relay(Port(Role::Relay));
  ASSERT_TRUE(WriteAll(relay.fd(), std::string(kRelayRequest)));
  std::string answer;
  // The HTTP answer has to be read off first, since the quote frames follow on the same stream.
  ASSERT_TRUE(ReadHttpHead(relay.fd(), &answer));
  EXPECT_EQ(answer.substr(0, 13), "HTTP/1.0 200 ");
  // After the handshake the relay connection behaves like one to the information server: the login
  // is logged under that role, with viaRelay set.
  EXPECT_EQ(relay.Exchange(kReqLogin, LoginBody("eve", "pw", 0)).head.type, kRepLoginRecord);
  EXPECT_EQ(peer.RelayRequests(), std::vector<std::string>{kRelayRequest});
  const std::vector<LoggedFrame> log = peer.Frames();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].viaRelay);
  EXPECT_EQ(log[0].role, Role::Info);

  struct Case {
    const char *what;
    RelayBehaviour behaviour;
    std::string request;
    std::string answer;  // "" : no answer, the relay closes
  };
  // The answer text is sent exactly as scripted, so a client can be shown another HTTP version or
  // a refusal.
  RelayBehaviour http11;
  http11.answer = "HTTP/1.1 200 OK\r\n\r\n";
  RelayBehaviour refused;
  refused.answer = "HTTP/1.0 401 Unauthorized\r\n\r\n";
  RelayBehaviour closing;
  closing.closeAfterAnswer = true;
  const Case cases[] = {
      {"another target", {}, "CONNECT 127.0.0.1:81 HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden\r\n\r\n"},
      {"HTTP/1.1 answer", http11, kRelayRequest, "HTTP/1.1 200 OK\r\n\r\n"},
      {"refusal", refused, kRelayRequest, "HTTP/1.0 401 Unauthorized\r\n\r\n"},
      {"close after answer", closing, kRelayRequest, "HTTP/1.0 200 Connection established\r\n\r\n"},
  };
  for (const Case &c : cases) {
    peer.SetRelayBehaviour(c.behaviour);
    QuoteTestClient client(Port(Role::Relay));
    ASSERT_TRUE(WriteAll(client.fd(), c.request));
    std::string got;
    ASSERT_TRUE(ReadHttpHead(client.fd(), &got)) << c.what;
    EXPECT_EQ(got, c.answer) << c.what;
    // In this table only the HTTP/1.1 row keeps its connection open. The two refusals and the row
    // with closeAfterAnswer must end it.
    if (c.behaviour.answer != http11.answer) {
      EXPECT_TRUE(client.ClosedByPeer()) << c.what;
    }
  }

  // A silent relay reads the request and answers nothing.
  RelayBehaviour silent;
  silent.silent = true;
  peer.SetRelayBehaviour(silent);
  // The peer keeps all relay requests of the test, so the wait looks for one more than before and
  // not for a fixed number.
  const size_t before = peer.RelayRequests().size();
  QuoteTestClient quiet(Port(Role::Relay));
  ASSERT_TRUE(WriteAll(quiet.fd(), std::string(kRelayRequest)));
  ASSERT_TRUE(peer.WaitFor([&] { return peer.RelayRequests().size() == before + 1; }));
  EXPECT_TRUE(quiet.Quiet());
}

TEST_F(QuotePeerTest, PushLinkDirectAndThroughTheRelay) {
  QuoteTestClient direct(Port(Role::Push));
  ASSERT_TRUE(direct.Send(kPushLogin, U32Body(4)));
  QuoteTestClient relayed(Port(Role::Relay));
  ASSERT_TRUE(WriteAll(relayed.fd(), std::string(kRelayRequest)));
  // The relayed client must finish the HTTP handshake before its push login, which then makes it a
  // push connection like the direct one.
  std::string answer;
  ASSERT_TRUE(ReadHttpHead(relayed.fd(), &answer));
  ASSERT_TRUE(relayed.Send(kPushLogin, U32Body(4)));
  // A direct push connection counts from its accept; its login is logged once read.
  ASSERT_TRUE(peer.WaitFor([&] { return peer.PushConnections() == 2 && peer.Frames().size() >= 2; }));

  std::vector<uint8_t> record(128, 0);
  // Bytes 2 and 3 hold 0x012C, low byte first, which is 300.
  record[2] = 0x2C;  // a clock record: minute 300
  record[3] = 0x01;
  // The return value counts the connections that the frame was sent to, here the direct and the
  // relayed one.
  EXPECT_EQ(peer.PushFrame(kPushRecords, record), 2);
  // The second call sends the same record compressed and under the other mark, so each client has
  // two frames to read in that order.
  EXPECT_EQ(peer.PushFrame(kPushRecords, record, true, kMarkSlow), 2);
  for (QuoteTestClient *c : {&direct, &relayed}) {
    Frame f;
    ASSERT_TRUE(c->Read(&f));
    EXPECT_EQ(f.head.type, kPushRecords);
    EXPECT_EQ(f.body, record);
    ASSERT_TRUE(c->Read(&f));
    EXPECT_EQ(f.head.mark, kMarkSlow);
    // Stops here on a shorter body, because the next line reads 5 bytes from its start.
    ASSERT_GE(f.body.size(), 5u);
    EXPECT_EQ(std::string(f.body.begin(), f.body.begin() + 5), "WMC15");
    EXPECT_EQ(PlainBody(f), record);
  }
  for (const LoggedFrame &f : peer.Frames()) {
    EXPECT_EQ(f.role, Role::Push);
    EXPECT_TRUE(f.headOk && f.lengthOk);
  }
  // The log holds received frames only: the two logins, and none of the pushed records.
  EXPECT_EQ(peer.Frames().size(), 2u);
}

// ---- Proxies ----

// Client sides of the three handshakes. Each returns the proxy's answer bytes.
std::vector<uint8_t> Socks5Handshake(int fd, const std::string &user, const std::string &password,
                                     const std::vector<uint8_t> &address, uint16_t port) {
  // All bytes read so far are returned at each exit, so the length of the answer tells a test how
  // far the handshake came.
  std::vector<uint8_t> answer;
  // Exactly one method is offered: 0 for no login, or 2 for user and password when a user is
  // given.
  const uint8_t method = user.empty() ? 0x00 : 0x02;
  const uint8_t greeting[3] = {5, 1, method};
  uint8_t buf[64];
  if (!WriteAll(fd, greeting, 3) || !ReadExact(fd, buf, 2)) return answer;
  answer.assign(buf, buf + 2);
  // The proxy's choice decides, not the offer. If it picks method 2 unasked, an empty user and
  // password are sent.
  if (buf[1] == 0x02) {
    // Each string is preceded by its length in one byte, so neither may exceed 255 bytes.
    std::vector<uint8_t> auth = {1, static_cast<uint8_t>(user.size())};
    auth.insert(auth.end(), user.begin(), user.end());
    auth.push_back(static_cast<uint8_t>(password.size()));
    auth.insert(auth.end(), password.begin(), password.end());
    if (!WriteAll(fd, auth) || !ReadExact(fd, buf, 2)) return answer;
    answer.insert(answer.end(), buf, buf + 2);
    // A status other than 0 ends the handshake with 4 bytes in the answer: two for the method and
    // two for the login.
    if (buf[1] != 0) return answer;
  } else if (buf[1] != 0x00) {
    return answer;
  }
  std::vector<uint8_t> request = {5, 1, 0};
  request.insert(request.end(), address.begin(), address.end());
  // The port goes high byte first, whatever the byte order of the machine.
  request.push_back(static_cast<uint8_t>(port >> 8));
  request.push_back(static_cast<uint8_t>(port));
  // Five bytes are the four fixed ones plus the first byte of the bound address. For a domain name
  // that byte is its length, without which the rest cannot be sized.
  if (!WriteAll(fd, request) || !ReadExact(fd, buf, 5)) return answer;
  // Length of the bound address by its type.
  const size_t rest = buf[3] == 1 ? 4 + 2 - 1 : buf[3] == 3 ? buf[4] + 2 : 16 + 2 - 1;
  // The count leaves out the address byte already read, except that a name's length byte is not
  // part of the name. IPv4 leaves 5 bytes for a reply of 10, a name of 9 letters leaves 11 for 16,
  // and IPv6 leaves 17 for 22.
  answer.insert(answer.end(), buf, buf + 5);
  if (!ReadExact(fd, buf, rest)) return answer;
  answer.insert(answer.end(), buf, buf + rest);
  return answer;
}

std::vector<uint8_t> Ipv4Target() { return {1, 127, 0, 0, 1}; }
std::vector<uint8_t> NameTarget(const std::string &name) {
  // Address type 3 is a name with a one-byte length, so the proxy has to resolve it; type 1 above
  // is followed by four address bytes.
  std::vector<uint8_t> t = {3, static_cast<uint8_t>(name.size())};
  t.insert(t.end(), name.begin(), name.end());
  return t;
}

std::string HttpHandshake(int fd, const std::string &target, const std::string &authorization) {
  std::string request = "CONNECT " + target + " HTTP/1.0\r\n";
  // The header is left out when there are no credentials, which is how the tests provoke a 407
  // answer.
  if (!authorization.empty()) request += "Proxy-Authorization:Basic " + authorization + "\r\n";
  request += "\r\n";
  std::string answer;
  if (WriteAll(fd, request)) ReadHttpHead(fd, &answer);
  // A failed write returns an empty string, so the caller's comparison fails without a separate
  // error path.
  return answer;
}

TEST_F(QuotePeerTest, EveryProxyKindTunnelsToThePeer) {
  const uint16_t info = Port(Role::Info);
  const std::string target = "127.0.0.1:" + std::to_string(info);
  struct Case {
    const char *what;
    ProxyKind kind;
    std::string user;
    std::vector<uint8_t> socksTarget;
  };
  const Case cases[] = {
      {"SOCKS 5", ProxyKind::Socks5, "", Ipv4Target()},
      {"SOCKS 5 with a password", ProxyKind::Socks5, "puser", Ipv4Target()},
      {"SOCKS 5 to a name", ProxyKind::Socks5, "", NameTarget("localhost")},
      {"SOCKS 4", ProxyKind::Socks4, "", {}},
      {"HTTP CONNECT", ProxyKind::HttpConnect, "", {}},
      {"HTTP CONNECT with Basic", ProxyKind::HttpConnect, "puser", {}},
  };
  for (const Case &c : cases) {
    ProxyBehaviour b;
    b.kind = c.kind;
    b.user = c.user;
    // The password contains a colon on purpose: Basic joins user and password with a colon, so
    // only the first one may separate them. The check on the recorded password below would catch a
    // cut at the second.
    b.password = c.user.empty() ? "" : "ppass:with colon";
    TestProxy proxy(b);
    ASSERT_TRUE(proxy.Start());
    QuoteTestClient client(proxy.Port());
    if (c.kind == ProxyKind::Socks5) {
      const std::vector<uint8_t> answer = Socks5Handshake(client.fd(), b.user, b.password, c.socksTarget, info);
      ASSERT_GE(answer.size(), 4u) << c.what;
      // A reply with an IPv4 bound address has 10 bytes, and its code is the second, 9 from the
      // end. Counting from the end works with or without the login step: index 3 of 12 bytes or
      // index 5 of 14.
      EXPECT_EQ(answer[answer.size() - 9], 0) << c.what;  // reply code of the connect request
    } else if (c.kind == ProxyKind::Socks4) {
      // Version 4, command 1, the port high byte first, four address bytes, and a zero that ends
      // an empty user id.
      const uint8_t request[9] = {4, 1, static_cast<uint8_t>(info >> 8), static_cast<uint8_t>(info), 127, 0, 0, 1, 0};
      uint8_t reply[8];
      ASSERT_TRUE(WriteAll(client.fd(), request, 9));
      ASSERT_TRUE(ReadExact(client.fd(), reply, 8));
      // In SOCKS 4 the code 90 means granted and 91 rejected, unlike SOCKS 5, where 0 is success.
      EXPECT_EQ(reply[1], 90) << c.what;
    } else {
      const std::string auth = c.user.empty() ? "" : Base64Encode(b.user + ":" + b.password);
      EXPECT_EQ(HttpHandshake(client.fd(), target, auth).substr(0, 13), "HTTP/1.0 200 ") << c.what;
    }
    // A correct version reply shows that the proxy passes bytes both ways after its handshake.
    EXPECT_EQ(client.Exchange(kReqVersion, U32Body(0)).body, U32Body(1204)) << c.what;
    // The record is read only after this wait, so that element 0 exists.
    ASSERT_TRUE(proxy.WaitForHandshakes(1));
    const ProxyHandshake h = proxy.Handshakes()[0];
    EXPECT_TRUE(h.tunnelled) << c.what;
    EXPECT_EQ(h.targetPort, info) << c.what;
    EXPECT_EQ(h.user, c.user) << c.what;
    EXPECT_EQ(h.password, b.password) << c.what;
  }
}

TEST_F(QuotePeerTest, ProxyRefusalsAndOddAnswers) {
  const uint16_t info = Port(Role::Info);
  // SOCKS 5: no acceptable method; bound addresses of other types make longer replies.
  struct Socks5Case {
    const char *what;
    ProxyBehaviour behaviour;
    std::vector<uint8_t> expected;  // whole answer as read by the helper
  };
  ProxyBehaviour noMethod;
  // 0xFF is the SOCKS 5 answer for no acceptable method, so the helper stops after 2 bytes.
  noMethod.methodReply = 0xFF;
  ProxyBehaviour wantsAuth;  // chooses user and password although the client offered none
  wantsAuth.methodReply = 0x02;
  wantsAuth.user = "u";
  wantsAuth.password = "p";
  ProxyBehaviour refused;
  refused.connectCode = 5;
  ProxyBehaviour domain;
  domain.bound = ProxyBehaviour::Bound::Domain;
  ProxyBehaviour ipv6;
  ipv6.bound = ProxyBehaviour::Bound::IPv6;
  // The first two bytes answer the greeting and the other 16 are the reply: four fixed bytes,
  // length 9, the name, and port 0x1F90, which is 8080.
  std::vector<uint8_t> domainReply = {5, 0, 5, 0, 0, 3, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0x1F, 0x90};
  std::vector<uint8_t> ipv6Reply = {5, 0, 5, 0, 0, 4};
  // Fifteen zeros and a 1 form the IPv6 loopback address.
  ipv6Reply.insert(ipv6Reply.end(), 15, 0);
  ipv6Reply.insert(ipv6Reply.end(), {1, 0x1F, 0x90});
  const Socks5Case socks5[] = {
      {"no acceptable method", noMethod, {5, 0xFF}},
      {"method 2 although none was offered", wantsAuth, {5, 2, 1, 1}},
      {"connection refused", refused, {5, 0, 5, 5, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}},
      {"bound domain name (16 bytes)", domain, domainReply},
      {"bound IPv6 address (22 bytes)", ipv6, ipv6Reply},
  };
  for (const Socks5Case &c : socks5) {
    TestProxy proxy(c.behaviour);
    ASSERT_TRUE(proxy.Start());
    QuoteTestClient client(proxy.Port());
    // Greeting without credentials (an empty pair when the proxy insists on one).
    EXPECT_EQ(Socks5Handshake(client.fd(), "", "", Ipv4Target(), info), c.expected) << c.what;
  }

  // SOCKS 4 rejection; HTTP 407 without credentials; an answer in lower case as told.
  {
    ProxyBehaviour b;
    b.kind = ProxyKind::Socks4;
    b.socks4Code = 91;
    TestProxy proxy(b);
    ASSERT_TRUE(proxy.Start());
    QuoteTestClient client(proxy.Port());
    const uint8_t request[9] = {4, 1, static_cast<uint8_t>(info >> 8), static_cast<uint8_t>(info), 127, 0, 0, 1, 0};
    uint8_t reply[8];
    ASSERT_TRUE(WriteAll(client.fd(), request, 9));
    ASSERT_TRUE(ReadExact(client.fd(), reply, 8));
    EXPECT_EQ(reply[1], 91);
    // After a rejection the proxy must end the connection and not wait for quote data.
    EXPECT_TRUE(client.ClosedByPeer());
  }
  struct HttpCase {
    const char *what;
    ProxyBehaviour behaviour;
    std::string authorization;
    std::string status;
  };
  ProxyBehaviour needsAuth;
  needsAuth.kind = ProxyKind::HttpConnect;
  needsAuth.user = "u";
  needsAuth.password = "p";
  ProxyBehaviour lower;
  lower.kind = ProxyKind::HttpConnect;
  lower.httpStatus = "http/1.1 200 connection established";
  ProxyBehaviour shortAnswer;
  shortAnswer.kind = ProxyKind::HttpConnect;
  // Six characters and two line ends make 10 bytes, too few to contain a status code.
  shortAnswer.httpAnswer = "HTTP/1\r\n\r\n";
  const HttpCase http[] = {
      {"407 without credentials", needsAuth, "", "HTTP/1.0 407 Proxy Authentication Required"},
      {"407 with wrong credentials", needsAuth, Base64Encode("u:x"), "HTTP/1.0 407 Proxy Authentication Required"},
      {"lower-case status", lower, "", "http/1.1 200 connection established"},
      {"answer of 10 bytes", shortAnswer, "", "HTTP/1"},
  };
  for (const HttpCase &c : http) {
    TestProxy proxy(c.behaviour);
    ASSERT_TRUE(proxy.Start());
    QuoteTestClient client(proxy.Port());
    const std::string answer = HttpHandshake(client.fd(), "127.0.0.1:" + std::to_string(info), c.authorization);
    // Only the status line is compared, up to the first carriage return, so further headers in a
    // 407 answer do not matter.
    EXPECT_EQ(answer.substr(0, answer.find('\r')), c.status) << c.what;
  }

  // An answer held after its first 12 bytes: one read sees only them.
  {
    ProxyBehaviour b;
    b.kind = ProxyKind::HttpConnect;
    // Twelve bytes are exactly "HTTP/1.0 200", so the cut falls right after the status code.
    b.holdAfter = 12;
    TestProxy proxy(b);
    ASSERT_TRUE(proxy.Start());
    QuoteTestClient client(proxy.Port());
    ASSERT_TRUE(WriteAll(client.fd(), "CONNECT 127.0.0.1:" + std::to_string(info) + " HTTP/1.0\r\n\r\n"));
    char first[64];
    ASSERT_EQ(ReadSome(client.fd(), first, sizeof first), 12);
    EXPECT_EQ(std::string(first, 12), "HTTP/1.0 200");
    ASSERT_TRUE(proxy.WaitForHeld(1));
    EXPECT_TRUE(client.Quiet());
    // Released only after the silence check. The remainder still ends in the blank line that
    // ReadHttpHead looks for, and the tunnel works afterwards.
    proxy.ReleaseHeld();
    std::string rest;
    ASSERT_TRUE(ReadHttpHead(client.fd(), &rest));
    EXPECT_EQ(rest, " Connection established\r\n\r\n");
    EXPECT_EQ(client.Exchange(kReqVersion, U32Body(0)).body, U32Body(1204));
  }

  // A silent proxy reads the greeting and never answers.
  ProxyBehaviour silent;
  silent.silent = true;
  TestProxy proxy(silent);
  ASSERT_TRUE(proxy.Start());
  QuoteTestClient client(proxy.Port());
  const uint8_t greeting[3] = {5, 1, 0};
  ASSERT_TRUE(WriteAll(client.fd(), greeting, 3));
  EXPECT_TRUE(client.Quiet());
  // Closing only the sending side gives the silent proxy an end of input, so it finishes and
  // records the handshake. The client can still read and so sees the proxy close.
  shutdown(client.fd(), SHUT_WR);
  ASSERT_TRUE(proxy.WaitForHandshakes(1));
  EXPECT_EQ(proxy.Handshakes()[0].received, std::vector<uint8_t>(greeting, greeting + 3));
  EXPECT_TRUE(client.ClosedByPeer());
}

TEST(Base64, StandardAlphabetOneLinePadding) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {{"", ""},
               {"a:b", "YTpi"},
               {"ab:cd", "YWI6Y2Q="},
               {"user:pw", "dXNlcjpwdw=="},
               {std::string(40, 'u') + ":" + std::string(20, 'p'), std::string()}};
  for (const auto &c : cases) {
    const std::string encoded = Base64Encode(c.in);
    // An empty expected value on a non-empty input means that only the general rules apply. The
    // long row encodes 61 bytes into 84 characters, long enough to show a line break if the
    // encoder inserted any.
    if (!c.out.empty() || c.in.empty()) {
      EXPECT_EQ(encoded, c.out);
    }
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // Padding fills the last group of four: 3 bytes need none, 5 need one sign and 7 need two.
    EXPECT_EQ(encoded.size() % 4, 0u);
    std::string back;
    ASSERT_TRUE(Base64Decode(encoded, &back));
    EXPECT_EQ(back, c.in);
  }
}

// ---- The distribution's proxies (skipped when not installed) ----

TEST_F(QuotePeerTest, RealSocksAndHttpProxiesTunnelToThePeer) {
  const uint16_t info = Port(Role::Info);
  struct Case {
    ProxyProcess::Kind kind;
    std::string user;
  };
  const Case cases[] = {{ProxyProcess::Kind::Socks5, ""}, {ProxyProcess::Kind::Http, "norv"}};
  int ran = 0;
  std::string skipped;
  for (const Case &c : cases) {
    std::string why;
    // A proxy that is not installed only adds its reason to the list, so the other kind is still
    // tested.
    if (!ProxyProcess::Available(c.kind, &why)) {
      skipped += why + "; ";
      continue;
    }
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(c.kind, &why, c.user, "pw1")) << why;
    QuoteTestClient client(proxy.Port());
    if (c.kind == ProxyProcess::Kind::Socks5) {
      const std::vector<uint8_t> answer = Socks5Handshake(client.fd(), "", "", Ipv4Target(), info);
      // Two bytes for the method and a reply of at least 10 make 12; the code then stands at index
      // 3.
      ASSERT_GE(answer.size(), 12u);
      EXPECT_EQ(answer[3], 0);
      // SOCKS 4 through the same server.
      QuoteTestClient four(proxy.Port());
      const uint8_t request[9] = {4, 1, static_cast<uint8_t>(info >> 8), static_cast<uint8_t>(info), 127, 0, 0, 1, 0};
      uint8_t reply[8];
      ASSERT_TRUE(WriteAll(four.fd(), request, 9));
      ASSERT_TRUE(ReadExact(four.fd(), reply, 8));
      EXPECT_EQ(reply[1], 90);
      EXPECT_EQ(four.Exchange(kReqVersion, U32Body(0)).body, U32Body(1204));
    } else {
      const std::string target = "127.0.0.1:" + std::to_string(info);
      // The try without credentials uses a connection of its own, so the 407 answer does not
      // disturb the client that logs in afterwards.
      QuoteTestClient anonymous(proxy.Port());
      EXPECT_NE(HttpHandshake(anonymous.fd(), target, "").find(" 407 "), std::string::npos);
      const std::string answer = HttpHandshake(client.fd(), target, Base64Encode(c.user + ":pw1"));
      // The code is searched for between blanks, so the test does not depend on the HTTP version
      // that the installed proxy answers with.
      EXPECT_NE(answer.find(" 200 "), std::string::npos) << answer;
    }
    EXPECT_EQ(client.Exchange(kReqLogin, LoginBody("frank", "pw", 2)).head.type, kRepLoginRecord);
    proxy.Stop();
    EXPECT_FALSE(proxy.Running());
    ++ran;
  }
  // The test counts as skipped only if neither proxy ran; one that ran is enough for a real
  // result.
  if (ran == 0) GTEST_SKIP() << skipped;
}

}  // namespace
