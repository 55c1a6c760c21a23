// The frame's own caption on a desktop: its menu bar restores, maximises, drags and
// minimises the frame, through the window manager where one runs; a task bar's request
// brings a minimised frame back. The frame and its dialogs carry their captions as their
// titles for the window manager. Restored after a maximised first start, by the window
// manager or its own button, the frame shows the trading panel with the order entry, and a
// window manager keeps it no smaller than its least size.
#include <functional>
#include <string>

#include "frame/TradingPanel.h"
#include "mainframe/tests/desktop/DesktopSupport.h"
#include "mainframe/tests/desktop/DesktopWmState.h"
#include "platform/Gbk.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TTradePanel.h"

namespace {

class DesktopFrame : public DesktopTest {
 protected:
  // A point of the frame's menu bar: a window button (0 minimise, 1 maximise or restore)
  // or, with -1, the empty part between the items and the buttons.
  POINT BarPoint(int button) {
    EMenuBar *bar = shown->menuBar;
    BITMAP bm{};
    GetObject(bar->m_hBitmaps[EMenuBar::kMinNormal], sizeof bm, &bm);
    const int b = bm.bmWidth, width = bar->m_nWidth, height = bar->m_nHeight;
    POINT p{button < 0 ? width - 3 * b - 40 : width - (3 - button) * b - 2 + b / 2, height / 2};
    ClientToScreen(bar->m_hWnd, &p);
    return p;
  }
  RECT FrameRect(DesktopUser &user) {
    RECT r{};
    user.Gui([&] { GetWindowRect(shown->Handle(), &r); });
    return r;
  }
};

TEST_P(DesktopFrame, TheMenuBarRestoresMaximisesDragsAndMinimisesTheFrame) {
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(PastTheStartBox(user));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    // A double click on the bar's empty part restores the maximised frame.
    ASSERT_TRUE(user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }));
    const POINT empty = user.Ask<POINT>([&] { return BarPoint(-1); });
    user.Click(empty.x, empty.y);
    user.Click(empty.x, empty.y);
    ASSERT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }))
        << "a double click did not restore the frame";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    // Dragged by the bar: the frame follows the pointer.
    const RECT before = FrameRect(user);
    const POINT grip = user.Ask<POINT>([&] { return BarPoint(-1); });
    user.Drag(grip, POINT{grip.x - 120, grip.y + 70}, 12);
    EXPECT_TRUE(user.Until([&] {
      const RECT now = FrameRect(user);
      return now.left == before.left - 120 && now.top == before.top + 70 &&
             now.right - now.left == before.right - before.left;
    })) << "the drag did not move the frame with the pointer: " << before.left << "," << before.top << " -> "
        << FrameRect(user).left << "," << FrameRect(user).top;
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); })) << "the moved frame is not where it is drawn";
    ShotScreen(user, "frame-restored");
    // Its maximise button: the work area.
    const POINT maximise = user.Ask<POINT>([&] { return BarPoint(1); });
    user.Click(maximise.x, maximise.y);
    EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    // Its minimise button: gone from the screen, and back at a task bar's request. On a
    // bare display, with no task bar to keep it, it stays on the screen and a click brings it
    // back.
    const POINT minimise = user.Ask<POINT>([&] { return BarPoint(0); });
    user.Click(minimise.x, minimise.y);
    EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsIconic(frameWindow) != FALSE; }); }));
    if (!WithWindowManager()) {
      user.Idle(300);
      EXPECT_FALSE(user.Stacking().empty()) << "the minimised frame left the screen, where nothing brings it back";
      const RECT r = FrameRect(user);
      user.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      EXPECT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsIconic(frameWindow) != FALSE; }); }))
          << "a click did not bring the frame back";
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow) && user.XFocus() == screen->XWindowOf(frameWindow); }));
    } else {
      EXPECT_TRUE(user.Until([&] { return user.Stacking().empty(); })) << "a minimised frame still shows";
    }
    if (WithWindowManager()) {
      user.ActivateAsTaskBar(screen->XWindowOf(frameWindow));
      EXPECT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsIconic(frameWindow) != FALSE; }); }))
          << "the task bar did not bring the frame back";
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow) && user.XFocus() == screen->XWindowOf(frameWindow); }));
      // The keys are the frame's again.
      user.Type(account.contracts.front().code);
      EXPECT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; }));
      user.Key("Escape");
    }
  });
}

TEST_P(DesktopFrame, TheFrameAndItsDialogsCarryTheirCaptionsAsTheirTitles) {
  RunDesktop([&](DesktopUser &user) {
    // The title a window manager reads, UTF-8, in both properties.
    auto expectTitle = [&](HWND window, const std::string &caption) {
      const unsigned long xid = screen->XWindowOf(window);
      ASSERT_NE(xid, 0u);
      const std::string utf8 = platform::GbkToUtf8(caption);
      EXPECT_EQ(user.NetWmName(xid), utf8) << "_NET_WM_NAME of " << utf8;
      EXPECT_EQ(user.WmName(xid), utf8) << "WM_NAME of " << utf8;
    };
    HWND box = StartBox(user);
    ASSERT_NE(box, nullptr) << "the start box is hidden or without the keys";
    expectTitle(box, "系统消息");
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    EXPECT_EQ(user.Ask<std::string>([&] { return shown->Caption(); }), "芮勤大师");
    expectTitle(frameWindow, "芮勤大师");
    const char *options = "修改默认属性（仅对新建窗口有效）";
    ToolsItem(user, "选项");
    HWND dialog = nullptr;
    ASSERT_TRUE(user.Until([&] { return (dialog = user.Shown(options).hwnd) != nullptr; }));
    expectTitle(dialog, options);
    user.Idle(300);
    ShotScreen(user, "titles");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown(options).hwnd; }));
  });
}

// The trading panel's splitter dragged up as far as it goes: restored to 640 x 480, and
// with the window manager gone, the frame keeps its menu bar on the screen, where a click
// on 系统 opens its menu.
TEST_P(DesktopFrame, ATallTradingPanelLeavesTheMenuBarOnTheScreenRestoredAndWhenTheWindowManagerQuits) {
  // The frame was last closed restored at 640 x 480, with the trading panel shown.
  ASSERT_TRUE(WriteUserString("Parameter", "WndPos", "0,60,40,640,480"));
  ASSERT_TRUE(WriteUserString("Parameter", "Directbysell", "1"));
  platform::FlushProfileCache();
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(PastTheStartBox(user));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    HWND barWindow = user.Ask<HWND>([&] { return shown->menuBar->m_hWnd; });
    ITradingPanel *panel = user.Ask<ITradingPanel *>([&] { return shown->TradingPanel(); });
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return panel->PanelVisible(); }); }))
        << "the trading panel did not come back at the start";
    // The menu bar is on the screen and its 系统 opens.
    auto menuBarWorks = [&](const std::string &when) {
      SCOPED_TRACE(when);
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(barWindow); })) << "the menu bar is covered";
      const POINT item = user.Ask<POINT>([&] { return MenuBarItem("系统"); });
      user.Click(item.x, item.y);
      EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return PopupShowing("修改密码") != nullptr; }); }))
          << "a click on 系统 opened nothing";
      user.Key("Escape");
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return PopupShowing("修改密码") == nullptr; }); }));
      ShotScreen(user, "frame-tall-panel-" + when);
    };
    // Maximised by the bar's button; the splitter dragged to the top.
    const POINT maximise = user.Ask<POINT>([&] { return BarPoint(1); });
    user.Click(maximise.x, maximise.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    // The pointer goes where the server has the window, which may not yet be where the
    // program has put it.
    ASSERT_TRUE(user.Until([&] {
      const RECT x = user.XPlace(screen->XWindowOf(frameWindow)), r = FrameRect(user);
      return x.left == r.left && x.top == r.top && x.right == r.right && x.bottom == r.bottom;
    })) << "the X window never took the maximised place";
    const int before = user.Ask<int>([&] { return shown->Panel7->Height(); });
    const POINT splitter = user.Ask<POINT>([&] {
      return shown->Splitter2->ClientToScreen(POINT{shown->Splitter2->Width() / 2, shown->Splitter2->Height() / 2});
    });
    user.Drag(splitter, POINT{splitter.x, 5}, 12);
    ASSERT_TRUE(user.Until([&] { return user.Ask<int>([&] { return shown->Panel7->Height(); }) > before + 200; }))
        << "the splitter did not grow the panel";
    menuBarWorks("maximised");
    // Restored by the bar's button.
    const POINT restore = user.Ask<POINT>([&] { return BarPoint(1); });
    user.Click(restore.x, restore.y);
    ASSERT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    EXPECT_TRUE(user.Until([&] {
      const RECT r = FrameRect(user);
      return r.right - r.left == 640 && r.bottom - r.top == 480;
    }));
    menuBarWorks("restored");
    if (!WithWindowManager()) return;
    // Maximised and the panel grown again; then the window manager quits.
    const POINT again = user.Ask<POINT>([&] { return BarPoint(1); });
    user.Click(again.x, again.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    const POINT grip = user.Ask<POINT>([&] {
      return shown->Splitter2->ClientToScreen(POINT{shown->Splitter2->Width() / 2, shown->Splitter2->Height() / 2});
    });
    user.Drag(grip, POINT{grip.x, 5}, 12);
    display.StopWindowManager();
    ASSERT_TRUE(user.Until([&] { return !screen->WindowManagerRunning(); })) << "the program missed the end";
    user.Idle(1000);
    menuBarWorks("without-window-manager");
  });
}

// A first start (no place saved) comes up maximised with the trading panel; logged in to
// trading and restored (by the window manager where one runs, as its keys, title bar or a
// pager restore it; by the menu bar's button on a bare display), the frame takes a normal
// place that holds its menu bar, the page and the trading panel with the order entry, the
// positions and the orders, and the screen shows them there.
TEST_P(DesktopFrame, RestoredAfterAMaximisedFirstStartTheTradingPanelAndTheOrderEntryShow) {
  ASSERT_TRUE(WriteUserString("Parameter", "Directbysell", "1"));
  platform::FlushProfileCache();
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(PastTheStartBox(user));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    const unsigned long xid = screen->XWindowOf(frameWindow);
    ASSERT_TRUE(user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; })) << "a first start is not maximised";
    auto *panel = user.Ask<TTradePanel *>([&] { return dynamic_cast<TTradePanel *>(shown->TradingPanel()); });
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return panel->PanelVisible(); }); }))
        << "a first start showed no trading panel";
    // The trading login, typed.
    ASSERT_NO_FATAL_FAILURE(TypeOver(user, [&] { return panel->XPEdit4; }, account.account));
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return GetFocus() == panel->XPEdit5->Handle(); }); }))
        << "Enter did not move to the password";
    user.Type(account.password);
    user.Key("Return");
    ASSERT_NO_FATAL_FAILURE(ConfirmUntilTradingPage(user, [&] { return panel->PageId(); }, 12));

    // Restored.
    if (WithWindowManager()) {
      AskWindowManagerMaximised(display.Name(), xid, false);
    } else {
      const POINT restore = user.Ask<POINT>([&] { return BarPoint(1); });
      user.Click(restore.x, restore.y);
    }
    ASSERT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }))
        << "the frame stayed maximised";
    const RECT work = user.Ask<RECT>([] {
      RECT r{};
      SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
      return r;
    });
    // The X window where the program has the frame, at a size that holds its parts, inside
    // the work area and smaller than it, and staying there.
    auto text = [](const RECT &r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
             std::to_string(r.bottom - r.top);
    };
    RECT frameRect{};
    EXPECT_TRUE(user.Until([&] {
      frameRect = FrameRect(user);
      const RECT x = user.XPlace(xid);
      return EqualRect(&x, &frameRect) && user.OnScreen(frameWindow);
    })) << "the X window is at " << text(user.XPlace(xid)) << ", the frame at " << text(FrameRect(user));
    user.Idle(500);
    frameRect = FrameRect(user);
    const RECT xPlace = user.XPlace(xid);
    EXPECT_TRUE(EqualRect(&frameRect, &xPlace)) << "the X window went to " << text(xPlace);
    EXPECT_GE(frameRect.right - frameRect.left, 640) << text(frameRect);
    EXPECT_GE(frameRect.bottom - frameRect.top, 480) << text(frameRect);
    EXPECT_TRUE(frameRect.left >= work.left && frameRect.top >= work.top && frameRect.right <= work.right &&
                frameRect.bottom <= work.bottom && !EqualRect(&frameRect, &work))
        << text(frameRect) << " in the work area " << text(work);
    if (WithWindowManager()) {
      EXPECT_FALSE(HasNetWmState(display.Name(), xid, "_NET_WM_STATE_MAXIMIZED_VERT"));
    }
    // The menu bar across the frame, the trading panel at least its minimum high, and the
    // order entry, the positions and the orders drawn on the screen inside the frame.
    const RECT bar = user.Ask<RECT>([&] {
      RECT r{};
      GetWindowRect(shown->menuBar->m_hWnd, &r);
      return r;
    });
    EXPECT_EQ(bar.right - bar.left, user.Ask<int>([&] { return shown->ClientWidth(); })) << "the menu bar is cut";
    EXPECT_TRUE(user.OnScreen(shown->menuBar->m_hWnd)) << "the menu bar is not on the screen";
    EXPECT_TRUE(user.Ask<bool>([&] { return panel->PanelVisible(); }));
    EXPECT_GE(user.Ask<int>([&] { return shown->Panel7->Height(); }), 214);
    EXPECT_GE(user.Ask<int>([&] { return shown->MDIClientRect().bottom - shown->MDIClientRect().top; }), 214)
        << "the page is squeezed";
    struct Part {
      const char *name;
      std::function<TWinControl *()> control;
    };
    const Part parts[] = {
        {"the contract", [&] { return panel->OrderEntry()->Shown().contract; }},
        {"the price", [&] { return panel->OrderEntry()->Shown().price; }},
        {"the volume", [&] { return panel->OrderEntry()->Shown().volume; }},
        {"买入",
         [&]() -> TWinControl * {
           TOrderEntry *entry = panel->OrderEntry();
           return entry->Simple() ? entry->XPButton1032 : entry->XPButton32;
         }},
        {"the positions", [&] { return panel->XPListView3; }},
        {"the orders", [&] { return panel->XPListView1; }},
    };
    for (const Part &part : parts) {
      SCOPED_TRACE(part.name);
      const HWND h = user.Ask<HWND>([&] {
        TWinControl *c = part.control();
        return c && c->HandleAllocated() ? c->Handle() : nullptr;
      });
      ASSERT_NE(h, nullptr);
      RECT r{};
      user.Gui([&] { GetWindowRect(h, &r); });
      EXPECT_TRUE(r.left >= frameRect.left && r.top >= frameRect.top && r.right <= frameRect.right &&
                  r.bottom <= frameRect.bottom && r.right - r.left >= 20 && r.bottom - r.top >= 10)
          << text(r) << " in the frame at " << text(frameRect);
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(h); })) << "not drawn on the screen";
    }
    ShotScreen(user, "frame-first-start-restored");
    if (!WithWindowManager()) return;

    // Maximised and restored by the menu bar's button, the frame has its sizing border: the
    // window manager, asked to size it below its least size, keeps it at that size, where
    // the program has it too.
    for (int click = 0; click < 2; ++click) {
      const POINT button = user.Ask<POINT>([&] { return BarPoint(1); });
      user.Click(button.x, button.y);
      const bool maximised = click == 0;
      ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }) == maximised; }));
    }
    const POINT least = user.Ask<POINT>([&] {
      MINMAXINFO info{};
      SendMessage(frameWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
      return info.ptMinTrackSize;
    });
    ASSERT_GT(least.x, 200);
    ASSERT_GT(least.y, 150);
    AskWindowManagerPlace(display.Name(), xid, 40, 30, 200, 150);
    EXPECT_TRUE(user.Until([&] {
      frameRect = FrameRect(user);
      const RECT x = user.XPlace(xid);
      return frameRect.left == 40 && frameRect.top == 30 && EqualRect(&x, &frameRect);
    })) << "the X window is at " << text(user.XPlace(xid)) << ", the frame at " << text(FrameRect(user));
    user.Idle(300);
    frameRect = FrameRect(user);
    const RECT sized = user.XPlace(xid);
    EXPECT_TRUE(EqualRect(&sized, &frameRect)) << "the X window went to " << text(sized);
    EXPECT_EQ(frameRect.right - frameRect.left, least.x) << text(frameRect);
    EXPECT_EQ(frameRect.bottom - frameRect.top, least.y) << text(frameRect);
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); })) << "the frame is not drawn where it is";
    ShotScreen(user, "frame-least-size");
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopFrame, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
