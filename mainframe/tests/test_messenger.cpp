// The messenger link over the outside channel, with the messenger stand-in of sim/: it is
// started with the frame's handle number, announces itself through the channel, gets the
// 128-byte account block and the quit notice; announcements from anywhere else are ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "datacore/TNormalClnt.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "platform/OutsideChannel.h"
#include "platform/Process.h"

namespace {

class MessengerTest : public FrameTest {
 protected:
  std::string Log() const { return ReadText(tree.bin + "/messenger.log"); }
  // Pumps the frame's loop until the messenger's log holds text (the stand-in program
  // writes it; at most 20 s of real time, for a loaded machine).
  bool LogHas(const std::string &text) {
    return platform::PumpUntil([&] { return Log().find(text) != std::string::npos; }, 20000);
  }
  static std::string Hex(const BYTE *data, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      out.push_back(kHex[data[i] >> 4]);
      out.push_back(kHex[data[i] & 15]);
    }
    return out;
  }
};

TEST_F(MessengerTest, OfflineTheMessengerGetsTheHandleAndAZeroBlockThenTheQuitNotice) {
  ASSERT_TRUE(LinkStandIn(tree.bin, "NorvMsgr"));
  Start();
  ASSERT_NE(frame->messengerProcess, 0u);
  ASSERT_TRUE(LogHas("copydata"));
  EXPECT_NE(Log().find("start " + std::to_string(platform::WindowHandleNumber(frame->Handle())) + "\n"),
            std::string::npos);
  EXPECT_NE(Log().find("copydata 0 128 " + std::string(256, '0') + "\n"), std::string::npos) << Log();
  ASSERT_NE(frame->messengerWindow, nullptr);
  EXPECT_TRUE(platform::IsChannelPeerWindow(frame->messengerWindow));
  // 2531 brings it forward.
  SendMessage(frame->Handle(), WM_FRAME_SHOWMESSENGER, 0, 0);
  EXPECT_TRUE(LogHas("forward"));
  Show();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  EXPECT_TRUE(LogHas("quit"));
  EXPECT_EQ(frame->messengerWindow, nullptr);
}

TEST_F(MessengerTest, OnlineTheBlockCarriesTheUserAndThePassword) {
  ASSERT_TRUE(LinkStandIn(tree.bin, "NorvMsgr"));
  // A log of an earlier run that anyone could read, with the password of then in it: the
  // new start cuts it and makes it private.
  const std::string earlier = "copydata 0 128 73656372657431\n";
  ASSERT_TRUE(sim::WriteBytes(tree.bin + "/messenger.log", earlier.data(), earlier.size()));
  ASSERT_EQ(chmod((tree.bin + "/messenger.log").c_str(), 0644), 0);
  Start();
  // A quote link exists (it need not be connected for the block).
  auto *link = new TNormalClnt;
  SetRequestLink(link);
  std::strcpy(frame->quoteUser, "trader");
  std::strcpy(frame->quotePassword, "secret1");
  // The user in the first half; the password's seven bytes in the second, masked in the
  // log, which only its owner can read.
  BYTE user[64] = {};
  std::memcpy(user, "trader", 6);
  ASSERT_TRUE(LogHas("copydata 0 128 " + Hex(user, sizeof user))) << Log();
  SetRequestLink(nullptr);
  delete link;
  const std::string masked = std::string(7 * 2, '*') + std::string(57 * 2, '0');
  EXPECT_NE(Log().find("copydata 0 128 " + Hex(user, sizeof user) + masked + "\n"), std::string::npos) << Log();
  const BYTE secret[] = {'s', 'e', 'c', 'r', 'e', 't', '1'};
  EXPECT_EQ(Log().find(Hex(secret, sizeof secret)), std::string::npos) << Log();
  EXPECT_EQ(Log().find("secret1"), std::string::npos);
  EXPECT_EQ(Log().find(earlier), std::string::npos) << "the earlier run's lines are kept";
  struct stat st;
  ASSERT_EQ(stat((tree.bin + "/messenger.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(MessengerTest, AnnouncementsFromElsewhereAreIgnored) {
  // No messenger of the frame's own: the stand-in is started by someone else.
  Start();
  EXPECT_EQ(frame->messengerProcess, 0u);
  // An announcement from inside the process, naming some window.
  HWND local = CreatePartWindow();
  SendMessage(frame->Handle(), WM_FRAME_MESSENGER, kMessengerAnnounce, reinterpret_cast<LPARAM>(local));
  EXPECT_EQ(frame->messengerWindow, nullptr);
  EXPECT_EQ(CountRecorded(local, WM_COPYDATA), 0u);
  DestroyWindow(local);
  // A messenger the frame did not start connects to the channel: it is refused.
  const std::string program = std::string(NORVON_STANDIN_FOLDER) + "/NorvMsgr";
  ASSERT_TRUE(platform::StartProcess({program, std::to_string(platform::WindowHandleNumber(frame->Handle()))},
                                     sim::WinPath(tree.bin)));
  ASSERT_TRUE(LogHas("announce"));
  for (int i = 0; i < 20; ++i) platform::PumpUntil([] { return false; }, 10);
  EXPECT_EQ(frame->messengerWindow, nullptr);
  EXPECT_EQ(Log().find("copydata"), std::string::npos);
  EXPECT_TRUE(platform::ConnectedChannelPeers().empty());
}

}  // namespace
