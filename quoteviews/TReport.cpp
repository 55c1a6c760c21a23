/*
 * Shows the instruments of a block as a quote grid with one tab per block, and keeps the rows
 * sorted, painted and supplied with quotes. LoadTab copies the block's members into rows, removes
 * hidden codes, rebuilds rowIndex and calls Resort, which either sorts at once or sends a request
 * whose reply comes back as WM_REPORT_DATAFILE and ends in LoadSortReply. The members rows,
 * rowCount and rowIndex must change together, and grid row r shows rows[r - 1] because row 0 holds
 * the titles. attributes.stk carries the current instrument across reloads and sorts. The block
 * store can be rebuilt with new numbers, so FollowBlockStore has to run before stored block
 * numbers are used.
 */
#include "quoteviews/TReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "datacore/ReplyMessages.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "elib/EMem.h"
#include "forms/TApplication.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "pages/StkList.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "pages/ViewRoutines.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/HotKeyText.h"
#include "quoteviews/ReportDragDrop.h"
#include "quoteviews/ReportSort.h"
#include "quoteviews/TAdjTitle.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModifyAlert.h"

// Set while the vertical scroll bar is held or a paging key is down, and shared by all boards.
// DrawGrid1TopLeftChanged then asks for no new subscription; the release does so once for the
// whole movement.
BYTE ReportScrolling = 0;

namespace {

// The window procedures the boards replaced on their vertical scroll bars.
std::unordered_map<HWND, WNDPROC> &ReplacedProcs() {
  // Keyed by window handle, because the one static procedure serves the bars of all boards and has
  // no board pointer to work from.
  static std::unordered_map<HWND, WNDPROC> procs(10);
  return procs;
}

// The end of a drag is recognised by the bar losing the mouse capture, which also covers a drag
// that is broken off without a button release. lParam is the window that gains the capture, so the
// bar taking it itself does not count.
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    ReportScrolling = 1;
  } else if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != hwnd) {
    ReportScrolling = 0;
    if (MFrame != nullptr) PostMessage(MFrame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
  }
  const auto it = ReplacedProcs().find(hwnd);
  if (it == ReplacedProcs().end() || it->second == nullptr) return 0;
  return CallWindowProc(it->second, hwnd, message, wParam, lParam);
}

constexpr DWORD kNoSortChange = 0xFFFFFFFFu;

}  // namespace

void RegisterReportView() { RegisterViewClass<TReport>(VIEW_REPORT); }

void AddReportServices(FrameServices &services) {
  RegisterReportView();
  services.saveColumnSchemes = [] { SaveColumnSchemes(); };
}

// Works in a fixed order: attributes, tabs as plain block numbers, column schemes and buffers,
// controls, and only then fonts and colours, which need the grid. The tab strip stays empty here;
// OnFirstShow fills it and loads the first rows.
TReport::TReport(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                 const VIEW_ATTR_12 *given)
    : TChildView(owner, place, givenHistory, data, given) {
  SetName("Report");
  // 2. The attributes.
  TakeAttributes(VIEW_REPORT, given);

  // 3. Tabs, current block and columns from the view data.
  const int tabs = viewData->tabCount < static_cast<DWORD>(kMaxTabs) ? static_cast<int>(viewData->tabCount) : kMaxTabs;
  tabCount = tabs;
  bool currentAmongTabs = false;
  for (int i = 0; i < tabs; ++i) {
    tabBlocks[i] = viewData->tabs[i];
    if (viewData->tabs[i] == viewData->blockNo) currentAmongTabs = true;
  }
  // A current block that is on no tab gives way to the first tab; with no tabs at all the given
  // number is kept.
  attributes.blockNo = currentAmongTabs || tabs == 0 ? viewData->blockNo : tabBlocks[0];
  attributes.columnCount = viewData->columnCount < static_cast<DWORD>(kMaxBoardColumns) ? viewData->columnCount
                                                                                         : kMaxBoardColumns;
  std::memcpy(attributes.columns, viewData->columns, sizeof attributes.columns);
  attributes.fixedColumns = static_cast<int32_t>(viewData->fixedColumns);
  attributes.sortField = viewData->sortField;

  // 4. The current instrument must be on a tab.
  if (!attributes.stk.IsEmpty() && !BlockHolds(static_cast<int>(attributes.blockNo), attributes.stk)) {
    // The tabs are searched from left to right for one whose block holds the instrument; if none
    // does, a tab for its whole market is added.
    int found = -1;
    for (int i = 0; i < tabCount && found < 0; ++i) {
      if (tabBlocks[i] != attributes.blockNo && BlockHolds(tabBlocks[i], attributes.stk)) found = i;
    }
    if (found >= 0) {
      attributes.blockNo = tabBlocks[found];
    } else {
      // The market number is used as the block number of the market's own block. With all tabs
      // taken, the last one is overwritten to make room.
      const int market = attributes.stk.market;
      if (tabCount >= kMaxTabs) tabCount = kMaxTabs - 1;
      tabBlocks[tabCount++] = static_cast<WORD>(market);
      attributes.blockNo = static_cast<DWORD>(market);
    }
  }
  // The load count and the held blocks let FollowBlockStore notice a rebuilt store later and find
  // each tab's block again under its new number.
  tabsLoadCount_ = TBlockGroup::loadCount;
  for (int i = 0; i < tabCount; ++i) tabHeld[i] = HeldBlock::Of(tabBlocks[i]);
  SyncAttributeTabs();

  // 5.-7.
  LoadColumnSchemes(viewData);
  // Both arrays are allocated once at their maximum size, so loading only has to clamp the count.
  // They become null again in FreeBuffers, which is why so many methods test rows first.
  rows = static_cast<ReportRow *>(EMemAlloc(sizeof(ReportRow) * kMaxReportRows));
  keys = static_cast<double *>(EMemAlloc(sizeof(double) * kMaxReportRows));
  IMainFrame *frame = Frame();
  gridLines = frame != nullptr && frame->Menus() != nullptr && frame->Menus()->Checked(FrameMenuFlag::ReportGridding);
  invertDisplay = GetPrivateProfileInt("Parameter", "InvertDisplay", 0, kSharedSettingFile) != 0;

  // The controls.
  ToolPanel = new TPanel(this);
  ToolPanel->SetName("ToolPanel");
  ToolPanel->SetParent(this);
  ToolPanel->SetAlign(alBottom);
  ToolPanel->SetHeight(19);
  ToolPanel->SetBevelOuter(bvNone);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(ToolPanel);
  Panel1->SetAlign(alRight);
  Panel1->SetWidth(60);
  Panel1->SetBevelOuter(bvNone);
  // The panel shows and hides the bar: shown while the columns do not all fit.
  Panel1->SetVisible(false);
  ScrollBar1 = new TScrollBar(this);
  ScrollBar1->SetName("ScrollBar1");
  ScrollBar1->SetParent(Panel1);
  ScrollBar1->SetAlign(alClient);
  Tabs = new TTabSet(this);
  Tabs->SetName("Tabs");
  Tabs->SetParent(ToolPanel);
  Tabs->SetAlign(alClient);
  Tabs->Font()->SetName("Verdana");
  Tabs->OnChange = Method(this, &TReport::TabsChange);
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(alRight);
  Panel2->SetWidth(18);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetVisible(false);
  ScrollBar2 = new TScrollBar(this);
  ScrollBar2->SetName("ScrollBar2");
  ScrollBar2->SetParent(Panel2);
  ScrollBar2->SetKind(sbVertical);
  ScrollBar2->SetAlign(alClient);
  DrawGrid1 = new TMsgDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetParent(this);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->SetDefaultRowHeight(20);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(1);
  DrawGrid1->SetOptions(goColSizing | goColMoving);
  DrawGrid1->SetScrollBars(ssNone);
  // The grid draws no cells itself; DrawGrid1DrawCell and the direct repaints in RedrawRow do it
  // through the same PaintReportCell.
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetGridLineWidth(0);
  // One title row and one data row are the least the grid gets, so an empty board still has a
  // blank row 1 that stands for no instrument.
  DrawGrid1->SetRowCount(2);
  DrawGrid1->OnDrawCell = Method(this, &TReport::DrawGrid1DrawCell);
  DrawGrid1->OnColumnMoved = Method(this, &TReport::DrawGrid1ColumnMoved);
  DrawGrid1->OnDblClick = Method(this, &TReport::DrawGrid1DblClick);
  DrawGrid1->OnKeyDown = Method(this, &TReport::DrawGrid1KeyDown);
  DrawGrid1->OnKeyDown2 = Method(this, &TReport::DrawGrid1KeyDown2);
  DrawGrid1->OnKeyUp2 = Method(this, &TReport::DrawGrid1KeyUp2);
  DrawGrid1->OnLButtonDown = Method(this, &TReport::DrawGrid1LButtonDown);
  DrawGrid1->OnLButtonUp = Method(this, &TReport::DrawGrid1LButtonUp);
  DrawGrid1->OnRButtonDown = Method(this, &TReport::DrawGrid1RButtonDown);
  Timer1 = new TTimer(this);
  // Ten ticks a second drive the highlight clock in Timer1Timer.
  Timer1->SetInterval(100);
  Timer1->OnTimer = Method(this, &TReport::Timer1Timer);
  DrawGrid1->OnMouseMove = Method(this, &TReport::DrawGrid1MouseMove);
  DrawGrid1->OnTopLeftChanged = Method(this, &TReport::DrawGrid1TopLeftChanged);
  ScrollBar1->OnScroll = Method(this, &TReport::ScrollBar1Scroll);
  ScrollBar2->OnScroll = Method(this, &TReport::ScrollBar2Scroll);
  OnResize = Method(this, &TReport::FormResize);
  // A press on the tab strip makes the board the active view (the view base does it for
  // presses on the board itself).
  Tabs->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) { MakeActive(); };
  OnClose = Method(this, &TReport::FormClose);
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  BuildPopupMenu();
  DrawGrid1->SetPopupMenu(PopupMenu1);

  // 8. The vertical scroll bar's window procedure.
  ReplaceScrollBarProc();

  // 9.-10.
  savedSortField_ = static_cast<int>(attributes.sortField);
  ApplyColors();
  for (DWORD i = 0; i < attributes.columnCount; ++i) {
    if (attributes.columns[i] == savedSortField_) attributes.sortField = static_cast<DWORD>(savedSortField_);
  }
  descending = 1;
  UpdateHotKeyCaptions();
}

// FormClose normally releases everything and sets closed_; this covers a board destroyed without
// being closed. The drop target can be revoked only while the grid still has its window.
TReport::~TReport() {
  if (dropTarget_ != nullptr && DrawGrid1 != nullptr && DrawGrid1->HandleAllocated()) RevokeDragDrop(DrawGrid1->Handle());
  dropTarget_ = nullptr;
  if (!closed_) {
    RestoreScrollBarProc();
    FreeBuffers();
    DeleteFonts();
  }
}

IMainFrame *TReport::Frame() const { return page != nullptr ? &page->Frame() : MFrame; }

// Posted rather than sent, so the frame acts after the row and scroll changes in progress are
// finished.
void TReport::PostResubscribe() {
  IMainFrame *frame = Frame();
  if (frame != nullptr) PostMessage(frame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
}

// True when some other view of the page is zoomed. The board then sends no periodic requests and
// reports no visible contracts. Without a page, or with nothing zoomed, the answer is false.
bool TReport::OtherViewZoomed() {
  IView *zoomed = page != nullptr ? page->ZoomedView() : nullptr;
  return zoomed != nullptr && zoomed != static_cast<IView *>(this);
}

void TReport::SetOrderContract(const STKPTR &stk) {
  IMainFrame *frame = Frame();
  if (frame != nullptr && frame->TradingPanel() != nullptr) frame->TradingPanel()->SetOrderContract(stk);
}

// The old procedure must be in the map before the bar gets its next message, since ScrollBarProc
// answers 0 and passes nothing on for a bar it does not find.
void TReport::ReplaceScrollBarProc() {
  HWND bar = ScrollBar2->Handle();
  const LONG_PTR old = SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ScrollBarProc));
  ReplacedProcs()[bar] = reinterpret_cast<WNDPROC>(old);
}

// May be called again without harm to the bar: once the entry is erased, a second call finds
// nothing and returns.
void TReport::RestoreScrollBarProc() {
  if (ScrollBar2 == nullptr || !ScrollBar2->HandleAllocated()) return;
  HWND bar = ScrollBar2->Handle();
  const auto it = ReplacedProcs().find(bar);
  if (it == ReplacedProcs().end()) return;
  SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
  ReplacedProcs().erase(it);
}

// The count and the index are cleared along with the buffers, so a quote arriving afterwards finds
// no row.
void TReport::FreeBuffers() {
  EMemFree(rows);
  EMemFree(keys);
  rows = nullptr;
  keys = nullptr;
  rowCount = 0;
  rowIndex.Clear();
}

// ---- Tabs ----

void TReport::TabCaption(const BLOCKINFO *block, char *out, size_t outSize) {
  // The precision bounds the read to the name field, which may be filled to its last byte without
  // a terminator.
  std::snprintf(out, outSize, "%.*s", static_cast<int>(sizeof block->name), block->name);
  static const char kMarket[] = "市场";
  // A trailing \"市场\" is cut off to shorten the tab, so \"上海市场\" becomes \"上海\". The lengths are
  // in bytes and come from the literal itself.
  const size_t n = std::strlen(out);
  const size_t m = sizeof kMarket - 1;
  if (n >= m && std::strcmp(out + n - m, kMarket) == 0) out[n - m] = '\0';
}

// The attributes hold a second copy of the tab numbers, the one the page saves. Each change of
// tabBlocks has to be followed by this call; places past tabCount are zeroed.
void TReport::SyncAttributeTabs() {
  attributes.itemCount = static_cast<DWORD>(tabCount);
  for (int i = 0; i < kMaxTabs; ++i) attributes.SetBoardTab(i, i < tabCount ? tabBlocks[i] : 0);
}

int TReport::FindTab(int block) const {
  for (int i = 0; i < tabCount; ++i) {
    if (tabBlocks[i] == block) return i;
  }
  return -1;
}

// Neither loads nor selects the tab, and checks neither for a free place nor for a duplicate:
// callers make sure that tabCount is below kMaxTabs and, where it matters, ask FindTab first. An
// unknown block gets an empty caption.
int TReport::AppendTab(int block) {
  char caption[32] = "";
  if (const BLOCKINFO *b = TBlockGroup::GetBlock(block)) TabCaption(b, caption, sizeof caption);
  tabHeld[tabCount] = HeldBlock::Of(block);
  tabBlocks[tabCount++] = static_cast<WORD>(block);
  Tabs->Tabs()->Add(caption);
  SyncAttributeTabs();
  return tabCount - 1;
}

// Takes the tab out of the number arrays, the strip and the attributes, but loads nothing; when
// the current tab goes, currentTab becomes -1 and the caller must load another. An index of -1, as
// FindTab returns for a missing block, is ignored.
void TReport::RemoveTab(int index) {
  if (index < 0 || index >= tabCount) return;
  for (int i = index; i + 1 < tabCount; ++i) {
    tabBlocks[i] = tabBlocks[i + 1];
    tabHeld[i] = tabHeld[i + 1];
  }
  --tabCount;
  tabBlocks[tabCount] = 0;
  tabHeld[tabCount] = HeldBlock();
  // The strip keeps its mark on the tab it showed (the tabs after the removed one move
  // left); on the removed tab itself it marks the current tab, if any.
  int marked = Tabs->TabIndex();
  // With the mark on tab 2, removing tab 1 puts it on 1, the same block in its new place; removing
  // tab 2 itself leaves no mark of its own.
  if (marked == index) {
    marked = -1;
  } else if (marked > index) {
    --marked;
  }
  // Deleting a strip entry can move the selection. Without its event that does not run LoadTab
  // while the arrays and the strip disagree.
  auto change = Tabs->OnChange;
  Tabs->OnChange = nullptr;
  if (index < Tabs->Tabs()->Count()) Tabs->Tabs()->Delete(index);
  Tabs->OnChange = change;
  if (currentTab == index) {
    currentTab = -1;
  } else if (currentTab > index) {
    --currentTab;
  }
  SelectTabQuietly(marked >= 0 ? marked : currentTab);
  SyncAttributeTabs();
}

// Compares load counts and, after a rebuild of the store, looks up each tab's block again, drops
// the tabs whose block is gone and renumbers the rest. Returns true only when a rebuild was seen.
// Raw BLOCKINFO pointers and block numbers kept from before the call may be stale afterwards.
bool TReport::FollowBlockStore() {
  if (tabsLoadCount_ == TBlockGroup::loadCount) return false;
  tabsLoadCount_ = TBlockGroup::loadCount;
  // Stays set until LoadTab runs: when the shown block survives, its rows are not copied again
  // here, and the next market data notice uses this flag to do it.
  shownRemade_ = true;
  // The strip holds the tabs once the board has been shown.
  const bool onStrip = Tabs->Tabs()->Count() == tabCount;
  // Tabs are packed to the left in place. With tabs A, B, C and C shown, losing B moves C from 2
  // to 1 and currentTab follows to 1. Since kept is at most i, no entry is overwritten before it
  // has been read.
  const int shown = currentTab;
  int kept = 0;
  int current = -1;
  auto change = Tabs->OnChange;
  Tabs->OnChange = nullptr;
  for (int i = 0; i < tabCount; ++i) {
    const BLOCKINFO *b = tabHeld[i].Find();
    if (b == nullptr) {
      // The strip has already lost the tabs dropped before this one, so tab i now sits at position
      // kept.
      if (onStrip && kept < Tabs->Tabs()->Count()) Tabs->Tabs()->Delete(kept);
      continue;
    }
    tabBlocks[kept] = static_cast<WORD>(b->number);
    tabHeld[kept] = tabHeld[i];
    tabHeld[kept].number = b->number;
    if (onStrip) {
      char caption[32];
      TabCaption(b, caption, sizeof caption);
      Tabs->Tabs()->SetStrings(kept, caption);
    }
    if (i == shown) current = kept;
    ++kept;
  }
  Tabs->OnChange = change;
  for (int i = kept; i < tabCount; ++i) {
    tabBlocks[i] = 0;
    tabHeld[i] = HeldBlock();
  }
  tabCount = kept;
  currentTab = current;
  SyncAttributeTabs();
  // The old descriptor of the shown block may hold another block now.
  shownBlock = current >= 0 ? TBlockGroup::GetBlock(tabBlocks[current]) : nullptr;
  // Three outcomes: the shown block lives on under its new number, or the first remaining tab
  // takes over, or the fallback block is opened. The last two load rows only once the board has
  // been shown; before that OnFirstShow does it.
  if (current >= 0) {
    attributes.blockNo = tabBlocks[current];
    if (onStrip) SelectTabQuietly(current);
  } else if (tabCount > 0) {
    attributes.blockNo = tabBlocks[0];
    if (shownOnce) {
      SelectTabQuietly(0);
      LoadTab(0, false);
    }
  } else if (shownOnce) {
    ShowFallbackBlock();
  }
  return true;
}

// An open modal dialog keeps the keyboard, so the grid does not take the focus away from it.
void TReport::FocusGrid() {
  if (Application->ModalLevel() == 0 && DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
}

// Moves the mark without the change event, which would run LoadTab as if the trader had picked the
// tab.
void TReport::SelectTabQuietly(int index) {
  auto change = Tabs->OnChange;
  Tabs->OnChange = nullptr;
  Tabs->SetTabIndex(index);
  Tabs->OnChange = change;
}

// Looks at the members in the block store, not at rows, so a hidden instrument still counts as
// held.
bool TReport::BlockHolds(int block, const STKPTR &stk) const {
  const BLOCKINFO *b = TBlockGroup::GetBlock(block);
  if (b == nullptr || b->members == nullptr) return false;
  for (int i = 0; i < b->count; ++i) {
    if (b->members[i].stk.SameAs(stk)) return true;
  }
  return false;
}

void TReport::TabsChange(TObject *Sender, int NewTab, bool &AllowChange) {
  AllowChange = true;
  (void)Sender;
  LoadTab(NewTab, true);
}

// Only the program's own blocks, up to BLOCK_PRESET, have hidden codes. Rows may move up and
// rowCount may shrink, so rowIndex has to be rebuilt afterwards, as the callers do.
void TReport::ApplyHiddenCodes() {
  if (shownBlock == nullptr || shownBlock->kind > BLOCK_PRESET || rows == nullptr) return;
  char list[kHiddenCodesBytes];
  ReadHiddenCodes(shownBlock->name, list, sizeof list);
  rowCount = RemoveHiddenRows(rows, rowCount, list);
}

// A saved top row wins over the centred one only if it lies between gridRow less one page (at
// least 1) and the centred top. For grid row 50 with 20 visible rows it must be 30 or more. A
// savedTop of -1 always means centring.
void TReport::SetTopRowCentred(int gridRow, int savedTop) {
  const int visible = DrawGrid1->VisibleRowCount();
  int top = CentredTopRow(gridRow, rowCount, visible);
  if (savedTop >= 1 && savedTop >= (gridRow - visible > 1 ? gridRow - visible : 1) && savedTop <= top) top = savedTop;
  DrawGrid1->SetTopRow(top);
}

// Loads the block of a tab into the grid. fromStrip marks a choice by the trader, after which the
// order entry is told of no instrument and the grid gets the focus; storeRemade marks a reload
// after a store rebuild, which must disturb neither.
void TReport::LoadTab(int index, bool fromStrip, bool storeRemade) {
  Tabs->SetSelectedColor(clBtnFace);
  // Raised before any early return, so a sort reply still under way for the former tab no longer
  // matches and is dropped.
  ++requestNo;
  if (index < 0 || index >= tabCount) return;
  currentTab = index;
  shownRemade_ = false;
  attributes.blockNo = tabBlocks[index];
  shownBlock = TBlockGroup::GetBlock(tabBlocks[index]);
  if (shownBlock == nullptr || shownBlock->members == nullptr || rows == nullptr) return;

  // The scheme comes first because it sets the sort field used by Resort. Then the rows are
  // copied, the hidden ones removed and the index built over what is left; any other order would
  // leave rowIndex pointing at wrong rows.
  ApplyColumnScheme();
  TakeBlockRows();
  ApplyHiddenCodes();
  rowIndex.Rebuild(rows, rowCount);
  int r = FindReportRow(rows, rowCount, attributes.stk);
  if (r < 0) r = 0;

  // No rows give a row count of 2, five rows give 6: the title row plus at least one line.
  DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
  const int firstFree = DrawGrid1->FixedCols();
  if (firstFree < DrawGrid1->ColCount()) DrawGrid1->SetCol(firstFree);
  DrawGrid1->SetRow(r + 1);
  SetTopRowCentred(r + 1, -1);

  const bool byTrader = fromStrip && !storeRemade;
  if (!storeRemade) SetActiveControl(DrawGrid1);
  // If the former instrument is not in this block, the first row becomes current.
  if (rowCount > 0) attributes.stk = rows[r].stk;
  if (IsActiveBoard() && byTrader) SetOrderContract(STKPTR());
  // Before the first show there is no request; OnFirstShow sorts and subscribes itself at its end.
  if (shownOnce) {
    Resort(byTrader);
    PostResubscribe();
  }
  SetVerticalBar();
  SetHorizontalBar();
  DrawGrid1->Invalidate();
  if (byTrader) FocusGrid();
}

// The board works on its own copy, so sorting and hiding leave the order of the store alone.
// Highlights start cleared, and members beyond kMaxReportRows are not shown.
void TReport::TakeBlockRows() {
  rowCount = shownBlock->count < kMaxReportRows ? shownBlock->count : kMaxReportRows;
  for (int i = 0; i < rowCount; ++i) {
    rows[i] = shownBlock->members[i];
    rows[i].changeMask = 0;
    rows[i].changeTick = 0;
  }
}

// The last remaining tab cannot be closed this way.
void TReport::CloseCurrentTab() {
  if (currentTab < 0 || tabCount < 2) return;
  const int closing = currentTab;
  RemoveTab(closing);
  // The strip moves to the tab on the left (the former second when the first closed) and
  // loads it as its change event does: the order entry told of no instrument, the grid
  // focused.
  const int next = closing > 0 ? closing - 1 : 0;
  SelectTabQuietly(next);
  LoadTab(next, true);
}

// ---- First show ----

void TReport::OnFirstShow() {
  FollowBlockStore();
  // Instruments dropped on the grid (not on the tabs or the scroll bars) arrive here
  // through WM_REPORT_DROP.
  if (dropTarget_ == nullptr) {
    auto *target = new CReportViewDropTarget(Handle());
    if (RegisterDragDrop(DrawGrid1->Handle(), target) == S_OK) dropTarget_ = target;
    target->Release();  // the registration holds its own reference
  }
  // 2. Tabs of existing blocks.
  const int count = attributes.itemCount < static_cast<DWORD>(kMaxTabs) ? static_cast<int>(attributes.itemCount) : kMaxTabs;
  // The numbers are copied out first because AppendTab rewrites the attributes' tab list with only
  // the tabs added so far. Reading from the attributes in the loop would find zeros after the
  // first tab.
  WORD given[kMaxTabs];
  for (int i = 0; i < count; ++i) given[i] = attributes.BoardTab(i);
  tabCount = 0;
  Tabs->Tabs()->Clear();
  for (int i = 0; i < count; ++i) {
    if (TBlockGroup::GetBlock(given[i]) != nullptr) AppendTab(given[i]);
  }
  SyncAttributeTabs();

  // 3. Columns and the current block's tab.
  DrawGrid1->SetColCount(attributes.columnCount > 0 ? static_cast<int>(attributes.columnCount) : 1);
  int tab = FindTab(static_cast<int>(attributes.blockNo));
  if (tab < 0 && tabCount > 0) tab = 0;
  if (tab >= 0) {
    SelectTabQuietly(tab);
    LoadTab(tab, false);
  } else {
    // No block at all: one empty row.
    shownBlock = nullptr;
    rowCount = 0;
    rowIndex.Clear();
    DrawGrid1->SetRowCount(2);
  }

  // 4. The scheme, and the sort field remembered at construction back when it is shown
  // (loading the tab's block above has applied the scheme, which cleared it).
  ApplyColumnScheme();
  for (DWORD i = 0; i < attributes.columnCount; ++i) {
    if (attributes.columns[i] == savedSortField_) attributes.sortField = static_cast<DWORD>(savedSortField_);
  }

  // 5.-6. The current instrument's row.
  const int r = rowCount > 0 ? FindReportRow(rows, rowCount, attributes.stk) : -1;
  // The one place where the instrument's saved first row is applied on showing, so a restored page
  // opens at its old scroll position where that still suits the row.
  if (r >= 0) {
    DrawGrid1->SetRow(r + 1);
    SetTopRowCentred(r + 1, attributes.firstRow);
  } else {
    DrawGrid1->SetRow(1);
    DrawGrid1->SetTopRow(1);
  }
  if (rowCount > 0) attributes.stk = rows[DrawGrid1->Row() - 1].stk;
  if (IsActiveBoard()) SetOrderContract(attributes.stk);

  // 7.
  ++requestNo;
  Resort(true);
  DrawGrid1->Invalidate();
  PostResubscribe();
}

// ---- Columns ----

int TReport::ColumnField(int column) const {
  // Returns -1 for a column without a field, which happens for the one blank column of an empty
  // scheme.
  if (column < 0 || column >= static_cast<int>(attributes.columnCount) || column >= kMaxBoardColumns) return -1;
  return attributes.columns[column];
}

// Sizes the columns and rows from the scheme of the shown block and the current fonts, so
// MakeFonts has to run before it. It also replaces the column list, the fixed columns and
// sortField in the attributes; callers that want to keep a sort field save it first.
void TReport::ApplyColumnScheme() {
  if (ColumnSchemes == nullptr) return;
  HDC dc = GetDC(DrawGrid1->Handle());
  // Selects the old font back before returning, because a font still selected in a device context
  // cannot be deleted properly.
  auto measure = [dc](HFONT font, const char *text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    return size;
  };
  const SIZE title = measure(fonts.titles, "字");
  const SIZE digit = measure(fonts.numbers, "8");
  const SIZE name = measure(fonts.names, "字");
  ReleaseDC(DrawGrid1->Handle(), dc);

  const int index = SchemeIndexForBlock(shownBlock);
  const ColumnScheme &s = ColumnSchemes[index];
  const int count = s.count < 0 ? 0 : (s.count > kMaxSchemeColumns ? kMaxSchemeColumns : s.count);
  attributes.columnCount = static_cast<DWORD>(count);
  DrawGrid1->SetColCount(count > 0 ? count : 1);
  // A code that names no field is kept as 255 (never as its low byte, which could name one).
  for (int i = 0; i < kMaxBoardColumns; ++i) {
    attributes.columns[i] = static_cast<BYTE>(i >= count ? 0 : (IsKnownField(s.ids[i]) ? s.ids[i] : 255));
  }
  for (int i = 0; i < count; ++i) {
    const int field = s.ids[i];
    // Widths come from the user's file: one below 1 counts as the default 8, one above
    // the dialog's two digits as 99.
    const int digits = s.widths[i] < 1 ? 8 : (s.widths[i] > 99 ? 99 : s.widths[i]);
    // Names are measured in wide characters, two digits to one, rounded up: a width of 7 or 8
    // gives 4 characters. Other fields take the given number of digits.
    const int value = field == FIELD_NAME ? (digits + 1) / 2 * name.cx : digits * digit.cx;
    const char *text = field == FIELD_PREVCLOSE || field == FIELD_AMOUNT ? SchemeMeasureTitle(index, field)
                                                                      : BoardFieldTitle(field);
    // The title sets a lower limit with about one character to spare: a title of 8 bytes counts as
    // (8 + 3) / 2 = 5 characters. The wider of value and title wins, plus 6 pixels of margin.
    const int titleWidth = (static_cast<int>(std::strlen(text)) + 3) / 2 * title.cx;
    DrawGrid1->SetColWidths(i, (value > titleWidth ? value : titleWidth) + 6);
  }
  attributes.sortField = static_cast<DWORD>(s.sortField);
  int fixed = s.fixed < 0 ? 0 : s.fixed;
  // At least one column must stay scrollable: 7 fixed columns in a scheme of 5 become 4.
  if (fixed > count - 1) fixed = count > 0 ? count - 1 : 0;
  attributes.fixedColumns = fixed;
  DrawGrid1->SetFixedCols(fixed);
  // The tallest of the three fonts decides the row height, with 6 pixels added.
  int height = title.cy;
  if (digit.cy > height) height = digit.cy;
  if (name.cy > height) height = name.cy;
  DrawGrid1->SetDefaultRowHeight(height + 6);
}

// Collects what the cell painter needs in one snapshot, so that a whole row or column is painted
// from the same state. currentRow is a grid row, not an index into rows.
ReportPaintState TReport::PaintState() const {
  ReportPaintState s;
  s.fonts = fonts;
  s.rows = rows;
  s.rowCount = rowCount;
  s.currentRow = DrawGrid1->Row();
  s.fixedColumns = DrawGrid1->FixedCols();
  s.sortField = static_cast<int>(attributes.sortField);
  s.descending = descending != 0;
  s.block = shownBlock;
  s.gridLines = gridLines;
  s.invertDisplay = invertDisplay;
  s.tick = tick;
  return s;
}

void TReport::DrawGrid1DrawCell(TObject *, int ACol, int ARow, const RECT &Rect, TGridDrawState) {
  HDC dc = DrawGrid1->Canvas()->Handle();
  PaintReportCell(dc, PaintState(), ColumnField(ACol), ACol, ARow, Rect);
}

// The grid has already moved the column on screen; this carries the move over to the attributes
// and the scheme. The codes pass through an int32_t array because MoveSchemeEntry works on that
// type.
void TReport::DrawGrid1ColumnMoved(TObject *, int FromIndex, int ToIndex) {
  const int count = static_cast<int>(attributes.columnCount);
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count) return;
  int32_t codes[kMaxBoardColumns];
  for (int i = 0; i < count; ++i) codes[i] = attributes.columns[i];
  MoveSchemeEntry(codes, count, FromIndex, ToIndex);
  for (int i = 0; i < count; ++i) attributes.columns[i] = static_cast<BYTE>(codes[i]);
  if (ColumnSchemes != nullptr) {
    // Codes and widths must move in step, or each width would belong to another field. The scheme
    // belongs to the kind of block and not to this board, so other blocks with the same scheme
    // take the new order when it is next applied.
    ColumnScheme &s = ColumnSchemes[SchemeIndexForBlock(shownBlock)];
    MoveSchemeEntry(s.ids, s.count, FromIndex, ToIndex);
    MoveSchemeEntry(s.widths, s.count, FromIndex, ToIndex);
  }
  DrawGrid1->Invalidate();
  FitHorizontalBar();
}

int TReport::VisibleRows() { return DrawGrid1->VisibleRowCount(); }

// Paints straight into the grid's device context instead of invalidating, so one quote costs one
// row and not a full repaint.
void TReport::RedrawRow(int gridRow, bool onlyVisible) {
  if (DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated() || gridRow < 1) return;
  const int top = DrawGrid1->TopRow();
  // The row at top + VisibleRows() is included because it may be partly visible at the bottom
  // edge.
  if (onlyVisible && (gridRow < top || gridRow > top + VisibleRows())) return;
  HDC dc = GetDC(DrawGrid1->Handle());
  const ReportPaintState state = PaintState();
  for (int c = 0; c < DrawGrid1->ColCount(); ++c) {
    const RECT r = DrawGrid1->CellRect(c, gridRow);
    // Columns scrolled out of sight have an empty rectangle.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    PaintReportCell(dc, state, ColumnField(c), c, gridRow, r);
  }
  ReleaseDC(DrawGrid1->Handle(), dc);
}

// Repaints a single column over the visible rows, including a partly visible last one. Does
// nothing when the scheme does not show the field.
void TReport::RedrawFastChangeColumn() {
  int column = -1;
  for (DWORD i = 0; i < attributes.columnCount; ++i) {
    if (attributes.columns[i] == FIELD_QUICKCHANGE) column = static_cast<int>(i);
  }
  if (column < 0 || !DrawGrid1->HandleAllocated()) return;
  HDC dc = GetDC(DrawGrid1->Handle());
  const ReportPaintState state = PaintState();
  const int top = DrawGrid1->TopRow();
  for (int row = top; row <= top + VisibleRows() && row < DrawGrid1->RowCount(); ++row) {
    const RECT r = DrawGrid1->CellRect(column, row);
    if (r.right > r.left && r.bottom > r.top) PaintReportCell(dc, state, FIELD_QUICKCHANGE, column, row, r);
  }
  ReleaseDC(DrawGrid1->Handle(), dc);
}

// ---- Timer and notifications ----

void TReport::Timer1Timer(TObject *) {
  // Runs from 0 to kReportTickWrap - 1 and starts over. Notify stamps a changed row with this
  // value, and ExpireHighlights below compares the two to end the highlight and repaint the row.
  tick = static_cast<WORD>(tick >= kReportTickWrap - 1 ? 0 : tick + 1);
  if (rows == nullptr) return;
  ExpireHighlights(rows, rowCount, DrawGrid1->TopRow(), VisibleRows(), tick,
                   [this](int gridRow) { RedrawRow(gridRow, false); });
}

// Receives the notices sent to the views. The store is followed first for each code, because
// several cases go on to use tab and block numbers.
void TReport::Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) {
  // Block numbers given from here on are the store's current ones.
  const bool remade = FollowBlockStore();
  switch (code) {
    case kNotifyQuote: {
      if (rows == nullptr) return;
      const int r = rowIndex.Find(stk);
      if (r < 0) return;
      // extra is the mask of changed fields. A mask of 0 repaints the row but leaves a running
      // highlight as it is.
      if (extra != 0) {
        rows[r].changeMask = static_cast<DWORD>(extra);
        rows[r].changeTick = tick;
      }
      RedrawRow(r + 1, true);
      return;
    }
    case kNotifyLinked: {
      // The low word of param is the block to show and extra the field to sort by. A block without
      // a tab gets one, unless all places are taken or the block does not exist.
      const int block = static_cast<int>(param & 0xFFFF);
      int tab = FindTab(block);
      if (tab < 0) {
        if (tabCount >= kMaxTabs) {
          MessageBox(Handle(), kTooManyTabsText, "提示", MB_ICONINFORMATION);
          return;
        }
        if (TBlockGroup::GetBlock(block) == nullptr) return;
        tab = AppendTab(block);
      }
      if (tab != currentTab) {
        SelectTabQuietly(tab);
        LoadTab(tab, true);
      }
      // The sort field; a value that is no field code leaves it.
      if (static_cast<DWORD>(extra) < static_cast<DWORD>(FIELD_COUNT)) attributes.sortField = static_cast<DWORD>(extra);
      ++requestNo;
      Resort(true);
      const DWORD sort = attributes.sortField;
      if (sort == FIELD_SERIAL || sort == FIELD_NAME || sort == FIELD_CODE) DrawGrid1->Invalidate();
      return;
    }
    case kNotifyTimer:
      if (param == kTimerNextPage) {
        // Paging by timer is posted as key messages, so it takes the same way as a real key, and
        // the key-up then renews the subscription. From the last row it goes back to the first.
        if (DrawGrid1->Row() != DrawGrid1->RowCount() - 1) {
          PostMessage(DrawGrid1->Handle(), WM_KEYDOWN, VK_NEXT, 0);
          PostMessage(DrawGrid1->Handle(), WM_KEYUP, VK_NEXT, 0);
        } else {
          DrawGrid1->SetRow(1);
          PostResubscribe();
        }
      } else if (param == kTimerResort) {
        const DWORD sort = attributes.sortField;
        // Serial number, name and code do not change with quotes, so only the other sort fields
        // are asked for again, and only while no other view covers the board.
        if ((page == nullptr || page->ZoomedView() == nullptr || !OtherViewZoomed()) && sort != FIELD_SERIAL &&
            sort != FIELD_NAME && sort != FIELD_CODE && GetRequestOps() != nullptr) {
          ++requestNo;
          Resort(true);
        }
      } else if (param == kTimerRefresh) {
        RequestFastChange();
      }
      return;
    case kNotifyMarketData: {
      // N9Click has already updated this board and set the current row; loading the tab again here
      // would undo that.
      if (tellingOwnBlockChange_) return;
      // A notice sent just after the store was made again names a block by its old number:
      // the tabs are named afresh above, and the shown block is loaded again below.
      const int block = static_cast<int>(param);
      // After a rebuild the number in the notice may belong to a different block, so it is not
      // matched against the tabs.
      const int tab = remade ? -1 : FindTab(block);
      const BLOCKINFO *b = TBlockGroup::GetBlock(block);
      if (tab >= 0 && b != nullptr) {
        // A renamed block keeps its number: its tab takes the new name.
        tabHeld[tab] = HeldBlock::Of(block);
        if (tab < Tabs->Tabs()->Count()) {
          char caption[32];
          TabCaption(b, caption, sizeof caption);
          Tabs->Tabs()->SetStrings(tab, caption);
        }
      }
      // Loads again when the shown block itself changed or when the store was rebuilt. The flag is
      // passed on so that a rebuild, which the trader did not cause, neither takes the focus nor
      // clears the order entry.
      if ((shownRemade_ || (shownBlock != nullptr && shownBlock->number == block && tab >= 0)) && currentTab >= 0)
        LoadTab(currentTab, true, shownRemade_);
      return;
    }
    case 15: {
      // Only the sign of param counts: each notice moves the font step by one within 0 to 10. At
      // either end nothing is rebuilt.
      int step = attributes.fontStep;
      if (static_cast<int32_t>(param) > 0 && step < 10) ++step;
      if (static_cast<int32_t>(param) < 0 && step > 0) --step;
      if (step < 0) step = 0;
      if (step > 10) step = 10;
      if (step == attributes.fontStep) return;
      attributes.fontStep = step;
      // The new fonts must exist before the scheme measures them, and the bars follow from the new
      // row height and column widths.
      MakeFonts();
      ApplyColumnScheme();
      RefitScrollBars();
      DrawGrid1->Invalidate();
      return;
    }
    default:
      return;
  }
}

// Asks for the quick-change values of the visible rows only. Skipped when the column is not shown,
// when the board is already sorted by it, or when another view is zoomed.
void TReport::RequestFastChange() {
  if (currentTab < 0 || rows == nullptr || GetRequestOps() == nullptr) return;
  if (attributes.sortField == FIELD_QUICKCHANGE || OtherViewZoomed()) return;
  bool shown = false;
  for (DWORD i = 0; i < attributes.columnCount; ++i) shown = shown || attributes.columns[i] == FIELD_QUICKCHANGE;
  if (!shown) return;
  IMainFrame *frame = Frame();
  STKMS list[kMaxVisibleContracts];
  int n = 0;
  const int top = DrawGrid1->TopRow();
  for (int row = top; row <= top + VisibleRows() && row <= rowCount && n < kMaxVisibleContracts; ++row) {
    const STKPTR &s = rows[row - 1].stk;
    // Instruments of markets the user has no right to are left out of the request.
    if (frame != nullptr && !frame->HasMarketRight(s.market, s.category)) continue;
    list[n++] = STKMS{s.market, s.index};
  }
  if (n == 0) return;
  // The list goes to the request in a block of its own and is not freed here. Request number 0
  // sets it apart from the sort requests, which carry requestNo.
  auto *block = static_cast<STKMS *>(EMemAlloc(sizeof(STKMS) * static_cast<size_t>(n)));
  if (block == nullptr) return;
  std::memcpy(block, list, sizeof(STKMS) * static_cast<size_t>(n));
  RequestOperations().RequestSortData(0, FIELD_QUICKCHANGE, n, block, requestId, 1);
}

// ---- Subscriptions ----

void TReport::CollectVisible(EArray<STKMS> *list, bool withoutSnapshot) {
  // Appends to a list that may already hold entries, which count towards the limit of
  // kMaxVisibleContracts. Nothing is added while another view covers the board.
  if (list == nullptr || rows == nullptr || OtherViewZoomed()) return;
  IMainFrame *frame = Frame();
  const int top = DrawGrid1->TopRow();
  for (int row = top; row <= top + VisibleRows() && row < rowCount + 1 && list->GetSize() < kMaxVisibleContracts;
       ++row) {
    const STKPTR &s = rows[row - 1].stk;
    if (frame != nullptr && !frame->HasMarketRight(s.market, s.category)) continue;
    // For the second kind of list, instruments that already have their day data are passed over.
    if (withoutSnapshot) {
      const TMarketData *m = TDataIO::Market(s.market);
      if (m != nullptr && m->days != nullptr && s.index < m->count && m->days[s.index].received != 0) continue;
    }
    // An instrument already in the list is not added twice.
    bool held = false;
    for (int i = 0; i < list->GetSize() && !held; ++i) {
      const STKMS e = list->GetAt(i);
      held = e.market == s.market && e.index == s.index;
    }
    if (!held) list->Add(STKMS{s.market, s.index});
  }
}

void TReport::CollectSubscriptions(EArray<STKMS> *list) { CollectVisible(list, false); }
void TReport::AddVisibleContracts(EArray<STKMS> *list) { CollectVisible(list, true); }

// ---- Selection ----

void TReport::MakeRowCurrent(int index) {
  // The old row is noted before the move because both rows must be repainted: one loses the mark,
  // the other gains it.
  const int old = DrawGrid1->Row();
  DrawGrid1->SetRow(index + 1);
  attributes.stk = rows[index].stk;
  RedrawRow(old, true);
  RedrawRow(index + 1, true);
}

// Looks for the instrument in the shown rows, then in the blocks of the other tabs, and at last
// opens a tab for its market. The order entry is not told here; that is left to the caller.
void TReport::SelectContract(DWORD instrument) {
  FollowBlockStore();
  const STKPTR x = STKPTR::FromPacked(instrument);
  if (rows == nullptr) return;
  int r = FindReportRow(rows, rowCount, x);
  if (r >= 0) {
    MakeRowCurrent(r);
    return;
  }
  for (int i = 0; i < tabCount; ++i) {
    if (i == currentTab || !BlockHolds(tabBlocks[i], x)) continue;
    // Set before LoadTab, which searches the new rows for exactly this instrument to place the
    // cursor.
    attributes.stk = x;
    SelectTabQuietly(i);
    LoadTab(i, false);
    r = FindReportRow(rows, rowCount, x);
    if (r >= 0) MakeRowCurrent(r);
    return;
  }
  // With no place left the last tab is given up. The first tab is loaded in between so that
  // currentTab is valid even when the removed tab was the shown one.
  if (tabCount >= kMaxTabs) {
    RemoveTab(tabCount - 1);
    SelectTabQuietly(0);
    LoadTab(0, false);
  }
  const int tab = AppendTab(x.market);
  attributes.stk = x;
  SelectTabQuietly(tab);
  LoadTab(tab, false);
  r = FindReportRow(rows, rowCount, x);
  if (r >= 0) MakeRowCurrent(r);
}

// A block that is not shown only loses its tab, if it has one. The shown block gives way to its
// neighbour, and the only tab to the fallback block.
void TReport::OnBlockDeleted(int block) {
  FollowBlockStore();
  if (shownBlock == nullptr || shownBlock->number != block) {
    RemoveTab(FindTab(block));
    return;
  }
  if (tabCount >= 2) {
    CloseCurrentTab();
    return;
  }
  RemoveTab(0);
  ShowFallbackBlock();
}

void TReport::ShowFallbackBlock() {
  // The first block of SysBlocks, else block 0.
  char names[256];
  GetPrivateProfileString("PARAMETER", "SysBlocks", "上海期货 大连商品 郑州商品 美汇 上海黄金 LME", names, sizeof names,
                          kSharedSettingFile);
  // Only the first name counts: the default list is cut at its first blank and leaves \"上海期货\".
  if (char *blank = std::strchr(names, ' ')) *blank = '\0';
  const BLOCKINFO *b = TBlockGroup::FindBlockByName(names);
  const int number = b != nullptr ? b->number : 0;
  if (TBlockGroup::GetBlock(number) == nullptr) {
    // Nothing left to show: no tab and one empty row; nothing is asked for.
    shownBlock = nullptr;
    currentTab = -1;
    rowCount = 0;
    rowIndex.Clear();
    DrawGrid1->SetRowCount(2);
    DrawGrid1->Invalidate();
    return;
  }
  const int tab = AppendTab(number);
  SelectTabQuietly(tab);
  LoadTab(tab, false);
}

// ---- Sorting ----

void TReport::PlaceAfterSort(bool useSavedTop, bool clearSelectFirst) {
  // selectFirst is set by a new sort order from the title row or a message: the view then jumps to
  // the top instead of following the current instrument. It stays set until a call with
  // clearSelectFirst uses it up.
  if (selectFirst) {
    DrawGrid1->SetRow(1);
    DrawGrid1->SetTopRow(1);
    if (clearSelectFirst) selectFirst = 0;
    return;
  }
  const int r = rowCount > 0 ? FindReportRow(rows, rowCount, attributes.stk) : -1;
  if (r < 0) {
    DrawGrid1->SetRow(1);
    DrawGrid1->SetTopRow(1);
    return;
  }
  // Otherwise the instrument keeps the cursor wherever the sort has put it, and the view scrolls
  // to it.
  SetTopRowCentred(r + 1, useSavedTop ? static_cast<int>(attributes.firstRow) : -1);
  DrawGrid1->SetRow(r + 1);
}

// After a jump to the top this makes the first row's instrument the current one. When asked, the
// active board also tells the order entry that no instrument is chosen.
void TReport::TakeCurrentAfterSort(bool tellOrderEntry) {
  const int row = DrawGrid1->Row();
  if (row >= 1 && row <= rowCount) attributes.stk = rows[row - 1].stk;
  if (IsActiveBoard() && tellOrderEntry) SetOrderContract(STKPTR());
}

// Sorts locally, does nothing, or asks the server, depending on the field. Callers raise requestNo
// first, so the reply to this request is the only one accepted. For a server sort the rows keep
// their present order until LoadSortReply runs.
void TReport::Resort(bool userInitiated) {
  if (rows == nullptr) return;
  const int field = static_cast<int>(attributes.sortField);
  if (IsLocalSortField(field)) {
    // The blank row of an empty board is not a row to sort: the grid then counts 1, and the limit
    // of rowCount brings it down to 0.
    int n = DrawGrid1->RowCount() - 1;
    if (n > rowCount) n = rowCount;
    if (field == 0) {
      SortRowsByPosition(rows, keys, n, descending);
    } else {
      SortRowsByCode(rows, keys, n, descending);
    }
    // Sorting has moved the rows, so the index from instrument to row must be rebuilt before the
    // next quote arrives.
    rowIndex.Rebuild(rows, rowCount);
    PlaceAfterSort(field == 0, field == 0 || Tabs->TabIndex() >= 0);
    TakeCurrentAfterSort(userInitiated);
    DrawGrid1->Invalidate();
    return;
  }
  if (IsUnsortedField(field)) return;

  // Server sort: the reply (WM_REPORT_DATAFILE with this request number) does the rest.
  if (GetRequestOps() == nullptr || shownBlock == nullptr || shownBlock->count == 0 || shownBlock->members == nullptr)
    return;
  // For a whole market or category the block number is enough and no list is sent; the number
  // stands in the place of the count used below.
  if (shownBlock->kind == BLOCK_MARKET || shownBlock->kind == BLOCK_CATEGORY) {
    RequestOperations().RequestSortData(static_cast<DWORD>(requestNo), field, shownBlock->number, nullptr, requestId, 0);
    return;
  }
  // Other blocks send their members, at most kMaxVisibleContracts of them, in store order. As in
  // RequestFastChange, the list is not freed here.
  const int n = shownBlock->count < kMaxVisibleContracts ? shownBlock->count : kMaxVisibleContracts;
  auto *list = static_cast<STKMS *>(EMemAlloc(sizeof(STKMS) * static_cast<size_t>(n)));
  if (list == nullptr) return;
  for (int i = 0; i < n; ++i) list[i] = STKMS{shownBlock->members[i].stk.market, shownBlock->members[i].stk.index};
  RequestOperations().RequestSortData(static_cast<DWORD>(requestNo), field, n, list, requestId, 0);
}

void TReport::DrawGrid1DblClick(TObject *) {
  POINT p{};
  GetCursorPos(&p);
  p = DrawGrid1->ScreenToClient(p);
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(p.x, p.y, col, row);
  if (row >= 1 && rowCount > 0) {
    // A double click on a row is turned into the Enter key, so the chart opens by the same way as
    // from the keyboard, in DrawGrid1KeyDown.
    PostMessage(DrawGrid1->Handle(), WM_KEYDOWN, VK_CONTROL, 0);
    PostMessage(DrawGrid1->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  if (row != 0 || col < 0 || Tabs->TabIndex() < 0) return;
  // The title row: sort by the column, a second double click on the sort column turns the
  // direction round. Time and the pair columns (30 and above) are not sorted.
  const int field = ColumnField(col);
  if (field < 0 || field >= 30) return;
  selectFirst = 1;
  // The direction turns only on the present sort column; choosing another column keeps the
  // direction as it is.
  if (field == static_cast<int>(attributes.sortField)) {
    descending = descending != 0 ? 0 : 1;
  } else {
    attributes.sortField = static_cast<DWORD>(field);
  }
  ++requestNo;
  Resort(true);
  if (IsLocalSortField(field) || GetRequestOps() == nullptr) DrawGrid1->Invalidate();
}

// ---- Keyboard and mouse ----

void TReport::MoveCurrentRow(int gridRow, int top) {
  if (rows == nullptr || rowCount == 0 || gridRow < 1 || gridRow > rowCount) return;
  const int oldRow = DrawGrid1->Row();
  const int oldTop = DrawGrid1->TopRow();
  const int left = DrawGrid1->LeftCol();
  // Without the drawing and scrolling events the grid does not repaint everything.
  auto draw = DrawGrid1->OnDrawCell;
  auto topLeft = DrawGrid1->OnTopLeftChanged;
  DrawGrid1->OnDrawCell = nullptr;
  DrawGrid1->OnTopLeftChanged = nullptr;
  if (top >= 1) DrawGrid1->SetTopRow(top);
  DrawGrid1->SetRow(gridRow);
  // Setting the row can also scroll sideways, so the left column is put back.
  if (DrawGrid1->LeftCol() != left) DrawGrid1->SetLeftCol(left);
  DrawGrid1->OnDrawCell = draw;
  DrawGrid1->OnTopLeftChanged = topLeft;
  attributes.stk = rows[gridRow - 1].stk;
  if (IsActiveBoard()) SetOrderContract(attributes.stk);
  // Without scrolling only the old and the new row need painting. After scrolling everything
  // moved, and the bars are set by hand because the event that normally does it was switched off.
  if (DrawGrid1->TopRow() == oldTop) {
    RedrawRow(oldRow, true);
    RedrawRow(gridRow, true);
  } else {
    DrawGrid1->Invalidate();
    SetVerticalBar();
    SetHorizontalBar();
    DrawGrid1->Update();
  }
}

// Browsing means that the arrow keys have moved the strip's mark away from the loaded tab. This
// puts the mark and its colour back without loading anything.
void TReport::EndTabBrowsing() {
  if (!Browsing() || currentTab < 0) return;
  SelectTabQuietly(currentTab);
  Tabs->SetSelectedColor(clBtnFace);
}

void TReport::OpenChart() {
  const int row = DrawGrid1->Row();
  if (rows == nullptr || row < 1 || row > rowCount) return;
  attributes.stk = rows[row - 1].stk;
  IMainFrame *frame = Frame();
  const bool trendFirst = frame != nullptr && frame->Menus() != nullptr && frame->Menus()->Checked(FrameMenuFlag::TrendFirst);
  // One record for the program: the frame reads it when it takes the message. A list it
  // still carries that no view took (its notice not taken yet) is freed: the record now
  // carries the new one.
  static VIEW_ATTR_12 chart;
  FreeUnheldStkList(chart.list);
  DefaultViewAttr(trendFirst ? VIEW_TREND : VIEW_TECH, &chart);
  chart.stk = attributes.stk;
  chart.blockNo = attributes.blockNo;
  // The chart receives the instruments in the order shown on the board, hidden ones left out,
  // together with the position of the current row in that list. If no list can be made, no chart
  // is opened.
  std::vector<STKPTR> list(static_cast<size_t>(rowCount));
  for (int i = 0; i < rowCount; ++i) list[static_cast<size_t>(i)] = rows[i].stk;
  const DWORD handle = NewStkList(list.data(), rowCount);
  if (handle == 0) return;
  chart.list = handle;
  chart.listPos = row - 1;
  if (frame != nullptr) PostMessage(frame->FrameWindow(), WM_FRAME_VIEWNOTIFY, 0, reinterpret_cast<LPARAM>(&chart));
}

// Handles the keys that do not move the cursor; the moving ones are dealt with in
// DrawGrid1KeyDown2. A Key set to 0 is used up and not handled further by the grid.
void TReport::DrawGrid1KeyDown(TObject *, WORD &Key, TShiftState Shift) {
  FollowBlockStore();
  if (Key != VK_RETURN && Key != VK_LEFT && Key != VK_RIGHT && Key != VK_END) EndTabBrowsing();
  switch (Key) {
    case VK_RETURN:
      // While browsing, Enter loads the marked tab instead of opening a chart; End does the same.
      if (Browsing()) {
        LoadTab(Tabs->TabIndex(), true);
        Key = 0;
        return;
      }
      OpenChart();
      break;
    case VK_ESCAPE:
      if (page != nullptr) PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(this));
      break;
    case VK_LEFT:
    case VK_RIGHT: {
      // Left and right only move the mark, stopping at both ends. Teal shows that the marked tab
      // is not the loaded one.
      int t = Tabs->TabIndex();
      if (Key == VK_LEFT && t > 0) --t;
      if (Key == VK_RIGHT && t < tabCount - 1) ++t;
      SelectTabQuietly(t);
      Tabs->SetSelectedColor(t == currentTab ? clBtnFace : clTeal);
      Key = 0;
      return;
    }
    case VK_END:
      if (Browsing()) {
        LoadTab(Tabs->TabIndex(), true);
        Key = 0;
        return;
      }
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      Key = 0;  // the grid's key event moved the row
      break;
    case VK_DELETE:
      // A null sender means the keyboard, so the command works on the current row and not on the
      // instrument of the last menu.
      N9Click(nullptr);
      break;
    case 'Z':
      if ((Shift & ssAlt) == 0) return;
      A1Click(nullptr);
      break;
    default:
      (void)Shift;
      return;
  }
  DrawGrid1->Invalidate();
}

// Moves the cursor for the page and arrow keys in place of the grid. Setting handled to false
// passes other keys on to it.
void TReport::DrawGrid1KeyDown2(TObject *, WPARAM key, bool *handled) {
  if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) EndTabBrowsing();
  const int gridRows = DrawGrid1->RowCount();
  const int row = DrawGrid1->Row();
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
      // Holds back the subscription while the key repeats; DrawGrid1KeyUp2 lets it go again.
      ReportScrolling = 1;
      if (VarietyPaging()) {
        const int current = row - 1;
        int first = 0;
        int last = 0;
        // first and last are the bounds of the variety as indexes into rows, while top is a grid
        // row, hence the offsets below.
        const int c = VarietyPageRow(rows, rowCount, current, key == VK_NEXT, &first, &last);
        const int top = DrawGrid1->TopRow();
        const int visible = VisibleRows();
        int newTop = -1;
        // Scrolls only if the variety does not fit into the present view: the visible indexes run
        // from top - 1 to top + visible - 2. Row index 30 with 20 visible rows gives a new top of
        // 30 - 10 + 1 = 21.
        if (first < top - 1 || last > top + visible - 2) newTop = std::max(0, c - visible / 2) + 1;
        MoveCurrentRow(c + 1, newTop);
        break;
      }
      const BoardPage to = PageRows(key == VK_NEXT, DrawGrid1->TopRow(), row, gridRows, VisibleRows());
      MoveCurrentRow(to.row, to.top);
      break;
    }
    case VK_UP:
    case VK_DOWN:
      ReportScrolling = 1;
      MoveCurrentRow(StepRow(row, key == VK_DOWN ? 1 : -1, gridRows), -1);
      break;
    default:
      *handled = false;
      return;
  }
  SetVerticalBar();
  *handled = true;
}

// Paging by variety needs wheel choice 2 (bit 0x100), a market of kind 2 and a sort by serial
// number, name or code, which quotes do not disturb. In any other case the page keys move by a
// screenful.
bool TReport::VarietyPaging() const {
  if ((attributes.property & 0x100) == 0 || shownBlock == nullptr || rows == nullptr) return false;
  const int row = DrawGrid1->Row();
  if (row < 1 || row > rowCount) return false;
  const TMarketData *m = TDataIO::Market(shownBlock->market);
  if (m == nullptr || m->Kind() != 2) return false;
  const int sort = static_cast<int>(attributes.sortField);
  return sort == FIELD_SERIAL || sort == FIELD_NAME || sort == FIELD_CODE;
}

// However long the key was held, the subscription is renewed once, on its release.
void TReport::DrawGrid1KeyUp2(TObject *, WPARAM key, bool *handled) {
  if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN) {
    *handled = false;
    return;
  }
  ReportScrolling = 0;
  PostResubscribe();
}

// The grid's tag remembers where the press fell until the button is released: 0 for the title row,
// 1 for a row, from which a drag may start, and -1 for the empty area. Only a title press is
// passed on to the grid.
void TReport::DrawGrid1LButtonDown(TObject *, int x, int y, bool *handled) {
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(x, y, col, row);
  if (row == 0) {
    DrawGrid1->SetTag(0);
    ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    *handled = false;  // the grid sizes or moves the column
    return;
  }
  if (row >= 1 && col >= 0) {
    DrawGrid1->SetTag(1);
    if (row != DrawGrid1->Row() && row <= rowCount) MoveCurrentRow(row, -1);
    MakeActive();
    return;
  }
  // Below the last row (or right of the last column): the grid took the keys, so the board
  // becomes the active view as well, as a press on a row makes it.
  DrawGrid1->SetTag(-1);
  MakeActive();
}

// Only a title press reaches the lower part, where the changed widths may need another left column
// and bar range.
void TReport::DrawGrid1LButtonUp(TObject *, int, int, bool *handled) {
  if (DrawGrid1->Tag() != 0) {
    DrawGrid1->SetTag(0);
    return;
  }
  // After a title press: the grid sized or moved a column.
  *handled = false;
  ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
  FitHorizontalBar();
  DrawGrid1->Invalidate();
}

void TReport::DrawGrid1RButtonDown(TObject *, int x, int y, bool *handled) {
  *handled = false;  // the context menu opens
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(x, y, col, row);
  // The row under the pointer becomes current before the menu opens, because PopupMenu1Popup takes
  // its instrument from the current row.
  if (row >= 1 && row <= rowCount && row != DrawGrid1->Row()) MoveCurrentRow(row, -1);
  MakeActive();
}

// The new number makes a reply from before the break count as outdated.
void TReport::ResortAfterReconnect() {
  ++requestNo;
  Resort(true);
}

void TReport::RepaintGrid() { DrawGrid1->Invalidate(); }

void TReport::SetGridLines(bool on) {
  gridLines = on;
  DrawGrid1->Invalidate();
}

// Rebuilds the rows from the store, gives each a key from the reply and sorts by it. WndProc has
// already checked that the reply belongs to the latest request.
void TReport::LoadSortReply(const char *path) {
  if (shownBlock == nullptr || shownBlock->count == 0 || shownBlock->members == nullptr || rows == nullptr ||
      keys == nullptr)
    return;
  HANDLE file = path != nullptr ? CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                                : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    FocusGrid();
    return;
  }
  const int field = static_cast<int>(attributes.sortField);
  // The reply has no use for a field that is sorted locally or not at all.
  if (IsLocalSortField(field) || IsUnsortedField(field)) {
    CloseHandle(file);
    return;
  }
  // Starts from a fresh copy in store order, with the hidden rows back in, so that nothing is left
  // of the former sort.
  TakeBlockRows();
  // At most one record per row (and field 14's leading one) is used.
  const size_t wanted = static_cast<size_t>(rowCount + 1) * static_cast<size_t>(SortReplyRecordSize(field));
  // The size follows from the rows, not from the file: 100 rows read at most 101 records. A longer
  // file is cut, and a short one is handled through got.
  std::vector<BYTE> data(wanted);
  DWORD got = 0;
  if (!ReadFile(file, data.data(), static_cast<DWORD>(wanted), &got, nullptr)) got = 0;
  CloseHandle(file);
  // keys runs parallel to rows, so the hidden rows can be removed only after the sort; removing
  // them earlier would give the remaining rows the wrong keys.
  SortReplyKeys(field, data.data(), got, rows, rowCount, descending, keys);
  SortRowsByValue(rows, keys, rowCount, descending);
  ApplyHiddenCodes();
  rowIndex.Rebuild(rows, rowCount);

  DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
  PlaceAfterSort(false, true);
  TakeCurrentAfterSort(true);
  SetVerticalBar();
  DrawGrid1->Invalidate();
  PostResubscribe();
  FocusGrid();
}

void TReport::SaveFirstRow() {
  // The page saves the tabs' blocks by the names their numbers have now.
  FollowBlockStore();
  // Used again by OnFirstShow when the saved page is opened.
  attributes.firstRow = DrawGrid1->TopRow();
}

// ---- Colours and fonts ----

void TReport::DeleteFonts() {
  for (HFONT *f : {&fonts.names, &fonts.numbers, &fonts.titles}) {
    if (*f != nullptr) DeleteObject(*f);
    *f = nullptr;
  }
}

// Makes the three fonts from records 12 to 14 of the font table, after deleting the old ones. The
// height is the record's size + fontStep - 1, so step 1 gives the table's own size, and a size of
// 16 at step 3 becomes 18.
void TReport::MakeFonts() {
  DeleteFonts();
  HFONT *slots[3] = {&fonts.names, &fonts.numbers, &fonts.titles};
  for (int i = 0; i < 3; ++i) {
    const FONTITEM &record = FontTable[12 + i];
    // One byte more than the field and filled with zeros, so a name that fills the whole field
    // still ends properly.
    char face[sizeof record.face + 1] = {};
    std::memcpy(face, record.face, sizeof record.face);
    *slots[i] = CreateFont(record.size + attributes.fontStep - 1, 0, 0, 0, record.bold == 1 ? FW_BOLD : FW_NORMAL, 0,
                           0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, face);
  }
}

// Also run by the constructor, where it makes the fonts for the first time. An out-of-range font
// step falls back to 1, the table's own size.
void TReport::ApplyColors() {
  if (attributes.fontStep < 0 || attributes.fontStep > 10) attributes.fontStep = 1;
  MakeFonts();
  ApplyColumnScheme();
  // The scheme's fonts give the rows and columns their sizes: both bars follow them.
  RefitScrollBars();
  DrawGrid1->SetFixedColor(static_cast<TColor>(ColorTable[33]));
  DrawGrid1->SetColor(static_cast<TColor>(ColorTable[16]));
  DrawGrid1->Canvas()->Pen()->SetColor(static_cast<TColor>(ColorTable[25]));
  DrawGrid1->Invalidate();
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(ColorTable[16]);
    cmdBox->Refresh();
  }
}

// ---- Messages and closing ----

void TReport::WndProc(TMessage &message) {
  switch (message.Msg) {
    case WM_REPORT_DATAFILE: {
      char path[300];
      // The low word of wParam numbers the temporary file that holds the reply.
      TempFileName(path, sizeof path, static_cast<int>(message.WParam & 0xFFFF));
      HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        // Only the reply to the latest request is loaded. The file is deleted either way, so
        // outdated replies leave nothing behind.
        if (static_cast<int32_t>(message.LParam) == requestNo) LoadSortReply(path);
      }
      DeleteFile(path);
      message.Result = 0;
      return;
    }
    case WM_REPORT_DROP:
      // lParam packs the drop point, x in the low and y in the high word. Both are read as signed
      // 16-bit values because screen coordinates can be negative with several monitors.
      MakeActive();
      AddDroppedContract(static_cast<unsigned>(message.WParam), static_cast<int16_t>(message.LParam & 0xFFFF),
                         static_cast<int16_t>((message.LParam >> 16) & 0xFFFF));
      message.Result = 0;
      return;
    case WM_REPORT_SETSORT:
      // A sort set from outside starts at the first row and in descending order; wParam is the
      // field.
      selectFirst = 1;
      descending = 1;
      attributes.sortField = static_cast<DWORD>(message.WParam);
      ++requestNo;
      Resort(true);
      message.Result = 0;
      return;
    default:
      TChildView::WndProc(message);
  }
}

// The timer stops before the rows are freed, and the drop target and scroll bar procedure go while
// their windows still exist. closed_ tells the destructor that this is done.
void TReport::FormClose(TObject *Sender, TCloseAction &Action) {
  Timer1->SetEnabled(false);
  if (dropTarget_ != nullptr) RevokeDragDrop(DrawGrid1->Handle());
  dropTarget_ = nullptr;
  RestoreScrollBarProc();
  FreeBuffers();
  DeleteFonts();
  closed_ = true;
  TMultiViewChild::FormClose(Sender, Action);
}

// ---- Context menu and its commands ----

namespace {

TMenuItem *MenuItem(TComponent *owner, const char *name, const char *caption, TNotifyEvent onClick = nullptr) {
  auto *item = new TMenuItem(owner);
  if (name != nullptr) item->SetName(name);
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  return item;
}

constexpr const char *kSystemBlockDropText = "不能向系统板块中添加品种。  ";
constexpr const char *kFullUserBlockText = "自选品种数量太多，请加至其它自选板块。  ";
constexpr const char *kPrintFailedText = "资源不足，无法打印。  ";

// Blocks up to BLOCK_PRESET belong to the program: their members can be hidden but not removed or
// moved. Null gives false, so callers that go on to use the block must test for null themselves.
bool IsSystemBlock(const BLOCKINFO *b) { return b != nullptr && b->kind <= BLOCK_PRESET; }

}  // namespace

void TReport::BuildPopupMenu() {
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  PopupMenu1->OnPopup = Method(this, &TReport::PopupMenu1Popup);
  TMenuItem *root = PopupMenu1->Items();
  root->Add(P1 = MenuItem(this, "P1", "变换画面(&P)"));
  P1->Add(T1 = MenuItem(this, "T1", "闪电图(&T)", Method(this, &TReport::T1Click)));
  P1->Add(M1 = MenuItem(this, "M1", "分时图(&M)", Method(this, &TReport::M1Click)));
  P1->Add(KK1 = MenuItem(this, "KK1", "K线图(&K)", Method(this, &TReport::KK1Click)));
  P1->Add(MenuItem(this, "N5", "-"));
  P1->Add(N6 = MenuItem(this, "N6", "新闻资讯      F9", Method(this, &TReport::N6Click)));
  root->Add(MenuItem(this, "N2", "-"));
  root->Add(N1 = MenuItem(this, "N1", "添加板块      Ctrl+M", Method(this, &TReport::N1Click)));
  root->Add(N3 = MenuItem(this, "N3", "关闭板块      Ctrl+C", Method(this, &TReport::N3Click)));
  root->Add(N12 = MenuItem(this, "N12", "板块设置(&B)", Method(this, &TReport::N12Click)));
  root->Add(MenuItem(this, "N13", "-"));
  root->Add(A1 = MenuItem(this, "A1", "加入自选      Ctrl+Z", Method(this, &TReport::A1Click)));
  root->Add(N8 = MenuItem(this, "N8", "加入预警(&A)", Method(this, &TReport::N8Click)));
  root->Add(N9 = MenuItem(this, "N9", "删除(&D)", Method(this, &TReport::N9Click)));
  root->Add(H1 = MenuItem(this, "H1", "隐藏(&H)", Method(this, &TReport::H1Click)));
  root->Add(W1 = MenuItem(this, "W1", "取消隐藏(&W)", Method(this, &TReport::W1Click)));
  root->Add(MenuItem(this, "N7", "-"));
  root->Add(N10 = MenuItem(this, "N10", "编辑栏目(&E)", Method(this, &TReport::N10Click)));
  root->Add(NSync = MenuItem(this, "NSync", "联动(&S)", Method(this, &TReport::NSyncClick)));
  root->Add(N11 = MenuItem(this, "N11", "打印(&P)", Method(this, &TReport::N11Click)));
  root->Add(MenuItem(this, "N4", "-"));
  root->Add(O1 = MenuItem(this, "O1", "属性(&O)", Method(this, &TReport::O1Click)));
  // H1 and W1 start hidden; PopupMenu1Popup shows them for a system block and N9 for a user block.
  H1->Visible = false;
  W1->Visible = false;
  NSync->Visible = false;
}

// Rewrites the captions with the keys now assigned to the commands. The alert item has a caption
// without a key, with a menu letter instead, for the case that command 81 has none.
void TReport::UpdateHotKeyCaptions() {
  struct Row {
    TMenuItem *item;
    const char *format;
    int command;
  };
  const Row captions[] = {{N6, "新闻资讯      %s", 44},
                          {N1, "添加板块      %s", 63},
                          {N3, "关闭板块      %s", 64},
                          {A1, "加入自选      %s", 65}};
  char key[48];
  char caption[96];
  for (const Row &r : captions) {
    CommandKeyText(r.command, key, sizeof key);
    std::snprintf(caption, sizeof caption, r.format, key);
    r.item->Caption = caption;
  }
  CommandKeyText(81, key, sizeof key);
  if (key[0] != '\0') {
    std::snprintf(caption, sizeof caption, "加入预警      %s", key);
    N8->Caption = caption;
  } else {
    N8->Caption = "加入预警(&A)";
  }
  TChildView::UpdateHotKeyCaptions();
}

// Turns the grid's row into an index into rows, or -1 for the blank row of an empty board and
// after the buffers are freed.
int TReport::CurrentIndex() const {
  const int row = DrawGrid1->Row();
  return rows != nullptr && row >= 1 && row <= rowCount ? row - 1 : -1;
}

// Finds a menu item of the main form by its component name. The result is null if there is no such
// component or it is not a menu item, and callers must test for that.
TMenuItem *TReport::FrameMenuItem(const char *name) const {
  IMainFrame *frame = Frame();
  TCustomForm *form = frame != nullptr ? frame->Form() : nullptr;
  return form != nullptr ? dynamic_cast<TMenuItem *>(form->FindComponent(name)) : nullptr;
}

// Posted because the page may replace this board while handling the message; a direct call would
// then return into a destroyed object.
void TReport::PostToPage(UINT message) {
  if (page != nullptr) PostMessage(page->Handle(), message, 0, reinterpret_cast<LPARAM>(this));
}

// Fixes what the menu's commands will work on. Rows can be sorted again and the store rebuilt
// while the menu is open, so the instrument and the user blocks are held in a form that can be
// found again later.
void TReport::PopupMenu1Popup(TObject *) {
  FollowBlockStore();
  const int r = CurrentIndex();
  menuInstrument_ = r >= 0 ? HeldInstrument::Of(rows[r].stk) : HeldInstrument{};
  menuBlocks_.clear();
  A1->Clear();
  for (int i = 0; i < TBlockGroup::blockCount; ++i) {
    const BLOCKINFO &b = TBlockGroup::blocks[i];
    if (b.inUse == 0 || b.kind != BLOCK_USER) continue;
    char name[sizeof b.name + 1] = {};
    std::memcpy(name, b.name, sizeof b.name);
    TMenuItem *item = MenuItem(nullptr, nullptr, name, Method(this, static_cast<void (TReport::*)(TObject *)>(&TReport::AddToUserBlock)));
    // The tag is the block's number at this moment; AddToUserBlock uses it to find the matching
    // entry of menuBlocks_.
    item->SetTag(b.number);
    menuBlocks_.push_back(HeldBlock::Of(b.number));
    A1->Add(item);
  }
  N3->Enabled = tabCount >= 2;
  const bool system = IsSystemBlock(shownBlock);
  N9->Visible = shownBlock != nullptr && !system;
  H1->Visible = system;
  W1->Visible = system;
  NSync->Checked = linked != 0;
}

void TReport::N1Click(TObject *) {
  if (tabCount >= kMaxTabs) {
    MessageBox(Handle(), kTooManyTabsText, "提示", MB_ICONINFORMATION);
    return;
  }
  IMainFrame *frame = Frame();
  auto *dialog = new TEdtBlk(this, BLOCK_USER, BLOCK_MARKET, BlockDialogMode::Choose);
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool picked = dialog->ShowModal() == mrOk && dialog->BlockChosen();
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  // Read before the dialog is deleted.
  const int block = picked ? dialog->ChosenBlock() : -1;
  delete dialog;
  // The store may have been rebuilt while the dialog was open. The tabs are therefore brought up
  // to date first, and the chosen number is checked against the present store.
  FollowBlockStore();
  if (block < 0 || TBlockGroup::GetBlock(block) == nullptr) return;
  int tab = FindTab(block);
  if (tab < 0) tab = AppendTab(block);
  SelectTabQuietly(tab);
  LoadTab(tab, true);
}

void TReport::N3Click(TObject *) { CloseCurrentTab(); }

void TReport::N12Click(TObject *) {
  // The frame's "板块设置(&B)".
  if (TMenuItem *item = FrameMenuItem("MenuItem144")) item->Click();
}

// A null sender stands for the keyboard and takes the current row; a menu item takes the
// instrument the menu was opened on, even if the cursor has moved since. If that instrument no
// longer exists the user is told, and false is returned.
bool TReport::CommandInstrument(TObject *Sender, STKPTR *stk) {
  if (Sender == nullptr) {
    const int r = CurrentIndex();
    if (r < 0) return false;
    *stk = rows[r].stk;
    return true;
  }
  if (!menuInstrument_.IsNamed()) return false;
  if (menuInstrument_.Find(stk)) return true;
  ShowContractGone(Handle(), menuInstrument_);
  return false;
}

// Searches by instrument, since a sort may have moved the row while the menu was open. Returns -1
// when the instrument is no longer among the rows.
int TReport::CommandRow(TObject *Sender) {
  if (Sender == nullptr) return CurrentIndex();
  STKPTR stk;
  if (!CommandInstrument(Sender, &stk)) return -1;
  for (int r = 0; r < rowCount; ++r) {
    if (rows[r].stk.SameAs(stk)) return r;
  }
  return -1;
}

void TReport::AddToUserBlock(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item == nullptr) return;
  // The item's tag is the block's number when the menu opened.
  const auto held = std::find_if(menuBlocks_.begin(), menuBlocks_.end(),
                                 [&](const HeldBlock &h) { return h.number == item->Tag(); });
  if (held == menuBlocks_.end()) return;
  // Looked up again, because the block may have another number by now or may be gone.
  const BLOCKINFO *b = held->Find();
  if (b == nullptr) {
    ShowBlockGone(Handle(), *held);
    return;
  }
  STKPTR stk;
  if (CommandInstrument(Sender, &stk)) AddInstrumentToBlock(b->number, stk);
}

void TReport::A1Click(TObject *Sender) {
  // With user blocks the item opens their sub-menu (this runs first and leaves it alone).
  if (Sender == A1 && A1->Count() > 0) return;
  if (rowCount <= 0) return;
  STKPTR stk = attributes.stk;
  if (Sender != nullptr && !CommandInstrument(Sender, &stk)) return;
  ChooseBlockDialog(stk);
}

void TReport::AddCurrentToBlock(int block) {
  const int r = CurrentIndex();
  if (r >= 0) AddInstrumentToBlock(block, rows[r].stk);
}

// Adds at the end of the block and saves at once. An instrument already in the block, or a full
// block, changes nothing in the store, but the views are still notified.
void TReport::AddInstrumentToBlock(int block, const STKPTR &stk) {
  BLOCKINFO *b = TBlockGroup::GetBlock(block);
  if (b == nullptr || b->members == nullptr) return;
  bool member = false;
  for (int i = 0; i < b->count && !member; ++i) member = b->members[i].stk.SameAs(stk);
  if (!member && b->count < kMaxBlockMembers) {
    BLOCKITEM &item = b->members[b->count];
    item = BLOCKITEM{};
    item.stk = stk;
    // The ordinal is the position in the block, so it has to be taken before the count is raised.
    item.ordinal = static_cast<decltype(item.ordinal)>(b->count);
    ++b->count;
    TBlockGroup::SaveUserBlocks();
  }
  if (IMainFrame *frame = Frame()) frame->NotifyViews(kNotifyMarketData, STKPTR(), static_cast<DWORD>(block), 0);
}

void TReport::N8Click(TObject *Sender) {
  STKPTR stk;
  if (!CommandInstrument(Sender, &stk)) return;
  const STKNAME *name = TDataIO::GetNameEntry(stk.Packed());
  if (name == nullptr) return;
  AddAlertOfView(this, stk, name, Frame());
}

// Finishes a change of the shown block's members by a drop: renumbers them, copies them into rows
// and saves. shownBlock must not be null. Unlike N9Click it does not set tellingOwnBlockChange_,
// so this board acts on the notice too.
void TReport::UserBlockChanged() {
  for (int i = 0; i < shownBlock->count; ++i) {
    shownBlock->members[i].ordinal = static_cast<decltype(shownBlock->members[i].ordinal)>(i);
    shownBlock->members[i].changeMask = 0;
    shownBlock->members[i].changeTick = 0;
  }
  TakeBlockRows();
  rowIndex.Rebuild(rows, rowCount);
  DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
  TBlockGroup::SaveUserBlocks();
  // The sort that follows is to keep the dropped instrument current and not jump to the first row.
  selectFirst = 0;
  if (IMainFrame *frame = Frame()) frame->NotifyViews(kNotifyMarketData, STKPTR(), static_cast<DWORD>(shownBlock->number), 0);
}

void TReport::N9Click(TObject *Sender) {
  const int r = CommandRow(Sender);
  if (r < 0 || shownBlock == nullptr || shownBlock->members == nullptr || IsSystemBlock(shownBlock)) return;
  const STKPTR stk = rows[r].stk;
  // The member is searched by instrument because the rows may be sorted differently from the
  // block.
  int m = -1;
  for (int i = 0; i < shownBlock->count && m < 0; ++i) {
    if (shownBlock->members[i].stk.SameAs(stk)) m = i;
  }
  if (m < 0) return;
  std::copy(shownBlock->members + m + 1, shownBlock->members + shownBlock->count, shownBlock->members + m);
  --shownBlock->count;
  for (int i = 0; i < shownBlock->count; ++i) shownBlock->members[i].ordinal = static_cast<decltype(shownBlock->members[i].ordinal)>(i);
  TBlockGroup::SaveUserBlocks();
  LoadTab(currentTab, true);
  // The cursor goes to the row above the deleted one: index 3 gives index 2, grid row 3. Deleting
  // the first row leaves the cursor on the first.
  if (rowCount > 0) MoveCurrentRow((r > 0 ? r - 1 : 0) + 1, -1);
  // The other views showing the block (boards, the quote strip) follow it; this board keeps
  // the row it has just given the order entry.
  if (IMainFrame *frame = Frame()) {
    tellingOwnBlockChange_ = true;
    frame->NotifyViews(kNotifyMarketData, STKPTR(), static_cast<DWORD>(shownBlock->number), 0);
    tellingOwnBlockChange_ = false;
  }
}

// Hides the row's instrument in a system block by adding its code to the block's comma-separated
// list in the hide file, and then takes the row out of the view.
void TReport::H1Click(TObject *Sender) {
  const int r = CommandRow(Sender);
  if (r < 0 || !IsSystemBlock(shownBlock)) return;
  const STKNAME *e = TDataIO::GetNameEntry(rows[r].stk.Packed());
  if (e == nullptr) return;
  char code[sizeof e->code + 1] = {};
  std::memcpy(code, e->code, sizeof e->code);
  char list[kHiddenCodesBytes];
  ReadHiddenCodes(shownBlock->name, list, sizeof list);
  if (!CodeInList(list, code)) {
    const size_t n = std::strlen(list);
    // Counts the old list, a comma if the list is not empty, and the code: 13 bytes and a code of
    // 6 make 20. The sum must stay below the buffer size to leave room for the terminator; a list
    // that would grow too long is not written.
    const size_t grown = n + (n > 0 ? 1 : 0) + std::strlen(code);
    if (grown < static_cast<size_t>(kHiddenCodesBytes)) {
      std::snprintf(list + n, sizeof list - n, "%s%s", n > 0 ? "," : "", code);
      char path[300];
      HideCodePath(path, sizeof path);
      WritePrivateProfileString("Hide", shownBlock->name, list, path);
    }
  }
  // The row is closed up in place rather than loading the tab again, so the present sort order
  // stays. The index is rebuilt because the rows below have moved up.
  std::copy(rows + r + 1, rows + rowCount, rows + r);
  --rowCount;
  rowIndex.Rebuild(rows, rowCount);
  const int gridRow = DrawGrid1->Row();
  DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
  // The cursor keeps its grid row and so lands on the next instrument, or on the last row when the
  // last one was hidden.
  DrawGrid1->SetRow(gridRow < DrawGrid1->RowCount() ? gridRow : DrawGrid1->RowCount() - 1);
  if (rowCount > 0) attributes.stk = rows[DrawGrid1->Row() - 1].stk;
  SetVerticalBar();
  DrawGrid1->Invalidate();
}

// Called with a market whose name table was replaced. Rows of that market are moved to their new
// index, and those whose instrument is gone are dropped. Rows and keys are packed together, so
// they stay parallel.
bool TReport::FollowNameTable(const TMarketData &market) {
  const bool kept = TChildView::FollowNameTable(market);
  if (rows == nullptr) return kept;
  const int current = DrawGrid1->Row() - 1;
  int held = 0;
  int now = -1;
  for (int i = 0; i < rowCount; ++i) {
    ReportRow row = rows[i];
    if (row.stk.market == market.marketNo && !market.FollowReplacedTable(&row.stk)) continue;
    if (i == current) now = held;
    keys[held] = keys[i];
    rows[held++] = row;
  }
  const bool dropped = held != rowCount;
  rowCount = held;
  rowIndex.Rebuild(rows, rowCount);
  if (dropped) {
    DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
    // The current row is followed to its new place. If it was dropped itself, the row that now has
    // its position is taken, or the last one: index 5 with 9 rows left gives grid row 6, with 4
    // left it gives 4.
    const int gridRow = now >= 0 ? now + 1 : std::max(1, std::min(current + 1, rowCount));
    DrawGrid1->SetRow(gridRow);
    if (rowCount > 0) attributes.stk = rows[gridRow - 1].stk;
    SetVerticalBar();
  }
  DrawGrid1->Invalidate();
  return kept;
}

void TReport::W1Click(TObject *) {
  if (!IsSystemBlock(shownBlock)) return;
  char path[300];
  HideCodePath(path, sizeof path);
  WritePrivateProfileString("Hide", shownBlock->name, "", path);
  LoadTab(currentTab, true);
}

void TReport::N10Click(TObject *) {
  IMainFrame *frame = Frame();
  std::unique_ptr<TAdjTitle> dialog(NewForm<TAdjTitle>(this));
  // The dialog opens on the scheme the shown block uses.
  if (shownBlock != nullptr) dialog->SelectScheme(SchemeIndexForBlock(shownBlock));
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk;
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  dialog.reset();
  // Loading the tab again applies the edited scheme and repeats the sort with its sort field.
  if (ok) LoadTab(currentTab, true);
}

void TReport::NSyncClick(TObject *) {
  ToggleLinked();
}

void TReport::N11Click(TObject *) { Print(); }

void TReport::O1Click(TObject *) {
  IMainFrame *frame = Frame();
  if (frame == nullptr) return;
  frame->SetModalDialogOpen(true);
  const int chosen = frame->QuoteBoardOptions(attributes.stk, ReportWheelChoice(static_cast<int32_t>(attributes.property)));
  frame->SetModalDialogOpen(false);
  // The wheel choice lives in the property bits, where the frame's wheel routing and the
  // defaults for new boards keep it.
  if (chosen >= 0)
    attributes.property = static_cast<DWORD>(WithReportWheelChoice(static_cast<int32_t>(attributes.property), chosen));
}

// Bit 0x100 means choice 2 and goes before bit 0x80, which means choice 1; with neither set the
// choice is 0.
int ReportWheelChoice(int32_t options) { return (options & 0x100) != 0 ? 2 : ((options & 0x80) != 0 ? 1 : 0); }

int32_t WithReportWheelChoice(int32_t options, int choice) {
  // Both bits are cleared first, so at most one is set afterwards and the other options survive:
  // 0x181 with choice 1 becomes 0x81.
  options &= ~0x180;
  if (choice == 1) options |= 0x80;
  if (choice == 2) options |= 0x100;
  return options;
}

// Tick, minute and technical charts, news: the page replaces the board.
void TReport::T1Click(TObject *) { PostToPage(WM_PAGE_SETVIEWTYPE + 1); }
void TReport::M1Click(TObject *) { PostToPage(WM_PAGE_SETVIEWTYPE + 2); }
void TReport::KK1Click(TObject *) { PostToPage(WM_PAGE_SETVIEWTYPE + 3); }
void TReport::N6Click(TObject *) { PostToPage(WM_PAGE_SETVIEWTYPE + 5); }

// ---- Drag and drop ----

void TReport::DrawGrid1MouseMove(TObject *, TShiftState Shift, int, int) {
  // A drag starts with the first move after a press on a row, which left the tag at 1.
  if ((Shift & ssLeft) == 0 || DrawGrid1->Tag() != 1) return;
  // Cleared at once so that further moves do not start a second drag.
  DrawGrid1->SetTag(0);
  const int r = CurrentIndex();
  if (r < 0) return;
  const TMarketData *m = TDataIO::Market(rows[r].stk.market);
  const STKNAME *e = TDataIO::GetNameEntry(rows[r].stk.Packed());
  if (m == nullptr || e == nullptr) return;
  char code[sizeof e->code + 1] = {};
  std::memcpy(code, e->code, sizeof e->code);
  char text[kDropTextBytes];
  MakeDropText(m->Folder(), code, text);
  auto *data = new CDragDropStringObject(text);
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, ReportDropSource(), DROPEFFECT_COPY, &effect);
  // Gives up the creator's reference, which was held throughout DoDragDrop.
  data->Release();
}

// Moves or inserts a dropped instrument at the row under the pointer. The number stands for the
// market and code kept in the drop store. Returns -1 when the drop is refused or cannot be
// resolved, and 0 otherwise.
int TReport::AddDroppedContract(unsigned number, int x, int y) {
  std::string market;
  std::string code;
  if (!ReportDropStore().Take(number, &market, &code)) return -1;
  const TMarketData *m = TDataIO::FindMarket(market.c_str());
  if (m == nullptr) return -1;
  const STKNAME *entry = TDataIO::FindCodeInMarket(code.c_str(), m->marketNo);
  if (entry == nullptr) return -1;
  const STKPTR stk(m->marketNo, 0, entry->selfIndex);
  BLOCKINFO *b = shownBlock;
  if (b == nullptr || b->members == nullptr || rows == nullptr) return -1;

  // The drop row: a member's row, else -1.
  const POINT p = DrawGrid1->ScreenToClient(POINT{x, y});
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(p.x, p.y, col, row);
  // The grid row is used as the position in the block; a drop on the titles or below the last row
  // gives -1, which later means the end.
  int d = row >= 1 && row <= b->count ? row - 1 : -1;

  int m0 = -1;
  for (int i = 0; i < b->count && m0 < 0; ++i) {
    if (b->members[i].stk.SameAs(stk)) m0 = i;
  }
  const bool system = IsSystemBlock(b);
  if (m0 >= 0) {
    if (system) return -1;
    if (d < 0) d = b->count - 1;
    if (m0 != d) {
      const BLOCKITEM moved = b->members[m0];
      // The members between the two places shift by one. In A B C D, moving A to place 2 gives B C
      // A D, and moving D to place 1 gives A D B C. The backward copy is needed where source and
      // target overlap to the right.
      if (m0 < d) {
        std::copy(b->members + m0 + 1, b->members + d + 1, b->members + m0);
      } else {
        std::copy_backward(b->members + d, b->members + m0, b->members + m0 + 1);
      }
      b->members[d] = moved;
      // Set before UserBlockChanged, so that the reload it causes keeps the cursor on the moved
      // instrument.
      attributes.stk = stk;
      UserBlockChanged();
      MoveCurrentRow(d + 1, -1);
      DrawGrid1->Invalidate();
    } else if (d + 1 != DrawGrid1->Row() && d < rowCount) {
      // Dropped on its own place: the block stays as it is and only the cursor moves.
      MoveCurrentRow(d + 1, -1);
      SetVerticalBar();
      SetHorizontalBar();
    }
  } else {
    const UINT flags = MB_ICONERROR | MB_TOPMOST;
    if (system) {
      MessageBox(Handle(), kSystemBlockDropText, "错误", flags);
      return -1;
    }
    // Must come before the shift below, which writes one place beyond the present count.
    if (b->count >= kMaxBlockMembers) {
      MessageBox(Handle(), kFullUserBlockText, "错误", flags);
      return -1;
    }
    if (d < 0) d = b->count;
    // Opens a gap at d. With d equal to the count nothing is copied and the instrument goes to the
    // end.
    std::copy_backward(b->members + d, b->members + b->count, b->members + b->count + 1);
    b->members[d] = BLOCKITEM{};
    b->members[d].stk = stk;
    ++b->count;
    attributes.stk = stk;
    UserBlockChanged();
    // Limited to rowCount, because the board may show fewer rows than the block has members.
    MoveCurrentRow(d + 1 <= rowCount ? d + 1 : rowCount, -1);
    DrawGrid1->Invalidate();
    DrawGrid1->Update();
  }
  const int r = CurrentIndex();
  if (r >= 0) attributes.stk = rows[r].stk;
  if (IsActiveBoard()) SetOrderContract(attributes.stk);
  return 0;
}

// ---- Printing ----

ReportPrintPlacement PlaceReportPrint(int pageWidth, int pageHeight, int w, int h) {
  // Margins are a twentieth of the page on each side. A wide window on a tall page is turned, then
  // scaled to fit: page 2000 x 3000 and window 1200 x 600 leave 1800 x 2700, the turned picture is
  // 600 x 1200, the scale is 2.25, and the result is 1350 x 2700 at 325, 150.
  ReportPrintPlacement p{};
  p.x = pageWidth / 20;
  p.y = pageHeight / 20;
  const int aw = pageWidth - 2 * p.x;
  const int ah = pageHeight - 2 * p.y;
  // Without a usable picture or page the size stays 0 and only the margins are filled in.
  if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return p;
  const bool pageWide = pageWidth > pageHeight;
  const bool pageTall = pageWidth < pageHeight;
  const bool windowWide = w > h;
  const bool windowTall = w < h;
  p.turned = (pageWide && windowTall) || (pageTall && windowWide);
  const int iw = p.turned ? h : w;
  const int ih = p.turned ? w : h;
  const float scale = std::min(static_cast<float>(aw) / static_cast<float>(iw), static_cast<float>(ah) / static_cast<float>(ih));
  p.width = static_cast<int>(static_cast<float>(iw) * scale);
  p.height = static_cast<int>(static_cast<float>(ih) * scale);
  // Centred between the margins: the side the picture does not fill is shared out evenly.
  p.x += (aw - p.width) / 2;
  p.y += (ah - p.height) / 2;
  return p;
}

bool IsBoardPrintFill(const platform::Surface &picture, int x, int y) {
  // A pixel is background when its colour is the most common one around it (ties count as
  // background): cell fills of any colour, highlighted or not, and the tab strip's face
  // print white; the texts, lines and marks on them print black.
  constexpr int kRadius = 3;
  // Counts the colours in a square of 7 x 7 pixels, cut off at the picture's edges. A vertical
  // line one pixel wide has 7 of the 49 pixels against 42 of the fill, so it prints black, while a
  // fill pixel beside it prints white.
  const uint32_t own = picture.Pixel(x, y) & 0xFFFFFFu;
  struct Count {
    uint32_t colour;
    int n;
  };
  // One entry per pixel of the square, enough even if all the colours differ.
  Count seen[(2 * kRadius + 1) * (2 * kRadius + 1)];
  int kinds = 0;
  int ownCount = 0;
  for (int j = std::max(0, y - kRadius); j <= std::min(picture.height - 1, y + kRadius); ++j) {
    for (int i = std::max(0, x - kRadius); i <= std::min(picture.width - 1, x + kRadius); ++i) {
      const uint32_t c = picture.Pixel(i, j) & 0xFFFFFFu;
      if (c == own) {
        ++ownCount;
        continue;
      }
      int k = 0;
      while (k < kinds && seen[k].colour != c) ++k;
      if (k == kinds) seen[kinds++] = Count{c, 0};
      ++seen[k].n;
    }
  }
  for (int k = 0; k < kinds; ++k) {
    if (seen[k].n > ownCount) return false;
  }
  return true;
}

void TReport::Print() {
  // The print is named after the block the board shows (its tab).
  const int tab = Tabs->TabIndex();
  PrintDialog1->SetTitle(tab >= 0 && tab < Tabs->Tabs()->Count() ? Tabs->Tabs()->Strings(tab) : std::string());
  if (!PrintDialog1->Execute()) return;
  bool failed = !HandleAllocated();
  if (!failed) {
    // Forces pending paints to finish, so the composed picture shows the present state and not
    // parts the print dialog had covered.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    platform::Surface picture;
    failed = !platform::ComposeWindow(Handle(), &picture) || picture.width <= 0 || picture.height <= 0;
    TPrinter *printer = ::Printer();
    if (!failed) failed = !printer->BeginDoc();
    if (!failed) {
      const int pw = printer->PageWidth();
      const int ph = printer->PageHeight();
      const ReportPrintPlacement place = PlaceReportPrint(pw, ph, picture.width, picture.height);
      // Black on white: the fills become white, what is drawn on them black.
      const int bw = place.turned ? picture.height : picture.width;
      const int bh = place.turned ? picture.width : picture.height;
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = bw;
      // A negative height makes the rows run from top to bottom, as the index ty below expects.
      info.bmiHeader.biHeight = -bh;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void *bits = nullptr;
      HDC out = printer->Handle();
      HDC memory = CreateCompatibleDC(out);
      HBITMAP image = CreateDIBSection(out, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      failed = memory == nullptr || image == nullptr || bits == nullptr;
      if (!failed) {
        auto *pixels = static_cast<uint32_t *>(bits);
        for (int j = 0; j < picture.height; ++j) {
          for (int i = 0; i < picture.width; ++i) {
            const bool isWhite = IsBoardPrintFill(picture, i, j);
            // Turning is a quarter to the right. In a picture of 100 x 40 the pixel 0, 0 goes to
            // 39, 0 and the pixel 99, 0 to 39, 99.
            const int tx = place.turned ? picture.height - 1 - j : i;
            const int ty = place.turned ? i : j;
            pixels[static_cast<size_t>(ty) * static_cast<size_t>(bw) + static_cast<size_t>(tx)] = isWhite ? 0x00FFFFFFu : 0u;
          }
        }
        HGDIOBJ oldPen = SelectObject(out, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(out, GetStockObject(NULL_BRUSH));
        // The frame lies one pixel outside the picture, so the stretched image does not cover it.
        Rectangle(out, place.x - 1, place.y - 1, place.x + place.width + 1, place.y + place.height + 1);
        SelectObject(out, oldBrush);
        SelectObject(out, oldPen);
        HGDIOBJ oldImage = SelectObject(memory, image);
        failed = !StretchBlt(out, place.x, place.y, place.width, place.height, memory, 0, 0, bw, bh, SRCCOPY);
        // The image must be out of the memory context before it can be deleted.
        SelectObject(memory, oldImage);
      }
      if (image != nullptr) DeleteObject(image);
      if (memory != nullptr) DeleteDC(memory);
      // A document that was begun is ended even after a failure, so the printer is not left with
      // an open job.
      if (!printer->EndDoc()) failed = true;
    }
  }
  if (failed) MessageBox(HandleAllocated() ? Handle() : nullptr, kPrintFailedText, "提示", MB_ICONERROR | MB_TOPMOST);
}

// ---- Scroll bars ----

int TReport::FixedColumnsWidth() const {
  int w = 0;
  for (int c = 0; c < DrawGrid1->FixedCols() && c < DrawGrid1->ColCount(); ++c) w += DrawGrid1->ColWidths(c);
  return w;
}

// Counts scrollable columns only: a start left of the fixed ones is moved up to the first
// scrollable one, so ColumnsWidth(0) is the whole scrollable width.
int TReport::ColumnsWidth(int from) const {
  int w = 0;
  for (int c = std::max(from, DrawGrid1->FixedCols()); c < DrawGrid1->ColCount(); ++c) w += DrawGrid1->ColWidths(c);
  return w;
}

// The leftmost column from which everything up to the last column fits. With ten columns of 60 and
// an area of 200, columns 7 to 9 take 180 and one more would not fit, so the answer is 7. If not
// even the last column fits, it is the last one.
int TReport::LastLeftColumn(int area) const {
  int left = DrawGrid1->ColCount() - 1;
  while (left > DrawGrid1->FixedCols() && ColumnsWidth(left - 1) <= area) --left;
  return std::max(left, DrawGrid1->FixedCols());
}

// The bar counts in pixels, with the top row at a multiple of the row height. It is shown only
// while the rows are higher than the space below the titles.
void TReport::SetVerticalBar() {
  const int rh = DrawGrid1->DefaultRowHeight();
  const int a = DrawGrid1->ClientHeight() - DrawGrid1->RowHeights(0);
  const int b = (DrawGrid1->RowCount() - 1) * rh;
  const bool show = rh > 0 && a > 0 && b > a;
  if (Panel2->Visible() != show) Panel2->SetVisible(show);
  if (!show) return;
  // The range is stretched so that the thumb's last position shows a full last page. With rows of
  // 20, an area of 210 and 50 rows, c is 200, d is 10 and the maximum 1009; less the page of 210
  // the last position is 800, which is top row 41.
  const int c = a < b ? rh * (a / rh) : b;
  const int d = c == 0 ? a - rh : a - c;
  // The page size is 0 while position and range change, and is then set to suit the new range.
  ScrollBar2->SetPageSize(0);
  ScrollBar2->SetParams((DrawGrid1->TopRow() - 1) * rh, 0, d + b - 1);
  ScrollBar2->SetPageSize(a);
  ScrollBar2->SetSmallChange(rh);
  ScrollBar2->SetLargeChange(a);
}

void TReport::SetHorizontalBar() {
  const int a = DrawGrid1->ClientWidth() - FixedColumnsWidth();
  const int total = ColumnsWidth(0);
  const bool show = a > 0 && total > a;
  if (Panel1->Visible() != show) Panel1->SetVisible(show);
  if (!show) return;
  // The same stretching as in the vertical bar, with columns: ten of 60 in an area of 200 give s =
  // 180 and a maximum of 619, so the last position is 420, the left edge of column 7.
  const int s = ColumnsWidth(LastLeftColumn(a));
  const int left = ColumnsWidth(0) - ColumnsWidth(DrawGrid1->LeftCol());
  ScrollBar1->SetPageSize(0);
  ScrollBar1->SetParams(left, 0, (a - s) + total - 1);
  ScrollBar1->SetPageSize(a);
}

void TReport::FitVerticalBar() {
  const int rh = DrawGrid1->DefaultRowHeight();
  const int a = DrawGrid1->ClientHeight() - DrawGrid1->RowHeights(0);
  const int used = (DrawGrid1->RowCount() - DrawGrid1->TopRow()) * rh;
  // Pulls the view down when there is blank space under the last row, as after enlarging the
  // window. With rows of 20, an area of 210, a row count of 51 and top row 46, 100 pixels are
  // used, 5 more rows fit, and the top becomes 41.
  if (rh > 0 && a > used) {
    const int top = std::max(1, DrawGrid1->TopRow() - (a - used) / rh);
    if (top != DrawGrid1->TopRow()) DrawGrid1->SetTopRow(top);
  }
  SetVerticalBar();
}

void TReport::FitHorizontalBar() {
  const int a = DrawGrid1->ClientWidth() - FixedColumnsWidth();
  const int left = std::min(DrawGrid1->LeftCol(), LastLeftColumn(a));
  if (left != DrawGrid1->LeftCol() && left >= DrawGrid1->FixedCols()) DrawGrid1->SetLeftCol(left);
  SetHorizontalBar();
}

// The vertical bar goes first: showing or hiding its panel changes the width of the grid, which
// the horizontal bar is computed from. The horizontal bar sits in the tab strip's panel and does
// not change the grid's height.
void TReport::RefitScrollBars() {
  FitVerticalBar();
  FitHorizontalBar();
}

void TReport::FormResize(TObject *) { RefitScrollBars(); }

// While a key or the bar is held, the subscription waits for the release; any other scrolling asks
// for it at once.
void TReport::DrawGrid1TopLeftChanged(TObject *) {
  SetVerticalBar();
  SetHorizontalBar();
  if (ReportScrolling == 0) PostResubscribe();
}

void TReport::ScrollBar2Scroll(TObject *, TScrollCode ScrollCode, int &ScrollPos) {
  // The codes that end a tracking move change nothing.
  if (ScrollCode == scTop || ScrollCode == scBottom || ScrollCode == scEndScroll) return;
  const int rh = std::max(1, DrawGrid1->DefaultRowHeight());
  const int gridRows = DrawGrid1->RowCount();
  const int visible = VisibleRows();
  const int lastTop = std::max(1, gridRows - visible);
  int top = DrawGrid1->TopRow();
  switch (ScrollCode) {
    case scLineUp: top = std::max(1, top - 1); break;
    case scLineDown: top = std::min(lastTop, top + 1); break;
    case scPageUp: top = std::max(1, top - visible); break;
    case scPageDown: top = std::min(top + visible, lastTop); break;
    // The thumb position is rounded to the nearest row: 47 pixels with rows of 20 give (47 + 10) /
    // 20 + 1, top row 3.
    default: top = std::min((ScrollPos + rh / 2) / rh + 1, gridRows - 1); break;
  }
  top = std::clamp(top, 1, std::max(1, gridRows - 1));
  if (top != DrawGrid1->TopRow()) DrawGrid1->SetTopRow(top);
  // During tracking the position is left alone so that the thumb stays under the mouse; after
  // other moves it snaps to the top row's exact place.
  if (ScrollCode == scTrack) return;
  ScrollPos = (DrawGrid1->TopRow() - 1) * rh;
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
  MakeActive();
}

void TReport::ScrollBar1Scroll(TObject *, TScrollCode ScrollCode, int &ScrollPos) {
  if (ScrollCode == scTop || ScrollCode == scBottom || ScrollCode == scEndScroll) return;
  const int fixed = DrawGrid1->FixedCols();
  const int lastLeft = LastLeftColumn(DrawGrid1->ClientWidth() - FixedColumnsWidth());
  int left = DrawGrid1->LeftCol();
  switch (ScrollCode) {
    // Line and page codes alike move by one column.
    case scLineDown:
    case scPageDown:
      if (left < lastLeft) ++left;
      break;
    case scLineUp:
    case scPageUp:
      if (left > fixed) --left;
      break;
    default: {
      // The first column whose middle lies at or beyond the position.
      int x = 0;
      // Used when the position lies beyond the middle of the last column. Positions count from the
      // first scrollable column.
      left = lastLeft;
      for (int c = fixed; c < DrawGrid1->ColCount(); ++c) {
        const int w = DrawGrid1->ColWidths(c);
        if (x + w / 2 >= ScrollPos) {
          left = std::min(c, lastLeft);
          break;
        }
        x += w;
      }
      break;
    }
  }
  if (left != DrawGrid1->LeftCol()) DrawGrid1->SetLeftCol(left);
  if (ScrollCode == scTrack) return;
  ScrollPos = ColumnsWidth(0) - ColumnsWidth(DrawGrid1->LeftCol());
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
  MakeActive();
}

// ---- The frame's commands ----

STKPTR TReport::RowInstrument(int row) const {
  // Takes an index into rows, not a grid row, and answers out-of-range values with an empty
  // instrument.
  return rows != nullptr && row >= 0 && row < rowCount ? rows[row].stk : STKPTR();
}

void TReport::SelectTab(int tab) {
  // May drop tabs, so the index is checked only afterwards.
  FollowBlockStore();
  if (tab < 0 || tab >= tabCount) return;
  SelectTabQuietly(tab);
  LoadTab(tab, true);
}

// The frame's way to add a tab and show it. A given text replaces the block's name on the strip
// until the name is next written there by FollowBlockStore or a market data notice.
void TReport::AppendTab(int block, const char *text) {
  FollowBlockStore();
  if (tabCount >= kMaxTabs || TBlockGroup::GetBlock(block) == nullptr) return;
  const int tab = AppendTab(block);
  if (text != nullptr && tab < Tabs->Tabs()->Count()) Tabs->Tabs()->SetStrings(tab, text);
  SelectTab(tab);
}

void TReport::DropLastTab() {
  FollowBlockStore();
  if (tabCount < 1) return;
  // Noted before the removal, which resets currentTab. RemoveTab loads nothing, so the first tab
  // is loaded if the shown one was dropped.
  const bool shown = currentTab == tabCount - 1;
  RemoveTab(tabCount - 1);
  if (shown && tabCount > 0) SelectTab(0);
}
