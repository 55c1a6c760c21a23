// What the order entry layouts share and what other parts call on them: the shown layout,
// the contract and price given by other views, the closable volumes, the copies to and from
// the quick-deal bar, one-click ordering and hedging, the focus look of the button block and
// the owner-drawn order buttons of the classic panel.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "chartdraw/ChartUtil.h"
#include "controls/UpDownNumbers.h"
#include "datacore/TMarketData.h"
#include "frame/FrameMessages.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "tradepanel/OrderEntry.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"

using namespace orderentry;

namespace {

// The instrument's place in the tradable contract table (-1 when it is not there) and its
// contract code.
int TradableIndexOf(const STKPTR &stk, std::string *code) {
  // Linear search by instrument. The result is an index into the table, good only as long as the
  // table is not refilled, so callers use it at once and keep the instrument instead.
  TradableContractTable &table = TradableContracts();
  for (int i = 0; i < table.count; ++i) {
    if (table.items[i].stk == stk) {
      *code = std::string(table.items[i].contract, strnlen(table.items[i].contract, 8));
      return i;
    }
  }
  // A miss empties the code as well, so a caller may write it to a box without checking the index
  // first.
  code->clear();
  return -1;
}

// Sets a check box without running its click handler.
void SetCheckedQuietly(TXPCheckBox *box, bool checked) {
  // The simple panel's and the bar's boxes are null until those parts are made, so callers pass
  // all of them without checking.
  if (!box) return;
  // The earlier state is put back rather than false, so a call made while clicks are already
  // disabled leaves them disabled.
  const bool disabled = box->ClicksDisabled();
  box->SetClicksDisabled(true);
  box->SetChecked(checked);
  box->SetClicksDisabled(disabled);
}

// Runs f with the change handler of each control detached.
template <class F>
void Detached(std::initializer_list<TControl *> controls, F f) {
  struct Saved {
    TControl *control;
    TNotifyEvent change;
  };
  std::vector<Saved> saved;
  // A null control matches neither cast and is skipped, so callers may list controls that have not
  // been made. List a control only once: a second entry would save the handler already emptied
  // and, being restored last, would leave the control without one.
  for (TControl *c : controls) {
    if (auto *edit = dynamic_cast<TCustomEdit *>(c)) {
      // Only OnChange is taken away; exit and click handlers still run while f does its work.
      saved.push_back({c, std::move(edit->OnChange)});
      edit->OnChange = nullptr;
    } else if (auto *box = dynamic_cast<TCustomComboBox *>(c)) {
      saved.push_back({c, std::move(box->OnChange)});
      box->OnChange = nullptr;
    }
  }
  f();
  for (Saved &s : saved) {
    if (auto *edit = dynamic_cast<TCustomEdit *>(s.control)) edit->OnChange = std::move(s.change);
    if (auto *box = dynamic_cast<TCustomComboBox *>(s.control)) box->OnChange = std::move(s.change);
  }
}

// The key number (or key) of a button in the underlined "system" font, 3 pixels from its
// left edge and vertically centred (the caption's rectangle is 4 pixels inside the button).
void DrawKeyCorner(HDC dc, const RECT *rect, const std::string &text) {
  HFONT font = SystemFont(true);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TextOut(dc, rect->left + 3 - 4, rect->top + (rect->bottom - rect->top - size.cy) / 2, text.c_str(),
          static_cast<int>(text.size()));
  // The old font goes back first, because GDI does not delete a font while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

// The setting alone is not enough: until Panel1012 exists the classic layout counts as shown, so
// the shared routines never get the simple panel's null controls.
bool TOrderEntry::Simple() const { return Params().SimpleUI != 0 && Panel1012 != nullptr; }

EntryLayout TOrderEntry::Classic() const {
  EntryLayout l;
  l.contract = ComboBox1;
  l.priceType = ComboBox5;
  l.price = XPEdit2;
  l.priceStep = XPUpDown3;
  l.volume = XPEdit1;
  l.volumeStep = UpDown1;
  l.hedge = CheckBox4;
  l.oneClick = CheckBox1;
  l.panel = panel_;
  l.block = OwnerDrawPanel1;
  return l;
}

EntryLayout TOrderEntry::SimpleLayout() const {
  // Without a simple panel the classic controls stand in, so the result can be used without null
  // checks.
  if (!Panel1012) return Classic();
  EntryLayout l;
  l.contract = ComboBox1001;
  l.priceType = ComboBox1005;
  l.price = XPEdit1002;
  l.priceStep = XPUpDown1003;
  l.volume = XPEdit1001;
  l.volumeStep = UpDown1001;
  l.hedge = CheckBox1004;
  l.oneClick = CheckBox1001;
  l.panel = Panel1012;
  // The simple panel has no separate button block, so the panel fills both roles.
  l.block = Panel1012;
  return l;
}

EntryLayout TOrderEntry::Shown() const { return Simple() ? SimpleLayout() : Classic(); }

void TOrderEntry::Info(const std::string &text, int colour) {
  if (!Label1005) return;
  // Colour 0 touches neither branch, so the text appears in whatever colour the last message set.
  if (colour == 1) Label1005->Font()->SetColor(clBlue);
  if (colour == 2) Label1005->Font()->SetColor(clRed);
  Label1005->SetCaption(text);
}

int TOrderEntry::DefaultVolume() const {
  // The table's volume is forced into 1..32767: a default of 0 gives 1 and 40000 gives 32767. An
  // instrument that is not in the table gives 1. It reads instrument_, so set that before calling.
  TradableContractTable &table = TradableContracts();
  for (int i = 0; i < table.count; ++i)
    if (table.items[i].stk == instrument_) return std::clamp(table.items[i].defaultVolume, kVolumeMin, kVolumeMax);
  return 1;
}

void TOrderEntry::SetVolume(const EntryLayout &l, int volume) {
  // Nothing is detached here, so the volume's change handler may run. Wrap the call in Detached
  // where that is not wanted.
  l.volume->SetText(std::to_string(volume));
  l.volumeStep->SetPosition(volume);
}

// ---- Other views ----

bool TOrderEntry::SetOrderContract(const STKPTR &stk) {
  TradableContractTable &table = TradableContracts();
  // Without a contract table nothing is touched: the present contract, price and volume stay as
  // they are.
  if (!table.items || table.count <= 0) return false;
  std::string code;
  const int found = TradableIndexOf(stk, &code);
  // Choosing the present order contract again only brings the other views to it. Returning here
  // keeps the price and volume the trader has already entered.
  if (found >= 0 && stk == instrument_) {
    if (hooks_.conditionContract) hooks_.conditionContract(code);
    if (hooks_.ensurePositionVisible) hooks_.ensurePositionVisible(stk);
    return true;
  }
  XPEdit7->SetText("");
  const EntryLayout l = Shown();
  if (found >= 0) {
    // The change handler is detached because the instrument, volume and price are set by the steps
    // below, not by the box.
    Detached({l.contract}, [&] {
      // The table index serves as the item index, so the box must list the contracts in table
      // order. If the box is shorter, the code is still written as text.
      if (found < l.contract->Items()->Count()) l.contract->SetItemIndex(found);
      l.contract->SetText(code);
    });
    // This must come before the steps below: DefaultVolume and the quote refresh both work from
    // instrument_.
    instrument_ = stk;
    if (Simple()) {
      XPButton1002Click(nullptr);
      Info("", 0);
    } else {
      XPEdit2->SetText("");
      SetVolume(l, DefaultVolume());
      UpdateOrderPanelQuote();
    }
    if (hooks_.conditionContract) hooks_.conditionContract(code);
    // Needs the contract box already written, since it looks the contract up by that text. Outside
    // the simple layout's close modes it returns without doing anything.
    ShowClosableVolumes();
    if (hooks_.ensurePositionVisible) hooks_.ensurePositionVisible(stk);
  } else {
    // An instrument that cannot be traded empties the entry instead of leaving the former contract
    // there, so no order can go to a contract the trader has moved away from.
    Detached({l.contract}, [&] {
      l.contract->SetItemIndex(-1);
      l.contract->SetText("");
    });
    // The volume is given as 1 because instrument_ still holds the former contract here, and
    // DefaultVolume would return that contract's volume.
    SetVolume(l, 1);
    if (hooks_.conditionContract) hooks_.conditionContract("");
    instrument_ = STKPTR();
    UpdateOrderPanelQuote();
  }
  // The contract box was written with its handler detached, so the bar has to be brought into line
  // here.
  CopyPanelToQuickDeal(true, true, true);
  return found >= 0;
}

bool TOrderEntry::SetOrderPriceFromChart(const STKPTR &stk, double price, bool buy) {
  // The reset is run here too because SetOrderContract returns early for the contract already
  // chosen and would leave the former entries. It has to precede the price, which it could
  // otherwise overwrite.
  if (Simple()) XPButton1002Click(nullptr);
  if (!SetOrderContract(stk)) return false;
  const EntryLayout l = Shown();
  // Two decimals are used if the contract text is not found. With 1 decimal a price of 3512.5 is
  // written as "3512.5", with 2 as "3512.50".
  int decimals = 2;
  if (const CContractInfo *c = FindTradableContract(l.contract->Text().substr(0, 31).c_str()))
    decimals = QuoteOf(*c).decimals;
  l.price->SetText(FormatPrice(price, decimals));
  if (Simple()) UpdateOrderPanelQuote();
  const bool folded = hooks_.folded && hooks_.folded();
  auto pointAt = [](TControl *button) {
    // A button that is missing, hidden or without a window leaves the pointer where it is. Only
    // the pointer moves; no click is sent, so the trader still has to press.
    if (!button || !button->Visible()) return;
    // The middle of the button in its own coordinates, (40, 20) for a button of 80 by 40, which is
    // then converted to screen coordinates for SetCursorPos.
    POINT p{button->Width() / 2, button->Height() / 2};
    if (auto *w = dynamic_cast<TWinControl *>(button); w && w->HandleAllocated()) {
      ClientToScreen(w->Handle(), &p);
      SetCursorPos(p.x, p.y);
    }
  };
  // With the entry folded away its buttons cannot be reached, so the pointer goes to the bar's
  // button further down, after the bar has received the price.
  if (!folded) pointAt(Simple() ? (buy ? XPButton1032 : XPButton1033) : (buy ? XPButton32 : XPButton33));
  CopyPanelToQuickDeal(true, true, true);
  if (folded && PanelQuickDeal && PanelQuickDeal->Visible()) pointAt(buy ? XPButton42 : XPButton43);
  return true;
}

// ---- A change of layout ----

void TOrderEntry::TakeOverLayout() {
  // Call this after the setting has changed: Simple() already names the layout being switched to,
  // and the other one is the source.
  if (Simple()) {
    // To the simple layout: the classic box's contract, which becomes the order contract,
    // then the simple panel's reset.
    const int index = ComboBox1->ItemIndex();
    const std::string text = ComboBox1->Text();
    Detached({ComboBox1001}, [&] {
      // An index beyond the simple box's list becomes -1; the text written next still names the
      // contract.
      ComboBox1001->SetItemIndex(index < ComboBox1001->Items()->Count() ? index : -1);
      ComboBox1001->SetText(text);
    });
    const std::string code = text.substr(0, 31);
    const CContractInfo *c = code.empty() ? nullptr : FindTradableContract(code.c_str());
    // A text that is empty or names no tradable contract leaves the entry without an order
    // instrument.
    instrument_ = c ? c->stk : STKPTR();
    XPButton1002Click(nullptr);
  } else {
    // To the classic layout: the order instrument's contract with its default volume, an
    // empty price of the limit type; the bid and ask are the contract's.
    std::string code;
    // Market 255 marks an instrument that is not set. The search is skipped then, and the empty
    // code clears the box below.
    const int found = instrument_.market != 255 ? TradableIndexOf(instrument_, &code) : -1;
    Detached({ComboBox1}, [&] {
      ComboBox1->SetItemIndex(found < ComboBox1->Items()->Count() ? found : -1);
      ComboBox1->SetText(code);
    });
    // An instrument no longer in the table is dropped before the volume and quote are worked out
    // from it.
    if (found < 0) instrument_ = STKPTR();
    SetVolume(Classic(), DefaultVolume());
    Detached({ComboBox5}, [&] { ComboBox5->SetItemIndex(0); });
    // The price type was set with its handler detached, so the price field, which a market order
    // may have left disabled, is enabled by hand.
    XPEdit2->SetEnabled(true);
    UpdateOrderPanelQuote();
    // Cleared after the quote refresh, because that refresh writes the price text as well and
    // would fill the field again.
    XPEdit2->SetText("");
  }
  CopyPanelToQuickDeal(true, true, true);
}

// ---- Closable volumes ----

void TOrderEntry::ShowClosableVolumes() {
  // The simple layout's line only.
  if (!ComboBox1002 || !Simple()) return;
  const int mode = ComboBox1002->ItemIndex();
  // Any other mode leaves the information line as it is, including an earlier message.
  if (mode != 1 && mode != 2) return;
  const std::string text = ComboBox1001->Text().substr(0, 31);
  const CContractInfo *c = text.empty() ? nullptr : FindTradableContract(text.c_str());
  if (!c) {
    Info("", 0);
    return;
  }
  const std::string contract(c->contract, strnlen(c->contract, 8));
  const std::string exchange(c->exchange, strnlen(c->exchange, 8));
  const bool closeToday = IsCloseTodayExchange(exchange.c_str()) != 0;
  // Positions are kept apart by hedge flag: '3' is counted when the box is ticked, '1' when it is
  // not.
  const char hedge = CheckBox1004->Checked() ? '3' : '1';
  int shortSum = 0, longSum = 0;
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (strcasecmp(std::string(p.contract, strnlen(p.contract, 8)).c_str(), contract.c_str()) != 0) continue;
    if (p.hedge != hedge) continue;
    const bool today = p.part == 2;
    // Mode 1 counts only today's part on a close-today exchange and both parts elsewhere; mode 2
    // leaves today's part out. With 5 lots of today, 2 of them frozen, and 10 older ones, mode 1
    // gives 3 on a close-today exchange and 13 elsewhere, mode 2 gives 10.
    if (mode == 1 ? (closeToday && !today) : today) continue;
    // Frozen lots are taken off, so the line shows what can still be closed.
    const int free = p.volume - p.frozenVolume;
    // The sums cross over: a short position ('3') is closed by buying and fills the first number,
    // a long one ('2') by selling and fills the second.
    if (p.direction == '3') shortSum += free;
    if (p.direction == '2') longSum += free;
  }
  char line[96];
  std::snprintf(line, sizeof line, closeToday && mode == 1 ? "可买平今: %i  可卖平今: %i" : "可买平: %i  可卖平: %i",
                shortSum, longSum);
  Info(line, 1);
}

// ---- The quick-deal bar's copies ----

// The volume goes across as typed: a number outside the range stays what it is (the order
// refuses it, naming the range), and only a number within it moves the up-down, which
// shows its position in the field, so the text is written after it.
void TOrderEntry::CopyVolume(TXPEdit *from, TXPEdit *to, TXPUpDown *toStep) {
  const std::string text = from->Text();
  int v = 0;
  // With the range 1..32767, "5" moves the up-down to 5, while "40000" or an empty text leaves its
  // position alone.
  if (updownnumbers::ParseInRange(text, toStep->Min(), toStep->Max(), &v)) toStep->SetPosition(v);
  to->SetText(text);
}

void TOrderEntry::CopyPanelToQuickDeal(bool contract, bool volume, bool price) {
  if (!PanelQuickDeal) return;
  const EntryLayout l = Shown();
  // Detached so that text written by the program is not handled as if the trader had typed it in
  // the bar.
  Detached({XPComboBox8, XPEdit12, XPPriceEdit2}, [&] {
    if (contract) {
      const int index = l.contract->ItemIndex();
      XPComboBox8->SetItemIndex(index < XPComboBox8->Items()->Count() ? index : -1);
      XPComboBox8->SetText(l.contract->Text());
    }
    if (volume) CopyVolume(l.volume, XPEdit12, XPUpDown1);
    if (price) {
      // Written only when changed: every quote of the order instrument comes through here.
      if (XPPriceEdit2->Enabled() != l.price->Enabled()) XPPriceEdit2->SetEnabled(l.price->Enabled());
      ShowPriceText(XPPriceEdit2, l.price->Text());
    }
  });
}

void TOrderEntry::CopyQuickDealToPanel(bool contract, bool volume, bool price) {
  if (!PanelQuickDeal) return;
  const EntryLayout l = Shown();
  // The price type is in the list too, because copying a price also sets the type.
  Detached({l.contract, l.volume, l.price, l.priceType}, [&] {
    if (contract) {
      const int index = XPComboBox8->ItemIndex();
      l.contract->SetItemIndex(index < l.contract->Items()->Count() ? index : -1);
      l.contract->SetText(XPComboBox8->Text());
    }
    if (volume) CopyVolume(XPEdit12, l.volume, l.volumeStep);
    if (price) {
      // The bar has no price-type box: its price field being disabled stands for a market order.
      // Enabled selects item 0 (limit), disabled item 1 (market).
      l.priceType->SetItemIndex(XPPriceEdit2->Enabled() ? 0 : 1);
      l.price->SetEnabled(XPPriceEdit2->Enabled());
      l.price->SetText(XPPriceEdit2->Text());
    }
  });
}

// ---- Session set-up ----

void TOrderEntry::ResetForSession() {
  const bool oneClick = Params().ExpressOrder != 0;
  // Set quietly, since the click handler would show the one-click warning and write the setting
  // back at every session start.
  SetCheckedQuietly(CheckBox1, oneClick);
  SetCheckedQuietly(CheckBox1001, oneClick);
  SetCheckedQuietly(XPCheckBox2, oneClick);
  // The simple panel's warning line follows the box.
  if (CheckBox1001) CheckBox1001Click(nullptr);
  const bool hedge = Params().Venture == 0;
  SetCheckedQuietly(CheckBox4, hedge);
  SetCheckedQuietly(CheckBox1004, hedge);
  XPEdit6->SetText("");
  XPEdit7->SetText("");
  instrument_ = STKPTR();
  // All fields are reset under one Detached call, so no handler sees a half-reset entry or copies
  // between the layouts. Controls that were never made are null and skipped.
  Detached({ComboBox5, ComboBox1005, XPEdit2, XPEdit1002, XPPriceEdit2, ComboBox1002, XPEdit1, XPEdit1001, XPEdit12},
           [&] {
             for (TXPComboBox *box : {ComboBox5, ComboBox1005, ComboBox1002})
               if (box) box->SetItemIndex(0);
             for (TXPPriceEdit *edit : {XPEdit2, XPEdit1002, XPPriceEdit2}) {
               if (!edit) continue;
               // A market price type may have left the field disabled; the type is back at limit,
               // so it has to accept a price again.
               edit->SetEnabled(true);
               edit->SetText("");
             }
             // The hint holds the price drawn on the button, so a price of the former session must
             // not remain there.
             for (TXPButton *b : {XPButton1032, XPButton1033})
               if (b) b->SetHint("");
             const std::pair<TXPEdit *, TXPUpDown *> volumes[3] = {
                 {XPEdit1, UpDown1}, {XPEdit1001, UpDown1001}, {XPEdit12, XPUpDown1}};
             for (auto [edit, step] : volumes) {
               if (!edit) continue;
               edit->SetNumbersOnly(true);
               edit->SetText("1");
               step->SetPosition(1);
             }
           });
  if (XPButton1026) XPButton1026->SetVisible(true);
}

// ---- Focus, one-click, hedge ----

void TOrderEntry::FocusOrderPanel() {
  if (hooks_.folded && hooks_.folded()) return;
  ClickBlock();
}

void TOrderEntry::OwnerDrawPanel1Enter(TObject *) { OwnerDrawPanel1->SetColor(static_cast<TColor>(0x8BDEFC)); }

void TOrderEntry::OwnerDrawPanel1Exit(TObject *) {
  // Still inside the block (a button or box of it took the focus): keep its colour.
  const HWND focus = GetFocus();
  if (focus && OwnerDrawPanel1->HandleAllocated() &&
      (focus == OwnerDrawPanel1->Handle() || IsChild(OwnerDrawPanel1->Handle(), focus)))
    return;
  OwnerDrawPanel1->SetColor(clWhite);
}

void TOrderEntry::OneClickChanged(TXPCheckBox *box, const char *warning) {
  // Only switching on asks for confirmation; switching off takes effect at once.
  if (box->Checked()) {
    const int answer = MessageBox(window_(), warning, "警告", MB_YESNO | MB_ICONWARNING | MB_TOPMOST);
    if (answer != IDYES) SetCheckedQuietly(box, false);
  }
  // Read again after the question: a refusal has unticked the box, and the other boxes, the
  // setting and the file must follow that final state.
  const bool on = box->Checked();
  for (TXPCheckBox *other : {CheckBox1, CheckBox1001, XPCheckBox2})
    if (other != box) SetCheckedQuietly(other, on);
  Params().ExpressOrder = on ? 1 : 0;
  // Room for 16 characters and a terminator. Zeroed, so that it stays empty when the plug-in
  // offers no GetInvestor.
  char investor[17] = {};
  if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
  // The investor's name becomes a folder in the path, so it must be a plain file name. If any
  // condition fails, the choice holds in memory only and is not written to Consign.ini.
  if (investor[0] && IsPlainFileName(investor, 16) && !userFolder_.empty()) {
    const std::string file = userFolder_ + investor + "\\Consign.ini";
    WritePrivateProfileString("Config", "ExpressOrder", on ? "1" : "0", file.c_str());
  }
}

void TOrderEntry::CheckBox1Click(TObject *) {
  OneClickChanged(CheckBox1,
                  "如果启用“一键下单”，则按下“买入”按钮或“卖出”按钮时，委托将直接发出，不再需要确认。  "
                  "\r\n\r\n警告: 如果发生误操作，所有责任由您本人承担。是否启用“一键下单”？");
  FocusButtons();
}

// Copied quietly, so that the other box's click handler does not run in turn.
void TOrderEntry::CheckBox4Click(TObject *) { SetCheckedQuietly(CheckBox1004, CheckBox4->Checked()); }

// ---- Owner-drawn captions of the classic panel ----

void TOrderEntry::XPButton32DrawCaption(TObject *Sender, HDC dc, const RECT *rect) {
  auto *button = dynamic_cast<TXPButton *>(static_cast<TComponent *>(Sender));
  if (!button || !rect) return;
  SetBkMode(dc, TRANSPARENT);
  const bool keys = Params().KeyboardOp != 0;
  const int height = rect->bottom - rect->top;
  // Drawn before the caption because it sets the text colour to black; the caption's own font and
  // colour are selected after it.
  if (keys) DrawKeyCorner(dc, rect, std::to_string(button->Tag()));
  HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
  SetTextColor(dc, ColorToRGB(button->Font()->Color()));
  const std::string caption = button->Caption().substr(0, 6);
  SIZE one{};
  // Only the height is used, so captions in the same font sit at the same height whatever their
  // text.
  GetTextExtentPoint32(dc, "买", 2, &one);
  // The rectangle starts 4 pixels inside the button, so the caption begins 12 pixels from the
  // button's edge with key numbers shown, leaving room for them, and 6 without.
  TextOutAA(dc, rect->left + (keys ? 12 : 6) - 4, rect->top + (height - one.cy) / 2, caption.c_str(),
            static_cast<int>(caption.size()));
  SelectObject(dc, old);
}

void TOrderEntry::XPButton38DrawCaption(TObject *Sender, HDC dc, const RECT *rect) {
  auto *button = dynamic_cast<TXPButton *>(static_cast<TComponent *>(Sender));
  if (!button || !rect) return;
  SetBkMode(dc, TRANSPARENT);
  const bool keys = Params().KeyboardOp != 0;
  const int height = rect->bottom - rect->top;
  // The key is the hint without its first character. A hint of one character or none draws nothing
  // in the corner.
  if (keys) DrawKeyCorner(dc, rect, button->Hint().size() > 1 ? button->Hint().substr(1) : std::string());
  HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
  SetTextColor(dc, ColorToRGB(button->Font()->Color()));
  const std::string caption = button->Caption();
  SIZE size{};
  GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  // The caption is centred in the width left of the key's corner, one pixel below the middle.
  const int left = rect->left - 4 + (keys ? 12 : 0);
  // For a button 80 wide the rectangle runs from 4 to 76. With keys shown, left is 12 and the
  // width 68, so a caption 40 wide starts at 12 + 14 = 26.
  const int width = rect->right + 4 - left;
  TextOutAA(dc, left + (width - size.cx) / 2, rect->top + (height - size.cy) / 2 + 1, caption.c_str(),
            static_cast<int>(caption.size()));
  SelectObject(dc, old);
}
