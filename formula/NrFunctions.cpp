/*
 * Holds the table of built-in formula functions and finds rows by name or by index. A name given
 * with a length is first copied into a terminated buffer and then takes the same path as a C
 * string, a binary search that ignores ASCII case. Depending on the call, a hit gives the row
 * itself, a copy of it or just its entry point, and a miss gives null or false. The table is
 * constant and no call changes shared state, so calls need no set order. The search works only
 * while the rows stay sorted.
 */
#include "formula/NrFunctions.h"

#include <cstring>

#include "formula/NrBuiltins.h"

namespace {

// All rows, in ascending order of name compared without regard to letter case (the
// lookups rely on that order). Help lines are joined with "\n".
const BuiltinFunction kBuiltinFunctions[] = {
    {"ABS", 0, 1, 1, BuiltinAbs, kCategoryArithmetic,
     "求绝对值。\n用法：ABS(X)\n参数：X可为变量或常数。\n示例：ABS(-17)返回17。"},
    {"ACOS", 0, 1, 1, BuiltinAcos, kCategoryMath, "求反余弦值。\n用法：ACOS(X)\n参数：X可为变量或常数。"},
    {"AMOUNT", 0, 0, 0, BuiltinAmount, kCategoryQuote, "求持仓量（期货）或成交金额（股票）。\n用法：AMOUNT\n参数：无。"},
    {"ASIN", 0, 1, 1, BuiltinAsin, kCategoryMath, "求反正弦值。\n用法：ASIN(X)\n参数：X可为变量或常数。"},
    {"ATAN", 0, 1, 1, BuiltinAtan, kCategoryMath, "求反正切值。\n用法：ATAN(X)\n参数：X可为变量或常数。"},
    {"AVEDEV", 0, 2, 2, BuiltinAvedev, kCategoryStatistics,
     "求平均绝对偏差。\n用法：AVEDEV(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的平均绝对偏差，若N为0则从第一个有效周期开始计算。"},
    {"BACKSET", 3, 2, 2, BuiltinBackset, kCategoryReference,
     "逆向赋值。注意：此函数为未来函数。\n用法：BACKSET(X,N)\n参数：X、N为变量或常数。\n"
     "说明：当X不为0时，将最近N周期的数值设为1；否则返回0。"},
    {"BARPOS", 0, 0, 0, BuiltinBarpos, kCategoryTime, "求当前周期的位置。\n用法：BARPOS\n参数：无。"},
    // The value is the number of bars of the calculation, the same as DATACOUNT.
    {"BARSCOUNT", 0, 0, 1, BuiltinBarscount, kCategoryReference,
     "求总周期数。\n用法：BARSCOUNT(X)\n参数：X为变量，不参与计算。\n说明：返回值与DATACOUNT相同。"},
    {"BARSLAST", 0, 1, 1, BuiltinBarslast, kCategoryReference,
     "求上一次条件成立到当前的周期数。\n用法：BARSLAST(X)\n参数：X为变量。\n"
     "示例：BARSLAST(CLOSE/REF(CLOSE,1)>=1.1)返回上一个涨停板到当前的周期数。"},
    {"BARSSINCE", 0, 1, 1, BuiltinBarssince, kCategoryReference,
     "求第一次条件成立到当前的周期数，如返回0表示条件从未成立。\n用法：BARSSINCE(X)\n参数：X为变量。\n"
     "示例：BARSSINCE(HIGH>10)返回价格超过10元时到当前的周期数。"},
    {"BARSTATUS", 0, 0, 0, BuiltinBarstatus, kCategoryTime,
     "求当前周期的位置状态。\n用法：BARSTATUS\n参数：无。\n"
     "说明：返回1表示第一个周期；返回2表示最后一个周期；返回0表示中间位置。"},
    {"BETWEEN", 0, 3, 3, BuiltinBetween, kCategoryLogic,
     "求是否介于两个数之间。\n用法：BETWEEN(A,B,C)\n参数：A、B、C可为变量或常数。\n说明：A介于B和C之间时返回1，否则返回0。"},
    {"C", 0, 0, 0, BuiltinClose, kCategoryQuote, "求收盘价。\n用法：C\n参数：无。"},
    {"CEILING", 0, 1, 1, BuiltinCeiling, kCategoryArithmetic,
     "向上取整函数。\n用法：CEILING(X)\n参数：X为变量或常数。示例：CEILING(2.8)返回3；CEILING(-2.8)返回-2。"},
    {"CLOSE", 0, 0, 0, BuiltinClose, kCategoryQuote, "求收盘价。\n用法：CLOSE\n参数：无。"},
    {"COLORRGB", 0, 3, 3, BuiltinColorRgb, kCategoryDrawing,
     "计算颜色值。\n用法：COLORRGB(R,G,B)\n参数：R,G,B分别表示红、绿和蓝的分量，可为变量或常数，取值范围均为0至255。"},
    {"COS", 0, 1, 1, BuiltinCos, kCategoryMath, "求余弦值。\n用法：COS(X)\n参数：X可为变量或常数。"},
    {"COUNT", 0, 2, 2, BuiltinCount, kCategoryReference,
     "求满足条件的周期数。\n用法：COUNT(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：统计最近N周期中满足条件X的周期数，若N为0则从第一个有效周期开始统计。"},
    {"CROSS", 0, 2, 2, BuiltinCross, kCategoryLogic,
     "判断是否交叉。\n用法：CROSS(A,B)\n参数：A、B可为变量或常数。\n说明：当A从下方向上穿过B时返回1，否则返回0。"},
    {"CURRENTDATE", 0, 0, 0, BuiltinCurrentDate, kCategoryTime,
     "求当前（计算时）的年月日。\n用法：CURRENTDATE\n参数：无。\n"
     "说明：该日期是从1900年开始的日期，例如2006年1月1日将返回1060101。"},
    {"CURRENTTIME", 0, 0, 0, BuiltinCurrentTime, kCategoryTime,
     "求当前（计算时）的时分秒。\n用法：CURRENTTIME\n参数：无。\n说明：返回值取值范围为0至235959。"},
    {"DATACOUNT", 0, 0, 0, BuiltinDataCount, kCategoryReference, "求总周期数。\n用法：DATACOUNT\n参数：无。"},
    {"DATAPERIOD", 0, 0, 0, BuiltinDataPeriod, kCategoryOther,
     "取当前周期。\n用法：DATAPERIOD\n参数：无。\n"
     "返回值：1为1分、2为5分、3为15分、4为30分、5为60分、6为日、7为周、8为月、9为年、10为多日、11为多分。"},
    {"DATE", 0, 0, 0, BuiltinDate, kCategoryTime,
     "求当前周期的年月日。\n用法：DATE\n参数：无。\n说明：该日期是从1900年开始的日期，例如2006年1月1日将返回1060101。"},
    {"DAY", 0, 0, 0, BuiltinDay, kCategoryTime, "求当前周期的日期。\n用法：DAY\n参数：无。\n示例：2006年1月2日将返回2。"},
    {"DEVSQ", 0, 2, 2, BuiltinDevsq, kCategoryStatistics,
     "求数据偏差平方和。\n用法：DEVSQ(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的数据偏差平方和，若N为0则从第一个有效周期开始计算。"},
    {"DMA", 0, 2, 2, BuiltinDma, kCategoryReference,
     "求动态移动平均。\n用法：DMA(X,A)\n参数：X为变量，A为变量或常数。\n说明：计算X的动态移动平均。A为平滑因子，必须大于0小于1。"},
    // The recursion is Y = (2X + (N-1)Y') / (N+1); N = 0 does not mean "from the first bar".
    {"EMA", 0, 2, 2, BuiltinEma, kCategoryReference,
     "求指数平滑移动平均。\n用法：EMA(X,N)\n参数：X为变量，N为变量或常数。\n"
     "说明：计算X最近N周期的指数平滑移动平均，即Y=(2*X+(N-1)*Y')/(N+1)，Y'为上一周期的值；若N为0则Y=2*X-Y'。"},
    {"EMA2", 0, 2, 2, BuiltinWma, kCategoryReference,
     "求加权移动平均。\n用法：EMA2(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的加权移动平均，若N为0则从第一个有效周期开始计算。"},
    {"EXP", 0, 1, 1, BuiltinExp, kCategoryMath, "求指数。\n用法：EXP(X)\n参数：X为变量或常数。\n说明：返回e的X次幂。"},
    {"FILTER", 2, 2, 2, BuiltinFilter, kCategoryReference,
     "信号过滤。\n用法：FILTER(X,N)\n参数：X、N为变量或常数。\n说明：当X不为0时，返回1并将接下来N周期的数值置0；否则返回0。"},
    {"FLOOR", 0, 1, 1, BuiltinFloor, kCategoryArithmetic,
     "向下取整函数。\n用法：FLOOR(X)\n参数：X为变量或常数。示例：FLOOR(2.8)返回2；FLOOR(-2.8)返回-3。"},
    {"FRACPART", 0, 1, 1, BuiltinFracPart, kCategoryArithmetic,
     "取小数部分。\n用法：FRACPART(X)\n参数：X为变量或常数。示例：FRACPART(2.8)返回0.8；FRACPART(-2.8)返回-0.8。"},
    {"H", 0, 0, 0, BuiltinHigh, kCategoryQuote, "求最高价。\n用法：H\n参数：无。"},
    {"HHV", 0, 2, 2, BuiltinHhv, kCategoryReference,
     "求最高值。\n用法：HHV(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的最高值，若N为0则从第一个有效周期开始计算。"},
    {"HIGH", 0, 0, 0, BuiltinHigh, kCategoryQuote, "求最高价。\n用法：HIGH\n参数：无。"},
    {"HOUR", 0, 0, 0, BuiltinHour, kCategoryTime, "求当前周期的小时数。\n用法：HOUR\n参数：无。\n示例：13:01:00将返回13。"},
    {"IF", 0, 3, 3, BuiltinIf, kCategoryLogic,
     "条件取值函数。\n用法：IF(X,A,B)\n参数：X、A、B可为变量或常数。\n说明：当X不为0时返回A，否则返回B。"},
    {"IFELSE", 0, 3, 3, BuiltinIf, kCategoryLogic,
     "条件取值函数。\n用法：IFELSE(X,A,B)\n参数：X、A、B可为变量或常数。\n说明：当X不为0时返回A，否则返回B。"},
    {"INTPART", 0, 1, 1, BuiltinIntPart, kCategoryArithmetic,
     "取整函数。\n用法：INTPART(X)\n参数：X为变量或常数。示例：INTPART(2.8)返回2；INTPART(-2.8)返回-2。"},
    {"ISCONTRACT", 0, 1, 1, BuiltinIsContract, kCategoryOther,
     "当前是否为指定的品种。\n用法：ISCONTRACT('cu')、ISCONTRACT('cu1009')、ISCONTRACT('600100')。"},
    {"ISDOWN", 0, 0, 0, BuiltinIsDown, kCategoryLogic, "当前周期是否收阴。\n用法：ISDOWN\n参数：无。"},
    {"ISEQUAL", 0, 0, 0, BuiltinIsEqual, kCategoryLogic, "当前周期是否平盘。\n用法：ISEQUAL\n参数：无。"},
    {"ISLASTBAR", 0, 0, 0, BuiltinIsLastBar, kCategoryLogic, "当前周期是否最后一个周期。\n用法：ISLASTBAR\n参数：无。"},
    {"ISLASTPERIOD", 0, 0, 0, BuiltinIsLastBar, kCategoryLogic,
     "当前周期是否最后一个周期，同ISLASTBAR。\n用法：ISLASTPERIOD\n参数：无。"},
    {"ISSTOCK", 0, 1, 1, BuiltinIsContract, kCategoryOther,
     "当前是否为指定的品种。\n用法：ISSTOCK('cu')、ISSTOCK('cu1009')、ISSTOCK('600100')。"},
    {"ISUP", 0, 0, 0, BuiltinIsUp, kCategoryLogic, "当前周期是否收阳。\n用法：ISUP\n参数：无。"},
    {"L", 0, 0, 0, BuiltinLow, kCategoryQuote, "求最低价。\n用法：L\n参数：无。"},
    {"LLV", 0, 2, 2, BuiltinLlv, kCategoryReference,
     "求最低值。\n用法：LLV(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的最低值，若N为0则从第一个有效周期开始计算。"},
    {"LN", 0, 1, 1, BuiltinLn, kCategoryMath, "求自然对数。\n用法：LN(X)\n参数：X为变量或常数。"},
    {"LOG", 0, 1, 1, BuiltinLog, kCategoryMath, "求以10为底的对数。\n用法：LOG(X)\n参数：X为变量或常数。\n示例：LOG(100)返回2。"},
    // Equal values are allowed inside the look-back; only its oldest bar must be below.
    {"LONGCROSS", 0, 3, 3, BuiltinLongCross, kCategoryLogic,
     "维持交叉函数。\n用法：LONGCROSS(A,B,N)\n参数：A、B、N可为变量或常数。\n"
     "说明：当A在最近N周期内都不大于B（且N周期前小于B），本周期从下方向上穿过B时返回1，否则返回0。"},
    {"LOW", 0, 0, 0, BuiltinLow, kCategoryQuote, "求最低价。\n用法：LOW\n参数：无。"},
    {"MA", 0, 2, 2, BuiltinMa, kCategoryReference,
     "求简单移动平均。\n用法：MA(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的简单移动平均，若N为0则从第一个有效周期开始计算。"},
    {"MAX", 0, 2, 16, BuiltinMax, kCategoryArithmetic,
     "求最大值。\n用法：MAX(A,B...)\n参数：均为变量或常数。\n说明：返回所有参数中的最大值。参数可以有2至16个。"},
    {"MIN", 0, 2, 16, BuiltinMin, kCategoryArithmetic,
     "求最小值。\n用法：MIN(A,B...)\n参数：均为变量或常数。\n说明：返回所有参数中的最小值。参数可以有2至16个。"},
    {"MINUTE", 0, 0, 0, BuiltinMinute, kCategoryTime, "求当前周期的分钟数。\n用法：MINUTE\n参数：无。\n示例：13:01:00将返回1。"},
    {"MOD", 0, 2, 2, BuiltinMod, kCategoryArithmetic,
     "求模（求余）。\n用法：MOD(A,B)\n参数：A、B为变量或常数。\n示例：MOD(13,10)返回3。"},
    {"MONTH", 0, 0, 0, BuiltinMonth, kCategoryTime, "求当前周期的月份。\n用法：MONTH\n参数：无。\n示例：2006年1月2日将返回1。"},
    {"NOT", 0, 1, 1, BuiltinNot, kCategoryLogic,
     "求逻辑非（逻辑取反）。\n用法：NOT(X)\n参数：X为变量或常数。\n说明：X为0时返回1，否则返回0。"},
    {"O", 0, 0, 0, BuiltinOpen, kCategoryQuote, "求开盘价。\n用法：O\n参数：无。"},
    {"OPEN", 0, 0, 0, BuiltinOpen, kCategoryQuote, "求开盘价。\n用法：OPEN\n参数：无。"},
    {"POW", 0, 2, 2, BuiltinPow, kCategoryMath, "求幂。\n用法：POW(A,B)\n参数：A、B可为变量或常数。\n说明：求A的B次幂。"},
    // Both ends of the range count.
    {"RANGE", 0, 3, 3, BuiltinRange, kCategoryLogic,
     "范围判断。\n用法：RANGE(A,B,C)\n参数：A、B、C可为变量或常数。\n说明：A大于等于B并且小于等于C时返回1，否则返回0。"},
    {"REF", 0, 2, 2, BuiltinRef, kCategoryReference,
     "向前引用。\n用法：REF(X,N)\n参数：X、N可为变量或常数。\n说明：返回N周期前的X值，例如日线上REF(CLOSE,1)表示昨收。"},
    {"REFX", 3, 2, 2, BuiltinRefx, kCategoryReference,
     "向后引用。注意：此函数为未来函数。\n用法：REFX(X,N)\n参数：X、N可为变量或常数。\n"
     "说明：返回N周期后的X值，例如REFX(CLOSE,1)表示下一周期的收盘价。"},
    {"REVERSE", 0, 1, 1, BuiltinReverse, kCategoryArithmetic, "求相反数。\n用法：REVERSE(X)\n参数：X为变量或常数。\n说明：返回-X。"},
    {"SAR", 2, 3, 3, BuiltinSar, kCategoryStatistics,
     "抛物转向。\n用法：SAR(N,S,M)\n参数：N、S、M为常数。\n"
     "说明：N为计算周期，S为步长，M为极值。例如SAR(10,2,20)表示10日抛物转向，步长为2%，极限值为20%。"},
    {"SAR_NORV", 2, 3, 3, BuiltinSarNorv, kCategoryStatistics,
     "抛物转向（传统算法）。\n用法：SAR_NORV(N,S,M)\n参数：N、S、M为常数。\n"
     "说明：N为计算周期，S为步长，M为极值。例如SAR_NORV(10,2,20)表示10日抛物转向，步长为2%，极限值为20%。"},
    {"SETTLE", 0, 0, 0, BuiltinSettle, kCategoryQuote, "求结算价。\n用法：SETTLE\n参数：无。"},
    {"SGN", 0, 1, 1, BuiltinSgn, kCategoryArithmetic,
     "正负判断。\n用法：SGN(X)\n参数：X可为变量或常数。\n说明：X大于0时返回1；X等于0时返回0；X小于0时返回-1。"},
    {"SIN", 0, 1, 1, BuiltinSin, kCategoryMath, "求正弦值。\n用法：SIN(X)\n参数：X可为变量或常数。"},
    // N = 0 (or M outside 1..N) gives 0, so the help states the recursion and its bounds.
    {"SMA", 0, 3, 3, BuiltinSma, kCategoryReference,
     "求移动平均。\n用法：SMA(X,N,M)\n参数：X为变量，N、M为变量或常数。\n"
     "说明：计算X最近N周期的移动平均，M为权重，即Y=(M*X+(N-M)*Y')/N，Y'为上一周期的值；N须大于0，M须大于0且不大于N，否则返回0。"},
    {"SQRT", 0, 1, 1, BuiltinSqrt, kCategoryMath, "求平方根（开平方）。\n用法：SQRT(X)\n参数：X可为变量或常数。"},
    {"STD", 0, 2, 2, BuiltinStd, kCategoryStatistics,
     "求估算标准差。\n用法：STD(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的估算标准差，若N为0则从第一个有效周期开始计算。"},
    {"STDP", 0, 2, 2, BuiltinStdp, kCategoryStatistics,
     "求总体标准差。\n用法：STDP(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的总体标准差，若N为0则从第一个有效周期开始计算。"},
    {"STKTYPE", 0, 0, 0, BuiltinStkType, kCategoryOther,
     "取市场类型。\n用法：STKTYPE\n参数：无。\n返回值：0为国内股票指数、1为国内股票、6为外汇、7为国内期货、5为其它。"},
    {"SUM", 0, 2, 2, BuiltinSum, kCategoryReference,
     "求和。\n用法：SUM(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的累加和。若N为0则从第一个有效周期开始计算。"},
    {"T0TOTIME", 0, 1, 1, BuiltinT0ToTime, kCategoryTime,
     "秒数转换为时间。\n用法：T0TOTIME(X)\n参数：X可为变量或常数。\n说明：返回自该日0点以来的X秒处的时间。"},
    {"TAN", 0, 1, 1, BuiltinTan, kCategoryMath, "求正切值。\n用法：TAN(X)\n参数：X可为变量或常数。"},
    {"TIME", 0, 0, 0, BuiltinTime, kCategoryTime, "求当前周期的时分秒。\n用法：TIME\n参数：无。\n说明：返回值取值范围为0至235959。"},
    // Seconds since midnight of a bar that carries minutes only: 0 .. 86340.
    {"TIME0", 0, 0, 0, BuiltinTime0, kCategoryTime,
     "求当前周期自该日0点以来的秒数。\n用法：TIME0\n参数：无。\n说明：返回值取值范围为0至86340。"},
    {"TIMETOT0", 0, 1, 1, BuiltinTimeToT0, kCategoryTime,
     "时间转换为秒数。\n用法：TIMETOT0(X)\n参数：X可为变量或常数。\n说明：返回时间X自该日0点以来的秒数。"},
    {"V", 0, 0, 0, BuiltinVol, kCategoryQuote, "求成交量。\n用法：V\n参数：无。"},
    {"VALUEWHEN", 0, 2, 2, BuiltinValueWhen, kCategoryLogic,
     "条件更新函数。\n用法：VALUEWHEN(X,A)\n参数：X、A可为变量或常数。\n说明：当X不为0时返回A，否则返回上一次的返回值。"},
    {"VAR", 0, 2, 2, BuiltinVar, kCategoryStatistics,
     "求估算样本方差。\n用法：VAR(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的估算样本方差，若N为0则从第一个有效周期开始计算。"},
    {"VARP", 0, 2, 2, BuiltinVarp, kCategoryStatistics,
     "求总体样本方差。\n用法：VARP(X,N)\n参数：X为变量，N为常数（建议小于8192，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的总体样本方差，若N为0则从第一个有效周期开始计算。"},
    {"VOL", 0, 0, 0, BuiltinVol, kCategoryQuote, "求成交量。\n用法：VOL\n参数：无。"},
    {"WEEKDAY", 0, 0, 0, BuiltinWeekday, kCategoryTime,
     "求当前周期的星期数。\n用法：WEEKDAY\n参数：无。\n说明：返回1至6表示星期一至星期六，返回0表示星期日。"},
    {"WMA", 0, 2, 2, BuiltinWma, kCategoryReference,
     "求加权移动平均。\n用法：WMA(X,N)\n参数：X为变量，N为常数（建议小于1024，否则将计算缓慢）。\n"
     "说明：计算X最近N周期的加权移动平均，若N为0则从第一个有效周期开始计算。"},
    {"YEAR", 0, 0, 0, BuiltinYear, kCategoryTime, "求当前周期的年份。\n用法：YEAR\n参数：无。\n示例：2006年1月2日将返回2006。"},
    // A move of exactly N percent turns the line as well.
    {"ZIG", 3, 2, 2, BuiltinZig, kCategoryStatistics,
     "之字转向。注意：此函数为未来函数。\n用法：ZIG(K,N)\n参数：K、N为常数。\n"
     "说明：当价格变化量达到或超过N%时转向。K取值：0-开盘价；1-最高价；2-最低价；3-收盘价；4-低点采用最低价，高点采用最高价。"},
};

// Taken from the array itself, so the search bounds and the index check follow the table when a
// row is added. The compiler also refuses a row whose name needs more than 15 characters or whose
// help text needs more than 255 bytes, because each literal must fit its array together with its
// terminating NUL.
constexpr int kRowCount = static_cast<int>(sizeof(kBuiltinFunctions) / sizeof(kBuiltinFunctions[0]));
// Stops the build when a row is lost or added by accident; a deliberate change must update this
// number and the 93 and 0..92 stated in the header. It checks only the count: two rows in the
// wrong order still compile, and the search can then miss names that are in the table.
static_assert(kRowCount == 93, "the language has 93 built-in functions");

// strcmp-like comparison of two names without regard to the case of ASCII letters (names
// are ASCII; letters fold to upper case).
int CompareNames(const char *a, const char *b) {
  // Walks both names together until they differ or end. Folding to upper case also fixes where '_'
  // sorts: its code 95 lies after 'Z' (90), whereas folding to lower case would put it before 'a'
  // (97). The place of a new row has to be worked out with upper-case codes.
  for (;;) {
    // The bytes are compared as unsigned, so a byte of 128 or more ranks after every ASCII
    // character. With a signed char it would be negative and rank before them.
    unsigned char ca = static_cast<unsigned char>(*a++), cb = static_cast<unsigned char>(*b++);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    // The first difference decides. A shorter name sorts before a longer one that begins with it,
    // because its NUL is lower than any character: "EMA" against "EMA2" compares 0 with '2' at the
    // fourth byte and gives -1. The same rule puts SAR before SAR_NORV.
    if (ca != cb) return ca < cb ? -1 : 1;
    // The two bytes are equal at this point, so testing one of them for NUL is enough to know that
    // both names have ended. This test also keeps the loop from reading past the terminators.
    if (!ca) return 0;
  }
}

// The binary search over the sorted table: the row of that name, or null.
const BuiltinFunction *Search(const char *name) {
  // A null pointer or an empty name is a plain miss, so callers can pass either without a check of
  // their own.
  if (!name || !*name) return nullptr;
  // This and the next test reject a name outside the span of the table, here one that sorts before
  // ABS, such as "ABC". After both tests a missing name must lie between two neighbouring rows,
  // which the tests inside the loop make use of.
  if (CompareNames(name, kBuiltinFunctions[0].name) < 0) return nullptr;
  // Rejects what sorts after ZIG. That includes any name starting with a double-byte character,
  // since its lead byte is above 'Z'.
  if (CompareNames(name, kBuiltinFunctions[kRowCount - 1].name) > 0) return nullptr;
  // Both ends are inclusive. Looking up "MA" starts with 0..92 and tries row 46 (ISSTOCK, too
  // low), 69 (SAR_NORV, too high), 57 (MINUTE, too high), 51 (LOG, too low) and then 54, which is
  // MA.
  int low = 0, high = kRowCount - 1;
  while (high >= low) {
    int middle = (low + high) / 2;
    // The sign tells where the row lies relative to the name: negative means the row sorts
    // earlier, so the search goes on in the upper half.
    int c = CompareNames(kBuiltinFunctions[middle].name, name);
    // Points into the constant table, so the result stays valid for the whole run and must not be
    // freed. Names are unique in the table, so the first hit is the only one.
    if (c == 0) return &kBuiltinFunctions[middle];
    if (c < 0) {
      // When this row is below the name and the next one is already above it, the name falls in
      // the gap between them and cannot be in the table. For "MAXX" the search ends at MAX,
      // because the next row, MIN, is greater. The bound on middle + 1 comes first so that the
      // last row has no neighbour read beyond the array.
      if (middle + 1 < kRowCount && CompareNames(kBuiltinFunctions[middle + 1].name, name) > 0) return nullptr;
      low = middle + 1;
    } else {
      // The mirror image of the test above: this row is above the name and the previous one below
      // it, so there is no row to find. Row 0 has no previous row, hence middle > 0 is tested
      // before the access.
      if (middle > 0 && CompareNames(kBuiltinFunctions[middle - 1].name, name) < 0) return nullptr;
      high = middle - 1;
    }
  }
  return nullptr;
}

// For names that sit inside a longer text and have no NUL of their own: from "MA(CLOSE,5)" with
// length 2 only "MA" is searched.
const BuiltinFunction *SearchText(const char *text, int length) {
  // The limit of 15 is the longest name a row can hold, and it also guarantees that the copy and
  // its NUL fit the 16-byte buffer. Raising it means enlarging the buffer as well. Longer names
  // are misses, never cut down to 15 characters, which could otherwise match a different function.
  if (!text || length <= 0 || length > 15) return nullptr;
  char name[16];
  // Copies exactly the given number of bytes, so the caller must have that many readable bytes at
  // the text even if a NUL comes earlier.
  std::memcpy(name, text, static_cast<size_t>(length));
  name[length] = 0;
  // A NUL inside the given length ends the name there, as a C string would.
  return Search(name);
}

}  // namespace

// Hands out the table row without copying its name and help arrays, which matters to a caller that
// looks up many names. The pointer needs no release and stays valid for the whole run.
const BuiltinFunction *BuiltinFunctionRow(const char *text, int length) { return SearchText(text, length); }

// The upper bound for walking the table with GetBuiltinFunction, whose valid indexes run from 0 to
// one less than this.
int BuiltinFunctionCount() { return kRowCount; }

// Rows come in name order, and names that share an entry point are separate rows: index 13 is C
// and index 15 is CLOSE, both with the same entry. The copy includes the name and help text, so
// the caller's record does not depend on the table.
bool GetBuiltinFunction(int index, BuiltinFunction *row) {
  // Everything is checked before the table is read, and on failure the caller's record keeps its
  // old contents.
  if (index < 0 || index >= kRowCount || !row) return false;
  *row = kBuiltinFunctions[index];
  return true;
}

// Accepts any letter case, but the copied row carries the table's upper-case spelling.
bool FindBuiltinFunction(const char *name, BuiltinFunction *row) {
  const BuiltinFunction *found = Search(name);
  if (!found) return false;
  // The output is optional: with a null row the call just tells whether the name exists. On a miss
  // the function has already returned and the record is left as it was.
  if (row) *row = *found;
  return true;
}

// Differs from the overload above only in how the name is given; a length of zero or less, or
// above 15, counts as not found.
bool FindBuiltinFunction(const char *text, int length, BuiltinFunction *row) {
  const BuiltinFunction *found = SearchText(text, length);
  if (!found) return false;
  if (row) *row = *found;
  return true;
}

// Gives only the function to call, without the argument limits or flags, so a caller that needs
// those must fetch the row. Different names can yield the same pointer, as WMA and EMA2 do, so an
// entry cannot be turned back into one name.
BuiltinEntry BuiltinFunctionEntry(const char *name) {
  const BuiltinFunction *found = Search(name);
  return found ? found->entry : nullptr;
}

// For a name inside a longer text. The result must be tested before it is called, since an unknown
// or too long name gives null.
BuiltinEntry BuiltinFunctionEntry(const char *text, int length) {
  const BuiltinFunction *found = SearchText(text, length);
  return found ? found->entry : nullptr;
}

// The position in the array is the category code, so the words must keep the order of the
// BuiltinCategory values. Code 0 stands for the whole list and is not the category of any row.
const char *BuiltinCategoryName(int category) {
  static const char *const kNames[] = {"全部", "行情", "算术", "数学", "绘图", "时间",
                                       "逻辑", "统计", "引用", "运算符", "其它"};
  // The 10 is the last index of the eleven words and has to grow together with the array and the
  // enumeration when a category is added.
  if (category < 0 || category > 10) return nullptr;
  return kNames[category];
}
