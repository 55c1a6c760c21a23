/*
 * Keeps one process-wide hand-off pointer, null until set and never deleted here.
 */
#include "frame/DropHandOff.h"

namespace {

IDropHandOff *g_dropHandOff = nullptr;

}  // namespace

void SetDropHandOff(IDropHandOff *handOff) { g_dropHandOff = handOff; }
IDropHandOff *DropHandOff() { return g_dropHandOff; }
