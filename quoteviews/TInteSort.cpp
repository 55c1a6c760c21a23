/*
 * Shows nine ranked lists of one block's instruments, filled step by step from server replies. A
 * request for stage 1 goes out, the reply arrives as a window message naming a temporary file, and
 * its records become one value per block member; these are sorted, copied into a panel, and the
 * next stage is requested. The member and value arrays are scratch space that each sort reorders,
 * so the members are taken afresh before every computation. The panels draw with a font, sizes and
 * back bitmap that the board owns and must outlive them. The board also moves the selection, which
 * at most one panel holds.
 */
#include "quoteviews/TInteSort.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "datacore/ReplyMessages.h"
#include "datacore/RequestOps.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "elib/EMem.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "quoteviews/ReportCells.h"
#include "quoteviews/ReportSort.h"

namespace {

// Keys count from 1 and the table from 0, so key 17 reads ColorTable[16]; key 0 would read before
// the table.
COLORREF ColorKey(int key) { return ColorTable[key - 1]; }  // key COLORnn

// The text drawn right-aligned and vertically centred in r, or "*" when it is wider than
// `share` pixels.
void DrawValue(HDC dc, RECT r, const char *text, int share) {
  SIZE size{};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  // A number cut off at the edge would read as a different number, so one that does not fit is
  // replaced whole. A text exactly `share` pixels wide still fits.
  const char *shown = size.cx > share ? "*" : text;
  DrawText(dc, shown, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

void RegisterInteSortView() { RegisterViewClass<TInteSort>(VIEW_RANKING); }

// ---- The panel ----

InteSortChild::InteSortChild(TInteSort *owner, InteSortDrawing *shared, int panelIndex, const char *panelTitle)
    : board(owner), drawing(shared), index(panelIndex) {
  std::memset(title, 0, sizeof title);
  platform::CopyGbkField(title, sizeof title, panelTitle);
}

LRESULT InteSortChild::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, because Paint copies a complete picture and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region even when Paint returns early; without it Windows
      // would keep sending WM_PAINT.
      HDC dc = BeginPaint(m_hWnd, &ps);
      Paint(dc);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The y half of lParam is signed. Read as unsigned, -1 would become 65535 and select the
      // last row instead of the first.
      OnLButtonDown(static_cast<int16_t>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONDBLCLK:
      // A double click becomes an Enter key for the board and so takes the HandleKey path to the
      // chart. The first press of the pair has already selected the row.
      if (board != nullptr) PostMessage(board->Handle(), WM_KEYDOWN, VK_RETURN, 0);
      return 0;
    case WM_RBUTTONDOWN:
      // The board takes the keys (its context menu follows at the release), so that they are
      // its own again when the menu closes; the selection stays where it is.
      if (board != nullptr) board->MakeActive();
      return 0;
    default:
      return EWnd::WindowProc(message, wParam, lParam);
  }
}

void InteSortChild::OnSize(int width, int height) {
  // One back bitmap for the nine panels, made at the first size and only ever grown.
  if (drawing->back != nullptr && width <= drawing->backWidth && height <= drawing->backHeight) return;
  // Each side grows on its own, so the bitmap covers both the old and the new size: 300 x 200 held
  // and 250 x 260 asked gives 300 x 260.
  const int w = width > drawing->backWidth ? width : drawing->backWidth;
  const int h = height > drawing->backHeight ? height : drawing->backHeight;
  if (w <= 0 || h <= 0) return;
  HDC dc = GetDC();
  HBITMAP made = CreateCompatibleBitmap(dc, w, h);
  ReleaseDC(dc);
  // The old bitmap is released after the new one exists, so a failed allocation leaves the former
  // bitmap and its sizes in use.
  if (made == nullptr) return;
  if (drawing->back != nullptr) DeleteObject(drawing->back);
  drawing->back = made;
  drawing->backWidth = w;
  drawing->backHeight = h;
}

// Does nothing until a size message has produced the back bitmap. The bitmap still holds whatever
// the last painted panel left in it, so the whole area is filled before anything else is drawn.
void InteSortChild::Paint(HDC dc) {
  if (dc == nullptr || drawing->back == nullptr) return;
  const int w = m_nWidth;
  const int h = m_nHeight;
  const int r = drawing->rowHeight > 0 ? drawing->rowHeight : 1;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ oldBitmap = SelectObject(mem, drawing->back);
  const COLORREF back = ColorKey(17);
  // Flipping the 24 colour bits gives the colour of title and lines: black 0x000000 yields white
  // 0xFFFFFF.
  const COLORREF inverse = back ^ 0xFFFFFF;

  RECT all{0, 0, w, h};
  HBRUSH fill = CreateSolidBrush(back);
  FillRect(mem, &all, fill);
  DeleteObject(fill);
  HBRUSH frame = CreateSolidBrush(inverse);
  FrameRect(mem, &all, frame);
  DeleteObject(frame);
  HPEN pen = CreatePen(PS_SOLID, 1, inverse);
  HGDIOBJ oldPen = SelectObject(mem, pen);
  MoveToEx(mem, 0, r, nullptr);
  LineTo(mem, w, r);
  // A pen cannot be deleted properly while it is selected into a device context, so the old one
  // goes back first.
  SelectObject(mem, oldPen);
  DeleteObject(pen);

  HGDIOBJ oldFont = drawing->font != nullptr ? SelectObject(mem, drawing->font) : nullptr;
  SetBkMode(mem, OPAQUE);
  SetBkColor(mem, back);
  SetTextColor(mem, inverse);
  RECT titleRect{0, 0, w, r};
  DrawText(mem, title, -1, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  SetBkMode(mem, TRANSPARENT);
  const int rest = w - drawing->nameWidth;
  // The width beside the names is split 19 to 29: a panel 300 wide with a name column of 60 leaves
  // 240, of which 95 go to the price and 145 to the second value.
  const int firstShare = rest * 19 / 48;
  const int secondShare = rest * 29 / 48;
  // The second value's decimals depend on the panel, while the price's depend on the instrument.
  const int decimals = RankingSecondDecimals(index);
  // The list can be longer than the panel after the board shrinks, or shorter after it grows, so
  // the smaller number limits the loop.
  const int shown = drawing->rows < list.GetSize() ? drawing->rows : list.GetSize();
  for (int k = 0; k < shown; ++k) {
    const ISCI &e = list.GetItems()[k];
    // Row 0 is the title, so entry k lies one row lower and 2 pixels down: with r = 17, entry 0
    // starts at 19 and entry 1 at 36.
    const int top = r * (k + 1) + 2;
    RECT nameRect{0, top, drawing->nameWidth, top + r};
    SetTextColor(mem, ColorKey(47));
    // DT_NOPREFIX keeps an ampersand in a name from being drawn as an underline.
    DrawText(mem, e.name, -1, &nameRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    // The price with its instrument's decimals, as the quote board writes it.
    char text[64];
    const STKNAME *instrument = TDataIO::GetNameEntry(e.stk.Packed());
    // An instrument that the name table does not know is written with two decimals.
    FormatFixed(text, sizeof text, e.firstValue, instrument != nullptr ? instrument->decimals : 2);
    // The flags are tested in this order and the first one set decides; an entry with none of the
    // three takes key 19. The second value below works the same way with its own flags.
    SetTextColor(mem, (e.flags & ISCI_PRICE_FLAT)   ? ColorKey(20)
                      : (e.flags & ISCI_PRICE_NONE) ? ColorKey(48)
                      : (e.flags & ISCI_PRICE_UP)   ? ColorKey(21)
                                                    : ColorKey(19));
    DrawValue(mem, RECT{drawing->nameWidth, top, drawing->nameWidth + firstShare, top + r}, text, firstShare);

    std::snprintf(text, sizeof text, "%.*f", decimals, e.secondValue);
    SetTextColor(mem, (e.flags & ISCI_SECOND_FLAT)      ? ColorKey(20)
                      : (e.flags & ISCI_SECOND_NEUTRAL) ? ColorKey(48)
                      : (e.flags & ISCI_SECOND_RISE)    ? ColorKey(21)
                                                        : ColorKey(19));
    DrawValue(mem, RECT{drawing->nameWidth + firstShare, top, w - 4, top + r}, text, secondShare);
  }
  // The font belongs to the board and is deleted at a later resize or at closing, so it must not
  // stay selected here.
  if (oldFont != nullptr) SelectObject(mem, oldFont);

  // The frame marks a row, not an entry, so it also appears on an empty row, for example before
  // the first reply. With r = 17, row 0 is framed from y = 19 to 35; -1 draws nothing.
  if (selected >= 0) {
    RECT mark{2, r * (selected + 1) + 2, w - 2, r * (selected + 2) + 1};
    HBRUSH b = CreateSolidBrush(ColorKey(26));
    FrameRect(mem, &mark, b);
    DeleteObject(b);
  }
  BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  // A bitmap can be selected into one memory context at a time; left in this one, it could not be
  // taken by the next panel's paint.
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);

  // The command strip lies over panel 2's corner.
  if (index == 2 && board != nullptr && board->cmdBox != nullptr) board->cmdBox->Refresh();
}

// Draws at once instead of waiting for WM_PAINT, so a new list or selection shows immediately.
void InteSortChild::Repaint() {
  if (m_hWnd == nullptr) return;
  HDC dc = GetDC();
  Paint(dc);
  ReleaseDC(dc);
}

// Turns y into a row below the title and clamps it to the rows shown. With r = 17 and 20 rows, y =
// 40 gives 40 / 17 - 1 = 1, y = 5 on the title gives row 0, and y = 400 gives 22, clamped to 19.
// The row may lie beyond the list's entries; CurrentRowInstrument checks for that.
void InteSortChild::OnLButtonDown(int y) {
  const int r = drawing->rowHeight > 0 ? drawing->rowHeight : 1;
  int row = y / r - 1;
  if (y < 0 || row < 0) row = 0;
  const int last = drawing->rows > 0 ? drawing->rows - 1 : 0;
  if (row > last) row = last;
  if (board != nullptr) board->PanelPressed(this, row);
}

// ---- The board ----

TInteSort::TInteSort(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                     const VIEW_ATTR_12 *given)
    : TChildView(owner, place, givenHistory, data, given), chartAttributes(kZeroFilled) {
  SetName("InteSort");
  TakeAttributes(VIEW_RANKING, given);
  DropContextMenu();
  instruments = static_cast<STKPTR *>(EMemAlloc(sizeof(STKPTR) * kRankingMaxMembers));
  values = static_cast<double *>(EMemAlloc(sizeof(double) * kRankingMaxMembers));
  // Needs the attributes, which name the block, and the array allocated above; without the array
  // it takes nothing.
  TakeBlockMembers();

  for (int i = 0; i < kRankingPanels; ++i) {
    panels[i] = new InteSortChild(this, &drawing, i, kTitles[i]);
    // The panels start with no size; FormResize places them once the client area is known.
    panels[i]->Create(0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, Handle());
  }
  activePanel = 0;
  // The panel named by activePanel is the one that may hold a row; the other panels stay at -1.
  panels[0]->selected = 0;

  BoardMenu = new TPopupMenu(this);
  BoardMenu->SetName("BoardMenu");
  NISS1 = new TMenuItem(BoardMenu);
  NISS1->SetName("NISS1");
  NISS1->Caption = "联动(&S)";
  NISS1->OnClick = Method(this, &TInteSort::NISS1Click);
  BoardMenu->Items()->Add(NISS1);
  BoardMenu->OnPopup = Method(this, &TInteSort::PopupMenu1Popup);
  SetPopupMenu(BoardMenu);

  OnResize = Method(this, &TInteSort::FormResize);
  OnClose = Method(this, &TInteSort::FormClose);
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(ColorKey(1));
    cmdBox->Refresh();
  }
  // Until this is set FormResize returns at once, so a resize during construction cannot touch
  // panels that do not exist yet.
  created_ = true;
}

TInteSort::~TInteSort() { FreeResources(); }

// Runs at closing and again from the destructor, so each pointer is cleared after its release;
// other methods test for null panels, font and arrays for the same reason. The panels go first
// because they draw with the font and bitmap freed below.
void TInteSort::FreeResources() {
  for (InteSortChild *&p : panels) {
    delete p;
    p = nullptr;
  }
  EMemFree(instruments);
  EMemFree(values);
  instruments = nullptr;
  values = nullptr;
  instrumentCount = 0;
  if (drawing.font != nullptr) DeleteObject(drawing.font);
  if (drawing.back != nullptr) DeleteObject(drawing.back);
  drawing.font = nullptr;
  drawing.back = nullptr;
}

// A board without a page falls back to the program's main frame; the result can still be null, and
// callers test it.
IMainFrame *TInteSort::Frame() const { return page != nullptr ? &page->Frame() : MFrame; }

int TInteSort::RankedBlock() const { return attributes.items[0]; }

void TInteSort::SetRankedBlock(int block) {
  // The list entry is a WORD, so a block number must stay below 65536 to come back unchanged from
  // RankedBlock.
  attributes.items[0] = static_cast<WORD>(block);
  if (attributes.itemCount < 1) attributes.itemCount = 1;
}

void TInteSort::TakeBlockMembers() {
  // Cleared first, so every early return leaves an empty set, which HandleStage takes as nothing
  // to rank.
  instrumentCount = 0;
  const BLOCKINFO *block = TBlockGroup::GetBlock(RankedBlock());
  if (block == nullptr || block->members == nullptr || instruments == nullptr) return;
  const int n = block->count < kRankingMaxMembers ? block->count : kRankingMaxMembers;
  for (int i = 0; i < n; ++i) instruments[i] = block->members[i].stk;
  instrumentCount = n;
}

// Numbers alone do not decide: the block found must also be a category block of the expected
// market. With 2 markets and 10 categories in the first, the candidates are 3, 4, 7 and 13, 14,
// 17; block 14 yields market 1, category 2. Either output pointer may be null.
bool TInteSort::IsRankedBlock(int block, int *market, int *category) {
  const int m = TDataIO::marketCount;
  const TMarketData *first = TDataIO::Market(0);
  if (m <= 0 || first == nullptr) return false;
  const int c0 = first->CategoryCount();
  for (int k : {1, 2, 5}) {
    const int inFirst = m + k;
    const int inSecond = m + c0 + k;
    if (block == inFirst || block == inSecond) {
      // (With one market the second number would name a block of another group.)
      const int in = block == inFirst ? 0 : 1;
      const BLOCKINFO *info = TBlockGroup::GetBlock(block);
      // Goes on to the next k because one number can match twice. With c0 = 4, block m + 5 first
      // matches k = 1 in market 1, fails the market test, and is then found as k = 5 of market 0.
      if (info == nullptr || info->kind != BLOCK_CATEGORY || info->market != in) continue;
      if (market != nullptr) *market = in;
      if (category != nullptr) *category = k;
      return true;
    }
  }
  return false;
}

// Each unmet condition ends it quietly, so the timer, layout and block switch can call it without
// tests of their own. IsRankedBlock comes before the right check because it supplies the market
// and category for it.
void TInteSort::RequestRankings() {
  if (GetRequestOps() == nullptr) return;
  const int block = RankedBlock();
  int market = 0, category = 0;
  if (!IsRankedBlock(block, &market, &category)) return;
  const BLOCKINFO *info = TBlockGroup::GetBlock(block);
  if (info == nullptr || info->count == 0) return;
  IMainFrame *frame = Frame();
  if (frame == nullptr || !frame->HasMarketRight(market, category)) return;
  RequestOperations().RequestSortData(1, RankingStageField(1), block, nullptr, requestId, 0);
}

// Ranks one reply into one or two panels and then asks for the next stage. An unknown stage, an
// empty block or an unreadable file returns early and so ends the chain until RequestRankings
// starts another.
void TInteSort::HandleStage(int stage, const char *path) {
  if (RankingStageField(stage) == 0 || path == nullptr) return;
  TakeBlockMembers();
  if (instrumentCount == 0) return;
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // One record per member at most.
  const size_t wanted = static_cast<size_t>(instrumentCount) * static_cast<size_t>(RankingRecordSize(stage));
  std::vector<uint8_t> data(wanted);
  DWORD got = 0;
  // A failed read counts as zero bytes; the length really read is passed on, so a short file is
  // not taken for a full one.
  if (!ReadFile(file, data.data(), static_cast<DWORD>(wanted), &got, nullptr)) got = 0;
  CloseHandle(file);

  // Read from place 0 before sorting moves the members. An empty block has already returned, so
  // place 0 is filled.
  const RankingDay day = RankingDayOf(instruments[0]);
  const int places = RankingPlaces(drawing.rows, instrumentCount);
  ComputeRankingValues(stage, false, data.data(), got, instruments, instrumentCount, day, true, values);
  SortContractsByValue(instruments, values, instrumentCount, places, 1);
  FillPanel(RankingTopPanel(stage), places);

  const int bottom = RankingBottomPanel(stage);
  if (bottom >= 0) {
    // The first sort reordered the members, so the second list starts again from the block's own
    // order. The file's data is reused without another request.
    TakeBlockMembers();
    ComputeRankingValues(stage, true, data.data(), got, instruments, instrumentCount, day, false, values);
    SortContractsByValue(instruments, values, instrumentCount, places, 0);
    FillPanel(bottom, places);
  }
  // The name column's width is shared, so a change shifts all the panels, including those this
  // stage did not fill.
  if (FitNameColumn()) {
    for (InteSortChild *p : panels) p->Repaint();
  }

  // The next request goes out after this stage is shown, which keeps the chain to one step at a
  // time; 0 ends it.
  const int next = NextRankingStage(stage);
  if (next != 0 && GetRequestOps() != nullptr) {
    RequestOperations().RequestSortData(static_cast<DWORD>(next), RankingStageField(next),
                                        RankedBlock(), nullptr, requestId, 0);
  }
}

bool TInteSort::FitNameColumn() {
  if (drawing.font == nullptr || !HandleAllocated()) return false;
  HDC dc = ::GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, drawing.font);
  // Starts from the base width rather than the current one, so the column can shrink again: with a
  // base of 60, a 70 pixel name makes it 74, and it returns to 60 when that name leaves the lists.
  int widest = drawing.baseNameWidth;
  for (InteSortChild *p : panels) {
    for (int k = 0; p != nullptr && k < p->list.GetSize(); ++k) {
      const char *name = p->list.GetItems()[k].name;
      SIZE size{};
      GetTextExtentPoint32(dc, name, static_cast<int>(std::strlen(name)), &size);
      if (size.cx + 4 > widest) widest = size.cx + 4;
    }
  }
  SelectObject(dc, old);
  ::ReleaseDC(Handle(), dc);
  if (widest == drawing.nameWidth) return false;
  drawing.nameWidth = widest;
  return true;
}

// Copies the first `places` entries of both arrays, which the caller must have sorted just before.
// The selected row number is kept, so after a new ranking it may stand on another instrument.
void TInteSort::FillPanel(int panel, int places) {
  if (panel < 0 || panel >= kRankingPanels || panels[panel] == nullptr) return;
  InteSortChild *p = panels[panel];
  p->list.RemoveAll();
  for (int k = 0; k < places; ++k) p->list.Add(MakeRankingEntry(panel, instruments[k], values[k]));
  p->Repaint();
}

void TInteSort::Notify(int code, const STKPTR &, DWORD param, LPARAM) {
  if (code == kNotifyTimer && param == kTimerResort) {
    RequestRankings();
    return;
  }
  // A notice for the block already ranked starts no second chain, and a block that cannot be
  // ranked leaves the board as it is. After a switch the panels keep their old entries until each
  // stage's reply replaces them.
  if (code == kNotifyLinked && static_cast<int>(param) != RankedBlock()) {
    if (!IsRankedBlock(static_cast<int>(param), nullptr, nullptr)) return;
    SetRankedBlock(static_cast<int>(param));
    TakeBlockMembers();
    RequestRankings();
  }
}

// Compacts each list in place, with `held` as the next place to write, which never passes the
// place being read. From A, B, C, D with C selected and B gone, A, C, D remain and the selection
// moves from 2 to 1. Entries of other markets are kept unchanged.
bool TInteSort::FollowNameTable(const TMarketData &market) {
  const bool kept = TChildView::FollowNameTable(market);
  for (InteSortChild *p : panels) {
    if (p == nullptr) continue;
    int held = 0;
    int selected = -1;
    for (int i = 0; i < p->list.GetSize(); ++i) {
      ISCI entry = p->list.GetAt(i);
      if (entry.stk.market == market.marketNo && !market.FollowReplacedTable(&entry.stk)) continue;
      if (i == p->selected) selected = held;
      p->list.GetItems()[held++] = entry;
    }
    // Nothing was dropped, so the rows and selection stand as before and no repaint is needed.
    if (held == p->list.GetSize()) continue;
    p->list.RemoveAt(held, p->list.GetSize() - held);
    p->selected = selected;
    p->Repaint();
  }
  return kept;
}

// When no earlier resize got through, this layout also starts the first request chain, since
// laidOut is still false.
void TInteSort::OnFirstShow() { FormResize(this); }

void TInteSort::ApplyColors() {
  for (InteSortChild *p : panels) {
    if (p != nullptr) p->Repaint();
  }
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(ColorKey(1));
    cmdBox->Refresh();
  }
}

void TInteSort::FormResize(TObject *) {
  // After closing, the panels and the font are gone, and a late resize must not create the font
  // again.
  if (!created_ || closed_ || !HandleAllocated()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;

  // The font height follows a panel's width within 15 to 25: a board 900 wide gives (300 - 4) / 13
  // = 22, and one 1200 wide gives 30, cut to 25.
  int h = (width / 3 - 4) / 13;
  if (h < 15) h = 15;
  if (h > 25) h = 25;
  if (h != drawing.fontHeight || drawing.font == nullptr) {
    if (drawing.font != nullptr) DeleteObject(drawing.font);
    drawing.font = CreateFont(h, 0, 0, 0, FW_THIN, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    drawing.fontHeight = h;
    HDC dc = ::GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, drawing.font);
    SIZE size{};
    // This four-character name sets the row height and the least width of the name column.
    GetTextExtentPoint32(dc, "上证指数", static_cast<int>(std::strlen("上证指数")), &size);
    SelectObject(dc, old);
    ::ReleaseDC(Handle(), dc);
    drawing.rowHeight = size.cy + 1;
    drawing.baseNameWidth = size.cx + 4;
    drawing.nameWidth = drawing.baseNameWidth;
    FitNameColumn();
  }
  const int r = drawing.rowHeight > 0 ? drawing.rowHeight : 1;
  // Three panels stand above each other, each losing one row to its title: a height of 690 with r
  // = 17 gives (690 - 51) / 51 = 12 rows.
  drawing.rows = (height - 3 * r) / (3 * r);
  if (drawing.rows < 0) drawing.rows = 0;

  if (drawing.rows > 20 || !laidOut) {
    laidOut = true;
    RequestRankings();
  }
  InteSortChild *active = panels[activePanel];
  // A smaller board pulls the selection up to its last row: with 12 rows left, row 15 becomes row
  // 11. A selection of -1 stays.
  if (active != nullptr && active->selected >= drawing.rows) active->selected = drawing.rows > 0 ? drawing.rows - 1 : 0;

  for (int i = 0; i < kRankingPanels; ++i) {
    if (panels[i] == nullptr || panels[i]->m_hWnd == nullptr) continue;
    // Moving comes before repainting because the size message it sends may have to enlarge the
    // back bitmap. Whole-number thirds can leave a strip at the edge: 1000 gives three columns of
    // 333 and one spare pixel, which PaintWindow colours.
    MoveWindow(panels[i]->m_hWnd, (width / 3) * (i % 3), (height / 3) * (i / 3), width / 3, height / 3, TRUE);
    panels[i]->Repaint();
  }
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TInteSort::PaintWindow(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  HBRUSH b = CreateSolidBrush(ColorKey(1));
  FillRect(dc, &client, b);
  DeleteObject(b);
}

void TInteSort::FormClose(TObject *Sender, TCloseAction &Action) {
  // Set before the base class closes, so that handlers reached from there already see the board as
  // closed.
  closed_ = true;
  TMultiViewChild::FormClose(Sender, Action);
  FreeResources();
}

void TInteSort::NISS1Click(TObject *) {
  ToggleLinked();
}

void TInteSort::PopupMenu1Popup(TObject *) { NISS1->SetChecked(linked != 0); }

void TInteSort::PanelPressed(InteSortChild *panel, int row) {
  // Activation can run other handlers; the guard tells whether the board still exists afterwards,
  // before it or the panel is touched again.
  TAliveGuard alive(this);
  MakeActive();
  if (!alive.Alive() || closed_) return;
  if (panel->index != activePanel) {
    InteSortChild *old = panels[activePanel];
    if (old != nullptr) {
      old->selected = -1;
      old->Repaint();
    }
    activePanel = panel->index;
  }
  panel->selected = row;
  panel->Repaint();
}

void TInteSort::SelectIn(int panel, int row) {
  activePanel = panel;
  if (panels[panel] != nullptr) panels[panel]->selected = row;
}

// Clears the mark in the old panel but does not paint the new one; HandleKey repaints the active
// panel after the move.
void TInteSort::MoveTo(int panel, int row) {
  InteSortChild *old = panels[activePanel];
  if (old != nullptr) {
    old->selected = -1;
    old->Repaint();
  }
  SelectIn(panel, row);
}

bool TInteSort::HandleKey(WORD key) {
  InteSortChild *active = panels[activePanel];
  if (active == nullptr) return false;
  const int col = activePanel % 3;
  const int line = activePanel / 3;
  const int lastRow = drawing.rows > 0 ? drawing.rows - 1 : 0;
  switch (key) {
    case VK_RETURN:
      OpenChart();
      return true;
    case VK_LEFT:
    case VK_RIGHT: {
      const int row = active->selected;
      // Adding 2 modulo 3 steps one column back without going negative, so Left from column 0
      // arrives at column 2. The row number is kept.
      const int to = key == VK_LEFT ? (col + 2) % 3 : (col + 1) % 3;
      MoveTo(line * 3 + to, row);
      break;
    }
    case VK_UP:
      if (active->selected <= 0) {
        MoveTo(((line + 2) % 3) * 3 + col, lastRow);
      } else {
        --active->selected;
      }
      break;
    case VK_DOWN:
      if (active->selected >= lastRow) {
        MoveTo(((line + 1) % 3) * 3 + col, 0);
      } else {
        ++active->selected;
      }
      break;
    default:
      // False lets the caller hand the key on to the base class.
      return false;
  }
  if (panels[activePanel] != nullptr) panels[activePanel]->Repaint();
  return true;
}

bool TInteSort::CurrentRowInstrument(STKPTR *out) const {
  const InteSortChild *active = activePanel >= 0 && activePanel < kRankingPanels ? panels[activePanel] : nullptr;
  // The selection can stand on a row without an entry; then the result is false and *out is left
  // untouched.
  if (active == nullptr || active->selected < 0 || active->selected >= active->list.GetSize()) return false;
  *out = active->list.GetItems()[active->selected].stk;
  return true;
}

void TInteSort::OpenChart() {
  STKPTR stk;
  if (!CurrentRowInstrument(&stk)) return;
  IMainFrame *frame = Frame();
  const bool trendFirst =
      frame != nullptr && frame->Menus() != nullptr && frame->Menus()->Checked(FrameMenuFlag::TrendFirst);
  // The board keeps the record: the frame reads it when it takes the message.
  DefaultViewAttr(trendFirst ? VIEW_TREND : VIEW_TECH, &chartAttributes);
  // Set after DefaultViewAttr has filled the record, so that the defaults do not replace them.
  chartAttributes.stk = stk;
  chartAttributes.blockNo = static_cast<DWORD>(RankedBlock());
  if (frame != nullptr) {
    PostMessage(frame->FrameWindow(), WM_FRAME_VIEWNOTIFY, kViewNotifyOpenView,
                reinterpret_cast<LPARAM>(&chartAttributes));
  }
}

void TInteSort::KeyDown(WORD &key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    // Posted rather than sent, so this key handler has returned before the page acts on the
    // request.
    if (page != nullptr) PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(this));
    key = 0;
    return;
  }
  if (HandleKey(key)) {
    key = 0;
    return;
  }
  TChildView::KeyDown(key, shift);
}

void TInteSort::WndProc(TMessage &message) {
  switch (message.Msg) {
    case WM_REPORT_DATAFILE: {
      char path[300];
      TempFileName(path, sizeof path, static_cast<int>(message.WParam & 0xFFFF));
      HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        // This handle only proves that the file exists. It must be closed before DeleteFile, which
        // would fail while a handle without delete sharing is open; HandleStage opens the file
        // again itself.
        CloseHandle(file);
        HandleStage(static_cast<int>(message.LParam), path);
        // The file is removed after HandleStage returns, even when the stage was rejected.
        DeleteFile(path);
      }
      message.Result = 0;
      return;
    }
    case WM_KEYDOWN:
      // Enter posted by a panel's double click arrives here too. Keys that HandleKey does not
      // know, Escape among them, go on to the base class.
      if (HandleKey(static_cast<WORD>(message.WParam))) {
        message.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  TChildView::WndProc(message);
}
