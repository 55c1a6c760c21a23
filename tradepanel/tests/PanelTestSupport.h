// The trading panel on a host form that stands for the frame (Panel7 at the bottom with
// Splitter2 above it, the tool-bar button "交易", the trading events handed to the engine
// and the focus checks to the panel), with the real engine against the broker peer through
// the real plug-in, in a sandbox folder tree ("..\CFG", "..\user").
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "forms/Dialogs.h"
#include "forms/FormsDriver.h"
#include "forms/Forms.h"
#include "frame/FrameMessages.h"
#include "frame/FrameServices.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"
#include "tradegate/tests/TradeGateTestSupport.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/tests/PanelLoginSupport.h"

namespace paneltest {

// Where the tests' pictures go: the folder the tests started in (the sandbox is removed).
inline const std::string kStartFolder = [] {
  char buffer[4096] = {};
  return std::string(getcwd(buffer, sizeof buffer) ? buffer : ".");
}();
inline std::string Png(const std::string &name) { return kStartFolder + "/" + name; }

// The browser opener replaced while it lives: the addresses asked for, answered `works`.
struct OpenedUrls {
  OpenedUrls() : saved(GetFrameServices()) {
    FrameServices services = saved;
    services.openUrl = [this](const std::string &url) {
      urls.push_back(url);
      return works;
    };
    SetFrameServices(services);
  }
  ~OpenedUrls() { SetFrameServices(saved); }
  FrameServices saved;
  std::vector<std::string> urls;
  bool works = true;
};

class HostForm : public TForm {
 public:
  explicit HostForm(TComponent *owner) : TForm(owner) {
    SetName("MFrame");
    SetCaption("host");
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 1000, 700);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    auto *bar = new TPanel(this);
    bar->SetParent(this);
    bar->SetName("ToolBar1");
    bar->SetAlign(alTop);
    bar->SetHeight(26);
    bar->SetCaption("");
    ToolButton17 = new TSpeedButton(this);
    ToolButton17->SetParent(bar);
    ToolButton17->SetName("ToolButton17");
    ToolButton17->SetCaption("交易");
    ToolButton17->SetGroupIndex(17);
    ToolButton17->SetAllowAllUp(true);
    ToolButton17->SetBounds(2, 1, 40, 24);
    Panel7 = new TPanel(this);
    Panel7->SetParent(this);
    Panel7->SetName("Panel7");
    Panel7->SetCaption("");
    Panel7->SetBevelOuter(bvNone);
    Panel7->SetAlign(alBottom);
    Panel7->SetHeight(214);
    Panel7->SetVisible(false);
    Splitter2 = new TSplitter(this);
    Splitter2->SetParent(this);
    Splitter2->SetName("Splitter2");
    Splitter2->SetAlign(alBottom);
    Splitter2->SetMinSize(214);
    Splitter2->SetVisible(false);
  }
  void WndProc(TMessage &m) override {
    if (m.Msg == WM_FRAME_TRADEEVENT) {
      if (onTradeEvent) onTradeEvent(m.WParam);
      if (engine) engine->OnTradeEvent(m.WParam, m.LParam);
      return;
    }
    if (m.Msg == WM_FRAME_FOCUSCHECK) {
      if (panel) panel->FocusCheck(reinterpret_cast<TControl *>(m.LParam));
      return;
    }
    TForm::WndProc(m);
  }

  TPanel *Panel7 = nullptr;
  TSplitter *Splitter2 = nullptr;
  TSpeedButton *ToolButton17 = nullptr;
  TTradingEngine *engine = nullptr;
  TTradePanel *panel = nullptr;
  // Sees each trading event before the engine.
  std::function<void(WPARAM)> onTradeEvent;
};

// The sandbox, the peer and the host form with the engine and the panel (set up at stage 0).
class PanelTest : public tgtest::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(peer_.Start(0));
    account_ = peer_.Account();
    WriteServers(servers_);
    Params() = TradeParams{};
    Application->Initialize();
    Application->SetTitle("澜川50-启衡版");
    platform::MessageBoxScript::Clear();
    forms::ClearDialogRecords();
    form_ = NewForm<HostForm>(Application);
    form_->Show();
    driver_.Pump();
    engine_ = std::make_unique<TTradingEngine>(form_->Handle());
    engine_->SetUserFolder("..\\user\\");
    engine_->SetInstrumentLookup(BrokerContractLookup(account_));
    form_->engine = engine_.get();
    TradePanelHost host;
    host.form = form_;
    host.panel7 = form_->Panel7;
    host.splitter2 = form_->Splitter2;
    host.toolButton17 = form_->ToolButton17;
    host.window = form_->Handle();
    host.engine = engine_.get();
    host.userFolder = "..\\user\\";
    panel_ = std::make_unique<TTradePanel>(host);
    form_->panel = panel_.get();
    panel_->ReplaceWindowProcs();
    panel_->SetupTradeSession(0);
    driver_.Pump();
  }

  void TearDown() override {
    form_->panel = nullptr;
    engine_->TradeFinalize();
    platform::PumpUntilIdle();
    panel_.reset();
    form_->engine = nullptr;
    engine_.reset();
    delete form_;
    platform::PumpUntilIdle();
    TradeGate.Clear();
    TradableContracts().Free();
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    SetTradeLogPlace("", "");
    Params() = TradeParams{};
    platform::MessageBoxScript::Clear();
    forms::ClearDialogRecords();
    peer_.Stop();
    SandboxTest::TearDown();
  }

  // The shared Consign.ini with its servers ("" names leave a gap).
  void WriteServers(const std::vector<std::string> &names) {
    std::string ini = "[jsd]\r\nBroker=" + account_.brokerId + "\r\n";
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      ini += "s" + n + "=" + names[i] + "\r\ns" + n + "a=127.0.0.1\r\ns" + n + "p=" + std::to_string(peer_.Port()) +
             "\r\n";
    }
    WriteNative("CFG/Consign.ini", ini);
    platform::FlushProfileCache();
  }

  std::string UserIni(const char *section, const char *key) {
    char v[256] = {};
    platform::FlushProfileCache();
    GetPrivateProfileString(section, key, "<none>", v, sizeof v, "..\\user\\Consign.ini");
    return v;
  }

  // Types the customer number and the password and presses "登录".
  void Login() {
    panel_->XPEdit4->SetText(account_.account);
    panel_->XPEdit5->SetText(account_.password);
    driver_.Click(panel_->XPButton5);
  }

  // Pumps (real time, bounded) until the panel reaches page or the login page with a close.
  bool PumpUntil(const std::function<bool()> &done, DWORD realMs = 20000) {
    return platform::PumpUntil(done, realMs);
  }

  // The panel shown by the tool-bar button.
  void ShowPanel() {
    form_->ToolButton17->SetDown(true);
    panel_->FollowTradeButton();
    driver_.Pump();
  }
  // The panel shown by the tool-bar button, then logged in to the trading page.
  bool ShowAndLogIn() {
    ShowPanel();
    return LogInToTrading();
  }
  // A click on an entry of the navigation tree.
  void Navigate(int entry) {
    const RECT r = panel_->XPTreeView1->Items()->Item(entry)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  }
  // The session closed by "关闭" on the panel, the question answered 是.
  void CloseSession() {
    platform::MessageBoxScript::QueueAnswer(IDYES);
    driver_.Click(panel_->SpeedButton1);
    driver_.Pump();
  }

  // Logs in and presses "确认" on every confirmation page until the trading page (or the
  // check page when stopAtCheck).
  bool LogInToTrading(bool stopAtCheck = false) {
    Login();
    return ConfirmUntilTrading(*panel_, stopAtCheck);
  }

  // A double click as the user makes it, with the button still down after the second
  // press: the double click's handler has run and the pointer is where it put it.
  // ReleaseButton lets the button go where the pointer then is.
  void DoubleClickHeld(TControl *control, POINT p) {
    platform::ForgetLastClick();
    const POINT screen = control->ClientToScreen(p);
    // Both presses carry the first one's time: a double click however slow its handlers.
    const uint32_t at = static_cast<uint32_t>(GetTickCount64()) | 1u;
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN}) {
      platform::DeliverMouseInput(m, screen, 0, at);
      driver_.Pump();
    }
  }
  void ReleaseButton() {
    POINT at{};
    GetCursorPos(&at);
    platform::DeliverMouseInput(WM_LBUTTONUP, at);
    driver_.Pump();
    platform::ForgetLastClick();
  }
  // The pointer in a control's client coordinates.
  static POINT PointerOver(TControl *control) {
    POINT at{};
    GetCursorPos(&at);
    return control->ScreenToClient(at);
  }
  static POINT CentreOf(TControl *control) { return POINT{control->Width() / 2, control->Height() / 2}; }

  std::vector<std::string> servers_{"电信一"};
  sim::BrokerPeer peer_;
  sim::BrokerAccount account_;
  forms::FormsDriver driver_;
  HostForm *form_ = nullptr;
  std::unique_ptr<TTradingEngine> engine_;
  std::unique_ptr<TTradePanel> panel_;
};

}  // namespace paneltest
