// The real-time link and price-series tests: a market store of the fixture markets, the
// quote-server peer's push server on loopback, a recording request-operations fake, a
// window that records what the links send to the frame (it routes nothing: the frame's
// routing is tested on the real frame in mainframe/tests), and chart windows that record
// the series' notices.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/ProxyConnect.h"
#include "datacore/QuoteProto.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/tests/MarketTestSupport.h"
#include "elib/EArray.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"

// A message as a window received it.
struct HubMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD mask;  // 2026 quote pushes: the change mask at the time of the message
  STKPTR stk;  // 2026 quote pushes: the instrument
};

inline std::vector<HubMessage> &HubLog() {
  static std::vector<HubMessage> log;
  return log;
}
// Copies of the forced-logout notices the hub received (HubMessage::lParam is the position).
inline std::vector<std::vector<BYTE>> &LogoutNotices() {
  static std::vector<std::vector<BYTE>> notices;
  return notices;
}

inline LRESULT CALLBACK HubWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < WM_USER) return DefWindowProc(hwnd, message, wParam, lParam);
  HubMessage m{hwnd, message, wParam, lParam, 0, STKPTR()};
  if (message == WM_FRAME_VIEWNOTIFY && wParam == kViewNotifyQuote) {
    const auto *entry = reinterpret_cast<const _nrapp_pkg_ *>(lParam);
    m.mask = entry->mask;
    m.stk = entry->stk;
  }
  HubLog().push_back(m);
  if (message == WM_FRAME_CONNECTIONEVENT && wParam == kConnectionForcedLogout && lParam != 0) {
    // The frame shows the notice and frees the block; the test keeps a copy.
    const auto *block = reinterpret_cast<const BYTE *>(lParam);
    HubLog().back().lParam = static_cast<LPARAM>(LogoutNotices().size());
    LogoutNotices().emplace_back(block, block + kLogoutNoticeSize);
    EMemFree(const_cast<BYTE *>(block));
  }
  return 0;
}

inline HWND CreateHubWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = HubWindowProc;
    wc.lpszClassName = "RealTimeTestHub";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "RealTimeTestHub", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

inline size_t CountHub(HWND hwnd, UINT message, WPARAM wParam) {
  size_t n = 0;
  for (const auto &m : HubLog()) n += m.hwnd == hwnd && m.message == message && m.wParam == wParam;
  return n;
}

// A market store of the fixture markets (8 instruments each, as the peer's data) with the
// peer's push server on loopback.
class RealTimeTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    Install(8);
    ASSERT_TRUE(Build());
    HubLog().clear();
    ClientRights().Clear();
    DSINFO rights{};
    std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
    std::memset(rights.serviceRights, 0xFF, sizeof rights.serviceRights);
    ClientRights().Apply(rights);
    hub = CreateHubWindow();
    ClientRights().SetFrameWindow(hub);
    TRealDataClnt::SetDecodeMethod(0);
    TRealDataClnt::ResetClockState();
    TRealDataClnt::SetRtMessageRequester(nullptr);
    TRealDataClnt::SetAdviceMerger(nullptr);
    SetRequestOps(&ops);
  }
  void TearDown() override {
    link.reset();
    peer.Stop();
    CDataAgent::ReleaseAll();
    SetRequestOps(nullptr);
    TRealDataClnt::SetRtMessageRequester(nullptr);
    TRealDataClnt::SetAdviceMerger(nullptr);
    ClientRights().Clear();
    for (HWND w : windows) DestroyWindow(w);
    windows.clear();
    if (hub) DestroyWindow(hub);
    platform::PumpUntilIdle();
    if (platform::IsTestClock()) platform::UseRealClock();
    MarketTest::TearDown();
  }

  // Starts the push server and points the link's settings at it.
  void StartPeer() {
    sim::quote::PeerEndpoints endpoints;
    endpoints.balancer = endpoints.info = endpoints.relay = false;
    ASSERT_TRUE(peer.Start(endpoints));
    peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetServerTime(PackTime(2024, 5, 7, 2, 0)); });
    WritePrivateProfileString("Server", "dsAddr", "127.0.0.1", kProgramServerIni);
    WritePrivateProfileString("Server", "Port2", std::to_string(peer.Port(sim::quote::Role::Push)).c_str(),
                              kProgramServerIni);
    WritePrivateProfileString("Server", "NetTimeoutMs", "2000", kProgramServerIni);
  }
  // Connects a new link; true when it logged in and the peer has its push connection.
  // A connection the peer has not yet seen closed may still be listed, so this
  // waits for one newer than any listed before connecting.
  bool Connect() {
    const std::vector<int> before = peer.PushConnectionIds();
    const int newest = before.empty() ? 0 : before.back();
    link = std::make_unique<TRealDataClnt>();
    if (!link->ConnectAndLogin()) return false;
    // The connect took the clock from the machine's: under the real clock the clock of the
    // market store goes back where the test put it.
    if (!platform::IsTestClock()) {
      SetProgramClock(PackTime(2024, 5, 7, 2, 0));
      for (int m = 0; m < TDataIO::marketCount; ++m) TDataIO::markets[m]->SetClock(ProgramClock);
    }
    return peer.WaitFor([&] {
      const std::vector<int> ids = peer.PushConnectionIds();
      return !ids.empty() && ids.back() > newest;
    });
  }
  // Pumps the loop until pred holds (at most 20 s of real time).
  static bool Until(const std::function<bool()> &pred) { return platform::PumpUntil(pred, 20000); }
  // Messages of one kind the hub received.
  static size_t HubCount(UINT message, WPARAM wParam) {
    size_t n = 0;
    for (const auto &m : HubLog()) n += m.message == message && m.wParam == wParam;
    return n;
  }
  HWND Chart() {
    HWND w = CreateHubWindow();
    windows.push_back(w);
    return w;
  }
  // 2559 notices a chart received, as (wParam, lParam).
  static std::vector<std::pair<WPARAM, LPARAM>> Notices(HWND w) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto &m : HubLog()) {
      if (m.hwnd == w && m.message == WM_DATAAGENT_NOTIFY) out.emplace_back(m.wParam, m.lParam);
    }
    return out;
  }
  STKREAL &Quote(int market, int index) { return M(market)->quotes[index]; }

  sim::quote::QuotePeer peer;
  std::unique_ptr<TRealDataClnt> link;
  RecordingOps ops;
  HWND hub = nullptr;
  std::vector<HWND> windows;
};
