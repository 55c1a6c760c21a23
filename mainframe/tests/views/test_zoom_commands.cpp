// F7, "07"+Enter and 系统 → 窗口放大 on a split page, with a view of every kind active: each
// clicks the active view's zoom strip, which zooms the view to the whole page; the same
// command again restores the split page. In the F10 text view the keys are its text's (an
// edit control), where typed characters stay: "07" opens no keyboard wizard there.
#include <string>
#include <vector>

#include "mainframe/tests/views/ViewsFrameSupport.h"

namespace {

struct ZoomKind {
  const char *name;
  int16_t kind;
  int32_t options;  // the trend chart's tick mode
};

const ZoomKind kZoomKinds[] = {
    {"quote board", VIEW_REPORT, 0},   {"ranking board", VIEW_RANKING, 0}, {"news", VIEW_NEWS, 0},
    {"F10 text", VIEW_F10, 0},         {"notes", VIEW_NOTES, 0},           {"minute trend", VIEW_TREND, 0},
    {"tick chart", VIEW_TREND, kTrendTickMode}, {"technical chart", VIEW_TECH, 0}, {"empty view", VIEW_EMPTY, 0},
};

class ZoomCommandsTest : public FrameViewsTest {
 public:
  // The three ways of the command.
  void PressF7() {
    driver.PressKey("F7");
    driver.Pump();
  }
  void TypeZeroSeven() { TypeInWizard("07"); }
  void ChooseZoomItem() {
    // The item reads "窗口放大" or, while a view is zoomed, "窗口还原", with its key.
    const std::string caption = Menus()->zoomItem->Caption;
    const std::string key = caption.substr(caption.find("  "));
    OpenBarMenu(driver, frame, "系统", std::string(Page()->ZoomedView() ? "窗口还原" : "窗口放大") + key);
    driver.Pump();
  }
};

TEST_F(ZoomCommandsTest, EveryKindOfViewIsZoomedAndRestoredByEachWayOfTheCommand) {
  // The page: the board the frame opened, split across; the new empty view below it.
  IView *top = Active();
  ASSERT_NE(top, nullptr);
  SplitActive();
  ASSERT_EQ(Page()->ViewCount(), 2);
  IView *bottom = Page()->ViewAt(1) == top ? Page()->ViewAt(0) : Page()->ViewAt(1);
  ASSERT_EQ(bottom->Kind(), VIEW_EMPTY);

  const struct {
    const char *name;
    void (ZoomCommandsTest::*run)();
  } ways[] = {{"F7", &ZoomCommandsTest::PressF7},
              {"07+Enter", &ZoomCommandsTest::TypeZeroSeven},
              {"系统/窗口放大", &ZoomCommandsTest::ChooseZoomItem}};
  for (const ZoomKind &k : kZoomKinds) {
    SCOPED_TRACE(k.name);
    IView *view = bottom;
    IView *other = top;
    if (k.kind != VIEW_EMPTY) {
      top = Replace(top, k.kind, [&](VIEW_ATTR_12 &a) { a.options |= k.options; });
      ASSERT_NE(top, nullptr);
      ASSERT_EQ(top->Kind(), k.kind);
      view = top;
      other = bottom;
    }
    ClickInto(view);
    ASSERT_EQ(Active(), view);
    if (k.kind == VIEW_TREND) ASSERT_EQ(view->AsChart()->TickMode(), k.options != 0);
    for (const auto &way : ways) {
      SCOPED_TRACE(way.name);
      if (k.kind == VIEW_F10 && way.run == &ZoomCommandsTest::TypeZeroSeven) {
        driver.TypeText("07");
        driver.PressKey("Enter");
        driver.Pump();
        EXPECT_EQ(Page()->ZoomedView(), nullptr) << "typed in the text, yet zoomed";
        EXPECT_TRUE(IsWindowVisible(other->Window()));
        continue;
      }
      (this->*way.run)();
      EXPECT_EQ(Page()->ZoomedView(), view) << "not zoomed";
      EXPECT_FALSE(IsWindowVisible(other->Window())) << "the other view still shows";
      EXPECT_EQ(Active(), view);
      if (k.kind == VIEW_NEWS && std::string(way.name) == "F7") Shot(Control(view)->Parent(), "zoomed_news_page");
      (this->*way.run)();
      EXPECT_EQ(Page()->ZoomedView(), nullptr) << "not restored";
      EXPECT_TRUE(IsWindowVisible(other->Window())) << "the other view is not back";
      EXPECT_EQ(Active(), view);
    }
  }
}

}  // namespace
