/*
 * Keeps the streaming connection to the quote server and turns its push records into changes of
 * the in-memory market store. Socket notices drive it: received bytes go into the frame assembler,
 * which calls back for each header, for body decompression and for each decoded part, and the
 * parts are split into fixed-size records handled by kind. Outgoing frames are queued in one
 * buffer and drained as the socket accepts them. Clock, change ring, news item and learnt
 * decompression method are shared by successive links. A connection must be opened and logged in
 * before heartbeats or subscriptions can go out.
 */
#include "datacore/TRealDataClnt.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "datacore/CClientRights.h"
#include "datacore/ProxyConnect.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "elib/EUtil.h"
#include "elib/LCompressLite.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/Profile.h"

namespace {

// ---- Program-wide state (outlives every link) ----
int g_decodeMethod = 0;        // 0 unknown, 1 LZW, 2 zlib
DWORD g_lastClockTick = 0;     // tick count of the last clock record that moved the clock
// Entries live in static storage because the frame window receives pointers into this ring; a slot
// is reused after 2048 further quotes.
_nrapp_pkg_ g_changeRing[kChangeRingSize];
int g_changeIndex = 0;
NEWSITEM g_newsFlash;
// Not owned here; the link's destructor clears it when it still points to that link.
TRealDataClnt *g_realTimeLink = nullptr;
TRealDataClnt::RtMessageRequester g_rtMessages = nullptr;
TRealDataClnt::AdviceMerger g_adviceMerger = nullptr;

enum : int { kMethodUnknown = 0, kMethodLzw = 1, kMethodZlib = 2 };

// A volume compared "as an integer": truncated toward zero, NaN as 0, bounded so that the
// conversion is always defined.
int64_t AsInt(float v) {
  // NaN fails both range comparisons below, so it has to be caught before the cast.
  if (std::isnan(v)) return 0;
  // 9.0e18 lies a little under the int64 limit of about 9.22e18, so whatever passes both bounds
  // fits the cast.
  if (v >= 9.0e18f) return INT64_MAX;
  if (v <= -9.0e18f) return INT64_MIN;
  return static_cast<int64_t>(v);
}

bool CodeEquals(const char *field, size_t width, const char *code) {
  // Both lengths are bounded because a code that fills its field has no terminator.
  return platform::GbkEqualNoCase(std::string_view(field, strnlen(field, width)),
                                  std::string_view(code, strnlen(code, 8)));
}

HWND FrameWindow() { return ClientRights().FrameWindow(); }

// A clock record's minute of the day (UTC) on its date: of the system's UTC date and the
// days before and after it, the one that puts the minute nearest the system's UTC time.
// The server's clock and the machine's may differ by minutes, and records may not come for
// a while; the date then neither steps twice around midnight nor stays behind.
PACKTIME ServerClockOnSystemDate(int minute) {
  // The record's minute is UTC, so it is set against the system's UTC date and not the local one.
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  PACKTIME t = PackTime(utc.wYear, utc.wMonth, utc.wDay, static_cast<uint32_t>(minute / 60),
                        static_cast<uint32_t>(minute % 60));
  // Example: at 23:58 UTC (1438) a record with minute 2 gives -1436, below -720, so the date moves
  // to the next day. At 00:01 a record with minute 1439 gives 1438, above 720, so it moves to the
  // previous day.
  const int ahead = minute - (utc.wHour * 60 + utc.wMinute);
  if (ahead > kClockDateReachMinutes) {
    PackedDatePrevDay(t);
  } else if (ahead < -kClockDateReachMinutes) {
    PackedDateNextDay(t);
  }
  return t;
}

// The program clock has moved: the markets' clocks follow, and the request link's login
// moment stays not after it.
void MoveMarketClocks() {
  // The loop is bounded by the table size as well as by the market count, and a market without
  // data is skipped.
  for (int i = 0; i < TDataIO::marketCount && i < kMaxMarkets; ++i) {
    if (TMarketData *m = TDataIO::Market(i)) m->SetClock(ProgramClock);
  }
  if (TNormalClnt *link = RequestLink()) link->KeepLoginNotAfter(ProgramClock);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction

TRealDataClnt::TRealDataClnt()
    : m_Frames(nullptr, true),
      m_nSendLen(0),
      m_pDecoder(new (std::nothrow) LCompressLite),
      m_dwSlowCheck(0),
      m_dwLastActivity(GetTickCount()),
      m_bSlowNetwork(0),
      m_pSubscription(nullptr) {
  // The assembler calls back into DecodeBody of this object whenever a frame body has to be
  // decompressed.
  m_Frames.SetBodyDecoder(this);
  std::memset(m_SendBuf, 0, sizeof m_SendBuf);
  m_szMessage[0] = 0;
}

TRealDataClnt::~TRealDataClnt() {
  // Runs while the members still exist, since closing resets the frame assembler and the send
  // length; on a link already closed it does nothing.
  OnClose(0);
  if (g_realTimeLink == this) g_realTimeLink = nullptr;
  delete m_pSubscription;
  m_pSubscription = nullptr;
  // May be null, as the constructor allocates it with nothrow; DecodeBody then counts LZW as
  // failed and tries zlib.
  delete m_pDecoder;
  m_pDecoder = nullptr;
}

TRealDataClnt *RealTimeLink() { return g_realTimeLink; }
void SetRealTimeLink(TRealDataClnt *link) { g_realTimeLink = link; }

// ---------------------------------------------------------------------------------------
// Program-wide state

int TRealDataClnt::DecodeMethod() { return g_decodeMethod; }
void TRealDataClnt::SetDecodeMethod(int method) { g_decodeMethod = method; }
DWORD TRealDataClnt::LastClockTick() { return g_lastClockTick; }
void TRealDataClnt::ResetClockState() { g_lastClockTick = 0; }
_nrapp_pkg_ *TRealDataClnt::ChangeRing() { return g_changeRing; }
int TRealDataClnt::ChangeRingIndex() { return g_changeIndex; }
NEWSITEM *TRealDataClnt::NewsFlashItem() { return &g_newsFlash; }
void TRealDataClnt::SetRtMessageRequester(RtMessageRequester requester) { g_rtMessages = requester; }
void TRealDataClnt::SetAdviceMerger(AdviceMerger merger) { g_adviceMerger = merger; }
TRealDataClnt::RtMessageRequester TRealDataClnt::GetRtMessageRequester() { return g_rtMessages; }
TRealDataClnt::AdviceMerger TRealDataClnt::GetAdviceMerger() { return g_adviceMerger; }

void TRealDataClnt::RetakeDateFromSystemClock() {
  TUtilData::UpdateDate();
  MoveMarketClocks();
}

// ---------------------------------------------------------------------------------------
// Connecting

int TRealDataClnt::CreateSocket() {
  if (!Create(SOCK_STREAM, 0, AF_INET)) {
    platform::CopyGbkField(m_szMessage, sizeof m_szMessage, "网络初始化失败。");
    Close();
    return 0;
  }
  // The timeouts are applied before the path is opened, so the socket already has them when
  // OpenLink uses it.
  ApplyLinkTimeouts(*this, LinkTimeoutMs());
  return 1;
}

int TRealDataClnt::OpenLink(const char *host, int port) {
  m_bSlowNetwork = 0;
  // Drops any partial frame of an earlier connection; its bytes would otherwise be read as the
  // start of the new stream.
  m_Frames.Reset();
  return OpenLinkPath(*this, host, port, m_szMessage);
}

int TRealDataClnt::ConnectAndLogin() {
  // An open connection is closed through OnClose first, so the frame window hears of that loss
  // before the new attempt starts.
  if (m_hSocket != INVALID_SOCKET) OnClose(0);
  m_szMessage[0] = 0;
  if (!CreateSocket()) return 0;
  // Sixteen bytes hold the longest dotted IPv4 address, 15 characters, and its terminator.
  char address[16] = {};
  GetPrivateProfileString("Server", "dsAddr", "", address, sizeof address, kProgramServerIni);
  const int port = static_cast<int>(GetPrivateProfileInt("Server", "Port2", kDefaultRealTimePort, kProgramServerIni));
  if (OpenLink(address, port) != kPathOpen) {
    // Close is used here and not OnClose: this connection has not been reported as up, so no
    // closed event is posted for it.
    if (m_hSocket != INVALID_SOCKET) Close();
    return 0;
  }
  // The login is built in its own buffer and sent directly, bypassing the send queue.
  BYTE login[kFrameHeadSize + 4];
  const PKGHEAD head = MakeRequestHead(PKG_RT_LOGIN, 4);
  std::memcpy(login, &head, kFrameHeadSize);
  const DWORD four = 4;
  std::memcpy(login + kFrameHeadSize, &four, 4);
  int sent = 0;
  // A send may take part of the bytes, so the loop continues from the first unsent one. An error
  // or a zero result ends it, and the length check below then fails the login.
  while (sent < static_cast<int>(sizeof login)) {
    const int n = Send(login + sent, static_cast<int>(sizeof login) - sent, 0);
    if (n <= 0) break;
    sent += n;
  }
  if (sent != static_cast<int>(sizeof login) || !AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE)) {
    Close();
    m_Frames.Reset();
    return 0;
  }
  DebugLog("已连接 (ConnectAndLogin)");
  m_dwLastActivity = GetTickCount();
  // Reported only after the whole login has been sent and socket notices are on, so each failure
  // above leaves the connected state unset.
  ClientRights().SetConnected(kConnectionRealTimeLink, true);
  // Midnight may have passed while the link was down, with no clock record: the clock comes
  // from the system clock again until the server's next record.
  RetakeDateFromSystemClock();
  return 1;
}

// ---------------------------------------------------------------------------------------
// Sending

int TRealDataClnt::AppendFrame(const PKGHEAD &head, const void *body, int length) {
  // A frame is queued whole or refused. With a 10-byte header a subscription takes 784 bytes, so
  // two fit into 2048 and a third needs 2352 and is refused.
  if (m_nSendLen + kFrameHeadSize + length > kSendBufferSize) return 0;
  std::memcpy(m_SendBuf + m_nSendLen, &head, kFrameHeadSize);
  if (length > 0) std::memcpy(m_SendBuf + m_nSendLen + kFrameHeadSize, body, static_cast<size_t>(length));
  m_nSendLen += kFrameHeadSize + length;
  return 1;
}

// Sends what the socket takes: the bytes sent, or -1 on an error other than would-block.
int TRealDataClnt::FlushSendBuffer() {
  int total = 0;
  while (m_nSendLen > 0) {
    const int n = Send(m_SendBuf, m_nSendLen, 0);
    if (n < 0) {
      // A full socket is no failure: the rest stays queued and OnSend continues with it on the
      // next write notice.
      if (WSAGetLastError() == WSAEWOULDBLOCK) break;
      return -1;
    }
    if (n == 0) break;
    // The unsent tail moves to the front, so the queue starts at offset 0 and AppendFrame can
    // write at m_nSendLen. With 784 bytes queued and 500 taken, 284 remain. The two ranges may
    // overlap, hence memmove.
    std::memmove(m_SendBuf, m_SendBuf + n, static_cast<size_t>(m_nSendLen - n));
    m_nSendLen -= n;
    total += n;
  }
  m_dwLastActivity = GetTickCount();
  return total;
}

// Asks for read, write and close notices again. On failure the link is already closed when this
// returns 0, so callers just pass the failure on.
int TRealDataClnt::RegisterNotices() {
  if (m_hSocket == INVALID_SOCKET) return 0;
  if (!AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE)) {
    OnClose(0);
    return 0;
  }
  return 1;
}

int TRealDataClnt::SendHeartbeat() {
  if (m_hSocket == INVALID_SOCKET) return 0;
  const PKGHEAD head = MakeRequestHead(PKG_HEARTBEAT, 0);
  // A queue without room for even a bare header is treated like a socket error, and the link is
  // closed.
  if (!AppendFrame(head, nullptr, 0) || FlushSendBuffer() < 0) {
    OnClose(0);
    return 0;
  }
  return RegisterNotices();
}

int TRealDataClnt::Subscribe(EArray<STKMS> *list, int newCount, int flag) {
  if (list == nullptr) return -1;
  const int n = list->GetSize();
  if (n > kMaxSubscription) {
    // The caller may pass the list the link already holds; deleting that one would leave
    // m_pSubscription dangling.
    if (list != m_pSubscription) delete list;
    return -1;
  }
  // Checked before the held list is replaced, so the AppendFrame call further down has its room.
  if (m_nSendLen + kFrameHeadSize + static_cast<int>(sizeof(RTSUBSCRIBE)) > kSendBufferSize) {
    if (list != m_pSubscription) delete list;
    OnClose(0);
    return -1;
  }
  RTSUBSCRIBE body;
  std::memset(&body, 0, sizeof body);
  // The body has a fixed size whatever the list length; the items after the first n stay zero from
  // the memset.
  if (n > 0) std::memcpy(body.items, list->GetItems(), static_cast<size_t>(n) * sizeof(STKMS));
  body.count = static_cast<WORD>(n);
  if (newCount < 0) newCount = 0;
  // Limited to 0..n: with 5 elements, -1 is sent as 0 and 9 as 5.
  if (newCount > n) newCount = n;
  body.newCount = static_cast<WORD>(newCount);
  body.flag = flag ? 1 : 0;
  // The old list goes only when it is a different object, so sending the same list again is
  // allowed.
  if (m_pSubscription != list) delete m_pSubscription;
  m_pSubscription = list;
  AppendFrame(MakeRequestHead(PKG_RT_SUBSCRIBE, sizeof body), &body, sizeof body);
  if (m_hSocket == INVALID_SOCKET || FlushSendBuffer() < 0) {
    OnClose(0);
    return -1;
  }
  return RegisterNotices() ? 0 : -1;
}

// ---------------------------------------------------------------------------------------
// Socket notices

void TRealDataClnt::OnReceive(int /*error*/) {
  // Reads until the socket would block, which is the normal way out. Leaving by break means the
  // connection is finished and leads to OnClose: the peer closed, a read failed, the assembler had
  // no room left, or the analysis gave a result other than kOk.
  for (;;) {
    if (m_hSocket == INVALID_SOCKET) return;  // closed by a record's handler
    const int room = m_Frames.FreeLength();
    if (room <= 0) break;
    const int n = Receive(m_Frames.FreeSpace(), room, 0);
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) {
        // The socket is drained for now; notices are requested again and the link stays open.
        RegisterNotices();
        return;
      }
      break;
    }
    if (n == 0) break;
    m_dwLastActivity = GetTickCount();
    const CFrameAssembler::Result r = m_Frames.Added(n, *this);
    // A handler run inside Added may have closed the link; the result then belongs to a finished
    // connection and is not logged.
    if (m_hSocket == INVALID_SOCKET) return;
    LogAnalysis(r);
    if (r != CFrameAssembler::kOk) break;  // bad header, decoding failed or a forced logout
  }
  OnClose(0);
}

void TRealDataClnt::LogAnalysis(int result) {
  // Only header errors are logged here; DecodeBody logs its own failures.
  if (result == CFrameAssembler::kBadFirstHeader) DebugLog("收到错误的包头 (MakeFrame)");
  if (result == CFrameAssembler::kBadNextHeader) DebugLog("收到错误的包头 (MakeData)");
}

CFrameAssembler::Result TRealDataClnt::Feed(const BYTE *data, int n) {
  const CFrameAssembler::Result r = m_Frames.Feed(data, n, *this);
  LogAnalysis(r);
  return r;
}

void TRealDataClnt::OnSend(int /*error*/) {
  if (m_hSocket == INVALID_SOCKET) return;
  // Sends what an earlier would-block left in the queue; an empty queue passes through without an
  // error.
  if (FlushSendBuffer() < 0) {
    OnClose(0);
    return;
  }
  RegisterNotices();
}

void TRealDataClnt::OnOOB(int /*error*/) {}
void TRealDataClnt::OnAccept(int /*error*/) {}
void TRealDataClnt::OnConnect(int /*error*/) {}

void TRealDataClnt::OnClose(int /*error*/) {
  // Makes repeated calls harmless: an error path and the destructor may both come here, and the
  // closed event is posted for the first one alone.
  if (m_hSocket == INVALID_SOCKET) return;
  DebugLog("网络断开 (OnClose)");
  Close();
  m_Frames.Reset();
  // Queued bytes are dropped with the connection; the rest of a half-sent frame would corrupt the
  // next stream.
  m_nSendLen = 0;
  ClientRights().SetConnected(kConnectionRealTimeLink, false);
  if (HWND frame = FrameWindow()) PostMessage(frame, WM_FRAME_CONNECTIONEVENT, 0, kConnectionRealTimeClosed);
}

// ---------------------------------------------------------------------------------------
// Frame analysis

int TRealDataClnt::OnFrameHead(const PKGHEAD &head, bool first) {
  // Runs for each header the assembler reports, so one ordinary frame after a notice ends the slow
  // state.
  if (head.mark == kFrameMarkSlowNet) {
    SlowNetworkNotice(first);
  } else {
    m_bSlowNetwork = 0;
  }
  return 0;
}

void TRealDataClnt::SlowNetworkNotice(bool first) {
  DebugLog(first ? "收到网速慢通知 (MakeFrame)" : "收到网速慢通知 (MakeData)");
  m_bSlowNetwork = 1;
  const DWORD now = GetTickCount();
  // At most one check in 45 minutes (2,700,000 ms); zero means that none was made yet, so the
  // first notice passes.
  if (m_dwSlowCheck != 0 && !TickTimedOut(m_dwSlowCheck, now, kSlowNetworkCheckMs)) return;
  // Zero is reserved for "no check yet", so a tick count of exactly 0 is stored as 1. The time is
  // noted before the setting is read, so a suppressed request also uses up the interval.
  m_dwSlowCheck = now != 0 ? now : 1;
  SYSTEMTIME local;
  GetLocalTime(&local);
  // Year, month and day become one comparable number: 2030, 4 and 7 give 20300407. The setting
  // uses the same form and suppresses the request up to and including its day.
  const int today = local.wYear * 10000 + local.wMonth * 100 + local.wDay;
  const int blocked = ReadUserInt("PARAMETER", "Networkblocked", 0);
  if (today <= blocked) return;
  DebugLog(first ? "申请网速慢通知 (MakeFrame)" : "申请网速慢通知 (MakeData)");
  if (g_rtMessages) g_rtMessages(3);
}

// Tries the method that worked last, then the other one, and remembers whichever succeeds, so a
// wrong first guess costs one failed attempt. Returns the decoded length, or -1 when both fail,
// which leaves the remembered method as it was.
int TRealDataClnt::DecodeBody(const BYTE *body, int length, BYTE *out, int outSize) {
  auto lzw = [&]() -> int {
    if (m_pDecoder == nullptr) return -1;
    int produced = 0;
    if (m_pDecoder->Decode(body, length, out, outSize, &produced) != LCompressLite::kOk) return -1;
    return produced;
  };
  auto zlib = [&]() -> int {
    // uncompress reads this as the room available and overwrites it with the length produced.
    uLongf produced = static_cast<uLongf>(outSize);
    if (uncompress(out, &produced, body, static_cast<uLong>(length)) != Z_OK) return -1;
    return static_cast<int>(produced);
  };
  const int method = g_decodeMethod;
  int n = -1;
  if (method == kMethodZlib) {
    n = zlib();
    if (n < 0 && (n = lzw()) >= 0) g_decodeMethod = kMethodLzw;
  } else {
    // Also the path for an unknown method, so LZW is tried first on a fresh start.
    n = lzw();
    if (n >= 0) {
      g_decodeMethod = kMethodLzw;
    } else if ((n = zlib()) >= 0) {
      g_decodeMethod = kMethodZlib;
    }
  }
  if (n < 0) {
    DebugLog(method == kMethodUnknown ? "解压失败1 (MakeData)"
                                      : method == kMethodLzw ? "解压失败2 (MakeData)" : "解压失败3 (MakeData)");
  }
  return n;
}

int TRealDataClnt::OnFramePart(const PKGHEAD &head, const BYTE *body, int length) {
  // The result goes back to the assembler; the -1 of a forced logout ends the analysis, and
  // OnReceive then closes the link.
  return DispatchReal(head.type, body, length);
}

// ---------------------------------------------------------------------------------------
// Push records

int TRealDataClnt::DispatchReal(BYTE type, const BYTE *body, int length) {
  if (type == PKG_RT_LOGOUT) {
    // The notice is 148 bytes; a shorter body is padded with zeros, never read beyond.
    auto *block = static_cast<BYTE *>(EMemAlloc(kLogoutNoticeSize));
    HWND frame = FrameWindow();
    if (block != nullptr) {
      std::memset(block, 0, kLogoutNoticeSize);
      const int take = length < kLogoutNoticeSize ? (length > 0 ? length : 0) : kLogoutNoticeSize;
      if (take > 0) std::memcpy(block, body, static_cast<size_t>(take));
      // Ends the text inside the block even when the server filled all 148 bytes.
      block[kLogoutNoticeSize - 1] = 0;
      // A successful post hands the block to the frame window, which frees it; without a window or
      // after a failed post it is freed here.
      if (frame == nullptr || !PostMessage(frame, WM_FRAME_CONNECTIONEVENT, kConnectionForcedLogout,
                                           reinterpret_cast<LPARAM>(block))) {
        EMemFree(block);
      }
    } else if (frame != nullptr) {
      // Without memory for the notice the logout is still announced, with a null lParam.
      PostMessage(frame, WM_FRAME_CONNECTIONEVENT, kConnectionForcedLogout, 0);
    }
    return -1;
  }
  // Other frame types and empty bodies are ignored with 0, which keeps the link open.
  if (type != PKG_RT_RECORDS || body == nullptr || length <= 0) return 0;

  const int marketCount = TDataIO::marketCount;
  // Only whole records are read: a 300-byte body gives two, and the last 44 bytes are skipped.
  for (int off = 0; off + kPushRecordSize <= length; off += kPushRecordSize) {
    const BYTE *record = body + off;
    WORD market, second;
    std::memcpy(&market, record, 2);
    std::memcpy(&second, record + 2, 2);
    if (market >= marketCount) {
      // These records have a one-byte tag, so only the first byte is compared. With 3 markets, a
      // news flash of kind 1 starts with bytes 4 and 1; read as a word that is 260, which is past
      // the market count and leads here.
      if (record[0] == marketCount + 1) {
        ApplyNewsFlash(record);
      } else if (record[0] == marketCount + 2) {
        if (g_rtMessages) g_rtMessages(-1);
      }
      continue;
    }
    // The second word selects the kind: from 10000 up it is advice. Below that, market 0 with an
    // empty code (byte 116 is the first code byte) is a clock record whose second word is the
    // minute; the rest are quotes.
    if (second >= kAdviceIndexBase) {
      ApplyAdvice(record);
    } else if (market == 0 && record[116] == 0) {
      ApplyClock(second);
    } else {
      ApplyQuote(record);
    }
  }
  return length;
}

void TRealDataClnt::ApplyQuote(const BYTE *record) {
  RTQUOTE r;
  std::memcpy(&r, record, sizeof r);
  char code[9];
  std::memcpy(code, r.code, 8);
  // An 8-character code fills its field without a terminator, so the copy has a ninth byte for
  // one.
  code[8] = 0;
  if (code[0] == 0) return;
  TMarketData *m = TDataIO::Market(r.market);
  if (m == nullptr || m->names == nullptr) return;
  // The server names the instrument's index as well; it is taken when its code agrees,
  // otherwise the code is looked up.
  int index = -1;
  // The index is checked against the count before it is used to read the name table.
  if (r.index < m->count && CodeEquals(m->names[r.index].code, sizeof m->names[r.index].code, code)) {
    index = r.index;
  } else {
    index = m->IndexOfCode(code);
  }
  if (index < 0) return;

  STKREAL &q = m->quotes[index];
  STKHIST &h = m->histories[index];
  const BYTE category = m->GetCategory(index);
  // A category outside the table falls back to the entry of category 0.
  const BYTE categoryFlag = m->info.categories[category < kMaxCategories ? category : 0].flag;
  const int kind = m->Kind();

  STKREAL n;
  // Starts from the old quote because the record does not carry bytes 32 to 39; they keep their
  // values while the rest is overlaid.
  std::memcpy(&n, &q, sizeof n);
  std::memcpy(&n, r.head, sizeof r.head);
  std::memcpy(reinterpret_cast<BYTE *>(&n) + offsetof(STKREAL, bid), r.levels, sizeof r.levels);
  n.settlement = r.settlement;

  // 1. The time of the last change.
  if (std::memcmp(&q, r.head, sizeof r.head) != 0 ||
      std::memcmp(reinterpret_cast<const BYTE *>(&q) + offsetof(STKREAL, bid), r.levels, sizeof r.levels) != 0) {
    int hour = static_cast<int>(PackTimeHour(m->clock));
    int minute = static_cast<int>(PackTimeMinute(m->clock));
    int second = 0;
    // The market clock has whole minutes only, so the seconds come from the ticks since the last
    // clock record. Example: a clock at 10:59 and 75 seconds elapsed give 11:00:15. Before any
    // clock record the seconds stay 0.
    if (g_lastClockTick != 0) {
      const DWORD elapsed = (GetTickCount() - g_lastClockTick) / 1000;
      second = static_cast<int>(elapsed % 60);
      if (elapsed >= 60 && ++minute == 60) {
        minute = 0;
        if (++hour == 24) hour = 0;
      }
    }
    q.SetTime(hour, minute, second);
  }

  // 2. The change mask against the old values.
  DWORD mask = 0;
  // The comparisons need the old values still in q, so they must come before step 4.
  if (n.reference != q.reference) mask |= CHANGE_REFERENCE;
  // Volumes are compared without their fractions: 100.2 and 100.7 count as equal.
  if (AsInt(n.lastVolume) != AsInt(q.lastVolume)) mask |= CHANGE_LASTVOLUME;
  if (n.last != q.last) mask |= CHANGE_LAST;
  if (AsInt(n.volume) != AsInt(q.volume)) mask |= CHANGE_TOTALVOLUME;
  if (categoryFlag == 0) {
    if (n.bid[0].price != q.bid[0].price) mask |= CHANGE_BID;
    if (n.ask[0].price != q.ask[0].price) mask |= CHANGE_ASK;
    // An old volume of 0 sets no bit: 0 to 500 is not marked, 500 to 0 is.
    if (AsInt(q.bid[0].volume) != 0 && AsInt(n.bid[0].volume) != AsInt(q.bid[0].volume)) mask |= CHANGE_BIDVOLUME;
    if (AsInt(q.ask[0].volume) != 0 && AsInt(n.ask[0].volume) != AsInt(q.ask[0].volume)) mask |= CHANGE_ASKVOLUME;
    // Levels 1 to 4 share one bit per side for prices and one for volumes, so the mask does not
    // tell which level moved.
    for (int i = 1; i < 5; ++i) {
      if (n.bid[i].price != q.bid[i].price) mask |= CHANGE_BIDDEPTH;
      if (n.ask[i].price != q.ask[i].price) mask |= CHANGE_ASKDEPTH;
      if (AsInt(q.bid[i].volume) != 0 && AsInt(n.bid[i].volume) != AsInt(q.bid[i].volume)) {
        mask |= CHANGE_BIDDEPTHVOLUME;
      }
      if (AsInt(q.ask[i].volume) != 0 && AsInt(n.ask[i].volume) != AsInt(q.ask[i].volume)) {
        mask |= CHANGE_ASKDEPTHVOLUME;
      }
    }
  }

  // 3. A new deal shifts the short history and is classed by the previous best prices.
  const bool priceDeals = kind == 3 || kind == 4 || kind == 7 || (kind == 6 && categoryFlag != 0);
  // Normally a deal is seen by a growing total volume; for the kinds above a changed last price is
  // enough.
  if (n.volume > q.volume || (n.last != q.last && priceDeals)) {
    const DWORD oldBid = q.bid[0].price;
    const DWORD oldAsk = q.ask[0].price;
    // The history takes the previous price with the best bid and ask that stood beside it, so this
    // too must precede step 4.
    h.Push(q.last, oldBid, oldAsk);
    mask |= CHANGE_NEWDEAL;
    // The old best prices are used if either is set, as the deal was struck against them; the new
    // ones stand in when both are 0.
    const DWORD bid = (oldBid != 0 || oldAsk != 0) ? oldBid : n.bid[0].price;
    const DWORD ask = (oldBid != 0 || oldAsk != 0) ? oldAsk : n.ask[0].price;
    // With bid 1000 and ask 1002, a deal at 1002 is a buyer's, one at 1000 a seller's, and one at
    // 1001 gets neither bit.
    if (ask != 0 && n.last >= ask) {
      mask |= CHANGE_BUYERDEAL;
    } else if (bid != 0 && bid >= n.last) {
      mask |= CHANGE_SELLERDEAL;
    }
  }

  // 4. The new values.
  std::memcpy(&q, r.head, sizeof r.head);
  std::memcpy(reinterpret_cast<BYTE *>(&q) + offsetof(STKREAL, bid), r.levels, sizeof r.levels);
  q.settlement = r.settlement;

  // 5. Announce it through the change ring.
  _nrapp_pkg_ &entry = g_changeRing[g_changeIndex];
  std::memset(static_cast<void *>(&entry), 0, sizeof entry);
  entry.stk = STKPTR(static_cast<BYTE>(r.market), 0, static_cast<WORD>(index));
  entry.mask = mask;
  // Advanced before the window is called, so a quote applied during that call would take another
  // slot.
  g_changeIndex = (g_changeIndex + 1) % kChangeRingSize;
  // Sent and not posted: the window handles the entry before the next record is applied, and the
  // store already holds the new values. An entry goes out even when its mask is 0.
  if (HWND frame = FrameWindow()) SendMessage(frame, WM_FRAME_VIEWNOTIFY, kViewNotifyQuote, reinterpret_cast<LPARAM>(&entry));
}

// ApplyAdvice passes a pointer into the push record without copying, so the advice data must lie
// wholly inside its 128 bytes.
static_assert(kAdviceRecordOffset + kAdviceRecordBytes <= kPushRecordSize);

void TRealDataClnt::ApplyAdvice(const BYTE *record) {
  WORD raw;
  std::memcpy(&raw, record + 2, 2);
  // The market is in the low byte and the index in the high word: market 1 with raw value 10005
  // gives index 5 and 0x00050001.
  const DWORD packed = static_cast<DWORD>(record[0]) | (static_cast<DWORD>(raw - kAdviceIndexBase) << 16);
  STKNAME *entry = TDataIO::GetNameEntry(packed);
  TMarketData *m = TDataIO::Market(record[0]);
  if (entry == nullptr || m == nullptr) return;
  char code[8];
  char path[MAX_PATH];
  if (g_adviceMerger && m->CodeOf(static_cast<int>(raw - kAdviceIndexBase), code) &&
      AdviceFilePath(path, sizeof path, *m, code)) {
    // The folder is created first so that the merger can write a file there.
    CreateFolderOf(path);
    g_adviceMerger(path, record + kAdviceRecordOffset, 1);
  }
  const STKPTR stk(record[0], 0, static_cast<WORD>(raw - kAdviceIndexBase));
  // The instrument travels by value in lParam, so this message can be posted with no memory to
  // own. It goes out whether or not a file was written.
  if (HWND frame = FrameWindow()) PostMessage(frame, WM_FRAME_SERVERREPLY, kServerReplyAdvice, stk.Packed());
}

void TRealDataClnt::ApplyNewsFlash(const BYTE *record) {
  if (NewsIndex.listRequested) return;  // the news list is being filled
  RTNEWSFLASH f;
  std::memcpy(&f, record, sizeof f);
  // The title field holds up to 118 bytes and need not be terminated; the item keeps at
  // most 79 of them, cut on a character boundary.
  NEWSITEM &item = g_newsFlash;
  std::memset(&item, 0, sizeof item);
  // The shift leaves bit 0 clear: kind 3 is stored as 6.
  item.kindRead = static_cast<DWORD>(f.kind) << 1;
  item.time = f.time;
  item.id = f.id;
  platform::CopyGbkField(item.title, sizeof item.title, std::string_view(f.title, strnlen(f.title, sizeof f.title)));
  NewsIndex.Reserve(1);
  NewsIndex.Add(item, true);
  // The right governs the ticker message alone; the item has already entered the news index.
  if (HasServiceRight(f.kind)) {
    // The window gets a pointer to the shared item, which the next flash overwrites, so the
    // message is sent and handled before this returns.
    if (HWND frame = FrameWindow()) SendMessage(frame, WM_FRAME_TICKERMESSAGE, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void TRealDataClnt::ApplyClock(int minute) {
  // The dispatcher passes values up to 9999, so 1440 and above are dropped here.
  if (minute < 0 || minute >= kMinutesPerDay) return;  // not a minute of the day
  const PACKTIME clock = ServerClockOnSystemDate(minute);
  // A repeated minute leaves the tick alone, so the seconds in quote times count from the first
  // record of that minute. While no tick is stored, even an equal clock is accepted.
  if (g_lastClockTick != 0 && clock == ProgramClock) return;
  const DWORD now = GetTickCount();
  g_lastClockTick = now != 0 ? now : 1;
  // Must be set before MoveMarketClocks, which copies it to the markets.
  ProgramClock = clock;
  MoveMarketClocks();
  if (HWND frame = FrameWindow()) PostMessage(frame, WM_FRAME_VIEWNOTIFY, kViewNotifyClock, minute);
}
