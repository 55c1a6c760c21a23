// Shared fixture of the plug-in tests: a sandbox folder tree made current, the host's
// hidden main window that collects the plug-in's event messages, the shared Consign.ini
// with its broker servers, and the simulated broker back office on loopback.
//
//   <root>/prog     the current folder (reports land here)
//   <root>/CFG      the shared configuration ("..\CFG\Consign.ini")
//   <root>/user     the user folder ("..\user\Consign.ini" is given to TradeInitialize)
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Adapters.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "platform/tests/ScratchFolder.h"
#include "sim/broker/BrokerPeer.h"
#include "tradegate/TradeGateApi.h"
#include "tradegate/TradeGateSettings.h"

namespace tgtest {

// The adapter address the iphlpapi stand-in reports in every test (fixed before any
// thread runs).
inline const char *const kAdapterAddress = "02-00-5E-10-20-30";
inline const char *const kStationCode = "02005E102030";
inline const bool kAdapterFixed = (setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, kAdapterAddress, 1), true);

constexpr UINT kTradeMessage = 2566;

struct TradeEvent {
  uint16_t code;
  uint16_t status;
  LPARAM lParam;
};

inline std::vector<TradeEvent> &Events() {
  static std::vector<TradeEvent> events;
  return events;
}

inline LRESULT HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTradeMessage) {
    Events().push_back({LOWORD(wParam), HIWORD(wParam), lParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline HWND CreateHostWindow() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = HostWindowProc;
    wc.lpszClassName = "TradeGateTestHost";
    RegisterClass(&wc);
  });
  return CreateWindowEx(0, "TradeGateTestHost", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A reply or row text with the given fields (1-based), every field up to the highest closed
// by '|', the missing ones empty.
inline std::string ReplyText(const std::map<int, std::string> &fields) {
  int last = fields.empty() ? 0 : fields.rbegin()->first;
  std::string text;
  for (int i = 1; i <= last; ++i) {
    auto it = fields.find(i);
    if (it != fields.end()) text += it->second;
    text += '|';
  }
  return text;
}

inline std::string ReadFileBytes(const std::string &nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline bool NativeExists(const std::string &nativePath) {
  struct stat st;
  return stat(nativePath.c_str(), &st) == 0;
}

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-tradegate"));
    root_ = scratch_.root;
    for (const char *dir : {"prog", "CFG", "user"}) mkdir((root_ + "/" + dir).c_str(), 0777);
    ASSERT_EQ(chdir((root_ + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    Events().clear();
  }

  void TearDown() override {
    const bool back = scratch_.Remove();
    platform::FlushProfileCache();
    ASSERT_TRUE(back);
  }

  std::string Native(const std::string &relative) const { return root_ + "/" + relative; }
  void WriteNative(const std::string &relative, const std::string &data) const {
    std::ofstream out(Native(relative), std::ios::binary);
    out << data;
  }
  void MakeDir(const std::string &relative) const { mkdir(Native(relative).c_str(), 0777); }

  ScratchFolder scratch_;
  std::string root_;
};

// One broker server entry of the shared Consign.ini.
struct ServerEntry {
  std::string name;
  std::string address;
  int port;
  int group;
};

// The sandbox with a broker peer, the host window and a server list pointing at the peer.
class BrokerTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(peer_.Start(0));
    account_ = peer_.Account();
    window_ = CreateHostWindow();
    ASSERT_NE(window_, nullptr);
    WriteServers({{"电信一", "127.0.0.1", peer_.Port(), 0}});
  }

  void TearDown() override {
    tradegate::TradeFinalize();
    tradegate::SetServerPick(nullptr);
    tradegate::SetBrokerLibraryFolder("");
    platform::PumpUntilIdle();
    FreeBlocks();
    DestroyWindow(window_);
    peer_.Stop();
    SandboxTest::TearDown();
  }

  // extra: further sections after [jsd]; jsdKeys: further lines of [jsd].
  void WriteServers(const std::vector<ServerEntry> &servers, const std::string &extra = std::string(),
                    const std::string &jsdKeys = std::string()) {
    std::string ini = "[jsd]\r\nBroker=" + account_.brokerId + "\r\n" + jsdKeys;
    for (size_t i = 0; i < servers.size(); ++i) {
      std::string n = std::to_string(i + 1);
      ini += "s" + n + "=" + servers[i].name + "\r\n";
      ini += "s" + n + "a=" + servers[i].address + "\r\n";
      ini += "s" + n + "p=" + std::to_string(servers[i].port) + "\r\n";
      if (servers[i].group != 0) ini += "s" + n + "t=" + std::to_string(servers[i].group) + "\r\n";
    }
    WriteNative("CFG/Consign.ini", ini + extra);
    platform::FlushProfileCache();
  }

  int Login(int serverIndex = 0, const std::string &password = std::string()) {
    const std::string pw = password.empty() ? account_.password : password;
    return tradegate::TradeInitialize(window_, kTradeMessage, serverIndex, account_.account.c_str(), pw.c_str(),
                                      "..\\user\\Consign.ini");
  }

  std::vector<TradeEvent> EventsOf(uint16_t code) const {
    std::vector<TradeEvent> out;
    for (const TradeEvent &e : Events())
      if (e.code == code) out.push_back(e);
    return out;
  }

  // The server indexes announced with event 3, in order.
  std::vector<int> Attempts() const {
    std::vector<int> out;
    for (const TradeEvent &e : EventsOf(tradegate::kEventServerAttempt)) out.push_back(e.status);
    return out;
  }

  // Logs in, lets the login's events arrive, gives their blocks back and empties the
  // peer's request log.
  void LoginAndClear() {
    ASSERT_EQ(Login(), tradegate::kResultOk);
    platform::PumpUntilIdle();
    FreeBlocks();
    peer_.ClearRequestLog();
  }

  // Whether an event ends a request of its code: a failure, the end of the rows (lParam 0),
  // or any event of a code that answers with one message.
  static bool EndsRequest(const TradeEvent &e, bool single) {
    return single || e.status == tradegate::kStatusFailure || e.lParam == 0;
  }
  // Pumps the host's messages until a request of code has ended (up to realMs).
  bool AwaitEnd(uint16_t code, bool single = false, DWORD realMs = 20000) {
    return platform::PumpUntil(
        [&] {
          for (const TradeEvent &e : Events())
            if (e.code == code && EndsRequest(e, single)) return true;
          return false;
        },
        realMs);
  }

  void FreeBlocks() {
    for (const TradeEvent &e : Events())
      if (e.lParam) tradegate::TraderDllFree(reinterpret_cast<void *>(e.lParam));
    Events().clear();
  }

  std::string InvestorFolder() const { return Native("user/" + account_.account + "/"); }
  // A report as the plug-in names it in its events, and the file itself.
  std::string ReportName(const std::string &suffix) const {
    return "..\\user\\" + account_.account + "\\" + account_.account + suffix;
  }
  std::string ReportFile(const std::string &suffix) const { return InvestorFolder() + account_.account + suffix; }

  sim::BrokerPeer peer_;
  sim::BrokerAccount account_;
  HWND window_ = nullptr;
};

}  // namespace tgtest
