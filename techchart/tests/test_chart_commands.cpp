// The technical chart's remaining commands: the view-properties dialog and what its OK
// changes, upside-down coordinates, the context menu's choice, the indicator of a menu
// item, the hot-key captions and the frame's commands that reach the active chart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "platform/Menu.h"
#include "platform/Profile.h"
#include "quoteviews/HotKeyText.h"
#include "techchart/ChartViewOptions.h"
#include "techchart/TQuoteOptionDlg.h"
#include "techchart/tests/TechFormTestSupport.h"

namespace {

// Drives the chart's commands the way its menus and the frame do, then reads the outcome from the
// chart's attributes, the ini files, the drawn texts, the frame trace or the recorded messages. A
// modal dialog holds up the command that opens it, so each test queues its answer first; the
// queued lambda works the controls, closes the dialog, and only then does the command return and
// the test check the result. Attributes and the data object are prepared before the dialog or
// chart that reads them opens, and loops over cases close the page so that no case inherits a
// chart.
class ChartCommandsTest : public TechFormTest {
 protected:
  void SetUp() override {
    TechFormTest::SetUp();
    SetChartOptionsDialog(&ShowChartViewOptions);
  }
  // Undoes SetUp in reverse: the dialog hook is cleared while the base fixture is still whole,
  // then the base closes the page and drops the chart data.
  void TearDown() override {
    SetChartOptionsDialog(nullptr);
    TechFormTest::TearDown();
  }

  // Opens the chart's properties and runs `inDialog` on the dialog while it is shown.
  void Properties(TTechForm *chart, const std::function<void(TQuoteOptionDlg *)> &inDialog) {
    // Queued before the click, because the click does not return until the dialog closes.
    // `inDialog` therefore has to press OK or Cancel itself. An ASSERT that fails inside the
    // lambda leaves only the lambda, not the calling test, so code after Properties still runs.
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      inDialog(dialog);
    });
    chart->NPropertyClick(chart->NProperty);
    driver_.Pump();
  }
  // Widens the bytes to int so that the list compares with a plain vector<int> and a failure
  // prints numbers rather than characters. `n` must not exceed the array behind `bytes`.
  static std::vector<int> Codes(const BYTE *bytes, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(bytes[i]);
    return out;
  }
  // Numeric value labels of the main pane in the left and in the right axis column.
  std::pair<int, int> AxisLabels(TTechForm *chart) {
    const RECT &c = chart->chart.ChartRect;
    const RECT &pane = chart->chart.PaneRects[0];
    int left = 0, right = 0;
    // Labels are recognised by form and place alone. Text with anything but digits and dots is
    // dropped, so "VOL" or "-12" does not count; so is text in the top 17 pixels of the pane,
    // below the pane, or right of the chart rectangle.
    for (const platform::DrawnText &t : driver_.DrawnTexts(chart)) {
      if (t.text.empty() || t.text.find_first_not_of("0123456789.") != std::string::npos) continue;
      if (t.rect.top < pane.top + 17 || t.rect.bottom > pane.bottom || t.rect.right > c.right) continue;
      // The comparisons add 0 or 1. A number counts for a side only if it lies wholly inside that
      // column, so one drawn in the middle of the plot adds to neither.
      right += t.rect.left >= c.right - chart->chart.AxisWidth;
      left += t.rect.right <= c.left + chart->chart.AxisWidth;
    }
    return {left, right};
  }
  static std::string DefUi(const char *key) {
    char path[600], value[64];
    UserFilePath(path, sizeof path, "defui.ini");
    platform::FlushProfileCache();
    GetPrivateProfileString("UI", key, "<none>", value, sizeof value, path);
    return value;
  }
};

// The dialog lists all 26 fields, the stored codes first in their stored order and ticked. OK
// writes the ticked codes back from the front and fills the rest with zeros: {1, 8, 10} with 8
// unticked becomes 1, 10 and 24 zeros.
TEST_F(ChartCommandsTest, FieldListTickedFirstAndStoredZeroFilled) {
  struct Case {
    std::vector<BYTE> stored;
    std::vector<int> ticked;
    int untick;  // code unticked in the dialog, 0 none
    std::vector<int> after;
  } cases[] = {
      {{1, 8, 10}, {1, 8, 10}, 8, {1, 10}},
      {{1, 99, 8}, {1, 8}, 0, {1, 8}},  // a code the table does not know (a damaged page) is left out
  };
  for (const Case &c : cases) {
    ClosePage();
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    // Clears codes the new view may have by default; otherwise they would stay behind the short
    // stored list and appear as further ticked rows.
    std::memset(chart->attributes.detail, 0, sizeof chart->attributes.detail);
    std::copy(c.stored.begin(), c.stored.end(), chart->attributes.detail);
    FrameTrace().clear();
    Properties(chart, [&](TQuoteOptionDlg *d) {
      ASSERT_EQ(d->XPCheckListBox1->Items()->Count(), 26);
      for (int i = 0; i < 26; ++i) {
        const bool ticked = i < static_cast<int>(c.ticked.size());
        EXPECT_EQ(d->XPCheckListBox1->Checked(i), ticked) << i;
        if (ticked) EXPECT_EQ(d->DetailCode(i), c.ticked[i]);
        // Unticking inside the loop is harmless to the checks: the tick of row i has been verified
        // just above, and the later rows are not touched.
        if (d->DetailCode(i) == c.untick) d->XPCheckListBox1->SetChecked(i, false);
      }
      // Only the chart page, without the defaults of new views.
      EXPECT_FALSE(d->XPListBox1->Visible());
      EXPECT_FALSE(d->GroupBox1->Visible());
      EXPECT_FALSE(d->XPEdit1->Visible());
      EXPECT_FALSE(d->XPComboBox2->Visible());
      EXPECT_EQ(d->XPButton1->Left(), d->Panel1->Left() + 286);
      if (c.untick != 0) driver_.SavePng(d, pngFolder_ + "/techchart_properties.png");
      driver_.Click(d->XPButton1);
    });
    std::vector<int> expected = c.after;
    expected.resize(26, 0);
    EXPECT_EQ(Codes(chart->attributes.detail, 26), expected);
    EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"ModalDialogOpen 1", "ModalDialogOpen 0"}));
    // The page keeps the list with the view.
    page_->SaveViewState(chart);
    ASSERT_NE(chart->viewData, nullptr);
    EXPECT_EQ(Codes(chart->viewData->detail, 26), expected);
  }
}

// "属性(&O)" of the chart hides only what a single chart does not set: every other control
// is there, among them "将以上设置保存为默认参数", "恢复为初始值" and "颜色和字体", clear of
// 确定 and 取消. With the box ticked, 确定 makes the chart's choices the defaults of new views
// as well as the chart's own; without it the defaults stay.
TEST_F(ChartCommandsTest, PropertiesKeepTheDefaultsBoxAndItsArmOfOkWorks) {
  SetDefUi({{"Property", "4096"}, {"InfoVisible", "1"}, {"DetailItem", "1,2,3"}, {"TodayMinOnly", "0"}});
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  std::memset(chart->attributes.detail, 0, sizeof chart->attributes.detail);
  const BYTE stored[] = {1, 8, 10};
  std::copy(std::begin(stored), std::end(stored), chart->attributes.detail);
  // The order matters: the pass without the box must come first, while defui.ini still holds the
  // values set above. After the pass with the box, "4096" and "1,2,3" would be gone.
  for (bool asDefaults : {false, true}) {
    SCOPED_TRACE(asDefaults ? "as defaults" : "the chart only");
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      // Hidden: the page list, the trend group, the default period, the indicators, the bar
      // width, hollow bars and smoothing.
      for (TControl *c : std::initializer_list<TControl *>{d->XPListBox1, d->Panel2, d->GroupBox1, d->Label5,
                                                           d->XPComboBox1, d->Label3, d->Label4, d->XPEdit1,
                                                           d->XPEdit2, d->Label6, d->XPComboBox2, d->XPCheckBox10,
                                                           d->XPCheckBox11}) {
        EXPECT_FALSE(c->Visible()) << c->Name();
      }
      std::vector<TControl *> shown{d->XPCheckBox1, d->XPCheckBox2, d->XPCheckBox3, d->XPCheckBox4,
                                    d->XPCheckListBox1, d->XPButton3, d->XPButton4, d->GroupBox2,
                                    d->XPCheckBox7, d->XPCheckBox8, d->XPCheckBox9, d->XPCheckBox12,
                                    d->XPButton5, d->XPButton6, d->XPButton1, d->XPButton2};
      for (TControl *c : shown) EXPECT_TRUE(c->Visible()) << c->Name();
      std::vector<TControl *> row{d->XPCheckBox12, d->XPButton5, d->XPButton6, d->XPButton1, d->XPButton2};
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_LE(row[i]->Top() + row[i]->Height(), d->ClientHeight()) << row[i]->Name();
        EXPECT_LE(row[i]->Left() + row[i]->Width(), d->ClientWidth()) << row[i]->Name();
        EXPECT_GE(row[i]->Top(), d->Panel1->Top() + d->Panel1->Height()) << row[i]->Name();
        // Compares each pair of the five controls once, ten pairs in all. IntersectRect treats
        // right and bottom edges as exclusive, so controls that merely touch do not count as
        // overlapping.
        for (size_t k = i + 1; k < row.size(); ++k) {
          const RECT a{row[i]->Left(), row[i]->Top(), row[i]->Left() + row[i]->Width(),
                       row[i]->Top() + row[i]->Height()};
          const RECT b{row[k]->Left(), row[k]->Top(), row[k]->Left() + row[k]->Width(),
                       row[k]->Top() + row[k]->Height()};
          RECT overlap;
          EXPECT_FALSE(IntersectRect(&overlap, &a, &b)) << row[i]->Name() << " on " << row[k]->Name();
        }
      }
      driver_.Pump();
      EXPECT_TRUE(driver_.FindText(d, "将以上设置保存为默认参数").has_value());
      EXPECT_TRUE(driver_.FindText(d, "恢复为初始值").has_value());
      EXPECT_TRUE(driver_.FindText(d, "颜色和字体").has_value());
      if (asDefaults) driver_.SavePng(d, pngFolder_ + "/techchart_properties_defaults_box.png");
      // The choices: the info panel on the left, the axis on the right, the tick list
      // bottom-up, today's minutes only.
      d->XPCheckBox2->SetChecked(true);
      d->XPCheckBox9->SetChecked(true);
      d->XPCheckBox3->SetChecked(true);
      d->XPCheckBox7->SetChecked(true);
      if (asDefaults) driver_.Click(d->XPCheckBox12);
      // Also shows that the box opens unticked: the first pass never clicks it, and in the second
      // a single click has to turn it on.
      EXPECT_EQ(d->XPCheckBox12->Checked(), asDefaults);
      driver_.Click(d->XPButton1);
    });
    chart->NProperty->Click();
    driver_.Pump();
    // Without this the test could pass emptily: had the dialog never opened, the queued answer
    // would still be waiting and none of the checks inside it would have run.
    EXPECT_EQ(forms::PendingModalAnswers(), 0u);
    // The chart's own options either way.
    EXPECT_NE(chart->attributes.property & 0x40, 0u);
    EXPECT_NE(chart->attributes.property & 0x04, 0u);
    // TodayMinOnly is not compared in this branch, because OK writes it even without the defaults
    // box, as the today-only test below relies on.
    if (!asDefaults) {
      EXPECT_EQ(DefUi("Property"), "4096");
      EXPECT_EQ(DefUi("DetailItem"), "1,2,3");
    } else {
      // The chosen bits are added to the stored word and 4096 survives: 4096 + 1 + 4 + 64 = 4165.
      EXPECT_EQ(DefUi("Property"), std::to_string(4096 | 0x1 | 0x4 | 0x40));
      EXPECT_EQ(DefUi("DetailItem"), "1,8,10");
      EXPECT_EQ(DefUi("InfoVisible"), chart->Panel1->Visible() ? "1" : "0");
      EXPECT_EQ(DefUi("TodayMinOnly"), "1");
    }
  }
}

// The lock needs both conditions, an index and a market of kind 1 or 6: an ordinary instrument of
// kind 1 and an index of kind 2 both keep the list open. Only the list, its label and its two
// buttons are disabled.
TEST_F(ChartCommandsTest, FieldListIsLockedForAnIndexOfAStockMarketOnly) {
  struct Case {
    int kind;
    bool index;
    bool locked;
  } cases[] = {{1, true, true}, {6, true, true}, {1, false, false}, {2, true, false}, {2, false, false}};
  // A market the program's market store does not hold: the chart's data gives its kind.
  int market = 4;
  while (market < 255 && TDataIO::Market(market) != nullptr) ++market;
  const STKPTR stk = chart_test::Stk(market, 1);
  data.AddInstrument(stk, "IDX001");
  data.series[Key(stk)] = data.series[Key(kMain)];
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.index ? " index" : ""));
    ClosePage();
    data.marketKinds[market] = c.kind;
    // The data object is shared by all the cases, so the index mark of an earlier case has to go
    // before the next chart opens.
    data.indexes.clear();
    if (c.index) data.indexes.insert(Key(stk));
    TTechForm *chart = OpenChart(8, [&](VIEW_ATTR_12 &a) { a.stk = stk; });
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->attributes.stk.SameAs(stk));
    std::memset(chart->attributes.detail, 0, sizeof chart->attributes.detail);
    const BYTE stored[] = {1, 8, 10};
    std::copy(std::begin(stored), std::end(stored), chart->attributes.detail);
    // "属性(&O)" of the chart's menu.
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      for (TControl *control :
           std::initializer_list<TControl *>{d->Label2, d->XPCheckListBox1, d->XPButton3, d->XPButton4}) {
        EXPECT_EQ(control->Enabled(), !c.locked) << control->Name();
      }
      // The other options stay open to change.
      EXPECT_TRUE(d->XPCheckBox9->Enabled());
      if (c.locked && c.kind == 1) driver_.SavePng(d, pngFolder_ + "/techchart_properties_index.png");
      driver_.Click(d->XPButton1);
    });
    chart->NProperty->Click();
    driver_.Pump();
    EXPECT_EQ(forms::PendingModalAnswers(), 0u);
    // OK on a locked list must keep the stored codes. The fourth value checks that nothing was
    // appended after them.
    EXPECT_EQ(Codes(chart->attributes.detail, 4), (std::vector<int>{1, 8, 10, 0}));
  }
}

TEST_F(ChartCommandsTest, AxisOnTheRightMovesTheAxisAndTheInfoBox) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Properties(chart, [&](TQuoteOptionDlg *d) {
    EXPECT_FALSE(d->XPCheckBox9->Checked());
    d->XPCheckBox9->SetChecked(true);
    driver_.Click(d->XPButton1);
  });
  EXPECT_NE(chart->attributes.property & 0x40, 0u) << "a property bit, kept with the view's property word";
  // The options word has a 0x40 bit of its own, which must stay clear; the axis side belongs in
  // the property word alone.
  EXPECT_EQ(chart->attributes.options & 0x40, 0);
  const RECT &c = chart->chart.ChartRect;
  EXPECT_EQ(chart->Panel2->Left(), c.right - chart->chart.AxisWidth + 1);
  // The value labels now stand in the right-hand column.
  const auto [left, right] = AxisLabels(chart);
  EXPECT_GT(right, 0);
  EXPECT_EQ(left, 0);
  SavePng(chart, "techchart_axis_right.png");
}

// "不显示坐标" and "坐标置于右侧" saved as the defaults of new windows (defui.ini [UI]
// "Property") place the axis of a chart opened afterwards, and its properties dialog shows them.
TEST_F(ChartCommandsTest, NewChartsTakeTheAxisPlaceFromTheDefaultProperties) {
  struct Case {
    const char *property;
    bool noAxis, right;
  } cases[] = {{"0", false, false}, {"64", false, true}, {"32", true, false}, {"96", true, true}};
  // Bit 0x20 hides the axis and 0x40 puts it on the right. With 96 both are set and hiding wins:
  // the plot has the full width and no label stands on the right, yet the dialog still shows both
  // boxes ticked.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.property);
    ClosePage();
    SetDefUi({{"Property", c.property}});
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    const RECT &r = chart->chart.ChartRect;
    EXPECT_EQ(chart->chart.UsableWidth(), r.right - r.left - (c.noAxis ? 0 : chart->chart.AxisWidth));
    const auto [left, right] = AxisLabels(chart);
    // Checked only when there is an axis, since AxisLabels goes by position and would count a
    // number drawn at the left edge of a plot without one.
    if (!c.noAxis) EXPECT_EQ(left > 0, !c.right);
    EXPECT_EQ(right > 0, !c.noAxis && c.right);
    if (!c.noAxis && c.right) SavePng(chart, "techchart_axis_right_by_default.png");
    Properties(chart, [&](TQuoteOptionDlg *d) {
      EXPECT_EQ(d->XPCheckBox8->Checked(), c.noAxis);
      EXPECT_EQ(d->XPCheckBox9->Checked(), c.right);
      driver_.Click(d->XPButton2);
    });
  }
}

TEST_F(ChartCommandsTest, TodayOnlyMinutesWrittenOnceAndEveryChartReloads) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // Subclasses the frame's window for the length of the test. As a local it puts the old window
  // procedure back before TearDown closes the page.
  FrameMessageSpy spy(frame_->FrameWindow());
  // The frame reloads every technical chart on 2628.
  spy.onMessage = [&](UINT m, WPARAM, LPARAM) {
    if (m == WM_FRAME_TECHREFRESH) chart->ReloadAll();
  };
  // Emptied after the chart has opened, so that an entry for the main agent can only come from the
  // reload that OK sets off.
  data.reloads.clear();
  Properties(chart, [&](TQuoteOptionDlg *d) {
    EXPECT_FALSE(d->XPCheckBox7->Checked());
    d->XPCheckBox7->SetChecked(true);
    driver_.Click(d->XPButton1);
  });
  EXPECT_EQ(DefUi("TodayMinOnly"), "1");
  EXPECT_EQ(spy.Count(WM_FRAME_TECHREFRESH), 1);
  EXPECT_NE(std::find(data.reloads.begin(), data.reloads.end(), chart->chart.MainAgent), data.reloads.end());
  // Unchanged: not written, not sent again.
  Properties(chart, [&](TQuoteOptionDlg *d) {
    EXPECT_TRUE(d->XPCheckBox7->Checked());
    driver_.Click(d->XPButton1);
  });
  EXPECT_EQ(spy.Count(WM_FRAME_TECHREFRESH), 1);
}

TEST_F(ChartCommandsTest, OptionBitsFollowTheBoxesAndCancelChangesNothing) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const VIEW_ATTR_12 before = chart->attributes;
  Properties(chart, [&](TQuoteOptionDlg *d) {
    // Flipped rather than set, so the box differs from its starting state whatever that was, and
    // Cancel has a real change to discard.
    d->XPCheckBox2->SetChecked(!d->XPCheckBox2->Checked());
    d->XPCheckBox8->SetChecked(true);
    d->XPCheckListBox1->SetChecked(0, false);
    driver_.Click(d->XPButton2);
  });
  EXPECT_EQ(std::memcmp(&before, &chart->attributes, sizeof before), 0);

  Properties(chart, [&](TQuoteOptionDlg *d) {
    d->XPCheckBox3->SetChecked(true);   // ticks bottom-up
    d->XPCheckBox4->SetChecked(false);  // Enter does not cycle
    d->XPCheckBox2->SetChecked(true);   // panel on the left
    driver_.Click(d->XPButton1);
  });
  EXPECT_NE(chart->attributes.property & 0x01, 0u);
  // This bit is the reverse of its box: unticking sets 0x200, while 0x01 and 0x04 are set by
  // ticking.
  EXPECT_NE(chart->attributes.property & 0x200, 0u);
  EXPECT_NE(chart->attributes.property & 0x04, 0u);
  EXPECT_EQ(chart->Panel1->Align(), alLeft);
}

TEST_F(ChartCommandsTest, ReversedSubPanesAskToSwitchInversionOn) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  char path[600];
  UserFilePath(path, sizeof path, "SETTING.INI");
  ASSERT_FALSE(chart->N37->Checked);
  chart->N36Click(chart->N36);
  EXPECT_EQ(chart->N39->Checked, ReverseSub != 0);
  // ReverseSub is a global that may start on or off, so the test first brings it to 0. Turning it
  // off raises no message box; only turning it on while N37 is unticked does.
  if (ReverseSub) chart->N39Click(chart->N39);  // off first: no question
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  ASSERT_EQ(ReverseSub, 0);

  chart->Painted = {};
  driver_.AnswerNextMessageBox(IDNO);
  chart->N39Click(chart->N39);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "坐标反转尚未启用。是否现在启用？  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "提示");
  EXPECT_EQ(ReverseSub, 1);
  EXPECT_TRUE(chart->N39->Checked);
  EXPECT_FALSE(chart->N37->Checked);
  // Answering No still stores the sub-pane setting, but with inversion itself off nothing looks
  // different, so no repaint is due. Yes, further down, ticks N37 and does repaint.
  EXPECT_EQ(chart->Painted.Total(), 0u);
  platform::FlushProfileCache();
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "ReverseSub", 9, path), 1u);

  // Off and on again, Yes this time.
  chart->N39Click(chart->N39);
  driver_.AnswerNextMessageBox(IDYES);
  chart->N39Click(chart->N39);
  EXPECT_TRUE(chart->N37->Checked);
  EXPECT_GT(chart->Painted.Total(), 0u);
}

TEST_F(ChartCommandsTest, ContextMenuDependsOnTheSelection) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  auto shownFirst = [] {
    const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
    return shown.empty() || shown.back().items.empty() ? std::string() : shown.back().items[0].text;
  };
  platform::PopupMenuScript::Clear();
  chart->ShowContextMenu(200, 200);
  EXPECT_EQ(shownFirst(), "后退          ESC");
  // Selects the second pane's formula directly, without the mouse. The menu is then asked for at
  // the same point, so only the selection can account for the different first item.
  chart->chart.PaneFormulas[1]->selected = 1;
  chart->ShowContextMenu(200, 200);
  EXPECT_EQ(shownFirst(), "删除指标(&D)");
}

TEST_F(ChartCommandsTest, MenuItemCaptionNamesTheIndicator) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // RefreshIndex puts the indicator on the current pane, so the pane is chosen first. The name
  // must reach both the pane's formula and the view's attributes.
  chart->chart.CurrentPane = 1;
  TMenuItem item(nullptr);
  // Name padded to 16, then the description: only the first 15 bytes count, trimmed.
  item.Caption = std::string("KDJ             随机指标");
  chart->RefreshIndex(&item);
  EXPECT_STREQ(chart->chart.PaneFormulas[1]->name, "KDJ");
  EXPECT_STREQ(chart->attributes.paneNames[1], "KDJ");
}

TEST_F(ChartCommandsTest, HotKeyCaptionsCarryTheKeys) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->UpdateHotKeyCaptions();
  struct Case {
    TMenuItem *item;
    const char *text;
    int command;
  } cases[] = {{chart->N29, "商品叠加      ", 67}, {chart->PeriodItems[7], "日线      ", 10},
               {chart->PeriodItems[2], "任意分    ", 14}, {chart->N28, "后复权      ", 71},
               {chart->N30, "指标管理      ", 72}};
  for (const Case &c : cases) {
    char key[48];
    // The expected key text is looked up by command number instead of being written out, so the
    // test holds for whatever keys are assigned. The trailing blanks in `text` are part of the
    // caption.
    CommandKeyText(c.command, key, sizeof key);
    EXPECT_EQ(c.item->Caption, std::string(c.text) + key) << c.command;
  }
}

TEST_F(ChartCommandsTest, FrameCommandsReachTheChart) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  IViewCommands *commands = CommandsOf(chart);
  ITechChartView *tech = chart->AsTechChart();
  ASSERT_NE(commands, nullptr);
  ASSERT_NE(tech, nullptr);
  // Compares addresses, not contents: the frame must get the chart's own attributes, so that what
  // it reads or changes there is the live state.
  EXPECT_EQ(&commands->Attributes(), &chart->attributes);

  tech->ChartMenuCommand(73);
  EXPECT_TRUE(chart->N37->Checked);
  tech->SetExRights(1);
  EXPECT_TRUE(chart->N27->Checked);
  EXPECT_EQ(tech->ExRightsMode(), 1);
  commands->RunMenuCommand(ViewMenuCommand::SpiralCalendar, 1);
  EXPECT_TRUE(chart->SpiralCalendarOn);
  commands->RunMenuCommand(ViewMenuCommand::LineToolCheck, 1);
  EXPECT_TRUE(chart->NLine->Checked);
  const BYTE reverse = ReverseSub;
  // Queued in case the command asks about inversion. The check compares with the value read
  // before, so it holds whichever way ReverseSub flips.
  driver_.AnswerNextMessageBox(IDNO);
  commands->RunMenuCommand(ViewMenuCommand::InvertSubChart, 0);
  EXPECT_NE(ReverseSub, reverse);
  const bool panel = chart->Panel1->Visible();
  commands->RunMenuCommand(ViewMenuCommand::InfoWindow, 0);
  EXPECT_NE(chart->Panel1->Visible(), panel);
  // The chart gives up exactly the panel's width on the right while the panel shows, and takes the
  // whole client width once it is hidden.
  EXPECT_EQ(chart->chart.ChartRect.right, chart->ClientWidth() - (chart->Panel1->Visible() ? chart->Panel1->Width() : 0));
  chart->AsChart()->ViewCommand(28);
  EXPECT_TRUE(chart->DrawGrid1->Visible());

  // The formula manager holds the formula store while it is open.
  bool shown = false;
  // The lambda has to end the dialog, or ChartMenuCommand(72) would not return. `shown` proves
  // afterwards that a form really was open.
  driver_.AnswerNextModal([&] {
    shown = driver_.ActiveForm() != nullptr;
    driver_.ActiveForm()->SetModalResult(mrCancel);
  });
  FrameTrace().clear();
  tech->ChartMenuCommand(72);
  EXPECT_TRUE(shown);
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"ModalDialogOpen 1", "ModalDialogOpen 0"}));
}

}  // namespace
