// Entering an edit: a single-line edit that the keyboard gives the focus (Tab, Shift+Tab, a
// label's mnemonic) selects its whole text, so that what is typed replaces it; a click
// places the caret instead; a multi-line edit and an edit without AutoSelect keep the
// caret. A read-only multi-line text never scrolls past its last line on Page Down.
#include <algorithm>
#include <string>

#include "forms/TEdit.h"
#include "forms/TLabel.h"
#include "forms/TRichEdit.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/ScreenBackend.h"

namespace {

using EditEntry = FormsTest;

struct EntryForm {
  TForm *form = nullptr;
  TEdit *price = nullptr;
  TEdit *volume = nullptr;
  TLabel *volumeLabel = nullptr;
  TMemo *memo = nullptr;
  TEdit *plain = nullptr;  // AutoSelect off
};

EntryForm MakeEntryForm() {
  EntryForm e;
  e.form = NewForm<TForm>(Application);
  e.form->SetName("EntryForm");
  e.form->SetBounds(100, 100, 360, 220);
  auto edit = [&](const char *name, const char *text, int y) {
    auto *ed = new TEdit(e.form);
    ed->SetName(name);
    ed->SetParent(e.form);
    ed->SetBounds(90, y, 150, 21);
    ed->SetText(text);
    return ed;
  };
  e.price = edit("Price", "当前价", 10);
  e.volumeLabel = new TLabel(e.form);
  e.volumeLabel->SetParent(e.form);
  e.volumeLabel->SetBounds(10, 44, 60, 16);
  e.volumeLabel->SetCaption("数量(&V)");
  e.volume = edit("Volume", "300", 40);
  e.volumeLabel->SetFocusControl(e.volume);
  e.memo = new TMemo(e.form);
  e.memo->SetName("Memo");
  e.memo->SetParent(e.form);
  e.memo->SetBounds(90, 70, 150, 60);
  e.memo->SetText("第一行\r\n第二行");
  e.plain = edit("Plain", "12", 140);
  e.plain->SetAutoSelect(false);
  return e;
}

int EntrySelStart(TCustomEdit *e) { return e->SelStart(); }
int EntrySelLength(TCustomEdit *e) { return e->SelLength(); }
int EntryLength(TCustomEdit *e) { return static_cast<int>(e->Text().size()); }

TEST_F(EditEntry, TheKeyboardSelectsASingleLineEditsTextSoThatTypingReplacesIt) {
  EntryForm e = MakeEntryForm();
  e.form->Show();
  driver_.Pump();
  e.price->SetFocus();
  driver_.Pump();
  ASSERT_EQ(driver_.FocusedControl(), e.price);

  // Tab, Shift+Tab and the label's mnemonic each select the whole text.
  struct Step {
    const char *keys;
    TCustomEdit *lands;
  };
  const Step steps[] = {{"Tab", e.volume}, {"Shift+Tab", e.price}, {"Alt+V", e.volume}, {"Shift+Tab", e.price}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.keys);
    // The caret somewhere inside first, as a trader leaves it.
    ASSERT_TRUE(driver_.PressKey(s.keys));
    ASSERT_EQ(driver_.FocusedControl(), s.lands);
    EXPECT_EQ(EntrySelStart(s.lands), 0);
    EXPECT_EQ(EntrySelLength(s.lands), EntryLength(s.lands));
    s.lands->SetSelStart(1);
  }
  // Typed digits replace the old text.
  ASSERT_TRUE(driver_.PressKey("Tab"));
  ASSERT_EQ(driver_.FocusedControl(), e.volume);
  driver_.TypeText("25");
  EXPECT_EQ(e.volume->Text(), "25");
  ASSERT_TRUE(driver_.PressKey("Shift+Tab"));
  driver_.TypeText("3650");
  EXPECT_EQ(e.price->Text(), "3650");

  // A multi-line edit and an edit without AutoSelect keep where the caret was.
  e.memo->SetFocus();
  e.memo->SetSelStart(2);
  e.plain->SetFocus();
  e.plain->SetSelStart(1);
  e.price->SetFocus();
  driver_.Pump();
  ASSERT_TRUE(driver_.PressKey("Tab"));
  ASSERT_TRUE(driver_.PressKey("Tab"));
  ASSERT_EQ(driver_.FocusedControl(), e.memo);
  EXPECT_EQ(EntrySelLength(e.memo), 0);
  ASSERT_TRUE(driver_.PressKey("Tab"));
  ASSERT_EQ(driver_.FocusedControl(), e.plain);
  EXPECT_EQ(EntrySelLength(e.plain), 0);
  EXPECT_EQ(EntrySelStart(e.plain), 1);
  driver_.SavePng(e.form, "edit_entry_tab.png");
  delete e.form;
}

TEST_F(EditEntry, AClickPlacesTheCaretWithoutSelecting) {
  EntryForm e = MakeEntryForm();
  e.form->Show();
  e.price->SetFocus();
  driver_.Pump();
  // A click near the start of 300: the caret before its second digit, nothing selected.
  const LRESULT at = SendMessage(e.volume->Handle(), EM_POSFROMCHAR, 1, 0);
  driver_.Click(e.volume, POINT{GET_X_LPARAM(at) + 1, GET_Y_LPARAM(at) + 4});
  ASSERT_EQ(driver_.FocusedControl(), e.volume);
  EXPECT_EQ(EntrySelLength(e.volume), 0);
  EXPECT_EQ(EntrySelStart(e.volume), 1);
  driver_.TypeText("5");
  EXPECT_EQ(e.volume->Text(), "3500");
  delete e.form;
}

// A second press that comes as a double click takes the focus as a press does, when the keys
// moved it away after the first press: the word under the pointer is selected in the edit
// that now has the keys.
TEST_F(EditEntry, ADoubleClickTakesTheFocusBackFromWhereTheKeysMovedIt) {
  EntryForm e = MakeEntryForm();
  e.form->Show();
  driver_.Pump();
  const POINT screen = e.volume->ClientToScreen(POINT{10, 10});
  platform::ForgetLastClick();
  platform::DeliverMouseInput(WM_LBUTTONDOWN, screen);
  platform::DeliverMouseInput(WM_LBUTTONUP, screen);
  driver_.Pump();
  ASSERT_EQ(driver_.FocusedControl(), e.volume);
  e.price->SetFocus();
  driver_.Pump();
  platform::DeliverMouseInput(WM_LBUTTONDOWN, screen);
  platform::DeliverMouseInput(WM_LBUTTONUP, screen);
  driver_.Pump();
  platform::ForgetLastClick();
  EXPECT_EQ(driver_.FocusedControl(), e.volume);
  EXPECT_EQ(EntrySelStart(e.volume), 0);
  EXPECT_EQ(EntrySelLength(e.volume), static_cast<int>(e.volume->Text().size()));
  delete e.form;
}

TEST_F(EditEntry, AReadOnlyTextNeverScrollsPastItsLastLineOnPageDown) {
  TForm *form = NewForm<TForm>(Application);
  form->SetBounds(100, 100, 360, 260);
  auto *text = new TRichEdit(form);
  text->SetParent(form);
  text->SetBounds(10, 10, 300, 200);
  text->SetReadOnly(true);
  text->SetScrollBars(ssVertical);
  form->Show();
  text->SetFocus();
  driver_.Pump();
  auto first = [&] { return static_cast<int>(SendMessage(text->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)); };
  auto lines = [&] { return static_cast<int>(SendMessage(text->Handle(), EM_GETLINECOUNT, 0, 0)); };
  // The view's page in lines of this text.
  text->SetText("line\r\n");
  RECT r{};
  SendMessage(text->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  POINT p0{}, p1{};
  text->SetText("a\r\nb\r\n");
  SendMessage(text->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p0), 0);
  SendMessage(text->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p1), SendMessage(text->Handle(), EM_LINEINDEX, 1, 0));
  const int lineHeight = p1.y - p0.y;
  ASSERT_GT(lineHeight, 0);
  const int page = (r.bottom - r.top) / lineHeight;
  ASSERT_GE(page, 4);

  // A text shorter than the view (with the line break at its end), one of a page and a
  // bit, and a long one: Page Down never leaves the last line above the view's bottom.
  for (const int count : {2, page - 1, page + 2, 5 * page + 1}) {
    SCOPED_TRACE(count);
    std::string body;
    for (int i = 0; i < count; ++i) body += "第" + std::to_string(i) + "行\r\n";
    text->SetText(body);
    text->SetSelStart(0);
    driver_.Pump();
    const int last = lines() - 1;
    const int lowest = std::max(0, last - page + 1);
    for (int press = 0; press < 8; ++press) {
      ASSERT_TRUE(driver_.PressKey("PgDn"));
      EXPECT_LE(first(), lowest) << "after " << press + 1 << " Page Down";
    }
    EXPECT_EQ(first(), lowest);
    if (count == 2) driver_.SavePng(form, "readonly_text_pagedown_short.png");
    // Page Up comes back to the first line, showing the text from its start.
    for (int press = 0; press < 8; ++press) ASSERT_TRUE(driver_.PressKey("PgUp"));
    EXPECT_EQ(first(), 0);
  }
  delete form;
}

}  // namespace
