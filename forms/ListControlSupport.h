// Pieces the list wrappers share (TListBox, TComboBox, TListView, TTreeView): a style
// property that remakes the window, painting held back while items change, and the
// owner-drawn items of list boxes and combo boxes.
#pragma once

#include <cstdint>
#include <functional>

#include "forms/TCanvas.h"
#include "forms/TWinControl.h"
#include "platform/ListControls.h"

// The ODS_ states of an owner-drawn item, bit for bit.
using TOwnerDrawState = uint32_t;
enum TOwnerDrawStateFlag : uint32_t {
  odSelected = ODS_SELECTED,
  odGrayed = ODS_GRAYED,
  odDisabled = ODS_DISABLED,
  odChecked = ODS_CHECKED,
  odFocused = ODS_FOCUS,
  odDefault = ODS_DEFAULT,
  odHotLight = ODS_HOTLIGHT,
  odInactive = ODS_INACTIVE,
  odNoAccel = ODS_NOACCEL,
  odNoFocusRect = ODS_NOFOCUSRECT,
  odComboBoxEdit = ODS_COMBOBOXEDIT,
};

using TDrawItemEvent = std::function<void(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State)>;

namespace forms {

// Sets a property that lives in the window's style: a change remakes the window.
template <class T>
void SetWindowStyleField(TWinControl *control, T &field, T value) {
  if (field == value) return;
  field = value;
  control->RecreateWnd();
}

// Painting of a control waits while its items change (WM_SETREDRAW), to the outer end.
void BeginRedrawLock(TWinControl *control, int &depth);
void EndRedrawLock(TWinControl *control, int &depth);

// The reflected owner-draw notices of a list box or combo box (ctlType ODT_LISTBOX or
// ODT_COMBOBOX): CN_DRAWITEM has the canvas take the item's device context with the
// control's font and colours (the highlight for a selected item) and runs draw(index, rect,
// state), then the focus rectangle of a focused item; CN_MEASUREITEM answers itemHeight for
// an owner-drawn control. True when the message was one of them.
bool OwnerDrawNotice(TWinControl *control, TCanvas *canvas, TMessage &message, UINT ctlType, bool ownerDrawn,
                     int itemHeight, const std::function<void(int, RECT, TOwnerDrawState)> &draw);

}  // namespace forms
