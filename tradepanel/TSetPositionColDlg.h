// TSetPositionColDlg ("设置列宽"): the widths of every column of the trading panel's order,
// trade and position lists on three tabs, each width edited in place over its cell
// (XPEdit1 with XPUpDown1), "恢复默认值" from the program-wide "..\cfg\Tradecol.ini",
// "确定" writing the 30 keys to the investor's Tradecol.ini and applying them to the lists.
// A width of 0 hides a column.
//
// GUI thread only.
#pragma once

#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListView.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPUpDown.h"
#include "forms/Forms.h"
#include "tradepanel/ColumnWidths.h"

class TSetPositionColDlg : public TForm {
 public:
  // lists: orders, trades, positions; investorFile: the investor's Tradecol.ini (empty:
  // nothing is written); sharedFile: the program-wide one.
  TSetPositionColDlg(TComponent *owner, TCustomListView *const lists[3], std::string investorFile,
                     std::string sharedFile = "..\\cfg\\Tradecol.ini");

  void FormCreate(TObject *Sender);
  void XPTabControl1Change(TObject *Sender);
  void XPTabControl1Changing(TObject *Sender, bool &AllowChange);
  void XPListView1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void XPEdit1Exit(TObject *Sender);
  void XPButton3Click(TObject *Sender);  // "恢复默认值"
  void XPButton1Click(TObject *Sender);  // "确定"

  // The table entry of column k of list l.
  int Width(int list, int column) const { return table_[list * tradepanel::kColumnBlock + column]; }

  TXPTabControl *XPTabControl1 = nullptr;
  TXPListView *XPListView1 = nullptr;
  TXPEdit *XPEdit1 = nullptr;
  TXPUpDown *XPUpDown1 = nullptr;
  TXPButton *XPButton1 = nullptr, *XPButton2 = nullptr, *XPButton3 = nullptr;
  TLabel *Label1 = nullptr;

 private:
  TCustomListView *lists_[3];
  std::string investorFile_, sharedFile_;
  int table_[tradepanel::kColumnTableSize] = {};
  int editRow_ = -1;  // the row the field edits
};
