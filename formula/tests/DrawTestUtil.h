// Helpers of the drawing tests: a small back buffer with its memory DC, the program colour
// and font tables set to known values for each test, and a chart of a few bars with its
// time axis and one formula calculated on them.
//
// Geometry most tests use: the pane {0, 0, 200, 117} has a plot of H = 100 rows below its
// 17-row legend; with the range [0, 100] a value v lies on row 117 - trunc(v); with bar
// width 5 and gap 1 position p covers columns 6p + 1 .. 6p + 5 and its centre is 6p + 3.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "chartdraw/ChartFlags.h"
#include "chartdraw/DibBitmap.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndex.h"
#include "formula/tests/EvalTestUtil.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace draw_test {

// The colour-table entries the painters read.
constexpr COLORREF kBackground = RGB(0, 0, 0);        // COLOR01
constexpr COLORREF kFalling = RGB(0, 200, 0);         // COLOR02
constexpr COLORREF kRising = RGB(255, 0, 0);          // COLOR03
constexpr COLORREF kBands = RGB(0, 0, 255);           // COLOR05
constexpr COLORREF kGrid = RGB(100, 100, 100);        // COLOR12
constexpr COLORREF kLabel = RGB(200, 200, 200);       // COLOR13
constexpr COLORREF kZeroLine = RGB(255, 255, 0);      // COLOR29
constexpr COLORREF kExtreme = RGB(255, 255, 255);     // COLOR43
constexpr COLORREF kFlat = RGB(255, 255, 255);        // the complement of COLOR01

// A bar whose prices are given as whole units (the chart's divisor is 100).
inline BarRecord PriceBar(uint32_t day, double open, double high, double low, double close, float volume = 100) {
  auto raw = [](double v) { return static_cast<uint32_t>(v * 100 + 0.5); };
  return eval_test::Bar(day, raw(open), raw(high), raw(low), raw(close), volume);
}

// Bars whose open, high, low and close are all the given price, one a day.
inline std::vector<BarRecord> Closes(std::initializer_list<double> closes) {
  std::vector<BarRecord> bars;
  uint32_t day = 0;
  for (double c : closes) bars.push_back(PriceBar(day++, c, c, c, c));
  return bars;
}

// Bars of constant price 50 on days 0 .. n - 1 with a close from closes when given.
inline std::vector<BarRecord> FlatBars(size_t n, double price = 50) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < n; ++i) bars.push_back(PriceBar(static_cast<uint32_t>(i), price, price, price, price));
  return bars;
}

class DrawTest : public eval_test::EvalTest {
 protected:
  void SetUp() override {
    eval_test::EvalTest::SetUp();
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd))) pngFolder_ = cwd;
    std::memcpy(savedColours_, ColorTable, sizeof(savedColours_));
    std::memcpy(savedFonts_, FontTable, sizeof(savedFonts_));
    savedKLineMode_ = KLineMode;
    savedAntiAlias_ = AntiAlias;
    std::memset(ColorTable, 0, sizeof(savedColours_));
    ColorTable[0] = kBackground;
    ColorTable[1] = kFalling;
    ColorTable[2] = kRising;
    ColorTable[4] = kBands;
    ColorTable[11] = kGrid;
    ColorTable[12] = kLabel;
    ColorTable[28] = kZeroLine;
    ColorTable[42] = kExtreme;
    FONTITEM label{};
    label.bold = 0;
    std::strcpy(label.face, "宋体");
    label.size = 12;
    FontTable[5] = label;
    KLineMode = 0;
    AntiAlias = 1;
    platform::RecordDrawnTexts(true);
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    std::memcpy(ColorTable, savedColours_, sizeof(savedColours_));
    std::memcpy(FontTable, savedFonts_, sizeof(savedFonts_));
    KLineMode = savedKLineMode_;
    AntiAlias = savedAntiAlias_;
    eval_test::EvalTest::TearDown();
  }

  // A back buffer of w x h selected into its memory DC, filled with the background.
  void MakeBuffer(int w, int h, COLORREF fill = kBackground) {
    ResizeBackBuffer(dib, nullptr, w, h);
    ASSERT_NE(dib.bitmap, nullptr);
    if (!dib.dc) dib.dc = CreateCompatibleDC(nullptr);
    SelectObject(dib.dc, dib.bitmap);
    Fill(fill);
  }
  void Fill(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, dib.width, dib.height};
    FillRect(dib.dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) const { return DibPixel(dib, x, y); }
  // Pixels of a colour within [x0, x1) x [y0, y1).
  int Count(COLORREF c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  // The texts of the back buffer with their places, as a window shows them: the buffer is
  // copied to a test window of its size and the window's drawn texts are read.
  std::vector<platform::DrawnText> TextsInWindow() const {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProc(h, m, wp, lp); };
      wc.lpszClassName = "FormulaDrawTestWindow";
      registered = RegisterClass(&wc) != 0;
    }
    HWND window = CreateWindowEx(0, "FormulaDrawTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, dib.width, dib.height,
                                 nullptr, nullptr, nullptr, nullptr);
    platform::PumpUntilIdle();
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, dib.width, dib.height, dib.dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    std::vector<platform::DrawnText> texts = platform::DrawnTexts(window);
    DestroyWindow(window);
    platform::PumpUntilIdle();
    return texts;
  }
  // The texts in the window, joined by "|" in the order drawn, for comparing lists.
  static std::string Joined(const std::vector<platform::DrawnText> &texts) {
    std::string all;
    for (const platform::DrawnText &t : texts) all += (all.empty() ? "" : "|") + t.text;
    return all;
  }

  // Expected colours of single pixels.
  struct Pixel {
    int x, y;
    COLORREF colour;
  };
  void ExpectPixels(std::initializer_list<Pixel> pixels, const std::string &what = "") const {
    for (const Pixel &p : pixels) EXPECT_EQ(At(p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
  }
  // Pixels within [x0, x1) x [y0, y1) that are not of the colour (texts are drawn with
  // smoothed edges, so only some of their pixels have the full text colour).
  int CountNot(COLORREF c, int x0, int y0, int x1, int y1) const {
    return (x1 - x0) * (y1 - y0) - Count(c, x0, y0, x1, y1);
  }
  // Saves the buffer as a PNG in the test folder (the current one when the test began),
  // for looking at.
  void SavePng(const std::string &name) const {
    platform::Surface surface;
    if (platform::BitmapToSurface(dib.bitmap, &surface))
      platform::SaveSurfacePng(surface, (pngFolder_ + "/" + name + ".png").c_str());
  }

  EDibBitmap dib;

 private:
  COLORREF savedColours_[kColorCount];
  FONTITEM savedFonts_[kFontCount];
  BYTE savedKLineMode_ = 0, savedAntiAlias_ = 1;
  std::string pngFolder_ = ".";
};

// Bars, the chart's time axis (by default the bars' own times), a formula calculated on
// the bars and the pane it is drawn into.
struct Chart {
  std::vector<BarRecord> bars;
  std::vector<uint32_t> times;
  STKNAME name = eval_test::Name("CU1009", 3, 1, 100);
  std::unique_ptr<CNrIndex> f;
  RECT pane{0, 0, 200, 117};
  uint32_t first = 0;
  uint32_t count = 0;  // 0: every position
  double width = 5, gap = 1;
  double min = 0, max = 100;
  BYTE reverse = 0;

  Chart(const std::string &source, std::vector<BarRecord> b) : bars(std::move(b)) {
    name.decimals = 2;
    for (const BarRecord &r : bars) times.push_back(r.time);
    f = eval_test::Compile(source);
    Calculate();
  }
  void Calculate() { eval_test::Calc(*f, bars, bars.size(), false, &name); }
  uint32_t Count() const { return count ? count : static_cast<uint32_t>(times.size()); }

  void Draw(EDibBitmap &dib, BYTE chain = 1, BYTE antialias = 0) {
    f->Draw(dib, pane, first, Count(), times.data(), static_cast<uint32_t>(times.size()), bars.data(),
            static_cast<uint32_t>(bars.size()), width, gap, min, max, reverse, chain, antialias);
  }
  bool Range(double *lo, double *hi, BYTE chain = 1) const {
    return f->GetValueRange(pane, first, Count(), times.data(), static_cast<uint32_t>(times.size()), bars.data(),
                            static_cast<uint32_t>(bars.size()), lo, hi, reverse, chain);
  }
  bool Hit(int x, int y) const {
    return f->HitTest(POINT{x, y}, pane, first, Count(), times.data(), static_cast<uint32_t>(times.size()),
                      bars.data(), static_cast<uint32_t>(bars.size()), width, gap, min, max, reverse);
  }
  void Background(HDC dc, BYTE chain = 1) {
    static const eval_test::SeriesRecord record;
    f->DrawBackground(dc, &record, 7, 1, &name, pane, first, Count(), times.data(),
                      static_cast<uint32_t>(times.size()), bars.data(), static_cast<uint32_t>(bars.size()), reverse,
                      chain);
  }
  // The pane geometry of the tests (see the top of this file).
  int Y(double v) const {
    const double k = (pane.bottom - pane.top - 17) / (max - min);
    return reverse ? pane.top + 17 + static_cast<int>((v - min) * k) : pane.bottom - static_cast<int>((v - min) * k);
  }
  int Left(int p) const { return pane.left + static_cast<int>((width + gap) * (p - static_cast<int>(first)) + gap); }
  int Right(int p) const { return Left(p) + static_cast<int>(width); }
  int Centre(int p) const {
    return pane.left + static_cast<int>((width + gap) * (p - static_cast<int>(first)) + gap + width * 0.5);
  }
};

}  // namespace draw_test
