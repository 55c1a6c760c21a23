// Shared fixture of the standard window class tests: a parent window that records what its
// controls tell it, the test clock, and input delivered at points of a control.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/StdWindows.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"

namespace stdtest {

// A clipboard for the edit's cut, copy and paste.
struct FakeClipboard : forms::StdClipboard {
  std::string text;
  // The text is stored as the given GBK bytes, and both calls report success even when it is
  // empty, so a refused clipboard can't be tested with this class.
  bool SetText(const std::string &gbk) override {
    text = gbk;
    return true;
  }
  bool GetText(std::string *gbk) override {
    *gbk = text;
    return true;
  }
};

// One notice the parent got.
struct Notice {
  UINT message = 0;
  HWND from = nullptr;
  // For WM_DRAWITEM this holds the CtlType of the item's control, and value stays 0.
  int code = 0;   // WM_COMMAND: notification; WM_xSCROLL: scroll code; WM_NOTIFY: code
  int value = 0;  // WM_xSCROLL: position; WM_NOTIFY (UDN_DELTAPOS): iDelta
  UINT itemState = 0;  // WM_DRAWITEM
  UINT itemAction = 0;
};

// The static inside an inline function gives every source file that includes this header the same
// list. It outlives a single test, which is why SetUp clears it.
inline std::vector<Notice> &Notices() {
  static std::vector<Notice> n;
  return n;
}
// Answer of the parent to UDN_DELTAPOS (non-zero refuses) and a replacement iDelta (0: keep).
inline LRESULT &RefuseDelta() {
  static LRESULT r = 0;
  return r;
}
// Zero means no replacement, so a test can't use this to change a delta to 0; it sets RefuseDelta
// for that.
inline int &ChangeDelta() {
  static int d = 0;
  return d;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      Notices().push_back({m, reinterpret_cast<HWND>(lp), HIWORD(wp), 0, 0, 0});
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The position is the signed high word: 0xFFFF is recorded as -1, not 65535.
      Notices().push_back({m, reinterpret_cast<HWND>(lp), LOWORD(wp), static_cast<short>(HIWORD(wp)), 0, 0});
      return 0;
    case WM_NOTIFY: {
      auto *nm = reinterpret_cast<NMUPDOWN *>(lp);
      // Recorded before the replacement below, so value is the delta the control proposed. With a
      // proposed 1 and ChangeDelta() at 5, the notice says 1 while the control gets 5 back.
      Notices().push_back({m, nm->hdr.hwndFrom, static_cast<int>(nm->hdr.code), nm->iDelta, 0, 0});
      // The structure belongs to the sender, which reads iDelta again once this call returns.
      if (nm->hdr.code == UDN_DELTAPOS && ChangeDelta()) nm->iDelta = ChangeDelta();
      return RefuseDelta();
    }
    case WM_DRAWITEM: {
      auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lp);
      Notices().push_back({m, dis->hwndItem, static_cast<int>(dis->CtlType), 0, dis->itemState, dis->itemAction});
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      return TRUE;
    }
    default:
      return DefWindowProc(h, m, wp, lp);
  }
}

// The notices of one kind from one control.
inline std::vector<Notice> NoticesOf(UINT message, HWND from = nullptr) {
  std::vector<Notice> out;
  for (const Notice &n : Notices())
    if (n.message == message && (!from || n.from == from)) out.push_back(n);
  return out;
}

inline std::vector<int> Codes(UINT message, HWND from = nullptr) {
  std::vector<int> out;
  for (const Notice &n : NoticesOf(message, from)) out.push_back(n.code);
  return out;
}

// The (code, value) pairs of one kind of notice from one control.
inline std::vector<std::pair<int, int>> CodesAndValues(UINT message, HWND from) {
  std::vector<std::pair<int, int>> out;
  for (const Notice &n : NoticesOf(message, from)) out.push_back({n.code, n.value});
  return out;
}

class StdWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, with
    // parent_ null.
    ASSERT_TRUE(forms::RegisterStandardWindowClasses());
    // A window class stays registered for the life of the process and a second RegisterClass of
    // the same name returns 0, so only the first test may do it.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = ParentProc;
      // A system colour stands in for a brush as its index plus one.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
      wc.lpszClassName = "StdTestParent";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    SYSTEMTIME t = platform::MakeSystemTime(2024, 5, 6, 9, 30);
    platform::UseTestClock(100000, t);
    platform::ResetInputState();
    platform::RecordDrawnTexts(true);
    parent_ = CreateWindowEx(0, "StdTestParent", "Test", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 100,
                             100, 420, 320, nullptr, nullptr, nullptr, nullptr);
    platform::PumpUntilIdle();
    // Cleared after the pump, so that a test starts with no notices from the window's creation or
    // from an earlier test.
    Notices().clear();
    RefuseDelta() = 0;
    ChangeDelta() = 0;
  }
  void TearDown() override {
    // A test may have destroyed the parent itself. Destroying it here takes its child controls
    // along.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    platform::PumpUntilIdle();
    platform::RecordDrawnTexts(false);
    platform::ResetInputState();
    platform::UseRealClock();
  }

  HWND Make(const char *cls, const char *text, DWORD style, int x, int y, int w, int h, int id = 100,
            DWORD exStyle = 0) {
    HWND c = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    // Messages from the creation are handled before the caller goes on; notices they cause stay in
    // Notices().
    platform::PumpUntilIdle();
    return c;
  }

  // Screen point of a client point of a window.
  static POINT At(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void Mouse(UINT message, HWND h, int x, int y) {
    platform::DeliverMouseInput(message, At(h, x, y));
    platform::PumpUntilIdle();
  }
  static void Click(HWND h, int x, int y) {
    Mouse(WM_LBUTTONDOWN, h, x, y);
    Mouse(WM_LBUTTONUP, h, x, y);
  }
  static void Key(UINT vk) {
    platform::DeliverKeyInput(WM_KEYDOWN, vk);
    platform::PumpUntilIdle();
    platform::DeliverKeyInput(WM_KEYUP, vk);
    platform::PumpUntilIdle();
  }
  static void KeyWith(UINT modifier, UINT vk) {
    // The modifier isn't pumped alone: Key pumps it together with the key press, and it stays down
    // until the key is up again.
    platform::DeliverKeyInput(WM_KEYDOWN, modifier);
    Key(vk);
    platform::DeliverKeyInput(WM_KEYUP, modifier);
    platform::PumpUntilIdle();
  }
  static void Type(const char *gbk) {
    platform::DeliverTextInput(gbk);
    platform::PumpUntilIdle();
  }
  static void Advance(uint64_t ms) {
    platform::AdvanceTestClock(ms);
    platform::PumpUntilIdle();
  }
  static std::string Text(HWND h) {
    // GetWindowText cuts the text to 511 bytes and a terminator.
    char buf[512] = {};
    GetWindowText(h, buf, sizeof(buf));
    return buf;
  }
  static DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

  HWND parent_ = nullptr;
};

}  // namespace stdtest
