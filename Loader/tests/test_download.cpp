// The download against the update-server peer on loopback: the request, the data frames and
// their acknowledgements, the copy to ".\Update.Dll" with the announced time, the start of
// the package, "up to date", and the settings written after a connect.
#include "Loader/tests/LoaderTestSupport.h"

#include "Loader/UpdateFiles.h"

namespace loadertest {
namespace {

using sim::update::PeerScript;

class DownloadTest : public LoaderFixture {};

TEST_F(DownloadTest, ASignedPackageIsAcknowledgedPerFullFrameCopiedStampedAndStarted) {
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());

  // The 5,000 bytes travel as four full frames of 1,021 and a rest of 916. Each acknowledgement
  // carries the running total, so the last one is 4 x 1,021 = 4,084.
  EXPECT_EQ(peer.Acks(), (std::vector<uint32_t>{1021, 2042, 3063, 4084}));  // none for the last 916
  EXPECT_EQ(Bytes("Update.Dll"), package);
  EXPECT_EQ(PackageTimeOnDisk(), kPackageTime);
  // The copy needs the execute right because it is started; the temporary file stays readable and
  // writable for the owner only.
  EXPECT_EQ(Mode(Path("Update.Dll")), 0700u);
  EXPECT_EQ(Mode(Path("nutmp.tmp")), 0600u);
  EXPECT_EQ(client.progressMax, 5000);
  EXPECT_EQ(client.progressPos, 5000);
  EXPECT_EQ(client.connected, 1);
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].argv, (std::vector<std::string>{Path("Update.Dll")}));
  EXPECT_EQ(starts[0].dir, folder);
  EXPECT_EQ(client.Sock(), nullptr);
  EXPECT_EQ(loader::SockList().GetSize(), 0);
}

TEST_F(DownloadTest, TheRequestCarriesSizeAndTimeOfTheHeldPackageOrZeros) {
  {
    // The first run finds no package and leaves one behind, which the second part renames and
    // overwrites.
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
  }
  // An older package in the folder (its name in another case).
  const auto old = SignedOfSize(3000, 7);
  ASSERT_EQ(rename(Path("Update.Dll").c_str(), Path("update.dll").c_str()), 0);
  ASSERT_TRUE(sim::update::WriteAll(Path("update.dll"), old, 0600));
  // Stamped after the content is written, because writing would set the time anew.
  HANDLE f = CreateFile(".\\update.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft{0x89ABCDEFu, 0x01D12345u};
  SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
  {
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
  }
  const auto frames = peer.Frames();
  std::vector<std::vector<uint8_t>> requests;
  for (const auto &fr : frames) {
    // Both runs used the same peer, so its record holds two requests. The length of 15 is 3 header
    // bytes and a body of 12: four for the size, eight for the time.
    if (fr.type == 13) {
      EXPECT_EQ(fr.length, 15);
      requests.push_back(fr.body);
    }
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::vector<uint8_t>(12, 0));  // no ".\Update.dll": size 0, time 0
  // Low byte first throughout: 3,000 is 0x0BB8 and gives B8 0B 00 00, then comes the low half of
  // the time, 0x89ABCDEF, and then the high half, 0x01D12345.
  const uint8_t expected[12] = {0xB8, 0x0B, 0, 0, 0xEF, 0xCD, 0xAB, 0x89, 0x45, 0x23, 0xD1, 0x01};
  EXPECT_EQ(requests[1], std::vector<uint8_t>(expected, expected + 12));
  EXPECT_EQ(Bytes("update.dll"), package);  // the same file, replaced
}

TEST_F(DownloadTest, UpToDateStartsTheVerifiedPackageWithoutWritingIt) {
  // Puts the very package and time that the peer offers into the folder, so there is nothing to
  // download.
  PutPackage(package, kPackageTime);
  struct stat before;
  ASSERT_EQ(stat(Path("Update.Dll").c_str(), &before), 0);
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());
  struct stat after;
  ASSERT_EQ(stat(Path("Update.Dll").c_str(), &after), 0);
  // The same inode rules out a replaced file, and the same time down to the nanosecond rules out a
  // rewrite in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(peer.Acks().empty());
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].argv[0], Path("Update.Dll"));
}

TEST_F(DownloadTest, TheSettingsAreWrittenOnlyAfterAConnect) {
  ASSERT_TRUE(WriteText(Path("SERVER.ini"), "[UPDATESERVER]\r\nIP=10.1.2.3\r\nPORT=4000\r\n"));
  HeadlessClient client;
  client.ReadServerSettings();
  EXPECT_STREQ(client.m_szAddress, "10.1.2.3");
  EXPECT_EQ(client.m_nPort, 4000u);

  // Unreachable: a port nothing listens on, then the ports that name none.
  sim::update::UpdatePeer closed;
  ASSERT_TRUE(closed.Start());
  // A port that was bound a moment ago and is closed again, so a connect to it is refused.
  const unsigned deadPort = closed.Port();
  closed.Stop();
  // 65536 is one past the largest port. Cut to 16 bits it would become 0, and 99999 would become
  // 34463, a usable port, so the value has to be judged at full width.
  for (unsigned port : {deadPort, 0u, 65536u, 99999u}) {
    platform::MessageBoxScript::Clear();
    // One client makes all four attempts and its counter keeps growing, so each round waits for an
    // increase and not for a fixed value.
    const int failuresBefore = client.connectFailures;
    std::strcpy(client.m_szAddress, "127.0.0.1");
    client.m_nPort = port;
    client.Connect();
    ASSERT_TRUE(platform::PumpUntil([&] { return client.connectFailures > failuresBefore; }, 20000)) << port;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法连接到服务器。  "}) << port;
    // A failed connect leaves the program running, and the same client can try again, as the next
    // rounds and the final successful connect do.
    EXPECT_EQ(client.quits, 0);
    EXPECT_EQ(client.Sock(), nullptr);
    // Flushed before the file is read, so that a settings write still held in the cache would show
    // up here.
    platform::FlushProfileCache();
    EXPECT_EQ(ReadText(Path("SERVER.ini")), "[UPDATESERVER]\r\nIP=10.1.2.3\r\nPORT=4000\r\n");
  }
  // The records are cleared at the start of each round, so the first one belongs to the last port
  // tried.
  const auto box = platform::MessageBoxScript::Records().at(0);
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.type & (MB_TOPMOST | MB_ICONMASK), MB_TOPMOST | MB_ICONERROR);

  // Reached: both written back.
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());
  platform::FlushProfileCache();
  // A fresh client has to take the values from the file, not from the memory of the one that
  // connected.
  HeadlessClient reread;
  reread.ReadServerSettings();
  EXPECT_STREQ(reread.m_szAddress, "127.0.0.1");
  EXPECT_EQ(reread.m_nPort, peer.Port());
}

TEST_F(DownloadTest, WithoutSettingsThePortIs3249AndTheAddressEmpty) {
  HeadlessClient client;
  client.ReadServerSettings();
  EXPECT_STREQ(client.m_szAddress, "");
  EXPECT_EQ(client.m_nPort, 3249u);
}

TEST_F(DownloadTest, AHostNameIsResolvedAndAnUnknownOneEndsTheProgram) {
  // Stands in for name lookup, so the test needs no network: one name gives the loopback address
  // in network byte order, any other fails.
  platform::SetHostResolver([](const std::string &name, std::vector<uint32_t> *addresses) {
    if (name != "update.example") return false;
    addresses->push_back(htonl(INADDR_LOOPBACK));
    return true;
  });
  {
    HeadlessClient client;
    SetServer(client, "update.example");
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
    EXPECT_EQ(starts.size(), 1u);
  }
  {
    HeadlessClient client;
    SetServer(client, "nowhere.example");
    client.Connect();
    // The quit is already counted when Connect returns; unlike a refused connection, this failure
    // needs no message pumping.
    EXPECT_EQ(client.quits, 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法解析服务器地址，更新失败。  "});
    EXPECT_EQ(client.Sock(), nullptr);
  }
  // Removed again so that the resolver does not outlast this test.
  platform::SetHostResolver(nullptr);
}

TEST_F(DownloadTest, APackageThatCannotBeStartedIsReported) {
  startWorks = false;
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法启动升级程序。  "});
}

TEST_F(DownloadTest, WithoutAcknowledgementWaitsTheWholeFileStillArrives) {
  PeerScript script;
  // The peer sends on without waiting, up to eight frames joined, so the client gets data faster
  // than it acknowledges it.
  script.waitForAcks = false;
  script.coalesceFrames = 8;
  peer.SetScript(script);
  package = SignedOfSize(100000, 3);
  peer.SetPackage(package, kPackageTime);
  HeadlessClient client;
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());
  EXPECT_EQ(Bytes("Update.Dll"), package);
  // The client may quit before the peer has read the last acknowledgements, so they are counted
  // only after the peer has finished.
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Finished() == 1; }, 20000));
  // 97 full frames carry 99,037 bytes; the remaining 963 go unacknowledged.
  EXPECT_EQ(peer.Acks().size(), 100000u / 1021u);
  EXPECT_EQ(starts.size(), 1u);
}

}  // namespace
}  // namespace loadertest
