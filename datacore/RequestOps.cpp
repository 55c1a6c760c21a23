/*
 * Holds one borrowed pointer; replacing it never deletes the previous object.
 */
#include "datacore/RequestOps.h"

namespace {
IRequestOps *g_requestOps = nullptr;
}

void SetRequestOps(IRequestOps *ops) { g_requestOps = ops; }

IRequestOps *GetRequestOps() { return g_requestOps; }
