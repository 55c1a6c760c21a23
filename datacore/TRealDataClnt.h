// TRealDataClnt: the real-time link to the quote server.
//
// It connects to the real-time server learnt at login (".\server.ini" [Server] dsAddr and
// Port2), straight or through the proxy or relay of ProxyConnect.h, sends a short login and
// the push subscription that the main frame builds (at most 256 instruments), and receives
// the push: quote records that update the market store in place and are announced to the
// main frame one by one with their change mask, the server clock that drives every
// market's clock, advice records, news flashes, the hint that instant messages are
// waiting, and the forced logout. Frames with the '#' mark are slow-network notices.
//
// Everything here runs on the GUI thread. The decompression method learnt, the clock state,
// the change ring and the news-flash buffer are program-wide and outlive the link.
#pragma once

#include <cstdint>

#include "datacore/QuoteFrames.h"
#include "datacore/QuoteProto.h"
#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "elib/ESock.h"
#include "platform/WinTypes.h"

class LCompressLite;
struct NEWSITEM;

// Messages of the real-time link to the main frame.
constexpr UINT WM_FRAME_VIEWNOTIFY = 2026;      // wParam 0x10005: lParam a change entry (sent);
                                                // wParam 2: lParam the clock's minute of day (posted)
constexpr UINT WM_FRAME_TICKERMESSAGE = 2547;   // wParam 0, lParam a NEWSITEM (sent)
constexpr WPARAM kViewNotifyQuote = 0x10005;
constexpr WPARAM kViewNotifyClock = 2;
// Server replies to the main frame (reply type in the high word of wParam).
constexpr UINT WM_FRAME_SERVERREPLY = 2624;
// Advice arrived (posted as the server reply of type 33): wParam 0x210000, lParam the STKPTR.
constexpr WPARAM kServerReplyAdvice = 0x210000;
// wParam of WM_FRAME_CONNECTIONEVENT (2527, TNormalClnt.h) for the forced logout; lParam is
// the 148-byte notice block (allocated with EMemAlloc; the frame frees it with EMemFree).
constexpr WPARAM kConnectionForcedLogout = 2;
constexpr LPARAM kConnectionRealTimeClosed = 1;

// Frame types of the real-time link.
enum : BYTE {
  PKG_RT_LOGIN = 202,     // the 14-byte login (body u32 4)
  PKG_RT_RECORDS = 8,     // 128-byte push records
  PKG_RT_LOGOUT = 52,     // forced logout
  PKG_RT_SUBSCRIBE = 100,
};

constexpr int kPushRecordSize = 128;
constexpr int kLogoutNoticeSize = 148;
constexpr int kMaxSubscription = 256;
constexpr int kChangeRingSize = 2048;
constexpr int kDefaultRealTimePort = 13153;
// A clock record carries the server's minute of the day alone; its date is the one that puts
// that minute nearest the system's UTC time, within this many minutes either way.
constexpr int kClockDateReachMinutes = 720;
// The slow-network message is asked for at most once in this many milliseconds.
constexpr DWORD kSlowNetworkCheckMs = 2700000;

#pragma pack(push, 1)
// Change entry of a quote push (lParam of WM_FRAME_VIEWNOTIFY with wParam 0x10005).
struct _nrapp_pkg_ {
  WORD zero0;
  WORD zero1;
  STKPTR stk;
  BYTE unused[36];
  DWORD mask;
};
static_assert(sizeof(_nrapp_pkg_) == 48);
static_assert(offsetof(_nrapp_pkg_, stk) == 4 && offsetof(_nrapp_pkg_, mask) == 44);

// Body of the push subscription (type 100).
struct RTSUBSCRIBE {
  STKMS items[kMaxSubscription];
  WORD count;
  WORD newCount;  // elements at the head that were not in the previous subscription
  WORD flag;
};
static_assert(sizeof(RTSUBSCRIBE) == 774);
static_assert(offsetof(RTSUBSCRIBE, count) == 768 && offsetof(RTSUBSCRIBE, newCount) == 770);
static_assert(offsetof(RTSUBSCRIBE, flag) == 772);

// One 128-byte push record as a quote (the other record kinds share its first bytes).
struct RTQUOTE {
  WORD market;
  WORD index;           // below 10,000 for a quote; index + 10,000 for advice
  BYTE head[32];        // STKREAL bytes 0..31
  BYTE levels[80];      // STKREAL bytes 40..119
  char code[8];
  DWORD settlement;     // STKREAL bytes 120..123
};
static_assert(sizeof(RTQUOTE) == kPushRecordSize);
static_assert(offsetof(RTQUOTE, head) == 4 && offsetof(RTQUOTE, levels) == 36);
static_assert(offsetof(RTQUOTE, code) == 116 && offsetof(RTQUOTE, settlement) == 124);

// News flash record (byte 0 = number of markets + 1).
struct RTNEWSFLASH {
  BYTE tag;
  BYTE kind;
  DWORD id;
  DWORD time;  // hhmm << 20 | yymmdd
  char title[118];  // NUL-terminated unless it fills the field
};
static_assert(sizeof(RTNEWSFLASH) == kPushRecordSize);
static_assert(offsetof(RTNEWSFLASH, id) == 2 && offsetof(RTNEWSFLASH, time) == 6);
static_assert(offsetof(RTNEWSFLASH, title) == 10);
#pragma pack(pop)

// An advice push record carries one advice-file record (kAdviceRecordBytes) at this offset.
constexpr int kAdviceRecordOffset = 6;
constexpr WORD kAdviceIndexBase = 10000;

class TRealDataClnt : public ESock, private IFramePartSink, private IFrameBodyDecoder {
 public:
  static constexpr int kSendBufferSize = 2048;

  // No subscription, lengths 0, last activity now, slow-network state 0, its own decoder.
  TRealDataClnt();
  // OnClose (a connected link posts its connection event), then the subscription list and
  // the decoder go.
  ~TRealDataClnt() override;
  TRealDataClnt(const TRealDataClnt &) = delete;
  TRealDataClnt &operator=(const TRealDataClnt &) = delete;

  // Connects to the real-time server and logs in. 1, or 0 (socket closed; the message text
  // holds the reason of a failed path opening).
  int ConnectAndLogin();
  // An empty frame of type 1. 1, or 0 after OnClose.
  int SendHeartbeat();
  // Sends the push subscription: the list's elements, how many at its head are new, and the
  // flag. The link takes the list in every case: it keeps it until the next subscription
  // (or its destruction) and deletes a refused one. -1 for a list of more than 256
  // elements, a full send buffer or a socket error (the last two close the link); else 0.
  int Subscribe(EArray<STKMS> *list, int newCount, int flag);

  void OnReceive(int error) override;
  void OnSend(int error) override;
  void OnOOB(int error) override;
  void OnAccept(int error) override;
  void OnConnect(int error) override;
  void OnClose(int error = 0) override;

  // Runs received bytes through the frame analysis as OnReceive does (a fuzz target and
  // tests feed bytes this way); a bad header is logged. The analysis result; the link is
  // not closed here.
  CFrameAssembler::Result Feed(const BYTE *data, int n);

  // Applies one body of a push frame: -1 when the link must close (forced logout), else
  // the length.
  int DispatchReal(BYTE type, const BYTE *body, int length);

  // Opens the path to host:port (clears the slow-network flag first).
  int OpenLink(const char *host, int port);

  // ---- State ----
  DWORD LastActivity() const { return m_dwLastActivity; }
  int IsSlowNetwork() const { return m_bSlowNetwork; }
  const EArray<STKMS> *Subscription() const { return m_pSubscription; }
  const char *MessageText() const { return m_szMessage; }
  int SendLength() const { return m_nSendLen; }

  // ---- Program-wide state ----
  // 0 unknown, 1 LZW, 2 zlib.
  static int DecodeMethod();
  static void SetDecodeMethod(int method);
  // Tick count of the last clock record that moved the clock (0 = none yet).
  static DWORD LastClockTick();
  // Forgets the clock records seen (a new run; tests).
  static void ResetClockState();
  // Takes the program clock from the system clock again and moves every market's clock
  // with it (after a connect: the link may have been down for long, across midnight, with
  // no clock record; the server's next record puts its own minute and date back).
  static void RetakeDateFromSystemClock();
  // The change ring and its next index.
  static _nrapp_pkg_ *ChangeRing();
  static int ChangeRingIndex();
  // The news item of the last news flash.
  static NEWSITEM *NewsFlashItem();

  // ---- Seams ----
  // Asks the request link for instant messages (3: the slow-network message, -1: new
  // messages). Installed by whoever owns the request link; null while there is none.
  using RtMessageRequester = void (*)(int value);
  static void SetRtMessageRequester(RtMessageRequester requester);
  static RtMessageRequester GetRtMessageRequester();
  // Merges advice records into an advice file; 1 when written. Null: advice files are not
  // written (the frame is told all the same).
  using AdviceMerger = int (*)(const char *path, const BYTE *records, int count);
  static void SetAdviceMerger(AdviceMerger merger);
  static AdviceMerger GetAdviceMerger();

 private:
  // IFramePartSink
  int OnFramePart(const PKGHEAD &head, const BYTE *body, int length) override;
  int OnFrameHead(const PKGHEAD &head, bool first) override;
  // IFrameBodyDecoder
  int DecodeBody(const BYTE *body, int length, BYTE *out, int outSize) override;

  int CreateSocket();
  int AppendFrame(const PKGHEAD &head, const void *body, int length);
  int FlushSendBuffer();
  int RegisterNotices();
  void SlowNetworkNotice(bool first);
  void LogAnalysis(int result);

  void ApplyQuote(const BYTE *record);
  void ApplyAdvice(const BYTE *record);
  void ApplyNewsFlash(const BYTE *record);
  void ApplyClock(int minute);

 public:
  // Fields in their order (the link's data).
  CFrameAssembler m_Frames;          // current header, header taken, receive and decode buffers
  int32_t m_nSendLen;
  BYTE m_SendBuf[kSendBufferSize];
  LCompressLite *m_pDecoder;         // owned
  DWORD m_dwSlowCheck;               // tick count of the last slow-network check, 0 = none
  DWORD m_dwLastActivity;            // last connect, receive, send or heartbeat
  int32_t m_bSlowNetwork;            // 1 while the latest header was a '#' notice
  EArray<STKMS> *m_pSubscription;    // owned
  char m_szMessage[256];
};

// The program-wide real-time link (null while there is none). The main frame sets it.
TRealDataClnt *RealTimeLink();
void SetRealTimeLink(TRealDataClnt *link);
