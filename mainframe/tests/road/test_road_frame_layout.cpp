// The frame's layout with the trading panel, as a trader meets it: the menu bar (with the
// caption) stays across the top and reachable, the tool bar under it, the status bar at the
// bottom and the page keeps what the splitter's limit leaves it, however far the panel's
// splitter is dragged and however small the frame is restored; restored after a maximised
// first start, the frame shows its parts and the order entry; the quick-deal bar of the
// floating panel lies under the tool bar in the skin's background; the hint of a button of
// the panel goes once the panel floats, folds, hides or closes under it, and is drawn once; the trading menu
// item follows the trading button; Esc closes the system messages by their 关闭, while the
// disclaimer closes only by its 确定.
#include <algorithm>
#include <functional>
#include <string>

#include "elib/EToolTip.h"
#include "tradepanel/OrderEntry.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"

namespace {

class RoadFrameLayout : public RoadTradingViews {
 protected:
  // A click of the real mouse at a screen point (it reaches whatever window is there).
  void ClickAt(POINT screen) {
    platform::ForgetLastClick();
    driver.MouseAt(WM_MOUSEMOVE, screen);
    driver.MouseAt(WM_LBUTTONDOWN, screen);
    driver.MouseAt(WM_LBUTTONUP, screen);
    driver.Pump();
  }
  // The middle of the menu bar's maximise-or-restore button, on the screen.
  POINT BarButton() { return MenuBarButtonCentre(frame->menuBar, 1); }
  // The middle of the menu bar's item of that caption, on the screen.
  POINT BarItem(const std::string &caption) {
    TMenuItem *root = frame->MainMenu1->Items();
    int index = -1;
    for (int i = 0, visible = 0; i < root->Count(); ++i) {
      if (!root->Items(i)->Visible) continue;
      if (root->Items(i)->Caption == caption) index = visible;
      ++visible;
    }
    EXPECT_GE(index, 0) << caption;
    const RECT r = frame->menuBar->m_ItemRects.GetItems()[index < 0 ? 0 : index];
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(frame->menuBar->m_hWnd, &p);
    return p;
  }
  // The splitter of the docked panel dragged with the mouse by dy pixels (up when negative).
  void DragSplitter(int dy) {
    TSplitter *splitter = frame->Splitter2;
    const POINT at{splitter->Width() / 2, splitter->Height() / 2};
    driver.MouseDown(splitter, at);
    driver.MouseMove(splitter, POINT{at.x, at.y + dy / 2});
    driver.MouseMove(splitter, POINT{at.x, at.y + dy});
    driver.MouseUp(splitter, POINT{at.x, at.y + dy});
    driver.Pump();
  }
  // What the trader sees of the frame: the menu bar across the top, reachable by the mouse
  // at its items, caption and buttons; the tool bar under it; the page between the tool bar
  // and the panel's splitter, at least the splitter's minimum high; the panel above the
  // status bar, which ends the frame.
  void ExpectLayout(const std::string &when) {
    SCOPED_TRACE(when);
    TPanel *bar = frame->Panel9;
    EXPECT_EQ(bar->Top(), 0);
    EXPECT_EQ(bar->Left(), 0);
    EXPECT_EQ(bar->Width(), frame->ClientWidth());
    RECT barWindow{};
    GetWindowRect(frame->menuBar->m_hWnd, &barWindow);
    for (const POINT p : {BarItem("系统"), BarButton(), POINT{(barWindow.left + barWindow.right) / 2, barWindow.top + 4}})
      EXPECT_EQ(WindowFromPoint(p), frame->menuBar->m_hWnd) << "the menu bar is covered at " << p.x << "," << p.y;
    EXPECT_EQ(frame->ToolBar1->Top(), bar->Height());
    EXPECT_EQ(frame->StatusBar->Top() + frame->StatusBar->Height(), frame->ClientHeight());
    if (frame->Panel7->Visible() && frame->Splitter2->Visible()) {  // docked
      EXPECT_EQ(frame->Panel7->Top() + frame->Panel7->Height(), frame->StatusBar->Top());
      EXPECT_EQ(frame->Splitter2->Top() + frame->Splitter2->Height(), frame->Panel7->Top());
    }
    const RECT page = frame->MDIClientRect();
    EXPECT_GE(page.top, frame->ToolBar1->Top() + frame->ToolBar1->Height());
    EXPECT_EQ(page.bottom, frame->Splitter2->Visible() ? frame->Splitter2->Top() : frame->StatusBar->Top());
    EXPECT_GE(page.bottom - page.top, frame->Splitter2->MinSize());
  }
  // True while the frame's tip shows that text.
  bool TipShows(const std::string &text) {
    return frame->hintTip && IsWindowVisible(frame->hintTip->m_hWnd) && text == frame->hintTip->m_szText;
  }
};

TEST_F(RoadFrameLayout, ATallPanelLeavesTheMenuBarThePageAndTheStatusBarInAFrameRestoredTo640x480) {
  // The frame was last closed restored at 640 x 480.
  ASSERT_TRUE(WriteUserString("Parameter", "WndPos", "0,60,40,640,480"));
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  // A first start shows the trading panel.
  EXPECT_TRUE(panel->PanelVisible());
  if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
  ASSERT_TRUE(panel->PanelVisible());
  ASSERT_TRUE(frame->Splitter2->Visible());
  ASSERT_FALSE(IsZoomed(frame->Handle()));
  ExpectLayout("restored at the start");

  // Maximised by the menu bar's button, the panel's splitter dragged up as far as it goes.
  ClickAt(BarButton());
  ASSERT_TRUE(IsZoomed(frame->Handle()));
  DragSplitter(-frame->ClientHeight());
  const RECT page = frame->MDIClientRect();
  EXPECT_EQ(page.bottom - page.top, frame->Splitter2->MinSize()) << "the splitter stopped short of its limit";
  EXPECT_GT(frame->Panel7->Height(), 400);
  ExpectLayout("the panel grown, maximised");
  Shot(frame, "frame_tall_panel_maximised");

  // Restored by the same button: 640 x 480 again, nothing over the menu bar.
  ClickAt(BarButton());
  ASSERT_FALSE(IsZoomed(frame->Handle()));
  RECT window{};
  GetWindowRect(frame->Handle(), &window);
  EXPECT_EQ(window.right - window.left, 640);
  EXPECT_EQ(window.bottom - window.top, 480);
  ExpectLayout("restored with the tall panel");
  Shot(frame, "frame_tall_panel_640x480");
  // The menu bar takes the mouse: a click on its "系统" opens that menu.
  platform::PopupMenuScript::Clear();
  driver.AnswerPopupMenuNothing();
  ClickAt(BarItem("系统"));
  bool opened = false;
  for (const auto &menu : platform::PopupMenuScript::Shown())
    for (const auto &item : menu.items) opened |= platform::PlainMenuText(item.text) == "修改密码(P)";
  EXPECT_TRUE(opened) << "a click on 系统 opened no menu";

  // Dragged up again and down a little: the status bar stays at the bottom.
  DragSplitter(-200);
  ExpectLayout("dragged up in the small frame");
  DragSplitter(40);
  ExpectLayout("dragged down");
  EXPECT_GE(frame->Panel7->Height(), 0);
}

// A first start (no place saved) comes up maximised; restored by the menu bar's button, by
// a double click on its empty part or by the system command a window manager's restore
// sends, the frame takes a normal place that shows its menu bar, tool bar, page, status
// bar and the trading panel with the order entry, the same place each time.
TEST_F(RoadFrameLayout, RestoredAfterAMaximisedFirstStartTheFrameShowsItsPartsAndTheOrderEntry) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  ASSERT_TRUE(IsZoomed(frame->Handle()));
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // The empty part of the menu bar, between its items and its buttons, on the screen.
  auto barEmpty = [&] {
    EMenuBar *bar = frame->menuBar;
    BITMAP bm{};
    GetObject(bar->m_hBitmaps[EMenuBar::kMinNormal], sizeof bm, &bm);
    POINT p{bar->m_nWidth - 3 * bm.bmWidth - 40, bar->m_nHeight / 2};
    ClientToScreen(bar->m_hWnd, &p);
    return p;
  };
  struct Way {
    const char *name;
    std::function<void()> restore;
  };
  // The system command first, as the window manager's restore sends it: straight after the
  // start, with no restore before it.
  const Way ways[] = {
      {"the system command",
       [&] {
         SendMessage(frame->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
         driver.Pump();
       }},
      {"the menu bar's button", [&] { ClickAt(BarButton()); }},
      {"a double click on the menu bar",
       [&] {
         const POINT p = barEmpty();
         ClickAt(p);
         driver.MouseAt(WM_LBUTTONDOWN, p);
         driver.MouseAt(WM_LBUTTONUP, p);
         driver.Pump();
       }},
  };

  RECT first{};
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    if (!IsZoomed(frame->Handle())) ClickAt(BarButton());
    ASSERT_TRUE(IsZoomed(frame->Handle()));
    way.restore();
    ASSERT_FALSE(IsZoomed(frame->Handle()));
    RECT r{};
    GetWindowRect(frame->Handle(), &r);
    EXPECT_GE(r.right - r.left, 640);
    EXPECT_GE(r.bottom - r.top, 480);
    EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
        << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
    EXPECT_FALSE(EqualRect(&r, &work)) << "restored over the whole work area";
    if (first.right > first.left) EXPECT_TRUE(EqualRect(&r, &first)) << "another place than the first restore";
    first = r;
    ExpectLayout(way.name);
    ASSERT_TRUE(panel->PanelVisible());
    EXPECT_GE(frame->Panel7->Height(), 214);
    // The trading panel inside the frame's client area, and the order entry, the positions
    // and the orders whole inside the panel.
    auto inside = [](HWND h, const RECT &outer) {
      RECT r{};
      GetWindowRect(h, &r);
      return r.right - r.left >= 20 && r.bottom - r.top >= 10 && r.left >= outer.left && r.top >= outer.top &&
             r.right <= outer.right && r.bottom <= outer.bottom;
    };
    RECT client{}, area{};
    GetClientRect(frame->Handle(), &client);
    MapWindowPoints(frame->Handle(), nullptr, reinterpret_cast<POINT *>(&client), 2);
    EXPECT_TRUE(inside(frame->Panel7->Handle(), client));
    GetWindowRect(frame->Panel7->Handle(), &area);
    TOrderEntry *entry = panel->OrderEntry();
    ASSERT_NE(entry, nullptr);
    const EntryLayout shown = entry->Shown();
    TWinControl *buy = entry->Simple() ? static_cast<TWinControl *>(entry->XPButton1032)
                                       : static_cast<TWinControl *>(entry->XPButton32);
    for (TWinControl *c : std::initializer_list<TWinControl *>{shown.contract, shown.price, shown.volume, buy,
                                                              panel->XPListView3, panel->XPListView1}) {
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(IsWindowVisible(c->Handle())) << c->Name();
      EXPECT_TRUE(inside(c->Handle(), area)) << c->Name() << " is cut";
    }
    Shot(frame, "frame_first_start_restored");
  }
}

// The "交易" item of the trading menu is checked exactly while the "交易" button is down,
// whichever way the panel is shown or hidden.
TEST_F(RoadFrameLayout, TheTradingMenuItemIsCheckedWhileTheTradeButtonIsDown) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  TMenuItem *item = frame->MainMenu1->FindPath("交易/交易");
  ASSERT_NE(item, nullptr);
  auto agree = [&](bool down, const char *how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(frame->ToolButton17->Down(), down);
    EXPECT_EQ(panel->PanelVisible(), down);
    EXPECT_EQ(item->Checked, down);
  };
  agree(true, "a first start");
  driver.Click(frame->ToolButton17);
  agree(false, "the button released");
  driver.Click(frame->ToolButton17);
  agree(true, "the button pressed");
  ASSERT_TRUE(ChooseFromMenuBar("交易", "交易"));
  agree(false, "the menu item");
  ASSERT_TRUE(ChooseFromMenuBar("交易", "交易"));
  agree(true, "the menu item again");
  // F12 typed on the board.
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  board->DrawGrid1->SetFocus();
  driver.PressKey("F12");
  driver.Pump();
  agree(false, "F12");
  board->DrawGrid1->SetFocus();
  driver.PressKey("F12");
  driver.Pump();
  agree(true, "F12 again");
}

TEST_F(RoadFrameLayout, TheQuickDealBarOfTheFloatingPanelLiesUnderTheToolBarInTheSkinsBackground) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  driver.Click(panel->SpeedButton3);  // 浮动
  driver.Pump();
  ASSERT_FALSE(panel->Docked());
  TWinControl *bar = panel->PanelQuickDeal;
  ASSERT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Top(), frame->ToolBar1->Top() + frame->ToolBar1->Height()) << "the bar is not under the tool bar";
  EXPECT_EQ(bar->Width(), frame->ClientWidth());
  EXPECT_EQ(frame->MDIClientRect().top, bar->Top() + bar->Height()) << "the page does not start under the bar";
  ExpectLayout("floating with the quick-deal bar");
  // The bar's ground, right of its last control, in the skin's background.
  int right = 0;
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (bar->Controls(i)->Visible()) right = std::max(right, bar->Controls(i)->Left() + bar->Controls(i)->Width());
  ASSERT_LT(right + 4, bar->Width());
  EXPECT_EQ(ColorToRGB(driver.PixelAt(bar, POINT{right + 4, bar->Height() / 2})) & 0xFFFFFF,
            static_cast<COLORREF>(frame->skinBackground) & 0xFFFFFF);
  Shot(frame, "frame_quick_deal_bar");
  // Docked again: the bar goes and the page reaches the tool bar again.
  driver.Click(panel->SpeedButton3);
  driver.Pump();
  EXPECT_TRUE(panel->Docked());
  EXPECT_FALSE(bar->Visible());
  ExpectLayout("docked again");
}

TEST_F(RoadFrameLayout, ThePanelsButtonHintGoesWhenThePanelFoldsFloatsHidesOrCloses) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  // Each button under the mouse shows its hint; its click moves or hides it, and the hint
  // goes with it.
  const struct {
    const char *hint;
    TControl *button;
    bool question;  // the click asks "关闭交易系统？", answered yes
  } cases[] = {
      {"隐藏", panel->XPButton48, false},   // folds the entry panel: the button moves left
      {"显示", panel->XPButton48, false},   // unfolds it: back to the right
      {"浮动", panel->SpeedButton3, false}, // floats the panel
      {"浮动", panel->SpeedButton3, false}, // docks it again
      {"隐藏", panel->SpeedButton2, false}, // hides the panel
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hint);
    if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
    ASSERT_TRUE(c.button->Visible());
    driver.MouseMove(c.button, POINT{c.button->Width() / 2, c.button->Height() / 2});
    driver.Pump();
    ASSERT_TRUE(TipShows(c.hint)) << "no hint " << c.hint;
    driver.Click(c.button);
    driver.Pump();
    EXPECT_FALSE(TipShows(c.hint)) << "the hint stayed";
  }
  // "关闭": the question answered yes closes the session and hides the panel.
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(panel->PanelVisible());
  driver.MouseMove(panel->SpeedButton1, POINT{5, 5});
  driver.Pump();
  ASSERT_TRUE(TipShows("关闭"));
  driver.AnswerNextMessageBox(IDYES);
  driver.Click(panel->SpeedButton1);
  driver.Pump();
  EXPECT_FALSE(panel->PanelVisible());
  EXPECT_FALSE(TipShows("关闭")) << "the hint stayed";
}

// A hint shows once: the frame's tip draws it, and no second hint window of the class
// library draws the same text over it while the pointer rests on the button.
TEST_F(RoadFrameLayout, ThePanelsFloatHintIsDrawnOnce) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  for (TControl *button : {static_cast<TControl *>(panel->SpeedButton3), static_cast<TControl *>(frame->Panel5)}) {
    SCOPED_TRACE(button->Name());
    ASSERT_TRUE(button->Visible());
    if (button->Hint().empty()) continue;
    driver.MouseMove(button, POINT{button->Width() / 2, button->Height() / 2});
    driver.Pump();
    const std::string hint = button->Hint();
    ASSERT_TRUE(TipShows(hint)) << "no hint " << hint;
    // Past the class library's pause before its own hint window.
    driver.Advance(Application->HintPause + 100);
    driver.Pump();
    EXPECT_TRUE(TipShows(hint));
    EXPECT_EQ(Application->HintWindow(), nullptr) << "the hint is drawn a second time";
    Shot(frame, "frame_hint_" + button->Name());
    driver.MouseMove(frame->ToolBar1, POINT{2, 2});
    driver.Pump();
  }
}

// 系统消息 has a 关闭 button, which Esc presses; the disclaimer (免责公告) has only 确定, which
// has no cancel role: Esc leaves it up.
TEST_F(RoadFrameLayout, EscClosesTheSystemMessagesAndLeavesTheDisclaimerToItsButton) {
  ASSERT_TRUE(StartShown());
  const struct {
    const char *item;     // of the 新闻 menu
    const char *caption;  // of the window it opens
    bool escCloses;
    const char *button;   // what closes it otherwise
  } windows[] = {{"系统消息(&S)", "系统消息", true, "关闭"}, {"免责条款(&N)", "免责公告", false, "确定"}};
  for (const auto &w : windows) {
    SCOPED_TRACE(w.caption);
    ASSERT_TRUE(ChooseFromMenuBar("新闻", w.item));
    TCustomForm *shown = VisibleForm(w.caption);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(driver.ActiveForm(), shown);
    driver.PressKey("Esc");
    driver.Pump();
    EXPECT_EQ(VisibleForm(w.caption) == nullptr, w.escCloses);
    if (TCustomForm *still = VisibleForm(w.caption)) {
      driver.Click(driver.FindByCaption(w.button, still));
      driver.Pump();
      EXPECT_EQ(VisibleForm(w.caption), nullptr);
    }
  }
}

}  // namespace
