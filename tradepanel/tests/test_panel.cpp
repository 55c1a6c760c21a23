// The panel on its host: showing and hiding with the [UI] keys, docking and floating, the
// floating look and the docked splitter's state texts, the close, and the pages laid out.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/DrawnTexts.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

bool HasText(forms::FormsDriver &d, TWinControl *c, const std::string &text) { return d.FindText(c, text).has_value(); }

void Show(HostForm *form, TTradePanel &panel) {
  form->ToolButton17->SetDown(true);
  panel.FollowTradeButton();
}

}  // namespace

TEST_F(PanelTest, ShowsAndHidesWithTheToolButton) {
  EXPECT_FALSE(panel_->PanelVisible());
  driver_.Click(form_->ToolButton17);
  EXPECT_TRUE(panel_->PanelVisible());
  EXPECT_TRUE(form_->Splitter2->Visible());
  EXPECT_TRUE(panel_->Panel11->Visible());
  EXPECT_EQ(panel_->Panel11->Width(), panel_->Panel7->Width());
  driver_.Click(form_->ToolButton17);
  EXPECT_FALSE(panel_->PanelVisible());
  EXPECT_FALSE(form_->Splitter2->Visible());
  // No investor: nothing written.
  EXPECT_EQ(UserIni("UI", "WndHeight"), "<none>");
}

TEST_F(PanelTest, HidingAfterALoginStoresTheUiKeys) {
  Show(form_, *panel_);
  ASSERT_TRUE(LogInToTrading());
  panel_->Panel7->SetHeight(150);  // below the minimum
  panel_->PositionShare = 412345;
  panel_->XPListView1->SetTag(11);
  panel_->OnTradeMinimizeClick(panel_->SpeedButton2);
  EXPECT_FALSE(panel_->PanelVisible());
  const std::string investor = "..\\user\\" + account_.account + "\\Consign.ini";
  auto read = [&](const char *key) {
    char v[64] = {};
    platform::FlushProfileCache();
    GetPrivateProfileString("UI", key, "", v, sizeof v, investor.c_str());
    return std::string(v);
  };
  EXPECT_EQ(read("WndHeight"), "214");
  EXPECT_EQ(UserIni("UI", "WndHeight"), "214");
  EXPECT_EQ(read("PPercent"), "412345");
  EXPECT_EQ(read("OrderTag"), "11");
  EXPECT_EQ(read("HideTradePanel"), "0");
}

// The three title buttons at the right edge show their faces with the pointer away: the
// cross of 关闭, the window of 浮动 and the bar of 隐藏; then 隐藏 hides the panel.
TEST_F(PanelTest, TheTitleButtonsShowTheirFacesWithoutHovering) {
  Show(form_, *panel_);
  ASSERT_TRUE(LogInToTrading());
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    if (panel_->Docked() == floating) driver_.Click(panel_->SpeedButton3);
    driver_.MouseMove(panel_->Panel12, POINT{2, 2});  // the pointer away from the buttons
    driver_.Pump();
    ASSERT_TRUE(panel_->Panel20->Visible());
    TPanel *strip = panel_->Panel20;
    EXPECT_TRUE(HasText(driver_, strip, "×"));
    EXPECT_TRUE(HasText(driver_, strip, "□"));
    // The bar: dark ink in the lower middle of the 隐藏 button, none above it.
    TSpeedButton *hide = panel_->SpeedButton2;
    auto dark = [&](int y) {
      int n = 0;
      for (int x = hide->Left(); x < hide->Left() + hide->Width(); ++x) {
        const TColor c = driver_.PixelAt(strip, POINT{x, hide->Top() + y});
        n += (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && ((c >> 16) & 0xFF) < 0x40;
      }
      return n;
    };
    int inked = 0;
    for (int y = hide->Height() / 2; y < hide->Height(); ++y) inked = std::max(inked, dark(y));
    EXPECT_GE(inked, 6);
    EXPECT_EQ(dark(2), 0);
    driver_.SavePng(strip, Png(floating ? "tradepanel_title_buttons_floating.png" : "tradepanel_title_buttons.png"));
  }
  driver_.Click(panel_->SpeedButton2);
  EXPECT_FALSE(panel_->PanelVisible());
}

TEST_F(PanelTest, FloatsCentredAndDocksAgain) {
  Show(form_, *panel_);
  Params().FloatUI = 0;
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  EXPECT_FALSE(panel_->Docked());
  EXPECT_EQ(Params().FloatUI, 1);
  const RECT r = panel_->FloatBounds();
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 265);
  EXPECT_EQ(r.left, (form_->ClientWidth() - 800) / 2);
  EXPECT_EQ(r.top, (form_->ClientHeight() - 265) / 2);
  EXPECT_FALSE(form_->Splitter2->Visible());
  // The login page inside the border and caption.
  EXPECT_EQ(panel_->Panel11->Left(), 3);
  EXPECT_EQ(panel_->Panel11->Top(), 24);
  EXPECT_EQ(panel_->Panel11->Width(), 794);
  driver_.Pump();
  // Frames 0x8C1300, 0xA01E00, 0xF14800 from the outside in, the caption bar in 0xF14800,
  // the title in white on it.
  EXPECT_EQ(driver_.PixelAt(panel_->Panel7, POINT{0, 100}), static_cast<TColor>(0x8C1300));
  EXPECT_EQ(driver_.PixelAt(panel_->Panel7, POINT{1, 100}), static_cast<TColor>(0xA01E00));
  EXPECT_EQ(driver_.PixelAt(panel_->Panel7, POINT{2, 100}), static_cast<TColor>(0xF14800));
  EXPECT_EQ(driver_.PixelAt(panel_->Panel7, POINT{400, 12}), static_cast<TColor>(0xF14800));
  auto title = driver_.FindText(panel_->Panel7, "澜川50-启衡版");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->rect.left, 3 + 4);
  EXPECT_EQ(title->rect.top, 3 + 5);
  EXPECT_EQ(title->color, static_cast<COLORREF>(0xFFFFFF));
  EXPECT_EQ(title->weight, FW_BOLD);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_login_floating.png"));
  // The hit test through the window procedure.
  RECT wr;
  GetWindowRect(panel_->Panel7->Handle(), &wr);
  EXPECT_EQ(SendMessage(panel_->Panel7->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 100, wr.top + 10)), HTCAPTION);
  EXPECT_EQ(SendMessage(panel_->Panel7->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 1, wr.top + 100)), HTLEFT);
  MINMAXINFO info{};
  SendMessage(panel_->Panel7->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 320);
  EXPECT_EQ(info.ptMinTrackSize.y, 265);
  // Docked again by the button.
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  EXPECT_TRUE(panel_->Docked());
  EXPECT_EQ(Params().FloatUI, 0);
  EXPECT_TRUE(form_->Splitter2->Visible());
  EXPECT_EQ(SendMessage(panel_->Panel7->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 100, wr.top + 10)), HTCLIENT);
}

TEST_F(PanelTest, ConnectionStateTextsInTheCaptionAndOnTheSplitter) {
  Show(form_, *panel_);
  struct Case {
    int state;
    const char *text;
  };
  const Case cases[] = {{-1, "交易服务器已断开。正在自动重连，请等待..."},
                        {-2, "您已被交易服务器断开。"},
                        {-3, "重新登录时出现错误。"}};
  for (const Case &c : cases) {
    panel_->SetConnectionState(c.state);
    driver_.Pump();
    EXPECT_EQ(form_->Splitter2->Height(), 22);
    auto t = driver_.FindText(form_, c.text);
    ASSERT_TRUE(t.has_value()) << c.state;
    EXPECT_EQ(t->color, static_cast<COLORREF>(0x0000FF));
  }
  driver_.SavePng(form_, Png("tradepanel_splitter_state.png"));
  Params().FloatUI = 0;
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  for (const Case &c : cases) {
    panel_->SetConnectionState(c.state);
    driver_.Pump();
    auto t = driver_.FindText(panel_->Panel7, c.text);
    ASSERT_TRUE(t.has_value()) << c.state;
    EXPECT_EQ(t->color, static_cast<COLORREF>(0x0000FF));
    EXPECT_FALSE(HasText(driver_, panel_->Panel7, "澜川50-启衡版"));
  }
  driver_.SavePng(panel_->Panel7, Png("tradepanel_caption_state.png"));
  panel_->SetConnectionState(0);
  EXPECT_EQ(form_->Splitter2->Height(), 10);
}

// A notice of the session (the new trading day's login waits) on the connection's line: in
// blue on the splitter, which grows to show it, and in the floating panel's caption; a
// broken link's text takes its place while the link is down; gone, the splitter is thin.
TEST_F(PanelTest, ASessionNoticeShowsOnTheConnectionLineWhileTheLinkIsSound) {
  Show(form_, *panel_);
  const char *notice = "新交易日已开始，对话框关闭、交易任务结束后将自动重新登录。";
  panel_->ShowSessionNotice(notice);
  driver_.Pump();
  EXPECT_EQ(form_->Splitter2->Height(), 22);
  auto t = driver_.FindText(form_, notice);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->color, static_cast<COLORREF>(0xFF0000));
  driver_.SavePng(form_, Png("tradepanel_splitter_notice.png"));
  panel_->SetConnectionState(-1);
  driver_.Pump();
  EXPECT_FALSE(driver_.FindText(form_, notice).has_value());
  EXPECT_TRUE(driver_.FindText(form_, "交易服务器已断开。正在自动重连，请等待...").has_value());
  panel_->SetConnectionState(1);
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(form_, notice).has_value());
  Params().FloatUI = 0;
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(panel_->Panel7, notice).has_value());
  EXPECT_FALSE(HasText(driver_, panel_->Panel7, "澜川50-启衡版"));
  driver_.SavePng(panel_->Panel7, Png("tradepanel_caption_notice.png"));
  panel_->ShowSessionNotice("");
  driver_.Pump();
  EXPECT_FALSE(driver_.FindText(panel_->Panel7, notice).has_value());
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  driver_.Pump();
  EXPECT_EQ(form_->Splitter2->Height(), 10);
  EXPECT_FALSE(driver_.FindText(form_, notice).has_value());
}

TEST_F(PanelTest, CloseAsksOnlyFromTheTradingPages) {
  Show(form_, *panel_);
  // On the login page: no question.
  panel_->OnTradeCloseClick(nullptr);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_TRUE(panel_->PanelVisible());  // null sender keeps the panel
  ASSERT_TRUE(LogInToTrading());
  ASSERT_EQ(panel_->PageId(), 12);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(panel_->SpeedButton1);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "关闭交易系统？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "确认");
  EXPECT_EQ(panel_->PageId(), 12);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  EXPECT_TRUE(panel_->PanelVisible());
  // The keys where a click on the entry panel puts them: the simple panel's contract box.
  TXPComboBox *contract = panel_->OrderEntry()->ComboBox1001;
  EXPECT_TRUE(driver_.FocusedControl() == contract || IsChild(contract->Handle(), GetFocus()));
  // A null sender closes the session and keeps the panel on the login page.
  platform::MessageBoxScript::QueueAnswer(IDYES);
  panel_->OnTradeCloseClick(nullptr);
  EXPECT_EQ(panel_->PageId(), 0);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 0);
  EXPECT_TRUE(panel_->PanelVisible());
}

TEST_F(PanelTest, OrderTagAndPagesOfTheNavigation) {
  Show(form_, *panel_);
  ASSERT_TRUE(LogInToTrading());
  // The orders filter's radio buttons (made with the orders list) follow XPListView1's Tag:
  // the tens digit on page 12, the units digit on page 13.
  TRadioButton *all = panel_->Lists()->XPRadioButton1;
  TRadioButton *cancellable = panel_->Lists()->XPRadioButton2;
  struct Filter {
    int tag, page;
    bool cancellableOnly;
  };
  for (const Filter &f : {Filter{11, 12, true}, Filter{11, 13, true}, Filter{1, 12, false}, Filter{1, 13, true},
                          Filter{10, 13, false}}) {
    panel_->XPListView1->SetTag(f.tag);
    panel_->SetPageId(f.page);
    EXPECT_EQ(cancellable->Checked(), f.cancellableOnly) << f.tag << " " << f.page;
    EXPECT_EQ(all->Checked(), !f.cancellableOnly) << f.tag << " " << f.page;
  }
  panel_->SetPageId(12);
  struct Case {
    int entry, page;
    TPanel *TTradePanel::*shown;
  };
  const Case cases[] = {{1, 13, &TTradePanel::Panel4},        {2, 14, &TTradePanel::Panel14},
                        {3, 15, &TTradePanel::Panel4},        {4, 22, nullptr},
                        {5, 16, nullptr},                     {6, 21, nullptr},
                        {9, 17, nullptr},                     {0, 12, &TTradePanel::Panel4}};
  for (const Case &c : cases) {
    panel_->XPTreeView1->Items()->Item(c.entry)->SetSelected(true);
    driver_.Pump();
    EXPECT_EQ(panel_->PageId(), c.page) << c.entry;
    EXPECT_EQ(panel_->XPTabControl1->TabIndex(), c.entry);
    if (c.shown) {
      EXPECT_TRUE(((*panel_).*(c.shown))->Visible()) << c.entry;
    }
    const std::string name = "tradepanel_page" + std::to_string(c.page) + "_docked.png";
    driver_.SavePng(panel_->Panel7, Png(name));
  }
  EXPECT_TRUE(panel_->Panel4->Visible());
  EXPECT_TRUE(panel_->Splitter3->Visible());
  EXPECT_EQ(panel_->Panel16->Left(), 30);
  // The orders part takes Hp - trunc(share x Hp) - 3, the splitter 3, the positions the rest.
  const int hp = panel_->Panel4->Height();
  EXPECT_EQ(panel_->OwnerDrawPanel2->Height(), tradepanel::OrdersHeight(panel_->PositionShare, hp));
  EXPECT_EQ(panel_->OwnerDrawPanel3->Height(), hp - panel_->OwnerDrawPanel2->Height() - 3);
  EXPECT_EQ(panel_->Panel16->Height(), panel_->OwnerDrawPanel3->Height());
  // Moving the splitter stores the positions' share of Panel4.
  panel_->OwnerDrawPanel2->SetHeight(hp / 4);
  panel_->Splitter3Moved(panel_->Splitter3);
  EXPECT_EQ(panel_->PositionShare,
            static_cast<int>(static_cast<int64_t>(panel_->OwnerDrawPanel3->Height()) * 1000000 / hp));
  // Entries 7, 8 and 10 are taken before the change: the page stays. Entry 7 opens the
  // trade parameter dialog.
  std::string shown;
  driver_.AnswerNextModal([&] {
    TCustomForm *form = driver_.ActiveForm();
    ASSERT_NE(form, nullptr);
    shown = form->Caption();
    form->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(panel_->TradeNavigateAway(7));
  EXPECT_EQ(shown, "交易参数设置");
  EXPECT_EQ(panel_->PageId(), 12);
  // The fold button.
  driver_.Click(panel_->XPButton48);
  EXPECT_EQ(panel_->XPButton48->Tag(), 1);
  EXPECT_EQ(panel_->XPButton48->Hint(), "显示");
  EXPECT_FALSE(panel_->Panel1012->Visible() || panel_->Panel12->Visible());
  driver_.Click(panel_->XPButton48);
  EXPECT_EQ(panel_->XPButton48->Hint(), "隐藏");
  // Floating pages.
  Params().FloatUI = 0;
  panel_->OnTradeFloatClick(panel_->SpeedButton3);
  for (int entry : {0, 2, 5}) {
    panel_->TradeNavigate(entry);
    driver_.Pump();
    driver_.SavePng(panel_->Panel7, Png("tradepanel_page" + std::to_string(panel_->PageId()) + "_floating.png"));
  }
  EXPECT_TRUE(panel_->XPTabControl1->Visible());
  EXPECT_FALSE(panel_->XPTreeView1->Visible());
}

TEST_F(PanelTest, EventLogShowsItsNewestLinesScrollsAndKeepsItsCategories) {
  Show(form_, *panel_);
  ASSERT_TRUE(LogInToTrading());
  // Far more general lines than the page shows, and a few of the stop-loss category.
  for (int i = 1; i <= 120; ++i) WriteTradeLog('c', ("一般事件 " + std::to_string(i)).c_str(), 1);
  for (int i = 1; i <= 3; ++i) WriteTradeLog('1', ("止损事件 " + std::to_string(i)).c_str(), 1);
  panel_->XPTreeView1->Items()->Item(6)->SetSelected(true);  // "事件日志"
  driver_.Pump();
  ASSERT_EQ(panel_->PageId(), 21);
  TXPMemo *memo = panel_->XPMemo2;
  const HWND w = memo->Handle();
  EXPECT_NE(GetWindowLongPtr(w, GWL_STYLE) & WS_VSCROLL, 0);
  // The newest line is on the screen, the first is not.
  auto endsWith = [](const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  bool newest = false, oldest = false;
  for (const auto &t : driver_.DrawnTexts(memo)) {
    newest = newest || endsWith(t.text, "一般事件 120");
    oldest = oldest || endsWith(t.text, "一般事件 1");
  }
  EXPECT_TRUE(newest);
  EXPECT_FALSE(oldest);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_event_log.png"));
  // The wheel scrolls back towards the older lines.
  const LRESULT first = SendMessage(w, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 0);
  driver_.Wheel(memo, 120);
  driver_.Pump();
  EXPECT_LT(SendMessage(w, EM_GETFIRSTVISIBLELINE, 0, 0), first);
  // The "止损止盈" tab shows its own category only.
  const RECT tab = panel_->XPTabControl5->TabRect(2);
  driver_.Click(panel_->XPTabControl5, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  driver_.Pump();
  EXPECT_EQ(panel_->XPTabControl5->TabIndex(), 2);
  EXPECT_NE(memo->Text().find("止损事件 3"), std::string::npos);
  EXPECT_EQ(memo->Text().find("一般事件"), std::string::npos);
  // "全部" again: every general line.
  const RECT all = panel_->XPTabControl5->TabRect(0);
  driver_.Click(panel_->XPTabControl5, POINT{(all.left + all.right) / 2, (all.top + all.bottom) / 2});
  driver_.Pump();
  EXPECT_NE(memo->Text().find("一般事件 120"), std::string::npos);
}
