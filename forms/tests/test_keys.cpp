// Keys: OnMessage first (Handled stops dispatch), then the form's KeyPreview (posted
// WM_KEYDOWN too; key 0 stops it), the control, then Tab/Shift+Tab through nested
// containers unless the control asks for the key; typed GBK reaches a control as byte
// pairs and a handler that drops a character drops both bytes.
#include <algorithm>

#include "forms/tests/FocusBox.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

using Keys = FormsTest;

struct KeyForm {
  TForm *form;
  TFocusBox *box1;
  TPanel *panel;
  TFocusBox *box2;
  TFocusBox *box3;
  TFocusBox *box4;
};

KeyForm MakeKeyForm() {
  KeyForm k;
  k.form = NewForm<TForm>(Application);
  k.form->SetName("KeyForm");
  k.form->SetBounds(100, 100, 300, 200);
  auto box = [&](TWinControl *parent, const char *name, int x, int y) {
    auto *b = new TFocusBox(k.form);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(x, y, 60, 20);
    return b;
  };
  k.box1 = box(k.form, "Box1", 10, 10);
  k.panel = new TPanel(k.form);
  k.panel->SetName("Panel1");
  k.panel->SetParent(k.form);
  k.panel->SetBounds(10, 40, 200, 60);
  k.box2 = box(k.panel, "Box2", 10, 10);
  k.box3 = box(k.panel, "Box3", 80, 10);
  k.box4 = box(k.form, "Box4", 10, 120);
  return k;
}

TEST_F(Keys, KeyPreviewSeesAPostedKeyDownFirstAndKeyZeroStopsIt) {
  KeyForm k = MakeKeyForm();
  k.form->Show();
  k.box2->SetFocus();
  driver_.Pump();
  std::vector<std::string> order;
  k.form->SetKeyPreview(true);
  k.form->OnKeyDown = [&](TObject *, WORD &key, TShiftState) {
    order.push_back("form:" + std::to_string(key));
    if (key == 'B') key = 0;
  };
  k.box2->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { order.push_back("box:" + std::to_string(key)); };
  PostMessage(k.box2->Handle(), WM_KEYDOWN, 'A', 1);
  driver_.Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"form:65", "box:65"}));
  order.clear();
  driver_.PressKey("B");
  EXPECT_EQ(order, (std::vector<std::string>{"form:66"}));
  // A key sent straight to the window (not through the loop) is previewed as well, once.
  order.clear();
  SendMessage(k.box2->Handle(), WM_KEYDOWN, 'C', 1);
  EXPECT_EQ(order, (std::vector<std::string>{"form:67", "box:67"}));
  delete k.form;
}

TEST_F(Keys, AKeyHandlerThatUsesAKeyStillLetsItsCharacterCome) {
  KeyForm k = MakeKeyForm();
  k.form->Show();
  k.box2->SetFocus();
  driver_.Pump();
  std::string pressed;
  int downs = 0;
  k.box2->OnKeyDown = [&](TObject *, WORD &key, TShiftState) {
    ++downs;
    key = 0;  // as a chart uses every key it is given
  };
  k.box2->OnKeyPress = [&](TObject *, char &key) { pressed.push_back(key); };
  for (UINT key : {'Q', '7'}) {
    platform::DeliverKeyInput(WM_KEYDOWN, key);
    platform::DeliverKeyInput(WM_KEYUP, key);
  }
  driver_.Pump();
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(pressed, "q7");
  delete k.form;
}

TEST_F(Keys, OnMessageWithHandledStopsDispatch) {
  KeyForm k = MakeKeyForm();
  k.form->Show();
  driver_.Pump();
  std::vector<UINT> seen;
  Application->OnMessage = [&](MSG &msg, bool &handled) {
    seen.push_back(msg.message);
    if (msg.message == WM_USER + 5) handled = true;
  };
  k.box1->messages.clear();
  PostMessage(k.box1->Handle(), WM_USER + 5, 0, 0);
  PostMessage(k.box1->Handle(), WM_USER + 6, 0, 0);
  driver_.Pump();
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_USER + 5), seen.end());
  EXPECT_FALSE(k.box1->Saw(WM_USER + 5));
  EXPECT_TRUE(k.box1->Saw(WM_USER + 6));
  // Keys go to OnMessage before anything else too.
  bool keyFirst = false;
  k.box1->OnKeyDown = [&](TObject *, WORD &, TShiftState) { keyFirst = false; };
  Application->OnMessage = [&](MSG &msg, bool &handled) {
    if (msg.message == WM_KEYDOWN) {
      keyFirst = true;
      handled = true;
    }
  };
  k.box1->SetFocus();
  driver_.PressKey("X");
  EXPECT_TRUE(keyFirst);
  Application->OnMessage = nullptr;
  delete k.form;
}

TEST_F(Keys, TabMovesThroughNestedContainersWithEnterAndExit) {
  KeyForm k = MakeKeyForm();
  std::vector<std::string> events;
  for (TWinControl *c : std::vector<TWinControl *>{k.box1, k.panel, k.box2, k.box3, k.box4}) {
    c->OnEnter = [&events, c](TObject *) { events.push_back("enter " + c->Name()); };
    c->OnExit = [&events, c](TObject *) { events.push_back("exit " + c->Name()); };
  }
  k.form->Show();
  driver_.Pump();
  EXPECT_EQ(driver_.FocusedControl(), k.box1);  // the first in tab order on activation
  events.clear();
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box2);
  EXPECT_EQ(events, (std::vector<std::string>{"exit Box1", "enter Panel1", "enter Box2"}));
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box3);
  events.clear();
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box4);
  EXPECT_EQ(events, (std::vector<std::string>{"exit Box3", "exit Panel1", "enter Box4"}));
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box1);  // wraps around
  driver_.PressKey("Shift+Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box4);
  EXPECT_EQ(k.form->ActiveControl(), k.box4);
  // TabOrder changes the order; a control that asks for Tab keeps it.
  k.box3->SetTabOrder(0);
  k.box3->SetFocus();
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box2);
  k.box2->dlgCode = DLGC_WANTTAB;
  WORD got = 0;
  k.box2->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { got = key; };
  driver_.PressKey("Tab");
  EXPECT_EQ(driver_.FocusedControl(), k.box2);
  EXPECT_EQ(got, VK_TAB);
  delete k.form;
}

TEST_F(Keys, TypedGbkArrivesAsBytePairsAndADroppedCharacterDropsBothBytes) {
  KeyForm k = MakeKeyForm();
  k.form->Show();
  k.box1->SetFocus();
  driver_.Pump();
  std::vector<unsigned char> pressed;
  k.box1->OnKeyPress = [&](TObject *, char &key) {
    pressed.push_back(static_cast<unsigned char>(key));
    if (key == 'x') key = 0;                                   // dropped
    if (static_cast<unsigned char>(key) == 0xD6) key = 0;      // the lead byte of 中: the whole character
  };
  driver_.TypeText("a中文x");
  // One KeyPress per character (a double-byte character by its lead byte).
  EXPECT_EQ(pressed, (std::vector<unsigned char>{'a', 0xD6, 0xCE, 'x'}));
  EXPECT_EQ(k.box1->chars, "a文");
  delete k.form;
}

TEST_F(Keys, AnExceptionInAHandlerIsShownAndTheLoopGoesOn) {
  KeyForm k = MakeKeyForm();
  k.form->Show();
  k.box1->SetFocus();
  driver_.Pump();
  k.box1->OnKeyDown = [](TObject *, WORD &key, TShiftState) {
    if (key == 'E') throw std::runtime_error("坏了");
  };
  driver_.PressKey("E");
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("坏了"), std::string::npos);
  // The loop goes on.
  int got = 0;
  k.box1->OnKeyDown = [&](TObject *, WORD &, TShiftState) { ++got; };
  driver_.PressKey("F");
  EXPECT_EQ(got, 1);
  delete k.form;
}

}  // namespace
