/*
 * Runs broker requests one at a time on a single thread. The loop takes the type an export left,
 * RunRequest copies the arguments and picks the routine, and FinishRequest, called along the way,
 * lets the next export in.
 */
#include "tradegate/TradeRequestWorker.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "tradegate/GateFiles.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/WorkerRequests.h"

namespace tradegate {

DWORD TradeRequestWorker(LPVOID) {
  TradeGateSession &s = Session();
  s.workerTid = static_cast<long>(syscall(SYS_gettid));
  for (;;) {
    WaitForSingleObject(s.requestEvent, INFINITE);
    int32_t type = s.requestType.load();
    // Leaving here does not signal idle, so after the end type this thread lets no further export
    // in.
    if (type == kRequestEnd) break;
    RunRequest(type);
  }
  s.workerTid = 0;
  return 0;
}

void RunRequest(int32_t type) {
  // The routine works on its own copy: once it hands the worker back, the next export may
  // write the request area.
  TradeRequestArea r;
  std::memcpy(&r, &Session().request, sizeof(r));
  switch (type) {
    case kRequestSettlementInfo:
      RunSettlementInfo(r);
      break;
    case kRequestSettlementConfirm:
      RunSettlementConfirm(r);
      break;
    case kRequestContracts:
      RunContracts(r);
      break;
    case kRequestMaxVolume:
      RunMaxVolume(r);
      break;
    case kRequestOrderInsert:
      RunOrderInsert(r);
      break;
    case kRequestOrderAction:
      RunOrderAction(r);
      break;
    case kRequestFunds:
      RunFunds(r);
      break;
    case kRequestPositions:
      RunPositions(r, false);
      break;
    case kRequestTrades:
      RunTrades(r);
      break;
    case kRequestOrders:
      RunOrders(r);
      break;
    case kRequestPassword:
      RunPasswordChange(r);
      break;
    case kRequestMoneyHistory:
      RunMoneyHistory(r);
      break;
    case kRequestTradeStatistics:
      RunTradeStatistics(r);
      break;
    case kRequestSinglePosition:
      RunPositions(r, true);
      break;
    case kRequestQuote:
      RunQuote(r);
      break;
    case kRequestBanks:
      RunBanks(r);
      break;
    case kRequestBankBalance:
    case kRequestBankToFuture:
    case kRequestFutureToBank:
      // These three bank requests share one routine, which needs the type to tell them apart.
      RunBankRequest(r, type);
      break;
    case kRequestTransferDetail:
      RunTransferHistory(r);
      break;
    default:
      // No routine runs here to call FinishRequest; without this call idle would stay unsignalled
      // and the next export could not obtain it.
      FinishRequest();
      break;
  }
  // FinishRequest wipes only the shared texts; this copy may hold the same passwords.
  WipeSecret(&r, sizeof(r));
}

}  // namespace tradegate
