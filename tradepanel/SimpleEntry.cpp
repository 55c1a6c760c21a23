// The simple order entry panel (Panel1012): one contract box, the open/close mode, hedge,
// volume, price type and price, the information line Label1005, 复位, the large buttons
// 买入 and 卖出 with the price they would use, and one-click ordering. Messages of the
// contract box and of 查可开数量 go into Label1005 instead of boxes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chartdraw/ChartUtil.h"
#include "frame/DialogParts.h"
#include "platform/Gdi.h"
#include "tradepanel/OrderEntry.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"

using namespace orderentry;
using dialogparts::Place;

namespace {

// The panel's colour and the mode items' text colours (open, close today, close).
constexpr COLORREF kModeColour[3] = {0xFFFFFF, 0xFCECDF, 0xD8E9EC};
// Indexed, like kModeColour, by the item of ComboBox1002; 0xFF0000 is blue in a COLORREF.
constexpr COLORREF kModeText[3] = {0x000000, 0xFF0000, 0xD200D2};
constexpr COLORREF kFaceLine = 0x99A8AC;

}  // namespace

// CheckBox4 and CheckBox1 must exist before this runs, since their states are copied here. Each
// control gets its starting value before its handler, so building the panel sets off none of them.
void TOrderEntry::MakeSimplePanel(TComponent *owner, TWinControl *panel) {
  Panel1012 = panel;
  auto label = [&](const char *caption, int x, int y) {
    // A label of 12 pixels beside a field of 20 is centred by (20 - 12) / 2 = 4.
    auto *l = Place<TLabel>(owner, panel, "", x, y + 4, 34, 12);
    l->SetCaption(caption);
    l->SetTransparent(true);
    l->OnClick = [this](TObject *s) { Panel1012Click(s); };
    return l;
  };
  if (auto *p = dynamic_cast<TPanel *>(panel)) p->OnClick = [this](TObject *s) { Panel1012Click(s); };
  label("合约:", 4, 4);
  ComboBox1001 = Place<TXPComboBox>(owner, panel, "ComboBox1001", 38, 4, 100, 20);
  ComboBox1001->SetDropDownCount(12);
  ComboBox1001->OnChange = [this](TObject *s) { ComboBox1001Change(s); };
  ComboBox1001->OnExit = [this](TObject *s) { ComboBox1001Exit(s); };
  ComboBox1002 = Place<TXPComboBox>(owner, panel, "ComboBox1002", 144, 4, 80, 20);
  ComboBox1002->SetStyle(csOwnerDrawFixed);
  // The item's index is the order kind given to SendManualOrder (0 open, 1 close today, 2 close)
  // and the index into the colour tables, so the order of the items matters.
  for (const char *item : {"1.开仓", "2.平今", "3.平仓"}) ComboBox1002->Items()->Add(item);
  ComboBox1002->SetItemIndex(0);
  ComboBox1002->OnChange = [this](TObject *s) { ComboBox1002Change(s); };
  ComboBox1002->OnDrawItem = [this](TWinControl *c, int i, RECT r, TOwnerDrawState st) {
    ComboBox1002DrawItem(c, i, r, st);
  };
  CheckBox1004 = Place<TXPCheckBox>(owner, panel, "CheckBox1004", 230, 6, 52, 16);
  CheckBox1004->SetCaption("保值");
  CheckBox1004->SetChecked(CheckBox4->Checked());
  CheckBox1004->OnClick = [this](TObject *s) { CheckBox1004Click(s); };

  label("数量:", 4, 28);
  XPEdit1001 = Place<TXPEdit>(owner, panel, "XPEdit1001", 38, 28, 84, 20);
  XPEdit1001->SetNumbersOnly(true);
  XPEdit1001->SetText("1");
  XPEdit1001->OnChange = [this](TObject *s) { XPEdit1001Change(s); };
  UpDown1001 = MakeVolumeStep(owner, panel, "UpDown1001", XPEdit1001);
  ComboBox1005 = MakePriceType(owner, panel, "ComboBox1005", 144, 28, 80, [this](TObject *s) { ComboBox1005Change(s); });

  label("价格:", 4, 52);
  XPEdit1002 = Place<TXPPriceEdit>(owner, panel, "XPEdit1002", 38, 52, 84, 20);
  XPEdit1002->OnChange = [this](TObject *s) { XPEdit1002Change(s); };
  XPEdit1002->OnExit = [this](TObject *s) { XPEdit1002Exit(s); };
  XPUpDown1003 = MakePriceStep(owner, panel, "XPUpDown1003", 122, 52, 20,
                               [this](TObject *s, bool &allow, short v, TUpDownDirection d) {
                                 XPUpDown1003ChangingEx(s, allow, v, d);
                               });
  XPButton1026 = Place<TXPButton>(owner, panel, "XPButton1026", 144, 51, 80, 22);
  XPButton1026->SetCaption("查可开数量");
  XPButton1026->OnClick = [this](TObject *s) { XPButton1026Click(s); };

  Label1005 = Place<TLabel>(owner, panel, "Label1005", 4, 78, 278, 14);
  // With auto-size the empty caption would shrink the label; this keeps its width for messages and
  // for clicks.
  Label1005->SetAutoSize(false);
  Label1005->SetCaption("");
  Label1005->SetTransparent(true);
  Label1005->OnClick = [this](TObject *s) { Panel1012Click(s); };

  auto big = [&](const char *name, const char *caption, int x, TColor colour) {
    auto *b = Place<TXPButton>(owner, panel, name, x, 96, 86, 60);
    b->SetCaption(caption);
    b->Font()->SetName("宋体");
    b->Font()->SetHeight(-16);
    b->Font()->SetStyle(fsBold);
    b->Font()->SetColor(colour);
    // Both large buttons share this handler, which tells them apart by Sender.
    b->OnClick = [this](TObject *s) { XPButton1032Click(s); };
    b->OnDrawCaption = [this](TObject *s, HDC dc, const RECT *r) { XPButton1032DrawCaption(s, dc, r); };
    return b;
  };
  XPButton1032 = big("XPButton1032", "买入", 4, clRed);
  XPButton1033 = big("XPButton1033", "卖出", 94, RGB(0, 128, 0));
  XPButton1002 = Place<TXPButton>(owner, panel, "XPButton1002", 186, 96, 60, 24);
  XPButton1002->SetCaption("复位");
  XPButton1002->OnClick = [this](TObject *s) { XPButton1002Click(s); };
  CheckBox1001 = Place<TXPCheckBox>(owner, panel, "CheckBox1001", 186, 130, 90, 16);
  CheckBox1001->SetCaption("一键下单");
  CheckBox1001->SetChecked(CheckBox1->Checked());
  CheckBox1001->OnClick = [this](TObject *s) { CheckBox1001Click(s); };
}

// Runs while the text is edited. A tradable text is only passed to the bar; instrument_ changes
// later, in ComboBox1001Exit. Any other text drops the contract at once, so that no quote of the
// former one stays on show.
void TOrderEntry::ComboBox1001Change(TObject *) {
  const std::string text = ReplaceShortCut(ComboBox1001, true);
  if (!text.empty() && FindTradableContract(text.c_str())) {
    CopyPanelToQuickDeal(true, false, false);
    // This takes the focus from the box, so ComboBox1001Exit follows and takes the contract over.
    if (!Params().KeyboardOp && XPEdit1001->CanFocus()) XPEdit1001->SetFocus();
    return;
  }
  instrument_ = STKPTR();
  SetVolume(SimpleLayout(), 1);
  Info("", 0);
  CopyPanelToQuickDeal(true, true, false);
  UpdateOrderPanelQuote();
}

// Takes the typed contract over as instrument_. Sender is null when the quick-deal bar calls this:
// then mode and price type stay as they are and closable volumes are shown. When the trader leaves
// the box itself, the panel is reset and the openable volume is queried.
void TOrderEntry::ComboBox1001Exit(TObject *Sender) {
  if (Sender && hooks_.focusInLists && hooks_.focusInLists()) return;
  const std::string text = ComboBox1001->Text().substr(0, 31);
  const CContractInfo *c = text.empty() ? nullptr : FindTradableContract(text.c_str());
  if (c) {
    const STKPTR stk = c->stk;
    // Leaving the box with the same contract keeps the volume and price already entered; only the
    // position is brought into view again.
    if (!(stk == instrument_)) {
      instrument_ = stk;
      if (Sender) {
        // The reset must come before the query below: it sets the mode to open, and
        // XPButton1026Click does nothing in the other modes.
        XPButton1002Click(nullptr);
        UpdateOrderPanelQuote();
        Info("", 0);
        // As a user's click: the interval holds when it is the contract queried last.
        XPButton1026Click(XPButton1026);
      } else {
        XPEdit1002->SetText("");
        SetVolume(SimpleLayout(), DefaultVolume());
        UpdateOrderPanelQuote();
        Info("", 0);
        ShowClosableVolumes();
      }
      if (Params().SyncContract && hooks_.syncContract) hooks_.syncContract(stk);
    }
    if (hooks_.ensurePositionVisible) hooks_.ensurePositionVisible(stk);
    return;
  }
  instrument_ = STKPTR();
  UpdateOrderPanelQuote();
  // An empty box is no mistake and just clears the line; the message is also held back while the
  // panel is hidden, as when the classic layout is in use.
  if (Panel1012->Visible() && !text.empty()) {
    Info("指定的合约不存在或不可交易。", 2);
  } else {
    Info("", 0);
  }
}

void TOrderEntry::ComboBox1002Change(TObject *) {
  // ItemIndex is -1 with nothing chosen; the clamp makes that mode 0 and keeps the index inside
  // kModeColour.
  const int mode = std::clamp(ComboBox1002->ItemIndex(), 0, 2);
  if (auto *p = dynamic_cast<TPanel *>(Panel1012)) p->SetColor(static_cast<TColor>(kModeColour[mode]));
  XPButton1026->SetVisible(mode == 0);
  if (mode == 0) {
    Info("", 0);
  } else {
    ShowClosableVolumes();
  }
  ComboBox1002->Invalidate();
  Panel1012->Invalidate();
}

void TOrderEntry::ComboBox1002DrawItem(TWinControl *Control, int Index, const RECT &Rect, TOwnerDrawState State) {
  auto *box = dynamic_cast<TCustomComboBox *>(Control);
  // The test on Index also guards kModeText, which has one entry for each of the three items.
  if (!box || Index < 0 || Index >= box->Items()->Count()) return;
  TCanvas *c = box->Canvas();
  c->Font()->Assign(box->Font());
  if (State & odSelected) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  } else {
    c->Brush()->SetColor(box->Color());
    c->Font()->SetColor(static_cast<TColor>(kModeText[Index]));
  }
  c->FillRect(Rect);
  // One line, vertically centred.
  const std::string text = box->Items()->Strings(Index);
  // The background is already filled, so the text is drawn without a box of its own.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(Rect.left + 2, Rect.top + (Rect.bottom - Rect.top - c->TextHeight(text)) / 2, text);
}

void TOrderEntry::CheckBox1004Click(TObject *) {
  const bool disabled = CheckBox4->ClicksDisabled();
  // Clicks of CheckBox4 are off during the copy so that its own handler does not run too; the
  // former setting is put back, not simply false.
  CheckBox4->SetClicksDisabled(true);
  CheckBox4->SetChecked(CheckBox1004->Checked());
  CheckBox4->SetClicksDisabled(disabled);
  Info("", 0);
  ShowClosableVolumes();
}

void TOrderEntry::XPButton1026Click(TObject *Sender) {
  if (ComboBox1002->ItemIndex() != 0) return;
  QueryOpenable(Sender, true);
}

void TOrderEntry::ComboBox1005Change(TObject *) {
  // With item 1 chosen the price field is locked against typing.
  XPEdit1002->SetEnabled(ComboBox1005->ItemIndex() != 1);
  UpdateOrderPanelQuote();
}

// The bar gets the price in any case; the hints on the large buttons need a contract and price
// type 0. A typed number shows on both buttons, the current-price text shows the ask for buying
// and the bid for selling, and any other text empties both hints.
void TOrderEntry::XPEdit1002Change(TObject *) {
  CopyPanelToQuickDeal(false, false, true);
  if (instrument_.market == 255 || ComboBox1005->ItemIndex() != 0) return;
  const CContractInfo *c = FindTradableContract(ComboBox1001->Text().substr(0, 31).c_str());
  if (!c) return;
  const EntryQuote q = QuoteOf(*c);
  const std::string text = XPEdit1002->Text();
  const double typed = PriceValue(text);
  std::string buy, sell;
  if (PriceSet(typed)) {
    // The leading "^" is cut off again by XPButton1032DrawCaption. The 1e-6 lifts a value stored a
    // hair low, such as 2.3 held as 2.2999999999999998, over its decimal before it is formatted.
    buy = sell = "^" + FormatPrice(typed + 1e-6, q.decimals);
  } else if (text == kCurrentPrice) {
    buy = "^" + FormatPrice(q.ask + 1e-6, q.decimals);
    sell = "^" + FormatPrice(q.bid + 1e-6, q.decimals);
  }
  ShowPriceHint(XPButton1032, buy);
  ShowPriceHint(XPButton1033, sell);
}

void TOrderEntry::XPEdit1002Exit(TObject *) { PriceExit(XPEdit1002); }

void TOrderEntry::XPEdit1001Change(TObject *) { CopyPanelToQuickDeal(false, true, false); }

void TOrderEntry::XPUpDown1003ChangingEx(TObject *, bool &AllowChange, short NewValue, TUpDownDirection) {
  // The up-down keeps its position; only the sign of NewValue is used, as one step up or down.
  AllowChange = false;
  StepShownPrice(SimpleLayout(), NewValue > 0 ? 1 : -1, XPEdit1002);
}

// Each change handler is called directly after its index is set, so the panel colour, the query
// button, the price field's lock and the quote follow the new choice.
void TOrderEntry::XPButton1002Click(TObject *) {
  SetVolume(SimpleLayout(), DefaultVolume());
  ComboBox1002->SetItemIndex(0);
  ComboBox1002Change(ComboBox1002);
  XPEdit1002->SetText("");
  ComboBox1005->SetItemIndex(0);
  ComboBox1005Change(ComboBox1005);
}

void TOrderEntry::CheckBox1001Click(TObject *Sender) {
  // A null Sender only refreshes the information line: no question is asked and the focus stays
  // where it is.
  if (Sender)
    OneClickChanged(CheckBox1001,
                    "启用“一键下单”后，按下“买入”按钮或“卖出”按钮时，委托将直接发出，不再需要确认。  \r\n"
                    "是否启用“一键下单”？");
  // Read after OneClickChanged, so the line shows the state that the question left behind.
  if (CheckBox1001->Checked()) {
    Info("警告: 按下买入或卖出将直接下单", 2);
  } else {
    Info("", 0);
  }
  // As on the classic panel, a click (and its box) gives the keys back to the panel.
  if (Sender) FocusButtons();
}

void TOrderEntry::XPButton1032Click(TObject *Sender) {
  if (Sender != XPButton1032 && Sender != XPButton1033) return;
  const int kind = std::clamp(ComboBox1002->ItemIndex(), 0, 2);
  // With any result but 1 the mode, volume and price stay, ready for another try.
  if (SendManualOrder(Sender == XPButton1032, kind) != 1) return;
  if (Params().ResetToOpen && kind != 0) {
    SetVolume(SimpleLayout(), DefaultVolume());
    ComboBox1002->SetItemIndex(0);
    ComboBox1002Change(ComboBox1002);
  }
  AfterSent(false);
}

void TOrderEntry::XPButton1032DrawCaption(TObject *Sender, HDC dc, const RECT *rect) {
  auto *button = dynamic_cast<TXPButton *>(static_cast<TComponent *>(Sender));
  if (!button || !rect) return;
  SetBkMode(dc, TRANSPARENT);
  // The face is laid out on the whole button (the caption's rectangle is 4 pixels inside).
  const int width = rect->right + 4, height = rect->bottom + 4;
  // The caption's rectangle of an 86 by 60 button ends at 82 and 56, which gives width 86 and
  // height 60 again. The price row ends at top, the line lies 2 below it and the caption starts 7
  // below it.
  const int top = PriceBottomOf(height);
  // A repaint of the price row alone (a new quote) leaves the caption below it as it is.
  RECT paint{0, 0, width, height};
  if (GetClipBox(dc, &paint) == NULLREGION) return;
  const std::string hint = button->Hint();
  if (!hint.empty()) {
    HFONT font = SystemFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, ColorToRGB(button->Font()->Color()));
    RECT r{0, 0, width, top};
    // Drops the "^" put in front by XPEdit1002Change; the hint is not empty here, so substr(1) is
    // in range.
    const std::string price = hint.substr(1);
    DrawText(dc, price.c_str(), static_cast<int>(price.size()), &r,
             DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
    HPEN pen = CreatePen(PS_SOLID, 1, kFaceLine);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 2, top + 2, nullptr);
    LineTo(dc, width - 2, top + 2);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
  SetTextColor(dc, ColorToRGB(button->Font()->Color()));
  const std::string caption = button->Caption();
  SIZE size{};
  GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  const int x = (width - size.cx) / 2, y = top + 7;
  // The caption's cells with room for ink that overhangs them.
  const RECT captionBox{x - size.cy, y - 2, x + size.cx + size.cy, y + size.cy + 2};
  RECT shown;
  if (IntersectRect(&shown, &captionBox, &paint)) TextOutAA(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
  // This font belongs to the button, so unlike the price row's font it is only deselected, not
  // deleted.
  SelectObject(dc, old);
}

// The panel's Tag holds the window handle of the control to return the focus to. It is cleared on
// use, so one handle serves once; with none, or when that window is gone, the fallback gets the
// focus.
void TOrderEntry::FocusFromTag(TWinControl *panel, TWinControl *fallback) {
  const HWND target = reinterpret_cast<HWND>(static_cast<intptr_t>(panel->Tag()));
  panel->SetTag(0);
  if (target && IsWindow(target)) {
    SetFocus(target);
  } else if (fallback->CanFocus()) {
    fallback->SetFocus();
  }
}

void TOrderEntry::Panel1012Click(TObject *) { FocusFromTag(Panel1012, ComboBox1001); }
