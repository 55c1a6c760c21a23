/*
 * Builds the drawing-tool palette from a table of ids and positions, paints the picture on each
 * button, and turns presses into a current tool or an action on the active chart. BClick and the
 * frame's SetButtonDown both write the shared CurrentLineTool, and ReleaseButton reads it to find
 * the button to raise. Charts and the frame window are reached through replaceable function hooks
 * that default to the main frame. The frame itself talks to the palette through FrameLineToolBox,
 * which holds a plain pointer guarded by the form's alive token.
 */
#include "techchart/LineToolBox.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "platform/MessageBox.h"
#include "techchart/DrawnObjects.h"
#include "techchart/TTechForm.h"

int32_t CurrentLineTool = -1;

namespace {
TLineToolBox *g_lineToolBox = nullptr;
}  // namespace

TLineToolBox *TheLineToolBox() { return g_lineToolBox; }

namespace {

struct Place {
  int id;
  int x, y;
};

// Buttons are 25 px on a 26 px pitch, leaving a 1 px gap; the last row ends at 234 + 25 = 259, the
// client height set in the constructor. Id 19 starts at x 26 and is 51 wide, so it ends at 77 like
// the third column.
constexpr Place kPlaces[] = {
    {1, 0, 0},     {2, 26, 0},    {3, 52, 0},    {24, 0, 26},   {25, 26, 26},  {8, 52, 26},
    {26, 0, 52},   {27, 26, 52},  {4, 52, 52},   {7, 0, 78},    {12, 26, 78},  {9, 52, 78},
    {5, 0, 104},   {6, 26, 104},  {29, 52, 104}, {11, 0, 130},  {10, 26, 130}, {13, 52, 130},
    {14, 0, 156},  {15, 26, 156}, {28, 52, 156}, {16, 0, 182},  {22, 26, 182}, {23, 52, 182},
    {17, 0, 208},  {20, 26, 208}, {21, 52, 208}, {18, 0, 234},  {19, 26, 234},
};
// The ids index buttons_, which has slots up to 29, so they must stay distinct and within 1..29;
// this checks only how many there are.
static_assert(sizeof kPlaces / sizeof kPlaces[0] == 29);

// The pictures of the tools: line art drawn by the program on a 19 x 19 field (41 x 19 for
// "全部删除", whose button is twice as wide) whose background colour, the bottom-left
// pixel's, is transparent.
constexpr int kGlyphSize = 19;
// No glyph may draw on the bottom-left pixel, or its ink would become the transparent colour. That
// is why the line of tool 1 starts at (0, 17) and not (0, 18).
constexpr TColor kGlyphBackground = clFuchsia;
constexpr TColor kGlyphInk = clNavy;
constexpr TColor kGlyphMark = clMaroon;   // anchor points and the delete cross

// The helpers share one canvas, so each one that changes colour or pen width puts navy and width 1
// back before returning, and the cases do the same with style changes. Later strokes rely on that.
void DrawToolGlyph(TBitmap *bitmap, int id) {
  const int width = id == 19 ? 41 : kGlyphSize, h = kGlyphSize;
  bitmap->SetSize(width, h);
  TCanvas *c = bitmap->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(kGlyphBackground);
  c->FillRect(RECT{0, 0, width, h});
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // Pen and brush change together so that rectangles and polygons come out solid, with no outline
  // of another colour.
  auto ink = [c](TColor colour) {
    c->Pen()->SetColor(colour);
    c->Brush()->SetColor(colour);
  };
  auto line = [c](int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  // The right and bottom edges are exclusive, so +2 gives a 3 x 3 square centred on (x, y).
  auto anchor = [&](int x, int y) {
    ink(kGlyphMark);
    c->Rectangle(x - 1, y - 1, x + 2, y + 2);
    ink(kGlyphInk);
  };
  // Samples t from 0 to 1 with both ends included, so n segments need n + 1 points.
  auto curve = [c](int n, const std::function<POINT(double)> &at) {
    std::vector<POINT> points;
    for (int i = 0; i <= n; ++i) points.push_back(at(static_cast<double>(i) / n));
    c->Polyline(points);
  };
  // An arrow from (x, y) along (dx, dy) (each -1, 0 or 1) with a filled head.
  auto arrow = [&](int x, int y, int dx, int dy) {
    // For arrow(9, 16, 0, -1) the tip is (9, 3), the shaft stops at (9, 6) inside the head, and
    // the back corners are (13, 8) and (5, 8).
    const int tipX = x + dx * 13, tipY = y + dy * 13;
    line(x, y, tipX - dx * 3, tipY - dy * 3);
    // The head's two back corners lie across the shaft, 5 px back from the tip.
    const int bx = tipX - dx * 5, by = tipY - dy * 5;
    const int px = -dy, py = dx;  // across the shaft
    // A diagonal step is about 1.41 px long, so 3 steps (4.2 px) make a head about as wide as 4
    // straight ones.
    const int spread = dx != 0 && dy != 0 ? 3 : 4;
    c->Polygon({POINT{tipX, tipY}, POINT{bx + px * spread, by + py * spread}, POINT{bx - px * spread, by - py * spread}});
  };
  auto cross = [&](int x, int y) {
    ink(kGlyphMark);
    c->Pen()->SetWidth(2);
    line(x - 4, y - 4, x + 4, y + 4);
    line(x - 4, y + 4, x + 4, y - 4);
    c->Pen()->SetWidth(1);
    ink(kGlyphInk);
  };
  ink(kGlyphInk);
  switch (id) {
    case 1:  // a line through two points, on past them
      line(0, 17, 19, 0);
      anchor(5, 12);
      anchor(12, 5);
      break;
    case 2:  // a segment between two points
      line(3, 15, 15, 3);
      anchor(3, 15);
      anchor(15, 3);
      break;
    case 3:  // parallel lines
      line(1, 12, 12, 1);
      line(6, 17, 17, 6);
      break;
    case 24:  // horizontal line
      line(1, 9, 18, 9);
      anchor(9, 9);
      break;
    case 25:  // vertical line
      line(9, 1, 9, 18);
      anchor(9, 9);
      break;
    case 8:  // rectangle
      // The brush holds the ink colour here; without the clear style the rectangle would be filled
      // navy.
      c->Brush()->SetStyle(bsClear);
      c->Rectangle(3, 4, 16, 15);
      c->Brush()->SetStyle(bsSolid);
      break;
    case 26:  // 45 degrees up from a base line
      line(1, 16, 18, 16);
      line(2, 16, 16, 2);
      break;
    case 27:  // 45 degrees down from a top line
      line(1, 2, 18, 2);
      line(2, 2, 16, 16);
      break;
    case 4:  // sine wave
      // Two full periods, since the angle runs to 4 pi; y swings 6 px either side of 9.5.
      curve(36, [](double t) {
        return POINT{static_cast<LONG>(1 + 17 * t), static_cast<LONG>(9.5 - 6 * std::sin(t * 4 * 3.14159265))};
      });
      break;
    case 7:  // arc
      // Half an ellipse: it starts and ends at y 15, on the base line drawn below, and peaks at y
      // 4 when t is 0.5.
      curve(24, [](double t) {
        const double a = 3.14159265 * t;
        return POINT{static_cast<LONG>(9.5 - 8 * std::cos(a)), static_cast<LONG>(15 - 11 * std::sin(a))};
      });
      line(1, 15, 18, 15);
      break;
    case 12:  // speed resistance: three lines fanning out from one point
      line(2, 16, 18, 2);
      line(2, 16, 18, 7);
      line(2, 16, 18, 12);
      anchor(2, 16);
      break;
    case 9:  // Gann fan
      for (int k : {1, 4, 8, 12, 15}) line(2, 16, 18, k);
      line(2, 16, 6, 1);
      anchor(2, 16);
      break;
    case 5:  // golden-section levels
      for (int y : {2, 6, 9, 12, 16}) line(2, y, 17, y);
      line(2, 2, 2, 16);
      break;
    case 6:  // percentage levels, evenly spaced
      for (int y : {2, 7, 12, 17}) line(2, y, 17, y);
      break;
    case 29:  // many percentage levels and the move they divide
      for (int y : {2, 5, 8, 10, 13, 17}) line(6, y, 18, y);
      line(1, 17, 5, 2);
      break;
    case 11:  // cycle lines, evenly spaced
      for (int x : {2, 7, 12, 17}) line(x, 2, x, 17);
      break;
    case 10:  // Fibonacci time zones
      for (int x : {1, 3, 5, 8, 13, 18}) line(x, 2, x, 17);
      break;
    case 13:  // linear regression band: a line and its band edges
      line(1, 14, 17, 5);
      // Dotted pens need width 1, which the helpers guarantee at this point.
      c->Pen()->SetStyle(psDot);
      line(1, 10, 17, 1);
      line(1, 18, 17, 9);
      c->Pen()->SetStyle(psSolid);
      break;
    case 14:  // regression channel
      line(1, 10, 17, 1);
      line(1, 14, 17, 5);
      line(1, 18, 17, 9);
      line(1, 10, 1, 18);
      line(17, 1, 17, 9);
      break;
    case 15:  // the letter A
      c->Pen()->SetWidth(2);
      line(3, 17, 9, 2);
      line(9, 2, 15, 17);
      line(6, 11, 12, 11);
      c->Pen()->SetWidth(1);
      break;
    case 28:  // spiral
      // Three turns while the radius grows from 1 to 8.5, so no point lies beyond 9.5 + 8.5 = 18,
      // the last pixel of the field.
      curve(60, [](double t) {
        const double a = t * 3 * 2 * 3.14159265, r = 1 + 7.5 * t;
        return POINT{static_cast<LONG>(9.5 + r * std::cos(a)), static_cast<LONG>(9.5 + r * std::sin(a))};
      });
      break;
    case 16: arrow(9, 16, 0, -1); break;   // up
    case 22: arrow(3, 15, 1, -1); break;   // up right
    case 23: arrow(15, 15, -1, -1); break; // up left
    case 17: arrow(9, 2, 0, 1); break;     // down
    case 20: arrow(3, 3, 1, 1); break;     // down right
    case 21: arrow(15, 3, -1, 1); break;   // down left
    case 18:  // delete one drawn object: a segment struck through
      line(2, 15, 15, 2);
      cross(12, 12);
      break;
    case 19:  // delete every drawn object: several objects struck through
      line(1, 15, 12, 2);
      line(10, 16, 22, 4);
      for (int y : {6, 12}) line(18, y, 29, y);
      cross(32, 9);
      break;
    default:
      break;
  }
}

IMainFrame *Frame() { return MFrame; }

// Null at any step (no frame, no page host, no active view, or a view of another type) gives null,
// so callers need a single test.
TTechForm *FrameActiveChart() {
  IMainFrame *frame = Frame();
  IPageHost *host = frame != nullptr ? frame->PageHost() : nullptr;
  return host != nullptr ? dynamic_cast<TTechForm *>(host->ActiveView()) : nullptr;
}

// Views that are not technical charts are skipped, so fn gets no null. The count is read again on
// each pass.
void FrameEachChart(const std::function<void(TTechForm *)> &fn) {
  IMainFrame *frame = Frame();
  IPageHost *host = frame != nullptr ? frame->PageHost() : nullptr;
  if (host == nullptr) return;
  for (int i = 0; i < host->ViewCount(); ++i) {
    if (TTechForm *chart = dynamic_cast<TTechForm *>(host->ViewAt(i))) fn(chart);
  }
}

}  // namespace

TLineToolBox::TLineToolBox(TComponent *AOwner) : TForm(AOwner) {
  SetName("LineToolBox");
  SetCaption("画线");
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(biSystemMenu);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetClientWidth(115);
  SetClientHeight(259);
  SetShowHint(true);
  // The form is the owner of each button, so buttons_ holds plain pointers and the destructor
  // deletes none of them.
  for (const Place &p : kPlaces) {
    TSpeedButton *b = new TSpeedButton(this);
    char name[8];
    std::snprintf(name, sizeof name, "B%d", p.id);
    b->SetName(name);
    b->SetParent(this);
    b->SetBounds(p.x, p.y, p.id == 19 ? 51 : 25, 25);
    b->SetFlat(true);
    // BClick takes the tool id from this Tag, not from the button's name.
    b->SetTag(p.id);
    DrawToolGlyph(b->Glyph(), p.id);
    b->SetHint(DrawingToolHint(p.id));
    b->SetShowHint(true);
    // Group 7 makes the tools exclusive, and AllowAllUp lets a second press release the current
    // one. The spiral button sits alone in group 1, so it toggles without disturbing the chosen
    // tool. Button 19 gets no group because it is a command, not a state.
    if (p.id == 28) {
      b->SetGroupIndex(1);
      b->SetAllowAllUp(true);
      b->OnClick = Method(this, &TLineToolBox::B28Click);
    } else {
      if (p.id != 19) {
        b->SetGroupIndex(7);
        b->SetAllowAllUp(true);
      }
      b->OnClick = Method(this, &TLineToolBox::BClick);
    }
    buttons_[p.id] = b;
  }
  // The defaults read MFrame at each call instead of capturing it here, so a missing frame simply
  // yields no chart, no views and no window.
  ActiveChart = &FrameActiveChart;
  EachChart = &FrameEachChart;
  FrameWindow = []() -> HWND { return MFrame != nullptr ? MFrame->FrameWindow() : nullptr; };
  OnClose = Method(this, &TLineToolBox::FormClose);
  g_lineToolBox = this;
}

TLineToolBox::~TLineToolBox() {
  // Only the registered palette clears the pointer: if A is made, then B, destroying A must leave
  // B registered.
  if (g_lineToolBox == this) g_lineToolBox = nullptr;
}

void TLineToolBox::BClick(TObject *Sender) {
  TSpeedButton *b = dynamic_cast<TSpeedButton *>(Sender);
  if (b == nullptr) return;
  // Down is the state after the press, so releasing the current tool's button gives -1.
  CurrentLineTool = b->Down() ? static_cast<int32_t>(b->Tag()) : -1;
  TTechForm *chart = ActiveChart ? ActiveChart() : nullptr;
  if (chart == nullptr || b->Tag() != 19) return;
  // What 是 deletes is taken with the question: the lines of the instrument and period the
  // chart shows now (it may show another one once the box is answered).
  const LineFileKey asked = chart->ShownLinesKey();
  if (MessageBox(Handle(), "删除所有的自画线吗？  ", "确认", MB_ICONQUESTION | MB_YESNO | MB_TOPMOST) == IDYES)
    chart->DeleteLinesOf(asked);
}

void TLineToolBox::B28Click(TObject *) {
  TTechForm *chart = ActiveChart ? ActiveChart() : nullptr;
  if (chart == nullptr) return;
  // The flag copies the button state; the chart sees it at its next paint, requested below if it
  // has a window.
  chart->SpiralCalendarOn = buttons_[28]->Down();
  if (chart->HandleAllocated()) InvalidateRect(chart->Handle(), nullptr, FALSE);
}

// The button is found through CurrentLineTool, which the code here does not set to 28, so a
// pressed spiral button stays down.
void TLineToolBox::ReleaseButton() {
  if (CurrentLineTool == -1) return;
  if (TSpeedButton *b = Button(CurrentLineTool)) b->SetDown(false);
}

void TLineToolBox::FormClose(TObject *, TCloseAction &Action) {
  // Hiding keeps the form and its buttons alive, so pointers to the palette remain valid after it
  // is closed.
  Action = caHide;
  ReleaseButton();
  if (OnHidden) OnHidden();
  if (EachChart) {
    EachChart([](TTechForm *chart) {
      if (chart->NLine != nullptr) chart->NLine->SetChecked(false);
    });
  }
}

void TLineToolBox::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // The state is in the low word only; the high word tells whether the window is minimized.
      // Activation is passed straight on to the frame, provided its handle still names a window,
      // and the base class does not see the message.
      if (LOWORD(m.WParam) != WA_INACTIVE) {
        HWND frame = FrameWindow ? FrameWindow() : nullptr;
        if (frame != nullptr && IsWindow(frame)) SetActiveWindow(frame);
        m.Result = 0;
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      // The click is still delivered, so the buttons work although the palette is not activated.
      m.Result = MA_NOACTIVATE;
      return;
    default:
      break;
  }
  TForm::WndProc(m);
}

// ---- The frame's box ----

namespace {

// The frame's form owns the palette, so this adapter does not delete it. Either may go first: once
// the form is gone Box() returns null, and the calls do nothing or answer false.
class FrameLineToolBox : public ILineToolBox {
 public:
  explicit FrameLineToolBox(TCustomForm *frameForm) : box_(NewForm<TLineToolBox>(frameForm)), alive_(box_->AliveToken()) {
    // The callback lives in the palette, so it tests the frame form's own token before touching
    // the captured pointer.
    std::weak_ptr<void> frameAlive = frameForm->AliveToken();
    box_->OnHidden = [frameForm, frameAlive] {
      if (frameAlive.expired()) return;
      if (auto *button = dynamic_cast<TSpeedButton *>(frameForm->FindComponent("LineBtn"))) button->SetDown(false);
    };
  }
  TCustomForm *Form() override { return Box(); }
  void SetButtonDown(int tool, bool down) override {
    TLineToolBox *box = Box();
    TSpeedButton *button = box ? box->Button(tool) : nullptr;
    if (button == nullptr) return;
    button->SetDown(down);
    // With tool 5 current, raising 7 leaves 5, raising 5 gives -1, and pressing 7 gives 7. The
    // spiral button is excluded because it is not a placing tool.
    if (tool != 28) CurrentLineTool = down ? tool : (CurrentLineTool == tool ? -1 : CurrentLineTool);
  }
  void ReleaseButton() override {
    if (TLineToolBox *box = Box()) box->ReleaseButton();
  }
  bool ButtonDown(int tool) const override {
    TLineToolBox *box = Box();
    TSpeedButton *button = box ? box->Button(tool) : nullptr;
    return button != nullptr && button->Down();
  }

 private:
  TLineToolBox *Box() const { return alive_.expired() ? nullptr : box_; }

  TLineToolBox *box_;
  // Must stay declared after box_, since members are initialized in declaration order and this one
  // is taken from box_.
  std::weak_ptr<void> alive_;
};

}  // namespace

std::unique_ptr<ILineToolBox> MakeLineToolBox(IMainFrame &frame) {
  TCustomForm *form = frame.Form();
  if (form == nullptr) return nullptr;
  return std::make_unique<FrameLineToolBox>(form);
}
