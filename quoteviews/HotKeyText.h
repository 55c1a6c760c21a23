// The key text that menu items show after their caption ("新闻资讯      F9"), made from one
// record of the hot-key table. Unlike TUtilData::FormatHotKey (the binding as stored), a
// binding typed with Enter is shown without "+ENTER": "0"+ENTER is "0", CTRL+ENTER "CTRL".
// The quote board, the frame's menus and the chart views' popup menus use it.
#pragma once

#include <cstddef>

struct HOTKEYITEM;

// The key text of one record ("" for none or a record without a key); out gets at most
// outSize - 1 characters and the zero (32 bytes hold every text).
void HotKeyText(const HOTKEYITEM *item, char *out, size_t outSize);
// The key text of a command's first record in the table (lowest list place; "" when the
// command has none).
void CommandKeyText(int commandId, char *out, size_t outSize);
