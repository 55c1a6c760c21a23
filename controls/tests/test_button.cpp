// TXPButton and TXPPushRadioButton: the rings and faces on a white panel, the state the mouse
// gives (press, drag out and back, leave, double click), Default keeping owner drawing, the
// short buttons whose face loops would divide by zero, the focus mark's OnEnter and OnExit,
// and OnDrawCaption in place of the caption.
#include <functional>
#include <iterator>
#include <vector>

#include "controls/ButtonFaces.h"
#include "controls/TXPButton.h"
#include "controls/TXPPushRadioButton.h"
#include "controls/tests/ControlsTestSupport.h"
#include "platform/DrawnTexts.h"

namespace {

using ctltest::ControlsTest;
using XPButton = ControlsTest;

// The face a push button shows, told by its pixel (10, 2).
enum class Shown { Normal, Default, Hot, Pressed, Disabled, Other };

Shown FaceOf(COLORREF c) {
  switch (c) {
    case 0xFFFFFF: return Shown::Normal;
    case 0xFFE7CE: return Shown::Default;
    case 0xCFF0FF: return Shown::Hot;
    case 0xC1CCD1: return Shown::Pressed;
    case 0xEAF4F5: return Shown::Disabled;
    default: return Shown::Other;
  }
}

class FocusProbe : public ControlsTest {
 public:
  int Dots(TWinControl *a, TWinControl *b) {
    int n = 0;
    for (int y = 4; y < a->Height() - 4; ++y) n += Client(a, 3, y) != Client(b, 3, y);
    return n;
  }
};

TEST_F(XPButton, RingsBorderAndCaptionOnAWhitePanel) {
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  b->SetCaption("确定");
  Show();
  EXPECT_EQ(GetWindowLong(b->Handle(), GWL_STYLE) & 0x1F, static_cast<LONG>(BS_OWNERDRAW));
  const COLORREF dark = RGB(243, 241, 240), light = RGB(254, 254, 254);
  for (POINT p : {POINT{1, 0}, POINT{40, 0}, POINT{72, 0}, POINT{0, 1}, POINT{0, 11}, POINT{0, 20}, POINT{1, 1}})
    EXPECT_EQ(Client(b, p.x, p.y), dark) << p.x << "," << p.y;
  for (POINT p : {POINT{2, 22}, POINT{40, 22}, POINT{74, 2}, POINT{74, 21}, POINT{73, 21}})
    EXPECT_EQ(Client(b, p.x, p.y), light) << p.x << "," << p.y;
  // The corners outside the rings show the panel; the dark blue border; the normal face's
  // top row and its corner pixels.
  EXPECT_EQ(Client(b, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Client(b, 74, 22), 0xFFFFFFu);
  for (POINT p : {POINT{3, 1}, POINT{71, 1}, POINT{3, 21}, POINT{1, 3}, POINT{73, 19}})
    EXPECT_EQ(Client(b, p.x, p.y), flatlook::kButtonBorder) << p.x << "," << p.y;
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Normal);
  EXPECT_EQ(Client(b, 10, 20), 0xC5D0D6u);  // row H - 3
  EXPECT_EQ(Client(b, 2, 2), 0xA27D55u);
  EXPECT_EQ(Client(b, 72, 20), 0x906E48u);
  const auto text = driver_.FindText(b, "确定");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->color, ColorToRGB(b->Font()->Color()));
  EXPECT_GE(text->visible.left, 4);
  EXPECT_LE(text->visible.right, 71);
}

// A face kept with its caption brings the caption into the record of drawn texts after the
// record was restarted (while on, or off and on again), as a caption drawn anew does, and
// shows the same pixels.
TEST_F(XPButton, AKeptFaceBringsItsCaptionIntoARestartedRecord) {
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  b->SetCaption("确定");
  Show();
  ASSERT_TRUE(driver_.FindText(b, "确定").has_value());
  const platform::Surface first = Whole(b);
  for (bool between : {true, false}) {
    SCOPED_TRACE(between);
    platform::RecordDrawnTexts(between);
    platform::RecordDrawnTexts(true);
    for (int paint = 0; paint < 2; ++paint) {
      b->Invalidate();
      driver_.Pump();
      EXPECT_TRUE(driver_.FindText(b, "确定").has_value()) << paint;
      EXPECT_EQ(Whole(b).pixels, first.pixels) << paint;
    }
  }
}

TEST_F(XPButton, DefaultKeepsOwnerDrawingAndShowsTheBlueInnerFrame) {
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  auto *other = Put<TXPButton>(100, 10, 75, 23);
  b->SetDefault(true);
  Show();
  // The form moved the default look with BM_SETSTYLE: the button stays owner-drawn.
  other->SetFocus();
  driver_.Pump();
  b->SetFocus();
  driver_.Pump();
  other->SetFocus();
  driver_.Pump();
  EXPECT_EQ(GetWindowLong(b->Handle(), GWL_STYLE) & 0x1F, static_cast<LONG>(BS_OWNERDRAW));
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Default);
  // The inner frame: full rows 3 and H - 4, two pixels on each side between them.
  const int n = 23 - 7;
  EXPECT_EQ(Client(b, 10, 3), RGB(188, 212, 246));
  EXPECT_EQ(Client(b, 10, 3 + n), RGB(188 - 51, 212 - 39, 246 - 18));
  const COLORREF side = RGB(188 - 51 * 5 / n, 212 - 39 * 5 / n, 246 - 18 * 5 / n);
  for (int x : {2, 3, 71, 72}) EXPECT_EQ(Client(b, x, 8), side) << x;
  EXPECT_EQ(Client(b, 4, 8), RGB(252 - 12 * 4 / 13, 252 - 12 * 4 / 13, 251 - 17 * 4 / 13));
  EXPECT_EQ(FaceOf(Client(other, 10, 2)), Shown::Normal);
}

TEST_F(XPButton, PressDragOutAndBackInThenLeave) {
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  int clicks = 0;
  b->OnClick = [&](TObject *) { ++clicks; };
  Show();
  MoveTo(b, 20, 10);
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Hot);
  EXPECT_EQ(Client(b, 10, 3), RGB(253, 216, 137));
  driver_.MouseDown(b, POINT{20, 10});
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Pressed);
  MoveTo(b, 120, 10);  // held, outside
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Hot);
  MoveTo(b, 30, 12);  // back in
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Pressed);
  driver_.MouseUp(b, POINT{30, 12});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Hot);
  // Out of the button: the leave notice alone brings the normal face back.
  MoveAway();
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Normal);
  b->SetEnabled(false);
  driver_.Pump();
  EXPECT_EQ(FaceOf(Client(b, 10, 2)), Shown::Disabled);
  EXPECT_EQ(Client(b, 3, 1), 0xBAC7C9u);
  EXPECT_EQ(Client(b, 1, 2), 0xC7D5D8u);
}

TEST_F(XPButton, ADoubleClickIsTwoPressesAndTwoClicks) {
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  int clicks = 0, downs = 0, doubles = 0;
  b->OnClick = [&](TObject *) { ++clicks; };
  b->OnDblClick = [&](TObject *) { ++doubles; };
  b->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { ++downs; };
  Show();
  driver_.DoubleClick(b);
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(doubles, 0);
}

TEST_F(XPButton, ShortButtonsPaintEveryFaceWithoutDividingByZero) {
  // Each case: a height, the face shown and a pixel whose gradient term has a divisor of 0
  // there, so it shows the loop's start colour.
  struct Case {
    int height;
    Shown face;
    POINT at;
    COLORREF want;
  } cases[] = {
      {8, Shown::Normal, {10, 2}, RGB(255, 255, 255)},     // 15j / (H - 8)
      {9, Shown::Normal, {72, 4}, RGB(246, 244, 242)},     // k / (H - 9)
      {7, Shown::Default, {10, 3}, RGB(188, 212, 246)},    // n = H - 7
      {7, Shown::Hot, {10, 3}, RGB(253, 216, 137)},
      {10, Shown::Default, {10, 4}, RGB(252, 252, 251)},   // i / (H - 10)
      {9, Shown::Pressed, {10, 4}, RGB(229, 228, 221)},    // (j - 1) / (H - 9)
      {9, Shown::Pressed, {2, 4}, RGB(218, 216, 207)},
  };
  for (const Case &c : cases) {
    auto *b = Put<TXPButton>(10, 10, 75, c.height);
    b->SetCaption("买入");
    if (c.face == Shown::Default) b->SetDefault(true);
    Show();
    if (c.face == Shown::Hot) MoveTo(b, 20, 3);
    if (c.face == Shown::Pressed) driver_.MouseDown(b, POINT{20, 3});
    EXPECT_EQ(Client(b, c.at.x, c.at.y), c.want) << c.height << " " << static_cast<int>(c.face);
    EXPECT_EQ(Client(b, 3, 1), flatlook::kButtonBorder) << c.height;
    if (c.face == Shown::Pressed) driver_.MouseUp(b, POINT{20, 3});
    // Eight pixels high or less leaves no room for the caption.
    EXPECT_EQ(driver_.FindText(b, "买入").has_value(), c.height > 8) << c.height;
    MoveAway();
    delete b;
  }
  // Heights 7 to 10 in the disabled face too.
  for (int h = 7; h <= 10; ++h) {
    auto *b = Put<TXPButton>(10, 10, 75, h);
    b->SetEnabled(false);
    Show();
    EXPECT_EQ(Client(b, 3, 1), 0xBAC7C9u) << h;
    delete b;
  }
}

// The panel answers WM_CTLCOLORBTN with its own solid brush, and the faces are copied from
// the bodies kept for that colour; answered with the DC brush in the same colour, they are
// painted line by line. Both must give the same pixels and leave the DC's pen where it was
// left: every face, short to wide sizes, a clip that hides (0, 0), a moved origin, a
// 24-bit target, the first paint (kept after) and the next (copied), with the caption
// declared to stay inside its rectangle (the corner pixels then kept with the body) or not.
WNDPROC g_panelProc = nullptr;
bool g_answerDcBrush = false;
LRESULT CALLBACK DcBrushPanel(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORBTN && g_answerDcBrush) {
    SetDCBrushColor(reinterpret_cast<HDC>(wParam), RGB(0xE0, 0xE8, 0xF0));
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
  }
  return CallWindowProc(g_panelProc, hwnd, message, wParam, lParam);
}

TEST_F(XPButton, KeptFacesGiveThePixelsOfFacesPaintedLineByLine) {
  panel_->SetColor(static_cast<TColor>(RGB(0xE0, 0xE8, 0xF0)));
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  b->SetCaption("买入");
  Show();
  g_panelProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(panel_->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DcBrushPanel)));
  const buttonfaces::CaptionPainter caption = [b](HDC dc) { buttonfaces::DrawPushCaption(b, dc, nullptr); };
  enum Variant { Plain, ClipHidesCorner, MovedOrigin, Dib24 };
  struct Painted {
    std::vector<uint8_t> pixels;
    POINT pen{};
  };
  // Paints the face on a fresh DIB section of 130 x 40 filled with grey; its bytes after.
  // kept: as the button paints itself, its caption kept with the face.
  auto paint = [&](flatlook::Face face, int w, int h, Variant v, bool dcBrush, bool inside, bool kept = false) {
    g_answerDcBrush = dcBrush;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 130;
    bi.bmiHeader.biHeight = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = v == Dib24 ? 24 : 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 130, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (v == ClipHidesCorner) IntersectClipRect(dc, 1, 1, 130, 40);
    if (v == MovedOrigin) SetViewportOrgEx(dc, 7, 5, nullptr);
    if (kept)
      buttonfaces::PaintPlainFace(b, dc, face);
    else
      buttonfaces::PaintFace(b->Handle(), dc, face, w, h, caption, inside);
    Painted p;
    GetCurrentPositionEx(dc, &p.pen);
    const size_t bytes = static_cast<size_t>((130 * bi.bmiHeader.biBitCount / 8 + 3) / 4 * 4) * 40;
    p.pixels.assign(static_cast<const uint8_t *>(bits), static_cast<const uint8_t *>(bits) + bytes);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    g_answerDcBrush = false;
    return p;
  };
  const POINT sizes[] = {{75, 23}, {40, 9}, {120, 30}, {12, 7}};
  for (int f = 0; f <= 4; ++f)
    for (POINT size : sizes)
      for (Variant v : {Plain, ClipHidesCorner, MovedOrigin, Dib24}) {
        const auto face = static_cast<flatlook::Face>(f);
        b->SetBounds(10, 10, size.x, size.y);
        const Painted lines = paint(face, size.x, size.y, v, true, false);
        for (int round = 0; round < 6; ++round) {
          const Painted kept = paint(face, size.x, size.y, v, false, round >= 2, round >= 4);
          int differ = 0;
          ASSERT_EQ(lines.pixels.size(), kept.pixels.size());
          for (size_t i = 0; i < lines.pixels.size(); ++i) differ += lines.pixels[i] != kept.pixels[i];
          EXPECT_EQ(differ, 0) << "face " << f << " size " << size.x << "x" << size.y << " variant " << v
                               << " round " << round;
          EXPECT_EQ(lines.pen.x, kept.pen.x) << f << " " << v;
          EXPECT_EQ(lines.pen.y, kept.pen.y) << f << " " << v;
        }
      }
  // A kept caption follows what it is made of: the text, the font and its colour, and the
  // grey of a disabled button.
  b->SetBounds(10, 10, 75, 23);
  const std::function<void()> changes[] = {[&] { b->SetCaption("卖出"); },
                                           [&] { b->Font()->SetColor(clBlue); },
                                           [&] { b->Font()->SetHeight(-16); },
                                           [&] { b->Font()->SetStyle(fsBold); },
                                           [&] { b->SetEnabled(false); },
                                           [&] { b->SetCaption("买入"); }};
  Painted before = paint(flatlook::Face::Normal, 75, 23, Plain, false, true, true);
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    const Painted lines = paint(flatlook::Face::Normal, 75, 23, Plain, true, false);
    const Painted kept = paint(flatlook::Face::Normal, 75, 23, Plain, false, true, true);
    EXPECT_TRUE(kept.pixels == lines.pixels) << "change " << i;
    EXPECT_FALSE(kept.pixels == before.pixels) << "change " << i;
    before = kept;
  }
  SetWindowLongPtr(panel_->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_panelProc));
}

using XPButtonFocus = FocusProbe;

TEST_F(XPButtonFocus, TheFocusMarkRaisesOnEnterAndOnExitBesidesTheFocusEvents) {
  auto *plain = Put<TButton>(10, 50, 75, 23);
  auto *b = Put<TXPButton>(10, 10, 75, 23);
  auto *other = Put<TXPButton>(100, 10, 75, 23);
  auto *never = Put<TXPButton>(200, 10, 75, 23);  // never focused: no mark
  int enters = 0, exits = 0, plainEnters = 0, plainExits = 0;
  b->OnEnter = [&](TObject *) { ++enters; };
  b->OnExit = [&](TObject *) { ++exits; };
  plain->OnEnter = [&](TObject *) { ++plainEnters; };
  plain->OnExit = [&](TObject *) { ++plainExits; };
  Show();
  plain->SetFocus();
  driver_.Pump();
  other->SetFocus();
  driver_.Pump();
  ASSERT_EQ(plainEnters, 1);
  ASSERT_EQ(plainExits, 1);
  b->SetFocus();
  driver_.Pump();
  EXPECT_EQ(enters, 2);  // the library's, then the mark's
  EXPECT_EQ(exits, 0);
  // The focus rectangle (drawn by XOR on the face) is on {3, 3, W - 3, H - 3}.
  EXPECT_GT(Dots(b, never), 4);
  other->SetFocus();
  driver_.Pump();
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(Dots(b, never), 0);
}

TEST_F(XPButton, OnDrawCaptionDrawsInPlaceOfTheCaption) {
  auto *b = Put<TXPButton>(10, 10, 80, 30);
  b->SetCaption("卖出");
  RECT got{};
  int calls = 0;
  b->OnDrawCaption = [&](TObject *sender, HDC dc, RECT *r) {
    EXPECT_EQ(sender, b);
    got = *r;
    ++calls;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 0, 0));
    TextOut(dc, r->left + 2, r->top + 2, "3850", 4);
  };
  Show();
  EXPECT_GT(calls, 0);
  EXPECT_EQ(got.left, 4);
  EXPECT_EQ(got.top, 4);
  EXPECT_EQ(got.right, 76);
  EXPECT_EQ(got.bottom, 26);
  EXPECT_FALSE(driver_.FindText(b, "卖出").has_value());
  const auto own = driver_.FindText(b, "3850");  // drawn into the buffer, copied to the window
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->color, RGB(200, 0, 0));
  // The corner pixels come after the caption.
  EXPECT_EQ(Client(b, 2, 2), 0xA27D55u);
}

using XPPushRadio = ControlsTest;

TEST_F(XPPushRadio, CheckedLooksPressedAndNeverHot) {
  auto *r1 = Put<TXPPushRadioButton>(10, 10, 75, 23);
  auto *r2 = Put<TXPPushRadioButton>(100, 10, 75, 23);
  r1->SetCaption("开仓");
  r2->SetCaption("平仓");
  Show();
  EXPECT_EQ(GetWindowLong(r1->Handle(), GWL_STYLE) & 0x1F, static_cast<LONG>(BS_OWNERDRAW));
  EXPECT_EQ(FaceOf(Client(r1, 10, 2)), Shown::Normal);
  driver_.Click(r1);
  EXPECT_TRUE(r1->Checked());
  EXPECT_EQ(FaceOf(Client(r1, 10, 2)), Shown::Pressed);  // the mouse is still over it
  MoveAway();
  EXPECT_EQ(FaceOf(Client(r1, 10, 2)), Shown::Pressed);
  MoveTo(r2, 10, 10);
  EXPECT_EQ(FaceOf(Client(r2, 10, 2)), Shown::Hot);
  driver_.Click(r2);
  MoveAway();
  EXPECT_FALSE(r1->Checked());
  EXPECT_EQ(FaceOf(Client(r1, 10, 2)), Shown::Normal);
  EXPECT_EQ(FaceOf(Client(r2, 10, 2)), Shown::Pressed);
  // No focus mark on the focused one: row 3 is the pressed face's row, not inverted.
  EXPECT_EQ(Client(r2, 10, 3), 0xCFD8DCu);
  EXPECT_TRUE(driver_.FindText(r2, "平仓").has_value());
}

}  // namespace

// A repaint of part of a button (a window moved off it, a part asked for) shows there what a
// whole repaint shows, the face's colours read from behind it included, and leaves the rest.
TEST_F(XPButton, APartRepaintedShowsWhatAWholeRepaintShowsAndLeavesTheRest) {
  panel_->SetColor(static_cast<TColor>(RGB(120, 160, 200)));  // the rings are made from it
  auto *b = Put<TXPButton>(10, 10, 80, 30);
  b->SetCaption("卖出");
  Show();
  const COLORREF kScribble = RGB(255, 0, 255);
  for (bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "caption handler" : "plain caption");
    if (handler)
      b->OnDrawCaption = [](TObject *, HDC dc, RECT *r) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(200, 0, 0));
        TextOut(dc, r->left - 3, r->top + 2, "3850.00 卖出", 12);  // over the corners too
      };
    for (bool focused : {false, true}) {
      if (focused) b->SetFocus();
      b->Invalidate();
      driver_.Pump();
      const platform::Surface whole = *platform::WindowSurface(b->Handle());
      const RECT parts[] = {{0, 0, 80, 12}, {30, 8, 60, 20}, {50, 15, 80, 30}, {0, 25, 80, 30}, {79, 29, 80, 30}};
      for (const RECT &part : parts) {
        SCOPED_TRACE(testing::Message() << (focused ? "focused " : "") << part.left << "," << part.top << ","
                                        << part.right << "," << part.bottom);
        driver_.PaintOver(b, kScribble);
        InvalidateRect(b->Handle(), &part, TRUE);
        driver_.Pump();
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 80; ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            const COLORREF want = inside ? platform::ColorFromPixel(whole.Pixel(x, y)) : kScribble;
            ASSERT_EQ(Client(b, x, y), want) << x << "," << y;
          }
      }
    }
  }
}
