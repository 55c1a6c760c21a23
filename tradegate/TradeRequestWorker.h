// The request worker: the one thread that talks to the broker after login. It sleeps on
// the request event, runs the request type the export set (the routines of
// WorkerRequests.h), and ends on type -1. Every routine hands the worker back (signals
// idle) before it posts its final message, so the main program may queue the next request
// while it handles the result.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace tradegate {

// The thread routine (parameter unused).
DWORD TradeRequestWorker(LPVOID parameter);

// Runs one request on the worker thread with a copy of the request area; any type without
// a routine only hands the worker back.
void RunRequest(int32_t type);

}  // namespace tradegate
