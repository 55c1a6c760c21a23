// Pieces the list classes share ("LISTBOX", "COMBOBOX", "SysListView32", "SysHeader32",
// "SysTreeView32"): row scrolling by the bars, the wheel and the keys, type-ahead search,
// item text drawing and WM_NOTIFY.
#pragma once

#include <functional>
#include <string>

#include "forms/StdWindowsInternal.h"
#include "platform/ListControls.h"
#include "platform/ScrollBar.h"

namespace forms::stdwin {

// Procedures of the list classes.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the list classes (called by RegisterStandardWindowClasses).
bool RegisterListClasses();

// Private messages between a combo box and its drop-down list.
constexpr UINT kComboListChosen = 0x2301;  // wParam: the item clicked in the list
constexpr UINT kComboListCancel = 0x2302;  // a press outside the list
constexpr UINT kListSetCombo = 0x2303;     // wParam: the combo box the list belongs to
constexpr UINT kListSetHot = 0x2304;       // wParam: the row highlighted; lParam 1: moved by a key
constexpr UINT kListTrackStart = 0x2305;  // wParam 1: the press that dropped the list is still held

// The client rectangle of a window.
RECT ClientOf(HWND hwnd);
// The height of a line of text in a font.
int FontLineHeight(HWND hwnd, HFONT font);

// The first row shown after a WM_VSCROLL code (the thumb's track position read from the
// window's bar), kept within 0..count-page.
int ScrolledTop(HWND hwnd, int code, int top, int page, int count);
// The pixels scrolled to the left after a WM_HSCROLL code (the thumb's track position read
// from the window's bar), kept within 0..total-page; unknown codes leave x.
int ScrolledX(HWND hwnd, int code, int x, int page, int total);
// The first row after a wheel turn (three rows a notch).
int WheelTop(WPARAM wParam, int top, int page, int count);
// Puts the vertical bar in step with count rows of which page are shown from top.
void SetRowBar(HWND hwnd, int count, int page, int top, bool disableNoScroll = false);
void SetPixelBar(HWND hwnd, int bar, int total, int page, int pos);
// A row index kept across a row deleted at index (the deleted row itself: -1).
inline void ShiftForDeletion(int &row, int index) {
  if (row == index)
    row = -1;
  else if (row > index)
    --row;
}
// The first row that shows row with page rows shown from top (top unchanged when it does).
int TopToShow(int row, int top, int page);
// The row a navigation key moves to from current (-1 when the key is not one).
int KeyTarget(WPARAM key, int current, int top, int page, int count);

// Type-ahead: characters typed within a second of each other make one prefix, and the next
// row (after the current one, wrapping) whose text starts with it, ignoring ASCII case,
// is found; -1 when none.
class TypeAhead {
 public:
  int Find(char c, int current, int count, const std::function<std::string(int)> &textOf);

 private:
  std::string prefix_;
  DWORD last_ = 0;
  unsigned char lead_ = 0;
};

// Draws a row's text in rect (6 pixels in from the sides unless margin says otherwise),
// single line with an end ellipsis, in the selection colours when selected (focused: the
// highlight; otherwise button face).
void DrawRowText(HDC dc, const RECT &rect, const std::string &text, UINT align, int margin);
void FillSelection(HDC dc, const RECT &rect, bool focused);
void SetSelectionColors(HDC dc, bool selected, bool focused, bool enabled);

// Sends WM_NOTIFY with hdr filled in from hwnd to its parent.
LRESULT SendNotify(HWND hwnd, NMHDR *hdr, UINT code);

}  // namespace forms::stdwin
