// TStringGrid: a draw grid that keeps a GBK text and an object per cell (Cells, Objects),
// with each column and row as a list of strings (Cols, Rows). With DefaultDrawing a cell
// shows its text 2 pixels in from its top-left corner before OnDrawCell; the in-place
// editor edits Cells (OnGetEditText and OnSetEditText still run). Moving a column or row
// moves its cells.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/TCustomGrid.h"
#include "forms/TStringList.h"

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent *AOwner);
  ~TStringGrid() override;

  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string &text);
  TObject *Objects(int col, int row) const;
  void SetObjects(int col, int row, TObject *object);
  // The cells of a column or row as strings (one per row or column); changes go into the
  // cells. Null for a bad index.
  TStrings *Cols(int index);
  TStrings *Rows(int index);

 protected:
  void DrawCell(int col, int row, const RECT &rect, TGridDrawState state) override;
  std::string GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const std::string &value) override;
  void ColumnMoved(int from, int to) override;
  void RowMoved(int from, int to) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;

 private:
  struct Cell {
    std::string text;
    TObject *object = nullptr;
  };
  class LineStrings;
  const Cell *Find(int col, int row) const;
  Cell *Get(int col, int row);

  // Rows of cells, grown as cells are set (a grid of many empty rows costs nothing).
  std::vector<std::vector<Cell>> cells_;
  std::vector<std::unique_ptr<LineStrings>> lines_;
};
