// Shared pieces of the list control tests: a borderless host form, controls put on it, and
// points of raw windows (the header, a drop-down list) for the driver's mouse.
#pragma once

#include <string>
#include <vector>

#include "forms/tests/FormsTestSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"

namespace listtest {

inline TForm *HostForm(int width = 420, int height = 320) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(40, 40, width, height);
  return f;
}

template <class T>
T *Put(TForm *f, int x, int y, int w, int h, const std::string &name = std::string()) {
  auto *c = new T(f);
  if (!name.empty()) c->SetName(name);
  c->SetParent(f);
  c->SetBounds(x, y, w, h);
  return c;
}

// The screen point of a client point of any window.
inline POINT ScreenAt(HWND h, int x, int y) {
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

// A click of a raw window's client point through the driver.
inline void ClickAt(forms::FormsDriver &d, HWND h, int x, int y) {
  const POINT p = ScreenAt(h, x, y);
  d.MouseAt(WM_MOUSEMOVE, p);
  d.MouseAt(WM_LBUTTONDOWN, p);
  d.MouseAt(WM_LBUTTONUP, p);
}

// A press at one client point of a window, moves in steps, and the release at another.
inline void DragAt(forms::FormsDriver &d, HWND h, POINT from, POINT to) {
  d.MouseAt(WM_MOUSEMOVE, ScreenAt(h, from.x, from.y));
  d.MouseAt(WM_LBUTTONDOWN, ScreenAt(h, from.x, from.y));
  for (int k = 1; k <= 4; ++k)
    d.MouseAt(WM_MOUSEMOVE, ScreenAt(h, from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4));
  d.MouseAt(WM_LBUTTONUP, ScreenAt(h, to.x, to.y));
}

// The drawn texts of one window (its own surface, in its client coordinates).
inline const platform::DrawnText *TextIn(const std::vector<platform::DrawnText> &texts, const std::string &text) {
  return platform::FindDrawnText(texts, text);
}

}  // namespace listtest
