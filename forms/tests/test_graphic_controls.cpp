// Windowless controls: painted by their parent, their mouse routed by it (capture while
// pressed, enter and leave); the splitter's XOR line and its MinSize; speed-button groups;
// labels (word wrap, line breaks, "&", transparency); images; paint boxes; a custom
// control's canvas outside painting; hints.
#include <functional>
#include <string>
#include <vector>

#include "forms/tests/FocusBox.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

using GraphicControls = FormsTest;

TForm *PlainForm(int w = 300, int h = 200) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(20, 20, w, h);
  f->SetColor(clWhite);
  return f;
}

// A form split in two: a panel 150 wide on the left, the splitter, a panel filling the rest.
struct SplitForm {
  TForm *f;
  TPanel *left;
  TSplitter *split;
  TPanel *client;
};
SplitForm LeftSplitForm() {
  TForm *f = PlainForm(400, 200);
  auto *left = new TPanel(f);
  left->SetParent(f);
  left->SetAlign(alLeft);
  left->SetWidth(150);
  auto *split = new TSplitter(f);
  split->SetParent(f);
  split->SetLeft(150);
  split->SetAlign(alLeft);
  split->SetMinSize(60);
  split->SetColor(clWhite);
  auto *client = new TPanel(f);
  client->SetParent(f);
  client->SetAlign(alClient);
  return {f, left, split, client};
}

TEST_F(GraphicControls, SplitterDragShowsAnXorLineAndIsHeldAtMinSize) {
  auto [f, left, split, client] = LeftSplitForm();
  int moved = 0;
  split->OnMoved = [&](TObject *) { ++moved; };
  f->Show();
  driver_.Pump();
  ASSERT_EQ(split->Left(), 150);
  EXPECT_EQ(split->Cursor(), crHSplit);
  const COLORREF before = driver_.PixelAt(split, POINT{1, 50});
  driver_.MouseDown(split, POINT{1, 50});
  EXPECT_TRUE(split->Dragging());
  EXPECT_EQ(split->ResizeControl(), left);
  // The XOR line stands where the splitter is.
  EXPECT_EQ(driver_.PixelAt(split, POINT{1, 50}), (~before) & 0xFFFFFFu);
  driver_.MouseMove(split, POINT{-500, 50});  // far past MinSize
  driver_.MouseUp(split, POINT{-500, 50});
  EXPECT_FALSE(split->Dragging());
  EXPECT_EQ(left->Width(), 60);
  EXPECT_EQ(split->Left(), 60);
  EXPECT_EQ(client->Left(), 63);
  EXPECT_EQ(moved, 1);
  // The other way it stops where the rest keeps MinSize.
  driver_.MouseDown(split, POINT{1, 50});
  driver_.MouseMove(split, POINT{1000, 50});
  driver_.MouseUp(split, POINT{1000, 50});
  EXPECT_EQ(left->Width(), 400 - 3 - 60);
  // No XOR line is left behind.
  EXPECT_EQ(driver_.PixelAt(split, POINT{1, 50}), before);
  delete f;
}

// A quick drag comes in whole before the press is handled: the press, the moves over the
// panel beside (a window of its own) and the release over it. The splitter that takes the
// mouse on the press gets the moves and the release all the same.
TEST_F(GraphicControls, AQuickDragThatCameInBeforeThePressWasHandledMovesTheSplitter) {
  auto [f, left, split, client] = LeftSplitForm();
  int moved = 0;
  split->OnMoved = [&](TObject *) { ++moved; };
  f->Show();
  driver_.Pump();
  const POINT from = split->ClientToScreen(POINT{1, 50});
  platform::DeliverMouseInput(WM_MOUSEMOVE, from);
  platform::DeliverMouseInput(WM_LBUTTONDOWN, from);
  for (int dx = 20; dx <= 100; dx += 20) platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{from.x + dx, from.y});
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{from.x + 100, from.y});
  driver_.Pump();
  EXPECT_FALSE(split->Dragging());
  EXPECT_EQ(left->Width(), 250);
  EXPECT_EQ(split->Left(), 250);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  delete f;
}

// A splitter above a control aligned to the bottom, over a status strip at the very
// bottom: the control grows upwards, its lower edge and the strip under it stay where they
// are, and the control stops where the area left above keeps MinSize.
TEST_F(GraphicControls, ABottomSplitterGrowsItsControlUpwardsAndLeavesTheStripBelowInPlace) {
  TForm *f = PlainForm(300, 400);
  // Each put in its place among the bottom controls, as a form designer places them.
  auto bottom = [f](TControl *c, int top, int height) {
    c->SetAlign(alNone);
    c->SetBounds(0, top, 300, height);
    c->SetParent(f);
    c->SetAlign(alBottom);
  };
  auto *strip = new TPanel(f);
  bottom(strip, 385, 15);
  auto *lower = new TPanel(f);
  bottom(lower, 285, 100);
  auto *split = new TSplitter(f);
  bottom(split, 282, 3);
  split->SetMinSize(50);
  auto *client = new TPanel(f);
  client->SetParent(f);
  client->SetAlign(alClient);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(strip->Top(), 385);
  EXPECT_EQ(lower->Top(), 285);
  EXPECT_EQ(split->Top(), 282);
  EXPECT_EQ(split->Cursor(), crVSplit);
  const struct {
    int dy;          // the drag, up when negative
    int lowerTop;    // where the control then starts
  } drags[] = {{-80, 205}, {-1000, 53}, {30, 83}, {1000, 335}};
  for (const auto &d : drags) {
    SCOPED_TRACE(d.dy);
    driver_.MouseDown(split, POINT{100, 1});
    driver_.MouseMove(split, POINT{100, 1 + d.dy});
    driver_.MouseUp(split, POINT{100, 1 + d.dy});
    EXPECT_EQ(lower->Top(), d.lowerTop);
    EXPECT_EQ(lower->Top() + lower->Height(), 385);
    EXPECT_EQ(strip->Top(), 385);
    EXPECT_EQ(split->Top(), lower->Top() - 3);
    EXPECT_EQ(client->Height(), split->Top());
    EXPECT_GE(client->Height(), 50);
  }
  delete f;
}

TEST_F(GraphicControls, MouseIsRoutedToWindowlessChildrenWithCaptureAndEnterLeave) {
  TForm *f = PlainForm();
  auto *box = new TPaintBox(f);
  box->SetParent(f);
  box->SetBounds(50, 40, 100, 60);
  std::vector<std::string> events;
  box->OnMouseDown = [&](TObject *, TMouseButton b, TShiftState s, int x, int y) {
    events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                     ((s & ssDouble) ? " dbl" : ""));
  };
  box->OnMouseUp = [&](TObject *, TMouseButton, TShiftState, int x, int y) {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TObject *) { events.push_back("click"); };
  box->OnDblClick = [&](TObject *) { events.push_back("dblclick"); };
  box->OnMouseEnter = [&](TObject *) { events.push_back("enter"); };
  box->OnMouseLeave = [&](TObject *) { events.push_back("leave"); };
  f->Show();
  driver_.Pump();
  driver_.Click(box, POINT{10, 20});
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 0 10,20", "click", "up 10,20"}));
  events.clear();
  // Pressed inside, released outside: the box keeps the mouse, no click.
  driver_.MouseDown(box, POINT{5, 5});
  driver_.MouseUp(box, POINT{150, 5});
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 5,5", "up 150,5"}));
  events.clear();
  driver_.MouseMove(f, POINT{5, 5});
  EXPECT_EQ(events, (std::vector<std::string>{"leave"}));
  events.clear();
  driver_.DoubleClick(box, POINT{1, 1});
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 0 1,1", "click", "up 1,1", "dblclick", "down 0 1,1 dbl",
                                              "click", "up 1,1"}));
  delete f;
}

// A modal form or a message box that comes up takes the pointer from the control it rests
// on: the control hears its leave while the modal window is up (its hot face or hover mark
// goes), and its enter again when the pointer moves on it afterwards.
TEST_F(GraphicControls, AModalWindowTakesThePointerFromTheControlUnderIt) {
  TForm *f = PlainForm();
  auto *box = new TPaintBox(f);
  box->SetParent(f);
  box->SetBounds(50, 40, 100, 60);
  std::vector<std::string> events;
  auto note = [&](const char *what) { events.push_back(what + std::to_string(Application->ModalLevel())); };
  box->OnMouseEnter = [&](TObject *) { note("enter "); };
  box->OnMouseLeave = [&](TObject *) { note("leave "); };
  f->Show();
  driver_.Pump();
  struct Case {
    const char *name;
    std::function<void()> run;  // brings a modal window up with the pointer on the box
  };
  const Case cases[] = {
      {"modal form",
       [&] {
         TForm *dialog = PlainForm(120, 80);
         dialog->SetLeft(400);
         driver_.AnswerNextModal([&] {
           EXPECT_EQ(events, (std::vector<std::string>{"leave 1"})) << "in the loop";
           dialog->SetModalResult(mrOk);
         });
         dialog->ShowModal();
         delete dialog;
       }},
      {"message box",
       [&] {
         driver_.AnswerNextMessageBox(IDOK);
         MessageBox(f->Handle(), "text", "提示", MB_OK);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    driver_.MouseMove(box, POINT{10, 10});
    driver_.MouseMove(box, POINT{20, 20});
    EXPECT_EQ(events, (std::vector<std::string>{"enter 0"}));
    events.clear();
    c.run();
    EXPECT_EQ(events, (std::vector<std::string>{"leave 1"}));
    events.clear();
    driver_.MouseMove(box, POINT{30, 30});
    EXPECT_EQ(events, (std::vector<std::string>{"enter 0"}));
    driver_.MouseMove(f, POINT{5, 5});
    events.clear();
  }
  delete f;
}

TEST_F(GraphicControls, SpeedButtonGroupsAllowAllUpAndFlatFrame) {
  TForm *f = PlainForm();
  auto make = [&](int x) {
    auto *b = new TSpeedButton(f);
    b->SetParent(f);
    b->SetBounds(x, 10, 30, 24);
    b->SetGroupIndex(1);
    return b;
  };
  TSpeedButton *a = make(10), *b = make(50);
  auto *plain = new TSpeedButton(f);
  plain->SetParent(f);
  plain->SetBounds(100, 10, 30, 24);
  plain->SetFlat(true);
  int clicks = 0;
  a->OnClick = [&](TObject *) { ++clicks; };
  f->Show();
  driver_.Pump();
  driver_.Click(a);
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(clicks, 1);
  driver_.Click(b);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  driver_.Click(b);  // AllowAllUp off: stays down
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  a->SetAllowAllUp(true);
  driver_.Click(b);
  EXPECT_FALSE(b->Down());
  plain->SetDown(true);  // without a group a button never stays down
  EXPECT_FALSE(plain->Down());
  // A flat button shows a frame only while the mouse is over it.
  const TColor face = driver_.PixelAt(plain, POINT{0, 0});
  EXPECT_EQ(face, clWhite);
  driver_.MouseMove(plain, POINT{10, 10});
  EXPECT_TRUE(plain->MouseInControl());
  EXPECT_EQ(driver_.PixelAt(plain, POINT{0, 0}), ColorToRGB(clBtnHighlight));
  driver_.MouseMove(f, POINT{250, 150});
  EXPECT_EQ(driver_.PixelAt(plain, POINT{0, 0}), clWhite);
  delete f;
}

TEST_F(GraphicControls, LabelWrapsBreaksLinesAndFocusesItsControlOnAltLetter) {
  TForm *f = PlainForm(300, 200);
  auto *l = new TLabel(f);
  l->SetParent(f);
  l->SetCaption("第一行\r\n第二行");
  const int oneLine = [&] {
    auto *m = new TLabel(f);
    m->SetParent(f);
    m->SetCaption("第一行");
    const int h = m->Height();
    delete m;
    return h;
  }();
  EXPECT_EQ(l->Height(), 2 * oneLine);  // AutoSize follows the lines
  EXPECT_EQ(l->Width(), 3 * 12);  // the longer line
  l->SetAutoSize(false);
  l->SetWordWrap(true);
  l->SetBounds(0, 0, 30, 80);
  l->SetCaption("一二三四五六");  // 72 pixels in lines of 30: two characters a line
  auto *box = new TFocusBox(f);
  box->SetParent(f);
  box->SetTop(100);
  auto *other = new TFocusBox(f);
  other->SetParent(f);
  other->SetTop(140);
  auto *amp = new TLabel(f);
  amp->SetParent(f);
  amp->SetTop(170);
  amp->SetCaption("名称(&N):");
  amp->SetFocusControl(box);
  amp->SetTransparent(true);
  f->Show();
  other->SetFocus();
  driver_.Pump();
  // The wrapped text has ink on its third line (24 to 36).
  bool third = false;
  for (int y = 26; y < 36 && !third; ++y)
    for (int x = 0; x < 30 && !third; ++x) third = driver_.PixelAt(l, POINT{x, y}) != clWhite;
  EXPECT_TRUE(third);
  driver_.PressKey("Alt+N");
  EXPECT_EQ(driver_.FocusedControl(), box);
  delete f;
}

TEST_F(GraphicControls, ImageStretchesAndCentresItsPicture) {
  TForm *f = PlainForm();
  auto *img = new TImage(f);
  img->SetParent(f);
  img->SetBounds(10, 10, 40, 40);
  TBitmap *bmp = img->Picture()->Bitmap();
  bmp->SetSize(4, 4);
  bmp->Canvas()->Brush()->SetColor(clRed);
  bmp->Canvas()->FillRect(RECT{0, 0, 4, 4});
  bmp->Canvas()->SetPixels(0, 0, clBlue);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(img, POINT{0, 0}), clBlue);
  EXPECT_EQ(driver_.PixelAt(img, POINT{2, 2}), clRed);
  EXPECT_EQ(driver_.PixelAt(img, POINT{20, 20}), clWhite);
  img->SetStretch(true);
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(img, POINT{9, 9}), clBlue);
  EXPECT_EQ(driver_.PixelAt(img, POINT{20, 20}), clRed);
  img->SetStretch(false);
  img->SetCenter(true);
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(img, POINT{18, 18}), clBlue);
  EXPECT_EQ(driver_.PixelAt(img, POINT{0, 0}), clWhite);
  delete f;
}

class TDrawBox : public TCustomControl {
 public:
  explicit TDrawBox(TComponent *owner) : TCustomControl(owner) {}
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(ClientRect());
  }
};

TEST_F(GraphicControls, CustomControlCanvasWorksOutsidePaintingAndPaintBoxRaisesOnPaint) {
  TForm *f = PlainForm();
  auto *d = new TDrawBox(f);
  d->SetParent(f);
  d->SetBounds(10, 10, 50, 50);
  auto *pb = new TPaintBox(f);
  pb->SetParent(f);
  pb->SetBounds(100, 10, 50, 50);
  pb->OnPaint = [pb](TObject *) {
    pb->Canvas()->Brush()->SetColor(clLime);
    pb->Canvas()->FillRect(RECT{0, 0, 10, 10});
  };
  f->Show();
  driver_.Pump();
  EXPECT_GE(d->paints, 1);
  EXPECT_EQ(driver_.PixelAt(d, POINT{5, 5}), clYellow);
  EXPECT_EQ(driver_.PixelAt(pb, POINT{5, 5}), clLime);
  EXPECT_EQ(driver_.PixelAt(pb, POINT{20, 20}), clWhite);
  d->Canvas()->Brush()->SetColor(clNavy);  // outside WM_PAINT
  d->Canvas()->FillRect(RECT{0, 0, 5, 5});
  EXPECT_EQ(driver_.PixelAt(d, POINT{2, 2}), clNavy);
  driver_.Pump();  // the idle work gives the device context back
  d->Invalidate();
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(d, POINT{2, 2}), clYellow);
  delete f;
}

TEST_F(GraphicControls, HintsShowAfterThePauseAndSetTheApplicationHint) {
  TForm *f = PlainForm();
  auto *box = new TPaintBox(f);
  box->SetParent(f);
  box->SetBounds(10, 10, 50, 50);
  box->SetHint("短提示|长的提示");
  box->SetShowHint(true);
  int hints = 0;
  Application->OnHint = [&](TObject *) { ++hints; };
  f->Show();
  driver_.Pump();
  driver_.MouseMove(box, POINT{5, 5});
  EXPECT_EQ(Application->Hint(), "长的提示");
  EXPECT_EQ(hints, 1);
  EXPECT_EQ(Application->HintWindow(), nullptr);
  driver_.Advance(600);
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->Caption(), "短提示");
  EXPECT_TRUE(IsWindowVisible(Application->HintWindow()->Handle()));
  driver_.MouseMove(f, POINT{200, 150});
  EXPECT_EQ(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->Hint(), "");
  Application->OnHint = nullptr;
  delete f;
}

// A hint goes once its control is no longer under the pointer: moved away from it, hidden
// or freed while the pointer rests; moved or hidden, what is under the pointer then has
// the hint.
TEST_F(GraphicControls, AHintGoesWhenItsControlMovesHidesOrGoesAway) {
  TForm *f = PlainForm();
  f->SetHint("窗体");
  f->SetShowHint(true);
  f->Show();
  driver_.Pump();
  enum class Change { kMove, kHide, kFree };
  for (Change change : {Change::kMove, Change::kHide, Change::kFree}) {
    SCOPED_TRACE(static_cast<int>(change));
    auto *button = new TSpeedButton(f);
    button->SetParent(f);
    button->SetBounds(10, 10, 40, 20);
    button->SetHint("浮动");
    button->SetShowHint(true);
    driver_.MouseMove(button, POINT{20, 10});
    driver_.Advance(600);
    ASSERT_EQ(Application->Hint(), "浮动");
    ASSERT_NE(Application->HintWindow(), nullptr);
    switch (change) {
      case Change::kMove: button->SetLeft(200); break;
      case Change::kHide: button->SetVisible(false); break;
      case Change::kFree: delete button; button = nullptr; break;
    }
    driver_.Pump();
    EXPECT_EQ(Application->HintWindow(), nullptr);
    EXPECT_NE(Application->Hint(), "浮动");
    if (change != Change::kFree) EXPECT_EQ(Application->Hint(), "窗体");
    delete button;
  }
  delete f;
}

}  // namespace
