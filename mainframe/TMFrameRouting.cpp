// TMFrame::AppMessage, the application's message hook: every queued message of the GUI
// thread passes it before it is translated and dispatched. It routes keys to the trading
// panel, the hot-key commands, the focused edit control or the keyboard wizard, turns the
// wheel into paging keys for charts and quote boards, hides a floating trading panel on an
// outside click and keeps the frame's border right. Also the menu hot-key captions.
#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "mainframe/FrameRouting.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/OrderEntryKeys.h"
#include "mainframe/TMFrame.h"

#ifndef SC_SCREENSAVE
#define SC_SCREENSAVE 0xF140u
#endif

namespace {

bool IsEditWindow(HWND window) { return window && SendMessage(window, EM_GETLINECOUNT, 0, 0) >= 1; }

bool IsChartKind(int kind) { return kind == VIEW_TREND || kind == VIEW_TECH; }

}  // namespace

SecondInstrumentHook &SecondInstrumentDialog() {
  static SecondInstrumentHook hook;
  return hook;
}

SecondInstrumentWindowHook &SecondInstrumentWindow() {
  static SecondInstrumentWindowHook hook;
  return hook;
}

// ---- The hook ----

void TMFrame::AppMessage(MSG &msg, bool &handled) {
  // A key or a press in the frame's windows: the trader has chosen where the keys go.
  if (loginKeysAtStart_ && (msg.message == WM_KEYDOWN || msg.message == WM_LBUTTONDOWN ||
                            msg.message == WM_RBUTTONDOWN) &&
      msg.hwnd && HandleAllocated() && GetAncestor(msg.hwnd, GA_ROOT) == Handle())
    loginKeysAtStart_ = false;
  switch (msg.message) {
    case WM_KEYDOWN:
      RouteKeyDown(msg, handled);
      break;
    case WM_CHAR:
      RouteChar(msg, handled);
      break;
    case WM_SYSKEYDOWN:
      if (!ModalDialogOpen()) {
        if (const int command = TUtilData::FindHotKeyCommand(static_cast<UINT>(msg.wParam))) {
          ExecuteHotkeyCommand(*this, command);
          handled = true;
        }
      }
      break;
    case WM_SYSCOMMAND:
      RouteSysCommand(msg, handled);
      break;
    case WM_MOUSEMOVE:
      if (pageHost_) {
        for (int i = pageHost_->ViewCount() - 1; i >= 0; --i) {
          IView *v = pageHost_->ViewAt(i);
          HWND w = v ? v->Window() : nullptr;
          if (w && w != msg.hwnd) PostMessage(w, WM_NCMOUSEMOVE, 0, 0);
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      HideFloatingTradePanel(msg.hwnd);
      break;
    case WM_MOUSEWHEEL:
      RouteWheel(msg, handled);
      break;
    default:
      break;
  }
}

bool TMFrame::FocusInTradingPanel(HWND focus) {
  if (FocusInside(focus, Panel7)) return true;
  ITradingPanelKeys *keys = KeysOf(tradingPanel_.get());
  if (!keys) return false;
  // Only the panel's own parts count (its Panel7 and the quick order bar), not the views
  // and bars of the whole frame its controls may hang from.
  return FocusInside(focus, TradingPanelArea(*keys)) ||
         FocusInside(focus, FindNamedControl(keys->Root(), "PanelQuickDeal"));
}

void TMFrame::RouteKeyDown(MSG &msg, bool &handled) {
  // 1.
  if (ModalDialogOpen()) return;
  // 2.
  HWND focus = GetFocus();
  const WORD key = static_cast<WORD>(msg.wParam);
  bool used = false;
  ITradingPanelKeys *keys = KeysOf(tradingPanel_.get());
  // 3. The trading pages F1-F9; 4. the order entry.
  if (keys) used = TradingPageKey(*keys, focus, key) || OrderEntryKey(*keys, focus, key);
  // 5. Function keys, also in edit controls.
  if (!used && key >= VK_F1 && key <= VK_F12) {
    if (const int command = TUtilData::FindHotKeyCommand(key)) {
      ExecuteHotkeyCommand(*this, command);
      used = true;
    }
  }
  if (used) msg.wParam = 0;
  // 6.
  handled = msg.wParam == 0;
  // 7.
  if (!handled && (IsEditWindow(focus) || FocusInTradingPanel(focus))) return;
  // 8.
  if (handled && keyboardWizard_ && keyboardWizard_->Visible() && keyboardWizard_->Window())
    SendMessage(keyboardWizard_->Window(), WM_CLOSE, 0, 0);
  // 9.
  if (!handled) {
    if (const int command = TUtilData::FindHotKeyCommand(key)) {
      ExecuteHotkeyCommand(*this, command);
      msg.wParam = 0;
      handled = true;
    }
  }
}

void TMFrame::RouteChar(MSG &msg, bool &handled) {
  // 1. A modal dialog's characters are its own; only the open second-instrument dialog
  // takes the keyboard wizard over it, and then nothing but the wizard's instrument.
  const bool toChooser = ModalDialogOpen() && TypedIntoSecondInstrumentDialog(msg.hwnd);
  if (ModalDialogOpen() && !toChooser) return;
  HWND focus = GetFocus();
  if (IsEditWindow(focus) || FocusInTradingPanel(focus)) return;
  const WPARAM c = msg.wParam;
  // 2. Control letters.
  if (c >= 1 && c <= 26 && (GetKeyState(VK_CONTROL) & 0x8000)) return;
  // 3.
  if (c == 13 || c == 27) {
    handled = true;
    return;
  }
  if (c == 32) return;
  IKeyboardWizard *wizard = keyboardWizard_.get();
  if (!wizard || wizard->Visible()) return;
  // 4. The wizard at the frame's bottom right, holding the first character.
  RECT frame{0, 0, 0, 0};
  GetWindowRect(Handle(), &frame);
  const SIZE size = wizard->Size();
  wizard->Place(frame.left + (frame.right - frame.left) - size.cx - 3,
                frame.top + (frame.bottom - frame.top) - size.cy - 19);
  wizard->ClearEdit();
  if (HWND edit = wizard->EditWindow()) PostMessage(edit, WM_CHAR, msg.wParam, msg.lParam);
  IView *active = pageHost_ ? pageHost_->ActiveView() : nullptr;
  wizard->result = KeyboardWizardResult{};
  wizard->result.attributes.kind = active ? active->Kind() : VIEW_EMPTY;
  SetModalDialogOpen(true);
  wizard->ShowModal();
  SetModalDialogOpen(false);
  // 5. and 6.
  if (toChooser) {
    HandWizardInstrumentToChooser(*wizard);
    handled = true;
    return;
  }
  handled = ActOnWizardChoice(*wizard);
  // The keys go on to the view the wizard acted on (or that was typed on), not to the
  // frame the closed tool window handed the focus back to.
  IView *after = pageHost_ ? pageHost_->ActiveView() : nullptr;
  HWND target = after ? after->Window() : focus;
  // Inside the same view the control that had the focus (a board's grid) takes it again.
  if (target && focus && IsWindow(focus) && (focus == target || IsChild(target, focus))) target = focus;
  if (target && IsWindow(target) && IsWindowVisible(target) && GetFocus() != target) ::SetFocus(target);
}

bool TMFrame::TypedIntoSecondInstrumentDialog(HWND target) {
  const SecondInstrumentWindowHook &window = SecondInstrumentWindow();
  HWND chooser = window ? window() : nullptr;
  return chooser && target && GetAncestor(target, GA_ROOT) == chooser && IsWindowEnabled(chooser);
}

// Over the second-instrument dialog the wizard chooses its instrument and nothing else: a
// command, a page or an indicator would act behind the dialog.
void TMFrame::HandWizardInstrumentToChooser(IKeyboardWizard &wizard) {
  const KeyboardWizardResult &r = wizard.result;
  if (!r.accepted || r.resultCode != KeyboardWizardResult::kInstrumentOrFormula ||
      r.candidateKind == KeyboardWizardResult::kCandFormula)
    return;
  if (const SecondInstrumentHook &second = SecondInstrumentDialog()) second(r.attributes.stk);
}

// Acts on the wizard's choice; false in the two cases where the character stays unhandled.
bool TMFrame::ActOnWizardChoice(IKeyboardWizard &wizard) {
  const KeyboardWizardResult &r = wizard.result;
  if (!r.accepted) return true;
  IView *active = pageHost_ ? pageHost_->ActiveView() : nullptr;
  if (r.resultCode == KeyboardWizardResult::kCommand) {
    if (r.index >= 0 && r.index < kHotKeyCount) ExecuteHotkeyCommand(*this, HotKeyTable[r.index].commandId);
    return true;
  }
  if (r.resultCode == KeyboardWizardResult::kPage) {
    if (IFrameHandlers *h = HandlersOf(*this)) h->OpenPageClick(nullptr, r.index);
    return true;
  }
  if (r.resultCode != KeyboardWizardResult::kInstrumentOrFormula) return true;
  if (r.candidateKind == KeyboardWizardResult::kCandFormula) {
    if (active && active->Kind() == VIEW_TECH) {
      char name[kFormulaNameBytes + 1] = {};
      std::memcpy(name, r.attributes.paneNames[0], kFormulaNameBytes);
      if (ITechChartView *chart = active->AsTechChart()) chart->SetPaneIndicator(name);
    }
    return true;
  }
  const STKPTR stk = r.attributes.stk;
  const SecondInstrumentHook &second = SecondInstrumentDialog();
  if (second && second(stk)) return true;
  const int kind = r.attributes.kind;
  if (IsChartKind(kind) || kind == VIEW_F10 || kind == VIEW_NOTES) {
    if (!active) return false;
    if (IViewCommands *c = CommandsOf(active)) c->Attributes().blockNo = stk.market;
    active->Notify(kNotifyLinked, stk, stk.market, 0);
    if (IsChartKind(active->Kind()))
      SendMessage(Handle(), WM_FRAME_LINKVIEWS, 0, reinterpret_cast<LPARAM>(active));
    return false;
  }
  if (!pageHost_) return true;
  const int16_t chartKind = menus_->Checked(FrameMenuFlag::TrendFirst) ? VIEW_TREND : VIEW_TECH;
  VIEW_ATTR_12 a;
  if (!DefaultViewAttr(chartKind, &a)) return false;
  a.stk = stk;
  a.blockNo = stk.market;
  if (pageHost_->ShowInLinkedViews(a, pageHost_->ZoomedView() != nullptr)) return true;
  ShowInLinkedChart(*this, chartKind, a);
  return true;
}

void TMFrame::RouteSysCommand(MSG &msg, bool &handled) {
  const WPARAM command = msg.wParam & 0xFFF0;
  if ((command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) &&
      menus_->Checked(FrameMenuFlag::FullScreen)) {
    if (IFrameHandlers *h = HandlersOf(*this)) h->MenuItem95Click(nullptr);
  }
  if (HandleAllocated()) {
    const LONG_PTR style = GetWindowLongPtr(Handle(), GWL_STYLE);
    if (command == SC_RESTORE && IsWindowVisible(Handle())) {
      SetWindowLongPtr(Handle(), GWL_STYLE, style | WS_THICKFRAME);
    } else if (command == SC_MAXIMIZE) {
      SetWindowLongPtr(Handle(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME));
    }
  }
  if (command == SC_SCREENSAVE) handled = true;
}

void TMFrame::HideFloatingTradePanel(HWND target) {
  ITradingPanel *panel = tradingPanel_.get();
  ITradingPanelKeys *keys = KeysOf(panel);
  if (!panel || !keys || !keys->FloatUIAutoHide() || !panel->PanelVisible() || panel->Docked()) return;
  if (!target || FocusInTradingPanel(target)) return;
  if (!HandleAllocated() || (target != Handle() && !IsChild(Handle(), target))) return;
  if (IFrameHandlers *h = HandlersOf(*this)) h->OnTradeMinimizeClick(nullptr);
}

void TMFrame::RouteWheel(MSG &msg, bool &handled) {
  if (!HandleAllocated() || GetActiveWindow() != Handle()) return;
  if (FocusInTradingPanel(GetFocus())) return;
  IView *active = pageHost_ ? pageHost_->ActiveView() : nullptr;
  if (!active) return;
  const int delta = static_cast<short>(HIWORD(msg.wParam));
  IViewCommands *c = CommandsOf(active);
  if (IChartView *chart = active->AsChart()) {
    const bool fullView = c && (c->Attributes().options & 6) != 0;
    const bool browsing = chart->TickListBrowsing();
    // A list shown in place of the chart (or a tick list being browsed) scrolls with the
    // wheel itself: the message goes on to the window that has the focus.
    if (fullView || browsing) return;
    HWND w = active->Window();
    if (w) {
      const WPARAM key = delta > 0 ? VK_PRIOR : VK_NEXT;
      PostMessage(w, WM_KEYDOWN, key, 0);
      PostMessage(w, WM_KEYUP, key, 0);
    }
    handled = true;
    return;
  }
  if (IQuoteBoardView *board = active->AsQuoteBoard()) {
    const DWORD property = c ? c->Attributes().property : 0;
    const bool paging = (property & ((1u << 7) | (1u << 8))) != 0;
    const WPARAM key = paging ? (delta > 0 ? VK_PRIOR : VK_NEXT) : (delta > 0 ? VK_UP : VK_DOWN);
    HWND grid = board->GridWindow();
    if (!grid) grid = active->Window();
    if (grid) {
      PostMessage(grid, WM_KEYDOWN, key, 0);
      PostMessage(grid, WM_KEYUP, key, 0);
    }
    handled = true;
  }
}

// ---- Menu hot-key captions ----

namespace {

struct CaptionRow {
  const char *prefix;  // the caption (without its key) that names the item
  const char *format;
  int command;
};

constexpr CaptionRow kMenuCaptions[] = {
    {"全屏显示", "全屏显示      %s", 59},   {"退出系统", "退出系统      %s", 76},
    {"关闭窗口", "关闭窗口      %s", 60},   {"商品叠加", "商品叠加      %s", 67},
    {"套利分析", "套利分析      %s", 68},   {"启用", "启用          %s", 73},
    {"日线", "日线      %s", 10},           {"周线", "周线      %s", 11},
    {"月线", "月线      %s", 12},           {"季线", "季线      %s", 13},
    {"任意天", "任意天    %s", 15},         {"1分钟", "1分钟     %s", 2},
    {"3分钟", "3分钟     %s", 3},           {"5分钟", "5分钟     %s", 4},
    {"15分钟", "15分钟    %s", 5},          {"30分钟", "30分钟    %s", 6},
    {"60分钟", "60分钟    %s", 7},          {"120分钟", "120分钟   %s", 8},
    {"240分钟", "240分钟   %s", 9},         {"任意分", "任意分    %s", 14},
    {"前复权", "前复权      %s", 70},       {"后复权", "后复权      %s", 71},
    {"画线工具", "画线工具      %s", 69},   {"指标管理", "指标管理      %s", 72},
    {"即时新闻", "即时新闻      %s", 44},   {"背景资料", "背景资料      %s", 46},
    {"信息地雷", "信息地雷      %s", 49},   {"上证信息", "上证信息      %s", 50},
    {"深证信息", "深证信息      %s", 51},   {"交易", "交易  %s", 48},
    {"循环报价", "循环报价      %s", 58},   {"数据刷新", "数据刷新      %s", 62},
    {"预警设置", "预警设置    %s", 81},
};

constexpr CaptionRow kButtonHints[] = {
    {"新闻", "新闻 %s", 44},         {"背景资料", "背景资料 %s", 46}, {"数据刷新", "数据刷新 %s", 62},
    {"页面循环", "页面循环 %s", 61}, {"信息窗口", "信息窗口 %s", 66}, {"画线工具", "画线工具 %s", 69},
    {"交易", "交易 %s", 48},         {"预警设置", "预警设置 %s", 81},
};

// The caption without its key text: up to the first blank, without "(&X)" and "&".
std::string CaptionName(const std::string &caption) {
  std::string name = caption.substr(0, caption.find(' '));
  const size_t paren = name.find("(&");
  if (paren != std::string::npos) name.erase(paren);
  std::string out;
  for (char ch : name)
    if (ch != '&') out += ch;
  return out;
}

std::string Formatted(const char *format, int command) {
  char key[48];
  CommandKeyText(command, key, sizeof key);
  char text[96];
  std::snprintf(text, sizeof text, format, key);
  return text;
}

void RecaptionItems(TMenuItem *item, bool underPeriodMenu) {
  if (!item) return;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem *child = item->Items(i);
    const std::string name = CaptionName(child->Caption);
    const bool periodMenu = name == "变换周期";
    for (const CaptionRow &row : kMenuCaptions) {
      // The period items are recaptioned only under "变换周期(&C)".
      const bool periodRow = row.command >= 2 && row.command <= 15;
      if (periodRow && !underPeriodMenu) continue;
      if (name == row.prefix) {
        child->Caption = Formatted(row.format, row.command);
        break;
      }
    }
    RecaptionItems(child, periodMenu);
  }
}

}  // namespace

void TMFrame::UpdateMenuHotKeys() {
  if (menus_) menus_->UpdateMenuHotKeys();
  UpdateFrameHotKeyCaptions(*this);
}

void UpdateFrameHotKeyCaptions(TMFrame &frame) {
  // The main menu's own items are the bar's titles ("交易" among them): only the items
  // they hold get key texts.
  if (frame.MainMenu1) {
    TMenuItem *bar = frame.MainMenu1->Items();
    for (int i = 0; i < bar->Count(); ++i) RecaptionItems(bar->Items(i), false);
  }
  for (TMenu *menu : {static_cast<TMenu *>(frame.PopupMenu1), static_cast<TMenu *>(frame.PopupMenu2),
                      static_cast<TMenu *>(frame.PopupMenu3)}) {
    if (menu) RecaptionItems(menu->Items(), false);
  }
  for (int i = 0; i < frame.ComponentCount(); ++i) {
    auto *button = dynamic_cast<TControl *>(frame.Components(i));
    if (!button || (!dynamic_cast<TSpeedButton *>(button) && !dynamic_cast<TToolButton *>(button))) continue;
    const std::string name = CaptionName(button->Hint());
    for (const CaptionRow &row : kButtonHints) {
      if (name == row.prefix) {
        button->SetHint(Formatted(row.format, row.command));
        break;
      }
    }
  }
  if (IPageHost *page = frame.PageHost()) {
    for (int i = page->ViewCount() - 1; i >= 0; --i) {
      if (IViewCommands *c = CommandsOf(page->ViewAt(i))) c->UpdateHotKeyCaptions();
    }
  }
}
