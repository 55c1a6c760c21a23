// Out of memory during a formula calculation.
//
// A calculation runs inside a window message (a series notice, a timer, a paint). A message
// box shown there would run its own message loop, in which further notices and timers
// could start another calculation of the same formulas while the first is still on the
// stack. So the calculation only records the failure and ends cleanly; the box is shown by
// a message the engine posts to itself, after the program is back in its message loop.
// Failures recorded while a report waits, or while its box is up, add no further box.
#pragma once

#include "platform/WinTypes.h"

// The text and caption of the box.
inline constexpr char kNrCalcOutOfMemoryText[] = "内存不足，无法计算指标。  ";
inline constexpr char kNrCalcOutOfMemoryCaption[] = "错误";

// Records the failure and posts the report; boxType the icon and flags of the box
// (MB_ICONERROR for the driver, MB_ICONWARNING for the signal functions). The box is always
// topmost, and its owner is the main frame's window (FormulaStore.FrameWindow()) when the
// frame has set one.
void ReportCalcOutOfMemoryLater(UINT boxType);
// True while a report waits for the message loop.
bool CalcOutOfMemoryReportPending();
