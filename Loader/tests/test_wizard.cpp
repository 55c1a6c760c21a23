// The wizard form TClient driven as a user would, headless, against the peer on loopback:
// its look, the pages and their buttons, the empty address, an unreachable server, the
// close question during a download, and the settings written after a connect. A PNG of
// each page is saved beside the test program.
#include "Loader/tests/LoaderTestSupport.h"

#include "Loader/TClient.h"
#include "forms/Forms.h"
#include "platform/DrawnTexts.h"

namespace loadertest {
namespace {

// The form with its quit recorded instead of ending the test's loop, and a picture of the
// connecting page taken when the connect notice arrives.
class TestClient : public TClient {
 public:
  TestClient(TComponent *owner, const loader::LoaderSwitches &switches) : TClient(owner, switches) {}
  void QuitRequest() override { ++quits; }
  std::function<void()> beforeConnected;
  int quits = 0;

 protected:
  void OnConnected() override {
    if (beforeConnected) beforeConnected();
    TClient::OnConnected();
  }
};

class WizardTest : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    Application->Initialize();
    Application->Handle();
    driver.Pump();
    ASSERT_TRUE(WriteText(Path("SERVER.ini"), "[UPDATESERVER]\r\nIP=127.0.0.1\r\nPORT=" + std::to_string(peer.Port()) +
                                                  "\r\n"));
    platform::FlushProfileCache();
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    driver.Pump();
    LoaderFixture::TearDown();
  }
  TestClient *Open(loader::LoaderSwitches switches = {}) {
    form = NewForm<TestClient>(Application, switches);
    form->Show();
    driver.Pump();
    return form;
  }
  // Texts drawn in the form's window now, without the "&" marks' effect.
  bool Shows(TControl *control) const { return control->Visible() && control->Showing(); }
  void Save(const char *name) {
    // What is invalid now is painted first (a picture taken inside a handler).
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(driver.SavePng(form, scratch.savedCwd + "/" + name));
  }
  void SetEdit(TEdit *edit, const std::string &text) {
    edit->SetText(text);
    driver.Pump();
  }

  forms::FormsDriver driver;
  TestClient *form = nullptr;
};

TEST_F(WizardTest, TheFormAndItsFirstPage) {
  platform::RecordDrawnTexts(true);
  Open();
  EXPECT_EQ(form->GetText(), "在线升级");
  const RECT client = form->ClientRect();
  EXPECT_EQ(client.right - client.left, 360);
  EXPECT_EQ(client.bottom - client.top, 180);
  EXPECT_EQ(form->BorderStyle(), bsSingle);
  EXPECT_EQ(form->BorderIcons(), static_cast<TBorderIcons>(biSystemMenu | biMinimize));
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  struct Place {
    TControl *control;
    int left, top, width, height;
  };
  const Place places[] = {
      {form->Button1, 94, 148, 75, 23},   {form->Button2, 16, 148, 75, 23},  {form->Button3, 272, 148, 75, 23},
      {form->GroupBox1, 14, 12, 333, 127}, {form->Label1, 8, 16, 321, 83},    {form->Label2, 8, 106, 323, 17},
      {form->Label3, 10, 23, 65, 14},      {form->Label4, 10, 52, 64, 14},    {form->Edit1, 80, 21, 243, 22},
      {form->Edit2, 80, 50, 243, 22},      {form->ProgressBar1, 10, 66, 313, 16}, {form->ProgressBar2, 10, 86, 313, 16},
  };
  for (const auto &p : places) {
    EXPECT_EQ(p.control->Left(), p.left) << p.control->Name();
    EXPECT_EQ(p.control->Top(), p.top) << p.control->Name();
    EXPECT_EQ(p.control->Width(), p.width) << p.control->Name();
    EXPECT_EQ(p.control->Height(), p.height) << p.control->Name();
  }
  EXPECT_EQ(form->Page(), 0);
  EXPECT_EQ(form->Label1->GetText(), "软件升级程序\r\n\r\n本程序将对已有的软件进行更新。");
  EXPECT_EQ(form->Label2->GetText(), "请先关闭所有需要更新的程序，然后点击下一步。");
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_FALSE(form->Button2->Enabled());
  for (TControl *c : {static_cast<TControl *>(form->Edit1), static_cast<TControl *>(form->Edit2),
                      static_cast<TControl *>(form->Label3), static_cast<TControl *>(form->ProgressBar1),
                      static_cast<TControl *>(form->ProgressBar2)}) {
    EXPECT_FALSE(c->Visible()) << c->Name();
  }
  Save("loader_wizard_page0.png");

  // What was drawn: the texts in the group box, in the form's face, the buttons' captions.
  const auto texts = platform::DrawnTexts(form->Handle());
  const platform::DrawnText *title = platform::FindDrawnText(texts, "软件升级程序");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->face, "Tahoma");
  EXPECT_EQ(title->height, -12);
  EXPECT_EQ(title->rect.left, 14 + 8);  // the group box, the label
  const platform::DrawnText *hint = platform::FindDrawnText(texts, "请先关闭所有需要更新的程序，然后点击下一步。");
  ASSERT_NE(hint, nullptr);
  EXPECT_GT(hint->rect.top, title->rect.top);
  EXPECT_LE(hint->visible.right, 14 + 333);  // not clipped by the group box
  EXPECT_EQ(hint->visible.right - hint->visible.left, hint->rect.right - hint->rect.left);
  for (const char *caption : {"上一步(L)", "下一步(N)", "退出(X)"}) {
    EXPECT_NE(platform::FindDrawnText(texts, caption), nullptr) << caption;
  }
  platform::RecordDrawnTexts(false);
}

TEST_F(WizardTest, NextBackAndAnEmptyAddress) {
  Open();
  driver.Click(form->Button1);
  EXPECT_EQ(form->Page(), 1);
  EXPECT_TRUE(Shows(form->Edit1));
  EXPECT_TRUE(Shows(form->Edit2));
  EXPECT_FALSE(form->Label1->Visible());
  EXPECT_EQ(form->Label2->GetText(), "请确认服务器的地址和端口，然后点击下一步。");
  EXPECT_EQ(form->Edit1->GetText(), "127.0.0.1");
  EXPECT_EQ(form->Edit2->GetText(), std::to_string(peer.Port()));
  EXPECT_TRUE(form->Button2->Enabled());
  Save("loader_wizard_page1.png");

  // Back to the first page and forward again.
  driver.Click(form->Button2);
  EXPECT_EQ(form->Page(), 0);
  EXPECT_TRUE(form->Label1->Visible());
  EXPECT_FALSE(form->Edit1->Visible());
  driver.Click(form->Button1);
  ASSERT_EQ(form->Page(), 1);

  // An empty address: the box, and page 1 stays.
  SetEdit(form->Edit1, "");
  driver.Click(form->Button1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请填写服务器地址。  "});
  EXPECT_EQ(form->Page(), 1);
  EXPECT_TRUE(Shows(form->Edit1));
  EXPECT_EQ(form->Sock(), nullptr);

  // The port edit takes five digits only.
  SetEdit(form->Edit2, "");
  driver.Click(form->Edit2);
  driver.TypeText("12a3456");
  EXPECT_EQ(form->Edit2->GetText(), "12345");

  // Filled in after the box, Next connects.
  SetEdit(form->Edit2, "");
  driver.Click(form->Edit2);
  driver.TypeText(std::to_string(peer.Port()));
  driver.Click(form->Edit1);
  driver.TypeText("127.0.0.1");
  driver.Click(form->Button1);
  EXPECT_GE(form->Page(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请填写服务器地址。  "});  // no second box
  EXPECT_TRUE(platform::PumpUntil([&] { return peer.Connections() == 1; }, 20000));
}

TEST_F(WizardTest, ConnectingThenDownloadingThenTheEnd) {
  sim::update::PeerScript script;
  script.holdAt = 15;  // the file information, then the data waits
  peer.SetScript(script);
  Open();
  std::string connecting;
  form->beforeConnected = [&] {
    connecting = form->Label1->GetText();
    EXPECT_FALSE(form->Button1->Enabled());
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_FALSE(form->Label2->Visible());
    Save("loader_wizard_page2.png");
  };
  driver.Click(form->Button1);
  driver.Click(form->Button1);
  ASSERT_TRUE(platform::PumpUntil([&] { return form->ProgressBar1->Max() == 5000; }, 20000));
  driver.Pump();
  EXPECT_EQ(connecting, "软件升级程序\r\n\r\n正在连接服务器 127.0.0.1:" + std::to_string(peer.Port()) + " ...");
  EXPECT_EQ(form->Page(), 3);
  EXPECT_EQ(form->Label1->GetText(), "软件升级程序\r\n\r\n准备开始更新...");
  EXPECT_TRUE(Shows(form->ProgressBar1));
  EXPECT_FALSE(form->ProgressBar2->Visible());
  EXPECT_TRUE(form->Downloading());
  // The settings are written once the connection is made.
  platform::FlushProfileCache();
  EXPECT_NE(ReadText(Path("SERVER.ini")).find("PORT=" + std::to_string(peer.Port())), std::string::npos);
  Save("loader_wizard_page3.png");
  // Nothing received yet: the bar is empty.
  EXPECT_EQ(driver.PixelAt(form->ProgressBar1, POINT{3, 8}), ColorToRGB(clBtnFace));

  peer.Release();
  ASSERT_TRUE(platform::PumpUntil([&] { return form->quits > 0; }, 20000));
  EXPECT_EQ(form->ProgressBar1->Position(), 5000);
  EXPECT_EQ(Bytes("Update.Dll"), package);
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_TRUE(BoxTexts().empty());
  // The bar is full: highlight blocks from the left to the right end.
  driver.Pump();
  Save("loader_wizard_page3_full.png");
  EXPECT_EQ(driver.PixelAt(form->ProgressBar1, POINT{4, 8}), ColorToRGB(clHighlight));
  EXPECT_EQ(driver.PixelAt(form->ProgressBar1, POINT{305, 8}), ColorToRGB(clHighlight));
}

TEST_F(WizardTest, AnUnreachableServerGoesBackToTheAddress) {
  sim::update::UpdatePeer closed;
  ASSERT_TRUE(closed.Start());
  const int deadPort = closed.Port();
  closed.Stop();
  const std::string ini = ReadText(Path("SERVER.ini"));
  Open();
  driver.Click(form->Button1);
  SetEdit(form->Edit2, std::to_string(deadPort));
  driver.Click(form->Button1);
  ASSERT_TRUE(platform::PumpUntil([&] { return platform::MessageBoxScript::Count() > 0; }, 20000));
  driver.Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法连接到服务器。  "});
  EXPECT_EQ(form->Page(), 1);
  EXPECT_TRUE(Shows(form->Edit1));
  EXPECT_TRUE(form->Edit1->Enabled());
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_EQ(form->quits, 0);
  platform::FlushProfileCache();
  EXPECT_EQ(ReadText(Path("SERVER.ini")), ini);

  // A port no number of five digits can name fails the same way.
  platform::MessageBoxScript::Clear();
  SetEdit(form->Edit2, "70000");
  driver.Click(form->Button1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法连接到服务器。  "});
  EXPECT_EQ(form->Page(), 1);
}

TEST_F(WizardTest, ExitClosesAtOnceBeforeADownloadAndAsksDuringOne) {
  Open();
  driver.Click(form->Button3);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(BoxTexts().empty());
  delete form;
  form = nullptr;

  sim::update::PeerScript script;
  script.holdAt = 15;
  peer.SetScript(script);
  Open();
  driver.Click(form->Button1);
  driver.Click(form->Button1);
  ASSERT_TRUE(platform::PumpUntil([&] { return form->Downloading() && form->ProgressBar1->Max() == 5000; }, 20000));
  driver.AnswerNextMessageBox(IDNO);
  driver.Click(form->Button3);
  driver.Pump();
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "退出在线升级程序？");
  EXPECT_EQ(boxes[0].caption, "确认");
  EXPECT_EQ(boxes[0].type, MB_TOPMOST | MB_ICONWARNING | MB_YESNO);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->Downloading());
  peer.Release();
  ASSERT_TRUE(platform::PumpUntil([&] { return form->quits > 0; }, 20000));
}

TEST_F(WizardTest, ASilentFormNeverShowsAndDownloadsAtOnce) {
  form = NewForm<TestClient>(Application, loader::LoaderSwitches{true, true});
  bool everVisible = false;
  Application->OnMessage = [&](MSG &, bool &) { everVisible = everVisible || IsWindowVisible(form->Handle()); };
  form->Show();
  ASSERT_TRUE(platform::PumpUntil([&] { return form->quits > 0; }, 20000));
  Application->OnMessage = nullptr;
  EXPECT_FALSE(everVisible);
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].argv, (std::vector<std::string>{Path("Update.Dll"), "-Silently", "-runbynorv"}));
}


// Started silently by the main program on a machine whose settings name no update server:
// the silent run passes the address page with an empty address and simply ends, with no
// box, no connection and nothing started.
TEST_F(WizardTest, ASilentRunWithoutAServerAddressEndsQuietly) {
  ASSERT_TRUE(WriteText(Path("SERVER.ini"), "[UPDATESERVER]\r\nPORT=" + std::to_string(peer.Port()) + "\r\n"));
  platform::FlushProfileCache();
  form = NewForm<TestClient>(Application, loader::LoaderSwitches{true, true});
  form->Show();
  ASSERT_TRUE(platform::PumpUntil([&] { return form->quits > 0; }, 20000));
  driver.Pump();
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(form->Page(), 2);
  EXPECT_FALSE(form->Downloading());
  EXPECT_EQ(peer.Connections(), 0);
  EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace loadertest
