// The plain stand-ins of the frame's parts: see PlainParts.h.
#include "frame/PlainParts.h"

#include <cstring>

#include "datacore/TNormalClnt.h"
#include "platform/Process.h"

// Supplies the frame with parts that hold state but do no work, and with a login that connects
// without asking; each factory call makes a new object that the caller owns.
void PlainTradingEngine::GetInvestorAccount(char out[16]) { std::memcpy(out, account, sizeof account); }

// Counts bytes, so a two-byte character takes 12 pixels; null gives 0.
int PlainStatusBar::TickerTextWidth(const char *text) { return text ? static_cast<int>(std::strlen(text)) * 6 : 0; }

int AutoLogin::ShowModal() {
  // Only mode 0 passes 1 as the third argument. A failed connection returns here, before
  // StartRealData can run.
  if (frame_.ConnectInfoClient(nullptr, mode_, mode_ == 0 ? 1 : 0, 0) != kConnectOk) return kLoginCancelled;
  frame_.StartRealData(nullptr, mode_);
  return 1;
}

FrameServices PlainFrameServices() {
  FrameServices s;
  s.tradingEngine = [](IMainFrame &) { return std::make_unique<PlainTradingEngine>(); };
  s.menus = [](IMainFrame &) { return std::make_unique<PlainFrameMenus>(); };
  s.tradingPanel = [](IMainFrame &) { return std::make_unique<PlainTradingPanel>(); };
  s.alertWindows = [](IMainFrame &) { return std::make_unique<PlainAlertWindows>(); };
  s.messageWindows = [](IMainFrame &) { return std::make_unique<PlainMessageWindows>(); };
  s.infoWindows = [](IMainFrame &) { return std::make_unique<PlainInfoWindows>(); };
  // AutoLogin keeps a reference to the frame, so the frame must outlive it.
  s.loginDialog = [](IMainFrame &frame, int mode) { return std::make_unique<AutoLogin>(frame, mode); };
  s.openUrl = [](const std::string &url) { return platform::OpenUrlInBrowser(url); };
  s.openWithDesktop = platform::OpenWithDesktop;
  return s;
}
