// The trade parameter dialog after a real login: the boxes coupled to their fields, what
// "确定" takes over and writes, the list tabs storing each change at once (kept under
// "取消"), the short codes, the automatic stops with their refusal, the sound, the
// transparency preview, the hidden pending-order controls and the pictures of each tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "frame/FrameServices.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "tradepanel/TOptionDlg.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;
using namespace optiondlg;

namespace {

TEST(OptionRowsTest, NumbersAndRowTexts) {
  struct Case {
    const char *text;
    int value;
  };
  for (const Case &c : {Case{"12ab", 12}, Case{"  7", 7}, Case{"x5", 0}, Case{"", 0}, Case{"3.9", 3}}) {
    EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
  }
  CContractInfo c{};
  std::strcpy(c.contract, "cu1105");
  c.defaultVolume = 3;
  c.buyStopLoss = 5;
  c.buyTakeProfit = 12;
  c.sellTrailing = 0;
  EXPECT_EQ(DefaultVolumeRow(c), "  cu1105 : 3");
  EXPECT_EQ(AutoStopRow(c, true), "  cu1105 买: 损   5 | 盈  12 | 浮   0");
  EXPECT_EQ(AutoStopRow(c, false), "  cu1105 卖: 损   0 | 盈   0 | 浮   0");
  ShortContractName e{};
  std::strcpy(e.shortCode, "tg");
  std::strcpy(e.contract, "cu1105");
  EXPECT_EQ(ShortCutRow(e), "tg = cu1105");
}

class OptionDialogTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_TRUE(ShowAndLogIn());
    ASSERT_GT(TradableContracts().count, 1);
    ini_ = panel_->InvestorFile("Consign.ini");
    ASSERT_FALSE(ini_.empty());
  }
  void TearDown() override {
    dialog_.reset();
    PanelTest::TearDown();
  }

  TOptionDlg *Open(bool hasPending = true) {
    OptionDlgContext c;
    c.investorIni = ini_;
    c.hasPending = hasPending;
    c.mainWindow = form_->Handle();
    c.instrumentCode = [this](const CContractInfo &info) {
      STKPTR stk;
      std::string code;
      return engine_->LookupInstrument(info.contract, &stk, &code) ? code : std::string();
    };
    dialog_.reset(new TOptionDlg(Application, c));
    dialog_->Show();
    driver_.Pump();
    return dialog_.get();
  }
  void Tab(int tab) {
    dialog_->XPTabControl1->SetTabIndex(tab);
    dialog_->XPTabControl1Change(nullptr);
    driver_.Pump();
  }
  std::string Ini(const char *section, const char *key) {
    char v[256] = {};
    platform::FlushProfileCache();
    GetPrivateProfileString(section, key, "<none>", v, sizeof v, ini_.c_str());
    return v;
  }
  std::string Contract(int i) { return TradableContracts().items[i].contract; }

  std::string ini_;
  std::unique_ptr<TOptionDlg> dialog_;
};

TEST_F(OptionDialogTest, OkTakesOverTheNumbersAndWritesTheScriptKeys) {
  Params().TimeOut = 8;
  TOptionDlg *d = Open();
  Tab(1);
  EXPECT_TRUE(d->XPCheckBox4->Checked());
  EXPECT_EQ(d->XPEdit7->Text(), "8");
  // Unchecking the time-out box shows 5 and disables the field; "确定" stores 0.
  driver_.Click(d->XPCheckBox4);
  EXPECT_FALSE(d->XPCheckBox4->Checked());
  EXPECT_EQ(d->XPEdit7->Text(), "5");
  EXPECT_FALSE(d->XPEdit7->Enabled());
  // An offset box checked and unchecked again: "0".
  driver_.Click(d->XPCheckBox1);
  d->XPEdit6->SetText("3");
  driver_.Click(d->XPCheckBox1);
  EXPECT_EQ(d->XPEdit6->Text(), "0");
  // The stop-loss trigger count typed 9, past its 1..6: refused with the range named, the
  // dialog stays open on the field's tab with the keys in it and nothing taken over; the
  // digit typed next replaces it. The twin of the take-profit is read to its first
  // non-digit; its stop offset likewise.
  d->XPEdit12->SetText("9");
  d->XPEdit4->SetText("3x");
  driver_.Click(d->XPCheckBox21);
  d->XPEdit2->SetText("4 ticks");
  Tab(0);
  driver_.Click(d->XPCheckBox2);
  platform::MessageBoxScript::Clear();
  driver_.Click(d->XPButton1);
  EXPECT_EQ(d->ModalResult(), mrNone);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请输入 1 到 6 之间的整数。  ");
  EXPECT_EQ(d->XPTabControl1->TabIndex(), 1);
  EXPECT_EQ(GetFocus(), d->XPEdit12->Handle());
  EXPECT_EQ(d->XPEdit12->SelLength(), 1);
  EXPECT_EQ(Params().TimeOut, 8);  // nothing taken over yet
  driver_.TypeText("6");
  EXPECT_EQ(d->XPEdit12->Text(), "6");
  driver_.Click(d->XPButton1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  const TradeParams &p = Params();
  EXPECT_EQ(p.TimeOut, 0);
  EXPECT_EQ(p.PriceOffset, 0);
  EXPECT_EQ(p.StopTrigger, 6);
  EXPECT_EQ(p.StopTriggerP, 3);
  EXPECT_EQ(p.PriceOffsetS, 4);
  EXPECT_EQ(p.FastClosePosition, 1);
  EXPECT_EQ(p.TimeOutS, 5);  // as the login loaded it
  EXPECT_EQ(Ini("Script", "TimeOut"), "0");
  EXPECT_EQ(Ini("Script", "StopTrigger"), "6");
  EXPECT_EQ(Ini("Script", "FastClosePosition"), "1");
  EXPECT_EQ(Ini("Script", "DealSound"), p.DealSound);
  EXPECT_EQ(Ini("Script", "COExpiredDefault"), "<none>");
}

// The transparency has no control the trader can reach: a value beyond the hidden track
// bar's 0..90 goes back to the file as it was read.
TEST_F(OptionDialogTest, OkWritesTheTransparencyBackAsRead) {
  for (const int alpha : {95, 40}) {
    SCOPED_TRACE(alpha);
    Params().Alpha = alpha;
    TOptionDlg *d = Open();
    driver_.Click(d->XPButton1);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(Params().Alpha, alpha);
    EXPECT_EQ(Ini("Script", "Alpha"), std::to_string(alpha));
  }
}

TEST_F(OptionDialogTest, ListTabsStoreAtOnceAndCancelKeepsThem) {
  TOptionDlg *d = Open();
  Tab(2);
  ASSERT_EQ(d->XPListBox1->Items()->Count(), TradableContracts().count);
  EXPECT_TRUE(d->XPButton5->Visible());
  EXPECT_FALSE(d->XPEdit17->Visible());
  EXPECT_FALSE(d->XPButton35->Visible());
  EXPECT_EQ(d->XPButton34->Left(), 192);
  EXPECT_EQ(d->XPButton34->Caption(), "修改");
  d->XPListBox1->SetItemIndex(1);
  d->XPListBox1Click(nullptr);
  EXPECT_EQ(d->XPEdit16->Text(), "1");
  // A quantity past 32767 is refused, nothing written, the keys in the field.
  d->XPEdit16->SetText("99999");
  platform::MessageBoxScript::Clear();
  driver_.Click(d->XPButton34);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请输入 1 到 32767 之间的整数。  ");
  EXPECT_EQ(TradableContracts().items[1].defaultVolume, 1);
  EXPECT_EQ(Ini("DefVol", Contract(1).c_str()), "<none>");
  EXPECT_EQ(GetFocus(), d->XPEdit16->Handle());
  d->XPEdit16->SetText("7");
  driver_.Click(d->XPButton34);
  EXPECT_EQ(TradableContracts().items[1].defaultVolume, 7);
  EXPECT_EQ(Ini("DefVol", Contract(1).c_str()), "7");
  EXPECT_EQ(d->XPListBox1->Items()->Strings(1), DefaultVolumeRow(TradableContracts().items[1]));
  driver_.Pump();
  // The changed row light blue, the others white.
  const int h = d->XPListBox1->ItemHeight();
  EXPECT_EQ(driver_.PixelAt(d->XPListBox1, POINT{d->XPListBox1->ItemRect(0).right - 4, 2 + h / 2}), static_cast<TColor>(0xFFFFFF));
  driver_.SavePng(d, Png("tradepanel_options_defvol.png"));
  // "取消": the parameters stay, the quantity stays written.
  const int timeOut = Params().TimeOut;
  d->XPCheckBox4->SetChecked(false);
  driver_.Click(d->XPButton2);
  EXPECT_EQ(Params().TimeOut, timeOut);
  EXPECT_EQ(TradableContracts().items[1].defaultVolume, 7);
  EXPECT_EQ(Ini("DefVol", Contract(1).c_str()), "7");

  // "全部复位" with its question: every quantity back to 1.
  TOptionDlg *again = Open();
  Tab(2);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(again->XPButton5);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "将所有品种的默认手数恢复为 1，是否确认？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "确认");
  EXPECT_EQ(TradableContracts().items[1].defaultVolume, 1);
  EXPECT_EQ(Ini("DefVol", Contract(1).c_str()), "1");
}

// The contract table built anew while the dialog is open (as a login does), without the
// contract listed before the chosen one, or without the chosen one: "修改" of 默认手数 and
// "确定" on 自动止损止盈 write to the contract the row showed; one no longer there takes
// nothing and is as no row chosen.
TEST_F(OptionDialogTest, ListTabsWriteToTheContractTheRowShowed) {
  ASSERT_GE(TradableContracts().count, 3);
  // The table as a login builds it again without the contract at `drop`.
  auto rebuilt = [](int drop) {
    std::vector<CContractInfo> entries;
    for (int i = 0; i < TradableContracts().count; ++i)
      if (i != drop) entries.push_back(TradableContracts().items[i]);
    auto *block = new CContractInfo[entries.size()];
    std::copy(entries.begin(), entries.end(), block);
    TradableContracts().Take(block, static_cast<int>(entries.size()));
  };
  auto entry = [](const std::string &code) { return FindTradableContract(code.c_str()); };
  struct Case {
    const char *what;
    int tab;
    bool chosenGone;
  };
  for (const Case &c : {Case{"默认手数", 2, false}, Case{"自动止损止盈", 4, false}, Case{"自动止损止盈, gone", 4, true}}) {
    SCOPED_TRACE(c.what);
    const std::string chosen = Contract(1), after = Contract(2);
    TOptionDlg *d = Open();
    Tab(c.tab);
    TXPListBox *list = c.tab == 2 ? d->XPListBox1 : d->XPListBox2;
    const int row = c.tab == 2 ? 1 : 2;  // the buy row of the automatic stops
    const RECT r = list->ItemRect(row);
    driver_.Click(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    platform::MessageBoxScript::Clear();
    if (c.tab == 2) {
      d->XPEdit16->SetText("9");
      rebuilt(0);
      driver_.Click(d->XPButton34);
      EXPECT_EQ(entry(chosen)->defaultVolume, 9);
      EXPECT_EQ(entry(after)->defaultVolume, 1);
      EXPECT_EQ(Ini("DefVol", chosen.c_str()), "9");
      EXPECT_EQ(Ini("DefVol", after.c_str()), "<none>");
      EXPECT_EQ(d->XPListBox1->Items()->Strings(1), DefaultVolumeRow(*entry(chosen)));
      driver_.Click(d->XPButton2);
      continue;
    }
    ASSERT_EQ(d->Label52->Caption(), chosen);
    d->XPEdit20->SetText("3");
    d->XPEdit22->SetText("5");
    d->XPEdit23->SetText("1");
    rebuilt(c.chosenGone ? 1 : 0);
    driver_.Click(c.chosenGone ? d->XPButton37 : d->XPButton1);
    if (c.chosenGone) {
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选择合约。  ");
      EXPECT_EQ(Ini("AutoBuyStop", chosen.c_str()), "<none>");
      EXPECT_EQ(d->XPListBox2->Items()->Count(), 2 * TradableContracts().count);
      driver_.Click(d->XPButton2);
    } else {
      EXPECT_EQ(d->ModalResult(), mrOk);
      EXPECT_EQ(entry(chosen)->buyStopLoss, 3u);
      EXPECT_EQ(entry(after)->buyStopLoss, 0u);
      EXPECT_EQ(Ini("AutoBuyStop", chosen.c_str()), "3,5,1");
    }
    EXPECT_EQ(Ini("AutoBuyStop", after.c_str()), "<none>");
  }
}

TEST_F(OptionDialogTest, ShortCodesAddReplaceWithoutCaseAndDelete) {
  const std::string a = Contract(0), b = Contract(1);
  TOptionDlg *d = Open();
  Tab(3);
  EXPECT_FALSE(d->XPEdit16->Visible());
  EXPECT_EQ(d->XPButton34->Left(), 262);
  EXPECT_FALSE(d->XPButton5->Visible());
  // Empty fields refused.
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(d->XPButton34);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请输入快捷键。  ");
  d->XPEdit17->SetText("CU");
  EXPECT_EQ(d->XPButton34->Caption(), "添加");
  d->XPEdit18->SetText(a);
  driver_.Click(d->XPButton34);
  ASSERT_EQ(ShortCuts().GetSize(), 1);
  EXPECT_EQ(d->XPEdit17->Text(), "");
  EXPECT_EQ(Ini("ShortCut", "sc1"), "CU," + a);
  // "cu" replaces the contract of "CU".
  d->XPEdit17->SetText("cu");
  EXPECT_EQ(d->XPButton34->Caption(), "修改");
  d->XPEdit18->SetText(b);
  driver_.Click(d->XPButton34);
  ASSERT_EQ(ShortCuts().GetSize(), 1);
  EXPECT_EQ(Ini("ShortCut", "sc1"), "CU," + b);
  ASSERT_EQ(d->XPListBox1->Items()->Count(), 1);
  EXPECT_EQ(d->XPListBox1->Items()->Strings(0), "CU = " + b);
  driver_.Pump();
  driver_.SavePng(d, Png("tradepanel_options_shortcut.png"));
  // Deleted after the question; the fields showing it are cleared.
  d->XPListBox1->SetItemIndex(0);
  d->XPListBox1Click(nullptr);
  EXPECT_EQ(d->XPEdit18->Text(), b);
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(d->XPButton35);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除选中的快捷键?  ");
  EXPECT_EQ(ShortCuts().GetSize(), 0);
  EXPECT_EQ(d->XPListBox1->Items()->Count(), 0);
  EXPECT_EQ(d->XPEdit17->Text(), "");
  EXPECT_EQ(Ini("ShortCut", "sc1"), "<none>");
  // A code longer than an entry holds is cut before a whole character.
  d->XPEdit17->SetText("铜铜铜铜");
  d->XPEdit18->SetText(a);
  driver_.Click(d->XPButton34);
  ASSERT_EQ(ShortCuts().GetSize(), 1);
  EXPECT_STREQ(ShortCuts().GetItems()[0].shortCode, "铜铜铜");
}

// The tab of XPTabControl1 whose caption is drawn as text, clicked where it is drawn.
void ClickTab(forms::FormsDriver &driver, TOptionDlg *d, const std::string &caption) {
  const std::vector<platform::DrawnText> texts = driver.DrawnTexts(d->XPTabControl1);
  const platform::DrawnText *t = platform::FindDrawnText(texts, caption);
  ASSERT_NE(t, nullptr) << caption;
  driver.Click(d->XPTabControl1, POINT{(t->rect.left + t->rect.right) / 2, (t->rect.top + t->rect.bottom) / 2});
  driver.Pump();
}

DWORD StyleOf(TWinControl *c) { return static_cast<DWORD>(GetWindowLongPtr(c->Handle(), GWL_STYLE)); }

POINT ScreenOf(TWinControl *c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c->Handle(), &p);
  return p;
}

// Both lists stand in columns: 默认手数 and 快捷键 in four, 自动止损止盈 in two; rows
// run down a column and on into the next, and a list longer than its columns scroll
// sideways by its bar, whose right arrow brings the later column into view.
TEST_F(OptionDialogTest, ListsStandInColumnsAndScrollSideways) {
  const int contracts = TradableContracts().count;
  // Enough short codes for more than four columns of 快捷键.
  ShortCuts().RemoveAll();
  for (int i = 0; i < 120; ++i) {
    ShortContractName e{};
    std::snprintf(e.shortCode, sizeof e.shortCode, "k%d", i);
    std::snprintf(e.contract, sizeof e.contract, "%s", Contract(i % contracts).c_str());
    ASSERT_GE(ShortCuts().Add(e), 0);
  }
  TOptionDlg *d = Open();

  ClickTab(driver_, d, "默认手数");
  ASSERT_EQ(d->XPTabControl1->TabIndex(), 2);
  TXPListBox *list = d->XPListBox1;
  EXPECT_EQ(list->Columns(), 4);
  const int h = list->ItemHeight();
  const int quarter = list->ClientWidth() / 4;
  const int rows = list->ClientHeight() / h;
  ASSERT_GT(rows, 1);
  // The contracts' rows run down the first column; drawn in its quarter of the width.
  {
    const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(list);
    for (int i = 0; i < std::min(contracts, rows); ++i) {
      const platform::DrawnText *t = platform::FindDrawnText(texts, DefaultVolumeRow(TradableContracts().items[i]));
      ASSERT_NE(t, nullptr) << i;
      EXPECT_LT(t->rect.left, 8);
      EXPECT_LE(t->rect.right, quarter);
      EXPECT_EQ(t->rect.top / h, i);
    }
  }
  if (contracts <= 4 * rows) EXPECT_EQ(StyleOf(list) & WS_HSCROLL, 0u);  // they fit: no bar

  ClickTab(driver_, d, "快捷键");
  ASSERT_EQ(list->Items()->Count(), 120);
  const int shortRows = list->ClientHeight() / h;  // under the bar that has come
  EXPECT_NE(StyleOf(list) & WS_HSCROLL, 0u);
  EXPECT_EQ(StyleOf(list) & WS_VSCROLL, 0u);
  auto textAt = [&](int item) -> RECT {
    const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(list);
    const platform::DrawnText *t = platform::FindDrawnText(texts, ShortCutRow(ShortCuts().GetItems()[item]));
    return t ? t->rect : RECT{-1, -1, -1, -1};
  };
  // Item shortRows heads the second column, beside the first item.
  EXPECT_EQ(textAt(shortRows).top, textAt(0).top);
  EXPECT_GE(textAt(shortRows).left, quarter);
  EXPECT_LT(textAt(shortRows).left, quarter + 8);
  const int fifth = 4 * shortRows;  // the first item of the fifth column, out of view
  EXPECT_EQ(textAt(fifth).left, -1);
  driver_.Pump();
  driver_.SavePng(d, Png("tradepanel_options_shortcut_columns.png"));
  // A click on the bar's right arrow: the second column moves to the left edge and the
  // fifth comes into the last quarter.
  const POINT arrow = ScreenOf(list, list->ClientWidth() - 8, list->ClientHeight() + 8);
  driver_.MouseAt(WM_MOUSEMOVE, arrow);
  driver_.MouseAt(WM_LBUTTONDOWN, arrow);
  driver_.MouseAt(WM_LBUTTONUP, arrow);
  driver_.Pump();
  EXPECT_EQ(list->TopIndex(), shortRows);
  EXPECT_LT(textAt(shortRows).left, 8);
  EXPECT_GE(textAt(fifth).left, 3 * quarter);
  EXPECT_EQ(textAt(0).left, -1);
  // A click on a row of the fifth column picks that short code into the fields.
  const RECT r = list->ItemRect(fifth + 1);
  driver_.Click(list, POINT{r.left + 10, (r.top + r.bottom) / 2});
  EXPECT_EQ(list->ItemIndex(), fifth + 1);
  EXPECT_EQ(d->XPEdit17->Text(), ShortCuts().GetItems()[fifth + 1].shortCode);
  // The arrow keys go across the columns.
  driver_.PressKey("Left");
  EXPECT_EQ(list->ItemIndex(), 3 * shortRows + 1);
  EXPECT_EQ(d->XPEdit17->Text(), ShortCuts().GetItems()[3 * shortRows + 1].shortCode);

  ClickTab(driver_, d, "自动止损止盈");
  TXPListBox *stops = d->XPListBox2;
  EXPECT_EQ(stops->Columns(), 2);
  const int half = stops->ClientWidth() / 2;
  const int stopRows = stops->ClientHeight() / h;
  // Buy and sell rows of each contract run down the left half, then on in the right half.
  const int shown = std::min(2 * contracts, 2 * stopRows);
  const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(stops);
  for (int i = 0; i < shown; ++i) {
    const CContractInfo &c = TradableContracts().items[i / 2];
    const platform::DrawnText *t = platform::FindDrawnText(texts, AutoStopRow(c, i % 2 == 0));
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->rect.left / half, i / stopRows) << i;
    EXPECT_EQ(t->rect.top / h, i % stopRows) << i;
  }
  EXPECT_EQ((StyleOf(stops) & WS_HSCROLL) != 0, 2 * contracts > 2 * stopRows);
  driver_.SavePng(d, Png("tradepanel_options_autostop_columns.png"));
  ShortCuts().RemoveAll();
}

TEST_F(OptionDialogTest, AutoStopsRefuseTrailingWithoutStopLossAndOkIsSilent) {
  TOptionDlg *d = Open();
  Tab(4);
  ASSERT_EQ(d->XPListBox2->Items()->Count(), 2 * TradableContracts().count);
  EXPECT_EQ(d->Label52->Caption(), "------");
  // No row: the hint.
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(d->XPButton37);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "请先选择合约。  ");
  // The sell row of the first contract: stop-loss 3, take-profit 5, trailing 2.
  d->XPListBox2->SetItemIndex(1);
  d->XPListBox2Click(nullptr);
  EXPECT_EQ(d->Label52->Caption(), Contract(0));
  EXPECT_EQ(d->Label53->Caption(), "卖");
  EXPECT_EQ(d->Label53->Font()->Color(), static_cast<TColor>(RGB(0, 128, 0)));
  d->XPEdit20->SetText("3");
  d->XPEdit22->SetText("5");
  d->XPEdit23->SetText("2");
  driver_.Click(d->XPButton37);
  const CContractInfo &c = TradableContracts().items[0];
  EXPECT_EQ(c.sellStopLoss, 3u);
  EXPECT_EQ(c.sellTakeProfit, 5u);
  EXPECT_EQ(c.sellTrailing, 2u);
  EXPECT_EQ(Ini("AutoSellStop", Contract(0).c_str()), "3,5,2");
  driver_.Pump();
  // The row with stops light blue.
  const int h = d->XPListBox2->ItemHeight();
  EXPECT_EQ(driver_.PixelAt(d->XPListBox2, POINT{d->XPListBox2->ItemRect(0).right - 4, 2 + h / 2}), static_cast<TColor>(0xFFFFFF));
  d->XPListBox2->SetItemIndex(0);
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(d->XPListBox2, POINT{d->XPListBox2->ItemRect(1).right - 4, 2 + h + h / 2}),
            static_cast<TColor>(RGB(185, 218, 255)));
  driver_.SavePng(d, Png("tradepanel_options_autostop.png"));
  // Trailing 3 with stop-loss 0 on the buy row: refused by "修改"...
  d->XPListBox2Click(nullptr);
  d->XPEdit20->SetText("0");
  d->XPEdit23->SetText("3");
  const size_t before = platform::MessageBoxScript::Count();
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(d->XPButton37);
  ASSERT_EQ(platform::MessageBoxScript::Count(), before + 1);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "浮动止损必须与止损配合使用，请填写止损数值。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records().back().caption, "错误");
  EXPECT_EQ(c.buyTrailing, 0u);
  // ...and silently left unchanged by "确定", which closes the dialog.
  driver_.Click(d->XPButton1);
  EXPECT_EQ(platform::MessageBoxScript::Count(), before + 1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(c.buyTrailing, 0u);
  EXPECT_EQ(Ini("AutoBuyStop", Contract(0).c_str()), "<none>");
}

// A tick count past 32767 is refused by "修改" and by "确定" alike, the range named: nothing
// is stored, the dialog stays open with the keys in the field.
TEST_F(OptionDialogTest, AutoStopsRefuseATickCountOutOfRange) {
  TOptionDlg *d = Open();
  Tab(4);
  d->XPListBox2->SetItemIndex(0);
  d->XPListBox2Click(nullptr);
  d->XPEdit20->SetText("40000");
  for (TXPButton *button : {d->XPButton37, d->XPButton1}) {
    SCOPED_TRACE(button->Caption());
    platform::MessageBoxScript::Clear();
    driver_.Click(button);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请输入 0 到 32767 之间的整数。  ");
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_EQ(TradableContracts().items[0].buyStopLoss, 0u);
    EXPECT_EQ(Ini("AutoBuyStop", Contract(0).c_str()), "<none>");
    EXPECT_EQ(GetFocus(), d->XPEdit20->Handle());
    EXPECT_EQ(d->XPEdit20->Text(), "40000");
  }
}

// The automatic stops' "全部复位" (its question answered No, then Yes) and "确定" taking a
// valid change of the shown tab silently; the floating box showing its two sub-options.
TEST_F(OptionDialogTest, AutoStopsResetAllAndOkTakesTheShownChange) {
  auto clickTab = [&](TOptionDlg *d, int tab) {
    const RECT r = d->XPTabControl1->TabRect(tab);
    driver_.Click(d->XPTabControl1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  };
  TOptionDlg *d = Open();
  // "使用浮动的交易窗口。" shows "交易窗口自动隐藏。" and "启用下单工具栏。" only while checked.
  const bool floating = d->XPCheckBox15->Checked();
  EXPECT_EQ(d->XPCheckBox16->Visible(), floating);
  driver_.Click(d->XPCheckBox15);
  EXPECT_EQ(d->XPCheckBox16->Visible(), !floating);
  EXPECT_EQ(d->XPCheckBox17->Visible(), !floating);
  driver_.Click(d->XPCheckBox15);
  EXPECT_EQ(d->XPCheckBox17->Visible(), floating);

  // The buy row of the second contract: 4, 6, 2, taken over by "确定" alone.
  clickTab(d, 4);
  ASSERT_TRUE(d->Panel20->Visible());
  EXPECT_TRUE(d->XPButton5->Visible());
  d->XPListBox2->SetItemIndex(2);
  d->XPListBox2Click(nullptr);
  EXPECT_EQ(d->Label53->Caption(), "买");
  d->XPEdit20->SetText("4");
  d->XPEdit22->SetText("6");
  d->XPEdit23->SetText("2");
  const size_t boxes = platform::MessageBoxScript::Count();
  driver_.Click(d->XPButton1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(platform::MessageBoxScript::Count(), boxes);
  const CContractInfo &c = TradableContracts().items[1];
  EXPECT_EQ(c.buyStopLoss, 4u);
  EXPECT_EQ(c.buyTakeProfit, 6u);
  EXPECT_EQ(c.buyTrailing, 2u);
  EXPECT_EQ(Ini("AutoBuyStop", Contract(1).c_str()), "4,6,2");

  // "全部复位": No keeps them; Yes clears both sides of every contract, in the file too.
  TOptionDlg *again = Open();
  clickTab(again, 4);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(again->XPButton5);
  ASSERT_EQ(platform::MessageBoxScript::Count(), boxes + 1);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除所有品种的自动止损止盈设置，是否确认？  ");
  EXPECT_EQ(c.buyStopLoss, 4u);
  EXPECT_EQ(Ini("AutoBuyStop", Contract(1).c_str()), "4,6,2");
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(again->XPButton5);
  EXPECT_EQ(c.buyStopLoss, 0u);
  EXPECT_EQ(c.buyTakeProfit, 0u);
  EXPECT_EQ(c.buyTrailing, 0u);
  for (int i = 0; i < TradableContracts().count; ++i) {
    EXPECT_EQ(Ini("AutoBuyStop", Contract(i).c_str()), "0,0,0") << Contract(i);
    EXPECT_EQ(Ini("AutoSellStop", Contract(i).c_str()), "0,0,0") << Contract(i);
  }
  EXPECT_EQ(again->XPListBox2->Items()->Strings(2), AutoStopRow(c, true));
  driver_.Click(again->XPButton2);
}

// The dialog opened from the navigation's "参数设置": the arrows beside each of its numbers
// step the field within its range (a field switched off by its box takes none), and the
// numbers so set are what "修改" and "确定" take over. The default quantity's arrows give
// its field the keys.
TEST_F(OptionDialogTest, TheArrowsStepEveryNumberWithinItsRange) {
  Params().ManualOffset = 0;
  Params().PriceOffset = Params().PriceOffsetS = 0;
  Params().TimeOut = Params().TimeOutS = 5;
  Params().StopTrigger = 2;
  Params().StopTriggerP = 1;
  CContractInfo &first = TradableContracts().items[0];
  first.defaultVolume = 3;
  first.buyStopLoss = first.buyTakeProfit = first.buyTrailing = 0;
  struct Step {
    int tab;
    TXPCheckBox *TOptionDlg::*box;  // checked first to switch the field on, when given
    TXPUpDown *TOptionDlg::*arrows;
    TXPEdit *TOptionDlg::*field;
    int ups, downs;
    const char *shown;
  };
  const Step steps[] = {
      {0, &TOptionDlg::XPCheckBox10, &TOptionDlg::XPUpDown9, &TOptionDlg::XPEdit19, 3, 0, "3"},
      {1, &TOptionDlg::XPCheckBox1, &TOptionDlg::XPUpDown1, &TOptionDlg::XPEdit6, 2, 0, "2"},
      {1, nullptr, &TOptionDlg::XPUpDown2, &TOptionDlg::XPEdit7, 2, 1, "6"},
      {1, nullptr, &TOptionDlg::XPUpDown4, &TOptionDlg::XPEdit12, 6, 0, "6"},
      {1, nullptr, &TOptionDlg::XPUpDown6, &TOptionDlg::XPEdit4, 1, 3, "1"},
      {1, &TOptionDlg::XPCheckBox21, &TOptionDlg::XPUpDown3, &TOptionDlg::XPEdit2, 1, 0, "1"},
      {1, nullptr, &TOptionDlg::XPUpDown5, &TOptionDlg::XPEdit3, 0, 6, "1"},
      {4, nullptr, &TOptionDlg::XPUpDown10, &TOptionDlg::XPEdit20, 3, 0, "3"},
      {4, nullptr, &TOptionDlg::XPUpDown11, &TOptionDlg::XPEdit22, 1, 0, "1"},
      {4, nullptr, &TOptionDlg::XPUpDown12, &TOptionDlg::XPEdit23, 2, 1, "1"},
      {2, nullptr, &TOptionDlg::XPUpDown8, &TOptionDlg::XPEdit16, 2, 0, "5"},
  };
  bool shown = false;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TOptionDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    shown = true;
    auto arrow = [&](TXPUpDown *u, bool up, int times) {
      for (int i = 0; i < times; ++i) driver_.Click(u, POINT{u->Width() / 2, up ? 3 : u->Height() - 4});
    };
    // A field switched off takes no step.
    EXPECT_FALSE(d->XPUpDown9->Enabled());
    arrow(d->XPUpDown9, true, 1);
    EXPECT_EQ(d->XPEdit19->Text(), "0");
    for (const Step &s : steps) {
      TXPEdit *field = d->*(s.field);
      SCOPED_TRACE(field->Name());
      const RECT r = d->XPTabControl1->TabRect(s.tab);
      driver_.Click(d->XPTabControl1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      // The list rows of the two list tabs: the first contract (its buy row).
      if (s.tab == 2) driver_.Click(d->XPListBox1, POINT{20, 5});
      if (s.tab == 4) driver_.Click(d->XPListBox2, POINT{20, 5});
      if (s.box) driver_.Click(d->*(s.box));
      arrow(d->*(s.arrows), true, s.ups);
      arrow(d->*(s.arrows), false, s.downs);
      EXPECT_EQ(field->Text(), s.shown);
      if (s.tab == 4 && s.arrows == &TOptionDlg::XPUpDown12) driver_.Click(d->XPButton37);
      if (s.tab == 2) {
        EXPECT_TRUE(field->Focused());
        driver_.SavePng(d, Png("tradepanel_options_arrows.png"));
        driver_.Click(d->XPButton34);
      }
    }
    driver_.Click(d->XPButton1);
  });
  const RECT r = panel_->XPTreeView1->Items()->Item(7)->DisplayRect(true);
  driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_TRUE(shown);
  const TradeParams &p = Params();
  EXPECT_EQ(p.ManualOffset, 3);
  EXPECT_EQ(p.PriceOffset, 2);
  EXPECT_EQ(p.TimeOut, 6);
  EXPECT_EQ(p.StopTrigger, 6);
  EXPECT_EQ(p.StopTriggerP, 1);
  EXPECT_EQ(p.PriceOffsetS, 1);
  EXPECT_EQ(p.TimeOutS, 1);
  EXPECT_EQ(Ini("Script", "ManualOffset"), "3");
  EXPECT_EQ(first.buyStopLoss, 3u);
  EXPECT_EQ(first.buyTakeProfit, 1u);
  EXPECT_EQ(first.buyTrailing, 1u);
  EXPECT_EQ(Ini("AutoBuyStop", Contract(0).c_str()), "3,1,1");
  EXPECT_EQ(first.defaultVolume, 5);
}

// The manual-order offset of the first tab and the stop orders' time-out of the second:
// a box checked takes its field, unchecked gives 0.
TEST_F(OptionDialogTest, ManualOffsetAndStopTimeOutFollowTheirBoxes) {
  Params().ManualOffset = 0;
  Params().TimeOutS = 0;
  TOptionDlg *d = Open();
  EXPECT_FALSE(d->XPCheckBox10->Checked());
  EXPECT_FALSE(d->XPEdit19->Enabled());
  driver_.Click(d->XPCheckBox10);
  ASSERT_TRUE(d->XPEdit19->Enabled());
  d->XPEdit19->SetText("");
  driver_.Click(d->XPEdit19);
  driver_.TypeText("2");
  Tab(1);
  EXPECT_FALSE(d->XPCheckBox22->Checked());
  EXPECT_EQ(d->XPEdit3->Text(), "5");
  driver_.Click(d->XPCheckBox22);
  EXPECT_TRUE(d->XPEdit3->Enabled());
  EXPECT_EQ(d->XPEdit3->Text(), std::to_string(d->XPUpDown5->Position()));
  d->XPEdit3->SetText("");
  driver_.Click(d->XPEdit3);
  driver_.TypeText("12");
  driver_.Click(d->XPButton1);
  EXPECT_EQ(Params().ManualOffset, 2);
  EXPECT_EQ(Params().TimeOutS, 12);
  EXPECT_EQ(Ini("Script", "ManualOffset"), "2");
  EXPECT_EQ(Ini("Script", "TimeOutS"), "12");
  // Unchecked again: both 0.
  TOptionDlg *again = Open();
  EXPECT_TRUE(again->XPCheckBox10->Checked());
  EXPECT_EQ(again->XPEdit19->Text(), "2");
  driver_.Click(again->XPCheckBox10);
  EXPECT_EQ(again->XPEdit19->Text(), "0");
  Tab(1);
  driver_.Click(again->XPCheckBox22);
  driver_.Click(again->XPButton1);
  EXPECT_EQ(Params().ManualOffset, 0);
  EXPECT_EQ(Params().TimeOutS, 0);
  EXPECT_EQ(Ini("Script", "TimeOutS"), "0");
}

TEST_F(OptionDialogTest, SoundPreviewHelpAndHiddenPendingControls) {
  TOptionDlg *d = Open(false);
  EXPECT_FALSE(d->XPComboBoxAutopending->Visible());
  EXPECT_FALSE(d->LabelAutopending->Visible());
  // A missing file: said so.
  d->XPEdit1->SetText(".\\nothing.wav");
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(d->XPButton3);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "指定的声音文件不存在。  ");
  // A wave file: played asynchronously (recorded).
  {
    std::ofstream wav("deal.wav", std::ios::binary);
    const uint32_t rate = 8000, bytes = 800;
    auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char *>(&v), 2); };
    wav.write("RIFF", 4);
    u32(36 + bytes);
    wav.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    wav.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < bytes; ++i) wav.put(static_cast<char>(128));
  }
  // Chosen through "浏览...": the file dialog titled and filtered for wave files.
  char here[4096] = {};
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  driver_.AnswerFileDialog(std::string(here) + "/deal.wav");
  driver_.Click(d->XPButton4);
  ASSERT_EQ(driver_.Dialogs().size(), 1u);
  const forms::DialogRecord shown = driver_.Dialogs()[0];
  EXPECT_EQ(shown.kind, "open");
  EXPECT_EQ(shown.title, "选择提示声音");
  EXPECT_EQ(shown.filter, "声音波形文件(*.wav)|*.wav");
  EXPECT_NE(shown.options & ofFileMustExist, 0u);
  EXPECT_NE(shown.options & ofNoChangeDir, 0u);
  EXPECT_NE(d->XPEdit1->Text().find("deal.wav"), std::string::npos);
  platform::SetSoundDevice(nullptr);
  platform::ClearPlayedSounds();
  d->XPEdit1->SetText("deal.wav");
  driver_.Click(d->XPButton3);
  const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].name, "deal.wav");
  EXPECT_NE(played[0].flags & SND_ASYNC, 0u);
  PlaySound(nullptr, nullptr, 0);
  // The hidden track bar previews the transparency through the main window.
  MSG m;
  while (PeekMessage(&m, form_->Handle(), kAlphaPreviewMessage, kAlphaPreviewMessage, PM_REMOVE)) {
  }
  d->TrackBar1->SetPosition(40);
  ASSERT_TRUE(PeekMessage(&m, form_->Handle(), kAlphaPreviewMessage, kAlphaPreviewMessage, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 40);
  driver_.Pump();
  driver_.SavePng(d, Png("tradepanel_options_interface.png"));
  Tab(1);
  driver_.SavePng(d, Png("tradepanel_options_quick.png"));
  EXPECT_FALSE(d->XPCheckBoxAutopending3->Visible());
  EXPECT_FALSE(d->XPButton5->Visible());
}

TEST_F(OptionDialogTest, OpenedFromThePositionsLinkOnItsSecondTab) {
  OpenedUrls browser;
  int tab = -1;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TOptionDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    tab = d->XPTabControl1->TabIndex();
    EXPECT_TRUE(d->Panel4->Visible());
    driver_.Click(d->Label55);
    driver_.Click(d->XPButton2);
  });
  panel_->SetPageId(tradepanel::kPagePositions);
  driver_.Pump();
  driver_.Click(panel_->Positions()->Label21);
  EXPECT_EQ(tab, 1);
  ASSERT_EQ(browser.urls.size(), 1u);
  EXPECT_EQ(browser.urls[0], panel_->HelpAddress() + "#option2");
}

// "参数设置" in the navigation tree switching the order entry's layout and back: the layout
// now shown takes over the contract (which stays the order contract) with its volume and
// price, and the quick-deal bar shows the same; keyboard ordering switched on repaints the
// classic panel's buttons with their key numbers.
TEST_F(OptionDialogTest, SettingsSwitchTheLayoutAndTheEntryFollows) {
  TOrderEntry *e = panel_->OrderEntry();
  Params().SimpleUI = 0;
  panel_->SetPageId(tradepanel::kPageTrading);
  driver_.Pump();
  ASSERT_TRUE(panel_->Panel12->Visible());
  const CContractInfo &first = TradableContracts().items[0];
  const CContractInfo &second = TradableContracts().items[1];
  auto code = [](const CContractInfo &c) { return std::string(c.contract, strnlen(c.contract, 8)); };
  auto defaultVolume = [](const CContractInfo &c) {
    return std::to_string(std::clamp(c.defaultVolume, 1, 32767));
  };
  // The settings dialog from the tree's entry 7, its boxes clicked and "确定".
  auto settings = [&](std::vector<TXPCheckBox *TOptionDlg::*> boxes) {
    bool shown = false;
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      shown = true;
      for (auto box : boxes) driver_.Click(d->*box);
      driver_.Click(d->XPButton1);
    });
    const RECT r = panel_->XPTreeView1->Items()->Item(7)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(panel_->PageId(), tradepanel::kPageTrading);
  };

  // Classic, on the first contract with a volume and a price typed.
  ASSERT_TRUE(panel_->SetOrderContract(first.stk));
  e->XPEdit1->SetText("7");
  e->XPEdit2->SetText("123");
  settings({&TOptionDlg::XPCheckBox14});
  ASSERT_EQ(Params().SimpleUI, 1);
  EXPECT_TRUE(panel_->Panel1012->Visible());
  EXPECT_FALSE(panel_->Panel12->Visible());
  EXPECT_EQ(e->ComboBox1001->Text(), code(first));
  EXPECT_EQ(e->ComboBox1001->ItemIndex(), 0);
  EXPECT_EQ(e->OrderInstrument(), first.stk);
  // The simple panel's reset: the open mode, the contract's volume, the current price.
  EXPECT_EQ(e->ComboBox1002->ItemIndex(), 0);
  EXPECT_EQ(e->XPEdit1001->Text(), defaultVolume(first));
  EXPECT_EQ(e->XPEdit1002->Text(), "当前价");
  EXPECT_EQ(e->ComboBox1005->ItemIndex(), 0);
  EXPECT_EQ(e->XPComboBox8->Text(), code(first));
  EXPECT_EQ(e->XPEdit12->Text(), defaultVolume(first));
  EXPECT_EQ(e->XPPriceEdit2->Text(), "当前价");
  EXPECT_TRUE(driver_.FindText(e->ComboBox1001, code(first)).has_value());

  // Simple, on the second contract at the market price with another volume; back to classic.
  ASSERT_TRUE(panel_->SetOrderContract(second.stk));
  e->ComboBox1005->SetItemIndex(1);
  e->ComboBox1005Change(e->ComboBox1005);
  e->XPEdit1001->SetText("5");
  settings({&TOptionDlg::XPCheckBox14});
  ASSERT_EQ(Params().SimpleUI, 0);
  EXPECT_TRUE(panel_->Panel12->Visible());
  EXPECT_EQ(e->ComboBox1->Text(), code(second));
  EXPECT_EQ(e->ComboBox1->ItemIndex(), 1);
  EXPECT_EQ(e->OrderInstrument(), second.stk);
  EXPECT_EQ(e->XPEdit1->Text(), defaultVolume(second));
  EXPECT_EQ(e->XPEdit2->Text(), "");
  EXPECT_TRUE(e->XPEdit2->Enabled());
  EXPECT_EQ(e->ComboBox5->ItemIndex(), 0);
  EXPECT_EQ(e->XPComboBox8->Text(), code(second));
  EXPECT_EQ(e->XPEdit12->Text(), defaultVolume(second));
  EXPECT_EQ(e->XPPriceEdit2->Text(), "");
  EXPECT_TRUE(e->XPPriceEdit2->Enabled());
  EXPECT_TRUE(driver_.FindText(e->ComboBox1, code(second)).has_value());

  // Keyboard ordering on: each of the eight buttons is drawn again with its key.
  EXPECT_FALSE(driver_.FindText(e->XPButton32, "1").has_value());
  settings({&TOptionDlg::XPCheckBox9});
  ASSERT_EQ(Params().KeyboardOp, 1);
  const std::pair<TXPButton *, const char *> keys[] = {{e->XPButton32, "1"}, {e->XPButton2, "2"},
                                                        {e->XPButton35, "3"}, {e->XPButton33, "4"},
                                                        {e->XPButton34, "5"}, {e->XPButton37, "6"},
                                                        {e->XPButton38, "0"}, {e->XPButton39, "."}};
  for (const auto &[button, key] : keys) {
    const auto drawn = driver_.FindText(button, key);
    ASSERT_TRUE(drawn.has_value()) << button->Name();
    EXPECT_TRUE(drawn->underline) << button->Name();
  }
  driver_.SavePng(panel_->Panel12, Png("tradepanel_settings_keyboard.png"));
  // The focus came back to the button block, where the keys act.
  EXPECT_TRUE(e->OwnerDrawPanel1->Focused() || IsChild(e->OwnerDrawPanel1->Handle(), GetFocus()));
}

}  // namespace
