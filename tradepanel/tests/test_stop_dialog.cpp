// The stop-loss/take-profit dialog on positions of a real login against the broker peer:
// the proposed quantity, adding with the automatic adjustment, the last-price refusals,
// taking an entry back, deleting selected rows, the price steps, the refreshes a fill or a
// position refresh brings while it is open, and a failed save.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "forms/tests/CaptionCheck.h"
#include "elib/EMem.h"
#include "frame/FrameServices.h"
#include "tradepanel/StopDialog.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

TEST(StopDialogRules, PriceStepWithoutFloor) {
  struct Case {
    double v, tick;
    int direction;
    double out;
  };
  const Case cases[] = {
      {100, 5, +1, 105}, {100, 5, -1, 95},  {102, 5, +1, 105}, {102, 5, -1, 95},
      {0, 5, -1, -5},    {0, 0.2, +1, 0.2}, {-5, 5, +1, 0},    {61000.2, 0.2, +1, 61000.4},
      {7, 0, +1, 7},  // no tick: nothing moves
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(stopdialog::StepStopPrice(c.v, c.tick, c.direction), c.out, 1e-9) << c.v << " " << c.direction;
  }
  EXPECT_EQ(stopdialog::HeaderText("m1105", '2', '1'), "为 m1105 （买入,投机）设置止损止盈价。如填 0 则表示不使用该功能。");
  EXPECT_EQ(stopdialog::HeaderText("m1105", '3', '3'), "为 m1105 （卖出,保值）设置止损止盈价。如填 0 则表示不使用该功能。");
}

// A long position of 5 and a short one of 3 in two contracts of an exchange without
// close-today parts (one record each), with last prices the test sets.
class StopDialogTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    std::vector<std::string> codes;
    for (const sim::BrokerContract &c : account_.contracts) {
      if (c.exchange == "DCE") codes.push_back(c.code);
    }
    ASSERT_GE(codes.size(), 2u);
    longCode_ = codes[0];
    shortCode_ = codes[1];
    peer_.Edit([&](sim::BrokerAccount &a) {
      a.positions.clear();
      sim::BrokerPosition l;
      l.exchange = "DCE";
      l.contract = longCode_;
      l.hedge = '0';  // the broker's speculation
      l.longVolume = 5;
      l.openAverage = l.positionAverage = 3000;
      sim::BrokerPosition s = l;
      s.contract = shortCode_;
      s.longVolume = 0;
      s.shortVolume = 3;
      a.positions = {l, s};
    });
    // Both contracts trade at 3000 at the broker.
    for (const std::string &code : {longCode_, shortCode_})
      peer_.SetBook(code, sim::BrokerBook{3000, 3000, 3000, 100, 100});
    form_->ToolButton17->SetDown(true);
    panel_->FollowTradeButton();
    ASSERT_TRUE(LogInToTrading());
    ASSERT_TRUE(PumpUntil([&] { return Record(longCode_, '2') >= 0 && Record(shortCode_, '3') >= 0; }));
    // No market store here: the positions take their tradable entries' instruments.
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (const CContractInfo *info = FindTradableContract(p.contract)) {
        p.market = info->stk.market;
        p.category = info->stk.category;
        p.index = info->stk.index;
      }
    }
    TSetStopOrderDlg::SetQuoteSource([this](const STKPTR &stk, double *last, int *decimals) {
      *decimals = 2;
      auto it = last_.find(stk.index);
      *last = it == last_.end() ? 0 : it->second;
    });
    last_[Position(longCode_, '2').index] = 3000;
    last_[Position(shortCode_, '3').index] = 3000;
    platform::MessageBoxScript::Clear();
  }
  void TearDown() override {
    TSetStopOrderDlg::SetQuoteSource(nullptr);
    PanelTest::TearDown();
  }

  static int Record(const std::string &code, char direction) {
    const EArray<InvestorPosition_Lite> &p = PositionList();
    for (int i = 0; i < p.GetSize(); ++i) {
      if (code == p.GetItems()[i].contract && p.GetItems()[i].direction == direction) return i;
    }
    return -1;
  }
  static InvestorPosition_Lite &Position(const std::string &code, char direction) {
    return PositionList().GetItems()[Record(code, direction)];
  }
  void AddEntry(const std::string &code, char direction, int quantity, double stop, double profit = 0) {
    ASSERT_EQ(AddStopOrder(PositionList(), Record(code, direction), quantity, stop, 0, profit, 0, 0, 3000, 20110307), 1);
  }
  static std::vector<int> Quantities(const std::string &code, char direction) {
    std::vector<int> q;
    const StopList *list = Position(code, direction).stopList;
    for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next) q.push_back(e->quantity);
    return q;
  }

  // Opens the dialog on a position and runs inLoop inside its modal loop; the dialog is
  // closed after it unless it closed itself.
  void WithDialog(const std::string &code, char direction, const std::function<void(TSetStopOrderDlg &)> &inLoop) {
    bool ran = false;
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TSetStopOrderDlg *>(ActiveStopOrderDlg);
      ASSERT_NE(dialog, nullptr);
      ran = true;
      inLoop(*dialog);
      if (ActiveStopOrderDlg == dialog && dialog->ModalResult() == mrNone) driver_.Click(dialog->XPButton2);
    });
    const InvestorPosition_Lite p = Position(code, direction);
    const CContractInfo *info = FindTradableContract(p.contract);
    tradepanel::OpenStopDialog(*panel_, p, info ? info->priceTick : 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ActiveStopOrderDlg, nullptr);
  }

  std::string Cell(TXPListView *list, int row, int column) {
    TListItem *item = list->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }

  std::string longCode_, shortCode_;
  std::map<int, double> last_;
};

TEST_F(StopDialogTest, ProposalAndAddingWithTheAdjustment) {
  AddEntry(longCode_, '2', 3, 2950);
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    EXPECT_EQ(d.Caption(), "止损止盈设置");
    EXPECT_EQ(d.Label1->Caption(), "为 " + longCode_ + " （买入,投机）设置止损止盈价。如填 0 则表示不使用该功能。");
    EXPECT_EQ(d.XPEdit1->Text(), "2");
    EXPECT_EQ(d.Label11->Caption(), "止损：3，止盈：0，持仓：5");
    ASSERT_EQ(d.XPListView1->Items()->Count(), 1);
    EXPECT_EQ(Cell(d.XPListView1, 0, 1), "3");
    EXPECT_EQ(Cell(d.XPListView1, 0, 2), "2950.00");
    EXPECT_EQ(Cell(d.XPListView1, 0, 3), "-");
    EXPECT_EQ(Cell(d.XPListView1, 0, 5), "永久");
    // 4 more with a stop-loss nearer the market: asked, then adjusted to a total of 5.
    d.XPPriceEdit1->SetText("2990");
    d.XPEdit1->SetText("4");
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.Click(d.XPButton3);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "警告");
    EXPECT_NE(platform::MessageBoxScript::Records()[0].text.find("总的止损止盈数量将超过持仓数量"), std::string::npos);
    EXPECT_EQ(d.Label11->Caption(), "止损：5，止盈：0，持仓：5");
    EXPECT_EQ(d.XPListView1->Items()->Count(), 2);
    EXPECT_EQ(d.XPPriceEdit1->Text(), "");
    EXPECT_EQ(d.XPEdit1->Text(), "1");  // nothing left to cover: the least quantity
    driver_.Pump();
    driver_.SavePng(&d, Png("tradepanel_stop_dialog.png"));
    // The caption strip holds the title once, nothing else.
    const caption_check::CaptionInk caption = caption_check::ReadCaption(d.Handle());
    EXPECT_EQ(caption.titles, 1);
    EXPECT_GT(caption.inkInside, 20);
    EXPECT_EQ(caption.inkOutside, 0);
    // The list's header is painted flat: white with the 0xB99D7F rule at its bottom.
    HWND header = reinterpret_cast<HWND>(SendMessage(d.XPListView1->Handle(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    const platform::Surface *face = platform::WindowSurface(header);
    ASSERT_NE(face, nullptr);
    ASSERT_GT(face->height, 2);
    EXPECT_EQ(platform::ColorFromPixel(face->Pixel(20, face->height - 1)), static_cast<COLORREF>(0xB99D7F));
    EXPECT_EQ(platform::ColorFromPixel(face->Pixel(3, 2)), static_cast<COLORREF>(0xFFFFFF));
  });
  int total = 0;
  for (int q : Quantities(longCode_, '2')) total += q;
  EXPECT_EQ(total, 5);
  // Saved at once to the position's stop file.
  std::string file;
  EXPECT_TRUE(ReadWholeFile(StopFilePath(engine_->InvestorFolder(), Position(longCode_, '2')), &file));
  EXPECT_FALSE(file.empty());
}

// The quantity's arrows step it as the plain number "添加" reads, also past 999 (no
// thousands separator), and not past 32767.
TEST_F(StopDialogTest, TheQuantityArrowsGiveANumberThatIsAdded) {
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    auto arrow = [&](bool up) {
      driver_.Click(d.XPUpDown4, POINT{d.XPUpDown4->Width() / 2, up ? 3 : d.XPUpDown4->Height() - 4});
    };
    EXPECT_EQ(d.XPEdit1->Text(), "5");
    arrow(false);
    EXPECT_EQ(d.XPEdit1->Text(), "4");
    d.XPEdit1->SetText("999");
    arrow(true);
    EXPECT_EQ(d.XPEdit1->Text(), "1000");
    d.XPEdit1->SetText("32767");
    arrow(true);
    EXPECT_EQ(d.XPEdit1->Text(), "32767");
    // 3 by the arrows from the proposal, added with a stop-loss below the market.
    d.XPEdit1->SetText("5");
    arrow(false);
    arrow(false);
    d.XPPriceEdit1->SetText("2950");
    driver_.Click(d.XPButton3);
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    EXPECT_EQ(d.Label11->Caption(), "止损：3，止盈：0，持仓：5");
  });
  EXPECT_EQ(Quantities(longCode_, '2'), std::vector<int>{3});
}

TEST_F(StopDialogTest, RefusalsKeepTheDialogOpenAndAddNothing) {
  struct Case {
    const char *name;
    bool longSide;
    const char *stop, *trailing, *profit, *quantity;
    int answer;          // the adjustment question's answer (0: not asked)
    const char *text;    // the refusal, or null when added
    double trailingKept;
  };
  const Case cases[] = {
      {"long stop at last", true, "3000", "", "", "1", 0, "止损价必须低于该合约的最新价。  "},
      {"long profit below", true, "", "", "2990", "1", 0, "止盈价必须高于该合约的最新价。  "},
      {"short stop below", false, "2990", "", "", "1", 0, "止损价必须高于该合约的最新价。  "},
      {"short profit above", false, "", "", "3010", "1", 0, "止盈价必须低于该合约的最新价。  "},
      {"nothing set", true, "", "", "", "1", 0, "请正确设置止损或止盈价。  "},
      {"quantity 0", true, "2990", "", "", "0", 0, "数量应大于或等于 1。  "},
      {"quantity past 32 bits", true, "2990", "", "", "4294967297", 0, "数量应为 1 到 32767 之间的整数。  "},
      {"quantity past the range", true, "2990", "", "", "32768", 0, "数量应为 1 到 32767 之间的整数。  "},
      {"quantity not a whole number", true, "2990", "", "", "1.5", 0, "数量应大于或等于 1。  "},
      {"quantity negative", true, "2990", "", "", "-3", 0, "数量应大于或等于 1。  "},
      {"over the position, cancelled", false, "3010", "", "", "9", IDCANCEL, nullptr},
      {"profit only drops the trailing", false, "", "4", "2980", "1", 0, nullptr, 0},
      {"stop keeps the trailing", true, "2990", "4", "", "1", 0, nullptr, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = c.longSide ? longCode_ : shortCode_;
    const char direction = c.longSide ? '2' : '3';
    const size_t before = Quantities(code, direction).size();
    platform::MessageBoxScript::Clear();
    WithDialog(code, direction, [&](TSetStopOrderDlg &d) {
      d.XPPriceEdit1->SetText(c.stop);
      d.XPPriceEdit2->SetText(c.trailing);
      d.XPPriceEdit3->SetText(c.profit);
      d.XPEdit1->SetText(c.quantity);
      if (c.answer) platform::MessageBoxScript::QueueAnswer(c.answer);
      driver_.Click(d.XPButton3);
      EXPECT_EQ(d.ModalResult(), mrNone);
    });
    if (c.text || c.answer == IDCANCEL) {
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      if (c.text) EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.text);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "警告");
      EXPECT_EQ(Quantities(code, direction).size(), before);
      continue;
    }
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    ASSERT_EQ(Quantities(code, direction).size(), before + 1);
    const StopEntry *e = Position(code, direction).stopList->first;
    while (e->next) e = e->next;
    EXPECT_EQ(e->trailing, c.trailingKept);
  }
}

// After each box of "添加" the keys wait in the field the trader must change, its text
// selected, so the digits typed next replace it and no other field: the stop-loss for a
// missing, zero or refused stop, the take-profit it names, the quantity refused, and the
// quantity after Cancel on the adjustment question (the trader lowers it by hand).
TEST_F(StopDialogTest, AfterABoxTheTypedDigitsGoIntoTheFieldToChange) {
  enum Field { kStop, kProfit, kQuantity };
  struct Case {
    const char *name;
    const char *stop, *profit, *quantity;
    int answer;         // the adjustment question's answer (0: not asked)
    const char *box;    // the box's text (its start)
    Field field;        // where the keys are afterwards
    const char *typed;  // typed next ("" nothing)
    const char *added;  // the stop-loss 添加 then stores, or null when it is not pressed again
  };
  // The long position holds 5; the entries added here hold 4 before the question.
  const Case cases[] = {
      {"stop empty", "", "", "1", 0, "请正确设置止损或止盈价。  ", kStop, "2950", "2950"},
      {"stop 0", "0", "", "1", 0, "请正确设置止损或止盈价。  ", kStop, "2940", "2940"},
      {"stop at the last", "3000", "", "1", 0, "止损价必须低于该合约的最新价。  ", kStop, "2960", "2960"},
      {"profit below the last", "", "2990", "1", 0, "止盈价必须高于该合约的最新价。  ", kProfit, "", nullptr},
      {"quantity 99999", "2930", "", "99999", 0, "数量应为 1 到 32767 之间的整数。  ", kQuantity, "1", "2930"},
      {"quantity 0", "2925", "", "0", 0, "数量应大于或等于 1。  ", kQuantity, "1", nullptr},
      {"over the position, cancelled", "2920", "", "9", IDCANCEL, "添加此止损止盈单后，总的止损止盈数量将超过持仓数量。",
       kQuantity, "1", "2920"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    const size_t before = Quantities(longCode_, '2').size();
    WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
      d.XPPriceEdit1->SetText(c.stop);
      d.XPPriceEdit3->SetText(c.profit);
      d.XPEdit1->SetText(c.quantity);
      if (c.answer) platform::MessageBoxScript::QueueAnswer(c.answer);
      driver_.Click(d.XPButton3);
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text.rfind(c.box, 0), 0u)
          << platform::MessageBoxScript::Records()[0].text;
      EXPECT_EQ(Quantities(longCode_, '2').size(), before);
      const struct {
        TCustomEdit *edit;
        const char *text;
      } fields[] = {{d.XPPriceEdit1, c.stop}, {d.XPPriceEdit3, c.profit}, {d.XPEdit1, c.quantity}};
      TCustomEdit *field = fields[c.field].edit;
      EXPECT_EQ(GetFocus(), field->Handle()) << "focus on " << field->Name();
      EXPECT_EQ(field->SelStart(), 0);
      EXPECT_EQ(field->SelLength(), static_cast<int>(field->Text().size()));
      if (!*c.typed) return;
      driver_.TypeText(c.typed);
      for (const auto &f : fields) EXPECT_EQ(f.edit->Text(), f.edit == field ? c.typed : f.text) << f.edit->Name();
      if (c.answer) driver_.SavePng(&d, Png("tradepanel_stop_dialog_after_cancel.png"));
      if (!c.added) return;
      platform::MessageBoxScript::Clear();
      driver_.Click(d.XPButton3);
      EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
      ASSERT_EQ(Quantities(longCode_, '2').size(), before + 1);
      // The entry stored holds what was typed (the list is kept sorted by price).
      const StopEntry *e = Position(longCode_, '2').stopList->first;
      while (e && e->stopLoss != std::stod(c.added)) e = e->next;
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->quantity, c.field == kQuantity ? std::stoi(c.typed) : 1);
    });
  }
}

TEST_F(StopDialogTest, ModifyAndDeleteSelectedRows) {
  for (int q : {1, 2, 3, 4}) AddEntry(longCode_, '2', q, 0, 3000 + 10 * q);
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    // Nothing selected.
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.Click(d.XPButton5);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选中需要删除的止损止盈单。按住 Ctrl 键可进行多选。  ");
    // Rows 1 and 3 of four.
    ASSERT_EQ(d.XPListView1->Items()->Count(), 4);
    d.XPListView1->Items()->Item(0)->SetSelected(true);
    d.XPListView1->Items()->Item(2)->SetSelected(true);
    driver_.Click(d.XPButton5);
    EXPECT_EQ(Quantities(longCode_, '2'), (std::vector<int>{2, 4}));
    ASSERT_EQ(d.XPListView1->Items()->Count(), 2);
    // 修改: the entry leaves the list and fills the form.
    d.XPListView1->Items()->Item(1)->SetSelected(true);
    d.XPComboBox1->SetItemIndex(1);
    driver_.Click(d.XPButton4);
    EXPECT_EQ(Quantities(longCode_, '2'), (std::vector<int>{2}));
    EXPECT_EQ(d.XPEdit1->Text(), "4");
    EXPECT_EQ(d.XPPriceEdit1->Text(), "");
    EXPECT_EQ(d.XPPriceEdit3->Text(), "3040.00");
    EXPECT_EQ(d.XPComboBox1->ItemIndex(), 0);
  });
  // Closed without "添加": the entry is gone, also from the file.
  FreeStopLists(PositionList());
  ASSERT_EQ(LoadStopOrders(PositionList(), engine_->InvestorFolder(), 20110307), 0);
  EXPECT_EQ(Quantities(longCode_, '2'), (std::vector<int>{2}));
}

// 修改 and 删除 with no row chosen: the box asks for one, and the keys go to the list where
// it is chosen, not back to the button.
TEST_F(StopDialogTest, WithoutARowModifyAndDeleteGiveTheKeysToTheList) {
  AddEntry(longCode_, '2', 1, 2950);
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    ASSERT_EQ(d.XPListView1->Items()->Count(), 1);
    const struct {
      TXPButton *button;
      const char *text;
    } cases[] = {
        {d.XPButton4, "请先选中需要修改的止损止盈单。  "},
        {d.XPButton5, "请先选中需要删除的止损止盈单。按住 Ctrl 键可进行多选。  "},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.text);
      d.XPListView1->ClearSelection();
      platform::MessageBoxScript::Clear();
      driver_.Click(c.button);
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.text);
      EXPECT_EQ(driver_.FocusedControl(), d.XPListView1);
    }
    EXPECT_EQ(Quantities(longCode_, '2'), (std::vector<int>{1}));
  });
}

TEST_F(StopDialogTest, PriceStepsFollowTheTick) {
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    ASSERT_GT(d.TickSize, 0);
    const double tick = d.TickSize;
    d.XPPriceEdit1->SetText("");
    bool allow = true;
    d.XPUpDown1ChangingEx(d.XPUpDown1, allow, 0, updDown);
    EXPECT_FALSE(allow);
    EXPECT_NEAR(std::strtod(d.XPPriceEdit1->Text().c_str(), nullptr), -tick, 1e-6);
    d.XPPriceEdit3->SetText("3000");
    d.XPUpDown3ChangingEx(d.XPUpDown3, allow, 0, updUp);
    EXPECT_NEAR(std::strtod(d.XPPriceEdit3->Text().c_str(), nullptr), 3000 + tick, 1e-6);
    // Without a tradable entry the steps do nothing.
    d.TickSize = 0;
    d.XPUpDown3ChangingEx(d.XPUpDown3, allow, 0, updUp);
    EXPECT_NEAR(std::strtod(d.XPPriceEdit3->Text().c_str(), nullptr), 3000 + tick, 1e-6);
  });
}

TEST_F(StopDialogTest, FillsAndRefreshesWhileOpen) {
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    EXPECT_EQ(d.XPListView1->Items()->Count(), 0);
    // Entries added behind the dialog's back show only when it is refreshed.
    AddEntry(longCode_, '2', 1, 2950);
    AddEntry(shortCode_, '3', 1, 3050);
    d.RefreshIfShowing(&Position(shortCode_, '3'));
    EXPECT_EQ(d.XPListView1->Items()->Count(), 0);
    d.RefreshIfShowing(&Position(longCode_, '2'));
    EXPECT_EQ(d.XPListView1->Items()->Count(), 1);

    // A fill on the short position (bought back) leaves the dialog as it is.
    AddEntry(longCode_, '2', 1, 2960);
    peer_.ClearRequestLog();
    ASSERT_TRUE(TradeGate.OrderInsert());
    // openClose 0 open, 1 close; speculation 1.
    const auto fill = [&](const std::string &code, bool buy, int openClose) {
      const int trades = engine_->Arrays().trades.GetSize();
      char error[1024] = "test";
      ASSERT_EQ(TradeGate.OrderInsert()(code.c_str(), "DCE", 3000, 1, buy ? 1 : 0, openClose, 1, nullptr, error), 0);
      ASSERT_TRUE(PumpUntil([&] { return engine_->Arrays().trades.GetSize() > trades; }));
      driver_.Pump();
    };
    fill(shortCode_, true, 1);
    EXPECT_EQ(d.XPListView1->Items()->Count(), 1);
    EXPECT_EQ(d.Label11->Caption(), "止损：1，止盈：0，持仓：5");
    // A fill on its own position refreshes it (the new entry and the larger size).
    fill(longCode_, true, 0);
    EXPECT_EQ(d.XPListView1->Items()->Count(), 2);
    EXPECT_EQ(d.Label11->Caption(), "止损：2，止盈：0，持仓：6");

    // A position refresh rebuilds the list under the dialog: it finds its own position
    // again, and "添加" goes to it and to no other.
    ASSERT_EQ(SaveStopOrders(PositionList(), -1, false, engine_->InvestorFolder()), 0);
    const unsigned generation = PositionListGeneration();
    platform::MessageBoxScript::Clear();
    panel_->Lists()->XPButton4Click(panel_->Lists()->XPButton4);
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    ASSERT_TRUE(PumpUntil([&] {
      return PositionListGeneration() != generation && panel_->RefreshMark() == 0 && Record(longCode_, '2') >= 0 &&
             Record(shortCode_, '3') >= 0;
    }));
    driver_.Pump();
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(d.XPListView1->Items()->Count(), 2);
    const std::vector<int> shortBefore = Quantities(shortCode_, '3');
    d.XPPriceEdit1->SetText("2900");
    d.XPEdit1->SetText("1");
    driver_.Click(d.XPButton3);
    EXPECT_EQ(Quantities(longCode_, '2').size(), 3u);
    EXPECT_EQ(Quantities(shortCode_, '3'), shortBefore);
  });
}

TEST_F(StopDialogTest, FailedSaveIsSaidInABox) {
  // A file where the stop folder should be: the stop file cannot be written.
  const std::string folder = engine_->InvestorFolder();
  ASSERT_FALSE(folder.empty());
  std::string native = folder.substr(3);  // "..\" off: relative to the sandbox
  for (char &c : native) c = c == '\\' ? '/' : c;
  ASSERT_EQ(system(("mkdir -p '" + Native(native) + "' && rm -rf '" + Native(native) + "stoporder'").c_str()), 0);
  WriteNative(native + "stoporder", "x");
  WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
    d.XPPriceEdit1->SetText("2990");
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.Click(d.XPButton3);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "错误");
    EXPECT_EQ(panel_->Label14->Caption(), TTradingEngine::kStopSaveFailedText);
  });
}

}  // namespace

namespace {

TEST_F(StopDialogTest, HelpLinkOpensTheHelpSiteOrSaysItCannot) {
  const FrameServices saved = GetFrameServices();
  struct Case {
    const char *site;  // [UI] HelpSite, null: not set
    bool opens;
    const char *url;
    const char *box;
  };
  const Case cases[] = {
      {nullptr, true, "https://www.norvon.com/helponline/rqdstrader.htm#stoporder", nullptr},
      {"https://help.example.com/", true, "https://help.example.com/helponline/rqdstrader.htm#stoporder", nullptr},
      {"https://help.example.com", false, "https://help.example.com/helponline/rqdstrader.htm#stoporder",
       "无法启动浏览器。  "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    WritePrivateProfileString("UI", "HelpSite", c.site, "..\\cfg\\Consign.ini");
    platform::FlushProfileCache();
    std::vector<std::string> opened;
    FrameServices services = saved;
    services.openUrl = [&](const std::string &url) {
      opened.push_back(url);
      return c.opens;
    };
    SetFrameServices(services);
    platform::MessageBoxScript::Clear();
    WithDialog(longCode_, '2', [&](TSetStopOrderDlg &d) {
      if (c.box) platform::MessageBoxScript::QueueAnswer(IDOK);
      driver_.Click(d.Label9);
    });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], c.url);
    if (c.box) {
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.box);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "错误");
    } else {
      EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    }
  }
  SetFrameServices(saved);
}

}  // namespace
