// Making the controls of the frame's small dialogs: a control of a class placed on a parent
// with its name and bounds, and a label.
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

}  // namespace dialogparts
