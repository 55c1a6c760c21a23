// The condition-order page driven through the forms test driver, logged in to the broker
// peer through the real plug-in: placing with every check's text, icon and focus; the form
// shaping; price stepping; the owner-drawn colours; the lists with "删除", "全部删除" and
// "修改"; a PNG of each tab.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "elib/EMem.h"
#include "forms/FormsDriver.h"
#include "platform/Clock.h"
#include "formulaui/TInputTextDlg.h"
#include "platform/Menu.h"
#include "trading/ConditionOrderPage.h"
#include "trading/TradeParams.h"
#include "trading/tests/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Pictures go to the folder the tests start in (the sandbox changes the current folder).
const std::string kPictureFolder = [] {
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/";
}();

class ConditionPageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The form's validity starts from the session's parameters.
    Params() = TradeParams{};
    ASSERT_EQ(Login(), tradegate::kResultOk);
    ASSERT_TRUE(LoggedIn());
    for (const auto &c : account_.contracts)
      if (c.exchange == "CFFEX") contract_ = c.code;  // tick 0.2
    ASSERT_FALSE(contract_.empty());
    form_ = NewForm<TForm>(Application);
    form_->SetName("Form1");
    form_->SetBounds(0, 0, 620, 230);
    form_->SetColor(clWhite);
    page_ = std::make_unique<TConditionOrderPage>(form_, form_, *engine_);
    page_->focusClick = [this] { ++focusClicks_; };
    form_->Show();
    driver_.Pump();
    platform::MessageBoxScript::Clear();
  }
  void TearDown() override {
    page_.reset();
    delete form_;
    Params() = TradeParams{};
    platform::PumpUntilIdle();
    EngineTest::TearDown();
  }
  // Fills the form: contract, side (0 buy), open/close index, trigger, rule (0/1), fixed,
  // stop, trailing, profit.
  void Fill(const std::string &contract, int side, int offset, const std::string &trigger, int rule,
            const std::string &fixed, const std::string &stop, const std::string &trailing, const std::string &profit) {
    page_->ResetForm();
    page_->XPComboBox6->SetText(contract);
    page_->XPComboBox3->SetItemIndex(side);
    page_->XPComboBox3Change(nullptr);
    page_->ComboBox3->SetItemIndex(offset);
    page_->ComboBox3Change(nullptr);
    page_->XPPriceEdit1->SetText(trigger);
    page_->ComboBox6->SetItemIndex(rule);
    page_->ComboBox6Change(nullptr);
    page_->XPPriceEdit4->SetText(fixed);
    page_->XPPriceEdit3->SetText(stop);
    page_->XPPriceEdit5->SetText(trailing);
    page_->XPPriceEdit6->SetText(profit);
  }
  int Orders() const { return engine_->Arrays().conditionOrders.GetSize(); }
  ConditionOrder_Save_14 Last() const {
    return SavedOrder(engine_->Arrays().conditionOrders.GetItems()[Orders() - 1]);
  }
  TWinControl *Focused() const { return form_->ActiveControl(); }

  std::string contract_;
  TForm *form_ = nullptr;
  std::unique_ptr<TConditionOrderPage> page_;
  forms::FormsDriver driver_;
  int focusClicks_ = 0;
};

TEST_F(ConditionPageTest, PlacingChecksEveryStep) {
  struct Case {
    const char *what;
    std::function<void()> fill;
    const char *box;  // "" when stored
    UINT icon;
    const char *focus;
  };
  const std::string c = contract_;
  const Case cases[] = {
      {"no contract", [&] { Fill("", 0, 0, "3500", 0, "", "", "", ""); }, "请选择合约。  ", MB_ICONINFORMATION, "XPComboBox6"},
      {"untradable", [&] { Fill("zz9999", 0, 0, "3500", 0, "", "", "", ""); }, "请选择合约。  ", MB_ICONINFORMATION, "XPComboBox6"},
      {"no trigger", [&] { Fill(c, 0, 0, "", 0, "", "", "", ""); }, "请指定条件价格。  ", MB_ICONWARNING, "XPPriceEdit1"},
      {"no fixed price", [&] { Fill(c, 0, 0, "3500", 1, "", "", "", ""); }, "请指定下单价格。  ", MB_ICONWARNING, "XPPriceEdit4"},
      {"fixed off the tick", [&] { Fill(c, 0, 0, "3500", 1, "3500.3", "", "", ""); }, "下单价格应为 0.20 的倍数。  ",
       MB_ICONWARNING, "XPPriceEdit4"},
      {"buy stop at the trigger", [&] { Fill(c, 0, 0, "3500", 0, "", "3500", "", ""); }, "止损价应小于触发价格。  ",
       MB_ICONWARNING, "XPPriceEdit1"},
      {"sell stop below the trigger", [&] { Fill(c, 1, 0, "3500", 0, "", "3499", "", ""); }, "止损价应大于触发价格。  ",
       MB_ICONWARNING, "XPPriceEdit1"},
      {"buy profit at the trigger", [&] { Fill(c, 0, 0, "3500", 0, "", "", "", "3500"); }, "止盈价应大于触发价格。  ",
       MB_ICONWARNING, "XPPriceEdit1"},
      {"sell profit at the fixed price", [&] { Fill(c, 1, 0, "3500", 1, "3500", "", "", "3500"); },
       "止盈价应小于下单价格。  ", MB_ICONWARNING, "XPPriceEdit1"},
      {"buy stop at the fixed price", [&] { Fill(c, 0, 0, "3400", 1, "3500", "3500", "", ""); }, "止损价应小于下单价格。  ",
       MB_ICONWARNING, "XPPriceEdit1"},
      {"sell profit above the trigger", [&] { Fill(c, 1, 0, "3500", 0, "", "3510", "", "3520"); }, "止盈价应小于触发价格。  ",
       MB_ICONWARNING, "XPPriceEdit1"},
      {"trailing alone", [&] { Fill(c, 0, 0, "3500", 0, "", "", "5", ""); },
       "浮动止损必须与止损同时指定，单独使用时浮动止损无效。  ", MB_ICONWARNING, "XPPriceEdit1"},
      {"buy stop 3499", [&] { Fill(c, 0, 0, "3500", 0, "", "3499", "", ""); }, "", 0, ""},
      {"trailing with stop", [&] { Fill(c, 0, 0, "3500", 0, "", "3480", "5", ""); }, "", 0, ""},
      {"fixed 3500.4", [&] { Fill(c, 0, 0, "3500", 1, "3500.4", "", "", ""); }, "", 0, ""},
      {"closing ignores stops", [&] { Fill(c, 0, 1, "3500", 0, "", "9999", "1", "1"); }, "", 0, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    platform::MessageBoxScript::Clear();
    focusClicks_ = 0;
    const int before = Orders();
    k.fill();
    page_->XPButton28Click(page_->XPButton28);
    const auto boxes = platform::MessageBoxScript::Records();
    if (*k.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, k.box);
      EXPECT_EQ(boxes[0].caption, "提示");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, k.icon);
      EXPECT_EQ(focusClicks_, 1);
      ASSERT_NE(Focused(), nullptr);
      EXPECT_EQ(Focused()->Name(), k.focus);
      EXPECT_EQ(Orders(), before);
    } else {
      EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
      ASSERT_EQ(Orders(), before + 1);
      EXPECT_EQ(page_->XPTabControl4->TabIndex(), 1);
    }
  }
  // The closing order stored no stops.
  EXPECT_EQ(Last().offset, '1');
  EXPECT_EQ(Last().stopLoss, 0);
  EXPECT_EQ(Last().trailing, 0);
  EXPECT_EQ(Last().takeProfit, 0);
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/DEALLIST.SET").size(),
            6u + static_cast<size_t>(Orders()) * 104);
}

TEST_F(ConditionPageTest, QuantityRefusalValidityDayAndTickWarnings) {
  Fill(contract_, 0, 0, "3500", 0, "", "3480.1", "", "");
  page_->XPComboBox7->SetItemIndex(1);  // "当日"
  // A quantity past 32767 is refused with the range named, never stored as 32767.
  page_->Edit13->SetText("99999");
  page_->XPButton28Click(nullptr);
  EXPECT_EQ(Orders(), 0);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "数量应为 1 到 32767 之间的整数。  ");
  EXPECT_EQ(page_->Edit13->Text(), "99999");
  platform::MessageBoxScript::Clear();
  page_->Edit13->SetText("32767");
  // The stop off the tick: Cancel keeps the form, OK stores.
  driver_.AnswerNextMessageBox(IDCANCEL);
  page_->XPButton28Click(nullptr);
  EXPECT_EQ(Orders(), 0);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text,
            "止损价不是 0.20 的倍数。如启用了“止损时以止损价下单”功能，下单可能失败。  \r\n如需修改止损价，请点击“取消”。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
  driver_.AnswerNextMessageBox(IDOK);
  page_->XPButton28Click(nullptr);
  ASSERT_EQ(Orders(), 1);
  EXPECT_EQ(Last().quantity, 32767);
  EXPECT_EQ(page_->Edit13->Text(), "1");  // the form is reset after placing
  EXPECT_EQ(Last().validDay, std::stoi(account_.tradingDate));
  EXPECT_DOUBLE_EQ(Last().stopLoss, 3480.1);
  EXPECT_EQ(Last().timeout, 5);
  EXPECT_EQ(Last().reInput, 1);
  EXPECT_EQ(Last().consecutive, 2);
  EXPECT_NE(Last().placed.wYear, 0);
  // The validity choice is kept and written back.
  EXPECT_EQ(page_->XPComboBox7->ItemIndex(), 1);
  EXPECT_EQ(GetPrivateProfileInt("Script", "COExpiredDefault", 0, engine_->InvestorIni().c_str()), 1u);
}

// The contract table built anew while a box of "下条件单" is up (as a login does): the order
// goes to its contract's entry in the new table; a contract no longer there is refused with
// its name, and nothing is placed.
TEST_F(ConditionPageTest, PlacingFindsItsContractAgainAfterItsBox) {
  // The table as a login builds it again: another contract first, or the order's gone.
  auto rebuilt = [this](bool withContract) {
    std::vector<CContractInfo> entries;
    for (int i = 0; i < TradableContracts().count; ++i) {
      const CContractInfo &c = TradableContracts().items[i];
      if (withContract || contract_ != c.contract) entries.push_back(c);
    }
    std::rotate(entries.begin(), entries.begin() + 1, entries.end());
    auto *block = new CContractInfo[entries.size()];
    std::copy(entries.begin(), entries.end(), block);
    TradableContracts().Take(block, static_cast<int>(entries.size()));
    ASSERT_EQ(TradableContracts().items, block);
  };
  STKPTR stk = FindTradableContract(contract_.c_str())->stk;
  struct Case {
    const char *what;
    bool kept;
  };
  for (const Case &c : {Case{"kept", true}, Case{"gone", false}}) {
    SCOPED_TRACE(c.what);
    platform::MessageBoxScript::Clear();
    const int before = Orders();
    page_->XPTabControl4->SetTabIndex(0);  // placing shows the list: the form again
    page_->XPTabControl4Change(nullptr);
    Fill(contract_, 0, 0, "3500", 0, "", "3480.1", "", "");  // a stop off the tick: a box
    driver_.AnswerNextMessageBox(IDOK, [&] { rebuilt(c.kept); });
    driver_.Click(page_->XPButton28);
    const auto boxes = platform::MessageBoxScript::Records();
    if (c.kept) {
      ASSERT_EQ(Orders(), before + 1);
      EXPECT_EQ(ConditionContract(Last()), contract_);
      EXPECT_EQ(engine_->Arrays().conditionOrders.GetItems()[Orders() - 1].stk, stk);
      EXPECT_EQ(boxes.size(), 1u);
    } else {
      EXPECT_EQ(Orders(), before);
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[1].text, "合约 " + contract_ + " 不可交易。  ");
      EXPECT_EQ(boxes[1].caption, "提示");
      ASSERT_NE(Focused(), nullptr);
      EXPECT_EQ(Focused()->Name(), "XPComboBox6");
    }
  }
}

TEST_F(ConditionPageTest, ShapingSteppingAndColours) {
  // The side names the book of item 0; the stops only for opening; the time-out group only
  // for item 0.
  page_->XPComboBox3->SetItemIndex(1);
  page_->XPComboBox3Change(nullptr);
  EXPECT_EQ(page_->ComboBox6->Items()->Strings(0), "买一价");
  page_->ComboBox3->SetItemIndex(2);
  page_->ComboBox3Change(nullptr);
  EXPECT_FALSE(page_->XPPriceEdit3->Visible());
  page_->ComboBox6->SetItemIndex(1);
  page_->ComboBox6Change(nullptr);
  EXPECT_TRUE(page_->XPPriceEdit4->Visible());
  EXPECT_FALSE(page_->XPCheckBox8->Visible());
  page_->XPCheckBox8->SetChecked(false);
  page_->XPCheckBox8Click(nullptr);
  EXPECT_FALSE(page_->XPEdit14->Enabled());
  // Stepping at tick 0.2: up from 3500, down stops at one tick, the trailing field at 0.
  page_->ResetForm();
  page_->XPComboBox6->SetText(contract_);
  page_->XPPriceEdit1->SetText("3500");
  page_->XPUpDown4ChangingEx(page_->XPUpDown4, 1);
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "3500.20");
  page_->XPPriceEdit1->SetText("0.3");
  page_->XPUpDown4ChangingEx(page_->XPUpDown4, -1);
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "0.20");
  page_->XPPriceEdit5->SetText("0.2");
  page_->XPUpDown4ChangingEx(page_->XPUpDown9, -1);
  EXPECT_EQ(page_->XPPriceEdit5->Text(), "0.00");
  page_->XPComboBox6->SetText("zz9999");
  page_->XPUpDown4ChangingEx(page_->XPUpDown4, 1);
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "0.20");
  // The short code is replaced by its contract.
  ShortContractName s{};
  std::strcpy(s.shortCode, "gz");
  std::strncpy(s.contract, contract_.c_str(), 7);
  ShortCuts().Add(s);
  page_->XPComboBox6->SetText("GZ");
  page_->XPComboBox6Change(nullptr);
  EXPECT_EQ(page_->XPComboBox6->Text(), contract_);
  DWORD selStart = 0, selEnd = 0;
  SendMessage(page_->XPComboBox6->Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&selStart),
              reinterpret_cast<LPARAM>(&selEnd));
  EXPECT_EQ(selStart, contract_.size());  // the caret at the end of the contract
  EXPECT_EQ(selEnd, contract_.size());
  ShortCuts().RemoveAll();
  // The owner-drawn rows: side red/green, open/close black/magenta/blue.
  page_->ResetForm();
  struct Row {
    TXPComboBox *combo;
    int index;
    COLORREF colour;
  } rows[] = {{page_->XPComboBox3, 0, RGB(255, 0, 0)},   {page_->XPComboBox3, 1, RGB(0, 128, 0)},
              {page_->ComboBox3, 1, RGB(210, 0, 210)},   {page_->ComboBox3, 2, RGB(0, 0, 255)},
              {page_->XPComboBox5, 1, RGB(0, 0, 255)}};
  for (const Row &r : rows) {
    r.combo->SetItemIndex(r.index);
    r.combo->Invalidate();
    driver_.Pump();
    const auto drawn = driver_.FindText(r.combo, r.combo->Items()->Strings(r.index));
    ASSERT_TRUE(drawn.has_value()) << r.combo->Name() << " " << r.index;
    EXPECT_EQ(drawn->color, r.colour) << r.combo->Name() << " " << r.index;
  }
  page_->ResetForm();
  driver_.Pump();
  driver_.SavePng(form_, kPictureFolder + "condition_page_entry.png");
}

TEST_F(ConditionPageTest, ListsDeleteAndModify) {
  for (int i = 0; i < 4; ++i) {
    Fill(contract_, i % 2, 0, std::to_string(3500 + i), 0, "", "", "", "");
    page_->XPButton28Click(nullptr);
  }
  ASSERT_EQ(Orders(), 4);
  page_->XPTabControl4->SetTabIndex(1);
  page_->XPTabControl4Change(nullptr);
  ASSERT_EQ(page_->XPListView4->Items()->Count(), 4);
  // Newest first.
  EXPECT_NE(page_->XPListView4->Items()->Item(0)->SubItems()->Strings(1).find("3503.00"), std::string::npos);
  driver_.Pump();
  driver_.SavePng(form_, kPictureFolder + "condition_page_waiting.png");
  // Three rows deleted: one line in the log, one save (one snapshot).
  const std::string log = root_ + "/user/" + account_.account + "/tradelog/" + account_.tradingDate + "traderes.txt";
  auto count = [](const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const size_t snapshots = count(tgtest::ReadFileBytes(log), "当前条件单设置:");
  for (int row : {0, 1, 3}) page_->XPListView4->Items()->Item(row)->SetSelected(true);
  driver_.AnswerNextMessageBox(IDYES);
  page_->Button5Click(nullptr);
  ASSERT_EQ(Orders(), 1);
  EXPECT_DOUBLE_EQ(Last().triggerPrice, 3501);
  const std::string text = tgtest::ReadFileBytes(log);
  EXPECT_EQ(count(text, "删除条件单。"), 1u);
  EXPECT_EQ(count(text, "当前条件单设置:"), snapshots + 1);
  // "修改" takes the order back into the form and out of the list.
  page_->XPListView4->Items()->Item(0)->SetSelected(true);
  page_->Button6Click(nullptr);
  EXPECT_EQ(Orders(), 0);
  EXPECT_EQ(page_->XPTabControl4->TabIndex(), 0);
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "3501.00");
  EXPECT_EQ(page_->XPComboBox3->ItemIndex(), 1);
  // The fired list: newest first, "全部删除" removes the history without asking.
  ConditionOrder_Save_14 o{};
  std::strcpy(o.contract, "IF1106");
  SYSTEMTIME t{};
  t.wYear = 2011;
  for (int i = 0; i < 3; ++i) {
    o.triggerPrice = 100 + i;
    t.wSecond = static_cast<WORD>(i);
    AppendFiredOrder(engine_->Conditions().Store(), o, t);
  }
  page_->XPTabControl4->SetTabIndex(2);
  page_->XPTabControl4Change(nullptr);
  ASSERT_EQ(page_->XPListView4->Items()->Count(), 3);
  EXPECT_EQ(page_->XPListView4->Items()->Item(0)->Caption(), "2011-00-00 00:00:02");
  EXPECT_EQ(page_->Button5->Caption(), "全部删除");
  driver_.Pump();
  driver_.SavePng(form_, kPictureFolder + "condition_page_fired.png");
  platform::MessageBoxScript::Clear();
  page_->Button5Click(nullptr);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_FALSE(tgtest::NativeExists(root_ + "/user/" + account_.account + "/Dealed.dat"));
  EXPECT_EQ(page_->XPListView4->Items()->Count(), 0);
}

// "立即下单" through the page's own button and list: a row must be chosen first; "否" sends
// nothing; "是" sends exactly the chosen orders to the broker, records them as fired and
// runs them on the progress page. An order that cannot be queued stays, and the other
// chosen orders are still tried, each once.
TEST_F(ConditionPageTest, ImmediateOrderSendsTheChosenOrders) {
  // Placed from the entry tab, which the placing leaves for the list.
  auto place = [&](int trigger) {
    page_->XPTabControl4->SetTabIndex(0);
    page_->XPTabControl4Change(nullptr);
    Fill(contract_, 0, 0, std::to_string(trigger), 1, "3500.4", "", "", "");
    driver_.Click(page_->XPButton28);
  };
  for (int i = 0; i < 3; ++i) place(3500 + i);
  ASSERT_EQ(Orders(), 3);
  ASSERT_EQ(page_->XPTabControl4->TabIndex(), 1);
  TXPListView *list = page_->XPListView4;
  ASSERT_EQ(list->Items()->Count(), 3);
  const std::string folder = root_ + "/user/" + account_.account + "/";
  const std::string logs = folder + "tradelog/" + account_.tradingDate;
  auto count = [](const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  auto fired = [&](const char *trigger) {
    return count(tgtest::ReadFileBytes(logs + "tradere2.txt"), "条件单 " + contract_ + "(最新价) >= " + trigger + " 已触发");
  };
  auto choose = [&](std::initializer_list<int> rows) {
    bool first = true;
    for (int row : rows) {
      const POINT at{20, static_cast<int>(list->Items()->Item(row)->DisplayRect(drBounds).top) + 4};
      if (!first) driver_.KeyDown(VK_CONTROL);
      driver_.Click(list, at);
      if (!first) driver_.KeyUp(VK_CONTROL);
      first = false;
    }
  };
  peer_.ClearRequestLog();

  // Nothing chosen (a Ctrl click takes back a chosen row): the hint, the focus click and
  // the list focused.
  while (TListItem *row = list->Selected()) {
    driver_.KeyDown(VK_CONTROL);
    driver_.Click(list, POINT{20, static_cast<int>(row->DisplayRect(drBounds).top) + 4});
    driver_.KeyUp(VK_CONTROL);
    ASSERT_FALSE(row->Selected());
  }
  platform::MessageBoxScript::Clear();
  focusClicks_ = 0;
  driver_.Click(page_->XPButton29);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选中要立即发出的条件单。按住 Ctrl 键可进行多选。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(focusClicks_, 1);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->Name(), "XPListView4");

  // The newest and the oldest chosen; "否" keeps both.
  choose({0, 2});
  ASSERT_EQ(list->SelCount(), 2);
  platform::MessageBoxScript::Clear();
  focusClicks_ = 0;
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(page_->XPButton29);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text,
            "立即触发选中的条件单，根据其设定的参数（买卖、开平、投保、数量、价格）下单？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(focusClicks_, 1);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->Name(), "XPButton29");
  EXPECT_EQ(Orders(), 3);
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());

  // "是": the two orders go to the broker at their fixed price, the middle one stays.
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(page_->XPButton29);
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 2u);
  ASSERT_EQ(Orders(), 1);
  EXPECT_DOUBLE_EQ(Last().triggerPrice, 3501);
  EXPECT_EQ(fired("3502.00"), 1u);
  EXPECT_EQ(fired("3500.00"), 1u);
  EXPECT_EQ(fired("3501.00"), 0u);
  EXPECT_EQ(count(tgtest::ReadFileBytes(logs + "traderec.txt"), "用户点击“立即下单”，手工触发条件单。"), 1u);
  EXPECT_EQ(count(tgtest::ReadFileBytes(logs + "tradere2.txt"), "用户点击“立即下单”，手工触发条件单。"), 1u);
  EXPECT_EQ(tgtest::ReadFileBytes(folder + "Dealed.dat").size(), 6u + 2 * 88);
  EXPECT_EQ(tgtest::ReadFileBytes(folder + "DEALLIST.SET").size(), 6u + 104);
  // The progress page ran them; the list shows what is left.
  EXPECT_NE(std::find(panel_.pages.begin(), panel_.pages.end(), 20), panel_.pages.end());
  EXPECT_TRUE(panel_.PaneHas("完成: 下单完毕。"));
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  ASSERT_EQ(list->Items()->Count(), 1);
  EXPECT_NE(list->Items()->Item(0)->SubItems()->Strings(1).find("3501.00"), std::string::npos);

  // Two more, both chosen; the first cannot be queued (a full queue of sent steps and one
  // refused growth of it): it stays, and the second is sent once, the first not again.
  for (int i = 3; i < 5; ++i) place(3500 + i);
  ASSERT_EQ(Orders(), 3);
  ASSERT_EQ(list->Items()->Count(), 3);
  choose({0, 1});
  EArray<OrderScript> &scripts = engine_->Arrays().scripts;
  OrderScript sent{};
  std::strcpy(sent.orderRef, "1");
  while (scripts.GetSize() < TradingArrays::kScriptStep) ASSERT_GE(scripts.Add(sent), 0);
  peer_.ClearRequestLog();
  driver_.AnswerNextMessageBox(IDYES);
  elib::EMemFailAfterForTests(0);
  driver_.Click(page_->XPButton29);
  elib::EMemFailAfterForTests(-1);
  scripts.RemoveAll();
  EXPECT_EQ(count(tgtest::ReadFileBytes(logs + "tradere2.txt"), "错误: 内存不足，条件单未能执行。"), 1u);
  EXPECT_EQ(fired("3504.00"), 1u);
  EXPECT_EQ(fired("3503.00"), 1u);
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  ASSERT_EQ(Orders(), 2);
  EXPECT_DOUBLE_EQ(Last().triggerPrice, 3504);
  ASSERT_EQ(list->Items()->Count(), 2);
  EXPECT_NE(list->Items()->Item(0)->SubItems()->Strings(1).find("3504.00"), std::string::npos);
  EXPECT_NE(list->Items()->Item(1)->SubItems()->Strings(1).find("3501.00"), std::string::npos);
  driver_.Pump();
  driver_.SavePng(form_, kPictureFolder + "condition_page_after_immediate.png");
}

}  // namespace

namespace {

TEST_F(ConditionPageTest, PresetsSaveOverwriteRecallAndDelete) {
  // A new preset: an empty name is asked again.
  Fill(contract_, 1, 0, "3500", 1, "3499.4", "3510", "", "3480");
  auto answer = [this](const std::string &name) {
    driver_.AnswerNextModal([this, name] {
      auto *dlg = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->Caption(), "保存预设的条件单");
      dlg->Edit1->SetText(name);
      driver_.Click(dlg->Button1);
    });
  };
  answer("");
  driver_.AnswerNextMessageBox(IDOK, [&] { answer("开盘空单"); });
  platform::PopupMenuScript::ChooseCommand(1999);
  page_->XPButton49Click(nullptr);
  auto &presets = engine_->Arrays().presets;
  ASSERT_EQ(presets.GetSize(), 1);
  const auto *record = reinterpret_cast<const ConditionPresetRecord *>(presets.GetItems()[0].bytes);
  EXPECT_STREQ(record->name, "开盘空单");
  bool askedAgain = false;
  for (const auto &b : platform::MessageBoxScript::Records()) askedAgain |= b.text == "预设条件单的名称不能为空。  ";
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/pcorder.dat").size(), 6u + 120);
  // The menu: the preset, a separator, "保存(&S)" with "覆盖“开盘空单”" and "新建(&N)", "删除(&D)".
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChooseCommand(1001);
  Fill("zz9999", 0, 0, "100", 0, "", "", "", "");  // any text is kept by a preset
  page_->XPButton49Click(nullptr);
  ASSERT_EQ(presets.GetSize(), 1);
  EXPECT_STREQ(record->name, "开盘空单");
  ASSERT_FALSE(platform::PopupMenuScript::Shown().empty());
  // Recall: the form from the preset, prices with two decimals; placing it is refused.
  page_->ResetForm();
  platform::PopupMenuScript::ChooseCommand(1);
  page_->XPButton49Click(nullptr);
  EXPECT_EQ(page_->XPComboBox6->Text(), "zz9999");
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "100.00");
  platform::MessageBoxScript::Clear();
  page_->XPButton28Click(nullptr);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请选择合约。  ");
  // Delete after the question.
  driver_.AnswerNextMessageBox(IDYES);
  platform::PopupMenuScript::ChooseCommand(2001);
  page_->XPButton49Click(nullptr);
  EXPECT_EQ(presets.GetSize(), 0);
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/pcorder.dat"), "NRPCO1");
  bool asked = false;
  for (const auto &b : platform::MessageBoxScript::Records()) asked |= b.text == "删除“开盘空单”？  " && b.caption == "确认";
  EXPECT_TRUE(asked);
}

// "删除“乙”" answered while the presets change under its question (read anew without the
// first one): the preset deleted is 乙, found again by its bytes, not the one now in its place.
TEST_F(ConditionPageTest, DeletingAPresetFindsItAgainAfterTheQuestion) {
  EArray<ConditionOrderPreset> &presets = engine_->Arrays().presets;
  for (const char *name : {"甲", "乙", "丙"}) {
    ConditionPresetRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ConditionOrderPreset p;
    std::memcpy(p.bytes, &r, sizeof r);
    presets.Add(p);
  }
  driver_.AnswerNextMessageBox(IDYES, [&] { presets.RemoveAt(0); });
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChooseCommand(2002);
  driver_.Click(page_->XPButton49);
  ASSERT_FALSE(platform::MessageBoxScript::Records().empty());
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除“乙”？  ");
  ASSERT_EQ(presets.GetSize(), 1);
  EXPECT_STREQ(reinterpret_cast<const ConditionPresetRecord *>(presets.GetItems()[0].bytes)->name, "丙");
  const std::string file = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/pcorder.dat");
  ASSERT_EQ(file.size(), 6u + 120);
  EXPECT_STREQ(reinterpret_cast<const ConditionPresetRecord *>(file.data() + 6)->name, "丙");
}

}  // namespace

namespace {

// "修改", "删除" and "立即下单" clicked with no row chosen: an empty list says nothing; a
// list with rows says which row to choose, then the focus click and the list focused.
TEST_F(ConditionPageTest, ListButtonsWithoutAChosenRow) {
  page_->XPTabControl4->SetTabIndex(1);
  page_->XPTabControl4Change(nullptr);
  struct Case {
    TXPButton *TConditionOrderPage::*button;
    const char *box;
  } cases[] = {
      {&TConditionOrderPage::Button6, "请先选中要修改的条件单。  "},
      {&TConditionOrderPage::Button5, "请先选中要删除的条件单。按住 Ctrl 键可进行多选。  "},
      {&TConditionOrderPage::XPButton29, "请先选中要立即发出的条件单。按住 Ctrl 键可进行多选。  "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    platform::MessageBoxScript::Clear();
    focusClicks_ = 0;
    driver_.Click((*page_).*c.button);
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
    EXPECT_EQ(focusClicks_, 0);
  }
  page_->XPTabControl4->SetTabIndex(0);
  page_->XPTabControl4Change(nullptr);
  Fill(contract_, 0, 0, "3500", 0, "", "", "", "");
  driver_.Click(page_->XPButton28);
  ASSERT_EQ(Orders(), 1);
  ASSERT_EQ(page_->XPTabControl4->TabIndex(), 1);
  TXPListView *list = page_->XPListView4;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    // The placed order comes up chosen: a Ctrl click takes it back.
    if (TListItem *row = list->Selected()) {
      driver_.KeyDown(VK_CONTROL);
      driver_.Click(list, POINT{20, static_cast<int>(row->DisplayRect(drBounds).top) + 4});
      driver_.KeyUp(VK_CONTROL);
    }
    ASSERT_EQ(list->SelCount(), 0);
    platform::MessageBoxScript::Clear();
    focusClicks_ = 0;
    driver_.Click((*page_).*c.button);
    ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.box);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(focusClicks_, 1);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->Name(), "XPListView4");
    EXPECT_EQ(Orders(), 1);
  }
}

// "修改" by its button: the form takes the order back (an order without a time-out shows
// 5 seconds with "并重新委托" on, an opening order its stops with the instrument's
// decimals, a closing one none), the order leaves the list and the store, and leaving the
// entry tab without placing it loses it.
TEST_F(ConditionPageTest, ModifyTakesTheOrderBackIntoTheForm) {
  struct Case {
    const char *what;
    int offset;  // item of the open/close box
    bool timeout;
    const char *stop, *trailing, *profit;
  } cases[] = {
      {"opening, no time-out", 0, false, "3520.00", "2.00", "3480.00"},
      {"closing, time-out 7", 1, true, "", "", ""},
  };
  const std::string store = root_ + "/user/" + account_.account + "/DEALLIST.SET";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    page_->XPTabControl4->SetTabIndex(0);
    page_->XPTabControl4Change(nullptr);
    Fill(contract_, 1, c.offset, "3500", 0, "", "3520", "2", "3480");
    page_->XPCheckBox8->SetChecked(c.timeout);
    page_->XPCheckBox8Click(nullptr);
    page_->XPEdit14->SetText("7");
    page_->XPCheckBox3->SetChecked(false);
    driver_.Click(page_->XPButton28);
    ASSERT_EQ(Orders(), 1);
    TXPListView *list = page_->XPListView4;
    ASSERT_EQ(list->Items()->Count(), 1);
    page_->ResetForm();
    page_->XPEdit14->SetText("9");
    page_->XPCheckBox3->SetChecked(false);
    driver_.Click(list, POINT{20, static_cast<int>(list->Items()->Item(0)->DisplayRect(drBounds).top) + 4});
    driver_.Click(page_->Button6);
    EXPECT_EQ(page_->XPTabControl4->TabIndex(), 0);
    EXPECT_EQ(page_->XPComboBox6->Text(), contract_);
    EXPECT_EQ(page_->XPComboBox3->ItemIndex(), 1);
    EXPECT_EQ(page_->ComboBox3->ItemIndex(), c.offset);
    EXPECT_EQ(page_->XPPriceEdit1->Text(), "3500.00");
    EXPECT_EQ(page_->XPCheckBox8->Checked(), c.timeout);
    EXPECT_EQ(page_->XPEdit14->Text(), c.timeout ? "7" : "5");
    EXPECT_EQ(page_->XPCheckBox3->Checked(), !c.timeout);
    EXPECT_EQ(page_->XPEdit14->Enabled(), c.timeout);
    // The stops: a sell stop above, its take-profit below the trigger.
    EXPECT_EQ(page_->XPPriceEdit3->Text(), c.stop);
    EXPECT_EQ(page_->XPPriceEdit5->Text(), c.trailing);
    EXPECT_EQ(page_->XPPriceEdit6->Text(), c.profit);
    EXPECT_EQ(Orders(), 0);
    EXPECT_EQ(tgtest::ReadFileBytes(store), "NRDL14");
    // Back to the list without placing: the order is gone.
    page_->XPTabControl4->SetTabIndex(1);
    page_->XPTabControl4Change(nullptr);
    EXPECT_EQ(list->Items()->Count(), 0);
  }
}

}  // namespace
