/*
 * Gives the real views their common start: fonts built from the font table, no base context menu,
 * and attributes either copied or set to defaults.
 */
#include "pages/TChildView.h"

#include "datacore/TUtilData.h"
#include "pages/ChooseBlock.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"

HFONT ViewFonts[kViewFontCount] = {};

void DeleteViewFonts() {
  for (HFONT &font : ViewFonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

void RecreateViewFonts() {
  DeleteViewFonts();
  // Each round replaces the handles in ViewFonts, so read them there at each use instead of
  // keeping copies.
  for (int i = 0; i < kViewFontCount; ++i) {
    const FONTITEM &record = FontTable[2 + i];
    // The extra zero byte ends a face name that fills the whole record field.
    char face[sizeof record.face + 1] = {};
    for (size_t k = 0; k < sizeof record.face && record.face[k]; ++k) face[k] = record.face[k];
    ViewFonts[i] = CreateFont(record.size, 0, 0, 0, record.bold == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                              0, 0, 0, FF_SWISS, face);
  }
}

TChildView::TChildView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                       const VIEW_ATTR_12 *)
    : TMultiViewChild(page, node, history, data) {
  textStep = 1;
  RecreateViewFonts();
  DropContextMenu();
}

void TChildView::TakeAttributes(int16_t kind, const VIEW_ATTR_12 *given) {
  if (given) {
    attributes = *given;
  } else {
    DefaultViewAttr(kind, &attributes);
  }
}

int TChildView::ChooseBlockDialog(const STKPTR &stk) {
  // A view without a page falls back on the main frame; with neither, the result is -1.
  IMainFrame *frame = page ? &page->Frame() : MFrame;
  return frame ? ::ChooseBlockDialog(*frame, this, stk) : -1;
}
