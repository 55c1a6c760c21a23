// TNormalClnt: the request link to the quote server.
//
// At start-up it runs blocking exchanges on the GUI thread while the login dialog shows
// progress: the login (through the balancer or straight to the information server), the
// version check that may start the update loader, the download of the market table and the
// trading-time table, and the name table of every market. Then it turns asynchronous:
// requests go out through SendRequest, replies come in through socket notices and are
// handed part by part to the reply dispatcher (ReplyDispatch.h).
//
// Every blocking send and receive waits at most the link time-out ([Server] NetTimeoutMs
// of the program folder's SERVER.INI, ProxyConnect.h); a server that accepts and stays
// silent ends the exchange as a network failure with the text "服务器响应超时。".
//
// Settings: the program folder's ".\SERVER.INI" [Server] NOJH, Address, Port, Port1,
// dsAddr (written), Network, NetTimeoutMs, GC, GCPort; the user folder's SERVER.INI
// [Server] UserName and Password (protected, ProtectedSecret.h) and [ProxyServer].
#pragma once

#include <cstdint>
#include <functional>

#include "datacore/ProxyConnect.h"
#include "datacore/QuoteFrames.h"
#include "datacore/QuoteProto.h"
#include "elib/ESock.h"
#include "platform/WinTypes.h"

class LCompressLite;
class TMarketData;

// Progress messages sent to the login dialog.
constexpr UINT WM_CONNECT_SEARCH = 2728;   // looking for the server
constexpr UINT WM_CONNECT_SERVER = 2729;   // connecting to the information server
constexpr UINT WM_CONNECT_VERSION = 2730;  // version checked (wParam 1, lParam 1)
// Posted to the main frame when a link closes (wParam 0, lParam 0 for the request link).
constexpr UINT WM_FRAME_CONNECTIONEVENT = 2527;

// Files of the link.
constexpr const char *kLoginRecordFile = "..\\cfg\\dsinfo.dat";
constexpr const char *kVersionFile = ".\\version.txt";
constexpr const char *kConfigDownloadFile = ".\\updt.tmp";
constexpr const char *kMarketTableFile = "..\\cfg\\mkinfo.cfg";
constexpr const char *kSysTimeFile = "..\\cfg\\systime.dat";
constexpr const char *kUpdateCommandLine = ".\\update.exe -Silently -runbynorv";
constexpr int kDefaultInfoPort = 13152;

// Results of Connect.
enum : int {
  kConnectOk = 0,
  kConnectFirstUnreachable = 1,  // the first server could not be reached, or no cached record
  kConnectInfoUnreachable = 2,   // the information server could not be reached after the balancer
  kConnectFailed = 3,            // a failure; the text is in the message text
  kConnectRefused = 4,           // refused by the server; the text is in the message text
};
// Results of Login.
enum : int { kLoginOk = 0, kLoginNetworkFailure = 1, kLoginRejected = 2 };

class TNormalClnt : public ESock {
 public:
  static constexpr int kSendBufferSize = 2048;

  // Socket closed, balancer mode 1, all lengths 0, its own decoder.
  TNormalClnt();
  // OnClose (a connected link still posts its connection event), then the decoder goes.
  ~TNormalClnt() override;
  TNormalClnt(const TNormalClnt &) = delete;
  TNormalClnt &operator=(const TNormalClnt &) = delete;

  // ---- Blocking exchanges (GUI thread, socket still blocking) ----
  // Logs in through the balancer (or straight with NOJH). kConnectOk ... kConnectRefused.
  int Connect(HWND dialog, int useCached);
  // One login exchange: kLoginOk, kLoginNetworkFailure, kLoginRejected. firstHop: the login
  // to the balancer (or, without balancer, to the information server). record: where the
  // balancer's login record goes at the first hop, the record to send at the second.
  int Login(int firstHop, DSINFO *record);
  // Exactly 10 bytes into the current header, then the header checks. 1/0.
  int ReceiveHeader();
  // Exactly the body of the current header (decompressed when compressed): its length, or
  // -1. The body is then at Body().
  int ReceiveBody();
  // Version exchange; may start the update loader. 0, or -1 on a network failure.
  int CheckVersion(HWND dialog);
  // Downloads "MKINFO.CFG" and "SYSTIME.DAT" when the server has newer ones. A downloaded
  // file replaces the old one only after it has been checked whole (and by a rename in its
  // folder); a bad one is refused and the old one kept. 0, or -1 on a network failure.
  int UpdateConfigFiles();
  // Fills the market's name table (and for market 3 its trade codes) and writes its files.
  // The instrument count, or -1. A reply without an entry leaves the table, the trade codes
  // and the files as they were (the debug log says so): 0.
  int DownloadNameTable(int market);
  int DownloadNameTable(TMarketData *market);
  // The one-shot password change through the balancer. block: 16-byte user name, 12-byte
  // password, 12-byte new password (only the new password is used). 0 done; 1 or 2 the
  // balancer could not be reached; 3 socket or exchange failure; 4 refused (text in the
  // message text); 5 no balancer configured.
  int ChangePasswordDirect(const BYTE *block);

  // ---- Asynchronous mode ----
  // Registers read, write and close notices; on failure OnClose and 0.
  int StartAsync();
  // An empty frame of type 1. 1/0 (0 after OnClose when the send buffer is full).
  int SendHeartbeat();
  // Encodes the request, appends its frame to the send buffer and sends what the socket
  // takes. -1 when it cannot be encoded (a kind or sort selector without a wire form, a list
  // longer than 256 instruments), when the send buffer cannot take the frame, or on a socket
  // error other than would-block; otherwise the bytes sent (0 or more).
  int SendRequest(REQITEM &request);

  void OnReceive(int error) override;
  void OnSend(int error) override;
  void OnClose(int error = 0) override;

  // Opens the path of this link to host:port (straight, proxy, relay).
  int OpenLink(const char *host, int port);

  // ---- State ----
  const char *MessageText() const { return m_szMessage; }
  bool IsBalancerMode() const { return m_bBalancer != 0; }
  bool IsAsync() const { return m_bAsync != 0; }
  const PKGHEAD &CurrentHeader() const { return m_Frames.Head(); }
  const BYTE *Body() const { return m_pBody; }
  int BodyLength() const { return m_nBodyLen; }
  // The program clock at the end of the last successful Connect (second always 0), or the
  // earliest program clock since, when the clock has run back behind it (see
  // KeepLoginNotAfter).
  const SYSTEMTIME &LoginTime() const { return m_LoginTime; }
  // Moves the login moment back to `now` (the program clock) when the clock has run back
  // behind it: set back by hand or by a time service, or by the server's clock record when
  // the server's clock is behind this machine's. Every file this session stamps then
  // counts as written since the login; otherwise each base index that arrived would look
  // older than the login, be deleted and asked for again at once, without end.
  void KeepLoginNotAfter(PACKTIME now);
  int SendLength() const { return m_nSendLen; }

  // ---- Seams ----
  // Starts the update loader with a command line; true when it started. By default
  // StartUpdateProcess (a new process, never a shell).
  using ProcessStarter = std::function<bool(const char *commandLine)>;
  static void SetProcessStarter(ProcessStarter starter);
  // Starts a program from its command line without a shell and without waiting; the
  // process handle (the caller closes it), or null.
  static HANDLE StartUpdateProcess(const char *commandLine);

  // The account-library login pair, sent in both login bodies instead of the user's quote
  // account while the account library is in use (null clears it). Kept in memory only.
  static void SetAccountLibraryLogin(const char *user, const char *password);

 private:
  class PartSink;

  int CreateSocket();
  void SetMessage(const char *text);
  // Blocking-mode helpers.
  int ReceiveExactly(BYTE *buffer, int n);
  int FlushSendBuffer();
  int AppendFrame(const PKGHEAD &head, const void *body, int length);
  int EncodeLinkRequest(REQITEM &request, BYTE *body, BYTE *type);
  void ReadAccount(char *user, size_t userSize, char *password, size_t passwordSize, int *passwordForm);
  void UpgradeClearPassword();
  int DownloadConfigFile(BYTE kind, const char *target);
  int ReceiveParts(BYTE type, const std::function<void(const BYTE *body, int length)> &onPart);
  void ApplyRights(const DSINFO &record);
  void AnalysisFailed(int result);

 public:
  // Fields in their order (the link's data).
  BYTE m_bAsync;                     // 1 once read, write and close notices are registered
  BYTE m_bBalancer;                  // 1 unless [Server] NOJH is non-zero
  int32_t m_nSendLen;                // bytes waiting in the send buffer
  BYTE m_SendBuf[kSendBufferSize];   // frames not yet taken by the socket
  LCompressLite *m_pDecoder;         // its own decoder
  CFrameAssembler m_Frames;          // current header, header taken, receive and decode buffers
  const BYTE *m_pBody;               // body of the last blocking receive
  int32_t m_nBodyLen;                // its length
  SYSTEMTIME m_LoginTime;            // program clock at the end of a successful Connect
  char m_szMessage[kLinkMessageSize];  // last failure or server notice
  bool m_bTimedOut;                  // the last blocking receive ran out of time
  int m_nTimeoutMs;                  // the link time-out in force
};

// The program-wide request link (null while there is none). The main frame sets it.
TNormalClnt *RequestLink();
void SetRequestLink(TNormalClnt *link);
