// Making the controls of the frame's small dialogs: a control of a class placed on a parent
// with its name and bounds, and a label; and the moving of a check list's lines that the
// period-order and options dialogs share.
#pragma once

#include "forms/Forms.h"

namespace dialogparts {

template <class T>
T *Place(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int w, int h) {
  auto *c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

inline TLabel *Label(TComponent *owner, TWinControl *parent, const char *name, const char *text, int x, int y) {
  auto *l = new TLabel(owner);
  l->SetName(name);
  l->SetParent(parent);
  l->SetCaption(text);
  l->SetTransparent(true);
  l->SetLeft(x);
  l->SetTop(y);
  return l;
}

// The program's banner over r: the logo stretched over it when there is one, else the blue
// band with its gold edge, the program's name and, when given, a second line.
inline void DrawBanner(TCanvas *c, const RECT &r, TBitmap *logo, const char *subtitle) {
  if (logo) {
    c->StretchDraw(r, logo);
    return;
  }
  c->Brush()->SetColor(RGB(33, 82, 160));
  c->FillRect(r);
  c->Brush()->SetColor(RGB(255, 200, 40));
  c->FillRect(RECT{r.left, r.bottom - 3, r.right, r.bottom});
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("宋体");
  c->Font()->SetHeight(-20);
  c->Font()->SetStyle(fsBold);
  c->Font()->SetColor(clWhite);
  c->TextOut(r.left + 18, r.top + 10, "norvon 期货行情");
  if (!subtitle) return;
  c->Font()->SetHeight(-12);
  c->Font()->SetStyle(0);
  c->TextOut(r.left + 20, r.top + 34, subtitle);
}

}  // namespace dialogparts

// "上移" (up) and "下移" of a check list: each selected line whose neighbour in that
// direction is not selected changes place with it (text, object, check and selection), so
// a block of selected lines moves as one.
void MoveSelectedLines(TCheckListBox *list, bool up);
