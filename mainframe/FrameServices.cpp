/*
 * Holds the one process-wide set of factories and openers from which a frame takes its parts, and
 * supplies a default for each entry. The set is built from the defaults on first use;
 * SetFrameServices completes the caller's set from a fresh default set and then replaces the
 * stored one whole, so an entry installed earlier is lost when a later call leaves it empty. Two
 * further helpers judge whether a text is a web address and hand a target to the desktop's opener.
 */
#include "mainframe/FrameServices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <thread>

#include "datacore/TNormalClnt.h"
#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/FrameStatusBar.h"
#include "mainframe/PlainParts.h"
#include "platform/Process.h"

namespace {

FrameServices &Installed() {
  static FrameServices services = DefaultFrameServices();
  return services;
}

}  // namespace

void SetFrameServices(FrameServices services) {
  // What is left empty falls back to the plain stand-in.
  const FrameServices plain = DefaultFrameServices();
  // Each entry is checked by itself, so a caller may install just one. An entry added to
  // FrameServices needs its own line here, or it stays empty when the caller omits it.
  if (!services.tradingEngine) services.tradingEngine = plain.tradingEngine;
  if (!services.menus) services.menus = plain.menus;
  if (!services.statusBar) services.statusBar = plain.statusBar;
  if (!services.quoteStrip) services.quoteStrip = plain.quoteStrip;
  if (!services.tradingPanel) services.tradingPanel = plain.tradingPanel;
  if (!services.alertWindows) services.alertWindows = plain.alertWindows;
  if (!services.messageWindows) services.messageWindows = plain.messageWindows;
  if (!services.infoWindows) services.infoWindows = plain.infoWindows;
  if (!services.loginDialog) services.loginDialog = plain.loginDialog;
  if (!services.openUrl) services.openUrl = plain.openUrl;
  if (!services.openWithDesktop) services.openWithDesktop = plain.openWithDesktop;
  Installed() = std::move(services);
}

const FrameServices &GetFrameServices() { return Installed(); }

bool IsWebAddress(const char *text) {
  if (!text) return false;
  size_t prefix = 0;
  if (strncasecmp(text, "http://", 7) == 0) prefix = 7;
  else if (strncasecmp(text, "https://", 8) == 0) prefix = 8;
  if (prefix == 0 || text[prefix] == 0 || text[prefix] == '/') return false;
  for (const char *p = text; *p; ++p) {
    // Unsigned, so that bytes above 0x7F are not taken for negative values and refused as control
    // characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  }
  return true;
}

bool OpenWithDesktop(const std::string &target) {
  // xdg-open with the target as its one argument: no shell, nothing else on the line.
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return false;
  // A leading '-' would be read by xdg-open as an option instead of a target.
  if (target.empty() || target[0] == '-') return false;
  const char *argv[] = {"xdg-open", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return false;
  // The child must be waited for or it stays a zombie; a detached thread does it so that the GUI
  // does not block. True therefore means started, not opened successfully.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// ---- Plain stand-ins ----

void PlainTradingEngine::GetInvestorAccount(char out[16]) { std::memcpy(out, account, sizeof account); }

int PlainStatusBar::TickerTextWidth(const char *text) { return text ? static_cast<int>(std::strlen(text)) * 6 : 0; }

// No window appears: the connection is tried at once, and real data is started only after it
// succeeded.
int AutoLogin::ShowModal() {
  if (frame_.ConnectInfoClient(nullptr, mode_, mode_ == 0 ? 1 : 0, 0) != kConnectOk) return kLoginCancelled;
  frame_.StartRealData(nullptr, mode_);
  return 1;
}

FrameServices DefaultFrameServices() {
  FrameServices s;
  s.tradingEngine = [](IMainFrame &) { return std::make_unique<PlainTradingEngine>(); };
  s.menus = [](IMainFrame &) { return std::make_unique<PlainFrameMenus>(); };
  s.statusBar = MakeFrameStatusBar;
  s.quoteStrip = MakeFrameQuoteStrip;
  s.tradingPanel = [](IMainFrame &) { return std::make_unique<PlainTradingPanel>(); };
  s.alertWindows = [](IMainFrame &) { return std::make_unique<PlainAlertWindows>(); };
  s.messageWindows = [](IMainFrame &) { return std::make_unique<PlainMessageWindows>(); };
  s.infoWindows = [](IMainFrame &) { return std::make_unique<PlainInfoWindows>(); };
  s.loginDialog = [](IMainFrame &frame, int mode) { return std::make_unique<AutoLogin>(frame, mode); };
  s.openUrl = [](const std::string &url) { return platform::OpenUrlInBrowser(url); };
  s.openWithDesktop = OpenWithDesktop;
  return s;
}
