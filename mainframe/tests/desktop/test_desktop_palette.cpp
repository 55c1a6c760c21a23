// The drawing-tool palette on a desktop: the pressed look of its buttons is the tool
// chosen, after objects were drawn with the tools, after the palette was hidden and shown
// again and after a restart; with a tool chosen, the first click on the chart places it.
#include <string>
#include <vector>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"

namespace {

class DesktopPalette : public DesktopTest {
 protected:
  TTechForm *Chart() { return dynamic_cast<TTechForm *>(FindControl(ActiveViewWindow())); }
  // The technical chart of the board's first contract: the start box closed, the code
  // chosen in the wizard, F5 when the trend chart came.
  void OpenTechnicalChart(DesktopUser &user, const std::string &code) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    user.Type(code);
    ASSERT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; }));
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return (ActiveViewKindNow(user) & 0x1000) != 0; }));
    if (ActiveViewKindNow(user) != 0x1002) user.Key("F5");
    ASSERT_TRUE(user.Until([&] { return ActiveViewKindNow(user) == 0x1002; }));
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return Chart() && Chart()->chart.TimeAxisCount > 10; }); }));
  }
  int ActiveViewKindNow(DesktopUser &user) {
    return user.Ask<int>([&] { return ActiveViewKind(); });
  }
  // "画线工具" on the tool bar: the palette shown (or hidden).
  void ToggleBox(DesktopUser &user, bool shownAfter) {
    const POINT button = user.Ask<POINT>([&] { return ToolButtonCentre("LineBtn"); });
    ASSERT_GE(button.x, 0);
    user.Click(button.x, button.y);
    ASSERT_TRUE(user.Until([&] {
      return user.Ask<bool>([&] {
        TLineToolBox *box = TheLineToolBox();
        return box != nullptr && box->HandleAllocated() && (IsWindowVisible(box->Handle()) != 0) == shownAfter;
      });
    }));
    user.Idle(300);
  }
  // The screen rectangle of a tool's button.
  RECT ButtonOnScreen(DesktopUser &user, int tool) {
    return user.Ask<RECT>([&] {
      TLineToolBox *box = TheLineToolBox();
      TSpeedButton *b = box ? box->Button(tool) : nullptr;
      if (!b || !box->HandleAllocated()) return RECT{-1, -1, -1, -1};
      POINT p{b->Left(), b->Top()};
      ClientToScreen(box->Handle(), &p);
      return RECT{p.x, p.y, p.x + b->Width(), p.y + b->Height()};
    });
  }
  // Waits until the button shows pressed on the screen, or shows not pressed: its sunken
  // frame is the shadow colour at its top left corner and the highlight at its bottom right.
  // Only the button's pixels are read at each look: a read of the whole screen can take
  // seconds on a loaded machine, and a wait that looks once in its time would judge a screen
  // read before the program showed its picture.
  bool UntilLooks(DesktopUser &user, int tool, bool pressed) {
    const RECT r = ButtonOnScreen(user, tool);
    if (r.left < 0) return false;
    const COLORREF shadow = user.Ask<COLORREF>([] { return GetSysColor(COLOR_BTNSHADOW); });
    const COLORREF light = user.Ask<COLORREF>([] { return GetSysColor(COLOR_BTNHIGHLIGHT); });
    return user.Until([&] {
      platform::Surface button;
      if (!user.ReadScreen(r, &button)) return false;
      auto at = [&](int x, int y) { return platform::ColorFromPixel(button.Pixel(x, y)); };
      const bool sunken = at(0, 0) == shadow && at(button.width - 1, button.height - 1) == light;
      return sunken == pressed;
    });
  }
  int Tool(DesktopUser &user) {
    return user.Ask<int>([] { return CurrentLineTool; });
  }
  uint32_t Lines(DesktopUser &user) {
    return user.Ask<uint32_t>([&] { return Chart() ? Chart()->DrawnLines.LineCount : 0u; });
  }
  // A point of the main pane's plot, `step` columns of 40 pixels from its left third.
  POINT OnChart(DesktopUser &user, int step) {
    return user.Ask<POINT>([&] {
      TTechForm *chart = Chart();
      const RECT &pane = chart->chart.PaneRects[0];
      POINT p{pane.left + chart->chart.AxisWidth + (pane.right - pane.left) / 3 + 40 * step,
              (pane.top + 17 + pane.bottom) / 2 + 10 * step};
      ClientToScreen(chart->Handle(), &p);
      return p;
    });
  }
  // Chooses the tool in the palette: its button shows pressed and it is the tool.
  void Choose(DesktopUser &user, int tool) {
    const RECT b = ButtonOnScreen(user, tool);
    user.Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    ASSERT_TRUE(user.Until([&] { return Tool(user) == tool; })) << "tool " << tool << " not chosen";
    EXPECT_TRUE(UntilLooks(user, tool, true)) << "tool " << tool << " does not look pressed";
  }
  // No button looks pressed and no tool is chosen.
  void ExpectNoneChosen(DesktopUser &user, const std::vector<int> &tools, const char *when) {
    EXPECT_EQ(Tool(user), -1) << when;
    for (int tool : tools) {
      EXPECT_TRUE(UntilLooks(user, tool, false)) << "tool " << tool << " looks pressed " << when;
    }
  }
};

TEST_P(DesktopPalette, ThePressedLookIsTheChosenToolAndTheFirstClickPlacesIt) {
  const std::string code = account.contracts.front().code;
  const std::vector<int> used{16, 24, 2};
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(OpenTechnicalChart(user, code));
    ToggleBox(user, true);
    // Each tool chosen, then placed on the chart: one click for the arrow and the
    // horizontal line, two for the segment; the button comes up with the placed object.
    int step = 0;
    for (int tool : used) {
      SCOPED_TRACE(tool);
      ASSERT_NO_FATAL_FAILURE(Choose(user, tool));
      const uint32_t before = Lines(user);
      const int clicks = tool == 2 ? 2 : 1;
      for (int k = 0; k < clicks; ++k, ++step) {
        const POINT p = OnChart(user, step);
        user.MoveTo(p.x, p.y);
        user.Idle(100);
        user.Click(p.x, p.y);
        if (k + 1 < clicks) EXPECT_TRUE(user.Until([&] { return Lines(user) == before + 1; })) << "the first anchor";
      }
      EXPECT_TRUE(user.Until([&] { return Lines(user) == before + 1 && Tool(user) == -1; })) << "not placed";
      ExpectNoneChosen(user, used, "after drawing");
    }
    ShotScreen(user, "palette-after-drawing");
    // Hidden and shown again: nothing chosen still.
    ToggleBox(user, false);
    ToggleBox(user, true);
    ExpectNoneChosen(user, used, "after hide and show");
  });
  // A restart: the arrow chosen places at the first click.
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(OpenTechnicalChart(user, code));
    ToggleBox(user, true);
    ExpectNoneChosen(user, used, "after a restart");
    ASSERT_NO_FATAL_FAILURE(Choose(user, 16));
    const uint32_t before = Lines(user);
    const POINT p = OnChart(user, 3);
    user.MoveTo(p.x, p.y);
    user.Idle(100);
    user.Click(p.x, p.y);
    EXPECT_TRUE(user.Until([&] { return Lines(user) == before + 1; })) << "the first click placed nothing";
    ExpectNoneChosen(user, {16}, "after the restart's arrow");
    ShotScreen(user, "palette-after-restart");
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopPalette, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
