// Pieces the list wrappers share.
#include "forms/ListControlSupport.h"

namespace forms {

// Holds back a list control's painting while its items change and answers the owner-draw messages
// of list and combo boxes. The locks nest through a counter the caller keeps, so only the
// outermost pair sends WM_SETREDRAW. A draw message lends the canvas the item's device context and
// takes it away again before returning.
void BeginRedrawLock(TWinControl *control, int &depth) {
  if (depth++ == 0 && control->HandleAllocated()) SendMessage(control->Handle(), WM_SETREDRAW, FALSE, 0);
}

void EndRedrawLock(TWinControl *control, int &depth) {
  if (depth <= 0) return;
  if (--depth == 0 && control->HandleAllocated()) SendMessage(control->Handle(), WM_SETREDRAW, TRUE, 0);
}

bool OwnerDrawNotice(TWinControl *control, TCanvas *canvas, TMessage &m, UINT ctlType, bool ownerDrawn,
                     int itemHeight, const std::function<void(int, RECT, TOwnerDrawState)> &draw) {
  if (m.Msg == CN_MEASUREITEM) {
    auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(m.LParam);
    if (mis && ownerDrawn) mis->itemHeight = static_cast<UINT>(itemHeight);
    m.Result = 1;
    return true;
  }
  if (m.Msg != CN_DRAWITEM) return false;
  m.Result = 1;
  const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(m.LParam);
  if (!item || item->CtlType != ctlType) return true;
  const TOwnerDrawState state = item->itemState;
  canvas->SetHandle(item->hDC);
  canvas->SetFont(control->Font());
  // The style goes first: SetColor alone would leave a clear brush clear if the colour were
  // unchanged.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(control->Color());
  if (state & odSelected) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  // An item id of -1 stands for an empty list: no item is drawn, but the focus rectangle still can
  // be.
  if (static_cast<int>(item->itemID) >= 0) draw(static_cast<int>(item->itemID), item->rcItem, state);
  if ((state & odFocused) && !(state & odNoFocusRect)) canvas->DrawFocusRect(item->rcItem);
  canvas->SetHandle(nullptr);
  return true;
}

}  // namespace forms
