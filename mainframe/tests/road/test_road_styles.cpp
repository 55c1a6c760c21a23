// The display styles as shipped: "工具" / "显示风格(&S)" lists the four styles of the
// shipped settings by name; choosing each from the menu bar, and stepping through them
// with the "显示风格" tool button, gives the board and the charts the ground the name says,
// and every text the frame shows then (board, technical and trend chart with their quote
// panel and tick list, news, quote strip, status bar, trading panel) stands out from its
// ground. A picture of the board and of each chart is saved in each style.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"

namespace {

// Relative luminance of a colour and the contrast ratio of two colours (1 to 21), as the
// usual readability measure has them.
double Luminance(int r, int g, int b) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
double Contrast(COLORREF a, COLORREF b) {
  double la = Luminance(GetRValue(a), GetGValue(a), GetBValue(a));
  double lb = Luminance(GetRValue(b), GetGValue(b), GetBValue(b));
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// What each shipped style's name promises of its ground.
struct Style {
  const char *name;
  bool (*ground)(COLORREF);
  const char *promise;
};
const Style kStyles[] = {
    {"黑色背景", [](COLORREF c) { return c == RGB(0, 0, 0); }, "black"},
    {"蓝天白云",
     [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 24 && Luminance(GetRValue(c), GetGValue(c), GetBValue(c)) > 0.5; },
     "light sky blue"},
    {"灰色背景",
     [](COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) >= 32 && GetRValue(c) <= 200; },
     "grey"},
    {"白色背景", [](COLORREF c) { return c == RGB(255, 255, 255); }, "white"},
};

class RoadStyles : public RoadTest {
 protected:
  // The picture of the frame as the screen shows it, with the offset of its client area.
  struct Picture {
    platform::Surface surface;
    int dx = 0, dy = 0;
    COLORREF At(int x, int y) const {
      const uint32_t p = surface.Pixel(x + dx, y + dy);
      return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    }
  };
  // The pointer off the tool bar, so that no hint covers the texts.
  void PointerAway() {
    driver.MouseMove(frame, POINT{frame->ClientWidth() / 2, frame->ClientHeight() - 3});
    Application->CancelHint();
    driver.Pump();
  }
  bool Take(Picture *picture) {
    PointerAway();
    if (!platform::ComposeWindow(frame->Handle(), &picture->surface)) return false;
    RECT window;
    GetWindowRect(frame->Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(frame->Handle(), &client);
    picture->dx = client.x - window.left;
    picture->dy = client.y - window.top;
    return true;
  }
  // The frame's client point of a control's client point.
  POINT InFrame(TControl *control, POINT p) { return frame->ScreenToClient(control->ClientToScreen(p)); }

  // Every text the frame shows stands out from its ground: the colour most of the text's box
  // shows (the glyphs cover less of it than the ground) against the text's colour. The menu
  // bar is left out: it is drawn from the skin, which no style changes.
  void ExpectReadable(const std::string &where) {
    Picture picture;
    ASSERT_TRUE(Take(&picture));
    int checked = 0;
    for (const auto &t : platform::DrawnTexts(frame->Handle(), true)) {
      if (t.text.find_first_not_of(' ') == std::string::npos) continue;
      if (frame->menuBar && t.window == frame->menuBar->m_hWnd) continue;
      std::map<COLORREF, int> count;
      for (int y = t.visible.top; y < t.visible.bottom; ++y)
        for (int x = t.visible.left; x < t.visible.right; ++x) ++count[picture.At(x, y)];
      if (count.empty()) continue;
      const auto ground = std::max_element(count.begin(), count.end(),
                                           [](const auto &a, const auto &b) { return a.second < b.second; });
      ++checked;
      const double ratio = Contrast(ground->first, t.color & 0xFFFFFF);
      EXPECT_GE(ratio, 3.0) << where << ": \"" << platform::GbkToUtf8(t.text) << "\" at " << t.rect.left << ","
                            << t.rect.top << " in " << std::hex << (t.color & 0xFFFFFF) << " on " << ground->first;
    }
    EXPECT_GT(checked, 50) << where;
  }
  // The ground of a view: its window's colour where nothing is drawn (the bottom left).
  COLORREF ViewGround(int kind, int inset) {
    TWinControl *view = ViewControl(FindView(kind));
    if (!view) return CLR_INVALID;
    Picture picture;
    if (!Take(&picture)) return CLR_INVALID;
    const POINT p = InFrame(view, POINT{view->ClientWidth() - inset, view->ClientHeight() - inset});
    return picture.At(p.x, p.y);
  }
  void Shoot(const std::string &name) { Shot(frame, name); }
  void ClickTool(const std::string &caption) {
    TControl *button = driver.FindByCaption(caption, frame);
    ASSERT_NE(button, nullptr) << caption;
    driver.Click(button);
    Run(3000);
    PointerAway();
  }
  // The board in the style: its ground as the name says, its texts readable; then the
  // technical chart, the trend chart and the news view, and back to the board.
  void LookAtEveryView(const Style &style, int n) {
    SCOPED_TRACE(platform::GbkToUtf8(style.name));
    const std::string tag = std::to_string(n);
    const COLORREF board = ViewGround(VIEW_REPORT, 30);
    EXPECT_TRUE(style.ground(board)) << style.name << " is not " << style.promise << ": board " << std::hex << board;
    Shoot("style_" + tag + "_board");
    ExpectReadable("board");
    struct Step {
      const char *button;
      int kind;
      const char *what;
    };
    for (const Step &s : {Step{"K线图", VIEW_TECH, "kline"}, Step{"走势图", VIEW_TREND, "trend"}, Step{"新闻", VIEW_NEWS, "news"}}) {
      ClickTool(s.button);
      ASSERT_NE(FindView(s.kind), nullptr) << s.what;
      Shoot("style_" + tag + "_" + s.what);
      ExpectReadable(s.what);
    }
    for (int k = 0; k < 3 && !FindView(VIEW_REPORT); ++k) ClickTool("后退");
    ASSERT_NE(FindView(VIEW_REPORT), nullptr);
  }
};

TEST_F(RoadStyles, RoadTheShippedStylesAreNamedLookAsNamedAndEveryTextStandsOut) {
  // A user who keeps the quote strip on with the first exchange's contracts.
  ASSERT_TRUE(WritePrivateProfileString("Parameter", "QuoteBoard", "1", UserSettingFile()));
  ASSERT_TRUE(WritePrivateProfileString("Parameter", "QuoteBlock", "上海期货", UserSettingFile()));
  ASSERT_TRUE(StartShown());
  // The trading panel is shown too.
  ClickTool("交易");
  TMenuItem *menu = frame->MainMenu1->FindPath("工具/显示风格(&S)");
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < menu->Count(); ++i) names.push_back(menu->Items(i)->Caption);
  ASSERT_EQ(names, (std::vector<std::string>{"黑色背景", "蓝天白云", "灰色背景", "白色背景"}));

  // Each style chosen from the menu bar, the last first (the first is the one in force).
  for (int n : {3, 2, 1, 0}) {
    ASSERT_TRUE(ChooseFromMenuBar("工具", std::string("显示风格(&S)/") + kStyles[n].name));
    Run(1000);
    EXPECT_TRUE(menu->Items(n)->Checked);
    LookAtEveryView(kStyles[n], n);
    if (HasFatalFailure()) return;
  }
  // The tool button steps to the next style, after the last back to the first.
  ASSERT_TRUE(ChooseFromMenuBar("工具", std::string("显示风格(&S)/") + kStyles[3].name));
  for (int n : {0, 1}) {
    ClickTool("显示风格");
    EXPECT_TRUE(menu->Items(n)->Checked);
    const COLORREF board = ViewGround(VIEW_REPORT, 30);
    EXPECT_TRUE(kStyles[n].ground(board)) << "after the tool button: " << std::hex << board;
  }
}

}  // namespace
