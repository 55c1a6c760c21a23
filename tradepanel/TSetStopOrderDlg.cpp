/*
 * Adds, changes and deletes the stop-loss and take-profit orders of one position and saves after
 * each change. The dialog keeps the position's key, not a pointer, and looks the record up again
 * for each action, because the position list can be rebuilt while it is open. SetPosition has to
 * come first, since without it the actions do nothing. A record that can no longer be found closes
 * the dialog once the stop lists are loaded. The rows on show carry their place in the record's
 * linked list, so the view is refilled after every change to that list.
 */
#include "tradepanel/TSetStopOrderDlg.h"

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
#include "elib/EMem.h"
#include "elib/PackTime.h"
#include "frame/DialogParts.h"
#include "frame/FrameServices.h"
#include "platform/MessageBox.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace stopdialog {

// Moves a price one tick and puts the result on the tick grid. With a tick of 0.5, going up from
// 10.3 gives 10.8 / 0.5 = 21.6, floored to 21, so 10.5. The 1e-6 keeps a quotient such as
// 20.9999999 from losing a whole step. A tick that is zero, negative or not a number returns the
// price unchanged.
double StepStopPrice(double v, double tick, int direction) {
  if (!(tick > 0)) return v;
  // Down from 0 gives minus one tick: the grid step is taken toward minus infinity.
  const double n = std::floor((direction < 0 ? v - tick : v + tick) / tick + 1e-6);
  return n * tick;
}

// The contract is cut at eight bytes, and any direction other than '2' reads as 卖出.
std::string HeaderText(const char *contract, char direction, char hedge) {
  char text[160];
  std::snprintf(text, sizeof text, "为 %.8s （%s,%s）设置止损止盈价。如填 0 则表示不使用该功能。", contract,
                direction == '2' ? "买入" : "卖出", hedge == '1' ? "投机" : "保值");
  return text;
}

}  // namespace stopdialog

using namespace stopdialog;

namespace {

constexpr int kQuantityMin = 1;
// The largest value a short holds; quantities are cast to short for the up-down's position, so a
// higher limit would wrap there.
constexpr int kQuantityMax = 32767;
constexpr const char *kSaveFailedText = "止损止盈单保存失败，请检查磁盘空间和用户目录的权限。  ";

// The results are preset, so every early return means no price (0) with two decimals. A last price
// of 0 switches off the price comparisons in XPButton3Click.
void MarketQuote(const STKPTR &stk, double *last, int *decimals) {
  *last = 0;
  *decimals = 2;
  TMarketData *m = TDataIO::Market(stk.market);
  if (!m || !m->names || stk.index >= m->count) return;
  const STKNAME &name = m->names[stk.index];
  *decimals = name.decimals;
  // The decimals are already set at this point, so an instrument without quotes still formats its
  // prices properly. A raw last of 35120 with a divisor of 10 gives 3512.
  if (name.priceDivisor == 0 || !m->quotes) return;
  *last = static_cast<double>(m->quotes[stk.index].last) / name.priceDivisor;
}

// One source shared by all instances of the dialog, set to MarketQuote on first use and handed out
// by reference so that SetQuoteSource can replace it.
TSetStopOrderDlg::QuoteSource &Quotes() {
  static TSetStopOrderDlg::QuoteSource source = MarketQuote;
  return source;
}

// Empty or unreadable text gives 0, which the dialog treats as a price not set. strtod also
// accepts "inf" and "nan", and these become 0 too.
double FieldValue(const std::string &text) {
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

int Clamp(int v) { return std::clamp(v, kQuantityMin, kQuantityMax); }

// Unlinks the entry at a list position and gives it back (null when there is none).
StopEntry *Unlink(StopList *list, int at) {
  if (!list || at < 0) return nullptr;
  // link holds the address of the pointer that leads to the entry, so removing the first entry
  // needs no case of its own. A place past the end stops at the final null and gives null back.
  StopEntry **link = &list->first;
  for (int i = 0; *link && i < at; ++i) link = &(*link)->next;
  StopEntry *e = *link;
  // The entry leaves the list but is not freed: the caller owns it from here and must release it
  // with EMemFree.
  if (e) *link = e->next;
  return e;
}

}  // namespace

// An empty source brings MarketQuote back, so the stored function can always be called.
void TSetStopOrderDlg::SetQuoteSource(QuoteSource source) { Quotes() = source ? std::move(source) : MarketQuote; }

TSetStopOrderDlg::TSetStopOrderDlg(TComponent *owner) : TForm(owner) {
  SetName("SetStopOrderDlg");
  SetCaption("止损止盈设置");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  // The qualifier is needed because this class has its own SetPosition, taking a position record,
  // which hides the form's.
  TForm::SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(452);
  SetClientHeight(404);
  MakeControls();
  // Has to follow MakeControls, which creates the box and its two items; index 1 is 当日有效.
  XPComboBox1->SetItemIndex(Params().StopExpiredDefault == 1 ? 1 : 0);
  OnCreate = [this](TObject *s) { FormCreate(s); };
}

TSetStopOrderDlg::~TSetStopOrderDlg() {
  // Cleared only when it still points here, so destroying an older dialog does not unregister a
  // newer one.
  if (ActiveStopOrderDlg == this) ActiveStopOrderDlg = nullptr;
}

void TSetStopOrderDlg::MakeControls() {
  using dialogparts::Label;
  using dialogparts::Place;
  Label1 = Label(this, this, "Label1", "", 12, 12);
  Label1->SetAutoSize(false);
  Label1->SetBounds(12, 12, 430, 14);

  // Builds a price field with its up-down. The up-down holds no price: its range of -1 to 1 around
  // 0 only leaves room for a press in either direction, and Step does the arithmetic on the text.
  auto price = [&](TXPPriceEdit *&edit, TXPUpDown *&updown, const char *editName, const char *upName, int x, int y) {
    edit = Place<TXPPriceEdit>(this, this, editName, x, y, 84, 20);
    updown = Place<TXPUpDown>(this, this, upName, x + 84, y, 16, 20);
    updown->SetMin(-1);
    updown->SetMax(1);
    updown->SetPosition(0);
  };
  Label2 = Label(this, this, "Label2", "止损价:", 12, 42);
  price(XPPriceEdit1, XPUpDown1, "XPPriceEdit1", "XPUpDown1", 72, 38);
  Label3 = Label(this, this, "Label3", "浮动止损:", 232, 42);
  price(XPPriceEdit2, XPUpDown2, "XPPriceEdit2", "XPUpDown2", 292, 38);
  Label4 = Label(this, this, "Label4", "止盈价:", 12, 70);
  price(XPPriceEdit3, XPUpDown3, "XPPriceEdit3", "XPUpDown3", 72, 66);
  Label7 = Label(this, this, "Label7", "数量:", 232, 70);
  XPEdit1 = Place<TXPEdit>(this, this, "XPEdit1", 292, 66, 84, 20);
  XPUpDown4 = Place<TXPUpDown>(this, this, "XPUpDown4", 376, 66, 16, 20);
  XPUpDown4->SetMin(kQuantityMin);
  XPUpDown4->SetMax(kQuantityMax);
  XPUpDown4->SetPosition(1);
  XPEdit1->SetText("1");
  Label12 = Label(this, this, "Label12", "有效期:", 12, 98);
  XPComboBox1 = Place<TXPComboBox>(this, this, "XPComboBox1", 72, 94, 100, 20);
  XPComboBox1->SetStyle(csDropDownList);
  XPComboBox1->Items()->Add("永久有效");
  XPComboBox1->Items()->Add("当日有效");
  XPButton3 = Place<TXPButton>(this, this, "XPButton3", 292, 92, 100, 24);
  XPButton3->SetCaption("添加");

  Label6 = Label(this, this, "Label6", "注: 浮动止损须与止损价同时使用，价格向有利方向变动时止损价随之移动。", 12, 124);
  Label6->Font()->SetColor(RGB(128, 128, 128));
  Label8 = Label(this, this, "Label8", "已有的止损止盈单（按住 Ctrl 键可进行多选）:", 12, 146);
  XPListView1 = Place<TXPListView>(this, this, "XPListView1", 12, 164, 428, 150);
  XPListView1->SetViewStyle(vsReport);
  XPListView1->SetMultiSelect(true);
  XPListView1->SetRowSelect(true);
  XPListView1->SetHideSelection(false);
  const struct {
    const char *caption;
    int width;
  } columns[] = {{"设置时间", 108}, {"数量", 50}, {"止损价", 60}, {"浮动止损", 60}, {"止盈价", 60}, {"有效", 38}};
  for (const auto &c : columns) {
    TListColumn *col = XPListView1->Columns()->Add();
    col->SetCaption(c.caption);
    col->SetWidth(c.width);
  }
  Label11 = Label(this, this, "Label11", "", 12, 320);
  XPButton4 = Place<TXPButton>(this, this, "XPButton4", 292, 316, 70, 24);
  XPButton4->SetCaption("修改");
  XPButton5 = Place<TXPButton>(this, this, "XPButton5", 370, 316, 70, 24);
  XPButton5->SetCaption("删除");
  Label5 = Label(this, this, "Label5", "止损止盈单由本程序在本机监视执行，请保持程序运行并与交易服务器连接。", 12, 348);
  Label5->Font()->SetColor(RGB(128, 128, 128));
  Label10 = Label(this, this, "Label10", "当日有效的止损止盈单在当日收盘后自动失效。", 12, 364);
  Label10->Font()->SetColor(RGB(128, 128, 128));
  Label9 = Label(this, this, "Label9", "查看帮助", 12, 384);
  Label9->Font()->SetColor(clBlue);
  Label9->Font()->SetStyle(fsUnderline);
  Label9->SetCursor(crHandPoint);
  XPButton2 = Place<TXPButton>(this, this, "XPButton2", 370, 374, 70, 24);
  XPButton2->SetCaption("关闭");
  XPButton2->SetCancel(true);
  XPButton2->SetModalResult(mrCancel);

  XPButton3->OnClick = [this](TObject *s) { XPButton3Click(s); };
  XPButton4->OnClick = [this](TObject *s) { XPButton4Click(s); };
  XPButton5->OnClick = [this](TObject *s) { XPButton5Click(s); };
  Label9->OnClick = [this](TObject *s) { Label9Click(s); };
  XPUpDown1->OnChangingEx = [this](TObject *s, bool &a, short v, TUpDownDirection d) { XPUpDown1ChangingEx(s, a, v, d); };
  XPUpDown2->OnChangingEx = [this](TObject *s, bool &a, short v, TUpDownDirection d) { XPUpDown2ChangingEx(s, a, v, d); };
  XPUpDown3->OnChangingEx = [this](TObject *s, bool &a, short v, TUpDownDirection d) { XPUpDown3ChangingEx(s, a, v, d); };
  TieUpDownToField(XPUpDown4, XPEdit1);
}

void TSetStopOrderDlg::FormCreate(TObject *) { TXPListView::UseFlatHeader(XPListView1); }

// ---- The position ----

void TSetStopOrderDlg::SetPosition(const InvestorPosition_Lite &position) {
  hasPosition_ = true;
  // The length is bounded by the array, so a contract code that fills it without a closing zero is
  // still copied correctly.
  contract_.assign(position.contract, strnlen(position.contract, sizeof position.contract));
  direction_ = position.direction;
  hedge_ = position.hedge;
  part_ = position.part;
  stk_.market = position.market;
  stk_.category = position.category;
  stk_.index = position.index;
  Label1->SetCaption(HeaderText(contract_.c_str(), direction_, hedge_));
  RefreshList();
  XPPriceEdit1->SetText("");
  XPPriceEdit2->SetText("");
  XPPriceEdit3->SetText("");
  ProposeQuantity();
}

// Finds the position's present index, or -1. When the part it was opened on is no longer listed,
// the first record with the same contract, direction and hedge stands in. The index holds only
// until the list is next rebuilt, so it must not be kept across a message box.
int TSetStopOrderDlg::Record() const {
  if (!hasPosition_) return -1;
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  int found = -1;
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (p.direction != direction_ || p.hedge != hedge_ ||
        strncasecmp(p.contract, contract_.c_str(), sizeof p.contract) != 0) {
      continue;
    }
    if (p.part == part_) return i;  // the very part it was opened on
    if (found < 0) found = i;
  }
  return found;
}

// Adds up all parts of the holding, so 3 in one record and 5 in another give 8. The sum is made in
// 64 bits and capped, so it cannot overflow the int returned.
int TSetStopOrderDlg::PositionSize() const {
  if (!hasPosition_) return 0;
  int64_t size = 0;
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (p.volume > 0 && p.direction == direction_ && p.hedge == hedge_ &&
        strncasecmp(p.contract, contract_.c_str(), sizeof p.contract) == 0) {
      size += p.volume;
    }
  }
  return static_cast<int>(std::min<int64_t>(size, INT32_MAX));
}

bool TSetStopOrderDlg::Present(int record) {
  if (record >= 0) return true;
  // A refresh that has not listed the position again yet is no position gone.
  if (hasPosition_ && StopListsLoaded()) {
    // 关闭 also ends the dialog with mrCancel; this flag is what tells the two endings apart.
    positionGone_ = true;
    SetModalResult(mrCancel);
  }
  return false;
}

// The gate each action passes before touching a stop list. It returns true only with a valid index
// in record; otherwise the user has been told to wait, the dialog is closing, or no position was
// ever set.
bool TSetStopOrderDlg::Ready(int *record) {
  *record = -1;
  if (!hasPosition_) return false;
  if (!StopListsLoaded()) {
    MessageBox(Handle(), kRefreshingText, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return false;
  }
  *record = Record();
  return Present(*record);
}

// For changes that come from outside the dialog. A null position means that any record may have
// changed, while another position's change is ignored. Only the list and its totals are redrawn,
// so prices and a quantity being typed stay as they are.
void TSetStopOrderDlg::RefreshIfShowing(const InvestorPosition_Lite *position) {
  if (!hasPosition_ || !StopListsLoaded()) return;
  if (position && (position->direction != direction_ || position->hedge != hedge_ ||
                   strncasecmp(position->contract, contract_.c_str(), sizeof position->contract) != 0)) {
    return;
  }
  if (!Present(Record())) return;
  RefreshList();
}

void TSetStopOrderDlg::Quote(double *last, int *decimals) const {
  *last = 0;
  *decimals = 2;
  // The presets above cover a source that writes nothing. Decimals outside 0 to 6 fall back to 2,
  // because Price passes them on as the printf precision.
  Quotes()(stk_, last, decimals);
  if (*decimals < 0 || *decimals > 6) *decimals = 2;
}

std::string TSetStopOrderDlg::Price(double value) const {
  double last = 0;
  int decimals = 2;
  Quote(&last, &decimals);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Offers what is still uncovered, measured against the larger of the two totals so that the
// proposal fits under both. A position of 10 with 4 under stop-loss and 6 under take-profit gives
// 4. A fully covered position would give 0, which Clamp raises to 1.
void TSetStopOrderDlg::ProposeQuantity() {
  const int record = Record();
  const StopList *list = record >= 0 ? PositionList().GetItems()[record].stopList : nullptr;
  const int totals = std::max(SumStopLossVolume(list), SumTakeProfitVolume(list));
  const int q = Clamp(PositionSize() - totals);
  XPUpDown4->SetPosition(static_cast<short>(q));
  XPEdit1->SetText(std::to_string(q));
}

void TSetStopOrderDlg::RefreshList() {
  const int record = Record();
  StopList *list = record >= 0 ? PositionList().GetItems()[record].stopList : nullptr;
  char status[96];
  std::snprintf(status, sizeof status, "止损：%i，止盈：%i，持仓：%i", SumStopLossVolume(list),
                SumTakeProfitVolume(list), PositionSize());
  Label11->SetCaption(status);
  TListItems *items = XPListView1->Items();
  items->BeginUpdate();
  items->Clear();
  int at = 0;
  for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next, ++at) {
    const SYSTEMTIME t = UnpackDateTime32(e->setTime);
    char when[32];
    std::snprintf(when, sizeof when, "%u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    TListItem *item = items->Add();
    item->SetCaption(when);
    item->SubItems()->Add(std::to_string(e->quantity));
    item->SubItems()->Add(PriceSet(e->stopLoss) ? Price(e->stopLoss) : "-");
    // A trailing distance only works together with a stop price, so it shows as "-" without one.
    item->SubItems()->Add(PriceSet(e->stopLoss) && PriceSet(e->trailing) ? Price(e->trailing) : "-");
    item->SubItems()->Add(PriceSet(e->takeProfit) ? Price(e->takeProfit) : "-");
    item->SubItems()->Add(e->expiry != 0 ? "当日" : "永久");
    // The entry's place in the linked list, not a pointer to it. 修改 and 删除 read it back and pass
    // it to Unlink, where a place that no longer exists gives null.
    item->SetData(reinterpret_cast<void *>(static_cast<intptr_t>(at)));
  }
  items->EndUpdate();
}

void TSetStopOrderDlg::Save(int record) {
  // A result other than 0 means the save failed. The saved callback still runs then, because the
  // list in memory has already changed, and the error box comes after it.
  const bool failed = SaveStopOrders(PositionList(), record, true, place_.investorFolder) != 0;
  if (place_.saved) place_.saved();
  if (failed) MessageBox(Handle(), kSaveFailedText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// ---- Stepping ----

void TSetStopOrderDlg::Step(TXPPriceEdit *edit, TUpDownDirection direction) {
  // Without a known tick size there is no grid to step on, so the arrows leave the text alone.
  if (!(TickSize > 0) || direction == updNone) return;
  // An empty field counts as 0, so the first press upward gives exactly one tick.
  const double v = StepStopPrice(FieldValue(edit->Text()), TickSize, direction == updDown ? -1 : 1);
  if (edit->CanFocus()) edit->SetFocus();
  edit->SetText(Price(v + 0.00001));
}

// Refusing the change keeps the up-down at 0, so it never reaches an end of its range and both
// arrows go on working. The handlers of the other two price fields do the same.
void TSetStopOrderDlg::XPUpDown1ChangingEx(TObject *, bool &AllowChange, short, TUpDownDirection Direction) {
  AllowChange = false;
  Step(XPPriceEdit1, Direction);
}

void TSetStopOrderDlg::XPUpDown2ChangingEx(TObject *, bool &AllowChange, short, TUpDownDirection Direction) {
  AllowChange = false;
  Step(XPPriceEdit2, Direction);
}

void TSetStopOrderDlg::XPUpDown3ChangingEx(TObject *, bool &AllowChange, short, TUpDownDirection Direction) {
  AllowChange = false;
  Step(XPPriceEdit3, Direction);
}

// ---- 添加, 修改, 删除 ----

void TSetStopOrderDlg::XPButton3Click(TObject *) {
  // All checks come before the first change, so a refused or cancelled entry leaves the stop list
  // as it was.
  int record = -1;
  if (!Ready(&record)) return;
  const double stop = FieldValue(XPPriceEdit1->Text());
  const double trailing = FieldValue(XPPriceEdit2->Text());
  const double profit = FieldValue(XPPriceEdit3->Text());
  double last = 0;
  int decimals = 2;
  Quote(&last, &decimals);
  // Every refusal gives the keys back to the field at fault with its text selected, so the
  // next digits replace what was refused.
  auto warn = [this](const char *text, TCustomEdit *field) {
    MessageBox(Handle(), text, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    updownnumbers::FocusAndSelect(field);
  };
  // Without a last price there is nothing to compare with, and the prices are taken as typed.
  if (last != 0) {
    // For a long position at 3500 a stop of 3500 is refused and 3490 passes, while the profit
    // price must lie above 3500. An unset price is 0: below a positive last price it passes the
    // "too high" tests by itself, so only the "too low" tests have to exclude it.
    if (direction_ == '2') {
      if (stop >= last) return warn("止损价必须低于该合约的最新价。  ", XPPriceEdit1);
      if (profit != 0 && profit <= last) return warn("止盈价必须高于该合约的最新价。  ", XPPriceEdit3);
    } else if (direction_ == '3') {
      if (stop != 0 && stop <= last) return warn("止损价必须高于该合约的最新价。  ", XPPriceEdit1);
      if (profit >= last) return warn("止盈价必须低于该合约的最新价。  ", XPPriceEdit3);
    }
  }
  // A trailing distance alone is not enough, since it needs a stop price to move.
  if (!PriceSet(stop) && !PriceSet(profit)) return warn("请正确设置止损或止盈价。  ", XPPriceEdit1);
  // A whole number within the up-down's range; anything else is refused, never clamped.
  int quantity = 0;
  if (!updownnumbers::ParseInRange(XPEdit1->Text(), XPUpDown4->Min(), XPUpDown4->Max(), &quantity)) {
    // Digits past the top name the range; anything else (empty, 0, negative, not a whole
    // number) is below the least quantity.
    const std::string typed = XPEdit1->Text();
    const size_t from = typed.find_first_not_of(' '), to = typed.find_last_not_of(' ');
    const std::string digits = from == std::string::npos ? std::string() : typed.substr(from, to - from + 1);
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    // "40000" gets the message that names the range. "000" is all digits too but has no digit
    // other than 0, so it falls through to the message about the least quantity, as do "1.5" and
    // "-3".
    if (allDigits && digits.find_first_not_of('0') != std::string::npos)
      return updownnumbers::RefuseNumber(Handle(), XPEdit1, XPUpDown4->Min(), XPUpDown4->Max(), "数量", {}, "警告");
    return warn("数量应大于或等于 1。  ", XPEdit1);
  }
  WriteTradeLog('s', "添加止损止盈。", 1);

  const StopList *list = PositionList().GetItems()[record].stopList;
  const int64_t size = PositionSize();
  // Only the sides this order sets are compared. With a position of 10 and 8 already under
  // stop-loss, 2 more fit exactly and 3 bring up the question. The cast keeps the sum in 64 bits,
  // so it cannot overflow.
  if ((PriceSet(stop) && size < static_cast<int64_t>(SumStopLossVolume(list)) + quantity) ||
      (PriceSet(profit) && size < static_cast<int64_t>(SumTakeProfitVolume(list)) + quantity)) {
    const int answer = MessageBox(Handle(),
                                  "添加此止损止盈单后，总的止损止盈数量将超过持仓数量。程序将对此状况进行自动调整：\n\n"
                                  "·与现价最接近的止损止盈单的数量将被下调。\n\n如需手工调整，请点击“取消”。  ",
                                  "警告", MB_OKCANCEL | MB_ICONWARNING | MB_TOPMOST);
    if (answer != IDOK) {
      // The trader adjusts by hand: the keys go to the quantity that was declined, so the
      // digits typed next lower it and leave the prices as they are.
      updownnumbers::FocusAndSelect(XPEdit1);
      return;
    }
    WriteTradeLog('s', "止损止盈数量超过持仓数量，已自动调整。", 1);
    // The box's loop let fills and refreshes rebuild the position list.
    if (!Ready(&record)) return;
  }
  // Fetched after the box, together with the new index. The list pointer taken before it may no
  // longer be valid and is not used from here on.
  EArray<InvestorPosition_Lite> &positions = PositionList();
  // Unset prices go in as 0, and a trailing distance typed without a stop price is dropped.
  AddStopOrder(positions, record, quantity, PriceSet(stop) ? stop : 0,
               PriceSet(stop) && PriceSet(trailing) ? trailing : 0, PriceSet(profit) ? profit : 0, last,
               XPComboBox1->ItemIndex() == 1 ? 1 : 0, last, place_.tradingDay ? place_.tradingDay() : 0);
  InvestorPosition_Lite &p = positions.GetItems()[record];
  // Sorting and trimming come before Save, so the file receives the adjusted list. The stop list
  // is read from the record again, because the pointer taken before the add may have been null.
  SortStopList(p);
  TrimStopOrders(positions, p.stopList);
  Save(record);
  RefreshList();
  XPPriceEdit1->SetText("");
  XPPriceEdit2->SetText("");
  XPPriceEdit3->SetText("");
  // Counts the order just added: a position of 10 with a first order of 4 now proposes 6.
  ProposeQuantity();
}

// Changing an order means taking it out of the list and putting its values into the entry fields.
// The removal is saved at once, and the order comes back only when 添加 is pressed.
void TSetStopOrderDlg::XPButton4Click(TObject *) {
  TListItem *selected = XPListView1->Selected();
  if (!selected) {
    if (XPListView1->Items()->Count() > 0) {
      MessageBox(Handle(), "请先选中需要修改的止损止盈单。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      // The row is chosen in the list: the keys go there.
      if (XPListView1->CanFocus()) XPListView1->SetFocus();
    }
    return;
  }
  // Read before Ready, whose message box can let a refresh rebuild the rows and so end the life of
  // the selected item.
  const int at = static_cast<int>(reinterpret_cast<intptr_t>(selected->Data()));
  int record = -1;
  if (!Ready(&record)) return;
  StopEntry *e = Unlink(PositionList().GetItems()[record].stopList, at);
  // The row no longer matches an entry, so nothing is changed and the view is brought up to date.
  if (!e) return RefreshList();
  WriteTradeLog('s', "修改止损止盈。", 1);
  Save(record);
  RefreshList();
  // The entry is out of the list but not yet freed, so its values can still be read after the save
  // and the refill. EMemFree therefore has to stay the last step.
  const int q = Clamp(e->quantity);
  XPEdit1->SetText(std::to_string(q));
  XPUpDown4->SetPosition(static_cast<short>(q));
  XPPriceEdit1->SetText(PriceSet(e->stopLoss) ? Price(e->stopLoss) : "");
  XPPriceEdit2->SetText(PriceSet(e->stopLoss) && PriceSet(e->trailing) ? Price(e->trailing) : "");
  XPPriceEdit3->SetText(PriceSet(e->takeProfit) ? Price(e->takeProfit) : "");
  XPComboBox1->SetItemIndex(e->expiry != 0 ? 1 : 0);
  EMemFree(e);
}

void TSetStopOrderDlg::XPButton5Click(TObject *) {
  // The places are collected as plain numbers before Ready, so they do not depend on the rows
  // staying alive.
  std::vector<int> positionsAt;
  TListItems *items = XPListView1->Items();
  for (int r = 0; r < items->Count(); ++r) {
    if (items->Item(r)->Selected()) positionsAt.push_back(static_cast<int>(reinterpret_cast<intptr_t>(items->Item(r)->Data())));
  }
  if (positionsAt.empty()) {
    if (items->Count() > 0) {
      MessageBox(Handle(), "请先选中需要删除的止损止盈单。按住 Ctrl 键可进行多选。  ", "提示",
                 MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      if (XPListView1->CanFocus()) XPListView1->SetFocus();
    }
    return;
  }
  int record = -1;
  if (!Ready(&record)) return;
  StopList *list = PositionList().GetItems()[record].stopList;
  // The positions were taken before any removal: each later one moves up by those gone.
  std::sort(positionsAt.begin(), positionsAt.end());
  // With places 1 and 3 selected, entry 1 goes first and the old entry 3 is then found at 3 - 1 =
  // 2. Only entries really unlinked are counted, so a place that does not exist does not shift the
  // others.
  int removed = 0;
  for (int at : positionsAt) {
    if (StopEntry *e = Unlink(list, at - removed)) {
      EMemFree(e);
      ++removed;
    }
  }
  WriteTradeLog('s', "删除止损止盈。", 1);
  // One save covers the whole selection, after the last removal.
  Save(record);
  RefreshList();
}

void TSetStopOrderDlg::Label9Click(TObject *) {
  const std::string url = place_.helpAddress + "#stoporder";
  const FrameServices &services = GetFrameServices();
  // The tests run from left to right, so the opener is called only when the address is accepted
  // and an opener is set. Any of the three failing leads to the same message.
  const bool opened = IsWebAddress(url.c_str()) && services.openUrl && services.openUrl(url);
  if (!opened) MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}
