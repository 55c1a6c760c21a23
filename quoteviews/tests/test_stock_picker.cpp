// The second-instrument dialog (TSelStockDlg): what its market and block list holds and
// selects, the members listed and chosen, its three layouts, and the keyboard wizard's and
// the alert list's use of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/TXPRadioButton.h"
#include "datacore/tests/BlockTestSupport.h"
#include "forms/FormsDriver.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TSelStockDlg.h"
#include "quoteviews/tests/QuoteFormsSupport.h"
#include "quoteviews/tests/QuoteViewsFrame.h"

namespace {

// Drives the dialog with real mouse input over a known set of blocks: the installed markets, one
// preset block, a user block of five members and a user block with none. Open shows a dialog
// without a modal loop, so a test can inspect its controls directly. Where the dialog runs
// modally, the test queues its answer with AnswerNextModal first, because the showing call returns
// only after the dialog has ended. Expected values come from the dialog's own Blocks(), whose
// order matches the rows of the list. A test deletes each dialog it creates itself, before
// TearDown destroys the frame.
class StockPickerTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    ui_.SetUp();
    frame_ = std::make_unique<QuoteViewsFrame>();
    Install(10);
    WriteBlockFile(PresetBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[预设一]\r\nI1=DCE m2405\r\n");
    // The length is bounded by the field size, so a folder name that fills the field without a
    // terminator is still copied correctly.
    const std::string folder(Record(0).folder, strnlen(Record(0).folder, sizeof Record(0).folder));
    std::string user = "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\n";
    // Entries I1 to I5 take codes 2 to 6 of market 0: five members, one more than a grid row of
    // four holds.
    for (int i = 0; i < 5; ++i) user += "I" + std::to_string(i + 1) + "=" + folder + " " + Code(0, i + 2) + "\r\n";
    WriteBlockFile(UserBlockFile(), user + "\r\n[空板块]\r\n");
    // Building comes last because the blocks are made from the two files written above.
    BuildBlocks();
  }
  // Takes things down in the reverse order of SetUp; pending messages are pumped first, while the
  // frame they may concern still exists.
  void TearDown() override {
    driver_.Pump();
    frame_.reset();
    ui_.TearDown();
    BlockTest::TearDown();
  }

  // The caller owns the returned dialog and must delete it. Pumping after Show lets queued
  // messages run before the test looks at the controls.
  TSelStockDlg *Open(int layout, int first) {
    auto *d = new TSelStockDlg(Application, layout, first);
    d->Show();
    driver_.Pump();
    return d;
  }
  static std::vector<std::string> Entries(TSelStockDlg *d) {
    std::vector<std::string> out;
    for (int i = 0; i < d->ListBox1->Items()->Count(); ++i) out.push_back(d->ListBox1->Items()->Strings(i));
    return out;
  }
  // Gives the row of the first entry whose whole text equals the name, or -1 when there is none.
  static int Entry(TSelStockDlg *d, const char *name) {
    const std::vector<std::string> e = Entries(d);
    for (size_t i = 0; i < e.size(); ++i)
      if (e[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Clicks 10 pixels in from the left at half height, so the selection changes through the
  // dialog's own click handling and not by setting an index.
  void ClickEntry(TSelStockDlg *d, int entry) {
    const RECT r = d->ListBox1->ItemRect(entry);
    driver_.Click(d->ListBox1, POINT{r.left + 10, (r.top + r.bottom) / 2});
  }
  void ClickCell(TSelStockDlg *d, int col, int row) {
    const RECT r = d->StringGrid1->CellRect(col, row);
    driver_.Click(d->StringGrid1, POINT{r.left + 10, (r.top + r.bottom) / 2});
  }
  static STKPTR Stk(int market, int index) { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  // An instrument without a name entry gives an empty string.
  static std::string NameOf(const STKPTR &s) {
    const STKNAME *e = TDataIO::GetNameEntry(s.Packed());
    return e == nullptr ? "" : std::string(e->name, strnlen(e->name, sizeof e->name));
  }

  QuoteFormsState ui_;
  // Bound to a member of ui_, which is therefore declared first.
  forms::FormsDriver &driver_ = ui_.driver;
  std::unique_ptr<QuoteViewsFrame> frame_;
};

TEST_F(StockPickerTest, ListsMarketsThenPresetThenUserBlocksAndSelectsTheFirstEntryGiven) {
  TSelStockDlg *d = Open(kStockPickerPlain, 0);
  const std::vector<std::string> entries = Entries(d);
  const int markets = TDataIO::marketCount;
  // One preset and two user blocks follow the markets. The check is fatal because the lines below
  // index up to markets + 2.
  ASSERT_EQ(static_cast<int>(entries.size()), markets + 3);
  for (int m = 0; m < markets; ++m) EXPECT_EQ(d->Blocks()[m]->kind, BLOCK_MARKET) << m;
  EXPECT_EQ(entries[markets], "预设一");
  EXPECT_EQ(entries[markets + 1], "自选一");
  EXPECT_EQ(entries[markets + 2], "空板块");
  delete d;

  // A start entry outside 0 to count - 1 falls back to entry 0: both -1 and count itself do. The
  // last valid start, count - 1, is the empty block, so that case takes the else branch below,
  // where nothing is chosen.
  const int count = markets + 3;
  struct Case {
    int first;
    int selected;
  } cases[] = {{-3, 0}, {-1, 0}, {count, 0}, {count + 7, 0}, {3, 3}, {count - 1, count - 1}};
  for (const Case &c : cases) {
    d = Open(kStockPickerPlain, c.first);
    EXPECT_EQ(d->ListBox1->ItemIndex(), c.selected) << c.first;
    const BLOCKINFO *b = d->Blocks()[static_cast<size_t>(c.selected)];
    if (b->count > 0) {
      EXPECT_TRUE(d->chosen.SameAs(b->members[0].stk)) << c.first;
      EXPECT_EQ(d->StringGrid1->Cells(0, 0), NameOf(b->members[0].stk));
    } else {
      EXPECT_TRUE(d->chosen.IsEmpty()) << c.first;
    }
    delete d;
  }
}

TEST_F(StockPickerTest, MembersFillFourColumnsAndAClickChoosesOnlyAMember) {
  TSelStockDlg *d = Open(kStockPickerPlain, 0);
  const int user = Entry(d, "自选一");
  ClickEntry(d, user);
  const BLOCKINFO *b = d->Blocks()[static_cast<size_t>(user)];
  ASSERT_EQ(b->count, 5);
  EXPECT_EQ(d->StringGrid1->RowCount(), 2);
  // Member i sits at column i % 4, row i / 4, so member 4 starts the second row.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d->StringGrid1->Cells(i % 4, i / 4), NameOf(b->members[i].stk)) << i;
  EXPECT_TRUE(d->chosen.SameAs(b->members[0].stk));

  // Cell (0, 1) is member 1 * 4 + 0 = 4, the last one, and cell (2, 0) is member 2. Cell (3, 1)
  // would be member 7 of 5, so the click on it must leave member 2 chosen.
  ClickCell(d, 0, 1);
  EXPECT_TRUE(d->chosen.SameAs(b->members[4].stk));
  ClickCell(d, 2, 0);
  EXPECT_TRUE(d->chosen.SameAs(b->members[2].stk));
  // The empty cells after the last member choose nothing.
  ClickCell(d, 3, 1);
  EXPECT_TRUE(d->chosen.SameAs(b->members[2].stk));
  ui_.Save(d, "stock_picker_plain.png");

  // A block without members leaves the list empty and no instrument chosen.
  ClickEntry(d, Entry(d, "空板块"));
  EXPECT_TRUE(d->chosen.IsEmpty());
  EXPECT_EQ(d->StringGrid1->Cells(0, 0), "");
  // With no members even the first cell lies past the end.
  ClickCell(d, 0, 0);
  EXPECT_TRUE(d->chosen.IsEmpty());
  delete d;
}

TEST_F(StockPickerTest, LayoutsShowTheirPanelsAndTheDialogEndsFortyPixelsBelowTheButtons) {
  struct Case {
    int layout;
    bool axis, data, type;
    const char *png;
  } cases[] = {{kStockPickerPlain, false, false, false, nullptr},
               {kStockPickerAxis, true, false, false, "stock_picker_axis.png"},
               {kStockPickerSpread, false, true, true, "stock_picker_spread.png"},
               {7, false, false, false, nullptr}};
  // Layout 7 is none of the named ones and must look like the plain layout.
  for (const Case &c : cases) {
    TSelStockDlg *d = Open(c.layout, 0);
    EXPECT_EQ(d->Panel1->Visible(), c.axis) << c.layout;
    EXPECT_EQ(d->Panel2->Visible(), c.data) << c.layout;
    EXPECT_EQ(d->Panel3->Visible(), c.type) << c.layout;
    // The bottom edge of the lowest visible control; the label, the buttons and the dialog height
    // all follow from it.
    int lowest = d->ListBox1->Top() + d->ListBox1->Height();
    int gap = 14;
    if (c.layout == kStockPickerAxis) lowest = d->Panel1->Top() + d->Panel1->Height();
    if (c.layout == kStockPickerSpread) {
      // The axis panel is hidden in this layout, so the data panel takes its place and the type
      // panel goes 5 pixels below that.
      EXPECT_EQ(d->Panel2->Top(), d->Panel1->Top());
      EXPECT_EQ(d->Panel3->Top(), d->Panel2->Top() + d->Panel2->Height() + 5);
      lowest = d->Panel3->Top() + d->Panel3->Height();
      gap = 16;
    }
    EXPECT_EQ(d->Label1->Top(), lowest + gap) << c.layout;
    EXPECT_EQ(d->Button1->Top(), d->Label1->Top() - 4);
    EXPECT_EQ(d->Button2->Top(), d->Button1->Top());
    // In the plain layout this comes to the list's bottom + 14 - 4 + the button height + 40.
    EXPECT_EQ(d->Height(), d->Button1->Top() + d->Button1->Height() + 40) << c.layout;
    // Defaults: relative axis, close, difference.
    EXPECT_EQ(d->AxisChoice(), 1);
    EXPECT_EQ(d->DataItemChoice(), 3);
    EXPECT_EQ(d->SpreadKind(), 0);
    if (c.png != nullptr) {
      EXPECT_TRUE(driver_.FindText(d, "提示: 可以使用智能键盘"));
      ui_.Save(d, c.png);
    }
    if (c.layout == kStockPickerSpread) {
      // The two groups must not disturb each other: after both clicks the data item has gone from
      // 3 to 1 and the spread kind from 0 to 2.
      driver_.Click(d->RadioButton[3]);
      driver_.Click(d->RadioButton[8]);
      EXPECT_EQ(d->DataItemChoice(), 1);
      EXPECT_EQ(d->SpreadKind(), 2);
    }
    delete d;
  }
}

TEST_F(StockPickerTest, OkDoubleClickAndTheKeyboardWizardCloseTheShownChooser) {
  // The keyboard wizard's instrument while the chooser is up: taken, OK.
  EXPECT_FALSE(HandToStockPicker(Stk(1, 2)));
  auto *d = new TSelStockDlg(Application, kStockPickerAxis, 0);
  // No button is pressed here; handing over the instrument must by itself end the dialog with OK.
  driver_.AnswerNextModal([&] {
    EXPECT_EQ(ActiveStockPicker, d);
    EXPECT_TRUE(HandToStockPicker(Stk(1, 2)));
  });
  EXPECT_TRUE(ShowStockPicker(d));
  EXPECT_EQ(ActiveStockPicker, nullptr);
  EXPECT_TRUE(d->chosen.SameAs(Stk(1, 2)));

  // A double click on a member.
  driver_.AnswerNextModal([&] {
    ClickEntry(d, 1);
    const RECT r = d->StringGrid1->CellRect(1, 0);
    driver_.DoubleClick(d->StringGrid1, POINT{r.left + 10, (r.top + r.bottom) / 2});
  });
  // The same dialog object is shown again, so ending a modal run must not destroy it.
  EXPECT_TRUE(ShowStockPicker(d));
  EXPECT_TRUE(d->chosen.SameAs(d->Blocks()[1]->members[1].stk));

  // Cancel, and OK on a block without members, give no instrument.
  driver_.AnswerNextModal([&] { driver_.Click(d->Button2); });
  EXPECT_FALSE(ShowStockPicker(d));
  driver_.AnswerNextModal([&] {
    ClickEntry(d, Entry(d, "空板块"));
    driver_.Click(d->Button1);
  });
  // A true result needs both OK and a chosen instrument.
  EXPECT_FALSE(ShowStockPicker(d));
  delete d;

  // The alert list's chooser opens on entry 3.
  STKPTR chosen;
  driver_.AnswerNextModal([&] {
    ASSERT_NE(ActiveStockPicker, nullptr);
    EXPECT_EQ(ActiveStockPicker->ListBox1->ItemIndex(), 3);
    EXPECT_FALSE(ActiveStockPicker->Panel1->Visible());
    driver_.Click(ActiveStockPicker->Button1);
  });
  EXPECT_TRUE(ChooseAlertInstrument(&chosen));
  // OK without a click keeps the first member of the selected entry. Markets lead the list, so row
  // 3 is also market ordinal 3.
  EXPECT_TRUE(chosen.SameAs(TBlockGroup::FindBlockByOrdinal(BLOCK_MARKET, 3)->members[0].stk));
}

TEST_F(StockPickerTest, TheAlertListOfTheFramesFactoryChoosesInTheDialog) {
  FrameServices services;
  AddAlertWindowServices(services);
  std::unique_ptr<IAlertWindows> windows = services.alertWindows(*frame_);
  ASSERT_NE(windows, nullptr);
  windows->ShowAlertSettings();
  ASSERT_NE(Alartfm, nullptr);
  // The windows made by the factory must have filled in this callback, which is called directly
  // below.
  ASSERT_TRUE(Alartfm->ChooseInstrument);
  // "添加" without an alert engine adds nothing; the chooser itself is the dialog.
  driver_.AnswerNextModal([&] {
    ASSERT_NE(ActiveStockPicker, nullptr);
    EXPECT_EQ(ActiveStockPicker->ListBox1->ItemIndex(), 3);
    // Above the alert list, which stays on top: a click reaches it.
    driver_.Click(ActiveStockPicker->Button2);
  });
  STKPTR chosen;
  EXPECT_FALSE(Alartfm->ChooseInstrument(&chosen));
  // Closes the alert windows while the frame they were made for still exists.
  windows->CloseAll();
}

}  // namespace
