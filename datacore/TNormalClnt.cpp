/*
 * Runs the request link to the server: connecting and logging in, the blocking downloads and
 * password change, and the later message-driven traffic. A request goes through SendRequest, which
 * encodes it, queues the frame in m_SendBuf and flushes the queue. In blocking mode ReceiveHeader
 * must come before ReceiveBody, which leaves the reply in m_pBody and m_nBodyLen until the next
 * frame overwrites it. In asynchronous mode OnReceive feeds the same frame assembler, which hands
 * parts through PartSink to the reply dispatcher. OnClose ends a running link and notifies the
 * frame window.
 */
#include "datacore/TNormalClnt.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ReplyDispatch.h"
#include "datacore/RequestQueue.h"
#include "datacore/ScopedFile.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/FileReplace.h"
#include "elib/LCompressLite.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace {

const char kTextNetInitFailed[] = "网络初始化失败。";
const char kTextNetworkError[] = "网络连接发生错误。";
const char kTextUnknownError[] = "未知错误。";
const char kTextServerTimedOut[] = "服务器响应超时。";
const char kTextUpdateNotStarted[] = "客户端软件已更新，但无法启动自动升级程序。请稍后手动下载更新。  ";

// Not owned here. The destructor clears it when the link it points to goes away, so RequestLink
// does not return a dead object.
TNormalClnt *g_requestLink = nullptr;

// The static inside the function is built on first use, so it does not depend on the
// initialisation order of other globals. While it is empty, CheckVersion uses StartUpdateProcess.
TNormalClnt::ProcessStarter &Starter() {
  static TNormalClnt::ProcessStarter starter;
  return starter;
}

// Credentials that take precedence over the user's settings file while set is true. They hold at
// most 15 and 11 bytes plus the zero.
struct AccountLibraryLogin {
  bool set = false;
  char user[16] = {};
  char password[12] = {};
};
AccountLibraryLogin g_accountLibrary;

// Both codes count as an expired wait on a blocking socket. In asynchronous mode WSAEWOULDBLOCK
// means "try later", so FlushSendBuffer handles that case before asking here.
bool IsTimeoutError(int error) { return error == WSAEWOULDBLOCK || error == WSAETIMEDOUT; }

// The decimal number at the start of a text (blanks first allowed); 0 when there is none,
// the largest u32 when it is longer.
DWORD DecimalValue(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  // The limit is tested after each digit, so the 64-bit value cannot overflow. "105 b" gives 105,
  // and "4294967296" gives 4294967295.
  uint64_t v = 0;
  while (*text >= '0' && *text <= '9') {
    v = v * 10 + static_cast<uint64_t>(*text - '0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    ++text;
  }
  return static_cast<DWORD>(v);
}

// A downloaded configuration file, checked whole before it may replace the old one.
bool IsSoundMarketTable(const std::vector<BYTE> &bytes) {
  // The file must be a whole number of 1,590-byte records, at least one and at most 48, which is
  // 76,320 bytes.
  if (bytes.empty() || bytes.size() % sizeof(MKINFO) != 0) return false;
  const size_t records = bytes.size() / sizeof(MKINFO);
  if (records > static_cast<size_t>(kMaxMarkets)) return false;
  for (size_t i = 0; i < records; ++i) {
    MKINFO r;
    std::memcpy(&r, bytes.data() + i * sizeof r, sizeof r);
    // A larger count would point past the 15 categories that a record has room for.
    if (r.categoryCount > kMaxCategories) return false;
    // One byte longer than the fields and zeroed, so a name that fills its field still ends with a
    // zero.
    char folder[sizeof r.folder + 1] = {}, extension[sizeof r.extension + 1] = {};
    std::memcpy(folder, r.folder, sizeof r.folder);
    std::memcpy(extension, r.extension, sizeof r.extension);
    // Folder and extension become parts of file paths: plain names only.
    if (!IsPlainFileName(folder, sizeof r.folder) || !IsPlainFileName(extension, sizeof r.extension)) return false;
  }
  return true;
}

// An entry is 33 bytes: a signed hour offset within a day either way, then 32 bytes that must
// contain a zero, so that reading them as text ends inside the entry.
bool IsSoundTradeTimeEntry(const BYTE *entry) {
  const auto offset = static_cast<int8_t>(entry[0]);
  return offset >= -24 && offset <= 24 && std::memchr(entry + 1, 0, 32) != nullptr;
}

bool IsSoundSysTime(const std::vector<BYTE> &bytes) {
  // The exact size is checked first because the walk below relies on it and makes no bounds checks
  // of its own.
  if (bytes.size() != TTradeTime::kFileSize) return false;
  int32_t zoneCount;
  std::memcpy(&zoneCount, bytes.data(), 4);
  if (zoneCount < 0 || zoneCount > TTradeTime::kMaxZones) return false;
  // The market offsets start at byte 8, one signed byte per market, followed by the 33-byte
  // entries. All zone slots are checked, including those beyond zoneCount.
  const BYTE *p = bytes.data() + 8;
  for (int m = 0; m < TTradeTime::kMarkets; ++m, ++p) {
    const auto offset = static_cast<int8_t>(*p);
    if (offset < -24 || offset > 24) return false;
  }
  for (int i = 0; i < TTradeTime::kEntries + TTradeTime::kMaxZones; ++i, p += 33)
    if (!IsSoundTradeTimeEntry(p)) return false;
  return true;
}

// The size is compared with the limit before memory is taken. An empty file counts as read; after
// a false result the contents of bytes must not be used.
bool ReadWholeFile(const char *path, std::vector<BYTE> *bytes, size_t limit) {
  bytes->clear();
  int32_t h = EFileOpen(path, "rb");
  if (h < 0) return false;
  const uint32_t size = EFileSize(h);
  bool ok = size <= limit;
  if (ok) {
    bytes->resize(size);
    ok = size == 0 || EFileRead(h, bytes->data(), 1, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
  }
  EFileClose(h);
  return ok;
}

// The head of a configuration request: the local file's size (low 16 bits) and the UTC
// date of its last write; both 0 when the file is missing.
void LocalConfigHead(const char *name, const char *path, CFGFILEHEAD *head) {
  std::memset(head, 0, sizeof *head);
  CopyWireText(head->name, sizeof head->name, name, 31);
  ScopedFile file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file.ok()) return;
  // Keeps the low 16 bits, so a file of 70,000 bytes is reported as 4,464.
  head->size16 = static_cast<WORD>(file.Size() & 0xFFFF);
  FILETIME written;
  SYSTEMTIME st;
  if (GetFileTime(file.get(), nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &st))
    head->date = static_cast<DWORD>(st.wYear) * 10000 + st.wMonth * 100 + st.wDay;
}

// Stamps a file with a date given as year * 10000 + month * 100 + day, at 00:00:00 UTC.
void StampDate(HANDLE file, DWORD date) {
  SYSTEMTIME st;
  std::memset(&st, 0, sizeof st);
  st.wYear = static_cast<WORD>(date / 10000);
  st.wMonth = static_cast<WORD>(date / 100 % 100);
  st.wDay = static_cast<WORD>(date % 100);
  FILETIME ft;
  if (SystemTimeToFileTime(&st, &ft)) SetFileTime(file, nullptr, nullptr, &ft);
}

}  // namespace

// ---- Reply parts of the asynchronous receive path ----
class TNormalClnt::PartSink : public IFramePartSink {
 public:
  explicit PartSink(TNormalClnt *link) : link_(link) {}
  int OnFramePart(const PKGHEAD &head, const BYTE *body, int length) override {
    IReplyDispatcher *dispatcher = GetReplyDispatcher();
    return dispatcher ? dispatcher->DispatchInfo(link_, head, body, length) : 0;
  }

 private:
  TNormalClnt *link_;
};

// Opens no socket. Members are initialised in the order of their declaration, so m_pDecoder has to
// be declared before m_Frames, which takes its pointer.
TNormalClnt::TNormalClnt()
    : m_bAsync(0),
      m_bBalancer(1),
      m_nSendLen(0),
      m_pDecoder(new (std::nothrow) LCompressLite),
      m_Frames(m_pDecoder),
      m_pBody(nullptr),
      m_nBodyLen(0),
      m_bTimedOut(false),
      m_nTimeoutMs(kDefaultLinkTimeoutMs) {
  std::memset(m_SendBuf, 0, sizeof m_SendBuf);
  std::memset(&m_LoginTime, 0, sizeof m_LoginTime);
  m_szMessage[0] = 0;
}

TNormalClnt::~TNormalClnt() {
  // Comes before the decoder is deleted because it resets m_Frames, which was given that decoder.
  // It returns at once when the socket is already closed, so the send buffer is wiped again below.
  OnClose(0);
  if (g_requestLink == this) g_requestLink = nullptr;
  delete m_pDecoder;
  m_pDecoder = nullptr;
  WipeSecret(m_SendBuf, sizeof m_SendBuf);
}

void TNormalClnt::SetMessage(const char *text) { platform::CopyGbkField(m_szMessage, sizeof m_szMessage, text); }

// Reads the timeout anew for each socket and applies it after creation, since the options belong
// to the socket. On failure the message is set for the caller to show.
int TNormalClnt::CreateSocket() {
  m_nTimeoutMs = LinkTimeoutMs();
  if (!Create(SOCK_STREAM, 0, AF_INET)) {
    SetMessage(kTextNetInitFailed);
    Close();
    return 0;
  }
  ApplyLinkTimeouts(*this, m_nTimeoutMs);
  return 1;
}

int TNormalClnt::OpenLink(const char *host, int port) {
  // Drops what is left of a frame from an earlier connection, so that it is not joined to the new
  // stream.
  m_Frames.Reset();
  return OpenLinkPath(*this, host, port, m_szMessage);
}

void TNormalClnt::ApplyRights(const DSINFO &record) { ClientRights().Apply(record); }

// ---- Connect and login ----

int TNormalClnt::Connect(HWND dialog, int useCached) {
  m_bAsync = 0;
  m_nSendLen = 0;
  m_Frames.Reset();
  if (!CreateSocket()) return kConnectFailed;
  m_bBalancer = GetPrivateProfileInt("Server", "NOJH", 0, kProgramServerIni) == 0 ? 1 : 0;
  char address[64];
  GetPrivateProfileString("Server", "Address", "", address, sizeof address, kProgramServerIni);
  const int port = m_bBalancer ? static_cast<int>(GetPrivateProfileInt("Server", "Port", 0, kProgramServerIni))
                               : static_cast<int>(GetPrivateProfileInt("Server", "Port1", kDefaultInfoPort, kProgramServerIni));
  if (dialog) SendMessage(dialog, WM_CONNECT_SEARCH, 0, 0);
  // With a cached record the socket made above stays unconnected; it is closed and replaced before
  // the second hop.
  if (!(m_bBalancer && useCached)) {
    const int r = OpenLink(address, port);
    if (r != kPathOpen) {
      Close();
      return r == kPathRefused ? kConnectFirstUnreachable : kConnectFailed;
    }
  }
  ResetRequestRing();
  if (m_bBalancer) {
    DSINFO record;
    std::memset(&record, 0, sizeof record);
    if (useCached) {
      std::vector<BYTE> cached;
      // A missing or short record file gives the same result as an unreachable first server.
      if (!ReadWholeFile(kLoginRecordFile, &cached, 1 << 20) || cached.size() < sizeof record) {
        Close();
        return kConnectFirstUnreachable;
      }
      std::memcpy(&record, cached.data(), sizeof record);
      // On the other route Login applies the rights at the first hop; a cached record skips that
      // login, so it is done here.
      ApplyRights(record);
    } else {
      const int r = Login(1, &record);
      if (r != kLoginOk) {
        Close();
        return r == kLoginNetworkFailure ? kConnectFailed : kConnectRefused;
      }
      // The record replaces the file whole; a failed write leaves the old record.
      ReplaceFileWith(kLoginRecordFile, &record, sizeof record);
    }
    char infoAddress[32];
    std::snprintf(infoAddress, sizeof infoAddress, "%u.%u.%u.%u", record.serverAddress[0], record.serverAddress[1],
                  record.serverAddress[2], record.serverAddress[3]);
    // Stored before the second connection is tried, so dsAddr may name a server that then fails.
    // The direct route stores it after its login.
    WritePrivateProfileString("Server", "dsAddr", infoAddress, kProgramServerIni);
    // The connected socket cannot be pointed at another server, so the second hop starts with a
    // new one.
    Close();
    if (!CreateSocket()) return kConnectFailed;
    if (dialog) SendMessage(dialog, WM_CONNECT_SERVER, 0, 0);
    const int infoPort = static_cast<int>(GetPrivateProfileInt("Server", "Port1", kDefaultInfoPort, kProgramServerIni));
    int r = OpenLink(infoAddress, infoPort);
    if (r != kPathOpen) {
      Close();
      return r == kPathRefused ? kConnectInfoUnreachable : kConnectFailed;
    }
    ResetRequestRing();
    r = Login(0, &record);
    if (r != kLoginOk) {
      Close();
      return r == kLoginNetworkFailure ? kConnectFailed : kConnectRefused;
    }
  } else {
    const int r = Login(1, nullptr);
    if (r != kLoginOk) {
      Close();
      return r == kLoginNetworkFailure ? kConnectFailed : kConnectRefused;
    }
    WritePrivateProfileString("Server", "dsAddr", address, kProgramServerIni);
  }
  m_LoginTime = SystemTimeFromPackTime(ProgramClock);
  ClientRights().SetConnected(kConnectionRequestLink, true);
  // Reached only after an accepted login, so a password stored in clear form is rewritten once the
  // server has taken it.
  UpgradeClearPassword();
  return kConnectOk;
}

// Pulls the login time back when it lies after the given clock, as after a clock correction: a
// login at 10:05 with now at 10:02 becomes 10:02.
void TNormalClnt::KeepLoginNotAfter(PACKTIME now) {
  if (PackTimeFromSystemTime(m_LoginTime) > now) m_LoginTime = SystemTimeFromPackTime(now);
}

int TNormalClnt::Login(int firstHop, DSINFO *record) {
  // Set in advance so that a failure without a text of its own still leaves a message. The
  // successful paths clear it.
  SetMessage(kTextNetworkError);
  REQITEM request;
  std::memset(&request, 0, sizeof request);
  request.kind = REQ_KIND_LOGIN;
  // The record's address travels in mode, and a non-zero mode makes EncodeLinkRequest build the
  // second-hop login. The record is read before SendRequest returns, so it need not live longer.
  request.mode = (m_bBalancer && !firstHop) ? reinterpret_cast<intptr_t>(record) : 0;
  if (SendRequest(request) < 0 || !ReceiveHeader() || ReceiveBody() < 0) {
    if (m_bTimedOut) SetMessage(kTextServerTimedOut);
    return kLoginNetworkFailure;
  }
  DSINFO received;
  char text[kLinkMessageSize];
  switch (ParseLoginReply(m_Frames.Head(), m_pBody, m_nBodyLen, &received, text, sizeof text)) {
    case kLoginRefused:
      SetMessage(text);
      return kLoginRejected;
    case kLoginRecord:
      m_szMessage[0] = 0;
      // Rights come from the direct login or the first hop. A record received at the second hop is
      // accepted, but the rights already applied stay.
      if (!m_bBalancer) {
        ApplyRights(received);
      } else if (firstHop) {
        if (record) *record = received;
        ApplyRights(received);
      }
      return kLoginOk;
    case kLoginAccepted:
      // The balancer must hand out a login record: without one there is nothing to go on.
      if (m_bBalancer && firstHop) break;
      m_szMessage[0] = 0;
      return kLoginOk;
    case kLoginUnknown:
      break;
  }
  SetMessage(kTextUnknownError);
  return kLoginRejected;
}

void TNormalClnt::ReadAccount(char *user, size_t userSize, char *password, size_t passwordSize, int *passwordForm) {
  *passwordForm = kSecretClear;
  // These credentials are held in clear form, so the form set above already fits. The caller has
  // to wipe the password after use.
  if (g_accountLibrary.set) {
    platform::CopyGbkField(user, userSize, g_accountLibrary.user);
    platform::CopyGbkField(password, passwordSize, g_accountLibrary.password);
    return;
  }
  char file[MAX_PATH];
  UserServerIni(file, sizeof file);
  GetPrivateProfileString("Server", "UserName", "", user, static_cast<DWORD>(userSize), file);
  *passwordForm = ReadSecretSetting(file, "Server", "Password", password, passwordSize);
}

// Rewrites the stored password through WriteSecretSetting when it is still clear and not blank.
// With library credentials in use the file took no part in the login and is left alone.
void TNormalClnt::UpgradeClearPassword() {
  if (g_accountLibrary.set) return;
  char file[MAX_PATH];
  UserServerIni(file, sizeof file);
  char password[64];
  if (ReadSecretSetting(file, "Server", "Password", password, sizeof password) == kSecretClear && password[0])
    WriteSecretSetting(file, "Server", "Password", password);
  WipeSecret(password, sizeof password);
}

void TNormalClnt::SetAccountLibraryLogin(const char *user, const char *password) {
  // Wiped first, so that no part of a longer earlier password stays behind. A null user ends here
  // and switches back to the settings file.
  WipeSecret(&g_accountLibrary, sizeof g_accountLibrary);
  g_accountLibrary.set = user != nullptr;
  if (!user) return;
  CopyWireText(g_accountLibrary.user, sizeof g_accountLibrary.user, user, 15);
  CopyWireText(g_accountLibrary.password, sizeof g_accountLibrary.password, password, 11);
}

// ---- Blocking receive ----

int TNormalClnt::ReceiveExactly(BYTE *buffer, int n) {
  int got = 0;
  while (got < n) {
    const int r = Receive(buffer + got, n - got, 0);
    if (r == 0) return 0;
    if (r < 0) {
      if (IsTimeoutError(WSAGetLastError())) m_bTimedOut = true;
      return 0;
    }
    got += r;
  }
  return 1;
}

int TNormalClnt::ReceiveHeader() {
  // Cleared per frame, so the flag describes the latest wait. A malformed head also gives 0 but
  // leaves the flag false.
  m_bTimedOut = false;
  PKGHEAD &head = m_Frames.Head();
  if (!ReceiveExactly(reinterpret_cast<BYTE *>(&head), kFrameHeadSize)) return 0;
  return IsValidFrameHead(head, false) ? 1 : 0;
}

int TNormalClnt::ReceiveBody() {
  const PKGHEAD &head = m_Frames.Head();
  const int length = head.bodyLength;
  // The length comes from the peer, so it is checked before anything is written to the buffer. An
  // empty body is valid and gives 0, which is why callers test for a negative result.
  if (length > kMaxFrameBody || !ReceiveExactly(m_Frames.Buffer(), length)) return -1;
  if (head.compressed) {
    const int decoded = m_Frames.Decode(m_Frames.Buffer(), length);
    if (decoded < 0) return -1;
    // m_pBody points into the assembler's buffers, so its data has to be used or copied before the
    // next receive.
    m_pBody = m_Frames.DecodeBuffer();
    m_nBodyLen = decoded;
  } else {
    m_pBody = m_Frames.Buffer();
    m_nBodyLen = length;
  }
  return m_nBodyLen;
}

// Collects a reply of several parts and calls onPart for the frames of the wanted type that have a
// body. A link failure gives -1, possibly after some parts were delivered, so callers gather them
// aside when a partial result must not show.
int TNormalClnt::ReceiveParts(BYTE type, const std::function<void(const BYTE *, int)> &onPart) {
  PKGHEAD &head = m_Frames.Head();
  std::memset(&head, 0, sizeof head);
  // With partIndex 0 this makes the first test 1 < 2, so the loop starts. Received heads then
  // overwrite both values; for three parts it ends at partIndex 2.
  head.totalParts = 2;
  while (head.partIndex + 1 < head.totalParts) {
    if (!ReceiveHeader() || ReceiveBody() < 0) return -1;
    if (head.type != type || m_nBodyLen == 0) continue;
    onPart(m_pBody, m_nBodyLen);
  }
  return 0;
}

// ---- Sending ----

int TNormalClnt::FlushSendBuffer() {
  int total = 0;
  while (m_nSendLen > 0) {
    const int n = Send(m_SendBuf, m_nSendLen, 0);
    if (n < 0) {
      const int error = WSAGetLastError();
      if (m_bAsync && error == WSAEWOULDBLOCK) break;
      if (!m_bAsync && IsTimeoutError(error)) m_bTimedOut = true;
      return -1;
    }
    if (n == 0) break;
    // Unsent bytes move to the front, so the queue starts at offset 0. With 100 queued and 60
    // sent, 40 move down and bytes 40 to 99 are zeroed, which also removes sent credentials.
    std::memmove(m_SendBuf, m_SendBuf + n, static_cast<size_t>(m_nSendLen - n));
    m_nSendLen -= n;
    std::memset(m_SendBuf + m_nSendLen, 0, static_cast<size_t>(n));
    total += n;
  }
  return total;
}

int TNormalClnt::AppendFrame(const PKGHEAD &head, const void *body, int length) {
  // A frame is queued whole or not at all; half a frame would put the stream out of step.
  if (m_nSendLen + kFrameHeadSize + length > kSendBufferSize) return 0;
  std::memcpy(m_SendBuf + m_nSendLen, &head, kFrameHeadSize);
  if (length > 0) std::memcpy(m_SendBuf + m_nSendLen + kFrameHeadSize, body, static_cast<size_t>(length));
  m_nSendLen += kFrameHeadSize + length;
  return 1;
}

// Builds the bodies that need the account, the login record or local files, which
// EncodeRequestBody leaves to the link. The result is the body length, with the frame type in
// *type, or kEncodeRefused for other kinds.
int TNormalClnt::EncodeLinkRequest(REQITEM &request, BYTE *body, BYTE *type) {
  switch (request.kind) {
    case REQ_KIND_LOGIN:
    case REQ_KIND_PASSWORD: {
      char user[32], password[64];
      int form;
      ReadAccount(user, sizeof user, password, sizeof password, &form);
      int length;
      if (request.kind == REQ_KIND_PASSWORD) {
        auto *b = reinterpret_cast<REQ_PASSWORD *>(body);
        std::memset(b, 0, sizeof *b);
        CopyWireText(b->user, sizeof b->user, user, 15);
        CopyWireText(b->password, sizeof b->password, password, 11);
        // The new password arrives in request.code, where ChangePasswordDirect puts it. The last
        // byte is forced to zero in case the text fills the field.
        std::memcpy(b->newPassword, request.code, sizeof b->newPassword);
        b->newPassword[sizeof b->newPassword - 1] = 0;
        *type = PKG_PASSWORD;
        length = sizeof *b;
      } else if (request.mode != 0) {
        const auto *record = reinterpret_cast<const DSINFO *>(request.mode);
        BuildLogin2Body(reinterpret_cast<LOGIN2BODY *>(body), user, password, *record);
        *type = PKG_LOGIN2;
        length = sizeof(LOGIN2BODY);
      } else {
        const WORD network = static_cast<WORD>(GetPrivateProfileInt("Server", "Network", 1, kProgramServerIni));
        BuildLoginBody(reinterpret_cast<LOGINBODY *>(body), user, password, network, m_bBalancer ? 0 : 2);
        *type = PKG_LOGIN;
        length = sizeof(LOGINBODY);
      }
      WipeSecret(password, sizeof password);
      return length;
    }
    case REQ_KIND_MKINFO:
    case REQ_KIND_SYSTIME: {
      const bool table = request.kind == REQ_KIND_MKINFO;
      LocalConfigHead(table ? kMarketTableFileName : kSysTimeFileName, table ? kMarketTableFile : kSysTimeFile,
                      reinterpret_cast<CFGFILEHEAD *>(body));
      *type = PKG_CONFIGFILE;
      return sizeof(CFGFILEHEAD);
    }
    default:
      return kEncodeRefused;
  }
}

// A negative result means that the request was refused, did not fit the queue or could not be
// sent. Otherwise it is the number of bytes sent now, which in asynchronous mode may be 0 with the
// frame still queued, so callers must test for < 0.
int TNormalClnt::SendRequest(REQITEM &request) {
  BYTE frame[kMaxRequestFrame];
  BYTE type = 0;
  int length = EncodeRequestBody(request, frame + kFrameHeadSize, kMaxRequestBody, &type);
  if (length == kEncodeNeedsLink) length = EncodeLinkRequest(request, frame + kFrameHeadSize, &type);
  int result = -1;
  if (length >= 0 && length <= kMaxRequestBody) {
    const PKGHEAD head = MakeRequestHead(type, static_cast<WORD>(length));
    if (AppendFrame(head, frame + kFrameHeadSize, length)) {
      result = FlushSendBuffer();
      if (result >= 0 && m_bAsync) StartAsync();
    }
  }
  // The local frame may hold a login or a new password, so it is wiped on the failure paths too.
  WipeSecret(frame, sizeof frame);
  return result;
}

// Sends a frame with an empty body. A queue too full for even that counts as a lost link, as a
// send error does, and both close it.
int TNormalClnt::SendHeartbeat() {
  const PKGHEAD head = MakeRequestHead(PKG_HEARTBEAT, 0);
  if (!AppendFrame(head, nullptr, 0)) {
    OnClose();
    return 0;
  }
  if (FlushSendBuffer() < 0) {
    OnClose();
    return 0;
  }
  return 1;
}

// ---- Version and configuration files ----

int TNormalClnt::CheckVersion(HWND dialog) {
  REQITEM request;
  std::memset(&request, 0, sizeof request);
  request.kind = REQ_KIND_VERSION;
  if (SendRequest(request) < 0 || !ReceiveHeader() || ReceiveBody() < 0) {
    if (m_bTimedOut) SetMessage(kTextServerTimedOut);
    return -1;
  }
  if (m_Frames.Head().type != PKG_VERSION) return 0;
  // Reading at most 11 bytes into 12 zeroed ones keeps the text terminated. A missing file reads
  // as version 0, so a server version above 0 starts the update.
  char installed[12] = {};
  int32_t h = EFileOpen(kVersionFile, "rb");
  if (h >= 0) {
    EFileRead(h, installed, 1, 11);
    EFileClose(h);
  }
  if (dialog) SendMessage(dialog, WM_CONNECT_VERSION, 1, 1);
  DWORD newest = 0;
  // A reply too short to hold a version number says nothing newer.
  if (!ParseVersionReply(m_Frames.Head(), m_pBody, m_nBodyLen, &newest)) return 0;
  if (DecimalValue(installed) < newest) {
    const ProcessStarter &starter = Starter();
    bool started;
    if (starter) {
      started = starter(kUpdateCommandLine);
    } else {
      HANDLE process = StartUpdateProcess(kUpdateCommandLine);
      started = process != nullptr;
      // The updater is not waited for; closing the handle does not end it.
      if (process) CloseHandle(process);
    }
    if (!started)
      MessageBox(ClientRights().FrameWindow(), kTextUpdateNotStarted, "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  return 0;
}

void TNormalClnt::SetProcessStarter(ProcessStarter starter) { Starter() = std::move(starter); }

HANDLE TNormalClnt::StartUpdateProcess(const char *commandLine) {
  // CreateProcess takes a writable command line, so the constant text is copied. The caller owns
  // the returned process handle; the thread handle is closed here.
  char line[MAX_PATH];
  platform::CopyGbkField(line, sizeof line, commandLine);
  STARTUPINFO startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  std::memset(&info, 0, sizeof info);
  if (!CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return nullptr;
  if (info.hThread) CloseHandle(info.hThread);
  return info.hProcess;
}

// Receives the file into a temporary one, checks it whole and then puts it in place of target.
// Only a link failure gives -1; a reply without content, a disk error or an unsound file gives 0,
// and target keeps its old contents.
int TNormalClnt::DownloadConfigFile(BYTE kind, const char *target) {
  REQITEM request;
  std::memset(&request, 0, sizeof request);
  request.kind = kind;
  if (SendRequest(request) < 0) return -1;
  HANDLE file = CreateFile(kConfigDownloadFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  bool open = file != INVALID_HANDLE_VALUE;
  // Gives up the temporary file but not the exchange: the loop goes on reading the remaining
  // parts, so they are not taken for the answer to the next request.
  auto drop = [&]() {
    if (open) CloseHandle(file);
    open = false;
    DeleteFile(kConfigDownloadFile);
  };
  PKGHEAD &head = m_Frames.Head();
  std::memset(&head, 0, sizeof head);
  head.totalParts = 2;
  while (head.partIndex + 1 < head.totalParts) {
    if (!ReceiveHeader() || ReceiveBody() < 0) {
      if (m_bTimedOut) SetMessage(kTextServerTimedOut);
      drop();
      return -1;
    }
    const int headSize = static_cast<int>(sizeof(CFGFILEHEAD));
    if (head.type != PKG_CONFIGFILE || m_nBodyLen <= headSize) {
      drop();
      continue;
    }
    if (!open) continue;
    const DWORD size = static_cast<DWORD>(m_nBodyLen - headSize);
    DWORD written = 0;
    if (!WriteFile(file, m_pBody + headSize, size, &written, nullptr) || written != size) {
      drop();
      continue;
    }
    if (head.partIndex + 1 == head.totalParts) {
      CFGFILEHEAD replyHead;
      std::memcpy(&replyHead, m_pBody, sizeof replyHead);
      // Done after the last write, because a later write would set the file time again.
      StampDate(file, replyHead.date);
    }
  }
  if (open) {
    CloseHandle(file);
    open = false;
    std::vector<BYTE> bytes;
    const bool table = kind == REQ_KIND_MKINFO;
    // Read back from the disk after closing, so the check covers what was really stored. Files
    // above 1,048,576 bytes are refused.
    const bool sound = ReadWholeFile(kConfigDownloadFile, &bytes, 1 << 20) &&
                       (table ? IsSoundMarketTable(bytes) : IsSoundSysTime(bytes));
    if (sound) {
      // Into the target's folder first, then renamed over it: the old file stays whole
      // until the new one is complete.
      char staging[MAX_PATH];
      std::snprintf(staging, sizeof staging, "%s.new", target);
      // CopyFile keeps the last write time and the rename does not change it, so the server's date
      // reaches the target. If either step fails, the staging copy is removed.
      if (!CopyFile(kConfigDownloadFile, staging, FALSE) || !MoveFileEx(staging, target, MOVEFILE_REPLACE_EXISTING))
        DeleteFile(staging);
    } else {
      DebugLog(table ? "下载的市场表不完整，已保留原文件 (UpdateConfigFiles)"
                     : "下载的交易时间表不完整，已保留原文件 (UpdateConfigFiles)");
    }
  }
  DeleteFile(kConfigDownloadFile);
  return 0;
}

// The two downloads share one link and its buffers, so they run one after the other. When the link
// fails in the first, the second is not tried.
int TNormalClnt::UpdateConfigFiles() {
  if (DownloadConfigFile(REQ_KIND_MKINFO, kMarketTableFile) < 0) return -1;
  if (DownloadConfigFile(REQ_KIND_SYSTIME, kSysTimeFile) < 0) return -1;
  return 0;
}

// ---- Name tables ----

int TNormalClnt::DownloadNameTable(int market) { return DownloadNameTable(TDataIO::Market(market)); }

// Returns the number of entries, 0 when an empty table was refused, or -1. A failure while
// fetching trade codes also gives -1, but by then the new names are already in place and their
// file has been handled.
int TNormalClnt::DownloadNameTable(TMarketData *market) {
  if (!market || !market->names || market->capacity <= 0) return -1;
  REQITEM request;
  std::memset(&request, 0, sizeof request);
  request.kind = REQ_KIND_NAMETABLE;
  request.market = market->marketNo;
  if (SendRequest(request) < 0) return -1;
  // The entries are collected aside: the market keeps the table it holds until the whole
  // reply is in, and keeps it when the reply holds no entry.
  std::vector<STKNAME> incoming;
  const size_t capacity = static_cast<size_t>(market->capacity);
  const int got = ReceiveParts(PKG_NAMETABLE, [&](const BYTE *body, int length) {
    // One byte precedes the entries in each part: with 32-byte entries a length of 3,201 gives
    // 100. Entries beyond the market's capacity are ignored.
    const int records = (length - 1) / static_cast<int>(sizeof(STKNAME));
    for (int i = 0; i < records && incoming.size() < capacity; ++i) {
      incoming.emplace_back();
      std::memcpy(&incoming.back(), body + 1 + i * sizeof(STKNAME), sizeof(STKNAME));
    }
  });
  if (got < 0) return -1;
  if (market->RefuseEmptyNameTable(incoming.size(), "DownloadNameTable")) return 0;
  std::memcpy(market->names, incoming.data(), incoming.size() * sizeof(STKNAME));
  // Count, own indexes, market numbers, codes and names without trailing blanks.
  market->FinishNameTable(static_cast<int>(incoming.size()));
  const int count = market->count;
  for (int i = 0; i < count; ++i) market->names[i].selfIndex = static_cast<WORD>(i);

  char path[MAX_PATH];
  // The market folder and extension come from the server's market table: they become path
  // parts only as plain names (FilePath refuses others), and then nothing is written.
  if (market->FilePath(path, sizeof path, MarketFile::NameTable)) {
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%sdata\\%s", kDataRoot, market->Folder());
    CreateDirs(folder);
    // The table replaces the file whole; a failed write leaves the old table.
    ReplaceFileWith(path, market->names, static_cast<size_t>(count) * sizeof(STKNAME));
  }

  if (market->marketNo == kTradeCodeMarket && market->tradeCodes) {
    request.kind = REQ_KIND_TRADECODES;
    if (SendRequest(request) < 0) return -1;
    // Instruments that the reply does not mention end up without a trade code instead of keeping
    // the one of the entry that held their index before.
    std::memset(market->tradeCodes, 0, static_cast<size_t>(count) * kTradeCodeSize);
    const int r = ReceiveParts(PKG_TRADECODES, [&](const BYTE *body, int length) {
      const int records = (length - 1) / (2 * kTradeCodeSize);
      for (int i = 0; i < records; ++i) {
        // A record is 14 bytes, the trade code in the first 7 and the instrument code in the last
        // 7, so a length of 141 gives 10 records.
        const BYTE *record = body + 1 + i * 2 * kTradeCodeSize;
        char code[kTradeCodeSize + 1] = {};
        std::memcpy(code, record + kTradeCodeSize, kTradeCodeSize);
        // FinishNameTable cut the blanks from the table's codes, so the received code is cut too,
        // or the comparison would miss it.
        platform::GbkTrimRight(code);
        for (int k = 0; k < count; ++k) {
          if (std::strncmp(market->names[k].code, code, sizeof market->names[k].code) == 0) {
            std::memcpy(market->tradeCodes[k], record, kTradeCodeSize);
            break;
          }
        }
      }
    });
    if (r < 0) return -1;
    if (market->FilePath(path, sizeof path, MarketFile::TradeCodes)) {
      ReplaceFileWith(path, market->tradeCodes, static_cast<size_t>(count) * kTradeCodeSize);
    }
  }
  return count;
}

// ---- Password change ----

int TNormalClnt::ChangePasswordDirect(const BYTE *block) {
  if (!CreateSocket()) return 3;
  if (GetPrivateProfileInt("Server", "NOJH", 0, kProgramServerIni) != 0) {
    Close();
    return 5;
  }
  m_bBalancer = 1;
  char address[64];
  GetPrivateProfileString("Server", "Address", "", address, sizeof address, kProgramServerIni);
  const int port = static_cast<int>(GetPrivateProfileInt("Server", "Port", 0, kProgramServerIni));
  const int r = OpenLink(address, port);
  if (r != kPathOpen) {
    Close();
    return r == kPathRefused ? 1 : 2;
  }
  REQITEM request;
  std::memset(&request, 0, sizeof request);
  request.kind = REQ_KIND_PASSWORD;
  // The new password starts at byte 28, so block must hold at least 28 bytes plus the size of
  // request.code.
  std::memcpy(request.code, block + 28, sizeof request.code);
  request.code[sizeof request.code - 1] = 0;
  const bool exchanged = SendRequest(request) >= 0 && ReceiveHeader() && ReceiveBody() >= 0;
  WipeSecret(request.code, sizeof request.code);
  if (!exchanged) {
    if (m_bTimedOut) SetMessage(kTextServerTimedOut);
    Close();
    return 3;
  }
  if (m_Frames.Head().type == PKG_SERVERMSG) {
    ReadServerMessage(m_pBody, m_nBodyLen, m_szMessage, sizeof m_szMessage);
    Close();
    return 4;
  }
  Close();
  return 0;
}

// ---- Asynchronous mode ----

int TNormalClnt::StartAsync() {
  if (!AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE)) {
    OnClose();
    return 0;
  }
  m_bAsync = 1;
  return 1;
}

void TNormalClnt::AnalysisFailed(int result) {
  switch (result) {
    case CFrameAssembler::kBadFirstHeader:
      DebugLog("收到错误的包头 (AnalyzeInfoHead)");
      break;
    case CFrameAssembler::kBadNextHeader:
      DebugLog("收到错误的包头 (AnalyzeInfoBody)");
      break;
    case CFrameAssembler::kDecodeFailed:
      DebugLog("解压失败1 (AnalyzeInfoBody)");
      break;
    default:
      DebugLog("未知的应答类型 (DispatchInfo)");
      break;
  }
}

// Reads until the socket has nothing more, which is the one exit that keeps the link open. A full
// assembler, an error, a close by the peer or a bad frame leaves the loop and reaches OnClose.
void TNormalClnt::OnReceive(int /*error*/) {
  PartSink sink(this);
  for (;;) {
    // Tested on every round because a handler called from Added may have closed the link.
    if (m_hSocket == INVALID_SOCKET) return;  // closed by a part's handler
    const int room = m_Frames.FreeLength();
    if (room <= 0) break;
    const int n = Receive(m_Frames.FreeSpace(), room, 0);
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) {
        StartAsync();
        return;
      }
      break;
    }
    if (n == 0) break;
    const CFrameAssembler::Result r = m_Frames.Added(n, sink);
    if (r != CFrameAssembler::kOk) {
      AnalysisFailed(r);
      break;
    }
  }
  OnClose();
}

// Sends what an earlier flush had to leave in the queue. If the socket fills up again, the rest
// waits for the next notification.
void TNormalClnt::OnSend(int /*error*/) {
  if (m_hSocket == INVALID_SOCKET) return;
  if (m_nSendLen > 0 && FlushSendBuffer() < 0) {
    OnClose();
    return;
  }
  if (m_bAsync) StartAsync();
}

void TNormalClnt::OnClose(int /*error*/) {
  // Repeated calls end here, so the frame window gets one notice per closed link. Connect calls
  // Close directly when it fails and posts none.
  if (m_hSocket == INVALID_SOCKET) return;
  Close();
  m_Frames.Reset();
  // Queued requests that were not sent are dropped; they do not carry over to a new connection.
  m_nSendLen = 0;
  m_nBodyLen = 0;
  WipeSecret(m_SendBuf, sizeof m_SendBuf);
  ClientRights().SetConnected(kConnectionRequestLink, false);
  // Posted rather than sent, so closing does not wait for the window to react.
  if (HWND frame = ClientRights().FrameWindow()) PostMessage(frame, WM_FRAME_CONNECTIONEVENT, 0, 0);
}

TNormalClnt *RequestLink() { return g_requestLink; }
void SetRequestLink(TNormalClnt *link) { g_requestLink = link; }
