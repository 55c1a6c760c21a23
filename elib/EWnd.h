// EWnd: the library's small window class for windows that are not forms (the socket
// notification window, the tool tip, the menu bar, panels of the ranking board, the view
// command strip). One shared window procedure binds each window of class "EWnd" to its
// object through the program-wide map from window handle to object and hands every
// message to the object's virtual WindowProc.
//
// GUI thread only: creation goes through one program-wide pointer and the map is not
// locked.
#pragma once

#include <cstdint>

#include "elib/EMap.h"
#include "platform/WinTypes.h"

class EWnd {
 public:
  // Window null, sizes 0. The first construction registers the class "EWnd" and sizes the
  // window map.
  EWnd();
  // Destroys the window when there is one.
  virtual ~EWnd();

  // The system's default processing unless a subclass handles the message.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Creates a window of class "EWnd" without title, menu or creation data; 1 when it was
  // created and bound to this object, 0 otherwise (the object stays usable).
  int Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  HDC GetDC();
  int ReleaseDC(HDC dc);
  // Width and height of the text; without a device context the window's own is fetched
  // and released; a given font is used for the measurement and the previous one put back.
  void GetTextExtent(SIZE *size, const char *text, HDC dc, HFONT font);
  // Repaint the whole window at once (invalidate, erase, update now).
  void Refresh();
  void Redraw();
  void Destroy();

  HWND m_hWnd;
  int32_t m_nWidth;   // client width from the last WM_SIZE
  int32_t m_nHeight;  // client height from the last WM_SIZE

  // The window procedure of class "EWnd".
  static LRESULT CALLBACK SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The program-wide map from window handle to object.
  static EMap<void *, EWnd *> &WindowMap();

  EWnd(const EWnd &) = delete;
  EWnd &operator=(const EWnd &) = delete;
};
