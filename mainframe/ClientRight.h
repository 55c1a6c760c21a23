// TClientRight: the modal login dialog "连接至服务器" (form "ClientRight"). It keeps the
// list of up to 32 quote servers (ServerEntries.h), the quote account, the proxy and relay
// settings and the choice to refresh the system data; verifies the account through the
// outside account library AcctBridge when that is present; logs the request link in
// through the frame (IMainFrame::ConnectInfoClient) and, on its start-up thread, has the
// frame build the market store and the real-time link (IMainFrame::StartRealData); tries
// the next server when one cannot be reached, and ends the round of attempts with the
// cached login record. Results: 1 logged in (and markets loaded), 2 cancelled, closed or
// failed, 3 offline browsing.
//
// The start-up thread is the only thread that runs while the dialog is up; the dialog ends
// only after it has finished (its end is posted to the dialog), and leaving during the load
// waits for it, pumping the messages it sends.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPRadioButton.h"
#include "forms/Forms.h"
#include "frame/LoginDialog.h"
#include "frame/MainFrame.h"
#include "mainframe/AcctBridge.h"
#include "mainframe/ServerEntries.h"

class TClientRight : public TForm {
 public:
  static constexpr int kWidth = 417;
  static constexpr int kHeight = 266;
  static constexpr int kConfigHeight = 160;  // what "配置>>" adds

  TClientRight(TComponent *owner, IMainFrame &frame, int mode);
  ~TClientRight() override;

  // ---- Controls ----
  TPaintBox *Image1 = nullptr;  // the banner (".\logo.bmp" when present)
  TXPComboBox *ComboBox1 = nullptr;  // the servers
  TXPEdit *Edit1 = nullptr;     // user name
  TXPEdit *Edit2 = nullptr;     // password
  TXPCheckBox *CheckBox1 = nullptr;  // "保存用户名及密码" / "保存用户名"
  TXPCheckBox *CheckBox4 = nullptr;  // "更新系统数据"
  TXPButton *Button1 = nullptr;  // "联      机"
  TXPButton *Button2 = nullptr;  // "退      出"
  TXPButton *Button3 = nullptr;  // "脱机浏览"
  TXPButton *Button4 = nullptr;  // "配置>>"
  TLabel *StatusLine = nullptr;
  TPanel *Panel2 = nullptr;      // the progress strip
  TPanel *Image2 = nullptr;      // its sliding picture
  TTimer *Timer1 = nullptr;      // 100 ms
  TGroupBox *GroupBox1 = nullptr;  // "配置服务器"
  TXPButton *AddServer = nullptr;     // "添加"
  TXPButton *ModifyServer = nullptr;  // "修改"
  TXPButton *DeleteServer = nullptr;  // "删除"
  TXPCheckBox *CheckBox3 = nullptr;   // "使用代理服务器"
  TXPCheckBox *CheckBox5 = nullptr;   // "使用绿色通道"
  TGroupBox *GroupBox2 = nullptr;     // the proxy
  TXPRadioButton *XPRadioButton1 = nullptr;  // "HTTP"
  TXPRadioButton *XPRadioButton2 = nullptr;  // "SOCKS 5"
  TXPRadioButton *XPRadioButton3 = nullptr;  // "SOCKS 4"
  TXPEdit *Edit3 = nullptr;  // proxy address
  TXPEdit *Edit4 = nullptr;  // proxy port
  TXPCheckBox *CheckBox2 = nullptr;  // "代理需要身份验证"
  TXPEdit *Edit5 = nullptr;  // proxy user name
  TXPEdit *Edit6 = nullptr;  // proxy password

  // ---- Handlers ----
  void Button1Click(TObject *Sender);
  void Button4Click(TObject *Sender);
  void CheckBox1Click(TObject *Sender);
  void CheckBox2Click(TObject *Sender);
  void CheckBox3Click(TObject *Sender);
  void CheckBox4Click(TObject *Sender);
  void XPRadioButton4Click(TObject *Sender);
  void N2Click(TObject *Sender);           // "添加"
  void XPButton1Click(TObject *Sender);    // "修改"
  void N3Click(TObject *Sender);           // "删除"
  void ComboBox1Change(TObject *Sender);
  void Timer1Timer(TObject *Sender);
  void WndProc(TMessage &message) override;
  bool CloseQuery() override;

  // ---- State (read by the tests) ----
  const std::vector<ServerEntry> &Entries() const { return entries_; }
  int Selected();
  bool Expanded() const { return expanded_; }
  bool ProgressRunning() const { return running_; }
  bool AccountLibraryLoaded() const { return library_ != nullptr; }
  // "脱机浏览" offered (the reconnect login disables it).
  void SetOfflineAllowed(bool allowed) {
    offlineAllowed_ = allowed;
    Button3->SetEnabled(allowed);
  }

 private:
  void FormCreate();
  void FillServerList();
  void SelectEntry(int index);
  void WriteSettings(int selected);
  bool VerifyAccount();
  void HandleConnectResult(int result, bool mayFlipNetwork);
  void OnNextServer();
  void StartRealDataThread();
  void OnStartUpEnded();
  void WaitForStartUp();
  void EnableButtons(bool enabled);
  void StartProgress();
  void StopProgress();
  void ProgressTo(int count, int total);
  void ResetProgressPositions();
  void SetStatus(const char *text, TColor colour = clWindowText);
  void DrawBanner(TObject *Sender);
  void ShowBox(const char *text, const char *title, UINT flags);
  TXPRadioButton *CheckedKind() const;

  IMainFrame &frame_;
  int mode_;
  std::vector<ServerEntry> entries_;
  int roundStart_ = 0;
  bool inRound_ = false;
  char savedUser_[32] = {};
  char savedPassword_[32] = {};
  bool savePassword_ = true;
  HMODULE library_ = nullptr;
  ABVerifyAccountProc verify_ = nullptr;
  bool expanded_ = false;
  bool offlineAllowed_ = true;
  std::unique_ptr<TBitmap> logo_;
  // The start-up thread.
  std::thread startUp_;
  std::atomic<bool> startUpRunning_{false};
  bool marketsLoaded_ = false;
  // The progress display.
  bool running_ = false;
  int target_ = 0;
  int limit_ = 0;
};

// The login dialog as the frame shows it (the login-dialog factory of FrameServices).
std::unique_ptr<ILoginDialog> MakeClientRightLogin(IMainFrame &frame, int mode);
