#include "datacore/RequestQueue.h"

namespace {
IRequestQueue *g_queue = nullptr;
}

void TRequestRing::ResetRequestRing() {
  oldest = 0;
  firstOutstanding = 0;
  firstUnsent = 0;
  end = 0;
  count = 0;
}

TRequestRing &StandInRequestRing() {
  static TRequestRing ring;
  return ring;
}

void SetRequestQueue(IRequestQueue *queue) { g_queue = queue; }

IRequestQueue *GetRequestQueue() { return g_queue ? g_queue : &StandInRequestRing(); }

void ResetRequestRing() { GetRequestQueue()->ResetRequestRing(); }
