// Making the trading panel's controls: a control of a class placed on a parent with its
// name and bounds, a label, a plain page container and a push button.
#pragma once

#include <string>

#include "controls/TXPButton.h"
#include "forms/Forms.h"
#include "mainframe/DialogParts.h"

namespace panelparts {

using dialogparts::Label;

// A container without caption or bevel, hidden until the layout shows it.
inline TPanel *PagePanel(TComponent *owner, TWinControl *parent, const char *name) {
  auto *p = dialogparts::Place<TPanel>(owner, parent, name, 0, 0, 100, 100);
  p->SetCaption("");
  p->SetBevelOuter(bvNone);
  p->SetVisible(false);
  return p;
}

inline TXPButton *Button(TComponent *owner, TWinControl *parent, const char *name, const char *caption, int left,
                         int top, int width, int height) {
  auto *b = dialogparts::Place<TXPButton>(owner, parent, name, left, top, width, height);
  b->SetCaption(caption);
  return b;
}

// A text cut to at most n bytes, never inside a GBK character.
inline std::string CutText(const std::string &text, size_t n) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t k = c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (i + k > n) break;
    i += k;
  }
  return text.substr(0, i);
}

}  // namespace panelparts
