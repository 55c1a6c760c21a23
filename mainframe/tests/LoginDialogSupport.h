// The login dialog against a scripted frame: ConnectInfoClient answers from a queue of
// results (and reports a failure to the dialog as the frame does), StartRealData tells the
// dialog the markets are loaded; every call is recorded with the server the dialog chose.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "datacore/TDataIO.h"
#include "frame/FrameMessages.h"
#include "frame/PlainParts.h"
#include "mainframe/ClientRight.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "platform/Profile.h"

// Lets a test work the login dialog with no server and no real main frame. The fixture prepares
// the key folder, the server list and the account library, then Run() opens the dialog and acts
// inside its modal loop. The dialog's calls land in this frame, which takes the next queued result
// and sends either WM_DATAIO_FAILED or, after the start-up, WM_DATAIO_DONE back to it. Results
// must be queued before the dialog connects.
class ScriptedConnectFrame : public IMainFrame {
 public:
  struct Call {
    std::string address;
    int network = 0;
    int mode = 0;
    int refresh = 0;
    int useCached = 0;
  };

  ScriptedConnectFrame() : form_(NewForm<TForm>(Application)) {}
  ~ScriptedConnectFrame() { delete form_; }

  TCustomForm *Form() override { return form_; }
  HWND FrameWindow() override { return form_->Handle(); }
  void NotifyViews(int, const STKPTR &, DWORD, DWORD) override {}
  void UpdatePushSubscription(bool) override {}
  int ConnectionState() override { return connectionState; }
  bool HasMarketRight(int, int) override { return true; }
  bool HasServiceRight(int) override { return true; }
  int ConnectInfoClient(HWND dialog, int mode, int refresh, int useCached) override {
    Call c;
    char address[64] = {};
    // The server is not among the arguments, so it is read from the program's server file; what is
    // recorded is the choice the dialog had written there by the time of this call.
    GetPrivateProfileString("Server", "Address", "", address, sizeof address, kProgramServerIni);
    c.address = address;
    c.network = static_cast<int>(GetPrivateProfileInt("Server", "Network", 0, kProgramServerIni));
    c.mode = mode;
    c.refresh = refresh;
    c.useCached = useCached;
    calls.push_back(c);
    // With nothing queued the connection fails, so an attempt the test did not plan cannot pass
    // for a success. A queue holding one kConnectOk lets the first call through and refuses the
    // second.
    const int r = results.empty() ? kConnectFirstUnreachable : results.front();
    if (!results.empty()) results.pop_front();
    // SendMessage returns only after the dialog has handled the failure, so that happens before
    // the dialog sees the return value.
    if (r != kConnectOk) SendMessage(dialog, WM_DATAIO_FAILED, 0, r);
    return r;
  }
  void StartRealData(HWND dialog, int) override {
    if (duringStartUp) duringStartUp(dialog);
    ++startUps;
    // Both links are set before the dialog is told, so its handler already finds the frame
    // connected.
    connectionState = kConnectionRequestLink | kConnectionRealTimeLink;
    SendMessage(dialog, WM_DATAIO_DONE, 0, 0);
  }
  bool ModalDialogOpen() const override { return false; }
  void SetModalDialogOpen(bool) override {}
  IPageHost *PageHost() override { return nullptr; }
  ITradingPanel *TradingPanel() override { return nullptr; }
  ITradingEngine *TradingEngine() override { return nullptr; }
  IQuoteStrip *QuoteStrip() override { return nullptr; }
  IFrameMenus *Menus() override { return nullptr; }
  FrameStatus &Status() override { return status_; }

  std::deque<int> results;
  std::vector<Call> calls;
  int startUps = 0;
  // Runs on the start-up thread before the markets are reported loaded.
  std::function<void(HWND dialog)> duringStartUp;
  int connectionState = 0;

 private:
  TForm *form_;
  FrameStatus status_;
};

class LoginDialogTest : public FrameTest {
 protected:
  void SetUp() override {
    // Comes first because the installation that the next steps rely on is made there.
    FrameTest::SetUp();
    SetSecretKeyFolder(root + "/keys");
    UserServerIni(userIni, sizeof userIni);
    platform::SetCommandLine("norvon");
  }
  void TearDown() override {
    // A library left loaded could answer for the next test, which may link another variant under
    // the same name.
    if (HMODULE m = GetModuleHandle(kAcctBridgeModule)) FreeLibrary(m);
    TNormalClnt::SetAccountLibraryLogin(nullptr, nullptr);
    // The command line and the key folder hold for the whole process, so they are put back for the
    // next test.
    platform::SetCommandLine("");
    SetSecretKeyFolder("");
    FrameTest::TearDown();
  }
  // Entries 0 to n-1 named "主站<i>" at "10.0.0.<i>".
  static void WriteEntries(int n, int lastIndex = 0) {
    std::vector<ServerEntry> entries;
    for (int i = 0; i < n; ++i) {
      ServerEntry e;
      std::snprintf(e.name, sizeof e.name, "主站%d", i);
      std::snprintf(e.address, sizeof e.address, "10.0.0.%d", i);
      entries.push_back(e);
    }
    WriteServerEntries(entries, lastIndex);
  }
  // The account-library stand-in of that build (full, noverify, nomodify, silent) in the
  // program folder.
  void InstallAcctBridge(const char *variant) {
    const std::string target = std::string(NORVON_STANDIN_FOLDER) + "/acctbridge/" + variant + "/AcctBridge.so";
    const std::string link = tree.bin + "/AcctBridge.so";
    // symlink fails if the name exists, so an earlier variant's link is removed first; a missing
    // one does no harm.
    unlink(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  }
  std::string UserKey(const char *section, const char *key) const {
    char value[256] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, userIni);
    return value;
  }
  static std::string ProgramKey(const char *section, const char *key) {
    char value[256] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, kProgramServerIni);
    return value;
  }
  // Shows the dialog and runs inLoop inside its modal loop; the dialog's result.
  int Run(TClientRight *dlg, std::function<void()> inLoop) {
    // Queued first, because ShowModal() does not return until the dialog is done.
    driver.AnswerNextModal(std::move(inLoop));
    return dlg->ShowModal();
  }

  ScriptedConnectFrame scripted;
  char userIni[MAX_PATH] = {};
};
