/*
 * Builds the one session and the block pool on first use and carries results to the main window. A
 * block travels from TakeBlock into a posted message, whose receiver then owns it; FinishRequest
 * ends a request by opening the request area to the exports again.
 */
#include "tradegate/TradeGateSession.h"

#include <cstring>

#include "platform/Gbk.h"
#include "platform/Message.h"
#include "tradegate/GateFiles.h"

namespace tradegate {

TradeGateSession::TradeGateSession() {
  idleEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  requestEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  stopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  InitializeCriticalSection(&tableLock);
}

TradeGateSession &Session() {
  // Never destroyed: the library is never unloaded, and its threads and the main program
  // may reach it until the process ends.
  static TradeGateSession *session = new TradeGateSession();
  return *session;
}

TradeGateBufferPool &Pool() {
  static TradeGateBufferPool *pool = new TradeGateBufferPool(kBlockSize, 2);
  return *pool;
}

void *TakeBlock() {
  void *block = Pool().Alloc();
  if (block) std::memset(block, 0, kBlockSize);
  return block;
}

bool PostEvent(uint16_t code, uint16_t status, LPARAM lParam) {
  TradeGateSession &s = Session();
  if (!s.mainWindow) return false;
  return PostMessage(s.mainWindow, s.message, MAKEWPARAM(code, status), lParam) != FALSE;
}

bool PostBlockEvent(uint16_t code, uint16_t status, void *block) {
  if (PostEvent(code, status, reinterpret_cast<LPARAM>(block))) return true;
  // No receiver will give back a block whose post failed, so the caller must not touch it after
  // either outcome.
  if (block) Pool().Free(block);
  return false;
}

bool PostTextEvent(uint16_t code, uint16_t status, const char *text) {
  char *block = static_cast<char *>(TakeBlock());
  if (block) platform::CopyGbkField(block, kBlockSize, text ? text : "");
  return PostBlockEvent(code, status, block);
}

void FinishRequest() {
  TradeGateSession &s = Session();
  // The wipe must come before the signal: once idle is set, an export may already be writing the
  // next request's texts here.
  WipeSecret(s.request.text, sizeof(s.request.text));
  SetEvent(s.idleEvent);
}

}  // namespace tradegate
