// The column-width dialog: the widths edited in place, kept across a tab switch, typed
// beyond the arrows' range, restored from the program-wide file, written to the investor's
// Tradecol.ini and applied to the lists at once and at the next session set-up.
#include <gtest/gtest.h>

#include "tradepanel/ColumnWidths.h"
#include "tradepanel/TOptionDlg.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/TSetPositionColDlg.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;
using namespace tradepanel;

namespace {

class ColumnDialogTest : public PanelTest {
 protected:
  TSetPositionColDlg *Open(const std::string &investorFile) {
    TCustomListView *const lists[3] = {panel_->XPListView1, panel_->XPListView2, panel_->XPListView3};
    dialog_.reset(new TSetPositionColDlg(Application, lists, investorFile));
    dialog_->Show();
    driver_.Pump();
    return dialog_.get();
  }
  // Opens the width field over the row's "宽度" cell with a click.
  void ClickWidth(TSetPositionColDlg *d, int row) {
    TListItem *item = d->XPListView1->Items()->Item(row);
    const RECT r = item->DisplayRect(drBounds);
    driver_.Click(d->XPListView1, POINT{r.left + 80 + 30, (r.top + r.bottom) / 2});
  }
  void ClickTab(TSetPositionColDlg *d, int tab) {
    const RECT r = d->XPTabControl1->TabRect(tab);
    driver_.Click(d->XPTabControl1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  std::string Cell(TSetPositionColDlg *d, int row) { return d->XPListView1->Items()->Item(row)->SubItems()->Strings(0); }

  void TearDown() override {
    dialog_.reset();
    PanelTest::TearDown();
  }
  std::unique_ptr<TSetPositionColDlg> dialog_;
};

TEST_F(ColumnDialogTest, TabsEditInPlaceAndKeepATypedWidth) {
  TSetPositionColDlg *d = Open("");
  ASSERT_EQ(d->XPListView1->Items()->Count(), kOrderColumnCount);
  EXPECT_EQ(d->XPListView1->Items()->Item(10)->Caption(), "委托号");
  EXPECT_EQ(Cell(d, 10), "108");
  EXPECT_FALSE(d->XPEdit1->Visible());
  ClickWidth(d, 10);
  ASSERT_TRUE(d->XPEdit1->Visible());
  EXPECT_TRUE(d->XPUpDown1->Visible());
  EXPECT_EQ(d->XPEdit1->Text(), "108");
  const RECT cell = d->XPListView1->Items()->Item(10)->DisplayRect(drBounds);
  EXPECT_EQ(d->XPEdit1->Left(), cell.left + 80 + 5);
  EXPECT_EQ(d->XPEdit1->Top(), cell.top);
  EXPECT_EQ(d->XPUpDown1->Left() + d->XPUpDown1->Width(), cell.left + 80 + 120);
  driver_.Pump();
  driver_.SavePng(d, Png("tradepanel_columns_dialog.png"));
  // 800 typed: kept as typed (the arrows stop at 500).
  d->XPEdit1->SetText("800");
  ClickTab(d, 2);
  EXPECT_EQ(d->XPTabControl1->TabIndex(), 2);
  EXPECT_FALSE(d->XPEdit1->Visible());
  EXPECT_EQ(d->Width(0, 10), 800);
  ASSERT_EQ(d->XPListView1->Items()->Count(), kPositionColumnCount);
  EXPECT_EQ(d->XPListView1->Items()->Item(6)->Caption(), "持仓均价");
  EXPECT_EQ(Cell(d, 6), "0");
  ClickTab(d, 0);
  EXPECT_EQ(Cell(d, 10), "800");
  // A click outside the width column closes the field without taking anything.
  ClickWidth(d, 1);
  ASSERT_TRUE(d->XPEdit1->Visible());
  const RECT r = d->XPListView1->Items()->Item(1)->DisplayRect(drBounds);
  driver_.Click(d->XPListView1, POINT{r.left + 20, (r.top + r.bottom) / 2});
  EXPECT_FALSE(d->XPEdit1->Visible());
  EXPECT_EQ(d->Width(0, 1), 60);
}

TEST_F(ColumnDialogTest, RestoreDefaultsFromTheSharedFileOrItsOwnTable) {
  TSetPositionColDlg *d = Open("");
  // No program-wide file: the shared defaults, 46 for 委手 and 成手.
  driver_.Click(d->XPButton3);
  EXPECT_EQ(d->Width(0, 5), 46);
  EXPECT_EQ(d->Width(0, 6), 46);
  EXPECT_EQ(Cell(d, 5), "46");
  // With one: its values, missing keys from the table.
  WriteNative("CFG/Tradecol.ini", "[order]\r\nov=50\r\n[position]\r\nas=0\r\n");
  platform::FlushProfileCache();
  driver_.Click(d->XPButton3);
  EXPECT_EQ(d->Width(0, 5), 50);
  EXPECT_EQ(d->Width(0, 6), 46);
  EXPECT_EQ(d->Width(2, 9), 0);
  // Nothing reaches the lists before "确定".
  EXPECT_EQ(panel_->XPListView1->Columns()->Items(5)->Width(), 46);
  EXPECT_EQ(panel_->XPListView3->Columns()->Items(9)->Width(), 72);
}

TEST_F(ColumnDialogTest, OkWritesAndAppliesAndTheNextSetUpReadsThem) {
  ASSERT_TRUE(ShowAndLogIn());
  // Opened as the parameter dialog's "设置" opens it.
  bool columnsShown = false;
  driver_.AnswerNextModal([&] {
    auto *options = dynamic_cast<TOptionDlg *>(driver_.ActiveForm());
    ASSERT_NE(options, nullptr);
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TSetPositionColDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      columnsShown = true;
      ClickWidth(d, 10);
      d->XPEdit1->SetText("0");
      driver_.Click(d->XPButton1);
    });
    driver_.Click(options->XPButtonSetcol);
    driver_.Click(options->XPButton2);
  });
  panel_->OpenOptionDialog(0);
  ASSERT_TRUE(columnsShown);
  EXPECT_EQ(panel_->XPListView1->Columns()->Items(kOrderNumber)->Width(), 0);
  const std::string file = panel_->InvestorFile("Tradecol.ini");
  platform::FlushProfileCache();
  EXPECT_EQ(GetPrivateProfileInt("order", "on", -1, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("position", "p3", -1, file.c_str()), 116u);
  EXPECT_EQ(GetPrivateProfileInt("trade", "tt", -1, file.c_str()), 78u);
  // Hidden again after the next set-up; keys missing from the investor's file give 42.
  WritePrivateProfileString("order", "ov", nullptr, file.c_str());
  panel_->XPListView1->Columns()->Items(kOrderNumber)->SetWidth(108);
  panel_->SetupTradeSession(1);
  EXPECT_EQ(panel_->XPListView1->Columns()->Items(kOrderNumber)->Width(), 0);
  EXPECT_EQ(panel_->XPListView1->Columns()->Items(5)->Width(), 42);
}

}  // namespace
