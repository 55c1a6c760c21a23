// The login dialog "连接至服务器" and the server entry dialog, driven through the forms test
// driver against a scripted frame: the servers and the account settings, the round of
// attempts, the proxy rules, the entries' editing, the progress display; and how they look.
#include "mainframe/AddServerDialog.h"
#include "mainframe/tests/LoginDialogSupport.h"
#include "platform/Gbk.h"
#include "platform/Process.h"

#include <atomic>
#include <thread>

namespace {

// The constructor reads the servers, so each case writes its files first and then creates the
// dialog. Five entries with an empty fourth name (company3, counted from 0) leave entries 0 to 2,
// and the stored index 1 still lies within them.
TEST_F(LoginDialogTest, TheListEndsAtAnEntryWithoutNameAndTheLastIndexIsSelected) {
  WriteEntries(5, 1);
  WritePrivateProfileString("RIGHT", "company3", "", kProgramServerIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  EXPECT_EQ(dlg->Entries().size(), 3u);
  EXPECT_EQ(dlg->ComboBox1->Items()->Count(), 3);
  EXPECT_EQ(dlg->Selected(), 1);
  delete dlg;
  // A last index beyond the list selects the first entry.
  WriteEntries(2, 7);
  // Index 7 does not exist in a list of two, so the selection falls back to 0.
  dlg = new TClientRight(Application, scripted, 0);
  EXPECT_EQ(dlg->Selected(), 0);
  delete dlg;
}

// Covers two starts. In the first the keys stand in the program file and the constructor alone
// moves them; in the second the user file already holds a password in clear text, which the
// constructor only reads and the connect replaces by a protected one.
TEST_F(LoginDialogTest, TheAccountKeysMoveToTheUserFileAndAClearPasswordIsStoredProtectedAtTheConnect) {
  WriteEntries(1);
  for (auto [key, value] : {std::pair{"UserName", "trader"}, {"Password", "clear12"}, {"SavePass", "1"}}) {
    WritePrivateProfileString("Server", key, value, kProgramServerIni);
  }
  WritePrivateProfileString("ProxyServer", "UseProxy", "1", kProgramServerIni);
  WritePrivateProfileString("ProxyServer", "Address", "10.1.1.1", kProgramServerIni);
  WritePrivateProfileString("ProxyServer", "Password", "proxypw", kProgramServerIni);
  scripted.results = {kConnectFailed};
  auto *dlg = new TClientRight(Application, scripted, 0);
  // Moved: the user file has them (passwords protected), the program file keeps them empty.
  EXPECT_EQ(UserKey("Server", "Version"), "1");
  EXPECT_EQ(UserKey("Server", "UserName"), "trader");
  // The stored form is tested for being protected, not compared with a fixed text; the value
  // itself is checked by reading it back.
  EXPECT_TRUE(IsProtectedSecret(UserKey("Server", "Password").c_str()));
  EXPECT_TRUE(IsProtectedSecret(UserKey("ProxyServer", "Password").c_str()));
  EXPECT_EQ(UserKey("ProxyServer", "UseProxy"), "1");
  EXPECT_EQ(ProgramKey("Server", "UserName"), "");
  EXPECT_EQ(ProgramKey("Server", "Password"), "");
  EXPECT_EQ(ProgramKey("ProxyServer", "Address"), "");
  // Filled in; the proxy of the moved keys expands the dialog with SOCKS 5.
  EXPECT_EQ(dlg->Edit1->Text(), "trader");
  EXPECT_EQ(dlg->Edit2->Text(), "clear12");
  EXPECT_TRUE(dlg->Expanded());
  EXPECT_TRUE(dlg->CheckBox3->Checked());
  // UseProxy 1 stands for SOCKS 5; the connect test further down stores 2 for SOCKS 4.
  EXPECT_TRUE(dlg->XPRadioButton2->Checked());
  EXPECT_EQ(dlg->Edit6->Text(), "proxypw");
  delete dlg;

  // An older user file with a clear password: filled in, written protected at the connect.
  WritePrivateProfileString("Server", "Password", "older9", userIni);
  // The program file's password was emptied by the first start, so older9 can only come from the
  // user file.
  dlg = new TClientRight(Application, scripted, 0);
  EXPECT_EQ(dlg->Edit2->Text(), "older9");
  const int result = Run(dlg, [&] { driver.Click(dlg->Button1); });
  EXPECT_EQ(result, kLoginCancelled);  // the scripted failure closes the dialog
  const std::string stored = UserKey("Server", "Password");
  EXPECT_TRUE(IsProtectedSecret(stored.c_str()));
  char back[32];
  // The return value tells in which form the password was stored, the buffer what it says; both
  // are needed, because a clear password would also read back correctly.
  EXPECT_EQ(ReadSecretSetting(userIni, "Server", "Password", back, sizeof back), kSecretProtected);
  EXPECT_STREQ(back, "older9");
  EXPECT_EQ(UserKey("ProxyServer", "UseProxy"), "1");
  delete dlg;
}

TEST_F(LoginDialogTest, ConnectWritesTheServersTheAccountAndTheProxyThenStartsUp) {
  WriteEntries(3, 0);
  scripted.results = {kConnectOk};
  auto *dlg = new TClientRight(Application, scripted, 0);
  const int result = Run(dlg, [&] {
    dlg->ComboBox1->SetItemIndex(2);
    // Setting the index from code does not raise the change event, so the handler is called by
    // hand, as a choice by the user would do.
    dlg->ComboBox1Change(dlg->ComboBox1);
    driver.Click(dlg->Edit1);
    EXPECT_EQ(dlg->StatusLine->Caption(), "请输入行情用户名及密码（不是交易客户号和交易密码）");
    driver.TypeText("alice");
    driver.PressKey("Enter");  // on to the password
    EXPECT_EQ(driver.FocusedControl(), dlg->Edit2);
    driver.TypeText("pw12345");
    // Opens the configuration part first, since the proxy controls can be clicked only while it is
    // shown.
    driver.Click(dlg->Button4);
    driver.Click(dlg->CheckBox3);
    driver.Click(dlg->XPRadioButton3);  // SOCKS 4
    driver.Click(dlg->Button1);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(scripted.calls.size(), 1u);
  EXPECT_EQ(scripted.calls[0].address, "10.0.0.2");
  EXPECT_EQ(scripted.calls[0].useCached, 0);
  EXPECT_EQ(scripted.startUps, 1);
  // The chosen server is kept twice: as an index into the list and as the address and port under
  // Server.
  EXPECT_EQ(ProgramKey("RIGHT", "lastindex"), "2");
  EXPECT_EQ(ProgramKey("Server", "Address"), "10.0.0.2");
  EXPECT_EQ(ProgramKey("Server", "Port"), "13130");
  EXPECT_EQ(UserKey("Server", "UserName"), "alice");
  char back[32];
  EXPECT_EQ(ReadSecretSetting(userIni, "Server", "Password", back, sizeof back), kSecretProtected);
  EXPECT_STREQ(back, "pw12345");
  EXPECT_EQ(UserKey("ProxyServer", "UseProxy"), "2");
  // SOCKS 4 has no authentication here, so CertUser is written as 0 next to the kind 2.
  EXPECT_EQ(UserKey("ProxyServer", "CertUser"), "0");
  delete dlg;
}

TEST_F(LoginDialogTest, ARoundTriesEveryServerThenTheCachedRecordAndShowsOneMessage) {
  WriteEntries(3, 0);
  // One result for each expected attempt: three servers and the cached record.
  scripted.results = {kConnectFirstUnreachable, kConnectFirstUnreachable, kConnectFirstUnreachable,
                      kConnectFirstUnreachable};
  auto *dlg = new TClientRight(Application, scripted, 0);
  const int result = Run(dlg, [&] {
    driver.Click(dlg->Button1);
    // The click starts the round; after the pump it has ended, and the button is enabled so that
    // the user can try again.
    driver.Pump();
    EXPECT_TRUE(dlg->Button1->Enabled());
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 出错");
    driver.Click(dlg->Button2);
  });
  EXPECT_EQ(result, kLoginCancelled);
  ASSERT_EQ(scripted.calls.size(), 4u);
  // The servers in turn, then (back at the first) the cached login record.
  const char *addresses[] = {"10.0.0.0", "10.0.0.1", "10.0.0.2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(scripted.calls[i].address, addresses[i]) << i;
    EXPECT_EQ(scripted.calls[i].useCached, 0) << i;
  }
  EXPECT_EQ(scripted.calls[3].useCached, 1);
  // The round comes back to the server it started from, so a failed round does not change the
  // user's selection.
  EXPECT_EQ(dlg->Selected(), 0);
  EXPECT_EQ(Boxes("无法连接服务器，请检查网络。如需使用交易系统，请点击“脱机浏览”。  "), 1u);
  // Counts the boxes of any text: four failed attempts must give one message, not one each.
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
  delete dlg;
}

TEST_F(LoginDialogTest, WithoutABalancerTheRoundEndsWithoutTheCachedRecord) {
  WriteEntries(2, 1);
  WritePrivateProfileString("Server", "NOJH", "1", kProgramServerIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    driver.Click(dlg->Button1);
    driver.Pump();
    driver.Click(dlg->Button2);
  });
  // Two servers, two calls: with NOJH set there is no third attempt with the cached record.
  ASSERT_EQ(scripted.calls.size(), 2u);
  EXPECT_EQ(scripted.calls[0].address, "10.0.0.1");
  EXPECT_EQ(scripted.calls[1].address, "10.0.0.0");
  EXPECT_EQ(Boxes("无法连接服务器，请检查网络。如需使用交易系统，请点击“脱机浏览”。  "), 1u);
  delete dlg;
}

TEST_F(LoginDialogTest, ResultTwoFlipsTheNetworkAndTriesOnceMore) {
  WriteEntries(1);
  // One click must use up both results. The retry goes to the same single server, with the network
  // changed from 1 to 2, and its success starts the program.
  scripted.results = {kConnectInfoUnreachable, kConnectOk};
  auto *dlg = new TClientRight(Application, scripted, 1);
  const int result = Run(dlg, [&] { driver.Click(dlg->Button1); });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(scripted.calls.size(), 2u);
  EXPECT_EQ(scripted.calls[0].network, 1);
  EXPECT_EQ(scripted.calls[1].network, 2);
  EXPECT_EQ(scripted.startUps, 1);
  delete dlg;

  // Another refusal after the flip closes the dialog with 2.
  scripted.calls.clear();
  scripted.results = {kConnectInfoUnreachable, kConnectRefused};
  dlg = new TClientRight(Application, scripted, 0);
  EXPECT_EQ(Run(dlg, [&] { driver.Click(dlg->Button1); }), kLoginCancelled);
  EXPECT_EQ(scripted.calls.size(), 2u);
  delete dlg;
}

TEST_F(LoginDialogTest, NoServerOrAWrongLibraryStopsTheClick) {
  // No entries were written, so the click on connect must end in the message before the frame is
  // asked for a connection; the offline button then closes the dialog.
  auto *dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    driver.Click(dlg->Button1);
    driver.Click(dlg->Button3);
  });
  EXPECT_EQ(Boxes("请先添加并选择服务器。  "), 1u);
  EXPECT_TRUE(scripted.calls.empty());
  delete dlg;

  WriteEntries(1);
  // The library has to be in place before the dialog is created, because the constructor loads it.
  // This one loads, which also shortens the caption of the check box, but the connect refuses it.
  InstallAcctBridge("noverify");
  dlg = new TClientRight(Application, scripted, 0);
  EXPECT_TRUE(dlg->AccountLibraryLoaded());
  EXPECT_EQ(dlg->CheckBox1->Caption(), "保存用户名");
  EXPECT_EQ(Run(dlg, [&] {
              driver.Click(dlg->Button1);
              driver.Click(dlg->Button3);
            }),
            kLoginOffline);
  EXPECT_EQ(Boxes("文件 AcctBridge.dll 不正确。  "), 1u);
  EXPECT_TRUE(scripted.calls.empty());
  delete dlg;
}

TEST_F(LoginDialogTest, AutoConnectsWithoutAClick) {
  WriteEntries(1);
  // The switch is set before the dialog runs. The script given to Run is empty, so the result 1
  // can come only from the automatic connect.
  platform::SetCommandLine("norvon.exe -auto");
  scripted.results = {kConnectOk};
  auto *dlg = new TClientRight(Application, scripted, 0);
  EXPECT_EQ(Run(dlg, [] {}), 1);
  EXPECT_EQ(scripted.calls.size(), 1u);
  delete dlg;
}

TEST_F(LoginDialogTest, EntriesAreInsertedAtTheSelectionEditedAndDeleted) {
  WriteEntries(5, 2);
  auto *dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    driver.Click(dlg->Button4);
    // The answer is queued before the click, because the click opens a modal dialog and returns
    // only when that dialog has closed.
    driver.AnswerNextModal([&] {
      auto *add = dynamic_cast<TForm_AddSrv *>(driver.ActiveForm());
      ASSERT_NE(add, nullptr);
      EXPECT_EQ(add->Caption(), "新增服务器");
      driver.Click(add->Edit_Co);
      driver.TypeText("网通备用");
      driver.Click(add->Edit_IP);
      driver.TypeText("192.168.7.9");
      driver.Click(add->RadioButton2);
      driver.Click(add->Button1);
    });
    driver.Click(dlg->AddServer);
    // The new entry takes the selected position 2 and pushes the rest down, so the list grows from
    // 5 to 6 and the new entry is selected.
    ASSERT_EQ(dlg->Entries().size(), 6u);
    EXPECT_STREQ(dlg->Entries()[2].name, "网通备用");
    EXPECT_EQ(dlg->Entries()[2].network, 2);
    // The port was not touched, so the entry gets the 13130 the dialog starts with.
    EXPECT_EQ(dlg->Entries()[2].port, 13130);
    EXPECT_STREQ(dlg->Entries()[3].name, "主站2");  // the former third is the fourth
    EXPECT_EQ(dlg->Selected(), 2);
    EXPECT_EQ(dlg->ComboBox1->Items()->Strings(2), "网通备用");

    // Modify: the dialog comes filled; the entry and its line take the new values.
    driver.AnswerNextModal([&] {
      auto *edit = dynamic_cast<TForm_AddSrv *>(driver.ActiveForm());
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->Caption(), "修改服务器");
      EXPECT_EQ(edit->Edit_Co->Text(), "网通备用");
      EXPECT_TRUE(edit->RadioButton2->Checked());
      edit->Edit_Co->SetText("网通二");
      edit->Edit1->SetText("9000");
      driver.Click(edit->Button1);
    });
    driver.Click(dlg->ModifyServer);
    EXPECT_STREQ(dlg->Entries()[2].name, "网通二");
    EXPECT_EQ(dlg->Entries()[2].port, 9000);
    EXPECT_EQ(dlg->ComboBox1->Items()->Strings(2), "网通二");

    // Delete selects the same position; the last one selects the first.
    platform::MessageBoxScript::QueueAnswer(IDYES);
    driver.Click(dlg->DeleteServer);
    EXPECT_EQ(dlg->Entries().size(), 5u);
    // After the deletion the server that had moved down to position 3 is back at 2 and selected,
    // as nothing else moved the selection.
    EXPECT_STREQ(dlg->Entries()[2].name, "主站2");
    EXPECT_EQ(dlg->Selected(), 2);
    dlg->ComboBox1->SetItemIndex(4);
    // The answer "no" must leave all five entries. The question is asked again at the next click,
    // which makes three boxes in all.
    platform::MessageBoxScript::QueueAnswer(IDNO);
    driver.Click(dlg->DeleteServer);
    EXPECT_EQ(dlg->Entries().size(), 5u);
    platform::MessageBoxScript::QueueAnswer(IDYES);
    driver.Click(dlg->DeleteServer);
    // Position 4 no longer exists in a list of four, so the selection goes to the first entry.
    EXPECT_EQ(dlg->Selected(), 0);
    EXPECT_EQ(Boxes("删除选中的服务器？  "), 3u);
    driver.Click(dlg->Button3);
  });
  delete dlg;

  // 32 entries: "添加" shows nothing.
  WriteEntries(32);
  dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    driver.Click(dlg->Button4);
    driver.Click(dlg->AddServer);
    // No modal answer is queued here: the active form is still the login dialog, so no entry
    // dialog was opened at the limit of 32.
    EXPECT_EQ(driver.ActiveForm(), dlg);
    EXPECT_EQ(dlg->Entries().size(), 32u);
    driver.Click(dlg->Button3);
  });
  delete dlg;
}

// The proxy controls depend on three choices: whether a proxy is used, its kind, and whether it
// wants a login. Each step changes one of them and checks the fields that hang on it, so the order
// of the clicks matters.
TEST_F(LoginDialogTest, ProxyKindRulesAndTheConfigurationPart) {
  WriteEntries(1);
  auto *dlg = new TClientRight(Application, scripted, 0);
  const int collapsed = dlg->Height();
  EXPECT_EQ(collapsed, TClientRight::kHeight);
  Run(dlg, [&] {
    driver.Click(dlg->Button4);
    EXPECT_EQ(dlg->Button4->Caption(), "配置<<");
    EXPECT_EQ(dlg->Height(), collapsed + 160);
    EXPECT_FALSE(dlg->GroupBox2->Enabled());
    EXPECT_FALSE(dlg->Edit3->Enabled());
    driver.Click(dlg->CheckBox3);
    EXPECT_TRUE(dlg->XPRadioButton1->Checked());  // HTTP when no kind was chosen
    EXPECT_TRUE(dlg->Edit3->Enabled());
    EXPECT_TRUE(dlg->CheckBox2->Enabled());
    EXPECT_FALSE(dlg->Edit5->Enabled());  // CertUser 0 (moved with the proxy keys)
    // The user name and password fields need both the proxy and this box; ticking the proxy alone
    // opens only the address part.
    driver.Click(dlg->CheckBox2);
    EXPECT_TRUE(dlg->Edit5->Enabled());
    EXPECT_TRUE(dlg->Edit6->Enabled());
    driver.Click(dlg->XPRadioButton3);  // SOCKS 4
    EXPECT_FALSE(dlg->CheckBox2->Checked());
    EXPECT_FALSE(dlg->CheckBox2->Enabled());
    EXPECT_FALSE(dlg->Edit5->Enabled());
    EXPECT_FALSE(dlg->Edit6->Enabled());
    // The tick that SOCKS 4 took away does not come back with SOCKS 5: the box can be used again,
    // but the fields stay closed until it is ticked anew.
    driver.Click(dlg->XPRadioButton2);  // SOCKS 5: may authenticate again
    EXPECT_TRUE(dlg->CheckBox2->Enabled());
    EXPECT_FALSE(dlg->Edit5->Enabled());
    driver.Click(dlg->CheckBox2);
    EXPECT_TRUE(dlg->Edit5->Enabled());
    driver.Click(dlg->CheckBox3);
    EXPECT_FALSE(dlg->Edit3->Enabled());
    EXPECT_FALSE(dlg->CheckBox2->Enabled());
    // "更新系统数据" writes DownEach at once.
    driver.Click(dlg->CheckBox4);
    // The default given is 1, so a 0 can only be a value that was really written, before any
    // connect.
    EXPECT_EQ(ReadUserInt("Parameter", "DownEach", 1), 0);
    driver.Click(dlg->Button4);
    EXPECT_EQ(dlg->Button4->Caption(), "配置>>");
    EXPECT_EQ(dlg->Height(), collapsed);
    driver.Click(dlg->Button2);
  });
  delete dlg;
}

TEST_F(LoginDialogTest, ProgressFollowsTheLinkAndTheMarketStore) {
  WriteEntries(1);
  // The market store must exist, because the progress text further down names a market out of it.
  ASSERT_TRUE(Build());
  auto *dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    HWND h = dlg->Handle();
    SendMessage(h, WM_CONNECT_SEARCH, 0, 0);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 搜索服务器");
    EXPECT_TRUE(dlg->ProgressRunning());
    EXPECT_TRUE(dlg->Panel2->Visible());
    SendMessage(h, WM_CONNECT_SERVER, 0, 0);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 连接服务器");
    // With 1 and 1 the version message changes nothing and the text of the previous step stays;
    // only the next one, with 0 and 0, shows the check.
    SendMessage(h, WM_CONNECT_VERSION, 1, 1);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 连接服务器");
    SendMessage(h, WM_CONNECT_VERSION, 0, 0);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 检查版本信息");
    SendMessage(h, WM_CONNECT_MARKETS, 0, 0);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 更新市场设置");
    // The picture starts left of the strip and slides one pixel a tick up to three
    // quarters of the way to 1 of 1.
    SendMessage(h, WM_CONNECT_SERVER, 0, 0);
    const int width = dlg->Image2->Width();
    EXPECT_EQ(width, dlg->Panel2->Width());
    EXPECT_EQ(dlg->Image2->Left(), -width);
    // The clock goes on in steps of 100 ms, one tick each, so ten steps move the picture by 10
    // pixels.
    for (int i = 0; i < 10; ++i) driver.Advance(100);
    EXPECT_EQ(dlg->Image2->Left(), -width + 10);
    for (int i = 0; i < 400; ++i) driver.Advance(100);
    // Left plus the width is the picture's right edge. After 410 ticks it stands at three quarters
    // of the strip and waits there, as the step it belongs to has not been reported as done.
    EXPECT_EQ(dlg->Image2->Left() + width, width * 3 / 4);
    // The markets: the picture's right edge jumps to the last target (all of the strip).
    char name[16] = {};
    // The name is copied into a zeroed buffer so that it ends in a zero even when the field is
    // full; this needs a field shorter than 16 bytes.
    std::memcpy(name, TDataIO::Market(1)->info.name, sizeof TDataIO::Market(1)->info.name);
    SendMessage(h, WM_DATAIO_PROGRESS, 4, 1);
    EXPECT_EQ(dlg->StatusLine->Caption(), std::string("提示: 同步 ") + name + " 信息");
    // A Left of 0 means that the whole strip is covered.
    EXPECT_EQ(dlg->Image2->Left(), 0);
    // A failure has to undo the whole display: the timer stops, the strip is hidden and the
    // connect button can be used again.
    SendMessage(h, WM_DATAIO_FAILED, 0, 0);
    EXPECT_EQ(dlg->StatusLine->Caption(), "提示: 出错");
    EXPECT_FALSE(dlg->ProgressRunning());
    EXPECT_FALSE(dlg->Panel2->Visible());
    EXPECT_TRUE(dlg->Button1->Enabled());
    driver.Click(dlg->Button2);
  });
  delete dlg;
}

TEST_F(LoginDialogTest, LeavingDuringTheLoadWaitsForTheStartUpThread) {
  WriteEntries(1);
  scripted.results = {kConnectOk};
  // Both flags are shared by the test's thread and the start-up thread, hence atomic.
  std::atomic<bool> leaving{false}, finished{false};
  // Runs as the start-up. It holds the load open until the cancel button was clicked, so the click
  // is sure to fall into the load. SendMessage then blocks until the dialog's thread handles the
  // message: if the dialog waited without serving messages, both threads would wait for each other
  // for good.
  scripted.duringStartUp = [&](HWND dialog) {
    while (!leaving) std::this_thread::yield();
    // Progress still reaches the dialog while it waits.
    SendMessage(dialog, WM_DATAIO_PROGRESS, 4, 2);
    finished = true;
  };
  auto *dlg = new TClientRight(Application, scripted, 0);
  const int result = Run(dlg, [&] {
    driver.Click(dlg->Button1);
    // During the load a second connect must be impossible, while leaving must stay possible.
    EXPECT_FALSE(dlg->Button1->Enabled());
    EXPECT_TRUE(dlg->Button2->Enabled());
    driver.Click(dlg->Button2);
    leaving = true;
  });
  // Run has returned by now, so a true flag proves that the dialog did not close before the
  // start-up had ended.
  EXPECT_TRUE(finished);
  EXPECT_EQ(result, kLoginCancelled);
  EXPECT_EQ(scripted.startUps, 1);
  // The progress sent after the cancel click was still shown, which means that the dialog handled
  // messages while it waited.
  EXPECT_NE(dlg->StatusLine->Caption().find("提示: 同步"), std::string::npos);
  delete dlg;
}

TEST_F(LoginDialogTest, ALogoReplacesTheBanner) {
  TBitmap logo;
  logo.SetSize(40, 20);
  logo.Canvas()->Brush()->SetColor(RGB(0, 160, 80));
  logo.Canvas()->FillRect(RECT{0, 0, 40, 20});
  // The logo is looked for in the current directory when the dialog is created, so it is saved
  // before that.
  ASSERT_TRUE(logo.SaveToFile(".\\logo.bmp"));
  auto *dlg = new TClientRight(Application, scripted, 0);
  Run(dlg, [&] {
    // The point (200, 30) lies outside a picture of 40 by 20, so it has the logo's colour only if
    // the logo is stretched over the banner.
    EXPECT_EQ(driver.PixelAt(dlg->Image1, POINT{200, 30}), RGB(0, 160, 80));
    driver.Click(dlg->Button2);
  });
  delete dlg;
}

TEST_F(LoginDialogTest, TheDialogsAsDrawn) {
  WriteEntries(3, 1);
  // The mark says that the Server keys were moved already, so the user name written next is taken
  // from the user file as it stands.
  WritePrivateProfileString("Server", "Version", "1", userIni);
  WritePrivateProfileString("Server", "UserName", "trader", userIni);
  auto *dlg = new TClientRight(Application, scripted, 1);
  dlg->SetOfflineAllowed(false);
  dlg->Button2->SetCaption("取      消");
  Run(dlg, [&] {
    EXPECT_TRUE(driver.SavePng(dlg, PngPath("login_dialog.png")));
    for (const char *text : {"服务器:", "用户名:", "密  码:", "联      机", "取      消", "脱机浏览", "配置>>",
                             "保存用户名及密码", "更新系统数据", "主站1", "trader"}) {
      // The texts are GBK; a failure prints them as UTF-8 so that they can be read in the test's
      // output.
      EXPECT_TRUE(driver.FindText(dlg, text)) << platform::GbkToUtf8(text);
    }
    EXPECT_FALSE(dlg->Button3->Enabled());
    driver.Click(dlg->Button4);
    driver.Click(dlg->CheckBox3);
    driver.Pump();
    EXPECT_TRUE(driver.SavePng(dlg, PngPath("login_dialog_config.png")));
    for (const char *text : {"配置服务器", "添加", "修改", "删除", "使用代理服务器", "HTTP", "SOCKS 5", "SOCKS 4",
                             "代理需要身份验证"}) {
      EXPECT_TRUE(driver.FindText(dlg, text)) << platform::GbkToUtf8(text);
    }
    driver.AnswerNextModal([&] {
      auto *add = dynamic_cast<TForm_AddSrv *>(driver.ActiveForm());
      ASSERT_NE(add, nullptr);
      EXPECT_TRUE(driver.SavePng(add, PngPath("add_server_dialog.png")));
      for (const char *text : {"服务器名称 ( 如: 电信主站 ):", "网络类型:", "电信", "网通", "服务器地址:", "服务器端口:",
                               "13130", "确定", "取消"}) {
        EXPECT_TRUE(driver.FindText(add, text)) << platform::GbkToUtf8(text);
      }
      // The entry dialog is cancelled, so taking its picture adds no server to the list.
      driver.Click(add->Button2);
    });
    driver.Click(dlg->AddServer);
    driver.Click(dlg->Button2);
  });
  delete dlg;
}

TEST_F(LoginDialogTest, TheEntryDialogChecksTheNameFirstAndHidesKindAndPortWithoutABalancer) {
  auto *add = new TForm_AddSrv(Application);
  EXPECT_EQ(add->Width(), 252);
  EXPECT_EQ(add->Height(), 224);
  driver.AnswerNextModal([&] {
    // The keys are put into the address field first, so finding them in the name field after OK
    // proves that the refusal moved them.
    driver.Click(add->Edit_IP);
    driver.Click(add->Button1);
    // The refused field takes the keys: typing goes into the name at once.
    EXPECT_EQ(driver.FocusedControl(), add->Edit_Co);
    driver.TypeText("电信主站");
    driver.Click(add->Button1);
    EXPECT_EQ(driver.FocusedControl(), add->Edit_IP);
    driver.TypeText("10.9.8.7");
    driver.Click(add->Button1);
  });
  EXPECT_EQ(add->ShowModal(), mrOk);
  const auto boxes = platform::MessageBoxScript::Records();
  // Name and address were both empty at the first OK, yet each refusal shows one box: the checks
  // stop at the first empty field.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "服务器名称不能为空。  ");
  EXPECT_EQ(boxes[1].text, "服务器地址不能为空。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(PortFromText(add->Edit1->Text().c_str()), 13130);
  EXPECT_EQ(add->NetworkKind(), 1);
  EXPECT_TRUE(add->Edit1->Visible());
  delete add;

  WritePrivateProfileString("Server", "NOJH", "1", kProgramServerIni);
  add = new TForm_AddSrv(Application);
  for (TControl *c : std::initializer_list<TControl *>{add->Label2, add->RadioButton1, add->RadioButton2, add->Label4,
                                                       add->Edit1}) {
    EXPECT_FALSE(c->Visible()) << c->Name();
  }
  EXPECT_TRUE(add->Edit_Co->Visible());
  EXPECT_TRUE(add->Edit_IP->Visible());
  // The hidden port field still holds the default, so an entry added without a balancer has a port
  // as well.
  EXPECT_EQ(add->Edit1->Text(), "13130");
  delete add;
}

TEST_F(LoginDialogTest, TheEntryDialogRefusesAPortThatIsNoServerPort) {
  // Each text typed over the port, and whether OK takes it.
  const struct {
    const char *port;
    bool taken;
    // The cases cover both ends of the range 1 to 65535 and the first value beyond each. The text
    // must be a number as a whole: 80a is refused and not read as 80.
    int stored;
  } cases[] = {{"9000", true, 9000}, {"1", true, 1},      {"65535", true, 65535}, {"", false, 0},
               {"0", false, 0},      {"65536", false, 0}, {"80a", false, 0},      {"-1", false, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.port);
    // The records are emptied for each case, as the check below expects none or exactly one box.
    platform::MessageBoxScript::Clear();
    auto *add = new TForm_AddSrv(Application);
    driver.AnswerNextModal([&] {
      driver.Click(add->Edit_Co);
      driver.TypeText("主站");
      driver.Click(add->Edit_IP);
      driver.TypeText("10.0.0.1");
      driver.Click(add->Edit1);
      driver.PressKey(VK_END);
      // Five steps back from the end remove the five digits of 13130, so the field is empty before
      // the new text; the case with no text leaves it so.
      for (int i = 0; i < 5; ++i) driver.PressKey(VK_BACK);
      driver.TypeText(c.port);
      // Moves the keys away from the port, so that finding them there after OK shows the refusal
      // put them back.
      driver.Click(add->Edit_Co);
      driver.Click(add->Button1);
      // A port that is taken has closed the dialog already, so nothing more may be clicked or
      // checked in it.
      if (c.taken) return;
      // Refused: the dialog stays, the typed text stays, selected, with the keys.
      EXPECT_EQ(driver.FocusedControl(), add->Edit1);
      EXPECT_EQ(add->Edit1->Text(), c.port);
      EXPECT_EQ(add->Edit1->SelLength(), static_cast<int>(std::strlen(c.port)));
      driver.Click(add->Button2);
    });
    const int result = add->ShowModal();
    const auto boxes = platform::MessageBoxScript::Records();
    if (c.taken) {
      EXPECT_EQ(result, mrOk);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(PortFromText(add->Edit1->Text().c_str()), c.stored);
    } else {
      EXPECT_EQ(result, mrCancel);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "服务器端口不正确。  ");
      EXPECT_EQ(boxes[0].caption, "错误");
    }
    delete add;
  }

  // Without a balancer the port is hidden and never refused: editing keeps the entry's port.
  WritePrivateProfileString("Server", "NOJH", "1", kProgramServerIni);
  auto *add = new TForm_AddSrv(Application);
  add->Edit_Co->SetText("主站");
  add->Edit_IP->SetText("10.0.0.1");
  // The same 0 was refused above; here the field is hidden and the user could not correct it.
  add->Edit1->SetText("0");
  driver.AnswerNextModal([&] { driver.Click(add->Button1); });
  EXPECT_EQ(add->ShowModal(), mrOk);
  delete add;
}

// "联      机" writes the server list in one write of SERVER.INI: a program that dies at
// any disk call of the connect leaves the old list or the new one, whole, never a list
// deleted and only partly written back.
TEST_F(LoginDialogTest, ADeathDuringTheConnectLeavesTheOldServerListOrTheNewOne) {
  // Both sections are marked as moved, so no start in this test moves account keys and the disk
  // calls belong to the server list and the settings written by the connect.
  WritePrivateProfileString("Server", "Version", "1", userIni);
  WritePrivateProfileString("ProxyServer", "Version", "1", userIni);
  // Turns the stored state into lines that can be compared as a whole: one per server and a last
  // one with the index. An old list with a new index, or the reverse, would therefore match
  // neither state.
  const auto listNow = [] {
    std::vector<std::string> list;
    for (const ServerEntry &e : ReadServerEntries()) list.push_back(std::string(e.name) + "@" + e.address);
    list.push_back("lastindex " + std::to_string(ReadLastServerIndex()));
    return list;
  };
  // One start: the third of 32 servers deleted, then "联      机" with a death at that disk
  // call (0: none). The disk calls of the connect.
  const auto connectDyingAt = [&](int call) {
    // The full list is written again for every start, since the run before may have left the new
    // one.
    WriteEntries(32, 0);
    platform::FlushProfileCache();
    scripted.results = {kConnectFailed};
    auto *dlg = new TClientRight(Application, scripted, 0);
    int calls = 0;
    Run(dlg, [&] {
      dlg->ComboBox1->SetItemIndex(2);
      dlg->ComboBox1Change(dlg->ComboBox1);
      driver.Click(dlg->Button4);
      platform::MessageBoxScript::QueueAnswer(IDYES);
      driver.Click(dlg->DeleteServer);
      // The count of disk calls begins anew here, after the deletion in the dialog, so that the
      // numbers refer to the connect alone.
      platform::ClearFileFault();
      if (call > 0) platform::InjectFileFault(call, platform::FileFault::Stop);
      driver.Click(dlg->Button1);
      // Read before the fault is cleared, because clearing starts the count again.
      calls = platform::FileCallCount();
      platform::ClearFileFault();
    });
    delete dlg;
    platform::FlushProfileCache();  // the next start reads the disk
    return calls;
  };
  WriteEntries(32, 0);
  platform::FlushProfileCache();
  const std::vector<std::string> oldList = listNow();
  // A run without a fault counts the calls and leaves the new list behind, which is read before
  // anything else is written.
  const int calls = connectDyingAt(0);
  const std::vector<std::string> newList = listNow();
  // 32 servers and the index line make 33 lines; one server less makes 32.
  ASSERT_EQ(oldList.size(), 33u);
  ASSERT_EQ(newList.size(), 32u);
  EXPECT_EQ(newList.back(), "lastindex 2");
  // Tries every call of the fault-free run once as the moment of death, so no gap between two
  // writes is left out.
  for (int call = 1; call <= calls; ++call) {
    SCOPED_TRACE(call);
    connectDyingAt(call);
    const std::vector<std::string> now = listNow();
    // Only whole lists are equal to one of the two; the message shows how much of a torn list was
    // left.
    EXPECT_TRUE(now == oldList || now == newList) << now.size() << " lines, the last " << now.back();
  }
}

// The account keys' move at the dialog's creation, cut short by a death at any of its disk
// calls: the next start finishes it and nothing is lost, also when the program file's
// copies were emptied already (they never overwrite what the user file holds).
TEST_F(LoginDialogTest, AMoveCutShortByADeathIsFinishedAtTheNextStart) {
  WriteEntries(1);
  std::string stored;
  ASSERT_TRUE(ProtectSecret("x", &stored));  // the key file is there before any death
  // SavePass is 0 here and the password must still arrive: the move carries the keys over as they
  // are and does not apply the option.
  const std::pair<const char *, const char *> account[] = {{"UserName", "trader"}, {"Password", "clear12"}, {"SavePass", "0"}};
  const std::pair<const char *, const char *> proxy[] = {{"UseProxy", "1"},   {"Address", "10.1.1.1"}, {"Port", "8080"},
                                                         {"CertUser", "1"},   {"UserName", "puser"},   {"Password", "proxypw"},
                                                         {"GreenWay", "1"}};
  // Restores the state before the first start: no user file, and all keys with their values in the
  // program file. Without this a later round would begin with keys that are already moved.
  const auto prepare = [&] {
    DeleteFile(userIni);
    for (const auto &[key, value] : account) WritePrivateProfileString("Server", key, value, kProgramServerIni);
    for (const auto &[key, value] : proxy) WritePrivateProfileString("ProxyServer", key, value, kProgramServerIni);
    platform::FlushProfileCache();
  };
  const auto start = [&] {
    // Creating the dialog is enough, since the move happens in its constructor; it is deleted
    // without ever being shown. Flushing then makes the next start read what really reached the
    // disk.
    delete new TClientRight(Application, scripted, 0);
    platform::FlushProfileCache();
  };
  // Checks every key on both sides: the user file must have its value and the program file an
  // empty one. A password is read back through its protection, since its stored text differs from
  // the value.
  const auto expectMoved = [&] {
    const struct {
      const char *section;
      const std::pair<const char *, const char *> *keys;
      size_t count;
    } sections[] = {{"Server", account, std::size(account)}, {"ProxyServer", proxy, std::size(proxy)}};
    for (const auto &s : sections) {
      EXPECT_EQ(UserKey(s.section, "Version"), "1") << s.section;
      for (size_t i = 0; i < s.count; ++i) {
        const char *key = s.keys[i].first;
        if (std::strcmp(key, "Password") == 0) {
          char back[64] = {};
          EXPECT_EQ(ReadSecretSetting(userIni, s.section, key, back, sizeof back), kSecretProtected) << s.section;
          EXPECT_STREQ(back, s.keys[i].second) << s.section;
        } else {
          EXPECT_EQ(UserKey(s.section, key), s.keys[i].second) << s.section << " " << key;
        }
        EXPECT_EQ(ProgramKey(s.section, key), "") << s.section << " " << key;
      }
    }
  };
  prepare();
  platform::ClearFileFault();
  start();
  // The fault-free move gives the number of disk calls, and with it the number of rounds below.
  const int calls = platform::FileCallCount();
  expectMoved();
  for (int call = 1; call <= calls; ++call) {
    SCOPED_TRACE(call);
    prepare();
    platform::InjectFileFault(call, platform::FileFault::Stop);
    start();
    // The fault must be gone before the second start, which has to find the half-done state and
    // complete it with all disk calls working.
    platform::ClearFileFault();
    start();  // the next start
    expectMoved();
  }
}

}  // namespace
