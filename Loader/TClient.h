// TClient: the loader's wizard form "在线升级" with its four pages (welcome, server address
// and port, connecting, downloading). The download itself is DownloadClient's; the form
// adds the pages, the progress bar and the close question. In silent mode the form never
// shows and the pages 1 and 2 are passed at once.
#pragma once

#include "Loader/DownloadClient.h"
#include "forms/Forms.h"
#include "forms/TProgressBar.h"

class TClient : public TForm, public loader::DownloadClient {
 public:
  // With the switches of the run (loader::ProgramSwitches()).
  explicit TClient(TComponent *AOwner);
  TClient(TComponent *AOwner, const loader::LoaderSwitches &switches);
  ~TClient() override;

  TButton *Button1;  // "下一步(&N)"
  TButton *Button2;  // "上一步(&L)"
  TButton *Button3;  // "退出(&X)"
  TGroupBox *GroupBox1;
  TLabel *Label1;
  TLabel *Label2;
  TLabel *Label3;
  TLabel *Label4;
  TEdit *Edit1;  // server address
  TEdit *Edit2;  // server port
  TProgressBar *ProgressBar1;
  TProgressBar *ProgressBar2;

  void FormCreate(TObject *Sender);
  void FormCloseQuery(TObject *Sender, bool &CanClose);
  void Button1Click(TObject *Sender);
  void Button2Click(TObject *Sender);
  void Button3Click(TObject *Sender);
  void ShowPage(int page);
  void Connect() { DownloadClient::Connect(); }

  int Page() const { return m_nPage; }

  // A silent form stays invisible whatever shows it.
  void SetVisible(bool visible) override;

  // ESockOwner
  HWND NotifyWindow() const override;
  void SetProgressMax(int maximum) override;
  void SetProgressPosition(int position) override;
  void QuitRequest() override;

 protected:
  void WndProc(TMessage &Message) override;
  void OnConnectFailed() override;
  void OnConnected() override;

 private:
  void Build();
  void HideServerControls();

  int m_nPage = 0;
};

namespace loader {
// The switches of this run of the program, for the form the application makes.
void SetProgramSwitches(const LoaderSwitches &switches);
const LoaderSwitches &ProgramSwitches();
// Initialises the application, titles it "在线升级", makes the form and runs the loop;
// an exception that leaves the loop is shown by the application (not in silent mode).
void RunWizard();
}  // namespace loader
