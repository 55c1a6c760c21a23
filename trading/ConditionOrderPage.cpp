/*
 * Builds the trader's page for price-triggered orders and carries out its commands. One tab holds
 * the entry form; the other two share a single list view, showing the waiting orders or those
 * already fired. Placing turns the form into a record, checks it, appends it to the engine's
 * shared order array and saves it; editing takes the opposite path, from array back to form.
 * Message boxes and menus let quotes and log-ins run meanwhile, so contracts, orders and presets
 * are looked up again once these close. Changes made to the order array here are followed by
 * Changed() and Save() on the condition engine.
 */
#include "trading/ConditionOrderPage.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/UpDownNumbers.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "formulaui/TInputTextDlg.h"
#include "platform/Gbk.h"
#include "platform/Menu.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace {

constexpr const char *kTextAlreadyMet =
    "当前价格已满足触发条件，条件单可能立即触发下单。  \r\n如需修改条件价格，请点击“取消”。  ";
// Row colours of the three owner-drawn lists: red for buying and green for selling, black, magenta
// and blue for open, close and close today, black and blue for speculation and hedge.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMagenta = RGB(210, 0, 210);
constexpr COLORREF kBlue = RGB(0, 0, 255);

double Number(TControl *edit) { return std::atof(edit->Text().c_str()); }

// Rounds to the given number of decimals, so 3500.25 with one decimal fits the field as a
// single-decimal price.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Not a whole number of ticks (the test of placing step 6).
bool OffTick(double price, double tick) {
  // Without a positive tick there is nothing to measure against, and the division below would have
  // no meaning, so the price passes.
  if (!(tick > 0)) return false;
  // The 1e-7 keeps a quotient that falls a hair short of a whole number from dropping a full tick:
  // 0.3 / 0.1 is slightly below 3 in binary, yet must floor to 3. With a tick of 0.2, 10.3 gives n
  // = 51, so 10.2 is subtracted and the remaining 0.1 marks it as off the grid.
  const double n = std::floor(price / tick + 1e-7);
  return std::fabs(price - n * tick) > 0.0001;
}

// A format with the instrument's decimals, filled with the tick.
std::string TickMessage(const char *form, int decimals, double tick) {
  // Two passes: the first writes the decimals into the form, the second prints the tick. "%%.%if"
  // with 1 decimal becomes "%.1f", and a tick of 0.2 then reads "0.2". A form therefore needs its
  // final percent sign doubled.
  char format[512], text[512];
  std::snprintf(format, sizeof format, form, decimals);
  std::snprintf(text, sizeof text, format, tick);
  return text;
}

// Any code other than '0' and '1' reads as close today; FormRecord writes '3' for it.
const char *OffsetName(char offset) { return offset == '0' ? "开仓" : (offset == '1' ? "平仓" : "平今"); }

}  // namespace

// The new control gets the parent's owner, or the parent itself when that has none, and is
// attached to the parent before its bounds are set, as these are relative to the parent.
template <class T>
T *TConditionOrderPage::Put(TWinControl *parent, const char *name, int left, int top, int width, int height) {
  auto *c = new T(parent->Owner() ? parent->Owner() : parent);
  c->SetParent(parent);
  c->SetName(name);
  c->SetBounds(left, top, width, height);
  return c;
}

// Starts as a plain pick-only list with the first item chosen, so ItemIndex() has a meaning before
// the trader touches it. The order of the items matters: FormRecord and FillForm translate by
// index.
TXPComboBox *TConditionOrderPage::List(const char *name, std::initializer_list<const char *> items, int left, int top,
                                       int width) {
  auto *c = Put<TXPComboBox>(Panel18, name, left, top, width, 20);
  c->SetStyle(csDropDownList);
  for (const char *item : items) c->Items()->Add(item);
  c->SetItemIndex(0);
  return c;
}

// The range given here is more than the limit of the arrows: NumbersAccepted refuses a typed
// number outside it, and ClampTo forces a value into it. It is set before the position so that the
// position falls within the new limits.
TXPUpDown *TConditionOrderPage::Steps(const char *name, TWinControl *edit, int min, int max, int position) {
  auto *u = Put<TXPUpDown>(Panel18, name, edit->Left() + edit->Width(), edit->Top(), 15, edit->Height());
  u->SetMin(min);
  u->SetMax(max);
  u->SetPosition(position);
  TieUpDownToField(u, edit);
  return u;
}

TXPUpDown *TConditionOrderPage::PriceSteps(const char *name, TWinControl *edit) {
  // The position stays 0: each press asks for one tick up or down of the field's price.
  auto *u = Put<TXPUpDown>(Panel18, name, edit->Left() + edit->Width(), edit->Top(), 15, edit->Height());
  // A range of -1 to 1 around 0 leaves room for a press in both directions. The arrows are not
  // tied to the field as in Steps, because the step is the contract's tick and depends on the
  // contract typed.
  u->SetMin(-1);
  u->SetMax(1);
  u->SetPosition(0);
  return u;
}

// Creates the controls first, then attaches the handlers, and resets the form last, since
// ResetForm calls handlers that reach controls from all rows.
TConditionOrderPage::TConditionOrderPage(TComponent *owner, TWinControl *parent, TTradingEngine &engine)
    : engine_(engine) {
  (void)owner;
  XPTabControl4 = Put<TXPTabControl>(parent, "XPTabControl4", 0, 0, parent->ClientWidth(), parent->ClientHeight());
  // The order of the tabs is relied on elsewhere: 0 is the form, 1 the waiting orders, 2 the fired
  // ones.
  XPTabControl4->Tabs()->Add("价格触发");
  XPTabControl4->Tabs()->Add("条件单列表");
  XPTabControl4->Tabs()->Add("已触发的条件单");
  XPTabControl4->OnChange = [this](TObject *s) { XPTabControl4Change(s); };
  XPTabControl4->OnResize = [this](TObject *s) { XPTabControl4Resize(s); };

  Panel18 = Put<TPanel>(XPTabControl4, "Panel18", 4, 26, 600, 160);
  Panel18->SetBevelOuter(bvNone);
  Panel18->SetCaption("");
  // Row 1: contract, side, open/close, hedge, quantity.
  XPComboBox6 = Put<TXPComboBox>(Panel18, "XPComboBox6", 4, 6, 80, 20);
  XPComboBox6->SetDropDownCount(12);
  XPComboBox6->SetMaxLength(31);
  XPComboBox3 = List("XPComboBox3", {"买入", "卖出"}, 90, 6, 56);
  ComboBox3 = List("ComboBox3", {"开仓", "平仓", "平今"}, 152, 6, 56);
  XPComboBox5 = List("XPComboBox5", {"投机", "保值"}, 214, 6, 56);
  // List() makes these pick-only lists; the owner-drawn style replaces that so the OnDrawItem
  // handlers below can colour the rows.
  for (TXPComboBox *c : {XPComboBox3, ComboBox3, XPComboBox5}) c->SetStyle(csOwnerDrawFixed);
  Edit13 = Put<TXPEdit>(Panel18, "Edit13", 276, 6, 50, 20);
  UpDown7 = Steps("UpDown7", Edit13, 1, 32767, 1);
  // Row 2: the condition.
  ComboBox4 = List("ComboBox4", {"最新价", "买一价", "卖一价"}, 4, 34, 70);
  auto *l1 = Put<TLabel>(Panel18, "Label61", 80, 38, 30, 16);
  l1->SetCaption("连续");
  XPEdit15 = Put<TXPEdit>(Panel18, "XPEdit15", 110, 34, 30, 20);
  XPUpDown7 = Steps("XPUpDown7", XPEdit15, 1, 6, 2);
  auto *l2 = Put<TLabel>(Panel18, "Label62", 160, 38, 20, 16);
  l2->SetCaption("笔");
  XPComboBox4 = List("XPComboBox4", {" >=", " <="}, 180, 34, 50);
  XPPriceEdit1 = Put<TXPPriceEdit>(Panel18, "XPPriceEdit1", 236, 34, 80, 20);
  XPUpDown4 = PriceSteps("XPUpDown4", XPPriceEdit1);
  // Row 3: the order price.
  ComboBox6 = List("ComboBox6", {"买卖价", "指定价"}, 4, 62, 70);
  LabelAdjust = Put<TLabel>(Panel18, "Label63", 80, 66, 30, 16);
  LabelAdjust->SetCaption("调整");
  XPEdit13 = Put<TXPEdit>(Panel18, "XPEdit13", 110, 62, 40, 20);
  XPUpDown5 = Steps("XPUpDown5", XPEdit13, 0, 32767, 0);
  LabelTicks = Put<TLabel>(Panel18, "Label64", 170, 66, 30, 16);
  LabelTicks->SetCaption("价位");
  // Shares its place with the tick adjustment (both begin at 80, 62); ComboBox6Change shows one or
  // the other according to the price rule.
  XPPriceEdit4 = Put<TXPPriceEdit>(Panel18, "XPPriceEdit4", 80, 62, 80, 20);
  XPUpDown11 = PriceSteps("XPUpDown11", XPPriceEdit4);
  XPComboBox7 = List("XPComboBox7", {"永久", "当日"}, 236, 62, 60);
  // Row 4: the stops of an opening order.
  LabelStop = Put<TLabel>(Panel18, "Label65", 4, 94, 36, 16);
  LabelStop->SetCaption("止损:");
  XPPriceEdit3 = Put<TXPPriceEdit>(Panel18, "XPPriceEdit3", 40, 90, 70, 20);
  XPUpDown8 = PriceSteps("XPUpDown8", XPPriceEdit3);
  LabelTrailing = Put<TLabel>(Panel18, "Label66", 132, 94, 36, 16);
  LabelTrailing->SetCaption("浮动:");
  XPPriceEdit5 = Put<TXPPriceEdit>(Panel18, "XPPriceEdit5", 168, 90, 60, 20);
  XPUpDown9 = PriceSteps("XPUpDown9", XPPriceEdit5);
  LabelProfit = Put<TLabel>(Panel18, "Label67", 250, 94, 36, 16);
  LabelProfit->SetCaption("止盈:");
  XPPriceEdit6 = Put<TXPPriceEdit>(Panel18, "XPPriceEdit6", 286, 90, 70, 20);
  XPUpDown10 = PriceSteps("XPUpDown10", XPPriceEdit6);
  // Row 5: the time-out group and the buttons.
  XPCheckBox8 = Put<TXPCheckBox>(Panel18, "XPCheckBox8", 4, 120, 34, 20);
  XPCheckBox8->SetCaption("如");
  XPEdit14 = Put<TXPEdit>(Panel18, "XPEdit14", 40, 120, 40, 20);
  XPUpDown6 = Steps("XPUpDown6", XPEdit14, 1, 32767, 5);
  LabelSeconds = Put<TLabel>(Panel18, "Label68", 100, 124, 110, 16);
  LabelSeconds->SetCaption("秒内未成交则撤单");
  XPCheckBox3 = Put<TXPCheckBox>(Panel18, "XPCheckBox3", 212, 120, 90, 20);
  XPCheckBox3->SetCaption("并重新委托");
  XPButton49 = Put<TXPButton>(Panel18, "XPButton49", 380, 90, 70, 24);
  XPButton49->SetCaption("预设");
  XPButton28 = Put<TXPButton>(Panel18, "XPButton28", 380, 118, 70, 24);
  XPButton28->SetCaption("下条件单");

  // The lists.
  Button6 = Put<TXPButton>(XPTabControl4, "Button6", 4, 28, 66, 22);
  Button6->SetCaption("修改");
  Button5 = Put<TXPButton>(XPTabControl4, "Button5", 75, 28, 66, 22);
  Button5->SetCaption("删除");
  XPButton29 = Put<TXPButton>(XPTabControl4, "XPButton29", 146, 28, 76, 22);
  XPButton29->SetCaption("立即下单");
  XPListView4 = Put<TXPListView>(XPTabControl4, "XPListView4", 5, 54, 500, 100);
  XPListView4->SetViewStyle(vsReport);
  XPListView4->SetMultiSelect(true);
  // The columns stand in the order in which RowTexts returns its texts. The first starts with
  // width 0 because a waiting order has no firing time; the tab handler widens it for the fired
  // list.
  const struct {
    const char *caption;
    int width;
  } columns[] = {{"触发时间", 0}, {"类型", 40}, {"条件", 170}, {"下单价格", 110}, {"下单手数", 110}, {"分批", 36}, {"有效", 42}};
  for (const auto &c : columns) {
    TListColumn *column = XPListView4->Columns()->Add();
    column->SetCaption(c.caption);
    column->SetWidth(c.width);
  }
  // The page opens on the form, so the controls of the two list tabs start hidden.
  for (TControl *c : std::initializer_list<TControl *>{Button6, Button5, XPButton29, XPListView4}) c->SetVisible(false);

  // Handlers.
  XPButton28->OnClick = [this](TObject *s) { XPButton28Click(s); };
  XPButton49->OnClick = [this](TObject *s) { XPButton49Click(s); };
  XPComboBox3->OnChange = [this](TObject *s) { XPComboBox3Change(s); };
  ComboBox3->OnChange = [this](TObject *s) { ComboBox3Change(s); };
  ComboBox6->OnChange = [this](TObject *s) { ComboBox6Change(s); };
  XPCheckBox8->OnClick = [this](TObject *s) { XPCheckBox8Click(s); };
  XPComboBox5->OnChange = [this](TObject *s) { XPComboBox5Change(s); };
  XPComboBox6->OnChange = [this](TObject *s) { XPComboBox6Change(s); };
  XPComboBox3->OnDrawItem = [this](TWinControl *c, int i, RECT r, TOwnerDrawState st) { XPComboBox3DrawItem(c, i, r, st); };
  ComboBox3->OnDrawItem = [this](TWinControl *c, int i, RECT r, TOwnerDrawState st) { ComboBox3DrawItem(c, i, r, st); };
  XPComboBox5->OnDrawItem = [this](TWinControl *c, int i, RECT r, TOwnerDrawState st) { XPComboBox5DrawItem(c, i, r, st); };
  // The five price arrows share one handler. Each closure keeps its own copy of u, as the loop
  // variable is gone by the time an arrow is pressed, and hands it over as the sender to pick the
  // field.
  for (TXPUpDown *u : {XPUpDown4, XPUpDown11, XPUpDown8, XPUpDown9, XPUpDown10}) {
    u->OnChangingEx = [this, u](TObject *, bool &allow, short, TUpDownDirection d) {
      allow = false;  // the position never moves
      XPUpDown4ChangingEx(u, d == updUp ? 1 : -1);
    };
  }
  Button6->OnClick = [this](TObject *s) { Button6Click(s); };
  Button5->OnClick = [this](TObject *s) { Button5Click(s); };
  XPButton29->OnClick = [this](TObject *s) { XPButton29Click(s); };
  // An order fired by a quote leaves the waiting list at once.
  engine_.Conditions().onFired = [this] {
    if (XPTabControl4->TabIndex() == 1) XPTabControl4Change(XPTabControl4);
  };
  ResetForm();
}

// The callback holds a pointer to this page and the engine may outlive it; left in place, the next
// firing would call into a destroyed object.
TConditionOrderPage::~TConditionOrderPage() { engine_.Conditions().onFired = nullptr; }

// Puts the form back to its defaults. For the numeric fields, text and arrow position are set
// together so that the next press starts from the number shown.
void TConditionOrderPage::ResetForm() {
  XPComboBox6->SetText("");
  XPComboBox3->SetItemIndex(0);
  ComboBox3->SetItemIndex(0);
  XPComboBox5->SetItemIndex(0);
  Edit13->SetText("1");
  UpDown7->SetPosition(1);
  ComboBox4->SetItemIndex(0);
  XPEdit15->SetText("2");
  XPUpDown7->SetPosition(2);
  XPComboBox4->SetItemIndex(0);
  XPPriceEdit1->SetText("");
  ComboBox6->SetItemIndex(0);
  XPEdit13->SetText("0");
  XPUpDown5->SetPosition(0);
  XPPriceEdit4->SetText("");
  for (TXPPriceEdit *e : {XPPriceEdit3, XPPriceEdit5, XPPriceEdit6}) e->SetText("");
  XPCheckBox8->SetChecked(true);
  XPEdit14->SetText("5");
  XPUpDown6->SetPosition(5);
  XPCheckBox3->SetChecked(true);
  // The investor's last choice, else the program-wide one (read with the session's
  // parameters).
  XPComboBox7->SetItemIndex(Params().COExpiredDefault == 1 ? 1 : 0);
  // The handlers are called directly so that the price names, the visible rows and the enabled
  // fields match the choices just set.
  XPComboBox3Change(XPComboBox3);
  ComboBox3Change(ComboBox3);
  ComboBox6Change(ComboBox6);
  XPCheckBox8Click(XPCheckBox8);
}

// ---- Form shaping ----

void TConditionOrderPage::XPComboBox3Change(TObject *) {
  // Replacing the first item can lose the selection, so the index is kept and put back afterwards.
  const int keep = ComboBox6->ItemIndex();
  ComboBox6->Items()->Delete(0);
  // Names the opposite side of the market, at which the order would be priced: the best bid for a
  // sale, the best ask for a purchase.
  ComboBox6->Items()->Insert(0, XPComboBox3->ItemIndex() == 1 ? "买一价" : "卖一价");
  ComboBox6->SetItemIndex(keep);
  XPComboBox6Change(XPComboBox6);
}

// Only an opening order carries stops, so their row is hidden for the two kinds of close.
// FormRecord follows the same rule and leaves the stops at 0 for them.
void TConditionOrderPage::ComboBox3Change(TObject *) {
  const bool open = ComboBox3->ItemIndex() == 0;
  for (TControl *c : std::initializer_list<TControl *>{LabelStop, XPPriceEdit3, XPUpDown8, LabelTrailing, XPPriceEdit5,
                                                       XPUpDown9, LabelProfit, XPPriceEdit6, XPUpDown10})
    c->SetVisible(open);
  XPComboBox6Change(XPComboBox6);
}

// Index 0 prices the order from the opposite side, with a tick adjustment and a time-out; index 1
// takes a fixed price. The fields are only hidden, so their contents return when the trader
// switches back.
void TConditionOrderPage::ComboBox6Change(TObject *) {
  const bool sides = ComboBox6->ItemIndex() == 0;
  for (TControl *c : std::initializer_list<TControl *>{LabelAdjust, XPEdit13, XPUpDown5, LabelTicks}) c->SetVisible(sides);
  XPPriceEdit4->SetVisible(!sides);
  XPUpDown11->SetVisible(!sides);
  for (TControl *c : std::initializer_list<TControl *>{XPCheckBox8, XPEdit14, XPUpDown6, LabelSeconds, XPCheckBox3})
    c->SetVisible(sides);
}

// The seconds and the re-entry choice mean something only while the time-out is ticked. A disabled
// seconds field is also passed over by NumbersAccepted.
void TConditionOrderPage::XPCheckBox8Click(TObject *) {
  const bool on = XPCheckBox8->Checked();
  XPEdit14->SetEnabled(on);
  XPUpDown6->SetEnabled(on);
  XPCheckBox3->SetEnabled(on);
}

void TConditionOrderPage::XPComboBox5Change(TObject *) { XPComboBox6Change(XPComboBox6); }

// Expands a typed short code into its contract. The whole text must equal the code, ignoring case,
// and the first match wins. The side, offset and hedge lists call this too, so a code typed
// earlier is expanded when one of them changes.
void TConditionOrderPage::XPComboBox6Change(TObject *) {
  std::string text = XPComboBox6->Text().substr(0, 31);
  const EArray<ShortContractName> &shortcuts = ShortCuts();
  for (int i = 0; i < shortcuts.GetSize(); ++i) {
    const ShortContractName &s = shortcuts.GetItems()[i];
    // The length is bounded by the field's size because a code that fills its field need not end
    // in a zero byte; the contract below is read in the same way.
    const std::string code(s.shortCode, strnlen(s.shortCode, sizeof s.shortCode));
    if (code.empty() || strcasecmp(code.c_str(), text.c_str()) != 0) continue;
    const std::string contract(s.contract, strnlen(s.contract, sizeof s.contract));
    XPComboBox6->SetText(contract);
    // The caret to the end of the new text (set directly rather than by a typed End key).
    const WORD end = static_cast<WORD>(contract.size());
    // Start and end are the same position, so nothing is selected and further typing goes after
    // the contract. The message needs a window, hence the test for a handle.
    if (XPComboBox6->HandleAllocated()) SendMessage(XPComboBox6->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(end, end));
    return;
  }
}

// ---- Drawing ----

void TConditionOrderPage::DrawRow(TWinControl *control, int index, RECT rect, TOwnerDrawState state, COLORREF colour) {
  auto *combo = dynamic_cast<TCustomComboBox *>(control);
  // Windows can ask for item -1 when a combo box has nothing to draw, and the string list must not
  // be read with that.
  if (!combo || index < 0 || index >= combo->Items()->Count()) return;
  TCanvas *canvas = combo->Canvas();
  const bool selected = (state & odSelected) != 0;
  canvas->Brush()->SetColor(selected ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT)) : combo->Color());
  canvas->FillRect(rect);
  // A selected row uses the system's highlight colours for both text and background; the row's own
  // colour shows only while it is not selected.
  canvas->Font()->SetColor(selected ? static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHTTEXT)) : static_cast<TColor>(colour));
  RECT r = rect;
  r.left += 2;
  // A clear brush keeps the text from painting its own background over the filled row. The solid
  // style is restored below for the next use of the canvas.
  canvas->Brush()->SetStyle(bsClear);
  canvas->DrawText(combo->Items()->Strings(index), r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  canvas->Brush()->SetStyle(bsSolid);
}

void TConditionOrderPage::XPComboBox3DrawItem(TWinControl *c, int i, RECT r, TOwnerDrawState s) {
  DrawRow(c, i, r, s, i == 0 ? kRed : kGreen);
}
void TConditionOrderPage::ComboBox3DrawItem(TWinControl *c, int i, RECT r, TOwnerDrawState s) {
  DrawRow(c, i, r, s, i == 0 ? kBlack : (i == 1 ? kMagenta : kBlue));
}
void TConditionOrderPage::XPComboBox5DrawItem(TWinControl *c, int i, RECT r, TOwnerDrawState s) {
  DrawRow(c, i, r, s, i == 0 ? kBlack : kBlue);
}

// ---- Price stepping ----

void TConditionOrderPage::XPUpDown4ChangingEx(TObject *Sender, int direction) {
  TXPPriceEdit *field = Sender == XPUpDown11 ? XPPriceEdit4
                        : Sender == XPUpDown8 ? XPPriceEdit3
                        : Sender == XPUpDown9 ? XPPriceEdit5
                        : Sender == XPUpDown10 ? XPPriceEdit6
                                               : XPPriceEdit1;
  const CContractInfo *info = FindTradableContract(XPComboBox6->Text().c_str());
  if (!info || !(info->priceTick > 0)) return;
  const double tick = info->priceTick;
  const bool trailing = field == XPPriceEdit5;
  double value = Number(field);
  // The trailing distance is left out of this: it is a distance and not a price, so an empty one
  // steps from 0 instead of from the last price.
  if (!(value > 0.0001) && !trailing) {
    // An empty price steps one tick from the last price (from 0 before the first quote).
    TMarketData *m = TDataIO::Market(info->stk.market);
    value = 0;
    // Quotes hold prices scaled by the instrument's divisor: a last of 35005 with divisor 10 is
    // 3500.5. The index is checked against the table's count before it is used.
    if (m && m->quotes && m->names && info->stk.index < m->count && m->names[info->stk.index].priceDivisor != 0)
      value = static_cast<double>(m->quotes[info->stk.index].last) / m->names[info->stk.index].priceDivisor;
  }
  if (direction < 0) {
    // Truncating to whole ticks also brings an off-grid price back: with a tick of 0.2, 10.3 goes
    // down to trunc(50.5) = 50 ticks, or 10.0, and up to 52 ticks, or 10.4. The 1e-6 makes up for
    // a quotient just short of a whole number.
    const double n = std::trunc((value - tick) / tick + 1e-6);
    // A price stops at one tick, since 0 would count as not given; a trailing distance may go down
    // to 0, which means no trailing stop.
    value = std::max(n * tick, trailing ? 0.0 : tick);
  } else {
    value = std::trunc((value + tick) / tick + 1e-6) * tick;
  }
  if (field->CanFocus()) field->SetFocus();
  // The small addition is far below a tick and also removes the sign of a negative zero, which a
  // downward press on an empty trailing field produces, so the field does not show a minus.
  field->SetText(Fixed(value + 0.00001, InstrumentDecimals(info->stk)));
}

// ---- Placing ----

bool TConditionOrderPage::Reject(const char *text, UINT icon, TWinControl *focus) {
  MessageBox(engine_.OwnerWindow(), text, "提示", icon | MB_TOPMOST);
  if (focusClick) focusClick();
  // A field at fault takes the keys with its text selected.
  if (auto *edit = dynamic_cast<TCustomEdit *>(focus))
    updownnumbers::FocusAndSelect(edit);
  else if (focus && focus->CanFocus())
    focus->SetFocus();
  return false;
}

// Text that is no number counts as 0 and is then raised to the minimum if needed: an empty
// quantity becomes 1. The number used is written back to both field and arrows, so the trader sees
// what went into the record.
int TConditionOrderPage::ClampTo(TXPEdit *edit, TXPUpDown *upDown) {
  const long v = std::strtol(edit->Text().c_str(), nullptr, 10);
  const int clamped = static_cast<int>(std::clamp<long>(v, upDown->Min(), upDown->Max()));
  upDown->SetPosition(clamped);
  edit->SetText(std::to_string(clamped));
  return clamped;
}

bool TConditionOrderPage::NumbersAccepted() {
  // Each number the trader can see and change must lie within its up-down's range: one
  // outside it is refused, never clamped into an order the trader did not mean.
  const struct {
    TXPEdit *field;
    TXPUpDown *upDown;
    const char *name;
  } fields[] = {{Edit13, UpDown7, "数量"},
                {XPEdit15, XPUpDown7, "连续笔数"},
                {XPEdit13, XPUpDown5, "调整价位"},
                {XPEdit14, XPUpDown6, "撤单秒数"}};
  for (const auto &f : fields) {
    // Hidden or disabled fields are passed over, as the trader could not correct them. FormRecord
    // brings such a field into its range through ClampTo if it reads it.
    if (!f.field->Visible() || !f.field->Enabled()) continue;
    int value = 0;
    // The first number refused ends the check, so the trader is told of one field at a time.
    if (!updownnumbers::ReadUpDownNumber(engine_.OwnerWindow(), f.field, f.upDown, f.name, &value, [this] {
          if (focusClick) focusClick();
        }))
      return false;
  }
  return true;
}

// Places the order on the form. All checks come before the array is touched, so a refusal or a
// cancel leaves both the waiting orders and the form's entries in place for correction.
void TConditionOrderPage::XPButton28Click(TObject *) {
  // 1, 2: a tradable contract.
  const std::string text = XPComboBox6->Text();
  if (text.empty()) return (void)Reject("请选择合约。  ", MB_ICONINFORMATION, XPComboBox6);
  const CContractInfo *info = FindTradableContract(text.c_str());
  if (!info) return (void)Reject("请选择合约。  ", MB_ICONINFORMATION, XPComboBox6);
  // 3: the record, from numbers within their ranges. The contract is kept by its code: the
  // boxes below let a new trading day's re-login rebuild the contract table, so the entry
  // is found again after them.
  if (!NumbersAccepted()) return;
  ConditionOrder_Save_14 o = FormRecord(info);
  const std::string contract = ConditionContract(o);
  // Tick and decimals are copied here because the checks below use them between boxes, when the
  // table entry may already have been replaced.
  const double tick = info->priceTick;
  const int decimals = InstrumentDecimals(info->stk);
  // 4, 5, 6: the prices.
  if (!(o.triggerPrice > 0.0001)) return (void)Reject("请指定条件价格。  ", MB_ICONWARNING, XPPriceEdit1);
  // A fixed price is required, and must lie on the tick grid, only under price rule 2; under rule
  // 1 the price comes from the market and this field is hidden.
  if (o.priceRule == 2 && !(o.fixedPrice > 0.0001)) return (void)Reject("请指定下单价格。  ", MB_ICONWARNING, XPPriceEdit4);
  if (o.priceRule == 2 && OffTick(o.fixedPrice, tick))
    return (void)Reject(TickMessage("下单价格应为 %%.%if 的倍数。  ", decimals, tick).c_str(), MB_ICONWARNING, XPPriceEdit4);
  // 7 to 10: the stops.
  if (StopsRejected(o)) return;
  // 11: tick multiples, the trader decides.
  const struct {
    double value;
    const char *form;
  } multiples[] = {
      {o.stopLoss, "止损价不是 %%.%if 的倍数。如启用了“止损时以止损价下单”功能，下单可能失败。  \r\n如需修改止损价，请点击“取消”。  "},
      {o.trailing, "浮动止损不是 %%.%if 的倍数。如启用了“止损时以止损价下单”功能，下单可能失败。  \r\n如需修改浮动止损，请点击“取消”。  "},
      {o.takeProfit, "止盈价不是 %%.%if 的倍数。如启用了“止盈时以止盈价下单”功能，下单可能失败。  \r\n如需修改止盈价，请点击“取消”。  "},
  };
  for (const auto &m : multiples) {
    // A stop that was not given is 0 and needs no question. Unlike the fixed price, an off-grid
    // stop is allowed once the trader accepts it, so up to three questions can follow one another.
    if (m.value == 0 || !OffTick(m.value, tick)) continue;
    const std::string message = TickMessage(m.form, decimals, tick);
    const int answer = MessageBox(engine_.OwnerWindow(), message.c_str(), "提示", MB_OKCANCEL | MB_ICONWARNING | MB_TOPMOST);
    if (focusClick) focusClick();
    if (answer != IDOK) {
      if (XPPriceEdit4->CanFocus()) XPPriceEdit4->SetFocus();
      return;
    }
  }
  // The pointer from before the boxes may no longer be valid, so it is replaced before info->stk
  // is read. StillTradable has already told the trader when it returns null.
  if (!(info = StillTradable(contract))) return;
  // A condition the current price already meets fires the order on the next quote: the
  // trader is told before it is placed.
  TMarketData *market = TDataIO::Market(info->stk.market);
  StopQuote now;
  // The warning needs a usable quote: the index within the table, a successful conversion and a
  // last price other than 0. Without one the order is placed with no warning; CheckConditionOrders
  // likewise ignores a quote whose last price is 0.
  if (market && market->quotes && info->stk.index < market->count &&
      StopQuoteOf(info->stk, market->quotes[info->stk.index], &now) && now.last != 0) {
    ConditionOrder_Save_14 once = o;
    // The question is about the current price alone, so the copy asks for a single quote. The
    // order itself keeps the number of consecutive quotes the trader chose.
    once.consecutive = 1;
    if (ConditionMet(once, now)) {
      const int answer = MessageBox(engine_.OwnerWindow(), kTextAlreadyMet, "提示", MB_OKCANCEL | MB_ICONWARNING | MB_TOPMOST);
      if (focusClick) focusClick();
      if (answer != IDOK) {
        if (XPPriceEdit1->CanFocus()) XPPriceEdit1->SetFocus();
        return;
      }
      // The question was another box, so the entry is looked up once more before its instrument
      // goes into the new element.
      if (!(info = StillTradable(contract))) return;
    }
  }
  // 12: stamped (a day order with the trading day of now) and appended.
  if (XPComboBox7->ItemIndex() == 1 && TradeGate.GetTradeDate()) {
    char date[32] = {};
    TradeGate.GetTradeDate()(date);
    // The date text is stored as a plain decimal number. For a permanent order validDay keeps the
    // 0 from FormRecord, which the lists and Button6Click read as having no day limit.
    o.validDay = static_cast<int32_t>(std::strtol(date, nullptr, 10));
  }
  GetLocalTime(&o.placed);
  ConditionOrder element{};
  // The record goes in after the validity day and the time of placing have been set, and the
  // instrument is stored beside it because quotes are matched to orders by it.
  SetSavedOrder(element, o);
  element.stk = info->stk;
  if (engine_.Arrays().conditionOrders.Add(element) < 0)
    return (void)Reject("内存不足，无法添加条件单。  ", MB_ICONERROR, XPButton28);
  // Raises the generation so that the next quote rebuilds the index of orders by instrument.
  engine_.Conditions().Changed();
  // 13: logged, saved, the form reset, the list shown with the new order selected.
  WriteTradeLog('s', "添加条件单。", 1);
  engine_.Conditions().Save();
  // The chosen validity stays and becomes the investor's default.
  const int validity = XPComboBox7->ItemIndex() == 1 ? 1 : 0;
  // Must precede ResetForm, which picks the validity from this parameter; otherwise the form would
  // fall back to the earlier choice.
  Params().COExpiredDefault = validity;
  ResetForm();
  const std::string ini = engine_.InvestorIni();
  // The file is written only when the investor has one; without it the choice still holds in the
  // parameters.
  if (!ini.empty()) WritePrivateProfileString("Script", "COExpiredDefault", std::to_string(validity).c_str(), ini.c_str());
  XPTabControl4->SetTabIndex(1);
  XPTabControl4Change(XPTabControl4);
  if (XPListView4->CanFocus()) XPListView4->SetFocus();
  XPListView4->ClearSelection();
  // Orders are appended to the array and listed from its end, so the new one is in row 0.
  if (XPListView4->Items()->Count() > 0) XPListView4->Items()->Item(0)->SetSelected(true);
}

// Looks the contract up by its code and returns the current entry. When it is no longer tradable,
// the trader is told, the focus goes to the contract field and the result is null, on which the
// caller must stop.
const CContractInfo *TConditionOrderPage::StillTradable(const std::string &contract) {
  const CContractInfo *info = FindTradableContract(contract.c_str());
  if (!info) Reject(("合约 " + contract + " 不可交易。  ").c_str(), MB_ICONERROR, XPComboBox6);
  return info;
}

// Reads the form into a record without judging the prices. A preset passes null for info, and the
// contract is then taken as typed, without a look at the table of tradable contracts.
ConditionOrder_Save_14 TConditionOrderPage::FormRecord(const CContractInfo *info) {
  ConditionOrder_Save_14 o;
  // Zeroing the whole record gives fields not set below a defined value, and padding too, which
  // matters because presets are compared byte by byte in FindPreset.
  std::memset(&o, 0, sizeof o);
  if (info) std::memcpy(o.contract, info->contract, 7);
  else platform::CopyGbkField(o.contract, sizeof o.contract, XPComboBox6->Text().substr(0, 7));
  o.direction = XPComboBox3->ItemIndex() == 1 ? '1' : '0';
  const int offsetIndex = std::max(ComboBox3->ItemIndex(), 0);
  // Offsets are stored as characters: '0' opens, '1' closes and '3' closes today's position.
  // Direction is '0' for buying and '1' for selling; hedge is '1' for speculation and '3' for
  // hedging.
  o.offset = offsetIndex == 0 ? '0' : (offsetIndex == 1 ? '1' : '3');
  o.hedge = XPComboBox5->ItemIndex() == 1 ? '3' : '1';
  // A list with nothing chosen has index -1; the clamp turns that into the first kind of price.
  o.priceKind = static_cast<uint8_t>(std::clamp(ComboBox4->ItemIndex(), 0, 2));
  o.quantity = ClampTo(Edit13, UpDown7);
  o.consecutive = static_cast<uint8_t>(ClampTo(XPEdit15, XPUpDown7));
  o.tickOffset = ClampTo(XPEdit13, XPUpDown5);
  o.comparison = static_cast<uint8_t>(XPComboBox4->ItemIndex() == 1 ? 1 : 0);
  o.triggerPrice = Number(XPPriceEdit1);
  o.fixedPrice = Number(XPPriceEdit4);
  o.priceRule = static_cast<uint8_t>(ComboBox6->ItemIndex() == 1 ? 2 : 1);
  // -1 stands for no time-out. FillForm tests for a value above 0 to decide whether the box is
  // ticked.
  o.timeout = -1;
  if (XPCheckBox8->Checked()) {
    o.timeout = ClampTo(XPEdit14, XPUpDown6);
    o.reInput = XPCheckBox3->Checked() ? 1 : 0;
  }
  // For a closing order the three stops stay 0 even if their hidden fields still hold text, so
  // StopsRejected and the tick questions pass over them.
  if (o.offset == '0') {
    o.stopLoss = Number(XPPriceEdit3);
    o.takeProfit = Number(XPPriceEdit6);
    o.trailing = Number(XPPriceEdit5);
  }
  return o;
}

// Returns true when a stop was refused and the trader told. A buy needs its stop below and its
// profit target above the reference price; a sale needs the reverse, and a price equal to the
// reference is refused as well.
bool TConditionOrderPage::StopsRejected(const ConditionOrder_Save_14 &o) {
  const bool buy = o.direction == '0';
  const bool hasStop = o.stopLoss > 0.0001, hasProfit = o.takeProfit > 0.0001;
  // 7, 8: against the trigger (rule 1) or the fixed price (rule 2).
  const bool rule1 = o.priceRule == 1;
  // For a buy under rule 1 with a trigger of 3500, a stop of 3510 is refused because 3510 >= 3500,
  // and a target of 3490 because 3490 <= 3500. Under rule 2 the same comparisons use the fixed
  // order price.
  const double against = rule1 ? o.triggerPrice : o.fixedPrice;
  if (hasStop && (buy ? o.stopLoss >= against : o.stopLoss <= against)) {
    const char *t = rule1 ? (buy ? "止损价应小于触发价格。  " : "止损价应大于触发价格。  ")
                          : (buy ? "止损价应小于下单价格。  " : "止损价应大于下单价格。  ");
    return !Reject(t, MB_ICONWARNING, XPPriceEdit1);
  }
  if (hasProfit && (buy ? o.takeProfit <= against : o.takeProfit >= against)) {
    const char *t = rule1 ? (buy ? "止盈价应大于触发价格。  " : "止盈价应小于触发价格。  ")
                          : (buy ? "止盈价应大于下单价格。  " : "止盈价应小于下单价格。  ");
    return !Reject(t, MB_ICONWARNING, XPPriceEdit1);
  }
  // 9, 10.
  if (hasStop && hasProfit && (buy ? !(o.stopLoss < o.takeProfit) : !(o.stopLoss > o.takeProfit)))
    return !Reject(buy ? "止损价应小于止盈价。  " : "止损价应大于止盈价。  ", MB_ICONWARNING, XPPriceEdit1);
  // The trailing distance works only together with a stop, so on its own it is refused rather than
  // stored without effect.
  if (o.trailing > 0.0001 && !hasStop)
    return !Reject("浮动止损必须与止损同时指定，单独使用时浮动止损无效。  ", MB_ICONWARNING, XPPriceEdit1);
  return false;
}

// ---- Presets ----

namespace {

// The name is read with a length limit, since one that fills its field need not end in a zero
// byte.
std::string PresetName(const ConditionOrderPreset &p) {
  const ConditionPresetRecord *r = reinterpret_cast<const ConditionPresetRecord *>(p.bytes);
  return std::string(r->name, strnlen(r->name, sizeof r->name));
}

}  // namespace

// The preset with these bytes now, or -1 (a re-login may have emptied or reloaded them).
int TConditionOrderPage::FindPreset(const ConditionOrderPreset &preset) const {
  // The comparison covers the name as well as the order. If two presets are identical in all bytes
  // the first is returned, which makes no difference to the caller.
  const EArray<ConditionOrderPreset> &presets = engine_.Arrays().presets;
  for (int i = 0; i < presets.GetSize(); ++i)
    if (std::memcmp(presets.GetItems()[i].bytes, preset.bytes, sizeof preset.bytes) == 0) return i;
  return -1;
}

// One menu serves all preset commands, told apart by number: from 1 to recall, from 1001 to
// overwrite, 1999 for a new preset and from 2001 to delete.
void TConditionOrderPage::XPButton49Click(TObject *) {
  EArray<ConditionOrderPreset> &presets = engine_.Arrays().presets;
  // The presets as the menu shows them: a command names one of these, found again by its
  // bytes once the menu (and any box after it) has closed.
  const int n = std::min(presets.GetSize(), 997);
  const std::vector<ConditionOrderPreset> shown(presets.GetItems(), presets.GetItems() + n);
  HMENU menu = CreatePopupMenu(), save = CreatePopupMenu(), remove = CreatePopupMenu();
  for (int i = 0; i < n; ++i) AppendMenu(menu, MF_STRING, 1 + i, PresetName(shown[i]).c_str());
  if (n > 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < n; ++i) AppendMenu(save, MF_STRING, 1001 + i, ("覆盖“" + PresetName(shown[i]) + "”").c_str());
  if (n > 0) AppendMenu(save, MF_SEPARATOR, 0, nullptr);
  AppendMenu(save, MF_STRING, 1999, "新建(&N)");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(save), "保存(&S)");
  if (n > 0) {
    for (int i = 0; i < n; ++i)
      AppendMenu(remove, MF_STRING, 2001 + i, ("删除“" + PresetName(shown[i]) + "”").c_str());
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(remove), "删除(&D)");
  } else {
    // With no presets this submenu is not attached to the main menu, so it must be destroyed here.
    // Attached submenus go with the main menu in DestroyMenu.
    DestroyMenu(remove);
  }
  RECT r{};
  GetWindowRect(XPButton49->Handle(), &r);
  // TPM_RETURNCMD makes the call wait and return the chosen number instead of sending it to the
  // window; 0 means that nothing was chosen.
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VERTICAL, r.right, r.top, 0, engine_.OwnerWindow(), nullptr));
  DestroyMenu(menu);
  if (command == 0) return;
  if (command >= 1001 && command <= 1999) {
    if (command != 1999 && static_cast<int>(command) - 1001 >= n) return;
    if (!NumbersAccepted()) return;
    // A preset may be saved without a tradable contract or a price, so only the number ranges and
    // the stops are checked here.
    ConditionOrder_Save_14 o = FormRecord(nullptr);
    if (StopsRejected(o)) return;
    ConditionPresetRecord record{};
    // The order is stored in two pieces, its leading bytes here and the bytes from offset 76 in
    // orderTail. Recalling joins them at the same offset, so the two places must change together.
    std::memcpy(record.order, &o, sizeof record.order);
    record.validity = XPComboBox7->ItemIndex() == 1 ? 1 : 0;
    std::memcpy(record.orderTail, reinterpret_cast<const uint8_t *>(&o) + 76, sizeof record.orderTail);
    if (command == 1999) {
      auto *dialog = new TInputTextDlg(Application);
      std::string name;
      bool named = false;
      // Asks again until a name is given or the dialog is cancelled; on a cancel, named stays
      // false and nothing is stored. The dialog is deleted after the loop, whichever way it ends.
      while (true) {
        dialog->Setup("保存预设的条件单", "请输入条件单名称（不能为空）:", nullptr, 0, 31);
        dialog->Edit1->SetText(name);
        if (!InputText(dialog, &name)) break;
        if (!name.empty()) {
          named = true;
          break;
        }
        MessageBox(engine_.OwnerWindow(), "预设条件单的名称不能为空。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
        if (focusClick) focusClick();
      }
      delete dialog;
      if (named) {
        platform::CopyGbkField(record.name, sizeof record.name, name);
        ConditionOrderPreset preset;
        std::memcpy(preset.bytes, &record, sizeof record);
        if (presets.Add(preset) < 0) {
          Reject("内存不足，无法添加预设条件单。  ", MB_ICONERROR, XPButton28);
          return;
        }
        engine_.Conditions().SavePresets();
      }
    } else {
      // The chosen preset is overwritten where it is now, keeping its name; one that is
      // gone meanwhile is not brought back.
      const ConditionOrderPreset &chosen = shown[command - 1001];
      const int i = FindPreset(chosen);
      if (i < 0) return;
      // The name comes from the copy taken for the menu, which equals the entry just found byte
      // for byte.
      const ConditionPresetRecord *old = reinterpret_cast<const ConditionPresetRecord *>(chosen.bytes);
      std::memcpy(record.name, old->name, sizeof record.name);
      std::memcpy(presets.GetItems()[i].bytes, &record, sizeof record);
      engine_.Conditions().SavePresets();
    }
    if (XPButton28->CanFocus()) XPButton28->SetFocus();
    return;
  }
  if (command >= 2001) {
    if (static_cast<int>(command) - 2001 >= n) return;
    const ConditionOrderPreset chosen = shown[command - 2001];
    const std::string question = "删除“" + PresetName(chosen) + "”？  ";
    const int answer = MessageBox(engine_.OwnerWindow(), question.c_str(), "确认", MB_YESNO | MB_ICONWARNING | MB_TOPMOST);
    if (focusClick) focusClick();
    if (answer == IDYES) {
      // Searched only after the question is answered, as the presets may have been reloaded while
      // it was open; the menu position could then name a different one.
      const int i = FindPreset(chosen);
      if (i >= 0) {
        presets.RemoveAt(i);
        engine_.Conditions().SavePresets();
      }
    }
    if (XPPriceEdit1->CanFocus()) XPPriceEdit1->SetFocus();
    return;
  }
  const int i = static_cast<int>(command) - 1;
  // Rejects a number outside the recall range, such as one from 998 to 1000.
  if (i < 0 || i >= n) return;
  // Recalled as it was shown.
  const ConditionPresetRecord *record = reinterpret_cast<const ConditionPresetRecord *>(shown[i].bytes);
  ConditionOrder_Save_14 o;
  // Zeroed first so that bytes covered by neither stored piece have a defined value.
  std::memset(&o, 0, sizeof o);
  std::memcpy(&o, record->order, sizeof record->order);
  std::memcpy(reinterpret_cast<uint8_t *>(&o) + 76, record->orderTail, sizeof record->orderTail);
  // FillForm does not touch the validity, which is kept outside the order bytes of a preset, so it
  // is set separately afterwards.
  FillForm(o, 2);
  XPComboBox7->SetItemIndex(record->validity == 1 ? 1 : 0);
}

// ---- Lists ----

void TConditionOrderPage::XPTabControl4Resize(TObject *) {
  // Leaves 5 pixels on each side and 6 below the list: a tab control of 600 by 200 gives a list of
  // 590 by 140. The lower limit of 0 avoids negative sizes when the page is very small.
  XPListView4->SetBounds(5, 54, std::max(XPTabControl4->Width() - 10, 0), std::max(XPTabControl4->Height() - 60, 0));
}

void TConditionOrderPage::XPTabControl4Change(TObject *) {
  const int tab = XPTabControl4->TabIndex();
  // No selected tab (-1) is treated like the form.
  if (tab <= 0) {
    for (TControl *c : std::initializer_list<TControl *>{Button6, Button5, XPButton29, XPListView4}) c->SetVisible(false);
    Panel18->SetVisible(true);
    return;
  }
  Panel18->SetVisible(false);
  if (tab == 1) {
    Button6->SetVisible(true);
    Button5->SetLeft(75);
    Button5->SetCaption("删除");
    Button5->SetVisible(true);
    XPButton29->SetVisible(true);
    // The waiting list hides the firing time and shows the validity; the fired list does the
    // opposite. The columns themselves remain, so RowTexts can return the same seven texts for
    // both.
    XPListView4->Columns()->Items(0)->SetWidth(0);
    XPListView4->Columns()->Items(6)->SetWidth(42);
    XPTabControl4Resize(XPTabControl4);
    XPListView4->SetVisible(true);
    FillWaitingList();
  } else {
    Button6->SetVisible(false);
    XPButton29->SetVisible(false);
    Button5->SetCaption("全部删除");
    // With the edit button hidden, the delete button moves into its place; the other branch puts
    // it back at 75.
    Button5->SetLeft(Button6->Left());
    Button5->SetVisible(true);
    // Cleared here because FillFiredList returns without touching the list when the history cannot
    // be read, and the waiting orders would otherwise remain on show.
    XPListView4->Items()->Clear();
    XPListView4->Columns()->Items(0)->SetWidth(164);
    XPListView4->Columns()->Items(6)->SetWidth(0);
    XPTabControl4Resize(XPTabControl4);
    XPListView4->SetVisible(true);
    FillFiredList();
  }
}

namespace {

// The texts of a row (decimals: the instrument's on the waiting list, 2 on the fired one).
std::vector<std::string> RowTexts(const ConditionOrder_Save_14 &o, int n, const std::string &time, bool fired) {
  char condition[128];
  std::snprintf(condition, sizeof condition, "%s(%s) %s %.*f", ConditionContract(o).c_str(), WatchedPriceName(o.priceKind),
                o.comparison == 1 ? "<=" : ">=", n, o.triggerPrice);
  std::string price;
  if (o.priceRule == 2) {
    price = Fixed(o.fixedPrice, n);
  } else {
    price = o.direction == '0' ? "卖一价" : "买一价";
    if (o.tickOffset != 0) price += " 调整" + std::to_string(o.tickOffset) + "价位";
  }
  char quantity[64];
  std::snprintf(quantity, sizeof quantity, "%s%s %i (%s)", o.direction == '0' ? "买" : "卖", OffsetName(o.offset), o.quantity,
                o.hedge == '1' ? "投机" : "保值");
  return {time, "价格", condition, price, quantity, "1", fired ? "-" : (o.validDay != 0 ? "当日" : "永久")};
}

// The first text is the caption and the rest become sub-items, so texts must hold at least one
// entry. A negative position appends; otherwise the row is inserted there.
void AddRow(TXPListView *list, int at, const std::vector<std::string> &texts) {
  TListItem *item = at < 0 ? list->Items()->Add() : list->Items()->Insert(at);
  item->SetCaption(texts[0]);
  for (size_t i = 1; i < texts.size(); ++i) item->SubItems()->Add(texts[i]);
}

}  // namespace

// Runs from the end of the array so that the latest order is on top. Row r thus shows order count
// - 1 - r, which Button6Click and SelectedOrders rely on to get from a row back to its order.
void TConditionOrderPage::FillWaitingList() {
  XPListView4->Items()->Clear();
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  for (int i = orders.GetSize() - 1; i >= 0; --i) {
    const ConditionOrder &e = orders.GetItems()[i];
    AddRow(XPListView4, -1, RowTexts(SavedOrder(e), InstrumentDecimals(e.stk), std::string(), false));
  }
}

void TConditionOrderPage::FillFiredList() {
  std::vector<FiredConditionRecord> records;
  if (!ReadFiredOrders(engine_.Conditions().Store(), &records)) return;
  for (const FiredConditionRecord &r : records) {
    ConditionOrder_Save_14 o;
    std::memset(&o, 0, sizeof o);
    // The history keeps the order as raw bytes; any part of the structure beyond them stays 0 from
    // the line above.
    std::memcpy(&o, r.order, sizeof r.order);
    char time[64];
    std::snprintf(time, sizeof time, "%u-%02u-%02u %02u:%02u:%02u", r.fired.wYear, r.fired.wMonth, r.fired.wDay,
                  r.fired.wHour, r.fired.wMinute, r.fired.wSecond);
    // Inserting at the top reverses the order of reading, so the record read last is shown first.
    AddRow(XPListView4, 0, RowTexts(o, 2, time, true));
  }
}

// Writes a record into the form, with n decimals for the prices. The validity is left to the
// caller, because a preset and a waiting order keep it in different places.
void TConditionOrderPage::FillForm(const ConditionOrder_Save_14 &o, int n) {
  XPComboBox6->SetText(ConditionContract(o));
  XPComboBox3->SetItemIndex(o.direction == '1' ? 1 : 0);
  // Called at once so that the price names and visible rows follow the value just set; the other
  // shaping handlers below are called for the same reason.
  XPComboBox3Change(XPComboBox3);
  ComboBox3->SetItemIndex(o.offset == '0' ? 0 : (o.offset == '1' ? 1 : 2));
  ComboBox3Change(ComboBox3);
  XPComboBox5->SetItemIndex(o.hedge == '3' ? 1 : 0);
  Edit13->SetText(std::to_string(o.quantity));
  UpDown7->SetPosition(o.quantity);
  ComboBox4->SetItemIndex(std::min<int>(o.priceKind, 2));
  ComboBox4Change(ComboBox4);
  XPEdit15->SetText(std::to_string(o.consecutive));
  XPUpDown7->SetPosition(o.consecutive);
  XPComboBox4->SetItemIndex(o.comparison == 1 ? 1 : 0);
  XPPriceEdit1->SetText(Fixed(o.triggerPrice, n));
  ComboBox6->SetItemIndex(o.priceRule == 2 ? 1 : 0);
  ComboBox6Change(ComboBox6);
  XPEdit13->SetText(std::to_string(o.tickOffset));
  XPUpDown5->SetPosition(o.tickOffset);
  XPPriceEdit4->SetText(Fixed(o.fixedPrice, n));
  XPCheckBox8->SetChecked(o.timeout > 0);
  XPCheckBox8Click(XPCheckBox8);
  if (o.timeout > 0) {
    XPEdit14->SetText(std::to_string(o.timeout));
    XPUpDown6->SetPosition(o.timeout);
    XPCheckBox3->SetChecked(o.reInput != 0);
  } else {
    // An order without a time-out leaves the usual 5 seconds and the re-entry tick in the disabled
    // fields, ready if the trader switches the time-out on.
    XPEdit14->SetText("5");
    XPUpDown6->SetPosition(5);
    XPCheckBox3->SetChecked(true);
  }
  const bool open = o.offset == '0';
  // A stop that was not given is shown as an empty field rather than as a zero price, and a
  // closing order shows none.
  XPPriceEdit3->SetText(open && o.stopLoss > 0.0001 ? Fixed(o.stopLoss, n) : "");
  XPPriceEdit5->SetText(open && o.trailing > 0.0001 ? Fixed(o.trailing, n) : "");
  XPPriceEdit6->SetText(open && o.takeProfit > 0.0001 ? Fixed(o.takeProfit, n) : "");
}

// Editing takes the order out of the array and moves it to the form. It cannot fire while it is
// being changed, and waits again only once the trader places it, as a new order at the end.
void TConditionOrderPage::Button6Click(TObject *) {
  TListItem *row = XPListView4->Selected();
  EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  if (!row) {
    if (XPListView4->Items()->Count() == 0) return;
    Reject("请先选中要修改的条件单。  ", MB_ICONINFORMATION, XPListView4);
    return;
  }
  // Reverses the order of FillWaitingList: with 5 orders, row 0 is index 4 and row 4 is index 0.
  const int index = orders.GetSize() - 1 - row->Index();
  if (index < 0 || index >= orders.GetSize()) return;
  // Copied, because the form is filled from it and the array entry is removed below.
  const ConditionOrder element = orders.GetItems()[index];
  const ConditionOrder_Save_14 o = SavedOrder(element);
  FillForm(o, InstrumentDecimals(element.stk));
  XPComboBox7->SetItemIndex(o.validDay != 0 ? 1 : 0);
  orders.RemoveAt(index);
  engine_.Conditions().Changed();
  WriteTradeLog('s', "修改条件单。", 1);
  engine_.Conditions().Save();
  row->Delete();
  XPTabControl4->SetTabIndex(0);
  XPTabControl4Change(XPTabControl4);
}

// The orders of the selected rows, as they are now (row r shows the order count - 1 - r).
std::vector<ConditionOrder> TConditionOrderPage::SelectedOrders() {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  std::vector<ConditionOrder> chosen;
  for (TListItem *row = XPListView4->GetNextItem(nullptr, sdAll, isSelected); row;
       row = XPListView4->GetNextItem(row, sdAll, isSelected)) {
    const int index = orders.GetSize() - 1 - row->Index();
    if (index >= 0 && index < orders.GetSize()) chosen.push_back(orders.GetItems()[index]);
  }
  return chosen;
}

// Where the order is in the array now, or -1 when it has gone (fired meanwhile).
int TConditionOrderPage::FindOrder(const ConditionOrder &order) const {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  for (int i = orders.GetSize() - 1; i >= 0; --i) {
    if (SameConditionOrder(orders.GetItems()[i], order)) return i;
  }
  return -1;
}

void TConditionOrderPage::Button5Click(TObject *) {
  if (XPTabControl4->TabIndex() == 2) {
    // On the fired tab the button clears the whole history: the file is deleted and the rows go
    // with it, with no effect on the waiting orders.
    DeleteFile(engine_.Conditions().Store().File("Dealed.dat").c_str());
    XPListView4->Items()->Clear();
    return;
  }
  if (!XPListView4->Selected()) {
    if (XPListView4->Items()->Count() > 0)
      Reject("请先选中要删除的条件单。按住 Ctrl 键可进行多选。  ", MB_ICONINFORMATION, XPListView4);
    return;
  }
  // The orders are taken when the trader asks: a firing under the question refills the
  // list, so the rows no longer name them afterwards.
  const std::vector<ConditionOrder> chosen = SelectedOrders();
  const int answer = MessageBox(engine_.OwnerWindow(), "删除选中的条件单？  ", "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
  if (focusClick) focusClick();
  if (Button5->CanFocus()) Button5->SetFocus();
  if (answer != IDYES) return;
  EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  int deleted = 0;
  for (const ConditionOrder &order : chosen) {
    const int index = FindOrder(order);
    if (index < 0) continue;  // fired meanwhile
    orders.RemoveAt(index);
    ++deleted;
  }
  XPTabControl4Change(XPTabControl4);
  // The list has been refilled by now, but if all the chosen orders had gone meanwhile there is no
  // change to announce, log or save.
  if (deleted == 0) return;
  engine_.Conditions().Changed();
  WriteTradeLog('s', "删除条件单。", 1);
  engine_.Conditions().Save();
}

// Fires the chosen orders by hand, without testing their condition. Firing only queues a step for
// each order, and the script is started once after the loop.
void TConditionOrderPage::XPButton29Click(TObject *) {
  if (!XPListView4->Selected()) {
    if (XPListView4->Items()->Count() > 0)
      Reject("请先选中要立即发出的条件单。按住 Ctrl 键可进行多选。  ", MB_ICONINFORMATION, XPListView4);
    return;
  }
  // The orders are taken when the trader asks (see Button5Click); each is found again
  // before it fires, as a box of one firing lets quotes fire others.
  const std::vector<ConditionOrder> chosen = SelectedOrders();
  const int answer =
      MessageBox(engine_.OwnerWindow(), "立即触发选中的条件单，根据其设定的参数（买卖、开平、投保、数量、价格）下单？  ",
                 "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
  if (focusClick) focusClick();
  if (XPButton29->CanFocus()) XPButton29->SetFocus();
  if (answer != IDYES) return;
  // The manual firing is logged once for the whole selection, and only if at least one chosen
  // order still exists.
  bool logged = false;
  for (const ConditionOrder &order : chosen) {
    const int index = FindOrder(order);
    if (index < 0) continue;  // fired meanwhile
    if (!logged) {
      WriteTradeLog('c', "用户点击“立即下单”，手工触发条件单。", 1);
      WriteTradeLog('2', "用户点击“立即下单”，手工触发条件单。", 1);
      logged = true;
    }
    // The null makes the engine look the contract up itself. It also removes and saves the order,
    // or leaves it waiting if no step could be queued, so the result needs no handling here.
    engine_.Conditions().FireConditionOrder(index, nullptr);
  }
  XPTabControl4Change(XPTabControl4);
  // There may be nothing to start: orders whose contract is not tradable are removed without
  // queuing a step.
  if (engine_.Arrays().scripts.GetSize() > 0) engine_.StartOrderScript();
}
