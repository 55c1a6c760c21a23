#include "mainframe/PasswordChange.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "elib/EMem.h"
#include "frame/DialogParts.h"
#include "mainframe/AcctBridge.h"
#include "mainframe/TMFrame.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

using dialogparts::Label;
using dialogparts::Place;

namespace {

constexpr const char *kChangedText = "修改密码成功，下次登录请使用新密码。  ";

// The balancer route's worker: one thread at a time runs the changes asked for, in turn
// (each on a request link of its own), and ends when none is left. The screen's thread
// never waits for it except at the close, and then it keeps its loop running.
class PasswordChangeWorker {
 public:
  ~PasswordChangeWorker() {
    // A thread object left joinable at the program's end would end it with std::terminate.
    std::thread ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended = std::move(thread_);
    }
    if (ended.joinable()) ended.join();
  }

  void Add(PasswordChangeBlock *block) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(block);
    if (running_) return;
    // The last thread has marked itself done and only returns: its join is immediate.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      running_ = false;
      for (PasswordChangeBlock *b : queue_) {
        WipeSecret(b, sizeof *b);
        EMemFree(b);
      }
      queue_.clear();
    }
  }

  bool Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }

  void Join() {
    std::thread ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (running_) return;
      ended = std::move(thread_);
    }
    if (ended.joinable()) ended.join();
  }

 private:
  void Run() {
    for (;;) {
      PasswordChangeBlock *block;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) {
          running_ = false;
          return;
        }
        block = queue_.front();
        queue_.pop_front();
      }
      PasswordChangeThread(block);
    }
  }

  std::mutex mutex_;
  std::deque<PasswordChangeBlock *> queue_;
  std::thread thread_;
  bool running_ = false;
};

PasswordChangeWorker &Worker() {
  static PasswordChangeWorker worker;
  return worker;
}

void Copy(char *out, size_t size, const std::string &text) { std::snprintf(out, size, "%s", text.c_str()); }

// The outcome of ABModifyAccountPW or of the login server's answer.
void ShowModifyResult(HWND owner, int code, const char *text) {
  if (code < 0) {
    MessageBox(owner, text, "修改密码失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
  } else if (code == 0) {
    MessageBox(owner, kChangedText, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  } else {
    MessageBox(owner, text, "修改密码成功", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  }
}

// The account-library route.
void ChangeThroughLibrary(HWND owner, HMODULE library, const char *user, const TChangeDiag &dlg) {
  auto modify = reinterpret_cast<ABModifyAccountPWProc>(GetProcAddress(library, "ABModifyAccountPW"));
  if (!modify) {
    MessageBox(owner, "AcctBridge.dll 不正确，无法修改密码。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  char userName[32] = {}, current[32] = {}, changed[32] = {};
  Copy(userName, sizeof userName, user);
  Copy(current, sizeof current, dlg.CurrentPassword());
  Copy(changed, sizeof changed, dlg.NewPassword());
  char userIni[MAX_PATH];
  UserServerIni(userIni, sizeof userIni);
  const bool greenWay = GetPrivateProfileInt("ProxyServer", "GreenWay", 0, userIni) != 0;
  const bool proxy = GetPrivateProfileInt("ProxyServer", "UseProxy", 0, userIni) != 0;
  AccountServers servers;
  ReadAccountServers(&servers);
  if (greenWay || proxy) {
    AccountAnswer answer;
    const bool carried = ForwardAccountRequest(
        owner, "无法修改密码。  ",
        [&](const char *host, int port) {
          char ignored[kAcctBridgeResultSize] = {};
          modify(ignored, userName, current, changed, host, port, kAcctBridgeFlags);
        },
        greenWay ? servers.relay : servers.loginServer, greenWay ? servers.relayPort : servers.loginPort, &answer);
    if (carried) ShowModifyResult(owner, answer.code, answer.text);
  } else {
    char text[kAcctBridgeResultSize] = {};
    const int code = modify(text, userName, current, changed, servers.loginServer, servers.loginPort, kAcctBridgeFlags);
    ShowModifyResult(owner, code, text);
  }
  WipeSecret(current, sizeof current);
  WipeSecret(changed, sizeof changed);
}

}  // namespace

// ---- The input dialog ----

TChangeDiag::TChangeDiag(TComponent *owner, const char *user, const char *password, bool withLibrary)
    : TForm(owner), withLibrary_(withLibrary) {
  SetName("ChangeDiag");
  SetCaption("更改登录密码");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(176);
  SetColor(clWhite);
  Copy(password_, sizeof password_, password ? password : "");
  Label(this, this, "Label1", "用户名:", 16, 20);
  Edit1 = Place<TXPEdit>(this, this, "Edit1", 150, 16, 134, 21);
  Edit1->SetText(user ? std::string(user, strnlen(user, 31)) : "");
  Edit1->SetReadOnly(true);
  Edit1->SetColor(clBtnFace);
  Edit1->SetTabStop(false);
  Label(this, this, "Label2", "当前密码:", 16, 50);
  Edit2 = Place<TXPEdit>(this, this, "Edit2", 150, 46, 134, 21);
  Label(this, this, "Label3", "新密码（不少于6位）:", 16, 80);
  Edit3 = Place<TXPEdit>(this, this, "Edit3", 150, 76, 134, 21);
  Edit3->SetMaxLength(11);
  Label(this, this, "Label4", "新密码确认:", 16, 110);
  Edit4 = Place<TXPEdit>(this, this, "Edit4", 150, 106, 134, 21);
  Edit4->SetMaxLength(11);
  for (TXPEdit *e : {Edit2, Edit3, Edit4}) e->SetPasswordChar('*');
  Button1 = Place<TXPButton>(this, this, "Button1", 64, 140, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->OnClick = Method(this, &TChangeDiag::Button1Click);
  Button2 = Place<TXPButton>(this, this, "Button2", 160, 140, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  SetActiveControl(Edit2);
}

TChangeDiag::~TChangeDiag() { WipeSecret(password_, sizeof password_); }

void TChangeDiag::Button1Click(TObject *) {
  auto refuse = [this](const char *text) { MessageBox(Handle(), text, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST); };
  if (!withLibrary_ && Edit2->Text() != password_) {
    refuse("输入的“当前密码”不正确，请重新输入。  ");
    Edit2->Clear();
    Edit2->SetFocus();
    return;
  }
  // A refused new password: both new-password fields are emptied and the first takes the
  // keys, so the trader types the pair again from its start.
  auto refuseNew = [&](const char *text) {
    refuse(text);
    Edit3->Clear();
    Edit4->Clear();
    Edit3->SetFocus();
  };
  if (Edit3->Text() != Edit4->Text()) {
    refuseNew("两次输入的“新密码”不相同，请重新输入。  ");
    return;
  }
  if (Edit3->Text().size() < 6) {
    refuseNew("输入的“新密码”太短，请重新输入。  ");
    return;
  }
  if (Edit3->Text().size() > 11) {
    refuseNew("输入的“新密码”太长，请重新输入。  ");
    return;
  }
  SetModalResult(mrOk);
}

// ---- The command ----

void TMFrame::N73Click(TObject *) {
  if (ConnectionState() == 0) {
    MessageBox(Handle(), "登录成功后才能修改密码。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  HMODULE library = LoadedAcctBridge();
  auto *dlg = new TChangeDiag(this, quoteUser, quotePassword, library != nullptr);
  modalDialogOpen_ = true;
  if (dlg->ShowModal() == mrOk && RequestLink()) {
    if (library) {
      ChangeThroughLibrary(Handle(), library, quoteUser, *dlg);
    } else if (RequestLink()->IsBalancerMode()) {
      if (auto *block = static_cast<PasswordChangeBlock *>(EMemAlloc(sizeof(PasswordChangeBlock)))) {
        std::memcpy(block->user, quoteUser, sizeof block->user - 1);
        std::memcpy(block->password, quotePassword, sizeof block->password - 1);
        const std::string changed = dlg->NewPassword();
        std::memcpy(block->newPassword, changed.data(), std::min(changed.size(), sizeof block->newPassword));
        // A change still on its way (its box perhaps up) is not waited for: this one
        // follows it on the worker.
        Worker().Add(block);
      }
    } else {
      RequestOperations().RequestChangePassword(dlg->NewPassword().c_str());
    }
  }
  // Every way out frees the dialog and clears the flag.
  delete dlg;
  modalDialogOpen_ = false;
}

// ---- The balancer route ----

void PasswordChangeThread(PasswordChangeBlock *block) {
  const char *text = kChangedText;
  const char *title = "成功";
  UINT icon = MB_ICONINFORMATION;
  TNormalClnt link;
  const int result = link.ChangePasswordDirect(reinterpret_cast<const BYTE *>(block));
  WipeSecret(block, sizeof *block);
  EMemFree(block);
  if (result != 0) {
    title = "失败";
    icon = MB_ICONERROR;
    switch (result) {
      case 1: text = "无法连接服务器，修改密码失败。  "; break;
      case 3: text = "网络错误，修改密码失败。  "; break;
      case 5: text = "内部错误，修改密码失败。  "; break;
      default: text = link.MessageText(); break;
    }
  }
  // Asked for on the worker, the box is handed to the screen's thread (MessageBox.h).
  MessageBox(nullptr, text, title, MB_OK | MB_TOPMOST | icon);
}

void WaitForPasswordChange() {
  // The screen's thread keeps its loop running meanwhile: the worker's boxes are shown
  // by it, and its windows are painted.
  if (Worker().Running()) platform::PumpUntil([] { return !Worker().Running(); }, INFINITE);
  Worker().Join();
  platform::ShowHandedOverBoxes();
}
