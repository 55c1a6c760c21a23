// The frame's numbered commands: see HotkeyCommands.h.
#include "mainframe/HotkeyCommands.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "datacore/HeldInstrument.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "forms/Forms.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/TradingPanel.h"
#include "frame/ViewCommands.h"
#include "mainframe/OrderEntryKeys.h"
#include "pages/ChooseBlock.h"
#include "pages/StkList.h"
#include "platform/MessageBox.h"
#include "quoteviews/TEdtBlk.h"

namespace {

// The most blocks a newly made board starts with: ShowBlockInBoard clips the view's item list to
// this before it puts its own block in.
constexpr int kMaxNewBoardItems = 16;
// At this many tabs ShowBlockInBoard drops the last tab before it appends another.
constexpr int kMaxTabs = 64;
// OwnUserBlock makes no new block once this many are in use.
constexpr int kMaxBlockTotal = 512;

bool IsChartKind(int kind) { return kind == VIEW_TREND || kind == VIEW_TECH; }

// Null both without a page host and without an active view, so callers need a single test.
IView *Active(IMainFrame &frame) { return frame.PageHost() ? frame.PageHost()->ActiveView() : nullptr; }

}  // namespace

// ---- Steps the frame's other handlers share (HotkeyCommands.h) ----

void MakeViewActive(IView *view) {
  if (IViewCommands *c = CommandsOf(view)) c->MakeActive();
}

// Notify gets the address of the caller's record, often a local variable, so the record must stay
// alive during the call. The hold on its list is taken first, so the list is already counted for
// the view when the notification arrives. A null record passes on the instrument and block alone.
void ShowInView(IView *view, const STKPTR &stk, DWORD block, const VIEW_ATTR_12 *attributes) {
  if (attributes && attributes->list) HoldStkList(attributes->list);
  view->Notify(kNotifyLinked, stk, block, reinterpret_cast<LPARAM>(attributes));
}

// Puts a new view in the active view's place. Unlike ShowInView it takes no hold on
// attributes.list itself. Null means there was no active view to replace or the page made none.
IView *ReplaceActiveView(IMainFrame &frame, const VIEW_ATTR_12 &attributes) {
  IPageHost *page = frame.PageHost();
  IView *active = page ? page->ActiveView() : nullptr;
  if (!active) return nullptr;
  return page->ReplaceView(active, attributes, true);
}

// Starts from the defaults of the wanted kind and takes over instrument and block. The list is not
// filled in: callers that want paging set a.list and a.listPos from InstrumentListOf afterwards.
VIEW_ATTR_12 AttributesFromActive(IView *active, int16_t kind) {
  VIEW_ATTR_12 a;
  DefaultViewAttr(kind, &a);
  if (active) {
    a.stk = active->Instrument();
    a.blockNo = active->BlockNumber();
  }
  return a;
}

// The block number is taken over even from an empty view, the instrument is not.
VIEW_ATTR_12 NewsAttributesFor(IView *replaced) {
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_NEWS, &a);
  if (!replaced) return a;
  a.blockNo = replaced->BlockNumber();
  // The news keeps the instrument of the view it takes the place of (as the view-kind
  // menu does), so that going back shows that view on its own instrument again: a quote
  // board takes the instrument of the view it comes back from.
  if (replaced->Kind() != VIEW_EMPTY) a.stk = replaced->Instrument();
  return a;
}

namespace {

// Block M + k: the k-th category block (C = categories of market 0).
int CategoryBlock(int k) {
  // M is the number of markets before the first missing one; a market after a gap is not counted.
  int markets = 0;
  while (markets < kMaxMarkets && TDataIO::Market(markets)) ++markets;
  return markets + k;
}
int MarketZeroCategories() {
  TMarketData *m = TDataIO::Market(0);
  return m ? m->CategoryCount() : 0;
}
// Slots 0 to 2 address the first category group, slots 3 to 5 the same offsets moved on by C. With
// M = 2 and C = 6, slot 0 gives 2 + 1 = 3 and slot 3 gives 2 + 1 + 6 = 9.
int BoardBlockOf(int slot) {
  // ids 16..21 (and 22..27): M+1, M+2, M+5, M+C+1, M+C+2, M+C+5
  static const int offsets[6] = {1, 2, 5, 1, 2, 5};
  return CategoryBlock(offsets[slot] + (slot >= 3 ? MarketZeroCategories() : 0));
}

// Shows the index that the status bar holds for market 0 (index1) or the other market (index2). A
// negative index means none is known, and the command does nothing.
void LeadingIndexChart(IMainFrame &frame, int market) {
  const FrameIndexInstrument &ix = market == 0 ? frame.Status().index1 : frame.Status().index2;
  IPageHost *page = frame.PageHost();
  if (ix.index < 0 || !page) return;
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_TREND, &a);
  a.stk = STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(ix.index));
  a.blockNo = static_cast<DWORD>(market);
  // The linked views get the index first. A linked trend chart is then made active; without one
  // the active view gives way to a new trend chart, and AlignTickMode is told that it is new.
  page->ShowInLinkedViews(a, page->ZoomedView() != nullptr);
  if (IView *chart = FindViewOfKind(page, VIEW_TREND, true)) {
    MakeViewActive(chart);
    ZoomFollow(frame.PageHost(), chart);
    AlignTickMode(frame, chart, false);
  } else if (IView *made = ReplaceActiveView(frame, a)) {
    AlignTickMode(frame, made, true);
  }
}

// A trend chart leads to the technical chart; a technical chart, F10 text or quote board leads to
// the trend chart. Other kinds ignore the command.
void SwitchChartKind(IMainFrame &frame) {
  IView *active = Active(frame);
  if (!active) return;
  int16_t kind;
  switch (active->Kind()) {
    case VIEW_TECH:
    case VIEW_F10:
    case VIEW_REPORT:
      kind = VIEW_TREND;
      break;
    case VIEW_TREND:
      kind = VIEW_TECH;
      break;
    default:
      return;
  }
  VIEW_ATTR_12 a;
  IViewCommands *c = CommandsOf(active);
  // The settings last used for the target kind come back from the active view's history, if it has
  // an entry. The entry is copied, so the changes below leave the history as it was.
  if (VIEW_ATTR_12 *history = c ? c->LatestHistoryEntry(kind) : nullptr) {
    a = *history;
  } else {
    DefaultViewAttr(kind, &a);
  }
  // Instrument, block and list must come from the active view and overwrite the history's values;
  // otherwise the chart would return to the instrument of the old entry. The list is replaced even
  // when the active view has none, by 0.
  a.stk = active->Instrument();
  a.blockNo = active->BlockNumber();
  a.list = InstrumentListOf(active, &a.listPos);
  ShowInLinkedChart(frame, kind, a);
}

// Returns the number of the first user block in use, or creates one. A result of -1 means that no
// block could be had; ShowBlockInBoard takes -1 as "show the board, choose no block".
int OwnUserBlock(IMainFrame &frame) {
  for (int i = 0; i < TBlockGroup::blockCount; ++i) {
    const BLOCKINFO &b = TBlockGroup::blocks[i];
    if (b.inUse && b.kind == BLOCK_USER) return b.number;
  }
  int inUse = 0;
  for (int i = 0; i < TBlockGroup::blockCount; ++i) inUse += TBlockGroup::blocks[i].inUse != 0;
  if (inUse >= kMaxBlockTotal) return -1;
  BLOCKGROUP *group = TBlockGroup::FindUserGroup();
  if (!group) return -1;
  BLOCKINFO *block = TBlockGroup::NewBlock();
  if (!block) return -1;
  std::memset(block->name, 0, sizeof block->name);
  std::snprintf(block->name, sizeof block->name, "%s", "我的板块");
  block->kind = BLOCK_USER;
  block->count = 0;
  // A block that cannot join the user group is freed again, so no block stays in use outside a
  // group. Saving and rebuilding the menu come after this step, when the block is complete.
  if (!TBlockGroup::AddToGroup(group, block->number)) {
    TBlockGroup::FreeBlock(block->number);
    return -1;
  }
  TBlockGroup::SaveUserBlocks();
  if (IFrameMenus *menus = frame.Menus()) menus->RebuildUserBlockMenu();
  return block->number;
}

void PeriodCycle(IMainFrame &frame, bool forward) {
  IView *active = Active(frame);
  if (!active || !IsChartKind(active->Kind())) return;
  // Asking with -1 yields the first period of the cycle and also tells whether there is one. With
  // an empty cycle the user is told so and the setup command Y1Click runs instead.
  const int first = NextCyclePeriod(-1, true);
  if (first < 0) {
    MessageBox(frame.FrameWindow(), "请先设定周期循环次序。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    if (IFrameHandlers *h = HandlersOf(frame)) h->Y1Click(nullptr);
    return;
  }
  int period;
  IChartView *chart = active->AsChart();
  // A trend chart showing minutes has no place in the cycle, so it enters at the first period,
  // whichever direction was asked for. In tick mode it counts as period code 0, and a technical
  // chart as the period in its attributes.
  if (active->Kind() == VIEW_TREND && chart && !chart->TickMode()) {
    period = first;
  } else {
    int current = 0;
    if (active->Kind() == VIEW_TECH) {
      IViewCommands *c = CommandsOf(active);
      current = c ? c->Attributes().period : PERIOD_DAY;
    }
    period = NextCyclePeriod(current, forward);
  }
  SwitchChartPeriod(frame, period);
}

// Brings up the news view if another kind is active, then has it go back one step. With the news
// already active, going back is all that happens.
void NewsCommand(IMainFrame &frame) {
  IPageHost *page = frame.PageHost();
  IView *active = Active(frame);
  if (!page || !active) return;
  if (active->Kind() != VIEW_NEWS) {
    if (IView *news = FindViewOfKind(page, VIEW_NEWS, false)) {
      MakeViewActive(news);
      ZoomFollow(frame.PageHost(), news);
    } else {
      page->ReplaceView(active, NewsAttributesFor(active), true);
    }
  }
  // Searched for again because the view may just have been made by ReplaceView above.
  if (IView *news = FindViewOfKind(page, VIEW_NEWS, false)) {
    if (INewsView *n = news->AsNewsView()) n->NewsBack();
  }
}

void F10Command(IMainFrame &frame) {
  IView *active = Active(frame);
  if (!active) return;
  const int kind = active->Kind();
  if (!IsChartKind(kind) && kind != VIEW_REPORT && kind != VIEW_RANKING) return;
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_F10, &a);
  // A ranking board names its instrument by its current row and passes on no list; without a
  // current row the command ends. The other kinds pass their list too, so that the F10 view can
  // page through it.
  if (kind == VIEW_RANKING) {
    IRankingBoardView *board = active->AsRankingBoard();
    STKPTR stk;
    if (!board || !board->CurrentRowInstrument(&stk)) return;
    a.stk = stk;
  } else {
    a.stk = active->Instrument();
    a.list = InstrumentListOf(active, &a.listPos);
  }
  ShowInLinkedView(frame, VIEW_F10, a, true);
}

// The list number travels in the block number field: the dispatcher passes 0 for command 50 and 2
// for command 51.
void NotesCommand(IMainFrame &frame, int list) {
  IPageHost *page = frame.PageHost();
  if (!page) return;
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_NOTES, &a);
  a.blockNo = static_cast<DWORD>(list);
  if (IView *notes = FindViewOfKind(page, VIEW_NOTES, false)) {
    MakeViewActive(notes);
    ShowInView(notes, a.stk, a.blockNo, nullptr);
    ZoomFollow(frame.PageHost(), notes);
  } else {
    ReplaceActiveView(frame, a);
  }
}

void RankingCommand(IMainFrame &frame, int slot) {
  IPageHost *page = frame.PageHost();
  if (!page) return;
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_RANKING, &a);
  const int block = BoardBlockOf(slot);
  // A new ranking view reads its block from the item list; an existing one gets the same block
  // through the notification, with no record.
  a.itemCount = 1;
  a.items[0] = static_cast<WORD>(block);
  if (IView *board = FindViewOfKind(page, VIEW_RANKING, true)) {
    MakeViewActive(board);
    ShowInView(board, a.stk, static_cast<DWORD>(block), nullptr);
    ZoomFollow(frame.PageHost(), board);
  } else {
    ReplaceActiveView(frame, a);
  }
}

void TradingCommand(IMainFrame &frame) {
  ITradingPanel *panel = frame.TradingPanel();
  // The handler runs before the button is looked at, so the test below sees the state after the
  // click. The focus moves only if the trade button is then down and the panel is neither
  // collapsed nor in its simple form.
  if (IFrameHandlers *h = HandlersOf(frame)) h->N37Click(nullptr);
  if (!panel || !panel->TradeButtonDown()) return;
  ITradingPanelKeys *keys = KeysOf(panel);
  if (!keys || keys->SimpleUI() || keys->Collapsed()) return;
  // The order buttons take the keyboard focus directly (a synthetic click at the panel's
  // corner could land in a window that covers it).
  auto *buttons = dynamic_cast<TWinControl *>(FindNamedControl(keys->Root(), "OwnerDrawPanel1"));
  if (buttons && buttons->CanFocus()) buttons->SetFocus();
}

// The instrument a view offers to a block: a board's current row, a chart's instrument.
STKPTR OfferedInstrument(IView *view) {
  // CurrentRow counts from 1 and RowInstrument from 0: current row 3 is row 2. With no current row
  // (0) the index is -1, and the result is an empty instrument.
  if (IQuoteBoardView *board = view->AsQuoteBoard()) {
    const int row = board->CurrentRow() - 1;
    return row >= 0 && row < board->RowCount() ? board->RowInstrument(row) : STKPTR();
  }
  return view->Instrument();
}

void AddToUserBlockCommand(IMainFrame &frame) {
  IView *active = Active(frame);
  if (!active) return;
  const int kind = active->Kind();
  if (kind != VIEW_REPORT && !IsChartKind(kind)) return;
  const BlockChooserFn &choose = BlockChooser();
  if (!choose) return;
  // The instrument is the one shown when the command is given, held by its market and
  // code: while the chooser is up a board may page or sort on to another instrument in its
  // current row, and a new name table may move the instrument to another index.
  const STKPTR offered = OfferedInstrument(active);
  const HeldInstrument held = HeldInstrument::Of(offered);
  frame.SetModalDialogOpen(true);
  const int block = choose(frame, "加入自选板块", kBlockDialogChoose);
  frame.SetModalDialogOpen(false);
  if (block < 0) return;
  // The view still shows it: the view adds it, as its own menu does; otherwise the
  // instrument offered is added, found again (or said to be gone).
  STKPTR now = offered;
  const bool found = !held.IsNamed() || held.Find(&now);
  // The order of the tests matters: the view's instrument is asked for only if the view is still
  // the active one, because the view may have been closed while the chooser was open.
  if (found && Active(frame) == active && OfferedInstrument(active) == now) {
    if (IViewCommands *c = CommandsOf(active)) c->AddToUserBlock(block);
  } else if (!offered.IsEmpty()) {
    // The view has moved on or the instrument was not found again, so the held market and code go
    // to AddHeldToBlock. An instrument that was empty from the start adds nothing.
    AddHeldToBlock(frame, frame.FrameWindow(), held, offered, block);
  }
}

// An active trend chart just leaves tick mode. For another view the page is asked, by a posted
// message, to change the view's kind after this command has returned.
void MinuteChartCommand(IMainFrame &frame) {
  IView *active = Active(frame);
  IPageHost *page = frame.PageHost();
  if (!active || !page) return;
  if (active->Kind() == VIEW_TREND) {
    if (IChartView *chart = active->AsChart(); chart && chart->TickMode()) chart->ToggleTickMode();
    return;
  }
  if (IViewCommands *c = CommandsOf(active)) {
    // Written through the pointer into the history entry itself, unlike in SwitchChartKind, and
    // before the message is posted, so the cleared options are in place when the page handles it.
    if (VIEW_ATTR_12 *history = c->LatestHistoryEntry(VIEW_TREND)) history->options = 0;
  }
  PostMessage(page->Window(), WM_PAGE_SETVIEWTYPE + 2, 0, reinterpret_cast<LPARAM>(active));
}

}  // namespace

// ---- The block chooser ----

BlockChooserFn DefaultBlockChooser() {
  // The result is the chosen block's number, or -1 when the dialog is cancelled or closes without
  // a block. The number is read before the dialog is freed at the end of the function.
  return [](IMainFrame &frame, const char *caption, int mode) {
    const BlockDialogMode m = mode == kBlockDialogEdit ? BlockDialogMode::Edit : BlockDialogMode::Choose;
    std::unique_ptr<TEdtBlk> dialog(new TEdtBlk(frame.Form(), BLOCK_USER, BLOCK_USER, m));
    dialog->SetCaption(caption);
    const bool ok = dialog->ShowModal() == mrOk;
    return ok && dialog->BlockChosen() ? dialog->ChosenBlock() : -1;
  };
}

// Returned by reference, so assigning to it replaces the chooser for all callers. It may be set to
// an empty function: callers test it before use.
BlockChooserFn &BlockChooser() {
  static BlockChooserFn chooser = DefaultBlockChooser();
  return chooser;
}

// ---- Common steps ----

void ClickZoomStrip(IView *view) {
  // The click is posted to the view's command strip, so the strip handles it after the current
  // command is done. A view without a strip ignores it.
  IViewCommands *c = CommandsOf(view);
  if (HWND strip = c ? c->CommandStripWindow() : nullptr) PostMessage(strip, WM_LBUTTONDOWN, 0, 0);
}

// Gives the list a chart can page through and the position in it, counted from 0; handle 0 means
// no list.
DWORD InstrumentListOf(IView *view, int32_t *position) {
  *position = 0;
  if (!view) return 0;
  if (IQuoteBoardView *board = view->AsQuoteBoard()) {
    const int rows = board->RowCount();
    if (rows <= 0) return 0;
    // A board has no list of its own here: its rows are copied into a new one at every call, in
    // their present order, so later sorting does not change it. The new list must go to a view or
    // be released; ChartButton releases it if no view was made and it has no holders.
    std::vector<STKPTR> entries;
    entries.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) entries.push_back(board->RowInstrument(r));
    *position = board->CurrentRow() - 1;
    return NewStkList(entries.data(), rows);
  }
  // A chart's or an F10 text view's own list; the other kinds hold none.
  IViewCommands *c = CommandsOf(view);
  const DWORD list = c ? c->ListHandle() : 0;
  // A handle that no longer leads to a list is reported as none, with position 0.
  if (!StkListOf(list)) return 0;
  *position = c->ListPosition();
  return list;
}

// Uses the linked view of this kind if there is one, else replaces the active view. withRecord
// decides whether an existing view gets the whole record, with period and list, or just instrument
// and block; a new view gets the whole record in either case.
IView *ShowInLinkedView(IMainFrame &frame, int16_t kind, VIEW_ATTR_12 &attributes, bool withRecord) {
  IPageHost *page = frame.PageHost();
  if (!page) return nullptr;
  if (IView *view = FindViewOfKind(page, kind, true)) {
    ShowInView(view, attributes.stk, attributes.blockNo, withRecord ? &attributes : nullptr);
    MakeViewActive(view);
    ZoomFollow(frame.PageHost(), view);
    return view;
  }
  return ReplaceActiveView(frame, attributes);
}

IView *ShowInLinkedChart(IMainFrame &frame, int16_t kind, VIEW_ATTR_12 &attributes) {
  // Must be asked before ShowInLinkedView, which may make the view: afterwards a new chart could
  // not be told from an old one.
  const bool existed = FindViewOfKind(frame.PageHost(), kind, true) != nullptr;
  IView *view = ShowInLinkedView(frame, kind, attributes, true);
  AlignTickMode(frame, view, !existed);
  return view;
}

// Shortens a block name for a tab by dropping the ending below. The name is first cut to the
// buffer's size; a null name gives an empty text.
void BoardTabText(const char *name, char *out, size_t outSize) {
  std::snprintf(out, outSize, "%s", name ? name : "");
  const size_t n = std::strlen(out);
  static const char kMarketWord[] = "市场";
  const size_t m = sizeof kMarketWord - 1;
  // A trailing "市场" only when it starts on a character boundary.
  if (n < m || std::strcmp(out + n - m, kMarketWord) != 0) return;
  // Walks by characters: a byte from 0x81 up starts a double-byte character. In "深圳市场", 8 bytes in
  // GBK, the ending starts at byte 4, and the walk stops at 0, 2, 4, so it is cut. If the walk
  // jumps past that point, the match began inside a character and the name stays whole.
  size_t i = 0;
  while (i < n - m) i += static_cast<unsigned char>(out[i]) >= 0x81 ? 2 : 1;
  if (i == n - m) out[n - m] = 0;
}

// A negative current asks for the first shown period; otherwise the search starts at current's
// place in the order. The result is -1 if no period is shown.
int NextCyclePeriod(int current, bool forward) {
  bool any = false;
  for (int i = 0; i < PERIOD_COUNT; ++i) any = any || (PeriodShown[i] && PeriodOrder[i] < PERIOD_COUNT);
  if (!any) return -1;
  if (current < 0) {
    for (int i = 0; i < PERIOD_COUNT; ++i)
      if (PeriodShown[i]) return PeriodOrder[i];
  }
  int pos = PERIOD_COUNT;
  for (int i = 0; i < PERIOD_COUNT; ++i) {
    if (PeriodOrder[i] == current) {
      pos = i;
      break;
    }
  }
  // Adding PERIOD_COUNT - 1 modulo PERIOD_COUNT is one step back without a negative index. Hidden
  // periods are passed over, and the walk is long enough to come round to the starting place, so a
  // cycle of one period returns that period.
  for (int step = 0; step < PERIOD_COUNT + 1; ++step) {
    pos = (pos + (forward ? 1 : PERIOD_COUNT - 1)) % PERIOD_COUNT;
    if (PeriodShown[pos]) return PeriodOrder[pos];
  }
  return -1;
}

// ---- Board and period ----

IView *ShowBlockInBoard(IMainFrame &frame, int block) {
  IPageHost *page = frame.PageHost();
  if (!page) return nullptr;
  IView *board = Active(frame);
  if (!board || board->Kind() != VIEW_REPORT) {
    board = FindViewOfKind(page, VIEW_REPORT, false);
    if (board) {
      MakeViewActive(board);
      ZoomFollow(frame.PageHost(), board);
    }
  }
  if (!board) {
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_REPORT, &a);
    IView *made = ReplaceActiveView(frame, a);
    if (!made || block == -1) return made;
    if (IViewCommands *c = CommandsOf(made)) {
      // The attributes are the new view's own, held by reference, so the changes below act on the
      // view. A full list without the block loses its last entry: 16 items become 15, and the
      // block goes in as the sixteenth.
      VIEW_ATTR_12 &attr = c->Attributes();
      bool held = false;
      const DWORD count = std::min<DWORD>(attr.itemCount, kMaxNewBoardItems);
      for (DWORD i = 0; i < count; ++i) held = held || attr.items[i] == block;
      attr.itemCount = count;
      if (!held) {
        if (attr.itemCount == kMaxNewBoardItems) --attr.itemCount;
        attr.items[attr.itemCount++] = static_cast<WORD>(block);
      }
      attr.blockNo = static_cast<DWORD>(block);
    }
    return made;
  }
  if (block == -1) return board;
  IQuoteBoardView *tabs = board->AsQuoteBoard();
  // A tab that already shows the block is selected, so a block gets no second tab.
  if (!tabs || SelectBoardTab(*tabs, block)) return board;
  if (tabs->TabCount() >= kMaxTabs) tabs->DropLastTab();
  AppendBoardTab(*tabs, block);
  return board;
}

bool SelectBoardTab(IQuoteBoardView &board, int block) {
  for (int t = 0; t < board.TabCount(); ++t) {
    if (board.TabBlock(t) == block) {
      board.SelectTab(t);
      return true;
    }
  }
  return false;
}

// An unknown block number still gets a tab, with an empty caption.
void AppendBoardTab(IQuoteBoardView &board, int block) {
  char text[32];
  const BLOCKINFO *info = TBlockGroup::GetBlock(block);
  BoardTabText(info ? info->name : "", text, sizeof text);
  board.AppendTab(block, text);
}

void SwitchChartPeriod(IMainFrame &frame, int period) {
  IPageHost *page = frame.PageHost();
  IView *active = Active(frame);
  if (!page || !active) return;
  // Tick is a mode of the trend chart and not a period of the technical chart. An active trend
  // chart is switched directly, and a second call leaves it in tick mode; for another view the
  // page gets a posted request.
  if (period == PERIOD_TICK) {
    if (active->Kind() == VIEW_TREND) {
      if (IChartView *chart = active->AsChart(); chart && !chart->TickMode()) chart->ToggleTickMode();
    } else {
      PostMessage(page->Window(), WM_PAGE_SETVIEWTYPE + 1, 0, reinterpret_cast<LPARAM>(active));
    }
    return;
  }
  if (ITechChartView *tech = active->AsTechChart()) {
    tech->ChangePeriod(period);
    return;
  }
  VIEW_ATTR_12 a = AttributesFromActive(active, VIEW_TECH);
  // The two free-length periods are not written into the record, which keeps the default period.
  // The finished chart gets them through ChangePeriod, the same way as a chart that is already
  // active.
  const bool asks = period == PERIOD_ANYMIN || period == PERIOD_ANYDAY;
  if (!asks) a.period = static_cast<BYTE>(period);
  a.list = InstrumentListOf(active, &a.listPos);
  IView *chart = ShowInLinkedView(frame, VIEW_TECH, a, true);
  if (ITechChartView *tech = asks && chart ? chart->AsTechChart() : nullptr) tech->ChangePeriod(period);
}

// ---- The dispatcher ----

void ExecuteHotkeyCommand(IMainFrame &frame, int commandId) {
  // The low byte is read as signed: 200 becomes -56 and is turned away by the range test, while
  // 0x126 is taken as 38.
  const int id = static_cast<signed char>(commandId & 0xFF);
  if (id < 1 || id > kHotKeyCommands) return;
  IFrameHandlers *handlers = HandlersOf(frame);
  IView *active = Active(frame);
  IChartView *chart = active ? active->AsChart() : nullptr;
  ITechChartView *tech = active ? active->AsTechChart() : nullptr;
  IQuoteBoardView *board = active ? active->AsQuoteBoard() : nullptr;
  // Period codes for ids 2 to 15, in the order of the ids: id 10 reads entry 8, code 8, the day
  // chart.
  static const BYTE kPeriods[15] = {1, 2, 4, 5, 6, 7, 13, 14, 8, 9, 10, 11, 3, 12};
  if (id == 1) {
    SwitchChartPeriod(frame, PERIOD_TICK);
  } else if (id >= 2 && id <= 15) {
    SwitchChartPeriod(frame, kPeriods[id - 2]);
  } else if (id >= 16 && id <= 27) {
    // Ids 22 to 27 open the same six blocks as 16 to 21: id 25 gives (25 - 16) % 6 = 3. They
    // differ in the sort request posted to the board afterwards.
    IView *shown = ShowBlockInBoard(frame, BoardBlockOf((id - 16) % 6));
    if (id >= 22 && shown && shown->Window()) PostMessage(shown->Window(), WM_REPORT_SETSORT, 11, 0);
  } else if (id >= 28 && id <= 31) {
    if (chart) chart->ViewCommand(id);
  } else if (id >= 32 && id <= 35) {
    LeadingIndexChart(frame, id <= 33 ? 0 : 1);
  } else if (id == 36 || id == 37) {
    SwitchChartKind(frame);
  } else if (id == 38 || id == 39) {
    ShowBlockInBoard(frame, OwnUserBlock(frame));
  } else if (id == 40 || id == 41) {
    ClickZoomStrip(active);
  } else if (id == 42 || id == 43 || id == 74) {
    // Id 74 walks the cycle backwards, 42 and 43 forwards.
    PeriodCycle(frame, id != 74);
  } else if (id == 44 || id == 45) {
    NewsCommand(frame);
  } else if (id == 46 || id == 47) {
    F10Command(frame);
  } else if (id == 48) {
    TradingCommand(frame);
  } else if (id == 49) {
    if (active) active->Notify(20, STKPTR(0, 0, 0), 0, 0);
  } else if (id == 50 || id == 51) {
    NotesCommand(frame, id == 50 ? 0 : 2);
  } else if (id >= 52 && id <= 57) {
    RankingCommand(frame, id - 52);
  } else if (id == 58) {
    if (handlers) handlers->N55Click(nullptr);
  } else if (id == 59) {
    if (handlers) handlers->MenuItem95Click(nullptr);
  } else if (id == 60) {
    if (active && frame.PageHost())
      PostMessage(frame.PageHost()->Window(), WM_PAGE_CLOSEVIEW, 0, reinterpret_cast<LPARAM>(active));
  } else if (id == 61 || id == 75) {
    if (handlers) handlers->ToolButton23Click(nullptr);
  } else if (id == 62) {
    if (handlers) handlers->ToolButton9Click(nullptr);
  } else if (id == 63 || id == 64) {
    if (board) id == 63 ? board->AddBlockTab() : board->CloseBlockTab();
  } else if (id == 65) {
    AddToUserBlockCommand(frame);
  } else if (id == 66) {
    if (chart && handlers) handlers->ToolButton22Click(nullptr);
  } else if (id == 67 || id == 68 || id == 69 || id == 72 || id == 73) {
    if (tech) tech->ChartMenuCommand(id);
  } else if (id == 70 || id == 71) {
    if (tech) {
      const int mode = id == 70 ? 1 : 2;
      // Giving the command for the mode already set switches ex-rights off: 70 sets mode 1, and 70
      // again sets 0. From mode 1, id 71 goes straight to 2.
      tech->SetExRights(tech->ExRightsMode() == mode ? 0 : mode);
    }
  } else if (id == 76) {
    if (handlers) handlers->MenuItem109Click(nullptr);
  } else if (id >= 77 && id <= 80) {
    // ViewCommand belongs to the general chart interface, but these ids are meant for technical
    // charts, so both interfaces are required; ids 28 to 31 go to either kind of chart.
    if (tech && chart) chart->ViewCommand(id);
  } else if (id == 81) {
    if (handlers) handlers->S1Click(nullptr);
  } else if (id == 82) {
    MinuteChartCommand(frame);
  }
}
