/*
 * Connects the data core and the formula engine to the program through setters that take function
 * pointers, objects and the frame window. One group of hooks is set at start-up and cleared at
 * exit; a second group follows the request link and is set or cleared as a whole. The real-time
 * message hook spans both: it is installed once, but looks for a request link each time it runs. A
 * separate check reads the start-up hooks back and names the missing ones.
 */
#include "mainframe/DataCoreHooks.h"

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/ReplyDispatch.h"
#include "datacore/ReplyFiles.h"
#include "datacore/ReplyViews.h"
#include "datacore/RequestOps.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/DataAgentSeries.h"
#include "formula/InstrumentLookup.h"
#include "formula/MarketStoreLookup.h"
#include "formula/SeriesSource.h"

namespace {

// An index of -1 or kColorCount gives 0, which is black as a COLORREF, instead of a read outside
// the table.
COLORREF ColourTableEntry(int index) { return index >= 0 && index < kColorCount ? ColorTable[index] : 0; }

// Instant messages of the real-time link go out on the request link while there is one.
void RequestRtMessages(int value) {
  // With no link attached the value is dropped, not queued for a later one.
  if (RequestLink()) RequestOperations().RequestRtMessages(value);
}

}  // namespace

void InstallDataCoreHooks(HWND frame) {
  InitTempFolder();
  InstallMarketStoreLookup();
  InstallDataAgentSeriesSource();
  SetFormulaColourTable(&ColourTableEntry);
  FormulaStore.SetFrameWindow(frame);
  ClientRights().SetFrameWindow(frame);
  SetReplySeries(&DataAgentReplySeries());
  TRealDataClnt::SetAdviceMerger(&MergeAdviceFile);
  TRealDataClnt::SetRtMessageRequester(&RequestRtMessages);
}

void AttachRequestLink(TNormalClnt *link) {
  SetRequestLink(link);
  // Tested on link, so a null link clears this seam and the next without calling their accessors.
  SetRequestOps(link ? &RequestOperations() : nullptr);
  SetReplyDispatcher(link ? &ReplyDispatch() : nullptr);
}

void DetachRequestLink() { AttachRequestLink(nullptr); }

void RemoveDataCoreHooks() {
  SetSeriesSource(nullptr);
  CDataAgent::ReleaseAll();
  // Comes before the window is cleared, so pending saves finish while the store still has it.
  FormulaStore.WaitForSaves();
  FormulaStore.SetFrameWindow(nullptr);
  ClientRights().SetFrameWindow(nullptr);
  SetReplySeries(nullptr);
  // Undoes InstallMarketStoreLookup.
  SetInstrumentLookup(nullptr);
  SetFormulaColourTable(nullptr);
  TRealDataClnt::SetAdviceMerger(nullptr);
  TRealDataClnt::SetRtMessageRequester(nullptr);
}

std::vector<std::string> MissingDataCoreHooks() {
  std::vector<std::string> missing;
  if (TempFolder()[0] == 0) missing.push_back("InitTempFolder");
  if (!GetInstrumentLookup()) missing.push_back("InstallMarketStoreLookup");
  if (!GetSeriesSource()) missing.push_back("InstallDataAgentSeriesSource");
  if (!GetFormulaColourTable()) missing.push_back("SetFormulaColourTable");
  if (!FormulaStore.FrameWindow()) missing.push_back("FormulaStore.SetFrameWindow");
  if (!ClientRights().FrameWindow()) missing.push_back("ClientRights().SetFrameWindow");
  if (!GetReplySeries()) missing.push_back("SetReplySeries");
  if (!TRealDataClnt::GetAdviceMerger()) missing.push_back("TRealDataClnt::SetAdviceMerger");
  if (!TRealDataClnt::GetRtMessageRequester()) missing.push_back("TRealDataClnt::SetRtMessageRequester");
  return missing;
}
