// EMenuBar: layout rectangles and hit tests, the skin background with its gradient, the
// window buttons, double clicks, dragging the frame, popup numbering, ClickMenuCommand,
// and the caption that is drawn only when it fits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chartdraw/ChartUtil.h"
#include "elib/EMenuBar.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "sim/BmpFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kLeftEnd = 0x0A141E;   // last column of lefttop.bmp (10, 20, 30)
constexpr uint32_t kRightEnd = 0xC86432;  // first column of righttop.bmp (200, 100, 50)
constexpr uint32_t kMinColour = 0x112233, kMaxColour = 0x223344, kRestoreColour = 0x334455, kCloseColour = 0x445566;

std::vector<UINT> g_commands;  // WM_SYSCOMMANDs the frame received

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SYSCOMMAND) {
    g_commands.push_back(static_cast<UINT>(w & 0xFFF0));
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
}

LPARAM At(int x, int y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); }

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[MAX_PATH];
    GetCurrentDirectory(sizeof cwd, cwd);
    oldDir = cwd;
    dir = fs::temp_directory_path() / ("norvon_menubar_" + std::to_string(::getpid()));
    const fs::path skin = dir / "skin" / "default";
    fs::create_directories(skin);
    WriteTopBitmaps(kLeftEnd, kRightEnd);
    const std::pair<const char *, uint32_t> buttons[] = {{"minnormal.bmp", kMinColour},
                                                         {"maxnormal.bmp", kMaxColour},
                                                         {"restorenormal.bmp", kRestoreColour},
                                                         {"closenormal.bmp", kCloseColour}};
    for (const auto &b : buttons) {
      platform::Surface s;
      s.Resize(16, 14, b.second);
      ASSERT_TRUE(sim::WriteBmpFile((skin / b.first).string(), s, 8));
    }
    std::ofstream ini(skin / "skin.ini");
    ini << "[CaptionFont]\r\nName=" << "宋体" << "\r\nSize=14\r\n";
    ini.close();
    platform::FlushProfileCache();
    SetCurrentDirectory(dir.string().c_str());

    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "BarTestFrame";
    RegisterClass(&wc);
    frame = CreateWindowEx(0, "BarTestFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 300, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    g_commands.clear();

    file = root.Add("文件");
    file->OnClick = [this](platform::MenuItem *) { log += "file;"; };
    file->Add("新建", [this](platform::MenuItem *) { log += "new;"; });
    recent = file->Add("最近", [this](platform::MenuItem *) { log += "recent;"; });
    recent->Add("a.npg", [this](platform::MenuItem *) { log += "a;"; });
    recent->Add("b.npg", [this](platform::MenuItem *) { log += "b;"; });
    file->Add("-");
    file->Add("退出", [this](platform::MenuItem *) { log += "quit;"; });
    platform::MenuItem *hidden = root.Add("隐藏项");
    hidden->Visible = false;
    root.Add("系统设置")->Add("选项", [this](platform::MenuItem *) { log += "options;"; });
    root.Add("帮助");

    bar = new EMenuBar(&root);
    ASSERT_EQ(bar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, 400, 24, frame), 1);
    bar->Layout();
  }
  void TearDown() override {
    delete bar;
    DestroyWindow(frame);
    SetCurrentDirectory(oldDir.c_str());
    fs::remove_all(dir);
    platform::PopupMenuScript::Clear();
  }
  // lefttop.bmp (30 x 24) whose last column and righttop.bmp (250 x 24) whose first column
  // have the given colours.
  void WriteTopBitmaps(uint32_t leftEnd, uint32_t rightEnd) {
    const fs::path skin = dir / "skin" / "default";
    platform::Surface lt;
    lt.Resize(30, 24, 0x323232);
    for (int y = 0; y < 24; ++y) lt.SetPixel(29, y, leftEnd);
    platform::Surface rt;
    rt.Resize(250, 24, 0x646464);
    for (int y = 0; y < 24; ++y) rt.SetPixel(0, y, rightEnd);
    ASSERT_TRUE(sim::WriteBmpFile((skin / "lefttop.bmp").string(), lt));
    ASSERT_TRUE(sim::WriteBmpFile((skin / "righttop.bmp").string(), rt));
  }
  RECT Rect(int i) const { return bar->m_ItemRects.GetItems()[i]; }
  std::vector<UINT> Commands() {
    Pump();
    std::vector<UINT> c = g_commands;
    g_commands.clear();
    return c;
  }
  const platform::Surface &Painted() {
    InvalidateRect(bar->m_hWnd, nullptr, TRUE);
    UpdateWindow(bar->m_hWnd);
    return *platform::WindowSurface(bar->m_hWnd);
  }

  std::string oldDir;
  fs::path dir;
  HWND frame = nullptr;
  platform::MenuItem root;
  platform::MenuItem *file = nullptr, *recent = nullptr;
  EMenuBar *bar = nullptr;
  std::string log;
};

}  // namespace

TEST_F(MenuBarTest, SkinDefaultsAndSettings) {
  EXPECT_EQ(bar->m_crHotBackground, 13041111u);
  EXPECT_EQ(bar->m_crCaptionText, 255u);
  EXPECT_STREQ(bar->m_szFontName, "宋体");
  EXPECT_EQ(bar->m_nFontSize, 12);
  EXPECT_EQ(bar->m_nCaptionFontSize, 14);
  for (HBITMAP b : bar->m_hBitmaps) EXPECT_NE(b, nullptr);
  EXPECT_EQ(bar->m_nHotItem, -1);
  EXPECT_EQ(bar->m_nDragX, -1);
}

TEST_F(MenuBarTest, LayoutRectanglesAndFittingItems) {
  ASSERT_EQ(bar->m_nWidth, 400);
  // "文件" 24, "系统设置" 48, "帮助" 24 pixels; the hidden item takes no place.
  ASSERT_EQ(bar->m_ItemRects.GetSize(), 3);
  const RECT expect[3] = {{20, 2, 60, 22}, {60, 2, 124, 22}, {124, 2, 164, 22}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Rect(i).left, expect[i].left) << i;
    EXPECT_EQ(Rect(i).right, expect[i].right) << i;
    EXPECT_EQ(Rect(i).top, 2) << i;
    EXPECT_EQ(Rect(i).bottom, 22) << i;
  }
  // righttop.bmp is 250 wide: only rectangles ending left of 150 fit.
  EXPECT_EQ(bar->m_nFittingItems, 2);
  // A new size moves the bottoms and recounts.
  SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 500, 30, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(Rect(0).bottom, 28);
  EXPECT_EQ(bar->m_nFittingItems, 3);
}

TEST_F(MenuBarTest, HotItemFollowsTheMouse) {
  struct Case {
    int x, y, hot;
  } cases[] = {{19, 10, -1}, {20, 10, 0}, {59, 10, 0}, {60, 10, 1}, {123, 21, 1},
               {100, 22, -1}, {100, 1, -1}, {130, 10, -1} /* not fitting */, {300, 10, -1}};
  for (const Case &k : cases) {
    SendMessage(bar->m_hWnd, WM_MOUSEMOVE, 0, At(k.x, k.y));
    EXPECT_EQ(bar->m_nHotItem, k.hot) << k.x << "," << k.y;
  }
  EXPECT_EQ(bar->m_bMouseTracked, 1);
  SendMessage(bar->m_hWnd, WM_MOUSEMOVE, 0, At(30, 10));
  SendMessage(bar->m_hWnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(bar->m_nHotItem, -1);
  EXPECT_EQ(bar->m_bMouseTracked, 0);
}

TEST_F(MenuBarTest, BackgroundGradientRunsFromLeftToRight) {
  const platform::Surface &s = Painted();
  ASSERT_EQ(s.width, 400);
  // Gradient between column 29 (last of lefttop) and column 150 (first of righttop).
  EXPECT_EQ(s.Pixel(29, 1), kLeftEnd);
  EXPECT_EQ(s.Pixel(30, 1), kLeftEnd);   // t = 0 at the left
  EXPECT_EQ(s.Pixel(149, 1), 0xC66331u);  // t = 119/120 in the last column: (198, 99, 49)
  EXPECT_EQ(s.Pixel(150, 1), kRightEnd);
  int lastRed = 0;
  for (int x = 30; x < 150; ++x) {  // red climbs from 10 to 200 without a step back
    const int red = static_cast<int>(s.Pixel(x, 1) >> 16);
    EXPECT_GE(red, lastRed) << x;
    lastRed = red;
  }
  const uint32_t mid = s.Pixel(89, 1);
  EXPECT_EQ(mid >> 16, 103u);  // 10 + (int)(59/120 * 190)
  EXPECT_EQ(mid & 0xFF, 39u);  // 30 + (int)(59/120 * 20)
  // Window buttons, 16 wide, vertically centred: (24 - 14) / 2 = 5.
  EXPECT_EQ(s.Pixel(400 - 48 - 2, 5), kMinColour);
  EXPECT_EQ(s.Pixel(400 - 32 - 2, 5), kMaxColour);
  EXPECT_EQ(s.Pixel(400 - 16 - 2, 5), kCloseColour);
  EXPECT_NE(s.Pixel(400 - 16 - 2, 4), kCloseColour);
  ShowWindow(frame, SW_MAXIMIZE);
  EXPECT_EQ(Painted().Pixel(400 - 32 - 2, 5), kRestoreColour);
}

// Each colour channel runs from the left bitmap's end to the right one's: where the left end
// is the larger (red here) it falls from it, where the right end is (green) it climbs to
// it, so the gradient joins both bitmaps without a step at either end.
TEST_F(MenuBarTest, BackgroundGradientJoinsBothBitmapsChannelByChannel) {
  const uint32_t left = 0xC81482, right = 0x0A6482;  // (200, 20, 130) and (10, 100, 130)
  WriteTopBitmaps(left, right);
  delete bar;
  bar = new EMenuBar(&root);
  // Another width than the other tests' bars, so that the background is drawn anew.
  ASSERT_EQ(bar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, 380, 24, frame), 1);
  bar->Layout();
  const platform::Surface &s = Painted();
  const int x0 = 29, x1 = 380 - 250;
  EXPECT_EQ(s.Pixel(x0, 3), left);
  EXPECT_EQ(s.Pixel(x1, 3), right);
  for (int x = x0 + 1; x < x1; ++x) {
    const double t = static_cast<double>(x - x0 - 1) / (x1 - x0 - 1);
    const uint32_t p = s.Pixel(x, 3);
    EXPECT_EQ(static_cast<int>(p >> 16), 200 - static_cast<int>(t * 190)) << x;
    EXPECT_EQ(static_cast<int>((p >> 8) & 0xFF), 20 + static_cast<int>(t * 80)) << x;
    EXPECT_EQ(static_cast<int>(p & 0xFF), 130) << x;
  }
  EXPECT_TRUE(platform::SaveSurfacePng(s, (fs::temp_directory_path() / "menubar_gradient.png").string().c_str()));
}

TEST_F(MenuBarTest, WindowButtonsAndDoubleClicks) {
  struct Case {
    UINT message;
    int x;
    bool maximized;
    std::vector<UINT> expect;
  } cases[] = {
      {WM_LBUTTONDOWN, 355, false, {SC_MINIMIZE}},
      {WM_LBUTTONDOWN, 370, false, {SC_MAXIMIZE}},
      {WM_LBUTTONDOWN, 370, true, {SC_RESTORE}},
      {WM_LBUTTONDOWN, 390, false, {SC_CLOSE}},
      {WM_LBUTTONDBLCLK, 10, false, {SC_CLOSE}},     // the strip at the left edge
      {WM_LBUTTONDBLCLK, 200, false, {SC_MAXIMIZE}},  // empty space
      {WM_LBUTTONDBLCLK, 200, true, {SC_RESTORE}},
      {WM_LBUTTONDBLCLK, 30, false, {}},              // on an item
      {WM_LBUTTONDBLCLK, 360, false, {}},             // in the button area
  };
  for (const Case &k : cases) {
    ShowWindow(frame, k.maximized ? SW_MAXIMIZE : SW_RESTORE);
    Commands();
    SendMessage(bar->m_hWnd, k.message, MK_LBUTTON, At(k.x, 10));
    SendMessage(bar->m_hWnd, WM_LBUTTONUP, 0, At(k.x, 10));
    EXPECT_EQ(Commands(), k.expect) << k.message << " at " << k.x << (k.maximized ? " maximized" : "");
  }
}

TEST_F(MenuBarTest, DraggingEmptySpaceMovesTheFrame) {
  RECT before;
  GetWindowRect(frame, &before);
  SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(200, 10));
  EXPECT_EQ(GetCapture(), bar->m_hWnd);
  EXPECT_EQ(bar->m_nDragX, 200);
  SendMessage(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(210, 15));
  RECT after;
  GetWindowRect(frame, &after);
  EXPECT_EQ(after.left, before.left + 10);
  EXPECT_EQ(after.top, before.top + 5);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  SendMessage(bar->m_hWnd, WM_LBUTTONUP, 0, At(210, 15));
  EXPECT_NE(GetCapture(), bar->m_hWnd);
  // A move without the button held does not drag.
  SendMessage(bar->m_hWnd, WM_MOUSEMOVE, 0, At(250, 15));
  RECT still;
  GetWindowRect(frame, &still);
  EXPECT_EQ(still.left, after.left);
  // Nothing moves while the frame is maximised.
  ShowWindow(frame, SW_MAXIMIZE);
  RECT maxed;
  GetWindowRect(frame, &maxed);
  SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(200, 10));
  SendMessage(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(230, 20));
  RECT now;
  GetWindowRect(frame, &now);
  EXPECT_EQ(now.left, maxed.left);
  EXPECT_EQ(now.top, maxed.top);
  SendMessage(bar->m_hWnd, WM_LBUTTONUP, 0, At(230, 20));
}

TEST_F(MenuBarTest, PopupNumberingPutsSubmenusBeforeTheirItem) {
  HMENU popup = CreatePopupMenu();
  // 新建 1, a.npg 2, b.npg 3, 最近 4, separator 5, 退出 6.
  EXPECT_EQ(BuildPopupMenu(popup, file, 1), 7);
  EXPECT_EQ(log, "recent;");  // a child with children is clicked first, to fill itself
  ASSERT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(GetMenuItemID(popup, 0), 1u);
  HMENU sub = GetSubMenu(popup, 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetMenuItemID(sub, 0), 2u);
  EXPECT_EQ(GetMenuItemID(sub, 1), 3u);
  MENUITEMINFO mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_ID | MIIM_FTYPE;
  GetMenuItemInfo(popup, 1, TRUE, &mi);
  EXPECT_EQ(mi.wID, 4u);
  GetMenuItemInfo(popup, 2, TRUE, &mi);
  EXPECT_EQ(mi.wID, 5u);
  EXPECT_TRUE(mi.fType & MFT_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(popup, 3), 6u);
  DestroyMenu(popup);

  // States carried over from the items.
  platform::MenuItem *quit = file->Items(3);
  quit->Checked = true;
  quit->Enabled = false;
  quit->RadioItem = true;
  quit->Default = true;
  quit->Tag = 42;
  file->Items(0)->Break = platform::mbBreak;
  popup = CreatePopupMenu();
  BuildPopupMenu(popup, file, 10);
  mi.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
  GetMenuItemInfo(popup, 3, TRUE, &mi);
  EXPECT_EQ(mi.wID, 15u);
  EXPECT_TRUE(mi.fState & MFS_CHECKED);
  EXPECT_TRUE(mi.fState & MFS_DEFAULT);
  EXPECT_TRUE(mi.fState & MFS_GRAYED);
  EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
  EXPECT_EQ(mi.dwItemData, 42u);
  GetMenuItemInfo(popup, 0, TRUE, &mi);
  EXPECT_TRUE(mi.fType & MFT_MENUBARBREAK);
  DestroyMenu(popup);

  // ClickMenuCommand walks the same numbering.
  log.clear();
  struct Case {
    int number;
    bool found;
    const char *log;
  } cases[] = {{1, true, "new;"}, {2, true, "a;"}, {3, true, "b;"}, {4, true, "recent;"},
               {6, true, "quit;"}, {7, false, ""},  {0, false, ""}};
  for (const Case &k : cases) {
    log.clear();
    EXPECT_EQ(ClickMenuCommand(file, k.number, 1), k.found) << k.number;
    EXPECT_EQ(log, k.log) << k.number;
  }
  // Hidden children take no number.
  recent->Items(0)->Visible = false;
  log.clear();
  EXPECT_TRUE(ClickMenuCommand(file, 2, 1));
  EXPECT_EQ(log, "b;");
}

TEST_F(MenuBarTest, ClickingAnItemOpensItsPopupAndRunsTheChoice) {
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChoosePath("最近/b.npg");
  SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 10));
  EXPECT_EQ(log, "file;recent;b;");
  EXPECT_EQ(bar->m_nHotItem, -1);
  const auto shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  POINT corner{20, 22};  // the item's lower left corner
  ClientToScreen(bar->m_hWnd, &corner);
  EXPECT_EQ(shown[0].x, corner.x);
  EXPECT_EQ(shown[0].y, corner.y);
  EXPECT_EQ(shown[0].owner, bar->m_hWnd);
  ASSERT_EQ(shown[0].items.size(), 4u);
  EXPECT_EQ(shown[0].items[0].text, "新建");
  EXPECT_EQ(shown[0].chosen, 3u);
  // Nothing chosen: only the item's own handler ran.
  log.clear();
  SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(30, 10));
  EXPECT_EQ(log, "file;recent;");
  // The second item's popup.
  log.clear();
  platform::PopupMenuScript::ChooseCommand(1);
  SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(70, 10));
  EXPECT_EQ(log, "options;");
}

// The bar's menu mode entered from the keyboard: the first title lit; a letter that no
// title marks is ignored and the bar keeps the keys; the letter a title marks opens that
// title's menu; Right and Down open the next title's; Esc leaves the bar with nothing open.
TEST_F(MenuBarTest, KeyboardModeOpensTheTitleALetterOrTheArrowsChoose) {
  root.Find("系统设置")->Caption = "系统设置(&S)";
  bar->Layout();
  auto keys = [this](std::initializer_list<WPARAM> list) {
    for (WPARAM k : list) {
      PostMessage(bar->m_hWnd, WM_KEYDOWN, k, 0);
      PostMessage(bar->m_hWnd, WM_KEYUP, k, 0);
    }
  };
  const struct {
    const char *what;
    std::initializer_list<WPARAM> keys;
    const char *opened;  // the first item of the menu opened, or none
  } cases[] = {
      {"a letter nobody marks, then the marked one", {'X', 'S'}, "选项"},
      {"Right, Down", {VK_RIGHT, VK_DOWN}, "选项"},
      {"Left from the first title round to the last that fits, Enter", {VK_LEFT, VK_RETURN}, "选项"},
      {"Esc", {VK_ESCAPE, 'S'}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    platform::PopupMenuScript::Clear();
    platform::PopupMenuScript::ChooseNothing();
    keys(c.keys);
    bar->EnterKeyboardMode();
    const auto shown = platform::PopupMenuScript::Shown();
    if (c.opened) {
      ASSERT_EQ(shown.size(), 1u);
      ASSERT_FALSE(shown[0].items.empty());
      EXPECT_EQ(shown[0].items[0].text, c.opened);
    } else {
      EXPECT_TRUE(shown.empty()) << "Esc opened a menu";
    }
    EXPECT_EQ(bar->m_nHotItem, -1);
    MSG left;
    while (PeekMessage(&left, bar->m_hWnd, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST_F(MenuBarTest, CaptionIsDrawnOnlyWhenItFits) {
  // Room from the last drawn item (right edge 124) to 400 - 250 = 150: 26 pixels.
  auto captionInk = [](const platform::Surface &s) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 124; x < 150; ++x) {
        const uint32_t p = s.Pixel(x, y);
        n += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      }
    return n;
  };
  bar->SetCaption("中");  // 14 pixels in the 14-pixel caption font
  EXPECT_GT(captionInk(Painted()), 3);
  bar->SetCaption("上海期货");  // 56 pixels: not drawn at all
  EXPECT_EQ(captionInk(Painted()), 0);
  // At most 63 bytes, never half a character.
  const std::string longCaption = "x" + std::string(80, '\xD6');
  bar->SetCaption(longCaption.c_str());
  EXPECT_EQ(std::strlen(bar->m_szCaption), 63u);
  bar->SetCaption((std::string("x") + std::string(31, 'y') + "中文中文中文中文中文中文中文中文").c_str());
  EXPECT_EQ(std::strlen(bar->m_szCaption), 62u);
  // The caption goes through TextOutAA, which draws plain text without the optional library.
  EXPECT_FALSE(HasAntialiasing());
}

// The bar as the pointer meets it, through the screen's input routing: the item under the
// pointer is painted hot (a rounded face of the hot colour, the others untouched), leaving
// the bar clears it (the picture then equals a full repaint), a press on an item opens its
// popup, and a real double click on the left strip closes the frame.
TEST_F(MenuBarTest, ThePointerHighlightsAnItemLeavingClearsItAndAPressOpensItsPopup) {
  constexpr uint32_t kHot = 0xD7FDC6;  // 13041111 as red, green, blue
  auto screen = [this](int x, int y) {
    POINT p{x, y};
    ClientToScreen(bar->m_hWnd, &p);
    return p;
  };
  auto hotPixels = [&](const platform::Surface &s, int item) {
    const RECT r = Rect(item);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += s.Pixel(x, y) == kHot;
    return n;
  };
  auto pump = [] {
    for (int i = 0; i < 5; ++i) Pump();
  };
  Painted();
  const platform::Surface *s = platform::WindowSurface(bar->m_hWnd);
  EXPECT_EQ(hotPixels(*s, 0), 0);

  platform::DeliverMouseInput(WM_MOUSEMOVE, screen(70, 10));  // on 系统设置
  pump();
  EXPECT_GT(hotPixels(*s, 1), 200);
  EXPECT_EQ(hotPixels(*s, 0), 0);
  platform::DeliverMouseInput(WM_MOUSEMOVE, screen(30, 10));  // on 文件
  pump();
  EXPECT_GT(hotPixels(*s, 0), 200);
  EXPECT_EQ(hotPixels(*s, 1), 0);
  platform::SaveSurfacePng(*s, (fs::temp_directory_path() / "menubar_hot.png").string().c_str());

  // Off the bar, into the frame below it: the leave notice clears the highlight.
  platform::DeliverMouseInput(WM_MOUSEMOVE, screen(30, 100));
  pump();
  EXPECT_EQ(bar->m_nHotItem, -1);
  EXPECT_EQ(hotPixels(*s, 0), 0);
  const platform::Surface before = *s;
  const platform::Surface &full = Painted();
  int differing = 0;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) differing += before.Pixel(x, y) != full.Pixel(x, y);
  EXPECT_EQ(differing, 0);

  // A press on an item opens its popup below it.
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChoosePath("新建");
  platform::DeliverMouseInput(WM_LBUTTONDOWN, screen(30, 10));
  platform::DeliverMouseInput(WM_LBUTTONUP, screen(30, 10));
  pump();
  EXPECT_EQ(log, "file;recent;new;");  // the submenu is filled as the popup is built
  ASSERT_EQ(platform::PopupMenuScript::Shown().size(), 1u);

  // A double click on the strip at the left edge closes the frame.
  Commands();
  for (int i = 0; i < 2; ++i) {
    platform::DeliverMouseInput(WM_LBUTTONDOWN, screen(10, 10));
    platform::DeliverMouseInput(WM_LBUTTONUP, screen(10, 10));
  }
  EXPECT_EQ(Commands(), std::vector<UINT>{SC_CLOSE});
}
