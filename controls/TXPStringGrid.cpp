// TXPStringGrid.
#include "controls/TXPStringGrid.h"

#include <vector>

void TXPStringGrid::WndProc(TMessage &m) {
  if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
  TFlatFramed<TStringGrid>::WndProc(m);
}

namespace {

// A fixed line adds its size; a scrolling one its size and one line.
struct Span {
  int index;  // the column or row
  int start;  // where it starts
  int size;   // its width or height
  bool fixed;
};

// The fixed lines, then those from first on, while they start inside limit (extent: where
// the last one ends). A hidden line (negative size) is left out.
template <class SizeOf>
std::vector<Span> Spans(int fixed, int first, int count, int limit, SizeOf sizeOf, int *extent) {
  std::vector<Span> out;
  int at = 0;
  for (int i = 0; i < fixed && i < count; ++i) {
    if (sizeOf(i) < 0) continue;
    out.push_back(Span{i, at, sizeOf(i), true});
    at += sizeOf(i);
  }
  for (int i = first; i < count && at < limit; ++i) {
    if (sizeOf(i) < 0) continue;
    out.push_back(Span{i, at, sizeOf(i), false});
    at += sizeOf(i) + 1;
  }
  *extent = at;
  return out;
}

}  // namespace

void TXPStringGrid::OnPaint(HDC dc) {
  const int w = Width(), h = Height();
  flatlook::FillSolid(dc, RECT{0, 0, w, h}, ColorToRGB(Color()));
  int extentX = 0, extentY = 0;
  const std::vector<Span> rows =
      Spans(FixedRows(), TopRow(), RowCount(), h, [this](int i) { return RowHeights(i); }, &extentY);
  const std::vector<Span> cols =
      Spans(FixedCols(), LeftCol(), ColCount(), w, [this](int i) { return ColWidths(i); }, &extentX);
  int fixedHeight = 0, fixedWidth = 0;
  for (const Span &r : rows)
    if (r.fixed) fixedHeight += r.size;
  for (const Span &c : cols)
    if (c.fixed) fixedWidth += c.size;
  const COLORREF fixedColour = ColorToRGB(FixedColor());
  if (FixedRows() > 0) flatlook::FillSolid(dc, RECT{0, 0, extentX, fixedHeight}, fixedColour);
  if (FixedCols() > 0) flatlook::FillSolid(dc, RECT{0, 0, fixedWidth, extentY}, fixedColour);

  // Lines under each row and after each column.
  for (const Span &r : rows) {
    const int y = r.start + r.size + (r.fixed ? 0 : 1);
    flatlook::Line(dc, 0, y, extentX + 1, y, 0xC0C0C0);
  }
  for (const Span &c : cols) {
    const int x = c.start + c.size + (c.fixed ? 0 : 1);
    flatlook::Line(dc, x, 0, x, extentY, 0xC0C0C0);
  }

  // Texts, the current cell or row highlighted.
  HFONT font = flatlook::MakeFont(Font());
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF textColour = ColorToRGB(Font()->Color());
  const COLORREF oldColour = SetTextColor(dc, textColour);
  const bool rowSelect = (Options() & goRowSelect) != 0;
  for (const Span &r : rows) {
    if (r.start >= h) break;
    for (const Span &c : cols) {
      if (c.start >= w) break;
      const bool current = !r.fixed && !c.fixed && r.index == Row() && (rowSelect || c.index == Col());
      if (current)
        flatlook::FillSolid(dc, RECT{c.start + 1, r.start + 1, c.start + c.size + 1, r.start + r.size + 1},
                            ColorToRGB(clHighlight));
      SetTextColor(dc, current ? 0xFFFFFF : textColour);
      const std::string text = Cells(c.index, r.index);
      if (text.empty()) continue;
      RECT tr{c.start + 3, r.start, c.start + c.size - 3, r.start + r.size};
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER);
    }
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

namespace Xpstringgrid {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPStringGrid>()); }
}  // namespace Xpstringgrid
