// The desktop: the whole program (the road's installation, started by its entry with
// "-auto" as the demo starts it) on a real X server, a virtual display, bare or with a
// window manager (openbox or icewm) as a desktop has one. The user is another X client on a thread
// of its own: it types and clicks through the XTEST extension, reads the screen's pixels
// and the server's stacking and focus, and asks the program's GUI thread what it shows
// (which window is active, which view, what a form drew) while the program's own loop runs
// there, nested loops of its modal dialogs and menus included. The test clock flows with
// real time meanwhile. Screenshots go to build/test/screenshots/desktop/.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mainframe/tests/road/RoadSupport.h"
#include "mainframe/tests/desktop/DesktopUser.h"
#include "platform/Surface.h"
#include "platform/tests/VirtualDisplay.h"

class DesktopTest : public RoadTradingTest, public ::testing::WithParamInterface<Desk> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program's entry (the quote login with "-auto", the frame, its loop); once the
  // frame is up the script runs on a thread of its own as the user, while the GUI thread
  // runs the program's loop. When the script returns, modal boxes still up are cancelled
  // and the frame is closed.
  void RunDesktop(const std::function<void(DesktopUser &)> &script);

  // Waits for the system message the server sends at the login: shown, on the screen and
  // holding the keyboard. Null when it did not come so.
  HWND StartBox(DesktopUser &user);
  // The start box answered by Enter and gone (fails the test otherwise).
  void PastTheStartBox(DesktopUser &user);
  // Saves the whole screen as <name>-<desk>.png in the desktop's screenshot folder.
  void ShotScreen(DesktopUser &user, const std::string &name);
  // What the program shows, for a failure's message: its visible top-level windows by
  // caption (UTF-8), the active one and the control with the keys by name.
  std::string Describe(DesktopUser &user);
  bool WithWindowManager() const { return GetParam() != Desk::kBare; }
  // The window manager's program for this desk (empty on a bare display).
  std::string WindowManagerName() const;

  // ---- On the GUI thread ----
  // The page's active view's kind (0 for none), its window and its instrument's index.
  int ActiveViewKind();
  HWND ActiveViewWindow();
  int ActiveViewInstrument();
  // The visible form of that caption, or null.
  TCustomForm *Form(const std::string &caption);
  // The middle of the frame's menu-bar item of that caption, on the screen.
  POINT MenuBarItem(const std::string &caption);
  // The visible pop-up (a menu) that drew an item beginning with that text, or null.
  HWND PopupShowing(const std::string &text);
  // The middle of a visible pop-up menu's item that begins with that text, on the screen.
  POINT PopupItemCentre(const std::string &text);
  // The middle of a control of a visible form, found by caption, on the screen.
  POINT ControlCentre(const std::string &formCaption, const std::string &controlCaption);
  // The middle of a tool button of the frame's tool bar, on the screen ({-1, -1} while
  // it is not shown).
  POINT ToolButtonCentre(const char *name);

  // ---- Text read from the screen's pixels ----
  // The picture of a text in a font, as the program draws it (GUI thread): 1 where a
  // glyph covers a pixel whole, 0 where nothing of it does, -1 at its soft edges.
  struct TextInk {
    int width = 0, height = 0;
    std::vector<signed char> ink;
  };
  static TextInk InkOf(HFONT font, const std::string &gbk);
  // Where the screen shows that text, looked for in `within` (screen pixels): the glyphs'
  // whole pixels in one colour over a ground of another. {-1, -1} when nowhere.
  static POINT FindInk(const platform::Surface &screen, const TextInk &text, RECT within);

  // ---- As the user ----
  // Clicks into an edit, selects its text by keys once it has them (Home, Shift+End: keys
  // come after the click, where a selection made straight on the GUI thread could come
  // before it and be undone by it) and types `text` over it; fails unless the edit then
  // reads `text`.
  void TypeOver(DesktopUser &user, const std::function<TCustomEdit *()> &edit, const std::string &text);
  // Opens an item of the frame's 工具 menu with the mouse.
  void ToolsItem(DesktopUser &user, const std::string &item);
  // After the trading login's Enter: confirms each page the login stops at (1, 2, 7, 8, 9)
  // with Enter until the panel shows `tradingPage`. `pageId` reads the panel's page on
  // the GUI thread.
  void ConfirmUntilTradingPage(DesktopUser &user, const std::function<int()> &pageId, int tradingPage);

  VirtualDisplay display;
  platform::X11Screen *screen = nullptr;
  HWND probe = nullptr;
  // The program's frame while RunDesktop runs it.
  TMFrame *shown = nullptr;
};
