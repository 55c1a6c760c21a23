// TStringGrid.
#include "forms/TStringGrid.h"

#include <algorithm>

// One column or row of a string grid as a list of strings. Its length is the grid's row
// or column count: Add fills the first empty cell, Insert sets a cell, Delete and Clear
// empty cells.
class TStringGrid::LineStrings : public TStrings {
 public:
  // Holds no text of its own: index_ is the fixed column or row, and the list's index runs along
  // the other axis straight into the grid's cells.
  LineStrings(TStringGrid *grid, bool column, int index) : grid_(grid), column_(column), index_(index) {}

  bool Is(bool column, int index) const { return column_ == column && index_ == index; }
  // Tells whether the line still exists in a grid of the given size; SizeChanged uses it to drop
  // lists.
  bool Within(int cols, int rows) const { return index_ < (column_ ? cols : rows); }

  int Count() const override { return column_ ? grid_->RowCount() : grid_->ColCount(); }
  std::string Get(int i) const override { return column_ ? grid_->Cells(index_, i) : grid_->Cells(i, index_); }
  void Put(int i, const std::string &text) override {
    if (column_)
      grid_->SetCells(index_, i, text);
    else
      grid_->SetCells(i, index_, text);
  }
  TObject *GetObject(int i) const override { return column_ ? grid_->Objects(index_, i) : grid_->Objects(i, index_); }
  void PutObject(int i, TObject *object) override {
    if (column_)
      grid_->SetObjects(index_, i, object);
    else
      grid_->SetObjects(i, index_, object);
  }
  // With "a", "" and "c" the text goes to index 1. A line without an empty cell takes nothing and
  // gives -1. Adding an empty text leaves the cell empty, so the next Add finds the same one.
  int Add(const std::string &text) override {
    for (int i = 0; i < Count(); ++i)
      if (Get(i).empty()) {
        Put(i, text);
        return i;
      }
    return -1;
  }
  void Insert(int i, const std::string &text) override { Put(i, text); }
  void Delete(int i) override {
    Put(i, std::string());
    PutObject(i, nullptr);
  }
  void Clear() override {
    // Delete empties a cell without shortening the list, so counting upwards skips none.
    for (int i = 0; i < Count(); ++i) Delete(i);
  }

 private:
  TStringGrid *grid_;
  bool column_;
  int index_;
};

TStringGrid::TStringGrid(TComponent *AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() { BeginDestroy(); }

// The lookup for reading: null both for a bad index and for a cell not stored yet, and the storage
// does not grow.
const TStringGrid::Cell *TStringGrid::Find(int col, int row) const {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= cells_.size()) return nullptr;
  const auto &line = cells_[static_cast<size_t>(row)];
  return static_cast<size_t>(col) < line.size() ? &line[static_cast<size_t>(col)] : nullptr;
}

// The lookup for writing: checks against the grid's size and grows the storage up to the cell. The
// pointer holds only until the storage is next resized or rearranged.
TStringGrid::Cell *TStringGrid::Get(int col, int row) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return nullptr;
  // Setting column 5 of row 2 in an empty store makes three rows, the first two without cells and
  // the third with six.
  if (static_cast<size_t>(row) >= cells_.size()) cells_.resize(static_cast<size_t>(row) + 1);
  auto &line = cells_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= line.size()) line.resize(static_cast<size_t>(col) + 1);
  return &line[static_cast<size_t>(col)];
}

std::string TStringGrid::Cells(int col, int row) const {
  const Cell *c = Find(col, row);
  return c ? c->text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string &text) {
  Cell *c = Get(col, row);
  // A write outside the grid is ignored, and an unchanged text causes no repaint.
  if (!c || c->text == text) return;
  c->text = text;
  InvalidateCell(col, row);
}

TObject *TStringGrid::Objects(int col, int row) const {
  const Cell *c = Find(col, row);
  return c ? c->object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, TObject *object) {
  // Stores the bare pointer: the grid does not delete the object, and nothing is repainted.
  if (Cell *c = Get(col, row)) c->object = object;
}

// The list is made on first request and kept, so later calls give the same pointer. The grid owns
// it, and it stays valid until SizeChanged finds its column gone.
TStrings *TStringGrid::Cols(int index) {
  if (index < 0 || index >= ColCount()) return nullptr;
  for (auto &l : lines_)
    if (l->Is(true, index)) return l.get();
  // Held through unique_ptr, so the lists keep their addresses when this vector grows.
  lines_.push_back(std::make_unique<LineStrings>(this, true, index));
  return lines_.back().get();
}

TStrings *TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount()) return nullptr;
  for (auto &l : lines_)
    if (l->Is(false, index)) return l.get();
  lines_.push_back(std::make_unique<LineStrings>(this, false, index));
  return lines_.back().get();
}

void TStringGrid::DrawCell(int col, int row, const RECT &rect, TGridDrawState state) {
  if (DefaultDrawing()) {
    const std::string text = Cells(col, row);
    if (!text.empty()) Canvas()->TextRect(rect, rect.left + 2, rect.top + 2, text);
  }
  TDrawGrid::DrawCell(col, row, rect, state);
}

std::string TStringGrid::GetEditText(int col, int row) {
  std::string value = Cells(col, row);
  // The handler gets the text by reference and may replace what the editor shows without changing
  // the cell.
  Fire(OnGetEditText, this, col, row, value);
  return value;
}

void TStringGrid::SetEditText(int col, int row, const std::string &value) {
  // Stored before the inherited call, so code run from there already reads the new text.
  SetCells(col, row, value);
  TDrawGrid::SetEditText(col, row, value);
}

// Only shrinking needs work here, since Get adds cells on demand. Cutting the stored cells means
// that a grid made smaller and then larger again shows the returned cells empty.
void TStringGrid::SizeChanged(int, int) {
  if (cells_.size() > static_cast<size_t>(RowCount())) cells_.resize(static_cast<size_t>(RowCount()));
  for (auto &line : cells_)
    if (line.size() > static_cast<size_t>(ColCount())) line.resize(static_cast<size_t>(ColCount()));
  // Lists of lines that are gone keep nothing.
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                              [this](const std::unique_ptr<LineStrings> &l) {
                                return !l->Within(ColCount(), RowCount());
                              }),
               lines_.end());
}

void TStringGrid::ColumnMoved(int from, int to) {
  for (auto &line : cells_) {
    // Rows may be stored shorter than the grid is wide, so they are filled up first to make both
    // from and to valid positions.
    if (line.size() < static_cast<size_t>(ColCount())) line.resize(static_cast<size_t>(ColCount()));
    Cell moved = line[static_cast<size_t>(from)];
    line.erase(line.begin() + from);
    // The place counts after the removal, so to is the final index: moving 0 to 2 in a, b, c, d
    // gives b, c, a, d.
    line.insert(line.begin() + to, moved);
  }
  TDrawGrid::ColumnMoved(from, to);
}

void TStringGrid::RowMoved(int from, int to) {
  // Rows not stored yet are added, for the same reason as the cells in ColumnMoved.
  if (cells_.size() < static_cast<size_t>(RowCount())) cells_.resize(static_cast<size_t>(RowCount()));
  // Takes over the row's cells as a whole, without copying texts, before the emptied row is
  // erased.
  std::vector<Cell> moved = std::move(cells_[static_cast<size_t>(from)]);
  cells_.erase(cells_.begin() + from);
  cells_.insert(cells_.begin() + to, std::move(moved));
  // Called after the cells have moved, so that code run from there finds them in their new order.
  TDrawGrid::RowMoved(from, to);
}
