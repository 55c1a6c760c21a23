// The frame's numbered commands (the command ids of the hot-key table, 1 to 82): run by a
// hot key or a command chosen in the keyboard wizard, and by tool buttons and menu items
// with a fixed id. Most bring up a view of some kind on the current page for the active
// view's instrument; the common steps they share are here too, for the frame's other
// handlers.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "pages/ViewDefaults.h"

class TWinControl;

// Runs command `id` (read as a signed byte: only 1..82 do something).
void ExecuteHotkeyCommand(IMainFrame &frame, int id);
// Shows block `block` in a quote board (-1: only finds or makes the board); the board.
IView *ShowBlockInBoard(IMainFrame &frame, int block);
// Shows the active view's instrument in a chart of that period (0: the tick chart).
void SwitchChartPeriod(IMainFrame &frame, int period);

// The block dialog for the user's blocks (kinds 3 to 3), captioned `caption`, in choose
// mode or in edit mode (new, change and delete offered too), shown modally: the chosen
// block's number, -1 when it was cancelled or nothing was chosen. BlockChooser() is
// DefaultBlockChooser() (TEdtBlk) unless a test puts another in its place; while it is
// empty the commands that need it do nothing. The caller sets ModalDialogOpen around it.
enum : int { kBlockDialogChoose = 1, kBlockDialogEdit = 2 };
using BlockChooserFn = std::function<int(IMainFrame &frame, const char *caption, int mode)>;
BlockChooserFn DefaultBlockChooser();
BlockChooserFn &BlockChooser();

// ---- Common steps (with FindViewOfKind, ZoomFollow and AlignTickMode of ViewCommands.h) ----
// The view becomes the page's active view.
void MakeViewActive(IView *view);
// A click on the view's command strip at its first button (zoom or restore).
void ClickZoomStrip(IView *view);
// Notify code 1 with the instrument, the block and, when given, the attribute record
// (whose instrument list gets one more holder for the view).
void ShowInView(IView *view, const STKPTR &stk, DWORD block, const VIEW_ATTR_12 *attributes);
// The page's active view replaced by a new one of the attributes; the new view or null.
IView *ReplaceActiveView(IMainFrame &frame, const VIEW_ATTR_12 &attributes);
// DefaultViewAttr of `kind` with the active view's instrument and block.
VIEW_ATTR_12 AttributesFromActive(IView *active, int16_t kind);
// The attributes of a news view that replaces `replaced`: the defaults with its block
// and, unless it is the empty view, its instrument.
VIEW_ATTR_12 NewsAttributesFor(IView *replaced);
// The instrument list of the view (charts and F10: their own; a quote board: a new list of
// its rows); 0 when none. *position gets the position in it.
DWORD InstrumentListOf(IView *view, int32_t *position);
// Shows attributes in a linked view of `kind` (Notify with the record when withRecord),
// or replaces the active view by a new one; the view, or null.
IView *ShowInLinkedView(IMainFrame &frame, int16_t kind, VIEW_ATTR_12 &attributes, bool withRecord);
// ShowInLinkedView with the attribute record, then, for a trend chart, its tick mode
// aligned (as for a new chart when no linked one was found).
IView *ShowInLinkedChart(IMainFrame &frame, int16_t kind, VIEW_ATTR_12 &attributes);
// The block's name as a board tab shows it: without a trailing "市场".
void BoardTabText(const char *blockName, char *out, size_t outSize);
// A quote board's tab of the block selected; false when the board has none.
bool SelectBoardTab(IQuoteBoardView &board, int block);
// The block appended to the board's tabs with its tab text and selected.
void AppendBoardTab(IQuoteBoardView &board, int block);
// The period the cycle steps to from `current` (forward or back) over the shown codes;
// -1 when no code is shown.
int NextCyclePeriod(int current, bool forward);
