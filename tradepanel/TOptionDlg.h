// TOptionDlg ("交易参数设置"): the trade parameters on five tabs ("交易界面",
// "快捷操作、止损止盈", "默认手数", "快捷键", "自动止损止盈"). The [Script] values are taken over
// by "确定" only (memory and the investor's Consign.ini together); default quantities, short
// codes and automatic stops are stored the moment each is changed, whatever closes the
// dialog.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPUpDown.h"
#include "forms/Forms.h"
#include "trading/TradeRecords.h"

// What the dialog needs of the program around it.
struct OptionDlgContext {
  // The investor's Consign.ini (empty: nothing is written).
  std::string investorIni;
  // The trading system has pending orders (else their controls are hidden).
  bool hasPending = true;
  // Where the transparency preview (message 2565) goes.
  HWND mainWindow = nullptr;
  // The instrument code of a tradable contract (the key of [DefVol], [AutoBuyStop],
  // [AutoSellStop]); empty when it has none (nothing is written then).
  std::function<std::string(const CContractInfo &contract)> instrumentCode;
  // "设置": the column-width dialog; "查看帮助": the help page with an anchor (false when it
  // could not be opened).
  std::function<void()> openColumns;
  std::function<bool(const std::string &anchor)> openHelp;
};

namespace optiondlg {
constexpr UINT kAlphaPreviewMessage = 2565;
// The number at the start of a text (blanks skipped), up to the first non-digit; 0 when
// there is none.
int LeadingNumber(const std::string &text);
// The rows of the two list tabs.
std::string DefaultVolumeRow(const CContractInfo &c);
std::string AutoStopRow(const CContractInfo &c, bool buy);
std::string ShortCutRow(const ShortContractName &e);
}  // namespace optiondlg

class TOptionDlg : public TForm {
 public:
  TOptionDlg(TComponent *owner, OptionDlgContext context);

  void FormCreate(TObject *Sender);
  void XPTabControl1Change(TObject *Sender);
  void XPButton1Click(TObject *Sender);  // "确定"
  void XPButton34Click(TObject *Sender);
  void XPButton35Click(TObject *Sender);
  void XPButton37Click(TObject *Sender);
  void XPButton5Click(TObject *Sender);  // "全部复位"
  void XPListBox1Click(TObject *Sender);
  void XPListBox2Click(TObject *Sender);
  void XPEdit17Change(TObject *Sender);
  void XPUpDown8ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPCheckBox1Click(TObject *Sender);
  void XPCheckBox4Click(TObject *Sender);
  void XPCheckBox10Click(TObject *Sender);
  void XPCheckBox15Click(TObject *Sender);
  void XPButton3Click(TObject *Sender);
  void XPButton3DrawCaption(TObject *Sender, HDC dc, RECT *rect);
  void XPButton4Click(TObject *Sender);
  void XPButtonSetcolClick(TObject *Sender);
  void TrackBar1Change(TObject *Sender);
  void Label55Click(TObject *Sender);
  void XPListBox1DrawItem(TObject *Sender, HDC dc, int Index, const RECT &Rect, TOwnerDrawState State);
  void XPListBox2DrawItem(TObject *Sender, HDC dc, int Index, const RECT &Rect, TOwnerDrawState State);
  void XPListBox1HScroll(TObject *, UINT, UINT) {}
  void XPListBox2HScroll(TObject *, UINT, UINT) {}

  TXPTabControl *XPTabControl1 = nullptr;
  TPanel *Panel10 = nullptr, *Panel4 = nullptr, *Panel19 = nullptr, *Panel20 = nullptr;
  // "交易界面"
  TXPCheckBox *XPCheckBox15 = nullptr, *XPCheckBox16 = nullptr, *XPCheckBox17 = nullptr, *XPCheckBox14 = nullptr,
              *XPCheckBox9 = nullptr, *XPCheckBox6 = nullptr, *XPCheckBox3 = nullptr, *XPCheckBox11 = nullptr,
              *XPCheckBox2 = nullptr, *XPCheckBox7 = nullptr, *XPCheckBox18 = nullptr, *XPCheckBox13 = nullptr,
              *XPCheckBox10 = nullptr, *XPCheckBox12 = nullptr;
  TTrackBar *TrackBar1 = nullptr;
  TXPEdit *XPEdit19 = nullptr, *XPEdit1 = nullptr;
  TXPUpDown *XPUpDown9 = nullptr;
  TXPButton *XPButton3 = nullptr, *XPButton4 = nullptr, *XPButtonSetcol = nullptr;
  TLabel *LabelAutopending = nullptr;
  TXPComboBox *XPComboBoxAutopending = nullptr;
  // "快捷操作、止损止盈"
  TXPCheckBox *XPCheckBox1 = nullptr, *XPCheckBox4 = nullptr, *XPCheckBox20 = nullptr, *XPCheckBox19 = nullptr,
              *XPCheckBox21 = nullptr, *XPCheckBox22 = nullptr, *XPCheckBox23 = nullptr, *XPCheckBox24 = nullptr,
              *XPCheckBox5 = nullptr, *XPCheckBox8 = nullptr, *XPCheckBoxAutopending3 = nullptr;
  TXPEdit *XPEdit6 = nullptr, *XPEdit7 = nullptr, *XPEdit12 = nullptr, *XPEdit4 = nullptr, *XPEdit2 = nullptr,
          *XPEdit3 = nullptr;
  TXPUpDown *XPUpDown1 = nullptr, *XPUpDown2 = nullptr, *XPUpDown4 = nullptr, *XPUpDown6 = nullptr,
            *XPUpDown3 = nullptr, *XPUpDown5 = nullptr;
  TXPComboBox *XPComboBox2 = nullptr, *XPComboBox3 = nullptr, *XPComboBox1 = nullptr;
  // "默认手数" and "快捷键"
  TXPListBox *XPListBox1 = nullptr;
  TXPEdit *XPEdit16 = nullptr, *XPEdit17 = nullptr, *XPEdit18 = nullptr;
  TXPUpDown *XPUpDown8 = nullptr;
  TLabel *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr;
  TXPButton *XPButton34 = nullptr, *XPButton35 = nullptr;
  // "自动止损止盈"
  TXPEdit *XPEdit20 = nullptr, *XPEdit22 = nullptr, *XPEdit23 = nullptr;
  TXPUpDown *XPUpDown10 = nullptr, *XPUpDown11 = nullptr, *XPUpDown12 = nullptr;
  TLabel *Label52 = nullptr, *Label53 = nullptr;
  TXPButton *XPButton37 = nullptr;
  TXPListBox *XPListBox2 = nullptr;
  // Below the tabs.
  TXPButton *XPButton1 = nullptr, *XPButton2 = nullptr, *XPButton5 = nullptr;
  TLabel *Label55 = nullptr;

 private:
  void MakeInterfaceTab();
  void MakeQuickTab();
  void MakeListTab();
  void MakeAutoStopTab();
  void FillControls();
  void FillDefaultVolumes();
  void FillShortCuts();
  void FillAutoStops();
  // "修改" of the automatic stops; silent under "确定".
  // False after "确定" or "修改" found a number field out of its up-down's range: the field's tab
  // is shown, the range named and the field given the keys with its text selected.
  bool ModifyAutoStop(bool silent);
  bool ReadNumber(TXPEdit *edit, TXPUpDown *updown, int tab, bool leading, int *out);
  void WriteDefaultVolume(const CContractInfo &c);
  void WriteAutoStop(const CContractInfo &c, bool buy);
  void ShortCutCaption();
  void DrawListRow(TXPListBox *list, HDC dc, int index, const RECT &rect, TOwnerDrawState state,
                   const std::string &text, bool marked);
  std::string Code(const CContractInfo &c) const;
  // The rows of the two contract lists keep their contracts by code (the default quantity
  // list one per contract, the automatic stops one per pair of rows); the entry of a row is
  // found again in the contract table at each use, null when it is no longer there.
  static std::string ContractCode(const CContractInfo &c);
  CContractInfo *RowContract(const std::vector<std::string> &rows, int index) const;
  std::vector<std::string> volumeRows_, autoStopRows_;
  void Info(const char *text, const char *title, UINT icon);

  OptionDlgContext context_;
};
