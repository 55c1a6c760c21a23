// The frame's small dialogs: About (version, links), the hot-key help (shown and closed by
// the same item), the hot-key editor (bindings parsed, formatted, questioned) and the
// period order (at least two periods).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "datacore/TUtilData.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/TCycleOrder.h"
#include "mainframe/TSetHotkeyDlg.h"
#include "mainframe/Thotkeydlg.h"
#include "mainframe/Trighrbox.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace {

// Drives four of the frame's dialogs on a started frame with scripted clicks, keys and message-box
// answers. A dialog is either built directly with NewForm, so its handlers can be called and its
// ModalResult read while it is shown non-modally, or opened through the menu as a user would. The
// dialogs write to the global tables HotKeyTable, PeriodOrder and PeriodShown, so the fixture
// copies these after Start() and puts them back before the base teardown. The message-box script
// is shared as well: it is cleared once the frame is up, so a test's counts start from zero, and
// an answer has to be queued before the click that raises the question.
class FrameDialogsTest : public FrameMenusTest {
 protected:
  void SetUp() override {
    FrameMenusTest::SetUp();
    Start();
    std::memcpy(savedKeys_, HotKeyTable, sizeof HotKeyTable);
    std::memcpy(savedOrder_, PeriodOrder, sizeof PeriodOrder);
    std::memcpy(savedShown_, PeriodShown, sizeof PeriodShown);
    platform::MessageBoxScript::Clear();
  }
  void TearDown() override {
    std::memcpy(HotKeyTable, savedKeys_, sizeof HotKeyTable);
    std::memcpy(PeriodOrder, savedOrder_, sizeof PeriodOrder);
    std::memcpy(PeriodShown, savedShown_, sizeof PeriodShown);
    FrameMenusTest::TearDown();
  }
  std::string Png(const char *name) { return std::string(NORVON_STANDIN_FOLDER) + "/../tests/" + name; }

  // The copies are made with the sizeof of the global tables, so these arrays must keep the same
  // element types and counts as those tables.
  HOTKEYITEM savedKeys_[kHotKeyCount];
  BYTE savedOrder_[PERIOD_COUNT];
  BYTE savedShown_[PERIOD_COUNT];
};

TEST_F(FrameDialogsTest, AboutShowsTheVersionAndOpensOnlyAWebAddress) {
  // The number is read as decimal digit groups: the last four are the third part, the three before
  // them the second, the rest the first. 20020136 splits into 2, 002 and 0136, and leading zeros
  // are dropped, giving 2.2.136.
  EXPECT_EQ(VersionText(20020136), "2.2.136");
  EXPECT_EQ(VersionText(31234567), "3.123.4567");
  std::unique_ptr<Trighrbox> box(NewForm<Trighrbox>(frame));
  EXPECT_EQ(box->Label8->Caption(), "2.2.136");
  box->Show();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(box.get(), Png("about_box.png")));
  EXPECT_TRUE(driver.FindText(box.get(), "2.2.136").has_value());

  struct Case {
    const char *address;
    bool opened;
  };
  // The box is built once, before these addresses are written, so each click must read the setting
  // afresh. A refused address opens nothing and raises exactly one message box.
  const Case cases[] = {{"https://quotes.example.com/x", true}, {"file:///etc/passwd", false}, {"javascript:x", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    WritePrivateProfileString("WEB", "HomePage", c.address, kSharedSettingFile);
    Fakes().openedUrls.clear();
    platform::MessageBoxScript::Clear();
    driver.Click(box->Label10);
    driver.Pump();
    EXPECT_EQ(Fakes().openedUrls.size(), c.opened ? 1u : 0u);
    if (c.opened) EXPECT_EQ(Fakes().openedUrls[0], c.address);
    EXPECT_EQ(platform::MessageBoxScript::Records().size(), c.opened ? 0u : 1u);
  }
  // From the menu: modal.
  driver.AnswerNextModal([this] {
    auto *shown = dynamic_cast<Trighrbox *>(driver.ActiveForm());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Caption(), "关于");
    EXPECT_TRUE(frame->ModalDialogOpen());
    driver.Click(shown->Button1);
  });
  // Choose comes back only when the modal box has closed, so the callback that clicks Button1 has
  // to be registered first; without it nothing would end the dialog.
  Choose("帮助/关于(&A)");
  EXPECT_FALSE(frame->ModalDialogOpen());
}

TEST_F(FrameDialogsTest, HotKeyHelpIsShownByTheItemAndClosedByItsSecondPress) {
  Choose("帮助/快捷键(&K)");
  auto *help = dynamic_cast<Thotkeydlg *>(Menus()->HotKeyHelp());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(help->FormStyle(), fsStayOnTop);
  EXPECT_EQ(help->Caption(), "快捷键说明");
  const std::string text = help->Memo1->Text();
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("系统默认快捷键\r\n\r\n", 0), 0u);
  EXPECT_NE(text.find("Ctrl+P            全屏显示\r\n"), std::string::npos);
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(help, Png("hotkey_help.png")));
  Choose("帮助/快捷键(&K)");
  EXPECT_EQ(Menus()->HotKeyHelp(), nullptr);
  // Closed by 确定, the next press shows it again.
  Choose("帮助/快捷键(&K)");
  // The second press dropped the earlier form, so the pointer is fetched again before it is used.
  help = dynamic_cast<Thotkeydlg *>(Menus()->HotKeyHelp());
  ASSERT_NE(help, nullptr);
  driver.Click(help->XPButton1);
  driver.Pump();
  EXPECT_FALSE(help->Visible());
  Choose("帮助/快捷键(&K)");
  // The same pointer comes back: the button only hides the form, whereas the menu item's second
  // press lets go of it.
  EXPECT_EQ(Menus()->HotKeyHelp(), help);
  EXPECT_TRUE(help->Visible());
}

// The help is a fixed text to read: keys typed into it, whatever the caret or the selection,
// leave it as it was, and Esc closes it as 确定 does (so does Enter, 确定 being the default).
TEST_F(FrameDialogsTest, HotKeyHelpTakesNoTypingAndClosesWithEsc) {
  Choose("帮助/快捷键(&K)");
  auto *help = dynamic_cast<Thotkeydlg *>(Menus()->HotKeyHelp());
  ASSERT_NE(help, nullptr);
  driver.Pump();
  // Keys go to the focused control. If the memo did not have the focus, the text would stay
  // unchanged for the wrong reason and the cases below would prove nothing.
  ASSERT_EQ(GetFocus(), help->Memo1->Handle()) << "the help's text does not hold the keys";
  const std::string text = Thotkeydlg::HelpText();
  ASSERT_EQ(help->Memo1->Text(), text);
  struct Typing {
    const char *name;
    const char *keys;   // pressed first (a caret move or a selection), or null
    const char *typed;  // then typed, or null
    const char *after;  // then pressed, or null
  };
  // The cases share one form and run in this order, so caret, selection and clipboard carry over
  // from one to the next; the paste has to follow the cut.
  const Typing typings[] = {
      {"text at the start", nullptr, "abc 123 中文", nullptr},
      {"text at the end", "Ctrl+End", "9", nullptr},
      {"over the whole text selected", "Ctrl+A", "9", nullptr},
      {"deleting a selection", "Ctrl+A", nullptr, "Del"},
      {"deleting back", "Down", nullptr, "BkSp"},
      {"cutting", "Ctrl+A", nullptr, "Ctrl+X"},
      {"pasting what was cut", "Ctrl+End", nullptr, "Ctrl+V"},
      {"undoing", nullptr, nullptr, "Ctrl+Z"},
  };
  for (const Typing &t : typings) {
    SCOPED_TRACE(t.name);
    if (t.keys) ASSERT_TRUE(driver.PressKey(t.keys));
    if (t.typed) driver.TypeText(t.typed);
    if (t.after) ASSERT_TRUE(driver.PressKey(t.after));
    driver.Pump();
    EXPECT_EQ(help->Memo1->Text(), text);
    EXPECT_TRUE(help->Visible());
    EXPECT_EQ(Menus()->HotKeyHelp(), help);
  }
  ASSERT_TRUE(driver.SavePng(help, Png("hotkey_help_typed.png")));
  struct Closing {
    const char *key;
    bool inText;  // the keys in the text, else on "自定义快捷键"
  };
  const Closing closings[] = {{"Esc", true}, {"Esc", false}, {"Enter", true}};
  for (const Closing &c : closings) {
    TWinControl *keys = c.inText ? static_cast<TWinControl *>(help->Memo1) : help->XPButton2;
    SCOPED_TRACE(std::string(c.key) + " in " + keys->Name());
    // The item toggles the help, so it is chosen only when the form is hidden; choosing it while
    // the form is visible would close it.
    if (!help->Visible()) Choose("帮助/快捷键(&K)");
    ASSERT_EQ(Menus()->HotKeyHelp(), help);
    ASSERT_TRUE(help->Visible());
    keys->SetFocus();
    ASSERT_TRUE(driver.PressKey(c.key));
    driver.Pump();
    EXPECT_FALSE(help->Visible());
    EXPECT_EQ(help->Memo1->Text(), text);
  }
  // The next press of the item shows it again.
  if (!help->Visible()) Choose("帮助/快捷键(&K)");
  ASSERT_EQ(Menus()->HotKeyHelp(), help);
  EXPECT_TRUE(help->Visible());
}

TEST_F(FrameDialogsTest, HotKeyEditorFormatsBindingsAndAsksAboutWhatItCannotRead) {
  std::unique_ptr<TSetHotkeyDlg> d(NewForm<TSetHotkeyDlg>(frame));
  ASSERT_NE(HotKeyTable[0].commandId, 0);
  // A copy, because saving the dialog rewrites the table while the name and row are still needed
  // below. listPos is the entry's row in the grid, with the name in column 0 and the key text in
  // column 1.
  const HOTKEYITEM first = HotKeyTable[0];
  // The name field may fill all 16 bytes without a terminator; the zeroed 17th byte ends the
  // string.
  char name[17] = {};
  std::memcpy(name, first.name, 16);
  EXPECT_EQ(d->StringGrid1->Cells(0, first.listPos), name);
  EXPECT_EQ(d->StringGrid1->ColWidths(0), 100);
  EXPECT_EQ(d->StringGrid1->ColWidths(1), 280);
  EXPECT_EQ(d->StringGrid1->RowCount(), 82);
  d->Show();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(d.get(), Png("hotkey_editor.png")));

  // Small letters pass without a question.
  d->StringGrid1->SetCells(1, first.listPos, "ctrl+a");
  d->XPButton1Click(d->XPButton1);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(HotKeyTable[0].keys & HK_CTRL, HK_CTRL);

  // A name the parser does not know asks; No keeps the dialog open, Yes takes the text.
  d->SetModalResult(mrNone);
  d->StringGrid1->SetCells(1, first.listPos, "CTRL+NOSUCHKEY");
  platform::MessageBoxScript::QueueAnswer(IDNO);
  d->XPButton1Click(d->XPButton1);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  const auto box = platform::MessageBoxScript::Records()[0];
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.text.rfind(std::string("“") + name + "”的快捷键“CTRL+NOSUCHKEY”格式不正确。", 0), 0u) << box.text;
  EXPECT_EQ(d->ModalResult(), mrNone);
  EXPECT_EQ(d->StringGrid1->Cells(1, first.listPos), "CTRL+NOSUCHKEY");
  platform::MessageBoxScript::QueueAnswer(IDYES);
  d->XPButton1Click(d->XPButton1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  // After Yes the handler rewrites the cell, so the text it could not read does not stay in the
  // grid.
  EXPECT_NE(d->StringGrid1->Cells(1, first.listPos), "CTRL+NOSUCHKEY");

  // The help tab hides the grid.
  d->TabControl1->SetTabIndex(1);
  // The change handler is called directly, so the check does not depend on SetTabIndex raising the
  // event.
  d->TabControl1Change(d->TabControl1);
  EXPECT_FALSE(d->StringGrid1->Visible());
  EXPECT_TRUE(d->Memo1->Visible());
  EXPECT_NE(d->Memo1->Text().find("81+ENTER"), std::string::npos);
}

TEST_F(FrameDialogsTest, PeriodOrderNeedsTwoCheckedPeriods) {
  const BYTE order[PERIOD_COUNT] = {8, 0, 1, 9, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14};
  std::memcpy(PeriodOrder, order, sizeof order);
  std::memset(PeriodShown, 0, sizeof PeriodShown);
  PeriodShown[0] = 1;
  std::unique_ptr<TCycleOrder> d(NewForm<TCycleOrder>(frame));
  ASSERT_EQ(d->XPCheckListBox1->Items()->Count(), 15);
  EXPECT_EQ(d->XPCheckListBox1->Items()->Strings(0), "日线");
  EXPECT_EQ(d->XPCheckListBox1->Items()->Strings(1), "闪电图");
  d->Show();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(d.get(), Png("period_order.png")));

  // Lines 2 and 3 moved up; one checked line is refused.
  d->XPCheckListBox1->SetSelected(1, true);
  d->XPCheckListBox1->SetSelected(2, true);
  d->XPButton3Click(d->XPButton3);
  d->XPButton1Click(d->XPButton1);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请至少勾选 2 种周期，以实现周期的循环。  ");
  EXPECT_EQ(d->ModalResult(), mrNone);
  EXPECT_EQ(PeriodOrder[0], 0);
  EXPECT_EQ(PeriodOrder[2], 8);
  // Two checked: saved and closed.
  d->XPCheckListBox1->SetChecked(0, true);
  d->XPButton1Click(d->XPButton1);
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(PeriodShown[0], 1);
  EXPECT_EQ(PeriodShown[2], 1);
  // The order is loaded again before it is compared, so a stored order that differed from the one
  // in memory would show up.
  TUtilData::LoadCycleOrder();
  EXPECT_EQ(PeriodOrder[0], 0);
  EXPECT_EQ(PeriodOrder[1], 1);
  EXPECT_EQ(PeriodOrder[2], 8);

  // From the menu: modal with the flag set.
  driver.AnswerNextModal([this] {
    auto *shown = dynamic_cast<TCycleOrder *>(driver.ActiveForm());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(frame->ModalDialogOpen());
    shown->SetModalResult(mrCancel);
  });
  Choose("工具/周期设置(&Y)");
  EXPECT_FALSE(frame->ModalDialogOpen());
}

}  // namespace
