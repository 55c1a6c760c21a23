// TXPListView: a flat-framed TListView (report list) that turns on flat scroll bars, full-row
// select and header drag-and-drop (LVS_EX_FLATSB, LVS_EX_FULLROWSELECT,
// LVS_EX_HEADERDRAGDROP) the first time its frame is painted, and tells of a double click
// with its point after the stock handling: OnLButtonDblClk(X, Y), without a sender.
//
// The header painters are for forms that subclass the list's header window (found with
// LVM_GETHEADER): their WM_ERASEBKGND calls OnHeaderEraseBkgnd (white, a 0xB99D7F rule at the
// bottom) and answers 1; their WM_PAINT is BeginPaint, OnHeaderPaint (each column's caption
// in {L + 6, T, R - 6, B} with an end ellipsis, centred or right-aligned only for exactly
// HDF_CENTER or HDF_RIGHT, and a 0xB99D7F separator after it), EndPaint.
#pragma once

#include <functional>

#include "controls/FlatLook.h"
#include "forms/TListView.h"

using TLButtonDblClkEvent = std::function<void(int X, int Y)>;

class TXPListView : public flatlook::TFlatFramed<TListView> {
 public:
  explicit TXPListView(TComponent *AOwner) : TFlatFramed<TListView>(AOwner) {}

  void WndProc(TMessage &message) override;

  TLButtonDblClkEvent OnLButtonDblClk;

  // The header painters (no list view needed).
  static void OnHeaderEraseBkgnd(HWND header, HDC dc);
  static void OnHeaderPaint(HWND header, HDC dc);
  // For a form that puts the painters on its list's header (found with LVM_GETHEADER): the
  // header's paint and erase go to them, the rest to the header class's procedure. Returns
  // the header, nullptr when the list has none.
  static HWND UseFlatHeader(TXPListView *list);
  static LRESULT CALLBACK FlatHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam);
  // The header class's procedure that FlatHeaderProc hands on to (every header shares it).
  static WNDPROC StockHeaderProc();

 private:
  bool extendedStyleSet_ = false;
};

namespace Xplistview {
void Register();
}  // namespace Xplistview
