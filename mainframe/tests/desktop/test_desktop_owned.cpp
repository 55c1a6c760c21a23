// The program's owned windows on a desktop, as Windows has them: only the frame has a
// task-bar entry; a modal dialog goes with the frame when either is minimised and comes
// back on top with the keys when the program is activated, and meanwhile no typed key
// reaches anything; the alert list opened from the fired-alert window has the keys; the
// frame, its button face and the window manager agree on maximised in every order of the
// frame's own buttons and the window manager's commands.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "mainframe/tests/desktop/DesktopWmState.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"

namespace {

constexpr const char *kOwnedOptions = "修改默认属性（仅对新建窗口有效）";

class DesktopOwned : public DesktopTest {
 protected:
  bool Has(HWND hwnd, const char *state) { return HasNetWmState(display.Name(), screen->XWindowOf(hwnd), state); }
  bool Zoomed(DesktopUser &user, HWND hwnd) {
    return user.Ask<bool>([&] { return IsZoomed(hwnd) != FALSE; });
  }
  bool Iconic(DesktopUser &user, HWND hwnd) {
    return user.Ask<bool>([&] { return IsIconic(hwnd) != FALSE; });
  }
  RECT Rect(DesktopUser &user, HWND hwnd) {
    RECT r{};
    user.Gui([&] { GetWindowRect(hwnd, &r); });
    return r;
  }
  static bool Same(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  static std::string Text(const RECT &r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
  }
  // The window is shown, on the screen, the program's active window and the X server's
  // keyboard focus.
  bool HasTheKeys(DesktopUser &user, HWND hwnd) {
    return user.Active() == hwnd && user.XFocus() == screen->XWindowOf(hwnd) && user.OnScreen(hwnd);
  }
  // Who has them instead, for a failure's message.
  std::string KeysAt(DesktopUser &user, HWND hwnd) {
    char text[200];
    std::snprintf(text, sizeof text, "active %p (want %p), X focus %lx (want %lx), on the screen %d, visible %d",
                  static_cast<void *>(user.Active()), static_cast<void *>(hwnd), user.XFocus(), screen->XWindowOf(hwnd),
                  user.OnScreen(hwnd), user.Ask<bool>([&] { return IsWindowVisible(hwnd) != FALSE; }));
    return text;
  }

  // A window button of the frame's menu bar: 0 minimise, 1 maximise or restore, 2 close;
  // its rectangle on the screen.
  SIZE BitmapSize(int which) {
    BITMAP bm{};
    GetObject(shown->menuBar->m_hBitmaps[which], sizeof bm, &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
  }
  RECT BarButton(int button) {
    EMenuBar *bar = shown->menuBar;
    const int which = button == 0 ? EMenuBar::kMinNormal : button == 2 ? EMenuBar::kCloseNormal : EMenuBar::kMaxNormal;
    const SIZE s = BitmapSize(which);
    const int b = BitmapSize(EMenuBar::kMinNormal).cx;
    POINT p{bar->m_nWidth - (3 - button) * b - 2, (bar->m_nHeight - s.cy) / 2};
    ClientToScreen(bar->m_hWnd, &p);
    return RECT{p.x, p.y, p.x + s.cx, p.y + s.cy};
  }
  void ClickBar(DesktopUser &user, int button) {
    const RECT r = user.Ask<RECT>([&] { return BarButton(button); });
    user.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    user.MoveTo(r.left - 200, r.bottom + 200);  // off the bar again
  }

  // The face the frame's maximise-or-restore button shows on the screen: 1 maximise, 2
  // restore, 0 neither (the screen's pixels against the two bitmaps).
  int ButtonFace(DesktopUser &user) {
    platform::Surface maxFace, restoreFace;
    RECT r{};
    user.Gui([&] {
      r = BarButton(1);
      HDC screenDc = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screenDc);
      for (auto [which, out] : {std::pair{EMenuBar::kMaxNormal, &maxFace}, std::pair{EMenuBar::kRestoreNormal, &restoreFace}}) {
        const SIZE s = BitmapSize(which);
        out->Resize(s.cx, s.cy, 0);
        HGDIOBJ old = SelectObject(mem, shown->menuBar->m_hBitmaps[which]);
        for (int y = 0; y < s.cy; ++y)
          for (int x = 0; x < s.cx; ++x) out->pixels[static_cast<size_t>(y) * s.cx + x] = GetPixel(mem, x, y) & 0xFFFFFF;
        SelectObject(mem, old);
      }
      DeleteDC(mem);
      ReleaseDC(nullptr, screenDc);
    });
    platform::Surface screenPixels;
    if (!user.ReadScreen(&screenPixels)) return 0;
    auto matches = [&](const platform::Surface &face) {
      if (face.width != r.right - r.left || face.height != r.bottom - r.top) return false;
      int same = 0;
      for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) {
          const COLORREF c = face.pixels[static_cast<size_t>(y) * face.width + x];
          // GetPixel gives 0x00BBGGRR, the screen 0x00RRGGBB.
          const uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
          same += (screenPixels.Pixel(r.left + x, r.top + y) & 0xFFFFFF) == rgb;
        }
      return same >= face.width * face.height * 97 / 100;
    };
    const bool isMax = matches(maxFace), isRestore = matches(restoreFace);
    return isMax == isRestore ? 0 : isMax ? 1 : 2;
  }
};

TEST_P(DesktopOwned, OnlyTheFrameHasATaskBarAndPagerEntry) {
  RunDesktop([&](DesktopUser &user) {
    auto skips = [&](HWND hwnd) {
      return user.Until([&] { return Has(hwnd, "_NET_WM_STATE_SKIP_TASKBAR") && Has(hwnd, "_NET_WM_STATE_SKIP_PAGER"); }, 5000);
    };
    HWND box = StartBox(user);
    ASSERT_NE(box, nullptr) << "the start box is hidden or without the keys";
    EXPECT_TRUE(skips(box)) << "the start box has a task-bar entry";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    EXPECT_FALSE(Has(frame, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(Has(frame, "_NET_WM_STATE_SKIP_PAGER"));
    // 选项, a modal dialog.
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOwnedOptions).hwnd) != nullptr; }));
    EXPECT_TRUE(skips(options)) << "选项 has a task-bar entry";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, options); }));
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOwnedOptions).hwnd; }));
    // The keyboard wizard, opened by typing.
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); }));
    user.Type(account.contracts.front().code.substr(0, 2));
    HWND wizard = nullptr;
    ASSERT_TRUE(user.Until([&] { return (wizard = user.Shown("智能键盘").hwnd) != nullptr; }));
    EXPECT_TRUE(skips(wizard)) << "the wizard has a task-bar entry";
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("智能键盘").hwnd; }));
    // A message box: the exit question of the frame's close button, answered 否.
    ClickBar(user, 2);
    HWND question = nullptr;
    ASSERT_TRUE(user.Until([&] { return (question = user.Shown("确认").hwnd) != nullptr; }));
    EXPECT_TRUE(skips(question)) << "the message box has a task-bar entry";
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(question); }));
    ShotScreen(user, "owned-question");
    // 取消 to the question about the default page, 否 to the exit question: the frame stays.
    POINT answer = user.Ask<POINT>([&] { return ControlCentre("确认", "取消"); });
    if (answer.x < 0) answer = user.Ask<POINT>([&] { return ControlCentre("确认", "否"); });
    ASSERT_GE(answer.x, 0);
    user.Click(answer.x, answer.y);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("确认").hwnd; }));
    EXPECT_TRUE(user.Ask<bool>([&] { return IsWindowVisible(frame) != FALSE; })) << "the frame closed";
  });
}

// 选项 runs modally; the window manager minimises it (as a task bar's button would) or the
// frame. The program goes off the screen with its dialog; keys typed then reach nothing;
// a task bar's activation of the frame brings the dialog back on top with the keys.
TEST_P(DesktopOwned, AModalDialogGoesWithTheFrameAndComesBackOnTopWithTheKeys) {
  if (!WithWindowManager()) GTEST_SKIP() << "nothing minimises or activates a window on a bare display";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    const int instrument = user.Ask<int>([&] { return ActiveViewInstrument(); });
    const int kind = user.Ask<int>([&] { return ActiveViewKind(); });
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOwnedOptions).hwnd) != nullptr; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, options); }));
    for (const bool dialogFirst : {true, false}) {
      SCOPED_TRACE(dialogFirst ? "the dialog minimised" : "the frame minimised");
      user.IconifyAsTaskBar(screen->XWindowOf(dialogFirst ? options : frame));
      // The window manager may refuse to minimise the dialog alone (it offers no minimise):
      // then it stays with the keys.
      const bool gone = user.Until([&] { return Iconic(user, frame); }, dialogFirst ? 3000 : 20000);
      if (!gone) {
        ASSERT_TRUE(dialogFirst) << "the frame was not minimised";
        EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << "the dialog lost the keys";
        continue;
      }
      EXPECT_TRUE(user.Until([&] { return user.Stacking().empty(); })) << "a window of the program still shows";
      EXPECT_FALSE(user.Ask<bool>([&] { return IsWindowVisible(options) != FALSE; }));
      // Keys typed now reach nothing: no wizard, no other chart, no other view.
      user.Type(account.contracts.back().code);
      user.Key("F5");
      user.Idle(800);
      EXPECT_FALSE(user.Shown("智能键盘").hwnd) << "typed keys opened the wizard";
      EXPECT_EQ(user.Ask<int>([&] { return ActiveViewInstrument(); }), instrument) << "typed keys changed the chart";
      EXPECT_EQ(user.Ask<int>([&] { return ActiveViewKind(); }), kind) << "F5 changed the view";
      // The frame's task-bar button: the program comes back on its dialog.
      user.ActivateAsTaskBar(screen->XWindowOf(frame));
      EXPECT_TRUE(user.Until([&] { return !Iconic(user, frame); })) << "the frame stays minimised";
      EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << "the dialog is not back with the keys: " << KeysAt(user, options);
      EXPECT_TRUE(user.Until([&] { return user.StacksAbove(options, frame); }));
      // Shown again, still without a task-bar entry of its own.
      EXPECT_TRUE(Has(options, "_NET_WM_STATE_SKIP_TASKBAR"));
      EXPECT_TRUE(Has(options, "_NET_WM_STATE_SKIP_PAGER"));
      ShotScreen(user, std::string("owned-back-") + (dialogFirst ? "dialog" : "frame"));
    }
    // The dialog still answers its keys: Esc closes it and the frame has them again.
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOwnedOptions).hwnd; }));
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame); }));
  });
}

// Alt+Tab pressed once in a modal dialog leaves the program for the next program's
// window, and stays there (the disabled frame is not a stop of its own on the way); Alt+Tab
// once more brings the program back on its dialog with the keys.
TEST_P(DesktopOwned, AltTabFromAModalDialogLeavesTheProgramWithOnePress) {
  if (!WithWindowManager()) GTEST_SKIP() << "Alt+Tab goes through a window manager";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    const unsigned long other = user.ShowOtherWindow("Other program", 260, 300, 360, 240);
    ASSERT_NE(other, 0u);
    user.ActivateAsTaskBar(screen->XWindowOf(frame));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOwnedOptions).hwnd) != nullptr; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << KeysAt(user, options);
    EXPECT_TRUE(Has(options, "_NET_WM_STATE_MODAL"));
    auto altTab = [&] {
      user.KeyDown("Alt_L");
      ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetAsyncKeyState(VK_MENU) < 0; }); }));
      user.Key("Tab");
      user.KeyUp("Alt_L");
    };
    altTab();
    EXPECT_TRUE(user.Until([&] { return user.XFocusAny() == other && user.Active() == nullptr; }))
        << "one Alt+Tab did not leave the program: " << KeysAt(user, options);
    user.Idle(800);
    EXPECT_EQ(user.XFocusAny(), other) << "the program took the keys back";
    EXPECT_EQ(user.Active(), nullptr);
    ShotScreen(user, "owned-alt-tab-away");
    // From the other program, Alt+Tab once more: back on the dialog.
    user.Chord("Alt_L", "Tab");
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << "not back on the dialog: " << KeysAt(user, options);
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOwnedOptions).hwnd; }));
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);
  });
}

// 预警系统's 设置 hides it and opens 预警设置: the window in front has the keys (Esc closes
// it), every time.
TEST_P(DesktopOwned, TheAlertListOpenedFromTheFiredAlertsHasTheKeys) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    int failed = 0;
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE("round " + std::to_string(round + 1));
      const POINT button = user.Ask<POINT>([&] { return ToolButtonCentre("ToolButton19"); });
      ASSERT_GE(button.x, 0);
      user.Click(button.x, button.y);
      HWND fired = nullptr;
      ASSERT_TRUE(user.Until([&] { return (fired = user.Shown("预警系统").hwnd) != nullptr && user.OnScreen(fired); }));
      EXPECT_TRUE(Has(fired, "_NET_WM_STATE_SKIP_TASKBAR"));
      const POINT settings = user.Ask<POINT>([&] { return ControlCentre("预警系统", "设置"); });
      ASSERT_GE(settings.x, 0);
      user.Click(settings.x, settings.y);
      HWND list = nullptr;
      ASSERT_TRUE(user.Until([&] { return (list = user.Shown("预警设置").hwnd) != nullptr && !user.Shown("预警系统").hwnd; }));
      const bool keys = user.Until([&] { return HasTheKeys(user, list); }, 5000);
      failed += !keys;
      EXPECT_TRUE(keys) << "预警设置 is without the keys; the active window is " << user.Active() << ", the list "
                        << list;
      if (round == 0) ShotScreen(user, "owned-alert-list");
      // Shown again and again: never a task-bar entry of their own.
      EXPECT_TRUE(Has(list, "_NET_WM_STATE_SKIP_TASKBAR"));
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !user.Shown("预警设置").hwnd; }, 5000)) << "Esc did not close 预警设置";
      if (user.Shown("预警设置").hwnd) {
        const POINT close = user.Ask<POINT>([&] { return ControlCentre("预警设置", "关闭"); });
        if (close.x >= 0) user.Click(close.x, close.y);
        ASSERT_TRUE(user.Until([&] { return !user.Shown("预警设置").hwnd; }));
      }
    }
    EXPECT_EQ(failed, 0);
  });
}

// 预警设置's 报警记录 shows 预警系统 in front of it, where the trader sees it; both stay on
// top of the frame. The window just shown comes to the front each time: 预警系统 made, 预警设置
// shown again over it from the 工具 menu, 预警系统 again while it is still up, and once more
// after it was closed.
TEST_P(DesktopOwned, TheAlertWindowJustShownComesInFront) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    ToolsItem(user, "预警设置");
    HWND list = nullptr;
    ASSERT_TRUE(user.Until([&] { return (list = user.Shown("预警设置").hwnd) != nullptr && user.OnScreen(list); }));
    // 报警记录, a tool button of the list (drawn on its tool bar, without a window).
    auto showFired = [&] {
      const POINT record = user.Ask<POINT>([&] {
        TCustomForm *form = Form("预警设置");
        TControl *button = form ? driver.FindByCaption("报警记录", form) : nullptr;
        return button ? button->ClientToScreen(POINT{button->Width() / 2, button->Height() / 2}) : POINT{-1, -1};
      });
      ASSERT_GE(record.x, 0);
      user.Click(record.x, record.y);
    };
    auto inFront = [&](HWND upper, HWND lower) {
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(upper) && user.StacksAbove(upper, lower); }))
          << "the window just shown is behind";
      EXPECT_TRUE(user.StacksAbove(lower, frameWindow));
      if (WithWindowManager()) {
        EXPECT_TRUE(Has(upper, "_NET_WM_STATE_ABOVE"));
        EXPECT_TRUE(Has(lower, "_NET_WM_STATE_ABOVE"));
      }
    };
    // Made.
    showFired();
    HWND fired = nullptr;
    ASSERT_TRUE(user.Until([&] { return (fired = user.Shown("预警系统").hwnd) != nullptr; }));
    inFront(fired, list);
    ShotScreen(user, "owned-fired-alerts-over-the-list");
    // 预警设置 from the 工具 menu while 预警系统 is up, then 报警记录 on it.
    ToolsItem(user, "预警设置");
    inFront(list, fired);
    showFired();
    inFront(fired, list);
    // Closed, and shown again.
    const POINT close = user.Ask<POINT>([&] { return ControlCentre("预警系统", "关闭"); });
    ASSERT_GE(close.x, 0);
    user.Click(close.x, close.y);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("预警系统").hwnd; }));
    showFired();
    ASSERT_TRUE(user.Until([&] { return user.Shown("预警系统").hwnd != nullptr; }));
    inFront(fired, list);
    user.Gui([&] {
      ShowWindow(fired, SW_HIDE);
      ShowWindow(list, SW_HIDE);
    });
  });
}

// The frame's own button and the window manager's maximise and restore (the _NET_WM_STATE
// request its keys and title bar send) in every order: the frame's state, its button's
// face, its size and the window manager's state agree after each.
TEST_P(DesktopOwned, TheFrameAndTheWindowManagerAgreeOnMaximised) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    const RECT work = user.Ask<RECT>([] {
      RECT r{};
      SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
      return r;
    });
    RECT normal{};
    auto agree = [&](bool maximised, const std::string &step) {
      SCOPED_TRACE(step);
      EXPECT_TRUE(user.Until([&] { return Zoomed(user, frame) == maximised; })) << "the frame's state";
      if (WithWindowManager()) {
        EXPECT_TRUE(user.Until([&] {
          return Has(frame, "_NET_WM_STATE_MAXIMIZED_VERT") == maximised &&
                 Has(frame, "_NET_WM_STATE_MAXIMIZED_HORZ") == maximised;
        })) << "the window manager's state";
      }
      if (maximised) {
        EXPECT_TRUE(user.Until([&] { return Same(Rect(user, frame), work); })) << "at " << Text(Rect(user, frame));
      } else if (normal.right > normal.left) {
        EXPECT_TRUE(user.Until([&] { return Same(Rect(user, frame), normal); }))
            << "at " << Text(Rect(user, frame)) << ", normal " << Text(normal);
      }
      EXPECT_TRUE(user.Until([&] { return Same(user.XPlace(screen->XWindowOf(frame)), Rect(user, frame)); }))
          << "the X window is at " << Text(user.XPlace(screen->XWindowOf(frame)));
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(frame) && ButtonFace(user) == (maximised ? 2 : 1); }))
          << "the button shows face " << ButtonFace(user);
      // Still so a moment later: nothing moves it back.
      user.Idle(400);
      EXPECT_EQ(Zoomed(user, frame), maximised);
      EXPECT_EQ(ButtonFace(user), maximised ? 2 : 1);
      ShotScreen(user, "owned-max-" + step);
    };
    auto windowManager = [&](bool maximise) {
      AskWindowManagerMaximised(display.Name(), screen->XWindowOf(frame), maximise);
    };
    agree(true, "start");
    ClickBar(user, 1);
    ASSERT_TRUE(user.Until([&] { return !Zoomed(user, frame); }));
    normal = Rect(user, frame);
    ASSERT_FALSE(Same(normal, work));
    agree(false, "own-restore");
    if (!WithWindowManager()) {
      ClickBar(user, 1);
      agree(true, "own-maximise");
      return;
    }
    windowManager(true);
    agree(true, "wm-maximise");
    windowManager(false);
    agree(false, "wm-restore");
    ClickBar(user, 1);
    agree(true, "own-maximise");
    windowManager(false);
    agree(false, "own-then-wm-restore");
    windowManager(true);
    agree(true, "wm-maximise-again");
    ClickBar(user, 1);
    agree(false, "wm-then-own-restore");
    ClickBar(user, 1);
    agree(true, "own-maximise-again");
  });
}

// The window manager quits: the program takes the keys back as on a bare display. A box
// shown while none runs is managed by the next one as it is, not minimised, above the
// frame; a click gives it the keys.
TEST_P(DesktopOwned, WhenTheWindowManagerQuitsAndComesBackTheProgramKeepsTheKeys) {
  if (!WithWindowManager()) GTEST_SKIP() << "no window manager to quit";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); }));
    display.StopWindowManager();
    ASSERT_TRUE(user.Until([&] { return !screen->WindowManagerRunning(); })) << "the program missed the end";
    EXPECT_TRUE(user.Until([&] { return user.XFocus() == screen->XWindowOf(frame); }))
        << "the frame did not take the keyboard back: " << KeysAt(user, frame);
    user.Type(account.contracts.front().code.substr(0, 2));
    EXPECT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "typed keys reached nothing";
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("智能键盘").hwnd; }));
    // A box while no window manager runs, then the window manager again.
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOwnedOptions).hwnd) != nullptr; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, options); }));
    std::string why;
    ASSERT_TRUE(display.StartWindowManager(&why, WindowManagerName())) << why;
    ASSERT_TRUE(user.Until([&] { return screen->WindowManagerRunning(); }));
    user.Idle(1000);
    EXPECT_FALSE(Iconic(user, options)) << "the box came back minimised";
    EXPECT_FALSE(Iconic(user, frame)) << "the frame came back minimised";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(options) && user.StacksAbove(options, frame); }))
        << "the box is not on the screen";
    // Whatever the new window manager focuses at its start, a click on the box gives it the
    // keys.
    const RECT r = Rect(user, options);
    user.Click((r.left + r.right) / 2, r.top + 8);
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << "the box is without the keys: " << KeysAt(user, options);
    ShotScreen(user, "owned-wm-back");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOwnedOptions).hwnd; }));
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame); }));
  });
}

// Closed while minimised, the frame writes the place it comes back to: maximised (state 2)
// when it was maximised, else its normal place.
TEST_P(DesktopOwned, ClosedWhileMinimisedTheFrameWritesThePlaceItComesBackTo) {
  for (const bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "minimised from maximised" : "minimised from its normal place");
    RECT normal{};
    RunDesktop([&](DesktopUser &user) {
      PastTheStartBox(user);
      HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
      ASSERT_TRUE(Zoomed(user, frame));
      if (!maximised) {
        ClickBar(user, 1);
        ASSERT_TRUE(user.Until([&] { return !Zoomed(user, frame); }));
        ASSERT_TRUE(user.Until([&] { return user.OnScreen(frame); }));
        normal = Rect(user, frame);
      }
      ClickBar(user, 0);
      ASSERT_TRUE(user.Until([&] { return Iconic(user, frame); }));
      // Off the screen under a window manager; kept on it (below the others) on a bare
      // display, where nothing else could bring it back.
      if (WithWindowManager()) ASSERT_TRUE(user.Until([&] { return user.Stacking().empty(); }));
      // The script ends: the frame is closed as it is.
    });
    char pos[64] = {};
    ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
    if (maximised) {
      EXPECT_EQ(std::string(pos).substr(0, 2), "2,") << pos;
    } else {
      char want[64];
      std::snprintf(want, sizeof want, "0,%d,%d,%d,%d", static_cast<int>(normal.left), static_cast<int>(normal.top),
                    static_cast<int>(normal.right - normal.left), static_cast<int>(normal.bottom - normal.top));
      EXPECT_STREQ(pos, want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopOwned, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
