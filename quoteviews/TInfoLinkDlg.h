// TInfoLinkDlg ("信息地雷"): the program's one information-mine window. It lists the newest
// 128 index records of one instrument and one kind of base information, newest first, and
// shows an item's text in place of the list; a double click or Enter asks the server for a
// text that is missing. It stays on top, opens centred and only hides when closed; the frame
// deletes it at shutdown (QuoteInfoWindows).
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/TXPRichEdit.h"
#include "datacore/StockTypes.h"
#include "forms/Forms.h"
#include "frame/FrameServices.h"
#include "frame/InfoWindows.h"
#include "quoteviews/BaseInfoFiles.h"

class TMarketData;

constexpr int kInfoMineRecords = 128;

// A list line of a record: kind 2 "%u.%02u.%02u %s (%i字)" with its date, any other kind
// "%02u:%02u:%02u %s (%i字)" with its time; the characters are length / 2 (0 for a
// negative start).
std::string InfoMineLine(unsigned kind, const BaseIndexRecord &record);

class TInfoLinkDlg : public TForm {
 public:
  TInfoLinkDlg(int kind, TComponent *owner, int record, const STKPTR &stk);

  // Takes the instrument and kind when they differ (rebuilding the list), selects the line
  // of record n (when below the count) and shows the list.
  void ShowContract(int kind, int record, const STKPTR &stk);
  void LoadList();
  // A text arrived: shown again when it is the window's and the text shows (no request).
  void OnItemArrived(int kind, const STKPTR &stk);
  void ApplyColors();
  // Shows the item of the current line; `ask` asks the server when the text is missing.
  void ShowItem(bool ask);
  void BackToList();
  // The market's name table was replaced: the window's instrument follows its contract into
  // the new table (its records are the contract's, kept as they are); when the contract
  // left the table the window has no instrument and lists nothing.
  void FollowNameTable(const TMarketData &market);

  void ListBox1DblClick(TObject *Sender);
  void ListBox1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void ListBox1DrawItem(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State);
  void RichEdit1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void RichEdit1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormClose(TObject *Sender, TCloseAction &Action);

  TListBox *ListBox1 = nullptr;
  TXPRichEdit *RichEdit1 = nullptr;

  STKPTR stk;
  int kind = 0;
  std::vector<BaseIndexRecord> records;  // oldest first, at most 128
  DWORD lastTextPress = 0;
  // The request sent for the last item asked (tests look at it); empty key: none.
  int askedRecord = -1;

 protected:
  void WndProc(TMessage &message) override;
  void CreateWnd() override;

 private:
  void ShowList();
  void SelectRecord(int record);
};

// The program-wide window (null until first shown).
inline TInfoLinkDlg *InfoLinkDlg = nullptr;
// The chart's command: makes the window on first use, shows the instrument's records of
// that kind with record n selected, and shows the window with the focus.
void ShowInfoMine(int kind, int record, const STKPTR &stk);

// The frame's information windows (IInfoWindows): this window and the open instrument
// chooser.
class QuoteInfoWindows : public IInfoWindows {
 public:
  ~QuoteInfoWindows() override;
  void BaseIndexArrived(const STKPTR &stk, int section) override;
  void BaseTextArrived(const STKPTR &stk, int section) override;
  void ApplyColors() override;
  void RefreshSecondInstrument() override;
  void FollowNameTable(int market) override;
};

void AddInfoWindowServices(FrameServices &services);
