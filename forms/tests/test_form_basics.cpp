// Forms on the window system: the window is made on demand from CreateParams and bound to
// the object at its first message; aligned children are laid out top, bottom, left,
// right, client on every size or visibility change (a minimised form keeps its layout for
// its restore); colour and font come from the parent.
#include "forms/tests/CaptionCheck.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

class TBoundForm : public TForm {
 public:
  explicit TBoundForm(TComponent *owner) : TForm(owner) {}
  std::vector<UINT> firstMessages;

  void WndProc(TMessage &m) override {
    if (firstMessages.size() < 8) firstMessages.push_back(m.Msg);
    TForm::WndProc(m);
  }
};

using FormBasics = FormsTest;

TEST_F(FormBasics, WindowIsBoundAtItsFirstMessageAndClassNamedAfterTheClass) {
  auto *f = NewForm<TBoundForm>(Application);
  EXPECT_FALSE(f->HandleAllocated());
  HWND h = f->Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindControl(h), f);
  ASSERT_FALSE(f->firstMessages.empty());
  // WM_NCCREATE reached the object's WndProc (top-level windows get WM_GETMINMAXINFO first).
  EXPECT_NE(std::find(f->firstMessages.begin(), f->firstMessages.end(), WM_NCCREATE), f->firstMessages.end());
  char cls[64] = {};
  GetClassName(h, cls, sizeof(cls));
  EXPECT_STREQ(cls, "TBoundForm");
  delete f;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindControl(h), nullptr);
}

TEST_F(FormBasics, AlignLaysOutTopBottomLeftRightClientAndFollowsVisibility) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 400, 300);
  auto make = [&](TAlign a, int size) {
    auto *p = new TPanel(f);
    p->SetParent(f);
    p->SetBounds(0, 0, size, size);
    p->SetAlign(a);
    return p;
  };
  TPanel *client = make(alClient, 10);
  TPanel *top = make(alTop, 30);
  TPanel *bottom = make(alBottom, 20);
  TPanel *left = make(alLeft, 50);
  TPanel *right = make(alRight, 60);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(top->BoundsRect().top, 0);
  EXPECT_EQ(top->Width(), 400);
  EXPECT_EQ(bottom->Top(), 280);
  EXPECT_EQ(left->Top(), 30);
  EXPECT_EQ(left->Height(), 250);
  EXPECT_EQ(right->Left(), 340);
  EXPECT_EQ(client->Left(), 50);
  EXPECT_EQ(client->Top(), 30);
  EXPECT_EQ(client->Width(), 290);
  EXPECT_EQ(client->Height(), 250);
  f->SetBounds(0, 0, 500, 300);  // a size change lays out again
  EXPECT_EQ(client->Width(), 390);
  top->SetVisible(false);  // a visibility change too
  EXPECT_EQ(left->Top(), 0);
  EXPECT_EQ(client->Height(), 280);
  // The windows follow the objects.
  RECT r;
  GetWindowRect(client->Handle(), &r);
  POINT tl{r.left, r.top};
  ScreenToClient(f->Handle(), &tl);
  EXPECT_EQ(tl.x, 50);
  EXPECT_EQ(tl.y, 0);
  delete f;
}

// Minimised, a form has no client area: its controls keep their places, a memo scrolled to
// its end keeps its view, and they are all as they were when the form comes back.
TEST_F(FormBasics, AMinimisedFormKeepsItsLayoutAndAMemoItsViewForTheRestore) {
  auto *f = NewForm<TForm>(Application);
  f->SetBounds(50, 40, 400, 300);
  auto *top = new TPanel(f);
  top->SetParent(f);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto *memo = new TMemo(f);
  memo->SetParent(f);
  memo->SetScrollBars(ssVertical);
  memo->SetAlign(alClient);
  f->Show();
  driver_.Pump();
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  memo->SetText(text);
  memo->SetSelStart(static_cast<int>(text.size()));
  driver_.Pump();
  const LRESULT first = SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0);
  ASSERT_GT(first, 0) << "the memo does not show its end";
  const RECT topWas = top->BoundsRect(), memoWas = memo->BoundsRect();
  int resizes = 0;
  f->OnResize = [&](TObject *) { ++resizes; };
  auto same = [](const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  ShowWindow(f->Handle(), SW_MINIMIZE);
  driver_.Pump();
  ASSERT_TRUE(IsIconic(f->Handle()));
  EXPECT_TRUE(same(top->BoundsRect(), topWas));
  EXPECT_TRUE(same(memo->BoundsRect(), memoWas)) << "the memo was laid out in no room";
  EXPECT_EQ(resizes, 0);
  ShowWindow(f->Handle(), SW_RESTORE);
  driver_.Pump();
  EXPECT_FALSE(IsIconic(f->Handle()));
  EXPECT_TRUE(same(top->BoundsRect(), topWas));
  EXPECT_TRUE(same(memo->BoundsRect(), memoWas));
  EXPECT_EQ(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), first) << "the memo's view moved";
  delete f;
}

TEST_F(FormBasics, ColourAndFontComeFromTheParentUntilSet) {
  auto *f = NewForm<TForm>(Application);
  auto *p = new TPanel(f);
  p->SetParent(f);
  p->SetParentColor(true);
  auto *l = new TLabel(f);
  l->SetParent(p);
  f->SetColor(clWhite);
  f->Font()->SetName("黑体");
  f->Font()->SetSize(12);
  EXPECT_EQ(p->Color(), clWhite);
  EXPECT_EQ(l->Color(), clWhite);
  EXPECT_EQ(l->Font()->Name(), "黑体");
  EXPECT_EQ(l->Font()->Height(), -16);
  EXPECT_TRUE(l->ParentFont());
  l->Font()->SetColor(clRed);  // its own font from now on
  EXPECT_FALSE(l->ParentFont());
  f->Font()->SetName("宋体");
  EXPECT_EQ(l->Font()->Name(), "黑体");
  TFont nine;
  nine.SetSize(9);
  EXPECT_EQ(nine.Height(), -12);
  delete f;
}

TEST_F(FormBasics, PanelPaintsItsColourAndLabelDrawsOnThePanel) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(10, 10, 200, 100);
  auto *p = new TPanel(f);
  p->SetParent(f);
  p->SetAlign(alClient);
  p->SetBevelOuter(bvNone);
  p->SetColor(clWhite);
  auto *l = new TLabel(f);
  l->SetParent(p);
  l->SetBounds(10, 10, 80, 20);
  l->SetCaption("MMMM");
  l->Font()->SetColor(clBlue);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(p, POINT{150, 80}), clWhite);
  // Somewhere in the label's text there is blue.
  bool blue = false;
  for (int y = 0; y < l->Height() && !blue; ++y)
    for (int x = 0; x < l->Width() && !blue; ++x) blue = driver_.PixelAt(l, POINT{x, y}) == clBlue;
  EXPECT_TRUE(blue);
  delete f;
}

}  // namespace

namespace {

TEST_F(FormBasics, BringToFrontChangesWhichChildIsOnTop) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 200, 100);
  auto *a = new TPaintBox(f);
  auto *b = new TPaintBox(f);
  for (TPaintBox *p : {a, b}) {
    p->SetParent(f);
    p->SetBounds(10, 10, 50, 50);
  }
  a->OnPaint = [a](TObject *) {
    a->Canvas()->Brush()->SetColor(clRed);
    a->Canvas()->FillRect(RECT{0, 0, 50, 50});
  };
  b->OnPaint = [b](TObject *) {
    b->Canvas()->Brush()->SetColor(clBlue);
    b->Canvas()->FillRect(RECT{0, 0, 50, 50});
  };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(f->ControlAtPos(POINT{20, 20}, false), b);
  EXPECT_EQ(driver_.PixelAt(f, POINT{20, 20}), clBlue);
  a->BringToFront();
  driver_.Pump();
  EXPECT_EQ(f->ControlAtPos(POINT{20, 20}, false), a);
  EXPECT_EQ(driver_.PixelAt(f, POINT{20, 20}), clRed);
  a->SendToBack();
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(f, POINT{20, 20}), clBlue);
  delete f;
}

// A form of its own: BringToFront puts its window over the other forms and activates it,
// also when it was shown already; SendToBack puts it under them.
TEST_F(FormBasics, BringToFrontOfAFormRaisesAndActivatesItsWindow) {
  auto top = [] {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowVisible(h)) return h;
    return static_cast<HWND>(nullptr);
  };
  auto *a = NewForm<TForm>(Application);
  auto *b = NewForm<TForm>(Application);
  a->SetBounds(10, 10, 200, 100);
  b->SetBounds(40, 40, 200, 100);
  a->Show();
  b->Show();
  driver_.Pump();
  ASSERT_EQ(top(), b->Handle());
  a->BringToFront();
  driver_.Pump();
  EXPECT_EQ(top(), a->Handle());
  EXPECT_EQ(GetActiveWindow(), a->Handle());
  a->SendToBack();
  driver_.Pump();
  EXPECT_EQ(top(), b->Handle());
  delete a;
  delete b;
}

// A child whose window is asked for before its form has one: making the child's window
// makes the form's first, which makes its children's; the child must end with one window,
// and deleting the form frees everything without touching the deleted child.
TEST_F(FormBasics, ChildWindowMadeBeforeTheFormsOwnIsTheOnlyOneAndTheFormDeletesCleanly) {
  const size_t before = platform::LiveWindowCount();
  auto *f = NewForm<TForm>(Application);
  auto *edit = new TEdit(f);
  edit->SetParent(f);
  edit->SetBounds(10, 10, 100, 22);
  auto *panel = new TPanel(f);
  panel->SetParent(f);
  auto *inner = new TButton(panel);
  inner->SetParent(panel);
  EXPECT_FALSE(f->HandleAllocated());
  HWND innerWnd = inner->Handle();  // makes the panel's and the form's windows on the way
  HWND editWnd = edit->Handle();
  ASSERT_TRUE(f->HandleAllocated());
  EXPECT_EQ(FindControl(innerWnd), inner);
  EXPECT_EQ(GetParent(innerWnd), panel->Handle());
  EXPECT_EQ(GetParent(editWnd), f->Handle());
  // Form, edit, panel and button: one window each.
  EXPECT_EQ(platform::LiveWindowCount(), before + 4);
  delete f;
  EXPECT_FALSE(IsWindow(innerWnd));
  EXPECT_FALSE(IsWindow(editWnd));
  EXPECT_EQ(platform::LiveWindowCount(), before);
}

// The frame draws a caption's title once, in the caption's own font and place; a new title
// or a change of the active window repaints the strip, so no older ink stays behind.
TEST_F(FormBasics, CaptionTitleIsDrawnOnceAndRedrawnWithoutLeftovers) {
  struct Case {
    TFormBorderStyle style;
    const char *title;
  } cases[] = {{bsToolWindow, "画线工具"}, {bsDialog, "止损止盈设置"}, {bsSingle, "键盘精灵"}};
  for (const Case &c : cases) {
    auto *f = NewForm<TForm>(Application);
    f->SetBorderStyle(c.style);
    f->SetBounds(40, 40, 260, 120);
    f->SetCaption("一个更长的标题 CTRL+M m2405");
    f->Show();
    driver_.Pump();
    f->SetCaption(c.title);
    driver_.Pump();
    auto check = [&](const char *when) {
      const caption_check::CaptionInk ink = caption_check::ReadCaption(f->Handle());
      EXPECT_EQ(ink.titles, 1) << c.title << " " << when;
      EXPECT_GT(ink.inkInside, 20) << c.title << " " << when;
      EXPECT_EQ(ink.inkOutside, 0) << c.title << " " << when << " first at " << ink.firstOutside.x << ","
                                   << ink.firstOutside.y << " box " << ink.box.left << "," << ink.box.top << ","
                                   << ink.box.right << "," << ink.box.bottom;
    };
    check("active");
    driver_.SavePng(f, "forms_caption_" + std::to_string(static_cast<int>(c.style)) + ".png");
    auto *other = NewForm<TForm>(Application);
    other->SetBounds(400, 300, 100, 80);
    other->Show();
    driver_.Pump();
    check("inactive");
    delete other;
    delete f;
    driver_.Pump();
  }
}

}  // namespace

