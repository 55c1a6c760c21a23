// The frame receiver: frames joined across receives and several in one, the lengths that
// can never be a frame, the checked bodies of the file information and the data, the end
// of file only at the announced count, and a close that arrives with the end or after it.
#include "Loader/tests/LoaderTestSupport.h"

#include <deque>

namespace loadertest {
namespace {

using loader::ESock;
using sim::update::PeerScript;

// Builds a frame as it travels: a two-byte length, low byte first, that counts its own 3 header
// bytes, then the type and the body. A body of 1,021 gives 1,024, sent as 00 04.
std::vector<uint8_t> Frame(uint8_t type, std::vector<uint8_t> body) {
  std::vector<uint8_t> f{static_cast<uint8_t>(body.size() + 3), static_cast<uint8_t>((body.size() + 3) >> 8), type};
  f.insert(f.end(), body.begin(), body.end());
  return f;
}
// The announcement, type 19: four bytes of size and eight of time, low byte first, 15 bytes with
// the header. A size of 2,000 starts the body with D0 07 00 00.
std::vector<uint8_t> Info(uint32_t size, uint64_t time = 0) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(size >> (8 * i)));
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(time >> (8 * i)));
  return Frame(19, b);
}

// The connection without a socket: each receive hands over the next piece.
class FeedTest : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    bool tempFailed = false;
    sock = loader::NewSock(&client, &tempFailed);
    ASSERT_NE(sock, nullptr);
    SetUpFeed();
  }
  // Needed again after each new connection, because the receive function is set on the connection
  // itself. It also drops pieces left over from the one before.
  void SetUpFeed() {
    pieces.clear();
    sock->m_pfnReceive = [this](char *buffer, int length) {
      if (pieces.empty()) return 0;
      auto &p = pieces.front();
      // A piece longer than the receiver's buffer is handed over in parts; the rest stays at the
      // front of the queue for the next receive.
      const int n = static_cast<int>(std::min<size_t>(p.size(), static_cast<size_t>(length)));
      std::memcpy(buffer, p.data(), static_cast<size_t>(n));
      p.erase(p.begin(), p.begin() + n);
      if (p.empty()) pieces.pop_front();
      return n;
    };
  }
  void TearDown() override {
    loader::DeleteSock(sock);
    LoaderFixture::TearDown();
  }
  // Queues one piece and runs the receiver over it; the result is the receiver's verdict on the
  // stream so far.
  int Feed(std::vector<uint8_t> bytes) {
    pieces.push_back(std::move(bytes));
    return sock->ReceiveFrames();
  }

  HeadlessClient client;
  ESock *sock = nullptr;
  std::deque<std::vector<uint8_t>> pieces;
};

TEST_F(FeedTest, TwoFramesInOneReceiveAreBothHandledAndASplitFrameAfterItsSecondPart) {
  auto bytes = Info(2000);
  const auto data = Frame(14, std::vector<uint8_t>(1021, 0x11));
  bytes.insert(bytes.end(), data.begin(), data.end());
  EXPECT_EQ(Feed(bytes), ESock::kFramesGoOn);
  EXPECT_TRUE(sock->m_bInfo);
  // 1,021 of the announced 2,000 bytes, which leaves 979 for the second frame.
  EXPECT_EQ(sock->m_nReceived, 1021u);
  EXPECT_EQ(client.progressMax, 2000);

  // The next frame cut after every possible byte: nothing until its last byte.
  const auto second = Frame(14, std::vector<uint8_t>(979, 0x22));
  // The cuts tried are 1, 98, 195 and so on up to 971 of the frame's 982 bytes. The first one
  // falls inside the length field, so not even the length is known then.
  for (size_t cut = 1; cut < second.size(); cut += 97) {
    // Set back for each round, so that the 979 bytes end at exactly 2,000; without this the second
    // round would pass the announced size and break the connection.
    sock->m_nReceived = 1021;
    EXPECT_EQ(Feed(std::vector<uint8_t>(second.begin(), second.begin() + static_cast<long>(cut))), ESock::kFramesGoOn);
    EXPECT_EQ(sock->m_nReceived, 1021u) << cut;
    EXPECT_EQ(sock->Held(), static_cast<int>(cut));
    EXPECT_EQ(Feed(std::vector<uint8_t>(second.begin() + static_cast<long>(cut), second.end())), ESock::kFramesGoOn);
    EXPECT_EQ(sock->m_nReceived, 2000u) << cut;
    EXPECT_EQ(sock->Held(), 0);
  }
}

TEST_F(FeedTest, FramesThatCanNeverBeHandledBreakTheConnection) {
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  // Only 5 of the claimed bytes are there, so the receiver has to refuse the length itself and not
  // wait for the rest.
  std::vector<uint8_t> tooLong{0x50, 0xC3, 14, 0, 0};  // 50,000
  // Shorter than the 3 header bytes that the length includes.
  std::vector<uint8_t> tooShort{0x02, 0x00, 14};
  // One byte less and, below, one byte more than the 12 that an announcement has.
  auto shortInfo = Frame(19, std::vector<uint8_t>(11, 0));
  auto longInfo = Frame(19, std::vector<uint8_t>(13, 0));
  auto dataFirst = Frame(14, {1, 2, 3});
  // Announces 10 bytes and then delivers 11 in one frame.
  auto beyond = Info(10);
  auto d = Frame(14, std::vector<uint8_t>(11, 0));
  beyond.insert(beyond.end(), d.begin(), d.end());
  // A second announcement after data arrived would let the count pass the new size.
  auto reannounced = Info(100);
  const auto some = Frame(14, std::vector<uint8_t>(60, 0)), again = Info(20);
  reannounced.insert(reannounced.end(), some.begin(), some.end());
  reannounced.insert(reannounced.end(), again.begin(), again.end());
  const Case cases[] = {{"length 50,000", tooLong}, {"length 2", tooShort},      {"19 of 11", shortInfo},
                        {"19 of 13", longInfo},     {"data before 19", dataFirst}, {"beyond the size", beyond},
                        {"19 after data", reannounced}};
  for (const auto &c : cases) {
    // Each case gets a new connection, so that no bytes or announcement of the previous case
    // influence it.
    loader::DeleteSock(sock);
    bool tempFailed = false;
    ESock *fresh = loader::NewSock(&client, &tempFailed);
    ASSERT_NE(fresh, nullptr);
    sock = fresh;
    SetUpFeed();
    EXPECT_EQ(Feed(c.bytes), ESock::kFramesBroken) << c.what;
  }
  // A frame of exactly 40,960 bytes is one (ignored: an unknown type).
  loader::DeleteSock(sock);
  bool tempFailed = false;
  sock = loader::NewSock(&client, &tempFailed);
  SetUpFeed();
  // 40,957 bytes of body and 3 of header. Nothing held afterwards shows that the whole frame was
  // consumed.
  std::vector<uint8_t> big = Frame(99, std::vector<uint8_t>(40957, 0));
  EXPECT_EQ(Feed(big), ESock::kFramesGoOn);
  EXPECT_EQ(sock->Held(), 0);
}

TEST_F(FeedTest, AnEndOfFileBeforeTheAnnouncedCountDoesNothing) {
  auto bytes = Info(3000);
  const auto data = Frame(14, std::vector<uint8_t>(1021, 0x11));
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The end frame has no body, just the 3 header bytes. It comes here after 1,021 of 3,000 bytes.
  const auto end = Frame(17, {});
  bytes.insert(bytes.end(), end.begin(), end.end());
  EXPECT_EQ(Feed(bytes), ESock::kFramesGoOn);
  EXPECT_FALSE(sock->Ended());
  EXPECT_FALSE(Exists(Path("Update.Dll")));
  // A size of 0 is never complete either.
  loader::DeleteSock(sock);
  bool tempFailed = false;
  sock = loader::NewSock(&client, &tempFailed);
  ASSERT_NE(sock, nullptr);
  SetUpFeed();
  // With a size of 0 the received count equals the announced one from the start, so equality alone
  // must not count as complete.
  EXPECT_EQ(Feed(Info(0)), ESock::kFramesGoOn);
  EXPECT_EQ(Feed(end), ESock::kFramesGoOn);
  EXPECT_FALSE(sock->Ended());
}

// The same through the peer on loopback, with its scripted stream.
class PeerFramesTest : public LoaderFixture {
 protected:
  // Runs a download to its end; the boxes it showed.
  std::vector<std::string> Run(const PeerScript &script, HeadlessClient *client) {
    peer.SetScript(script);
    SetServer(*client);
    client->Connect();
    EXPECT_TRUE(client->RunUntilQuit());
    return BoxTexts();
  }
};

TEST_F(PeerFramesTest, CoalescedAndSplitStreamsGiveTheWholePackage) {
  struct Case {
    size_t coalesce;
    std::vector<size_t> splits;
  };
  // The announcement ends at byte 15 and the first data frame of 1,024 at byte 1,039, so the
  // fourth case cuts just before, at and just after the first border, and at and just after the
  // second.
  const Case cases[] = {{2, {}}, {8, {}}, {1, {1}}, {1, {14, 15, 16, 1039, 1040}}, {3, {2, 500, 2000, 4000}}};
  for (const auto &c : cases) {
    // A package left from the previous round would have the offered size and time, and the peer
    // would have nothing to send.
    std::remove(Path("Update.Dll").c_str());
    starts.clear();
    PeerScript script;
    script.coalesceFrames = c.coalesce;
    script.splitAt = c.splits;
    HeadlessClient client;
    EXPECT_TRUE(Run(script, &client).empty());
    EXPECT_EQ(Bytes("Update.Dll"), package) << c.coalesce;
    EXPECT_EQ(starts.size(), 1u);
  }
}

TEST_F(PeerFramesTest, AFrameSplitAcrossReceivesWaitsForItsRest) {
  // The stream is held after the 19 and three bytes of the first data frame.
  PeerScript script;
  // 15 bytes are the whole announcement; the 3 after it are the header of the data frame, so its
  // length is known but its body is missing.
  script.holdAt = 15 + 3;
  peer.SetScript(script);
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  // Three held bytes show that the header has arrived and is kept; progress is set by then, but no
  // data is counted.
  ASSERT_TRUE(platform::PumpUntil([&] { return client.Sock() && client.Sock()->Held() == 3; }, 20000));
  EXPECT_EQ(client.progressMax, 5000);
  EXPECT_EQ(client.Sock()->m_nReceived, 0u);
  peer.Release();
  ASSERT_TRUE(client.RunUntilQuit());
  EXPECT_EQ(Bytes("Update.Dll"), package);
}

TEST_F(PeerFramesTest, BrokenStreamsEndAsABrokenConnection) {
  struct Case {
    const char *what;
    PeerScript script;
  };
  std::vector<Case> cases;
  {
    PeerScript s;
    s.badFrameLength = 2;
    cases.push_back({"length 2", s});
    // The list holds a copy of the first script, so the same object can be changed for the second
    // case.
    s.badFrameLength = 50000;
    cases.push_back({"length 50,000", s});
  }
  {
    PeerScript s;
    s.shortInfo = true;
    cases.push_back({"short 19", s});
  }
  {
    PeerScript s;
    s.extraBytes = 100;
    cases.push_back({"data beyond the size", s});
  }
  {
    PeerScript s;
    // Two full frames' worth of data, 2 x 1,021, out of 5,000.
    s.closeAfter = 2042;
    cases.push_back({"close in the middle", s});
  }
  // The different breaks all have to end alike: one box, one quit, nothing started and no package
  // in the folder.
  for (auto &c : cases) {
    platform::MessageBoxScript::Clear();
    starts.clear();
    HeadlessClient client;
    EXPECT_EQ(Run(c.script, &client), std::vector<std::string>{"连接被断开，更新失败。  "}) << c.what;
    EXPECT_EQ(client.quits, 1) << c.what;
    EXPECT_TRUE(starts.empty()) << c.what;
    EXPECT_FALSE(Exists(Path("Update.Dll"))) << c.what;
    EXPECT_EQ(client.Sock(), nullptr);
  }
}

TEST_F(PeerFramesTest, AShortEndOfFileWaitsForTheCloseWhichFails) {
  PeerScript script;
  // Ends after two full data frames. The stream is then 15 + 2 x 1,024 + 3 = 2,066 bytes, the sum
  // awaited below.
  script.endAfter = 2042;
  // Keeps the connection open after the early end frame, so that its effect can be told apart from
  // that of the close.
  script.holdBeforeClose = true;
  peer.SetScript(script);
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  // Everything up to the 17 is handled; nothing happens until the server closes.
  ASSERT_TRUE(platform::PumpUntil(
      [&] { return client.Sock() && client.Sock()->m_nReceived == 2042 && client.Sock()->Held() == 0 &&
                   peer.BytesSent() == 15u + 2 * 1024 + 3; },
      20000));
  // Lets pending messages run first, so that a late reaction to the end frame would be seen by the
  // checks below.
  platform::PumpUntilIdle();
  EXPECT_EQ(client.quits, 0);
  EXPECT_FALSE(client.Sock()->Ended());
  EXPECT_FALSE(Exists(Path("Update.Dll")));
  peer.Release();
  ASSERT_TRUE(client.RunUntilQuit());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"连接被断开，更新失败。  "});
  EXPECT_TRUE(starts.empty());
}

TEST_F(PeerFramesTest, ACloseRightAfterTheEndStillStartsThePackage) {
  // Once frame by frame with acknowledgements, and once joined.
  for (bool coalesced : {false, true}) {
    std::remove(Path("Update.Dll").c_str());
    starts.clear();
    platform::MessageBoxScript::Clear();
    PeerScript script;
    script.closeAfterEnd = true;
    script.waitForAcks = !coalesced;
    // The whole stream is seven frames: the announcement, five of data and the end. A limit of 16
    // lets them all go out together, which works only if the peer does not wait for
    // acknowledgements in between.
    script.coalesceFrames = coalesced ? 16 : 1;
    HeadlessClient client;
    EXPECT_TRUE(Run(script, &client).empty());
    platform::PumpUntilIdle();  // the close notice that follows changes nothing
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Bytes("Update.Dll"), package);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(client.quits, 1);
  }
}

TEST_F(PeerFramesTest, NoticesOfADeletedConnectionChangeNothing) {
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  ASSERT_NE(client.Sock(), nullptr);
  // Kept now, because the connection object is gone once the run has ended.
  const SOCKET old = client.Sock()->m_hSocket;
  ASSERT_TRUE(client.RunUntilQuit());
  ASSERT_EQ(client.Sock(), nullptr);
  platform::MessageBoxScript::Clear();
  for (int event : {FD_CLOSE, FD_READ, FD_CONNECT}) {
    // The window gets the old socket's notices with an error set, as if they had still been queued
    // when the connection was deleted.
    SendMessage(client.window, loader::kWmUpdateSocket, old, WSAMAKESELECTREPLY(event, WSAECONNRESET));
  }
  EXPECT_TRUE(BoxTexts().empty());
  // Still the one quit of the finished download.
  EXPECT_EQ(client.quits, 1);
}

}  // namespace
}  // namespace loadertest
