#include "quoteviews/TReport.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "datacore/ReplyMessages.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "elib/EMem.h"
#include "mainframe/FrameMenus.h"
#include "mainframe/FrameMessages.h"
#include "mainframe/FrameServices.h"
#include "mainframe/MainFrame.h"
#include "mainframe/TradingPanel.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "pages/ViewRoutines.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "quoteviews/ColumnSchemes.h"

BYTE ReportScrolling = 0;

namespace {

// The window procedures the boards replaced on their vertical scroll bars.
std::unordered_map<HWND, WNDPROC> &ReplacedProcs() {
  static std::unordered_map<HWND, WNDPROC> procs(10);
  return procs;
}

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
  attributes.blockNo = currentAmongTabs || tabs == 0 ? viewData->blockNo : tabBlocks[0];
  attributes.columnCount = viewData->columnCount < static_cast<DWORD>(kMaxBoardColumns) ? viewData->columnCount
                                                                                         : kMaxBoardColumns;
  std::memcpy(attributes.columns, viewData->columns, sizeof attributes.columns);
  attributes.fixedColumns = static_cast<int32_t>(viewData->fixedColumns);
  attributes.sortField = viewData->sortField;

  // 4. The current instrument must be on a tab.
  if (!attributes.stk.IsEmpty() && !BlockHolds(static_cast<int>(attributes.blockNo), attributes.stk)) {
    int found = -1;
    for (int i = 0; i < tabCount && found < 0; ++i) {
      if (tabBlocks[i] != attributes.blockNo && BlockHolds(tabBlocks[i], attributes.stk)) found = i;
    }
    if (found >= 0) {
      attributes.blockNo = tabBlocks[found];
    } else {
      const int market = attributes.stk.market;
      if (tabCount >= kMaxTabs) tabCount = kMaxTabs - 1;
      tabBlocks[tabCount++] = static_cast<WORD>(market);
      attributes.blockNo = static_cast<DWORD>(market);
    }
  }
  SyncAttributeTabs();

  // 5.-7.
  LoadColumnSchemes(viewData);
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
  ScrollBar1 = new TScrollBar(this);
  ScrollBar1->SetName("ScrollBar1");
  ScrollBar1->SetParent(Panel1);
  ScrollBar1->SetAlign(alClient);
  ScrollBar1->SetVisible(false);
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
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetGridLineWidth(0);
  DrawGrid1->SetRowCount(2);
  DrawGrid1->OnDrawCell = Method(this, &TReport::DrawGrid1DrawCell);
  DrawGrid1->OnColumnMoved = Method(this, &TReport::DrawGrid1ColumnMoved);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(100);
  Timer1->OnTimer = Method(this, &TReport::Timer1Timer);
  OnClose = Method(this, &TReport::FormClose);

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

TReport::~TReport() {
  if (!closed_) {
    RestoreScrollBarProc();
    FreeBuffers();
    DeleteFonts();
  }
}

IMainFrame *TReport::Frame() const { return page != nullptr ? &page->Frame() : MFrame; }

void TReport::PostResubscribe() {
  IMainFrame *frame = Frame();
  if (frame != nullptr) PostMessage(frame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
}

bool TReport::OtherViewZoomed() {
  IView *zoomed = page != nullptr ? page->ZoomedView() : nullptr;
  return zoomed != nullptr && zoomed != static_cast<IView *>(this);
}

void TReport::SetOrderContract(const STKPTR &stk) {
  IMainFrame *frame = Frame();
  if (frame != nullptr && frame->TradingPanel() != nullptr) frame->TradingPanel()->SetOrderContract(stk);
}

void TReport::ReplaceScrollBarProc() {
  HWND bar = ScrollBar2->Handle();
  const LONG_PTR old = SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ScrollBarProc));
  ReplacedProcs()[bar] = reinterpret_cast<WNDPROC>(old);
}

void TReport::RestoreScrollBarProc() {
  if (ScrollBar2 == nullptr || !ScrollBar2->HandleAllocated()) return;
  HWND bar = ScrollBar2->Handle();
  const auto it = ReplacedProcs().find(bar);
  if (it == ReplacedProcs().end()) return;
  SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
  ReplacedProcs().erase(it);
}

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
  std::snprintf(out, outSize, "%.*s", static_cast<int>(sizeof block->name), block->name);
  static const char kMarket[] = "市场";
  const size_t n = std::strlen(out);
  const size_t m = sizeof kMarket - 1;
  if (n >= m && std::strcmp(out + n - m, kMarket) == 0) out[n - m] = '\0';
}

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

int TReport::AppendTab(int block) {
  char caption[32] = "";
  if (const BLOCKINFO *b = TBlockGroup::GetBlock(block)) TabCaption(b, caption, sizeof caption);
  tabBlocks[tabCount++] = static_cast<WORD>(block);
  Tabs->Tabs()->Add(caption);
  SyncAttributeTabs();
  return tabCount - 1;
}

void TReport::RemoveTab(int index) {
  if (index < 0 || index >= tabCount) return;
  for (int i = index; i + 1 < tabCount; ++i) tabBlocks[i] = tabBlocks[i + 1];
  --tabCount;
  tabBlocks[tabCount] = 0;
  auto change = Tabs->OnChange;
  Tabs->OnChange = nullptr;
  if (index < Tabs->Tabs()->Count()) Tabs->Tabs()->Delete(index);
  Tabs->OnChange = change;
  if (currentTab == index) {
    currentTab = -1;
  } else if (currentTab > index) {
    --currentTab;
  }
  SyncAttributeTabs();
}

void TReport::SelectTabQuietly(int index) {
  auto change = Tabs->OnChange;
  Tabs->OnChange = nullptr;
  Tabs->SetTabIndex(index);
  Tabs->OnChange = change;
}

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

void TReport::ApplyHiddenCodes() {
  if (shownBlock == nullptr || shownBlock->kind > BLOCK_PRESET || rows == nullptr) return;
  char list[kHiddenCodesBytes];
  ReadHiddenCodes(shownBlock->name, list, sizeof list);
  rowCount = RemoveHiddenRows(rows, rowCount, list);
}

void TReport::SetTopRowCentred(int gridRow, int savedTop) {
  const int visible = DrawGrid1->VisibleRowCount();
  int top = CentredTopRow(gridRow, rowCount, visible);
  if (savedTop >= 1 && savedTop >= (gridRow - visible > 1 ? gridRow - visible : 1) && savedTop <= top) top = savedTop;
  DrawGrid1->SetTopRow(top);
}

void TReport::LoadTab(int index, bool fromStrip) {
  Tabs->SetSelectedColor(clBtnFace);
  ++requestNo;
  if (index < 0 || index >= tabCount) return;
  currentTab = index;
  attributes.blockNo = tabBlocks[index];
  shownBlock = TBlockGroup::GetBlock(tabBlocks[index]);
  if (shownBlock == nullptr || shownBlock->members == nullptr || rows == nullptr) return;

  ApplyColumnScheme();
  rowCount = shownBlock->count < kMaxReportRows ? shownBlock->count : kMaxReportRows;
  for (int i = 0; i < rowCount; ++i) {
    rows[i] = shownBlock->members[i];
    rows[i].changeMask = 0;
    rows[i].changeTick = 0;
  }
  ApplyHiddenCodes();
  rowIndex.Rebuild(rows, rowCount);
  int r = FindReportRow(rows, rowCount, attributes.stk);
  if (r < 0) r = 0;

  DrawGrid1->SetRowCount(rowCount + 1 > 2 ? rowCount + 1 : 2);
  const int firstFree = DrawGrid1->FixedCols();
  if (firstFree < DrawGrid1->ColCount()) DrawGrid1->SetCol(firstFree);
  DrawGrid1->SetRow(r + 1);
  SetTopRowCentred(r + 1, -1);

  SetActiveControl(DrawGrid1);
  if (rowCount > 0) attributes.stk = rows[r].stk;
  if (IsActiveBoard() && fromStrip) SetOrderContract(STKPTR());
  if (shownOnce) {
    Resort(fromStrip);
    PostResubscribe();
  }
  DrawGrid1->Invalidate();
  if (fromStrip && DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
}

void TReport::CloseCurrentTab() {
  if (currentTab < 0 || tabCount < 2) return;
  const int closing = currentTab;
  RemoveTab(closing);
  const int next = closing > 0 ? closing - 1 : 0;
  SelectTabQuietly(next);
  LoadTab(next, false);
}

// ---- First show ----

void TReport::OnFirstShow() {
  // 2. Tabs of existing blocks.
  const int count = attributes.itemCount < static_cast<DWORD>(kMaxTabs) ? static_cast<int>(attributes.itemCount) : kMaxTabs;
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

  // 4. The scheme, and the sort field back when it is shown.
  const int sort = static_cast<int>(attributes.sortField);
  ApplyColumnScheme();
  for (DWORD i = 0; i < attributes.columnCount; ++i) {
    if (attributes.columns[i] == sort) attributes.sortField = static_cast<DWORD>(sort);
  }

  // 5.-6. The current instrument's row.
  const int r = rowCount > 0 ? FindReportRow(rows, rowCount, attributes.stk) : -1;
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
  if (column < 0 || column >= static_cast<int>(attributes.columnCount) || column >= kMaxBoardColumns) return -1;
  return attributes.columns[column];
}

void TReport::ApplyColumnScheme() {
  if (ColumnSchemes == nullptr) return;
  HDC dc = GetDC(DrawGrid1->Handle());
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
    const int value = field == FIELD_NAME ? (digits + 1) / 2 * name.cx : digits * digit.cx;
    const char *text = field == FIELD_PREVCLOSE || field == FIELD_AMOUNT ? SchemeMeasureTitle(index, field)
                                                                      : BoardFieldTitle(field);
    const int titleWidth = (static_cast<int>(std::strlen(text)) + 3) / 2 * title.cx;
    DrawGrid1->SetColWidths(i, (value > titleWidth ? value : titleWidth) + 6);
  }
  attributes.sortField = static_cast<DWORD>(s.sortField);
  int fixed = s.fixed < 0 ? 0 : s.fixed;
  if (fixed > count - 1) fixed = count > 0 ? count - 1 : 0;
  attributes.fixedColumns = fixed;
  DrawGrid1->SetFixedCols(fixed);
  int height = title.cy;
  if (digit.cy > height) height = digit.cy;
  if (name.cy > height) height = name.cy;
  DrawGrid1->SetDefaultRowHeight(height + 6);
}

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

void TReport::DrawGrid1ColumnMoved(TObject *, int FromIndex, int ToIndex) {
  const int count = static_cast<int>(attributes.columnCount);
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count) return;
  int32_t codes[kMaxBoardColumns];
  for (int i = 0; i < count; ++i) codes[i] = attributes.columns[i];
  MoveSchemeEntry(codes, count, FromIndex, ToIndex);
  for (int i = 0; i < count; ++i) attributes.columns[i] = static_cast<BYTE>(codes[i]);
  if (ColumnSchemes != nullptr) {
    ColumnScheme &s = ColumnSchemes[SchemeIndexForBlock(shownBlock)];
    MoveSchemeEntry(s.ids, s.count, FromIndex, ToIndex);
    MoveSchemeEntry(s.widths, s.count, FromIndex, ToIndex);
  }
  DrawGrid1->Invalidate();
}

int TReport::VisibleRows() { return DrawGrid1->VisibleRowCount(); }

void TReport::RedrawRow(int gridRow, bool onlyVisible) {
  if (DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated() || gridRow < 1) return;
  const int top = DrawGrid1->TopRow();
  if (onlyVisible && (gridRow < top || gridRow > top + VisibleRows())) return;
  HDC dc = GetDC(DrawGrid1->Handle());
  const ReportPaintState state = PaintState();
  for (int c = 0; c < DrawGrid1->ColCount(); ++c) {
    const RECT r = DrawGrid1->CellRect(c, gridRow);
    if (r.right <= r.left || r.bottom <= r.top) continue;
    PaintReportCell(dc, state, ColumnField(c), c, gridRow, r);
  }
  ReleaseDC(DrawGrid1->Handle(), dc);
}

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
  tick = static_cast<WORD>(tick >= kReportTickWrap - 1 ? 0 : tick + 1);
  if (rows == nullptr) return;
  ExpireHighlights(rows, rowCount, DrawGrid1->TopRow(), VisibleRows(), tick,
                   [this](int gridRow) { RedrawRow(gridRow, false); });
}

void TReport::Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) {
  switch (code) {
    case kNotifyQuote: {
      if (rows == nullptr) return;
      const int r = rowIndex.Find(stk);
      if (r < 0) return;
      if (extra != 0) {
        rows[r].changeMask = static_cast<DWORD>(extra);
        rows[r].changeTick = tick;
      }
      RedrawRow(r + 1, true);
      return;
    }
    case kNotifyLinked: {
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
        if (DrawGrid1->Row() != DrawGrid1->RowCount() - 1) {
          PostMessage(DrawGrid1->Handle(), WM_KEYDOWN, VK_NEXT, 0);
          PostMessage(DrawGrid1->Handle(), WM_KEYUP, VK_NEXT, 0);
        } else {
          DrawGrid1->SetRow(1);
          PostResubscribe();
        }
      } else if (param == kTimerResort) {
        const DWORD sort = attributes.sortField;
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
      const int block = static_cast<int>(param);
      const int tab = FindTab(block);
      const BLOCKINFO *b = TBlockGroup::GetBlock(block);
      if (tab >= 0 && b != nullptr && tab < Tabs->Tabs()->Count()) {
        char caption[32];
        TabCaption(b, caption, sizeof caption);
        Tabs->Tabs()->SetStrings(tab, caption);
      }
      if (shownBlock != nullptr && shownBlock->number == block && tab >= 0) LoadTab(tab, true);
      return;
    }
    case 15: {
      int step = attributes.fontStep;
      if (static_cast<int32_t>(param) > 0 && step < 10) ++step;
      if (static_cast<int32_t>(param) < 0 && step > 0) --step;
      if (step < 0) step = 0;
      if (step > 10) step = 10;
      if (step == attributes.fontStep) return;
      attributes.fontStep = step;
      MakeFonts();
      ApplyColumnScheme();
      DrawGrid1->Invalidate();
      return;
    }
    default:
      return;
  }
}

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
    if (frame != nullptr && !frame->HasMarketRight(s.market, s.category)) continue;
    list[n++] = STKMS{s.market, s.index};
  }
  if (n == 0) return;
  auto *block = static_cast<STKMS *>(EMemAlloc(sizeof(STKMS) * static_cast<size_t>(n)));
  if (block == nullptr) return;
  std::memcpy(block, list, sizeof(STKMS) * static_cast<size_t>(n));
  RequestOperations().RequestSortData(0, FIELD_QUICKCHANGE, n, block, requestId, 1);
}

// ---- Subscriptions ----

void TReport::CollectVisible(EArray<STKMS> *list, bool withoutSnapshot) {
  if (list == nullptr || rows == nullptr || OtherViewZoomed()) return;
  IMainFrame *frame = Frame();
  const int top = DrawGrid1->TopRow();
  for (int row = top; row <= top + VisibleRows() && row < rowCount + 1 && list->GetSize() < kMaxVisibleContracts;
       ++row) {
    const STKPTR &s = rows[row - 1].stk;
    if (frame != nullptr && !frame->HasMarketRight(s.market, s.category)) continue;
    if (withoutSnapshot) {
      const TMarketData *m = TDataIO::Market(s.market);
      if (m != nullptr && m->days != nullptr && s.index < m->count && m->days[s.index].received != 0) continue;
    }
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
  const int old = DrawGrid1->Row();
  DrawGrid1->SetRow(index + 1);
  attributes.stk = rows[index].stk;
  RedrawRow(old, true);
  RedrawRow(index + 1, true);
}

void TReport::SelectContract(DWORD instrument) {
  const STKPTR x = STKPTR::FromPacked(instrument);
  if (rows == nullptr) return;
  int r = FindReportRow(rows, rowCount, x);
  if (r >= 0) {
    MakeRowCurrent(r);
    return;
  }
  for (int i = 0; i < tabCount; ++i) {
    if (i == currentTab || !BlockHolds(tabBlocks[i], x)) continue;
    attributes.stk = x;
    SelectTabQuietly(i);
    LoadTab(i, false);
    r = FindReportRow(rows, rowCount, x);
    if (r >= 0) MakeRowCurrent(r);
    return;
  }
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

void TReport::OnBlockDeleted(int block) {
  if (shownBlock == nullptr || shownBlock->number != block) {
    RemoveTab(FindTab(block));
    return;
  }
  if (tabCount >= 2) {
    CloseCurrentTab();
    return;
  }
  // The only tab: the first block of SysBlocks, else block 0.
  char names[256];
  GetPrivateProfileString("PARAMETER", "SysBlocks", "上海期货 大连商品 郑州商品 美汇 上海黄金 LME", names, sizeof names,
                          kSharedSettingFile);
  if (char *blank = std::strchr(names, ' ')) *blank = '\0';
  const BLOCKINFO *b = TBlockGroup::FindBlockByName(names);
  const int number = b != nullptr ? b->number : 0;
  RemoveTab(0);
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

// ---- Sorting (the block order in this part of the board) ----

void TReport::Resort(bool) {
  if (selectFirst) {
    selectFirst = 0;
    if (rowCount > 0) DrawGrid1->SetRow(1);
  }
  DrawGrid1->Invalidate();
}

void TReport::ResortAfterReconnect() {
  ++requestNo;
  Resort(true);
}

void TReport::RepaintGrid() { DrawGrid1->Invalidate(); }

void TReport::LoadSortReply(const char *) {
  // The rows keep the block's order; the hidden codes stay filtered.
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
}

void TReport::SaveFirstRow() { attributes.firstRow = DrawGrid1->TopRow(); }

// ---- Colours and fonts ----

void TReport::DeleteFonts() {
  for (HFONT *f : {&fonts.names, &fonts.numbers, &fonts.titles}) {
    if (*f != nullptr) DeleteObject(*f);
    *f = nullptr;
  }
}

void TReport::MakeFonts() {
  DeleteFonts();
  HFONT *slots[3] = {&fonts.names, &fonts.numbers, &fonts.titles};
  for (int i = 0; i < 3; ++i) {
    const FONTITEM &record = FontTable[12 + i];
    char face[sizeof record.face + 1] = {};
    std::memcpy(face, record.face, sizeof record.face);
    *slots[i] = CreateFont(record.size + attributes.fontStep - 1, 0, 0, 0, record.bold == 1 ? FW_BOLD : FW_NORMAL, 0,
                           0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, face);
  }
}

void TReport::ApplyColors() {
  if (attributes.fontStep < 0 || attributes.fontStep > 10) attributes.fontStep = 1;
  MakeFonts();
  ApplyColumnScheme();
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
      TempFileName(path, sizeof path, static_cast<int>(message.WParam & 0xFFFF));
      HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        if (static_cast<int32_t>(message.LParam) == requestNo) LoadSortReply(path);
      }
      DeleteFile(path);
      message.Result = 0;
      return;
    }
    case WM_REPORT_SETSORT:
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

void TReport::FormClose(TObject *Sender, TCloseAction &Action) {
  Timer1->SetEnabled(false);
  RestoreScrollBarProc();
  FreeBuffers();
  DeleteFonts();
  closed_ = true;
  TMultiViewChild::FormClose(Sender, Action);
}
