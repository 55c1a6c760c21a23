// The chart views' drop target for instruments dragged from a quote board. A chart takes a
// drop exactly as a board does: only the transfer text "market,code" (CF_TEXT, at most 63
// bytes, with a comma) is accepted, Drop leaves it in the program's in-memory hand-off store
// and posts WM_REPORT_DROP to the view, which shows the instrument in its own message loop;
// the effect is copy when the text was handed over. One class serves both kinds of view.
#pragma once

#include "quoteviews/ReportDragDrop.h"

using CDrawViewDropTarget = CReportViewDropTarget;
