// The zoom button of a chart view (the page's strip in the view's top right corner): shown
// and taken by a real click whether the chart's information panel is shown at the right, at
// the left or not at all, on the technical chart, the minute trend and the tick chart; the
// click zooms the chart to the whole page and a second click on the same corner restores
// the split page.
#include <string>

#include "frame/ViewCommands.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "pages/TMVCmdBox.h"
#include "platform/Surface.h"
#include "techchart/TDrawView.h"

namespace {

class ChartStripsTest : public FrameViewsTest {
 protected:
  // The middle of the strip's first button on the screen.
  static POINT FirstButton(HWND strip) {
    RECT r{};
    GetWindowRect(strip, &r);
    return POINT{r.left + TMVCmdBox::kButtonWidth / 2, r.top + TMVCmdBox::kHeight / 2};
  }
  // The strip's first button frame (its top left corner, in the button's colour or, under
  // the mouse, the hot one) is in the picture of the page as shown.
  bool ShownInPicture(HWND strip) {
    TWinControl *page = FindControl(Page()->Window());
    RECT r{}, p{};
    GetWindowRect(strip, &r);
    GetWindowRect(page->Handle(), &p);
    const uint32_t pixel = driver.Picture(page).Pixel(r.left - p.left, r.top - p.top);
    return pixel == platform::PixelFromColor(TMVCmdBox::kNormalColor) ||
           pixel == platform::PixelFromColor(TMVCmdBox::kHotColor);
  }
  // The chart's information panel put at its left or right as the trader puts it: 属性 of
  // the chart's menu, "将信息窗口置于左侧", 确定.
  void PutPanelAt(TDrawView *chart, bool left) {
    if ((chart->Panel1->Align() == alLeft) == left) return;
    bool shown = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      TControl *box = dialog ? driver.FindByCaption("将信息窗口置于左侧", dialog) : nullptr;
      TControl *ok = dialog ? driver.FindByCaption("确定", dialog) : nullptr;
      if (!box || !ok) {
        if (dialog) dialog->SetModalResult(mrCancel);
        return;
      }
      shown = true;
      driver.Click(box);
      driver.Click(ok);
    });
    driver.AnswerPopupMenu("属性(&O)");
    driver.RightClick(chart, POINT{chart->ClientWidth() / 3, chart->ClientHeight() / 2});
    driver.Pump();
    EXPECT_TRUE(shown) << "no options dialog";
  }
  // A real click (move, press, release) at a screen point.
  void ClickAt(POINT at) {
    driver.MouseAt(WM_MOUSEMOVE, at);
    driver.MouseAt(WM_LBUTTONDOWN, at);
    driver.MouseAt(WM_LBUTTONUP, at);
    driver.Pump();
  }
};

TEST_F(ChartStripsTest, TheZoomButtonOfAChartIsShownAndTakesAClickInEveryPanelState) {
  auto *infoButton = dynamic_cast<TControl *>(frame->FindComponent("ToolButton22"));
  ASSERT_NE(infoButton, nullptr);
  SplitActive();
  IView *top = Active();
  IView *other = nullptr;
  for (int i = 0; i < Page()->ViewCount(); ++i)
    if (Page()->ViewAt(i) != top) other = Page()->ViewAt(i);
  ASSERT_NE(other, nullptr);

  const struct {
    const char *name;
    int16_t kind;
    int32_t options;  // the trend chart's tick mode
  } kinds[] = {{"technical chart", VIEW_TECH, 0},
               {"minute trend", VIEW_TREND, 0},
               {"tick chart", VIEW_TREND, kTrendTickMode}};
  const struct {
    const char *name;
    bool shown;
    bool left;  // the panel at the chart's left
  } panels[] = {{"panel at the right", true, false}, {"panel at the left", true, true}, {"no panel", false, false}};

  for (const auto &k : kinds) {
    for (const auto &p : panels) {
      SCOPED_TRACE(std::string(k.name) + ", " + p.name);
      top = Replace(top, k.kind, [&](VIEW_ATTR_12 &a) { a.options |= k.options; });
      ASSERT_NE(top, nullptr);
      auto *chart = As<TDrawView>(top);
      ASSERT_NE(chart, nullptr);
      ClickInto(top);
      ASSERT_EQ(Active(), top);
      PutPanelAt(chart, p.left);
      // The information panel as the trader shows or hides it: the frame's 信息窗口 button.
      if (chart->Panel1->Visible() != p.shown) {
        driver.Click(infoButton);
        driver.Pump();
      }
      ASSERT_EQ(chart->Panel1->Visible(), p.shown);
      ASSERT_EQ(chart->Panel1->Align() == alLeft, p.left);

      IViewCommands *commands = CommandsOf(top);
      ASSERT_NE(commands, nullptr);
      const HWND strip = commands->CommandStripWindow();
      ASSERT_NE(strip, nullptr);
      ASSERT_TRUE(IsWindowVisible(strip));
      // Shown: its button frame is in the picture; reachable: the point is the strip's.
      EXPECT_TRUE(ShownInPicture(strip));
      if (k.kind == VIEW_TREND && !k.options && p.shown && !p.left)
        Shot(Control(top), "chart_zoom_strip_with_info_panel");
      ASSERT_EQ(WindowFromPoint(FirstButton(strip)), strip);
      // The view's own arrows stand apart from it.
      if (chart->ViewCmdBox != nullptr) {
        RECT a{}, b{}, both{};
        GetWindowRect(strip, &a);
        GetWindowRect(chart->ViewCmdBox->m_hWnd, &b);
        EXPECT_FALSE(IntersectRect(&both, &a, &b));
      }

      ClickAt(FirstButton(strip));
      EXPECT_EQ(Page()->ZoomedView(), top) << "not zoomed";
      EXPECT_FALSE(IsWindowVisible(other->Window()));
      const HWND zoomed = commands->CommandStripWindow();
      ASSERT_EQ(WindowFromPoint(FirstButton(zoomed)), zoomed);
      EXPECT_TRUE(ShownInPicture(zoomed));
      ClickAt(FirstButton(zoomed));
      EXPECT_EQ(Page()->ZoomedView(), nullptr) << "not restored";
      EXPECT_TRUE(IsWindowVisible(other->Window()));
    }
  }
}

}  // namespace
