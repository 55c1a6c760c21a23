// The hooks of the market-data core and the formula engine that do nothing until the
// program sets them, set in one place: the frame's start-up installs them all
// (InstallDataCoreHooks) before the quote-server login, the three seams around a request
// link come and go with the link (AttachRequestLink, DetachRequestLink), and the program's
// exit removes what must go before the price series are released (RemoveDataCoreHooks).
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TNormalClnt;

// InitTempFolder (the private temporary folder), InstallMarketStoreLookup,
// InstallDataAgentSeriesSource, SetFormulaColourTable, FormulaStore.SetFrameWindow,
// ClientRights().SetFrameWindow, SetReplySeries (the price series take a snapshot's day
// data), TRealDataClnt::SetAdviceMerger and SetRtMessageRequester.
void InstallDataCoreHooks(HWND frame);
// Makes the link the program-wide request link with its seams: SetRequestLink,
// SetRequestOps(&RequestOperations()), SetReplyDispatcher(&ReplyDispatch()).
void AttachRequestLink(TNormalClnt *link);
// Takes them away again (the link itself is the caller's to delete).
void DetachRequestLink();
// Exit: the formula engine's series source goes before CDataAgent::ReleaseAll (which it
// runs), the formula store's savers are waited for, the frame window is forgotten.
void RemoveDataCoreHooks();
// The hooks of InstallDataCoreHooks that are not set (empty after start-up).
std::vector<std::string> MissingDataCoreHooks();
