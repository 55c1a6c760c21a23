// Instrument lists (STKLIST): the lists of instruments that chart and F10 views page
// through. A list travels from view to view with the view attributes, whose 32-bit slot
// at offset 216 holds the list's handle (0: none), never a pointer; a handle that the
// program-wide table does not know counts as none.
//
// Holder rules: a new list has holder count 0. Before a list is handed to a view (through
// attributes in ReplaceView and GoBack, or through Notify) its holder count is raised by
// 1 (HoldStkList); a view that lets a list go lowers it (ReleaseStkList), and the list is
// freed when the count falls below 1. Handles are never reused in a run, so a stale
// handle is simply unknown. GUI thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class IView;
class TMarketData;
struct VIEW_ATTR_12;

// One list: one heap block holding this head and then `count` entries.
struct STKLIST {
  STKPTR *entries;  // the entries that follow the head
  DWORD count;
  DWORD holders;
};

// A new list of `count` instruments (copied), holder count 0: its handle, or 0 when the
// block cannot be allocated or count is negative.
DWORD NewStkList(const STKPTR *entries, int count);
// The list of a handle, or null for 0 and for a handle the table does not know.
STKLIST *StkListOf(DWORD handle);
// Raises the holder count by 1 (nothing for an unknown handle).
void HoldStkList(DWORD handle);
// Lowers the holder count by 1 and frees the list when it falls below 1 (nothing for an
// unknown handle).
void ReleaseStkList(DWORD handle);
// Gives back a hold raised for a view that did not take the list: the count is lowered by
// 1 (not below 0) and the list stays, as whoever hands it round still has it.
void UnholdStkList(DWORD handle);
// Frees a list that nobody holds (handed round and taken by no view); a held or unknown
// list is left alone.
void FreeUnheldStkList(DWORD handle);
// Shows the record's instrument in a view (Notify code 1 with the record's block number)
// with a copy of the record of its own and a hold on the record's list for it: a view that
// takes the list clears the list fields of the record it is given, so several views (and
// the caller after them) each find the list there. A hold the view did not take (it shows
// the instrument already) is given back.
void NotifyWithOwnList(IView *view, const VIEW_ATTR_12 &record);
// The market's name table was replaced (TMarketData::ReplaceNameTable): the entries of that
// market in every list take their instruments' indexes in the new table; an entry whose
// instrument the new table no longer lists becomes the empty handle, which paging passes
// over (the places of the others stay, as the views keep theirs).
void FollowNameTableInStkLists(const TMarketData &market);
// The place one step on (next) or back from `place` (taken modulo the count), wrapping and
// passing over empty entries; -1 when no entry names an instrument.
int StepStkList(const STKLIST &list, int place, bool next);
// Lists in the table, and of those the ones with holders (for leak checks).
int LiveStkListCount();
int HeldStkListCount();
// Frees every list (program exit).
void FreeAllStkLists();
