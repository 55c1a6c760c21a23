// EToolTip: the program's own tip window, a small owner-painted child window with a light
// yellow face and a black frame showing one or more lines of text at a point of a parent.
#pragma once

#include <cstdint>

#include "elib/EWnd.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

class EToolTip : public EWnd {
 public:
  // Creates the font and a hidden child window of the parent at 0, 0 with size 0.
  explicit EToolTip(HWND parent);
  // Deletes the font, then the window.
  ~EToolTip() override;

  // An empty or null text hides the tip. Otherwise the tip moves into the given parent
  // (when not null and different), takes the measured size and shows at the point (the
  // parent's client coordinates) on top, without being activated. Always 1.
  int Show(POINT point, const char *text, HWND parent);
  void Hide();
  // The window size for the text; also keeps the text (at most 1,023 bytes, never half a
  // character), the multi-line flag and the line height.
  SIZE MeasureText(const char *text);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HFONT m_hFont = nullptr;
  int32_t m_bMultiLine = 0;
  int32_t m_nLineHeight = 0;
  char m_szText[1024] = {};

 private:
  void Paint();
};
