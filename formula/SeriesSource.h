// The price series of other instruments, as the formula engine reads them.
//
// A formula may read another instrument's data ("CU1009$CLOSE"). It reaches that
// instrument's bars only through this narrow interface, which the shared price series
// (CDataAgent) implement and which tests fake:
//   - Attach subscribes a window to the series {instrument, data kind, period parameter}
//     (made on first use, loaded at once) and gives the series' index, -1 when none can be
//     made. The window then receives the series' change notices.
//   - Detach removes one subscription of that window. Each Attach adds one entry and each
//     Detach removes one, so attaching a series again and then detaching the one held
//     before (what a full recalculation does) keeps the window subscribed; a series goes
//     away with its last entry.
//   - Bars reads the series in place (ascending by time; valid until the next change
//     notice) and gives its number of bars, 0 when it is empty or not a bar series.
//   - NameEntry gives an instrument's name-table entry (price divisor, code, market), null
//     for an unknown instrument.
//
// The program installs its implementation with SetSeriesSource while the price series
// exist and removes it (nullptr) before they go away. With none installed no reference is
// subscribed and every reference reads 0. GUI thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class CNrIndexRefother;

class CNrSeriesSource {
 public:
  virtual int Attach(const STKPTR &stk, BYTE dataKind, int32_t periodParam, HWND window) = 0;
  virtual void Detach(int series, HWND window) = 0;
  virtual uint32_t Bars(int series, const BarRecord **bars) = 0;
  virtual const STKNAME *NameEntry(const STKPTR &stk) = 0;

 protected:
  ~CNrSeriesSource() = default;
};

void SetSeriesSource(CNrSeriesSource *source);
CNrSeriesSource *GetSeriesSource();

// Detaches the series that a reference holds (for the window that subscribed it) and sets
// its `agent` to -1; nothing when it holds none. Called when a reference is deleted.
void ReleaseReferenceSeries(CNrIndexRefother *reference);
