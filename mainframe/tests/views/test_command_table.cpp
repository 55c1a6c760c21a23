// The frame's view-kind commands by their keys on every kind of view: F5 (图形切换) turns a
// technical chart, an F10 text or a board into the trend chart and a trend chart into the
// technical chart; F10 (基本面资料) opens the F10 text of a chart's or a board's instrument;
// F9 (新闻资讯) brings up the news view from any view. Every other kind is left as it is.
#include <string>

#include "mainframe/tests/views/ViewsFrameSupport.h"

namespace {

constexpr int16_t kNothing = -1;

struct KindRow {
  const char *name;
  int16_t kind;
  int32_t options;
  int16_t afterF5, afterF10, afterF9;  // the kind of the active view afterwards
};

const KindRow kRows[] = {
    {"quote board", VIEW_REPORT, 0, VIEW_TREND, VIEW_F10, VIEW_NEWS},
    // The ranking board's lists are empty until the server ranks them: no row for F10.
    {"ranking board", VIEW_RANKING, 0, kNothing, kNothing, VIEW_NEWS},
    {"news", VIEW_NEWS, 0, kNothing, kNothing, kNothing},
    {"F10 text", VIEW_F10, 0, VIEW_TREND, kNothing, VIEW_NEWS},
    {"notes", VIEW_NOTES, 0, kNothing, kNothing, VIEW_NEWS},
    {"minute trend", VIEW_TREND, 0, VIEW_TECH, VIEW_F10, VIEW_NEWS},
    {"tick chart", VIEW_TREND, kTrendTickMode, VIEW_TECH, VIEW_F10, VIEW_NEWS},
    {"technical chart", VIEW_TECH, 0, VIEW_TREND, VIEW_F10, VIEW_NEWS},
    {"empty view", VIEW_EMPTY, 0, kNothing, kNothing, VIEW_NEWS},
};

class CommandTableTest : public FrameViewsTest {};

TEST_F(CommandTableTest, F5F10AndF9OnEveryKindOfView) {
  // The page split across: the view of the kind above, an empty view below.
  SplitActive();
  const struct {
    const char *key;
    int16_t KindRow::*after;
  } keys[] = {{"F5", &KindRow::afterF5}, {"F10", &KindRow::afterF10}, {"F9", &KindRow::afterF9}};
  for (const auto &key : keys) {
    for (const KindRow &row : kRows) {
      SCOPED_TRACE(std::string(key.key) + " on the " + row.name);
      IView *view = ViewOfKind(VIEW_EMPTY);
      if (row.kind != VIEW_EMPTY) {
        IView *top = nullptr;
        for (int i = 0; i < Page()->ViewCount(); ++i)
          if (Page()->ViewAt(i) != view) top = Page()->ViewAt(i);
        ASSERT_NE(top, nullptr);
        view = Replace(top, row.kind, [&](VIEW_ATTR_12 &a) { a.options |= row.options; });
      }
      ASSERT_NE(view, nullptr);
      ClickInto(view);
      ASSERT_EQ(Active(), view);
      const STKPTR shown = view->Instrument();
      driver.PressKey(key.key);
      driver.Pump();
      const int16_t expected = row.*key.after;
      IView *after = Active();
      ASSERT_NE(after, nullptr);
      if (expected == kNothing) {
        EXPECT_EQ(after, view) << "another view";
        EXPECT_EQ(after->Kind(), row.kind);
      } else {
        EXPECT_EQ(after->Kind(), expected);
        if (expected != VIEW_NEWS) EXPECT_TRUE(after->Instrument().SameAs(shown)) << "not the view's instrument";
      }
      // The empty view back below for the next row.
      if (row.kind == VIEW_EMPTY && after->Kind() != VIEW_EMPTY) {
        IView *replaced = after;
        ClickInto(replaced);
        OpenBarMenu(driver, frame, "页面", "关闭窗口");
        driver.Pump();
        SplitActive();
        ASSERT_NE(ViewOfKind(VIEW_EMPTY), nullptr);
      }
    }
  }
}

}  // namespace
