// The road's installation: the whole program with every part installed, logged in through
// the real login dialog to the quote-server peer on loopback; the broker peer of the same
// generated world (the quote peer's trading market lists the broker account's contracts,
// the broker's trading date is the market date); the program's skin, the trading plug-in
// and the broker's client library in the program folder. Screenshots go to
// build/test/screenshots/road/.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/PageHost.h"
#include "mainframe/ClientRight.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/ServerEntries.h"
#include "mainframe/TMFrame.h"
#include "mainframe/program/ProgramServices.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "pages/TPageMngr.h"
#include "pages/ViewRoutines.h"
#include "platform/MessageBox.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "quoteviews/TReport.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerPeer.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "trading/tests/EngineTestSupport.h"

// The folder of the road's screenshots (made when missing).
inline std::string RoadScreenshotFolder() {
  const std::string folder = NORVON_ROAD_SCREENSHOTS;
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  return folder;
}

// The middle of a window button of the frame's menu bar on the screen: 0 minimise, 1
// maximise or restore, 2 close.
inline POINT MenuBarButtonCentre(EMenuBar *bar, int button) {
  BITMAP bm{};
  GetObject(bar->m_hBitmaps[EMenuBar::kMinNormal], sizeof bm, &bm);
  POINT p{bar->m_nWidth - (3 - button) * bm.bmWidth - 2 + bm.bmWidth / 2, bar->m_nHeight / 2};
  ClientToScreen(bar->m_hWnd, &p);
  return p;
}

class RoadTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    if (HasFatalFailure()) return;
    UseShippedSettingsAndSkin();
    if (HasFatalFailure()) return;
    SetFrameServices(DefaultFrameServices());
    InstallProgramServices();
    PrepareLoginDialog();
  }
  void TearDown() override {
    platform::SetCommandLine("");
    ConnectedFrameTest::TearDown();
    ReleaseProgramServices();
  }
  // Starts the frame through the login dialog: the saved account, "联      机".
  TMFrame *LogIn() {
    driver.AnswerNextModal([this] {
      auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      driver.Click(dlg->Button1);
    });
    return Start<TMFrame>();
  }
  // A visible form of the program other than the frame, by caption.
  TCustomForm *VisibleForm(const std::string &caption) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm *form = Screen->Forms(i);
      if (form && form != frame && form->Visible() && form->Caption() == caption) return form;
    }
    return nullptr;
  }
  // Logs in, shows the frame, lets it run for 3 s and closes the system message that the
  // server sends at the login.
  bool StartShown() {
    if (!LogIn()) return false;
    frame->Show();
    driver.Pump();
    Run(3000);
    // The system message is asked at the login; the window opens once its reply is taken.
    if (!Until([&] {
          driver.Pump();
          return !peer.FramesOf(sim::quote::kReqSysMessages).empty() && RequestRing().Count() == 0;
        }))
      return false;
    driver.Pump();
    if (TCustomForm *message = VisibleForm("系统消息"))
      if (TControl *close = driver.FindByCaption("关闭", message)) driver.Click(close);
    driver.Pump();
    return true;
  }
  IView *FindView(int kind) {
    IPageHost *host = frame ? frame->PageHost() : nullptr;
    for (int i = 0; host && i < host->ViewCount(); ++i)
      if (host->ViewAt(i) && host->ViewAt(i)->Kind() == kind) return host->ViewAt(i);
    return nullptr;
  }
  // A view's own window as a control.
  static TWinControl *ViewControl(IView *view) { return view ? FindControl(view->Window()) : nullptr; }
  // Saves the control's picture as <name>.png in the road's folder.
  bool Shot(TWinControl *control, const std::string &name) {
    return control && driver.SavePng(control, RoadScreenshotFolder() + "/" + name + ".png");
  }
  // True when some text drawn in the control begins with `text`.
  bool DrawnStartingWith(TWinControl *control, const std::string &text) {
    for (const auto &t : driver.DrawnTexts(control))
      if (t.text.compare(0, text.size(), text) == 0) return true;
    return false;
  }
  // True when the box of the first text drawn in the control that begins with `text` shows
  // more than one colour in the control's picture (the text stands out from its ground).
  bool ShowsInPixels(TWinControl *control, const std::string &text) {
    platform::Surface picture;
    if (!control || !platform::ComposeWindow(control->Handle(), &picture)) return false;
    RECT window;
    GetWindowRect(control->Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(control->Handle(), &client);
    const int dx = client.x - window.left, dy = client.y - window.top;
    for (const auto &t : driver.DrawnTexts(control)) {
      if (t.text.compare(0, text.size(), text) != 0) continue;
      const uint32_t first = picture.Pixel(t.visible.left + dx, t.visible.top + dy);
      for (int y = t.visible.top; y < t.visible.bottom; ++y)
        for (int x = t.visible.left; x < t.visible.right; ++x)
          if (picture.Pixel(x + dx, y + dy) != first) return true;
      return false;
    }
    return false;
  }
  // A click on the frame's menu bar at the top item `caption` (its opening handler runs),
  // the popup answered with `path` below it; false when the bar shows no such item.
  bool ChooseFromMenuBar(const std::string &caption, const std::string &path) {
    EMenuBar *bar = frame ? frame->menuBar : nullptr;
    if (!bar || !bar->m_hWnd) return false;
    TMenuItem *root = frame->MainMenu1->Items();
    int index = -1;
    for (int i = 0, visible = 0; i < root->Count(); ++i) {
      TMenuItem *item = root->Items(i);
      if (!item->Visible) continue;
      if (item->Caption == caption) index = visible;
      ++visible;
    }
    if (index < 0 || index >= bar->m_ItemRects.GetSize()) return false;
    const RECT r = bar->m_ItemRects.GetItems()[index];
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    driver.AnswerPopupMenu(path);
    SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(bar->m_hWnd, WM_LBUTTONUP, 0, at);
    driver.Pump();
    return true;
  }
  // A new name table of market 1 from the quote server: the peer's differs from the one
  // taken (its last instrument of the first category named `renamed`), so that the test
  // sees when the terminal has taken it (the name entry renamed, the block store made
  // again from its files).
  void NewNameTable(const char *renamed) {
    int last = -1;
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      std::vector<sim::quote::WireStkName> &names = d.names[1];
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i].category == 0) last = static_cast<int>(i);
      ASSERT_GE(last, 0);
      std::memset(names[static_cast<size_t>(last)].name, ' ', sizeof names[0].name);
      std::memcpy(names[static_cast<size_t>(last)].name, renamed, std::strlen(renamed));
    });
    ASSERT_GE(last, 0);
    const unsigned loads = TBlockGroup::loadCount;
    RequestOperations().RequestNameTable(1);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      const STKNAME *e = TDataIO::GetNameEntry(STKPTR(1, 0, static_cast<WORD>(last)).Packed());
      return e && std::strcmp(e->name, renamed) == 0 && TBlockGroup::loadCount != loads;
    })) << "no new name table";
  }
  // 另存页面 under a new name, 新建页面 (not kept), then 起始页: the saved page again.
  void SaveAndReopenThePage(const std::string &name) {
    driver.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TPageMngr *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->SetText(name);
      driver.Click(dialog->Button1);
    });
    ASSERT_TRUE(ChooseFromMenuBar("页面", "另存页面(&E)"));
    Run(1000);
    ASSERT_TRUE(ChooseFromMenuBar("页面", "新建页面(&N)"));
    Run(1000);
    ASSERT_NE(FindView(VIEW_EMPTY), nullptr) << "no new page";
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDNO);
    driver.Click(driver.FindByCaption("起始页", frame));
    Run(2000);
  }

  // The board sorted by 涨跌 (a double click on the column's title; the quote server
  // sorts): its rows no longer stand in the order of the name table. A board sorted so
  // already turns its order round: the wait is for the rows of the new order, not for the
  // old ones that the server's reply is still to replace.
  void SortByChange(TReport *board) {
    int column = -1;
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c)
      if (board->attributes.columns[c] == FIELD_CHANGE) column = c;
    ASSERT_GE(column, 0);
    auto rowIndexes = [&] {
      std::vector<int> out;
      for (int r = 0; r < board->RowCount(); ++r) out.push_back(board->RowInstrument(r).index);
      return out;
    };
    const std::vector<int> before = rowIndexes();
    const RECT title = board->DrawGrid1->CellRect(column, 0);
    driver.DoubleClick(board->DrawGrid1, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      if (board->SortField() != FIELD_CHANGE || rowIndexes() == before) return false;
      for (int r = 1; r < board->RowCount(); ++r)
        if (board->RowInstrument(r).index < board->RowInstrument(r - 1).index) return true;
      return false;
    })) << "the board was not sorted";
    Run(1000);
  }
  // Pumps the frame's loop while the test clock moves on by `ms`, a second at a time.
  void Run(int ms) {
    for (int done = 0; done < ms; done += 1000) {
      driver.Advance(1000);
      driver.Pump();
    }
  }

  // The code of an instrument's name entry ("?" for none).
  static std::string CodeOf(const STKPTR &stk) {
    const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
    return e ? std::string(e->code, strnlen(e->code, sizeof e->code)) : std::string("?");
  }
  // The peer's next name table of the market: a new contract ahead of the others (so that
  // every instrument index of the market moves), the contract `dropped` left out. The new
  // contract's code.
  std::string NextTable(int market, const std::string &dropped = "") {
    char fresh[8];
    std::snprintf(fresh, sizeof fresh, "zz%02d%02d", market, ++tableRounds_);
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      std::vector<sim::quote::WireStkName> &names = d.names[market];
      sim::quote::WireStkName entry = names[0];
      std::memset(entry.code, ' ', sizeof entry.code);
      std::memcpy(entry.code, fresh, 6);
      for (auto it = names.begin(); it != names.end(); ++it) {
        std::string code(it->code, strnlen(it->code, sizeof it->code));
        code.erase(code.find_last_not_of(' ') + 1);
        if (!dropped.empty() && code == dropped) {
          names.erase(it);
          break;
        }
      }
      names.insert(names.begin(), entry);
    });
    return fresh;
  }
  // Waits until the terminal lists `fresh` first in the market's table, then lets the
  // frame finish with it.
  bool Took(int market, const std::string &fresh) {
    const bool took = Until([&] {
      driver.Pump();
      return CodeOf(STKPTR(static_cast<BYTE>(market), 0, 0)) == fresh;
    });
    Run(2000);
    return took;
  }

 private:
  int tableRounds_ = 0;
};

// The road with trading: the broker peer of the world, the plug-in and the broker's client
// library installed, the investor's settings and the program-wide trading state cleared at
// the end as a program that ends clears them.
class RoadTradingTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The broker's trading date is the quote peer's market date (10:00 on 7 May 2024 at +8).
    broker = std::make_unique<sim::BrokerPeer>(sim::BrokerAccount::Generate(kWorldSeed, "20240507"));
    ASSERT_TRUE(broker->Start(0));
    account = broker->Account();
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) { sim::ListBrokerContracts(d, account); });
    // The installation knows no market table and no trading-time table yet, as at a first
    // start: the login fetches the world's.
    std::remove(sim::MarketTablePath(tree).c_str());
    std::remove((tree.cfg + "/systime.dat").c_str());
    // Only the deals the road pushes move the trading market.
    peer.SetPushOnSubscribe(false);
    quotes = std::make_unique<sim::ContractQuotes>(peer, account, broker.get());
    const std::string ini = "[jsd]\r\nBroker=" + account.brokerId + "\r\ns1=本机交易服务器\r\ns1a=127.0.0.1\r\ns1p=" +
                            std::to_string(broker->Port()) + "\r\n";
    ASSERT_TRUE(sim::WriteBytes(tree.cfg + "/Consign.ini", ini.data(), ini.size()));
    platform::FlushProfileCache();
    for (const char *name : {"libTradeGate.so", "KSInterB2C.so", "libiphlpapi.so"})
      ASSERT_TRUE(LinkStandIn(tree.bin, name)) << name;
    Params() = TradeParams{};
  }
  void TearDown() override {
    EndTrading();
    Params() = TradeParams{};
    if (broker) broker->Stop();
    RoadTest::TearDown();
  }
  // The session ends before the frame goes, as the frame's closing does; the program-wide
  // trading state is cleared as at a program's end.
  void EndTrading() {
    if (frame && Engine()) Engine()->TradeFinalize();
    platform::PumpUntilIdle();
    DeleteFrame();
    enginetest::ClearProgramTradingState();
  }
  TTradingEngine *Engine() { return frame ? dynamic_cast<TTradingEngine *>(frame->TradingEngine()) : nullptr; }

  // A contract of the account (of the exchange, when one is named) that has no position,
  // no order and no trade yet.
  std::string FreshContract(const std::string &exchange = std::string()) const {
    for (const auto &c : account.contracts) {
      if (!exchange.empty() && c.exchange != exchange) continue;
      bool used = false;
      for (const auto &p : account.positions) used |= p.contract == c.code;
      for (const auto &o : account.orders) used |= o.contract == c.code;
      for (const auto &t : account.trades) used |= t.contract == c.code;
      if (!used) return c.code;
    }
    return std::string();
  }
  const sim::BrokerContract *Contract(const std::string &code) const {
    for (const auto &c : account.contracts)
      if (c.code == code) return &c;
    return nullptr;
  }
  // A price of the contract as its instrument shows it (the decimals of its tick).
  std::string PriceText(const std::string &code, double price) const {
    const sim::BrokerContract *c = Contract(code);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", c ? sim::ContractDecimals(c->tick) : 2, price);
    return text;
  }
  // Pushes one deal of the contract and waits until the market store holds it and the frame
  // has handled what it posted.
  bool Deal(const std::string &code, double price) {
    const int index = quotes->Index(code);
    TMarketData *m = TDataIO::Market(sim::kBrokerContractMarket);
    if (index < 0 || !m || index >= m->count || !m->quotes) return false;
    const float before = m->quotes[index].volume;
    if (quotes->Deal(code, price) < 1) return false;
    const uint32_t scaled = quotes->Scaled(code, price);
    const bool seen =
        Until([&] { return m->quotes && m->quotes[index].last == scaled && m->quotes[index].volume > before; });
    platform::PumpUntilIdle();
    driver.Pump();
    return seen;
  }
  // The position list's record of the contract on that side ('2' long), or -1.
  static int Position(const std::string &code, char direction) {
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (code == std::string(p.contract, strnlen(p.contract, sizeof p.contract)) && p.direction == direction &&
          p.volume > 0)
        return i;
    }
    return -1;
  }

  static constexpr uint32_t kWorldSeed = 1;
  std::unique_ptr<sim::BrokerPeer> broker;
  sim::BrokerAccount account;
  std::unique_ptr<sim::ContractQuotes> quotes;
};
