// TMVCmdBox: the strip of command buttons in the top right corner of a view. A child
// window of the view (EWnd) with 1..4 buttons of 16 x 14 pixels, 17 pixels apart, drawn
// from an off-screen bitmap of (count x 17 - 1) x 14 pixels; the button under the mouse is
// drawn in the hot colour. A press (or double click) on a button makes the owner view
// active and posts the button's page message to the owner's page, wParam 0, lParam the
// owner view:
//
//   id  glyph            message
//   0   a cross          WM_PAGE_CLOSEVIEW 2538
//   1   a window         WM_PAGE_ZOOM 2534
//   2   a restore mark   WM_PAGE_RESTORE 2535
//   3   a horizontal bar WM_PAGE_SPLITH 2536
//   4   a vertical bar   WM_PAGE_SPLITV 2537
//   5   a left arrow     WM_PAGE_ARROWKEY 2548
//   6   a right arrow    WM_PAGE_ARROWKEY + 1 2549
//   any other id posts nothing.
//
// The owner view places the strip at (client right - 1 - 16 x count, client top + 1) on
// every move and resize; the page turns command 1 into 2 and back when it zooms the view.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "elib/EWnd.h"
#include "platform/WinTypes.h"

class TMultiViewChild;

class TMVCmdBox : public EWnd {
 public:
  static constexpr int kMaxCommands = 4;
  static constexpr int kButtonWidth = 16;
  static constexpr int kButtonStep = 17;
  static constexpr int kHeight = 14;
  static constexpr COLORREF kNormalColor = 0xFFBF7F;
  static constexpr COLORREF kHotColor = 0x3F96FF;

  // Copies the ids (count clamped to 1..4), hot index -1, background 0; draws the bitmap,
  // makes the window (a visible child of the owner view) and places it at the owner's top
  // right corner.
  TMVCmdBox(TMultiViewChild *owner, const int *ids, int count);
  ~TMVCmdBox() override;

  // The window at (x, y), (count x 17 - 1) x 14, shown without activation, above the
  // owner's other child windows.
  void MoveTo(int x, int y);
  // Draws the bitmap again and repaints the window.
  void Refresh();
  // The page message of a command id, 0 for none.
  static UINT MessageOfCommand(int id);
  // Replaces every command `from` by `to` (zoom 1 and restore 2) and refreshes; true when
  // one was there.
  bool ReplaceCommand(int from, int to);

  int Count() const { return count_; }
  int Command(int index) const { return index >= 0 && index < count_ ? ids_[index] : -1; }
  int Width() const { return count_ * kButtonStep - 1; }
  int HotIndex() const { return hot_; }
  COLORREF Background() const { return background_; }
  void SetBackground(COLORREF colour) { background_ = colour; }
  // The colours of the buttons and of the button under the mouse (kNormalColor and
  // kHotColor unless the owner gives its own); drawn from the next Refresh on.
  COLORREF NormalColor() const { return normal_; }
  COLORREF HotColor() const { return hotColour_; }
  void SetButtonColors(COLORREF normal, COLORREF hot) {
    normal_ = normal;
    hotColour_ = hot;
  }
  // How often the strip was drawn again (tests see one redraw per change of the hot button).
  int RefreshCount() const { return refreshes_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawBitmap();
  void DrawGlyph(HDC dc, int id, int x, COLORREF colour);
  void Press(LPARAM point);

  TMultiViewChild *owner_;
  int32_t hot_ = -1;
  int32_t ids_[kMaxCommands] = {};
  int32_t count_ = 1;
  BYTE mouseInside_ = 0;
  HDC memDC_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  COLORREF background_ = 0;
  COLORREF normal_ = kNormalColor;
  COLORREF hotColour_ = kHotColor;
  int refreshes_ = 0;
};
