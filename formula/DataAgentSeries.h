// The shared price series behind the formula engine's other-instrument references. The
// price series (datacore/CDataAgent.h) cannot depend on the formula library, so the formula
// library brings the adapter.
//
// A reference subscribes with the data kind and period parameter of the chart's own series,
// which are already those of a CDataAgent series; they go to CDataAgent::Attach unchanged,
// so a reference reads the other instrument in the chart's period. Each Attach adds one
// window entry and each Detach removes one (CDataAgent's own rule), so the engine's
// re-subscription (attach again, then detach the index held before) keeps the agent.
//
// The program entry installs it once, after the market store and before the first chart
// calculates (InstallDataAgentSeriesSource), and removes it with SetSeriesSource(nullptr)
// before CDataAgent::ReleaseAll at exit. GUI thread only.
#pragma once

#include "formula/SeriesSource.h"

class CNrDataAgentSeries final : public CNrSeriesSource {
 public:
  // CDataAgent::Attach(stk, dataKind, periodParam, window): the agent's index, -1 when the
  // kind is not one of the agent kinds or the array cannot grow.
  int Attach(const STKPTR &stk, BYTE dataKind, int32_t periodParam, HWND window) override;
  // CDataAgent::Detach of one entry of the window.
  void Detach(int series, HWND window) override;
  // The agent's bars in place (CDataAgent::GetData); 0 and null for an index that names no
  // live agent and for the kinds that hold no BarRecords (ticks, deals, minute detail).
  uint32_t Bars(int series, const BarRecord **bars) override;
  // TDataIO::GetNameEntry of the instrument; null for one outside the store's tables.
  const STKNAME *NameEntry(const STKPTR &stk) override;
};

// Installs the program-wide adapter as the formula engine's series source (SetSeriesSource).
void InstallDataAgentSeriesSource();
