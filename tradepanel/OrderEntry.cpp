/*
 * Turns what the trader enters in the panel's fields into orders for the trade gate, and keeps the
 * price fields and quote captions in step with the market. Leaving the contract box sets
 * instrument_, which the quote refresh and the price stepping depend on; a new instrument also
 * clears the old price. An order click goes through SendManualOrder, which checks price and
 * volume, asks for confirmation, sends, and may store a refused order as a pending one; AfterSent
 * runs when it returns 1. The classic and simple panels share this path through an EntryLayout
 * holding the fields in use. Message boxes run their own message loop, so the order path copies
 * its contract first.
 */
#include "tradepanel/OrderEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "controls/UpDownNumbers.h"
#include "datacore/TDataIO.h"
#include "elib/EUtil.h"
#include "frame/DialogParts.h"
#include "frame/FrameMessages.h"
#include "platform/Clock.h"
#include "platform/ListControls.h"
#include "platform/MessageBox.h"
#include "trading/PendingOrders.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace orderentry {

// Reads the leading number of a text; a text without one gives 0, which callers test with
// PriceSet. strtod also accepts "inf" and "nan", so a result that is not finite becomes 0 as well.
double PriceValue(const std::string &text) {
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

// Works in two passes, because the decimals are known only at run time: 2 first yields the format
// "%.2f", which then prints the price.
std::string FormatPrice(double p, int decimals) {
  char format[16], out[64];
  std::snprintf(format, sizeof format, "%%.%df", decimals);
  std::snprintf(out, sizeof out, format, p);
  return out;
}

// Moves p by one tick and leaves the result on the tick grid. It returns false and leaves *out
// untouched when the tick is not positive or there is neither a price nor a quote to start from.
bool StepPrice(double p, double tick, int direction, double bid, double ask, double *out) {
  if (!(tick > 0)) return false;
  if (!PriceSet(p)) {
    if (direction > 0) {
      const double base = ask != 0 ? ask : bid;
      // Starts one tick before the quote, so that the step below lands on the quote itself: with
      // ask 100 and tick 0.2, p becomes 99.8 and the first press up shows 100.
      p = base == 0 ? 0 : base - tick;
    } else {
      const double base = bid != 0 ? bid : ask;
      p = base == 0 ? 0 : base + tick;
    }
  }
  if (!PriceSet(p)) return false;
  if (direction > 0) {
    // Truncating the quotient also pulls a price from between two ticks onto the grid: 100.3 with
    // tick 0.2 gives 100.5 / 0.2 = 502.5, so 502 ticks or 100.4. The 1e-6 makes up for a quotient
    // that falls just short of a whole number.
    p = std::trunc((p + tick) / tick + 1e-6) * tick;
  } else {
    p = std::trunc((p - tick) / tick + 1e-6) * tick;
    // One tick is the lowest price a step down can reach, so stepping never produces zero or a
    // negative price.
    if (!(p > tick)) p = tick;
  }
  *out = p;
  return true;
}

// Tells whether p is a whole multiple of tick, within 0.0001. Without a positive tick there is
// nothing to check against, so the price passes.
bool OnTick(double p, double tick) {
  if (!(tick > 0)) return true;
  // The 1e-7 matters for exact multiples: 0.6 / 0.2 comes out as 2.9999999999999996, which floor
  // alone would turn into 2 and so leave a false remainder of 0.2.
  const double n = std::floor(p / tick + 1e-7);
  return std::fabs(p - n * tick) <= 0.0001;
}

// An unchanged text is not written again, so a repeated quote does not disturb the caret or
// selection of someone typing. After a real change in the focused field the text is selected, so
// the next digit replaces it.
void ShowPriceText(TCustomEdit *edit, const std::string &text) {
  if (edit->Text() == text) return;
  edit->SetText(text);
  if (edit->HandleAllocated() && GetFocus() == edit->Handle()) edit->SelectAll();
}

// The field must exist first, since its height sizes the up-down. The range set here is also the
// one SendManualOrder checks the typed volume against.
TXPUpDown *MakeVolumeStep(TComponent *owner, TWinControl *parent, const char *name, TXPEdit *volume) {
  auto *u = dialogparts::Place<TXPUpDown>(owner, parent, name, 0, 0, 16, volume->Height());
  u->SetMin(kVolumeMin);
  u->SetMax(kVolumeMax);
  u->SetPosition(1);
  TieUpDownToField(u, volume);
  return u;
}

TXPUpDown *MakePriceStep(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int h,
                         TUDChangingEventEx changing) {
  // The position stays 0: each press asks for one step up (+1) or down (-1).
  auto *u = dialogparts::Place<TXPUpDown>(owner, parent, name, x, y, 16, h);
  // The range leaves one step on each side of 0, so both arrows stay usable as long as the
  // changing handler refuses the new position.
  u->SetMin(-1);
  u->SetMax(1);
  u->SetPosition(0);
  u->OnChangingEx = std::move(changing);
  return u;
}

// Other code tests the item index, not the caption: index 0 is the limit price and index 1 the
// market price, although the captions begin with 1 and 3. The handler is attached last, so filling
// the box cannot call it.
TXPComboBox *MakePriceType(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int w,
                           TNotifyEvent change) {
  auto *box = dialogparts::Place<TXPComboBox>(owner, parent, name, x, y, w, 20);
  box->SetStyle(csDropDownList);
  box->Items()->Add("1.限价");
  box->Items()->Add("3.市价");
  box->SetItemIndex(0);
  box->OnChange = std::move(change);
  return box;
}

// Derives the order from the button's place in the list, which must hold buy and sell pairs for
// open, close today and close, in that order. Index 3 gives 3 % 2 = 1, a sell, and 3 / 2 = 1,
// close today.
bool OrderOfButton(const TObject *sender, std::initializer_list<const TObject *> buttons, bool *buy, int *kind) {
  int i = 0;
  for (const TObject *b : buttons) {
    // A null entry is skipped but still counted below, so a button that does not exist does not
    // shift the meaning of those after it.
    if (b && b == sender) {
      *buy = i % 2 == 0;
      *kind = i / 2;
      return true;
    }
    ++i;
  }
  return false;
}

// Creates a new GDI font on each call; the caller owns the handle and must release it with
// DeleteObject.
HFONT SystemFont(bool underline) {
  LOGFONT lf{};
  lf.lfHeight = 16;
  lf.lfWeight = FW_BOLD;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, "System");
  return CreateFontIndirect(&lf);
}

// Integer arithmetic: a button 30 high gives 150 / 14 = 10, and the price row below then reaches
// down to 13.
int PriceBottomOf(int height) { return height * 5 / 14; }

RECT PriceRowOf(int width, int height) { return RECT{0, 0, width, PriceBottomOf(height) + 3}; }

}  // namespace orderentry

using namespace orderentry;

namespace {

// Reads best bid and ask from the market tables. A missing table or an index beyond count returns
// the default quote, and a zero divisor returns the decimals alone, which avoids dividing by zero.
EntryQuote MarketQuote(const CContractInfo &c) {
  EntryQuote q;
  TMarketData *m = TDataIO::Market(c.stk.market);
  if (!m || !m->quotes || !m->names || c.stk.index >= m->count) return q;
  const STKNAME &name = m->names[c.stk.index];
  q.decimals = name.decimals;
  if (name.priceDivisor == 0) return q;
  // Table prices are scaled by the divisor: a stored 35004 with divisor 10 is 3500.4.
  q.bid = static_cast<double>(m->quotes[c.stk.index].bid[0].price) / name.priceDivisor;
  q.ask = static_cast<double>(m->quotes[c.stk.index].ask[0].price) / name.priceDivisor;
  return q;
}

// The kind's word and the order side's.
const char *KindText(int kind) { return kind == 0 ? "开仓" : kind == 1 ? "平今" : "平仓"; }

// Texts in the broker's answer that say a close exceeded the closable volume.
bool OverClose(const char *text) {
  for (const char *k : {"过平仓", "超过可平仓数量", "超过可平今数量", "大于可平仓数量", "超过可平数量"})
    if (std::strstr(text, k)) return true;
  return false;
}

void Log(const std::string &text) { WriteTradeLog('c', text.c_str(), 1); }

}  // namespace

// The query interval is held as a pointer and read at each query, so a later change of the setting
// applies at once; the int must outlive this object. The window is a callback for the same reason:
// the handle is asked for when a box needs its owner.
TOrderEntry::TOrderEntry(TComponent *owner, TWinControl *panel, std::function<HWND()> window,
                         const int *queryIntervalMs)
    : panel_(panel), window_(std::move(window)), queryIntervalMs_(queryIntervalMs) {
  MakeControls(owner, panel);
}

void TOrderEntry::MakeControls(TComponent *owner, TWinControl *panel) {
  using dialogparts::Place;
  // The entry's labels take a click as the panel does: the keys go to the window the
  // panel's Tag names, else to the contract box.
  auto label = [&](const char *caption, int x, int y) {
    auto *l = Place<TLabel>(owner, panel, "", x, y + 4, 34, 12);
    l->SetCaption(caption);
    l->SetTransparent(true);
    l->OnClick = [this](TObject *s) { Panel12Click(s); };
    return l;
  };
  label("合约:", 4, 4);
  ComboBox1 = Place<TXPComboBox>(owner, panel, "ComboBox1", 38, 4, 96, 20);
  ComboBox1->SetDropDownCount(12);
  ComboBox1->OnExit = [this](TObject *s) { ComboBox1Exit(s); };
  ComboBox1->OnChange = [this](TObject *s) { ComboBox1Change(s); };
  label("数量:", 144, 4);
  XPEdit1 = Place<TXPEdit>(owner, panel, "XPEdit1", 178, 4, 88, 20);
  XPEdit1->SetText("1");
  XPEdit1->SetNumbersOnly(true);
  XPEdit1->OnChange = [this](TObject *s) { XPEdit1Change(s); };
  UpDown1 = MakeVolumeStep(owner, panel, "UpDown1", XPEdit1);
  label("报价:", 4, 28);
  ComboBox5 = MakePriceType(owner, panel, "ComboBox5", 38, 28, 96, [this](TObject *s) { ComboBox5Change(s); });
  label("价格:", 144, 28);
  XPEdit2 = Place<TXPPriceEdit>(owner, panel, "XPEdit2", 178, 28, 88, 20);
  XPEdit2->OnExit = [this](TObject *s) { XPEdit2Exit(s); };
  XPEdit2->OnChange = [this](TObject *s) { XPEdit2Change(s); };
  XPUpDown3 = MakePriceStep(owner, panel, "XPUpDown3", 266, 28, 20,
                            [this](TObject *s, bool &allow, short v, TUpDownDirection d) {
                              XPUpDown3ChangingEx(s, allow, v, d);
                            });
  label("资金:", 4, 52);
  XPEdit6 = Place<TXPEdit>(owner, panel, "XPEdit6", 38, 52, 96, 20);
  XPEdit6->SetReadOnly(true);
  label("可开:", 144, 52);
  XPEdit7 = Place<TXPEdit>(owner, panel, "XPEdit7", 178, 52, 104, 20);
  XPEdit7->SetReadOnly(true);
  // The quote captions belong to the quote row, not to the entry's fields.
  TLabel *bidCaption = label("买价:", 4, 74);
  bidCaption->Font()->SetColor(RGB(0, 128, 0));
  bidCaption->OnClick = nullptr;
  Label20 = Place<TLabel>(owner, panel, "Label20", 38, 78, 96, 12);
  Label20->SetCaption("");
  Label20->Font()->SetColor(RGB(0, 128, 0));
  Label20->OnClick = [this](TObject *s) { Label20Click(s); };
  TLabel *askCaption = label("卖价:", 144, 74);
  askCaption->Font()->SetColor(clRed);
  askCaption->OnClick = nullptr;
  Label36 = Place<TLabel>(owner, panel, "Label36", 178, 78, 104, 12);
  Label36->SetCaption("");
  Label36->Font()->SetColor(clRed);
  // Both quote labels share one handler, which takes the price from whichever label sent the
  // click.
  Label36->OnClick = [this](TObject *s) { Label20Click(s); };

  OwnerDrawPanel1 = Place<TOwnerDrawPanel>(owner, panel, "OwnerDrawPanel1", 2, 96, 283, 114);
  OwnerDrawPanel1->SetColor(clWhite);
  auto button = [&](const char *name, const char *caption, int tag, int x, int y, bool buy) {
    auto *b = Place<TXPButton>(owner, OwnerDrawPanel1, name, x, y, 90, 30);
    b->SetCaption(caption);
    b->SetTag(tag);
    b->Font()->SetColor(buy ? clRed : RGB(0, 128, 0));
    b->OnClick = [this](TObject *s) { XPButton32Click(s); };
    b->OnDrawCaption = [this](TObject *s, HDC dc, const RECT *r) { XPButton32DrawCaption(s, dc, r); };
    return b;
  };
  XPButton33 = button("XPButton33", "卖开仓", 4, 2, 2, false);
  XPButton34 = button("XPButton34", "买平今", 5, 96, 2, true);
  XPButton37 = button("XPButton37", "买平仓", 6, 190, 2, true);
  XPButton32 = button("XPButton32", "买开仓", 1, 2, 36, true);
  XPButton2 = button("XPButton2", "卖平今", 2, 96, 36, false);
  XPButton35 = button("XPButton35", "卖平仓", 3, 190, 36, false);
  XPButton38 = Place<TXPButton>(owner, OwnerDrawPanel1, "XPButton38", 2, 72, 66, 24);
  XPButton38->SetCaption("全部撤单");
  XPButton38->SetHint("^0");
  XPButton39 = Place<TXPButton>(owner, OwnerDrawPanel1, "XPButton39", 72, 72, 58, 24);
  XPButton39->SetCaption("查可开");
  XPButton39->SetHint("^.");
  XPButton39->OnClick = [this](TObject *s) { XPButton39Click(s); };
  for (TXPButton *b : {XPButton38, XPButton39})
    b->OnDrawCaption = [this](TObject *s, HDC dc, const RECT *r) { XPButton38DrawCaption(s, dc, r); };
  CheckBox4 = Place<TXPCheckBox>(owner, OwnerDrawPanel1, "CheckBox4", 136, 76, 50, 16);
  CheckBox4->SetCaption("保值");
  // The box means hedging while the parameter means speculation, hence the inverted test.
  CheckBox4->SetChecked(Params().Venture == 0);
  CheckBox1 = Place<TXPCheckBox>(owner, OwnerDrawPanel1, "CheckBox1", 190, 76, 80, 16);
  CheckBox1->SetCaption("一键下单");
  CheckBox1->SetChecked(Params().ExpressOrder != 0);
  // The click handlers are attached after the stored states are set, so restoring them cannot run
  // the handlers.
  CheckBox1->OnClick = [this](TObject *s) { CheckBox1Click(s); };
  CheckBox4->OnClick = [this](TObject *s) { CheckBox4Click(s); };
  // The block takes its focus colour while it or one of its controls has the focus; each
  // exit asks the frame to check where the focus went.
  OwnerDrawPanel1->OnClick = [this](TObject *) {
    if (XPButton39->CanFocus()) XPButton39->SetFocus();
  };
  for (TWinControl *c : std::initializer_list<TWinControl *>{OwnerDrawPanel1, XPButton32, XPButton2, XPButton35, XPButton33,
                                                             XPButton34, XPButton37, XPButton38, XPButton39, CheckBox4,
                                                             CheckBox1}) {
    c->OnEnter = [this](TObject *s) { OwnerDrawPanel1Enter(s); };
    c->OnExit = [this](TObject *) {
      // Posted rather than sent, so the frame looks at the focus after the current change has
      // finished. The button passed along is the same one whichever control was left.
      if (const HWND frame = window_()) PostMessage(frame, WM_FRAME_FOCUSCHECK, 0, reinterpret_cast<LPARAM>(XPButton39));
    };
  }
  panel->OnClick = [this](TObject *s) { Panel12Click(s); };
}

// An installed quote source takes precedence; without one the market tables are read directly.
EntryQuote TOrderEntry::QuoteOf(const CContractInfo &contract) const {
  return quotes_ ? quotes_(contract) : MarketQuote(contract);
}

// Replaces a short code typed in the box with its contract and returns the resulting text, or the
// typed text when nothing matches. With wholeList the scan goes on using the replaced text, so
// entries can chain: A to B followed by B to C ends at C, while without it the scan stops at B.
std::string TOrderEntry::ReplaceShortCut(TXPComboBox *box, bool wholeList) {
  std::string text = box->Text().substr(0, 31);
  if (text.empty()) return text;
  const EArray<ShortContractName> &cuts = ShortCuts();
  bool replaced = false;
  for (int i = 0; i < cuts.GetSize(); ++i) {
    const ShortContractName &e = cuts.GetItems()[i];
    // The code is compared without regard to case and read with a limit of 8 bytes, because a full
    // field need not end in a zero.
    if (strcasecmp(std::string(e.shortCode, strnlen(e.shortCode, 8)).c_str(), text.c_str()) != 0) continue;
    text.assign(e.contract, strnlen(e.contract, 8));
    replaced = true;
    if (!wholeList) break;
  }
  if (!replaced) return text;
  // The handler is taken off while the box is written, otherwise the new text could call the
  // change handler again from within itself.
  const TNotifyEvent change = std::move(box->OnChange);
  box->OnChange = nullptr;
  const int index = box->Items()->IndexOf(text);
  if (index >= 0) box->SetItemIndex(index);
  box->SetText(text);
  box->OnChange = change;
  // The caret goes to the end of the replaced text.
  const HWND focus = GetFocus();
  if (focus && box->HandleAllocated() && (focus == box->Handle() || IsChild(box->Handle(), focus))) {
    const LPARAM end = static_cast<LPARAM>(text.size());
    SendMessage(box->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(end, end));
  }
  return text;
}

void TOrderEntry::ComboBox1Change(TObject *) {
  const std::string text = ReplaceShortCut(ComboBox1, false);
  if (!text.empty() && FindTradableContract(text.c_str())) {
    CopyPanelToQuickDeal(true, false, false);
    // Moving the focus leaves the contract box, and its exit handler then takes over the
    // instrument. With keyboard ordering on, the focus stays where it is.
    if (!Params().KeyboardOp && XPEdit1->CanFocus()) XPEdit1->SetFocus();
    return;
  }
  // While the text names no tradable contract, the previous instrument is dropped, so its quotes
  // do not remain beside a half-typed name.
  instrument_ = STKPTR();
  SetVolume(Classic(), 1);
  CopyPanelToQuickDeal(true, true, false);
  UpdateOrderPanelQuote();
}

void TOrderEntry::Label20Click(TObject *Sender) {
  auto *label = dynamic_cast<TLabel *>(Sender);
  if (!label) return;
  std::string text = label->Caption();
  // When the caption is blank the search finds nothing, and the whole text is erased; it then
  // reads as no price and the field below is left alone.
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  if (PriceSet(PriceValue(text))) XPEdit2->SetText(text);
}

// Commits the contract in the box as the order instrument. A null Sender marks a call from code:
// it skips the focus check, the openable query and the error box, but still updates the instrument
// and the fields.
void TOrderEntry::ComboBox1Exit(TObject *Sender) {
  if (Sender && hooks_.focusInLists && hooks_.focusInLists()) return;
  const std::string text = ComboBox1->Text().substr(0, 31);
  const CContractInfo *c = text.empty() ? nullptr : FindTradableContract(text.c_str());
  if (c) {
    const STKPTR stk = c->stk;
    // Leaving the box with the same contract must not wipe a price or volume already typed, so the
    // fields are reset for a new instrument alone.
    if (!(stk == instrument_)) {
      instrument_ = stk;
      XPEdit7->SetText("");
      XPEdit2->SetText("");
      SetVolume(Classic(), DefaultVolume());
      // Runs after instrument_ is set and the old price is cleared, as the refresh reads both.
      UpdateOrderPanelQuote();
      // The null Sender lets this query pass the waiting time that applies to clicks.
      if (Sender) XPButton39Click(nullptr);
      if (Params().SyncContract && hooks_.syncContract) hooks_.syncContract(stk);
    }
    if (hooks_.ensurePositionVisible) hooks_.ensurePositionVisible(stk);
    return;
  }
  instrument_ = STKPTR();
  XPEdit7->SetText("");
  UpdateOrderPanelQuote();
  if (!text.empty() && Sender) {
    MessageBox(window_(), "指定的合约不存在或不可交易。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    // The keys go back to the box so the name can be corrected; an empty box may be left without a
    // message.
    if (ComboBox1->CanFocus()) ComboBox1->SetFocus();
  }
}

void TOrderEntry::ComboBox5Change(TObject *) {
  // The price field is locked while the market price is chosen; the refresh that follows writes
  // the matching word into it.
  XPEdit2->SetEnabled(ComboBox5->ItemIndex() != 1);
  UpdateOrderPanelQuote();
}

// A field left without a usable price falls back to the current-price word, which SendManualOrder
// resolves at sending time; with no instrument it is blanked.
void TOrderEntry::PriceExit(TXPPriceEdit *edit) {
  if (PriceSet(PriceValue(edit->Text()))) return;
  edit->SetText(instrument_.market == 255 ? "" : kCurrentPrice);
}

void TOrderEntry::XPEdit2Exit(TObject *) { PriceExit(XPEdit2); }

// Applies when an instrument is set and the type is the limit price; otherwise the field stays as
// it is. The bid and ask serve as the starting point when the field holds no number.
void TOrderEntry::StepShownPrice(const EntryLayout &l, int direction, TWinControl *focus) {
  if (instrument_.market == 255 || l.priceType->ItemIndex() != 0) return;
  const CContractInfo *c = FindTradableContract(l.contract->Text().substr(0, 31).c_str());
  if (!c) return;
  const EntryQuote q = QuoteOf(*c);
  double p = 0;
  if (!StepPrice(PriceValue(l.price->Text()), c->priceTick, direction, q.bid, q.ask, &p)) return;
  if (focus && focus->CanFocus()) focus->SetFocus();
  // The small addition makes a halfway digit round up: 0.125 at two decimals would print as 0.12,
  // while 0.12501 prints as 0.13.
  l.price->SetText(FormatPrice(p + 0.00001, q.decimals));
}

// Refusing the change keeps the position at 0, so the next press again arrives as +1 or -1. The
// sign of the proposed value is the direction.
void TOrderEntry::XPUpDown3ChangingEx(TObject *, bool &AllowChange, short NewValue, TUpDownDirection) {
  AllowChange = false;
  StepShownPrice(Classic(), NewValue > 0 ? 1 : -1, XPEdit2);
}

void TOrderEntry::ShowPriceHint(TXPButton *button, const std::string &hint) {
  if (button->Hint() == hint) return;
  button->SetHint(hint);
  if (!button->HandleAllocated()) return;
  // Repaints just the price row, without erasing the background, so frequent quotes do not redraw
  // the whole button.
  const RECT row = PriceRowOf(button->Width(), button->Height());
  InvalidateRect(button->Handle(), &row, FALSE);
}

// Refreshes the shown panel from the current quote and then passes the price on to the quick-deal
// bar. A typed price is left alone; the field is written when it holds no price, when the market
// price is chosen or when there is no contract.
void TOrderEntry::UpdateOrderPanelQuote() {
  const EntryLayout l = Shown();
  const bool simple = Simple();
  const CContractInfo *c =
      instrument_.market == 255 ? nullptr : FindTradableContract(l.contract->Text().substr(0, 31).c_str());
  // A control is written (and so repainted) only when its text changes: the quote of the
  // order instrument comes many times a second and mostly repeats.
  auto setText = [](TControl *c, const std::string &text) {
    if (c->Text() != text) c->SetText(text);
  };
  if (!c) {
    ShowPriceText(l.price, "");
    if (simple) {
      ShowPriceHint(XPButton1032, "");
      ShowPriceHint(XPButton1033, "");
    } else {
      setText(Label20, "");
      setText(Label36, "");
    }
    CopyPanelToQuickDeal(false, false, true);
    return;
  }
  const EntryQuote q = QuoteOf(*c);
  if (simple) {
    const double typed = PriceValue(l.price->Text());
    if (l.priceType->ItemIndex() == 1) {
      ShowPriceText(l.price, kMarketPrice);
      ShowPriceHint(XPButton1032, "");
      ShowPriceHint(XPButton1033, "");
    } else if (PriceSet(typed)) {
      // A typed price applies to both sides, so both buttons show it; without one they show the
      // ask and the bid separately.
      ShowPriceHint(XPButton1032, "^" + FormatPrice(typed + 1e-6, q.decimals));
      ShowPriceHint(XPButton1033, "^" + FormatPrice(typed + 1e-6, q.decimals));
    } else {
      ShowPriceText(l.price, kCurrentPrice);
      ShowPriceHint(XPButton1032, "^" + FormatPrice(q.ask + 1e-6, q.decimals));
      ShowPriceHint(XPButton1033, "^" + FormatPrice(q.bid + 1e-6, q.decimals));
    }
  } else {
    setText(Label36, FormatPrice(q.ask + 1e-6, q.decimals));
    setText(Label20, FormatPrice(q.bid + 1e-6, q.decimals));
    if (ComboBox5->ItemIndex() == 1)
      ShowPriceText(XPEdit2, kMarketPrice);
    else if (!PriceSet(PriceValue(XPEdit2->Text())))
      ShowPriceText(XPEdit2, kCurrentPrice);
  }
  CopyPanelToQuickDeal(false, false, true);
}

void TOrderEntry::PriceError(const std::string &text) {
  MessageBox(window_(), text.c_str(), "下单出错", MB_ICONWARNING | MB_TOPMOST);
  // The panel may have gone while the box was up, and the focus is then left alone. A hook that is
  // not installed counts as visible.
  if (hooks_.panelVisible && !hooks_.panelVisible()) return;
  // The price at fault takes the keys with its text selected: the next digits replace it.
  TXPPriceEdit *edit = fromBar_ && XPPriceEdit2 && XPPriceEdit2->CanFocus() ? XPPriceEdit2 : Shown().price;
  updownnumbers::FocusAndSelect(edit);
}

void TOrderEntry::FocusButtons() {
  if (hooks_.panelVisible && !hooks_.panelVisible()) return;
  // The panel's focus click chooses: the button block on the trading page, the page tree
  // or tab strip on another page (an order from the quick-deal bar) or when folded away.
  if (hooks_.focusClick) return hooks_.focusClick();
  ClickBlock();
}

// Differs from FocusButtons in giving the keys to the block even when the panel's focus click
// would choose another place; it defers to that click when the panel is folded.
void TOrderEntry::FocusBlock() {
  if (hooks_.panelVisible && !hooks_.panelVisible()) return;
  // Folded away the block is hidden: the panel's focus click takes its place.
  if (hooks_.folded && hooks_.folded() && hooks_.focusClick) return hooks_.focusClick();
  ClickBlock();
}

void TOrderEntry::ClickBlock() {
  // The keys go where a click on the block puts them: the simple panel's click gives them
  // to the window named in its Tag, else to its contract box; the classic block's to 查可开.
  if (Simple()) {
    Panel1012Click(Panel1012);
  } else if (OwnerDrawPanel1->OnClick) {
    OwnerDrawPanel1->OnClick(OwnerDrawPanel1);
  }
}

// Returns 1 when the order was accepted or stored as pending, and 0 when it was refused, cancelled
// or invalid. The kind is 0 for open, 1 for close today and 2 for close.
int TOrderEntry::SendManualOrder(bool buy, int kind) {
  // 1. The contract; copied, so that nothing of the table is read after a message box
  // (a new-day login or a close frees the table while a box is up).
  const EntryLayout l = Shown();
  const CContractInfo *entry = FindTradableContract(l.contract->Text().substr(0, 31).c_str());
  if (!entry) return 0;
  const CContractInfo c = *entry;
  const std::string contract(c.contract, strnlen(c.contract, sizeof c.contract));
  const std::string exchange(c.exchange, strnlen(c.exchange, sizeof c.exchange));
  const EntryQuote q = QuoteOf(c);

  // 2. The price.
  double price = -1.0;
  // A price below zero stands for the market price from here on: the log line, the confirmation,
  // the insert call and KeepPending all rely on it.
  if (l.priceType->ItemIndex() != 1) {
    const std::string text = l.price->Text();
    const double p = PriceValue(text);
    if (PriceSet(p)) {
      if (!OnTick(p, c.priceTick)) {
        char format[64], message[128];
        // Builds the format first, so the tick prints with the contract's decimals: 1 decimal
        // gives "%.1f" and a tick of 0.2 shows as 0.2.
        std::snprintf(format, sizeof format, "下单价格应为 %%.%if 的倍数。  ", q.decimals);
        std::snprintf(message, sizeof message, format, c.priceTick);
        PriceError(message);
        return 0;
      }
      price = p;
    } else if (text == kCurrentPrice) {
      // A buy starts from the ask and a sell from the bid, the prices at which the other side is
      // offering.
      const double quote = buy ? q.ask : q.bid;
      if (!PriceSet(quote)) {
        PriceError(buy ? "卖一价为 0 ，请手工设定下单价格。" : "买一价为 0 ，请手工设定下单价格。");
        return 0;
      }
      const int m = Params().ManualOffset;
      // The offset moves the price toward a quicker fill. With 2 ticks of 0.2, a buy at ask 3500.0
      // goes out at 3500.4 and a sell at bid 3499.8 at 3499.4. The 1e-7 offsets rounding loss in
      // the sum.
      price = m == 0 ? quote : buy ? quote + m * c.priceTick + 1e-7 : quote - m * c.priceTick + 1e-7;
    } else {
      PriceError("请填入正确的下单价格。  ");
      return 0;
    }
  }

  // 3. The simple panel's information line is cleared.
  Info("", 0);

  // 4. The volume: a whole number within the up-down's range, else refused (never clamped
  // into an order the trader did not type), with the keys back in the field that holds it.
  int volume = 0;
  if (!updownnumbers::ParseInRange(l.volume->Text(), l.volumeStep->Min(), l.volumeStep->Max(), &volume)) {
    TXPEdit *field = fromBar_ && XPEdit12 && XPEdit12->CanFocus() ? XPEdit12 : l.volume;
    updownnumbers::RefuseNumber(window_(), field, l.volumeStep->Min(), l.volumeStep->Max(), "数量");
    return 0;
  }
  SetVolume(l, volume);

  // 5. The log line.
  const bool hedge = l.hedge->Checked();
  const char *side = buy ? "买入" : "卖出";
  const char *purpose = hedge ? "保值" : "投机";
  char line[512];
  int n = std::snprintf(line, sizeof line, "手工下单: %s %s %s %i手 价格: ", contract.c_str(), side, KindText(kind), volume);
  if (price < 0)
    std::snprintf(line + n, sizeof line - n, "市价（任意价），%s。", purpose);
  else
    std::snprintf(line + n, sizeof line - n, "%.2f，%s。", price, purpose);
  Log(line);

  // 6. Close today only where the exchange needs it.
  if (kind == 1 && IsCloseTodayExchange(exchange.c_str()) == 0) {
    std::snprintf(line, sizeof line, "市场%s无需使用平今，以平仓代替。", exchange.c_str());
    Log(line);
    // Changed before the confirmation and before the open/close code is chosen, so the trader
    // confirms the kind that is really sent. The first log line has already recorded the kind that
    // was clicked.
    kind = 2;
  }

  // 7. The confirmation.
  if (!l.oneClick->Checked()) {
    if (price < 0)
      std::snprintf(line, sizeof line, "%s %s %s %i手 价格: 市价（任意价），%s，确认吗？  ", contract.c_str(), side,
                    KindText(kind), volume, purpose);
    else
      std::snprintf(line, sizeof line, "%s %s %s %i手 价格: %.2f，%s，确认吗？  ", contract.c_str(), side, KindText(kind),
                    volume, price, purpose);
    const int answer = MessageBox(window_(), line, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    // Done before the answer is looked at, so the focus returns to the panel after a yes and a no
    // alike.
    FocusBlock();
    if (answer != IDYES) {
      Log("用户放弃下单。");
      return 0;
    }
  }

  // 8. The order.
  OrderInsertFn insert = TradeGate.OrderInsert();
  if (!insert) return 0;
  // The buffer works both ways: it goes in holding the order's origin and, after a refusal, is
  // read as the broker's answer.
  char error[1024] = "手工下单";
  // The gate numbers the kinds differently from the buttons: close today, 1 here, becomes 2, and
  // close, 2 here, becomes 1.
  const int openClose = kind == 0 ? 0 : kind == 1 ? 2 : 1;
  const int result = insert(contract.c_str(), exchange.c_str(), price, volume, buy ? 1 : 0, openClose, hedge ? 0 : 1,
                            nullptr, error);
  if (result == 0) {
    Log("下单完毕。");
    return 1;
  }

  // 10. A refusal: the broker's text without its server part, with help for over-closing.
  auto refusal = [&](char *answer) {
    answer[1023] = 0;
    // Cuts the buffer itself, so the later search for the closed-market text sees the shortened
    // answer too.
    if (char *cut = std::strstr(answer, "Server message:")) *cut = 0;
    Log(answer);
    std::string shown = answer;
    if (kind != 0 && OverClose(answer))
      shown +=
          "\r\n\r\n\r\n解决方法：\r\n1. 如持仓数量显示不正确，请在持仓列表中点击鼠标右键，选择“刷新”；\r\n2. "
          "对于上海期货交易所合约，今仓请使用“平今”，昨仓请使用“平仓”；\r\n3. 登录交易时，电信用户请选择电信站点，"
          "网通用户请选择网通站点。";
    return shown;
  };
  std::string text = refusal(error);

  // 11. A closed seat: kept as a pending order at once, on request, or never.
  const int keepMode = Params().Autopending1;
  // Mode 2 never stores an order, mode 1 stores it at once, and other values ask first.
  if (keepMode != 2 && std::strstr(error, "未处于开盘状态")) {
    text += "\r\n\r\n是否将该委托存为预埋单，待开盘后自动发出？";
    if (keepMode == 1) return KeepPending(c, buy, kind, hedge, price, volume);
    const int answer = MessageBox(window_(), text.c_str(), "下单出错", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (answer != IDYES) {
      FocusButtons();
      return 0;
    }
    // The first buffer now holds the refusal, so the second attempt needs a fresh one with the
    // origin text.
    char again[1024] = "手工下单";
    // The market may have opened while the question was up, so a yes first tries to send again.
    // The order is stored if the answer is still that the market is closed; another refusal falls
    // through to the error box.
    if (insert(contract.c_str(), exchange.c_str(), price, volume, buy ? 1 : 0, openClose, hedge ? 0 : 1, nullptr,
               again) == 0) {
      Log("下单完毕。");
      return 1;
    }
    text = refusal(again);
    if (std::strstr(again, "未处于开盘状态")) return KeepPending(c, buy, kind, hedge, price, volume);
  }
  // 13. Shown as an error.
  MessageBox(window_(), text.c_str(), "错误", MB_ICONWARNING | MB_TOPMOST);
  FocusButtons();
  return 0;
}

// Stores a refused order in the pending list and returns 1, so the caller treats it like a sent
// one. Without an engine, or when the list cannot grow, it returns 0 and nothing is stored.
int TOrderEntry::KeepPending(const CContractInfo &c, bool buy, int kind, bool hedge, double price, int volume) {
  if (!engine_) {
    FocusButtons();
    return 0;
  }
  // Taken once, so the new number and the save refer to the same store.
  const PendingStore store = engine_->Pending();
  const unsigned number = NextPendingOrderNumber(store);
  CNorvOrderField o = MakePendingOrder(c, number, buy ? '0' : '1', kind == 0 ? '0' : kind == 2 ? '1' : '3',
                                       hedge ? '3' : '1', price, volume);
  // The price type follows the same sign rule as the order: below zero is the market price.
  o.priceType = price < 0 ? '1' : '2';
  EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
  if (orders.Add(o) < 0) {
    Log("内存不足，添加预埋单失败。");
    MessageBox(window_(), "内存不足，添加预埋单失败。  ", "错误", MB_ICONERROR | MB_TOPMOST);
    FocusButtons();
    return 0;
  }
  // The sort moves the orders: the list is refilled before a box of the save can run.
  SortOrders(orders);
  if (ordersChanged_) ordersChanged_();
  SavePendingOrders(orders, store);
  char line[128];
  std::snprintf(line, sizeof line, "已将下单出错的委托添加为预埋单 %u", number);
  Log(line);
  FocusButtons();
  return 1;
}

// Follow-up to a successful order. When it came from the quick-deal bar, the bar's price is reset
// first and copied to the panel, so the refresh that follows works on the new text.
void TOrderEntry::AfterSent(bool fromBar) {
  const EntryLayout l = Shown();
  if (fromBar) {
    if (Params().ResetToNow && XPPriceEdit2 && XPPriceEdit2->Enabled()) {
      XPPriceEdit2->SetText(kCurrentPrice);
      CopyQuickDealToPanel(false, false, true);
      UpdateOrderPanelQuote();
    }
  } else if (Params().ResetToNow && l.priceType->ItemIndex() == 0) {
    l.price->SetText(kCurrentPrice);
    UpdateOrderPanelQuote();
  }
  if (Params().ResetUI && hooks_.resetPage) hooks_.resetPage();
  // Comes after the page reset, so a hidden panel appears already in its final state.
  if (fromBar && hooks_.panelVisible && !hooks_.panelVisible() && hooks_.showPanel) hooks_.showPanel();
}

void TOrderEntry::XPButton32Click(TObject *Sender) {
  bool buy = true;
  int kind = 0;
  // The order of this list is what gives the buttons their meaning: buy before sell, for open,
  // close today and close in turn.
  if (!OrderOfButton(Sender, {XPButton32, XPButton33, XPButton34, XPButton2, XPButton37, XPButton35}, &buy, &kind))
    return;
  if (SendManualOrder(buy, kind) == 1) AfterSent(false);
}

void TOrderEntry::XPButton39Click(TObject *Sender) { QueryOpenable(Sender, false); }

// Asks the gate how many lots can be opened. A null Sender skips the waiting time but still
// records the query, so a click on the same contract shortly afterwards is held back.
void TOrderEntry::QueryOpenable(TObject *Sender, bool simple) {
  const EntryLayout l = simple ? SimpleLayout() : Classic();
  const std::string text = l.contract->Text().substr(0, 31);
  if (text.empty()) return;
  // The classic panel asks in boxes, the simple one writes into its information line.
  auto tell = [&](const char *boxText, const std::string &lineText) {
    if (simple) {
      Info(lineText, 2);
      return;
    }
    MessageBox(window_(), boxText, "提示", MB_ICONWARNING | MB_TOPMOST);
    FocusButtons();
  };
  DWORD now = GetTickCount();
  // A stored tick of 0 means that nothing has been asked yet, so a tick count that happens to be 0
  // is moved to 1.
  if (now == 0) now = 1;
  const DWORD interval = queryIntervalMs_ ? static_cast<DWORD>(*queryIntervalMs_) : 10000;
  // The wait applies to repeating the same contract, compared without regard to case; a different
  // one can be queried at once.
  if (Sender && lastQueryTick_ != 0 && !TickTimedOut(lastQueryTick_, now, interval) &&
      strcasecmp(text.c_str(), lastQueryContract_.c_str()) == 0) {
    char box[160], line[96];
    std::snprintf(box, sizeof box, "为减轻对交易服务器的压力，两次查询之间应间隔 %u 秒。  ", interval / 1000);
    std::snprintf(line, sizeof line, "两次查询之间应间隔 %u 秒。", interval / 1000);
    tell(box, line);
    return;
  }
  lastQueryTick_ = now;
  lastQueryContract_ = text;
  const CContractInfo *c = FindTradableContract(text.c_str());
  if (!c) return;
  double price = 0;
  if (l.priceType->ItemIndex() != 1) {
    price = PriceValue(l.price->Text());
    if (!PriceSet(price)) {
      if (l.price->Text() != kCurrentPrice) {
        if (simple) {
          Info("请填入正确的价格。", 2);
        } else {
          MessageBox(window_(), "请填入正确的价格。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
        }
        if (l.price->CanFocus()) l.price->SetFocus();
        return;
      }
      // With no typed price the ask is used, the price an opening buy would meet. For the market
      // price type the value stays 0.
      price = QuoteOf(*c).ask;
    }
  }
  QueryMaxOrderVolumeFn query = TradeGate.QueryMaxOrderVolume();
  if (!query) return;
  const std::string contract(c->contract, strnlen(c->contract, sizeof c->contract));
  const std::string exchange(c->exchange, strnlen(c->exchange, sizeof c->exchange));
  const int result = query(contract.c_str(), exchange.c_str(), price, 1, 0, l.hedge->Checked() ? 0 : 1);
  // Zero means that the request was accepted, not that a volume is known; the simple panel
  // therefore reports that the query is running.
  if (result != 0) {
    char box[96], line[64];
    std::snprintf(box, sizeof box, "查询可开数量失败(%i)。  ", result);
    std::snprintf(line, sizeof line, "查询可开数量失败 (%i) ", result);
    tell(box, line);
    return;
  }
  if (simple) Info("正在查询可开数量...", 1);
}
