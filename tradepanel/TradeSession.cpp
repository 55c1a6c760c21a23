// Session set-up (stages 0 and 1), the trading login page with its keypad, and the
// disclaimer link.
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/TMarketData.h"
#include "frame/FrameMessages.h"
#include "frame/MessageWindows.h"
#include "platform/Profile.h"
#include "platform/RichEdit.h"
#include "platform/SessionSignals.h"
#include "platform/Window.h"
#include "quoteviews/MessageWindowsPart.h"
#include "trading/PendingOrders.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/AccountQueries.h"
#include "tradepanel/ColumnWidths.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TTradePanel.h"

using namespace panelparts;
using namespace tradepanel;

namespace tradepanel {

// Result 0 gets a waiting text, not a success text: the call has been accepted and the connection
// is still being made.
const char *LoginResultText(int result) {
  switch (result) {
    case 0: return "正在连接服务器...";
    case 0x7FFFFFFA: return "登录失败，文件 KSInterB2C.dll 丢失或不正确。";
    case 0x7FFFFFFB: return "登录失败，交易初始化失败。";
    case 0x7FFFFFFC: return "登录失败。";
    case 0x7FFFFFFD: return "登录失败，内部错误。";
    case 0x7FFFFFFE: return "登录失败。内存不足，交易无法初始化。";
    default: return "登录失败，未知错误。";
  }
}

namespace {

// A uniform number below n from the system's cryptographic source.
unsigned SecureBelow(unsigned n) {
  // The limit is a multiple of n, and draws from it upwards are thrown away; otherwise the low
  // remainders would come up slightly more often. For n = 10 the limit is 4294967290, so the last
  // six values are drawn again. n must not be 0.
  const unsigned limit = 0xFFFFFFFFu - 0xFFFFFFFFu % n;
  for (;;) {
    unsigned v = 0;
    // An interrupted or short read is tried again, so v is used only when all its bytes were
    // filled.
    if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) continue;
    if (v < limit) return v % n;
  }
}

}  // namespace

// The result is indexed by key: order[k] is the digit on key k, and each digit occurs once.
void ShuffledDigits(int order[10]) {
  // Digit i goes to the r-th key still without a digit.
  int free[10];
  for (int i = 0; i < 10; ++i) free[i] = i;
  int left = 10;
  for (int digit = 0; digit < 10; ++digit) {
    // If the first draw is 3, key 3 gets digit 0 and leaves the free list. A second draw of 3 then
    // finds key 4, which gets digit 1.
    const unsigned r = SecureBelow(static_cast<unsigned>(left));
    order[free[r]] = digit;
    // Closing the gap keeps the unused keys in the first places of the list, the only ones the
    // next draw can reach.
    for (int k = static_cast<int>(r); k + 1 < left; ++k) free[k] = free[k + 1];
    --left;
  }
}

}  // namespace tradepanel

namespace {

// Owned components are searched depth first, so a match inside an earlier component comes before a
// later sibling. The root must not be null; null is the answer when nothing matches.
TComponent *FindMenuItem(TComponent *root, const char *name) {
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent *c = root->Components(i);
    if (dynamic_cast<TMenuItem *>(c) && c->Name() == name) return c;
    if (TComponent *found = FindMenuItem(c, name)) return found;
    if (auto *menu = dynamic_cast<TMenu *>(c)) {
      if (TComponent *found = FindMenuItem(menu->Items(), name)) return found;
    }
  }
  if (auto *item = dynamic_cast<TMenuItem *>(root)) {
    for (int i = 0; i < item->Count(); ++i) {
      if (TComponent *found = FindMenuItem(item->Items(i), name)) return found;
    }
  }
  return nullptr;
}

// The steps exceed the key size of 33 by 25 by 2 each way, which leaves the gaps between keys.
constexpr int kKeyLeft = 390, kKeyTop = 30, kKeyStep = 35, kKeyRowStep = 27;
// The password the keypad fills, and a re-login puts back, holds at most 63 characters.
constexpr size_t kKeypadMax = 63;

}  // namespace

void TTradePanel::MakeLoginPage() {
  TComponent *owner = host_.form;
  Panel11 = PagePanel(owner, Panel7, "Panel11");
  Panel11->SetVisible(true);
  Panel11->SetColor(clWhite);
  Panel11->SetBounds(0, 0, 500, 214);
  // Attached after the bounds are set: Panel11Resize reads XPListBox1 and Keypad[2], and neither
  // has been made at this point.
  Panel11->OnResize = [this](TObject *s) { Panel11Resize(s); };
  made_.push_back(Panel11);
  auto label = [&](const char *name, const char *caption, int left, int top) {
    return Label(owner, Panel11, name, caption, left, top);
  };
  Label26 = label("Label26", "交易站点:", 20, 12);
  XPListBox1 = dialogparts::Place<TXPListBox>(owner, Panel11, "XPListBox1", 20, 30, 150, 118);
  Label7 = label("Label7", "客 户 号:", 190, 34);
  XPEdit4 = dialogparts::Place<TXPEdit>(owner, Panel11, "XPEdit4", 252, 30, 124, 21);
  XPEdit4->SetMaxLength(15);
  Label8 = label("Label8", "交易密码:", 190, 62);
  XPEdit5 = dialogparts::Place<TXPEdit>(owner, Panel11, "XPEdit5", 252, 58, 124, 21);
  XPEdit5->SetMaxLength(31);
  XPEdit5->SetPasswordChar('*');
  XPEdit5->OnEnter = [this](TObject *s) { XPEdit5Enter(s); };
  XPEdit5->OnExit = [this](TObject *s) { XPEdit5Exit(s); };
  XPCheckBox1 = dialogparts::Place<TXPCheckBox>(owner, Panel11, "XPCheckBox1", 252, 86, 100, 17);
  XPCheckBox1->SetCaption("保存客户号");
  XPButton5 = MakeLoginButton("XPButton5", "登录", 200, 110, 75, 25);
  XPButton5->SetDefault(true);
  XPButton5->OnClick = [this](TObject *s) { XPButton5Click(s); };
  XPButton6 = MakeLoginButton("XPButton6", "退出", 290, 110, 75, 25);
  XPButton6->OnClick = [this](TObject *s) { OnTradeCloseClick(s); };
  Label10 = label("Label10", "电信、网通用户请分别登录电信、网通站点。", 190, 144);
  Label10->SetAutoSize(false);
  Label10->SetWordWrap(true);
  Label10->SetBounds(190, 144, 300, 30);
  Label10->Font()->SetColor(clBlue);
  Label27 = label("Label27", "免责条款", 20, 156);
  Label27->Font()->SetColor(clBlue);
  Label27->Font()->SetStyle(fsUnderline);
  Label27->SetCursor(crHandPoint);
  Label27->OnClick = [this](TObject *s) { Label27Click(s); };
  for (int i = 0; i < 11; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "XPButton%d", 7 + i);
    // Keys 0 to 8 fill three rows of three. Key 9 starts the fourth row, and key 10, the back key,
    // follows at left 425 with a width of 67, across the last two columns. The digit keys stay
    // blank until ShuffleKeypad gives them captions.
    const int row = i < 9 ? i / 3 : 3;
    const int column = i < 9 ? i % 3 : i - 9;
    Keypad[i] = MakeLoginButton(name, i == 10 ? "←退格" : "", kKeyLeft + column * kKeyStep,
                                kKeyTop + row * kKeyRowStep, i == 10 ? 67 : 33, 25);
    Keypad[i]->SetVisible(false);
    Keypad[i]->SetTabStop(true);
    Keypad[i]->OnClick = [this](TObject *s) { XPButton7Click(s); };
    // The keys share the password field's focus handlers, so moving between the field and the
    // keypad keeps the keys visible.
    Keypad[i]->OnEnter = [this](TObject *s) { XPEdit5Enter(s); };
    Keypad[i]->OnExit = [this](TObject *s) { XPEdit5Exit(s); };
  }
}

TXPButton *TTradePanel::MakeLoginButton(const char *name, const char *caption, int left, int top, int width,
                                        int height) {
  return Button(host_.form, Panel11, name, caption, left, top, width, height);
}

void TTradePanel::Panel11Resize(TObject *) {
  // The block from the server list to the keypad's third column is centred; everything
  // moves by the same amount, nothing moves vertically.
  TControl *third = Keypad[2];
  // This is half of what the panel leaves beside the block. With a panel of 700, the list at 20
  // and the third key ending at 493, the block is 473 wide and goes to 113, so everything moves by
  // 93.
  const int newLeft = (Panel11->Width() + XPListBox1->Left() - third->Left() - third->Width()) / 2;
  const int delta = newLeft - XPListBox1->Left();
  if (delta == 0) return;
  // The hidden keypad keys are moved too, so they are in place when the password field shows them.
  for (int i = 0; i < Panel11->ControlCount(); ++i) {
    TControl *c = Panel11->Controls(i);
    c->SetLeft(c->Left() + delta);
  }
}

// ---- Set-up ----

void TTradePanel::SetupTradeSession(int stage) {
  // Stage 0 binds the plug-in and returns the login page to its start. Stage 1 asks the plug-in
  // for the investor, so it belongs after a login; it loads that investor's settings and empties
  // the lists of the last session. Other numbers do nothing.
  if (stage == 0) SetupStage0();
  if (stage == 1) SetupStage1();
}

// The name is the section under which the user's file keeps the server, the account and the save
// choice. It is empty when the plug-in lacks the entry, and the last byte is forced to zero so
// that the text always ends inside the buffer.
std::string TTradePanel::ShortName() const {
  char name[256] = {};
  if (TradeGate.GetShortNameOfTradeSystem()) TradeGate.GetShortNameOfTradeSystem()(name);
  name[sizeof name - 1] = 0;
  return name;
}

// Disabling XPEdit5 also stops the keypad, because XPEdit5Enter and XPButton7Click both test it.
void TTradePanel::EnableLogin(bool enabled) {
  XPListBox1->SetEnabled(enabled);
  XPEdit4->SetEnabled(enabled);
  XPEdit5->SetEnabled(enabled);
  XPCheckBox1->SetEnabled(enabled);
  XPButton5->SetEnabled(enabled);
}

// Only the captions change, and XPButton7Click reads the caption, so no other record of the order
// is needed. The eleventh key keeps its back caption.
void TTradePanel::ShuffleKeypad() {
  int order[10];
  ShuffledDigits(order);
  for (int i = 0; i < 10; ++i) {
    const char digit[2] = {static_cast<char>('0' + order[i]), 0};
    Keypad[i]->SetCaption(digit);
  }
}

// Puts the login page back to its start and is written to be run again: it is reached from
// LeaveForLogin as well. Later steps depend on the binding made in step 2, and those that call
// plug-in entries without a test run only when it succeeded.
void TTradePanel::SetupStage0() {
  // 1. Links of the confirmation page reach NoticePanelProc.
  SendMessage(XPRichEdit1->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  // The mask is read first and extended, so notifications already asked for are kept.
  const LRESULT mask = SendMessage(XPRichEdit1->Handle(), EM_GETEVENTMASK, 0, 0);
  SendMessage(XPRichEdit1->Handle(), EM_SETEVENTMASK, 0, mask | ENM_LINK);
  // 2. Bound again at every run; a failed binding leaves every entry empty.
  BindTradePlugin(Window());
  const bool bound = TradeGate.Bound();
  // 3.
  SetConnectionState(0);
  if (Splitter2) Splitter2->Invalidate();
  // 4.
  QueryIntervalMs = static_cast<int>(GetPrivateProfileInt("UI", "QueryInterval", 10, "..\\cfg\\Consign.ini")) * 1000;
  // 5.
  Panel20->SetVisible(false);
  for (int i = 0; i < XPTreeView1->Items()->Count(); ++i) XPTreeView1->Items()->Item(i)->Expand(true);
  XPListView5->Items()->Clear();
  checkRows_.clear();
  // The password to change is the trading one until the trader picks another.
  if (queries_) queries_->XPComboBox2->SetItemIndex(0);
  if (host_.engine) host_.engine->Arrays().scripts.RemoveAll();
  // 6. The servers up to the first empty name.
  XPListBox1->Items()->Clear();
  XPListBox1->SetEnabled(bound);
  if (bound) {
    const int n = TradeGate.GetServerCount()();
    for (int i = 0; i < n; ++i) {
      char name[256] = {};
      TradeGate.GetServerName()(i, name, 256);
      name[255] = 0;
      if (!name[0]) break;
      XPListBox1->Items()->Add(name);
    }
  }
  // 7.
  const std::string section = ShortName();
  const std::string user = UserConsign();
  int k = bound ? static_cast<int>(GetPrivateProfileInt(section.c_str(), "server", 0, user.c_str())) : 0;
  // A stored index can point past the list when the plug-in now offers fewer servers; it then
  // becomes 0. With an empty list the selection is -1, which XPButton5Click refuses.
  if (k < 0 || k >= XPListBox1->Items()->Count()) k = 0;
  XPListBox1->SetItemIndex(XPListBox1->Items()->Count() > 0 ? k : -1);
  // 8.
  XPEdit4->SetText("");
  XPEdit5->SetText("");
  EnableLogin(true);
  // EnableLogin(true) has just enabled the list as well, so its state has to be set again from the
  // binding.
  XPListBox1->SetEnabled(bound);
  // Without the plug-in there is nothing to log in to.
  XPButton5->SetEnabled(bound);
  SetLoginStatus("电信、网通用户请分别登录电信、网通站点。");
  // 9.
  char ad[256] = {};
  GetPrivateProfileString("UserInfo", "TradeAD", "", ad, sizeof ad, "..\\cfg\\usersetting.ini");
  // An empty setting leaves the caption as it was. Label27Click reads the same setting to decide
  // what a click opens.
  if (ad[0]) Label27->SetCaption(ad);
  // 10.
  ShuffleKeypad();
  // 11.
  const bool save = bound && GetPrivateProfileInt(section.c_str(), "SaveAccount", 1, user.c_str()) != 0;
  // Without the plug-in the box is checked but no account is loaded, because the section name
  // comes from the plug-in.
  XPCheckBox1->SetChecked(bound ? save : true);
  if (bound && save) {
    char account[256] = {};
    GetPrivateProfileString(section.c_str(), "Account", "", account, sizeof account, user.c_str());
    XPEdit4->SetText(account);
  }
  // 12.
  char name[256] = {};
  if (bound) {
    TradeGate.GetNameOfTradeSystem()(name);
    name[255] = 0;
  }
  char notice[400];
  // The buffer has room for the fixed text and a system name of up to 255 bytes; without the
  // plug-in the name is empty.
  std::snprintf(notice, sizeof notice, "请使用%s网上交易软件的银期转帐功能。", name);
  SetText("Label18", notice, 0);
  // 13.
  Panel11->SetTag(kPageLogin);
  OnTradeCloseClick(nullptr);
}

// Prepares the panel for the investor who has logged in. The settings come first, then the entry
// forms, pages and lists are emptied so that nothing of a previous session stays visible.
void TTradePanel::SetupStage1() {
  TradeParams &params = Params();
  // 1.
  char investor[17] = {};
  // The buffer holds 16 characters and the ending zero; it stays empty when the entry is missing.
  if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
  // The investor's number becomes a folder name, so it is used only if it is a plain file name of
  // at most 16 characters. With 1001 the settings are read from 1001\Consign.ini below the user
  // folder; otherwise both paths stay empty and shared or default values apply.
  const std::string folder =
      investor[0] && IsPlainFileName(investor, 16) ? host_.userFolder + investor + "\\" : std::string();
  const std::string investorIni = folder.empty() ? std::string() : folder + "Consign.ini";
  const std::string columns = folder.empty() ? std::string() : folder + "Tradecol.ini";
  // 2. Column widths by position.
  {
    int table[kColumnTableSize] = {};
    ReadColumnWidths(columns, false, table);
    TCustomListView *const lists[3] = {XPListView1, XPListView2, XPListView3};
    ApplyColumnWidths(lists, table);
  }
  // 3. The investor's settings.
  const char *shared = "..\\cfg\\Consign.ini";
  const int hideShared = static_cast<int>(GetPrivateProfileInt("UI", "HideTradePanel", 0, shared));
  // The shared value is the default for the investor's own. Shared 1 with no own entry gives 1,
  // while an own entry of 0 wins over it.
  const int hide = investorIni.empty()
                       ? hideShared
                       : static_cast<int>(GetPrivateProfileInt("UI", "HideTradePanel", hideShared, investorIni.c_str()));
  XPButton48->SetTag(hide);
  char percent[256] = "500000";
  if (!investorIni.empty()) GetPrivateProfileString("UI", "PPercent", "500000", percent, sizeof percent, investorIni.c_str());
  // The file can hold any text, so the share is limited before use; the default of 500000 is an
  // even split.
  PositionShare = ClampPositionShare(percent);
  const bool hasPending = TradeGate.GetShortNameOfTradeSystem() && TradeGate.GetShortNameOfTradeSystem()(nullptr) == 1;
  LoadTradeParams(&params, investorIni.c_str(), shared, hasPending);
  // 4. The condition-order entry to its defaults, its list emptied, its first tab.
  if (conditionPage_) conditionPage_->ResetForm();
  XPListView4->Items()->Clear();
  if (XPTabControl4->Tabs()->Count() > 0) {
    XPTabControl4->SetTabIndex(0);
    // Called directly, so the condition page is set up for the first tab even if that tab was
    // already selected.
    if (conditionPage_) conditionPage_->XPTabControl4Change(nullptr);
  }
  SetText("Label1005", "", 0);
  // 5. Order entry: its controls at their defaults, the tradable contracts and the lists.
  orderEntry_->ResetForSession();
  TradableContracts().Free();
  // The combos are emptied together with the contract list, so they cannot offer contracts that
  // were just freed.
  ClearContractCombos();
  Panel12->SetColor(clWhite);
  Panel1012->SetColor(clWhite);
  // 6. Pages.
  XPRichEdit1->Clear();
  XPButton19->SetCaption("确认");
  XPButton18->SetCaption("退出");
  XPMemo2->Clear();
  SetText("XPMemo3", "", 0);
  // A strip without tabs has no index 0 to select, hence the test before each of these resets.
  if (XPTabControl2->Tabs()->Count() > 0) XPTabControl2->SetTabIndex(0);
  if (XPTabControl3->Tabs()->Count() > 0) XPTabControl3->SetTabIndex(0);
  if (XPTabControl5->Tabs()->Count() > 0) XPTabControl5->SetTabIndex(0);
  // 7. Lists.
  refreshMark_ = 0;
  Panel8->SetTag(0);
  if (host_.engine) host_.engine->EmptyOrders();
  orderTag_ = investorIni.empty() ? 10 : static_cast<int>(GetPrivateProfileInt("UI", "OrderTag", 10, investorIni.c_str()));
  XPListView1->SetTag(orderTag_);
  lists_->ShowFilterOf(kPageTrading);
  XPListView1->Items()->Clear();
  ShowPageStatus(0, "提示: 双击未完成的委托即可撤单", false);
  Panel14->SetTag(0);
  if (host_.engine) host_.engine->Arrays().trades.RemoveAll();
  XPListView2->Items()->Clear();
  lists_->XPRadioButton3->SetChecked(true);
  Label15->SetVisible(false);
  Panel16->SetTag(0);
  // The stop lists are reached through the positions, so they must be freed while the positions
  // are still listed.
  FreeStopLists(PositionList());
  PositionList().RemoveAll();
  XPListView3->Items()->Clear();
  ShowPageStatus(2, "提示: 双击持仓合约即可平仓", false);
}

// ---- Login ----

void TTradePanel::FillLogin(const char *account, const char *password) {
  XPEdit4->SetText(account ? account : "");
  // Goes through SetPasswordText because a password filled by the program may be longer than the
  // edit accepts from typing.
  SetPasswordText(password ? password : "");
}

// Checks the input, stores the choices, then calls the plug-in, which may let other messages run
// before it returns. Every path that fails ends the re-login; on success the flag stays set, and
// XPButton19Click uses it to skip the broker's note and the settlement query.
void TTradePanel::XPButton5Click(TObject *) {
  TTradingEngine *engine = host_.engine;
  auto endRelogin = [&] {
    if (engine) engine->ReloginInProgress = false;
  };
  // 1.
  SetLoginStatus("");
  // 2.
  const int server = XPListBox1->ItemIndex();
  if (server < 0) {
    SetLoginStatus("请先选择交易服务器。");
    // The keys go where the trader chooses next.
    if (XPListBox1->CanFocus()) XPListBox1->SetFocus();
    endRelogin();
    return;
  }
  // 3. At most 31 characters of the customer number and 47 of the password (the keypad
  // fills the password beyond the 31 characters that can be typed).
  std::string account = CutText(XPEdit4->Text(), 31);
  std::string password = CutText(XPEdit5->Text(), 47);
  if (account.empty() || password.empty()) {
    SetLoginStatus("登录失败。请填写用户号及交易密码。");
    // The keys go to the empty field, the customer number first.
    TXPEdit *empty = account.empty() ? XPEdit4 : XPEdit5;
    if (empty->CanFocus()) empty->SetFocus();
    // The local copy of the password is overwritten on every way out after it was read: here, when
    // the entry is missing, and right after the call.
    std::fill(password.begin(), password.end(), '\0');
    endRelogin();
    return;
  }
  // 4.
  if (!TradeGate.TradeInitialize()) {
    // Reached when the entry is missing. Nothing has been written or disabled yet, so the page
    // stays usable.
    SetLoginStatus("登录失败，请重新安装本软件。");
    std::fill(password.begin(), password.end(), '\0');
    endRelogin();
    return;
  }
  // 5.
  EnableLogin(false);
  // 6. Written only after the checks.
  const std::string section = ShortName();
  const std::string user = UserConsign();
  WritePrivateProfileString(section.c_str(), "SaveAccount", XPCheckBox1->Checked() ? "1" : "0", user.c_str());
  char index[16];
  std::snprintf(index, sizeof index, "%i", server);
  WritePrivateProfileString(section.c_str(), "server", index, user.c_str());
  // With the box unchecked an empty account is written, which removes a number saved earlier.
  // SetupStage0 reads these three values back.
  WritePrivateProfileString(section.c_str(), "Account", XPCheckBox1->Checked() ? account.c_str() : "", user.c_str());
  // 7. TradeInitialize lets messages through while it tries the servers: a close asked
  // for meanwhile waits until it has returned.
  loginRunning_ = true;
  // A close request left from before must not run after this attempt, so both fields are cleared
  // before the call.
  closeAsked_ = false;
  closeWaiting_ = nullptr;
  const int result = TradeGate.TradeInitialize()(Window(), WM_FRAME_TRADEEVENT, server, account.c_str(),
                                                  password.c_str(), user.c_str());
  loginRunning_ = false;
  std::fill(password.begin(), password.end(), '\0');
  if (result == 0) {
    // The session is open: the password is not kept in the page past the call.
    XPEdit5->SetText("");
    // The login controls stay disabled after a result of 0; SetupStage0 enables them again when
    // the page is next set up.
    SetLoginStatus(LoginResultText(0));
  } else {
    // Refused: the password stays, the keys in it with the caret after its last character,
    // where a click at the edit's right end puts them.
    SetLoginStatus(LoginResultText(result));
    // Enabled before the focus is tried, because a disabled edit cannot take it.
    EnableLogin(true);
    if (XPEdit5->CanFocus()) {
      XPEdit5->SetFocus();
      XPEdit5->SetSelStart(static_cast<int>(XPEdit5->Text().size()));
    }
    // 8.
    endRelogin();
  }
  // A put-off frame message takes precedence over a close of the panel and drops it, since the
  // shutdown covers both.
  if (putOff_) {
    // The frame closes now, or the session ends: the frame's shutdown ends the trading
    // session too.
    const UINT message = putOff_;
    putOff_ = 0;
    closeAsked_ = false;
    closeWaiting_ = nullptr;
    const bool ending = message == WM_ENDSESSION;
    // The message is posted again now that loginRunning_ is false, so PutOffUntilLoginReturns lets
    // it through this time. Only WM_ENDSESSION needs parameters: TRUE says that the session really
    // ends.
    PostMessage(Window(), message, ending ? TRUE : 0, ending ? ENDSESSION_LOGOFF : 0);
    return;
  }
  if (closeAsked_) {
    // The sender is copied and both fields cleared before the handler runs, so the request is
    // carried out once.
    TObject *sender = closeWaiting_;
    closeAsked_ = false;
    closeWaiting_ = nullptr;
    OnTradeCloseClick(sender);
  }
}

// True tells the caller that the message is held back and must not be acted on now; XPButton5Click
// posts it again when the login call returns.
bool TTradePanel::PutOffUntilLoginReturns(UINT message) {
  if (!loginRunning_) return false;
  // The end of the session outranks other messages: a close followed by WM_ENDSESSION keeps
  // WM_ENDSESSION, and in the reverse order it is kept as well.
  if (putOff_ != WM_ENDSESSION) putOff_ = message;
  return true;
}

// ---- Keypad ----

void TTradePanel::XPEdit5Enter(TObject *) {
  // While a login runs the field is disabled, and the keypad must not appear for it.
  if (!XPEdit5->Enabled()) return;
  for (TXPButton *key : Keypad) key->SetVisible(true);
}

void TTradePanel::XPEdit5Exit(TObject *) {
  // The focus has not reached its new control while the exit is being handled, so the check is
  // posted and FocusCheck looks at the focus afterwards. The cast to TControl comes first because
  // FocusCheck compares the pointer as that type.
  PostMessage(Window(), WM_FRAME_FOCUSCHECK, 0, reinterpret_cast<LPARAM>(static_cast<TControl *>(XPEdit5)));
}

void TTradePanel::FocusCheck(TControl *control) {
  // The same posted check serves XPButton39 of the order entry, which handles its own exit.
  if (control && control == orderEntry_->XPButton39) return orderEntry_->OwnerDrawPanel1Exit(control);
  if (control != XPEdit5) return;
  HWND focus = GetFocus();
  if (XPEdit5->HandleAllocated() && focus == XPEdit5->Handle()) return;
  // The keypad stays while the focus is in the password field or on one of its keys; any other
  // place, or no focus at all, hides it. Keys without a window are skipped, as they cannot hold
  // the focus.
  for (TXPButton *key : Keypad) {
    if (key->HandleAllocated() && focus == key->Handle()) return;
  }
  for (TXPButton *key : Keypad) key->SetVisible(false);
}

// Serves all eleven keys. What a key does depends on its caption, not its position, so it follows
// each shuffle.
void TTradePanel::XPButton7Click(TObject *Sender) {
  auto *key = dynamic_cast<TXPButton *>(static_cast<TComponent *>(Sender));
  if (!key || !XPEdit5->Enabled()) return;
  std::string text = CutText(XPEdit5->Text(), kKeypadMax);
  const std::string caption = key->Caption();
  // The back key's caption starts with an arrow, which is no digit, so it falls to the branch that
  // removes the last character. An empty caption gives 0 and goes the same way.
  const char first = caption.empty() ? 0 : caption[0];
  if (first >= '0' && first <= '9') {
    // The keypad goes past the 31 characters that can be typed, up to 63.
    if (text.size() >= kKeypadMax) return;
    text += first;
  } else {
    // Taking a character from an empty string is undefined, so an empty password ends here.
    if (text.empty()) return;
    text.pop_back();
  }
  SetPasswordText(text);
  std::fill(text.begin(), text.end(), '\0');
}

void TTradePanel::SetPasswordText(const std::string &text) {
  // The edit's limit holds what is typed; the program's text may pass it.
  const int typed = XPEdit5->MaxLength();
  XPEdit5->SetMaxLength(static_cast<int>(kKeypadMax));
  XPEdit5->SetText(CutText(text, kKeypadMax));
  // Lowering the limit does not cut text already in the edit. A password of 40 characters stays
  // whole, but nothing more can be typed until it is shorter than the limit.
  XPEdit5->SetMaxLength(typed);
}

// ---- Disclaimer ----

void TTradePanel::Label27Click(TObject *) {
  char ad[32] = {};
  GetPrivateProfileString("UserInfo", "TradeAD", "", ad, sizeof ad, "..\\cfg\\usersetting.ini");
  if (!ad[0]) {
    // The main menu's disclaimer command.
    if (auto *item = dynamic_cast<TMenuItem *>(FindMenuItem(host_.form, "N63"))) item->Click();
    return;
  }
  // The program's one system-message window, in place of any other it shows.
  OpenSystemMessageWindow('d', ad);
}
