/*
 * Provides what every view on a page shares: its place in the page's list, the command strip, the
 * context menu, activation, the first show and the empty-view hint. Menu commands are posted to
 * the page with the view as lParam, so the page acts after the view's handler has returned.
 * Activation and first show run code that may delete the view, which is why they hold a
 * TAliveGuard and test it before touching members again. The strip pointer is null after closing,
 * so code that can run later checks it. When a market's name table is replaced, FollowNameTable
 * carries the current instrument, the history and the overlays over to it.
 */
#include "pages/TMultiViewChild.h"

#include <cstring>

#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

DWORD TMultiViewChild::nextRequestId = 1;

namespace {

// A view without a page uses the main frame, which may itself be null, so callers test the result.
IMainFrame *FrameOf(TMultiViewMain *page) { return page ? &page->Frame() : MFrame; }

void SetOrderContract(IMainFrame *frame, const STKPTR &stk) {
  if (frame && frame->TradingPanel()) frame->TradingPanel()->SetOrderContract(stk);
}

// The instrument into the market's new table; the empty handle when it left (the view
// shows no instrument rather than the one that now stands at its old place). False then.
bool FollowOrDrop(const TMarketData &market, STKPTR &stk) {
  // An empty handle or another market's instrument is left as it is and counts as kept.
  if (stk.IsEmpty() || stk.market != market.marketNo) return true;
  if (market.FollowReplacedTable(&stk)) return true;
  stk = STKPTR::Empty();
  return false;
}

// The overlaid instruments of a view data block into the market's new table, those that
// left dropped (the rest keeping their order), as the chart drops them: a spread partner
// that left takes the overlays with it. With none left, the first overlay's settings take
// their "none" values, as a save writes them.
void FollowViewDataOverlays(const TMarketData &market, MVCDATA_12 &data) {
  int kept = 0;
  bool dropped = false;
  for (int i = 0; i < kMaxOverlays; ++i) {
    STKPTR stk = data.overlays[i];
    // The first empty slot ends the list; slots behind it are not read.
    if (stk.market == 0xFF || stk.IsEmpty()) break;
    if (stk.market == market.marketNo && !market.FollowReplacedTable(&stk)) {
      if (i == 0 && data.spread != 0) {
        kept = 0;
        dropped = true;
        break;
      }
      dropped = true;
      continue;
    }
    // kept never runs ahead of i, so this overwrites only slots already read. With A, B, C and B
    // gone, C moves to slot 1 and slot 2 becomes empty.
    data.overlays[kept++] = stk;
  }
  // Nothing dropped means the settings stay, even when there were no overlays to begin with.
  if (!dropped) return;
  if (kept < kMaxOverlays) data.overlays[kept] = STKPTR::Empty();
  if (kept == 0) {
    data.spread = 0;
    data.overlayDisplay = 1;
    data.overlaySetting = 0;
  }
}

}  // namespace

TMultiViewChild::TMultiViewChild(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data)
    : TForm(owner), node(place), page(owner) {
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 0, 0);
  SetColor(static_cast<TColor>(ColorTable[0]));
  history = givenHistory ? givenHistory : new ViewHistory(kViewHistoryStep);
  requestId = nextRequestId;
  // Views get 1, 17, 33 and so on, leaving 15 unused numbers between neighbours.
  nextRequestId += 16;
  if (data) {
    // The given block is used itself, not copied, so changes made through the view reach it.
    viewData = data;
  } else {
    viewData = new MVCDATA_12;
    DefaultViewData(viewData);
  }
  linked = viewData->linked;
  if (page) page->AddView(this);
  if (page) SetParent(page);
  SetVisible(true);
  // Reading Handle creates the window, as in the VCL; it has to be there before the strip, which
  // becomes its child.
  Handle();
  const int zoom = kZoomCommand;
  cmdBox = new TMVCmdBox(this, &zoom, 1);
  cmdBox->SetBackground(ColorTable[0]);
  cmdBox->Refresh();
  MakeContextMenu();
  OnClose = Method(this, &TMultiViewChild::FormClose);
}

TMultiViewChild::~TMultiViewChild() {
  // The strip is a child window holding a pointer to this view, so it goes while the view is still
  // whole. After FormClose the pointer is null and the delete does nothing.
  delete cmdBox;
  cmdBox = nullptr;
  if (page) page->RemoveView(this);
}

void TMultiViewChild::MakeContextMenu() {
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  PopupMenu1->OnPopup = Method(this, &TMultiViewChild::PopupMenu1Popup);
  // Adds an item that posts the message when clicked; message 0 makes a plain heading or leaves
  // the click to the caller. The popup menu owns the items.
  auto add = [this](TMenuItem *parent, const char *caption, UINT message) {
    auto *item = new TMenuItem(PopupMenu1);
    item->Caption = caption;
    if (message != 0) item->OnClick = [this, message](TObject *) { PostToPage(message); };
    parent->Add(item);
    return item;
  };
  TMenuItem *root = PopupMenu1->Items();
  TMenuItem *kinds = add(root, "变换画面(&P)", 0);
  add(kinds, "报价画面(&P)", WM_PAGE_SETVIEWTYPE);
  add(kinds, "闪电图(&T)", WM_PAGE_SETVIEWTYPE + 1);
  add(kinds, "分时图(&M)", WM_PAGE_SETVIEWTYPE + 2);
  add(kinds, "K线图(&K)", WM_PAGE_SETVIEWTYPE + 3);
  add(kinds, "背景资料(&B)", WM_PAGE_SETVIEWTYPE + 4);
  add(kinds, "新闻画面(&N)", WM_PAGE_SETVIEWTYPE + 5);
  ZoomItem = add(root, "放大          F7", 0);
  // The zoom state is read at the click, so one item serves both directions.
  ZoomItem->OnClick = [this](TObject *) { PostToPage(isZoomed ? WM_PAGE_RESTORE : WM_PAGE_ZOOM); };
  ZoomItem->Visible = false;
  TMenuItem *split = add(root, "切分窗口(&D)", 0);
  add(split, "横切(&H)", WM_PAGE_SPLITH);
  add(split, "竖切(&V)", WM_PAGE_SPLITV);
  add(root, "关闭窗口      Ctrl+F4", WM_PAGE_CLOSEVIEW);
  SetPopupMenu(PopupMenu1);
}

void TMultiViewChild::DropContextMenu() {
  // The menu is detached before it is deleted. ZoomItem belongs to it and dies with it, so that
  // pointer is cleared too.
  SetPopupMenu(nullptr);
  delete PopupMenu1;
  PopupMenu1 = nullptr;
  ZoomItem = nullptr;
}

void TMultiViewChild::PopupMenu1Popup(TObject *) {
  if (ZoomItem) ZoomItem->Caption = isZoomed ? "还原" : "放大";
}

void TMultiViewChild::ToggleLinked() {
  const bool was = linked != 0;
  linked = was ? 0 : 1;
  IMainFrame *frame = FrameOf(page);
  // Only unlinking touches the frame's check mark; linking leaves it as it was.
  if (was && frame != nullptr && frame->Menus() != nullptr) frame->Menus()->SetChecked(FrameMenuFlag::Linked, false);
}

void TMultiViewChild::PostToPage(UINT message) {
  if (page && page->HandleAllocated()) PostMessage(page->Handle(), message, 0, reinterpret_cast<LPARAM>(this));
}

void TMultiViewChild::FormClose(TObject *, TCloseAction &Action) {
  delete cmdBox;
  cmdBox = nullptr;
  // The page deletes the view after WM_CLOSE; it never frees itself.
  Action = caNone;
}

void TMultiViewChild::ApplyColors() {
  SetColor(static_cast<TColor>(ColorTable[0]));
  if (cmdBox) {
    // The strip keeps its own copy of the background colour and paints from a bitmap, so it needs
    // both the new colour and a redraw.
    cmdBox->SetBackground(ColorTable[0]);
    cmdBox->Refresh();
  }
  Repaint();
}

HWND TMultiViewChild::CommandStripWindow() { return cmdBox != nullptr ? cmdBox->m_hWnd : nullptr; }

void TMultiViewChild::PlaceCmdBox() {
  if (!cmdBox || !HandleAllocated()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  // In a client area 400 wide, one button starts at 400 - 1 - 16 = 383 and ends before 399,
  // leaving one pixel free at the edge.
  cmdBox->MoveTo(client.right - 1 - 16 * cmdBox->Count(), client.top + 1);
}

void TMultiViewChild::SetCommands(const int *ids, int count) {
  delete cmdBox;
  cmdBox = new TMVCmdBox(this, ids, count);
  cmdBox->SetBackground(ColorTable[0]);
  // The ids passed in describe the unzoomed view, so a zoomed one has its zoom button turned into
  // restore.
  if (isZoomed) cmdBox->ReplaceCommand(kZoomCommand, kRestoreCommand);
  cmdBox->Refresh();
  PlaceCmdBox();
}

void TMultiViewChild::MakeActive() {
  IMainFrame *frame = FrameOf(page);
  const int16_t kind = attributes.kind;
  const bool chart = kind == VIEW_TREND || kind == VIEW_TECH;
  TAliveGuard alive(this);
  // An active view only takes the focus again and, for charts, sets the order contract; the tools
  // already match it. A newly active one goes through the page first and then sets the tools for
  // its kind.
  if (isActiveView) {
    if ((chart || kind == VIEW_RANKING) && HandleAllocated()) SetFocus();
    if (alive.Alive() && chart) SetOrderContract(frame, attributes.stk);
  } else {
    if (page) page->ActivateView(this);
    // ActivateView may have deleted this view, and the code below reads its attributes.
    if (!alive.Alive()) return;
    if (IFrameMenus *menus = frame ? frame->Menus() : nullptr) {
      menus->ShowToolGroup(kind == VIEW_TECH, 0);
      menus->ShowToolGroup(kind == VIEW_TECH, 2);
      menus->ShowToolGroup(kind == VIEW_REPORT, 3);
      menus->ShowViewTool(FrameViewTool::InfoWindowButton, chart);
      menus->ShowViewTool(FrameViewTool::LineToolMenuItem, kind == VIEW_TECH);
      menus->FollowLineToolBox(kind == VIEW_TECH);
    }
    if (kind == VIEW_TECH) SyncPeriodMarks();
    if (alive.Alive() && (chart || kind == VIEW_REPORT)) SetOrderContract(frame, attributes.stk);
  }
  // frame is a local, so this works even if the view was deleted while taking the focus.
  if (frame) frame->SetModalDialogOpen(false);
}

void TMultiViewChild::OnFirstShowMessage() {
  if (shownOnce) return;
  // Set before any painting or first-show work, so a second message arriving during it returns at
  // once.
  shownOnce = 1;
  TAliveGuard alive(this);
  if (page && page->HandleAllocated()) {
    RedrawWindow(page->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    for (int i = page->views.GetSize() - 1; i >= 0; --i) {
      // Painting another view can shorten the list. If it falls from 4 to 2 during i = 3, then i =
      // 2 is passed over and the loop goes on at 1.
      if (i >= page->views.GetSize()) continue;
      TMultiViewChild *other = page->views.GetAt(i);
      if (other != this && other->HandleAllocated()) UpdateWindow(other->Handle());
    }
  }
  if (!alive.Alive()) return;
  OnFirstShow();
  if (!alive.Alive()) return;
  // Posted rather than sent, so the frame handles it from its queue after this routine's work is
  // done.
  if (IMainFrame *frame = FrameOf(page)) PostMessage(frame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
}

void TMultiViewChild::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      if (!mouseInside && HandleAllocated()) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = Handle();
        _TrackMouseEvent(&track);
        mouseInside = 1;
      }
      break;
    case WM_LBUTTONDOWN: {
      TAliveGuard alive(this);
      MakeActive();
      // A deleted view must not reach the inherited WndProc below.
      if (!alive.Alive()) return;
      break;
    }
    case WM_MOUSELEAVE:
      mouseInside = 0;
      break;
    case WM_MOVE:
    case WM_SIZE:
      PlaceCmdBox();
      break;
    case WM_VIEW_FIRSTSHOW:
      OnFirstShowMessage();
      m.Result = 0;
      return;
    default:
      break;
  }
  TForm::WndProc(m);
}

void TMultiViewChild::PaintWindow(HDC dc) {
  // Only the empty kind gets the hint; other kinds paint through the form.
  if (attributes.kind != VIEW_EMPTY) {
    TForm::PaintWindow(dc);
    return;
  }
  RECT client;
  GetClientRect(Handle(), &client);
  const COLORREF back = ColorTable[0];
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const COLORREF inverse = back ^ 0xFFFFFF;
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  // The text wraps at 150 at most: a client width of 180 or more gives 150, and a width of 100
  // gives 70.
  RECT text{15, 15, client.right > 180 ? 150 : client.right - 30, 15};
  RECT measure = text;
  // Measures on a copy, since DT_CALCRECT may change the width as well; only the height is taken
  // over.
  DrawText(dc, kEmptyHint, -1, &measure, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  text.bottom = measure.bottom;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, inverse);
  DrawText(dc, kEmptyHint, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
  RECT frame{text.left - 5, text.top - 5, text.right + 5, text.bottom + 5};
  HBRUSH frameBrush = CreateSolidBrush(inverse);
  FrameRect(dc, &frame, frameBrush);
  DeleteObject(frameBrush);
  // The font belongs to the form, so it is taken out of the DC again and not deleted.
  SelectObject(dc, oldFont);
}

bool TMultiViewChild::FollowNameTable(const TMarketData &market) {
  // Only the current instrument decides the result; lost history entries and overlays do not
  // change it.
  const bool kept = FollowOrDrop(market, attributes.stk);
  if (history != nullptr) {
    VIEW_ATTR_12 *entries = history->GetItems();
    // Entries whose instrument left stay in the history with an empty handle, so the positions of
    // the others do not shift.
    for (int i = 0; i < history->GetSize(); ++i) FollowOrDrop(market, entries[i].stk);
  }
  if (viewData != nullptr) FollowViewDataOverlays(market, *viewData);
  return kept;
}

VIEW_ATTR_12 *TMultiViewChild::LatestHistoryEntry(int16_t kind) {
  if (history == nullptr) return nullptr;
  VIEW_ATTR_12 *entries = history->GetItems();
  // Searches from the end: with kinds 1, 2, 1 a search for 1 finds the third entry. The result
  // points into the history itself, so writing through it changes the stored entry.
  for (int i = history->GetSize() - 1; i >= 0; --i) {
    if (entries[i].kind == kind) return &entries[i];
  }
  return nullptr;
}
