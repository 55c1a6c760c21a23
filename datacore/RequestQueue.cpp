/*
 * Picks the installed queue or the program-wide ring at each call, so callers need no null check.
 */
#include "datacore/RequestQueue.h"

#include "datacore/TRequestRing.h"

namespace {
IRequestQueue *g_queue = nullptr;
}

void SetRequestQueue(IRequestQueue *queue) { g_queue = queue; }

IRequestQueue *GetRequestQueue() { return g_queue ? g_queue : &RequestRing(); }

void ResetRequestRing() { GetRequestQueue()->ResetRequestRing(); }
