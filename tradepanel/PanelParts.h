// Making the trading panel's controls: a control of a class placed on a parent with its
// name and bounds, a label, a plain page container and a push button.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "controls/TXPButton.h"
#include "forms/Forms.h"
#include "frame/DialogParts.h"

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

// An edit's caret after its last character, its last lines scrolled into view.
inline void ScrollToEnd(TCustomEdit *edit) { edit->SetSelStart(static_cast<int>(edit->Text().size())); }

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

// A "宋体" font of the given pixel height (bold or not) for the panel's own painting; the
// caller deletes it.
inline HFONT SongFont(int pixels, bool bold) {
  LOGFONT lf{};
  lf.lfHeight = -pixels;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  std::strcpy(lf.lfFaceName, "宋体");
  return CreateFontIndirect(&lf);
}

// A link: blue underlined text with the hand cursor.
inline TLabel *Link(TComponent *owner, TWinControl *parent, const char *name, const char *caption, int left,
                    int top) {
  TLabel *l = Label(owner, parent, name, caption, left, top);
  l->Font()->SetColor(clBlue);
  l->Font()->SetStyle(fsUnderline);
  l->SetCursor(crHandPoint);
  return l;
}

// A row's colours in the panel's lists: a selected row in the highlight colours while its
// list has the focus, on the button face otherwise; others keep theirs.
inline void SelectedRowColours(bool selected, bool focused, COLORREF *back, COLORREF *fore) {
  if (!selected) return;
  *back = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  *fore = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

// A list's part of a page: on the trading page the list fills its panel and the tools and
// the status line are hidden; on the list's own page they show, the status line 25 pixels
// down and the list 46 pixels down.
inline void LayListPart(TPanel *panel, TControl *list, TControl *status, std::initializer_list<TControl *> tools,
                        bool trading) {
  for (TControl *c : tools) c->SetVisible(!trading);
  status->SetVisible(!trading);
  if (trading) {
    list->SetBounds(0, 0, panel->Width(), panel->Height());
    return;
  }
  status->SetBounds(4, 25, std::max(0, panel->Width() - 8), 18);
  list->SetBounds(0, 46, panel->Width(), std::max(0, panel->Height() - 46));
}

}  // namespace panelparts
