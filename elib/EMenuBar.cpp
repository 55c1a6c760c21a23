/*
 * Draws a skinned menu bar as a window and runs its drop-down menus, by mouse and by keyboard.
 * Layout turns the visible menu items into rectangles, and painting, hit tests and keyboard moves
 * all use the index of such a rectangle, with CountFittingItems deciding how many are in use.
 * Opening an item goes through TrackItems, which fills a popup, lets the system run it, and
 * meanwhile learns through a message hook whether the user wants a neighbouring item. Popup
 * entries are known by running numbers, so the walk that builds a popup and the walk that finds
 * the chosen entry must count alike. The background bitmap is shared by the bars of the program
 * and redrawn when the size to paint differs from the last one drawn.
 */
#include "elib/EMenuBar.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "chartdraw/ChartUtil.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace {

const char kSkinIni[] = ".\\skin\\default\\skin.ini";
// Indexed by kLeftTop, kRightTop, kMinNormal, kMaxNormal, kRestoreNormal and kCloseNormal, so the
// order here must follow those constants.
const char *const kBitmapFiles[EMenuBar::kBitmapCount] = {
    ".\\skin\\default\\lefttop.bmp",   ".\\skin\\default\\righttop.bmp",      ".\\skin\\default\\minnormal.bmp",
    ".\\skin\\default\\maxnormal.bmp", ".\\skin\\default\\restorenormal.bmp", ".\\skin\\default\\closenormal.bmp"};

// Program-wide drawing state: one back bitmap as large as the largest bar drawn so far,
// and the size at which the background was last drawn into it.
HDC g_backDC = nullptr;
HBITMAP g_backBitmap = nullptr;
HGDIOBJ g_backOld = nullptr;
int g_backWidth = 0, g_backHeight = 0;
// -1 matches no real size, so the first Paint draws the background.
int g_drawnWidth = -1, g_drawnHeight = -1;

// The first maxBytes bytes of a text, never half a double-byte character.
std::string Cut(const char *text, size_t maxBytes) {
  if (!text) return std::string();
  return std::string(text, platform::GbkSafeLength(text, maxBytes));
}

// Coordinates are signed 16-bit halves: while the mouse is captured it can be left of or above the
// bar, and 0xFFFB must then read as -5, not 65531.
int SignedX(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
int SignedY(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }

// Appends the visible children of item to popup and returns the next free number. A submenu's
// entries are numbered before the entry that opens it: from 1, an entry A with two children
// followed by B gives the children 1 and 2, A 3 and B 4. Separators use up a number too; a hidden
// entry uses none, nor does anything below it.
int BuildNumbered(HMENU popup, platform::MenuItem *item, int first) {
  int n = first;
  for (int i = 0; i < item->Count(); ++i) {
    platform::MenuItem *child = item->Items(i);
    if (!child->Visible) continue;
    HMENU sub = nullptr;
    if (child->Count() > 0) {
      child->Click();  // lets the program fill the submenu
      sub = CreatePopupMenu();
      n = BuildNumbered(sub, child, n);
    }
    // The entry holds a pointer into this string, so it must live until InsertMenuItem has
    // returned.
    std::string caption = Cut(child->Caption.c_str(), 127);
    MENUITEMINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
    mi.wID = static_cast<UINT>(n);
    mi.fType = (child->IsLine() ? MFT_SEPARATOR : MFT_STRING) | (child->Break != platform::mbNone ? MFT_MENUBARBREAK : 0) |
               (child->RadioItem ? MFT_RADIOCHECK : 0);
    mi.fState = (child->Checked ? MFS_CHECKED : 0) | (child->Default ? MFS_DEFAULT : 0) |
                (child->Enabled ? 0 : (MFS_DISABLED | MFS_GRAYED));
    mi.dwItemData = static_cast<ULONG_PTR>(child->Tag);
    // Once attached, the submenu belongs to popup and is destroyed along with it.
    mi.hSubMenu = sub;
    mi.dwTypeData = caption.data();
    // The current count as a position (TRUE means by position) appends the entry at the end.
    InsertMenuItem(popup, static_cast<UINT>(GetMenuItemCount(popup)), TRUE, &mi);
    ++n;
  }
  return n;
}

// Walks like BuildNumbered; *n is the next number. Clicks and returns true on the match.
bool ClickNumbered(platform::MenuItem *item, int number, int *n) {
  for (int i = 0; i < item->Count(); ++i) {
    platform::MenuItem *child = item->Items(i);
    if (!child->Visible) continue;
    // Children come before the entry itself, as in BuildNumbered. Submenus are not clicked again
    // here, so the tree must still be as it was when the popup was built, or the numbers point to
    // other entries.
    if (child->Count() > 0 && ClickNumbered(child, number, n)) return true;
    if (*n == number) {
      child->Click();
      return true;
    }
    ++*n;
  }
  return false;
}

}  // namespace

// Returns the number after the last one used, so that a further menu can go on from there; with a
// null argument nothing is added and first comes back.
int BuildPopupMenu(HMENU popup, platform::MenuItem *item, int first) {
  if (!popup || !item) return first;
  return BuildNumbered(popup, item, first);
}

// The value of first must be the one BuildPopupMenu was given. False means that no visible entry
// has the number.
bool ClickMenuCommand(platform::MenuItem *item, int number, int first) {
  if (!item) return false;
  int n = first;
  return ClickNumbered(item, number, &n);
}

EMenuBar::EMenuBar(platform::MenuItem *menu) : m_pMenu(menu) {
  // A file that cannot be loaded leaves a null handle; BitmapSize then reports 0 by 0, and the
  // drawing code skips the picture.
  for (int i = 0; i < kBitmapCount; ++i)
    m_hBitmaps[i] = static_cast<HBITMAP>(LoadImage(nullptr, kBitmapFiles[i], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  // The colours are plain numbers in the ini file and go to GDI unchanged as COLORREF values.
  m_crMenuText = GetPrivateProfileInt("Color", "MenuText", 0, kSkinIni);
  m_crHotBackground = GetPrivateProfileInt("Color", "HotBackground", 13041111, kSkinIni);
  m_crCtrlBorder = GetPrivateProfileInt("Color", "CtrlBorder", 0, kSkinIni);
  m_crCaptionText = GetPrivateProfileInt("Color", "CaptionText", 255, kSkinIni);
  GetPrivateProfileString("Font", "Name", "宋体", m_szFontName, sizeof m_szFontName, kSkinIni);
  m_nFontSize = static_cast<int32_t>(GetPrivateProfileInt("Font", "Size", 12, kSkinIni));
  GetPrivateProfileString("CaptionFont", "Name", "隶书", m_szCaptionFontName, sizeof m_szCaptionFontName, kSkinIni);
  m_nCaptionFontSize = static_cast<int32_t>(GetPrivateProfileInt("CaptionFont", "Size", 14, kSkinIni));
  m_nCaptionFontStyle = static_cast<int32_t>(GetPrivateProfileInt("CaptionFont", "Style", 0, kSkinIni));
}

EMenuBar::~EMenuBar() {
  m_ItemRects.RemoveAll();
  // The window goes before the bitmaps, so no paint can come in that uses a deleted one. The
  // shared back bitmap stays, since other bars may draw from it.
  Destroy();
  for (HBITMAP &b : m_hBitmaps) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}

// Gives 0 by 0 for a missing bitmap, so that layout sums simply reserve no room for it.
SIZE EMenuBar::BitmapSize(int which) const {
  BITMAP bm{};
  if (!m_hBitmaps[which] || !GetObject(m_hBitmaps[which], sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

HWND EMenuBar::Frame() const { return m_hWnd ? GetAncestor(m_hWnd, GA_ROOT) : nullptr; }

bool EMenuBar::FrameMaximized() const {
  HWND frame = Frame();
  return frame && IsZoomed(frame);
}

void EMenuBar::FrameCommand(UINT command) {
  // Posted, so that closing the frame never destroys the bar inside its own handler.
  if (HWND frame = Frame()) PostMessage(frame, WM_SYSCOMMAND, command, 0);
}

// Turns a bar index, which counts visible items alone, into the menu item: with the second of
// three items hidden, index 1 is the third. The rectangles are numbered the same way. Null when
// there are not that many visible items.
platform::MenuItem *EMenuBar::VisibleItem(int index) const {
  if (!m_pMenu) return nullptr;
  int k = 0;
  for (int i = 0; i < m_pMenu->Count(); ++i) {
    platform::MenuItem *item = m_pMenu->Items(i);
    if (!item->Visible) continue;
    if (k++ == index) return item;
  }
  return nullptr;
}

// An item fits when its right edge lies left of righttop.bmp. The edges rise from item to item, so
// those that fit are always the first n, and n can serve as a loop bound. Width 400 with a 100
// wide bitmap gives a limit of 300: right edges 120, 250 and 300 make n 2.
void EMenuBar::CountFittingItems(int width) {
  const int limit = width - BitmapSize(kRightTop).cx;
  int n = 0;
  for (int i = 0; i < m_ItemRects.GetSize(); ++i)
    if (m_ItemRects.GetItems()[i].right < limit) ++n;
  m_nFittingItems = n;
}

// Must run again when captions or the set of visible items change, since the rectangles are not
// derived anywhere else.
void EMenuBar::Layout() {
  // The old index may mean another item after the new layout.
  m_nHotItem = -1;
  const int total = m_pMenu ? m_pMenu->Count() : 0;
  // Room for the case that all items are visible; cut down to the number filled in at the end.
  m_ItemRects.SetSize(total);
  HDC dc = CreateCompatibleDC(nullptr);  // measures as the screen does
  HFONT font = CreateFont(m_nFontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_szFontName);
  HGDIOBJ old = SelectObject(dc, font);
  int x = 20, visible = 0;
  for (int i = 0; i < total; ++i) {
    platform::MenuItem *item = m_pMenu->Items(i);
    if (!item->Visible) continue;
    const std::string text = Cut(item->Caption.c_str(), 255);
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    RECT &r = m_ItemRects.GetItems()[visible++];
    // Each item starts where the last one ended, with 16 pixels added to its text. A first caption
    // 32 wide takes 20 to 68, and the next item starts at 68.
    r = RECT{x, 2, x + sz.cx + 16, m_nHeight - 2};
    x = r.right;
  }
  // The font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  m_ItemRects.SetSize(visible);
  CountFittingItems(m_nWidth);
}

// Widths depend on the captions alone, so a new size moves just the top and bottom edges and
// changes how many items fit.
void EMenuBar::Resize(int width, int height) {
  for (int i = 0; i < m_ItemRects.GetSize(); ++i) {
    m_ItemRects.GetItems()[i].top = 2;
    m_ItemRects.GetItems()[i].bottom = height - 2;
  }
  CountFittingItems(width);
}

void EMenuBar::SetCaption(const char *text) {
  platform::CopyGbkField(m_szCaption, sizeof m_szCaption, text ? text : "");
  if (m_hWnd) Refresh();
}

// Right and bottom edges are outside, so adjoining items never both match: with items at 20 to 68
// and 68 to 120, x = 68 hits the second. Items that do not fit cannot be hit.
int EMenuBar::ItemAt(int x, int y) const {
  for (int i = 0; i < m_nFittingItems && i < m_ItemRects.GetSize(); ++i) {
    const RECT &r = m_ItemRects.GetItems()[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void EMenuBar::RepaintItem(int index) {
  // Callers pass -1 for no item, and an index from before a new layout may be too large; both are
  // ignored.
  if (!m_hWnd || index < 0 || index >= m_ItemRects.GetSize()) return;
  RECT r = m_ItemRects.GetItems()[index];
  InvalidateRect(m_hWnd, &r, FALSE);
  UpdateWindow(m_hWnd);
}

void EMenuBar::DrawBackground(int width, int height) {
  if (width > g_backWidth || height > g_backHeight) {
    // Each side grows on its own and never shrinks: after a bar of 800 by 30, one of 600 by 40
    // makes the bitmap 800 by 40.
    const int w = std::max(width, g_backWidth), h = std::max(height, g_backHeight);
    if (!g_backDC) g_backDC = CreateCompatibleDC(nullptr);
    HBITMAP bigger = CreateCompatibleBitmap(g_backDC, w, h);
    // The old bitmap and the recorded size stay as they were, so a later Paint of this size tries
    // again.
    if (!bigger) return;
    HGDIOBJ old = SelectObject(g_backDC, bigger);
    if (g_backBitmap) {
      // Possible only now: GDI does not delete a bitmap still selected into a DC, and the new one
      // has just taken its place.
      DeleteObject(g_backBitmap);
    } else {
      g_backOld = old;
    }
    g_backBitmap = bigger;
    g_backWidth = w;
    g_backHeight = h;
  }
  HDC mem = CreateCompatibleDC(g_backDC);
  const SIZE lt = BitmapSize(kLeftTop), rt = BitmapSize(kRightTop);
  if (m_hBitmaps[kLeftTop]) {
    HGDIOBJ old = SelectObject(mem, m_hBitmaps[kLeftTop]);
    BitBlt(g_backDC, 0, 0, lt.cx, lt.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  if (m_hBitmaps[kRightTop]) {
    HGDIOBJ old = SelectObject(mem, m_hBitmaps[kRightTop]);
    BitBlt(g_backDC, width - rt.cx, 0, rt.cx, rt.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  // Between them, row by row, a gradient from the last column of lefttop.bmp to the first
  // column of righttop.bmp, interpolated from the left colour to the right one.
  const int x0 = lt.cx - 1, x1 = width - rt.cx;
  // Needs the left bitmap for its colours and at least one column between the two pictures, which
  // also keeps the divisor below above zero.
  if (m_hBitmaps[kLeftTop] && x1 - x0 - 1 > 0) {
    for (int y = 0; y < lt.cy && y < height; ++y) {
      const COLORREF a = GetPixel(g_backDC, x0, y), b = GetPixel(g_backDC, x1, y);
      for (int x = x0 + 1; x <= x1 - 1; ++x) {
        // Runs from 0 in the first column between to just under 1 in the last. With x0 = 99 and x1
        // = 300, column 100 gives 0 and column 299 gives 199 / 200 = 0.995.
        const double t = static_cast<double>(x - x0 - 1) / static_cast<double>(x1 - x0 - 1);
        // The cast cuts the difference towards zero, so the result stays between the two colours
        // whichever is larger: from 100 to 200 at 0.995 gives 199.
        auto mix = [t](int from, int to) { return static_cast<BYTE>(from + static_cast<int>(t * (to - from))); };
        SetPixelV(g_backDC, x, y,
                  RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b))));
      }
    }
  }
  g_drawnWidth = width;
  g_drawnHeight = height;
}

void EMenuBar::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  const int width = m_nWidth, height = m_nHeight;
  // The recorded size is that of the last bar drawn, not of this one, so bars of different sizes
  // painted in turn redraw the background each time.
  if (width != g_drawnWidth || height != g_drawnHeight) DrawBackground(width, height);
  if (g_backDC) BitBlt(dc, 0, 0, width, height, g_backDC, 0, 0, SRCCOPY);

  // Window buttons, each at its own size, vertically centred.
  HDC mem = CreateCompatibleDC(dc);
  auto button = [&](int which, int x) {
    if (!m_hBitmaps[which]) return;
    const SIZE s = BitmapSize(which);
    HGDIOBJ old = SelectObject(mem, m_hBitmaps[which]);
    BitBlt(dc, x, (height - s.cy) / 2, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  };
  // The buttons stand three, two and one widths from the right edge, less 2 pixels: in a bar 800
  // wide with buttons of 20 they start at 738, 758 and 778.
  button(kMinNormal, width - 3 * BitmapSize(kMinNormal).cx - 2);
  const int maxOrRestore = FrameMaximized() ? kRestoreNormal : kMaxNormal;
  button(maxOrRestore, width - 2 * BitmapSize(maxOrRestore).cx - 2);
  button(kCloseNormal, width - BitmapSize(kCloseNormal).cx - 2);
  DeleteDC(mem);

  // Items.
  SetBkMode(dc, TRANSPARENT);
  HFONT font = CreateFont(m_nFontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_szFontName);
  HGDIOBJ oldFont = SelectObject(dc, font);
  int lastRight = -1;
  for (int i = 0; i < m_nFittingItems && i < m_ItemRects.GetSize(); ++i) {
    platform::MenuItem *item = VisibleItem(i);
    // The menu may have lost items since the last Layout.
    if (!item) break;
    RECT r = m_ItemRects.GetItems()[i];
    if (i == m_nHotItem) {
      HBRUSH brush = CreateSolidBrush(m_crHotBackground);
      HPEN pen = CreatePen(PS_SOLID, 1, m_crCtrlBorder);
      HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
      RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
      // The previous brush and pen go back first, as objects still selected cannot be deleted.
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(brush);
      DeleteObject(pen);
      SetTextColor(dc, m_crCtrlBorder);
    } else {
      SetTextColor(dc, m_crMenuText);
    }
    const std::string text = Cut(item->Caption.c_str(), 127);
    // Without DT_NOPREFIX an '&' is not drawn but underlines the next character, the key that
    // ItemWithMnemonic looks for.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    lastRight = r.right;
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);

  // Caption, centred in the room between the last item and righttop.bmp, only when it fits.
  if (m_szCaption[0]) {
    // The style is a set of bits: 1 is bold, 2 italic, 3 both.
    HFONT cf = CreateFont(m_nCaptionFontSize, 0, 0, 0, (m_nCaptionFontStyle & 1) ? FW_BOLD : FW_NORMAL,
                          (m_nCaptionFontStyle & 2) ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_szCaptionFontName);
    HGDIOBJ oc = SelectObject(dc, cf);
    const int len = static_cast<int>(std::strlen(m_szCaption));
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, m_szCaption, len, &sz);
    const int left = lastRight < 0 ? 0 : lastRight;
    const int room = width - BitmapSize(kRightTop).cx - left;
    if (sz.cx <= room) {
      SetTextColor(dc, m_crCaptionText);
      // With the last item ending at 300, a bar 800 wide and a right bitmap of 100, the room is
      // 400, and a caption 200 wide starts at 300 + 100 = 400.
      TextOutAA(dc, left + (room - sz.cx) / 2, (height - sz.cy) / 2, m_szCaption, len);
    }
    SelectObject(dc, oc);
    DeleteObject(cf);
  }
  EndPaint(m_hWnd, &ps);
}

void EMenuBar::OnMouseMove(WPARAM keys, int x, int y) {
  // The system reports the mouse leaving once per request, so the WM_MOUSELEAVE handler clears the
  // flag and the next move asks again.
  if (!m_bMouseTracked) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    if (TrackMouseEvent(&tme)) m_bMouseTracked = 1;
  }
  const int hot = ItemAt(x, y);
  if (hot != m_nHotItem) {
    const int old = m_nHotItem;
    m_nHotItem = hot;
    RepaintItem(old);
    RepaintItem(hot);
  }
  // Drags the frame after a press on an empty part of the bar took the capture. The bar moves with
  // its frame, so the distance from the press point is what is still to go: pressed at 200 and now
  // at 210, the frame moves by 10 and the mouse is at 200 again. A maximized frame stays put.
  if ((keys & MK_LBUTTON) && GetCapture() == m_hWnd && !FrameMaximized()) {
    HWND frame = Frame();
    RECT fr;
    if (frame && GetWindowRect(frame, &fr))
      SetWindowPos(frame, nullptr, fr.left + x - m_nDragX, fr.top + y - m_nDragY, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void EMenuBar::OnLButtonDown(int x, int y) {
  // One width, that of minnormal.bmp, serves for all three buttons, so the pictures must be
  // equally wide to match what Paint draws. In a bar 800 wide with buttons of 20, x from 738
  // minimizes, from 758 maximizes or restores, and from 778 closes.
  const int b = BitmapSize(kMinNormal).cx;
  if (x >= m_nWidth - 3 * b - 2) {
    if (x < m_nWidth - 2 * b - 2)
      FrameCommand(SC_MINIMIZE);
    else if (x < m_nWidth - b - 2)
      FrameCommand(FrameMaximized() ? SC_RESTORE : SC_MAXIMIZE);
    else
      FrameCommand(SC_CLOSE);
    return;
  }
  const int index = ItemAt(x, y);
  if (index < 0) {
    SetCapture(m_hWnd);
    m_nDragX = x;
    m_nDragY = y;
    return;
  }
  // Returns only when the menus are closed and a chosen command has run.
  TrackItems(index, false);
}

namespace {
// The bar whose menu is open and its filter hook (one menu at a time).
EMenuBar *g_trackingBar = nullptr;
HHOOK g_menuHook = nullptr;
}  // namespace

// Sees the messages of the system's own menu loop, which do not pass through the bar's WindowProc
// first. Returning 1 keeps a message from the menu; the others go on to the next hook.
LRESULT MenuBarFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_MENU && g_trackingBar && g_trackingBar->FilterMenuMessage(*reinterpret_cast<const MSG *>(lParam)))
    return 1;
  return CallNextHookEx(g_menuHook, code, wParam, lParam);
}

// Steps round the ends of the fitting items, or gives -1 when there are none. The second % is
// needed because C++ keeps the sign: from 0 back by 1 among 5 is -1, plus 5 is 4.
int EMenuBar::NeighbourItem(int index, int step) const {
  const int count = std::min(m_nFittingItems, static_cast<int>(m_ItemRects.GetSize()));
  if (count <= 0) return -1;
  return ((index + step) % count + count) % count;
}

// Each pass opens one item's menu and waits for it to close. It goes round again when
// FilterMenuMessage asked for another item or KeyboardMode returns one, and ends after a command
// or when the menu was closed otherwise.
void EMenuBar::TrackItems(int index, bool byKeyboard) {
  while (index >= 0) {
    platform::MenuItem *item = VisibleItem(index);
    if (!item) break;
    m_nHotItem = index;
    Redraw();
    item->Click();  // lets the program fill the submenu
    HMENU popup = CreatePopupMenu();
    // Numbers start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
    BuildPopupMenu(popup, item, 1);
    // The click handler may have changed the menu (and laid the bar out again).
    const RECT r = index < m_ItemRects.GetSize() ? m_ItemRects.GetItems()[index] : RECT{0, 0, 0, m_nHeight};
    POINT pt{r.left, r.bottom};
    ClientToScreen(m_hWnd, &pt);
    // FilterMenuMessage and the WM_MENUSELECT handler read and set these fields while the menu is
    // open, so they must be reset before TrackPopupMenu.
    m_hTrackedMenu = popup;
    m_hSelectedMenu = nullptr;
    m_bSelectedOpensMenu = false;
    m_nTrackedItem = index;
    m_nSwitchTo = -1;
    m_bEscaped = false;
    // A menu opened from the keyboard shows its first item highlighted.
    if (byKeyboard) PostMessage(m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
    // Kept on the stack and put back afterwards, so that a menu opened within another leaves the
    // outer one its bar and hook.
    EMenuBar *outer = g_trackingBar;
    HHOOK outerHook = g_menuHook;
    g_trackingBar = this;
    g_menuHook = SetWindowsHookEx(WH_MSGFILTER, MenuBarFilter, nullptr, GetCurrentThreadId());
    const int command = TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_LEFTBUTTON, pt.x,
                                       pt.y, 0, m_hWnd, nullptr);
    UnhookWindowsHookEx(g_menuHook);
    g_menuHook = outerHook;
    g_trackingBar = outer;
    if (byKeyboard) {  // a menu that did not take the highlight key (none was shown) leaves it
      MSG left;
      PeekMessage(&left, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    }
    DestroyMenu(popup);
    m_hTrackedMenu = nullptr;
    if (command > 0) {
      // The highlight goes before the command runs, and nothing of the bar is touched after it.
      m_nHotItem = -1;
      Redraw();
      ClickMenuCommand(item, command, 1);
      return;
    }
    index = -1;
    // A wish to switch comes first; Esc leads to the bar's menu mode, whose -1 ends the loop.
    if (m_nSwitchTo >= 0) {
      index = m_nSwitchTo;
      byKeyboard = m_bSwitchByKeyboard;
    } else if (m_bEscaped) {
      index = KeyboardMode(m_nTrackedItem, &byKeyboard);
    }
  }
  m_nHotItem = -1;
  Redraw();
}

// Returns true to keep the message from the open menu. It opens nothing itself: it notes the
// wanted item, and EndMenu makes TrackPopupMenu return so that TrackItems can act on it.
bool EMenuBar::FilterMenuMessage(const MSG &msg) {
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    // The message's own point is in screen coordinates, whichever window it was meant for.
    POINT pt = msg.pt;
    ScreenToClient(m_hWnd, &pt);
    const int item = ItemAt(pt.x, pt.y);
    if (item < 0 || item == m_nTrackedItem) return false;
    m_nSwitchTo = item;
    m_bSwitchByKeyboard = false;
    EndMenu();
    return true;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  // True while nothing is selected yet or the selection is in the item's own popup, not in a
  // submenu.
  const bool topLevel = !m_hSelectedMenu || m_hSelectedMenu == m_hTrackedMenu;
  switch (msg.wParam) {
    case VK_RIGHT:
      if (m_bSelectedOpensMenu) return false;  // the menu opens the submenu
      m_nSwitchTo = NeighbourItem(m_nTrackedItem, 1);
      break;
    case VK_LEFT:
      if (!topLevel) return false;  // the menu closes the submenu
      m_nSwitchTo = NeighbourItem(m_nTrackedItem, -1);
      break;
    case VK_ESCAPE:
      // Just noted here; TrackItems enters the menu mode once the menu has closed.
      if (topLevel) m_bEscaped = true;
      return false;  // the menu closes the level
    default:
      return false;
  }
  // With a single fitting item the neighbour is the item itself: the key is swallowed and the menu
  // stays open. The wish is cleared so that closing the menu later is not taken for a switch.
  if (m_nSwitchTo < 0 || m_nSwitchTo == m_nTrackedItem) {
    m_nSwitchTo = -1;
    return true;
  }
  m_bSwitchByKeyboard = true;
  EndMenu();
  return true;
}

void EMenuBar::EnterKeyboardMode() {
  // NeighbourItem(0, 0) is negative just when no item fits. A menu already open keeps the mode
  // from starting a second time.
  if (!m_hWnd || !IsWindowVisible(m_hWnd) || m_hTrackedMenu || NeighbourItem(0, 0) < 0) return;
  bool byKeyboard = true;
  const int open = KeyboardMode(0, &byKeyboard);
  if (open >= 0) TrackItems(open, byKeyboard);
}

// The fitting item whose caption marks the key's letter or digit with '&', or -1.
int EMenuBar::ItemWithMnemonic(WPARAM key) const {
  const int count = std::min(m_nFittingItems, static_cast<int>(m_ItemRects.GetSize()));
  for (int i = 0; i < count; ++i) {
    const platform::MenuItem *item = VisibleItem(i);
    if (!item || !item->Enabled) continue;
    const std::string &caption = item->Caption;
    // Stops one short of the end, since an '&' there has no character to mark.
    for (size_t k = 0; k + 1 < caption.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(caption[k]);
      if (c >= 0x80) {  // a double-byte character: its trail byte is never an '&'
        ++k;
        continue;
      }
      if (c != '&') continue;
      const unsigned char next = static_cast<unsigned char>(caption[k + 1]);
      // "&&" stands for a plain '&' and marks nothing, so both are passed over.
      if (next == '&') {
        ++k;
        continue;
      }
      // Letter keys arrive as their capital, so "&f" and "&F" both answer to 'F'.
      if (next < 0x80 && static_cast<WPARAM>(std::toupper(next)) == key) return i;
      // The first mark decides; later ones in the same caption do not count.
      break;
    }
  }
  return -1;
}

// The bar's menu mode, entered by the keyboard or after Esc closed an item's menu, as a
// window's menu bar has it: the item highlighted, Left and Right move the highlight, Down,
// Up and Enter open the highlighted item's menu, a letter or digit opens the item marked
// with it (another letter is ignored), a click on an item opens that one; Esc, Alt, F10,
// another key or a click elsewhere leave the mode. The keys and clicks are the bar's
// meanwhile (no view or hot key sees them). Returns the item to open, or -1; *byKeyboard
// tells whether a key or a click opens it.
int EMenuBar::KeyboardMode(int index, bool *byKeyboard) {
  m_nHotItem = index;
  Redraw();
  // The capture brings clicks outside the bar here as well, so that they can end the mode.
  SetCapture(m_hWnd);
  int open = -1;
  *byKeyboard = true;
  for (;;) {
    if (GetCapture() != m_hWnd) break;  // another window took the mouse: the mode ends
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // WM_QUIT was taken by this inner loop and is posted again for the program's main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    const UINT m = msg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      const WPARAM key = msg.wParam;
      if (key == VK_LEFT || key == VK_RIGHT) {
        const int next = NeighbourItem(index, key == VK_RIGHT ? 1 : -1);
        if (next >= 0) index = next;
        m_nHotItem = index;
        Redraw();
        continue;
      }
      if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        const int marked = ItemWithMnemonic(key);
        if (marked < 0) continue;
        open = marked;
        break;
      }
      // Pressed alone, these neither open anything nor end the mode.
      if (key == VK_SHIFT || key == VK_CONTROL) continue;
      if (key == VK_DOWN || key == VK_UP || key == VK_RETURN) open = index;
      break;
    }
    // Dropped without effect, among them the release of the key that started the mode and the
    // characters of keys handled above.
    if (m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR || m == WM_SYSCHAR || m == WM_MOUSEMOVE ||
        m == WM_NCMOUSEMOVE || m == WM_MOUSELEAVE)
      continue;
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_NCLBUTTONDOWN ||
        m == WM_NCRBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
      POINT pt = msg.pt;
      ScreenToClient(m_hWnd, &pt);
      const int item = ItemAt(pt.x, pt.y);
      if (item >= 0 && m == WM_LBUTTONDOWN) {
        open = item;
        *byKeyboard = false;
      }
      break;
    }
    if (m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP) continue;
    // Paints, timers and the like go their normal way, so the program stays alive during the mode.
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // When an item is to be opened its highlight stays on, as TrackItems takes over from here.
  if (open < 0) {
    m_nHotItem = -1;
    Redraw();
  }
  return open;
}

void EMenuBar::OnLButtonDblClk(int x, int y) {
  // The strip left of the first item, which starts at 20, closes the frame on a double click.
  if (x >= 1 && x <= 19 && y >= 1 && y < m_nHeight) {
    FrameCommand(SC_CLOSE);
    return;
  }
  const int b = BitmapSize(kMinNormal).cx;
  // The first press has already given the button's command; the second must not add another.
  if (x >= m_nWidth - 3 * b - 2) return;
  if (ItemAt(x, y) >= 0) return;
  FrameCommand(FrameMaximized() ? SC_RESTORE : SC_MAXIMIZE);
}

LRESULT EMenuBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Resize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return DefWindowProc(message, wParam, lParam);
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: Paint covers the bar from the back bitmap, and erasing
      // before that would flicker.
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, SignedX(lParam), SignedY(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(SignedX(lParam), SignedY(lParam));
      return 0;
    case WM_LBUTTONUP:
      // Ends a drag of the frame.
      if (GetCapture() == m_hWnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(SignedX(lParam), SignedY(lParam));
      return 0;
    case WM_MOUSELEAVE:
      m_bMouseTracked = 0;
      if (m_nHotItem >= 0) {
        const int old = m_nHotItem;
        m_nHotItem = -1;
        RepaintItem(old);
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return 0;
    case WM_MENUSELECT:
      // 0xFFFF with no menu handle says that the menu has closed; it selects nothing, so the last
      // selection is kept. Otherwise lParam is the menu holding the selected entry, and MF_POPUP
      // tells that the entry opens a submenu, which decides what Left, Right and Esc do in
      // FilterMenuMessage.
      if (HIWORD(wParam) != 0xFFFF || lParam) {
        m_hSelectedMenu = reinterpret_cast<HMENU>(lParam);
        m_bSelectedOpensMenu = (HIWORD(wParam) & MF_POPUP) != 0;
      }
      return 0;
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}
