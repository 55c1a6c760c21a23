// The public request operations of the request link. Most check the user's rights and the
// local cache file (CacheFreshness.h), decide whether the server must be asked, and push one
// request record into the program-wide request ring (TRequestRing.h). Their callers are the
// price series, the views and the main frame, all on the GUI thread; an instrument is given
// as a market number and an index in its name table; `owner` is the caller's tag (a newer
// request of the same owner supersedes a queued one).
//
// The object is also the market store's IRequestOps: whoever creates the request link
// installs it with SetRequestOps(&RequestOperations()) and removes it when the link goes.
// No operation reports an error but RequestBaseIndex: a failed rights check, a pending
// duplicate or a current cache simply push nothing.
#pragma once

#include <cstdint>

#include "datacore/RequestOps.h"
#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "elib/PackTime.h"
#include "platform/WinTypes.h"

struct NEWSITEM;
struct REQITEM;
class TMarketData;

class TRequestOperations : public IRequestOps {
 public:
  // ---- IRequestOps ----
  // The request link's blocking download (-1 without a link).
  int DownloadNameTable(int market) override;
  // Deletes the program-wide request link and clears the pointer.
  void DropLink() override;
  // Bars of a chart period (code 3: `minutes` minutes); extend: ask for what precedes the
  // first bar held.
  void RequestBars(int market, int index, int period, int minutes, int extend, DWORD owner) override;
  void RequestTicks(int market, int index, DWORD owner) override;
  void RequestTrades(int market, int index, DWORD owner) override;
  void RequestNnt(int market, int index, int value, DWORD owner) override;
  void RequestTrend(int market, int index, PACKTIME day, DWORD owner) override;

  // ---- Views and frame ----
  void RequestNotesList(int list);
  // name: the note's 16-byte file name (at most 15 characters are sent).
  void RequestNote(int list, const char *name, int flags);
  // The news list: newer items of `kind` (0 any), or with `older` the items before the
  // oldest one held.
  void RequestNews(int older, int kind);
  void RequestNewsText(const NEWSITEM &item);
  // True when the request was queued.
  bool RequestBaseIndex(int market, int index, int section, DWORD owner);
  void RequestBaseText(int market, int index, int section, const char *title, int start, int value, DWORD owner);
  void RequestWeights(int market, int index, DWORD owner);
  void RequestStockExtra(int market, int index);
  // block: count STKMS elements from EMemAlloc, or null (then countOrBlock is a block
  // number); the ring owns it from here on. purpose 0: a sorted list for the view
  // `viewId`; 1: fast-change values for the quote board `viewId`.
  void RequestSortData(DWORD requestNo, int selector, int countOrBlock, STKMS *block, DWORD viewId, int purpose);
  void RequestSysMessages();
  // 3 asks for the slow-network message, -1 for new instant messages.
  void RequestRtMessages(int value);
  // list: made with new; the ring owns it from here on.
  void RequestQuotes(EArray<STKMS> *list);
  // password: 12 bytes, its last byte is not sent.
  void RequestChangePassword(const char *password);
  void RequestNameTable(int market);

 private:
  // The market of an instrument within the store and its code, or null.
  static TMarketData *Instrument(int market, int index, char code[8]);
  static void Start(REQITEM &r, int kind, int market, const char *code);
  void RequestTickCache(int market, int index, DWORD owner, bool trades);
};

// The program-wide operations.
TRequestOperations &RequestOperations();
