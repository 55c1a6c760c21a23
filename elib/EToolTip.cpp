/*
 * Shows a short text in a small child window sized to fit it. Show measures the text, and
 * measuring also stores the copy, the multi-line flag and the line height that Paint uses later,
 * so a paint shows whatever was measured last. Measuring and painting split lines with the same
 * helper, which keeps the window height and the drawn rows in step.
 */
#include "elib/EToolTip.h"

#include <cstring>
#include <string>

#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

constexpr COLORREF kTipFace = RGB(255, 255, 231);  // 15,204,351

// The lines of a multi-line text: pieces between "\r\n"; a last piece counts only when
// it is not empty.
template <class F>
void ForEachLine(const char *text, F &&f) {
  const char *p = text;
  for (;;) {
    const char *br = std::strstr(p, "\r\n");
    if (!br) {
      // For "a\r\n\r\nb\r\n" the callback gets "a", an empty line and "b"; the closing break adds
      // no fourth line.
      if (*p) f(std::string(p));
      return;
    }
    f(std::string(p, static_cast<size_t>(br - p)));
    p = br + 2;
  }
}

}  // namespace

EToolTip::EToolTip(HWND parent) {
  m_hFont = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, FF_SWISS, "宋体");
  Create(0, WS_CHILD, 0, 0, 0, 0, parent);
}

EToolTip::~EToolTip() {
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = nullptr;
}

SIZE EToolTip::MeasureText(const char *text) {
  SIZE size{0, 0};
  if (!text || !*text) return size;
  m_bMultiLine = std::strstr(text, "\r\n") != nullptr;
  platform::CopyGbkField(m_szText, sizeof m_szText, text);
  if (m_bMultiLine) {
    ForEachLine(m_szText, [&](const std::string &line) {
      SIZE s{0, 0};
      // An empty string measures 0 high, so a space stands in to give a blank line its full
      // height.
      GetTextExtent(&s, line.empty() ? " " : line.c_str(), nullptr, m_hFont);
      if (s.cx > size.cx) size.cx = s.cx;
      size.cy += s.cy;
      m_nLineHeight = s.cy;
    });
  } else {
    GetTextExtent(&size, m_szText, nullptr, m_hFont);
    m_nLineHeight = size.cy;
  }
  // Paint starts the text at 3, 3, so 5 extra pixels leave 2 at the right and bottom, one of them
  // for the frame: a 40 by 12 text gets a 45 by 17 window.
  size.cx += 5;
  size.cy += 5;
  return size;
}

int EToolTip::Show(POINT point, const char *text, HWND parent) {
  if (!text || !*text) {
    Hide();
    return 1;
  }
  if (parent && parent != GetParent(m_hWnd)) SetParent(m_hWnd, parent);
  const SIZE size = MeasureText(text);
  // A new text of the same size at the same point would not cause a repaint by itself.
  InvalidateRect(m_hWnd, nullptr, TRUE);
  SetWindowPos(m_hWnd, HWND_TOP, point.x, point.y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return 1;
}

void EToolTip::Hide() {
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
}

void EToolTip::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  SetBkMode(dc, TRANSPARENT);
  // These sizes come from the last WM_SIZE, which EWnd records when Show resizes the window.
  RECT r{0, 0, m_nWidth, m_nHeight};
  HBRUSH face = CreateSolidBrush(kTipFace);
  FillRect(dc, &r, face);
  DeleteObject(face);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, m_hFont);
  if (m_bMultiLine) {
    int y = 3;
    ForEachLine(m_szText, [&](const std::string &line) {
      if (!line.empty()) TextOut(dc, 3, y, line.c_str(), static_cast<int>(line.size()));
      y += m_nLineHeight;
    });
  } else {
    TextOut(dc, 3, 3, m_szText, static_cast<int>(std::strlen(m_szText)));
  }
  SelectObject(dc, oldFont);
  EndPaint(m_hWnd, &ps);
}

LRESULT EToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETFOCUS:
      // The tip never keeps the focus: it goes straight back to the window that lost it.
      SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      Hide();
      return DefWindowProc(message, wParam, lParam);
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}
