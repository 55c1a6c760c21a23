// The download side of the wizard form TClient, kept apart from its controls so that it
// works (and is tested) with any window: the connection set-up of Connect, the socket
// notices, the finish and the settings of ".\SERVER.ini". The form derives from it and
// supplies the page changes and the progress bar.
#pragma once

#include <cstdint>

#include "Loader/ESock.h"
#include "Loader/UpdateStart.h"
#include "platform/WinTypes.h"

namespace loader {

constexpr const char *kIniSection = "UPDATESERVER";
constexpr unsigned kDefaultPort = 3249;
constexpr int kAddressSize = 64;  // 63 characters and the NUL

class DownloadClient : public ESockOwner {
 public:
  explicit DownloadClient(const LoaderSwitches &switches);
  virtual ~DownloadClient();
  DownloadClient(const DownloadClient &) = delete;
  DownloadClient &operator=(const DownloadClient &) = delete;

  // Address and port from [UPDATESERVER] of ".\SERVER.ini" (IP, PORT 3249).
  void ReadServerSettings();
  // Writes IP and PORT back (only after a connection was made).
  void WriteServerSettings() const;

  // Creates the connection to m_szAddress:m_nPort and starts the non-blocking connect.
  // The boxes of its steps; a port that names none fails like an unreachable server.
  void Connect();
  // kWmUpdateSocket: wParam the socket, lParam event | error << 16.
  void OnSocketNotice(WPARAM wParam, LPARAM lParam);
  // kWmUpdateFinish: wParam 1 success, 0 failure.
  void OnUpdateFinish(WPARAM wParam);

  bool Downloading() const { return m_bDownloading; }
  ESock *Sock() const { return m_pSock; }
  const LoaderSwitches &Switches() const { return m_Switches; }

  // ESockOwner
  bool IsSilent() const override { return m_Switches.silent; }

  char m_szAddress[kAddressSize] = {};
  unsigned m_nPort = kDefaultPort;

 protected:
  // The form's part: a failed connect goes back to the page of the address (silent: the
  // program ends instead, before this is called).
  virtual void OnConnectFailed() = 0;
  // Connected: both progress bars' maximum 0, page 3.
  virtual void OnConnected() = 0;

 private:
  void ConnectFailed();
  void ConnectionBroken();
  // Stops the notices, closes the file and the socket, deletes the connection.
  void CloseConnection();
  void FailSetup(const char *text);

  LoaderSwitches m_Switches;
  ESock *m_pSock = nullptr;
  HWND m_hSelectWnd = nullptr;  // where the notices of the connection go
  bool m_bDownloading = false;
};

}  // namespace loader
