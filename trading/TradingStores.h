// The trading stores whose loss would send an order twice or lose one: the pending orders
// ("Pending.dat"), the condition orders ("DEALLIST.SET") and the stop lists (the ".sto"
// files). Each is replaced whole through a temporary file. A replacement that fails keeps
// the bytes it was to write, by file, until a later write of that file succeeds: the
// engine's five-second retry, the end of a session and the close write them again, and a
// read of the store takes them instead of the file on disk, so that what fired meanwhile
// does not come back and what was kept meanwhile is not lost. A file is written again from
// its own bytes, whichever investor is logged in then.
//
// A file that is there but could not be read is held (elib/StoreFileRead.h): its saves
// never replace it; what they were to write is kept in its place for the reads, but never
// written (nor retried, nor counted as failing). The read that finds it so says it once in
// the event log.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TradingStore { Pending, Conditions, Stops };

// Replaces the file with the bytes; false when it could not, the bytes then kept for it
// (in place of what an earlier failure kept). A held file is left alone: the bytes are
// kept for it, and the result is true.
bool WriteTradingStore(TradingStore kind, const std::string &path, const void *data, size_t size);
// What the store holds: the bytes kept for it while its writes fail or it is held, else the
// file's content; false when there are neither (the file missing or unreadable).
bool ReadTradingStore(const std::string &path, std::string *out);
// Whether saves must leave the file alone, as it could not be read.
bool TradingStoreHeld(const std::string &path);
// Whether a store of the kind is not written as its latest save had it.
bool TradingStoreFailing(TradingStore kind);
bool TradingStoresFailing();

struct UnsavedStore {
  TradingStore kind;
  std::string path;
};
// Writes every store that is kept again (a success logged); the stores that still fail.
std::vector<UnsavedStore> RetryTradingStores();
// The text of the box that names stores still failing: per kind the wording of its save's
// failure, then its files.
std::string UnsavedStoresText(const std::vector<UnsavedStore> &stores);
// Forgets the kept bytes (of every kind, or of one).
void ForgetTradingStores();
void ForgetTradingStores(TradingStore kind);
