// TChildView: the base of every real view (quote board, ranking board, news, F10 text,
// notes and, through the chart base, both charts). It adds the text size step of the text
// views and the three program-wide view fonts; it has no context menu of the base (each
// real view brings its own). The shared routines the views call (QuoteFieldValue,
// Next/PrevContractInBlock, UpDownColor, DrawTextInRect) are in ViewRoutines.h.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "pages/TMultiViewChild.h"

// The shared routines of the views (QuoteFieldValue, Next/PrevContractInBlock,
// UpDownColor, DrawTextInRect) are in ViewRoutines.h, ChooseBlockDialog in ChooseBlock.h.

// The three program-wide view fonts (title, label and value font) from records 2, 3 and 4
// of the font table.
constexpr int kViewFontCount = 3;
extern HFONT ViewFonts[kViewFontCount];
// Deletes the three fonts and makes them again: height = the record's size, weight 700
// when its bold flag is 1 else 400, default character set, family Swiss.
void RecreateViewFonts();
// Deletes them (program exit).
void DeleteViewFonts();

class TChildView : public TMultiViewChild {
 public:
  // The base constructor with the first four, text size step 1, the view fonts made again,
  // no context menu. The attributes are for the derived view (TakeAttributes).
  TChildView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
             const VIEW_ATTR_12 *attributes);

  void UpdateHotKeyCaptions() override { TMultiViewChild::UpdateHotKeyCaptions(); }

  // ChooseBlockDialog (ChooseBlock.h) with the view as owner and its page's frame.
  int ChooseBlockDialog(const STKPTR &stk);

  // Copies the attributes into the view's own, or, when null, gives it the defaults of
  // its kind (DefaultViewAttr).
  void TakeAttributes(int16_t kind, const VIEW_ATTR_12 *given);

  int32_t textStep = 1;  // 0..10
};
