// The login's start-up thread builds the market store over the request link: what it has to
// tell (a name table that could not be downloaded) is shown by the screen's thread, which
// runs the login's loop meanwhile, never by the start-up thread itself.
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "platform/Gbk.h"

namespace {

using StartUpThreadTest = ConnectedFrameTest;

TEST_F(StartUpThreadTest, AFailedNameTableDownloadIsToldByTheScreensThread) {
  sim::quote::ReplyFault close;
  close.requestType = sim::quote::kReqNameTable;
  close.action = sim::quote::ReplyFault::Action::Close;
  peer.AddFault(close);
  Start();
  EXPECT_TRUE(frame->closingAtStartup);
  std::string shown;
  for (const auto &b : platform::MessageBoxScript::Records()) shown += "\n  " + platform::GbkToUtf8(b.text);
  EXPECT_EQ(Boxes("网络故障，下载市场信息失败。  "), 1u) << "boxes shown:" << shown;
  EXPECT_EQ(Boxes("初始化数据失败。  "), 1u) << "boxes shown:" << shown;
  for (const auto &b : platform::MessageBoxScript::Records())
    EXPECT_EQ(b.threadId, GetCurrentThreadId()) << platform::GbkToUtf8(b.text);
}

}  // namespace
