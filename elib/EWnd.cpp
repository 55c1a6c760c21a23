/*
 * Ties each native window to a C++ object so that its messages reach a virtual method. Create
 * leaves the object in a global pointer, the shared procedure takes it from there at WM_NCCREATE
 * and enters it in the handle map, and later messages find it by handle. WM_NCDESTROY undoes the
 * binding.
 */
#include "elib/EWnd.h"

#include <cstring>

#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

// The object whose window is being created (set only during EWnd::Create).
EWnd *g_pCreatingWnd = nullptr;
bool g_bClassRegistered = false;

}  // namespace

EMap<void *, EWnd *> &EWnd::WindowMap() {
  static EMap<void *, EWnd *> map(10);
  return map;
}

EWnd::EWnd() : m_hWnd(nullptr), m_nWidth(0), m_nHeight(0) {
  if (!g_bClassRegistered) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = SharedWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "EWnd";
    RegisterClass(&wc);
    WindowMap().InitHashTable(131);
    g_bClassRegistered = true;
  }
}

EWnd::~EWnd() {
  if (m_hWnd) {
    HWND h = m_hWnd;
    // The subclass part is already gone here, so messages sent during the destruction reach
    // EWnd::WindowProc, not the override.
    DestroyWindow(h);
    // A window that could not be destroyed here (gone already, or another thread's) must
    // not lead back to this object.
    EWnd *bound = nullptr;
    if (WindowMap().Lookup(h, bound) && bound == this) WindowMap().RemoveKey(h);
    m_hWnd = nullptr;
  }
}

LRESULT CALLBACK EWnd::SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE && g_pCreatingWnd) {
    g_pCreatingWnd->m_hWnd = hwnd;
    WindowMap().SetAt(hwnd) = g_pCreatingWnd;
    // Cleared at once, so that a window created from within this object's own creation messages is
    // not bound to it as well.
    g_pCreatingWnd = nullptr;
  }
  EWnd *wnd = nullptr;
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, have no entry yet and get
  // the default processing.
  if (!WindowMap().Lookup(hwnd, wnd) || !wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
  // Stored before the handler runs, so a handler of WM_SIZE already sees the new size.
  if (message == WM_SIZE) {
    wnd->m_nWidth = LOWORD(lParam);
    wnd->m_nHeight = HIWORD(lParam);
  }
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Looked up again: the object may have been deleted while it handled the message.
    EWnd *still = nullptr;
    if (WindowMap().Lookup(hwnd, still) && still == wnd) {
      WindowMap().RemoveKey(hwnd);
      wnd->m_hWnd = nullptr;
    }
  }
  return result;
}

LRESULT EWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(message, wParam, lParam); }

int EWnd::Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent) {
  g_pCreatingWnd = this;
  CreateWindowEx(exStyle, "EWnd", nullptr, style, x, y, width, height, parent, nullptr, nullptr, nullptr);
  g_pCreatingWnd = nullptr;
  // The handle is tested after creation has ended: if WM_CREATE is refused, WM_NCDESTROY has
  // already set it back to null.
  return m_hWnd ? 1 : 0;
}

LRESULT EWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

HDC EWnd::GetDC() { return ::GetDC(m_hWnd); }

int EWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

void EWnd::GetTextExtent(SIZE *size, const char *text, HDC dc, HFONT font) {
  if (!size) return;
  size->cx = size->cy = 0;
  HDC own = nullptr;
  if (!dc) dc = own = GetDC();
  if (!dc) return;
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32(dc, text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0, size);
  if (font) SelectObject(dc, previous);
  if (own) ReleaseDC(own);
}

void EWnd::Refresh() { Redraw(); }

void EWnd::Redraw() { RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

void EWnd::Destroy() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}
