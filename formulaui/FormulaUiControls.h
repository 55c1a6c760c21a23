// The controls the formula dialogs are built from (the control pack's flat controls), and
// the helpers that make a named control or menu item in place.
#pragma once

#include <initializer_list>
#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "controls/TXPMemo.h"
#include "controls/TXPRadioButton.h"
#include "controls/TXPRichEdit.h"
#include "controls/TXPStringGrid.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPTreeView.h"
#include "forms/Forms.h"

using TFormulaListBox = TXPListBox;
using TFormulaRichEdit = TXPRichEdit;
using TFormulaStringGrid = TXPStringGrid;
using TFormulaTabControl = TXPTabControl;
using TFormulaTreeView = TXPTreeView;

namespace formulaui {

// A control of the dialog `owner`, named, placed in `parent` at the given bounds.
template <class T>
T *MakeControl(TWinControl *parent, TComponent *owner, const char *name, int left, int top, int width, int height) {
  T *control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Buttons of `form` one below the other at `left`, each 25 high: where *button gets its
// button.
struct ButtonPlace {
  TXPButton **button;
  const char *name;
  const char *caption;
  int top;
};
inline void MakeButtonColumn(TForm *form, int left, int width, std::initializer_list<ButtonPlace> places) {
  for (const ButtonPlace &b : places) {
    *b.button = MakeControl<TXPButton>(form, form, b.name, left, b.top, width, 25);
    (*b.button)->SetCaption(b.caption);
  }
}

// The dialog's OK (default, Enter) and cancel (Esc) buttons.
inline void SetOkCancel(TXPButton *ok, TXPButton *cancel) {
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
}

// A menu item of `owner`, named, appended to `parent`.
inline TMenuItem *MakeMenuItem(TComponent *owner, TMenuItem *parent, const char *name, const char *caption) {
  auto *item = new TMenuItem(owner);
  item->SetName(name);
  item->Caption = caption;
  parent->Add(item);
  return item;
}

}  // namespace formulaui
