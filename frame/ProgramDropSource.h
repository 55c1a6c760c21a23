// The one program-wide OLE drop source of instrument drags (CReportViewDropSource: Esc
// cancels, releasing the left button drops, the default pointers), made by the program
// entry right after OLE is initialised and released at its end. Null outside the entry.
#pragma once

#include "platform/Ole.h"

inline IDropSource *ReportViewDropSource = nullptr;
