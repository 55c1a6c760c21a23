// EMenuBar: the main frame's top bar in the program's skin: a background of two skin
// bitmaps joined by a colour gradient, the top-level items of the frame's main menu as
// flat buttons opening their submenus as popup menus, a caption, and the minimise,
// maximise or restore, and close buttons. Clicking an empty part drags the frame.
#pragma once

#include <cstdint>

#include "elib/EArray.h"
#include "elib/EWnd.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Message.h"
#include "platform/WinTypes.h"

// Appends the visible children of a menu item to a popup menu, numbering the commands from
// first on; a child with children of its own first has its click handler run and gets a
// submenu built the same way (whose items take the numbers before its own). Returns the
// next free number.
int BuildPopupMenu(HMENU popup, platform::MenuItem *item, int first);
// Runs the click handler of the child with that number, walking in the numbering of
// BuildPopupMenu; false when no child carries it.
bool ClickMenuCommand(platform::MenuItem *item, int number, int first);

class EMenuBar : public EWnd {
 public:
  enum { kLeftTop, kRightTop, kMinNormal, kMaxNormal, kRestoreNormal, kCloseNormal, kBitmapCount };

  // Loads the skin bitmaps and settings of ".\skin\default\"; the menu is the root item
  // whose children are the bar's items. No window yet.
  explicit EMenuBar(platform::MenuItem *menu);
  ~EMenuBar() override;

  // Keeps at most 63 bytes (never half a character); repaints when the window exists.
  void SetCaption(const char *text);
  // Rebuilds the item rectangles from the menu (after creating the window and whenever
  // the menu changes).
  void Layout();
  // Fits the rectangles to a new height and recounts the fitting items.
  void Resize(int width, int height);

  // The keyboard's way into the bar, as a window's menu bar is entered by Alt pressed and
  // released alone (the frame hears it as SC_KEYMENU): the first item is highlighted and
  // the bar has the keys until Esc or a chosen command (see KeyboardMode).
  void EnterKeyboardMode();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HBITMAP m_hBitmaps[kBitmapCount] = {};
  COLORREF m_crMenuText = 0;
  COLORREF m_crHotBackground = 0;
  COLORREF m_crCtrlBorder = 0;
  COLORREF m_crCaptionText = 0;
  char m_szCaption[64] = {};
  char m_szFontName[32] = {};
  int32_t m_nFontSize = 0;
  char m_szCaptionFontName[32] = {};
  int32_t m_nCaptionFontSize = 0;
  int32_t m_nCaptionFontStyle = 0;
  int32_t m_bMouseTracked = 0;
  int32_t m_nDragX = -1;
  int32_t m_nDragY = -1;
  int32_t m_nHotItem = -1;
  int32_t m_nFittingItems = 0;
  platform::MenuItem *m_pMenu = nullptr;
  EArray<tagRECT> m_ItemRects{32};

 private:
  SIZE BitmapSize(int which) const;
  HWND Frame() const;
  bool FrameMaximized() const;
  void FrameCommand(UINT command);
  int ItemAt(int x, int y) const;
  platform::MenuItem *VisibleItem(int index) const;
  void CountFittingItems(int width);
  void RepaintItem(int index);
  void Paint();
  void DrawBackground(int width, int height);
  void OnLButtonDown(int x, int y);
  void OnLButtonDblClk(int x, int y);
  void OnMouseMove(WPARAM keys, int x, int y);

  // Menu tracking, as a window's menu bar tracks: while an item's menu is open, the
  // pointer over another item opens that one, Right (on an item without a submenu) and
  // Left (in the item's own menu) open the next and the previous; Esc leaves the bar in
  // its menu mode (see KeyboardMode).
  friend LRESULT MenuBarFilter(int code, WPARAM wParam, LPARAM lParam);
  void TrackItems(int index, bool byKeyboard);
  bool FilterMenuMessage(const MSG &msg);
  int KeyboardMode(int index, bool *byKeyboard);
  int ItemWithMnemonic(WPARAM key) const;
  int NeighbourItem(int index, int step) const;
  HMENU m_hTrackedMenu = nullptr;   // the open item's popup (its top level)
  HMENU m_hSelectedMenu = nullptr;  // the level of the highlighted item (WM_MENUSELECT)
  bool m_bSelectedOpensMenu = false;
  int m_nTrackedItem = -1;
  int m_nSwitchTo = -1;
  bool m_bSwitchByKeyboard = false;
  bool m_bEscaped = false;
};
