// The controls the formula dialogs are built from, and the one helper that makes a named
// control in place.
//
// The dialogs use the control pack's flat controls. Where a pack class is not in the pack
// yet, the forms control it derives from stands in under the same alias, so the dialogs
// and their tests do not change when it arrives.
#pragma once

#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPRadioButton.h"
#include "forms/Forms.h"

#if __has_include("controls/TXPListBox.h")
#include "controls/TXPListBox.h"
using TFormulaListBox = TXPListBox;
#else
using TFormulaListBox = TListBox;
#endif

#if __has_include("controls/TXPRichEdit.h")
#include "controls/TXPRichEdit.h"
using TFormulaRichEdit = TXPRichEdit;
#else
using TFormulaRichEdit = TRichEdit;
#endif

#if __has_include("controls/TXPStringGrid.h")
#include "controls/TXPStringGrid.h"
using TFormulaStringGrid = TXPStringGrid;
#else
using TFormulaStringGrid = TStringGrid;
#endif

#if __has_include("controls/TXPTabControl.h")
#include "controls/TXPTabControl.h"
using TFormulaTabControl = TXPTabControl;
#else
using TFormulaTabControl = TTabControl;
#endif

#if __has_include("controls/TXPTreeView.h")
#include "controls/TXPTreeView.h"
using TFormulaTreeView = TXPTreeView;
#else
using TFormulaTreeView = TTreeView;
#endif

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

}  // namespace formulaui
