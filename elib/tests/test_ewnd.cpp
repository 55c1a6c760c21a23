// EWnd: binding and unbinding through the handle map, WM_SIZE seen by the object's sizes
// before its WindowProc, messages for a dead handle, measuring text and repainting.
#include <gtest/gtest.h>

#include <vector>

#include "elib/EWnd.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

class ProbeWnd : public EWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_SIZE) {
      sizeAtSizeMessage = {m_nWidth, m_nHeight};
      sizeParam = lParam;
    }
    if (message == WM_CREATE && failCreate) return -1;
    if (message == WM_PAINT) ++paints;
    return EWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> messages;
  std::pair<int32_t, int32_t> sizeAtSizeMessage{-1, -1};
  LPARAM sizeParam = 0;
  bool failCreate = false;
  int paints = 0;
};

EWnd *Bound(HWND h) {
  EWnd *w = nullptr;
  return EWnd::WindowMap().Lookup(h, w) ? w : nullptr;
}

TEST(EWnd, SizeMessageUpdatesTheSizesBeforeWindowProcSeesIt) {
  ProbeWnd w;
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(w.m_nWidth, 0);
  ASSERT_EQ(w.Create(0, WS_POPUP, 0, 0, 10, 10, nullptr), 1);
  ASSERT_TRUE(MoveWindow(w.m_hWnd, 0, 0, 300, 20, FALSE));
  EXPECT_EQ(w.sizeAtSizeMessage, std::make_pair(300, 20));
  EXPECT_EQ(w.sizeParam, MAKELPARAM(300, 20));
  EXPECT_EQ(w.m_nWidth, 300);
  EXPECT_EQ(w.m_nHeight, 20);
}

TEST(EWnd, BindingLastsFromCreationToTheLastMessage) {
  ProbeWnd a, b;
  // The first window object registers the shared class and sizes the handle map.
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, "EWnd", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &EWnd::SharedWindowProc);
  EXPECT_EQ(wc.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(wc.hbrBackground, nullptr);
  EXPECT_EQ(EWnd::WindowMap().GetHashTableSize(), 131);

  ASSERT_EQ(a.Create(0, WS_POPUP, 0, 0, 10, 10, nullptr), 1);
  ASSERT_EQ(b.Create(0, WS_CHILD, 0, 0, 5, 5, a.m_hWnd), 1);
  EXPECT_NE(a.m_hWnd, b.m_hWnd);
  EXPECT_EQ(Bound(a.m_hWnd), &a);
  EXPECT_EQ(Bound(b.m_hWnd), &b);
  // The object sees its window from the first creation message on.
  ASSERT_FALSE(a.messages.empty());
  EXPECT_EQ(a.messages.front(), WM_NCCREATE);
  SendMessage(b.m_hWnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(b.messages.back(), WM_USER + 1u);
  EXPECT_NE(a.messages.back(), WM_USER + 1u);

  // Destroying the parent ends both bindings; WM_NCDESTROY is the last message each sees.
  HWND ha = a.m_hWnd, hb = b.m_hWnd;
  a.Destroy();
  EXPECT_EQ(a.m_hWnd, nullptr);
  EXPECT_EQ(b.m_hWnd, nullptr);
  EXPECT_EQ(a.messages.back(), WM_NCDESTROY);
  EXPECT_EQ(b.messages.back(), WM_NCDESTROY);
  EXPECT_EQ(Bound(ha), nullptr);
  EXPECT_EQ(Bound(hb), nullptr);
  // A message that still arrives for the handle goes to the default procedure.
  size_t before = a.messages.size();
  EXPECT_EQ(EWnd::SharedWindowProc(ha, WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(a.messages.size(), before);
}

TEST(EWnd, FailedCreationLeavesTheObjectUnboundAndTheDestructorDestroys) {
  ProbeWnd failing;
  failing.failCreate = true;
  int mapped = EWnd::WindowMap().GetCount();
  EXPECT_EQ(failing.Create(0, WS_POPUP, 0, 0, 10, 10, nullptr), 0);
  EXPECT_EQ(failing.m_hWnd, nullptr);
  EXPECT_EQ(EWnd::WindowMap().GetCount(), mapped);
  // A child class that refuses nothing: a second window is fine after that.
  HWND h;
  {
    ProbeWnd scoped;
    ASSERT_EQ(scoped.Create(0, WS_POPUP, 0, 0, 10, 10, nullptr), 1);
    h = scoped.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Bound(h), nullptr);
}

TEST(EWnd, MeasuresTextAndRepaintsAtOnce) {
  ProbeWnd w;
  ASSERT_EQ(w.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 200, 50, nullptr), 1);
  platform::PumpUntilIdle();
  HFONT big = CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FF_SWISS, "宋体");
  SIZE plain, large;
  w.GetTextExtent(&plain, "行情", nullptr, nullptr);
  w.GetTextExtent(&large, "行情", nullptr, big);
  EXPECT_GT(plain.cx, 0);
  EXPECT_GT(large.cy, plain.cy);
  // With a device context given, its font is put back afterwards.
  HDC dc = w.GetDC();
  HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  SIZE again;
  w.GetTextExtent(&again, "行情", dc, big);
  EXPECT_EQ(again.cx, large.cx);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
  w.ReleaseDC(dc);
  DeleteObject(big);

  int paints = w.paints;
  w.Refresh();  // no message loop needed
  EXPECT_EQ(w.paints, paints + 1);
}

}  // namespace
