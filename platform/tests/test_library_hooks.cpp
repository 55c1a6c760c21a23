// The hooks the class library sets in the platform layer: the thread's message filter in
// the layer's own loops, the message-box handler for boxes without a scripted answer,
// program cursors found by LoadCursor, menu items that leave their parent when deleted,
// and forgetting the last click.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Cursor.h"
#include "platform/Menu.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace {

// Holds the user messages that reached the window procedure. It is shared by the whole file, so a
// test clears it before it compares.
std::vector<UINT> g_dispatched;

// Messages below WM_USER are left out of the record, so the creation, show and paint traffic of a
// window cannot disturb the exact comparisons.
LRESULT HookProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= WM_USER) g_dispatched.push_back(m);
  return DefWindowProc(h, m, wp, lp);
}

HWND MakeHookWindow() {
  static bool registered = false;
  // A window class name can be registered once per process, and two tests call this helper, so the
  // flag keeps the second call from registering again.
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = HookProc;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "LibraryHookWindow";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "LibraryHookWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                        nullptr, nullptr);
}

TEST(LibraryHooks, MessageFilterSeesTheMessagesOfTheLayersLoopsFirst) {
  HWND h = MakeHookWindow();
  // Drains what creating the window left in the queue before the record is cleared and the filter
  // goes in.
  platform::PumpUntilIdle();
  g_dispatched.clear();
  std::vector<UINT> filtered;
  platform::SetMessageFilter([&](MSG *m) {
    if (m->message >= WM_USER) filtered.push_back(m->message);
    // Returning true ends the message's journey: WM_USER + 1 shows up in filtered but not in
    // g_dispatched, while WM_USER + 2 shows up in both.
    return m->message == WM_USER + 1;  // taken by the filter
  });
  PostMessage(h, WM_USER + 1, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  platform::PumpUntilIdle();
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(g_dispatched, (std::vector<UINT>{WM_USER + 2}));
  // A nested modal loop goes through it too.
  volatile bool done = false;
  filtered.clear();
  platform::SetMessageFilter([&](MSG *m) {
    if (m->message == WM_USER + 3) {
      filtered.push_back(m->message);
      // The flag that ends the loop is set from inside the filter. The message is also taken, so
      // the modal loop has to notice the flag without anything being dispatched.
      done = true;
      return true;
    }
    return false;
  });
  PostMessage(h, WM_USER + 3, 0, 0);
  EXPECT_TRUE(platform::RunModalLoop(&done));
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_USER + 3}));
  // The filter captures locals of this test by reference, so it must be gone before they go out of
  // scope.
  platform::SetMessageFilter(nullptr);
  DestroyWindow(h);
}

TEST(LibraryHooks, MessageBoxHandlerAnswersUnscriptedBoxesOnly) {
  platform::MessageBoxScript::Clear();
  int shown = 0;
  // Starts as a non-null value, so the later comparison with nullptr proves that the handler was
  // really given a null owner.
  HWND ownerSeen = reinterpret_cast<HWND>(1);
  platform::SetMessageBoxHandler([&](HWND owner, const char *text, const char *caption, UINT) {
    ++shown;
    ownerSeen = owner;
    EXPECT_STREQ(text, "内容");
    EXPECT_STREQ(caption, "错误");  // a null caption reads 错误
    // The first box gets a real answer and the second gets 0, which leaves the choice to the box's
    // default button. With MB_DEFBUTTON2 on a Yes/No box that is No.
    return shown == 1 ? IDNO : 0;
  });
  EXPECT_EQ(MessageBox(nullptr, "内容", nullptr, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "内容", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);  // 0: the default
  platform::MessageBoxScript::QueueAnswer(IDYES);
  EXPECT_EQ(MessageBox(nullptr, "内容", nullptr, MB_YESNO), IDYES);  // scripted: no handler
  // Three boxes were opened but the handler ran twice. The scripted box skipped it, yet all three
  // are in the records.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(ownerSeen, nullptr);
  EXPECT_EQ(platform::MessageBoxScript::Records().size(), 3u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].result, IDNO);
  platform::SetMessageBoxHandler(nullptr);
  platform::MessageBoxScript::Clear();
}

TEST(LibraryHooks, NamedCursorsAreFoundByLoadCursor) {
  platform::Surface pic;
  pic.Resize(2, 2, 0x00FF0000);
  HCURSOR h = platform::RegisterNamedCursor("IDC_DRAG", pic, {1, 0, 1, 1}, POINT{1, 1});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, "idc_drag"), h);
  EXPECT_EQ(platform::RegisterNamedCursor("IDC_DRAG", pic, {}, POINT{0, 0}), h);  // replaced, same handle
  platform::CursorPicture got;
  ASSERT_TRUE(platform::GetCursorPicture(h, &got));
  // The first registration marked one of the four pixels with 0. The replacement gave an empty
  // mask, which reads back as a 1 for each pixel of the 2x2 picture.
  EXPECT_EQ(got.opaque, (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(LoadCursor(nullptr, "IDC_UNKNOWN"), nullptr);
  // Stock cursor ids are small numbers cast to pointers, not names. They come back as the handle
  // itself and have no picture to fetch.
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HCURSOR>(IDC_ARROW));
  EXPECT_FALSE(platform::GetCursorPicture(LoadCursor(nullptr, IDC_ARROW), nullptr));
  EXPECT_EQ(platform::RegisterNamedCursor("", pic, {}, POINT{0, 0}), nullptr);
}

TEST(LibraryHooks, AMenuItemDeletedOnItsOwnLeavesItsParent) {
  platform::MenuItem root("root");
  platform::MenuItem *a = root.Add("a");
  platform::MenuItem *b = root.Add("b");
  a->Add("a1");
  // The destructor unlinks the item from root, so b moves from index 1 to index 0.
  delete a;
  ASSERT_EQ(root.Count(), 1);
  EXPECT_EQ(root.Items(0), b);
  // Remove only detaches. The item stays alive without a parent, and the caller has to delete it.
  root.Remove(b);
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(b->Parent(), nullptr);
  delete b;
}

TEST(LibraryHooks, ForgettingTheLastClickPreventsADoubleClick) {
  HWND h = MakeHookWindow();
  // Clears input left over from earlier tests, so the first press here cannot pair up with an
  // older click.
  platform::ResetInputState();
  platform::PumpUntilIdle();
  std::vector<UINT> seen;
  platform::SetMessageFilter([&](MSG *m) {
    if (m->message == WM_LBUTTONDOWN || m->message == WM_LBUTTONDBLCLK) seen.push_back(m->message);
    return false;
  });
  for (int i = 0; i < 2; ++i) {
    platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{10, 10});
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{10, 10});
    // Both presses land on the same point in quick succession in a CS_DBLCLKS window, which would
    // otherwise make the second one WM_LBUTTONDBLCLK.
    platform::ForgetLastClick();
  }
  platform::PumpUntilIdle();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  platform::SetMessageFilter(nullptr);
  DestroyWindow(h);
  platform::PumpUntilIdle();
}

}  // namespace
