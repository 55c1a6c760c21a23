/*
 * Builds a reference text of default keys and shows it in a small form. The text comes from the
 * constant table below and not from the editable hot-key table, so a customised binding does not
 * change what is shown. One button closes the form; the other passes control to the onCustomise
 * callback and does not itself close anything.
 */
#include "mainframe/Thotkeydlg.h"

#include <cstring>

namespace {

struct KeyLine {
  const char *keys;
  const char *meaning;
};
// Display text only: the entries appear in this order, and adding one here binds no key.
constexpr KeyLine kDefaultKeys[] = {
    {"ESC", "后退"},
    {"F1 或 01", "成交明细列表"},
    {"F2 或 02", "价量分布图"},
    {"F3 或 03", "上证领先指标"},
    {"F4 或 04", "深证领先指标"},
    {"F5 或 05", "切换走势图与技术分析图"},
    {"F6 或 06", "自选品种"},
    {"F7 或 07", "窗口放大、还原"},
    {"F8 或 08", "技术分析图周期循环"},
    {"F9 或 09", "新闻"},
    {"F10 或 10", "背景资料"},
    {"F12", "网上交易"},
    {"0", "闪电图"},
    {"1 至 9、M、D", "技术分析图周期切换"},
    {"16", "信息地雷"},
    {".0 至 .64", "切换自定义页面"},
    {"← 和 →", "报价窗口切换板块，走势图技术分析图查价"},
    {"Ctrl + ← 和 →", "闪电图、技术分析图向左、右移动整屏"},
    {"Shift + ← 和 →", "闪电图、技术分析图向左、右移动半屏"},
    {"/ 和 *", "技术分析指标循环"},
    {"-", "循环报价"},
    {"↑ 和 ↓", "闪电图技术分析图放大、缩小，走势图历史回忆"},
    {"Del", "技术分析图删除选中的指标或自画线"},
    {"Ctrl+S", "页面循环"},
    {"Shift+Ctrl+S", "反向页面循环"},
    {"Ctrl+Z", "设为自选"},
    {"Ctrl+L", "走势图、技术分析图显隐信息窗口"},
    {"Ctrl+O", "技术分析图商品叠加"},
    {"Ctrl+A", "技术分析图套利"},
    {"Ctrl+R", "技术分析图坐标反转"},
    {"Ctrl+F", "技术分析图指标管理"},
    {"Alt+F12", "技术分析图画线"},
    {"Ctrl+M", "报价窗口添加板块"},
    {"Ctrl+C", "报价窗口关闭板块"},
    {"Ctrl+F4", "关闭窗口"},
    {"Ctrl+P", "全屏显示"},
};
constexpr size_t kKeyColumn = 18;

}  // namespace

std::string Thotkeydlg::HelpText() {
  std::string text = "系统默认快捷键\r\n\r\n";
  for (const KeyLine &k : kDefaultKeys) {
    std::string line = k.keys;
    // The length is in bytes, not characters. ESC has 3, so 15 spaces bring its meaning to column
    // 18; a key text of 18 bytes or more gets a single space instead, so that it never runs into
    // its meaning.
    if (line.size() < kKeyColumn) line.append(kKeyColumn - line.size(), ' ');
    else line += ' ';
    text += line + k.meaning + "\r\n";
  }
  return text;
}

Thotkeydlg::Thotkeydlg(TComponent *owner) : TForm(owner) {
  SetName("hotkeydlg");
  SetCaption("快捷键说明");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(400);
  SetClientHeight(400);

  Memo1 = new TXPMemo(this);
  Memo1->SetParent(this);
  Memo1->SetName("Memo1");
  Memo1->SetBounds(8, 8, 384, 348);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);
  // The text is only read: Enter and Esc are 确定's (the default and the cancel button).
  Memo1->SetWantReturns(false);
  Memo1->SetText(HelpText());

  XPButton2 = new TXPButton(this);
  XPButton2->SetParent(this);
  XPButton2->SetName("XPButton2");
  XPButton2->SetCaption("自定义快捷键");
  XPButton2->SetBounds(8, 366, 100, 24);
  XPButton2->OnClick = Method(this, &Thotkeydlg::XPButton2Click);
  XPButton1 = new TXPButton(this);
  XPButton1->SetParent(this);
  XPButton1->SetName("XPButton1");
  XPButton1->SetCaption("确定");
  XPButton1->SetBounds(312, 366, 80, 24);
  XPButton1->SetDefault(true);
  XPButton1->SetCancel(true);
  XPButton1->OnClick = Method(this, &Thotkeydlg::XPButton1Click);
}

void Thotkeydlg::XPButton1Click(TObject *) { Close(); }

void Thotkeydlg::XPButton2Click(TObject *) {
  // Calling an empty std::function throws bad_function_call, so the button does nothing until
  // onCustomise is set.
  if (onCustomise) onCustomise();
}
