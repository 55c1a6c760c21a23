/*
 * Runs the login dialog from filling in the stored settings to the end of the data load. A connect
 * writes the settings, has the account verified when the account library is loaded, and then asks
 * the frame to connect. The result starts a background load, retries on the other network, moves
 * on to the next server or closes the dialog. The load runs on its own thread and reports through
 * window messages, so the controls and the modal result are handled on the GUI thread. An adapter
 * at the end offers the dialog to the frame as ILoginDialog.
 */
#include "mainframe/ClientRight.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/CClientRights.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TUtilData.h"
#include "frame/DialogParts.h"
#include "frame/FrameMessages.h"
#include "mainframe/AddServerDialog.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Profile.h"

using dialogparts::Label;
using dialogparts::Place;

namespace {

// The dialog's own messages: the start-up thread has ended; "-auto" connects once the
// dialog's modal loop runs.
constexpr UINT WM_LOGIN_STARTUPENDED = WM_APP + 0x2F1;
constexpr UINT WM_LOGIN_AUTOCONNECT = WM_APP + 0x2F2;

constexpr const char *kAccountHint = "请输入行情用户名及密码（不是交易客户号和交易密码）";

std::string UserServerFile() {
  char user[MAX_PATH];
  UserServerIni(user, sizeof user);
  return user;
}

void WriteIntKey(const char *section, const char *key, int value, const std::string &file) {
  WritePrivateProfileString(section, key, std::to_string(value).c_str(), file.c_str());
}

// The text is passed as an argument and not as the format, so percent signs in it stay literal.
// Text that is too long is cut to size - 1 bytes and terminated.
void Copy(char *out, size_t size, const std::string &text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

TClientRight::TClientRight(TComponent *owner, IMainFrame &frame, int mode) : TForm(owner), frame_(frame), mode_(mode) {
  SetName("ClientRight");
  SetCaption("连接至服务器");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetWidth(kWidth);
  SetHeight(kHeight);
  SetColor(clWhite);

  Image1 = Place<TPaintBox>(this, this, "Image1", 0, 0, 411, 56);
  Image1->OnPaint = Method(this, &TClientRight::DrawBanner);

  Label(this, this, "Label1", "服务器:", 16, 70);
  ComboBox1 = Place<TXPComboBox>(this, this, "ComboBox1", 76, 66, 204, 22);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->OnChange = Method(this, &TClientRight::ComboBox1Change);
  Label(this, this, "Label2", "用户名:", 16, 98);
  Edit1 = Place<TXPEdit>(this, this, "Edit1", 76, 94, 204, 21);
  Edit1->SetMaxLength(15);
  Label(this, this, "Label4", "密  码:", 16, 124);
  Edit2 = Place<TXPEdit>(this, this, "Edit2", 76, 120, 204, 21);
  Edit2->SetMaxLength(11);
  Edit2->SetPasswordChar('*');
  for (TXPEdit *e : {Edit1, Edit2}) {
    // library_ is read when the field is entered, not now: FormCreate sets it after these handlers
    // are installed.
    e->OnEnter = [this](TObject *) { SetStatus(library_ ? "" : kAccountHint, clBlue); };
    e->OnExit = [this](TObject *) { SetStatus(""); };
    e->OnKeyDown = [this, e](TObject *, WORD &key, TShiftState) {
      if (key != VK_RETURN) return;
      // Clears the key so that Enter just moves to the next control and is not processed further.
      key = 0;
      SelectNext(e, true, true);
    };
  }
  CheckBox1 = Place<TXPCheckBox>(this, this, "CheckBox1", 76, 148, 204, 17);
  CheckBox1->SetCaption("保存用户名及密码");
  CheckBox1->OnClick = Method(this, &TClientRight::CheckBox1Click);
  CheckBox4 = Place<TXPCheckBox>(this, this, "CheckBox4", 76, 168, 204, 17);
  CheckBox4->SetCaption("更新系统数据");

  Button1 = Place<TXPButton>(this, this, "Button1", 298, 66, 96, 24);
  Button1->SetCaption("联      机");
  Button1->SetDefault(true);
  Button1->OnClick = Method(this, &TClientRight::Button1Click);
  Button2 = Place<TXPButton>(this, this, "Button2", 298, 94, 96, 24);
  Button2->SetCaption("退      出");
  Button2->SetCancel(true);
  Button2->SetModalResult(kLoginCancelled);
  Button3 = Place<TXPButton>(this, this, "Button3", 298, 122, 96, 24);
  Button3->SetCaption("脱机浏览");
  Button3->SetModalResult(kLoginOffline);
  Button4 = Place<TXPButton>(this, this, "Button4", 298, 160, 96, 24);
  Button4->SetCaption("配置>>");
  Button4->OnClick = Method(this, &TClientRight::Button4Click);

  StatusLine = Label(this, this, "StatusLine", "", 16, 194);
  StatusLine->SetAutoSize(false);
  StatusLine->SetWidth(380);
  StatusLine->SetHeight(14);
  Panel2 = Place<TPanel>(this, this, "Panel2", 16, 212, 378, 6);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetColor(RGB(226, 234, 246));
  Panel2->SetVisible(false);
  // The bar is a child of Panel2, which clips it. At left -378 it is out of sight, and at left 0
  // it fills the panel.
  Image2 = Place<TPanel>(this, Panel2, "Image2", -378, 0, 378, 6);
  Image2->SetBevelOuter(bvNone);
  Image2->SetColor(RGB(49, 106, 197));
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
  Timer1->OnTimer = Method(this, &TClientRight::Timer1Timer);

  // The part shown by "配置>>".
  GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 8, 246, 395, 40);
  GroupBox1->SetCaption("配置服务器");
  AddServer = Place<TXPButton>(this, GroupBox1, "AddServer", 12, 16, 70, 21);
  AddServer->SetCaption("添加");
  AddServer->OnClick = Method(this, &TClientRight::N2Click);
  ModifyServer = Place<TXPButton>(this, GroupBox1, "ModifyServer", 92, 16, 70, 21);
  ModifyServer->SetCaption("修改");
  ModifyServer->OnClick = Method(this, &TClientRight::XPButton1Click);
  DeleteServer = Place<TXPButton>(this, GroupBox1, "DeleteServer", 172, 16, 70, 21);
  DeleteServer->SetCaption("删除");
  DeleteServer->OnClick = Method(this, &TClientRight::N3Click);
  CheckBox3 = Place<TXPCheckBox>(this, this, "CheckBox3", 16, 290, 140, 17);
  CheckBox3->SetCaption("使用代理服务器");
  CheckBox3->OnClick = Method(this, &TClientRight::CheckBox3Click);
  CheckBox5 = Place<TXPCheckBox>(this, this, "CheckBox5", 200, 290, 140, 17);
  CheckBox5->SetCaption("使用绿色通道");
  GroupBox2 = Place<TGroupBox>(this, this, "GroupBox2", 8, 308, 395, 90);
  GroupBox2->SetCaption("代理服务器");
  XPRadioButton1 = Place<TXPRadioButton>(this, GroupBox2, "XPRadioButton1", 12, 16, 60, 17);
  XPRadioButton1->SetCaption("HTTP");
  XPRadioButton2 = Place<TXPRadioButton>(this, GroupBox2, "XPRadioButton2", 76, 16, 72, 17);
  XPRadioButton2->SetCaption("SOCKS 5");
  XPRadioButton3 = Place<TXPRadioButton>(this, GroupBox2, "XPRadioButton3", 152, 16, 72, 17);
  XPRadioButton3->SetCaption("SOCKS 4");
  for (TXPRadioButton *r : {XPRadioButton1, XPRadioButton2, XPRadioButton3}) {
    r->OnClick = Method(this, &TClientRight::XPRadioButton4Click);
  }
  Label(this, GroupBox2, "Label5", "地址:", 12, 44);
  Edit3 = Place<TXPEdit>(this, GroupBox2, "Edit3", 52, 40, 160, 21);
  Edit3->SetMaxLength(15);
  Label(this, GroupBox2, "Label6", "端口:", 226, 44);
  Edit4 = Place<TXPEdit>(this, GroupBox2, "Edit4", 262, 40, 60, 21);
  Edit4->SetMaxLength(5);
  CheckBox2 = Place<TXPCheckBox>(this, GroupBox2, "CheckBox2", 236, 16, 150, 17);
  CheckBox2->SetCaption("代理需要身份验证");
  CheckBox2->OnClick = Method(this, &TClientRight::CheckBox2Click);
  Label(this, GroupBox2, "Label7", "用户名:", 12, 68);
  Edit5 = Place<TXPEdit>(this, GroupBox2, "Edit5", 58, 64, 130, 19);
  Edit5->SetMaxLength(32);
  Label(this, GroupBox2, "Label8", "密码:", 226, 68);
  Edit6 = Place<TXPEdit>(this, GroupBox2, "Edit6", 262, 64, 120, 19);
  Edit6->SetMaxLength(32);
  Edit6->SetPasswordChar('*');

  // Must stay last, because it sets and enables controls from all parts of the dialog, down to
  // Edit6.
  FormCreate();
}

TClientRight::~TClientRight() {
  // The start-up thread uses this object and its window, so it has to end first. Destroying a
  // std::thread that is still joinable would also terminate the program.
  WaitForStartUp();
  WipeSecret(savedPassword_, sizeof savedPassword_);
}

// ---- Creation ----

void TClientRight::FormCreate() {
  // 1. The banner.
  if (GetFileAttributes(".\\logo.bmp") != INVALID_FILE_ATTRIBUTES) {
    auto logo = std::make_unique<TBitmap>();
    // logo_ stays null when the file is missing or does not load, and DrawBanner passes that null
    // on.
    if (logo->LoadFromFile(".\\logo.bmp")) logo_ = std::move(logo);
  }
  // 2. The account library.
  library_ = TakeAcctBridge();
  if (library_) {
    CheckBox1->SetCaption("保存用户名");
    // verify_ stays null when the module lacks this export; Button1Click then refuses to connect.
    verify_ = reinterpret_cast<ABVerifyAccountProc>(GetProcAddress(library_, "ABVerifyAccount"));
  }
  // 3. "更新系统数据" (its handler writes the key, so it is set before the handler).
  CheckBox4->SetChecked(ReadUserInt("Parameter", "DownEach", 1) == 1);
  CheckBox4->OnClick = Method(this, &TClientRight::CheckBox4Click);
  // 4. The account and proxy keys move to the user file.
  MoveAccountKeys();
  // 5. The saved account.
  const std::string user = UserServerFile();
  GetPrivateProfileString("Server", "UserName", "", savedUser_, sizeof savedUser_, user.c_str());
  // With the account library no password is read, just as WriteSettings stores none in that case.
  if (!library_) ReadSecretSetting(user.c_str(), "Server", "Password", savedPassword_, sizeof savedPassword_);
  savePassword_ = GetPrivateProfileInt("Server", "SavePass", 1, user.c_str()) != 0;
  // 6. The servers.
  entries_ = ReadServerEntries();
  FillServerList();
  // 7. The proxy fields, disabled.
  char text[64] = {};
  GetPrivateProfileString("ProxyServer", "Address", "", text, sizeof text, user.c_str());
  Edit3->SetText(text);
  GetPrivateProfileString("ProxyServer", "UserName", "", text, sizeof text, user.c_str());
  Edit5->SetText(text);
  ReadSecretSetting(user.c_str(), "ProxyServer", "Password", text, sizeof text);
  Edit6->SetText(text);
  // The same buffer served for the address, the user name and finally the password, so it is
  // cleared after its last use.
  WipeSecret(text, sizeof text);
  Edit4->SetText(std::to_string(GetPrivateProfileInt("ProxyServer", "Port", 1080, user.c_str())));
  CheckBox2->SetChecked(GetPrivateProfileInt("ProxyServer", "CertUser", 1, user.c_str()) == 1);
  CheckBox3->SetChecked(false);
  // Called directly, so that the enabled states do not depend on SetChecked raising a click.
  CheckBox3Click(CheckBox3);
  // 8. The entry of the last connect.
  int last = ReadLastServerIndex();
  // The stored index may no longer fit the list: with 3 entries a stored 5 falls back to 0. An
  // empty list selects -1.
  if (last < 0 || last >= static_cast<int>(entries_.size())) last = 0;
  SelectEntry(entries_.empty() ? -1 : last);
  // 9. The proxy.
  const int useProxy = static_cast<int>(GetPrivateProfileInt("ProxyServer", "UseProxy", 0, user.c_str()));
  // Unfolds the lower part when a proxy or the relay is in use. It has to follow step 8, which
  // sets CheckBox5, and it calls the handler at most once, because a second call would fold the
  // part again.
  if (useProxy != 0 || CheckBox5->Checked()) Button4Click(Button4);
  if (useProxy != 0) CheckBox3->SetChecked(true);
  CheckBox3Click(CheckBox3);
  // 1 is SOCKS 5, 2 is SOCKS 4 and other nonzero values mean HTTP. WriteSettings stores 3 for
  // HTTP, so both places must change together.
  if (useProxy == 1) {
    XPRadioButton2->SetChecked(true);
  } else if (useProxy == 2) {
    XPRadioButton3->SetChecked(true);
  } else if (useProxy != 0) {
    XPRadioButton1->SetChecked(true);
  }
  XPRadioButton4Click(nullptr);
  // 10. "-auto" connects at once, inside the dialog's modal loop.
  const char *commandLine = GetCommandLine();
  if (commandLine && std::strstr(commandLine, "-auto")) PostMessage(Handle(), WM_LOGIN_AUTOCONNECT, 0, 0);
}

// Items are added in the order of entries_, so a combo box index is also an index into entries_.
// The callers set the selection again through SelectEntry as long as entries remain.
void TClientRight::FillServerList() {
  ComboBox1->Items()->Clear();
  for (const ServerEntry &e : entries_) ComboBox1->Items()->Add(e.name);
}

int TClientRight::Selected() { return ComboBox1->ItemIndex(); }

// Selecting an entry also decides whether the relay box is offered and refills the account fields
// from the saved values. An index outside entries_, such as -1 for an empty list, changes just the
// combo box.
void TClientRight::SelectEntry(int index) {
  ComboBox1->SetItemIndex(index);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  const ServerEntry &e = entries_[index];
  if (e.relay[0] && e.relayPort != 0) {
    CheckBox5->SetVisible(true);
    CheckBox5->SetChecked(GetPrivateProfileInt("ProxyServer", "GreenWay", 0, UserServerFile().c_str()) != 0);
  } else {
    CheckBox5->SetVisible(false);
    // The box is unchecked as well as hidden, so FormCreate, which looks at the check alone, does
    // not take an entry without a relay for one that uses it.
    CheckBox5->SetChecked(false);
  }
  // Keeps CheckBox1Click from running for a change that the user did not make.
  CheckBox1->SetClicksDisabled(true);
  CheckBox1->SetChecked(savePassword_);
  CheckBox1->SetClicksDisabled(false);
  Edit1->SetText(savePassword_ ? savedUser_ : "");
  Edit2->SetText(savePassword_ && !library_ ? savedPassword_ : "");
}

void TClientRight::ComboBox1Change(TObject *) { SelectEntry(ComboBox1->ItemIndex()); }

// ---- "联      机" ----

void TClientRight::Button1Click(TObject *) {
  const int selected = Selected();
  if (selected < 0 || selected >= kMaxServerEntries || selected >= static_cast<int>(entries_.size())) {
    ShowBox("请先添加并选择服务器。  ", "提示", MB_ICONINFORMATION);
    return;
  }
  if (library_ && !verify_) {
    ShowBox("文件 AcctBridge.dll 不正确。  ", "提示", MB_ICONINFORMATION);
    return;
  }
  // Button2 is not among the disabled buttons, so the user can still leave while connecting or
  // loading. StopProgress enables the others again.
  EnableButtons(false);
  // Remembers where the user began. OnNextServer comes through here with inRound_ set, and
  // overwriting the start then would keep the round from ever ending.
  if (!inRound_) roundStart_ = selected;
  // Must precede the verification, because VerifyAccount reads the login server and the relay back
  // from the ini file.
  WriteSettings(selected);
  // A refused account or a failed forwarding leaves the dialog open, so the user can correct the
  // entry and try again.
  if (verify_ && !VerifyAccount()) {
    EnableButtons(true);
    return;
  }
  ApplyAccountLibraryLogin(library_ != nullptr);
  StartProgress();
  HandleConnectResult(frame_.ConnectInfoClient(Handle(), mode_, CheckBox4->Checked() ? 1 : 0, 0), true);
}

void TClientRight::WriteSettings(int selected) {
  // The servers and the selected one for the links.
  WriteServerEntries(entries_, selected);
  WriteSelectedServer(entries_[selected]);
  // The account, always written; SavePass only decides whether it is filled in next time.
  const std::string user = UserServerFile();
  WriteIntKey("Server", "SavePass", savePassword_ ? 1 : 0, user);
  WritePrivateProfileString("Server", "UserName", Edit1->Text().c_str(), user.c_str());
  // The stored password is emptied when the library is in use, and also when the secret cannot be
  // written, so that no older password stays behind under the new user name.
  if (library_ || !WriteSecretSetting(user.c_str(), "Server", "Password", Edit2->Text().c_str())) {
    WritePrivateProfileString("Server", "Password", "", user.c_str());
  }
  // Keeps the copies in memory in step with the file, since SelectEntry fills the fields from them
  // when the next server is tried.
  Copy(savedUser_, sizeof savedUser_, Edit1->Text());
  if (!library_) Copy(savedPassword_, sizeof savedPassword_, Edit2->Text());
  // The relay and the proxy.
  WriteIntKey("ProxyServer", "GreenWay", CheckBox5->Visible() && CheckBox5->Checked() ? 1 : 0, user);
  if (CheckBox3->Checked()) {
    const int kind = XPRadioButton2->Checked() ? 1 : XPRadioButton3->Checked() ? 2 : 3;
    WriteIntKey("ProxyServer", "UseProxy", kind, user);
    WritePrivateProfileString("ProxyServer", "Address", Edit3->Text().c_str(), user.c_str());
    WritePrivateProfileString("ProxyServer", "UserName", Edit5->Text().c_str(), user.c_str());
    if (!WriteSecretSetting(user.c_str(), "ProxyServer", "Password", Edit6->Text().c_str())) {
      WritePrivateProfileString("ProxyServer", "Password", "", user.c_str());
    }
    WriteIntKey("ProxyServer", "Port", PortFromText(Edit4->Text().c_str()), user);
    WriteIntKey("ProxyServer", "CertUser", CheckBox2->Checked() ? 1 : 0, user);
  } else {
    // Only the switch is cleared. The address, port and account of the proxy stay in the file and
    // reappear when the dialog is next created.
    WriteIntKey("ProxyServer", "UseProxy", 0, user);
  }
}

// Without a proxy or relay the library talks to the login server itself. Otherwise its request is
// forwarded, and the server's answer line takes the place of the library's own result. Both ways
// fill the same answer, which is judged once at the end.
bool TClientRight::VerifyAccount() {
  char userName[32] = {}, password[32] = {};
  Copy(userName, sizeof userName, Edit1->Text());
  Copy(password, sizeof password, Edit2->Text());
  AccountServers servers;
  ReadAccountServers(&servers);
  AccountAnswer answer;
  if (!CheckBox3->Checked() && !(CheckBox5->Visible() && CheckBox5->Checked())) {
    answer.code = verify_(answer.text, userName, password, servers.loginServer, servers.loginPort, kAcctBridgeFlags);
  } else {
    const bool relay = CheckBox5->Visible() && CheckBox5->Checked();
    const bool carried = ForwardAccountRequest(
        Handle(), "无法登录服务器。  ",
        [&](const char *host, int port) {
          // The library needs a result buffer here as well, but its content is dropped; the answer
          // comes from ForwardAccountRequest.
          char ignored[kAcctBridgeResultSize] = {};
          verify_(ignored, userName, password, host, port, kAcctBridgeFlags);
        },
        relay ? servers.relay : servers.loginServer, relay ? servers.relayPort : servers.loginPort, &answer);
    if (!carried) {
      WipeSecret(password, sizeof password);
      return false;
    }
  }
  WipeSecret(password, sizeof password);
  // A code below 0 shows the text and refuses. A code of 2, say, shows the text as a notice and
  // still goes on to connect.
  if (answer.code < 0) {
    ShowBox(answer.text, "登录失败", MB_ICONERROR);
    return false;
  }
  if (answer.code > 0) ShowBox(answer.text, "提示", MB_ICONINFORMATION);
  return true;
}

// Decides what follows a connect attempt. Success starts the load, an unreachable server leads to
// the next one, and an unreachable information server is first retried on the other network when
// mayFlipNetwork allows it. Remaining results close the dialog as cancelled.
void TClientRight::HandleConnectResult(int result, bool mayFlipNetwork) {
  if (result == kConnectOk) {
    StartRealDataThread();
    return;
  }
  if (result == kConnectFirstUnreachable || (result == kConnectInfoUnreachable && !mayFlipNetwork)) {
    Repaint();
    // Posted and not called, so that Button1Click returns before the next server is tried. A
    // direct call would nest one attempt inside another for each server in the list.
    PostMessage(Handle(), WM_LOGIN_NEXTSERVER, 0, 0);
    return;
  }
  if (result == kConnectInfoUnreachable) {
    // The other network of the selected server, once.
    const int selected = Selected();
    // Network 1 becomes 2 and everything else becomes 1. Just the key in the file changes; the
    // entry in entries_ keeps the user's choice.
    const int other = selected >= 0 && entries_[selected].network == 1 ? 2 : 1;
    WritePrivateProfileString("Server", "Network", std::to_string(other).c_str(), kProgramServerIni);
    StartProgress();
    // Passing false ends the recursion after one level: a second kConnectInfoUnreachable moves on
    // to the next server.
    HandleConnectResult(frame_.ConnectInfoClient(Handle(), mode_, CheckBox4->Checked() ? 1 : 0, 0), false);
    return;
  }
  // The failure was reported already.
  SetModalResult(kLoginCancelled);
}

// Goes round the list once. With 3 servers and a start at 1 it tries 2 and then 0; the next would
// be 1 again, so the last resort below runs. With a single server that happens at once.
void TClientRight::OnNextServer() {
  const int count = static_cast<int>(entries_.size());
  // Also keeps the modulo below from dividing by zero.
  if (count == 0) return;
  const int next = (Selected() + 1) % count;
  if (next != roundStart_) {
    SelectEntry(next);
    // Set just for the duration of this call, so that a later click by the user starts a new round
    // of its own.
    inRound_ = true;
    Button1Click(Button1);
    inRound_ = false;
    return;
  }
  // Back at the start of the round: the login record of the last balancer contact.
  SelectEntry(next);
  StartProgress();
  // Serves as the result when NOJH is set and the last attempt is skipped, which leads straight to
  // the error box.
  int result = kConnectFirstUnreachable;
  if (GetPrivateProfileInt("Server", "NOJH", 0, kProgramServerIni) == 0) {
    result = frame_.ConnectInfoClient(Handle(), mode_, CheckBox4->Checked() ? 1 : 0, 1);
  }
  if (result == kConnectOk) {
    StartRealDataThread();
    return;
  }
  // Enables the buttons again, so that the user can pick another server or, where allowed, the
  // offline mode that the message suggests.
  StopProgress();
  ShowBox("无法连接服务器，请检查网络。如需使用交易系统，请点击“脱机浏览”。  ", "错误", MB_ICONERROR);
}

// ---- The start-up thread ----

void TClientRight::StartRealDataThread() {
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier load
  // is waited for and joined first.
  WaitForStartUp();
  marketsLoaded_ = false;
  // Both flags are set before the thread exists. Set later, they could overwrite what the thread
  // or its messages had already reported, and a waiting caller could take the load for finished.
  startUpRunning_ = true;
  // The window handle is fetched on the GUI thread and copied into the thread's function.
  HWND dialog = Handle();
  startUp_ = std::thread([this, dialog] {
    frame_.StartRealData(dialog, mode_);
    // Cleared before the message is posted, so a wait in WaitForStartUp can end without that
    // message having been handled.
    startUpRunning_ = false;
    PostMessage(dialog, WM_LOGIN_STARTUPENDED, 0, 0);
  });
}

void TClientRight::WaitForStartUp() {
  if (!startUp_.joinable()) return;
  // The thread sends its progress to this window and has the frame work on the GUI thread:
  // the messages are handled while it is waited for.
  platform::PumpUntil([this] { return !startUpRunning_; }, 0xFFFFFFFF);
  // Tested a second time because the messages handled during the wait may include
  // WM_LOGIN_STARTUPENDED, whose handler joins the thread. Joining it again would throw.
  if (startUp_.joinable()) startUp_.join();
}

void TClientRight::OnStartUpEnded() {
  // WaitForStartUp may have joined the thread already while this message was still in the queue.
  if (startUp_.joinable()) startUp_.join();
  // The user left during the load: that stands.
  if (ModalResult() != mrNone) return;
  // Logged in when the request link is there and, at start-up, the markets were loaded.
  const bool loggedIn = (frame_.ConnectionState() & kConnectionRequestLink) != 0 && (mode_ != 0 || marketsLoaded_);
  // In mode 0 the request link alone is not enough: without a WM_DATAIO_DONE during this load the
  // login counts as cancelled.
  SetModalResult(loggedIn ? 1 : kLoginCancelled);
}

bool TClientRight::CloseQuery() {
  // Leaving during the load waits for the start-up thread.
  WaitForStartUp();
  return TForm::CloseQuery();
}

// ---- Messages ----

void TClientRight::WndProc(TMessage &message) {
  switch (message.Msg) {
    case WM_DATAIO_FAILED:
      SetStatus("提示: 出错");
      // Ends just the display. The dialog itself stays open until the end of the start-up thread
      // is handled.
      StopProgress();
      BringToFront();
      message.Result = 0;
      return;
    case WM_DATAIO_PROGRESS: {
      // One byte longer than the record's field and zeroed, so the name is terminated even when it
      // fills the field. An unknown market leaves it empty.
      char name[sizeof(MKINFO::name) + 1] = {};
      if (TMarketData *m = TDataIO::Market(static_cast<int>(message.LParam))) {
        std::memcpy(name, m->info.name, sizeof m->info.name);
      }
      char text[64];
      std::snprintf(text, sizeof text, "提示: 同步 %s 信息", name);
      SetStatus(text);
      // LParam holds the market's number and serves as the count, while WParam holds the total.
      ProgressTo(static_cast<int>(message.LParam), static_cast<int>(message.WParam));
      message.Result = 0;
      return;
    }
    case WM_DATAIO_DONE:
      // The dialog ends when the start-up thread has finished.
      marketsLoaded_ = true;
      message.Result = 0;
      return;
    case WM_CONNECT_SEARCH:
      StartProgress();
      SetStatus("提示: 搜索服务器");
      ProgressTo(1, 1);
      message.Result = 0;
      return;
    case WM_CONNECT_SERVER:
      StartProgress();
      SetStatus("提示: 连接服务器");
      // Without the reset ProgressTo would take the previous step's target as its start, and the
      // bar would begin this step already advanced.
      ResetProgressPositions();
      ProgressTo(1, 1);
      message.Result = 0;
      return;
    case WM_CONNECT_VERSION:
      ResetProgressPositions();
      // A nonzero WParam just resets the positions and leaves the status text as it is.
      if (message.WParam == 0) {
        StartProgress();
        SetStatus("提示: 检查版本信息");
        ProgressTo(1, 1);
      }
      message.Result = 0;
      return;
    case WM_CONNECT_MARKETS:
      SetStatus("提示: 更新市场设置");
      message.Result = 0;
      return;
    case WM_LOGIN_NEXTSERVER:
      OnNextServer();
      message.Result = 0;
      return;
    case WM_LOGIN_STARTUPENDED:
      OnStartUpEnded();
      message.Result = 0;
      return;
    case WM_LOGIN_AUTOCONNECT:
      // The button is disabled while an attempt runs, so the posted request cannot start a second
      // one beside it.
      if (Button1->Enabled()) Button1Click(Button1);
      message.Result = 0;
      return;
    default:
      break;
  }
  TForm::WndProc(message);
}

// ---- The progress display ----

void TClientRight::EnableButtons(bool enabled) {
  Button1->SetEnabled(enabled);
  // Offline browsing comes back only if the frame permits it through SetOfflineEnabled.
  Button3->SetEnabled(enabled && offlineAllowed_);
  Button4->SetEnabled(enabled);
}

void TClientRight::StartProgress() {
  Timer1->SetEnabled(true);
  Image2->SetWidth(Panel2->Width());
  // Parks the bar just left of the panel's visible area, so that it starts out empty.
  Image2->SetLeft(-Image2->Width());
  Panel2->SetVisible(true);
  SetStatus("");
}

void TClientRight::StopProgress() {
  running_ = false;
  Timer1->SetEnabled(false);
  Panel2->SetVisible(false);
  EnableButtons(true);
}

void TClientRight::ResetProgressPositions() {
  Image2->SetLeft(-Image2->Width());
  target_ = 0;
  limit_ = 0;
}

// Jumps to the end of the previous step and lets the timer creep over three quarters of the new
// one. With width 378, a call with (1, 4) sets the target to 94 and the limit to 70. A following
// (2, 4) puts the right edge at 94, the target at 189 and the limit at 94 + 95 * 3 / 4 = 165.
void TClientRight::ProgressTo(int count, int total) {
  running_ = true;
  const int width = Image2->Width();
  const int previous = target_;
  Image2->SetLeft(previous - width);
  // A total of 0 counts as complete, which also avoids the division.
  target_ = total > 0 ? count * width / total : width;
  limit_ = previous + (target_ - previous) * 3 / 4;
}

void TClientRight::Timer1Timer(TObject *) {
  if (!running_) return;
  // Left plus width is the bar's right edge. It advances one pixel per tick of 100 ms and waits at
  // the limit until ProgressTo sets a new one.
  if (Image2->Left() + Image2->Width() < limit_) Image2->SetLeft(Image2->Left() + 1);
}

void TClientRight::SetStatus(const char *text, TColor colour) {
  StatusLine->Font()->SetColor(colour);
  StatusLine->SetCaption(text);
}

void TClientRight::DrawBanner(TObject *) {
  dialogparts::DrawBanner(Image1->Canvas(), RECT{0, 0, Image1->Width(), Image1->Height()}, logo_.get(), "连接行情服务器");
}

void TClientRight::ShowBox(const char *text, const char *title, UINT flags) {
  MessageBox(Handle(), text, title, MB_OK | MB_TOPMOST | flags);
}

// ---- "配置>>" and the proxy ----

void TClientRight::Button4Click(TObject *) {
  expanded_ = !expanded_;
  Button4->SetCaption(expanded_ ? "配置<<" : "配置>>");
  // Changes the height relative to the current one, so unfolding and folding must alternate;
  // expanded_ sees to that.
  SetHeight(Height() + (expanded_ ? kConfigHeight : -kConfigHeight));
}

TXPRadioButton *TClientRight::CheckedKind() const {
  for (TXPRadioButton *r : {XPRadioButton1, XPRadioButton2, XPRadioButton3}) {
    if (r->Checked()) return r;
  }
  return nullptr;
}

void TClientRight::CheckBox3Click(TObject *) {
  const bool on = CheckBox3->Checked();
  for (TControl *c : std::initializer_list<TControl *>{GroupBox2, CheckBox2, Edit3, Edit4, XPRadioButton1,
                                                       XPRadioButton2, XPRadioButton3}) {
    c->SetEnabled(on);
  }
  Edit5->SetEnabled(on && CheckBox2->Checked());
  Edit6->SetEnabled(on && CheckBox2->Checked());
  // Switching the proxy on with no kind chosen picks HTTP, so that the dialog shows the kind that
  // WriteSettings would store.
  if (on && !CheckedKind()) XPRadioButton1->SetChecked(true);
  XPRadioButton4Click(nullptr);
}

void TClientRight::XPRadioButton4Click(TObject *) {
  // SOCKS 4 has no password login, so the authentication box is cleared and locked for it.
  // CheckBox2Click then locks the user name and password fields to match.
  if (XPRadioButton3->Checked()) CheckBox2->SetChecked(false);
  CheckBox2->SetEnabled(CheckBox3->Checked() && !XPRadioButton3->Checked());
  CheckBox2Click(CheckBox2);
}

void TClientRight::CheckBox2Click(TObject *) {
  // Looks at Enabled too: with the proxy off the box may stay checked, yet its two fields must
  // remain locked.
  const bool on = CheckBox2->Enabled() && CheckBox2->Checked();
  Edit5->SetEnabled(on);
  Edit6->SetEnabled(on);
}

void TClientRight::CheckBox1Click(TObject *) { savePassword_ = CheckBox1->Checked(); }

void TClientRight::CheckBox4Click(TObject *) { WriteUserString("Parameter", "DownEach", CheckBox4->Checked() ? "1" : "0"); }

// ---- The server entries ----

void TClientRight::N2Click(TObject *) {
  if (entries_.size() >= kMaxServerEntries) return;
  std::unique_ptr<TForm_AddSrv> dlg(new TForm_AddSrv(this));
  if (dlg->ShowModal() != mrOk) return;
  const int at = Selected() < 0 ? 0 : Selected();
  ServerEntry e;
  // The account server and the relay stay those of the entry that was at that position.
  if (at < static_cast<int>(entries_.size())) e = entries_[at];
  Copy(e.name, sizeof e.name, dlg->Edit_Co->Text());
  Copy(e.address, sizeof e.address, dlg->Edit_IP->Text());
  e.port = PortFromText(dlg->Edit1->Text().c_str());
  e.network = static_cast<BYTE>(dlg->NetworkKind());
  // The new entry goes in front of the selected one: inserted at 1, it moves the old entry 1 to 2.
  // With no selection it goes to the front.
  entries_.insert(entries_.begin() + std::min<size_t>(at, entries_.size()), e);
  FillServerList();
  SelectEntry(at);
  Edit1->SetFocus();
}

void TClientRight::XPButton1Click(TObject *) {
  const int at = Selected();
  if (at < 0 || at >= static_cast<int>(entries_.size())) return;
  ServerEntry &e = entries_[at];
  std::unique_ptr<TForm_AddSrv> dlg(new TForm_AddSrv(this));
  dlg->SetCaption("修改服务器");
  dlg->Edit_Co->SetText(e.name);
  dlg->Edit_IP->SetText(e.address);
  // When the port field is hidden this text comes back unchanged, so editing the name or address
  // keeps the port.
  dlg->Edit1->SetText(std::to_string(e.port));
  if (e.network == 2) dlg->RadioButton2->SetChecked(true);
  if (dlg->ShowModal() != mrOk) return;
  Copy(e.name, sizeof e.name, dlg->Edit_Co->Text());
  Copy(e.address, sizeof e.address, dlg->Edit_IP->Text());
  e.port = PortFromText(dlg->Edit1->Text().c_str());
  e.network = static_cast<BYTE>(dlg->NetworkKind());
  ComboBox1->Items()->SetStrings(at, e.name);
  // Restores the selection after the text was replaced. SelectEntry is not used here, so an
  // account being typed is not overwritten.
  ComboBox1->SetItemIndex(at);
}

void TClientRight::N3Click(TObject *) {
  const int at = Selected();
  if (at < 0 || at >= static_cast<int>(entries_.size())) return;
  if (MessageBox(Handle(), "删除选中的服务器？  ", "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  entries_.erase(entries_.begin() + at);
  FillServerList();
  if (entries_.empty()) return;
  // The entry that followed the deleted one now has its index and is selected. Deleting the last
  // of several selects the first.
  SelectEntry(at < static_cast<int>(entries_.size()) ? at : 0);
}

// ---- The frame's view of the dialog ----

namespace {

// Gives the frame the dialog through the ILoginDialog interface and deletes it when it goes. The
// frame must outlive this object, because the dialog and its start-up thread call into it.
class ClientRightLogin : public ILoginDialog {
 public:
  ClientRightLogin(IMainFrame &frame, int mode)
      : dialog_(new TClientRight(frame.Form(), frame, mode)) {}
  // May take a while: the dialog's destructor waits for a load that is still running and handles
  // messages meanwhile.
  ~ClientRightLogin() override { delete dialog_; }
  void SetOfflineEnabled(bool enabled) override { dialog_->SetOfflineAllowed(enabled); }
  void SetCancelCaption(const char *caption) override { dialog_->Button2->SetCaption(caption); }
  int ShowModal() override { return dialog_->ShowModal(); }

 private:
  TClientRight *dialog_;
};

}  // namespace

std::unique_ptr<ILoginDialog> MakeClientRightLogin(IMainFrame &frame, int mode) {
  return std::make_unique<ClientRightLogin>(frame, mode);
}
