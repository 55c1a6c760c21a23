// A form's menu bar: the top items of its TMainMenu drawn in a strip of the non-client
// area above the client area, opened by the mouse, by F10 or a lone Alt (then the arrows,
// Enter and Esc), and by Alt with an item's "&" letter. A form without one hears a lone
// Alt as SC_KEYMENU.
#include <algorithm>

#include "forms/FormsInternal.h"
#include "forms/Menus.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"

namespace {

// Created on the first call and shared from then on, so callers select it but must not delete it.
// Measuring and painting both use it, which keeps the item widths in step with the drawn text.
HFONT MenuFont() {
  static HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  return font;
}

// Hidden items are left out, so an index used with the bar (menuHot_, MenuBarItemAt,
// OpenMenuBarItem) is a position among the visible items, not in menu->Items(). With A, a hidden B
// and C, the index of C is 1.
std::vector<TMenuItem *> VisibleTopItems(TMainMenu *menu) {
  std::vector<TMenuItem *> items;
  if (!menu) return items;
  for (int i = 0; i < menu->Items()->Count(); ++i)
    if (TMenuItem *c = menu->Items()->Items(i); c && c->Visible) items.push_back(c);
  return items;
}

}  // namespace

void TCustomForm::SetMenu(TMainMenu *menu) {
  if (menu_ == menu) return;
  menu_ = menu;
  menuHot_ = -1;
  menuMode_ = false;
  // A painted state starts with the hot index and so is not empty; clearing it makes the next
  // CheckMenuBar on a visible form with a bar paint.
  menuBarState_.clear();
  // SWP_FRAMECHANGED has Windows work out the non-client area again, since the bar's height may
  // have gone from 0 to SM_CYMENU or back.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A form placed in a parent control or belonging to an MDI frame gets no strip, even with menu_
// set.
bool TCustomForm::UsesMenuBar() const { return menu_ && !TControl::Parent() && !MDIFrame(); }

int TCustomForm::MenuBarHeight() const { return UsesMenuBar() ? GetSystemMetrics(SM_CYMENU) : 0; }

// The result is in window coordinates, as GetWindowDC uses them, and ends where the client area
// begins. With the window at (100,100), the client origin at (108,150) and a bar 20 high, left is
// 8 and the strip runs from 30 to 50.
RECT TCustomForm::MenuBarRect() {
  if (!UsesMenuBar() || !HandleAllocated()) return RECT{0, 0, 0, 0};
  RECT win;
  GetWindowRect(Handle(), &win);
  POINT origin{0, 0};
  ::ClientToScreen(Handle(), &origin);
  RECT client;
  GetClientRect(Handle(), &client);
  const int left = origin.x - win.left, top = origin.y - win.top;
  return RECT{left, top - MenuBarHeight(), left + client.right, top};
}

std::vector<RECT> TCustomForm::MenuBarItemRects() {
  std::vector<RECT> rects;
  const RECT bar = MenuBarRect();
  if (bar.right <= bar.left) return rects;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int x = bar.left;
  for (TMenuItem *item : VisibleTopItems(menu_)) {
    std::string text;
    forms::SplitMenuCaption(item->Caption, &text, nullptr);
    text = forms::StripAccel(text);
    SIZE s{0, 0};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &s);
    // 14 pixels of padding, 7 on each side once DrawText centres the text: a text 24 wide takes
    // 38, and the next item starts right after it.
    const int w = s.cx + 14;
    rects.push_back(RECT{x, bar.top, x + w, bar.bottom});
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return rects;
}

// Gives the item's index, -1 for the bar beside its items, and -2 for a point outside the bar or a
// form without one.
int TCustomForm::MenuBarItemAt(POINT screen) {
  if (!UsesMenuBar() || !HandleAllocated()) return -2;
  RECT win;
  GetWindowRect(Handle(), &win);
  const POINT p{screen.x - win.left, screen.y - win.top};
  const RECT bar = MenuBarRect();
  if (!PtInRect(&bar, p)) return -2;
  const std::vector<RECT> rects = MenuBarItemRects();
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p)) return static_cast<int>(i);
  return -1;
}

void TCustomForm::PaintMenuBar() {
  if (!UsesMenuBar() || !HandleAllocated()) return;
  const RECT bar = MenuBarRect();
  if (bar.right <= bar.left) return;
  const std::vector<TMenuItem *> items = VisibleTopItems(menu_);
  const std::vector<RECT> rects = MenuBarItemRects();
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  // CheckMenuBar builds the same string, so both must change together or it would repaint on every
  // call. With the first item hot and a disabled second one it reads like "0|File|Edit*".
  std::string state = std::to_string(menuHot_);
  for (size_t i = 0; i < items.size() && i < rects.size(); ++i) {
    TMenuItem *item = items[i];
    RECT r = rects[i];
    const bool hot = static_cast<int>(i) == menuHot_;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Disabled comes before hot, so a disabled item keeps its grey text even on the highlight.
    SetTextColor(dc, GetSysColor(!item->Enabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    std::string text;
    forms::SplitMenuCaption(item->Caption, &text, nullptr);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    state += "|" + item->Caption + (item->Enabled ? "" : "*");
  }
  SelectObject(dc, oldFont);
  ReleaseDC(Handle(), dc);
  menuBarState_ = state;
}

// Compares the hot index, captions and enabled flags with what was last painted, so changes made
// directly on the items show up here. An item that becomes hidden drops out of the string and
// counts as a change too.
void TCustomForm::CheckMenuBar() {
  if (!UsesMenuBar() || !HandleAllocated() || !IsWindowVisible(Handle())) return;
  std::string state = std::to_string(menuHot_);
  for (TMenuItem *item : VisibleTopItems(menu_)) state += "|" + item->Caption + (item->Enabled ? "" : "*");
  if (state != menuBarState_) PaintMenuBar();
}

void TCustomForm::SetMenuHot(int index) {
  if (menuHot_ == index) return;
  menuHot_ = index;
  PaintMenuBar();
}

// False means that the index is out of range, the item is disabled or there is no window, and
// nothing was changed. True can also mean that a handler destroyed the form, so callers should not
// touch its members afterwards.
bool TCustomForm::OpenMenuBarItem(int index) {
  const std::vector<TMenuItem *> items = VisibleTopItems(menu_);
  if (index < 0 || index >= static_cast<int>(items.size()) || !HandleAllocated()) return false;
  TMenuItem *item = items[static_cast<size_t>(index)];
  if (!item->Enabled) return false;
  TAliveGuard alive(this);
  // Menu mode ends before any handler runs, so keys pressed in a dialog or popup it opens are not
  // taken as bar navigation.
  menuMode_ = false;
  SetMenuHot(index);
  if (item->Count() == 0) {
    item->Click();
  } else {
    // OnClick may rebuild the menu and free this very item, so the item is guarded as well as the
    // form.
    TAliveGuard itemAlive(item);
    Fire(item->OnClick, item);  // the top item's OnClick runs before its popup opens
    if (alive.Alive() && itemAlive.Alive()) {
      // Measured after OnClick, which may have changed captions and with them the positions.
      const std::vector<RECT> rects = MenuBarItemRects();
      RECT win;
      GetWindowRect(Handle(), &win);
      const RECT r = rects[std::min(rects.size() - 1, static_cast<size_t>(index))];
      forms::TrackMenuItems(item, win.left + r.left, win.top + r.bottom, Handle());
    }
  }
  if (alive.Alive()) SetMenuHot(-1);
  return true;
}

// Disabled items are passed over, so a later enabled item with the same letter can still answer.
bool TCustomForm::OpenMenuByAccel(unsigned ch) {
  const std::vector<TMenuItem *> items = VisibleTopItems(menu_);
  if (!UsesMenuBar()) return false;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->Enabled && forms::IsAccel(ch, items[i]->Caption)) return OpenMenuBarItem(static_cast<int>(i));
  return false;
}

// True means the key was used up. altAlone_ is set by pressing Alt and cleared by another key, so
// only an Alt released with nothing in between enters menu mode; Alt+F followed by the release
// does not.
bool TCustomForm::MenuBarKey(WORD key, bool down) {
  if (!HandleAllocated()) return false;
  if (!UsesMenuBar()) {
    // A form without a menu bar of its own (one drawn by a control of its top-level
    // window, or none) passes a lone Alt on as Windows' default handling of the release
    // does: WM_SYSCOMMAND with SC_KEYMENU to the top-level window, which may answer it by
    // giving its menu the keys.
    if (down) {
      altAlone_ = key == VK_MENU;
      return false;
    }
    if (key != VK_MENU || !altAlone_) return false;
    altAlone_ = false;
    if (HWND root = GetAncestor(Handle(), GA_ROOT)) SendMessage(root, WM_SYSCOMMAND, SC_KEYMENU, 0);
    return true;
  }
  const int count = static_cast<int>(VisibleTopItems(menu_).size());
  if (!down) {
    if (key == VK_MENU && altAlone_) {
      altAlone_ = false;
      if (count > 0) {
        menuMode_ = true;
        SetMenuHot(0);
        return true;
      }
    }
    return menuMode_;
  }
  if (menuMode_) {
    switch (key) {
      case VK_LEFT:
        // Adding count before the remainder keeps the value from going negative: with 3 items,
        // Left from 0 gives (0 + 3 - 1) % 3 = 2.
        SetMenuHot(count ? (menuHot_ + count - 1) % count : -1);
        break;
      case VK_RIGHT:
        SetMenuHot(count ? (menuHot_ + 1) % count : -1);
        break;
      case VK_RETURN:
      case VK_DOWN:
      case VK_UP:
        OpenMenuBarItem(menuHot_);
        break;
      case VK_ESCAPE:
      case VK_MENU:
      case VK_F10:
        // altAlone_ is already false in menu mode, so when Alt was the key that left it, its
        // release does not enter it again.
        menuMode_ = false;
        SetMenuHot(-1);
        break;
      default:
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) OpenMenuByAccel(key);
        break;
    }
    // Keys that match nothing are used up as well, so they don't reach the focused control while
    // the bar has the keys.
    return true;
  }
  if (key == VK_MENU) {
    altAlone_ = true;
    return false;
  }
  altAlone_ = false;
  // GetKeyState is negative while a key is down, so Shift+F10 and Ctrl+F10 are left to others.
  if (key == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && count > 0) {
    menuMode_ = true;
    SetMenuHot(0);
    return true;
  }
  return false;
}

// Asks the form's own menu, then the popup menus from the given control upwards, then the
// enclosing form or MDI frame. The first that takes the key ends the search.
bool TCustomForm::IsShortCut(WORD key, TShiftState shift, TWinControl *from) {
  TAliveGuard alive(this);
  if (menu_ && menu_->IsShortCut(key, shift)) return true;
  // A handler may have destroyed the form; true stops the caller from handling the key any
  // further.
  if (!alive.Alive()) return true;
  for (TControl *c = from; c && c != this; c = c->Parent())
    if (TPopupMenu *pm = c->PopupMenu(); pm && pm->IsShortCut(key, shift)) return true;
  // Passing this form as the start lets the outer form also ask this form's popup menu, which the
  // loop above leaves out.
  if (TCustomForm *outer = GetParentForm(TControl::Parent())) return outer->IsShortCut(key, shift, this);
  if (TCustomForm *frame = MDIFrame()) return frame->IsShortCut(key, shift, nullptr);
  return false;
}
