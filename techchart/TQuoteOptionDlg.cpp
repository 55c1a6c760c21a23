/*
 * Builds the chart and quote-window options dialog in code and moves its settings between controls
 * and two stores: defui.ini [UI] through ReadUi and WriteUi, and the user "Parameter" section
 * through ReadUserInt and WriteUserString. Two entry functions run it modally.
 * ShowDefaultViewOptions fills every page from the stores and lets the OK handler write them back,
 * while ShowQuoteBoardOptions shows the wheel page alone and returns the choice. The OK handler
 * learns which caller it serves from what is visible, so visibility here carries control flow as
 * well as layout. The instrument must be set before the data items are filled, because it decides
 * two of their names.
 */
#include "techchart/TQuoteOptionDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chartdraw/ChartFlags.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndexManager.h"
#include "frame/DialogParts.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/OutsideChannel.h"
#include "platform/Profile.h"

// Codes of kDetailNames in display order. It holds 24 of the 26 items: 15 and 16 are absent, so
// after a restore they stand unchecked at the end of the list.
const char *const TQuoteOptionDlg::kDefaultDetailItems = "31,30,29,28,27,17,18,19,20,21,1,2,3,4,5,6,7,8,9,10,11,12,13,14";

namespace {

// Equals the number of entries in kDetailNames, so a list naming each item once fits. Blank parts
// are not counted against it, but repeated and unknown codes are.
constexpr int kDetailParseLimit = 26;
// Counted in bytes, not characters: a GBK character uses two of the fifteen.
constexpr int kFormulaNameChars = 15;
// A zero-based index into XPComboBox2, not the number shown there: index 16 is the entry "17(默认)".
constexpr int kDefaultZoomLevel = 16;

// Property bits of defui.ini [UI].
enum : int {
  // The names with "No" hold the opposite of their check boxes, so a Property of 0 means centre
  // line, tick average and Enter cycling on, with axis shown and wheel by line. The values are
  // stored in the user's file, so a changed bit would alter the meaning of settings already saved.
  kDetailBottomUp = 0x1,
  kInfoLeft = 0x4,
  kNoYesterdayMiddle = 0x8,
  kNoAxis = 0x20,
  kAxisRight = 0x40,
  kWheelPage = 0x80,
  kWheelNext = 0x100,
  kNoEnterCycle = 0x200,
  kNoTickAverage = 0x400,
};

// The data items in code order with their names.
struct DetailName {
  // The code, not the name or the line number, is what DetailItem stores, so renaming an item
  // leaves saved lists valid.
  int code;
  const char *name;
};
// Codes run from 1 to 21 and 27 to 31. FillDetailItems indexes a 32-element array with them, so a
// code above 31 needs that array enlarged.
constexpr DetailName kDetailNames[] = {
    {1, "最新"},  {2, "均价"},  {3, "涨跌"},  {4, "昨收"},  {5, "幅度"},  {6, "开盘"},  {7, "总手"},
    {8, "最高"},  {9, "现手"},  {10, "最低"}, {11, "持仓"}, {12, "仓差"}, {13, "外盘"}, {14, "内盘"},
    {15, "委比"}, {16, "委差"}, {17, "买一"}, {18, "买二"}, {19, "买三"}, {20, "买四"}, {21, "买五"},
    {27, "卖一"}, {28, "卖二"}, {29, "卖三"}, {30, "卖四"}, {31, "卖五"},
};

// The default-period entries and their DefCycle codes.
constexpr const char *kPeriodNames[] = {"日线",   "周线",   "月线",    "季线",    "1分钟",  "3分钟",
                                        "5分钟",  "15分钟", "30分钟",  "60分钟",  "120分钟", "240分钟"};
// Runs parallel to kPeriodNames: entry i of the combo box has code i here. Both tables must keep
// the same order and length, and the bound 12 in PeriodEntryOf and DefCycleOf must follow them.
constexpr int kPeriodCodes[] = {8, 9, 10, 11, 1, 2, 4, 5, 6, 7, 13, 14};

// Decides whether items 11 and 12 are called 金额 and 量比 (market kinds 1 and 6) or 持仓 and 仓差. Market
// number 255 is answered before the lookup, and a market that is not found counts as not an amount
// market.
bool IsAmountMarket(const STKPTR &stk) {
  if (stk.market == 255) return false;
  TMarketData *market = TDataIO::Market(stk.market);
  return market && (market->Kind() == 1 || market->Kind() == 6);
}

std::string DefUiPath() {
  char path[MAX_PATH];
  UserFilePath(path, sizeof path, "defui.ini");
  return path;
}

// The fallback serves only a missing key; a stored value that is not a number reads as 0.
int ReadUi(const char *key, int fallback) { return static_cast<int>(GetPrivateProfileInt("UI", key, fallback, DefUiPath().c_str())); }

void WriteUi(const char *key, const std::string &value) { WritePrivateProfileString("UI", key, value.c_str(), DefUiPath().c_str()); }

// Posted rather than sent, so the dialog goes on without waiting for the frame to restyle. Without
// a main frame the setting stays stored and nobody is told.
void PostStyleChanged(LPARAM what) {
  if (MFrame) PostMessage(MFrame->FrameWindow(), WM_FRAME_STYLECHANGED, 0, what);
}

// Strips spaces and tabs only. Text made up of nothing else becomes empty, which the callers treat
// as no entry.
std::string Trim(const std::string &text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// A name of the indicator list: at most 15 characters (never half a GBK character), trimmed.
std::string IndicatorName(const std::string &item) {
  std::string cut;
  for (size_t i = 0; i < item.size() && cut.size() < static_cast<size_t>(kFormulaNameChars);) {
    // A byte from 0x81 up starts a two-byte character, unless it is the last byte of the item,
    // where it counts as one.
    const size_t n = static_cast<unsigned char>(item[i]) >= 0x81 && i + 1 < item.size() ? 2 : 1;
    // Stops before a character that would cross the limit: after 14 ASCII bytes a Chinese
    // character would make 16, so it is left out whole.
    if (cut.size() + n > static_cast<size_t>(kFormulaNameChars)) break;
    cut.append(item, i, n);
    i += n;
  }
  return Trim(cut);
}

// Keeps empty parts: "K,,MA" gives three strings and an empty text gives one empty string. The
// result therefore has at least one element, and CheckIndicators can see that the first name is
// missing.
std::vector<std::string> SplitList(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// As CheckIndicators reads it, 2 is a main-chart indicator, 1 an overlay on the main chart and 0 a
// sub-chart indicator.
int PaneKind(const CNrIndex *formula) { return static_cast<int>(formula->flags & kNrPaneKindMask); }

}  // namespace

TQuoteOptionDlg::TQuoteOptionDlg(TComponent *owner) : TForm(owner) {
  SetName("QuoteOptionDlg");
  SetCaption("参数设置");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetBounds(0, 0, 564, 421);

  XPListBox1 = new TXPListBox(this);
  XPListBox1->SetParent(this);
  XPListBox1->SetName("XPListBox1");
  XPListBox1->SetBounds(8, 8, 112, 344);
  XPListBox1->Items()->Add("走势图和 K 线图");
  XPListBox1->Items()->Add("报价窗口");
  XPListBox1->OnClick = Method(this, &TQuoteOptionDlg::XPListBox1Click);

  auto panel = [this](const char *name) {
    // The dialog owns the control and the parent only places it; this holds for the other helpers
    // too, so deleting the dialog releases them all.
    auto *p = new TPanel(this);
    p->SetParent(this);
    p->SetName(name);
    p->SetCaption("");
    p->SetBevelOuter(bvNone);
    // Both pages take the same rectangle, so only one may be visible at a time; XPListBox1Click
    // keeps it so.
    p->SetBounds(128, 8, 424, 344);
    return p;
  };
  Panel1 = panel("Panel1");
  Panel2 = panel("Panel2");
  Panel2->SetVisible(false);

  XPCheckBox1 = Check(Panel1, "XPCheckBox1", "显示信息窗口", 4, 4, 150);
  XPCheckBox2 = Check(Panel1, "XPCheckBox2", "将信息窗口置于左侧", 200, 4, 180);
  XPCheckBox3 = Check(Panel1, "XPCheckBox3", "成交明细由下至上显示", 4, 24, 180);
  XPCheckBox4 = Check(Panel1, "XPCheckBox4", "按下回车键时在报价、走", 200, 24, 180);
  // Second half of the caption of XPCheckBox4, which is too long for one line; the two texts must
  // be changed together.
  Label1 = Text(Panel1, "Label1", "势、K线间循环", 218, 42);
  Label2 = Text(Panel1, "Label2", "依次显示被勾选的数据项:", 4, 60);
  XPCheckListBox1 = new TXPCheckListBox(this);
  XPCheckListBox1->SetParent(Panel1);
  XPCheckListBox1->SetName("XPCheckListBox1");
  XPCheckListBox1->SetBounds(4, 76, 340, 100);
  // Lets the 上移 and 下移 buttons move several selected lines at once. Selection and check marks are
  // separate: the first says what moves, the second what is displayed.
  XPCheckListBox1->SetMultiSelect(true);
  auto button = [this](TWinControl *parent, const char *name, const char *caption, int x, int y, int w) {
    auto *b = new TXPButton(this);
    b->SetParent(parent);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, 24);
    return b;
  };
  XPButton3 = button(Panel1, "XPButton3", "上移", 352, 76, 64);
  XPButton4 = button(Panel1, "XPButton4", "下移", 352, 106, 64);
  XPButton3->OnClick = Method(this, &TQuoteOptionDlg::XPButton3Click);
  XPButton4->OnClick = Method(this, &TQuoteOptionDlg::XPButton4Click);

  auto group = [this](const char *name, const char *caption, int y, int h) {
    auto *g = new TGroupBox(this);
    g->SetParent(Panel1);
    g->SetName(name);
    g->SetCaption(caption);
    g->SetBounds(4, y, 412, h);
    return g;
  };
  GroupBox1 = group("GroupBox1", "走势图", 182, 42);
  XPCheckBox5 = Check(GroupBox1, "XPCheckBox5", "分时图以昨收为中线", 10, 16, 180);
  XPCheckBox6 = Check(GroupBox1, "XPCheckBox6", "闪电图中显示均线", 210, 16, 180);
  GroupBox2 = group("GroupBox2", "K 线图", 228, 116);
  XPCheckBox7 = Check(GroupBox2, "XPCheckBox7", "分钟线只显示当日数据", 10, 16, 170);
  XPCheckBox8 = Check(GroupBox2, "XPCheckBox8", "不显示坐标", 190, 16, 100);
  XPCheckBox9 = Check(GroupBox2, "XPCheckBox9", "坐标置于右侧", 296, 16, 110);
  XPCheckBox10 = Check(GroupBox2, "XPCheckBox10", "空心 K 线", 10, 36, 170);
  XPCheckBox11 = Check(GroupBox2, "XPCheckBox11", "曲线平滑", 190, 36, 100);
  Label3 = Text(GroupBox2, "Label3", "主图指标:", 10, 62);
  Label4 = Text(GroupBox2, "Label4", "副图指标:", 210, 62);
  Label5 = Text(GroupBox2, "Label5", "默认周期:", 10, 90);
  Label6 = Text(GroupBox2, "Label6", "K 线宽窄:", 210, 90);
  auto edit = [this](const char *name, int x, int y) {
    auto *e = new TXPEdit(this);
    e->SetParent(GroupBox2);
    e->SetName(name);
    e->SetBounds(x, y, 126, 20);
    e->SetMaxLength(255);
    return e;
  };
  XPEdit1 = edit("XPEdit1", 76, 58);
  XPEdit2 = edit("XPEdit2", 276, 58);
  auto combo = [this](TWinControl *parent, const char *name, int x, int y, int w) {
    auto *c = new TXPComboBox(this);
    c->SetParent(parent);
    c->SetName(name);
    c->SetStyle(csDropDownList);
    c->SetBounds(x, y, w, 20);
    return c;
  };
  XPComboBox1 = combo(GroupBox2, "XPComboBox1", 76, 86, 126);
  // Filled in table order, because the item index is translated through kPeriodCodes.
  for (const char *p : kPeriodNames) XPComboBox1->Items()->Add(p);
  XPComboBox2 = combo(GroupBox2, "XPComboBox2", 276, 86, 126);
  // Entry i sits at index i - 1, and ZoomLevel stores the index: the widest entry, 29, is saved as
  // 28.
  for (int i = 1; i <= 29; ++i) {
    char text[16];
    if (i == 1) std::snprintf(text, sizeof text, " 1(最窄)");
    else if (i == 17) std::snprintf(text, sizeof text, "17(默认)");
    else if (i == 29) std::snprintf(text, sizeof text, "29(最宽)");
    else std::snprintf(text, sizeof text, "%2d", i);
    XPComboBox2->Items()->Add(text);
  }

  Label7 = Text(Panel2, "Label7", "滚动鼠标滚轮时:", 4, 8);
  XPComboBox3 = combo(Panel2, "XPComboBox3", 4, 28, 160);
  for (const char *w : {"滚动一行", "滚动一页", "滚动至下一品种"}) XPComboBox3->Items()->Add(w);

  XPCheckBox12 = Check(this, "XPCheckBox12", "将以上设置保存为默认参数", 8, 362, 200);
  XPButton5 = button(this, "XPButton5", "恢复为初始值", 212, 358, 96);
  XPButton6 = button(this, "XPButton6", "颜色和字体", 312, 358, 80);
  XPButton1 = button(this, "XPButton1", "确定", 400, 358, 70);
  XPButton2 = button(this, "XPButton2", "取消", 476, 358, 70);
  XPButton1->SetDefault(true);
  XPButton2->SetCancel(true);
  // Cancel needs no handler, since the modal result alone ends the dialog. OK gets its result in
  // XPButton1Click, so that a failed check can keep the dialog open.
  XPButton2->SetModalResult(mrCancel);
  XPButton1->OnClick = Method(this, &TQuoteOptionDlg::XPButton1Click);
  XPButton5->OnClick = Method(this, &TQuoteOptionDlg::XPButton5Click);
  XPButton6->OnClick = Method(this, &TQuoteOptionDlg::XPButton6Click);

  // The item list is still empty here, so this only stores the instrument for a later
  // FillDetailItems.
  SetInstrument(STKPTR());
}

TXPCheckBox *TQuoteOptionDlg::Check(TWinControl *parent, const char *name, const char *caption, int x, int y, int w) {
  auto *c = new TXPCheckBox(this);
  c->SetParent(parent);
  c->SetName(name);
  c->SetCaption(caption);
  c->SetBounds(x, y, w, 18);
  return c;
}

TLabel *TQuoteOptionDlg::Text(TWinControl *parent, const char *name, const char *caption, int x, int y) {
  auto *l = new TLabel(this);
  l->SetParent(parent);
  l->SetName(name);
  l->SetCaption(caption);
  l->SetLeft(x);
  l->SetTop(y);
  return l;
}

// ---- Instrument and data items ----

void TQuoteOptionDlg::SetInstrument(const STKPTR &stk) {
  // Remembered for AddDetailItem, which names items added later; the loop below renames those
  // already listed. Codes, order and check marks are not what this changes, so a saved list does
  // not depend on the instrument.
  stk_ = stk;
  const bool amount = IsAmountMarket(stk);
  TStrings *items = XPCheckListBox1->Items();
  for (int i = 0; i < items->Count(); ++i) {
    const int code = DetailCode(i);
    if (code == 11) items->SetStrings(i, amount ? "金额" : "持仓");
    if (code == 12) items->SetStrings(i, amount ? "量比" : "仓差");
  }
}

int TQuoteOptionDlg::DetailCode(int line) {
  // The object slot of a line holds the item code itself, cast to a pointer. It must never be
  // dereferenced or deleted as an object.
  return static_cast<int>(reinterpret_cast<intptr_t>(XPCheckListBox1->Items()->Objects(line)));
}

void TQuoteOptionDlg::AddDetailItem(int code, bool checked) {
  const bool amount = IsAmountMarket(stk_);
  const char *name = nullptr;
  for (const DetailName &d : kDetailNames) {
    if (d.code == code) name = d.name;
  }
  // A code without a table entry adds no line.
  if (!name) return;
  if (code == 11 && amount) name = "金额";
  if (code == 12 && amount) name = "量比";
  const int line = XPCheckListBox1->Items()->AddObject(name, reinterpret_cast<TObject *>(static_cast<intptr_t>(code)));
  XPCheckListBox1->SetChecked(line, checked);
}

// Puts the listed items first, checked and in their given order, then the remaining ones unchecked
// in table order. For "5,99,5,1" the list starts with 5 and 1 checked: 99 is unknown and the
// second 5 is a repeat. A null or empty text leaves every item unchecked.
void TQuoteOptionDlg::FillDetailItems(const char *detailItem) {
  int codes[kDetailItemSlots] = {};
  int n = 0;
  const std::string value = detailItem ? detailItem : "";
  for (const std::string &part : SplitList(value)) {
    if (n >= kDetailParseLimit) break;
    if (Trim(part).empty()) continue;
    // A part that is not a number becomes 0, and 0 ends the list in the loop below: of "1,x,2"
    // only item 1 is checked.
    codes[n++] = std::atoi(part.c_str());
  }
  XPCheckListBox1->Items()->Clear();
  bool reached[32] = {};
  for (int i = 0; i < kDetailItemSlots && codes[i] != 0; ++i) {
    const int code = codes[i];
    bool known = false;
    for (const DetailName &d : kDetailNames) known = known || d.code == code;
    // The test for a known code comes first, so that reached is indexed only with codes from the
    // table, never with a negative or large number from the file.
    if (!known || reached[code]) continue;
    reached[code] = true;
    AddDetailItem(code, true);
  }
  for (const DetailName &d : kDetailNames) {
    if (!reached[d.code]) AddDetailItem(d.code, false);
  }
}

// The reverse of FillDetailItems: the line order the user arranged becomes the stored order, and
// unchecked items lose their position. With nothing checked the text is empty.
std::string TQuoteOptionDlg::DetailItemText() {
  std::string out;
  int written = 0;
  for (int i = 0; i < XPCheckListBox1->Items()->Count() && written < kDetailItemSlots; ++i) {
    if (!XPCheckListBox1->Checked(i)) continue;
    if (!out.empty()) out += ",";
    out += std::to_string(DetailCode(i));
    ++written;
  }
  return out;
}

// Turns a stored code into a combo index: code 5 is found at index 7, "15分钟". A code not in the
// table gives 0, the daily line.
int TQuoteOptionDlg::PeriodEntryOf(int defCycle) {
  for (int i = 0; i < 12; ++i) {
    if (kPeriodCodes[i] == defCycle) return i;
  }
  return 0;
}

// The reverse of PeriodEntryOf. An index outside 0 to 11, such as -1 for no selection, gives code
// 8, the daily line.
int TQuoteOptionDlg::DefCycleOf(int entry) { return entry >= 0 && entry < 12 ? kPeriodCodes[entry] : kPeriodCodes[0]; }

// ---- Handlers ----

void TQuoteOptionDlg::XPListBox1Click(TObject *) {
  // Anything but index 1 shows the chart page, including no selection at all.
  const bool charts = XPListBox1->ItemIndex() != 1;
  Panel1->SetVisible(charts);
  Panel2->SetVisible(!charts);
}

void TQuoteOptionDlg::XPButton3Click(TObject *) { MoveSelectedLines(XPCheckListBox1, true); }

void TQuoteOptionDlg::XPButton4Click(TObject *) { MoveSelectedLines(XPCheckListBox1, false); }

void TQuoteOptionDlg::XPButton5Click(TObject *) {
  // Changes the controls only; nothing reaches the stores until OK, so Cancel still drops the
  // restored values.
  FillDetailItems(kDefaultDetailItems);
  XPCheckBox1->SetChecked(true);
  XPCheckBox2->SetChecked(false);
  XPCheckBox3->SetChecked(false);
  XPCheckBox4->SetChecked(true);
  XPCheckBox5->SetChecked(true);
  XPCheckBox7->SetChecked(false);
  XPCheckBox8->SetChecked(false);
  XPCheckBox9->SetChecked(false);
  XPCheckBox10->SetChecked(true);
  XPCheckBox11->SetChecked(true);
  XPComboBox1->SetItemIndex(0);
  XPComboBox2->SetItemIndex(kDefaultZoomLevel);
  XPComboBox3->SetItemIndex(0);
  // These texts match the fallbacks ShowDefaultViewOptions uses when the keys are missing.
  XPEdit1->SetText("K,MA");
  XPEdit2->SetText("VOL,MACD");
}

void TQuoteOptionDlg::XPButton6Click(TObject *) {
  if (!MFrame || !StartStyleTool(MFrame->FrameWindow()))
    MessageBox(Handle(), "启动配置程序失败。  ", "错误", MB_OK | MB_ICONERROR);
}

bool TQuoteOptionDlg::Shown(TControl *control) {
  // Visible on the dialog: the control and every parent up to the form.
  for (TControl *c = control; c && c != this; c = c->Parent()) {
    // A control's own flag is not enough: a box on Panel1 keeps its flag when the whole panel is
    // hidden. The form itself is not tested, as the loop ends on reaching it.
    if (!c->Visible()) return false;
  }
  return true;
}

void TQuoteOptionDlg::Fail(const std::string &text) { MessageBox(Handle(), text.c_str(), "错误", MB_OK | MB_ICONERROR); }

// Checks each visible indicator field and stores its text when all its names pass. In "K,MA" the
// first name, K, must be of kind 2 and each later one, MA, of kind 1; sub-chart names must be of
// kind 0. False means a message has been shown and the caller must leave the dialog open.
bool TQuoteOptionDlg::CheckIndicators() {
  char text[512];
  if (Shown(XPEdit1)) {
    const std::vector<std::string> names = SplitList(XPEdit1->Text());
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = IndicatorName(names[i]);
      // Only the first position is mandatory, as it names the main indicator. Empty parts after it
      // are skipped, so a trailing comma does no harm.
      if (i == 0 && name.empty()) {
        Fail("主图指标不能为空。  ");
        return false;
      }
      if (name.empty()) continue;
      const CNrIndex *formula = FormulaStore.FindFormula(name.c_str());
      if (!formula) {
        std::snprintf(text, sizeof text, i == 0 ? "主图指标 %s 不存在。  " : "主图叠加指标 %s 不存在。  ", name.c_str());
        Fail(text);
        return false;
      }
      if (PaneKind(formula) != (i == 0 ? 2 : 1)) {
        std::snprintf(text, sizeof text, i == 0 ? "%s 不是主图指标。  " : "%s 不是主图叠加指标。  ", name.c_str());
        Fail(text);
        return false;
      }
    }
    WriteUi("MainGraph", XPEdit1->Text());
  }
  if (Shown(XPEdit2)) {
    for (const std::string &item : SplitList(XPEdit2->Text())) {
      const std::string name = IndicatorName(item);
      // No entry is required here, so an empty field is accepted and stored as an empty list.
      if (name.empty()) continue;
      const CNrIndex *formula = FormulaStore.FindFormula(name.c_str());
      if (!formula) {
        std::snprintf(text, sizeof text, "副图指标 %s 不存在。  ", name.c_str());
        Fail(text);
        return false;
      }
      if (PaneKind(formula) != 0) {
        std::snprintf(text, sizeof text, "%s 不是副图指标。  ", name.c_str());
        Fail(text);
        return false;
      }
    }
    WriteUi("SubGraph", XPEdit2->Text());
  }
  return true;
}

void TQuoteOptionDlg::XPButton1Click(TObject *) {
  // False while the quote-window page is up or stands alone. The chart settings are then left
  // unwritten, and the indicator fields are not checked.
  const bool chartGroup = Shown(GroupBox2);
  if (chartGroup) {
    // 1, 2: the indicators.
    if (!CheckIndicators()) return;
    // 3: the default period.
    if (Shown(XPComboBox1)) WriteUi("DefCycle", std::to_string(DefCycleOf(XPComboBox1->ItemIndex())));
    // 4: the K-line width and looks, each followed by the restyle message.
    if (Shown(XPComboBox2)) {
      // No selection is stored as the default width, so -1 never reaches the setting.
      const int zoom = XPComboBox2->ItemIndex() < 0 ? kDefaultZoomLevel : XPComboBox2->ItemIndex();
      WriteUserString("Parameter", "ZoomLevel", std::to_string(zoom).c_str());
      PostStyleChanged(3);
    }
    if (Shown(XPCheckBox10)) {
      WriteUserString("Parameter", "KLineMode", XPCheckBox10->Checked() ? "1" : "0");
      PostStyleChanged(2);
    }
    if (Shown(XPCheckBox11)) {
      WriteUserString("Parameter", "AntiAlias", XPCheckBox11->Checked() ? "1" : "0");
      PostStyleChanged(4);
    }
  }
  // The page list is visible only in the dialog for the defaults of new views; ShowOnlyPage hides
  // it for a single board. There OK saves without asking, which is why XPCheckBox12 can be hidden.
  const bool defaults = Shown(XPListBox1);
  // 5: the view properties as defaults. They are the chart page's controls: from a page
  // that does not show them (the quote board's) nothing of them is written, so the defaults
  // are never overwritten with controls the caller did not fill.
  if ((defaults || XPCheckBox12->Checked()) && Shown(Panel1)) {
    // Starts from the stored value, so bits that this step does not set, such as the two wheel
    // bits, survive the rewrite.
    int property = ReadUi("Property", 0);
    auto setBit = [&property](int bit, bool on) { property = on ? (property | bit) : (property & ~bit); };
    if (chartGroup) {
      WriteUi("TodayMinOnly", XPCheckBox7->Checked() ? "1" : "0");
      setBit(kNoAxis, XPCheckBox8->Checked());
      setBit(kAxisRight, XPCheckBox9->Checked());
    }
    if (Shown(GroupBox1)) {
      // Negated, because the stored bit means the feature is off.
      setBit(kNoYesterdayMiddle, !XPCheckBox5->Checked());
      setBit(kNoTickAverage, !XPCheckBox6->Checked());
    }
    setBit(kDetailBottomUp, XPCheckBox3->Checked());
    setBit(kNoEnterCycle, !XPCheckBox4->Checked());
    setBit(kInfoLeft, XPCheckBox2->Checked());
    WriteUi("Property", std::to_string(property));
    WriteUi("InfoVisible", XPCheckBox1->Checked() ? "1" : "0");
    WriteUi("DetailItem", DetailItemText());
  }
  // 6: the wheel.
  if (defaults || Panel2->Visible()) {
    // Read again after step 5 has written, so its bits are kept. Both wheel bits are cleared
    // first, as the three choices exclude each other: a stored 129 (0x81) with the third choice
    // becomes 1, then 257 (0x101). The first choice leaves both clear.
    int property = ReadUi("Property", 0) & ~(kWheelPage | kWheelNext);
    if (XPComboBox3->ItemIndex() == 1) property |= kWheelPage;
    if (XPComboBox3->ItemIndex() == 2) property |= kWheelNext;
    WriteUi("Property", std::to_string(property));
  }
  // 7.
  if (defaults) {
    MessageBox(Handle(), "修改仅对新创建的窗口有效。要修改已有窗口的属性，请在相应窗口中点击鼠标右键并选择“属性”。  ", "提示",
               MB_OK | MB_ICONINFORMATION);
  }
  // Reached only when every check has passed; setting the result closes the dialog, and
  // ShowQuoteBoardOptions takes mrOk as its cue to read the choice.
  SetModalResult(mrOk);
}

// ---- The options of one quote board ----

void TQuoteOptionDlg::ShowOnlyPage(TPanel *page) {
  // More than layout: with the list hidden, XPButton1Click no longer treats the dialog as the one
  // for defaults.
  XPListBox1->SetVisible(false);
  (page == Panel1 ? Panel2 : Panel1)->SetVisible(false);
  page->SetVisible(true);
  page->SetLeft(XPListBox1->Left());
  // "将以上设置保存为默认参数", "恢复为初始值" and "颜色和字体" stay, on their row under the
  // page; 确定 and 取消 go to a row of their own below it, 286 and 365 pixels right of the
  // page's left edge.
  const int row = XPButton1->Top();
  // Used both to lower the two buttons and to raise the client height, so the new row gets exactly
  // the room it needs.
  constexpr int kRowStep = 30;
  XPCheckBox12->SetLeft(page->Left());
  XPButton5->SetLeft(XPCheckBox12->Left() + XPCheckBox12->Width() + 4);
  XPButton6->SetLeft(XPButton5->Left() + XPButton5->Width() + 4);
  XPButton1->SetBounds(page->Left() + 286, row + kRowStep, XPButton1->Width(), XPButton1->Height());
  XPButton2->SetBounds(page->Left() + 365, row + kRowStep, XPButton2->Width(), XPButton2->Height());
  SetClientHeight(ClientHeight() + kRowStep);
  const int right = page->Left() + page->Width() + 10;
  int widest = XPButton2->Left() + XPButton2->Width() + 8;
  widest = std::max(widest, XPButton6->Left() + XPButton6->Width() + 8);
  // With the constructor's sizes the page needs 8 + 424 + 10 = 442 pixels, the Cancel button 373 +
  // 70 + 8 = 451 and the 颜色和字体 button 400, so the client width becomes 451.
  SetClientWidth(std::max(right, widest));
}

// Returns the chosen wheel action, 0 a line, 1 a page or 2 the next instrument, or -1 when the
// dialog was not confirmed, which the caller must tell apart from 0. A wheel value outside 0 to 2
// is shown as 0.
int ShowQuoteBoardOptions(TCustomForm *owner, const STKPTR &stk, int wheel) {
  auto *dialog = new TQuoteOptionDlg(owner);
  dialog->SetInstrument(stk);
  dialog->XPListBox1->SetItemIndex(1);
  // Called directly, so that the page switch does not depend on whether setting the index raises
  // OnClick.
  dialog->XPListBox1Click(dialog->XPListBox1);
  dialog->ShowOnlyPage(dialog->Panel2);
  dialog->XPComboBox3->SetItemIndex(wheel >= 0 && wheel <= 2 ? wheel : 0);
  int result = -1;
  // The controls still exist after the modal loop; the choice must be read before the dialog is
  // deleted.
  if (dialog->ShowModal() == mrOk) result = dialog->XPComboBox3->ItemIndex() < 0 ? 0 : dialog->XPComboBox3->ItemIndex();
  delete dialog;
  return result;
}

// ---- The defaults of new views ----

void ShowDefaultViewOptions(TCustomForm *owner) {
  auto *dialog = new TQuoteOptionDlg(owner);
  dialog->SetCaption("修改默认属性（仅对新建窗口有效）");
  // Must come before FillDetailItems below, which names items 11 and 12 by the stored instrument.
  dialog->SetInstrument(STKPTR());
  dialog->XPListBox1->SetItemIndex(0);
  dialog->XPListBox1Click(dialog->XPListBox1);
  dialog->XPCheckBox12->SetVisible(false);

  dialog->XPCheckBox10->SetChecked(ReadUserInt("Parameter", "KLineMode", kDefaultKLineMode) != 0);
  dialog->XPCheckBox11->SetChecked(ReadUserInt("Parameter", "AntiAlias", 1) != 0);
  const int zoom = ReadUserInt("Parameter", "ZoomLevel", kDefaultZoomLevel);
  // The list has 29 entries, so 0 to 28 are valid; another stored value shows the default instead
  // of an empty box.
  dialog->XPComboBox2->SetItemIndex(zoom >= 0 && zoom < 29 ? zoom : kDefaultZoomLevel);
  dialog->XPCheckBox1->SetChecked(ReadUi("InfoVisible", 1) != 0);
  const int property = ReadUi("Property", 0);
  dialog->XPCheckBox3->SetChecked(property & kDetailBottomUp);
  dialog->XPCheckBox2->SetChecked(property & kInfoLeft);
  dialog->XPCheckBox5->SetChecked(!(property & kNoYesterdayMiddle));
  dialog->XPCheckBox8->SetChecked(property & kNoAxis);
  dialog->XPCheckBox9->SetChecked(property & kAxisRight);
  // Should both wheel bits be set in the file, the next-instrument choice wins.
  dialog->XPComboBox3->SetItemIndex((property & kWheelNext) ? 2 : (property & kWheelPage) ? 1 : 0);
  dialog->XPCheckBox4->SetChecked(!(property & kNoEnterCycle));
  dialog->XPCheckBox6->SetChecked(!(property & kNoTickAverage));
  dialog->XPCheckBox7->SetChecked(ReadUi("TodayMinOnly", 0) != 0);
  // The cast keeps the low byte only, so a stored 264 is looked up as 8; codes missing from the
  // table show the daily line.
  dialog->XPComboBox1->SetItemIndex(TQuoteOptionDlg::PeriodEntryOf(static_cast<BYTE>(ReadUi("DefCycle", 8))));
  char text[256];
  // The buffer takes 255 characters and the terminator, matching the maximum length set on the
  // edit fields.
  GetPrivateProfileString("UI", "MainGraph", "K,MA", text, sizeof text, DefUiPath().c_str());
  dialog->XPEdit1->SetText(text);
  GetPrivateProfileString("UI", "SubGraph", "VOL,MACD", text, sizeof text, DefUiPath().c_str());
  dialog->XPEdit2->SetText(text);
  char detail[512];
  GetPrivateProfileString("UI", "DetailItem", TQuoteOptionDlg::kDefaultDetailItems, detail, sizeof detail,
                          DefUiPath().c_str());
  dialog->FillDetailItems(detail);
  // The result is not needed, since the OK handler has already written the settings and Cancel
  // writes nothing.
  dialog->ShowModal();
  delete dialog;
}

// Passes the tool what it needs to report back: the window, the message number and the current
// theme. The result tells only whether it was started; XPButton6Click shows the error when it was
// not.
bool StartStyleTool(HWND frameWindow) {
  // ".\uiconfig.exe HWND:%d MSG:%d THEME:%d": the tool posts the message to the window once
  // it has changed the theme's colours or fonts.
  char hwnd[32], message[32], theme[32];
  std::snprintf(hwnd, sizeof hwnd, "HWND:%d", static_cast<int>(platform::WindowHandleNumber(frameWindow)));
  std::snprintf(message, sizeof message, "MSG:%d", static_cast<int>(WM_FRAME_STYLECHANGED));
  std::snprintf(theme, sizeof theme, "THEME:%d", static_cast<int>(CurrentTheme));
  // Started on the outside channel, so that its message reaches the frame.
  DWORD process = 0;
  return platform::StartChannelProcess({".\\uiconfig.exe", hwnd, message, theme}, std::string(), &process);
}
