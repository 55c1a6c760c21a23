// The program's windows on a desktop keep their place and their picture: the frame
// minimised (by the window manager or its own button) and brought back by a task bar comes
// back at its size and place, maximised if it was, painted as a full repaint paints it,
// also with the trading panel open on its event log; the alert windows stay where the
// program put them while they are open, and nothing moves them to and fro.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "platform/Caret.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Paths.h"
#include "sim/MarketFixtures.h"
#include "tradepanel/TTradePanel.h"

namespace {

constexpr int kOrderEntryPage = 12;

// The alert window's place changes while it is watched: its window procedure, subclassed.
std::atomic<int> g_alertPlaceMessages{0};
WNDPROC g_alertProc = nullptr;
LRESULT CALLBACK CountAlertPlaceMessages(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED || m == WM_MOVE || m == WM_SIZE) ++g_alertPlaceMessages;
  return CallWindowProc(g_alertProc, h, m, wp, lp);
}

// The processor time a thread has used, in milliseconds.
double ThreadCpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
constexpr int kEventLogPage = 21;

class DesktopWindows : public DesktopTest {
 protected:
  TTradePanel *Panel() { return shown ? dynamic_cast<TTradePanel *>(shown->TradingPanel()) : nullptr; }

  void PastTheStartBox(DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
  }

  RECT Rect(DesktopUser &user, HWND hwnd) {
    RECT r{};
    user.Gui([&] { GetWindowRect(hwnd, &r); });
    return r;
  }
  static std::string Text(const RECT &r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
  }
  static bool Same(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  bool Zoomed(DesktopUser &user, HWND hwnd) {
    return user.Ask<bool>([&] { return IsZoomed(hwnd) != FALSE; });
  }
  bool Iconic(DesktopUser &user, HWND hwnd) {
    return user.Ask<bool>([&] { return IsIconic(hwnd) != FALSE; });
  }

  // The pixels in which the window's picture (its paints due done) differs from the one a
  // repaint of the whole window and every child paints at once (on the GUI thread, nothing
  // else running between), the caret left out (its blink may turn between the two).
  int DifferFromFullRepaint(DesktopUser &user, HWND hwnd, const std::string &shot) {
    int differ = -1;
    platform::Surface before, after;
    user.Gui([&] {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      if (!platform::ComposeWindow(hwnd, &before)) return;
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
      if (!platform::ComposeWindow(hwnd, &after) || after.width != before.width || after.height != before.height)
        return;
      RECT window{}, caret{};
      GetWindowRect(hwnd, &window);
      platform::CaretState c;
      if (platform::GetCaretState(&c) && c.shown)
        caret = RECT{c.screenRect.left - window.left, c.screenRect.top - window.top, c.screenRect.right - window.left,
                     c.screenRect.bottom - window.top};
      differ = 0;
      for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
          if (x >= caret.left && x < caret.right && y >= caret.top && y < caret.bottom) continue;
          differ += (before.Pixel(x, y) & 0xFFFFFF) != (after.Pixel(x, y) & 0xFFFFFF);
        }
    });
    if (differ != 0 && !shot.empty()) {
      platform::SaveSurfacePng(before, (RoadScreenshotFolder() + "/../desktop/" + shot + "-before-repaint.png").c_str());
      platform::SaveSurfacePng(after, (RoadScreenshotFolder() + "/../desktop/" + shot + "-repainted.png").c_str());
    }
    return differ;
  }

  // The frame is back: not minimised, where it was and as large, on the screen (the X
  // server's place too), with the keys, and its picture a full repaint's.
  void ExpectBack(DesktopUser &user, HWND frame, const RECT &was, bool maximised, const std::string &shot) {
    EXPECT_TRUE(user.Until([&] { return !Iconic(user, frame); })) << "still minimised";
    EXPECT_TRUE(user.Until([&] { return Same(Rect(user, frame), was); }))
        << "back at " << Text(Rect(user, frame)) << ", was " << Text(was);
    EXPECT_EQ(Zoomed(user, frame), maximised);
    EXPECT_TRUE(user.Until([&] { return Same(user.XPlace(screen->XWindowOf(frame)), was); }))
        << "the X window is at " << Text(user.XPlace(screen->XWindowOf(frame)));
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frame); })) << "the screen does not show the frame's picture";
    ShotScreen(user, shot);
    EXPECT_EQ(DifferFromFullRepaint(user, frame, shot + "-" + DeskName({GetParam(), 0})), 0)
        << "the frame's picture is not what a full repaint paints";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frame); }));
  }

  // A window manager that is slow to answer: stopped from Stop() until the end of the scope
  // (nothing on a bare display).
  class BusyWindowManager {
   public:
    explicit BusyWindowManager(pid_t pid) : pid_(pid) {}
    ~BusyWindowManager() {
      if (stopped_) kill(pid_, SIGCONT);
    }
    void Stop() { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }

   private:
    pid_t pid_;
    bool stopped_ = false;
  };

  // The middle of a window button of the frame's menu bar: 0 minimise, 1 maximise or restore.
  POINT BarPoint(int button) {
    EMenuBar *bar = shown->menuBar;
    BITMAP bm{};
    GetObject(bar->m_hBitmaps[EMenuBar::kMinNormal], sizeof bm, &bm);
    const int b = bm.bmWidth, width = bar->m_nWidth, height = bar->m_nHeight;
    POINT p{width - (3 - button) * b - 2 + b / 2, height / 2};
    ClientToScreen(bar->m_hWnd, &p);
    return p;
  }
  void ClickBar(DesktopUser &user, int button) {
    const POINT p = user.Ask<POINT>([&] { return BarPoint(button); });
    user.Click(p.x, p.y);
  }
  // Minimised by the window manager (as a task bar asks it) or by the frame's own button.
  void Minimise(DesktopUser &user, HWND frame, bool byWindowManager) {
    if (byWindowManager)
      user.IconifyAsTaskBar(screen->XWindowOf(frame));
    else
      ClickBar(user, 0);
    ASSERT_TRUE(user.Until([&] { return Iconic(user, frame); })) << "not minimised";
    if (WithWindowManager()) {
      ASSERT_TRUE(user.Until([&] { return user.Stacking().empty(); })) << "a minimised frame still shows";
    } else {
      // No task bar keeps it: it stays on the screen, where a click brings it back.
      user.Idle(300);
      ASSERT_FALSE(user.Stacking().empty()) << "the minimised frame left the screen, where nothing brings it back";
    }
  }
};

TEST_P(DesktopWindows, TheFrameComesBackFromATaskBarAtItsSizeAndPlacePainted) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    ASSERT_TRUE(Zoomed(user, frame));
    const RECT maximised = Rect(user, frame);
    ExpectBack(user, frame, maximised, true, "windows-maximised");
    // Its own buttons: restored and maximised again by the one between minimise and close.
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return !Zoomed(user, frame); })) << "the button did not restore the frame";
    const RECT normal = Rect(user, frame);
    ExpectBack(user, frame, normal, false, "windows-restored");
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return Zoomed(user, frame); }));
    ExpectBack(user, frame, maximised, true, "windows-maximised-again");
    if (!WithWindowManager()) {
      // On a bare display the minimised frame stays on the screen: a click on it brings it
      // back.
      Minimise(user, frame, false);
      user.Click((maximised.left + maximised.right) / 2, (maximised.top + maximised.bottom) / 2);
      ExpectBack(user, frame, maximised, true, "windows-back-click");
      EXPECT_TRUE(user.Until([&] { return user.XFocus() == screen->XWindowOf(frame); })) << "no keys";
      return;
    }
    for (const bool byWindowManager : {true, false}) {
      SCOPED_TRACE(byWindowManager ? "minimised by the window manager" : "minimised by its button");
      Minimise(user, frame, byWindowManager);
      user.ActivateAsTaskBar(screen->XWindowOf(frame));
      ExpectBack(user, frame, maximised, true, byWindowManager ? "windows-back-wm" : "windows-back-button");
      EXPECT_TRUE(user.Until([&] { return user.XFocus() == screen->XWindowOf(frame); })) << "no keys";
    }
    // Restored (not maximised), it comes back restored.
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return !Zoomed(user, frame); }));
    ASSERT_TRUE(user.Until([&] { return Same(Rect(user, frame), normal); }));
    Minimise(user, frame, true);
    user.ActivateAsTaskBar(screen->XWindowOf(frame));
    ExpectBack(user, frame, normal, false, "windows-back-restored");
  });
}

TEST_P(DesktopWindows, WithTheTradingPanelOnItsEventLogTheFrameComesBackWithItsBarAndTheLog) {
  // The day's event log from the sessions before: longer than its page, which shows its end.
  {
    const char *appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    const std::string folder = platform::ResolvePath(std::string(appData) + "\\norv\\" + account.account + "\\tradelog");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string earlier;
    for (int i = 0; i < 40; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "<2024-05-07 09:%02d:%02d.000> 早前的第%d条记录。\r\n", i / 2, i % 2 * 30, i + 1);
      earlier += line;
    }
    ASSERT_TRUE(sim::WriteBytes(folder + "/20240507traderec.txt", earlier.data(), earlier.size()));
  }
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    // Logged in to trading; the event log page by its navigation entry.
    user.Key("F12");
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return Panel() && Panel()->PanelVisible(); }); }));
    ASSERT_TRUE(user.Until([&] {
      return user.Ask<bool>([&] {
        return Panel()->XPEdit4->HandleAllocated() && GetFocus() == Panel()->XPEdit4->Handle();
      });
    }));
    user.Type(account.account);
    user.Key("Tab");
    user.Type(account.password);
    user.Key("Return");
    int page = -1;
    for (int step = 0; step < 8 && page != kOrderEntryPage; ++step) {
      ASSERT_TRUE(user.Until([&] {
        page = user.Ask<int>([&] { return Panel()->PageId(); });
        return page == kOrderEntryPage || page == 1 || page == 2 || page == 7 || page == 8 || page == 9;
      })) << "the login went nowhere, page " << page;
      if (page == kOrderEntryPage) break;
      const int confirming = page;
      user.Key("Return");
      ASSERT_TRUE(user.Until([&] { return user.Ask<int>([&] { return Panel()->PageId(); }) != confirming; }));
    }
    ASSERT_EQ(page, kOrderEntryPage);
    const POINT entry = user.Ask<POINT>([&] {
      TTreeNode *node = Panel()->XPTreeView1->Items()->Item(6);
      const RECT r = node->DisplayRect(true);
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(Panel()->XPTreeView1->Handle(), &p);
      return p;
    });
    user.Click(entry.x, entry.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<int>([&] { return Panel()->PageId(); }) == kEventLogPage; }));
    // The log's page shows its newest entries, a page of them.
    auto logShown = [&] {
      return user.Ask<bool>([&] {
        TXPMemo *memo = Panel()->XPMemo2;
        if (!memo->HandleAllocated() || !IsWindowVisible(memo->Handle())) return false;
        int lines = 0;
        bool newest = false;
        for (const platform::DrawnText &t : platform::DrawnTexts(memo->Handle())) {
          lines += t.text.find("> ") != std::string::npos;
          newest |= t.text.find("止损止盈和条件单已启用") != std::string::npos;
        }
        return newest && lines >= 6;
      });
    };
    ASSERT_TRUE(user.Until(logShown)) << "the event log shows nothing";
    const RECT maximised = Rect(user, frame);
    ExpectBack(user, frame, maximised, true, "windows-log");
    HWND bar = user.Ask<HWND>([&] { return shown->menuBar->m_hWnd; });
    auto barShown = [&] {
      return user.Ask<bool>([&] {
        RECT b{}, f{};
        GetWindowRect(bar, &b);
        GetWindowRect(frame, &f);
        // As wide as the frame, its window buttons at the right end in view.
        return IsWindowVisible(bar) && b.top >= f.top && b.bottom <= f.bottom && b.bottom - b.top > 10 &&
               b.left - f.left <= 4 && f.right - b.right <= 4;
      });
    };
    EXPECT_TRUE(barShown());
    if (WithWindowManager()) {
      for (const bool byWindowManager : {true, false}) {
        SCOPED_TRACE(byWindowManager ? "minimised by the window manager" : "minimised by its button");
        Minimise(user, frame, byWindowManager);
        user.ActivateAsTaskBar(screen->XWindowOf(frame));
        ExpectBack(user, frame, maximised, true, byWindowManager ? "windows-log-back-wm" : "windows-log-back-button");
        EXPECT_TRUE(barShown()) << "no menu bar";
        EXPECT_TRUE(logShown()) << "the event log shows nothing";
      }
    }
    // Restored and maximised by its own buttons, the log is painted each time.
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return !Zoomed(user, frame); }));
    ExpectBack(user, frame, Rect(user, frame), false, "windows-log-restored");
    EXPECT_TRUE(barShown()) << "no menu bar";
    EXPECT_TRUE(logShown()) << "the event log shows nothing";
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return Zoomed(user, frame); }));
    ExpectBack(user, frame, maximised, true, "windows-log-maximised");
    EXPECT_TRUE(logShown()) << "the event log shows nothing";
  });
}

// The window manager answers late (a busy desktop): the program has placed the window and
// shown it before the window manager hears of it, and then reads its answers to the
// creation's moves and the placement at once. The program rests meanwhile: no place message
// reaches the window and its loop does no more than with no alert window open.
TEST_P(DesktopWindows, TheAlertWindowsStayWhereTheyAreAndTheProgramRests) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    struct Opening {
      const char *caption;
      bool byToolButton;  // else the 工具 menu
    };
    std::vector<double> restingCpuMs;
    for (const Opening &o : {Opening{"预警系统", true}, Opening{"预警设置", false}}) {
      SCOPED_TRACE(o.caption);
      {
        // The window manager stops until the program has shown the window.
        BusyWindowManager busy(display.WindowManagerPid());
        if (o.byToolButton) {
          const POINT button = user.Ask<POINT>([&] { return ToolButtonCentre("ToolButton19"); });
          ASSERT_GE(button.x, 0);
          user.MoveTo(button.x, button.y);
          user.Press();
          // The program has the press (a window manager that takes presses first has let it
          // through): the release comes to it with the window manager stopped.
          ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetCapture() != nullptr; }); }));
          busy.Stop();
          user.Release();
        } else {
          const POINT tools = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
          user.Click(tools.x, tools.y);
          POINT at{-1, -1};
          ASSERT_TRUE(user.Until([&] { return (at = user.Ask<POINT>([&] { return PopupItemCentre("预警设置"); })).x >= 0; }));
          user.MoveTo(at.x, at.y);
          busy.Stop();
          user.Click(at.x, at.y);
        }
        ASSERT_TRUE(user.Until([&] { return user.Shown(o.caption).hwnd != nullptr; }));
      }
      HWND window = user.Shown(o.caption).hwnd;
      ASSERT_TRUE(user.Until([&] { return user.OnScreen(window); })) << "not on the screen";
      const RECT placed = Rect(user, window);
      // The program at rest meanwhile: the GUI thread's processor time beside the same time
      // with the alert window closed, and no place message to the window.
      clockid_t gui{};
      user.Gui([&] {
        pthread_getcpuclockid(pthread_self(), &gui);
        g_alertPlaceMessages = 0;
        g_alertProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountAlertPlaceMessages)));
      });
      const double cpuBefore = ThreadCpuMs(gui);
      const DesktopUser::ConfigureWatch watch = user.WatchConfigure(screen->XWindowOf(window), 3000);
      const double cpuWatched = ThreadCpuMs(gui) - cpuBefore;
      user.Gui([&] { SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_alertProc)); });
      EXPECT_EQ(g_alertPlaceMessages.load(), 0) << "the program moved the window while it was watched";
      restingCpuMs.push_back(cpuWatched);
      EXPECT_TRUE(Same(Rect(user, window), placed)) << "moved to " << Text(Rect(user, window)) << " from " << Text(placed);
      ASSERT_FALSE(watch.places.empty());
      EXPECT_EQ(watch.places.size(), 1u) << "the window moved while it was watched";
      for (const RECT &r : watch.places) EXPECT_TRUE(Same(r, placed)) << "seen at " << Text(r) << ", placed at " << Text(placed);
      EXPECT_LE(watch.notifies, 2) << "the window and its frame were configured again and again";
      const SIZE screenSize = user.Ask<SIZE>([] { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; });
      EXPECT_LE(std::abs((placed.left + placed.right) - screenSize.cx), 2) << "not in the middle: " << Text(placed);
      EXPECT_LE(std::abs((placed.top + placed.bottom) - screenSize.cy), 2) << "not in the middle: " << Text(placed);
      EXPECT_TRUE(user.OnScreen(window));
      ShotScreen(user, std::string("alerts-") + (o.byToolButton ? "fired" : "settings"));
      if (o.byToolButton) {
        const POINT close = user.Ask<POINT>([&] { return ControlCentre(o.caption, "关闭"); });
        user.Click(close.x, close.y);
      } else {
        user.Key("Escape");
      }
      ASSERT_TRUE(user.Until([&] { return !user.Shown(o.caption).hwnd; }));
    }
    // The same time with no alert window open: the program does no more with one open than
    // without (a window moved to and fro keeps the loop busy).
    clockid_t gui{};
    user.Gui([&] { pthread_getcpuclockid(pthread_self(), &gui); });
    user.Idle(500);
    const double before = ThreadCpuMs(gui);
    user.Idle(3000);
    const double without = ThreadCpuMs(gui) - before;
    for (double with : restingCpuMs) {
      std::printf("GUI thread over 3 s: %.0f ms with an alert window, %.0f ms without\n", with, without);
      EXPECT_LT(with, without * 2 + 300) << "the program is busier with the alert window open";
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopWindows, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace

