// One indicator formula: its definition (name, password, description, parameters, source
// and usage texts, kind flags), what the compiler builds from the source (reference lines,
// output and intermediate variables, drawing-function calls), the error of the last
// compile and the calculation state that the chart reads.
//
// The same class serves the formula store (one object per stored formula), the formula
// dialogs (a working copy) and every chart pane (its own compiled copy, with further
// formulas chained behind it through `next`).
//
// Ownership: a formula owns its texts, its variable and drawing lists and the whole chain
// behind `next`; a variable owns its expression, its values block and the rest of its list;
// an expression owns its token block and its function and reference lists; a function owns
// its argument list. Deleting the head of a list deletes the whole list.
//
// Compiled form of an expression: a postfix array of tokens (NrToken). Operands stand
// before their operator; every operator takes the two values before it (left, then right).
// The token block has room for twice the tokens of the expression: the evaluator reuses
// the second half as its scratch space, so evaluation allocates nothing.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "formula/NrFunctions.h"
#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------------------
// Flags and codes.

// CNrIndex::flags
enum : uint32_t {
  kNrPaneKindMask = 0x3,      // 0 own sub-pane, 1 overlay on the main pane, 2 the main pane
  kNrHasPassword = 0x4,
  kNrSystemFormula = 0x8,     // from the system store
  kNrRelativeOverlay = 0x10,
  kNrNeedsFullRecalc = 0x400,  // also in CNrIndexVariable::flags and CNrIndexDraw::flags
};

// CNrIndexVariable::flags
enum : uint32_t {
  kNrVarDrawn = 0x1,        // ":" or unnamed output; ":=" leaves it clear
  kNrVarHasColour = 0x2,    // the statement gives a colour
  kNrVarColourTable = 0x4,  // the colour is an index into the program colour table
};

// Output styles (CNrIndexVariable::style).
enum : BYTE {
  kNrStyleLine = 0,
  kNrStyleColorStick = 1,
  kNrStyleVolStick = 2,
  kNrStyleCircleDot = 3,
  kNrStyleKStick = 4,
  kNrStyleBarStick = 5,
  kNrStyleTowerStick = 6,
  kNrStylePointFigure = 7,
  kNrStyleStick = 8,
  kNrStylePointDot = 9,
  kNrStyleCrossDot = 10,
  kNrStyleSslNorvInternal = 11,
};

// Token types.
enum : BYTE {
  kNrTokenOperator = 0,  // payload op: one of the operator codes below
  kNrTokenNumber = 1,    // payload number
  kNrTokenParam = 2,     // payload index into CNrIndex::params
  kNrTokenFunction = 3,  // payload index into the expression's `functions` (order of appearance)
  kNrTokenVariable = 4,  // payload index into CNrIndex::variables; -1: currentVariable
  kNrTokenRefother = 5,  // payload index into the expression's `refs` (order of appearance)
  kNrTokenString = 6,    // payload text: up to 7 bytes, zero-padded
};

// Operator codes. Precedence, tightest first, every level left-associative:
// * /  |  + -  |  < > <= >=  |  = <>  |  AND  |  OR
enum : BYTE {
  kNrOpMul = 4,
  kNrOpDiv = 5,
  kNrOpAdd = 6,
  kNrOpSub = 7,
  kNrOpLess = 8,
  kNrOpGreater = 9,
  kNrOpLessEqual = 10,
  kNrOpGreaterEqual = 11,
  kNrOpEqual = 12,
  kNrOpNotEqual = 13,
  kNrOpAnd = 14,
  kNrOpOr = 15,
};

// Drawing-function kinds (CNrIndexDraw::kind).
enum : int32_t {
  kNrDrawText = 1,
  kNrDrawIcon = 2,
  kNrDrawBmp = 3,
  kNrDrawBkBmp = 4,
  kNrDrawGbk = 5,
  kNrDrawNumber = 7,
  kNrFillRgn = 8,
  kNrStickLine = 9,
  kNrDrawKLine = 10,
  kNrPartLine = 12,
  kNrPolyLine = 13,
  kNrDrawBarLine = 14,
  kNrDrawLine = 15,
  kNrDrawSl = 16,
  kNrVertLine = 17,
};

// ---------------------------------------------------------------------------------------
// Records.

// One parameter; also the stored form in the formula store.
struct CNrIndexParam {
  char name[32];
  double min;
  double max;
  double defaultValue;  // the parameter's default
  double step;
  double current;       // what the evaluator reads
};
static_assert(sizeof(CNrIndexParam) == 72);
static_assert(offsetof(CNrIndexParam, min) == 32 && offsetof(CNrIndexParam, current) == 64);

// One reference line.
struct CNrIndexRefLine {
  int32_t decimals;  // digits after the decimal point of the value, for its label
  double value;
};
static_assert(sizeof(CNrIndexRefLine) == 16);
static_assert(offsetof(CNrIndexRefLine, value) == 8);

// One token of a postfix expression.
struct NrToken {
  BYTE type;
  union {
    BYTE op;
    double number;
    int32_t index;
    char text[8];
  };
};

class CNrIndex;
class CNrIndexExpressionFunction;
class CNrIndexRefother;
struct EDibBitmap;  // the chart's back buffer (chartdraw/DibBitmap.h)

// Calculation side of the compiled parts (evaluator, other-instrument references, drawing
// calls and the calculation driver): formula/CNrIndexEval.cpp, formula/CNrIndexCalc.cpp,
// formula/CNrIndexDrawEval.cpp.

// A compiled expression.
class CNrIndexExpression {
 public:
  CNrIndexExpression();
  ~CNrIndexExpression();
  CNrIndexExpression(const CNrIndexExpression &) = delete;
  CNrIndexExpression &operator=(const CNrIndexExpression &) = delete;

  // count 0; deletes the function and reference lists (a reference detaches its series);
  // the token block stays for the next compile.
  void Reset();
  // Makes sure the token block has room for 2 x tokenCount tokens (reusing it when it is
  // large enough); false when it cannot be had.
  bool ReserveTokens(int tokenCount);
  // The i-th function call or reference of the expression, null past the end.
  CNrIndexExpressionFunction *FunctionAt(int i) const;
  CNrIndexRefother *RefAt(int i) const;

  // The value of the expression at the context's bar (0 for an empty expression). Uses the
  // second half of the token block as scratch space, so one expression is never evaluated
  // by two callers at once. The result is always a finite number.
  double Evaluate(const CNrIndexContext *context);
  // The value of one operand token (a string literal or an operator gives 0).
  double OperandValue(const NrToken &token, const CNrIndexContext *context);
  // Subscribes every other-instrument reference of the expression and of its function
  // arguments at any depth for the window.
  void Subscribe(HWND window, BYTE dataKind, int32_t periodParam);
  // True when a reference of the expression or of its arguments at any depth reads the
  // instrument (market and index compared).
  bool UsesInstrument(const STKPTR &stk) const;

  NrToken *tokens;                       // heap block, room for twice `count`
  int32_t count;
  CNrIndexExpressionFunction *functions;  // owned list, in order of appearance
  CNrIndexRefother *refs;                 // owned list, in order of appearance
};

// One argument of a compiled call.
class CNrIndexFunctionParam : public CNrIndexExpression {
 public:
  CNrIndexFunctionParam() : next(nullptr), history(nullptr) {}
  ~CNrIndexFunctionParam();  // deletes the rest of the list
  CNrIndexFunctionParam *next;
  // Calculation side: per-bar results that a recursive built-in function keeps for the
  // call whose first argument this is, so that an incremental calculation continues from
  // them (EMemAlloc block, layout in formula/NrScratch.h); null until first used.
  void *history;
};

// A compiled call of a built-in function.
class CNrIndexFunction {
 public:
  CNrIndexFunction();
  ~CNrIndexFunction();
  CNrIndexFunction(const CNrIndexFunction &) = delete;
  CNrIndexFunction &operator=(const CNrIndexFunction &) = delete;

  // name becomes the text (zero-padded) and fn the entry point of the built-in function of
  // that name, null when there is none.
  void SetName(const char *text, int length);
  // Appends an argument at the end of `args`.
  void AddArg(CNrIndexFunctionParam *argument);
  // No entry point, empty name, arguments deleted.
  void Reset();
  int ArgCount() const;
  // Calls the entry point with (context, first argument); 0 without an entry point. The
  // result is always a finite number.
  double Invoke(const CNrIndexContext *context);

  BuiltinEntry fn;
  char name[32];
  CNrIndexFunctionParam *args;  // owned list, in source order
};

// A function call inside an expression (a node of the expression's function list).
class CNrIndexExpressionFunction : public CNrIndexFunction {
 public:
  CNrIndexExpressionFunction() : next(nullptr) {}
  ~CNrIndexExpressionFunction();  // deletes the rest of the list
  CNrIndexExpressionFunction *next;
};

// A reference to another instrument's data ("SH600000$CLOSE").
class CNrIndexRefother {
 public:
  CNrIndexRefother();
  ~CNrIndexRefother();  // deletes the rest of the list
  CNrIndexRefother(const CNrIndexRefother &) = delete;
  CNrIndexRefother &operator=(const CNrIndexRefother &) = delete;

  BYTE market;            // 0 "SH", 1 "SZ", 255 when the code names no market
  char code[8];           // upper case, NUL-terminated when shorter
  STKPTR stkptr;          // the resolved instrument; empty when not found
  uint32_t priceDivisor;
  int32_t agent;          // CDataAgent subscribed, -1 none
  HWND window;            // the window that subscribed
  BuiltinEntry fn;        // the data-type function (one without arguments)
  CNrIndexRefother *next;

  // The referenced data at the time of the context's bar; 0 before the referenced series
  // begins, without a subscribed series or without a data-type function.
  double Evaluate(const CNrIndexContext *context);
  // Resolves the instrument and attaches its series for the window (then detaches the
  // series held before, so a re-subscription of the same series keeps it subscribed).
  void Subscribe(HWND subscriber, BYTE dataKind, int32_t periodParam);
};

// A compiled expression of one statement: a variable or an unnamed output.
class CNrIndexVariable {
 public:
  CNrIndexVariable();
  ~CNrIndexVariable();  // deletes the rest of the list
  CNrIndexVariable(const CNrIndexVariable &) = delete;
  CNrIndexVariable &operator=(const CNrIndexVariable &) = delete;

  // The double at bar i; 0 for the styles 4..7, any style above 11, no values block or a
  // bar beyond it.
  double ValueAt(uint32_t i) const;
  // Stores the double at bar i; nothing for the same styles or beyond the block.
  void SetValueAt(uint32_t i, double x);
  // Fills `values` for bars first .. first + number - 1 (the driver has sized the block).
  void Evaluate(CNrIndex *formula, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                const STKNAME *nameRecord, const BarRecord *bars, uint32_t first, uint32_t number,
                uint32_t priceDivisor);
  // Subscribes the references of this variable's expression (not of the rest of the list).
  void Subscribe(HWND window, BYTE dataKind, int32_t periodParam);
  // flags, style, colour 0, line thickness 1, empty name; deletes the expression, the
  // values block and the rest of the list.
  void Reset();

  char name[16];                  // NUL-padded, at most 15 bytes; empty for an unnamed output
  CNrIndexVariable *next;
  uint32_t flags;
  int32_t precision;              // decimals shown (PRECIS), default 4
  BYTE style;
  uint32_t colour;                // 0x00BBGGRR, or with kNrVarColourTable a colour-table index
  int32_t lineThick;              // LINETHICK, default 1
  CNrIndexExpression *expression;
  void *values;                   // per-bar results (EMemAlloc), layout by style
};

// One drawing-function call.
class CNrIndexDraw {
 public:
  CNrIndexDraw();
  ~CNrIndexDraw();  // deletes the rest of the list
  CNrIndexDraw(const CNrIndexDraw &) = delete;
  CNrIndexDraw &operator=(const CNrIndexDraw &) = delete;

  // The argument slot 1..5, null when absent or out of range.
  CNrIndexExpression *Arg(int slot) const;
  // DRAWICON keeps its icon number in the first four bytes of `text`.
  int32_t IconNumber() const;
  void SetIconNumber(int32_t number);
  // Fills the call's mask and buffers for bars first .. first + number - 1 (the driver has
  // sized and cleared them); DRAWBKBMP and DRAWGBK are evaluated when painted.
  void Evaluate(CNrIndex *formula, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                const STKNAME *nameRecord, const BarRecord *bars, uint32_t first, uint32_t number,
                uint32_t priceDivisor);
  // Subscribes the references of all five argument expressions of this call.
  void Subscribe(HWND window, BYTE dataKind, int32_t periodParam);

  // Painting (formula/CNrIndexDrawPaint.cpp). Paints the call at one chart position into
  // the back buffer: bar is the formula's bar of the position, previousPosition and
  // previousBar those of the position before (FILLRGN, PARTLINE) or -1; scale is the
  // pane's pixels per value unit. Nothing for DRAWBKBMP and DRAWGBK or without the
  // buffers the kind needs.
  void DrawAt(EDibBitmap &dib, double gap, double width, int32_t position, int32_t previousPosition, uint32_t first,
              uint32_t count, int32_t bar, int32_t previousBar, double scale, double min, double max,
              const RECT &pane, BYTE reverse);
  // Paints a DRAWBKBMP picture or a DRAWGBK gradient into the pane when arg1 holds at the
  // bar of the last visible position; any other kind returns at once.
  void DrawBackground(HDC dc, const RECT &pane, CNrIndex *formula, const void *seriesRecord, BYTE dataKind,
                      int32_t periodParam, const STKNAME *nameRecord, uint32_t first, uint32_t count,
                      const uint32_t *times, uint32_t timesCount, const BarRecord *bars, uint32_t barCount,
                      uint32_t priceDivisor);

  CNrIndexDraw *next;
  int32_t kind;
  uint32_t flags;                 // kNrNeedsFullRecalc
  CNrIndexExpression *arg1, *arg2, *arg3, *arg4, *arg5;
  BYTE *mask;                     // one bit per bar (EMemAlloc)
  double *buf1, *buf2, *buf3, *buf4;
  uint16_t align;                 // ALIGN 0..2, 1 initially
  uint16_t valign;                // VALIGN 0..3, 1 initially
  int32_t colour;                 // -1 none
  BYTE dotStyle;                  // 0, or 3, 9, 10 as the output styles of those names
  BYTE lineThick;                 // 1 initially
  BYTE fontSize;                  // 0: default
  HBITMAP picture;                // icon or picture loaded once by the painter; deleted with the record
  char text[260];                 // DRAWTEXT text or picture path
  int32_t lastX;                  // the painter's; start at the largest int32 value
  int32_t lastY;
};

// ---------------------------------------------------------------------------------------
// The formula.

class CNrIndex {
 public:
  CNrIndex();
  // Deletes the chain behind `next`, clears the formula and frees its texts.
  virtual ~CNrIndex();
  CNrIndex(const CNrIndex &) = delete;
  CNrIndex &operator=(const CNrIndex &) = delete;

  // Empties name, password, description, source and usage (buffers kept), flags and the
  // counts; deletes the variables and drawings; forgets the last calculation. The error
  // fields and `next` stay.
  void Clear();
  // Clear, error reset, then a copy of the definition (name, password, description, flags,
  // the 16 parameter records and their count, usage and source); nothing compiled.
  void CopyFrom(const CNrIndex &from);
  // As CopyFrom, but the source is compiled (instrument check off) instead of copied; an
  // empty source is not compiled. Returns the compile's result (true for an empty source).
  bool LoadFrom(const CNrIndex &from);
  // Copies a non-empty text into `usage`; an empty or null text changes nothing.
  void SetUsage(const char *text);
  // Reads the window's whole text into `usage`.
  void SetUsageFromWindow(HWND window);

  // Parameters and reference lines.
  CNrIndexParam *ParamAt(uint32_t i);
  void SetParam(uint32_t i, const CNrIndexParam &record);
  bool AddParam(const CNrIndexParam &record);
  int FindParam(const char *name) const;
  int FindParam(const char *text, int length) const;
  bool AddRefLine(double value, int32_t decimals);
  CNrIndexRefLine *RefLineAt(uint32_t i);
  int Nop() { return 0; }

  // Variables and drawings.
  CNrIndexVariable *VariableAt(int i) const;
  int FindVariable(const char *name) const;
  int FindVariable(const char *text, int length) const;
  void AppendVariable(CNrIndexVariable *v);
  void AppendDrawing(CNrIndexDraw *d);

  // Errors.
  void SetError(const char *text, int32_t pos, uint32_t len);
  void GetError(char *textOut, int32_t *posOut, uint32_t *lenOut) const;

  // Compiling. skipCheck set: other-instrument codes are not looked up.
  bool Compile(const char *text, bool skipCheck);
  // The same for the text of an edit window, whose text becomes `source`.
  bool CheckSource(HWND window, bool skipCheck);

  // Calculation. Computes the formula over `bars` (ascending, `barCount` of them) for the
  // chart window `window`, which subscribes the series of other instruments that the
  // formula reads; `seriesRecord` is the chart's record of the instrument, whose first 8
  // bytes are its code; dataKind and periodParam those of the chart's own series; chain
  // also calculates every formula behind `next`; incremental recomputes only from two bars
  // before the previous bar count (formulas needing full recalculation are then skipped).
  // False when a buffer could not be had: the calculation stopped (barCount 0, no chained
  // formula calculated) and the out-of-memory box is shown once the program is back in its
  // message loop.
  bool Calculate(HWND window, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                 const STKNAME *nameRecord, const BarRecord *bars, uint32_t barCount, bool chain,
                 bool incremental);
  // Default colours of the drawn lines from the program colour table, starting at entry
  // firstIndex; returns the next entry (after 10 comes 3).
  int AssignColors(int firstIndex);
  // True when a variable or drawing argument reads the instrument through an
  // other-instrument reference; with chain also for the formulas behind `next`.
  bool UsesInstrument(const STKPTR &stk, bool chain) const;

  // Drawing into one pane of the technical chart, on the GUI thread. The pane's top 17
  // rows are its legend; positions first .. first + count - 1 (below timesCount) of the
  // time axis `times` are visible; `bars` is the series the formula was calculated on;
  // width and gap are the bar body and the gap between bars in pixels; min and max the
  // pane's value range; reverse draws larger values lower.
  //
  // Paints the outputs and drawing calls of the visible bars (formula/CNrIndexPaint.cpp);
  // with drawChain also every formula chained behind. A relative overlay draws on its own
  // range. antialiasAllowed lets one-pixel lines be antialiased when `AntiAlias` is set.
  void Draw(EDibBitmap &dib, const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times,
            uint32_t timesCount, const BarRecord *bars, uint32_t barCount, double width, double gap, double min,
            double max, BYTE reverse, BYTE drawChain, BYTE antialiasAllowed);
  // The smallest and largest value the formula (with includeChain also its chain, passing
  // over relative overlays) draws over the visible bars, made a usable scale: margins for
  // a relative overlay, reference lines included, no zero-height range. false with both
  // outputs 0 when there is none (formula/CNrIndexRange.cpp).
  bool GetValueRange(const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times, uint32_t timesCount,
                     const BarRecord *bars, uint32_t barCount, double *minOut, double *maxOut, BYTE reverse,
                     BYTE includeChain) const;
  // The labels of the pane's value axis in axisRect and the dotted grid lines across the
  // pane: steps at least 40 pixels apart, a zero line, percentages of percentBase
  // (percentMode 1) or the reference lines. alignRight puts the labels against the right
  // edge of axisRect.
  void DrawValueAxis(EDibBitmap &dib, const RECT &pane, const RECT &axisRect, double min, double max,
                     double percentBase, int32_t percentMode, BYTE alignRight, BYTE reverse) const;
  // true when the point lies on one of this formula's drawn outputs (not its chain's);
  // drawing calls are never hit (formula/CNrIndexHit.cpp).
  bool HitTest(POINT point, const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times,
               uint32_t timesCount, const BarRecord *bars, uint32_t barCount, double width, double gap, double min,
               double max, BYTE reverse) const;
  // Paints the background drawing calls (DRAWBKBMP, DRAWGBK) into the pane of the device
  // context that holds the back buffer; seriesRecord, periodKind, periodMultiple and
  // instrument are what the chart passed to Calculate. With includeChain also the chain.
  void DrawBackground(HDC dc, const void *seriesRecord, BYTE periodKind, int32_t periodMultiple,
                      const STKNAME *instrument, const RECT &pane, uint32_t first, uint32_t count,
                      const uint32_t *times, uint32_t timesCount, const BarRecord *bars, uint32_t barCount,
                      BYTE reverse, BYTE includeChain);

  // Parameter values per chart period, kept in the user's iparam.dat (NrParamFile.h).
  // Load: the formulas chained behind this one first, then this one; slot 0..15.
  void LoadParamValues(int slot);
  // Save: this formula's `current` values (not its chain's) for slot 1..15, or for all 16
  // slots with slot 0.
  void SaveParamValues(int slot) const;

  // The pieces of the compiler. Each returns the bytes consumed, 0 on error; error
  // positions are offsets into the text it was given.
  // One statement, including its closing ";".
  int ParseStatement(const char *text, bool skipCheck);
  // The values after "REFLINE:", up to the ";" or the end of the text (which may be at
  // once: no values); -1 on error.
  int ParseRefLines(const char *text);
  // One value (sign, digits, point), added with AddRefLine.
  int ParseRefLineValue(const char *text);
  // One drawing-function call from its name, with its attributes and closing ";".
  int ParseDrawing(const char *text, bool skipCheck);
  // Compiles one expression up to the first ",", ";", end of text or unmatched ")"; with a
  // null expression it only checks. Returns the offset of the character that ended it.
  int ParseExpression(const char *text, CNrIndexExpression *expression, bool skipCheck, bool *fullRecalcOut);
  // A function name, "(", the arguments and ")"; returns the length including ")".
  int ParseFunctionCall(const char *text, CNrIndexFunction *function, bool skipCheck, bool *fullRecalcOut);
  // "CODE$DATATYPE" between double quotes, from the opening quote; returns the length
  // including the closing quote.
  int ParseOtherRef(const char *text, CNrIndexRefother *reference, bool skipCheck);

  // Fields, in this order.
  char name[16];
  char password[32];
  char description[512];
  char *source;                     // EMemAlloc, upper-cased by the compiler
  char *usage;                      // EMemAlloc
  uint32_t flags;
  CNrIndexParam params[16];
  uint32_t paramCount;
  CNrIndexRefLine refLines[16];
  uint32_t refLineCount;
  CNrIndexVariable *variables;
  CNrIndexVariable *currentVariable;
  CNrIndexDraw *drawings;
  char errorText[64];
  int32_t errorPos;
  uint32_t errorLen;
  const STKNAME *instrument;        // instrument of the last calculation; null: none
  uint32_t barCount;
  BYTE selected;
  int32_t legendRect[4];            // left, top, right, bottom
  CNrIndex *next;                   // owned

 private:
  int ParseExpressionAt(const char *text, CNrIndexExpression *expression, bool skipCheck, bool *fullRecalcOut,
                        int depth);
  int ParseFunctionCallAt(const char *text, CNrIndexFunction *function, bool skipCheck, bool *fullRecalcOut,
                          int depth);
  int ScanExpression(const char *text, CNrIndexExpression *expression, bool skipCheck, bool *fullRecalcOut,
                     int depth, int *tokenCount);
  int ParseVariableAttributes(const char *text, CNrIndexVariable *variable);
  int ParseDrawingAttributes(const char *text, CNrIndexDraw *drawing);
  int ParseColour(const char *text, bool forDrawing, uint32_t *colour, bool *tableEntry);
  bool CompileText(const char *text, bool skipCheck);
  // Forgets what a compile made: the reference lines, the variables and the drawings.
  void DropCompiled();
};

// Stores `length` bytes of text (and a NUL) in a text buffer of a formula (`source`,
// `usage`): the buffer is kept while large enough, else replaced by one of
// max(length + 1, 4096) bytes from EMemAlloc. False when that allocation fails; the old
// text is then unchanged. The text may lie inside the buffer itself.
bool StoreFormulaText(char *&buffer, const char *text, size_t length);

// The program colour table as the compiler sees it: drawing-function calls keep the value
// of a "SYSCOLOR" entry at compile time. The settings layer installs a function that gives
// entry 0..63 of the user's colour scheme; with none installed every entry reads 0.
using NrColourTableFn = COLORREF (*)(int index);
void SetFormulaColourTable(NrColourTableFn table);
NrColourTableFn GetFormulaColourTable();
COLORREF FormulaColourTableEntry(int index);

// Index of the last of `count` bars whose time is at or before `time`; -1 when there are
// no bars or the first is later.
int FindBarAtOrBefore(const BarRecord *bars, int count, PACKTIME time);
