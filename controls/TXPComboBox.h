// TXPComboBox: a TComboBox that, on Windows XP and later (GetVersionEx 5.1 or more, read once
// for the run), trades its sunken border for the flat frame and paints a flat, hot-tracked
// drop button over the stock one: normal 0xFBCFB7, hot 0xFDEFDD, pressed 0xF4A58A, a
// 0xB99D7F line on its left, a 9 x 6 chevron in 0x85614D, and the combo box's own Color
// over the two-pixel sunken edge along the top and left of the edit part. On older systems
// it is the stock combo box.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TComboBox.h"

class TXPComboBox : public TComboBox {
 public:
  explicit TXPComboBox(TComponent *AOwner);

  void WndProc(TMessage &message) override;

  // The button state the next paint shows: 0 normal, 1 pressed, 2 hot.
  int ButtonState() const { return tracker_.state; }

  // The system version as major * 10000 + minor, read with GetVersionEx the first time a
  // combo box makes its window and kept for the rest of the run.
  static DWORD WindowsVersion();
  // Tests: the next combo box reads the version again.
  static void ForgetWindowsVersion();

 protected:
  void CreateParams(TCreateParams &params) override;
  void OnCreate() {}
  // WM_MOUSEMOVE and WM_MOUSELEAVE (named apart from the controls' OnMouseMove and
  // OnMouseLeave events).
  void OnMouseMoveMsg(WPARAM keys);
  void OnMouseLeaveMsg();
  void OnLButtonDown() { tracker_.state = 1; }
  void OnLButtonUp(int x, int y);
  void OnPaint(HDC dc);

 private:
  static bool Flat();

  flatlook::HotState tracker_;
};

namespace Xpcombobox {
void Register();
}  // namespace Xpcombobox
