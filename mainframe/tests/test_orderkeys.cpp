// Keyboard navigation of the order entry and the trading pages: one table per area of the
// trading panel (focus moves, keys used or passed on), the volume and price steps, the
// digit and sign keys with and without keyboard ordering, F1-F9 on the navigation tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/tests/FormsTestSupport.h"
#include "mainframe/tests/TradingKeysSupport.h"

namespace {

// Drives the keyboard rules of the trading panel against a KeyTradingPanel built on a real, shown
// form. A test puts the focus on a control by name and hands one key straight to OrderEntryKey or
// TradingPageKey. It then reads the return value (used or passed on), the control now holding the
// focus, the texts, and the handler calls noted in FrameTrace. The moves between controls are
// tables run by RunMoves, while steps, digits and function keys have tests of their own. SetUp
// builds a new form and panel for each test, so a text or position changed in one does not reach
// the next.
class OrderKeysTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Tests compare exact counts and lists of trace entries, so anything left from an earlier test
    // would be counted too.
    FrameTrace().clear();
    form_ = NewForm<TForm>(Application);
    form_->SetBounds(0, 0, 640, 320);
    auto *root = new TPanel(form_);
    root->SetParent(form_);
    root->SetName("Panel7");
    root->SetAlign(alClient);
    panel_ = std::make_unique<KeyTradingPanel>(root);
    form_->Show();
    driver_.Pump();
  }
  void TearDown() override {
    // The panel object goes before the form, because it works on controls that belong to the form.
    panel_.reset();
    delete form_;
    FormsTest::TearDown();
  }
  void Focus(const char *name) {
    auto *c = panel_->Get<TWinControl>(name);
    // ASSERT leaves only this helper, not the calling test: an unknown name is recorded as a
    // failure and the test carries on with the focus where it was.
    ASSERT_NE(c, nullptr) << name;
    c->SetFocus();
    driver_.Pump();
  }
  // The named control that holds the focus.
  std::string Focused() {
    // The window with the focus may be an inner one, such as the edit inside a combo box, that
    // matches no named control. Climbing the parents then finds the control around it. A match
    // with an empty name also counts as not found, so the climb goes on.
    for (HWND f = GetFocus(); f; f = GetParent(f)) {
      std::string found;
      Each(panel_->Root(), [&](TControl *c) {
        auto *w = dynamic_cast<TWinControl *>(c);
        // HandleAllocated is asked first because Handle() on a control without a window would
        // create one, and a mere lookup should not do that.
        if (found.empty() && w && w->HandleAllocated() && w->Handle() == f) found = c->Name();
      });
      if (!found.empty()) return found;
    }
    // Reached when nothing has the focus, or when it lies outside the panel's controls.
    return "";
  }
  // Visits the controls below root depth first, each parent before its children; root itself is
  // not passed to f.
  void Each(TWinControl *root, const std::function<void(TControl *)> &f) {
    for (int i = 0; i < root->ControlCount(); ++i) {
      TControl *c = root->Controls(i);
      f(c);
      if (auto *w = dynamic_cast<TWinControl *>(c)) Each(w, f);
    }
  }
  // Focus on `name`, press `key` through the order-entry rules: whether it was used.
  bool Press(const char *name, WORD key) {
    Focus(name);
    // The focus is read again after Focus has pumped the messages, so the rules see the window
    // that really holds it. The result says only whether the key was used; where the focus went is
    // read with Focused().
    return OrderEntryKey(*panel_, GetFocus(), key);
  }
  // Switches the price edits of the order panel, the simple panel and the quick bar together, so
  // one flag in a table row serves whichever area the row is about.
  void DisablePrice(bool disabled) {
    panel_->Get("XPEdit2")->SetEnabled(!disabled);
    panel_->Get("XPEdit1002")->SetEnabled(!disabled);
    panel_->Get("XPPriceEdit2")->SetEnabled(!disabled);
  }
  std::string Text(const char *name) { return panel_->Get<TCustomEdit>(name)->Text(); }

  TForm *form_ = nullptr;
  std::unique_ptr<KeyTradingPanel> panel_;
};

// One row of a table: the starting control, the key, the state of the price edits and the expected
// outcome. A row with used true and an unchanged focus means the key is swallowed; used false
// means it is left to the control itself.
struct MoveCase {
  const char *focused;
  WORD key;
  bool priceDisabled;
  const char *after;  // the control with the focus afterwards
  bool used;
};

// The fixture's helpers are protected, so this free function cannot call them. It gets them as
// lambdas made inside the test body, which has access.
void RunMoves(OrderKeysTest *t, const std::vector<MoveCase> &cases,
              const std::function<bool(const char *, WORD)> &press, const std::function<void(bool)> &disable,
              const std::function<std::string()> &focused) {
  (void)t;
  for (const MoveCase &c : cases) {
    // Set for every row in both directions, so a row with enabled price edits does not inherit the
    // disabled state of the row before.
    disable(c.priceDisabled);
    // The key must be pressed before the focus is read below. Both checks are EXPECT, so one wrong
    // row does not hide the rest.
    const bool used = press(c.focused, c.key);
    EXPECT_EQ(used, c.used) << c.focused << " key " << c.key;
    EXPECT_EQ(focused(), c.after) << c.focused << " key " << c.key;
  }
}

// A macro, so that `this` and the protected members are used within the test body itself.
#define RUN_MOVES(cases)                                                                    \
  RunMoves(                                                                                 \
      this, cases, [this](const char *n, WORD k) { return Press(n, k); },                   \
      [this](bool d) { DisablePrice(d); }, [this] { return Focused(); })

TEST_F(OrderKeysTest, TheOrderPanelMovesThroughItsFieldsAndButtons) {
  // Return on XPEdit1 goes to XPEdit2, but with the price disabled it stops at ComboBox5, and from
  // there Return goes on to XPButton39. Return on a button or check box is not used, so the
  // control can act on it.
  const std::vector<MoveCase> cases = {
      {"ComboBox1", VK_RETURN, false, "XPEdit1", true},
      {"ComboBox1", VK_UP, false, "ComboBox1", true},
      {"ComboBox1", VK_LEFT, false, "ComboBox1", false},  // the caret moves
      {"XPEdit1", VK_RETURN, false, "XPEdit2", true},
      {"XPEdit1", VK_RETURN, true, "ComboBox5", true},  // "3.市价": the price edit is disabled
      {"XPEdit1", VK_DOWN, true, "ComboBox5", true},
      {"XPEdit1", VK_UP, false, "ComboBox1", true},
      {"ComboBox5", VK_RETURN, false, "XPEdit2", true},
      {"ComboBox5", VK_RETURN, true, "XPButton39", true},
      {"ComboBox5", VK_LEFT, false, "ComboBox5", true},
      {"XPEdit2", VK_DOWN, false, "XPButton39", true},
      {"XPEdit2", VK_UP, false, "XPEdit1", true},
      {"XPEdit6", VK_LEFT, false, "XPEdit6", true},
      {"XPEdit7", VK_DOWN, false, "ComboBox1", true},
      {"XPButton33", VK_RETURN, false, "XPButton33", false},
      {"XPButton33", VK_UP, true, "ComboBox5", true},
      {"XPButton33", VK_UP, false, "XPEdit2", true},
      {"XPButton33", VK_RIGHT, false, "XPButton34", true},
      {"XPButton34", VK_RIGHT, false, "XPButton37", true},
      {"XPButton37", VK_RIGHT, false, "XPButton37", true},
      {"XPButton37", VK_DOWN, false, "XPButton35", true},
      {"XPButton32", VK_DOWN, false, "XPButton38", true},
      {"XPButton2", VK_DOWN, false, "XPButton39", true},
      {"XPButton35", VK_LEFT, false, "XPButton2", true},
      {"XPButton38", VK_RIGHT, false, "XPButton39", true},
      {"XPButton39", VK_UP, false, "XPButton2", true},
      {"CheckBox4", VK_UP, false, "XPButton35", true},
      {"CheckBox1", VK_LEFT, false, "XPButton39", true},
      {"CheckBox1", VK_RETURN, false, "CheckBox1", false},
  };
  RUN_MOVES(cases);
}

TEST_F(OrderKeysTest, TheSimpleOrderPanelMovesThroughItsFields) {
  // Unlike the full order panel, Return on XPEdit1001 goes to ComboBox1005 even with the price
  // enabled; the price edit is skipped only one step later, from ComboBox1005 to XPButton1032.
  const std::vector<MoveCase> cases = {
      {"ComboBox1001", VK_LEFT, false, "ComboBox1001", true},  // does nothing
      {"ComboBox1001", VK_RETURN, false, "ComboBox1002", true},
      {"ComboBox1002", VK_DOWN, false, "XPEdit1001", true},
      {"XPEdit1001", VK_RETURN, false, "ComboBox1005", true},
      {"ComboBox1005", VK_RETURN, false, "XPEdit1002", true},
      {"ComboBox1005", VK_RETURN, true, "XPButton1032", true},
      {"XPEdit1002", VK_RETURN, false, "XPButton1032", true},
      {"XPEdit1002", VK_UP, false, "ComboBox1005", true},
      {"XPButton1032", VK_UP, true, "ComboBox1005", true},
      {"XPButton1032", VK_DOWN, false, "XPButton1033", true},
      {"XPButton1033", VK_DOWN, false, "XPButton1033", true},  // stays
      {"XPButton1033", VK_UP, false, "XPButton1032", true},
      {"XPButton1033", VK_RETURN, false, "XPButton1033", false},
  };
  RUN_MOVES(cases);
}

TEST_F(OrderKeysTest, TheLoginPageAndTheQuickBarMoveTheirWay) {
  // In the quick bar Left and Right walk the row, and a disabled price edit is skipped both ways:
  // XPEdit12 and XPButton42 become neighbours. The button order is not the order of the numbers:
  // Left from XPButton43 leads to XPButton47.
  const std::vector<MoveCase> cases = {
      {"XPEdit4", VK_RETURN, false, "XPEdit5", true},
      {"XPEdit5", VK_RETURN, false, "XPEdit5", false},  // reaches the default button
      {"XPEdit5", VK_UP, false, "XPEdit4", true},
      {"XPEdit4", VK_DOWN, false, "XPEdit5", true},
      {"XPButton40", VK_DOWN, false, "XPButton40", true},
      {"XPButton40", VK_LEFT, false, "XPButton40", false},
      {"XPComboBox8", VK_RIGHT, false, "XPEdit12", true},
      {"XPComboBox8", VK_UP, false, "XPComboBox8", false},
      {"XPEdit12", VK_RETURN, false, "XPPriceEdit2", true},
      {"XPEdit12", VK_RETURN, true, "XPButton42", true},
      {"XPEdit12", VK_LEFT, false, "XPComboBox8", true},
      {"XPPriceEdit2", VK_RIGHT, false, "XPButton42", true},
      {"XPButton42", VK_LEFT, false, "XPPriceEdit2", true},
      {"XPButton42", VK_LEFT, true, "XPEdit12", true},
      {"XPButton42", VK_RIGHT, false, "XPButton45", true},
      {"XPButton43", VK_LEFT, false, "XPButton47", true},
      {"XPButton46", VK_RIGHT, false, "XPButton46", true},
      {"XPButton46", VK_UP, false, "XPButton46", true},
      {"XPButton46", VK_RETURN, false, "XPButton46", false},
  };
  RUN_MOVES(cases);
}

TEST_F(OrderKeysTest, TheVolumeStepsWithinTheUpDownsRange) {
  auto *upDown = panel_->Get<TUpDown>("UpDown1");
  upDown->SetIncrement(5);
  panel_->Get<TCustomEdit>("XPEdit1")->SetText("97");
  // With an increment of 5, 97 + 5 = 102 is cut to 100, a second Right stays at 100, and Left
  // gives 95.
  const struct {
    WORD key;
    const char *text;
  } steps[] = {{VK_RIGHT, "100"}, {VK_RIGHT, "100"}, {VK_LEFT, "95"}};
  for (const auto &s : steps) {
    EXPECT_TRUE(Press("XPEdit1", s.key));
    EXPECT_EQ(Text("XPEdit1"), s.text);
    // The up-down's position must follow the text, or the next step by mouse would start from an
    // old value.
    EXPECT_EQ(std::to_string(upDown->Position()), s.text);
  }
  // Not a number: 0 before the step, then the minimum.
  panel_->Get<TCustomEdit>("XPEdit1")->SetText("多少");
  // The text counts as 0, so one step of 5 gives 5.
  EXPECT_TRUE(Press("XPEdit1", VK_RIGHT));
  EXPECT_EQ(Text("XPEdit1"), "5");
  panel_->Get<TCustomEdit>("XPEdit1")->SetText("2");
  // 2 - 5 = -3 lies below the range and is raised to 1.
  EXPECT_TRUE(Press("XPEdit1", VK_LEFT));
  EXPECT_EQ(Text("XPEdit1"), "1");
}

TEST_F(OrderKeysTest, ThePriceStepsThroughThePanelsHandler) {
  EXPECT_TRUE(Press("XPEdit2", VK_RIGHT));
  EXPECT_TRUE(Press("XPEdit1002", VK_LEFT));
  // The keys go through the up-down handlers with 1 for up and -1 for down, and the exact list
  // shows that each key caused one call.
  EXPECT_EQ(TraceOf("keys.XP"), (std::vector<std::string>{"keys.XPUpDown3ChangingEx 1", "keys.XPUpDown1003ChangingEx -1"}));
  EXPECT_EQ(Text("XPEdit2"), "68001");
}

TEST_F(OrderKeysTest, TheQuickBarStepsTheActiveOrderPanelAndCopiesItsValues) {
  panel_->simpleUI = false;
  // Up in the quick bar steps XPEdit1 of the full panel, and the result is copied back to XPEdit12
  // and its up-down.
  EXPECT_TRUE(Press("XPEdit12", VK_UP));
  EXPECT_EQ(Text("XPEdit1"), "2");
  EXPECT_EQ(Text("XPEdit12"), "2");
  EXPECT_EQ(panel_->Get<TUpDown>("XPUpDown1")->Position(), 2);
  EXPECT_TRUE(Press("XPPriceEdit2", VK_DOWN));
  EXPECT_EQ(Text("XPEdit2"), "67999");
  EXPECT_EQ(Text("XPPriceEdit2"), "67999");
  panel_->simpleUI = true;
  EXPECT_TRUE(Press("XPPriceEdit2", VK_UP));
  // The value now comes from the simple panel's own price; continuing from the 67999 shown before
  // would have given 68000.
  EXPECT_EQ(Text("XPPriceEdit2"), "501");
  EXPECT_FALSE(TraceOf("keys.XPUpDown1003ChangingEx 1").empty());
}

TEST_F(OrderKeysTest, DigitsPressOrderButtonsOnlyWithKeyboardOrdering) {
  panel_->keyboardOp = false;
  EXPECT_FALSE(Press("XPButton33", '4'));
  EXPECT_TRUE(TraceOf("keys.XPButton32Click").empty());
  panel_->keyboardOp = true;
  EXPECT_TRUE(Press("XPButton33", '4'));
  // A keypad digit counts as the same digit of the main row: the trace below shows a plain 1.
  EXPECT_TRUE(Press("XPButton38", VK_NUMPAD0 + 1));
  EXPECT_FALSE(Press("XPButton38", '7'));
  // Exactly two entries: neither the 4 pressed with keyboard ordering off nor the 7 reached the
  // handler.
  EXPECT_EQ(TraceOf("keys.XPButton32Click"),
            (std::vector<std::string>{"keys.XPButton32Click 4", "keys.XPButton32Click 1"}));
  EXPECT_TRUE(Press("CheckBox1", '0'));
  EXPECT_FALSE(TraceOf("keys.OnOrderCancelAllClick").empty());
  EXPECT_TRUE(Press("XPButton2", VK_DECIMAL));
  EXPECT_TRUE(Press("XPButton2", VK_OEM_PERIOD));
  EXPECT_EQ(TraceOf("keys.XPButton39Click").size(), 2u);
  // + and =: to the contract box from the buttons, else to 查可开.
  EXPECT_TRUE(Press("XPButton2", VK_ADD));
  EXPECT_EQ(Focused(), "ComboBox1");
  EXPECT_TRUE(Press("XPEdit1", VK_OEM_PLUS));
  EXPECT_EQ(Focused(), "XPButton39");
  panel_->keyboardOp = false;
  EXPECT_FALSE(Press("XPEdit1", VK_ADD));
  EXPECT_FALSE(Press("XPButton2", '0'));
}

TEST_F(OrderKeysTest, DigitsChooseTheBoxItemsButNeverAMarketPrice) {
  auto *type = panel_->Get<TCustomComboBox>("ComboBox5");
  // The key is used, yet the box keeps its item and no change handler runs, so 3 cannot switch to
  // a market price.
  EXPECT_TRUE(Press("ComboBox5", '3'));
  EXPECT_EQ(type->Text(), "1.限价");
  EXPECT_TRUE(TraceOf("keys.ComboBox5Change").empty());
  // Moves the box off the first item, so that the 1 below is a real change. The single trace entry
  // afterwards comes from the key, not from this call.
  type->SetItemIndex(1);
  EXPECT_TRUE(Press("ComboBox5", '1'));
  EXPECT_EQ(type->ItemIndex(), 0);
  EXPECT_EQ(TraceOf("keys.ComboBox5Change").size(), 1u);
  auto *openClose = panel_->Get<TCustomComboBox>("ComboBox1002");
  EXPECT_TRUE(Press("ComboBox1002", '2'));
  EXPECT_EQ(openClose->Text(), "2.平今");
  EXPECT_TRUE(Press("ComboBox1002", '3'));
  EXPECT_EQ(openClose->Text(), "3.平仓");
  EXPECT_TRUE(Press("ComboBox1002", '3'));  // already selected: no change handler
  EXPECT_EQ(TraceOf("keys.ComboBox1002Change").size(), 2u);
  // On the simple panel's buttons the digits only move the focus: 1 to XPButton1032, 3 to
  // XPButton1033.
  EXPECT_TRUE(Press("XPButton1033", '1'));
  EXPECT_EQ(Focused(), "XPButton1032");
  EXPECT_TRUE(Press("XPButton1032", '3'));
  EXPECT_EQ(Focused(), "XPButton1033");
}

TEST_F(OrderKeysTest, InTheQuickBarDigitsMoveToAButtonWithoutAnOrder) {
  // Keyboard ordering is on, so the empty trace at the end shows that the quick bar itself keeps
  // digits from ordering.
  panel_->keyboardOp = true;
  EXPECT_TRUE(Press("XPButton42", '4'));
  EXPECT_EQ(Focused(), "XPButton43");
  EXPECT_TRUE(Press("XPButton43", VK_NUMPAD0 + 6));
  EXPECT_EQ(Focused(), "XPButton46");
  EXPECT_FALSE(Press("XPButton46", '7'));
  // In an edit the digit must stay unused, or it could not be typed.
  EXPECT_FALSE(Press("XPEdit12", '4'));
  EXPECT_TRUE(TraceOf("keys.XPButton32Click").empty());
}

TEST_F(OrderKeysTest, FunctionKeysSelectTheTradingPagesOnceLoggedIn) {
  auto *tree = panel_->Get<TCustomTreeView>("XPTreeView1");
  // With state 11 the key is passed on; with 12 the same key selects a page.
  panel_->pageState = 11;
  Focus("XPEdit1");
  EXPECT_FALSE(TradingPageKey(*panel_, GetFocus(), VK_F3));
  panel_->pageState = 12;
  EXPECT_TRUE(TradingPageKey(*panel_, GetFocus(), VK_F3));
  EXPECT_EQ(tree->Selected()->Text(), "持仓");
  EXPECT_TRUE(TraceInOrder({"keys.XPTreeView1Changing 持仓", "keys.XPTreeView1Change 持仓"}));
  // The selected node again: used, no handler.
  FrameTrace().clear();
  EXPECT_TRUE(TradingPageKey(*panel_, GetFocus(), VK_F3));
  EXPECT_TRUE(FrameTrace().empty());
  // A refused change keeps the node.
  panel_->allowTreeChange = false;
  // The key counts as used even though the change is refused.
  EXPECT_TRUE(TradingPageKey(*panel_, GetFocus(), VK_F1));
  EXPECT_EQ(tree->Selected()->Text(), "持仓");
  EXPECT_TRUE(TraceOf("keys.XPTreeView1Change ").empty());
  EXPECT_FALSE(TradingPageKey(*panel_, GetFocus(), VK_F10));
}

// The panel as the program wires it: its controls in the frame's Panel7, Root() the whole
// frame, whose other windows (a chart beside the panel) are not the panel's.
class FrameRootedPanel : public KeyTradingPanel {
 public:
  // frame_ is set after the base constructor has run, so Root() may be asked for the frame only
  // once the object is complete.
  FrameRootedPanel(TWinControl *panel7, TWinControl *frame) : KeyTradingPanel(panel7), frame_(frame) {}
  TWinControl *Root() override { return frame_; }

 private:
  // Not owned; the test deletes the frame after this panel.
  TWinControl *frame_;
};

TEST_F(OrderKeysTest, FunctionKeysSelectPagesOnlyInsideThePanelOfTheFrame) {
  TForm *frame = NewForm<TForm>(Application);
  frame->SetBounds(0, 0, 640, 640);
  auto *panel7 = new TPanel(frame);
  panel7->SetParent(frame);
  panel7->SetName("Panel7");
  panel7->SetAlign(alBottom);
  panel7->SetHeight(320);
  auto *chart = new TXPEdit(frame);
  chart->SetParent(frame);
  chart->SetName("ChartView");
  chart->SetBounds(0, 0, 300, 200);
  auto keys = std::make_unique<FrameRootedPanel>(panel7, frame);
  keys->pageState = 12;
  frame->Show();
  driver_.Pump();
  // The area must be Panel7 although Root() is the whole frame; the cases below rest on this
  // difference.
  ASSERT_EQ(TradingPanelArea(*keys), panel7);
  struct Case {
    TWinControl *focus;
    bool used;
  } cases[] = {{chart, false}, {keys->Get<TWinControl>("XPEdit1"), true},
               {keys->Get<TWinControl>("XPTreeView1"), true}};
  for (const Case &c : cases) {
    ASSERT_NE(c.focus, nullptr);
    c.focus->SetFocus();
    driver_.Pump();
    // Makes sure the focus really landed, since a chart without it would prove nothing about keys
    // pressed there.
    ASSERT_EQ(GetFocus(), c.focus->Handle()) << c.focus->Name();
    // Clears the page chosen in the round before, which could otherwise pass for the result of
    // this key.
    keys->Get<TCustomTreeView>("XPTreeView1")->SetSelected(nullptr);
    EXPECT_EQ(TradingPageKey(*keys, GetFocus(), VK_F2), c.used) << c.focus->Name();
    TTreeNode *selected = keys->Get<TCustomTreeView>("XPTreeView1")->Selected();
    // For the chart both sides are false: the key is passed on and no node is selected.
    EXPECT_EQ(selected != nullptr && selected->Text() == "成交", c.used) << c.focus->Name();
  }
  keys.reset();
  delete frame;
}

}  // namespace
