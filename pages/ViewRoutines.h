// Small routines that the views share (the child-view base offers them to every view):
// the numeric value of one quote field of an instrument, stepping through a block's
// members, the up/down colour of a value and text placed in a cell. They read the market
// store and the block store in place. GUI thread only.
#pragma once

#include "datacore/StockTypes.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// Field codes of the quote board's columns.
enum : int {
  FIELD_SERIAL = 0,        // "序"
  FIELD_NAME = 1,          // "名称"
  FIELD_PREVCLOSE = 2,     // "昨收"
  FIELD_OPEN = 3,          // "开盘"
  FIELD_HIGH = 4,          // "最高"
  FIELD_LOW = 5,           // "最低"
  FIELD_LAST = 6,          // "最新"
  FIELD_VOLUME = 7,        // "成交量"
  FIELD_AMOUNT = 8,        // "成交金额"
  FIELD_CODE = 9,          // "代码"
  FIELD_CHANGE = 10,       // "涨跌"
  FIELD_CHANGEPCT = 11,    // "幅度%"
  FIELD_RANGEPCT = 12,     // "振幅%"
  FIELD_VOLRATIO = 13,     // "量比"
  FIELD_STRENGTH = 14,     // "强弱度"
  FIELD_BALANCE = 15,      // "多空平衡"
  FIELD_LONGPROFIT = 16,   // "多头获利"
  FIELD_LONGSTOP = 17,     // "多头停损"
  FIELD_SHORTCOVER = 18,   // "空头回补"
  FIELD_SHORTSTOP = 19,    // "空头停损"
  FIELD_ORDERRATIO = 20,   // "委比"
  FIELD_QUICKCHANGE = 21,  // "快速涨跌%"
  FIELD_TURNOVER = 22,     // "换手率%"
  FIELD_PE = 23,           // "市盈率"
  FIELD_LASTVOLUME = 24,   // "现手"
  FIELD_BID = 25,          // "买价"
  FIELD_ASK = 26,          // "卖价"
  FIELD_SETTLEMENT = 27,   // "结算价"
  FIELD_BIDVOLUME = 28,    // "买量"
  FIELD_ASKVOLUME = 29,    // "卖量"
  FIELD_OICHANGE = 30,     // "仓差"
  FIELD_TIME = 31,         // "时间"
  FIELD_BIDASK = 32,       // "买价/卖价"
  FIELD_BIDASKVOLUME = 33, // "买量/卖量"
  FIELD_DEAL1 = 34,        // "前成一" .. "前成五" = 34..38
  FIELD_DEAL5 = 38,
  FIELD_OICHANGEPCT = 39,  // "仓差比%"
  FIELD_COUNT = 40,
};

// The value of field `code` of an instrument into *out: 1 when a value was produced, 0
// when the field has none for this instrument (the caller shows nothing). Integer prices
// are divided by the instrument's price divisor; an instrument whose divisor is 0 has no
// price values. Code 31 copies the 4-byte time word into the first 4 bytes of *out.
int QuoteFieldValue(const STKPTR &stk, int code, double *out);

// The member after / before the instrument in the block's member list, wrapping around;
// the instrument itself when the block does not exist, has no members or does not hold it
// (members compared as the 4-byte handle).
STKPTR NextContractInBlock(int blockNo, const STKPTR &stk);
STKPTR PrevContractInBlock(int blockNo, const STKPTR &stk);

// Colour-table colour 19 (unchanged) when value is 0 or equals reference, 20 (rising)
// when reference < value, else 18 (falling); compared as signed integers.
COLORREF UpDownColor(int32_t value, int32_t reference);

// Draws `text` in `rect` with the DC's font and colours: when the rectangle is at least
// text width + 6 wide and text height + 6 high, at x = left + (horizontal 0: centred;
// 2: right, width - text width - 3; other: 3) and y = top + (vertical 0: centred;
// 2: bottom, height - text height - 3; other: 3); otherwise "***" at left + 2, top + 2.
void DrawTextInRect(HDC dc, const RECT &rect, const char *text, int horizontal, int vertical);
