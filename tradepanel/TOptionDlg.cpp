/*
 * Builds and runs the dialog that edits the trading parameters, the default volumes, the short
 * cuts and the automatic stops. The constructor makes the controls of all tabs and then fills them
 * from Params() and the contract table. Fields of the first two tabs reach Params() only through
 * 确定, after their numbers have passed the range check. The list tabs work at once: their buttons
 * change the shared tables and write the ini file, so 取消 does not take those edits back. Volume
 * and stop rows are tied to contracts by code, looked up again at each use.
 */
#include "tradepanel/TOptionDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "controls/UpDownNumbers.h"
#include "frame/DialogParts.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Sound.h"
#include "trading/TradeParams.h"
#include "tradepanel/PanelParts.h"

using dialogparts::Place;
using namespace optiondlg;

namespace optiondlg {

// Reads the digits after leading blanks and stops at the first other character: "  12a" gives 12,
// while "-5" and an empty text give 0.
int LeadingNumber(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Capping after each digit keeps v from overflowing however long the text is, and the result
    // fits an int.
    if (v > 1000000000) v = 1000000000;
  }
  return static_cast<int>(v);
}

namespace {
// The field may fill all 8 bytes without a terminator, so the length is bounded by its size.
std::string ContractText(const char (&field)[8]) { return std::string(field, strnlen(field, sizeof field)); }
}  // namespace

// The code is padded on the left to 8 places: "rb2410" with volume 3 gives "  rb2410 : 3".
std::string DefaultVolumeRow(const CContractInfo &c) {
  char text[64];
  // "% 8s : %i" as the rows read: the blank flag adds nothing to %s and %u.
  std::snprintf(text, sizeof text, "%8s : %i", ContractText(c.contract).c_str(), c.defaultVolume);
  return text;
}

// One contract has two such rows, each with its own three numbers for buying or selling. The 4 in
// the format is a minimum width: a larger number widens the row and is not cut.
std::string AutoStopRow(const CContractInfo &c, bool buy) {
  char text[96];
  std::snprintf(text, sizeof text, "%8s %s: 损%4u | 盈%4u | 浮%4u", ContractText(c.contract).c_str(),
                buy ? "买" : "卖", buy ? c.buyStopLoss : c.sellStopLoss, buy ? c.buyTakeProfit : c.sellTakeProfit,
                buy ? c.buyTrailing : c.sellTrailing);
  return text;
}

std::string ShortCutRow(const ShortContractName &e) {
  return std::string(e.shortCode, strnlen(e.shortCode, sizeof e.shortCode)) + " = " +
         std::string(e.contract, strnlen(e.contract, sizeof e.contract));
}

}  // namespace optiondlg

namespace {

// The largest value of a short, the type in which the up-downs pass a new position to their
// handlers.
constexpr int kMaxNumber = 32767;
// Equals the length limit of XPEdit1. Text put into the field or stored by code is cut to it
// separately.
constexpr size_t kSoundPathMax = 259;

// A text cut to at most n bytes, never inside a character.
std::string Cut(const std::string &text, size_t n) { return text.substr(0, platform::GbkSafeLength(text, n)); }
constexpr COLORREF kMarked = RGB(185, 218, 255);
// Indexed by the tab, in the order in which the constructor adds the tabs.
const char *const kHelpAnchors[5] = {"option1", "option2", "defvol", "shortcut", "autostop"};

TXPCheckBox *Check(TComponent *owner, TWinControl *parent, const char *name, const char *caption, int x, int y,
                   int w = 470) {
  auto *c = Place<TXPCheckBox>(owner, parent, name, x, y, w, 17);
  c->SetCaption(caption);
  return c;
}

// The label has no name; a caller that needs one sets it afterwards, as for LabelAutopending.
TLabel *StaticText(TComponent *owner, TWinControl *parent, const char *caption, int x, int y) {
  return dialogparts::Label(owner, parent, "", caption, x, y + 2);
}

// The range set here does double duty: ReadNumber later checks the typed text of the field against
// the same Min and Max.
TXPUpDown *UpDown(TComponent *owner, TWinControl *parent, const char *name, TXPEdit *edit, int lo, int hi) {
  auto *u = Place<TXPUpDown>(owner, parent, name, 0, 0, 16, edit->Height());
  u->SetMin(lo);
  u->SetMax(hi);
  TieUpDownToField(u, edit);
  return u;
}

TXPComboBox *Choice(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int w,
                    std::initializer_list<const char *> items) {
  auto *c = Place<TXPComboBox>(owner, parent, name, x, y, w, 20);
  // Only listed items can be chosen. Their index is what the parameters store, so a changed order
  // of items would give stored settings another meaning.
  c->SetStyle(csDropDownList);
  for (const char *i : items) c->Items()->Add(i);
  return c;
}

int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// Field and up-down are set together; with only one of them set, the next step would start from a
// number other than the one shown.
void SetNumber(TXPEdit *edit, TXPUpDown *updown, int v) {
  edit->SetText(std::to_string(v));
  updown->SetPosition(v);
}

// An offset box: its field and up-down enabled while checked; unchecked, "0" and 0.
void OffsetBox(TXPCheckBox *box, TXPEdit *edit, TXPUpDown *updown) {
  const bool on = box->Checked();
  edit->SetEnabled(on);
  updown->SetEnabled(on);
  if (!on) SetNumber(edit, updown, 0);
}

// A time-out box: unchecked "5" and 5; checked, the up-down's position into the field.
void TimeOutBox(TXPCheckBox *box, TXPEdit *edit, TXPUpDown *updown) {
  const bool on = box->Checked();
  edit->SetEnabled(on);
  updown->SetEnabled(on);
  if (on) {
    edit->SetText(std::to_string(updown->Position()));
  } else {
    SetNumber(edit, updown, 5);
  }
}

}  // namespace

// ---- Construction ----

TOptionDlg::TOptionDlg(TComponent *owner, OptionDlgContext context) : TForm(owner), context_(std::move(context)) {
  SetName("OptionDlg");
  SetCaption("交易参数设置");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(560);
  SetClientHeight(470);

  XPTabControl1 = Place<TXPTabControl>(this, this, "XPTabControl1", 8, 8, 544, 422);
  for (const char *t : {"交易界面", "快捷操作、止损止盈", "默认手数", "快捷键", "自动止损止盈"}) XPTabControl1->Tabs()->Add(t);
  // The pages lie on the same spot and start hidden; XPTabControl1Change shows the one in use.
  // Four pages serve five tabs, because Panel19 is used for both the default volumes and the short
  // cuts.
  auto page = [&](const char *name) {
    auto *p = Place<TPanel>(this, XPTabControl1, name, 4, 26, 536, 392);
    p->SetCaption("");
    p->SetBevelOuter(bvNone);
    p->SetVisible(false);
    return p;
  };
  Panel10 = page("Panel10");
  Panel4 = page("Panel4");
  Panel19 = page("Panel19");
  Panel20 = page("Panel20");
  MakeInterfaceTab();
  MakeQuickTab();
  MakeListTab();
  MakeAutoStopTab();

  XPButton5 = Place<TXPButton>(this, this, "XPButton5", 8, 438, 80, 24);
  XPButton5->SetCaption("全部复位");
  XPButton5->OnClick = Method(this, &TOptionDlg::XPButton5Click);
  Label55 = panelparts::Link(this, this, "Label55", "查看帮助", 100, 444);
  Label55->OnClick = Method(this, &TOptionDlg::Label55Click);
  XPButton1 = Place<TXPButton>(this, this, "XPButton1", 390, 438, 76, 24);
  XPButton1->SetCaption("确定");
  XPButton1->SetDefault(true);
  // This button has no modal result of its own, unlike 取消: its handler may refuse a number, and
  // the dialog must then stay open.
  XPButton1->OnClick = Method(this, &TOptionDlg::XPButton1Click);
  XPButton2 = Place<TXPButton>(this, this, "XPButton2", 476, 438, 76, 24);
  XPButton2->SetCaption("取消");
  XPButton2->SetCancel(true);
  XPButton2->SetModalResult(mrCancel);
  XPTabControl1->OnChange = Method(this, &TOptionDlg::XPTabControl1Change);
  // These two come last because they touch controls of every tab as well as XPButton5, which is
  // made after the tabs.
  FormCreate(this);
  FillControls();
}

void TOptionDlg::MakeInterfaceTab() {
  TPanel *p = Panel10;
  StaticText(this, p, "※ 本页设置只对下单界面有效，对快捷操作及止损止盈无效。", 4, 0)->Font()->SetColor(clRed);
  XPCheckBox15 = Check(this, p, "XPCheckBox15", "使用浮动的交易窗口。", 4, 20, 160);
  XPCheckBox16 = Check(this, p, "XPCheckBox16", "交易窗口自动隐藏。", 170, 20, 140);
  XPCheckBox17 = Check(this, p, "XPCheckBox17", "启用下单工具栏。", 320, 20, 140);
  TrackBar1 = Place<TTrackBar>(this, p, "TrackBar1", 4, 40, 200, 20);
  TrackBar1->SetMin(0);
  TrackBar1->SetMax(90);
  // Hidden, at the same place as XPCheckBox14, but still in use: it carries Alpha from
  // FillControls to XPButton1Click.
  TrackBar1->SetVisible(false);
  XPCheckBox14 = Check(this, p, "XPCheckBox14", "使用简洁的下单界面。", 4, 40);
  XPCheckBox9 = Check(this, p, "XPCheckBox9", "启用键盘下单。", 4, 60);
  XPCheckBox6 = Check(this, p, "XPCheckBox6", "同步切换行情窗口中的合约。", 4, 80);
  XPCheckBox3 = Check(this, p, "XPCheckBox3", "双击未完成的委托直接撤单，无需确认。", 4, 100);
  XPCheckBox11 = Check(this, p, "XPCheckBox11", "双击已完成的开仓委托时，进入平仓界面。", 4, 120);
  XPCheckBox2 = Check(this, p, "XPCheckBox2", "双击持仓合约时使用“快捷平仓”（易误操作，慎用）。", 4, 140);
  XPCheckBox7 = Check(this, p, "XPCheckBox7", "发出委托后，将价格切换回“当前价”。", 4, 160);
  XPCheckBox18 = Check(this, p, "XPCheckBox18", "发出委托后显示“当日委托”。", 4, 180);
  XPCheckBox13 = Check(this, p, "XPCheckBox13", "发出平仓、平今委托后，自动切换回“开仓”状态。", 4, 200);
  XPCheckBox10 = Check(this, p, "XPCheckBox10", "使用“当前价”下单时，调整", 4, 222, 190);
  XPEdit19 = Place<TXPEdit>(this, p, "XPEdit19", 196, 220, 50, 20);
  XPUpDown9 = UpDown(this, p, "XPUpDown9", XPEdit19, 0, kMaxNumber);
  StaticText(this, p, "价位发出委托。", 266, 220);
  XPCheckBox12 = Check(this, p, "XPCheckBox12", "成交后播放提示音:", 4, 248, 136);
  XPEdit1 = Place<TXPEdit>(this, p, "XPEdit1", 142, 246, 250, 20);
  XPEdit1->SetMaxLength(259);
  XPButton3 = Place<TXPButton>(this, p, "XPButton3", 396, 246, 24, 20);
  // No caption text, since XPButton3DrawCaption draws a triangle instead.
  XPButton3->SetCaption("");
  XPButton4 = Place<TXPButton>(this, p, "XPButton4", 424, 246, 64, 20);
  XPButton4->SetCaption("浏览...");
  LabelAutopending = StaticText(this, p, "非交易时段下单时", 4, 276);
  LabelAutopending->SetName("LabelAutopending");
  XPComboBoxAutopending = Choice(this, p, "XPComboBoxAutopending", 110, 274, 160,
                                 {"提示是否转为预埋单", "自动转为预埋单", "不转为预埋单"});
  StaticText(this, p, "设置当日委托、成交、持仓列表可见列及宽度:", 4, 306);
  XPButtonSetcol = Place<TXPButton>(this, p, "XPButtonSetcol", 270, 304, 60, 22);
  XPButtonSetcol->SetCaption("设置");

  XPCheckBox15->OnClick = Method(this, &TOptionDlg::XPCheckBox15Click);
  XPCheckBox10->OnClick = Method(this, &TOptionDlg::XPCheckBox10Click);
  TrackBar1->OnChange = Method(this, &TOptionDlg::TrackBar1Change);
  XPButton3->OnClick = Method(this, &TOptionDlg::XPButton3Click);
  XPButton3->OnDrawCaption = Method(this, &TOptionDlg::XPButton3DrawCaption);
  XPButton4->OnClick = Method(this, &TOptionDlg::XPButton4Click);
  XPButtonSetcol->OnClick = Method(this, &TOptionDlg::XPButtonSetcolClick);
}

// The tab has two blocks with matching controls. The upper one holds the quick operations' values,
// the lower one those of stop-loss and take-profit, whose offset, time-out, re-order and limit
// parameters carry the same names with an S at the end.
void TOptionDlg::MakeQuickTab() {
  TPanel *p = Panel4;
  static const char *const kOffset = "以买一价（卖出时）或卖一价（买入时）调整";
  static const char *const kLimit = "涨跌停时以涨跌停价下单（时限内未成交不自动撤单）。";
  StaticText(this, p, "※ 以下设置只对快捷平仓、快捷反手、快捷锁仓有效", 4, 0)->Font()->SetColor(clRed);
  XPCheckBox1 = Check(this, p, "XPCheckBox1", kOffset, 4, 22, 262);
  XPEdit6 = Place<TXPEdit>(this, p, "XPEdit6", 268, 20, 50, 20);
  XPUpDown1 = UpDown(this, p, "XPUpDown1", XPEdit6, 0, kMaxNumber);
  StaticText(this, p, "个价位发出委托。", 338, 20);
  XPCheckBox4 = Check(this, p, "XPCheckBox4", "如发出委托", 4, 46, 90);
  XPEdit7 = Place<TXPEdit>(this, p, "XPEdit7", 96, 44, 50, 20);
  // The range starts at 1 because a time-out of 0 means none, which the unchecked box expresses.
  XPUpDown2 = UpDown(this, p, "XPUpDown2", XPEdit7, 1, kMaxNumber);
  StaticText(this, p, "秒后仍未全部成交，则撤单", 166, 44);
  XPCheckBox20 = Check(this, p, "XPCheckBox20", "并重新发出委托。", 320, 46, 150);
  XPCheckBox19 = Check(this, p, "XPCheckBox19", kLimit, 4, 70);

  StaticText(this, p, "※ 以下设置只对止损止盈有效", 4, 100)->Font()->SetColor(clRed);
  StaticText(this, p, "连续", 4, 122);
  XPEdit12 = Place<TXPEdit>(this, p, "XPEdit12", 34, 120, 40, 20);
  // The same range of 1 to 6 to which FillControls clamps the stored value.
  XPUpDown4 = UpDown(this, p, "XPUpDown4", XPEdit12, 1, 6);
  StaticText(this, p, "笔", 94, 122);
  XPComboBox2 = Choice(this, p, "XPComboBox2", 112, 120, 80, {"最新价", "买卖价"});
  StaticText(this, p, "达到或超过指定价位时，触发止损。", 198, 122);
  StaticText(this, p, "连续", 4, 146);
  XPEdit4 = Place<TXPEdit>(this, p, "XPEdit4", 34, 144, 40, 20);
  XPUpDown6 = UpDown(this, p, "XPUpDown6", XPEdit4, 1, 6);
  StaticText(this, p, "笔", 94, 146);
  XPComboBox3 = Choice(this, p, "XPComboBox3", 112, 144, 80, {"最新价", "买卖价"});
  StaticText(this, p, "达到或超过指定价位时，触发止盈。", 198, 146);
  XPCheckBox21 = Check(this, p, "XPCheckBox21", kOffset, 4, 172, 262);
  XPEdit2 = Place<TXPEdit>(this, p, "XPEdit2", 268, 170, 50, 20);
  XPUpDown3 = UpDown(this, p, "XPUpDown3", XPEdit2, 0, kMaxNumber);
  StaticText(this, p, "个价位发出委托。", 338, 170);
  XPCheckBox22 = Check(this, p, "XPCheckBox22", "如发出委托", 4, 196, 90);
  XPEdit3 = Place<TXPEdit>(this, p, "XPEdit3", 96, 194, 50, 20);
  XPUpDown5 = UpDown(this, p, "XPUpDown5", XPEdit3, 1, kMaxNumber);
  StaticText(this, p, "秒后仍未全部成交，则撤单", 166, 194);
  XPCheckBox23 = Check(this, p, "XPCheckBox23", "并重新发出委托。", 320, 196, 150);
  XPCheckBox24 = Check(this, p, "XPCheckBox24", kLimit, 4, 220);
  XPCheckBox5 = Check(this, p, "XPCheckBox5", "止损时以止损价下单（不保证成交，时限内未成交不自动撤单）。", 4, 244);
  XPCheckBox8 = Check(this, p, "XPCheckBox8", "止盈时以止盈价下单（不保证成交，时限内未成交不自动撤单）。", 4, 266);
  XPCheckBoxAutopending3 = Check(this, p, "XPCheckBoxAutopending3", "非交易时段下单时自动转为预埋单。", 4, 288);
  StaticText(this, p, "止损止盈单默认有效期:", 4, 314);
  XPComboBox1 = Choice(this, p, "XPComboBox1", 140, 312, 130, {"触发前永久有效", "当日有效"});

  // The offset boxes of both blocks share one handler, and so do the time-out boxes; Sender
  // decides which pair of field and up-down is meant.
  XPCheckBox1->OnClick = Method(this, &TOptionDlg::XPCheckBox1Click);
  XPCheckBox21->OnClick = Method(this, &TOptionDlg::XPCheckBox1Click);
  XPCheckBox4->OnClick = Method(this, &TOptionDlg::XPCheckBox4Click);
  XPCheckBox22->OnClick = Method(this, &TOptionDlg::XPCheckBox4Click);
}

// Holds the controls of two tabs one over the other, for example Label16 and Label17 at the same
// place. XPTabControl1Change shows one set, hides the other and moves XPButton34.
void TOptionDlg::MakeListTab() {
  TPanel *p = Panel19;
  XPListBox1 = Place<TXPListBox>(this, p, "XPListBox1", 4, 0, 528, 340);
  XPListBox1->SetStyle(lbOwnerDrawFixed);
  XPListBox1->SetItemHeight(18);
  XPListBox1->SetColumns(4);
  Label16 = StaticText(this, p, "默认手数:", 4, 352);
  XPEdit16 = Place<TXPEdit>(this, p, "XPEdit16", 70, 350, 70, 20);
  XPUpDown8 = UpDown(this, p, "XPUpDown8", XPEdit16, 1, kMaxNumber);
  Label17 = StaticText(this, p, "快捷健:", 4, 352);
  XPEdit17 = Place<TXPEdit>(this, p, "XPEdit17", 56, 350, 70, 20);
  XPEdit17->SetMaxLength(6);
  Label18 = StaticText(this, p, "代表:", 134, 352);
  XPEdit18 = Place<TXPEdit>(this, p, "XPEdit18", 172, 350, 80, 20);
  XPEdit18->SetMaxLength(6);
  XPButton34 = Place<TXPButton>(this, p, "XPButton34", 192, 348, 64, 24);
  XPButton34->SetCaption("修改");
  XPButton35 = Place<TXPButton>(this, p, "XPButton35", 332, 348, 64, 24);
  XPButton35->SetCaption("删除");
  XPListBox1->OnClick = Method(this, &TOptionDlg::XPListBox1Click);
  XPListBox1->OnDrawItem2 = Method(this, &TOptionDlg::XPListBox1DrawItem);
  XPListBox1->OnHScroll = Method(this, &TOptionDlg::XPListBox1HScroll);
  XPEdit17->OnChange = Method(this, &TOptionDlg::XPEdit17Change);
  XPUpDown8->OnChangingEx = Method(this, &TOptionDlg::XPUpDown8ChangingEx);
  XPButton34->OnClick = Method(this, &TOptionDlg::XPButton34Click);
  XPButton35->OnClick = Method(this, &TOptionDlg::XPButton35Click);
}

void TOptionDlg::MakeAutoStopTab() {
  TPanel *p = Panel20;
  StaticText(this, p, "开仓后，以成交价调整", 4, 4);
  XPEdit20 = Place<TXPEdit>(this, p, "XPEdit20", 130, 2, 44, 20);
  XPUpDown10 = UpDown(this, p, "XPUpDown10", XPEdit20, 0, kMaxNumber);
  StaticText(this, p, "价位止损，调整", 194, 4);
  XPEdit22 = Place<TXPEdit>(this, p, "XPEdit22", 284, 2, 44, 20);
  XPUpDown11 = UpDown(this, p, "XPUpDown11", XPEdit22, 0, kMaxNumber);
  StaticText(this, p, "价位止盈。浮动止损为", 348, 4);
  XPEdit23 = Place<TXPEdit>(this, p, "XPEdit23", 130, 28, 44, 20);
  XPUpDown12 = UpDown(this, p, "XPUpDown12", XPEdit23, 0, kMaxNumber);
  StaticText(this, p, "价位。", 194, 30);
  // Dashes stand here until a click on a row of XPListBox2 puts in the contract and its side.
  Label52 = dialogparts::Label(this, p, "Label52", "------", 4, 32);
  Label53 = dialogparts::Label(this, p, "Label53", "--", 80, 32);
  StaticText(this, p, "请先选择合约。数值填写完毕请按“修改”按钮。填 0 表示不使用此功能。", 4, 56);
  XPButton37 = Place<TXPButton>(this, p, "XPButton37", 240, 26, 64, 24);
  XPButton37->SetCaption("修改");
  XPListBox2 = Place<TXPListBox>(this, p, "XPListBox2", 4, 80, 528, 308);
  XPListBox2->SetStyle(lbOwnerDrawFixed);
  XPListBox2->SetItemHeight(18);
  XPListBox2->SetColumns(2);
  XPButton37->OnClick = Method(this, &TOptionDlg::XPButton37Click);
  XPListBox2->OnClick = Method(this, &TOptionDlg::XPListBox2Click);
  XPListBox2->OnDrawItem2 = Method(this, &TOptionDlg::XPListBox2DrawItem);
  XPListBox2->OnHScroll = Method(this, &TOptionDlg::XPListBox2HScroll);
}

void TOptionDlg::FormCreate(TObject *) {
  // XPEdit2, XPEdit3 and XPEdit4 are not in this list: they take any text, and ReadNumber is
  // called for them with leading set.
  for (TXPEdit *e : {XPEdit19, XPEdit6, XPEdit7, XPEdit12, XPEdit20, XPEdit22, XPEdit23, XPEdit16})
    e->SetNumbersOnly(true);
}

// Loads the stored settings into the controls. Numbers and list indices are clamped to what the
// control can hold, so a setting out of range still gives a usable dialog; an offset of 40000
// shows as 32767.
void TOptionDlg::FillControls() {
  const TradeParams &p = Params();
  XPCheckBox15->SetChecked(p.FloatUI != 0);
  XPCheckBox16->SetChecked(p.FloatUIAutoHide != 0);
  XPCheckBox17->SetChecked(p.QuickDeal != 0);
  // Called directly so that the two dependent boxes are shown or hidden to match the state just
  // loaded.
  XPCheckBox15Click(nullptr);
  TrackBar1->SetPosition(p.Alpha);
  XPCheckBox14->SetChecked(p.SimpleUI != 0);
  XPCheckBox9->SetChecked(p.KeyboardOp != 0);
  XPCheckBox6->SetChecked(p.SyncContract != 0);
  XPCheckBox3->SetChecked(p.DirectCancelOrder != 0);
  XPCheckBox11->SetChecked(p.ClickOrderToClose != 0);
  XPCheckBox2->SetChecked(p.FastClosePosition != 0);
  XPCheckBox7->SetChecked(p.ResetToNow != 0);
  XPCheckBox18->SetChecked(p.ResetUI != 0);
  XPCheckBox13->SetChecked(p.ResetToOpen != 0);
  XPCheckBox12->SetChecked(p.PlayDealSound != 0);
  XPEdit1->SetText(Cut(p.DealSound, kSoundPathMax));
  XPComboBoxAutopending->SetItemIndex(Clamp(p.Autopending1, 0, 2));
  // Offsets: checked when not 0; time-outs: checked when above 0 (else the field shows 5).
  auto offset = [](TXPCheckBox *box, TXPEdit *edit, TXPUpDown *updown, int value) {
    box->SetChecked(value != 0);
    // The number follows the box because setting the box may run its click handler, which writes
    // the field too.
    SetNumber(edit, updown, Clamp(value, 0, kMaxNumber));
    OffsetBox(box, edit, updown);
  };
  auto timeout = [](TXPCheckBox *box, TXPEdit *edit, TXPUpDown *updown, int value) {
    box->SetChecked(value > 0);
    // A stored 30 gives a checked box with 30; 0 gives an unchecked box with a disabled field
    // showing 5.
    SetNumber(edit, updown, value > 0 ? Clamp(value, 1, kMaxNumber) : 5);
    TimeOutBox(box, edit, updown);
  };
  offset(XPCheckBox10, XPEdit19, XPUpDown9, p.ManualOffset);
  offset(XPCheckBox1, XPEdit6, XPUpDown1, p.PriceOffset);
  offset(XPCheckBox21, XPEdit2, XPUpDown3, p.PriceOffsetS);
  timeout(XPCheckBox4, XPEdit7, XPUpDown2, p.TimeOut);
  timeout(XPCheckBox22, XPEdit3, XPUpDown5, p.TimeOutS);
  XPCheckBox20->SetChecked(p.ReInputOrder != 0);
  XPCheckBox23->SetChecked(p.ReInputOrderS != 0);
  XPCheckBox19->SetChecked(p.ActionOnLimit != 0);
  XPCheckBox24->SetChecked(p.ActionOnLimitS != 0);
  SetNumber(XPEdit12, XPUpDown4, Clamp(p.StopTrigger, 1, 6));
  SetNumber(XPEdit4, XPUpDown6, Clamp(p.StopTriggerP, 1, 6));
  XPComboBox2->SetItemIndex(Clamp(p.StopTriggerMethodL, 0, 1));
  XPComboBox3->SetItemIndex(Clamp(p.StopTriggerMethodP, 0, 1));
  XPCheckBox5->SetChecked(p.StopLossPrice != 0);
  XPCheckBox8->SetChecked(p.StopProfitPrice != 0);
  XPCheckBoxAutopending3->SetChecked(p.Autopending3 != 0);
  XPComboBox1->SetItemIndex(Clamp(p.StopExpiredDefault, 0, 1));
  // The controls are only hidden. They are loaded all the same, and XPButton1Click reads their
  // values back into the parameters.
  if (!context_.hasPending) {
    LabelAutopending->SetVisible(false);
    XPComboBoxAutopending->SetVisible(false);
    XPCheckBoxAutopending3->SetVisible(false);
  }
  XPListBox1->Items()->Clear();
  // The up-down shows its position in the field: the field is emptied after it.
  XPUpDown8->SetPosition(1);
  XPEdit16->SetText("");
  for (TXPEdit *e : {XPEdit20, XPEdit22, XPEdit23}) e->SetText("0");
  FillAutoStops();
  XPTabControl1->SetTabIndex(0);
  // Called directly so that the first page shows whether or not setting the index has raised the
  // event.
  XPTabControl1Change(nullptr);
}

// ---- Tabs ----

void TOptionDlg::XPTabControl1Change(TObject *) {
  // Shows the page of the chosen tab and fills its list anew from the shared tables, so a list is
  // as current as the last change of tab. The handler is also called directly, by FillControls and
  // ReadNumber.
  const int tab = XPTabControl1->TabIndex();
  Panel10->SetVisible(tab == 0);
  Panel4->SetVisible(tab == 1);
  Panel19->SetVisible(tab == 2 || tab == 3);
  Panel20->SetVisible(tab == 4);
  // Resetting everything is offered only for the default volumes and the automatic stops, the two
  // tabs that XPButton5Click handles.
  XPButton5->SetVisible(tab == 2 || tab == 4);
  XPButton35->SetVisible(tab == 3);
  if (tab == 0 || tab == 1) {
    TPanel *shown = tab == 0 ? Panel10 : Panel4;
    if (shown->CanFocus()) shown->SetFocus();
    return;
  }
  if (tab == 2) {
    Label16->SetVisible(true);
    XPEdit16->SetVisible(true);
    XPUpDown8->SetVisible(true);
    // The casts to the common base give the list a single element type.
    for (TControl *c : {static_cast<TControl *>(Label17), static_cast<TControl *>(XPEdit17),
                        static_cast<TControl *>(Label18), static_cast<TControl *>(XPEdit18)})
      c->SetVisible(false);
    XPButton34->SetCaption("修改");
    XPButton34->SetLeft(192);
    FillDefaultVolumes();
  } else if (tab == 3) {
    Label16->SetVisible(false);
    XPEdit16->SetVisible(false);
    XPUpDown8->SetVisible(false);
    for (TControl *c : {static_cast<TControl *>(Label17), static_cast<TControl *>(XPEdit17),
                        static_cast<TControl *>(Label18), static_cast<TControl *>(XPEdit18)})
      c->SetVisible(true);
    // Moved right because XPEdit18 reaches from 172 to 252 and would lie under the button at 192.
    XPButton34->SetLeft(262);
    FillShortCuts();
    // The caption depends on whether the code in XPEdit17 is already taken, so it is worked out
    // again on entering the tab.
    ShortCutCaption();
  } else if (tab == 4) {
    FillAutoStops();
  }
}

// List and volumeRows_ grow together, so row i belongs to volumeRows_[i]. Codes are kept instead
// of pointers, which would dangle once the table is built anew.
void TOptionDlg::FillDefaultVolumes() {
  const TradableContractTable &table = TradableContracts();
  XPListBox1->Items()->Clear();
  volumeRows_.clear();
  for (int i = 0; i < table.count; ++i) {
    XPListBox1->Items()->Add(DefaultVolumeRow(table.items[i]));
    volumeRows_.push_back(ContractCode(table.items[i]));
  }
}

// Row i shows entry i of ShortCuts(), with no table of codes between them, so each change to the
// array has to be followed in the list.
void TOptionDlg::FillShortCuts() {
  const EArray<ShortContractName> &cuts = ShortCuts();
  XPListBox1->Items()->Clear();
  for (int i = 0; i < cuts.GetSize(); ++i) XPListBox1->Items()->Add(ShortCutRow(cuts.GetItems()[i]));
}

// Each contract takes two rows but one entry in autoStopRows_: row / 2 is the entry, and an even
// row is the buy side. Row 5 is the sell side of entry 2.
void TOptionDlg::FillAutoStops() {
  const TradableContractTable &table = TradableContracts();
  XPListBox2->Items()->Clear();
  autoStopRows_.clear();
  for (int i = 0; i < table.count; ++i) {
    XPListBox2->Items()->Add(AutoStopRow(table.items[i], true));
    XPListBox2->Items()->Add(AutoStopRow(table.items[i], false));
    autoStopRows_.push_back(ContractCode(table.items[i]));
  }
}

std::string TOptionDlg::ContractCode(const CContractInfo &c) {
  return std::string(c.contract, strnlen(c.contract, sizeof c.contract));
}

// Gives null for a row outside the list and for a contract that is no longer tradable. The pointer
// leads into the live contract table, so look it up again instead of keeping it.
CContractInfo *TOptionDlg::RowContract(const std::vector<std::string> &rows, int index) const {
  if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
  return FindTradableContract(rows[static_cast<size_t>(index)].c_str());
}

std::string TOptionDlg::Code(const CContractInfo &c) const {
  // Without the callback the code is empty, and the writers below then write nothing.
  return context_.instrumentCode ? context_.instrumentCode(c) : std::string();
}

void TOptionDlg::Info(const char *text, const char *title, UINT icon) {
  MessageBox(Handle(), text, title, MB_OK | icon | MB_TOPMOST);
}

// Stores one contract's volume under its code. With no ini file or no code the new value stays in
// memory only.
void TOptionDlg::WriteDefaultVolume(const CContractInfo &c) {
  const std::string code = Code(c);
  if (context_.investorIni.empty() || code.empty()) return;
  WritePrivateProfileString("DefVol", code.c_str(), std::to_string(c.defaultVolume).c_str(),
                            context_.investorIni.c_str());
}

void TOptionDlg::WriteAutoStop(const CContractInfo &c, bool buy) {
  const std::string code = Code(c);
  if (context_.investorIni.empty() || code.empty()) return;
  char value[48];
  // The order is stop, profit, trailing, for example "10,20,0". Three numbers of up to 10 digits,
  // two commas and the terminator need 33 bytes of the 48.
  std::snprintf(value, sizeof value, "%u,%u,%u", buy ? c.buyStopLoss : c.sellStopLoss,
                buy ? c.buyTakeProfit : c.sellTakeProfit, buy ? c.buyTrailing : c.sellTrailing);
  WritePrivateProfileString(buy ? "AutoBuyStop" : "AutoSellStop", code.c_str(), value, context_.investorIni.c_str());
}

// ---- "默认手数" and "快捷键" ----

void TOptionDlg::XPListBox1Click(TObject *) {
  // Copies the clicked row into the edit fields below the list. Tabs 2 and 3 share the list, so
  // the tab decides which table the row belongs to.
  const int row = XPListBox1->ItemIndex();
  if (row < 0) return;
  if (XPTabControl1->TabIndex() == 2) {
    const CContractInfo *c = RowContract(volumeRows_, row);
    if (!c) return;
    const int v = Clamp(c->defaultVolume, 1, kMaxNumber);
    // The handler is taken off while the position is set: it moves the focus into XPEdit16, which
    // would pull it away from the list just clicked.
    const TUDChangingEventEx changing = std::move(XPUpDown8->OnChangingEx);
    XPUpDown8->OnChangingEx = nullptr;
    SetNumber(XPEdit16, XPUpDown8, v);
    XPUpDown8->OnChangingEx = changing;
  } else if (XPTabControl1->TabIndex() == 3) {
    const EArray<ShortContractName> &cuts = ShortCuts();
    if (row >= cuts.GetSize()) return;
    const ShortContractName &e = cuts.GetItems()[row];
    XPEdit17->SetText(std::string(e.shortCode, strnlen(e.shortCode, sizeof e.shortCode)));
    XPEdit18->SetText(std::string(e.contract, strnlen(e.contract, sizeof e.contract)));
    ShortCutCaption();
  }
}

// Tells in advance what XPButton34Click will do, by the same comparison without regard to case: 修改
// for a code that exists, 添加 for a new or empty one.
void TOptionDlg::ShortCutCaption() {
  const std::string text = XPEdit17->Text();
  const EArray<ShortContractName> &cuts = ShortCuts();
  bool exists = false;
  for (int i = 0; i < cuts.GetSize() && !exists; ++i) {
    const ShortContractName &e = cuts.GetItems()[i];
    exists = !text.empty() &&
             strcasecmp(std::string(e.shortCode, strnlen(e.shortCode, sizeof e.shortCode)).c_str(), text.c_str()) == 0;
  }
  XPButton34->SetCaption(exists ? "修改" : "添加");
}

void TOptionDlg::XPEdit17Change(TObject *) {
  // On the volume tab the same button must keep its caption 修改.
  if (XPTabControl1->TabIndex() == 3) ShortCutCaption();
}

void TOptionDlg::XPUpDown8ChangingEx(TObject *, bool &, short, TUpDownDirection) {
  // The step itself is let through; an arrow press only brings the focus to the number it changes.
  if (XPEdit16->CanFocus()) XPEdit16->SetFocus();
}

// Reads one field and checks it against its up-down's range. On success the number is in *out and
// the up-down stands on it. On failure the trader has been told and the field's tab is in front,
// so the caller only has to stop.
bool TOptionDlg::ReadNumber(TXPEdit *edit, TXPUpDown *updown, int tab, bool leading, int *out) {
  std::string text = edit->Text();
  if (leading) {
    // The stop-order twins take any text and are read up to the first non-digit.
    const size_t from = text.find_first_not_of(' ');
    // For " 12ab", from is 1 and to is 3, which leaves "12". Without any digit at the start, as in
    // "ab", the text becomes empty; with digits to the end, to is npos and the rest is taken.
    const size_t to = from == std::string::npos ? from : text.find_first_not_of("0123456789", from);
    text = from == std::string::npos ? std::string() : text.substr(from, to == std::string::npos ? to : to - from);
  }
  if (updownnumbers::ParseInRange(text, updown->Min(), updown->Max(), out)) {
    updown->SetPosition(*out);
    return true;
  }
  // The field's own tab comes to the front so that the trader sees what is refused.
  if (XPTabControl1->TabIndex() != tab) {
    XPTabControl1->SetTabIndex(tab);
    XPTabControl1Change(XPTabControl1);
  }
  updownnumbers::RefuseNumber(Handle(), edit, updown->Min(), updown->Max(), nullptr);
  return false;
}

// Serves two tabs: on tab 2 it stores the default volume of the chosen contract, on tab 3 it
// changes or adds a short cut. Both take effect in the shared table and the ini file at once.
void TOptionDlg::XPButton34Click(TObject *) {
  const int tab = XPTabControl1->TabIndex();
  if (tab == 2) {
    int v = 0;
    if (!ReadNumber(XPEdit16, XPUpDown8, 2, false, &v)) return;
    // The row's contract by its code: the contract table may have been built anew since
    // the list was filled.
    const int row = XPListBox1->ItemIndex();
    if (row < 0) return;
    CContractInfo *c = RowContract(volumeRows_, row);
    if (!c) {
      FillDefaultVolumes();  // the contract is no longer tradable: the list as it is now
      return;
    }
    // An unchanged volume causes no write to the ini file.
    if (c->defaultVolume == v) return;
    c->defaultVolume = v;
    WriteDefaultVolume(*c);
    XPListBox1->Items()->SetStrings(row, DefaultVolumeRow(*c));
    return;
  }
  if (tab != 3) return;
  // An entry holds at most 7 bytes of each.
  const std::string code = Cut(XPEdit17->Text(), 7), contract = Cut(XPEdit18->Text(), 7);
  if (code.empty()) {
    Info("请输入快捷键。  ", "确认", MB_ICONINFORMATION);
    return;
  }
  if (contract.empty()) {
    Info("请输入被代表的字符串。  ", "确认", MB_ICONINFORMATION);
    return;
  }
  EArray<ShortContractName> &cuts = ShortCuts();
  for (int i = 0; i < cuts.GetSize(); ++i) {
    ShortContractName &e = cuts.GetItems()[i];
    if (strcasecmp(std::string(e.shortCode, strnlen(e.shortCode, sizeof e.shortCode)).c_str(), code.c_str()) != 0)
      continue;
    // Cleared first, or a shorter name would keep the tail of the former one: "cu" over "rb2410"
    // would read "cu2410".
    std::memset(e.contract, 0, sizeof e.contract);
    std::memcpy(e.contract, contract.data(), contract.size());
    FillShortCuts();
    SaveShortCuts(context_.investorIni.c_str());
    return;
  }
  ShortContractName entry;
  // Zeroing the whole entry ends both texts and gives every byte a known value, on which the
  // memcmp in XPButton35Click relies.
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.shortCode, code.data(), code.size());
  std::memcpy(entry.contract, contract.data(), contract.size());
  // A negative result means nothing was added; the fields keep their text for another try and the
  // file is not written.
  if (cuts.Add(entry) < 0) {
    Info("内存不足，无法添加快捷键。  ", "错误", MB_ICONWARNING);
    return;
  }
  SaveShortCuts(context_.investorIni.c_str());
  XPEdit17->SetText("");
  XPEdit18->SetText("");
  FillShortCuts();
}

void TOptionDlg::XPButton35Click(TObject *) {
  if (XPTabControl1->TabIndex() != 3) return;
  const int row = XPListBox1->ItemIndex();
  EArray<ShortContractName> &cuts = ShortCuts();
  if (row < 0 || row >= cuts.GetSize()) return;
  // A copy, because the array can change while the question is open and a reference could then
  // point to another entry.
  const ShortContractName deleted = cuts.GetItems()[row];
  if (MessageBox(Handle(), "删除选中的快捷键?  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The entry found again after the box.
  int index = -1;
  for (int i = 0; i < cuts.GetSize() && index < 0; ++i) {
    if (std::memcmp(&cuts.GetItems()[i], &deleted, sizeof deleted) == 0) index = i;
  }
  if (index < 0) return;
  const std::string code(deleted.shortCode, strnlen(deleted.shortCode, sizeof deleted.shortCode));
  // The fields are emptied only when they show the deleted code, so other text being typed there
  // survives.
  if (XPEdit17->Text() == code) {
    XPEdit17->SetText("");
    XPEdit18->SetText("");
  }
  cuts.RemoveAt(index);
  SaveShortCuts(context_.investorIni.c_str());
  if (index < XPListBox1->Items()->Count()) XPListBox1->Items()->Delete(index);
  // If the code still in the field has just been deleted, the button must now offer to add it.
  ShortCutCaption();
}

// ---- "自动止损止盈" ----

void TOptionDlg::XPListBox2Click(TObject *) {
  // Shows the numbers of the clicked side for editing: with row 4, entry 2 is taken and, the row
  // being even, its buy side.
  const int row = XPListBox2->ItemIndex();
  const CContractInfo *found = row < 0 ? nullptr : RowContract(autoStopRows_, row / 2);
  if (!found) return;
  const CContractInfo &c = *found;
  const bool buy = row % 2 == 0;
  Label52->SetCaption(std::string(c.contract, strnlen(c.contract, sizeof c.contract)));
  Label53->SetCaption(buy ? "买" : "卖");
  Label53->Font()->SetColor(buy ? clRed : RGB(0, 128, 0));
  SetNumber(XPEdit20, XPUpDown10, static_cast<int>(buy ? c.buyStopLoss : c.sellStopLoss));
  SetNumber(XPEdit22, XPUpDown11, static_cast<int>(buy ? c.buyTakeProfit : c.sellTakeProfit));
  SetNumber(XPEdit23, XPUpDown12, static_cast<int>(buy ? c.buyTrailing : c.sellTrailing));
}

void TOptionDlg::XPButton37Click(TObject *) { ModifyAutoStop(false); }

// Stores the three numbers for the chosen row. False means only that a number was refused; no row,
// an unchanged row or a trailing stop without a stop all return true, so 确定 can go on. silent
// holds back the messages of this method, but not the refusal of a number.
bool TOptionDlg::ModifyAutoStop(bool silent) {
  const int row = XPListBox2->ItemIndex();
  // The row's contract by its code (see XPButton34Click); one no longer tradable is as no
  // row chosen, in the list as it is now.
  CContractInfo *found = row < 0 ? nullptr : RowContract(autoStopRows_, row / 2);
  if (!found && row >= 0) FillAutoStops();
  if (!found) {
    if (!silent) Info("请先选择合约。  ", "提示", MB_ICONINFORMATION);
    return true;
  }
  // A number out of range is refused also when "确定" runs this: nothing is stored and the
  // dialog stays open on it.
  int numbers[3] = {};
  if (!ReadNumber(XPEdit20, XPUpDown10, 4, false, &numbers[0]) ||
      !ReadNumber(XPEdit22, XPUpDown11, 4, false, &numbers[1]) ||
      !ReadNumber(XPEdit23, XPUpDown12, 4, false, &numbers[2]))
    return false;
  const uint32_t stop = static_cast<uint32_t>(numbers[0]);
  const uint32_t profit = static_cast<uint32_t>(numbers[1]);
  const uint32_t trailing = static_cast<uint32_t>(numbers[2]);
  // A trailing stop needs a stop to work with, so nothing is stored: 0 with trailing 5 is turned
  // down, 10 with trailing 5 is taken.
  if (trailing > 0 && stop == 0) {
    if (!silent) Info("浮动止损必须与止损配合使用，请填写止损数值。  ", "错误", MB_ICONERROR);
    return true;
  }
  CContractInfo &c = *found;
  const bool buy = row % 2 == 0;
  // References into the contract table, so the assignments below change the chosen side in place
  // and leave the other side alone.
  uint32_t &s = buy ? c.buyStopLoss : c.sellStopLoss;
  uint32_t &p = buy ? c.buyTakeProfit : c.sellTakeProfit;
  uint32_t &t = buy ? c.buyTrailing : c.sellTrailing;
  // Equal numbers end here, without a write to the ini file.
  if (s == stop && p == profit && t == trailing) return true;
  s = stop;
  p = profit;
  t = trailing;
  WriteAutoStop(c, buy);
  XPListBox2->Items()->SetStrings(row, AutoStopRow(c, buy));
  return true;
}

void TOptionDlg::XPButton5Click(TObject *) {
  // Resets all contracts of the tab in front after a question; on tabs other than 2 and 4 it does
  // nothing. Each contract is written to the ini file on its own.
  TradableContractTable &table = TradableContracts();
  const int tab = XPTabControl1->TabIndex();
  if (tab == 2) {
    if (MessageBox(Handle(), "将所有品种的默认手数恢复为 1，是否确认？  ", "确认",
                   MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    for (int i = 0; i < table.count; ++i) {
      table.items[i].defaultVolume = 1;
      WriteDefaultVolume(table.items[i]);
    }
    FillDefaultVolumes();
  } else if (tab == 4) {
    if (MessageBox(Handle(), "删除所有品种的自动止损止盈设置，是否确认？  ", "确认",
                   MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    for (int i = 0; i < table.count; ++i) {
      CContractInfo &c = table.items[i];
      c.buyStopLoss = c.buyTakeProfit = c.buyTrailing = 0;
      c.sellStopLoss = c.sellTakeProfit = c.sellTrailing = 0;
      // Both sides are written as "0,0,0"; the keys stay in the file.
      WriteAutoStop(c, true);
      WriteAutoStop(c, false);
    }
    FillAutoStops();
  }
}

// ---- Lists drawn ----

void TOptionDlg::DrawListRow(TXPListBox *list, HDC dc, int, const RECT &rect, TOwnerDrawState state,
                             const std::string &text, bool marked) {
  // Paints one row of either list: background, text, then the focus frame. A selected row takes
  // the selection colours even when it is marked, because SelectedRowColours replaces both colours
  // set here.
  const bool selected = (state & odSelected) != 0;
  const bool focused = list->Focused();
  COLORREF back = marked ? kMarked : 0xFFFFFF, fore = 0x000000;
  panelparts::SelectedRowColours(selected, focused, &back, &fore);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore);
  RECT inner{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
  // DT_NOPREFIX draws an "&" as it is instead of underlining the next character.
  DrawText(dc, text.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (selected && focused) DrawFocusRect(dc, &rect);
}

void TOptionDlg::XPListBox1DrawItem(TObject *, HDC dc, int Index, const RECT &Rect, TOwnerDrawState State) {
  const int tab = XPTabControl1->TabIndex();
  std::string text = Index < XPListBox1->Items()->Count() ? XPListBox1->Items()->Strings(Index) : std::string();
  bool marked = false;
  if (tab == 2) {
    // The text comes from the contract table as it is at painting time; the stored row text is
    // used only when the contract is not found.
    if (const CContractInfo *c = RowContract(volumeRows_, Index)) {
      text = DefaultVolumeRow(*c);
      // 1 is the volume after a reset, so the mark shows the contracts set to something larger.
      marked = c->defaultVolume > 1;
    }
  }
  DrawListRow(XPListBox1, dc, Index, Rect, State, text, marked);
}

void TOptionDlg::XPListBox2DrawItem(TObject *, HDC dc, int Index, const RECT &Rect, TOwnerDrawState State) {
  std::string text = Index < XPListBox2->Items()->Count() ? XPListBox2->Items()->Strings(Index) : std::string();
  bool marked = false;
  if (const CContractInfo *found = Index >= 0 ? RowContract(autoStopRows_, Index / 2) : nullptr) {
    const CContractInfo &c = *found;
    const bool buy = Index % 2 == 0;
    text = AutoStopRow(c, buy);
    // The trailing number is left out because ModifyAutoStop accepts it only together with a stop.
    marked = (buy ? c.buyStopLoss + c.buyTakeProfit : c.sellStopLoss + c.sellTakeProfit) > 0;
  }
  DrawListRow(XPListBox2, dc, Index, Rect, State, text, marked);
}

// ---- Boxes coupled to fields ----

void TOptionDlg::XPCheckBox1Click(TObject *Sender) {
  // Any Sender other than XPCheckBox21 counts as XPCheckBox1.
  if (Sender == XPCheckBox21) {
    OffsetBox(XPCheckBox21, XPEdit2, XPUpDown3);
  } else {
    OffsetBox(XPCheckBox1, XPEdit6, XPUpDown1);
  }
}

void TOptionDlg::XPCheckBox4Click(TObject *Sender) {
  if (Sender == XPCheckBox22) {
    TimeOutBox(XPCheckBox22, XPEdit3, XPUpDown5);
  } else {
    TimeOutBox(XPCheckBox4, XPEdit7, XPUpDown2);
  }
}

void TOptionDlg::XPCheckBox10Click(TObject *) { OffsetBox(XPCheckBox10, XPEdit19, XPUpDown9); }

void TOptionDlg::XPCheckBox15Click(TObject *) {
  // The two boxes depend on the floating window. When hidden they keep their state, which
  // XPButton1Click still stores.
  XPCheckBox16->SetVisible(XPCheckBox15->Checked());
  XPCheckBox17->SetVisible(XPCheckBox15->Checked());
}

void TOptionDlg::TrackBar1Change(TObject *) {
  // Posted, not sent, so the dialog does not wait for the main window while the bar is moved.
  if (context_.mainWindow) PostMessage(context_.mainWindow, kAlphaPreviewMessage, 1, TrackBar1->Position());
}

// ---- Sound, columns, help ----

void TOptionDlg::XPButton3Click(TObject *) {
  const std::string file = XPEdit1->Text();
  // An empty name is treated like a missing file, and a folder is turned down as well.
  const DWORD attributes = file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Info("指定的声音文件不存在。  ", "提示", MB_ICONWARNING);
    return;
  }
  // Playing goes on in the background, so the dialog stays usable meanwhile.
  PlaySound(file.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
}

void TOptionDlg::XPButton3DrawCaption(TObject *, HDC dc, RECT *rect) {
  // A small black triangle pointing right, centred.
  const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  HGDIOBJ old = SelectObject(dc, pen);
  // Four upright lines, each one pixel further right and two shorter. LineTo leaves out its end
  // point, so the lengths are 7, 5, 3 and 1.
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, cx - 2 + i, cy - 3 + i, nullptr);
    LineTo(dc, cx - 2 + i, cy + 4 - i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TOptionDlg::XPButton4Click(TObject *) {
  TOpenDialog dialog(this);
  dialog.SetTitle("选择提示声音");
  dialog.SetFilter("声音波形文件(*.wav)|*.wav");
  dialog.SetInitialDir(".\\");
  // ofNoChangeDir keeps the program's current folder, on which relative paths depend, whatever
  // folder the trader browses to.
  dialog.SetOptions(ofFileMustExist | ofNoChangeDir | ofHideReadOnly | ofEnableSizing);
  if (dialog.Execute()) XPEdit1->SetText(Cut(dialog.FileName(), kSoundPathMax));
}

void TOptionDlg::XPButtonSetcolClick(TObject *) {
  if (context_.openColumns) context_.openColumns();
}

void TOptionDlg::Label55Click(TObject *) {
  const int tab = std::clamp(XPTabControl1->TabIndex(), 0, 4);
  // A missing callback and a failed start end in the same message.
  if (!context_.openHelp || !context_.openHelp(kHelpAnchors[tab])) {
    Info("无法启动浏览器。  ", "错误", MB_ICONERROR);
  }
}

// ---- "确定" ----

void TOptionDlg::XPButton1Click(TObject *) {
  // 1.
  if (XPTabControl1->TabIndex() == 4 && !ModifyAutoStop(true)) return;
  // 2. Numbers: the twins' fields are read up to their first non-digit. A number outside its
  // up-down's range is refused before anything is taken over: the dialog stays open on it.
  struct Number {
    // A field whose box is unchecked is not read at all, so text left in it cannot hold up 确定.
    bool used;
    TXPEdit *edit;
    TXPUpDown *updown;
    int tab;
    bool leading;
    int value;
  } numbers[] = {{XPCheckBox10->Checked(), XPEdit19, XPUpDown9, 0, false, 0},
                 {XPCheckBox1->Checked(), XPEdit6, XPUpDown1, 1, false, 0},
                 {XPCheckBox21->Checked(), XPEdit2, XPUpDown3, 1, true, 0},
                 {XPCheckBox4->Checked(), XPEdit7, XPUpDown2, 1, false, 0},
                 {XPCheckBox22->Checked(), XPEdit3, XPUpDown5, 1, true, 0},
                 {true, XPEdit12, XPUpDown4, 1, false, 0},
                 {true, XPEdit4, XPUpDown6, 1, true, 0}};
  for (Number &n : numbers) {
    // All numbers are read before the first parameter changes, so a refusal leaves Params() as it
    // was.
    if (n.used && !ReadNumber(n.edit, n.updown, n.tab, n.leading, &n.value)) return;
  }
  TradeParams &p = Params();
  // The indices follow the order of the table above. 0 stands for off: an offset box checked with
  // 0 is stored as 0 and comes up unchecked the next time.
  p.ManualOffset = numbers[0].used ? numbers[0].value : 0;
  p.PriceOffset = numbers[1].used ? numbers[1].value : 0;
  p.PriceOffsetS = numbers[2].used ? numbers[2].value : 0;
  p.TimeOut = numbers[3].used ? numbers[3].value : 0;
  p.TimeOutS = numbers[4].used ? numbers[4].value : 0;
  p.StopTrigger = numbers[5].value;
  p.StopTriggerP = numbers[6].value;
  // 3.
  p.FloatUI = XPCheckBox15->Checked();
  // Stored even while the box is hidden because the floating window is off, so the choice is there
  // when it is turned on again.
  p.FloatUIAutoHide = XPCheckBox16->Checked();
  p.QuickDeal = XPCheckBox17->Checked();
  // The hidden track bar holds 0..90: a value beyond it goes back as it was read.
  if (TrackBar1->Position() != Clamp(p.Alpha, TrackBar1->Min(), TrackBar1->Max())) p.Alpha = TrackBar1->Position();
  p.SimpleUI = XPCheckBox14->Checked();
  p.KeyboardOp = XPCheckBox9->Checked();
  p.SyncContract = XPCheckBox6->Checked();
  p.DirectCancelOrder = XPCheckBox3->Checked();
  p.ClickOrderToClose = XPCheckBox11->Checked();
  p.FastClosePosition = XPCheckBox2->Checked();
  p.ResetToNow = XPCheckBox7->Checked();
  p.ResetUI = XPCheckBox18->Checked();
  p.ResetToOpen = XPCheckBox13->Checked();
  p.PlayDealSound = XPCheckBox12->Checked();
  p.DealSound = Cut(XPEdit1->Text(), kSoundPathMax);
  // ItemIndex is -1 when nothing is chosen; that is stored as the first item.
  p.Autopending1 = std::max(0, XPComboBoxAutopending->ItemIndex());
  p.Autopending3 = XPCheckBoxAutopending3->Checked();
  p.ReInputOrder = XPCheckBox20->Checked();
  p.ActionOnLimit = XPCheckBox19->Checked();
  p.ReInputOrderS = XPCheckBox23->Checked();
  p.ActionOnLimitS = XPCheckBox24->Checked();
  p.StopTriggerMethodL = std::max(0, XPComboBox2->ItemIndex());
  p.StopTriggerMethodP = std::max(0, XPComboBox3->ItemIndex());
  p.StopLossPrice = XPCheckBox5->Checked();
  p.StopProfitPrice = XPCheckBox8->Checked();
  p.StopExpiredDefault = std::max(0, XPComboBox1->ItemIndex());
  // 4.
  SaveTradeParams(p, context_.investorIni.c_str());
  // Reached only when nothing was refused and the parameters have been saved; this ends the modal
  // dialog.
  SetModalResult(mrOk);
}
