/*
 * Keeps shared instrument lists in one static table that maps a number to a heap block, so views
 * pass the number round and a stale one finds nothing. Holding, releasing and freeing by handle
 * start from StkListOf, and the holder count in the block decides whether it may go. Name table
 * changes are written into the stored entries in place.
 */
#include "pages/StkList.h"

#include <new>
#include <unordered_map>

#include "datacore/TMarketData.h"
#include "elib/EMem.h"
#include "frame/PageHost.h"
#include "frame/ViewRecords.h"

namespace {

struct ListTable {
  std::unordered_map<DWORD, STKLIST *> lists;
  DWORD lastHandle = 0;
};

// Kept for the whole run (also for views that let their lists go at exit).
ListTable &Table() {
  static ListTable *table = new ListTable;
  return *table;
}

void FreeList(STKLIST *list) { EMemFree(list); }

}  // namespace

DWORD NewStkList(const STKPTR *entries, int count) {
  if (count < 0 || (count > 0 && entries == nullptr)) return 0;
  void *block = EMemAlloc(sizeof(STKLIST) + sizeof(STKPTR) * static_cast<size_t>(count));
  if (block == nullptr) return 0;
  STKLIST *list = static_cast<STKLIST *>(block);
  // The entries start right behind the head in the same block, so one EMemFree gives back both.
  list->entries = reinterpret_cast<STKPTR *>(list + 1);
  list->count = static_cast<DWORD>(count);
  list->holders = 0;
  for (int i = 0; i < count; ++i) new (&list->entries[i]) STKPTR(entries[i]);
  ListTable &t = Table();
  // Passes over 0, which means no list, and numbers still in the table once the counter has
  // wrapped.
  do {
    ++t.lastHandle;
  } while (t.lastHandle == 0 || t.lists.count(t.lastHandle) != 0);
  t.lists[t.lastHandle] = list;
  return t.lastHandle;
}

STKLIST *StkListOf(DWORD handle) {
  if (handle == 0) return nullptr;
  const auto &lists = Table().lists;
  const auto it = lists.find(handle);
  return it == lists.end() ? nullptr : it->second;
}

void HoldStkList(DWORD handle) {
  if (STKLIST *list = StkListOf(handle)) ++list->holders;
}

void ReleaseStkList(DWORD handle) {
  STKLIST *list = StkListOf(handle);
  if (list == nullptr) return;
  // A count of 2 drops to 1 and the list stays; a count of 1 or 0 frees it.
  if (list->holders > 1) {
    --list->holders;
    return;
  }
  Table().lists.erase(handle);
  FreeList(list);
}

void UnholdStkList(DWORD handle) {
  STKLIST *list = StkListOf(handle);
  if (list != nullptr && list->holders > 0) --list->holders;
}

void FreeUnheldStkList(DWORD handle) {
  STKLIST *list = StkListOf(handle);
  if (list == nullptr || list->holders > 0) return;
  Table().lists.erase(handle);
  FreeList(list);
}

void NotifyWithOwnList(IView *view, const VIEW_ATTR_12 &record) {
  if (view == nullptr) return;
  VIEW_ATTR_12 own = record;
  // With a count of 0, the hold makes it 1. A view that takes the list clears own.list and keeps
  // that hold; otherwise the count returns to 0. ReleaseStkList would free the list here, while
  // the caller's record still names it.
  HoldStkList(own.list);
  view->Notify(1, own.stk, own.blockNo, reinterpret_cast<LPARAM>(&own));
  if (own.list != 0) UnholdStkList(own.list);
}

void FollowNameTableInStkLists(const TMarketData &market) {
  for (auto &entry : Table().lists) {
    STKLIST *list = entry.second;
    for (DWORD i = 0; i < list->count; ++i) {
      STKPTR &stk = list->entries[i];
      if (stk.IsEmpty() || stk.market != market.marketNo) continue;
      if (!market.FollowReplacedTable(&stk)) stk = STKPTR::Empty();
    }
  }
}

int StepStkList(const STKLIST &list, int place, bool next) {
  const int count = static_cast<int>(list.count);
  if (count <= 0) return -1;
  // Brings negative places into range too: place -1 with 5 entries gives 4.
  int at = ((place % count) + count) % count;
  // The last of the count steps lands on the starting place, so a sole instrument is its own
  // neighbour.
  for (int i = 0; i < count; ++i) {
    at = (at + (next ? 1 : count - 1)) % count;
    if (!list.entries[at].IsEmpty()) return at;
  }
  return -1;
}

int LiveStkListCount() { return static_cast<int>(Table().lists.size()); }

int HeldStkListCount() {
  int n = 0;
  for (const auto &entry : Table().lists) n += entry.second->holders > 0 ? 1 : 0;
  return n;
}

void FreeAllStkLists() {
  for (auto &entry : Table().lists) FreeList(entry.second);
  Table().lists.clear();
}
