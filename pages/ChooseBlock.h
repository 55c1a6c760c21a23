// ChooseBlockDialog: "add this instrument to a block" of the views (the quote board's
// Alt+Z, and the 加入自选 item of the board and of the charts while no user block fills its
// sub-menu). The block dialog itself lives with the other block dialogs; the program gives
// the pages the frame's chooser through SetBlockChooser, so that pages/ does not depend on
// the folder of the dialog.
//
// GUI thread only.
#pragma once

#include <functional>

#include "datacore/HeldInstrument.h"
#include "datacore/StockTypes.h"
#include "frame/MainFrame.h"

class TComponent;

// Shows the block dialog modally in choose mode: caption "选择板块", its "新建" and "修改"
// buttons hidden. The picked block's number, or -1 when the user cancelled.
using ViewBlockChooser = std::function<int(TComponent *owner)>;
// Installs the chooser (an empty function removes it).
void SetBlockChooser(ViewBlockChooser chooser);
bool HasBlockChooser();

// Runs the chooser with the frame's ModalDialogOpen set. After a pick: when the instrument
// is not yet a member (same market and index) and the block has fewer than 7,168 members,
// it is appended as {instrument, ordinal = member count, 0, 0} and the user blocks saved;
// then, also when nothing was appended, every view is told through the frame (Notify code
// 10, the instrument, the block's number). Cancel tells nobody. The picked block, or -1.
// The instrument is kept by its market and code across the chooser's loop: it is the same
// contract afterwards wherever a new name table has put it; when the table no longer lists
// it, kContractGoneFormat is shown and nothing is done (-1).
int ChooseBlockDialog(IMainFrame &frame, TComponent *owner, const STKPTR &stk);

// What ChooseBlockDialog does after a pick, for an instrument held across any block
// chooser's loop (`held` taken from `given` before it): the instrument found again by its
// market and code (`given` itself when it has no names) is appended to the block unless it
// is a member or the block is full, and every view is told; true. When the table no longer
// lists it, kContractGoneFormat is shown (owner `owner`) and nothing is done: false.
bool AddHeldToBlock(IMainFrame &frame, HWND owner, const HeldInstrument &held, const STKPTR &given, int block);
