// platformdemo: a small window of the platform layer alone, for looking at the screen
// backend: a caption with its buttons (drag it, size it by its border), a button that
// counts clicks, a text box that takes typed text (Chinese through the input method), and
// a clock that repaints every second. It ends when its window is closed.
#include <cstdio>
#include <string>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

// State kept between messages: DemoProc changes it and Paint redraws from it. The prompt and the
// user's text share one string.
struct Demo {
  int clicks = 0;
  bool pressed = false;
  std::string typed = "输入文字：";
  RECT button{24, 200, 164, 232};
  RECT box{24, 260, 560, 292};
};

Demo g_demo;
// The prompt's length in bytes, below which Backspace must not cut. The literal must stay the same
// as the one typed starts with.
const size_t kPromptBytes = std::string("输入文字：").size();

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  Fill(dc, all, RGB(236, 233, 216));
  // A negative height asks for a character height in pixels rather than a cell height.
  HFONT big = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  HFONT text = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, big);
  SetTextColor(dc, RGB(10, 36, 106));
  // The 22 counts GBK bytes: 8 for the four Chinese characters, 1 for the space and 13 for the
  // Latin text. It must change with the text.
  TextOut(dc, 24, 16, "平台演示 Platform demo", 22);
  SelectObject(dc, text);
  SetTextColor(dc, RGB(0, 0, 0));
  const char *lines[] = {"拖动标题栏移动窗口，拖动边框改变大小。", "Drag the caption to move, a border to size.",
                         "点击按钮计数；在下面的框里打字（中文经输入法）。"};
  for (int i = 0; i < 3; ++i) TextOut(dc, 24, 52 + i * 20, lines[i], static_cast<int>(std::string(lines[i]).size()));
  const COLORREF colours[] = {RGB(200, 40, 40), RGB(230, 160, 20), RGB(40, 160, 60), RGB(30, 90, 200),
                              RGB(120, 50, 170)};
  // Each swatch is 100 wide with a gap of 8, so i = 4 spans 456 to 556.
  for (int i = 0; i < 5; ++i) Fill(dc, RECT{24 + i * 108, 124, 124 + i * 108, 184}, colours[i]);
  // The button.
  Fill(dc, g_demo.button, g_demo.pressed ? RGB(160, 160, 160) : RGB(212, 208, 200));
  RECT frame = g_demo.button;
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::string label = "点击 " + std::to_string(g_demo.clicks) + " 次";
  RECT lr = g_demo.button;
  DrawText(dc, label.c_str(), -1, &lr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The text box.
  Fill(dc, g_demo.box, RGB(255, 255, 255));
  RECT br = g_demo.box;
  FrameRect(dc, &br, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  RECT tr{g_demo.box.left + 6, g_demo.box.top, g_demo.box.right - 6, g_demo.box.bottom};
  // DT_NOPREFIX shows a typed & as itself instead of underlining the next character.
  DrawText(dc, g_demo.typed.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The clock.
  SYSTEMTIME t;
  GetLocalTime(&t);
  char clock[64];
  std::snprintf(clock, sizeof clock, "现在 %02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
  TextOut(dc, 24, 316, clock, static_cast<int>(std::string(clock).size()));
  // A font must not be deleted while selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(big);
  DeleteObject(text);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK DemoProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE:
      SetTimer(hwnd, 1, 1000, nullptr);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      // FALSE skips the background erase, since Paint fills the whole client area itself.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (PtInRect(&g_demo.button, p)) {
        g_demo.pressed = true;
        // Capture brings the button release here even when the pointer has left the window.
        SetCapture(hwnd);
        InvalidateRect(hwnd, &g_demo.button, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (g_demo.pressed) {
        g_demo.pressed = false;
        ReleaseCapture();
        // Releasing elsewhere cancels the click. PtInRect leaves out the right and bottom edges,
        // so x counts from 24 to 163.
        if (PtInRect(&g_demo.button, p)) g_demo.clicks++;
        InvalidateRect(hwnd, &g_demo.button, FALSE);
      }
      return 0;
    }
    case WM_CHAR:
      if (wp == 8) {  // Backspace takes a whole character, never the prompt
        std::string &s = g_demo.typed;
        size_t last = 0;
        // Walks from the start because a GBK trail byte cannot be recognised on its own. With the
        // 10-byte prompt and one typed A, last ends at 10 and the A is cut; with the prompt alone
        // it ends at 8 and nothing is.
        for (size_t i = 0; i < s.size(); i += platform::GbkCharLength(s, i)) last = i;
        if (last >= kPromptBytes) s.resize(last);
      } else if (wp >= 0x20) {
        // Each message adds one byte, so a two-byte character is built up from two messages in
        // order.
        g_demo.typed.push_back(static_cast<char>(wp));
      }
      InvalidateRect(hwnd, &g_demo.box, FALSE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, m, wp, lp);
  }
}

}  // namespace

int main() {
  platform::OpenScreen();
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DemoProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "PlatformDemo";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "PlatformDemo", "norvon 平台演示", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 60, 600, 400,
                             nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  MSG m;
  // GetMessage gives 0 for the WM_QUIT posted on WM_DESTROY and -1 on an error; both end the loop.
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}
