// The display options dialog and the frame's defaults of new views: filling from the
// settings, the data-item list, the indicator checks of 确定, the keys written and the
// restyle messages, moving lines, restoring the initial values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "pages/ViewDefaults.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "techchart/TQuoteOptionDlg.h"

namespace {

class QuoteOptionTest : public FrameMenusTest {
 protected:
  void SetUp() override {
    FrameMenusTest::SetUp();
    Start();
    platform::MessageBoxScript::Clear();
  }
  static std::string DefUi() {
    char path[MAX_PATH];
    UserFilePath(path, sizeof path, "defui.ini");
    return path;
  }
  static std::string Ui(const char *key) {
    char value[512];
    GetPrivateProfileString("UI", key, "<none>", value, sizeof value, DefUi().c_str());
    return value;
  }
  static void SetUi(const char *key, const char *value) { WritePrivateProfileString("UI", key, value, DefUi().c_str()); }
  static std::string Parameter(const char *key) {
    char value[64];
    ReadUserString("Parameter", key, "<none>", value, sizeof value);
    return value;
  }
  static std::vector<std::string> Lines(TQuoteOptionDlg *d, std::vector<bool> *checks = nullptr) {
    std::vector<std::string> out;
    for (int i = 0; i < d->XPCheckListBox1->Items()->Count(); ++i) {
      out.push_back(d->XPCheckListBox1->Items()->Strings(i));
      if (checks) checks->push_back(d->XPCheckListBox1->Checked(i));
    }
    return out;
  }
  // The frame's defaults dialog, looked at while it is up and then cancelled.
  void WithDefaultsDialog(const std::function<void(TQuoteOptionDlg *)> &look) {
    bool shown = false;
    driver.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
      ASSERT_NE(d, nullptr);
      shown = true;
      look(d);
      d->SetModalResult(mrCancel);
    });
    Choose("工具/选项(&O)");
    EXPECT_TRUE(shown);
  }
  // The restyle messages posted to the frame, in order.
  std::vector<LPARAM> StyleMessages() {
    std::vector<LPARAM> out;
    MSG msg;
    while (PeekMessage(&msg, frame->Handle(), WM_FRAME_STYLECHANGED, WM_FRAME_STYLECHANGED, PM_REMOVE)) out.push_back(msg.lParam);
    return out;
  }
  std::string LastBox() {
    const auto records = platform::MessageBoxScript::Records();
    return records.empty() ? std::string() : records.back().text;
  }
};

TEST_F(QuoteOptionTest, DefaultsDialogIsFilledFromTheSettings) {
  struct Case {
    const char *detailItem;
    std::vector<std::string> firstLines;
    int checkedLines;
  };
  const Case cases[] = {
      // The walk stops at 0: 涨跌 checked, then the other 25 in code order (幅度 among them).
      {"3,0,5", {"涨跌", "最新", "均价", "昨收", "幅度"}, 1},
      {"", {"最新", "均价", "涨跌", "昨收", "幅度"}, 0},
      {"31,99,1", {"卖五", "最新", "均价", "涨跌"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detailItem);
    SetUi("DetailItem", c.detailItem);
    SetUi("DefCycle", "3");
    SetUi("Property", "0");
    WithDefaultsDialog([&](TQuoteOptionDlg *d) {
      EXPECT_EQ(d->Caption(), "修改默认属性（仅对新建窗口有效）");
      EXPECT_FALSE(d->XPCheckBox12->Visible());
      EXPECT_TRUE(d->Panel1->Visible());
      EXPECT_FALSE(d->Panel2->Visible());
      std::vector<bool> checks;
      const std::vector<std::string> lines = Lines(d, &checks);
      ASSERT_EQ(lines.size(), 26u);
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.firstLines.size()), c.firstLines);
      int checked = 0;
      for (bool b : checks) checked += b;
      EXPECT_EQ(checked, c.checkedLines);
      // DefCycle 3 (any minutes) shows 日线; Property 0: the middle line, the tick average
      // and the Enter cycle on, the wheel one line.
      EXPECT_EQ(d->XPComboBox1->ItemIndex(), 0);
      EXPECT_TRUE(d->XPCheckBox5->Checked());
      EXPECT_TRUE(d->XPCheckBox6->Checked());
      EXPECT_TRUE(d->XPCheckBox4->Checked());
      EXPECT_FALSE(d->XPCheckBox8->Checked());
      EXPECT_EQ(d->XPComboBox3->ItemIndex(), 0);
      EXPECT_EQ(d->XPComboBox2->ItemIndex(), 16);
    });
  }
  // The picture of the dialog.
  SetUi("DetailItem", TQuoteOptionDlg::kDefaultDetailItems);
  WithDefaultsDialog([&](TQuoteOptionDlg *d) {
    driver.Pump();
    ASSERT_TRUE(driver.SavePng(d, std::string(NORVON_STANDIN_FOLDER) + "/../tests/quote_option_dlg.png"));
    EXPECT_TRUE(driver.FindText(d, "依次显示被勾选的数据项:").has_value());
  });
}

TEST_F(QuoteOptionTest, IndicatorChecksStopOkWithTheirMessage) {
  struct Case {
    const char *main;
    const char *sub;
    const char *message;  // empty: accepted
    bool mainWritten;     // the main list passed and was written before the sub list's check
  };
  const Case cases[] = {
      {"K,MA, ,BOLL", "VOL,MACD", "", true},
      {"", "VOL", "主图指标不能为空。  ", false},
      {"ABCDEFGHIJKLMNOPQRST", "VOL", "主图指标 ABCDEFGHIJKLMNO 不存在。  ", false},
      {"MACD", "VOL", "MACD 不是主图指标。  ", false},
      {"K,NOSUCH", "VOL", "主图叠加指标 NOSUCH 不存在。  ", false},
      {"K,VOL", "VOL", "VOL 不是主图叠加指标。  ", false},
      {"K", "NOSUCH", "副图指标 NOSUCH 不存在。  ", true},
      {"K", "MA", "MA 不是副图指标。  ", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.main + std::string(" / ") + c.sub);
    SetUi("MainGraph", "<kept>");
    platform::MessageBoxScript::Clear();
    std::unique_ptr<TQuoteOptionDlg> d(NewForm<TQuoteOptionDlg>(frame));
    d->XPListBox1->SetVisible(false);  // one view's properties: no defaults, no final message
    d->XPEdit1->SetText(c.main);
    d->XPEdit2->SetText(c.sub);
    d->XPButton1Click(d->XPButton1);
    if (c.message[0]) {
      EXPECT_EQ(LastBox(), c.message);
      EXPECT_EQ(platform::MessageBoxScript::Records().back().caption, "错误");
      EXPECT_EQ(d->ModalResult(), mrNone);
      EXPECT_EQ(Ui("MainGraph"), c.mainWritten ? c.main : "<kept>");
    } else {
      EXPECT_TRUE(platform::MessageBoxScript::Records().empty()) << LastBox();
      EXPECT_EQ(d->ModalResult(), mrOk);
      EXPECT_EQ(Ui("MainGraph"), c.main);
      EXPECT_EQ(Ui("SubGraph"), c.sub);
    }
    StyleMessages();
  }
}

TEST_F(QuoteOptionTest, OkWritesTheKeysOfWhatIsShown) {
  // One view's properties without "将以上设置保存为默认参数": no UI key but the period, the
  // indicators and the Parameter keys, each K-line key followed by its restyle message.
  for (const char *key : {"Property", "DetailItem", "InfoVisible", "TodayMinOnly"}) SetUi(key, "<kept>");
  std::unique_ptr<TQuoteOptionDlg> d(NewForm<TQuoteOptionDlg>(frame));
  d->XPListBox1->SetVisible(false);
  d->FillDetailItems("1,2");
  d->XPEdit1->SetText("K,MA");
  d->XPEdit2->SetText("VOL");
  d->XPComboBox1->SetItemIndex(11);  // 240分钟
  d->XPComboBox2->SetItemIndex(3);
  d->XPCheckBox10->SetChecked(false);
  d->XPCheckBox11->SetChecked(true);
  StyleMessages();
  d->XPButton1Click(d->XPButton1);
  EXPECT_EQ(Ui("DefCycle"), "14");
  EXPECT_EQ(Parameter("ZoomLevel"), "3");
  EXPECT_EQ(Parameter("KLineMode"), "0");
  EXPECT_EQ(Parameter("AntiAlias"), "1");
  EXPECT_EQ(StyleMessages(), (std::vector<LPARAM>{3, 2, 4}));
  for (const char *key : {"Property", "DetailItem", "InfoVisible", "TodayMinOnly"}) EXPECT_EQ(Ui(key), "<kept>") << key;
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());

  // Saved as defaults: the bits of the controls, the other bits kept, the checked items in
  // list order.
  SetUi("Property", "4096");
  d->XPCheckBox12->SetChecked(true);
  d->XPCheckBox3->SetChecked(true);   // 0x1
  d->XPCheckBox5->SetChecked(false);  // 0x8
  d->XPCheckBox4->SetChecked(false);  // 0x200
  d->XPCheckBox6->SetChecked(true);
  d->XPCheckBox1->SetChecked(false);
  d->XPButton1Click(d->XPButton1);
  EXPECT_EQ(Ui("Property"), std::to_string(4096 | 0x1 | 0x8 | 0x200));
  EXPECT_EQ(Ui("DetailItem"), "1,2");
  EXPECT_EQ(Ui("InfoVisible"), "0");
  EXPECT_EQ(Ui("TodayMinOnly"), "0");

  // The frame's defaults: the wheel bits and the closing message.
  d->XPListBox1->SetVisible(true);
  d->XPComboBox3->SetItemIndex(2);
  d->XPButton1Click(d->XPButton1);
  EXPECT_EQ(std::stoi(Ui("Property")) & 0x180, 0x100);
  EXPECT_EQ(LastBox(), "修改仅对新创建的窗口有效。要修改已有窗口的属性，请在相应窗口中点击鼠标右键并选择“属性”。  ");
  StyleMessages();
}

// The defaults of new windows as the user sets them: "工具/选项(&O)", two options clicked,
// "确定"; the settings are written, the notice is shown, and a chart made afterwards starts
// with them.
TEST_F(QuoteOptionTest, OptionsClickedInTheDefaultsDialogReachTheNextNewChart) {
  SetUi("Property", "0");
  bool shown = false;
  bool smooth = false;
  driver.AnswerNextModal([&] {
    auto *d = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
    ASSERT_NE(d, nullptr);
    shown = true;
    ASSERT_FALSE(d->XPCheckBox2->Checked());
    driver.Click(d->XPCheckBox2);  // "将信息窗口置于左侧"
    EXPECT_TRUE(d->XPCheckBox2->Checked());
    smooth = !d->XPCheckBox11->Checked();
    driver.Click(d->XPCheckBox11);  // "曲线平滑"
    EXPECT_EQ(d->XPCheckBox11->Checked(), smooth);
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver.Click(d->XPButton1);
  });
  Choose("工具/选项(&O)");
  ASSERT_TRUE(shown);
  EXPECT_EQ(LastBox(), "修改仅对新创建的窗口有效。要修改已有窗口的属性，请在相应窗口中点击鼠标右键并选择“属性”。  ");
  EXPECT_EQ(Parameter("AntiAlias"), smooth ? "1" : "0");
  EXPECT_EQ(std::stoul(Ui("Property")) & 0x4u, 0x4u);
  VIEW_ATTR_12 chart;
  ASSERT_EQ(DefaultViewAttr(VIEW_TECH, &chart), 1);
  EXPECT_EQ(chart.property & 0x4u, 0x4u);
}

TEST_F(QuoteOptionTest, LinesMoveAsABlockAndRestoreGivesTheInitialChoice) {
  std::unique_ptr<TQuoteOptionDlg> d(NewForm<TQuoteOptionDlg>(frame));
  d->FillDetailItems("1,2,3,4");
  d->XPCheckListBox1->SetSelected(1, true);
  d->XPCheckListBox1->SetSelected(2, true);
  d->XPButton3Click(d->XPButton3);
  std::vector<std::string> lines = Lines(d.get());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), (std::vector<std::string>{"均价", "涨跌", "最新", "昨收"}));
  EXPECT_TRUE(d->XPCheckListBox1->Selected(0));
  EXPECT_TRUE(d->XPCheckListBox1->Selected(1));
  // Lines 1 and 2 selected: 上移 changes nothing.
  d->XPButton3Click(d->XPButton3);
  EXPECT_EQ(Lines(d.get()), lines);
  // 下移 moves them back down as one.
  d->XPButton4Click(d->XPButton4);
  lines = Lines(d.get());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), (std::vector<std::string>{"最新", "均价", "涨跌", "昨收"}));

  d->XPCheckBox6->SetChecked(false);
  d->XPButton5Click(d->XPButton5);
  EXPECT_EQ(d->DetailItemText(), TQuoteOptionDlg::kDefaultDetailItems);
  EXPECT_EQ(d->XPCheckListBox1->Items()->Strings(24), "委比");
  EXPECT_EQ(d->XPComboBox2->Items()->Strings(d->XPComboBox2->ItemIndex()), "17(默认)");
  EXPECT_EQ(d->XPEdit1->Text(), "K,MA");
  EXPECT_FALSE(d->XPCheckBox6->Checked()) << "闪电图中显示均线 keeps its state";
}

TEST_F(QuoteOptionTest, AmountMarketsNameItemsElevenAndTwelveOtherwise) {
  int amountMarket = -1;
  for (int m = 0; m < kMaxMarkets && TDataIO::Market(m); ++m) {
    if (TDataIO::Market(m)->Kind() == 1 || TDataIO::Market(m)->Kind() == 6) amountMarket = m;
  }
  std::unique_ptr<TQuoteOptionDlg> d(NewForm<TQuoteOptionDlg>(frame));
  d->FillDetailItems("11,12");
  EXPECT_EQ(Lines(d.get())[0], "持仓");
  EXPECT_EQ(Lines(d.get())[1], "仓差");
  if (amountMarket < 0) {
    // Give market 0 the kind for the test.
    TMarketData *m0 = TDataIO::Market(0);
    ASSERT_NE(m0, nullptr);
    const BYTE kept = m0->info.kind;
    m0->info.kind = 1;
    d->SetInstrument(STKPTR(0, 0, 0));
    m0->info.kind = kept;
  } else {
    d->SetInstrument(STKPTR(static_cast<BYTE>(amountMarket), 0, 0));
  }
  EXPECT_EQ(Lines(d.get())[0], "金额");
  EXPECT_EQ(Lines(d.get())[1], "量比");
  d->SetInstrument(STKPTR());
  EXPECT_EQ(Lines(d.get())[0], "持仓");
}

// A quote board's "属性(&O)" through the frame: only the board page, at the left with 确定 and
// 取消 under it, "将以上设置保存为默认参数", "恢复为初始值" and "颜色和字体" still there, the
// wheel choice from the board; OK gives the choice and writes the wheel bits (with the box
// ticked, nothing of the chart page the board does not show), 取消 gives -1.
TEST_F(QuoteOptionTest, QuoteBoardOptionsShowOnlyTheBoardPage) {
  SetUi("Property", "4096");
  for (const char *key : {"DetailItem", "InfoVisible"}) SetUi(key, "<kept>");
  IMainFrame &f = *frame;
  const STKPTR stk(0, 0, 2);
  bool shown = false;
  driver.AnswerNextModal([&] {
    auto *d = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
    ASSERT_NE(d, nullptr);
    shown = true;
    EXPECT_EQ(d->Caption(), "参数设置");
    EXPECT_FALSE(d->XPListBox1->Visible());
    EXPECT_FALSE(d->Panel1->Visible());
    // The three stay, clear of each other and of 确定 and 取消, inside the dialog.
    std::vector<TControl *> row{d->XPCheckBox12, d->XPButton5, d->XPButton6, d->XPButton1, d->XPButton2};
    for (size_t i = 0; i < row.size(); ++i) {
      EXPECT_TRUE(row[i]->Visible()) << row[i]->Name();
      EXPECT_LE(row[i]->Left() + row[i]->Width(), d->ClientWidth()) << row[i]->Name();
      EXPECT_LE(row[i]->Top() + row[i]->Height(), d->ClientHeight()) << row[i]->Name();
      for (size_t k = i + 1; k < row.size(); ++k) {
        const RECT a{row[i]->Left(), row[i]->Top(), row[i]->Left() + row[i]->Width(), row[i]->Top() + row[i]->Height()};
        const RECT b{row[k]->Left(), row[k]->Top(), row[k]->Left() + row[k]->Width(), row[k]->Top() + row[k]->Height()};
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &a, &b)) << row[i]->Name() << " on " << row[k]->Name();
      }
    }
    ASSERT_TRUE(d->Panel2->Visible());
    const int left = d->Panel2->Left();
    EXPECT_EQ(left, d->XPListBox1->Left());
    EXPECT_EQ(d->XPButton1->Left(), left + 286);
    EXPECT_EQ(d->XPButton2->Left(), left + 365);
    EXPECT_GE(d->ClientWidth(), left + d->Panel2->Width() + 10);
    EXPECT_LE(d->XPButton2->Left() + d->XPButton2->Width(), d->ClientWidth());
    EXPECT_LT(d->ClientWidth(), 564);
    EXPECT_TRUE(d->Instrument() == stk);
    EXPECT_EQ(d->XPComboBox3->ItemIndex(), 1);
    driver.Pump();
    EXPECT_TRUE(driver.FindText(d, "滚动鼠标滚轮时:").has_value());
    EXPECT_TRUE(driver.SavePng(d, std::string(NORVON_STANDIN_FOLDER) + "/../tests/quote_board_options.png"));
    d->XPComboBox3->SetItemIndex(2);
    driver.Click(d->XPCheckBox12);
    EXPECT_TRUE(d->XPCheckBox12->Checked());
    driver.Click(d->XPButton1);
  });
  EXPECT_EQ(f.QuoteBoardOptions(stk, 1), 2);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Ui("Property"), std::to_string(4096 | 0x100));
  EXPECT_EQ(Ui("DetailItem"), "<kept>");
  EXPECT_EQ(Ui("InfoVisible"), "<kept>");
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty()) << LastBox();

  driver.AnswerNextModal([&] {
    auto *d = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->XPComboBox3->ItemIndex(), 0);
    d->XPComboBox3->SetItemIndex(1);
    driver.Click(d->XPButton2);
  });
  EXPECT_EQ(f.QuoteBoardOptions(stk, 0), -1);
  EXPECT_EQ(Ui("Property"), std::to_string(4096 | 0x100));
}

}  // namespace
