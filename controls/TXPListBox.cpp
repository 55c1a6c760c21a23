// TXPListBox.
#include "controls/TXPListBox.h"

namespace {

// The ODS_ flags carried over into the state set.
constexpr UINT kStates = ODS_SELECTED | ODS_GRAYED | ODS_DISABLED | ODS_CHECKED | ODS_FOCUS | ODS_DEFAULT |
                         ODS_HOTLIGHT | ODS_INACTIVE | ODS_NOACCEL | ODS_NOFOCUSRECT | ODS_COMBOBOXEDIT;

}  // namespace

// A draw request is answered here when a handler is set and the Style is owner-drawn, so the base
// never sees it; scroll messages take the other path and reach the base before their handlers run.
void TXPListBox::WndProc(TMessage &m) {
  if ((m.Msg == WM_DRAWITEM || m.Msg == CN_DRAWITEM) && Style() != lbStandard && OnDrawItem2) {
    const auto *dis = reinterpret_cast<const DRAWITEMSTRUCT *>(m.LParam);
    // Windows sends itemID -1 for an empty list box that takes the focus; the cast hands it to the
    // handler as Index -1.
    if (dis && dis->CtlType == ODT_LISTBOX && HandleAllocated() && dis->hwndItem == Handle())
      Fire(OnDrawItem2, this, dis->hDC, static_cast<int>(dis->itemID), dis->rcItem,
           static_cast<TOwnerDrawState>(dis->itemState & kStates));
    m.Result = 1;
    return;
  }
  // A handler run by the base may delete this control, so no member is touched afterwards until
  // the guard has answered.
  TAliveGuard alive(this);
  TFlatFramed<TListBox>::WndProc(m);
  if (!alive.Alive()) return;
  if (m.Msg == WM_HSCROLL)
    Fire(OnHScroll, this, static_cast<UINT>(LOWORD(m.WParam)), static_cast<UINT>(HIWORD(m.WParam)));
  else if (m.Msg == WM_VSCROLL)
    Fire(OnVScroll, this, static_cast<UINT>(LOWORD(m.WParam)), static_cast<UINT>(HIWORD(m.WParam)));
}

namespace Xplistbox {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPListBox>()); }
}  // namespace Xplistbox
