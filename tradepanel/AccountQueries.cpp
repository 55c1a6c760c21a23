/*
 * Runs the account queries and the password change of the trading panel. The constructor builds
 * the controls on the panel's tab control; from then on the selected tab's index decides which
 * inputs are shown, which gate entry the query button calls and which title a print gets. A query
 * checks the interval, then the dates where the tab needs it, then calls the entry and reports its
 * return code in the status line; the rows themselves are not handled here. Printing takes
 * whatever the memo holds at that moment and wraps it to the page. The password tab swaps in its
 * own panel and shows its refusals in message boxes.
 */
#include "tradepanel/AccountQueries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/TDataIO.h"
#include "elib/EUtil.h"
#include "elib/PackTime.h"
#include "frame/DialogParts.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "tradepanel/PanelParts.h"
#include "trading/TradeGateEntries.h"
#include "tradepanel/TTradePanel.h"

namespace accountqueries {

// Splits the number into year, month and day, then steps back one day at a time, so month and year
// ends come out right: "20070803" with 6 gives "20070728". An empty or impossible date comes back
// unchanged, which lets callers pass the trading day without checking it first.
std::string DaysBefore(const std::string &yyyymmdd, int days) {
  const unsigned long n = DateNumber(yyyymmdd);
  const unsigned year = n / 10000, month = n / 100 % 100, day = n % 100;
  if (yyyymmdd.size() != 8 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) return yyyymmdd;
  PACKTIME t = PackTime(year, month, day);
  for (int i = 0; i < days; ++i) PackedDatePrevDay(t);
  char text[16];
  std::snprintf(text, sizeof text, "%u%02u%02u", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t));
  return text;
}

// Reading stops at the first character that is not a digit, so "2007-08-01" counts as 2007.
unsigned long DateNumber(const std::string &text) { return std::strtoul(text.c_str(), nullptr, 10); }

std::vector<std::string> WrapText(const std::string &text, int width,
                                  const std::function<int(const std::string &)> &measure) {
  std::vector<std::string> pieces;
  std::string piece;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte from 0x81 to 0xFE leads a two-byte GBK character and is taken together with the byte
    // after it. Such a byte at the very end of the text has no partner and is taken alone.
    const size_t n = c >= 0x81 && c <= 0xFE && i + 1 < text.size() ? 2 : 1;
    const std::string ch = text.substr(i, n);
    // A piece takes at least one character, so a page narrower than one character still ends.
    if (!piece.empty() && measure(piece + ch) > width) {
      pieces.push_back(piece);
      piece.clear();
    }
    piece += ch;
    i += n;
  }
  // The last piece is added without a check, which is what gives an empty text its one empty
  // piece, and so a blank memo line its place in the print.
  pieces.push_back(piece);
  return pieces;
}

}  // namespace accountqueries

using namespace accountqueries;
using dialogparts::Place;

namespace {

const char *const kDayHint = "日期格式为YYYYMMDD，如20070801。";
const char *const kStatementDayHint = "日期格式为YYYYMMDD，如20070801。不填日期则查询当日。";
const char *const kStatementMonthHint = "月份格式为YYYYMM，如200708。不填月份则查询当月。";

bool TradingMarketBusy() {
  TMarketData *m = TDataIO::Market(3);
  return !m || m->IsTrading();
}

}  // namespace

// The tab control and the status label belong to the panel and must exist before this object is
// built, because MakeControls uses both at once. HistoryRefused holds the function, not its
// answer, so the market is asked again at each query.
TAccountQueries::TAccountQueries(TTradePanel &panel)
    : HistoryRefused(TradingMarketBusy), panel_(panel), tabs_(panel.XPTabControl2), status_(panel.Label22) {
  MakeControls();
}

void TAccountQueries::MakeControls() {
  TComponent *owner = panel_.host_.form;
  // The order fixes the tab indexes 0 to 6 that XPTabControl2Change and XPButton27Click test by
  // number. Moving or inserting a caption means changing both.
  for (const char *t : {"资金状况", "结算单", "持仓明细", "历史成交", "交易统计", "出入金", "修改密码"})
    tabs_->Tabs()->Add(t);
  tabs_->OnChange = [this](TObject *s) { XPTabControl2Change(s); };
  tabs_->OnResize = [this](TObject *s) { XPTabControl2Resize(s); };

  Panel17 = Place<TPanel>(owner, tabs_, "Panel17", 4, 25, 400, 150);
  Panel17->SetCaption("");
  Panel17->SetBevelOuter(bvNone);
  Panel17->SetColor(clWhite);
  Panel17->OnResize = [this](TObject *s) { Panel17Resize(s); };
  Label6 = dialogparts::Label(owner, Panel17, "Label6", "查询日期:", 4, 34);
  XPEdit3 = Place<TXPEdit>(owner, Panel17, "XPEdit3", 66, 30, 80, 20);
  XPEdit3->SetMaxLength(15);
  Label16 = dialogparts::Label(owner, Panel17, "Label16", "结束日期:", 4, 58);
  XPEdit11 = Place<TXPEdit>(owner, Panel17, "XPEdit11", 66, 54, 80, 20);
  XPEdit11->SetMaxLength(15);
  XPRadioButton6 = Place<TXPRadioButton>(owner, Panel17, "XPRadioButton6", 4, 6, 66, 18);
  XPRadioButton6->SetCaption("日结单");
  XPRadioButton6->SetChecked(true);
  XPRadioButton7 = Place<TXPRadioButton>(owner, Panel17, "XPRadioButton7", 76, 6, 66, 18);
  XPRadioButton7->SetCaption("月结单");
  // Both buttons share one handler, which reads the state of XPRadioButton6 and so works whichever
  // was clicked.
  XPRadioButton6->OnClick = [this](TObject *s) { XPRadioButton6Click(s); };
  XPRadioButton7->OnClick = [this](TObject *s) { XPRadioButton6Click(s); };
  XPButton27 = panelparts::Button(owner, Panel17, "XPButton27", "查询", 4, 80, 68, 22);
  XPButton27->OnClick = [this](TObject *s) { XPButton27Click(s); };
  XPButton36 = panelparts::Button(owner, Panel17, "XPButton36", "打印", 78, 80, 68, 22);
  XPButton36->OnClick = [this](TObject *s) { XPButton36Click(s); };
  XPButtonCFMMC = panelparts::Button(owner, Panel17, "XPButtonCFMMC", "监控中心结算单", 4, 106, 142, 22);
  XPButtonCFMMC->OnClick = [this](TObject *s) { XPButtonCFMMCClick(s); };
  // The status line lives in the input column, wrapped to its width.
  status_->SetParent(Panel17);
  status_->SetAutoSize(false);
  status_->SetWordWrap(true);
  status_->SetBounds(4, 132, 142, 54);
  XPMemo3 = Place<TXPMemo>(owner, Panel17, "XPMemo3", 151, 1, 247, 148);
  XPMemo3->SetReadOnly(true);
  XPMemo3->SetScrollBars(ssBoth);
  // Long lines scroll sideways here; they are broken to a width only when printed.
  XPMemo3->SetWordWrap(false);
  PrintDialog1 = new TPrintDialog(owner);
  PrintDialog1->SetName("PrintDialog1");

  Panel15 = Place<TPanel>(owner, tabs_, "Panel15", 4, 25, 400, 150);
  Panel15->SetCaption("");
  Panel15->SetBevelOuter(bvNone);
  Panel15->SetColor(clWhite);
  // Panel15 lies on the same spot as Panel17; XPTabControl2Change shows one and hides the other.
  Panel15->SetVisible(false);
  dialogparts::Label(owner, Panel15, "Label23", "密码类型:", 8, 12);
  XPComboBox2 = Place<TXPComboBox>(owner, Panel15, "XPComboBox2", 110, 8, 130, 20);
  XPComboBox2->SetStyle(csDropDownList);
  // The position in this list is the kind number handed to ChangePassword: 0 for the first item, 1
  // for the second.
  XPComboBox2->Items()->Add("交易密码");
  XPComboBox2->Items()->Add("资金密码");
  const char *captions[3] = {"当前密码:", "新密码:", "再次输入新密码:"};
  const char *names[3] = {"XPEdit8", "XPEdit9", "XPEdit10"};
  // Pointers to the member pointers let the loop below fill all three fields. Rows are 26 apart,
  // so the edits stand at 34, 60 and 86, above the button at 114.
  TXPEdit **edits[3] = {&XPEdit8, &XPEdit9, &XPEdit10};
  for (int i = 0; i < 3; ++i) {
    dialogparts::Label(owner, Panel15, "", captions[i], 8, 38 + 26 * i);
    *edits[i] = Place<TXPEdit>(owner, Panel15, names[i], 110, 34 + 26 * i, 130, 20);
    (*edits[i])->SetMaxLength(40);
    (*edits[i])->SetPasswordChar('*');
  }
  XPButton25 = panelparts::Button(owner, Panel15, "XPButton25", "修改", 110, 114, 70, 24);
  XPButton25->OnClick = [this](TObject *s) { XPButton25Click(s); };
}

void TAccountQueries::Status(const std::string &text, bool red) {
  status_->Font()->SetColor(red ? clRed : clBlue);
  status_->SetCaption(text);
}

// Gives an empty text when the gate has no such entry. The buffer starts zeroed and its last byte
// is cleared again after the call, so the text always ends inside it.
std::string TAccountQueries::TradeDay() const {
  char date[32] = {};
  if (TradeGate.GetTradeDate()) TradeGate.GetTradeDate()(date);
  date[sizeof date - 1] = 0;
  return date;
}

void TAccountQueries::XPTabControl2Change(TObject *) {
  XPMemo3->SetText("");
  const int tab = tabs_->TabIndex();
  // The button needs both the statement tab and a plug-in that offers the entry.
  XPButtonCFMMC->SetVisible(tab == 1 && TradeGate.QueryCFMMC() != nullptr);
  if (tab == 6) {
    Panel17->SetVisible(false);
    Panel15->SetVisible(true);
    // Panel15 has to be visible by now for the field to take the focus; SetFocus on a control that
    // cannot take it raises an exception.
    if (XPEdit8->CanFocus()) XPEdit8->SetFocus();
    return;
  }
  Panel15->SetVisible(false);
  Panel17->SetVisible(true);
  const std::string day = TradeDay();
  // Tabs 3 to 5 take a date range. Tab 0 uses just the first field, tab 1 just the second, and tab
  // 2 has no date.
  const bool dates = tab >= 3 && tab <= 5;
  Label6->SetVisible(tab == 0 || dates);
  XPEdit3->SetVisible(tab == 0 || dates);
  Label16->SetVisible(tab == 1 || dates);
  XPEdit11->SetVisible(tab == 1 || dates);
  XPRadioButton6->SetVisible(tab == 1);
  XPRadioButton7->SetVisible(tab == 1);
  const char *hint = "";
  if (tab == 0) {
    Label6->SetCaption("查询日期:");
    XPEdit3->SetText(day);
    hint = kDayHint;
  } else if (tab == 1) {
    // This label also serves as the end date of the range tabs, so its caption is set again on
    // each change of tab.
    Label16->SetCaption("查询日期:");
    XPEdit11->SetText("");
    XPRadioButton6->SetTop(6);
    XPRadioButton7->SetTop(6);
    XPRadioButton6->SetChecked(true);
    hint = kStatementDayHint;
  } else if (dates) {
    Label6->SetCaption("起始日期:");
    // Both ends count, so 6 days back makes a week: trading day 20070807 gives 20070801 to
    // 20070807. The other two range tabs start 30 days back.
    XPEdit3->SetText(DaysBefore(day, tab == 3 ? 6 : 30));
    Label16->SetCaption("结束日期:");
    XPEdit11->SetText(day);
    hint = kDayHint;
  }
  Status(hint, false);
}

void TAccountQueries::XPRadioButton6Click(TObject *) {
  // A day text does not fit the month format or the reverse, so the field is emptied when the
  // choice is clicked.
  XPEdit11->SetText("");
  const bool day = XPRadioButton6->Checked();
  Label16->SetCaption(day ? "查询日期:" : "查询月份:");
  Status(day ? kStatementDayHint : kStatementMonthHint, false);
}

void TAccountQueries::XPButton27Click(TObject *) {
  DWORD now = GetTickCount();
  // Zero means "no query yet" in lastQueryTick_, and the tick counter can really return 0 when it
  // wraps, so that value is stored as 1.
  if (now == 0) now = 1;
  const DWORD interval = static_cast<DWORD>(panel_.QueryIntervalMs);
  if (lastQueryTick_ != 0 && !TickTimedOut(lastQueryTick_, now, interval)) {
    char text[128];
    std::snprintf(text, sizeof text, "为减轻对服务器的压力，两次查询之间应间隔 %u 秒。", interval / 1000);
    Status(text, true);
    return;
  }
  // The time is noted before the checks below, so a query refused for its dates or for the trading
  // session also starts a new interval.
  lastQueryTick_ = now;
  // The old answer is removed so that it cannot be taken for the one now asked for.
  XPMemo3->SetText("");
  const std::string from = panelparts::CutText(XPEdit3->Text(), 15), to = panelparts::CutText(XPEdit11->Text(), 15);
  // The call's result with its progress text (blue) or its error text (red).
  auto report = [this](int result, const char *progress, const char *error) {
    if (result == 0) {
      Status(progress, false);
      return;
    }
    char text[128];
    // The error text is itself the format string, so each one passed in must hold exactly one %i
    // for the result code.
    std::snprintf(text, sizeof text, error, result);
    Status(text, true);
  };
  auto ordered = [&]() {
    // An empty date counts as 0: an empty start passes, while an empty end with a filled start is
    // refused.
    if (DateNumber(to) >= DateNumber(from)) return true;
    Status("查询失败，起始日期应小于等于结束日期。", true);
    return false;
  };
  // Where the gate lacks an entry, nothing is sent and the status line keeps its text.
  switch (tabs_->TabIndex()) {
    case 0:
      if (auto f = TradeGate.QueryTradingAccount())
        report(f(from.c_str(), 0), "正在查询资金状况...", "查询资金状况失败 (%i) ");
      break;
    case 1:
      // The second argument is 1 for the day statement and 2 for the month statement.
      if (auto f = TradeGate.QuerySettlementInfo())
        report(f(to.c_str(), XPRadioButton6->Checked() ? 1 : 2, 0), "正在查询结算单...", "查询结算单失败 (%i) ");
      break;
    case 2:
      if (auto f = TradeGate.QueryInvestorPositionDetail())
        report(f(), "正在查询持仓明细...", "查询持仓明细失败 (%i) ");
      break;
    case 3: {
      if (HistoryRefused && HistoryRefused()) {
        Status("交易时段内不允许查询历史成交。", true);
        break;
      }
      if (!ordered()) break;
      // Neither date may pass the trading day; a later one is replaced in its field.
      const std::string day = TradeDay();
      std::string a = from, b = to;
      // With trading day 20070807, an end of 20070901 becomes 20070807 in both the field and the
      // call. The order was checked before, and capping both dates at the same day keeps it.
      if (DateNumber(a) > DateNumber(day)) XPEdit3->SetText(a = day);
      if (DateNumber(b) > DateNumber(day)) XPEdit11->SetText(b = day);
      if (auto f = TradeGate.QueryTrade())
        report(f(a.c_str(), b.c_str(), 0), "正在查询历史成交...", "查询历史成交失败 (%i) ");
      break;
    }
    case 4:
      if (HistoryRefused && HistoryRefused()) {
        Status("交易时段内不允许查询交易统计。", true);
        break;
      }
      if (!ordered()) break;
      // Here and for money movements the dates go out as typed, without the cap used for past
      // trades.
      if (auto f = TradeGate.QueryTradeStatistics())
        report(f(from.c_str(), to.c_str()), "正在查询交易统计...", "查询交易统计失败 (%i) ");
      break;
    case 5:
      if (!ordered()) break;
      if (auto f = TradeGate.QueryMoneyHistory())
        report(f(from.c_str(), to.c_str()), "正在查询出入金...", "查询出入金失败 (%i) ");
      break;
    default:
      break;
  }
}

// Does not consult or set lastQueryTick_, so it stands outside the interval kept by
// XPButton27Click. A successful call leaves the status line as it was.
void TAccountQueries::XPButtonCFMMCClick(TObject *) {
  auto f = TradeGate.QueryCFMMC();
  if (!f) return;
  if (const int r = f()) {
    char text[64];
    std::snprintf(text, sizeof text, "查监控中心结算单失败 (%i)", r);
    Status(text, true);
  }
}

void TAccountQueries::XPButton36Click(TObject *) {
  // The print is named after the query it holds (the tab's caption).
  const int tab = tabs_->TabIndex();
  // Set before BeginDoc, since the print job takes its name from the title when it starts.
  Printer()->SetTitle(tab >= 0 && tab < tabs_->Tabs()->Count() ? tabs_->Tabs()->Strings(tab) : std::string());
  if (!PrintDialog1->Execute()) return;
  TPrinter *printer = Printer();
  TCanvas *c = printer->Canvas();
  if (!printer->BeginDoc()) return;
  // The font must be set before the loop, because wrapping and line heights are measured with it.
  c->Font()->SetName("宋体");
  c->Font()->SetSize(9);
  c->Font()->SetColor(clBlack);
  c->Font()->SetStyle(0);
  c->Brush()->SetStyle(bsClear);
  const int pageWidth = printer->PageWidth(), pageHeight = printer->PageHeight();
  // Text starts 200 from the left, so this width reaches to the right edge of the page. The lower
  // bound of 1 keeps the division below from dividing by zero.
  const int wrapWidth = pageWidth - 200 > 1 ? pageWidth - 200 : 1;
  auto measure = [c](const std::string &s) { return c->TextWidth(s); };
  int y = 200;
  TStrings *lines = XPMemo3->Lines();
  for (int i = 0; i < lines->Count(); ++i) {
    const std::string line = lines->Strings(i);
    // An empty line has no height of its own, so a sample character is measured to keep blank
    // lines in the print.
    const int w = c->TextWidth(line), h = c->TextHeight(line.empty() ? std::string("宋") : line);
    const int need = static_cast<int>((w / wrapWidth + 1.2) * h);
    // The second condition stops a line taller than the page from leaving an empty page before it.
    if (y + need > pageHeight - 200 && y > 200) {
      printer->NewPage();
      y = 200;
    }
    // Each line is wrapped within the page, its pieces one under the other.
    int at = y;
    for (const std::string &piece : WrapText(line, wrapWidth, measure)) {
      c->TextOut(200, at, piece);
      at += h;
    }
    y += need;
  }
  printer->EndDoc();
}

void TAccountQueries::PasswordError(const char *text, TXPEdit *field) {
  MessageBox(panel_.Window(), text, "错误", MB_ICONERROR | MB_TOPMOST);
  panel_.FocusClick();
  if (field->CanFocus()) field->SetFocus();
  field->SelectAll();
}

void TAccountQueries::XPButton25Click(TObject *) {
  // The index is below 0 while no password type is chosen.
  const int kind = XPComboBox2->ItemIndex();
  if (kind < 0) return PasswordError("请选择要修改的密码的类型。  ", XPEdit8);
  if (XPEdit8->Text().empty()) return PasswordError("请输入当前密码。  ", XPEdit8);
  // A missing or mistyped new password is typed again in its own field: the current one,
  // still filled, is not where the next digits go.
  if (XPEdit9->Text().empty()) return PasswordError("请输入新密码。  ", XPEdit9);
  if (XPEdit9->Text() != XPEdit10->Text()) {
    XPEdit9->SetText("");
    XPEdit10->SetText("");
    return PasswordError("两次输入的新密码不一致，请重新输入。  ", XPEdit9);
  }
  // Both texts are copied before the fields are emptied, and the fields are emptied before the
  // call, so they are blank whether it succeeds or fails.
  const std::string current = panelparts::CutText(XPEdit8->Text(), 63), fresh = panelparts::CutText(XPEdit9->Text(), 63);
  for (TXPEdit *e : {XPEdit8, XPEdit9, XPEdit10}) e->SetText("");
  auto change = TradeGate.ChangePassword();
  // A gate without this entry is reported as failure -1.
  const int r = change ? change(kind, current.c_str(), fresh.c_str()) : -1;
  if (r != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "修改密码失败 (%i) 。  ", r);
    return PasswordError(text, XPEdit8);
  }
  panel_.FocusClick();
  if (XPEdit8->CanFocus()) XPEdit8->SetFocus();
}

void TAccountQueries::XPTabControl2Resize(TObject *) {
  // The margins match the starting size: a tab control of 411 by 179 gives a panel of 400 by 150.
  // Resizing Panel17 in turn fires Panel17Resize, which fits the memo.
  Panel17->SetBounds(Panel17->Left(), Panel17->Top(), std::max(tabs_->Width() - 11, 160),
                     std::max(tabs_->Height() - 29, 40));
  Panel15->SetBounds(Panel17->Left(), Panel17->Top(), Panel17->Width(), Panel17->Height());
}

void TAccountQueries::Panel17Resize(TObject *) {
  // The memo fills what the 151 wide input column leaves: a panel of 400 by 150 gives 247 by 148.
  // At the smallest panel width, 160, the sum would be 7, so the minimum of 8 applies.
  XPMemo3->SetBounds(151, 1, std::max(Panel17->Width() - 153, 8), std::max(Panel17->Height() - 2, 8));
}
