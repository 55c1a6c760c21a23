// Menus: the HMENU model, TrackPopupMenu with scripted or interactive choice, and the
// menu item tree.
#include "platform/Menu.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "platform/Gbk.h"
#include "platform/Message.h"

namespace {

// One entry of a menu. The sub handle is not an owning pointer and may outlive its menu, so code
// that follows it goes through AsMenu first. For an entry added with MF_POPUP, id holds the low 32
// bits of the submenu handle.
struct Item {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
  std::string text;
};

struct Menu {
  bool popup = true;
  std::vector<Item> items;
};

// Guards the live set and the contents of the menus. It is recursive because functions that hold
// it call others that lock again, as GetMenuDefaultItem does when it descends into a submenu.
std::recursive_mutex &MenuLock() {
  static std::recursive_mutex m;
  return m;
}
#define MENU_LOCK std::lock_guard<std::recursive_mutex> menuLockGuard_(MenuLock())

// An HMENU is simply the address of its Menu. This set lets AsMenu test a handle by value, without
// reading memory that may already be freed.
std::unordered_set<const void *> &LiveMenus() {
  static std::unordered_set<const void *> live;
  return live;
}

// Turns a handle into its Menu, or null for a null or destroyed handle. Call it with MENU_LOCK
// held, and use the pointer only while the lock is kept.
Menu *AsMenu(HMENU h) {
  if (!h || !LiveMenus().count(h)) return nullptr;
  return reinterpret_cast<Menu *>(h);
}

HMENU NewMenu(bool popup) {
  auto *m = new Menu;
  m->popup = popup;
  LiveMenus().insert(m);
  return reinterpret_cast<HMENU>(m);
}

// Deletes the menu and, recursively, its submenus. The menu leaves the live set before its items
// are walked, so a submenu that leads back to it, or one held by two items, is found dead the
// second time and is not deleted twice.
void Destroy(Menu *m) {
  LiveMenus().erase(m);
  for (Item &it : m->items)
    if (Menu *sub = AsMenu(it.sub)) Destroy(sub);
  delete m;
}

// Finds an item by position, or by command id in the menu and its submenus (depth first).
struct Found {
  // The menu that really holds the item, which may be a submenu of the one searched. The index is
  // kept because insertion and removal need a position; it goes stale as soon as items change.
  Menu *menu = nullptr;
  size_t index = 0;
  Item *item() const { return &menu->items[index]; }
};

bool FindById(Menu *m, UINT id, Found *out, int depth = 0) {
  // Bounds the recursion if menus contain each other in a loop.
  if (depth > 32) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item &it = m->items[i];
    // Separators are skipped because ItemFromFlags gives them id 0, which would otherwise match a
    // search for 0.
    if (!it.sub && !(it.type & MFT_SEPARATOR) && it.id == id) {
      *out = Found{m, i};
      return true;
    }
  }
  // Submenus are searched only after this level's own commands. With id 5 at position 3 here and
  // also inside the submenu at position 0, the result is position 3 of this menu.
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item &it = m->items[i];
    if (Menu *sub = AsMenu(it.sub)) {
      if (FindById(sub, id, out, depth + 1)) return true;
      if (it.id == id) {  // a submenu item addressed by the id it was given
        *out = Found{m, i};
        return true;
      }
    }
  }
  return false;
}

// Positions address only the given menu; ids reach into submenus. Fails for a dead handle, a
// position at or past the end, or an unknown id.
bool FindItem(HMENU h, UINT item, bool byPosition, Found *out) {
  Menu *m = AsMenu(h);
  if (!m) return false;
  if (byPosition) {
    if (item >= m->items.size()) return false;
    *out = Found{m, item};
    return true;
  }
  return FindById(m, item, out);
}

// The item described by MF_* flags of AppendMenu/InsertMenu/ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR newItem, LPCSTR text, Item *it) {
  it->type = flags & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_BITMAP | MF_OWNERDRAW | MF_RIGHTJUSTIFY);
  it->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    it->sub = reinterpret_cast<HMENU>(newItem);
    // A submenu must be alive when it is attached, so the callers fail before they have changed
    // the menu.
    if (!AsMenu(it->sub)) return false;
    it->id = static_cast<UINT>(newItem);
  } else {
    it->id = static_cast<UINT>(newItem);
  }
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it->text = text;
  // For owner-drawn items the text argument is an application value, stored as it is and not read
  // as a string.
  if (flags & MF_OWNERDRAW) it->data = reinterpret_cast<ULONG_PTR>(text);
  if (it->type & MFT_SEPARATOR) it->id = 0;
  return true;
}

void InsertAt(Menu *m, size_t pos, Item it) {
  if (pos > m->items.size()) pos = m->items.size();
  m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(pos), std::move(it));
}

// ---- Popup script ----

struct Answer {
  // Nothing is the default kind, so a plain Answer{} means the menu is dismissed without a choice.
  enum Kind { Command, Path, Nothing } kind = Nothing;
  UINT id = 0;
  std::vector<std::string> path;
};

// State shared by the scripting functions and Track. It has its own mutex, which is not recursive.
// Where both locks are needed, MENU_LOCK is taken first; keep that order to avoid a deadlock.
struct ScriptState {
  std::mutex m;
  std::deque<Answer> answers;
  std::vector<platform::ShownPopupMenu> shown;
  platform::PopupMenuHandler handler;
  std::function<void()> endHandler;
};
ScriptState &Script() {
  static ScriptState s;
  return s;
}

// Copies an item with its submenus by value, so the record stays readable after the menu is
// changed or destroyed. Items with a submenu report id 0, and the depth limit ends the copy for
// menus nested in a loop.
platform::ShownMenuItem Snapshot(const Item &it, int depth) {
  platform::ShownMenuItem s;
  s.text = it.text;
  s.id = it.sub ? 0 : it.id;
  s.type = it.type;
  s.state = it.state;
  s.data = it.data;
  s.popup = it.sub != nullptr;
  if (Menu *sub = AsMenu(it.sub); sub && depth < 32)
    for (const Item &c : sub->items) s.children.push_back(Snapshot(c, depth + 1));
  return s;
}

bool Enabled(const Item &it) { return !(it.state & (MF_GRAYED | MF_DISABLED)); }

// The caption's text before the key text that follows a run of two or more blanks
// ("背景资料      F10"); the whole caption when it has none.
std::string TextBeforeBlankKey(const std::string &caption) {
  for (size_t i = 0; i < caption.size(); i += platform::GbkCharLength(caption, i)) {
    // A single blank belongs to the caption; only two in a row can start the gap. "Save as  F12"
    // gives "Save as".
    if (caption[i] != ' ' || i + 1 >= caption.size() || caption[i + 1] != ' ') continue;
    size_t j = i;
    while (j < caption.size() && caption[j] == ' ') ++j;
    // Blanks that run to the end have no key text after them, so they do not cut the caption.
    if (j < caption.size()) return caption.substr(0, i);
  }
  return caption;
}

// Tries the strictest comparison first, then looser ones: exact, without markers and tab text,
// without a key after blanks, without a final "(X)". "Open (&O)\tCtrl+O" becomes "Open (O)", then
// "Open", and so matches "Open".
bool CaptionMatches(const std::string &caption, const std::string &want) {
  if (caption == want) return true;
  const std::string plain = platform::PlainMenuText(caption);
  if (plain == want || plain == platform::PlainMenuText(want)) return true;
  if (const std::string text = TextBeforeBlankKey(plain); text != plain && text == want) return true;
  // Without a trailing key hint "(X)".
  if (plain.size() >= 3 && plain.back() == ')' && plain[plain.size() - 3] == '(') {
    std::string shortPlain = plain.substr(0, plain.size() - 3);
    while (!shortPlain.empty() && shortPlain.back() == ' ') shortPlain.pop_back();
    if (shortPlain == want) return true;
  }
  return false;
}

// Turns a scripted answer into a command id. It gives 0 when the target is missing, disabled or a
// submenu, and for Nothing, so a script cannot pick what is greyed out. Needs MENU_LOCK held.
UINT Resolve(Menu *m, const Answer &a) {
  if (a.kind == Answer::Command) {
    Found f;
    if (!FindById(m, a.id, &f) || f.item()->sub || !Enabled(*f.item())) return 0;
    return a.id;
  }
  if (a.kind == Answer::Path) {
    Menu *cur = m;
    for (size_t k = 0; k < a.path.size(); ++k) {
      if (!cur) return 0;
      const Item *hit = nullptr;
      for (const Item &it : cur->items)
        if (!(it.type & MFT_SEPARATOR) && CaptionMatches(it.text, a.path[k])) {
          // The first matching caption decides. If it is disabled, a later item with the same
          // caption is not tried.
          hit = &it;
          break;
        }
      if (!hit || !Enabled(*hit)) return 0;
      // The last caption must name a command. A path that ends on a submenu chooses nothing, and
      // one that goes on past a command stops at the null menu in the next round.
      if (k + 1 == a.path.size()) return hit->sub ? 0 : hit->id;
      cur = AsMenu(hit->sub);
    }
  }
  return 0;
}

// Interactive popup menus running now (nested ones count each).
std::atomic<int> g_menuTracking{0};

// Shows a popup menu without drawing it: lets the owner prepare it, takes a snapshot, gets the
// choice from the script queue or else from the handler, and records the result. Returns the
// chosen id, or 0 for none.
UINT Track(HMENU h, UINT flags, int x, int y, HWND owner) {
  {
    MENU_LOCK;
    if (!AsMenu(h)) return 0;
  }
  // Sent before the snapshot so that the owner can fill, check or grey items first, and outside
  // the lock because the window procedure runs arbitrary code.
  if (owner && !(flags & TPM_NONOTIFY)) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
  platform::ShownPopupMenu shown;
  Answer answer;
  bool scripted = false;
  platform::PopupMenuHandler handler;
  {
    MENU_LOCK;
    // Looked up again, since the owner may have destroyed the menu while handling the message.
    Menu *m = AsMenu(h);
    if (!m) return 0;
    shown.menu = h;
    shown.owner = owner;
    shown.x = x;
    shown.y = y;
    shown.flags = flags;
    for (const Item &it : m->items) shown.items.push_back(Snapshot(it, 0));
    ScriptState &s = Script();
    std::lock_guard<std::mutex> g(s.m);
    // Each menu shown uses up one answer, in the order they were queued. The handler is consulted
    // only when the queue is empty.
    if (!s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
      scripted = true;
    } else {
      handler = s.handler;
    }
  }
  UINT chosen = 0;
  if (scripted) {
    MENU_LOCK;
    if (Menu *m = AsMenu(h)) chosen = Resolve(m, answer);
  } else if (handler) {
    // Counts by scope, so the counter drops again even if the handler throws.
    struct Tracking {
      Tracking() { ++g_menuTracking; }
      ~Tracking() { --g_menuTracking; }
    } tracking;
    // Runs with neither lock held, so the handler may call menu functions, use the script, or open
    // a nested popup menu.
    chosen = handler(h, flags, x, y, owner);
  }
  shown.chosen = chosen;
  {
    ScriptState &s = Script();
    std::lock_guard<std::mutex> g(s.m);
    // Recorded after the choice, even when nothing was chosen. A nested menu therefore appears in
    // the list before the one that opened it.
    s.shown.push_back(std::move(shown));
  }
  return chosen;
}

}  // namespace

// ---- Menus ----

HMENU CreateMenu() {
  MENU_LOCK;
  return NewMenu(false);
}

HMENU CreatePopupMenu() {
  MENU_LOCK;
  return NewMenu(true);
}

BOOL DestroyMenu(HMENU h) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m) return FALSE;
  Destroy(m);
  return TRUE;
}

BOOL IsMenu(HMENU h) {
  MENU_LOCK;
  return AsMenu(h) != nullptr;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  Item it;
  if (!m || !ItemFromFlags(flags, newItem, text, &it)) return FALSE;
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL InsertMenu(HMENU h, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  Item it;
  if (!m || !ItemFromFlags(flags, newItem, text, &it)) return FALSE;
  // By position the item goes into this menu itself; by id it goes before the item found, in
  // whichever menu holds that one.
  if (flags & MF_BYPOSITION) {
    InsertAt(m, position, std::move(it));  // beyond the end (or -1) appends
    return TRUE;
  }
  Found f;
  if (!FindById(m, position, &f)) {
    // An unknown id is no error: the item is appended to the menu that was passed in.
    m->items.push_back(std::move(it));
    return TRUE;
  }
  InsertAt(f.menu, f.index, std::move(it));
  return TRUE;
}

// Replaces an item in place. The lookup and the new description are both checked before anything
// is touched, so a failure leaves the menu as it was.
BOOL ModifyMenu(HMENU h, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MENU_LOCK;
  Found f;
  Item it;
  if (!FindItem(h, position, (flags & MF_BYPOSITION) != 0, &f) || !ItemFromFlags(flags, newItem, text, &it))
    return FALSE;
  Item &old = *f.item();
  // A submenu that the item no longer holds is destroyed, as Windows does.
  if (old.sub && old.sub != it.sub)
    if (Menu *sub = AsMenu(old.sub)) Destroy(sub);
  it.data = old.data;
  old = std::move(it);
  return TRUE;
}

namespace {
// Copies only the fields chosen by the mask. It may return false after some are already written,
// so callers pass a temporary item and store it only on success.
bool ApplyInfo(Item &it, const MENUITEMINFO *info) {
  const UINT mask = info->fMask;
  if (mask & MIIM_TYPE) {
    it.type = info->fType;
    // MIIM_TYPE sets type and text together; for separators, bitmaps and owner-drawn items
    // dwTypeData is not a string, so the text is cleared.
    it.text = (!(info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && info->dwTypeData) ? info->dwTypeData : "";
  }
  if (mask & MIIM_FTYPE) it.type = info->fType;
  if (mask & MIIM_STRING) it.text = info->dwTypeData ? info->dwTypeData : "";
  if (mask & MIIM_STATE) it.state = info->fState;
  if (mask & MIIM_ID) it.id = info->wID;
  if (mask & MIIM_SUBMENU) {
    if (info->hSubMenu && !AsMenu(info->hSubMenu)) return false;
    it.sub = info->hSubMenu;
  }
  if (mask & MIIM_DATA) it.data = info->dwItemData;
  return true;
}
}  // namespace

BOOL InsertMenuItem(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m || !info) return FALSE;
  Item it;
  if (!ApplyInfo(it, info)) return FALSE;
  if (byPosition) {
    InsertAt(m, item, std::move(it));
    return TRUE;
  }
  Found f;
  if (!FindById(m, item, &f)) {
    m->items.push_back(std::move(it));
    return TRUE;
  }
  InsertAt(f.menu, f.index, std::move(it));
  return TRUE;
}

namespace {
BOOL RemoveItem(HMENU h, UINT position, UINT flags, bool destroySub) {
  MENU_LOCK;
  Found f;
  if (!FindItem(h, position, (flags & MF_BYPOSITION) != 0, &f)) return FALSE;
  // Read before the erase, which destroys the item.
  HMENU sub = f.item()->sub;
  f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
  if (destroySub)
    if (Menu *s = AsMenu(sub)) Destroy(s);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) { return RemoveItem(h, position, flags, true); }
// Leaves the submenu alive, so its handle can be attached elsewhere; the caller must then destroy
// it. DeleteMenu destroys it along with the item.
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) { return RemoveItem(h, position, flags, false); }

int GetMenuItemCount(HMENU h) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// Gives 0xFFFFFFFF both for a bad position and for an item that opens a submenu, since such an
// item has no command.
UINT GetMenuItemID(HMENU h, int position) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
  const Item &it = m->items[static_cast<size_t>(position)];
  return it.sub ? 0xFFFFFFFFu : it.id;
}

HMENU GetSubMenu(HMENU h, int position) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return AsMenu(m->items[static_cast<size_t>(position)].sub) ? m->items[static_cast<size_t>(position)].sub : nullptr;
}

// Replaces only the check bit and returns its previous value, or 0xFFFFFFFF when the item is not
// found.
DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
  MENU_LOCK;
  Found f;
  if (!FindItem(h, item, (flags & MF_BYPOSITION) != 0, &f)) return 0xFFFFFFFFu;
  Item &it = *f.item();
  const DWORD old = it.state & MF_CHECKED;
  it.state = (it.state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
  MENU_LOCK;
  Found f;
  if (!FindItem(h, item, (flags & MF_BYPOSITION) != 0, &f)) return -1;
  Item &it = *f.item();
  const BOOL old = static_cast<BOOL>(it.state & (MF_GRAYED | MF_DISABLED));
  // Both bits are cleared before the new ones are set, so MF_ENABLED, which is 0, enables the
  // item.
  it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m) return FALSE;
  if (flags & MF_BYPOSITION) {
    // Checked before the loop, so a bad range changes nothing. It also keeps last below the item
    // count, so the counter cannot wrap.
    if (first > last || last >= m->items.size() || check < first || check > last) return FALSE;
    for (UINT i = first; i <= last; ++i) {
      Item &it = m->items[i];
      if (i == check) {
        it.state |= MF_CHECKED;
        it.type |= MFT_RADIOCHECK;
      } else {
        it.state &= ~MF_CHECKED;
      }
    }
    return TRUE;
  }
  Found f;
  if (!FindById(m, check, &f)) return FALSE;
  const UINT lo = std::min(first, last), hi = std::max(first, last);
  // Works in the menu that holds the checked item, which may be a submenu. With first 10, last 12
  // and check 11, item 11 is marked and 10 and 12 are cleared; ids outside the range keep their
  // marks.
  for (Item &it : f.menu->items) {
    if (it.sub || (it.type & MFT_SEPARATOR) || it.id < lo || it.id > hi) continue;
    if (it.id == check) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPosition) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m) return FALSE;
  Item *target = nullptr;
  // 0xFFFFFFFF means no default: the target stays null and the loop below just clears the old one.
  if (item != 0xFFFFFFFFu) {
    if (byPosition) {
      if (item >= m->items.size()) return FALSE;
      target = &m->items[item];
    } else {
      // Unlike FindById, this looks only at the menu's own items. A miss returns before the old
      // default is cleared.
      for (Item &it : m->items)
        if (it.id == item && !(it.type & MFT_SEPARATOR)) {
          target = &it;
          break;
        }
      if (!target) return FALSE;
    }
  }
  for (Item &it : m->items) it.state &= ~MFS_DEFAULT;
  if (target) target->state |= MFS_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU h, UINT byPosition, UINT flags) {
  MENU_LOCK;
  Menu *m = AsMenu(h);
  if (!m) return 0xFFFFFFFFu;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item &it = m->items[i];
    if (!(it.state & MFS_DEFAULT)) continue;
    if (!Enabled(it) && !(flags & GMDI_USEDISABLED)) return 0xFFFFFFFFu;
    if (it.sub && (flags & GMDI_GOINTOPOPUPS)) {
      // If the submenu has no usable default of its own, the answer falls back to the item that
      // opens it.
      const UINT inner = GetMenuDefaultItem(it.sub, byPosition, flags);
      if (inner != 0xFFFFFFFFu) return inner;
    }
    return byPosition ? static_cast<UINT>(i) : it.id;
  }
  return 0xFFFFFFFFu;
}

int GetMenuString(HMENU h, UINT item, LPSTR buffer, int maxCount, UINT flags) {
  MENU_LOCK;
  Found f;
  if (!FindItem(h, item, (flags & MF_BYPOSITION) != 0, &f)) return 0;
  const std::string &text = f.item()->text;
  // Without a buffer the result is the length in bytes, not counting the terminator.
  if (!buffer) return static_cast<int>(text.size());
  if (maxCount <= 0) return 0;
  // One byte of maxCount is kept for the terminator.
  size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
  // never half a double-byte character
  size_t safe = 0;
  while (safe < n) {
    const unsigned char c = static_cast<unsigned char>(text[safe]);
    const size_t step = (c >= 0x81 && c <= 0xFE && safe + 1 < text.size()) ? 2 : 1;
    // Stops before a character that would not fit whole. For two letters and one double-byte
    // character with maxCount 4, n is 3: the letters take safe to 2, the next step would reach 4,
    // so 2 bytes are copied.
    if (safe + step > n) break;
    safe += step;
  }
  std::memcpy(buffer, text.data(), safe);
  buffer[safe] = 0;
  return static_cast<int>(safe);
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  MENU_LOCK;
  Found f;
  if (!FindItem(h, item, (flags & MF_BYPOSITION) != 0, &f)) return 0xFFFFFFFFu;
  const Item &it = *f.item();
  UINT r = (it.type & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_BITMAP | MF_OWNERDRAW)) |
           (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT));
  // For a submenu the second byte carries its item count, so higher type bits are masked off
  // first. A checked item (0x08) with three entries gives 0x08 | 0x10 | 0x300 = 0x318.
  if (Menu *sub = AsMenu(it.sub)) r = (r & 0xFF) | MF_POPUP | (static_cast<UINT>(sub->items.size() & 0xFF) << 8);
  return r;
}

BOOL GetMenuItemInfo(HMENU h, UINT item, BOOL byPosition, LPMENUITEMINFO info) {
  MENU_LOCK;
  Found f;
  if (!info || !FindItem(h, item, byPosition != 0, &f)) return FALSE;
  const Item &it = *f.item();
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (mask & MIIM_STATE) info->fState = it.state;
  if (mask & MIIM_ID) info->wID = it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = AsMenu(it.sub) ? it.sub : nullptr;
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  if (mask & (MIIM_STRING | MIIM_TYPE)) {
    // With no buffer or a zero cch only the length is reported, so a caller can ask for the size
    // first. The test also keeps cch - 1 from wrapping around.
    if (info->dwTypeData && info->cch > 0) {
      const size_t n = std::min(it.text.size(), static_cast<size_t>(info->cch - 1));
      std::memcpy(info->dwTypeData, it.text.data(), n);
      info->dwTypeData[n] = 0;
      info->cch = static_cast<UINT>(n);
    } else {
      info->cch = static_cast<UINT>(it.text.size());
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  MENU_LOCK;
  Found f;
  if (!info || !FindItem(h, item, byPosition != 0, &f)) return FALSE;
  // Edited as a copy, so a dead submenu handle in the request leaves the real item unchanged.
  Item copy = *f.item();
  if (!ApplyInfo(copy, info)) return FALSE;
  *f.item() = std::move(copy);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT *) {
  const UINT chosen = Track(menu, flags, x, y, owner);
  // With TPM_RETURNCMD the caller gets the id itself and no WM_COMMAND is posted. Otherwise the
  // result only tells whether something was chosen, and the owner learns the id from the message.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && owner) PostMessage(owner, WM_COMMAND, chosen, 0);
  return chosen != 0;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS *) {
  return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

BOOL EndMenu() {
  std::function<void()> end;
  {
    ScriptState &s = Script();
    std::lock_guard<std::mutex> g(s.m);
    // Copied so that it runs after the lock is released; the script mutex is not recursive, and
    // the handler may call functions that take it.
    end = s.endHandler;
  }
  if (!end) return FALSE;
  end();
  return TRUE;
}

namespace platform {

// True only while an interactive handler runs; menus answered by the script are not counted.
bool PopupMenuTracking() { return g_menuTracking.load() > 0; }

// ---- Script ----

void PopupMenuScript::ChooseCommand(UINT id) {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  Answer a;
  a.kind = Answer::Command;
  a.id = id;
  s.answers.push_back(std::move(a));
}

void PopupMenuScript::ChoosePath(const std::vector<std::string> &captions) {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  Answer a;
  a.kind = Answer::Path;
  a.path = captions;
  s.answers.push_back(std::move(a));
}

// Splits at each slash: "File/Open" becomes "File" and "Open". A GBK trail byte is never '/', so
// no character is cut. A caption that itself contains a slash needs the vector overload.
void PopupMenuScript::ChoosePath(const std::string &path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  ChoosePath(parts);
}

void PopupMenuScript::ChooseNothing() {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  s.answers.push_back(Answer{});
}

// Forgets queued answers and recorded menus; the installed handlers stay.
void PopupMenuScript::Clear() {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  s.answers.clear();
  s.shown.clear();
}

size_t PopupMenuScript::PendingAnswers() {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  return s.answers.size();
}

std::vector<ShownPopupMenu> PopupMenuScript::Shown() {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  return s.shown;
}

void SetPopupMenuHandler(PopupMenuHandler handler) {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  s.handler = std::move(handler);
}

void SetEndMenuHandler(std::function<void()> handler) {
  ScriptState &s = Script();
  std::lock_guard<std::mutex> g(s.m);
  s.endHandler = std::move(handler);
}

// Drops a single '&' and turns a doubled one into a literal: "&Cut" gives "Cut", "A&&B" gives
// "A&B".
std::string StripAccelMarkers(const std::string &caption) {
  std::string out;
  for (size_t i = 0; i < caption.size();) {
    const size_t len = GbkCharLength(caption, i);
    if (len == 1 && caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out.push_back('&');
      i += (i + 1 < caption.size() && caption[i + 1] == '&') ? 2 : 1;
      continue;
    }
    out.append(caption, i, len);  // a double-byte character as it is
    i += len;
  }
  return out;
}

// Cuts at the first tab, then strips markers and trailing blanks: "&Save \tCtrl+S" gives "Save".
std::string PlainMenuText(const std::string &caption) {
  size_t cut = caption.size();
  for (size_t i = 0; i < caption.size(); i += GbkCharLength(caption, i))
    if (caption[i] == '\t') {
      cut = i;
      break;
    }
  std::string out = StripAccelMarkers(caption.substr(0, cut));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// ---- Menu items ----

MenuItem::MenuItem(std::string caption, std::function<void(MenuItem *)> onClick)
    : Caption(std::move(caption)), OnClick(std::move(onClick)) {}

// A child deleted on its own leaves its parent first; the parent's children are told that
// they have no parent any more before they go, so none of them detaches from a parent that
// is being destroyed.
MenuItem::~MenuItem() {
  // Takes this item out of the parent's owning list, so the parent does not delete it a second
  // time.
  if (parent_) parent_->Remove(this);
  Clear();
}

MenuItem *MenuItem::Add(std::string caption, std::function<void(MenuItem *)> onClick) {
  auto *item = new MenuItem(std::move(caption), std::move(onClick));
  Add(item);
  return item;
}

void MenuItem::Add(MenuItem *item) { Insert(Count(), item); }

// Takes ownership, so the item must come from new. An index out of range is clamped: a negative
// one puts the item first, a large one last.
void MenuItem::Insert(int index, MenuItem *item) {
  if (!item) return;
  if (item == this) return;
  if (item->parent_) item->parent_->Remove(item);  // moves from its old parent
  // Clamped only after the removal, which may have shortened this same list. Moving a child of a
  // three-item menu to index 3 leaves two items, so it goes in at 2, the end.
  index = std::clamp(index, 0, Count());
  item->parent_ = this;
  items_.insert(items_.begin() + index, std::unique_ptr<MenuItem>(item));
}

// Detaches without deleting; ownership passes to the caller. An item that is not a direct child is
// left untouched.
void MenuItem::Remove(MenuItem *item) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->get() == item) {
      (void)it->release();
      items_.erase(it);
      item->parent_ = nullptr;
      return;
    }
}

void MenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  MenuItem *item = items_[static_cast<size_t>(index)].get();
  // Detached first, so the destructor finds no parent and does not search this list again.
  Remove(item);
  delete item;
}

void MenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

MenuItem *MenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int MenuItem::IndexOf(const MenuItem *item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

// Searches direct children only, with the same loose caption rules as scripted paths; the first
// match wins.
MenuItem *MenuItem::Find(const std::string &caption) const {
  for (const auto &it : items_)
    if (CaptionMatches(it->Caption, caption)) return it.get();
  return nullptr;
}

void MenuItem::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace platform
