/*
 * Logs an investor in to the broker and takes the session down again. TradeInitialize checks the
 * arguments and claims the session, then InitializeSession tries the servers of one group in turn
 * through LoginToBroker. That function fills the shared Session(), opens the connection, reads the
 * reply and starts the worker and push threads. Once the broker library has started, a failed
 * attempt goes through FinalizeSession, so the next server begins with a cleared session. Servers
 * come from the shared ini file, proxy settings from the server.ini of the user folder.
 */
#include "tradegate/TradeGateLogin.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "datacore/ProtectedSecret.h"
#include "platform/Adapters.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Library.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Threads.h"
#include "tradegate/BrokerReply.h"
#include "tradegate/BrokerRequest.h"
#include "tradegate/GateFiles.h"
#include "tradegate/PushReceiverThread.h"
#include "tradegate/TradeGateApi.h"
#include "tradegate/TradeGateLog.h"
#include "tradegate/TradeGateReports.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/TradeGateSettings.h"
#include "tradegate/TradeRequestWorker.h"

namespace tradegate {

namespace {

// A refusal whose text contains this ends the round of servers, so the same wrong password is not
// sent to the next one.
constexpr const char *kPasswordWrong = "密码不正确";
constexpr const char *kFirstLoginMarker = "FilesCop.ied";
constexpr const char *kFirstLoginFiles[] = {"Consign.ini", "ordrtime.ini", "scriptorder.ini", "Dealed.dat",
                                            "DEALLIST.SET", "pcorder.dat",  "stopordr.ini"};

// Keys count from 1 while server indexes count from 0, so callers pass index + 1: index 0 reads
// "s1" for the name, "s1a" for the address, "s1p" for the port and "s1t" for the group.
std::string ServerKey(int number, const char *suffix) { return "s" + std::to_string(number) + suffix; }

std::string SharedString(const std::string &key, size_t size) {
  std::vector<char> buffer(size + 1, '\0');
  GetPrivateProfileString(kServerSection, key.c_str(), "", buffer.data(), static_cast<DWORD>(size),
                          kSharedConsignIni);
  return std::string(buffer.data());
}

int SharedInt(const std::string &key, int fallback) {
  return static_cast<int>(GetPrivateProfileInt(kServerSection, key.c_str(), fallback, kSharedConsignIni));
}

void ShowLoginBox(HWND owner, const char *text, const char *title) {
  MessageBox(owner, text, title, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// N is deduced from the array, so the width passed on is the real one; a plain pointer does not
// compile here.
template <size_t N>
void CopyText(char (&dest)[N], const std::string &text) {
  platform::CopyGbkField(dest, N, text);
}

// Runs before an attempt and at the end of a session. The exchange table is cleared under its
// lock; account, password and log paths are left to FinalizeSession.
void ClearSessionData(TradeGateSession &s) {
  WipeSecret(s.tradingDate, sizeof(s.tradingDate));
  WipeSecret(s.customerName, sizeof(s.customerName));
  EnterCriticalSection(&s.tableLock);
  std::memset(s.exchangeTable, 0, sizeof(s.exchangeTable));
  LeaveCriticalSection(&s.tableLock);
  WipeSecret(&s.request, sizeof(s.request));
  s.requestType = kRequestNone;
}

// The login request holds its own copy of the password, so each return path has to wipe it first.
// The library path checked here is the one LoginToBroker binds later.
int InitializeSession(HWND mainWindow, UINT message, int serverIndex, const char *account, const char *password,
                      const char *consignIniPath) {
  LoginRequest login;
  login.mainWindow = mainWindow;
  login.message = message;
  login.account = account;
  login.password = password;
  login.consignIniPath = consignIniPath;

  // The version of the library that will really be bound.
  login.libraryPath = BrokerLibrary::PathToBind();
  if (login.libraryPath.empty() || !BrokerLibrary::IsAcceptedVersion(BrokerLibrary::FileVersionOf(login.libraryPath))) {
    ShowLoginBox(mainWindow, "文件 KSInterB2C.dll 版本不匹配。  ", "登录失败");
    WipeSecret(login.password.data(), login.password.size());
    return kResultNoSession;
  }

  // Must run before the first attempt, because the station code is part of the login request
  // string.
  UpdateStationCode();

  const int count = GetServerCount();
  // serverIndex selects a group, not the first server to try. With "t" values 1, 2, 1 and
  // serverIndex 2 the group is 1 and members becomes {0, 2}. Servers without a "t" value count as
  // group 0.
  const int group = SharedInt(ServerKey(serverIndex + 1, "t"), 0);
  std::vector<int> members;
  for (int i = 0; i < count; ++i)
    if (SharedInt(ServerKey(i + 1, "t"), 0) == group) members.push_back(i);
  if (members.empty()) {
    WipeSecret(login.password.data(), login.password.size());
    return kResultBadArgument;
  }

  const size_t start = PickServer(members.size());
  char errorText[256] = {};
  int result = kResultLoginRefused;
  for (size_t k = 0; k < members.size(); ++k) {
    // Goes once round the group from the picked start: members {0, 2, 5} with start 2 are tried as
    // 5, 0, 2.
    const int index = members[(start + k) % members.size()];
    PostMessage(mainWindow, message, MAKEWPARAM(kEventServerAttempt, index), 0);
    // Dispatches waiting messages so that the window can show the attempt just posted. The host
    // may call back into the plug-in from here, which is why TradeInitialize and TradeFinalize
    // test the initializing flag.
    platform::PumpUntilIdle();
    result = LoginToBroker(login, index, errorText, true);
    // Only a refusal leads on to the next server; success ends the round, and so does any other
    // failure, such as a missing address or port.
    if (result != kResultLoginRefused) break;
    if (GbkContains(errorText, kPasswordWrong)) break;
  }
  WipeSecret(login.password.data(), login.password.size());
  // Shows the text of the last server tried. Other results reach the caller as a code without this
  // box.
  if (result == kResultLoginRefused) ShowLoginBox(mainWindow, errorText, "登录交易失败");
  return result;
}

}  // namespace

std::string UserFolderOf(const std::string &consignIniPath) {
  size_t cut = consignIniPath.find_last_of("\\/");
  if (cut == std::string::npos) return ".\\";
  return consignIniPath.substr(0, cut + 1);
}

std::string InvestorFolderOf(const std::string &consignIniPath, const std::string &account) {
  return UserFolderOf(consignIniPath) + account + "\\";
}

int ProxyKindFor(int useProxy, bool hasUserName) {
  switch (useProxy) {
    case 0:
      return 0;
    case 1:
      return hasUserName ? 3 : 2;
    case 2:
      return 1;
    default:
      return hasUserName ? 5 : 4;
  }
}

std::string PlainProxyPassword(const std::string &stored) {
  // The main program's settings keep the proxy password protected; a value in clear (as
  // older settings hold it) is taken as it is; one protected for another user or machine
  // gives no password.
  char plain[256] = {};
  std::string out;
  // Any result but unreadable leaves usable text in plain, of which at most 31 bytes are kept. The
  // local buffer is wiped here; the returned copy is the caller's to wipe.
  if (UnprotectSecret(stored.c_str(), plain, sizeof(plain)) != kSecretUnreadable) {
    out.resize(platform::GbkSafeLength(plain, 31));
    std::memcpy(out.data(), plain, out.size());
  }
  WipeSecret(plain, sizeof(plain));
  return out;
}

void UpdateStationCode() {
  const std::string path = ProgramFolderPath() + "iphlpapi.dll";
  HMODULE module = GetModuleHandle(path.c_str());
  if (!module) module = LoadLibrary(path.c_str());
  if (!module) return;
  auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFunction>(GetProcAddress(module, "GetAdaptersInfo"));
  if (!getAdaptersInfo) return;
  ULONG size = 0;
  // The first call passes no buffer and is expected to fail with the overflow code, which delivers
  // the size needed.
  if (getAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size < sizeof(IP_ADAPTER_INFO)) return;
  // The division rounds down, so one more element makes the buffer at least as large as asked: a
  // size of two and a half structures gives three.
  std::vector<IP_ADAPTER_INFO> adapters(size / sizeof(IP_ADAPTER_INFO) + 1);
  ULONG have = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (getAdaptersInfo(adapters.data(), &have) != 0) return;
  const BYTE *a = adapters[0].Address;
  // Six address bytes become twelve hex digits: 00 1A 2B 3C 4D 5E gives "001A2B3C4D5E".
  std::snprintf(Session().stationCode, sizeof(Session().stationCode), "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2],
                a[3], a[4], a[5]);
}

void CopyFirstLoginFiles(const std::string &userFolder, const std::string &investorFolder) {
  const std::string marker = investorFolder + kFirstLoginMarker;
  if (FileExists(marker)) return;
  // The marker is created before the copying and only its existence counts, so the copying is
  // started once per investor folder. A source file that is missing is passed over, as the copy
  // results are not checked.
  WriteNewFile(marker, std::string_view());
  for (const char *name : kFirstLoginFiles)
    CopyFile((userFolder + name).c_str(), (investorFolder + name).c_str(), TRUE);
  for (const char *folder : {"stoporder\\", "tradelog\\"}) {
    CreateDirectory((investorFolder + folder).c_str(), nullptr);
    CopyFolderFiles(userFolder + folder, investorFolder + folder);
  }
}

// errorText is written only when the result is kResultLoginRefused; for other results the caller
// must not expect a text in it.
int LoginToBroker(const LoginRequest &login, int serverIndex, char *errorText, bool retryAllowed) {
  TradeGateSession &s = Session();

  // Saved before the attempt and as the 0-based index, so after a round of several servers the
  // setting names the last one tried.
  WritePrivateProfileString(kServerSection, "server", std::to_string(serverIndex).c_str(),
                            login.consignIniPath.c_str());

  const std::string userFolder = UserFolderOf(login.consignIniPath);
  const std::string investorFolder = userFolder + login.account + "\\";
  CreateFolderPath(investorFolder);
  CopyFirstLoginFiles(userFolder, investorFolder);

  if (!s.library.BindOrFallBack(login.libraryPath)) return kResultNoSession;
  const BrokerFunctions &f = s.library.Functions();

  const std::string address = SharedString(ServerKey(serverIndex + 1, "a"), 16);
  const int port = SharedInt(ServerKey(serverIndex + 1, "p"), 0);
  if (address.empty() || port == 0) return kResultBadArgument;

  // FinalizeSession ends the threads through the request and stop events, so new threads must find
  // both unsignalled.
  ResetEvent(s.idleEvent);
  ResetEvent(s.requestEvent);
  ResetEvent(s.stopEvent);
  ClearSessionData(s);

  if (f.InitSystem() != 0 || f.Start() != 0) {
    // The library is taken down here directly, because libraryStarted is still false and
    // FinalizeSession would skip it.
    f.Stop();
    f.CleanUp();
    return kResultStartFailed;
  }
  // From here on each failure path has to call FinalizeSession, which closes and stops the library
  // only when this flag is set.
  s.libraryStarted = true;

  s.message = login.message;
  s.mainWindow = login.mainWindow;
  CopyText(s.account, login.account);
  CopyText(s.password, login.password);
  s.investorFolder = investorFolder;
  if (!Pool().Create()) {
    FinalizeSession();
    return kResultOutOfMemory;
  }

  // Proxy settings of the user folder and the broker id.
  const std::string serverIni = userFolder + "server.ini";
  const int useProxy = static_cast<int>(GetPrivateProfileInt("ProxyServer", "UseProxy", 0, serverIni.c_str()));
  char proxyAddress[32] = {};
  GetPrivateProfileString("ProxyServer", "Address", "", proxyAddress, sizeof(proxyAddress), serverIni.c_str());
  const int proxyPort = static_cast<int>(GetPrivateProfileInt("ProxyServer", "Port", 0, serverIni.c_str()));
  char proxyUser[32] = {};
  // The stored (protected) form is longer than the password itself, which is kept to 31
  // characters.
  char storedPassword[1024] = {};
  std::string proxyPassword;
  // Without CertUser the user name stays empty, so ProxyKindFor picks the kind without a name:
  // UseProxy 1 then gives 2 instead of 3.
  if (GetPrivateProfileInt("ProxyServer", "CertUser", 0, serverIni.c_str()) != 0) {
    GetPrivateProfileString("ProxyServer", "UserName", "", proxyUser, sizeof(proxyUser), serverIni.c_str());
    GetPrivateProfileString("ProxyServer", "Password", "", storedPassword, sizeof(storedPassword), serverIni.c_str());
    proxyPassword = PlainProxyPassword(storedPassword);
    WipeSecret(storedPassword, sizeof(storedPassword));
  }
  const int proxyKind = ProxyKindFor(useProxy, proxyUser[0] != '\0');
  const std::string brokerId = SharedString("Broker", 64);

  char request[256];
  std::snprintf(request, sizeof(request), "R|%s||6011|||%s|%s|127.0.0.1|1|1|", s.stationCode, s.account, s.password);
  std::vector<char> reply(kBrokerReplySize, '\0');
  const int opened = f.Open(brokerId.c_str(), address.c_str(), port, proxyKind, proxyAddress, proxyPort, proxyUser,
                            proxyPassword.c_str(), request, reply.data());
  // Both hold a password in clear and are wiped before the result is looked at, so that no return
  // below can skip it.
  WipeSecret(request, sizeof(request));
  WipeSecret(proxyPassword.data(), proxyPassword.size());

  if (opened != 0) {
    // Code -11 gets one fresh start on the same server. The session is ended first because the
    // nested call starts the library again; it passes false, so a second -11 is treated as a
    // refusal.
    if (opened == -11 && retryAllowed) {
      FinalizeSession();
      return LoginToBroker(login, serverIndex, errorText, false);
    }
    // Emptied first so that no text of an earlier server remains. The message must be fetched
    // before FinalizeSession, which shuts the library down.
    errorText[0] = '\0';
    f.GetErrorMessage(opened, errorText, 256);
    errorText[255] = '\0';
    FinalizeSession();
    return kResultLoginRefused;
  }

  // Guarantees a terminator inside the buffer, since the view below measures the text up to the
  // first NUL.
  reply.back() = '\0';
  const BrokerReply answer(std::string_view(reply.data()));
  // The connection can open and the broker still refuse the login; the reason is then field 6 of
  // the reply.
  if (!answer.Succeeded()) {
    answer.Copy(6, errorText, 256);
    FinalizeSession();
    return kResultLoginRefused;
  }

  auto *block = static_cast<LoginResultBlock *>(TakeBlock());
  if (!block) {
    FinalizeSession();
    return kResultOutOfMemory;
  }
  const std::string reportName = investorFolder + login.account + kLoginSuffix;
  TradeGateLog::WriteLoginReport(reportName, login.account, answer);
  answer.Copy(5, s.customerName, sizeof(s.customerName));
  answer.Copy(9, s.tradingDate, sizeof(s.tradingDate));
  block->status[0] = answer.FirstChar(14);
  block->status[1] = answer.FirstChar(15);
  block->status[2] = answer.FirstChar(30);
  // The name field has 544 bytes. A user folder of 480, the account twice at 15 and one backslash
  // make 511, which leaves 32 characters for the suffix and one byte for the terminator.
  platform::CopyGbkField(block->reportName, sizeof(block->reportName), reportName);
  s.cancelFormVersion = answer.Int(19);
  // A 0 in field 19 means the shared "Version" setting decides; if that is missing too, the value
  // stays 0.
  if (s.cancelFormVersion == 0) s.cancelFormVersion = SharedInt("Version", 0);

  // The trading date becomes part of the log file names only when it is a plain date.
  if (IsPlainDate(s.tradingDate)) {
    const std::string base = investorFolder + "tradelog\\" + s.tradingDate + "tradeodr";
    TradeGateLog::SetPaths(base + ".txt", base + ".dat");
  } else {
    TradeGateLog::ClearPaths();
  }
  TradeGateLog::WriteGateLog(reply.data());

  // The threads start only after the session fields and log paths are set. If the worker cannot be
  // created the push thread is not tried, and FinalizeSession joins whichever one exists.
  s.workerThread = CreateThread(nullptr, 0, TradeRequestWorker, nullptr, 0, nullptr);
  s.pushThread = s.workerThread ? CreateThread(nullptr, 0, PushReceiverThread, nullptr, 0, nullptr) : nullptr;
  if (!s.workerThread || !s.pushThread) {
    // The block has not been posted yet, so it must go back to the pool here.
    Pool().Free(block);
    FinalizeSession();
    ShowLoginBox(login.mainWindow, "启动线程失败。  ", "登录失败");
    return kResultOutOfMemory;
  }
  // Set only when both threads exist; from now on TradeInitialize refuses another login. The login
  // event is posted last, so its receiver finds the session already open.
  s.open = true;
  SetEvent(s.idleEvent);
  PostBlockEvent(kEventLogin, kStatusSuccess, block);
  return kResultOk;
}

// Works on a half-built session too: missing threads and a library that was not started are
// skipped. The order matters: signal, join, shut the library down, and only then clear the fields
// the threads may use.
void FinalizeSession() {
  TradeGateSession &s = Session();
  s.open = false;

  // Set before the event is signalled, so that a worker woken by it finds the end request.
  s.requestType = kRequestEnd;
  SetEvent(s.requestEvent);
  SetEvent(s.stopEvent);

  const BrokerFunctions &f = s.library.Functions();
  bool closed = false;
  HANDLE threads[2];
  DWORD count = 0;
  if (s.workerThread) threads[count++] = s.workerThread;
  if (s.pushThread) threads[count++] = s.pushThread;
  if (count > 0) {
    // Both threads end at once unless one is inside a broker call; closing the connection
    // under it makes that call return. No thread is ever killed.
    if (WaitForMultipleObjects(count, threads, TRUE, StopTimeoutSetting()) == WAIT_TIMEOUT && s.libraryStarted &&
        f.Close) {
      f.Close();
      closed = true;
    }
    // Waits without limit, because the handles and session data released below must no longer be
    // in use by either thread.
    WaitForMultipleObjects(count, threads, TRUE, INFINITE);
    for (DWORD i = 0; i < count; ++i) CloseHandle(threads[i]);
  }
  s.workerThread = nullptr;
  s.pushThread = nullptr;

  if (s.libraryStarted && s.library.IsBound()) {
    // The connection may already have been closed above to release a blocked call; it is closed
    // once only.
    if (!closed) f.Close();
    f.Stop();
    f.CleanUp();
  }
  s.libraryStarted = false;

  ResetEvent(s.idleEvent);
  ResetEvent(s.requestEvent);
  ResetEvent(s.stopEvent);
  s.mainWindow = nullptr;
  s.message = 0;
  WipeSecret(s.account, sizeof(s.account));
  WipeSecret(s.password, sizeof(s.password));
  ClearSessionData(s);
  s.cancelFormVersion = 0;
  s.investorFolder.clear();
  TradeGateLog::ClearPaths();
}

int GetServerCount() {
  // Counting stops at the first empty name, so the numbering must have no gaps: with s1, s2 and s4
  // the count is 2.
  int count = 0;
  while (!SharedString(ServerKey(count + 1, ""), 256).empty()) ++count;
  return count;
}

int GetServerName(int index, char *buf, int size) {
  if (!buf || size <= 0) return 0;
  // Emptied before the index is checked, so a negative index still leaves a valid empty string.
  // The return value is the number of characters copied.
  buf[0] = '\0';
  if (index < 0) return 0;
  return static_cast<int>(GetPrivateProfileString(kServerSection, ServerKey(index + 1, "").c_str(), "", buf,
                                                  static_cast<DWORD>(size), kSharedConsignIni));
}

int TradeInitialize(HWND mainWindow, UINT message, int serverIndex, const char *account, const char *password,
                    const char *consignIniPath) {
  if (!mainWindow || message == 0 || !account || !*account || !password || !*password || !consignIniPath)
    return kResultBadArgument;
  // The account becomes a folder and file name: plain names only; neither it nor the
  // password may be longer than the session keeps, and the password travels as one
  // request field. The investor folder must leave room for the report names that the
  // event blocks carry.
  if (!IsPlainName(account) || std::strlen(account) > 15 || !IsRequestField(password, 40) ||
      UserFolderOf(consignIniPath).size() > kMaxUserFolderLength)
    return kResultBadArgument;
  TradeGateSession &s = Session();
  bool idle = false;
  // The exchange lets a single caller in; a second call, for example from a message dispatched
  // during the login, gets kResultBadArgument and leaves the running login alone.
  if (s.open || !s.initializing.compare_exchange_strong(idle, true)) return kResultBadArgument;
  int result = InitializeSession(mainWindow, message, serverIndex, account, password, consignIniPath);
  // Cleared whatever the result, since TradeFinalize does nothing while it is set.
  s.initializing = false;
  return result;
}

void TradeFinalize() {
  // A login in progress (the caller's messages are dispatched between attempts) owns the
  // session until it ends.
  if (Session().initializing) return;
  FinalizeSession();
}

}  // namespace tradegate
