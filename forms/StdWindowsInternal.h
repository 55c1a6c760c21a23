// Shared pieces of the standard window classes: their state behind the window, fonts,
// colours from the parent, notifications and the classic drawing helpers.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace forms::stdwin {

// WM_GETDLGCODE answers the dialog code of the kinds of control.
constexpr UINT kDlgcHasSetSel = 0x0008u;
constexpr UINT kDlgcDefPushButton = 0x0010u;
constexpr UINT kDlgcUndefPushButton = 0x0020u;
constexpr UINT kDlgcRadioButton = 0x0040u;
constexpr UINT kDlgcStatic = 0x0100u;
constexpr UINT kDlgcButton = 0x2000u;

// Registers one class whose windows keep a state pointer in their extra bytes.
bool RegisterStdClass(const char *name, WNDPROC proc, UINT style, HCURSOR cursor);

// The state of window hwnd (null before WM_NCCREATE made it and after WM_NCDESTROY).
void *StatePtr(HWND hwnd);
void SetStatePtr(HWND hwnd, void *state);
template <class T>
T *StateOf(HWND hwnd) {
  return static_cast<T *>(StatePtr(hwnd));
}
// The state of a window of the class: made with its first message (WM_NCCREATE, or later
// when a subclass kept that one to itself; T::Attach reads what it needs from the window
// then) and freed at WM_NCDESTROY, for which it gives null.
template <class T>
T *StateFor(HWND hwnd, UINT message) {
  T *s = StateOf<T>(hwnd);
  if (message == WM_NCDESTROY) {
    if (s) {
      SetStatePtr(hwnd, nullptr);
      delete s;
    }
    return nullptr;
  }
  if (!s) {
    s = new T;
    SetStatePtr(hwnd, s);
    s->Attach(hwnd);
  }
  return s;
}

// The font a control draws with: the one set, or the default GUI font.
HFONT FontOr(HFONT font);
DWORD Style(HWND hwnd);
std::string WindowTextOf(HWND hwnd);

// Asks the parent for the colours of a control (WM_CTLCOLORBTN, EDIT, STATIC,
// SCROLLBAR): it sets the text and back colours of dc and gives the background brush.
HBRUSH ControlColors(HWND hwnd, HDC dc, UINT ctlColorMessage);
// WM_COMMAND with the control's id and a notification code, to its parent.
void NotifyParent(HWND hwnd, int code);

// What the classes leave to the default: WM_ERASEBKGND (nothing to erase, the paint covers
// all), WM_ENABLE (repaint) and, when font is given, WM_SETFONT, WM_GETFONT and WM_SETTEXT
// (kept by the window layer, then repainted); anything else goes to DefWindowProc.
LRESULT DefaultMessage(HWND hwnd, HFONT *font, UINT msg, WPARAM wParam, LPARAM lParam);

// Paints with the device context of WM_PAINT's wParam (when a caller hands one in, as
// WM_PRINTCLIENT does) or of BeginPaint.
class PaintScope {
 public:
  PaintScope(HWND hwnd, WPARAM wParam);
  ~PaintScope();
  HDC dc() const { return dc_; }
  const RECT &client() const { return client_; }
  PaintScope(const PaintScope &) = delete;
  PaintScope &operator=(const PaintScope &) = delete;

 private:
  HWND hwnd_;
  HDC dc_ = nullptr;
  bool own_ = false;
  PAINTSTRUCT ps_{};
  int saved_ = 0;
  RECT client_{};
};

void FillSys(HDC dc, const RECT &r, int sysColor);
// Text of a control caption: "&" prefixes underlined unless noPrefix, greyed (embossed) when
// disabled. Returns DrawText's result.
int DrawCaption(HDC dc, const std::string &text, RECT rect, UINT format, bool enabled);
// The classic raised push-button face (pressed: flat and shifted), with the default frame.
void DrawPushFace(HDC dc, RECT rect, bool pushed, bool isDefault);
// Repaints the window now (for state changes that must show at once).
void RedrawNow(HWND hwnd);

// Window procedures of the classes.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace forms::stdwin
