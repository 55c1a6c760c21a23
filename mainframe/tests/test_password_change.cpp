// The quote-account password change of a frame logged in to the quote peer: the input
// dialog's checks, the command without a link, the direct route's queued request, the
// balancer route's worker thread, and the account library's routes (straight and through
// the relay) with the login server's answers.
#include "datacore/TRequestOperations.h"
#include "mainframe/AcctBridge.h"
#include "mainframe/PasswordChange.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "platform/Gbk.h"
#include "platform/Library.h"

#include <cstdlib>
#include <functional>

namespace {

using sim::quote::Role;

constexpr const char *kChanged = "修改密码成功，下次登录请使用新密码。  ";

class PasswordChangeTest : public ConnectedFrameTest {
 protected:
  void TearDown() override {
    WaitForPasswordChange();
    if (HMODULE m = GetModuleHandle(kAcctBridgeModule)) FreeLibrary(m);
    TNormalClnt::SetAccountLibraryLogin(nullptr, nullptr);
    ConnectedFrameTest::TearDown();
  }
  // Runs the command, filling the dialog with the current and the new password.
  void Change(const std::string &current, const std::string &changed) {
    driver.AnswerNextModal([&] {
      auto *dlg = dynamic_cast<TChangeDiag *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      EXPECT_TRUE(frame->ModalDialogOpen());
      dlg->Edit2->SetText(current);
      dlg->Edit3->SetText(changed);
      dlg->Edit4->SetText(changed);
      driver.Click(dlg->Button1);
    });
    frame->N73Click(frame);
    EXPECT_FALSE(frame->ModalDialogOpen());
  }
  // The next change's dialog is filled with the current and the new password and confirmed.
  void AnswerChangeDialog(const std::string &current, const std::string &changed) {
    driver.AnswerNextModal([this, current, changed] {
      auto *dlg = dynamic_cast<TChangeDiag *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      dlg->Edit2->SetText(current);
      dlg->Edit3->SetText(changed);
      dlg->Edit4->SetText(changed);
      driver.Click(dlg->Button1);
    });
  }
  void LoadLibraryVariant(const char *variant) {
    const std::string target = std::string(NORVON_STANDIN_FOLDER) + "/acctbridge/" + variant + "/AcctBridge.so";
    const std::string link = tree.bin + "/AcctBridge.so";
    unlink(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_NE(LoadLibrary(kAcctBridgeModule), nullptr);
    WritePrivateProfileString("Server", "LoginServer", "127.0.0.1", kProgramServerIni);
    WritePrivateProfileString("Server", "LoginPort", std::to_string(peer.Port(Role::Login)).c_str(), kProgramServerIni);
  }
  std::vector<platform::MessageBoxRecord> BoxesNow() const { return platform::MessageBoxScript::Records(); }
};

TEST_F(PasswordChangeTest, TheDialogChecksInOrder) {
  struct Case {
    bool library;
    const char *current, *changed, *confirmed;
    const char *message;  // null: accepted
  };
  const Case cases[] = {
      {false, "wrong", "abcdef", "abcdef", "输入的“当前密码”不正确，请重新输入。  "},
      {false, "secret1", "abc", "abd", "两次输入的“新密码”不相同，请重新输入。  "},
      {false, "secret1", "abcde", "abcde", "输入的“新密码”太短，请重新输入。  "},
      {false, "secret1", "abcdef", "abcdef", nullptr},
      {true, "wrong", "abcdef", "abcdef", nullptr},  // with the library the current one is not compared
  };
  for (const Case &c : cases) {
    platform::MessageBoxScript::Clear();
    auto *dlg = new TChangeDiag(Application, "trader", "secret1", c.library);
    driver.AnswerNextModal([&] {
      EXPECT_EQ(dlg->Edit1->Text(), "trader");
      EXPECT_TRUE(dlg->Edit1->ReadOnly());
      driver.Click(dlg->Edit2);
      driver.TypeText(c.current);
      driver.Click(dlg->Edit3);
      driver.TypeText(c.changed);
      driver.Click(dlg->Edit4);
      driver.TypeText(c.confirmed);
      driver.Click(dlg->Button1);
      if (c.message) {
        if (!c.library && std::string(c.current) != "secret1") {
          EXPECT_EQ(dlg->Edit2->Text(), "");
          EXPECT_EQ(driver.FocusedControl(), dlg->Edit2);
        }
        driver.Click(dlg->Button2);
      }
    });
    const int result = dlg->ShowModal();
    EXPECT_EQ(result, c.message ? mrCancel : mrOk) << c.changed;
    const auto boxes = BoxesNow();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "提示");
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(dlg->NewPassword(), c.changed);
    }
    delete dlg;
  }
}

// "修改密码(&P)" on the logged-in frame: a refused new password (two different
// ones, one too short) empties both new-password fields and puts the keys in the first, so
// the digits typed next are the new password's; the current password stays as typed. The
// pair typed again is sent.
TEST_F(PasswordChangeTest, ARefusedNewPasswordEmptiesBothFieldsAndTheFirstTakesTheKeys) {
  Start();
  ASSERT_NE(RequestLink(), nullptr);
  platform::MessageBoxScript::Clear();
  struct Refusal {
    const char *changed, *confirmed, *message;
  };
  const Refusal refusals[] = {{"abcdef", "abcdeg", "两次输入的“新密码”不相同，请重新输入。  "},
                              {"abcde", "abcde", "输入的“新密码”太短，请重新输入。  "}};
  driver.AnswerNextModal([&] {
    auto *dlg = dynamic_cast<TChangeDiag *>(driver.ActiveForm());
    ASSERT_NE(dlg, nullptr);
    driver.Click(dlg->Edit2);
    driver.TypeText("secret1");
    for (const Refusal &r : refusals) {
      SCOPED_TRACE(r.message);
      platform::MessageBoxScript::Clear();
      driver.Click(dlg->Edit3);
      driver.TypeText(r.changed);
      driver.Click(dlg->Edit4);
      driver.TypeText(r.confirmed);
      driver.Click(dlg->Button1);
      const auto boxes = BoxesNow();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, r.message);
      EXPECT_EQ(dlg->Edit3->Text(), "");
      EXPECT_EQ(dlg->Edit4->Text(), "");
      EXPECT_EQ(driver.FocusedControl(), dlg->Edit3);
      EXPECT_EQ(dlg->Edit2->Text(), "secret1");
      EXPECT_TRUE(dlg->Visible());
    }
    // Typed straight on: the first field, then Tab to the confirmation.
    driver.TypeText("newpw88");
    driver.PressKey("Tab");
    driver.TypeText("newpw88");
    driver.Click(dlg->Button1);
  });
  frame->N73Click(frame);
  ASSERT_TRUE(Until([&] { return !peer.FramesOf(sim::quote::kReqPassword).empty(); }));
  const auto frames = peer.FramesOf(sim::quote::kReqPassword);
  const std::string body(frames[0].body.begin(), frames[0].body.end());
  EXPECT_NE(body.find("newpw88"), std::string::npos);
}

TEST_F(PasswordChangeTest, TheDialogAsDrawn) {
  auto *dlg = new TChangeDiag(Application, "trader", "secret1", false);
  driver.AnswerNextModal([&] {
    driver.TypeText("abc");
    EXPECT_TRUE(driver.SavePng(dlg, std::string(NORVON_STANDIN_FOLDER) + "/../tests/change_password_dialog.png"));
    EXPECT_EQ(dlg->Caption(), "更改登录密码");
    for (const char *text : {"用户名:", "当前密码:", "新密码（不少于6位）:", "新密码确认:", "trader", "***",
                             "确定", "取消"}) {
      EXPECT_TRUE(driver.FindText(dlg, text)) << platform::GbkToUtf8(text);
    }
    driver.Click(dlg->Button2);
  });
  dlg->ShowModal();
  delete dlg;
}

TEST_F(PasswordChangeTest, WithoutALinkOnlyTheNoticeIsShown) {
  LoginScript().connect = false;
  LoginScript().result = kLoginOffline;
  Start();
  platform::MessageBoxScript::Clear();
  frame->N73Click(frame);
  const auto boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "登录成功后才能修改密码。  ");
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_FALSE(frame->ModalDialogOpen());
}

TEST_F(PasswordChangeTest, DirectModeQueuesTheRequestOnTheLink) {
  Start();
  ASSERT_NE(RequestLink(), nullptr);
  ASSERT_FALSE(RequestLink()->IsBalancerMode());
  platform::MessageBoxScript::Clear();
  Change("secret1", "newpw88");
  ASSERT_TRUE(Until([&] { return !peer.FramesOf(sim::quote::kReqPassword).empty(); }));
  const auto frames = peer.FramesOf(sim::quote::kReqPassword);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].role, Role::Info);
  const std::string body(frames[0].body.begin(), frames[0].body.end());
  EXPECT_NE(body.find("newpw88"), std::string::npos);
  EXPECT_TRUE(peer.LoginLines().empty());
  // Cancelled: nothing is sent.
  driver.AnswerNextModal([&] { driver.Click(dynamic_cast<TChangeDiag *>(driver.ActiveForm())->Button2); });
  frame->N73Click(frame);
  EXPECT_FALSE(frame->ModalDialogOpen());
  driver.Pump();
  EXPECT_EQ(peer.FramesOf(sim::quote::kReqPassword).size(), 1u);
}

TEST_F(PasswordChangeTest, TheLibrarysAnswerDecidesTheMessage) {
  Start();
  LoadLibraryVariant("full");
  struct Case {
    int code;
    const char *text;
    const char *shown;
    const char *title;
  };
  const Case cases[] = {{0, "ignored", kChanged, "提示"},
                        {-5, "原密码错误", "原密码错误", "修改密码失败"},
                        {4, "已修改，请重新登录", "已修改，请重新登录", "修改密码成功"}};
  for (const Case &c : cases) {
    platform::MessageBoxScript::Clear();
    peer.SetLoginAnswer(c.code, c.text);
    Change("anything", "abcdef");  // with the library the dialog does not compare it
    const auto boxes = BoxesNow();
    ASSERT_EQ(boxes.size(), 1u) << c.code;
    EXPECT_EQ(boxes[0].text, c.shown);
    EXPECT_EQ(boxes[0].caption, c.title);
  }
  const auto lines = peer.LoginLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, "ABV1|MODIFY|trader|anything|abcdef");
  EXPECT_TRUE(peer.FramesOf(sim::quote::kReqPassword).empty());
}

TEST_F(PasswordChangeTest, WithTheRelayTheLineGoesThroughTheLoopbackRelay) {
  Start();
  LoadLibraryVariant("full");
  sim::quote::RelayBehaviour relay;
  relay.target = Role::Login;
  peer.SetRelayBehaviour(relay);
  peer.SetLoginAnswer(0, "whatever it says");
  char user[MAX_PATH];
  UserServerIni(user, sizeof user);
  WritePrivateProfileString("ProxyServer", "GreenWay", "1", user);
  WritePrivateProfileString("Server", "GC", "127.0.0.1", kProgramServerIni);
  WritePrivateProfileString("Server", "GCPort", std::to_string(peer.Port(Role::Relay)).c_str(), kProgramServerIni);
  platform::MessageBoxScript::Clear();
  Change("secret1", "abcdef");
  ASSERT_EQ(peer.LoginLines().size(), 1u);
  EXPECT_TRUE(peer.LoginLines()[0].viaRelay);
  EXPECT_EQ(peer.LoginLines()[0].line, "ABV1|MODIFY|trader|secret1|abcdef");
  const auto boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kChanged);
  EXPECT_EQ(boxes[0].caption, "提示");
}

TEST_F(PasswordChangeTest, ALibraryWithoutTheExportSendsNothing) {
  Start();
  LoadLibraryVariant("nomodify");
  platform::MessageBoxScript::Clear();
  Change("secret1", "abcdef");
  const auto boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "AcctBridge.dll 不正确，无法修改密码。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  driver.Pump();
  EXPECT_TRUE(peer.LoginLines().empty());
  EXPECT_TRUE(peer.FramesOf(sim::quote::kReqPassword).empty());
}

TEST_F(PasswordChangeTest, BalancerModeChangesOnAWorkerThreadAndShowsTheServersRefusal) {
  WritePrivateProfileString("Server", "NOJH", "0", kProgramServerIni);
  WritePrivateProfileString("Server", "Port", std::to_string(peer.Port(Role::Balancer)).c_str(), kProgramServerIni);
  peer.SetInfoAddress("127.0.0.1");
  Start();
  ASSERT_NE(RequestLink(), nullptr);
  ASSERT_TRUE(RequestLink()->IsBalancerMode());
  platform::MessageBoxScript::Clear();
  Change("secret1", "abcdef");
  WaitForPasswordChange();
  auto boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kChanged);
  EXPECT_EQ(boxes[0].caption, "成功");
  EXPECT_EQ(boxes[0].owner, nullptr);
  const auto frames = peer.FramesOf(sim::quote::kReqPassword);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].role, Role::Balancer);

  // The account's stored password no longer matches: the server refuses with its text.
  peer.AddAccount("trader", "other1");
  platform::MessageBoxScript::Clear();
  Change("secret1", "abcdef");
  WaitForPasswordChange();
  boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "用户密码错误。");
  EXPECT_EQ(boxes[0].caption, "失败");
}

// A second change asked for while the first one's box stands waits for nothing: the box is
// the screen's thread's (its loop runs the second command), the command returns at once
// and the second change follows the first on the worker; both boxes come, both by the
// screen's thread.
TEST_F(PasswordChangeTest, ASecondChangeWhileTheFirstsBoxIsUpReturnsAtOnce) {
  WritePrivateProfileString("Server", "NOJH", "0", kProgramServerIni);
  WritePrivateProfileString("Server", "Port", std::to_string(peer.Port(Role::Balancer)).c_str(), kProgramServerIni);
  peer.SetInfoAddress("127.0.0.1");
  Start();
  ASSERT_TRUE(RequestLink() && RequestLink()->IsBalancerMode());
  platform::MessageBoxScript::Clear();
  // The second command comes from the loop that runs while the first box stands.
  static std::function<void()> second;
  bool secondReturned = false;
  int firstBoxWhenItReturned = -1;
  second = [&] {
    AnswerChangeDialog("secret1", "abcdef");
    frame->N73Click(frame);
    secondReturned = true;
    const auto boxes = BoxesNow();
    if (!boxes.empty()) firstBoxWhenItReturned = boxes[0].result;
  };
  HWND commands = CreatePartWindow();
  SetWindowLongPtr(commands, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 1) {
      second();
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  }));
  platform::MessageBoxScript::Answer first;
  first.onShow = [commands] { PostMessage(commands, WM_USER + 1, 0, 0); };
  first.until = [&] { return secondReturned; };
  platform::MessageBoxScript::Queue(first);
  Change("secret1", "abcdef");
  ASSERT_TRUE(Until([&] { return secondReturned; }));
  EXPECT_EQ(firstBoxWhenItReturned, 0) << "the second command waited until the first box was answered";
  WaitForPasswordChange();
  const auto boxes = BoxesNow();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto &b : boxes) EXPECT_EQ(b.threadId, GetCurrentThreadId()) << b.text;
  EXPECT_EQ(boxes[0].text, kChanged);
  EXPECT_EQ(boxes[0].caption, "成功");
  EXPECT_EQ(peer.FramesOf(sim::quote::kReqPassword).size(), 2u);
  DestroyWindow(commands);
  second = nullptr;
}

// A change by the balancer route, then the program closed: the close waits for the worker
// (its box shown) and the program ends with status 0, no thread left to end it otherwise.
TEST_F(PasswordChangeTest, AChangeThenTheCloseEndsTheProgramWithStatusZero) {
  WritePrivateProfileString("Server", "NOJH", "0", kProgramServerIni);
  WritePrivateProfileString("Server", "Port", std::to_string(peer.Port(Role::Balancer)).c_str(), kProgramServerIni);
  peer.SetInfoAddress("127.0.0.1");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto changeThenClose = [this] {
    RunProgram([&](TMFrame &f) {
      ASSERT_TRUE(RequestLink() && RequestLink()->IsBalancerMode());
      AnswerChangeDialog("secret1", "abcdef");
      f.N73Click(&f);
    });
    // The change's box came at the close, after the frame's stores.
    const bool shown = Boxes(kChanged) == 1;
    // The fixture's own end, without the wait for the worker that this test is about.
    ConnectedFrameTest::TearDown();
    std::exit(shown ? 0 : 3);
  };
  EXPECT_EXIT(changeThenClose(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
