// TXPUpDown: the halves (the middle line of an odd height in neither), hot and pressed
// rectangles, the arrows, leaving, and the stock stepping kept.
#include "controls/TXPEdit.h"
#include "controls/TXPUpDown.h"
#include "controls/UpDownNumbers.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using XPUpDown = ControlsTest;

TEST_F(XPUpDown, HalvesHotAndPressedRectanglesOfA21PixelUpDown) {
  auto *edit = Put<TXPEdit>(10, 10, 60, 21);
  auto *ud = Put<TXPUpDown>(70, 10, 15, 21);
  ud->SetAssociate(edit);
  ud->SetMin(0);
  ud->SetMax(100);
  ud->SetPosition(10);
  Show();
  const int w = ud->Width();
  // Normal: the spin colour, the outline on top, right and bottom, the left edge open.
  EXPECT_EQ(Client(ud, 3, 5), flatlook::kSpinNormal);
  EXPECT_EQ(Client(ud, 3, 0), flatlook::kFrame);
  EXPECT_EQ(Client(ud, w - 1, 10), flatlook::kFrame);
  EXPECT_EQ(Client(ud, 3, 20), flatlook::kFrame);
  EXPECT_EQ(Client(ud, 0, 10), flatlook::kSpinNormal);
  // Arrows: x = (W - 1) >> 1, y = H >> 2 = 5, z = H - y = 16.
  const int x = (w - 1) >> 1;
  EXPECT_EQ(Client(ud, x, 4), flatlook::kArrow);
  EXPECT_EQ(Client(ud, x - 3, 7), flatlook::kArrow);
  EXPECT_EQ(Client(ud, x, 7), flatlook::kSpinNormal);  // the hollow middle
  EXPECT_EQ(Client(ud, x, 16), flatlook::kArrow);
  EXPECT_EQ(Client(ud, x + 3, 13), flatlook::kArrow);

  struct Row {
    int y;
    int state;  // what a move there gives
  } rows[] = {{0, 3}, {9, 3}, {10, 0}, {11, 4}, {20, 4}};
  for (const Row &r : rows) {
    MoveTo(ud, 2, r.y);
    EXPECT_EQ(ud->State(), r.state) << r.y;
  }
  // Hot upper half: rows 1 to 10 (a rectangle to h = 11), filled 0xFDEFDD inside 0xE4B198.
  MoveTo(ud, 2, 3);
  EXPECT_EQ(Client(ud, 0, 1), 0xE4B198u);
  EXPECT_EQ(Client(ud, 0, 10), 0xE4B198u);
  EXPECT_EQ(Client(ud, 2, 2), flatlook::kSpinHot);
  EXPECT_EQ(Client(ud, 2, 11), flatlook::kSpinNormal);
  // Hot lower half: rows 10 to 19.
  MoveTo(ud, 2, 15);
  EXPECT_EQ(Client(ud, 0, 10), 0xE4B198u);
  EXPECT_EQ(Client(ud, 0, 19), 0xE4B198u);
  EXPECT_EQ(Client(ud, 2, 9), flatlook::kSpinNormal);
  // Held on the upper half, then moved down with the button held: the pressed look follows.
  driver_.MouseDown(ud, POINT{2, 3});
  EXPECT_EQ(ud->State(), 1);
  EXPECT_EQ(ud->Position(), 11);  // the stock control stepped
  EXPECT_EQ(Client(ud, 2, 2), flatlook::kSpinPressed);
  EXPECT_EQ(Client(ud, 0, 1), 0xD99285u);
  MoveTo(ud, 2, 15);
  EXPECT_EQ(ud->State(), 2);
  EXPECT_EQ(Client(ud, 2, 15), flatlook::kSpinPressed);
  EXPECT_EQ(Client(ud, 2, 2), flatlook::kSpinNormal);
  driver_.MouseUp(ud, POINT{2, 15});
  EXPECT_EQ(ud->State(), 4);
  // Leaving returns both halves to the normal colour.
  MoveAway();
  EXPECT_EQ(ud->State(), 0);
  EXPECT_EQ(Client(ud, 2, 2), flatlook::kSpinNormal);
  EXPECT_EQ(Client(ud, 2, 15), flatlook::kSpinNormal);
}

TEST_F(XPUpDown, ADoubleClickStepsTwice) {
  auto *edit = Put<TXPEdit>(10, 10, 60, 21);
  auto *ud = Put<TXPUpDown>(70, 10, 15, 21);
  ud->SetAssociate(edit);
  ud->SetPosition(10);
  Show();
  driver_.DoubleClick(ud, POINT{3, 3});
  EXPECT_EQ(ud->Position(), 12);
  EXPECT_EQ(edit->Text(), "12");
}

// The whole numbers a field tied to an up-down takes: within the range, blanks around and
// leading zeros allowed; anything else (empty, a sign where the range has none, a fraction,
// letters, a number past the range or past any int) is refused, never clamped.
TEST(UpDownNumbers, OnlyWholeNumbersWithinTheRange) {
  struct Case {
    const char *text;
    int min, max;
    bool taken;
    int value;
  };
  const Case cases[] = {
      {"5", 1, 32767, true, 5},         {" 32767 ", 1, 32767, true, 32767}, {"0007", 1, 32767, true, 7},
      {"1", 1, 32767, true, 1},         {"0", 0, 32767, true, 0},           {"-1", -1, 1, true, -1},
      {"", 1, 32767, false, 0},         {"   ", 1, 32767, false, 0},        {"0", 1, 32767, false, 0},
      {"32768", 1, 32767, false, 0},    {"99999", 1, 32767, false, 0},      {"-3", 1, 32767, false, 0},
      {"1.5", 1, 32767, false, 0},      {"3x", 1, 32767, false, 0},         {"abc", 1, 32767, false, 0},
      {"4294967297", 1, 32767, false, 0}, {"99999999999999999999", 1, 32767, false, 0}, {"-", -1, 1, false, 0},
      {"7", 1, 6, false, 0},
  };
  for (const Case &c : cases) {
    int value = -99;
    EXPECT_EQ(updownnumbers::ParseInRange(c.text, c.min, c.max, &value), c.taken) << "\"" << c.text << "\"";
    if (c.taken) EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
