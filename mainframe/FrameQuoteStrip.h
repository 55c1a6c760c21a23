// The quote strip ("报价排"): the frame's owner-drawn grid DrawGrid1 beside Splitter1 at its
// right edge, one tile per member of one user-chosen block, one to three tiles across.
// Each tile shows the instrument's name, the time of its last quote, its last price with
// the last digits enlarged, and the day's low and high. A click puts the instrument into
// the order entry, a double click opens a chart of it, the right button offers the block
// and the column count (PopupMenu3). MakeFrameQuoteStrip is the strip factory of
// FrameServices.
//
// GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "forms/Forms.h"
#include "frame/QuoteStrip.h"

class IMainFrame;
class TMFrame;

// The price text of a tile split into its leading part and its last digits (the last 2
// characters, 3 with one decimal; a text of 2 characters or less is all last digits).
struct StripPrice {
  std::string leading;
  std::string last;
};
StripPrice SplitStripPrice(const std::string &text, int decimals);
// The price text of a tile: price / divisor with `decimals` decimals (a divisor of 0 is
// taken as 1,000; any decimals byte fits).
std::string StripPriceText(DWORD price, DWORD divisor, int decimals);

class FrameQuoteStrip : public IQuoteStrip {
 public:
  static constexpr double kBandFactor = 1.4;
  static constexpr int kMaxColumns = 3;

  explicit FrameQuoteStrip(TMFrame &frame);
  ~FrameQuoteStrip() override;

  // ---- IQuoteStrip ----
  bool Visible() const override;
  int BlockNumber() const override { return blockNumber_; }
  BLOCKINFO *Block() const override { return block_; }
  void SetBlock(int number, BLOCKINFO *block) override;
  void ReadSettings() override;
  void WriteSettings() override;
  void Layout() override { LayoutQuoteStrip(true); }
  void Repaint() override;
  void RedrawInstrument(const STKPTR &stk) override { RedrawQuoteStripTile(stk); }
  void SetGridColor(COLORREF color) override;
  bool FitColumns(int available) override;
  int TileCount() const override { return columns_ * rows_; }

  // ---- The strip's operations ----
  void MeasureQuoteStrip();
  void LayoutQuoteStrip(bool fixedColumns);
  void RedrawQuoteStripTile(const STKPTR &stk);
  void DrawGrid1DrawCell(int col, int row, const RECT &rect);
  void DrawTile(HDC dc, int col, int row, const RECT &rect);

  // ---- Handlers ----
  void DrawGrid1MouseDown(TObject *Sender, TMouseButton button, TShiftState shift, int x, int y);
  void DrawGrid1Click(TObject *Sender);
  void DrawGrid1DblClick(TObject *Sender);
  void N34Click(TObject *Sender);   // "选择商品(&B)"
  void N110Click(TObject *Sender);  // "1列(&1)" ... "3列(&3)" (Tag 1..3)
  void Q1Click(TObject *Sender);    // the menu item "报价排(&Q)" (MainMenu1, when the menus have it)
  void ToolButton21Click(TObject *Sender);
  void N41Click(TObject *Sender);   // "关闭(&C)"
  void Splitter1Moved(TObject *Sender);
  void PopupMenu3Popup(TObject *Sender);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int ColumnWidth() const { return columnWidth_; }
  int RowHeight() const { return rowHeight_; }
  // PopupMenu3's items.
  TMenuItem *N34 = nullptr, *N110 = nullptr, *N111 = nullptr, *N112 = nullptr, *N41 = nullptr;

 private:
  // The member shown in a cell, or -1.
  int MemberAt(int col, int row) const;
  // Shows or hides the grid and its splitter (after the menu check and button changed).
  void ShowStrip(bool visible, bool layout);
  // The "报价排(&Q)" item of the main menu, when the menus have made it.
  TMenuItem *MenuItemQ1() const;
  void FocusActiveView();
  // Font n of the scheme (1..16), made once until the next measuring.
  HFONT Font(int n);
  void ReleaseFonts();

  TMFrame &frame_;
  BLOCKINFO *block_ = nullptr;
  int blockNumber_ = -1;
  int columns_ = 2;
  int rows_ = 2;
  int columnWidth_ = 130;
  int rowHeight_ = 130;
  bool shown_ = false;  // the menu check "报价排(&Q)"
  HFONT fonts_[17] = {};
};

std::unique_ptr<IQuoteStrip> MakeFrameQuoteStrip(IMainFrame &frame);
