// The census's two lists. A control found with nothing behind it is named here by its form
// and control (as the census prints them) or the test fails.
#pragma once

#include "mainframe/tests/census/Census.h"

namespace census {

// Controls that do nothing by design, or whose state is read later (a box read when its
// dialog is confirmed), each with its reason.
inline const Explained kDoNothing[] = {
    {"", "", ""},
};

// Pending, being built: controls with nothing behind them yet whose handlers are being
// built in their own folders. Taken off as they land.
inline const Explained kPending[] = {
    {"", "", ""},
};

}  // namespace census
