// Program-wide chart settings that the painters read at every paint. The technical chart
// sets them from [PARAMETER] of SETTING.INI whenever it applies its colours.
#pragma once

#include "platform/WinTypes.h"

// "KLineMode" when the key is absent: rising bodies filled. Every reader of the key (the
// charts and the options dialog that shows it as "空心 K 线") takes this value.
constexpr int kDefaultKLineMode = 0;

// Not 0: rising candles, rising tower blocks and rising volume sticks are drawn hollow
// ("KLineMode", default kDefaultKLineMode).
extern BYTE KLineMode;
// Not 0: one-pixel formula lines are antialiased when the chart allows it ("AntiAlias",
// default 1).
extern BYTE AntiAlias;
