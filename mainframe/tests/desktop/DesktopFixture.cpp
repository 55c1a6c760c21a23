// The desktop fixture (DesktopSupport.h): the program's run and what the GUI thread is
// asked (no Xlib here: its names meet the class library's).
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "forms/TScreen.h"
#include "mainframe/tests/desktop/DesktopSupport.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"

namespace {

// Runs the whole program on a virtual X display and answers what it shows. SetUp brings up the
// display, the window manager, the X11 backend, the base fixture and the probe window, in that
// order, and TearDown takes them down again. RunDesktop keeps the program's loop on the GUI thread
// while the script plays the user on a second thread and a third moves the test clock. Helpers
// that take a DesktopUser run on the script's thread; those that look into forms, menus and views
// belong inside user.Ask. InkOf and FindInk look for a text in the screen's pixels.
std::string DesktopShotFolder() {
  const std::string road = RoadScreenshotFolder();
  // The folder stands beside the road's own: a/road gives a/desktop.
  const std::string folder = road.substr(0, road.rfind('/')) + "/desktop";
  // On later calls mkdir fails because the folder is there already, so its result is not looked
  // at.
  mkdir(folder.c_str(), 0755);
  return folder;
}

}  // namespace

// A skip or a failed ASSERT leaves at once, with the members behind it still null; TearDown relies
// on that to know how far the setup came.
void DesktopTest::SetUp() {
  std::string why;
  if (!display.Start(&why)) GTEST_SKIP() << why;
  if (WithWindowManager()) {
    ASSERT_TRUE(display.StartWindowManager(&why, WindowManagerName())) << why;
    ASSERT_TRUE(WaitForDesktopWindowManager(display.Name(), 20000))
        << WindowManagerName() << " did not announce itself on " << display.Name();
  }
  std::unique_ptr<platform::X11Screen> x11 = platform::X11Screen::Open(display.Name().c_str(), &why);
  ASSERT_TRUE(x11) << why;
  // The plain pointer is taken before ownership moves to the platform in the next step; it is good
  // until TearDown sets the backend to null.
  screen = x11.get();
  platform::SetScreenBackend(std::move(x11));
  platform::ResetInputState();
  RoadTradingTest::SetUp();
  // An ASSERT that fails in the base's SetUp leaves only that function, so the failure has to be
  // asked for here.
  if (HasFatalFailure()) return;
  // The trader closed the terminal last with the trading panel hidden: at the start the keys
  // are the views'. (A first start shows the panel on its login page, which takes the keys;
  // a test that starts with the panel writes so itself.)
  ASSERT_TRUE(WriteUserString("Parameter", "Directbysell", "0"));
  platform::FlushProfileCache();
  // As the demo starts it: the login dialog connects at once.
  platform::SetCommandLine("norvon -auto");
  // A window's messages are handled on the thread that created it. Made here, on the thread that
  // later runs the program's loop, the probe is what lets DesktopUser::Gui run work on that
  // thread.
  probe = MakeDesktopProbe();
  ASSERT_NE(probe, nullptr);
}

std::string DesktopTest::WindowManagerName() const {
  switch (GetParam()) {
    case Desk::kOpenbox: return "openbox";
    case Desk::kIcewm: return "icewm";
    default: return {};
  }
}

// gtest calls this after a skipped or failed SetUp too, so each step asks whether its part exists.
// A set screen means that the backend was installed and the base's SetUp was entered.
void DesktopTest::TearDown() {
  if (probe) DestroyWindow(probe);
  probe = nullptr;
  if (screen) {
    RoadTradingTest::TearDown();
    // Messages left by the base's teardown are handled while there is still a screen backend; the
    // display stops last, after its client is gone.
    platform::PumpUntilIdle();
    platform::SetScreenBackend(nullptr);
    screen = nullptr;
  }
  display.Stop();
}

// A screen that cannot be read saves nothing and fails no test. The name "login" on the openbox
// desk gives login-Openbox.png.
void DesktopTest::ShotScreen(DesktopUser &user, const std::string &name) {
  platform::Surface shot;
  if (!user.ReadScreen(&shot)) return;
  const std::string file = DesktopShotFolder() + "/" + name + "-" + DeskName({GetParam(), 0}) + ".png";
  platform::SaveSurfacePng(shot, file.c_str());
}

// The edit comes as a function, not a pointer, so that it is looked up anew on the GUI thread at
// each question. A failed ASSERT leaves only this function; a caller that must stop as well wraps
// the call in ASSERT_NO_FATAL_FAILURE.
void DesktopTest::TypeOver(DesktopUser &user, const std::function<TCustomEdit *()> &edit, const std::string &text) {
  const POINT centre = user.Ask<POINT>([&] {
    RECT r{};
    TCustomEdit *e = edit();
    if (!e || !e->HandleAllocated() || !GetWindowRect(e->Handle(), &r)) return POINT{-1, -1};
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  });
  ASSERT_GE(centre.x, 0) << "the edit is not on the screen";
  user.Click(centre.x, centre.y);
  // Until polls on the user's thread and Ask goes over to the GUI thread for each try. Without
  // this wait the keys below could reach the control that had the focus before the click.
  ASSERT_TRUE(user.Until([&] {
    return user.Ask<bool>([&] { return edit()->HandleAllocated() && GetFocus() == edit()->Handle(); });
  })) << "the click gave the edit no keys; " << Describe(user);
  user.Key("Home");
  user.Chord("Shift_L", "End");
  user.Type(text);
  ASSERT_TRUE(user.Until([&] { return user.Ask<std::string>([&] { return edit()->Text(); }) == text; }))
      << "typed " << text << " gave \"" << platform::GbkToUtf8(user.Ask<std::string>([&] { return edit()->Text(); }))
      << "\"; " << Describe(user);
}

std::string DesktopTest::Describe(DesktopUser &user) {
  std::string out = "shown:";
  for (const ShownWindow &w : user.Windows()) out += " [" + platform::GbkToUtf8(w.caption) + "]";
  out += user.Ask<std::string>([] {
    auto caption = [](HWND h) {
      char text[256] = "";
      if (h) GetWindowText(h, text, sizeof text);
      return platform::GbkToUtf8(text);
    };
    std::string keys = " active: [" + caption(GetActiveWindow()) + "] keys: ";
    // A focused window that belongs to no TWinControl is told apart from no focus at all.
    const TWinControl *c = FindControl(GetFocus());
    keys += c ? c->Name() : (GetFocus() ? "an unnamed window" : "none");
    return keys;
  });
  return out;
}

void DesktopTest::RunDesktop(const std::function<void(DesktopUser &)> &script) {
  RunProgram([&](TMFrame &f) {
    shown = &f;
    // Written by the user's thread and read by the other two; it ends both of their loops.
    std::atomic<bool> done{false};
    // The test clock flows with real time while the user works.
    std::thread clock([&] {
      uint64_t last = DesktopNowMs();
      while (!done) {
        usleep(10000);
        const uint64_t now = DesktopNowMs();
        // The step is the time that really passed, not a fixed 10 ms: a sleep that took 13 ms
        // moves the test clock by 13, so the two clocks do not drift apart.
        platform::AdvanceTestClock(now - last);
        last = now;
      }
    });
    std::thread user([&] {
      {
        // The inner block ends the user, and with it its X connection and extra windows, before
        // done is set, while the GUI thread still handles messages.
        DesktopUser u(display.Name(), probe, screen);
        script(u);
        // Whatever modal box the script left up is cancelled, so that the loop comes back.
        for (int i = 0; i < 20; ++i) {
          // Cancelling one box may uncover or open another, so each turn looks again after 100 ms
          // for the loops to unwind. Twenty turns, about two seconds, are the limit.
          bool any = false;
          u.Gui([&] {
            for (int f = 0; f < Screen->FormCount(); ++f)
              if (TCustomForm *form = Screen->Forms(f); form && form->Modal()) {
                form->SetModalResult(mrCancel);
                any = true;
              }
          });
          if (!any) break;
          u.Idle(100);
        }
      }
      done = true;
      // HandleMessage may be asleep waiting for a message, and setting done does not wake it; this
      // empty message does. It has to come after done, or the loop could take it, find done still
      // false and sleep again.
      PostMessage(probe, WM_NULL, 0, 0);
    });
    while (!done) Application->HandleMessage();
    // Both threads use locals of this lambda by reference, so they are joined before it returns; a
    // std::thread destroyed while joinable ends the process.
    user.join();
    clock.join();
    platform::PumpUntilIdle();
    shown = nullptr;
  });
}

int DesktopTest::ActiveViewKind() {
  IPageHost *host = shown ? shown->PageHost() : nullptr;
  IView *view = host ? host->ActiveView() : nullptr;
  return view ? view->Kind() : 0;
}

HWND DesktopTest::ActiveViewWindow() {
  IPageHost *host = shown ? shown->PageHost() : nullptr;
  IView *view = host ? host->ActiveView() : nullptr;
  return view ? view->Window() : nullptr;
}

// The answer is -1 when there is no frame, page host or active view.
int DesktopTest::ActiveViewInstrument() {
  IPageHost *host = shown ? shown->PageHost() : nullptr;
  IView *view = host ? host->ActiveView() : nullptr;
  return view ? static_cast<int>(view->Instrument().index) : -1;
}

TCustomForm *DesktopTest::Form(const std::string &caption) {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm *form = Screen->Forms(i);
    if (form && form->Visible() && form->Caption() == caption) return form;
  }
  return nullptr;
}

POINT DesktopTest::MenuBarItem(const std::string &caption) {
  EMenuBar *bar = shown ? shown->menuBar : nullptr;
  if (!bar || !bar->m_hWnd) return POINT{-1, -1};
  TMenuItem *root = shown->MainMenu1->Items();
  for (int i = 0, visible = 0; i < root->Count(); ++i) {
    TMenuItem *item = root->Items(i);
    if (!item->Visible) continue;
    // The bar's rectangles are counted over visible items only: with A, a hidden B and C, item C
    // has index 2 in the menu but rectangle 1. The size test covers a bar with fewer rectangles
    // than items.
    if (item->Caption == caption && visible < bar->m_ItemRects.GetSize()) {
      const RECT r = bar->m_ItemRects.GetItems()[visible];
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(bar->m_hWnd, &p);
      return p;
    }
    ++visible;
  }
  return POINT{-1, -1};
}

HWND DesktopTest::PopupShowing(const std::string &text) {
  // The callback captures nothing and gets a single LPARAM, so this struct carries the text in and
  // the window out.
  struct Search {
    const std::string *text;
    HWND found;
  } search{&text, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto *s = reinterpret_cast<Search *>(lp);
        // The no-activate style is what tells a menu from the program's ordinary windows here.
        if (!IsWindowVisible(h) || !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) return TRUE;
        for (const platform::DrawnText &t : platform::DrawnTexts(h))
          if (t.text.compare(0, s->text->size(), *s->text) == 0) {
            s->found = h;
            return FALSE;
          }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

POINT DesktopTest::ControlCentre(const std::string &formCaption, const std::string &controlCaption) {
  TCustomForm *form = Form(formCaption);
  TControl *control = form ? driver.FindByCaption(controlCaption, form) : nullptr;
  auto *win = dynamic_cast<TWinControl *>(control);
  // A control without a window of its own gives {-1, -1}, just like a missing form or caption.
  if (!win || !win->HandleAllocated()) return POINT{-1, -1};
  RECT r;
  GetWindowRect(win->Handle(), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT DesktopTest::PopupItemCentre(const std::string &text) {
  HWND popup = PopupShowing(text);
  if (!popup) return POINT{-1, -1};
  for (const platform::DrawnText &t : platform::DrawnTexts(popup))
    if (t.text.compare(0, text.size(), text) == 0) {
      // This is the middle of the drawn text, not of the item's whole row; the rectangle is in the
      // pop-up's client coordinates, hence the conversion.
      POINT p{(t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2};
      ClientToScreen(popup, &p);
      return p;
    }
  return POINT{-1, -1};
}

// Uses shown without a test, so it may be called only while RunDesktop runs a script.
POINT DesktopTest::ToolButtonCentre(const char *name) {
  auto *b = dynamic_cast<TControl *>(shown->FindComponent(name));
  if (!b || !b->Visible() || !shown->ToolBar1->HandleAllocated()) return POINT{-1, -1};
  // The button's place is relative to the tool bar, whose handle converts it: Left 40 and Width 24
  // give x 52 in the bar.
  POINT p{b->Left() + b->Width() / 2, b->Top() + b->Height() / 2};
  ClientToScreen(shown->ToolBar1->Handle(), &p);
  return p;
}

void DesktopTest::ToolsItem(DesktopUser &user, const std::string &item) {
  const POINT tools = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
  user.Click(tools.x, tools.y);
  POINT at{-1, -1};
  ASSERT_TRUE(user.Until([&] { return (at = user.Ask<POINT>([&] { return PopupItemCentre(item); })).x >= 0; }))
      << "no item " << item;
  user.Click(at.x, at.y);
}

void DesktopTest::ConfirmUntilTradingPage(DesktopUser &user, const std::function<int()> &pageId,
                                          int tradingPage) {
  int page = -1;
  // The page is read only at the start of a turn, so the trading page is accepted after seven
  // confirmations at most; an eighth ends the loop and fails the last check.
  for (int step = 0; step < 8 && page != tradingPage; ++step) {
    ASSERT_TRUE(user.Until([&] {
      page = user.Ask<int>(pageId);
      return page == tradingPage || page == 1 || page == 2 || page == 7 || page == 8 || page == 9;
    })) << "the login went nowhere, page " << page;
    if (page == tradingPage) break;
    // A confirmation page: its button has the keys.
    const int confirming = page;
    user.Key("Return");
    // Waits for the page to change; otherwise the next turn could find the same page and press
    // Enter on it twice.
    ASSERT_TRUE(user.Until([&] { return user.Ask<int>(pageId) != confirming; }))
        << "Enter did not confirm page " << confirming;
  }
  ASSERT_EQ(page, tradingPage);
}

HWND DesktopTest::StartBox(DesktopUser &user) {
  HWND box = nullptr;
  if (!user.Until([&] { return (box = user.Shown("系统消息").hwnd) != nullptr; })) return nullptr;
  // Visible to the program is not enough: the box's pixels must be on the screen and the X
  // server's own focus must be on its window.
  if (!user.Until([&] { return user.OnScreen(box) && user.XFocus() == screen->XWindowOf(box); })) return nullptr;
  return box;
}

void DesktopTest::PastTheStartBox(DesktopUser &user) {
  ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
  user.Key("Return");
  ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
}

DesktopTest::TextInk DesktopTest::InkOf(HFONT font, const std::string &gbk) {
  TextInk out;
  HDC screenDc = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screenDc);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, gbk.c_str(), static_cast<int>(gbk.size()), &size);
  // Leaves two pixels on each side for glyphs that reach beyond their measured extent.
  const int w = size.cx + 4, h = size.cy + 4;
  HBITMAP bitmap = CreateCompatibleBitmap(screenDc, w, h);
  const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 2, 2, gbk.c_str(), static_cast<int>(gbk.size()));
  // The glyphs' box (the ground around it may hold a caret).
  int left = w, top = h, right = -1, bottom = -1;
  std::vector<signed char> ink(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
      // Full black is 1, full white 0, and a blend such as 0x808080 is -1.
      const signed char v = c == 0 ? 1 : (c == 0xFFFFFF ? 0 : -1);
      ink[static_cast<size_t>(y) * w + x] = v;
      if (v != 0) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
  // GDI does not delete a bitmap that is still selected, so the old objects go back first. The
  // font stays the caller's.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screenDc);
  // A text without ink, such as a space, gives width 0, which FindInk answers with {-1, -1}.
  if (right < 0) return out;
  out.width = right - left + 1;
  out.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) out.ink.push_back(ink[static_cast<size_t>(y) * w + x]);
  return out;
}

POINT DesktopTest::FindInk(const platform::Surface &screen, const TextInk &text, RECT within) {
  if (text.width <= 0 || text.height <= 0) return POINT{-1, -1};
  // The first pixel of ink and of ground give the two colours at each place.
  size_t firstInk = text.ink.size(), firstGround = text.ink.size();
  for (size_t i = 0; i < text.ink.size(); ++i) {
    if (text.ink[i] == 1 && firstInk == text.ink.size()) firstInk = i;
    if (text.ink[i] == 0 && firstGround == text.ink.size()) firstGround = i;
  }
  // Both colours are read from the screen, so the picture needs at least one whole glyph pixel and
  // one of plain ground.
  if (firstInk == text.ink.size() || firstGround == text.ink.size()) return POINT{-1, -1};
  const int w = text.width;
  within.left = std::max<LONG>(within.left, 0);
  within.top = std::max<LONG>(within.top, 0);
  // The bounds are for the glyphs' top left corner: a screen 1024 wide and a text 40 wide allow x
  // up to 984. A match may therefore reach past the right or bottom of the caller's rectangle.
  within.right = std::min<LONG>(within.right, screen.width - text.width + 1);
  within.bottom = std::min<LONG>(within.bottom, screen.height - text.height + 1);
  for (int y = within.top; y < within.bottom; ++y)
    for (int x = within.left; x < within.right; ++x) {
      // An index becomes a column and a row: with width 8, index 19 is column 3 of row 2.
      const uint32_t ink = screen.Pixel(x + static_cast<int>(firstInk % w), y + static_cast<int>(firstInk / w));
      const uint32_t ground = screen.Pixel(x + static_cast<int>(firstGround % w), y + static_cast<int>(firstGround / w));
      // On a patch of one colour the two would be equal and any text would match.
      if (ink == ground) continue;
      bool match = true;
      for (size_t i = 0; i < text.ink.size() && match; ++i) {
        // Soft edges depend on how the two colours blend, so they are not compared.
        if (text.ink[i] < 0) continue;
        const uint32_t p = screen.Pixel(x + static_cast<int>(i % w), y + static_cast<int>(i / w));
        match = p == (text.ink[i] ? ink : ground);
      }
      if (match) return POINT{x, y};
    }
  return POINT{-1, -1};
}
