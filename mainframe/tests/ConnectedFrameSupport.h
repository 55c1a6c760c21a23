// A frame that logs in to the quote-server peer on loopback through the scripted login
// dialog (the request link's login, the market store built on the login's start-up thread,
// the real-time link connected by the start-up), with the peer's data holding the status
// bar's index instruments.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/ServerEntries.h"
#include "platform/Process.h"
#include "platform/MessageBox.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "datacore/TRealDataClnt.h"
#include "platform/Profile.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"

class ConnectedFrameTest : public FrameTest {
 protected:
  static constexpr PACKTIME kServerTime = PackTime(2024, 5, 7, 2, 0);  // 10:00 at +8

  void SetUp() override {
    FrameTest::SetUp();
    SetSecretKeyFolder(root + "/keys");
    ASSERT_TRUE(peer.Start());
    peer.EditData([](sim::quote::GeneratedQuoteData &d) {
      d.SetServerTime(kServerTime);
      std::memset(d.record.marketRights, 0xFF, sizeof d.record.marketRights);
      d.AddIndexInstruments();
    });
    auto program = [](const char *key, const std::string &value) {
      WritePrivateProfileString("Server", key, value.c_str(), kProgramServerIni);
    };
    program("NOJH", "1");
    program("Address", "127.0.0.1");
    program("Port1", std::to_string(peer.Port(sim::quote::Role::Info)));
    program("dsAddr", "127.0.0.1");
    program("Port2", std::to_string(peer.Port(sim::quote::Role::Push)));
    // The login and the start-up wait for the peer's replies in blocking exchanges bounded
    // by this real time: a loaded machine may take seconds to answer on loopback, so the
    // bound is the program's own generous one, as for every other wait on a peer.
    program("NetTimeoutMs", std::to_string(kDefaultLinkTimeoutMs));
    char user[MAX_PATH];
    UserServerIni(user, sizeof user);
    WritePrivateProfileString("Server", "UserName", "trader", user);
    ASSERT_TRUE(WriteSecretSetting(user, "Server", "Password", "secret1"));
    LoginScript().connect = true;
    LoginScript().result = 1;
  }
  void TearDown() override {
    DeleteFrame();
    peer.Stop();
    // The clock records' state is program-wide: cleared as the program's end clears it,
    // so the next test's first clock record is taken as a fresh program takes it.
    TRealDataClnt::ResetClockState();
    SetSecretKeyFolder("");
    FrameTest::TearDown();
  }
  // For the real login dialog: one server entry "本机主站" on loopback, the account keys
  // already in the user file, no "-auto", and the installed version the newest (no update
  // at the login).
  void PrepareLoginDialog() {
    ServerEntry e;
    std::snprintf(e.name, sizeof e.name, "本机主站");
    std::snprintf(e.address, sizeof e.address, "127.0.0.1");
    WriteServerEntries({e}, 0);
    char user[MAX_PATH];
    UserServerIni(user, sizeof user);
    WritePrivateProfileString("Server", "Version", "1", user);
    WritePrivateProfileString("ProxyServer", "Version", "1", user);
    platform::SetCommandLine("norvon");
    const std::string version = "99999999";
    sim::WriteBytes(tree.bin + "/version.txt", version.data(), version.size());
  }
  // Runs the program entry against the peer: `body` runs once on the frame's loop after
  // start-up (with the frame connected when requireConnected); the frame closes afterwards,
  // also when a failed assertion left the body early (the test then ends with its failure
  // instead of waiting in the frame's loop). The default page's question is answered no.
  void RunProgram(const std::function<void(TMFrame &)> &body, bool requireConnected = true) {
    EntryOptions options;
    options.modulePath = sim::WinPath(tree.bin) + "\\norvon.exe";
    bool ran = false;
    options.running = [&](TMFrame &f) {
      if (requireConnected) ASSERT_EQ(f.ConnectionState(), 3);
      HWND driverWindow = CreatePartWindow();
      static std::function<void()> script;
      script = [&, driverWindow] {
        DestroyWindow(driverWindow);
        ran = true;
        struct CloseAtEnd {
          TMFrame &frame;
          ~CloseAtEnd() {
            platform::MessageBoxScript::QueueAnswer(IDNO);
            frame.Close();
          }
        } closeAtEnd{f};
        body(f);
      };
      SetWindowLongPtr(driverWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1) {
          script();
          return 0;
        }
        return DefWindowProc(h, m, w, l);
      }));
      PostMessage(driverWindow, WM_USER + 1, 0, 0);
    };
    EXPECT_EQ(NorvonEntry(options), 0);
    EXPECT_TRUE(ran);
  }
  // Pumps the loop until pred holds (replies come over loopback: at most 20 s of real time,
  // generous for a loaded machine; pred is looked at again at least every 10 ms).
  static bool Until(const std::function<bool()> &pred) { return platform::PumpUntil(pred, 20000); }
  // The instruments of the peer's newest subscription.
  std::vector<std::pair<int, int>> Subscribed() const {
    std::vector<std::pair<int, int>> out;
    for (const auto &e : peer.Subscribed()) {
      const int market = e.market, index = e.index;
      out.emplace_back(market, index);
    }
    return out;
  }
  size_t Heartbeats(sim::quote::Role role) const {
    size_t n = 0;
    for (const auto &f : peer.FramesOf(1)) n += f.role == role;
    return n;
  }

  sim::quote::QuotePeer peer;
};
