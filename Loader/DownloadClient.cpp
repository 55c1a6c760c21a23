/*
 * Runs one download from connect to package start, driven by window messages. Connect makes an
 * ESock and starts a non-blocking connect; OnSocketNotice sends the request once connected and
 * then lets the ESock take in its frames. When the ESock posts kWmUpdateFinish, OnUpdateFinish
 * verifies and starts the package. CloseConnection ends a connection and leaves m_pSock null, by
 * which late notices are recognised.
 */
#include "Loader/DownloadClient.h"

#include <cstdio>
#include <cstring>

#include "Loader/PackageSignature.h"
#include "Loader/UpdateFiles.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace loader {

namespace {

constexpr const char *kTextNoMemory = "内存不足，更新失败。  ";
constexpr const char *kTextNoSocket = "无法创建 SOCKET，更新失败。  ";
constexpr const char *kTextNoBind = "无法绑定 SOCKET，更新失败。  ";
constexpr const char *kTextNoSelect = "无法设置 SOCKET 属性，更新失败。  ";
constexpr const char *kTextNoAddress = "无法解析服务器地址，更新失败。  ";
constexpr const char *kTextUnreachable = "无法连接到服务器。  ";
constexpr const char *kTextBroken = "连接被断开，更新失败。  ";
constexpr const char *kTextNoStart = "无法启动升级程序。  ";
constexpr const char *kTextFailed = "更新失败。  ";

}  // namespace

DownloadClient::DownloadClient(const LoaderSwitches &switches) : m_Switches(switches) {}

// The derived form is already destroyed here, so CloseConnection must use the stored m_hSelectWnd
// and not NotifyWindow, which has no body at this level.
DownloadClient::~DownloadClient() { CloseConnection(); }

void DownloadClient::ReadServerSettings() {
  m_nPort = GetPrivateProfileInt(kIniSection, "PORT", static_cast<INT>(kDefaultPort), kServerIni);
  GetPrivateProfileString(kIniSection, "IP", "", m_szAddress, sizeof m_szAddress, kServerIni);
}

void DownloadClient::WriteServerSettings() const {
  char port[16];
  std::snprintf(port, sizeof port, "%u", m_nPort);
  WritePrivateProfileString(kIniSection, "IP", m_szAddress, kServerIni);
  WritePrivateProfileString(kIniSection, "PORT", port, kServerIni);
}

void DownloadClient::FailSetup(const char *text) {
  LoaderBox(*this, text);
  CloseConnection();
  QuitRequest();
}

void DownloadClient::Connect() {
  // NewSock below overwrites m_pSock and makes the temporary file anew, so an earlier connection
  // has to be closed first.
  CloseConnection();
  // The port edit takes five digits: 0 and 65,536 and above name no port.
  if (m_nPort == 0 || m_nPort > 65535) {
    ConnectFailed();
    return;
  }
  bool tempFileFailed = false;
  m_pSock = NewSock(this, &tempFileFailed);
  if (!m_pSock) {
    // For a failed temporary file NewSock has already shown its box and requested the quit.
    if (!tempFileFailed) {
      LoaderBox(*this, kTextNoMemory);
      QuitRequest();
    }
    return;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    FailSetup(kTextNoSocket);
    return;
  }
  // The ESock owns the socket from here and closes it in its destructor, so the failures below
  // need no closesocket.
  m_pSock->m_hSocket = s;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  if (bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) == SOCKET_ERROR) {
    FailSetup(kTextNoBind);
    return;
  }
  m_hSelectWnd = NotifyWindow();
  // This call also makes the socket non-blocking, so the connect below normally fails with
  // WSAEWOULDBLOCK and goes on in the background.
  if (WSAAsyncSelect(s, m_hSelectWnd, kWmUpdateSocket, FD_READ | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR) {
    FailSetup(kTextNoSelect);
    return;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<u_short>(m_nPort));
  server.sin_addr.s_addr = inet_addr(m_szAddress);
  if (server.sin_addr.s_addr == INADDR_NONE) {
    hostent *host = gethostbyname(m_szAddress);
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list[0]) {
      FailSetup(kTextNoAddress);
      return;
    }
    std::memcpy(&server.sin_addr.s_addr, host->h_addr_list[0], 4);
  }
  if (connect(s, reinterpret_cast<const sockaddr *>(&server), sizeof server) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    ConnectFailed();
  }
  // The outcome comes as the connect notice.
}

void DownloadClient::ConnectFailed() {
  CloseConnection();
  if (IsSilent()) {
    QuitRequest();
    return;
  }
  // The connection is closed before the box: messages still run while the box is open, and late
  // notices then find no m_pSock.
  LoaderBox(*this, kTextUnreachable);
  OnConnectFailed();
}

void DownloadClient::OnSocketNotice(WPARAM wParam, LPARAM lParam) {
  // Notices of a connection that is gone, or of one whose end was posted, change nothing.
  if (!m_pSock || m_pSock->m_hSocket != static_cast<SOCKET>(wParam) || m_pSock->Ended()) return;
  const int event = WSAGETSELECTEVENT(lParam);
  const int error = WSAGETSELECTERROR(lParam);
  if (event & FD_CONNECT) {
    if (error != 0) {
      ConnectFailed();
      return;
    }
    OnConnected();
    m_bDownloading = true;
    WriteServerSettings();
    m_pSock->SendRequest();
    return;
  }
  if (event & FD_READ) {
    if (m_pSock->ReceiveFrames() == ESock::kFramesBroken) ConnectionBroken();
    return;
  }
  if (event & FD_CLOSE) {
    // What is still unread comes first: it may hold the end of the file.
    for (;;) {
      // One call receives once, so the loop goes on until a receive gives 0 or -1. A download that
      // completes on the way returns kFramesStop, and no broken connection is reported.
      const int result = m_pSock->ReceiveFrames();
      if (result == ESock::kFramesStop) return;
      if (result == ESock::kFramesBroken || m_pSock->LastReceive() <= 0) break;
    }
    ConnectionBroken();
  }
}

void DownloadClient::ConnectionBroken() {
  CloseConnection();
  LoaderBox(*this, kTextBroken);
  QuitRequest();
}

void DownloadClient::CloseConnection() {
  if (m_pSock) {
    // Notices already queued can still arrive; OnSocketNotice drops them.
    if (m_pSock->m_hSocket != INVALID_SOCKET) WSAAsyncSelect(m_pSock->m_hSocket, m_hSelectWnd, 0, 0);
    m_pSock->CloseTempFile();
    DeleteSock(m_pSock);
    m_pSock = nullptr;
  }
  m_bDownloading = false;
}

void DownloadClient::OnUpdateFinish(WPARAM wParam) {
  CloseConnection();
  // The value 1 also comes after kFrameUpToDate, without a new file: the package already on disk
  // is then verified and started.
  if (wParam == 1) {
    // The package runs only with a good signature, checked right before it starts.
    if (VerifyPackageFile(kPackageFile) != Verdict::Good || !MakeOwnerExecutable(kPackageFile)) {
      LoaderBox(*this, kTextFailed);
    } else {
      CloseLoaderMutex();
      if (!StartUpdatePackage(m_Switches)) LoaderBox(*this, kTextNoStart);
    }
  } else {
    LoaderBox(*this, kTextFailed);
  }
  QuitRequest();
}

}  // namespace loader
