// The change of the quote account's password ("修改密码(&P)", TMFrame::N73Click): the input
// dialog TChangeDiag "更改登录密码", and the three ways the change goes: through the account
// library AcctBridge (ABModifyAccountPW; with a proxy or the relay its request line is
// carried over the user's own path by the loopback relay, AcctBridge.h), over a fresh
// request link on a worker thread when the request link works with the balancer
// (PasswordChangeThread), or as a queued request on the request link.
#pragma once

#include <cstddef>
#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPEdit.h"
#include "forms/Forms.h"
#include "platform/WinTypes.h"

// The block handed to PasswordChangeThread (40 bytes from EMemAlloc; the thread frees it).
#pragma pack(push, 1)
struct PasswordChangeBlock {
  char user[16];         // byte 15 always 0
  char password[12];     // the frame's stored password, byte 11 always 0
  char newPassword[12];  // at most 12 bytes of the dialog's new password
};
#pragma pack(pop)
static_assert(sizeof(PasswordChangeBlock) == 40);
static_assert(offsetof(PasswordChangeBlock, password) == 16 && offsetof(PasswordChangeBlock, newPassword) == 28);

class TChangeDiag : public TForm {
 public:
  // user and password: the quote account (32 bytes each); withLibrary: the account library
  // is loaded (the current password is then not compared here).
  TChangeDiag(TComponent *owner, const char *user, const char *password, bool withLibrary);
  ~TChangeDiag() override;

  TXPEdit *Edit1 = nullptr;  // "用户名:" (read-only)
  TXPEdit *Edit2 = nullptr;  // "当前密码:"
  TXPEdit *Edit3 = nullptr;  // "新密码（不少于6位）:"
  TXPEdit *Edit4 = nullptr;  // "新密码确认:"
  TXPButton *Button1 = nullptr;  // "确定"
  TXPButton *Button2 = nullptr;  // "取消"

  void Button1Click(TObject *Sender);

  std::string CurrentPassword() const { return Edit2->Text(); }
  std::string NewPassword() const { return Edit3->Text(); }

 private:
  char password_[32] = {};
  bool withLibrary_;
};

// What the worker thread of the balancer route runs for each change: its own request
// link's ChangePasswordDirect, the block freed, the outcome in a box without owner ("成功"
// or "失败"), which the screen's thread shows. The changes asked for run one after the
// other on one worker; the command never waits for an earlier one.
void PasswordChangeThread(PasswordChangeBlock *block);
// Waits, with the calling thread's message loop running, until the worker (if one runs)
// has done every change asked for and ended; its thread is joined and the boxes it left
// are shown. The frame's close calls it.
void WaitForPasswordChange();
