// More of TForm and TApplication: Run until the main form closes, an MDI child maximised
// in the frame's free client area, the wheel, cursors over controls, OnPaint, OnResize and
// OnDestroy, window states, a window remade after a style change keeps its children.
#include "forms/tests/FocusBox.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

using FormFeatures = FormsTest;

// The close is raised from inside OnShow, so Run can only return if it showed the form itself and
// then went on to dispatch messages.
TEST_F(FormFeatures, RunShowsTheMainFormAndEndsWhenItCloses) {
  auto *f = Application->CreateForm<TForm>();
  EXPECT_EQ(Application->MainForm(), f);
  bool shown = false;
  f->OnShow = [&](TObject *) {
    shown = true;
    // Posted rather than sent: the close waits in the queue until OnShow has returned and the
    // message loop fetches it.
    PostMessage(f->Handle(), WM_CLOSE, 0, 0);
  };
  Application->Run();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Application->Terminated());
  // Closing ended Run but did not free the form, so the test still has to.
  delete f;
}

// The frame has no border, so its client area equals its bounds and the child's size can be worked
// out: 400 less the 30 and 20 pixel panels leaves 350.
TEST_F(FormFeatures, MdiChildIsMaximisedInTheFramesFreeClientArea) {
  auto *frame = NewForm<TForm>(Application);
  frame->SetFormStyle(fsMDIForm);
  frame->SetBorderStyle(bsNone);
  frame->SetBounds(0, 0, 600, 400);
  Application->SetMainForm(frame);
  auto *top = new TPanel(frame);
  top->SetParent(frame);
  top->SetAlign(alTop);
  top->SetHeight(30);
  auto *status = new TPanel(frame);
  status->SetParent(frame);
  status->SetAlign(alBottom);
  status->SetHeight(20);
  frame->Show();
  // The child is never told which frame it belongs to; the parent check below shows that it found
  // the main form set above.
  auto *child = NewForm<TForm>(Application);
  child->SetFormStyle(fsMDIChild);
  child->SetWindowState(wsMaximized);
  child->Show();
  driver_.Pump();
  EXPECT_EQ(frame->MDIChildCount(), 1);
  EXPECT_EQ(frame->MDIChildren(0), child);
  EXPECT_EQ(GetParent(child->Handle()), frame->Handle());
  EXPECT_EQ(child->BoundsRect().top, 30);
  EXPECT_EQ(child->Height(), 400 - 30 - 20);
  EXPECT_EQ(child->Width(), 600);
  frame->SetBounds(0, 0, 700, 500);
  // There is no Pump after SetBounds, so the child must have followed the frame within that call:
  // 700 wide and 500 - 50 = 450 high.
  EXPECT_EQ(child->Width(), 700);
  EXPECT_EQ(child->Height(), 500 - 50);
  delete child;
  EXPECT_EQ(frame->MDIChildCount(), 0);
  // Application outlives this test, so it must not keep a pointer to the frame freed next.
  Application->SetMainForm(nullptr);
  delete frame;
}

TEST_F(FormFeatures, WheelCursorPaintResizeAndDestroyEvents) {
  auto *f = NewForm<TForm>(Application);
  f->SetBounds(100, 100, 300, 200);
  auto *box = new TFocusBox(f);
  box->SetParent(f);
  box->SetCursor(crHandPoint);
  auto *pb = new TPaintBox(f);
  pb->SetParent(f);
  pb->SetBounds(100, 50, 50, 50);
  pb->SetCursor(crCross);
  int wheel = 0, paints = 0, resizes = 0, destroyed = 0;
  box->OnMouseWheel = [&](TObject *, TShiftState, int delta, POINT, bool &handled) {
    wheel += delta;
    handled = true;
  };
  f->OnPaint = [&](TObject *) {
    ++paints;
    f->Canvas()->Brush()->SetColor(clAqua);
    // FillRect leaves out the right and bottom edges, so pixels 250 to 259 by 150 to 159 are
    // filled; the probe at 255,155 falls well inside.
    f->Canvas()->FillRect(RECT{250, 150, 260, 160});
  };
  f->OnResize = [&](TObject *) { ++resizes; };
  f->OnDestroy = [&](TObject *) { ++destroyed; };
  f->Show();
  box->SetFocus();
  driver_.Pump();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(driver_.PixelAt(f, POINT{255, 155}), clAqua);
  driver_.Wheel(box, -120);
  EXPECT_EQ(wheel, -120);
  driver_.MouseMove(box, POINT{5, 5});
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  driver_.MouseMove(pb, POINT{5, 5});
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  // The screen's cursor overrides the one set on the control; it is global, hence the reset to
  // crDefault below.
  Screen->SetCursor(crHourGlass);
  driver_.MouseMove(pb, POINT{6, 6});
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  Screen->SetCursor(crDefault);
  // Showing the form may already have raised OnResize, so only the increase from here is checked.
  const int before = resizes;
  f->SetWidth(320);
  EXPECT_EQ(resizes, before + 1);
  // Moved and sized by the window itself (a page lays out its views so): WM_MOVE comes
  // before WM_SIZE and the size change still reaches OnResize.
  SetWindowPos(f->Handle(), nullptr, f->Left() + 7, f->Top() + 5, 300, f->Height() - 10, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(resizes, before + 2);
  EXPECT_EQ(f->Width(), 300);
  f->SetWindowState(wsMaximized);
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(f->Width(), Screen->WorkAreaWidth());
  f->SetWindowState(wsNormal);
  // Back to the width SetWindowPos gave, not the 320 set before it.
  EXPECT_EQ(f->Width(), 300);
  delete f;
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FormFeatures, ARemadeWindowKeepsItsChildrenTextAndPlace) {
  auto *f = NewForm<TForm>(Application);
  f->SetBounds(50, 60, 300, 200);
  f->SetCaption("设置");
  auto *edit = new TEdit(f);
  edit->SetParent(f);
  edit->SetBounds(10, 20, 100, 21);
  f->Show();
  driver_.Pump();
  edit->SetFocus();
  // Typed into the edit's window rather than set through the object, so the text has to be carried
  // over when that window is replaced.
  driver_.TypeText("文本");
  HWND old = f->Handle();
  f->SetBorderStyle(bsDialog);  // another style: a new window
  EXPECT_NE(f->Handle(), old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(edit->Text(), "文本");
  EXPECT_EQ(f->Caption(), "设置");
  EXPECT_EQ(GetParent(edit->Handle()), f->Handle());
  EXPECT_EQ(f->Left(), 50);
  EXPECT_TRUE(GetWindowLongPtr(f->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  delete f;
}

}  // namespace
