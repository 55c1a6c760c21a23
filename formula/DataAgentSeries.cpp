/*
 * Forwards the formula engine's subscribe, unsubscribe, read and name requests to CDataAgent and
 * TDataIO, keeping no state of its own.
 */
#include "formula/DataAgentSeries.h"

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"

namespace {

CNrDataAgentSeries g_dataAgentSeries;

}  // namespace

int CNrDataAgentSeries::Attach(const STKPTR &stk, BYTE dataKind, int32_t periodParam, HWND window) {
  return CDataAgent::Attach(stk, static_cast<int>(dataKind), static_cast<int>(periodParam), window);
}

void CNrDataAgentSeries::Detach(int series, HWND window) {
  if (series < 0) return;
  CDataAgent::Detach(series, window);
}

uint32_t CNrDataAgentSeries::Bars(int series, const BarRecord **bars) {
  // Cleared first, so that each early return below leaves the caller with null and 0 instead of a
  // stale pointer.
  if (bars) *bars = nullptr;
  const CDataAgent *agent = CDataAgent::At(series);
  // The record size has to match as well, because the cast below lets the caller step through the
  // data in units of BarRecord.
  if (agent == nullptr || !agent->IsLive() || !agent->IsBarKind() ||
      agent->recordSize != static_cast<int32_t>(sizeof(BarRecord))) {
    return 0;
  }
  int count = 0;
  const void *data = CDataAgent::GetData(series, &count);
  if (data == nullptr || count <= 0) return 0;
  if (bars) *bars = static_cast<const BarRecord *>(data);
  return static_cast<uint32_t>(count);
}

const STKNAME *CNrDataAgentSeries::NameEntry(const STKPTR &stk) {
  if (stk.IsEmpty()) return nullptr;
  return TDataIO::GetNameEntry(stk.Packed());
}

void InstallDataAgentSeriesSource() { SetSeriesSource(&g_dataAgentSeries); }
