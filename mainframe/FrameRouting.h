// The frame's keyboard and mouse routing (TMFrame::AppMessage, TMFrameRouting.cpp): what
// it needs besides the frame's parts, and the menu hot-key captions.
//
// GUI thread only.
#pragma once

#include <functional>

#include "datacore/StockTypes.h"
#include "quoteviews/HotKeyText.h"  // HotKeyText, CommandKeyText

class TMFrame;
class TMenu;

// The second-instrument dialog (TSelStockDlg) while one is open: takes an instrument the
// keyboard wizard chose and runs its OK handler; false when no such dialog is open. The
// information-window work installs it.
using SecondInstrumentHook = std::function<bool(const STKPTR &stk)>;
SecondInstrumentHook &SecondInstrumentDialog();
// The window of that dialog while one is open, else null. It is modal, but the characters
// typed into it still open the keyboard wizard, whose instrument goes to it.
using SecondInstrumentWindowHook = std::function<HWND()>;
SecondInstrumentWindowHook &SecondInstrumentWindow();

// TMFrame::UpdateMenuHotKeys: the captions of the frame's command items and the hints of
// its tool buttons with the current hot keys (HotKeyText of the command's first record),
// then every view of the page, last to first, re-captions its own menus.
void UpdateFrameHotKeyCaptions(TMFrame &frame);
