// Menus: the HMENU model (popup and main menus, items with ids, captions, states and
// submenus), TrackPopupMenu, and a small item tree in the style of the class library's
// menu items for code that builds its menus as objects (the skinned menu bar).
//
// Headless, a popup menu shows nothing and chooses nothing. Tests script the choice
// (platform::PopupMenuScript: answers by command id or by caption path, queued, one per
// TrackPopupMenu) and read what was shown; an interactive screen backend can install a
// handler that lets the user choose.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

using ULONG_PTR = uintptr_t;

// ---- Item flags of AppendMenu, InsertMenu, ModifyMenu and GetMenuState ----
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_RIGHTJUSTIFY 0x00004000u

// ---- MENUITEMINFO ----
#define MFT_STRING 0x00000000u
#define MFT_BITMAP 0x00000004u
#define MFT_MENUBARBREAK 0x00000020u
#define MFT_MENUBREAK 0x00000040u
#define MFT_OWNERDRAW 0x00000100u
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR 0x00000800u
#define MFT_RIGHTORDER 0x00002000u
#define MFT_RIGHTJUSTIFY 0x00004000u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x00000008u
#define MFS_HILITE 0x00000080u
#define MFS_ENABLED 0x00000000u
#define MFS_UNCHECKED 0x00000000u
#define MFS_UNHILITE 0x00000000u
#define MFS_DEFAULT 0x00001000u
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

#define GMDI_USEDISABLED 0x0001u
#define GMDI_GOINTOPOPUPS 0x0002u

// ---- TrackPopupMenu ----
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
using MENUITEMINFOA = MENUITEMINFO;
using LPMENUITEMINFO = MENUITEMINFO *;
using LPCMENUITEMINFO = const MENUITEMINFO *;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

// ---- Menus ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// newItem is the command id, or the submenu handle with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
// DeleteMenu destroys an item's submenu; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

int GetMenuItemCount(HMENU menu);
// The id of the item at a position; 0xFFFFFFFF for a submenu or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Previous check state (MF_CHECKED or MF_UNCHECKED), 0xFFFFFFFF when the item is missing.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when the item is missing.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// item -1 removes the default.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
// Copies at most maxCount-1 bytes of the caption; with a null buffer returns its length.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);
// Type and state flags of an item; for a submenu also MF_POPUP and the item count in the
// high byte of the low word. 0xFFFFFFFF when the item is missing.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);

// Shows a popup menu at a screen point for the owner window. The owner first receives
// WM_INITMENUPOPUP (sent). With TPM_RETURNCMD the chosen command id is returned (0 for
// none); otherwise the choice is posted to the owner as WM_COMMAND and the result is
// non-zero when something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS *params);

// Ends the menu that the calling thread's TrackPopupMenu shows (nothing chosen).
BOOL EndMenu();

namespace platform {

// ---- What TrackPopupMenu showed (snapshots, the menu may be gone since) ----
struct ShownMenuItem {
  std::string text;  // caption as given (GBK), empty for a separator
  UINT id = 0;
  UINT type = 0;   // MFT_*
  UINT state = 0;  // MFS_*
  ULONG_PTR data = 0;
  bool popup = false;
  std::vector<ShownMenuItem> children;
};
struct ShownPopupMenu {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  int x = 0;
  int y = 0;
  UINT flags = 0;
  std::vector<ShownMenuItem> items;
  UINT chosen = 0;  // what TrackPopupMenu chose, 0 for nothing
};

// Scripted answers of popup menus, for tests. Each TrackPopupMenu takes the oldest queued
// answer; with none queued it chooses nothing. An answer that names no enabled command
// item of the menu shown chooses nothing as well.
class PopupMenuScript {
 public:
  // Choose the command item with this id (found in submenus too).
  static void ChooseCommand(UINT id);
  // Choose by captions from the top of the popup down into submenus. A caption matches
  // as written, without its '&' markers, and without a trailing "(X)" key hint or the
  // text after a tab ("不除权(&R)" matches "不除权(&R)", "不除权(R)" and "不除权").
  static void ChoosePath(const std::vector<std::string> &captions);
  // The same with the captions joined by '/'.
  static void ChoosePath(const std::string &path);
  static void ChooseNothing();
  // Forgets queued answers and what was shown.
  static void Clear();
  static size_t PendingAnswers();
  static std::vector<ShownPopupMenu> Shown();
};

// An interactive backend's chooser, used when no scripted answer is queued; it returns the
// chosen command id or 0. An empty function removes it.
using PopupMenuHandler = std::function<UINT(HMENU menu, UINT flags, int x, int y, HWND owner)>;
void SetPopupMenuHandler(PopupMenuHandler handler);
// The same backend's way to end the menu it shows (EndMenu). An empty function removes it.
void SetEndMenuHandler(std::function<void()> handler);
// True while an interactive backend's chooser runs a popup menu (TrackPopupMenu): like
// Windows' menus it then has the mouse, so that a press outside every window of the
// program (the desktop, another program's window) reaches the menu and closes it.
bool PopupMenuTracking();

// The caption as matched by PopupMenuScript: '&' markers taken out ("&&" is '&'), cut at a
// tab, trailing blanks removed. A path also matches the text before key text that follows
// a run of blanks ("背景资料      F10").
std::string PlainMenuText(const std::string &caption);
// A caption without its '&' markers ("&&" is '&'); GBK characters are kept whole.
std::string StripAccelMarkers(const std::string &caption);

// ---- Menu items as objects ----
enum MenuBreak { mbNone = 0, mbBreak = 1, mbBarBreak = 2 };

// An item of a menu tree: the caption "-" makes a separator line. An item owns its
// children; an item deleted on its own first leaves its parent.
class MenuItem {
 public:
  explicit MenuItem(std::string caption = std::string(), std::function<void(MenuItem *)> onClick = {});
  virtual ~MenuItem();
  MenuItem(const MenuItem &) = delete;
  MenuItem &operator=(const MenuItem &) = delete;

  std::string Caption;
  std::string Name;
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  bool Default = false;
  bool RadioItem = false;
  MenuBreak Break = mbNone;
  intptr_t Tag = 0;
  std::function<void(MenuItem *)> OnClick;

  // Adds a new child at the end and returns it.
  MenuItem *Add(std::string caption, std::function<void(MenuItem *)> onClick = {});
  // Takes ownership of an item (as last child, or before index).
  void Add(MenuItem *item);
  void Insert(int index, MenuItem *item);
  // Deletes the child at index (and its children).
  void Delete(int index);
  // Takes a child out of the item without deleting it (the caller owns it then).
  void Remove(MenuItem *item);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem *Items(int index) const;
  int IndexOf(const MenuItem *item) const;
  MenuItem *Parent() const { return parent_; }
  bool IsLine() const { return Caption == "-"; }
  // The first child whose plain caption (see PlainMenuText) equals the given one.
  MenuItem *Find(const std::string &caption) const;

  // Runs the click handler, when there is one.
  virtual void Click();

 private:
  MenuItem *parent_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace platform
