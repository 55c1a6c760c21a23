// A test installation with a quote-server peer on loopback for the request-link tests:
// the program folder's SERVER.INI points at the peer, the user's SERVER.INI holds the
// account, the key folder of the protected passwords lies inside the test tree, and a
// recording window stands in for the main frame and the login dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ReplyDispatch.h"
#include "datacore/TNormalClnt.h"
#include "datacore/tests/DataTestSupport.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"

// Messages a window received, in order.
struct RecordedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<RecordedMessage> &RecordedMessages() {
  static std::vector<RecordedMessage> messages;
  return messages;
}

inline LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    RecordedMessages().push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline HWND CreateRecordingWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = RecordingWindowProc;
    wc.lpszClassName = "QuoteLinkTestWindow";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "QuoteLinkTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

inline size_t CountMessages(UINT message) {
  size_t n = 0;
  for (const auto &m : RecordedMessages()) n += m.message == message;
  return n;
}

// The reply parts the link hands on.
struct RecordingDispatcher : IReplyDispatcher {
  struct Part {
    PKGHEAD head;
    std::vector<BYTE> body;
  };
  int DispatchInfo(TNormalClnt *, const PKGHEAD &head, const BYTE *body, int length) override {
    parts.push_back({head, std::vector<BYTE>(body, body + length)});
    return result;
  }
  // The bodies of all parts of `type` joined in order.
  std::vector<BYTE> Joined(BYTE type) const {
    std::vector<BYTE> all;
    for (const auto &p : parts)
      if (p.head.type == type) all.insert(all.end(), p.body.begin(), p.body.end());
    return all;
  }
  bool HasLastPart(BYTE type) const {
    for (const auto &p : parts)
      if (p.head.type == type && p.head.partIndex + 1 == p.head.totalParts) return true;
    return false;
  }
  std::vector<Part> parts;
  int result = 0;
};

class QuoteLinkTest : public DataTest {
 protected:
  // The links' time-out: long enough for an answer on a loaded machine. A test of a server
  // that never answers takes the short one, so that it waits no longer than it must.
  static constexpr int kLinkTimeoutMs = 10000;
  static constexpr int kShortTimeoutMs = 300;
  static constexpr const char *kInfoHost = "127.0.0.2";

  void SetUp() override {
    DataTest::SetUp();
    SetSecretKeyFolder(root + "/keys");
    Init();
    // The information server listens on another loopback address than the balancer, so
    // that its address can only come from the balancer's login record.
    sim::quote::PeerEndpoints endpoints;
    endpoints.infoHost = kInfoHost;
    ASSERT_TRUE(peer.Start(endpoints));
    platform::MessageBoxScript::Clear();
    RecordedMessages().clear();
    ClientRights().Clear();
    window = CreateRecordingWindow();
    ClientRights().SetFrameWindow(window);
    ProgramIni("Address", "127.0.0.1");
    ProgramIni("Port", std::to_string(peer.Port(sim::quote::Role::Balancer)));
    ProgramIni("Port1", std::to_string(peer.Port(sim::quote::Role::Info)));
    ProgramIni("NetTimeoutMs", std::to_string(kLinkTimeoutMs));
    UserFile("Server", "UserName", "trader");
    ASSERT_TRUE(WriteSecretSetting(UserIni().c_str(), "Server", "Password", "secret1"));
  }

  void TearDown() override {
    peer.Stop();
    SetReplyDispatcher(nullptr);
    TNormalClnt::SetProcessStarter(nullptr);
    TNormalClnt::SetAccountLibraryLogin(nullptr, nullptr);
    ClientRights().Clear();
    if (window) DestroyWindow(window);
    platform::PumpUntilIdle();
    platform::MessageBoxScript::Clear();
    SetSecretKeyFolder("");
    DataTest::TearDown();
  }

  static void ProgramIni(const char *key, const std::string &value) {
    WritePrivateProfileString("Server", key, value.c_str(), kProgramServerIni);
  }
  // The short time-out for a server that never answers, or the usual one.
  static void TimeoutFor(bool silent) {
    ProgramIni("NetTimeoutMs", std::to_string(silent ? kShortTimeoutMs : kLinkTimeoutMs));
  }
  static std::string UserIni() {
    char path[MAX_PATH];
    UserServerIni(path, sizeof path);
    return path;
  }
  static void UserFile(const char *section, const char *key, const std::string &value) {
    WritePrivateProfileString(section, key, value.c_str(), UserIni().c_str());
  }
  static std::string ReadProgramIni(const char *key) {
    char value[256];
    GetPrivateProfileString("Server", key, "", value, sizeof value, kProgramServerIni);
    return value;
  }

  // Native path of a file below the test tree's root ("cfg/dsinfo.dat" and so on).
  std::string Native(const std::string &relative) const { return root + "/" + relative; }

  sim::quote::GeneratedQuoteData &Data() { return *peer.Generated(); }

  sim::quote::QuotePeer peer;
  HWND window = nullptr;
};
