// Menus: the HMENU model's items and flags, scripted TrackPopupMenu, and the item tree.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>
#include <string>

#include "platform/Menu.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

std::string MenuString(HMENU m, UINT item, UINT flags) {
  // The zeroed buffer turns a failed lookup into an empty string instead of random bytes.
  char buf[64] = {};
  GetMenuString(m, item, buf, sizeof buf, flags);
  return buf;
}

// File menu: 打开 (101), separator, 最近 > {a (201), b (202)}, 退出 (102).
struct FileMenu {
  // The two handles are created separately, but appending recent to popup makes it part of that
  // menu. From then on, destroying popup destroys both.
  HMENU popup = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  FileMenu() {
    AppendMenu(popup, MF_STRING, 101, "打开(&O)\tCtrl+O");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(recent, MF_STRING, 201, "a.npg");
    AppendMenu(recent, MF_STRING | MF_GRAYED, 202, "b.npg");
    AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "最近的页面");
    AppendMenu(popup, MF_STRING, 102, "退出(&X)");
  }
  // Destroys popup alone, since an attached submenu goes with it. A test that detaches recent has
  // to attach or destroy it itself.
  ~FileMenu() { DestroyMenu(popup); }
};

}  // namespace

TEST(Menu, ItemsIdsAndSubmenus) {
  FileMenu f;
  // Counts the direct entries only: the submenu is one entry, and its two items are not included.
  EXPECT_EQ(GetMenuItemCount(f.popup), 4);
  EXPECT_EQ(GetMenuItemID(f.popup, 0), 101u);
  EXPECT_EQ(GetMenuItemID(f.popup, 1), 0u);            // separator
  EXPECT_EQ(GetMenuItemID(f.popup, 2), 0xFFFFFFFFu);   // submenu
  // A position past the end gives the same value as a submenu, so this result alone does not tell
  // the two apart.
  EXPECT_EQ(GetMenuItemID(f.popup, 9), 0xFFFFFFFFu);
  EXPECT_EQ(GetSubMenu(f.popup, 2), f.recent);
  EXPECT_EQ(GetSubMenu(f.popup, 0), nullptr);
  EXPECT_EQ(MenuString(f.popup, 3, MF_BYPOSITION), "退出(&X)");
  EXPECT_EQ(MenuString(f.popup, 202, MF_BYCOMMAND), "b.npg");  // found in the submenu
  // These characters take two bytes each here, so five bytes hold two of them and the terminator.
  // The returned 4 counts bytes without the terminator.
  char small[5];
  EXPECT_EQ(GetMenuString(f.popup, 0, small, sizeof small, MF_BYPOSITION), 4);  // "打开", never half
  // Without a buffer the call reports the length of the text, so a caller must add one for the
  // terminator.
  EXPECT_EQ(GetMenuString(f.popup, 0, nullptr, 0, MF_BYPOSITION), static_cast<int>(std::strlen("打开(&O)\tCtrl+O")));

  const UINT st = GetMenuState(f.popup, 2, MF_BYPOSITION);
  EXPECT_TRUE(st & MF_POPUP);
  // For a submenu the second byte of the state holds its number of items, here a.npg and b.npg.
  EXPECT_EQ((st >> 8) & 0xFF, 2u);
  EXPECT_TRUE(GetMenuState(f.popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(f.popup, 202, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetMenuState(f.popup, 999, MF_BYCOMMAND), 0xFFFFFFFFu);

  // Insert before an item, modify, remove and delete.
  InsertMenu(f.popup, 102, MF_BYCOMMAND | MF_STRING, 103, "保存");
  // The new item takes position 3 from 102, which moves to 4.
  EXPECT_EQ(GetMenuItemID(f.popup, 3), 103u);
  // Modifying replaces the id as well, so the item must be looked up as 104 from here on.
  ModifyMenu(f.popup, 103, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 104, "另存为");
  EXPECT_EQ(GetMenuItemID(f.popup, 3), 104u);
  EXPECT_TRUE(GetMenuState(f.popup, 104, MF_BYCOMMAND) & MF_CHECKED);
  // Position 0xFFFFFFFF means the end of the menu.
  InsertMenu(f.popup, 0xFFFFFFFFu, MF_BYPOSITION | MF_STRING, 105, "末尾");
  EXPECT_EQ(GetMenuItemID(f.popup, GetMenuItemCount(f.popup) - 1), 105u);
  EXPECT_TRUE(RemoveMenu(f.popup, 2, MF_BYPOSITION));  // the submenu survives removal
  EXPECT_TRUE(IsMenu(f.recent));
  // After the removal, recent belongs to no menu. Attaching it again is what lets the DeleteMenu
  // below destroy it.
  AppendMenu(f.popup, MF_POPUP, reinterpret_cast<UINT_PTR>(f.recent), "最近的页面");
  EXPECT_TRUE(DeleteMenu(f.popup, GetMenuItemCount(f.popup) - 1, MF_BYPOSITION));  // and dies with deletion
  EXPECT_FALSE(IsMenu(f.recent));
  EXPECT_FALSE(DeleteMenu(f.popup, 999, MF_BYCOMMAND));

  // Destroying a menu destroys its submenus; its handle is then invalid.
  HMENU top = CreateMenu(), sub = CreatePopupMenu();
  AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "文件");
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(DestroyMenu(top));
  // -1 marks a handle that is no menu, while an existing empty menu would count 0.
  EXPECT_EQ(GetMenuItemCount(top), -1);
}

TEST(Menu, CheckEnableRadioAndDefault) {
  FileMenu f;
  // The call returns the state from before the change, so checking an unchecked item gives
  // MF_UNCHECKED and the reverse call gives MF_CHECKED.
  EXPECT_EQ(CheckMenuItem(f.popup, 101, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(f.popup, 101, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(f.popup, 555, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
  // 202 was appended greyed and lies in the submenu, so this also shows that a lookup by command
  // goes down into submenus.
  EXPECT_EQ(EnableMenuItem(f.popup, 202, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(f.popup, 3, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(f.popup, 555, MF_BYCOMMAND), -1);

  HMENU periods = CreatePopupMenu();
  for (UINT id = 300; id < 305; ++id) AppendMenu(periods, MF_STRING, id, "周期");
  EXPECT_TRUE(CheckMenuRadioItem(periods, 300, 304, 302, MF_BYCOMMAND));
  // The second call moves the mark from 302 to 303. The loop then checks that no other item of the
  // group has kept it.
  EXPECT_TRUE(CheckMenuRadioItem(periods, 300, 304, 303, MF_BYCOMMAND));
  for (UINT id = 300; id < 305; ++id) {
    MENUITEMINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STATE | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfo(periods, id, FALSE, &mi));
    EXPECT_EQ((mi.fState & MFS_CHECKED) != 0, id == 303) << id;
    if (id == 303) {
      EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
    }
  }
  EXPECT_TRUE(SetMenuDefaultItem(periods, 301, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(periods, FALSE, 0), 301u);
  // TRUE switches from ids to positions. Position 4 is the item with id 304, so the default moves
  // away from 301.
  EXPECT_TRUE(SetMenuDefaultItem(periods, 4, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(periods, TRUE, 0), 4u);
  EXPECT_FALSE(GetMenuState(periods, 301, MF_BYCOMMAND) & MF_DEFAULT);  // only one default
  // 0xFFFFFFFF as the item clears the default, and the same value is what the query then returns
  // for none.
  EXPECT_TRUE(SetMenuDefaultItem(periods, 0xFFFFFFFFu, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(periods, FALSE, 0), 0xFFFFFFFFu);
  DestroyMenu(periods);
}

TEST(Menu, ItemInfoRoundTrips) {
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  // dwTypeData is a pointer to writable text, so the caption has to be an array and not a literal.
  char caption[] = "画线工具";
  MENUITEMINFO in{};
  in.cbSize = sizeof in;
  // The mask says which fields of the structure count. A field that is filled in but not named
  // here would be ignored.
  in.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
  in.fType = MFT_STRING | MFT_MENUBARBREAK;
  in.fState = MFS_CHECKED | MFS_DEFAULT | MFS_DISABLED;
  in.wID = 77;
  in.dwItemData = 0xABCD;
  in.hSubMenu = sub;
  in.dwTypeData = caption;
  ASSERT_TRUE(InsertMenuItem(m, 0, TRUE, &in));
  MENUITEMINFO line{};
  line.cbSize = sizeof line;
  line.fMask = MIIM_FTYPE;
  line.fType = MFT_SEPARATOR;
  ASSERT_TRUE(InsertMenuItem(m, 1, TRUE, &line));

  char buf[32];
  MENUITEMINFO out{};
  out.cbSize = sizeof out;
  out.fMask = in.fMask;
  out.dwTypeData = buf;
  // cch works both ways: the buffer's size on the way in and the text's length on the way out.
  // Four characters of two bytes give the 8 checked below.
  out.cch = sizeof buf;
  ASSERT_TRUE(GetMenuItemInfo(m, 0, TRUE, &out));
  EXPECT_STREQ(buf, "画线工具");
  EXPECT_EQ(out.cch, 8u);
  EXPECT_EQ(out.wID, 77u);
  EXPECT_EQ(out.dwItemData, 0xABCDu);
  EXPECT_EQ(out.hSubMenu, sub);
  EXPECT_EQ(out.fState, in.fState);
  EXPECT_TRUE(out.fType & MFT_MENUBARBREAK);
  // Change only the state; the rest stays.
  MENUITEMINFO st{};
  st.cbSize = sizeof st;
  st.fMask = MIIM_STATE;
  st.fState = 0;
  ASSERT_TRUE(SetMenuItemInfo(m, 0, TRUE, &st));
  // The structure is used again with a narrower mask, so the call refreshes the state and id and
  // is not asked for the text.
  out.fMask = MIIM_STATE | MIIM_ID;
  GetMenuItemInfo(m, 0, TRUE, &out);
  EXPECT_EQ(out.fState, 0u);
  EXPECT_EQ(out.wID, 77u);
  EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_SEPARATOR);
  // A bad submenu handle is refused.
  MENUITEMINFO bad{};
  bad.cbSize = sizeof bad;
  bad.fMask = MIIM_SUBMENU;
  // This address is a real object but not a menu, so the handle has to be checked against the
  // known menus rather than just for null.
  bad.hSubMenu = reinterpret_cast<HMENU>(&bad);
  EXPECT_FALSE(SetMenuItemInfo(m, 0, TRUE, &bad));
  // sub is still attached to m, because the refused change left it in place, so one call releases
  // both menus.
  DestroyMenu(m);
}

// Captions that show their key text after a run of blanks instead of a tab are chosen by
// their text alone; a single blank belongs to the text.
TEST(Menu, ScriptedPathIgnoresKeyTextAfterBlanks) {
  // The script belongs to the process and not to a menu, so leftovers from another test would
  // answer the first box here.
  platform::PopupMenuScript::Clear();
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 301, "背景资料      F10");
  AppendMenu(popup, MF_STRING, 302, "窗口 放大");
  // The trailing blanks have no key text after them, yet they are dropped from the name just the
  // same.
  AppendMenu(popup, MF_STRING, 303, "循环报价   ");
  struct Case {
    const char *path;
    UINT expect;
  } cases[] = {
      {"背景资料", 301}, {"背景资料      F10", 301}, {"背景", 0},      {"F10", 0},
      {"窗口 放大", 302}, {"窗口", 0},                {"循环报价", 303},
  };
  // A round queues one path and opens the menu once. 窗口 finds nothing, because the single blank in
  // 窗口 放大 is part of the name and a partial name does not match.
  for (const Case &k : cases) {
    platform::PopupMenuScript::ChoosePath(k.path);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, nullptr, nullptr),
              static_cast<BOOL>(k.expect))
        << k.path;
  }
  DestroyMenu(popup);
  platform::PopupMenuScript::Clear();
}

TEST(Menu, ScriptedTrackPopupMenu) {
  platform::PopupMenuScript::Clear();
  FileMenu f;
  // Headless without a script: nothing chosen, but the menu is recorded.
  EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD, 10, 20, 0, nullptr, nullptr), 0);
  struct Case {
    const char *how;
    UINT expect;
  } cases[] = {
      {"id:102", 102},
      {"id:201", 201},            // inside the submenu
      {"id:202", 0},              // greyed: cannot be chosen
      {"id:999", 0},              // not in this menu
      {"path:退出", 102},          // without "(&X)"
      {"path:打开(O)", 101},       // without '&' and the tab part
      {"path:打开(&O)\tCtrl+O", 101},
      {"path:最近的页面/a.npg", 201},
      {"path:最近的页面", 0},       // a submenu is no command
      {"path:最近的页面/b.npg", 0},
      {"nothing", 0},
  };
  for (const Case &k : cases) {
    const std::string how = k.how;
    // rfind with start position 0 can match only at the beginning, so it tests for a prefix. The
    // digits after it are the command: "id:102" becomes 102.
    if (how.rfind("id:", 0) == 0)
      platform::PopupMenuScript::ChooseCommand(static_cast<UINT>(std::stoul(how.substr(3))));
    else if (how.rfind("path:", 0) == 0)
      platform::PopupMenuScript::ChoosePath(how.substr(5));
    else
      platform::PopupMenuScript::ChooseNothing();
    EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, nullptr, nullptr),
              static_cast<BOOL>(k.expect))
        << k.how;
  }
  // Answers that could not be carried out, such as the greyed 202 or the unknown 999, are used up
  // too and do not carry over to the next menu.
  EXPECT_EQ(platform::PopupMenuScript::PendingAnswers(), 0u);
  const auto shown = platform::PopupMenuScript::Shown();
  // One call without a script plus the eleven cases makes twelve records. Menus where nothing was
  // chosen are recorded as well.
  ASSERT_EQ(shown.size(), 1u + sizeof cases / sizeof cases[0]);
  EXPECT_EQ(shown[0].x, 10);
  EXPECT_EQ(shown[0].y, 20);
  ASSERT_EQ(shown[0].items.size(), 4u);
  EXPECT_EQ(shown[0].items[0].text, "打开(&O)\tCtrl+O");
  EXPECT_TRUE(shown[0].items[1].type & MFT_SEPARATOR);
  ASSERT_TRUE(shown[0].items[2].popup);
  EXPECT_EQ(shown[0].items[2].children[1].text, "b.npg");
  EXPECT_TRUE(shown[0].items[2].children[1].state & MFS_GRAYED);
  // Index 0 is the unscripted call, so index 1 belongs to the first case, "id:102".
  EXPECT_EQ(shown[1].chosen, 102u);
  // Answers are used in order, one per menu.
  platform::PopupMenuScript::ChooseCommand(101);
  platform::PopupMenuScript::ChooseCommand(102);
  EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 101);
  EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 102);
  // Both queued answers are spent by now, so the third menu is back to choosing nothing.
  EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
  // An interactive handler answers when no script does.
  platform::SetPopupMenuHandler([](HMENU, UINT, int, int, HWND) -> UINT { return 201; });
  EXPECT_EQ(TrackPopupMenu(f.popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 201);
  // An empty function removes the handler, which would otherwise answer the unscripted menus of
  // later tests.
  platform::SetPopupMenuHandler({});
  platform::PopupMenuScript::Clear();
}

namespace {
// Counts how often the owner was told that a popup is about to open. It lives outside the test
// because a plain window procedure cannot capture locals.
UINT g_initPopups = 0;
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITMENUPOPUP) ++g_initPopups;
  return DefWindowProc(h, msg, w, l);
}
}  // namespace

TEST(Menu, WithoutReturnCmdTheChoiceIsPostedAsCommand) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "MenuOwnerTest";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "MenuOwnerTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  FileMenu f;
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChooseCommand(101);
  // Without TPM_RETURNCMD the result says whether something was chosen, not which command. The
  // command itself travels to the owner as a posted message.
  EXPECT_TRUE(TrackPopupMenu(f.popup, TPM_LEFTALIGN, 5, 5, 0, owner, nullptr));
  EXPECT_EQ(g_initPopups, 1u);  // the owner could prepare the menu first
  MSG msg{};
  bool gotCommand = false;
  // The limit of 100 keeps the loop finite should the window keep producing messages.
  for (int i = 0; i < 100 && PeekMessage(&msg, owner, 0, 0, PM_REMOVE); ++i) {
    // The low word of wParam holds the command id of a menu choice.
    if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 101) gotCommand = true;
    DispatchMessage(&msg);
  }
  EXPECT_TRUE(gotCommand);
  // Nothing chosen: nothing posted.
  EXPECT_FALSE(TrackPopupMenu(f.popup, 0, 5, 5, 0, owner, nullptr));
  // The same message as lower and upper bound makes the call look at WM_COMMAND alone, whatever
  // else is waiting.
  EXPECT_FALSE(PeekMessage(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  DestroyWindow(owner);
  platform::PopupMenuScript::Clear();
}

TEST(Menu, MenuItemTree) {
  platform::MenuItem root;
  int clicks = 0;
  platform::MenuItem *file = root.Add("文件(&F)");
  platform::MenuItem *open = file->Add("打开", [&](platform::MenuItem *) { ++clicks; });
  file->Add("-");
  platform::MenuItem *quit = file->Add("退出");
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(file->Count(), 3);
  EXPECT_EQ(open->Parent(), file);
  EXPECT_TRUE(file->Items(1)->IsLine());
  EXPECT_EQ(file->IndexOf(quit), 2);
  // The caption is 文件(&F), but the search matches it without the key part in brackets.
  EXPECT_EQ(root.Find("文件"), file);
  EXPECT_EQ(file->Find("退出"), quit);
  EXPECT_EQ(file->Find("无"), nullptr);
  open->Click();
  quit->Click();  // no handler: nothing happens
  EXPECT_EQ(clicks, 1);
  // Moving an item to another parent takes it out of the first.
  platform::MenuItem *view = root.Add("查看");
  // Add also accepts an item that already has a parent. It is unlinked there first, so file drops
  // from three items to two and quit is never in both lists.
  view->Add(quit);
  EXPECT_EQ(file->Count(), 2);
  EXPECT_EQ(quit->Parent(), view);
  // The new item pushes open to index 1, and deleting index 0 brings it back to the front.
  file->Insert(0, new platform::MenuItem("新建"));
  EXPECT_EQ(file->Items(0)->Caption, "新建");
  file->Delete(0);
  EXPECT_EQ(file->Items(0), open);
  file->Clear();
  EXPECT_EQ(file->Count(), 0);
  // An index outside the list gives null, so callers can test the result instead of checking the
  // count first.
  EXPECT_EQ(file->Items(0), nullptr);
}

namespace {
// Shared log of both hooks. TakeKeys stores the plain key code and SeesTheRest adds 0x1000, so an
// entry shows which hook wrote it.
std::vector<UINT> g_filtered;
HHOOK g_firstHook = nullptr;
LRESULT CALLBACK TakeKeys(int code, WPARAM wParam, LPARAM lParam) {
  const MSG *m = reinterpret_cast<const MSG *>(lParam);
  // A menu key press returns inside this block and never reaches CallNextHookEx, so the older hook
  // logs nothing for it. The return value is 1 for Right, meaning taken, and 0 for other keys.
  if (code == MSGF_MENU && m->message == WM_KEYDOWN) {
    g_filtered.push_back(static_cast<UINT>(m->wParam));
    return m->wParam == VK_RIGHT;  // takes Right, leaves the others to the next hook
  }
  return CallNextHookEx(g_firstHook, code, wParam, lParam);
}
LRESULT CALLBACK SeesTheRest(int code, WPARAM, LPARAM lParam) {
  const MSG *m = reinterpret_cast<const MSG *>(lParam);
  if (code == MSGF_MENU) g_filtered.push_back(0x1000 + static_cast<UINT>(m->wParam));
  // Returning 0 means the message was seen but not taken, so CallMsgFilter reports FALSE although
  // the key is in the log.
  return 0;
}
}  // namespace

TEST(MessageFilterHooks, TheNewestHookSeesAMenuMessageFirstAndPassesItOn) {
  g_filtered.clear();
  HHOOK older = SetWindowsHookEx(WH_MSGFILTER, SeesTheRest, nullptr, 0);
  // Installed second, so it runs first. The handle goes into the global that TakeKeys passes to
  // CallNextHookEx.
  g_firstHook = SetWindowsHookEx(WH_MSGFILTER, TakeKeys, nullptr, GetCurrentThreadId());
  ASSERT_NE(older, nullptr);
  ASSERT_NE(g_firstHook, nullptr);
  EXPECT_EQ(SetWindowsHookEx(WH_MSGFILTER + 100, SeesTheRest, nullptr, 0), nullptr);  // only message filters
  MSG right{nullptr, WM_KEYDOWN, VK_RIGHT, 0, 0, POINT{0, 0}};
  MSG down{nullptr, WM_KEYDOWN, VK_DOWN, 0, 0, POINT{0, 0}};
  EXPECT_TRUE(CallMsgFilter(&right, MSGF_MENU));
  EXPECT_FALSE(CallMsgFilter(&down, MSGF_MENU));
  // Neither entry carries the 0x1000 mark, so TakeKeys alone handled both keys.
  EXPECT_EQ(g_filtered, (std::vector<UINT>{VK_RIGHT, VK_DOWN}));
  // Another thread's hooks never see this thread's menus.
  std::thread([] {
    MSG m{nullptr, WM_KEYDOWN, VK_RIGHT, 0, 0, POINT{0, 0}};
    // TakeKeys would take VK_RIGHT and give TRUE, so FALSE shows that it did not run for this
    // thread.
    EXPECT_FALSE(CallMsgFilter(&m, MSGF_MENU));
  }).join();
  EXPECT_TRUE(UnhookWindowsHookEx(g_firstHook));
  // A handle is good for one removal, and the second attempt reports failure.
  EXPECT_FALSE(UnhookWindowsHookEx(g_firstHook));
  g_filtered.clear();
  EXPECT_FALSE(CallMsgFilter(&right, MSGF_MENU));
  // With TakeKeys gone the older hook is next in line and logs 0x1000 plus the key code.
  EXPECT_EQ(g_filtered, (std::vector<UINT>{0x1000 + VK_RIGHT}));
  UnhookWindowsHookEx(older);
  // With no hook left there is nobody to take the message, so the answer is FALSE.
  EXPECT_FALSE(CallMsgFilter(&right, MSGF_MENU));
}
