// The rules of the technical chart's period commands (the commands themselves are
// TTechForm::ChangePeriod, SyncPeriodMarks, N12Click and RefreshData).
#pragma once

#include <cstdint>

#include "datacore/TMarketData.h"

// The number an "any minutes" or "any days" text starts with: its leading decimal digits,
// 0 for none and for a number beyond the 32-bit range (refused like 0).
int64_t LeadingNumber(const char *text);
// The bar cache file a period reads from: the one-minute file for codes 1, 2 and 3 with a
// multiple not divisible by 5; the day file for 8..12; the hour file for 7, 13, 14 and 3
// with a multiple divisible by 60; the five-minute file for the others.
MarketFile PeriodCacheFile(int code, int multiple);
// Tests: the next refresh of any chart is not held back by the last one.
void ForgetChartRefreshForTests();
