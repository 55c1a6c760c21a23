// Popup menus drawn as popup windows, for a screen that shows pictures: one window per
// open level, the items of the HMENU as TrackPopupMenu was given it, the mouse and the
// keys of the loop taken by the open menu until it closes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forms/FormsInternal.h"
#include "forms/Menus.h"
#include "forms/ScreenHandlers.h"
#include "forms/TApplication.h"
#include "forms/TCustomControl.h"
#include "platform/Menu.h"
#include "platform/ScreenBackend.h"

namespace forms {

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckWidth = 20;
constexpr int kArrowWidth = 16;

struct DrawnItem {
  std::string text;
  std::string keyText;
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  HMENU sub = nullptr;
  RECT rect{0, 0, 0, 0};

  bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
  bool Enabled() const { return !(state & (MFS_GRAYED | MF_DISABLED)); }
};

class TPopupMenuWindow;

// The menu that is open now: its levels, the choice, and whether it has ended.
struct PopupSession {
  std::vector<std::unique_ptr<TPopupMenuWindow>> levels;
  UINT chosen = 0;
  bool done = false;
  HWND owner = nullptr;  // told of each highlighted item (WM_MENUSELECT)

  // WM_MENUSELECT to the owner: the highlighted item of a level's menu (an item that opens
  // a submenu by its position, with MF_POPUP; another by its command id), or the menu's
  // end (flags 0xFFFF, no menu).
  void Selected(HMENU menu, int index);

  void OpenLevel(HMENU menu, int x, int y, UINT flags);
  void CloseFrom(size_t level);
  void Choose(const DrawnItem &item);
  void Cancel() { done = true; }
  int LevelAt(POINT screen) const;
};

PopupSession *&Current() {
  static PopupSession *session = nullptr;
  return session;
}

HFONT PopupFont() {
  static HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  return font;
}

class TPopupMenuWindow : public TCustomControl {
 public:
  TPopupMenuWindow(PopupSession *session, HMENU menu) : TCustomControl(nullptr), session_(session), menu_(menu) {
    SetVisible(false);
    SetColor(clMenu);
    ReadItems();
  }

  std::vector<DrawnItem> items;
  int hot = -1;

  HMENU Menu() const { return menu_; }

  // The place of the window for a point and the TrackPopupMenu alignment, kept on the
  // screen.
  void Place(int x, int y, UINT flags) {
    int w = 0, h = 2;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PopupFont());
    int keyW = 0;
    for (DrawnItem &it : items) {
      SIZE s{0, 0}, k{0, 0};
      const std::string plain = StripAccel(it.text);
      GetTextExtentPoint32(dc, plain.data(), static_cast<int>(plain.size()), &s);
      GetTextExtentPoint32(dc, it.keyText.data(), static_cast<int>(it.keyText.size()), &k);
      w = std::max<int>(w, s.cx);
      keyW = std::max<int>(keyW, k.cx);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    w += kCheckWidth + kArrowWidth + 8 + (keyW ? keyW + 16 : 0);
    int top = 1;
    for (DrawnItem &it : items) {
      const int ih = it.Separator() ? kSeparatorHeight : kItemHeight;
      it.rect = RECT{1, top, w - 1, top + ih};
      top += ih;
    }
    h = top + 1;
    if (flags & TPM_RIGHTALIGN) x -= w;
    else if (flags & TPM_CENTERALIGN) x -= w / 2;
    if (flags & TPM_BOTTOMALIGN) y -= h;
    else if (flags & TPM_VCENTERALIGN) y -= h / 2;
    const SIZE screen = platform::Screen().ScreenSize();
    x = std::clamp(x, 0, std::max(0, static_cast<int>(screen.cx) - w));
    y = std::clamp(y, 0, std::max(0, static_cast<int>(screen.cy) - h));
    SetBounds(x, y, w, h);
  }

  void Open() {
    Handle();
    TControl::SetVisible(true);
    SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }

  int ItemAt(POINT screen) {
    const POINT p = ScreenToClient(screen);
    for (size_t i = 0; i < items.size(); ++i)
      if (PtInRect(&items[i].rect, p)) return static_cast<int>(i);
    return -1;
  }

  void SetHot(int index) {
    if (hot == index) return;
    hot = index;
    Invalidate();
    session_->Selected(menu_, index);
  }

  // The next item that can be highlighted (separators are passed).
  int Step(int from, int delta) const {
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
      i = from < 0 && k == 0 ? (delta > 0 ? 0 : n - 1) : (i + delta + n) % n;
      if (!items[static_cast<size_t>(i)].Separator()) return i;
    }
    return -1;
  }

  void Dispatch(TMessage &m) override {
    if (m.Msg == WM_MOUSEACTIVATE) {
      m.Result = MA_NOACTIVATE;
      return;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  void CreateParams(TCreateParams &p) override {
    TCustomControl::CreateParams(p);
    p.Style = WS_POPUP | WS_BORDER;
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    p.WndParent = nullptr;
  }

  void Paint() override {
    TCanvas *c = Canvas();
    RECT all = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clMenu);
    c->FillRect(all);
    SelectObject(c->Handle(), PopupFont());
    for (size_t i = 0; i < items.size(); ++i) {
      const DrawnItem &it = items[i];
      RECT r = it.rect;
      if (it.Separator()) {
        const int y = (r.top + r.bottom) / 2;
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.left + 2, y - 1);
        c->LineTo(r.right - 2, y - 1);
        c->Pen()->SetColor(clBtnHighlight);
        c->MoveTo(r.left + 2, y);
        c->LineTo(r.right - 2, y);
        continue;
      }
      const bool isHot = static_cast<int>(i) == hot;
      if (isHot) {
        c->Brush()->SetColor(clHighlight);
        c->FillRect(r);
      }
      const TColor text = !it.Enabled() ? clGrayText : isHot ? clHighlightText : clMenuText;
      if (it.state & MFS_CHECKED) {
        const int cx = r.left + kCheckWidth / 2, cy = (r.top + r.bottom) / 2;
        c->Pen()->SetColor(text);
        c->Brush()->SetColor(text);
        if (it.type & MFT_RADIOCHECK) {
          c->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
        } else {
          c->Polyline({POINT{cx - 4, cy}, POINT{cx - 1, cy + 3}, POINT{cx + 4, cy - 3}});
          c->Polyline({POINT{cx - 4, cy + 1}, POINT{cx - 1, cy + 4}, POINT{cx + 4, cy - 2}});
        }
      }
      // The text is drawn after the mark: the mark's solid brush would otherwise leave the
      // canvas filling the text's background in the text colour.
      HDC dc = c->Handle();
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ColorToRGB(text));
      RECT tr{r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom};
      DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (!it.keyText.empty())
        DrawText(dc, it.keyText.c_str(), static_cast<int>(it.keyText.size()), &tr,
                 DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
      if (it.sub) {
        const int ax = r.right - kArrowWidth / 2 - 2, ay = (r.top + r.bottom) / 2;
        c->Pen()->SetColor(text);
        c->Brush()->SetColor(text);
        c->Polygon({POINT{ax - 2, ay - 4}, POINT{ax + 2, ay}, POINT{ax - 2, ay + 4}});
      }
      c->Brush()->SetColor(clMenu);
    }
  }

 private:
  void ReadItems() {
    const int n = GetMenuItemCount(menu_);
    for (int i = 0; i < n; ++i) {
      MENUITEMINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
      if (!GetMenuItemInfo(menu_, static_cast<UINT>(i), TRUE, &info)) continue;
      DrawnItem it;
      it.type = info.fType;
      it.state = info.fState;
      it.id = info.wID;
      it.sub = info.hSubMenu;
      const int len = GetMenuString(menu_, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
      std::string caption(static_cast<size_t>(std::max(0, len)) + 1, '\0');
      GetMenuString(menu_, static_cast<UINT>(i), caption.data(), len + 1, MF_BYPOSITION);
      caption.resize(static_cast<size_t>(std::max(0, len)));
      SplitMenuCaption(caption, &it.text, &it.keyText);
      items.push_back(std::move(it));
    }
  }

  PopupSession *session_;
  HMENU menu_;
};

void PopupSession::OpenLevel(HMENU menu, int x, int y, UINT flags) {
  auto window = std::make_unique<TPopupMenuWindow>(this, menu);
  window->Place(x, y, flags);
  window->Open();
  levels.push_back(std::move(window));
}

void PopupSession::Selected(HMENU menu, int index) {
  if (!owner || !IsWindow(owner)) return;
  if (!menu) {
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  UINT item = 0, flags = MF_HILITE;
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  if (index >= 0 && GetMenuItemInfo(menu, static_cast<UINT>(index), TRUE, &info)) {
    if (info.hSubMenu) {
      item = static_cast<UINT>(index);
      flags |= MF_POPUP;
    } else {
      item = info.wID;
    }
    if (info.fType & MFT_SEPARATOR) flags |= MF_SEPARATOR;
    if (info.fState & MFS_GRAYED) flags |= MF_GRAYED;
  }
  SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
}

void PopupSession::CloseFrom(size_t level) {
  const bool closed = levels.size() > level;
  while (levels.size() > level) levels.pop_back();
  // The highlight is back in the level that stays open.
  if (closed && !levels.empty()) Selected(levels.back()->Menu(), levels.back()->hot);
}

void PopupSession::Choose(const DrawnItem &item) {
  if (item.Separator() || !item.Enabled() || item.sub) return;
  chosen = item.id;
  done = true;
}

int PopupSession::LevelAt(POINT screen) const {
  for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i) {
    const TPopupMenuWindow *w = levels[static_cast<size_t>(i)].get();
    if (screen.x >= w->Left() && screen.x < w->Left() + w->Width() && screen.y >= w->Top() &&
        screen.y < w->Top() + w->Height())
      return i;
  }
  return -1;
}

// Opens the submenu of the hot item of a level beside it; opened by a key, its first item
// is highlighted.
void OpenSubmenu(PopupSession *s, size_t level, bool byKey = true) {
  TPopupMenuWindow *w = s->levels[level].get();
  if (w->hot < 0) return;
  const DrawnItem &it = w->items[static_cast<size_t>(w->hot)];
  if (!it.sub || !it.Enabled()) return;
  s->CloseFrom(level + 1);
  s->OpenLevel(it.sub, w->Left() + w->Width() - 2, w->Top() + it.rect.top - 1, TPM_LEFTALIGN | TPM_TOPALIGN);
  TPopupMenuWindow *sub = s->levels.back().get();
  if (byKey) sub->SetHot(sub->Step(-1, 1));
}

// True when the level's hot item has its submenu open beside it.
bool SubmenuOpen(const PopupSession *s, size_t level) {
  if (s->levels.size() <= level + 1) return false;
  const TPopupMenuWindow *w = s->levels[level].get();
  return w->hot >= 0 && s->levels[level + 1]->Menu() == w->items[static_cast<size_t>(w->hot)].sub;
}

void HandleKey(PopupSession *s, WORD key) {
  if (s->levels.empty()) {
    s->Cancel();
    return;
  }
  const size_t top = s->levels.size() - 1;
  TPopupMenuWindow *w = s->levels[top].get();
  switch (key) {
    case VK_DOWN:
      w->SetHot(w->Step(w->hot, 1));
      break;
    case VK_UP:
      w->SetHot(w->Step(w->hot, -1));
      break;
    case VK_RIGHT:
      OpenSubmenu(s, top);
      break;
    case VK_LEFT:
      if (top > 0) s->CloseFrom(top);
      break;
    case VK_ESCAPE:
      if (top > 0)
        s->CloseFrom(top);
      else
        s->Cancel();
      break;
    case VK_RETURN:
      if (w->hot >= 0) {
        const DrawnItem &it = w->items[static_cast<size_t>(w->hot)];
        if (it.sub)
          OpenSubmenu(s, top);
        else
          s->Choose(it);
      }
      break;
    default:
      if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        // An item's mnemonic chooses it (or opens its submenu); when several items share
        // the letter it only moves the highlight to the next of them, as Windows' menus do.
        std::vector<int> matches;
        for (size_t i = 0; i < w->items.size(); ++i)
          if (IsAccel(key, w->items[i].text)) matches.push_back(static_cast<int>(i));
        if (matches.empty()) break;
        if (matches.size() > 1) {
          auto next = std::upper_bound(matches.begin(), matches.end(), w->hot);
          w->SetHot(next == matches.end() ? matches.front() : *next);
          break;
        }
        w->SetHot(matches.front());
        const DrawnItem &it = w->items[static_cast<size_t>(matches.front())];
        if (it.sub)
          OpenSubmenu(s, top);
        else
          s->Choose(it);
      }
      break;
  }
}

void HandleMouse(PopupSession *s, const MSG &msg) {
  const int level = s->LevelAt(msg.pt);
  const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                    msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN ||
                    msg.message == WM_MBUTTONDOWN;
  if (level < 0) {
    if (down) s->Cancel();  // a press outside every level closes the menu
    return;
  }
  TPopupMenuWindow *w = s->levels[static_cast<size_t>(level)].get();
  const int item = w->ItemAt(msg.pt);
  if (item < 0 || w->items[static_cast<size_t>(item)].Separator()) return;
  const size_t at = static_cast<size_t>(level);
  // The pointer on an item, or a press or release of a button on it: a submenu of its
  // opens beside it (unless it is open already); over another item, what was open goes.
  const bool move = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
  if (item != w->hot) {
    w->SetHot(item);
    s->CloseFrom(at + 1);
  }
  if (w->items[static_cast<size_t>(item)].sub) {
    if (!SubmenuOpen(s, at) && (move || down || msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP))
      OpenSubmenu(s, at, false);
    return;
  }
  if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) s->Choose(w->items[static_cast<size_t>(item)]);
}

}  // namespace

UINT ShowDrawnPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  if (!platform::Screen().WantsFrames() || !IsMenu(menu) || Current()) return 0;
  PopupSession session;
  session.owner = owner;
  Current() = &session;
  session.OpenLevel(menu, x, y, flags);
  NextModalLoopIsSystems();
  Application->ModalStarted();
  forms::RunModalLoop(&session.done);
  Application->ModalFinished();
  session.CloseFrom(0);
  Current() = nullptr;
  session.Selected(nullptr, -1);
  return session.chosen;
}

void EndDrawnPopupMenu() {
  if (PopupSession *s = Current()) {
    s->Cancel();
    if (s->owner) PostMessage(s->owner, WM_NULL, 0, 0);  // the loop looks at its end again
  }
}

bool DrawnPopupTakes(const MSG &msg) {
  PopupSession *s = Current();
  if (!s || s->done) return false;
  const UINT m = msg.message;
  // The thread's message filter hooks see the menu's input first (a menu bar follows the
  // pointer and the arrow keys from one menu to the next with them).
  const bool input = m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR ||
                     m == WM_SYSCHAR || (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) ||
                     (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP);
  if (input) {
    MSG copy = msg;
    if (CallMsgFilter(&copy, MSGF_MENU)) return true;
    if (s->done) return true;
  }
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    HandleKey(s, static_cast<WORD>(msg.wParam));
    return true;
  }
  if (m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR || m == WM_SYSCHAR) return true;
  if ((m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP)) {
    HandleMouse(s, msg);
    return true;
  }
  return false;
}

}  // namespace forms
