// TQuoteOptionDlg ("参数设置"): the display options of the chart views and the quote board —
// the information window and its data items, the trend and K-line options, the default
// period and indicators, the mouse-wheel action. Callers set the title, the instrument, the
// visible panels and groups and the control values, show it modally and apply the values to
// their own views when it closed with 1. "确定" checks the indicators, writes the settings
// (user SETTING.INI [Parameter], defui.ini [UI]) and tells the frame to restyle. The charts
// open it themselves; the frame opens it for the quote board (IMainFrame::QuoteBoardOptions)
// and for the defaults of new views ("选项(&O)").
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPCheckListBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "datacore/StockTypes.h"
#include "forms/Forms.h"

class TQuoteOptionDlg : public TForm {
 public:
  // "31,30,29,28,27,17,18,19,20,21,1,2,3,4,5,6,7,8,9,10,11,12,13,14".
  static const char *const kDefaultDetailItems;
  static constexpr int kDetailItemSlots = 32;

  explicit TQuoteOptionDlg(TComponent *owner);

  // The calling view's instrument (STKPTR() for none): items 11 and 12 read "金额" and "量比"
  // for a market of kind 1 or 6, else "持仓" and "仓差".
  void SetInstrument(const STKPTR &stk);
  const STKPTR &Instrument() const { return stk_; }
  // The data-item list from a DetailItem value: the chosen items first (checked, in the
  // value's order, up to the first 0 or 26 numbers, unknown codes skipped), then the other
  // known codes unchecked in code order.
  void FillDetailItems(const char *detailItem);
  // The checked items' codes in list order (at most 32) joined by ",".
  std::string DetailItemText();
  // The code of line i of the data-item list.
  int DetailCode(int line);
  // The period list's entry for a DefCycle code (0 for codes it does not show), and back.
  static int PeriodEntryOf(int defCycle);
  static int DefCycleOf(int entry);
  // Only one page of options (Panel1 or Panel2): the page list and the other page hidden,
  // the page in the list's place, "将以上设置保存为默认参数", "恢复为初始值" and "颜色和字体"
  // on the row under it, 确定 / 取消 on a row below, 286 and 365 pixels right of the page's
  // left edge, and the dialog narrowed to the page plus 10 pixels, never cutting off a button.
  void ShowOnlyPage(TPanel *page);

  // ---- Controls ----
  TXPListBox *XPListBox1;      // "走势图和 K 线图", "报价窗口"
  TPanel *Panel1;              // charts
  TPanel *Panel2;              // quote board
  TXPCheckBox *XPCheckBox1;    // "显示信息窗口"
  TXPCheckBox *XPCheckBox2;    // "将信息窗口置于左侧"
  TXPCheckBox *XPCheckBox3;    // "成交明细由下至上显示"
  TXPCheckBox *XPCheckBox4;    // "按下回车键时在报价、走"
  TLabel *Label1;              // "势、K线间循环"
  TLabel *Label2;              // "依次显示被勾选的数据项:"
  TXPCheckListBox *XPCheckListBox1;
  TXPButton *XPButton3;        // "上移"
  TXPButton *XPButton4;        // "下移"
  TGroupBox *GroupBox1;        // "走势图"
  TXPCheckBox *XPCheckBox5;    // "分时图以昨收为中线"
  TXPCheckBox *XPCheckBox6;    // "闪电图中显示均线"
  TGroupBox *GroupBox2;        // "K 线图"
  TXPCheckBox *XPCheckBox7;    // "分钟线只显示当日数据"
  TXPCheckBox *XPCheckBox8;    // "不显示坐标"
  TXPCheckBox *XPCheckBox9;    // "坐标置于右侧"
  TXPCheckBox *XPCheckBox10;   // "空心 K 线"
  TXPCheckBox *XPCheckBox11;   // "曲线平滑"
  TLabel *Label3;              // "主图指标:"
  TXPEdit *XPEdit1;
  TLabel *Label4;              // "副图指标:"
  TXPEdit *XPEdit2;
  TLabel *Label5;              // "默认周期:"
  TXPComboBox *XPComboBox1;
  TLabel *Label6;              // "K 线宽窄:"
  TXPComboBox *XPComboBox2;
  TLabel *Label7;              // "滚动鼠标滚轮时:"
  TXPComboBox *XPComboBox3;    // "滚动一行", "滚动一页", "滚动至下一品种"
  TXPCheckBox *XPCheckBox12;   // "将以上设置保存为默认参数"
  TXPButton *XPButton5;        // "恢复为初始值"
  TXPButton *XPButton6;        // "颜色和字体"
  TXPButton *XPButton1;        // "确定"
  TXPButton *XPButton2;        // "取消"

  // ---- Handlers ----
  void XPListBox1Click(TObject *Sender);
  void XPButton1Click(TObject *Sender);
  void XPButton3Click(TObject *Sender);
  void XPButton4Click(TObject *Sender);
  void XPButton5Click(TObject *Sender);
  void XPButton6Click(TObject *Sender);

 private:
  TXPCheckBox *Check(TWinControl *parent, const char *name, const char *caption, int x, int y, int w);
  TLabel *Text(TWinControl *parent, const char *name, const char *caption, int x, int y);
  void AddDetailItem(int code, bool checked);
  bool CheckIndicators();
  bool Shown(TControl *control);
  void Fail(const std::string &text);

  STKPTR stk_;
};

// "选项(&O)": the defaults of new views in TQuoteOptionDlg (owner the frame window's form),
// filled from the user's SETTING.INI and defui.ini and shown modally.
void ShowDefaultViewOptions(TCustomForm *owner);
// "属性(&O)" of a quote board: the dialog (owner the frame's form) with only the board page,
// moved to the left and the dialog narrowed to it, for the board's instrument stk; the wheel
// choice starts at `wheel` (0 one line, 1 one page, 2 the next instrument). The choice after
// "确定"; -1 after "取消".
int ShowQuoteBoardOptions(TCustomForm *owner, const STKPTR &stk, int wheel);
// "属性(&O)" of a technical chart: the dialog (owner the chart) with only the chart page and
// without the defaults of new views (trend group, default period, indicators, bar width,
// hollow bars, smoothing), filled from and, after "确定", written back to `options`; with
// "将以上设置保存为默认参数" ticked, "确定" also makes them the defaults of new views. True
// after "确定".
struct ChartViewOptions;
bool ShowChartViewOptions(TCustomForm *owner, ChartViewOptions *options);
// ".\uiconfig.exe HWND:%d MSG:2128 THEME:%d" on the outside channel; false when it could not
// be started.
bool StartStyleTool(HWND frameWindow);
