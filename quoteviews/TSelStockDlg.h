// TSelStockDlg ("选择商品"): picks one instrument from the market blocks and the preset and
// user blocks and, for the charts' second instrument, how it is drawn: the axis, the data
// item and the kind of spread chart. ListBox1 lists the blocks, StringGrid1 the members of
// the selected one in four columns; Panel1 "坐标:", Panel2 "数据项:" and Panel3 "类型:" are
// shown by the layout given at construction.
//
// While one is shown through ShowStockPicker it is the program-wide ActiveStockPicker, and
// the frame's keyboard routing hands it the instrument the keyboard wizard chose
// (HandToStockPicker).
//
// GUI thread only.
#pragma once

#include <vector>

#include "datacore/StockTypes.h"
#include "forms/Forms.h"

struct BLOCKINFO;
class TMarketData;
class TXPRadioButton;

// Layouts: 1 the axis panel alone, 2 the data-item and type panels, any other none.
constexpr int kStockPickerPlain = 0;
constexpr int kStockPickerAxis = 1;
constexpr int kStockPickerSpread = 2;

class TSelStockDlg : public TForm {
 public:
  TSelStockDlg(TComponent *owner, int layout, int firstEntry);

  // Clears the chosen instrument and lists the market blocks (markets 0 up to the market
  // count - 1), then the blocks of kind 2 and of kind 3 by ordinal (at most 512 entries);
  // entry n is selected (entry 0 when n is negative or past the list) and its members are
  // listed.
  void FillMarketList(int n);
  // Closes the dialog with OK.
  void Button1Click(TObject *Sender);
  void ListBox1Click(TObject *Sender);
  void StringGrid1Click(TObject *Sender);

  // The chosen instrument (empty when none).
  STKPTR chosen;
  // The keyboard wizard's choice: it becomes the chosen instrument and the dialog closes with
  // OK.
  void TakeInstrument(const STKPTR &stk);
  // The market's name table was replaced while the dialog is open: the members of the
  // selected block are listed again as the block store now has them, and the chosen
  // instrument follows its contract into the new table (its cell selected); one whose
  // contract left the table is chosen no more.
  void FollowNameTable(const TMarketData &market);

  // After OK: 0 absolute, 1 relative axis; 0..3 open, high, low, close; 0 difference,
  // 1 ratio, 2 both.
  int AxisChoice() const;
  int DataItemChoice() const;
  int SpreadKind() const;
  int Layout() const { return layout_; }
  // The block behind each entry of ListBox1.
  const std::vector<BLOCKINFO *> &Blocks() const { return blocks_; }

  TListBox *ListBox1 = nullptr;
  TStringGrid *StringGrid1 = nullptr;
  TPanel *Panel1 = nullptr;  // "坐标:"
  TPanel *Panel2 = nullptr;  // "数据项:"
  TPanel *Panel3 = nullptr;  // "类型:"
  TXPRadioButton *RadioButton[9] = {};  // axis 0-1, data item 2-5, type 6-8
  TLabel *Label1 = nullptr;  // the hint
  TButton *Button1 = nullptr;  // "确定"
  TButton *Button2 = nullptr;  // "取消"

 private:
  void ListMembers();
  int layout_;
  std::vector<BLOCKINFO *> blocks_;
};

// The chooser being shown, or null.
inline TSelStockDlg *ActiveStockPicker = nullptr;

// Shows `dialog` modally as the active chooser (the frame's keyboard routing reaches it
// meanwhile); true after OK with an instrument chosen.
bool ShowStockPicker(TSelStockDlg *dialog);
// The frame's keyboard routing (its SecondInstrumentDialog hook, installed by the program):
// the open chooser takes the keyboard wizard's instrument and closes with OK; false when no
// chooser is open.
bool HandToStockPicker(const STKPTR &stk);
// The open chooser's window (typed characters there open the keyboard wizard), or null.
HWND StockPickerWindow();
// The alert list's chooser: the plain layout with market-list entry 3 selected.
bool ChooseAlertInstrument(STKPTR *chosen);
