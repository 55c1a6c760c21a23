// TXPPriceEdit: the character rule on the whole current text (digits and backspace pass,
// one ".", a "-" only into an empty text, nothing else), and pasted text that passes as a
// whole or not at all.
#include "controls/TXPPriceEdit.h"
#include "controls/tests/ControlsTestSupport.h"
#include "forms/StdWindows.h"
#include "forms/tests/StdTestSupport.h"

namespace {

using ctltest::ControlsTest;
using PriceEdit = ControlsTest;

TEST_F(PriceEdit, TypedCharactersFollowTheRule) {
  auto *edit = Put<TXPPriceEdit>(10, 10, 100, 21);
  Show();
  edit->SetFocus();
  struct Case {
    const char *before;
    int selStart, selLength;  // -1: caret at the end
    const char *typed;
    const char *after;
  } cases[] = {
      {"", -1, 0, "-1.5", "-1.5"},     // minus, digit, point, digit into an empty edit
      {"12", -1, 0, "-", "12"},        // a minus into a non-empty text
      {"12", 0, 2, "-", "12"},         // ... even with all of it selected
      {"1.5", -1, 0, ".", "1.5"},      // a second point
      {"1.5", 1, 1, ".", "1.5"},       // ... even over the selected one
      {"3", -1, 0, "a b+", "3"},       // letters, blanks and "+"
      {"3", -1, 0, "价", "3"},         // a double-byte character
      {"38", -1, 0, "\b", "3"},        // backspace
      {"3850", -1, 0, ".25", "3850.25"},
  };
  for (const Case &c : cases) {
    edit->SetText(c.before);
    if (c.selStart < 0) {
      edit->SetSelStart(static_cast<int>(std::string(c.before).size()));
      edit->SetSelLength(0);
    } else {
      edit->SetSelStart(c.selStart);
      edit->SetSelLength(c.selLength);
    }
    driver_.TypeText(c.typed);
    EXPECT_EQ(edit->Text(), c.after) << c.before << " + " << c.typed;
  }
  // The rule itself.
  EXPECT_TRUE(TXPPriceEdit::AcceptsChar("", '-'));
  EXPECT_FALSE(TXPPriceEdit::AcceptsChar("-", '-'));
  EXPECT_FALSE(TXPPriceEdit::AcceptsChar("1", '\r'));
  EXPECT_FALSE(TXPPriceEdit::AcceptsChar("1", 22));  // Ctrl+V as a character
}

TEST_F(PriceEdit, EditingKeysWorkAsInAnyEdit) {
  stdtest::FakeClipboard clip;
  forms::SetStdClipboard(&clip);
  auto *edit = Put<TXPPriceEdit>(10, 10, 100, 21);
  Show();
  driver_.Click(edit);
  driver_.TypeText("3850.25");
  // Ctrl+A selects everything, Ctrl+C copies it, a digit replaces it.
  driver_.PressKey("Ctrl+A");
  EXPECT_EQ(edit->SelLength(), 7);
  driver_.PressKey("Ctrl+C");
  EXPECT_EQ(clip.text, "3850.25");
  driver_.TypeText("7");
  EXPECT_EQ(edit->Text(), "7");
  // Ctrl+V pastes what passes the rule, and only that.
  clip.text = "1,5";
  driver_.PressKey("Ctrl+V");
  EXPECT_EQ(edit->Text(), "7");
  clip.text = ".5";
  driver_.PressKey("Ctrl+V");
  EXPECT_EQ(edit->Text(), "7.5");
  // Ctrl+X cuts the selection; Ctrl+Z takes it back.
  driver_.PressKey("Ctrl+A");
  driver_.PressKey("Ctrl+X");
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(clip.text, "7.5");
  driver_.PressKey("Ctrl+Z");
  EXPECT_EQ(edit->Text(), "7.5");
  forms::SetStdClipboard(nullptr);
}

TEST_F(PriceEdit, PastedTextPassesWholeOrNotAtAll) {
  stdtest::FakeClipboard clip;
  forms::SetStdClipboard(&clip);
  auto *edit = Put<TXPPriceEdit>(10, 10, 100, 21);
  Show();
  edit->SetFocus();
  struct Case {
    const char *before;
    const char *pasted;
    const char *after;
  } cases[] = {
      {"", "-12.5", "-12.5"},
      {"", "1,200", ""},     // a comma: refused whole
      {"7", "-1", "7"},      // a minus into a non-empty text
      {"7", ".5", "7.5"},
      {"7.5", ".5", "7.5"},  // a second point
      {"", "1.2.3", ""},
  };
  for (const Case &c : cases) {
    edit->SetText(c.before);
    edit->SetSelStart(static_cast<int>(std::string(c.before).size()));
    clip.text = c.pasted;
    edit->PasteFromClipboard();
    driver_.Pump();
    EXPECT_EQ(edit->Text(), c.after) << c.before << " + " << c.pasted;
  }
  // Shift+Insert goes through the same check.
  edit->SetText("5");
  edit->SetSelStart(1);
  clip.text = "x";
  driver_.PressKey("Shift+Ins");
  EXPECT_EQ(edit->Text(), "5");
  clip.text = "25";
  driver_.PressKey("Shift+Ins");
  EXPECT_EQ(edit->Text(), "525");
  // Text set by the program is not checked.
  edit->SetText("abc");
  EXPECT_EQ(edit->Text(), "abc");
  forms::SetStdClipboard(nullptr);
}

}  // namespace
