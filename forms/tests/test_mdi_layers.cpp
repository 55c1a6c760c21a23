// An MDI frame with a tool bar at the top and a docked panel at the bottom, whose page (a
// maximised MDI child it owns) is made while the frame is being shown: the page's window is
// a child of the frame's in the free client area, so the frame's picture holds it and mouse
// clicks on the tool bar's and the panel's buttons reach those buttons — whether or not the
// frame is the application's main form yet.
#include "forms/tests/FormsTestSupport.h"

namespace {

using MdiLayers = FormsTest;

constexpr int kWidth = 500, kHeight = 360, kBar = 30, kDock = 60;

TButton *AddButton(TForm *owner, TWinControl *parent, const char *caption, int *clicks) {
  auto *b = new TButton(owner);
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetBounds(8, 4, 80, 22);
  b->OnClick = [clicks](TObject *) { ++*clicks; };
  return b;
}

TPanel *AddDock(TForm *frame, TAlign align, int height) {
  auto *p = new TPanel(frame);
  p->SetParent(frame);
  p->SetAlign(align);
  p->SetHeight(height);
  return p;
}

TEST_F(MdiLayers, PageLiesInTheFreeAreaAndClicksReachTheBarAndThePanel) {
  for (const bool mainForm : {false, true}) {
    SCOPED_TRACE(mainForm ? "the frame is the main form" : "the frame is not the main form yet");
    auto *frame = NewForm<TForm>(Application);
    frame->SetFormStyle(fsMDIForm);
    frame->SetBorderStyle(bsNone);
    frame->SetBounds(0, 0, kWidth, kHeight);
    frame->SetColor(clBtnFace);
    if (mainForm) Application->SetMainForm(frame);
    int barClicks = 0, dockClicks = 0;
    TButton *barButton = AddButton(frame, AddDock(frame, alTop, kBar), "K线图", &barClicks);
    TButton *dockButton = AddButton(frame, AddDock(frame, alBottom, kDock), "登录", &dockClicks);
    TForm *page = nullptr;
    frame->OnShow = [&](TObject *) {
      page = NewForm<TForm>(frame);
      page->SetBorderStyle(bsNone);
      page->SetFormStyle(fsMDIChild);
      page->SetWindowState(wsMaximized);
      page->SetColor(clNavy);
      page->Show();
    };
    frame->Show();
    driver_.Pump();
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(GetParent(page->Handle()), frame->Handle());
    EXPECT_EQ(frame->MDIChildCount(), 1);
    EXPECT_EQ(page->BoundsRect().top, kBar);
    EXPECT_EQ(page->Height(), kHeight - kBar - kDock);

    driver_.Click(barButton);
    driver_.Click(dockButton);
    EXPECT_EQ(barClicks, 1);
    EXPECT_EQ(dockClicks, 1);

    // The frame's picture: the page's colour in the middle, the bar and the panel around it.
    platform::Surface shot;
    ASSERT_TRUE(platform::ComposeWindow(frame->Handle(), &shot));
    EXPECT_EQ(shot.Pixel(kWidth / 2, kHeight / 2), Rgb(clNavy));
    EXPECT_NE(shot.Pixel(kWidth / 2, kBar / 2), Rgb(clNavy));
    EXPECT_NE(shot.Pixel(kWidth / 2, kHeight - kDock / 2), Rgb(clNavy));
    if (mainForm) driver_.SavePng(frame, "forms_mdi_layers.png");

    delete page;
    if (Application->MainForm() == frame) Application->SetMainForm(nullptr);
    delete frame;
  }
}

}  // namespace
