// Drawn objects of the technical chart: the lines, channels, Fibonacci and Gann tools,
// regression bands, arrows and texts the user draws on a pane (TLine), their coordinate
// context (CLineContext), the drawing-tool factory and the list a chart keeps of them.
//
// An object keeps its anchors as chart coordinates (bar time and value) and recomputes
// its pixels from the context the chart hands it before every paint, so it stays on the
// same bars while the chart scrolls, zooms or reopens. Everything is drawn in exclusive-or
// (so drawing twice removes it), except the labels, the arrow glyphs and the text, which
// are drawn opaque.
//
// What the chart calls: CreateDrawingTool, SetLineContext, OnClick / OnMouseMove while
// placing or dragging, Recalculate(dc, hovered) for placed objects on every repaint of
// the back buffer, Draw(dc, false) for objects being placed or moved, HitTest on pointer
// moves and clicks. DrawnLineList (below) is the per-view list with the chart's entry
// points for painting and hit testing.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

// One anchor or work point.
struct LinePoint {
  int32_t x;
  int32_t y;
  uint32_t time;  // packed time of the time-axis slot under the point
  float value;    // chart value at the point
  int32_t mark;   // 0 not set, 1 placed, 2 being moved (drawn at the pointer)
};
static_assert(sizeof(LinePoint) == 20);

// Where an object's pane lies and how the chart maps slots and values to pixels. Filled
// by SetLineContext; it points into the chart's own data and owns nothing.
struct CLineContext {
  uint32_t pane = 0;
  STKPTR instrument;
  const uint32_t *times = nullptr;  // the time axis, ascending packed times
  int32_t timeCount = 0;
  const BarRecord *bars = nullptr;  // the view's bars (regression tools)
  int32_t barCount = 0;
  int32_t firstVisible = 0;
  int32_t visibleCount = 0;
  RECT area{0, 0, 0, 0};  // the pane's plotting area
  double minValue = 0;    // value at area.bottom
  double maxValue = 0;    // value at area.top
  double barWidth = 0;
  double barGap = 0;
  // The instrument's name entry (price divisor and decimals); null: divisor 1, 0 decimals.
  const STKNAME *instrumentName = nullptr;
};

// Objects the palette knows.
constexpr int kMaxDrawnLines = 128;
constexpr int kToolCount = 29;  // palette ids 1..29

class TLine {
 public:
  // The object of a drawing tool with its anchors and work points (zero-filled); use
  // CreateDrawingTool for the tools of the palette.
  TLine(uint16_t tool, uint16_t anchorCount, uint16_t workCount);
  virtual ~TLine();
  TLine(const TLine &) = delete;
  TLine &operator=(const TLine &) = delete;

  // ---- Operations, in the order of the object's table ----
  // The 7 x 7 handle square of a point, exclusive-or, only its sides inside clip.
  virtual void DrawHandle(const LinePoint *point, HDC dc, const RECT *clip);
  virtual void DrawHandleAt(LinePoint point, HDC dc, RECT clip);
  // A 1-pixel segment in the object's pen (the caller's raster mode), with the handles of
  // both ends clipped to the area.
  virtual void DrawSegment(const LinePoint *p, const LinePoint *q, HDC dc, bool withHandles);
  virtual void DrawSegmentAt(LinePoint p, LinePoint q, HDC dc, bool withHandles);
  virtual void DrawDottedSegment(const LinePoint *p, const LinePoint *q, HDC dc, bool withHandles);
  virtual void DrawDottedSegmentAt(LinePoint p, LinePoint q, HDC dc, bool withHandles);
  // The whole object: the rubber band while placing, else the tool's drawing.
  virtual void Draw(HDC dc, bool withHandles);
  // Pixels and work points from the context, then Draw. Nothing without data.
  virtual void Recalculate(HDC dc, bool withHandles);
  // Draw again: removes what Draw drew (labels, glyphs and text stay).
  virtual void Erase(HDC dc, bool withHandles);
  // -1 nothing, an anchor index, 0 a glyph's or text's box, 256 the body.
  virtual int32_t HitTest(POINT point);
  // Clears the pending point's mark (placing) or puts the moved anchor back (moving).
  virtual bool ResetPending();

  // ---- Placing and moving ----
  // false only when the text dialog was cancelled (the chart then deletes the object).
  bool OnClick(int x, int y, HDC dc);
  void OnMouseMove(int x, int y, HDC dc);
  void MoveBy(int x, int y);
  void Finish(HDC dc);
  // true when the point lies outside the usable area; with apply it moves onto its border.
  bool ClampToArea(LinePoint *point, bool apply) const;

  // The tool's work points from the anchors' pixels.
  void ComputeWorkPoints();
  // The anchors as placed leave nothing for the tool to draw (an arc of no height to the
  // right of its first point, or of no width above it).
  bool DrawsNothing() const;
  // The text object's drawing (tool 15).
  void DrawTextObject(HDC dc);

  // ---- Fields, in this order ----
  char lineText[256] = {};
  SIZE textExtent{0, 0};
  LinePoint *anchors = nullptr;
  LinePoint *workPoints = nullptr;
  int32_t lastX = 0, lastY = 0;
  uint16_t toolId = 0;
  uint16_t anchorCount = 0;
  uint16_t workCount = 0;
  int16_t state = 0;     // 0 placing, 1 placed, 2 moving
  int16_t dragMode = 0;  // 0 none, 1 one anchor, 2 the whole object
  BYTE hovered = 0;
  uint32_t activePoint = 0;
  CLineContext context;
  int32_t fontHeight = 15;
  uint32_t fontStyle = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  uint32_t lineColor = 0;
  char fontFace[32] = "Tahoma";

 private:
  void DrawBody(HDC dc, bool withHandles);
  bool HitBody(POINT p) const;
  void DrawLabel(HDC dc, int y, const char *label, double value);
  void ConvertAnchor(LinePoint &point, const LinePoint *other);
  bool ClipSegmentEnd(LinePoint &point) const;
  int SlotCentre(int32_t index) const;
  int VisibleOffset(int x) const;
  void ComputeRegression();
  // The two-point segment whose ends cannot be brought into the area draws nothing.
  bool segmentHidden_ = false;
};

// A new object of tool id 1..17, 20..27 or 29; null for any other id (commands 18, 19 and
// 28 included). The caller owns it.
TLine *CreateDrawingTool(int toolId);
// The name the chart's tip shows for tools 1..27 ("" for 18, 19 and other ids).
const char *DrawingToolName(int toolId);
// The palette's hint of a tool id 1..29 ("" otherwise).
const char *DrawingToolHint(int toolId);
// Single-anchor objects moved as a whole even when hit at their anchor (15 to 23).
inline bool MovesWhole(int toolId) { return toolId >= 15 && toolId <= 23; }
// Tools whose last anchor takes its value on the drawn line.
inline bool AnchorsOnLine(int toolId) {
  return toolId == 1 || toolId == 2 || toolId == 3 || toolId == 9 || toolId == 12;
}

void SetLineContext(TLine *line, uint32_t pane, const STKPTR &instrument, const uint32_t *times,
                    int32_t timeCount, const BarRecord *bars, int32_t barCount, int32_t firstVisible,
                    int32_t visibleCount, const RECT &area, double minValue, double maxValue,
                    double barWidth, double barGap, const STKNAME *instrumentName = nullptr);

// Pixels of a time and value: false (point at -1, -1) without data.
bool TimeValueToPoint(LinePoint *point, const CLineContext &context);
// Time and value of a pixel: the slot under x (clamped to the visible ones when asked).
bool PointToTimeValue(LinePoint *point, const CLineContext &context, bool clamp);
// Time of the slot under x (clamped), value on the line from `other` through the point at
// that slot's centre (the pointer's own y when both share a column).
bool PointToTimeValueOnLine(LinePoint *point, const CLineContext &context, const LinePoint &other);

// The object's colour, or black or white when it is too close to the background; with
// xorWithBackground the exclusive-or pen colour that shows it on the background.
COLORREF ContrastColor(const TLine *line, bool xorWithBackground);
inline bool NearValue(int a, int b) { return (a > b ? static_cast<int64_t>(a) - b : static_cast<int64_t>(b) - a) <= 3; }
inline bool NearPoint(int x1, int y1, int x2, int y2) { return NearValue(x1, x2) && NearValue(y1, y2); }

// The size of a text object's text in its font (an italic one widened by |height| / 2).
SIZE MeasureLineText(const char *text, int32_t height, uint32_t style, const char *face);

// Opens the text dialog for a text object being placed: true after OK with a text. The
// chart views install the dialog (TTextLineDlg); without one the text is refused.
using TextLineDialogFn = bool (*)(TLine &line);
void SetTextLineDialog(TextLineDialogFn dialog);

// The drawn objects of one view and the chart's entry points for them.
class DrawnLineList {
 public:
  DrawnLineList() = default;
  ~DrawnLineList() { Clear(); }
  DrawnLineList(const DrawnLineList &) = delete;
  DrawnLineList &operator=(const DrawnLineList &) = delete;

  // Destroys every object.
  void Clear();
  // Appends (taking ownership); false, with the object destroyed, when the list is full.
  bool Add(TLine *line);
  // Destroys the object at i and closes the gap.
  void RemoveAt(uint32_t i);
  // Takes the object at i out of the list (closing the gap, EditLine = LineCount); the
  // caller owns it. Null for an index past the objects.
  TLine *Take(uint32_t i);
  // Destroys the objects of one pane.
  void RemovePaneLines(uint32_t pane);
  // The index of the first object whose hit test at p is not -1 (its part in *part), or -1.
  int HitTest(POINT p, int32_t *part) const;
  // Recalculates and draws every placed object (with `handles`, the hovered ones with their
  // handles) and draws the objects being placed or moved. The chart's painting calls it
  // after RelayoutLines.
  void Paint(HDC dc, bool handles = true);
  // Forgets every hover mark (a composition without handles is on the window).
  void ClearHover();

  TLine *Lines[kMaxDrawnLines] = {};
  uint32_t LineCount = 0;
  uint32_t EditLine = 0;
};
