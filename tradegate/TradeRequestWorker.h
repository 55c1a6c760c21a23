// The request worker: the one thread that talks to the broker after login. It sleeps on
// the request event, runs the request type the export set, and ends on type -1.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace tradegate {

// The thread routine (parameter unused).
DWORD TradeRequestWorker(LPVOID parameter);

// Runs one request on the worker thread; every routine ends with FinishRequest (which
// signals idle) before its final message.
void RunRequest(int32_t type);

}  // namespace tradegate
