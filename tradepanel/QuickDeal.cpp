// The quick-deal bar (PanelQuickDeal under the tool bar): contract, volume, price, the six
// order buttons and one-click ordering. It mirrors the shown order entry layout: each of its
// handlers copies the bar into the layout, runs the layout's handler and copies back, so
// that every check, message and quote rule is the layout's.
#include <cstdio>
#include <cstring>

#include "chartdraw/ChartUtil.h"
#include "frame/DialogParts.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/PanelParts.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"

using namespace orderentry;
using dialogparts::Place;

namespace {

// The bar's button captions by Tag.
constexpr const char *kQuickCaptions[6] = {"买开仓", "卖开仓", "买平今", "卖平今", "买平仓", "卖平仓"};
// A COLORREF keeps blue in its high byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000;

}  // namespace

// CheckBox1 must exist before this runs, since its state is copied at the end. Starting values are
// set before the handlers are attached, so building the bar copies nothing into the layout.
void TOrderEntry::MakeQuickDeal(TComponent *owner, TWinControl *bar) {
  PanelQuickDeal = bar;
  XPComboBox8 = Place<TXPComboBox>(owner, bar, "XPComboBox8", 4, 2, 84, 22);
  XPComboBox8->SetDropDownCount(12);
  XPComboBox8->Font()->SetStyle(fsBold);
  XPComboBox8->OnChange = [this](TObject *s) { XPComboBox8Change(s); };
  XPComboBox8->OnExit = [this](TObject *s) { XPComboBox8Exit(s); };
  auto label = [&](const char *caption, int x) {
    auto *l = Place<TLabel>(owner, bar, "", x, 7, 32, 12);
    l->SetCaption(caption);
    l->SetTransparent(true);
    // The labels return the focus as a click on the entry panel does.
    l->OnClick = [this](TObject *) {
      // Asked at each click, so the label follows a later change of layout.
      if (Simple()) {
        FocusFromTag(Panel1012, ComboBox1001);
      } else {
        FocusFromTag(panel_, ComboBox1);
      }
    };
    return l;
  };
  label("数量:", 94);
  XPEdit12 = Place<TXPEdit>(owner, bar, "XPEdit12", 126, 2, 48, 22);
  XPEdit12->SetNumbersOnly(true);
  XPEdit12->SetText("1");
  XPEdit12->OnChange = [this](TObject *s) { XPEdit12Change(s); };
  XPUpDown1 = MakeVolumeStep(owner, bar, "XPUpDown1", XPEdit12);
  label("价格:", 196);
  XPPriceEdit2 = Place<TXPPriceEdit>(owner, bar, "XPPriceEdit2", 228, 2, 72, 22);
  XPPriceEdit2->OnChange = [this](TObject *s) { XPPriceEdit2Change(s); };
  XPPriceEdit2->OnExit = [this](TObject *s) { XPPriceEdit2Exit(s); };
  XPUpDown2 = MakePriceStep(owner, bar, "XPUpDown2", 300, 2, 22, [this](TObject *s, bool &allow, short v, TUpDownDirection d) {
    XPUpDown2ChangingEx(s, allow, v, d);
  });
  // Left to right: 买开仓, 卖平今, 卖平仓, 卖开仓, 买平今, 买平仓.
  struct ButtonPlace {
    const char *name;
    int tag;
    TXPButton **slot;
  };
  // The array's order gives only the place on the bar. The tag picks the caption and its colours:
  // even tags buy, odd ones sell, and tag / 2 is the kind. Tag 3 is a sell (3 % 2 = 1) of kind 1,
  // close today.
  const ButtonPlace places[6] = {{"XPButton42", 0, &XPButton42}, {"XPButton45", 3, &XPButton45},
                                 {"XPButton47", 5, &XPButton47}, {"XPButton43", 1, &XPButton43},
                                 {"XPButton44", 2, &XPButton44}, {"XPButton46", 4, &XPButton46}};
  // Each button is 64 wide with a gap of 2, so they start at 322, 388, 454, 520, 586 and 652; x
  // ends at 718 and the check box stands at 722.
  int x = 322;
  for (const ButtonPlace &p : places) {
    auto *b = Place<TXPButton>(owner, bar, p.name, x, 1, 64, 24);
    b->SetTag(p.tag);
    b->SetCaption(kQuickCaptions[p.tag]);
    b->OnClick = [this](TObject *s) { XPButton42Click(s); };
    b->OnDrawCaption = [this](TObject *s, HDC dc, const RECT *r) { XPButton42DrawCaption(s, dc, r); };
    *p.slot = b;
    x += 66;
  }
  XPCheckBox2 = Place<TXPCheckBox>(owner, bar, "XPCheckBox2", x + 4, 5, 84, 16);
  XPCheckBox2->SetCaption("一键下单");
  XPCheckBox2->SetChecked(CheckBox1->Checked());
  XPCheckBox2->OnClick = [this](TObject *s) { XPCheckBox2Click(s); };
}

// The three flags of the copy calls mean contract, volume and price, in this order. A tradable
// text copies only the contract; any other clears instrument_ and sets the volume back to 1.
void TOrderEntry::XPComboBox8Change(TObject *) {
  const std::string text = ReplaceShortCut(XPComboBox8, true);
  if (!text.empty() && FindTradableContract(text.c_str())) {
    CopyQuickDealToPanel(true, false, false);
    // Moving the focus on makes the box lose it, and XPComboBox8Exit then lets the layout take the
    // contract over.
    if (!Params().KeyboardOp && XPEdit12->CanFocus()) XPEdit12->SetFocus();
    return;
  }
  instrument_ = STKPTR();
  XPEdit12->SetText("1");
  XPUpDown1->SetPosition(1);
  CopyQuickDealToPanel(true, true, false);
  UpdateOrderPanelQuote();
  if (Simple()) Info("", 0);
}

void TOrderEntry::XPComboBox8Exit(TObject *) {
  CopyQuickDealToPanel(true, false, false);
  if (Simple()) {
    // A null Sender skips the test for focus in the lists and keeps the layout's mode and price
    // type.
    ComboBox1001Exit(nullptr);
  } else {
    ComboBox1Exit(nullptr);
  }
  // All three parts come back because the layout's handler resets volume and price for a new
  // contract.
  CopyPanelToQuickDeal(true, true, true);
}

void TOrderEntry::XPEdit12Change(TObject *) { CopyQuickDealToPanel(false, true, false); }

void TOrderEntry::XPPriceEdit2Change(TObject *) {
  CopyQuickDealToPanel(false, false, true);
  // The simple layout's hints follow the price at once.
  if (Simple()) XPEdit1002Change(nullptr);
}

void TOrderEntry::XPPriceEdit2Exit(TObject *) {
  CopyQuickDealToPanel(true, true, true);
  PriceExit(Shown().price);
  CopyPanelToQuickDeal(false, false, true);
}

void TOrderEntry::XPUpDown2ChangingEx(TObject *, bool &AllowChange, short NewValue, TUpDownDirection) {
  // The change is refused so that the position stays put; a press gives only a direction, +1 for a
  // NewValue above 0 and -1 otherwise.
  AllowChange = false;
  CopyQuickDealToPanel(true, true, true);
  StepShownPrice(Shown(), NewValue > 0 ? 1 : -1, XPPriceEdit2);
  CopyPanelToQuickDeal(false, false, true);
}

void TOrderEntry::XPButton42Click(TObject *Sender) {
  bool buy = true;
  int kind = 0;
  if (!OrderOfButton(Sender, {XPButton42, XPButton43, XPButton44, XPButton45, XPButton46, XPButton47}, &buy, &kind))
    return;
  CopyQuickDealToPanel(true, true, true);
  // Set only around the send, so that SendManualOrder can tell an order of the bar from one of the
  // layout.
  fromBar_ = true;
  const int sent = SendManualOrder(buy, kind);
  fromBar_ = false;
  if (sent == 1) AfterSent(true);
}

void TOrderEntry::XPButton42DrawCaption(TObject *Sender, HDC dc, const RECT *rect) {
  auto *button = dynamic_cast<TXPButton *>(static_cast<TComponent *>(Sender));
  if (!button || !rect) return;
  const int tag = static_cast<int>(button->Tag());
  if (tag < 0 || tag > 5) return;
  SetBkMode(dc, TRANSPARENT);
  HFONT font = panelparts::SongFont(14, true);
  HGDIOBJ old = SelectObject(dc, font);
  const char *caption = kQuickCaptions[tag];
  SIZE one{};
  // The lengths are bytes: one GBK character takes 2, and the caption counts as three cells of
  // this width. With a rectangle from 4 to 60 and w = 14, left is (64 - 42 - 1) / 2 = 10.
  GetTextExtentPoint32(dc, caption, 2, &one);
  const int w = one.cx;
  const int left = (rect->left + rect->right - 3 * w - 1) / 2;
  const int top = rect->top + (rect->bottom - rect->top - one.cy) / 2;
  const bool buy = tag % 2 == 0;
  const int kind = tag / 2;  // 0 open, 1 close today, 2 close
  SetTextColor(dc, buy ? kRed : kGreen);
  TextOutAA(dc, left, top, caption, 2);
  SetTextColor(dc, kind == 0 ? kRed : kind == 1 ? kBlue : kGreen);
  TextOutAA(dc, left + w, top, caption + 2, 4);
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
}

void TOrderEntry::XPCheckBox2Click(TObject *) {
  TXPCheckBox *box = Simple() ? CheckBox1001 : CheckBox1;
  const bool disabled = box->ClicksDisabled();
  // Clicks are off while the state is copied, so the handler runs once, by the explicit call
  // below, and with the box as Sender, without which CheckBox1001Click would not ask its question.
  box->SetClicksDisabled(true);
  box->SetChecked(XPCheckBox2->Checked());
  box->SetClicksDisabled(disabled);
  // As if the layout's box were clicked: its warning and the stored setting.
  if (Simple()) {
    CheckBox1001Click(CheckBox1001);
  } else {
    CheckBox1Click(CheckBox1);
  }
}
