// The request operations of the request link, as the market store calls them.
//
// The market store asks the quote server for a refresh of its caches (ticks, latest deals,
// minute details, one day's trend, bar files) and, at start-up, for each market's name
// table. The request link implements this interface and installs itself with
// SetRequestOps while it exists; tests install a recording fake. With none installed there
// is no request link: the store works offline and asks for nothing.
#pragma once

#include "elib/PackTime.h"
#include "platform/WinTypes.h"

class IRequestOps {
 public:
  // Blocking download of market `market`'s name table (and, for the market with trade
  // codes, its trade codes) into the market object of the market store (its names, count
  // and trade codes) and its files. The instrument count, or -1 on failure.
  virtual int DownloadNameTable(int market) = 0;
  // The request link failed beyond repair (a name-table download failed): the link is
  // destroyed and the program-wide link cleared (SetRequestOps(nullptr)).
  virtual void DropLink() = 0;

  // Queued refresh requests; `owner` is the asking price series' id.
  virtual void RequestBars(int market, int index, int period, int minutes, int extend, DWORD owner) = 0;
  virtual void RequestTicks(int market, int index, DWORD owner) = 0;
  virtual void RequestTrades(int market, int index, DWORD owner) = 0;
  virtual void RequestNnt(int market, int index, int value, DWORD owner) = 0;
  // `day`: a PACKTIME with its time bits cleared.
  virtual void RequestTrend(int market, int index, PACKTIME day, DWORD owner) = 0;

 protected:
  ~IRequestOps() = default;
};

// The program-wide request link; null while there is none. GUI thread only.
void SetRequestOps(IRequestOps *ops);
IRequestOps *GetRequestOps();
