// The plug-in's state: the broker session (cleared at each login attempt and by
// TradeFinalize), the request area the exports hand to the worker, the three events
// through which exports and threads meet, the pool, and the values that outlive sessions
// (the station code and the close-today exchange).
//
// Events (auto-reset, created unsignalled on first use): idle (the worker may take a new
// request), request (a request is waiting), stop (the push thread must end). The request
// area is written only by the export that obtained the idle event and read only by the
// worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Threads.h"
#include "platform/WinTypes.h"
#include "tradegate/BrokerLibrary.h"
#include "tradegate/TradeGateBufferPool.h"
#include "tradegate/TradeGateRecords.h"

namespace tradegate {

constexpr int kExchangeTableSize = 8;

// One exchange the account trades on, with its two seat texts.
struct ExchangeEntry {
  char code[8];
  char firstSeat[8];
  char secondSeat[16];
};

// Request types of the worker; -1 ends it.
enum RequestType : int32_t {
  kRequestEnd = -1,
  kRequestNone = 0,
  kRequestSettlementInfo = 1,
  kRequestSettlementConfirm = 2,
  kRequestContracts = 3,
  kRequestMaxVolume = 4,
  kRequestOrderInsert = 5,
  kRequestOrderAction = 6,
  kRequestFunds = 7,
  kRequestPositions = 8,
  kRequestTrades = 9,
  kRequestOrders = 10,
  kRequestPassword = 11,
  kRequestMoneyHistory = 12,
  kRequestTradeStatistics = 13,
  kRequestSinglePosition = 14,
  kRequestQuote = 15,
  kRequestBanks = 16,
  kRequestBankBalance = 17,
  kRequestTransferDetail = 18,
  kRequestBankToFuture = 19,
  kRequestFutureToBank = 20,
};

// The arguments of one request. text[0] and text[1]: contract or first date or first
// text, exchange or second date or second text; text[2] and text[3]: the bank requests'
// third and fourth texts (passwords among them, wiped after each request).
struct TradeRequestArea {
  char text[4][64];
  int32_t flag[3];
  int32_t volume;
  double amount;
  int32_t result;          // OrderInsert: 0 or the broker's error number
  char errorText[256];     // OrderInsert: the broker's text on failure
  char orderRef[13];       // OrderInsert: the new order's reference
  CNorvOrderField order;   // OrderAction: the order to cancel
};

struct TradeGateSession {
  TradeGateSession();

  HANDLE idleEvent = nullptr;
  HANDLE requestEvent = nullptr;
  HANDLE stopEvent = nullptr;
  std::atomic<int32_t> requestType{kRequestNone};
  TradeRequestArea request{};

  std::atomic<bool> open{false};
  std::atomic<bool> initializing{false};
  HWND mainWindow = nullptr;
  UINT message = 0;
  char account[16] = {};
  char password[41] = {};
  char tradingDate[16] = {};
  char customerName[32] = {};
  int32_t cancelFormVersion = 0;
  std::string investorFolder;

  // Written by the worker (contract query), read by the exports: guarded by tableLock.
  CRITICAL_SECTION tableLock;
  ExchangeEntry exchangeTable[kExchangeTableSize] = {};
  char closeTodayExchange[8] = {};  // outlives sessions

  char stationCode[13] = {};  // outlives sessions

  BrokerLibrary library;
  bool libraryStarted = false;
  HANDLE workerThread = nullptr;
  HANDLE pushThread = nullptr;
  // Kernel thread ids of the running worker and push threads (0 when not running); tests
  // use them to see that TradeFinalize leaves no thread behind.
  std::atomic<long> workerTid{0};
  std::atomic<long> pushTid{0};
};

// The one state of the loaded library.
TradeGateSession &Session();
// The pool, kept for the life of the library (blocks held by the main program never
// dangle, also after TradeFinalize); Create runs at login.
TradeGateBufferPool &Pool();

// A zero-filled pool block, or null when the pool has none.
void *TakeBlock();
// Posts the event to the session's main window; a block whose post fails goes back to
// the pool. False when nothing was posted.
bool PostEvent(uint16_t code, uint16_t status, LPARAM lParam);
bool PostBlockEvent(uint16_t code, uint16_t status, void *block);
// Posts a text block (cut to 575 bytes, never inside a GBK character); null block when the
// pool has none.
bool PostTextEvent(uint16_t code, uint16_t status, const char *text);

// Marks the end of the request the worker runs: wipes the request's texts (they may carry
// passwords) and signals idle.
void FinishRequest();

}  // namespace tradegate
