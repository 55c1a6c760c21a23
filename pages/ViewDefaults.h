// The defaults of each view kind and the default view data: the view records
// (frame/ViewRecords.h) filled from the shared settings' system blocks, the stored formulas
// and the user's defui.ini. GUI thread only.
#pragma once

#include "frame/ViewRecords.h"

// Fills a whole record with the defaults of the kind: 1 when the kind is one of the seven
// view kinds, else 0 (the record then holds the kind, the default instrument and block,
// Property and DetailItem).
int DefaultViewAttr(int kind, VIEW_ATTR_12 *attr);
// The view data a view gets when it is created without a data block.
void DefaultViewData(MVCDATA_12 *data);
