/*
 * Holds a constant table of drawing functions, output keywords and operators, with access by row
 * number and by name. A row found here has the same type as a built-in function's row, so
 * FunctionTemplate can turn it into the text the editor types. That function recognises these rows
 * by name, except VERTLINE, which gets its parentheses from its argument count of 1. A new row
 * with four or more arguments needs its name added there too, or it is typed with empty
 * parentheses and no commas. The table is never written, so the functions need no lock or set-up
 * call.
 */
#include "formulaui/NrPickerFunctions.h"

#include "platform/Gbk.h"

namespace formulaui {
namespace {

// In the picker's order. Help texts: a summary, then "用法：", "参数：" and "说明：" lines
// (operators: a summary and a "说明：" line); at most 255 bytes each.
const BuiltinFunction kPickerFunctions[] = {
    {"DRAWTEXT", 0, 3, 3, nullptr, kCategoryDrawing,
     "输出文字。\n用法：DRAWTEXT(CON,P,T)\n参数：CON、P可为变量或常数，T为字符串。\n"
     "说明：当CON不为0时，在P处输出文字T。例如，DRAWTEXT(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停')。"},
    {"DRAWICON", 0, 3, 3, nullptr, kCategoryDrawing,
     "输出图标。\n用法：DRAWICON(CON,P,N)\n参数：CON、P可为变量或常数，N为图标编号，取值1至14。\n"
     "说明：当CON不为0时，在P处画出第N号图标。例如，DRAWICON(CROSS(MA(C,5),MA(C,10)),LOW,1)。"},
    {"DRAWBMP", 0, 3, 3, nullptr, kCategoryDrawing,
     "输出图片。\n用法：DRAWBMP(CON,P,F)\n参数：CON、P可为变量或常数，F为位图文件名。\n"
     "说明：当CON不为0时，在P处画出位图F。例如，DRAWBMP(CLOSE>OPEN,HIGH,'UP.BMP')。"},
    {"DRAWBKBMP", 0, 2, 2, nullptr, kCategoryDrawing,
     "设置背景图片。\n用法：DRAWBKBMP(CON,F)\n参数：CON可为变量或常数，F为位图文件名。\n"
     "说明：当最后一个周期CON不为0时，以位图F作为窗口背景。例如，DRAWBKBMP(CLOSE>OPEN,'BK.BMP')。"},
    {"DRAWGBK", 0, 4, 4, nullptr, kCategoryDrawing,
     "设置渐变背景色。\n用法：DRAWGBK(CON,C1,C2,D)\n参数：CON可为变量或常数，C1、C2为颜色，D为方向。\n"
     "说明：当最后一个周期CON不为0时，以C1到C2的渐变色填充背景，D为0表示从左到右，为1表示从上到下。"},
    {"DRAWNUMBER", 0, 4, 4, nullptr, kCategoryDrawing,
     "输出数值。\n用法：DRAWNUMBER(CON,P,V,D)\n参数：CON、P、V可为变量或常数，D为小数位数。\n"
     "说明：当CON不为0时，在P处输出数值V，保留D位小数。例如，DRAWNUMBER(1,HIGH,CLOSE,2)。"},
    {"FILLRGN", 0, 3, 3, nullptr, kCategoryDrawing,
     "区间填充。\n用法：FILLRGN(CON,P1,P2)\n参数：CON、P1、P2可为变量或常数。\n"
     "说明：当CON不为0时，填充P1与P2之间的区域。例如，FILLRGN(MA(C,5)>MA(C,10),MA(C,5),MA(C,10)),COLORRED。"},
    {"PARTLINE", 0, 2, 2, nullptr, kCategoryDrawing,
     "分段画线。\n用法：PARTLINE(CON,P)\n参数：CON、P可为变量或常数。\n"
     "说明：当CON不为0时，把P与前一周期的P连成线段。例如，PARTLINE(CLOSE>OPEN,CLOSE),COLORRED。"},
    {"POLYLINE", 2, 2, 2, nullptr, kCategoryDrawing,
     "绘制折线。\n用法：POLYLINE(CON,P)\n参数：CON、P可为变量或常数。\n"
     "说明：在CON不为0的各周期之间，把各点P依次连成折线。例如，POLYLINE(HIGH>=HHV(HIGH,20),HIGH)。"},
    {"STICKLINE", 0, 5, 5, nullptr, kCategoryDrawing,
     "绘制柱线。\n用法：STICKLINE(CON,P1,P2,W,E)\n参数：CON、P1、P2可为变量或常数，W为宽度，E为是否空心。\n"
     "说明：当CON不为0时，从P1到P2画柱线，W为4时与K线同宽，E不为0时画空心柱。例如，STICKLINE(C>O,C,O,4,0)。"},
    {"DRAWLINE", 2, 5, 5, nullptr, kCategoryDrawing,
     "绘制直线。\n用法：DRAWLINE(CON1,P1,CON2,P2,EXP)\n参数：CON1、P1、CON2、P2可为变量或常数，EXP为是否延长。\n"
     "说明：从CON1成立时的P1处画直线到其后CON2成立时的P2处，EXP不为0时延长。例如，DRAWLINE(C>O,L,C<O,H,0)。"},
    {"DRAWKLINE", 0, 4, 4, nullptr, kCategoryDrawing,
     "绘制K线。\n用法：DRAWKLINE(H1,O1,L1,C1)\n参数：H1、O1、L1、C1可为变量或常数。\n"
     "说明：以H1为最高价、O1为开盘价、L1为最低价、C1为收盘价绘制K线。例如，DRAWKLINE(HIGH,OPEN,LOW,CLOSE)。"},
    {"DRAWBARLINE", 0, 4, 4, nullptr, kCategoryDrawing,
     "绘制BAR线。\n用法：DRAWBARLINE(H1,O1,L1,C1)\n参数：H1、O1、L1、C1可为变量或常数。\n"
     "说明：以H1为最高价、O1为开盘价、L1为最低价、C1为收盘价绘制美国线。例如，DRAWBARLINE(H,O,L,C)。"},
    {"DRAWSL", 0, 5, 5, nullptr, kCategoryDrawing,
     "绘制斜线。\n用法：DRAWSL(CON,P,S,LEN,D)\n参数：CON、P、S可为变量或常数，LEN为长度，D为方向。\n"
     "说明：当CON不为0时，从P处画每周期变化S的斜线，长LEN周期；D为0向右，1向左，2双向。"},
    {"VERTLINE", 0, 1, 1, nullptr, kCategoryDrawing,
     "绘制垂直线。\n用法：VERTLINE(CON)\n参数：CON可为变量或常数。\n"
     "说明：当CON不为0时，在该周期画一条贯穿窗口的垂直线。例如，VERTLINE(CROSS(MA(C,5),MA(C,10)))。"},
    {"ALIGN", 0, 0, 0, nullptr, kCategoryDrawing,
     "水平对齐方式。\n用法：ALIGNX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT、DRAWICON、DRAWBMP等语句之后，指定水平对齐方式。X为0表示左对齐，X为1表示中对齐，X为2表示右对齐。"},
    {"VALIGN", 0, 0, 0, nullptr, kCategoryDrawing,
     "垂直对齐方式。\n用法：VALIGNX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT等语句之后。X为0表示上对齐，1表示中对齐，2表示下对齐，3表示自动。"},
    {"FONTSIZE", 0, 0, 0, nullptr, kCategoryDrawing,
     "字体大小。\n用法：FONTSIZEX\n参数：X为常数。\n"
     "说明：用逗号隔开放置在DRAWTEXT、DRAWNUMBER语句之后，以X为字号输出文字。例如，DRAWTEXT(C>O,H,'阳'),FONTSIZE12。"},
    {"LINETHICK", 0, 0, 0, nullptr, kCategoryDrawing,
     "输出线宽。\n用法：LINETHICKX\n参数：X为常数，取值1至7。\n"
     "说明：用逗号隔开放置在输出语句之后，指定线的宽度。例如，MA5:MA(C,5),LINETHICK2。"},
    {"CIRCLEDOT", 0, 0, 0, nullptr, kCategoryDrawing,
     "小圆圈线。\n用法：CIRCLEDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，以小圆圈画出指标线。例如，MA5:MA(C,5),CIRCLEDOT。"},
    {"COLORSTICK", 0, 0, 0, nullptr, kCategoryDrawing,
     "阴阳颜色柱线。\n用法：COLORSTICK\n参数：无。\n"
     "说明：用逗号隔开放置在输出语句之后，以零为界画柱线，大于零为红色，小于零为绿色。例如，MACD:DIF-DEA,COLORSTICK。"},
    {"CROSSDOT", 0, 0, 0, nullptr, kCategoryDrawing,
     "斜叉线。\n用法：CROSSDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，以斜叉画出指标线。例如，MA5:MA(C,5),CROSSDOT。"},
    {"POINTDOT", 0, 0, 0, nullptr, kCategoryDrawing,
     "点线。\n用法：POINTDOT\n参数：无。\n说明：用逗号隔开放置在输出语句之后，以点画出指标线。例如，MA5:MA(C,5),POINTDOT。"},
    {"STICK", 0, 0, 0, nullptr, kCategoryDrawing,
     "柱线。\n用法：STICK\n参数：无。\n说明：用逗号隔开放置在输出语句之后，从零画柱线到指标值。例如，DIFF:C-O,STICK。"},
    {"VOLSTICK", 0, 0, 0, nullptr, kCategoryDrawing,
     "成交量柱线。\n用法：VOLSTICK\n参数：无。\n"
     "说明：用逗号隔开放置在输出语句之后，按成交量的方式画柱线，阳线为红色，阴线为绿色。例如，VOLUME:VOL,VOLSTICK。"},
    {"REFLINE", 0, 0, 0, nullptr, kCategoryDrawing,
     "设定指标参考线。\n用法：REFLINE:X1,X2,...;\n参数：X1、X2等为常数，最多16个。\n"
     "说明：在指标窗口中的这些数值处画出参考线。例如，REFLINE:20,50,80;。"},
    {"PRECIS", 0, 0, 0, nullptr, kCategoryDrawing,
     "指定数值的输出精度（小数位数）。\n用法：PRECISX\n参数：X为常数，取值0至6。\n"
     "说明：用逗号隔开放置在输出语句之后，指标值显示X位小数。例如，MA5:MA(C,5),PRECIS2。"},
    {"COLOR", 0, 0, 0, nullptr, kCategoryDrawing,
     "指定指标线的颜色。\n用法：COLORBBGGRR\n参数：BBGGRR为六位十六进制数，依次为蓝、绿、红分量。\n"
     "说明：用逗号隔开放置在输出语句之后。例如，MA5:MA(C,5),COLOR0000FF表示红色。"},
    {"()", 0, 0, 0, nullptr, kCategoryOperator, "括号。\n说明：(X)，先计算括号内的表达式X。例如，(C+O)/2。"},
    {"+", 0, 0, 0, nullptr, kCategoryOperator, "加（正）。\n说明：X+Y返回X与Y之和；+X返回X。"},
    {"-", 0, 0, 0, nullptr, kCategoryOperator, "减（负）。\n说明：X-Y返回X与Y之差；-X返回X的相反数。"},
    {"*", 0, 0, 0, nullptr, kCategoryOperator, "乘。\n说明：X*Y返回X与Y之积。"},
    {"/", 0, 0, 0, nullptr, kCategoryOperator, "除。\n说明：X/Y返回X除以Y的商，Y为0时返回0。"},
    {"<", 0, 0, 0, nullptr, kCategoryOperator, "小于。\n说明：X<Y，当X小于Y时返回1，否则返回0。"},
    {">", 0, 0, 0, nullptr, kCategoryOperator, "大于。\n说明：X>Y，当X大于Y时返回1，否则返回0。"},
    {"<=", 0, 0, 0, nullptr, kCategoryOperator, "小于等于。\n说明：X<=Y，当X小于或等于Y时返回1，否则返回0。"},
    {">=", 0, 0, 0, nullptr, kCategoryOperator, "大于等于。\n说明：X>=Y，当X大于或等于Y时返回1，否则返回0。"},
    {"=", 0, 0, 0, nullptr, kCategoryOperator, "相等。\n说明：X=Y，当X等于Y时返回1，否则返回0。"},
    {"<>", 0, 0, 0, nullptr, kCategoryOperator, "不等。\n说明：X<>Y，当X不等于Y时返回1，否则返回0。"},
    {"AND", 0, 0, 0, nullptr, kCategoryOperator, "逻辑与。\n说明：X AND Y，当X、Y均不为0时返回1，否则返回0。"},
    {"OR", 0, 0, 0, nullptr, kCategoryOperator, "逻辑或。\n说明：X OR Y，当X、Y中有一个不为0时返回1，否则返回0。"},
    {"{}", 0, 0, 0, nullptr, kCategoryOperator, "添加注释。\n说明：{X}，花括号中的文字X为注释，不参与计算。"},
    {"\"\"", 0, 0, 0, nullptr, kCategoryOperator,
     "跨品种引用数据。\n说明：\"CODE$DATA\"引用品种CODE的数据DATA。例如，\"SH600000$CLOSE\"返回该品种的收盘价。"},
};

// Taken from the array itself, so the count that PickerFunctionCount reports, and with it the
// highest valid index, follows the table when rows are added or removed.
constexpr int kRowCount = static_cast<int>(sizeof(kPickerFunctions) / sizeof(kPickerFunctions[0]));
// Stops the build when the table's length changes, as a reminder that the figure here and the row
// counts described in the header belong together: 28 rows of the drawing category and 15 operators
// make 43. A row that is merely replaced by another passes unnoticed.
static_assert(kRowCount == 43);

}  // namespace

// Callers that list the table loop from 0 up to, but not including, this value.
int PickerFunctionCount() { return kRowCount; }

// The index goes to the array unchecked, so the caller must keep it from 0 to 42. The reference
// points into static storage and stays valid for the life of the program, which means that a
// caller may hold on to it without copying the row.
const BuiltinFunction &PickerFunctionRow(int index) { return kPickerFunctions[index]; }

// Walks the table from the top and compares whole names, so "drawtext" finds DRAWTEXT, while
// "ALIGN" does not stop at VALIGN. A search by part of a name finds nothing. The names in the
// table differ from each other even without regard to case, so the order of the rows does not
// affect the result; a second row with the same name would never be returned.
bool FindPickerFunction(const char *name, BuiltinFunction *row) {
  // A null name is answered here, before the comparison could receive it.
  if (!name) return false;
  for (const BuiltinFunction &f : kPickerFunctions) {
    if (platform::GbkEqualNoCase(f.name, name)) {
      // The caller gets a copy of the row and may change it without touching the table. Passing
      // null for row asks only whether the name exists.
      if (row) *row = f;
      return true;
    }
  }
  // On a miss *row keeps whatever it held before, so the caller must look at the result before
  // using the row.
  return false;
}

}  // namespace formulaui
