#include "tradepanel/OrderEntry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "datacore/TDataIO.h"
#include "elib/EUtil.h"
#include "platform/Clock.h"
#include "platform/ListControls.h"
#include "mainframe/DialogParts.h"
#include "platform/MessageBox.h"
#include "trading/PendingOrders.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace orderentry {

double PriceValue(const std::string &text) {
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

std::string FormatPrice(double p, int decimals) {
  char format[16], out[64];
  std::snprintf(format, sizeof format, "%%.%df", decimals);
  std::snprintf(out, sizeof out, format, p);
  return out;
}

int ClampVolume(const std::string &text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < kVolumeMin) return kVolumeMin;
  if (v > kVolumeMax) return kVolumeMax;
  return static_cast<int>(v);
}

bool StepPrice(double p, double tick, int direction, double bid, double ask, double *out) {
  if (!(tick > 0)) return false;
  if (!PriceSet(p)) {
    if (direction > 0) {
      const double base = ask != 0 ? ask : bid;
      p = base == 0 ? 0 : base - tick;
    } else {
      const double base = bid != 0 ? bid : ask;
      p = base == 0 ? 0 : base + tick;
    }
  }
  if (!PriceSet(p)) return false;
  if (direction > 0) {
    p = std::trunc((p + tick) / tick + 1e-6) * tick;
  } else {
    p = std::trunc((p - tick) / tick + 1e-6) * tick;
    if (!(p > tick)) p = tick;
  }
  *out = p;
  return true;
}

bool OnTick(double p, double tick) {
  if (!(tick > 0)) return true;
  const double n = std::floor(p / tick + 1e-7);
  return std::fabs(p - n * tick) <= 0.0001;
}

}  // namespace orderentry

using namespace orderentry;

namespace {

EntryQuote MarketQuote(const CContractInfo &c) {
  EntryQuote q;
  TMarketData *m = TDataIO::Market(c.stk.market);
  if (!m || !m->quotes || !m->names || c.stk.index >= m->count) return q;
  const STKNAME &name = m->names[c.stk.index];
  q.decimals = name.decimals;
  if (name.priceDivisor == 0) return q;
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

TOrderEntry::TOrderEntry(TComponent *owner, TWinControl *panel, std::function<HWND()> window,
                         const int *queryIntervalMs)
    : panel_(panel), window_(std::move(window)), queryIntervalMs_(queryIntervalMs) {
  MakeControls(owner, panel);
}

void TOrderEntry::MakeControls(TComponent *owner, TWinControl *panel) {
  using dialogparts::Place;
  auto label = [&](const char *caption, int x, int y) {
    auto *l = Place<TLabel>(owner, panel, "", x, y + 4, 34, 12);
    l->SetCaption(caption);
    l->SetTransparent(true);
    return l;
  };
  label("合约:", 4, 4);
  ComboBox1 = Place<TXPComboBox>(owner, panel, "ComboBox1", 38, 4, 96, 20);
  ComboBox1->SetDropDownCount(12);
  ComboBox1->OnExit = [this](TObject *s) { ComboBox1Exit(s); };
  ComboBox1->OnChange = [this](TObject *s) { ComboBox1Change(s); };
  label("数量:", 144, 4);
  XPEdit1 = Place<TXPEdit>(owner, panel, "XPEdit1", 178, 4, 88, 20);
  UpDown1 = Place<TXPUpDown>(owner, panel, "UpDown1", 266, 4, 16, 20);
  UpDown1->SetMin(kVolumeMin);
  UpDown1->SetMax(kVolumeMax);
  UpDown1->SetPosition(1);
  XPEdit1->SetText("1");
  label("报价:", 4, 28);
  ComboBox5 = Place<TXPComboBox>(owner, panel, "ComboBox5", 38, 28, 96, 20);
  ComboBox5->SetStyle(csDropDownList);
  ComboBox5->Items()->Add("1.限价");
  ComboBox5->Items()->Add("3.市价");
  ComboBox5->SetItemIndex(0);
  ComboBox5->OnChange = [this](TObject *s) { ComboBox5Change(s); };
  label("价格:", 144, 28);
  XPEdit2 = Place<TXPPriceEdit>(owner, panel, "XPEdit2", 178, 28, 88, 20);
  XPEdit2->OnExit = [this](TObject *s) { XPEdit2Exit(s); };
  XPUpDown3 = Place<TXPUpDown>(owner, panel, "XPUpDown3", 266, 28, 16, 20);
  XPUpDown3->SetMin(-1);
  XPUpDown3->SetMax(1);
  XPUpDown3->SetPosition(0);
  XPUpDown3->OnChangingEx = [this](TObject *s, bool &allow, short v, TUpDownDirection d) {
    XPUpDown3ChangingEx(s, allow, v, d);
  };
  label("资金:", 4, 52);
  XPEdit6 = Place<TXPEdit>(owner, panel, "XPEdit6", 38, 52, 96, 20);
  XPEdit6->SetReadOnly(true);
  label("可开:", 144, 52);
  XPEdit7 = Place<TXPEdit>(owner, panel, "XPEdit7", 178, 52, 104, 20);
  XPEdit7->SetReadOnly(true);
  label("买价:", 4, 74)->Font()->SetColor(RGB(0, 128, 0));
  Label20 = Place<TLabel>(owner, panel, "Label20", 38, 78, 96, 12);
  Label20->SetCaption("");
  Label20->Font()->SetColor(RGB(0, 128, 0));
  Label20->OnClick = [this](TObject *s) { Label20Click(s); };
  label("卖价:", 144, 74)->Font()->SetColor(clRed);
  Label36 = Place<TLabel>(owner, panel, "Label36", 178, 78, 104, 12);
  Label36->SetCaption("");
  Label36->Font()->SetColor(clRed);
  Label36->OnClick = [this](TObject *s) { Label20Click(s); };

  OwnerDrawPanel1 = Place<TOwnerDrawPanel>(owner, panel, "OwnerDrawPanel1", 2, 96, 283, 114);
  OwnerDrawPanel1->SetColor(clWhite);
  auto button = [&](const char *name, const char *caption, int tag, int x, int y, bool buy) {
    auto *b = Place<TXPButton>(owner, OwnerDrawPanel1, name, x, y, 90, 30);
    b->SetCaption(caption);
    b->SetTag(tag);
    b->Font()->SetColor(buy ? clRed : RGB(0, 128, 0));
    b->OnClick = [this](TObject *s) { XPButton32Click(s); };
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
  CheckBox4 = Place<TXPCheckBox>(owner, OwnerDrawPanel1, "CheckBox4", 136, 76, 50, 16);
  CheckBox4->SetCaption("保值");
  CheckBox4->SetChecked(Params().Venture == 0);
  CheckBox1 = Place<TXPCheckBox>(owner, OwnerDrawPanel1, "CheckBox1", 190, 76, 80, 16);
  CheckBox1->SetCaption("一键下单");
  CheckBox1->SetChecked(Params().ExpressOrder != 0);
}

EntryQuote TOrderEntry::QuoteOf(const CContractInfo &contract) const {
  return quotes_ ? quotes_(contract) : MarketQuote(contract);
}

void TOrderEntry::ComboBox1Change(TObject *) {
  std::string text = ComboBox1->Text().substr(0, 31);
  if (!text.empty()) {
    // A short code becomes its contract code, the caret at its end.
    const EArray<ShortContractName> &cuts = ShortCuts();
    for (int i = 0; i < cuts.GetSize(); ++i) {
      const ShortContractName &e = cuts.GetItems()[i];
      if (strcasecmp(std::string(e.shortCode, strnlen(e.shortCode, 8)).c_str(), text.c_str()) != 0) continue;
      text.assign(e.contract, strnlen(e.contract, 8));
      const TNotifyEvent change = std::move(ComboBox1->OnChange);
      ComboBox1->OnChange = nullptr;
      const int index = ComboBox1->Items()->IndexOf(text);
      if (index >= 0) ComboBox1->SetItemIndex(index);
      ComboBox1->SetText(text);
      ComboBox1->OnChange = change;
      const HWND focus = GetFocus();
      if (focus && (focus == ComboBox1->Handle() || IsChild(ComboBox1->Handle(), focus))) {
        const LPARAM end = static_cast<LPARAM>(text.size());
        SendMessage(ComboBox1->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(end, end));
      }
      break;
    }
    if (FindTradableContract(text.c_str())) {
      if (!Params().KeyboardOp && XPEdit1->CanFocus()) XPEdit1->SetFocus();
      return;
    }
  }
  instrument_ = STKPTR();
  XPEdit1->SetText("1");
  UpDown1->SetPosition(1);
  UpdateOrderPanelQuote();
}

void TOrderEntry::Label20Click(TObject *Sender) {
  auto *label = dynamic_cast<TLabel *>(Sender);
  if (!label) return;
  std::string text = label->Caption();
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  if (PriceSet(PriceValue(text))) XPEdit2->SetText(text);
}

void TOrderEntry::ComboBox1Exit(TObject *Sender) {
  const std::string text = ComboBox1->Text().substr(0, 31);
  const CContractInfo *c = text.empty() ? nullptr : FindTradableContract(text.c_str());
  if (c) {
    if (!(c->stk == instrument_)) {
      instrument_ = c->stk;
      XPEdit7->SetText("");
      XPEdit2->SetText("");
      const int volume = std::clamp(c->defaultVolume, kVolumeMin, kVolumeMax);
      XPEdit1->SetText(std::to_string(volume));
      UpDown1->SetPosition(volume);
      UpdateOrderPanelQuote();
      if (Sender) XPButton39Click(nullptr);
    }
    if (onContractFound) onContractFound(c->stk);
    return;
  }
  instrument_ = STKPTR();
  XPEdit7->SetText("");
  UpdateOrderPanelQuote();
  if (!text.empty() && Sender) {
    MessageBox(window_(), "指定的合约不存在或不可交易。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    ComboBox1->SetFocus();
  }
}

void TOrderEntry::ComboBox5Change(TObject *) {
  XPEdit2->SetEnabled(ComboBox5->ItemIndex() != 1);
  UpdateOrderPanelQuote();
}

void TOrderEntry::XPEdit2Exit(TObject *) {
  if (PriceSet(PriceValue(XPEdit2->Text()))) return;
  XPEdit2->SetText(instrument_.market == 255 ? "" : kCurrentPrice);
}

void TOrderEntry::XPUpDown3ChangingEx(TObject *, bool &AllowChange, short NewValue, TUpDownDirection) {
  AllowChange = false;
  if (instrument_.market == 255 || ComboBox5->ItemIndex() != 0) return;
  const CContractInfo *c = FindTradableContract(ComboBox1->Text().substr(0, 31).c_str());
  if (!c) return;
  const EntryQuote q = QuoteOf(*c);
  double p = 0;
  if (!StepPrice(PriceValue(XPEdit2->Text()), c->priceTick, NewValue > 0 ? 1 : -1, q.bid, q.ask, &p)) return;
  if (XPEdit2->CanFocus()) XPEdit2->SetFocus();
  XPEdit2->SetText(FormatPrice(p + 0.00001, q.decimals));
}

void TOrderEntry::UpdateOrderPanelQuote() {
  const CContractInfo *c = instrument_.market == 255 ? nullptr : FindTradableContract(ComboBox1->Text().substr(0, 31).c_str());
  if (!c) {
    XPEdit2->SetText("");
    Label20->SetCaption("");
    Label36->SetCaption("");
    return;
  }
  const EntryQuote q = QuoteOf(*c);
  Label36->SetCaption(FormatPrice(q.ask + 1e-6, q.decimals));
  Label20->SetCaption(FormatPrice(q.bid + 1e-6, q.decimals));
  if (ComboBox5->ItemIndex() == 1)
    XPEdit2->SetText(kMarketPrice);
  else if (!PriceSet(PriceValue(XPEdit2->Text())))
    XPEdit2->SetText(kCurrentPrice);
}

void TOrderEntry::PriceError(const std::string &text) {
  MessageBox(window_(), text.c_str(), "下单出错", MB_ICONWARNING | MB_TOPMOST);
  if (XPEdit2->CanFocus()) XPEdit2->SetFocus();
}

void TOrderEntry::FocusButtons() {
  if (OwnerDrawPanel1->CanFocus()) OwnerDrawPanel1->SetFocus();
}

int TOrderEntry::SendManualOrder(bool buy, int kind) {
  // 1. The contract; copied, so that nothing of the table is read after a message box
  // (a new-day login or a close frees the table while a box is up).
  const CContractInfo *entry = FindTradableContract(ComboBox1->Text().substr(0, 31).c_str());
  if (!entry) return 0;
  const CContractInfo c = *entry;
  const std::string contract(c.contract, strnlen(c.contract, sizeof c.contract));
  const std::string exchange(c.exchange, strnlen(c.exchange, sizeof c.exchange));
  const EntryQuote q = QuoteOf(c);

  // 2. The price.
  double price = -1.0;
  if (ComboBox5->ItemIndex() != 1) {
    const std::string text = XPEdit2->Text();
    const double p = PriceValue(text);
    if (PriceSet(p)) {
      if (!OnTick(p, c.priceTick)) {
        char format[64], message[128];
        std::snprintf(format, sizeof format, "下单价格应为 %%.%if 的倍数。  ", q.decimals);
        std::snprintf(message, sizeof message, format, c.priceTick);
        PriceError(message);
        return 0;
      }
      price = p;
    } else if (text == kCurrentPrice) {
      const double quote = buy ? q.ask : q.bid;
      if (!PriceSet(quote)) {
        PriceError(buy ? "卖一价为 0 ，请手工设定下单价格。" : "买一价为 0 ，请手工设定下单价格。");
        return 0;
      }
      const int m = Params().ManualOffset;
      price = m == 0 ? quote : buy ? quote + m * c.priceTick + 1e-7 : quote - m * c.priceTick + 1e-7;
    } else {
      PriceError("请填入正确的下单价格。  ");
      return 0;
    }
  }

  // 4. The volume.
  const int volume = ClampVolume(XPEdit1->Text());
  UpDown1->SetPosition(volume);
  XPEdit1->SetText(std::to_string(volume));

  // 5. The log line.
  const bool hedge = CheckBox4->Checked();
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
    kind = 2;
  }

  // 7. The confirmation.
  if (!CheckBox1->Checked()) {
    if (price < 0)
      std::snprintf(line, sizeof line, "%s %s %s %i手 价格: 市价（任意价），%s，确认吗？  ", contract.c_str(), side,
                    KindText(kind), volume, purpose);
    else
      std::snprintf(line, sizeof line, "%s %s %s %i手 价格: %.2f，%s，确认吗？  ", contract.c_str(), side, KindText(kind),
                    volume, price, purpose);
    const int answer = MessageBox(window_(), line, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    FocusButtons();
    if (answer != IDYES) {
      Log("用户放弃下单。");
      return 0;
    }
  }

  // 8. The order.
  OrderInsertFn insert = TradeGate.OrderInsert();
  if (!insert) return 0;
  char error[1024] = "手工下单";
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
  if (keepMode != 2 && std::strstr(error, "未处于开盘状态")) {
    text += "\r\n\r\n是否将该委托存为预埋单，待开盘后自动发出？";
    if (keepMode == 1) return KeepPending(c, buy, kind, hedge, price, volume);
    const int answer = MessageBox(window_(), text.c_str(), "下单出错", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (answer != IDYES) {
      FocusButtons();
      return 0;
    }
    char again[1024] = "手工下单";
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

int TOrderEntry::KeepPending(const CContractInfo &c, bool buy, int kind, bool hedge, double price, int volume) {
  if (!engine_) {
    FocusButtons();
    return 0;
  }
  const PendingStore store = engine_->Pending();
  const unsigned number = NextPendingOrderNumber(store);
  CNorvOrderField o = MakePendingOrder(c, number, buy ? '0' : '1', kind == 0 ? '0' : kind == 2 ? '1' : '3',
                                       hedge ? '3' : '1', price, volume);
  o.priceType = price < 0 ? '1' : '2';
  EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
  if (orders.Add(o) < 0) {
    Log("内存不足，添加预埋单失败。");
    MessageBox(window_(), "内存不足，添加预埋单失败。  ", "错误", MB_ICONERROR | MB_TOPMOST);
    FocusButtons();
    return 0;
  }
  SortOrders(orders);
  SavePendingOrders(orders, store);
  char line[128];
  std::snprintf(line, sizeof line, "已将下单出错的委托添加为预埋单 %u", number);
  Log(line);
  if (ordersChanged_) ordersChanged_();
  FocusButtons();
  return 1;
}

void TOrderEntry::XPButton32Click(TObject *Sender) {
  bool buy = true;
  int kind = 0;
  if (Sender == XPButton32) buy = true, kind = 0;
  else if (Sender == XPButton33) buy = false, kind = 0;
  else if (Sender == XPButton34) buy = true, kind = 1;
  else if (Sender == XPButton2) buy = false, kind = 1;
  else if (Sender == XPButton37) buy = true, kind = 2;
  else if (Sender == XPButton35) buy = false, kind = 2;
  else return;
  if (SendManualOrder(buy, kind) != 1) return;
  if (Params().ResetToNow && ComboBox5->ItemIndex() == 0) {
    XPEdit2->SetText(kCurrentPrice);
    UpdateOrderPanelQuote();
  }
}

void TOrderEntry::XPButton39Click(TObject *Sender) {
  const std::string text = ComboBox1->Text().substr(0, 31);
  if (text.empty()) return;
  DWORD now = GetTickCount();
  if (now == 0) now = 1;
  const DWORD interval = queryIntervalMs_ ? static_cast<DWORD>(*queryIntervalMs_) : 10000;
  if (Sender && lastQueryTick_ != 0 && !TickTimedOut(lastQueryTick_, now, interval) &&
      strcasecmp(text.c_str(), lastQueryContract_.c_str()) == 0) {
    char message[160];
    std::snprintf(message, sizeof message, "为减轻对交易服务器的压力，两次查询之间应间隔 %u 秒。  ", interval / 1000);
    MessageBox(window_(), message, "提示", MB_ICONWARNING | MB_TOPMOST);
    FocusButtons();
    return;
  }
  lastQueryTick_ = now;
  lastQueryContract_ = text;
  const CContractInfo *c = FindTradableContract(text.c_str());
  if (!c) return;
  double price = 0;
  if (ComboBox5->ItemIndex() != 1) {
    price = PriceValue(XPEdit2->Text());
    if (!PriceSet(price)) {
      if (XPEdit2->Text() != kCurrentPrice) {
        MessageBox(window_(), "请填入正确的价格。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
        if (XPEdit2->CanFocus()) XPEdit2->SetFocus();
        return;
      }
      price = QuoteOf(*c).ask;
    }
  }
  QueryMaxOrderVolumeFn query = TradeGate.QueryMaxOrderVolume();
  if (!query) return;
  const std::string contract(c->contract, strnlen(c->contract, sizeof c->contract));
  const std::string exchange(c->exchange, strnlen(c->exchange, sizeof c->exchange));
  const int result = query(contract.c_str(), exchange.c_str(), price, 1, 0, CheckBox4->Checked() ? 0 : 1);
  if (result != 0) {
    char message[96];
    std::snprintf(message, sizeof message, "查询可开数量失败(%i)。  ", result);
    MessageBox(window_(), message, "提示", MB_ICONWARNING | MB_TOPMOST);
    FocusButtons();
  }
}
