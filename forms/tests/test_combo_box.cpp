// Combo boxes: the list drops as a popup below the box and a click on a row chooses it (a
// press outside closes it unchanged); keys choose with the list up or down; the edit of a
// drop-down box types its text; owner-drawn rows and face; CB_GETCOMBOBOXINFO gives the
// button.
#include "forms/tests/ListTestSupport.h"

namespace {

using listtest::ClickAt;
using listtest::HostForm;
using listtest::Put;
using ComboBoxes = FormsTest;

const char *const kPriceTypes[] = {"1.限价", "3.市价", "4.最优价", "5.止损", "6.止盈"};

struct Events {
  int changes = 0, drops = 0, closes = 0;
  void Attach(TComboBox *c) {
    c->OnChange = [this](TObject *) { ++changes; };
    c->OnDropDown = [this](TObject *) { ++drops; };
    c->OnCloseUp = [this](TObject *) { ++closes; };
  }
};

COMBOBOXINFO InfoOf(TComboBox *c) {
  COMBOBOXINFO info{};
  info.cbSize = 52;
  EXPECT_TRUE(SendMessage(c->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)));
  return info;
}

TEST_F(ComboBoxes, TheListDropsBelowAndAClickChoosesARow) {
  TForm *f = HostForm();
  auto *box = Put<TComboBox>(f, 20, 20, 150, 22, "ComboBox5");
  box->SetStyle(csDropDownList);
  for (const char *t : kPriceTypes) box->Items()->Add(t);
  box->SetItemIndex(0);
  Events ev;
  ev.Attach(box);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(box->Text(), "1.限价");

  const COMBOBOXINFO info = InfoOf(box);
  EXPECT_EQ(info.hwndCombo, box->Handle());
  EXPECT_EQ(info.hwndItem, box->Handle());
  ASSERT_NE(info.hwndList, nullptr);
  // The button stands at the right inside the sunken edge.
  EXPECT_EQ(info.rcButton.right, 150 - 2);
  EXPECT_EQ(info.rcButton.right - info.rcButton.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(info.rcButton.top, 2);
  EXPECT_EQ(info.stateButton, 0u);

  driver_.Click(box, POINT{(info.rcButton.left + info.rcButton.right) / 2, 11});
  EXPECT_TRUE(box->DroppedDown());
  EXPECT_EQ(ev.drops, 1);
  EXPECT_EQ(InfoOf(box).stateButton, STATE_SYSTEM_PRESSED);
  HWND list = info.hwndList;
  ASSERT_TRUE(IsWindowVisible(list));
  RECT boxRect, listRect;
  GetWindowRect(box->Handle(), &boxRect);
  GetWindowRect(list, &listRect);
  EXPECT_EQ(listRect.top, boxRect.bottom);
  EXPECT_EQ(listRect.left, boxRect.left);
  const int ih = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(listRect.bottom - listRect.top, 5 * ih + 2);
  // The rows are drawn in the popup.
  const auto texts = platform::DrawnTexts(list);
  EXPECT_NE(platform::FindDrawnText(texts, "4.最优价"), nullptr);
  platform::SaveWindowPng(list, "forms_combo_dropped.png");

  // The row under the pointer is highlighted; a click on it chooses it.
  ClickAt(driver_, list, 20, 2 * ih + ih / 2);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(box->Text(), "4.最优价");
  EXPECT_EQ(ev.changes, 1);
  EXPECT_EQ(ev.closes, 1);
  EXPECT_EQ(GetCapture(), nullptr);

  // Dropped again, a press outside closes it and nothing changes.
  driver_.Click(box, POINT{40, 11});
  ASSERT_TRUE(box->DroppedDown());
  driver_.MouseAt(WM_LBUTTONDOWN, f->ClientToScreen(POINT{300, 200}));
  driver_.MouseAt(WM_LBUTTONUP, f->ClientToScreen(POINT{300, 200}));
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(ev.changes, 1);
  EXPECT_EQ(ev.closes, 2);

  // Pressed on the box, dragged into the list and let go on a row: that row.
  driver_.MouseDown(box, POINT{40, 11});
  ASSERT_TRUE(box->DroppedDown());
  const POINT row4 = listtest::ScreenAt(list, 20, 4 * ih + ih / 2);
  driver_.MouseAt(WM_MOUSEMOVE, row4);
  driver_.MouseAt(WM_LBUTTONUP, row4);
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(ev.changes, 2);
  delete f;
}

TEST_F(ComboBoxes, KeysChooseWithTheListUpOrDown) {
  TForm *f = HostForm();
  auto *box = Put<TComboBox>(f, 20, 20, 150, 22);
  box->SetStyle(csDropDownList);
  box->SetDropDownCount(3);
  for (const char *t : kPriceTypes) box->Items()->Add(t);
  Events ev;
  ev.Attach(box);
  f->Show();
  box->SetFocus();
  driver_.Pump();

  driver_.PressKey("Down");
  EXPECT_EQ(box->ItemIndex(), 0);
  driver_.PressKey("Down");
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(ev.changes, 2);
  driver_.PressKey("End");
  EXPECT_EQ(box->ItemIndex(), 4);
  driver_.PressKey("Home");
  EXPECT_EQ(box->ItemIndex(), 0);
  driver_.TypeText("5");  // type-ahead
  EXPECT_EQ(box->ItemIndex(), 3);

  // F4 drops a list of DropDownCount rows; arrows move in it, Enter keeps the row.
  driver_.PressKey("F4");
  ASSERT_TRUE(box->DroppedDown());
  HWND list = InfoOf(box).hwndList;
  RECT r;
  GetWindowRect(list, &r);
  EXPECT_EQ(r.bottom - r.top, 3 * static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) + 2);
  driver_.PressKey("Up");
  EXPECT_EQ(box->ItemIndex(), 2);
  driver_.PressKey("Enter");  // closes the list, does not press a default button
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 2);
  // Alt+Down drops, Esc closes.
  driver_.PressKey("Alt+Down");
  EXPECT_TRUE(box->DroppedDown());
  driver_.PressKey("Esc");
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(ev.closes, 2);
  // The wheel steps the choice while the list is up.
  driver_.Wheel(box, -120);
  EXPECT_EQ(box->ItemIndex(), 3);
  driver_.SavePng(f, "forms_combo_box.png");
  delete f;
}

TEST_F(ComboBoxes, ADropDownBoxTypesIntoItsEdit) {
  TForm *f = HostForm();
  auto *box = Put<TComboBox>(f, 20, 20, 150, 22, "ComboBox1");
  for (const char *t : {"IF2406", "IC2406", "au2408", "cu2407"}) box->Items()->Add(t);
  Events ev;
  ev.Attach(box);
  f->Show();
  driver_.Pump();
  const COMBOBOXINFO info = InfoOf(box);
  ASSERT_NE(info.hwndItem, box->Handle());  // the edit
  driver_.Click(box, POINT{30, 11});        // the edit takes the focus, the list stays up
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(GetFocus(), info.hwndItem);
  driver_.TypeText("cu");
  EXPECT_EQ(box->Text(), "cu");
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(ev.changes, 2);
  driver_.TypeText("2407");
  EXPECT_EQ(box->ItemIndex(), 3);  // the text is an item's
  driver_.PressKey("Up");
  EXPECT_EQ(box->Text(), "au2408");
  EXPECT_EQ(box->ItemIndex(), 2);
  // Set from code: no OnChange.
  const int changes = ev.changes;
  box->SetItemIndex(0);
  EXPECT_EQ(box->Text(), "IF2406");
  box->SetText("rb2410");
  EXPECT_EQ(box->Text(), "rb2410");
  EXPECT_EQ(ev.changes, changes);
  // The text survives a remade window.
  box->SetStyle(csSimple);
  driver_.Pump();
  EXPECT_EQ(box->Text(), "rb2410");
  delete f;
}

// The focus can go straight into the edit part (a click on it or on the drop button): the
// box is entered then, and exited when the focus leaves it, also when a handler of the box
// moves the focus on by itself.
TEST_F(ComboBoxes, TheFocusInTheEditEntersAndExitsTheBox) {
  TForm *f = HostForm();
  auto *before = Put<TEdit>(f, 20, 60, 100, 22, "Edit1");
  auto *box = Put<TComboBox>(f, 20, 20, 150, 22, "ComboBox1");
  auto *after = Put<TEdit>(f, 20, 100, 100, 22, "Edit2");
  for (const char *t : {"IF2406", "cu2407"}) box->Items()->Add(t);
  int enters = 0, exits = 0;
  std::string exitText;
  box->OnEnter = [&](TObject *) { ++enters; };
  box->OnExit = [&](TObject *) {
    ++exits;
    exitText = box->Text();
  };
  // A whole item typed moves the focus on, as an order entry does.
  box->OnChange = [&](TObject *) {
    if (box->Items()->IndexOf(box->Text()) >= 0) after->SetFocus();
  };
  f->Show();
  driver_.Pump();
  const COMBOBOXINFO info = InfoOf(box);
  struct Case {
    const char *name;
    int x;  // the point clicked: the edit or the drop button
  };
  for (const Case &c : {Case{"edit", 30}, Case{"button", (info.rcButton.left + info.rcButton.right) / 2}}) {
    SCOPED_TRACE(c.name);
    before->SetFocus();
    enters = exits = 0;
    driver_.Click(box, POINT{c.x, 11});
    if (box->DroppedDown()) driver_.PressKey("Esc");
    EXPECT_EQ(GetFocus(), info.hwndItem);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(f->ActiveControl(), box);
    box->SetText("");
    driver_.TypeText("cu2407");
    EXPECT_EQ(GetFocus(), after->Handle());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(exitText, "cu2407");
  }
  delete f;
}

TEST_F(ComboBoxes, OwnerDrawnRowsAndFace) {
  TForm *f = HostForm();
  auto *box = Put<TComboBox>(f, 20, 20, 160, 24);
  box->SetStyle(csOwnerDrawFixed);
  box->SetItemHeight(20);
  for (const char *t : kPriceTypes) box->Items()->Add(t);
  box->SetItemIndex(1);
  struct Call {
    int index;
    RECT rect;
    TOwnerDrawState state;
  };
  std::vector<Call> calls;
  box->OnDrawItem = [&](TWinControl *, int index, RECT r, TOwnerDrawState st) {
    calls.push_back({index, r, st});
    box->Canvas()->FillRect(r);
    box->Canvas()->TextOut(r.left + 4, r.top + 3, box->Items()->Get(index));
  };
  f->Show();
  driver_.Pump();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().index, 1);
  EXPECT_NE(calls.back().state & odComboBoxEdit, 0u);
  EXPECT_NE(driver_.FindText(box, "3.市价"), std::nullopt);

  calls.clear();
  box->SetDroppedDown(true);
  driver_.Pump();
  HWND list = InfoOf(box).hwndList;
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 20);
  int rows = 0;
  for (const Call &c : calls)
    if (!(c.state & odComboBoxEdit)) {
      ++rows;
      EXPECT_EQ(c.rect.bottom - c.rect.top, 20);
      if (c.index == 1) {
        EXPECT_NE(c.state & odSelected, 0u);
      }
    }
  EXPECT_EQ(rows, 5);
  box->SetDroppedDown(false);
  driver_.Pump();
  delete f;
}

}  // namespace
