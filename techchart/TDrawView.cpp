/*
 * Builds and runs what the chart views have in common: the information panel with its quote page
 * and list, the popup menu, the crosshair, drop handling and printing. The constructor creates the
 * controls but leaves painting and resizing unhooked; OnFirstShow connects them once there is a
 * window, and FormClose gives back the agents, the drop target and the browse list. A size change
 * of Panel1 travels through Panel1Resize and a posted message to WndProc, which then fits the
 * list. The crosshair is drawn by XOR, so its shared position and rectangle must match what is on
 * the screen.
 */
#include "techchart/TDrawView.h"

#include <algorithm>
#include <cstring>

#include "chartdraw/ChartUtil.h"
#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "frame/DropHandOff.h"
#include "pages/StkList.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

// Takes the 1-based colour number, so Scheme(1) is ColorTable[0]. Numbers outside the table give
// black.
COLORREF Scheme(int n) { return n >= 1 && n <= kColorCount ? ColorTable[n - 1] : 0; }

TMenuItem *Item(TComponent *owner, const char *name, const char *caption, intptr_t tag = 0) {
  return TDrawView::MakeMenuItem(owner, name, caption, tag);
}

}  // namespace

// The owner frees the item. A radioGroup of 0 makes a plain item; another value makes it a radio
// item that shares its tick with the items of the same group.
TMenuItem *TDrawView::MakeMenuItem(TComponent *owner, const char *name, const char *caption, intptr_t tag,
                                   int radioGroup) {
  auto *item = new TMenuItem(owner);
  item->SetName(name);
  item->Caption = caption;
  item->SetTag(tag);
  if (radioGroup != 0) {
    item->RadioItem = true;
    item->GroupIndex = radioGroup;
  }
  return item;
}

// Fits a w by h picture into the page inside margins of a twentieth per side, keeping its
// proportions. It is turned when one is upright and the other wide. A 1200 x 600 picture on a 2000
// x 3000 page has 1800 x 2700 to fill: turned, the scale is min(1800 / 600, 2700 / 1200) = 2.25,
// which gives 1349 x 2699.
PrintPlacement PlacePrint(int pageWidth, int pageHeight, int w, int h) {
  PrintPlacement p{};
  p.mx = pageWidth / 20;
  p.my = pageHeight / 20;
  const int pw = pageWidth - 2 * p.mx, ph = pageHeight - 2 * p.my;
  // A square page area or a square picture gains nothing from turning and stays upright.
  p.turned = ((pw > ph && w <= h) || (pw < ph && w >= h)) && pw != ph && w != h;
  // An empty picture leaves width and height at 0 and avoids the divisions below.
  if (w <= 0 || h <= 0) return p;
  if (!p.turned) {
    const float scale = std::min(static_cast<float>(pw) / w, static_cast<float>(ph) / h);
    p.width = static_cast<int>(w * scale) - 1;
    p.height = static_cast<int>(h * scale) - 1;
  } else {
    const float scale = std::min(static_cast<float>(pw) / h, static_cast<float>(ph) / w);
    p.width = static_cast<int>(h * scale) - 1;
    p.height = static_cast<int>(w * scale) - 1;
  }
  return p;
}

TDrawView::TDrawView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                     const VIEW_ATTR_12 *given, int16_t kind)
    : TChildView(page, node, history, data, given) {
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  Font()->SetName("Tahoma");

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetAlign(alRight);
  Panel1->SetVisible(false);
  Panel1->OnClick = [this](TObject *s) { Panel1Click(s); };
  MsgPage = new TPaintBox(this);
  MsgPage->SetName("MsgPage");
  MsgPage->SetParent(Panel1);
  MsgPage->SetAlign(alTop);
  MsgPage->SetHeight(200);
  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(Panel1);
  StringGrid1->SetAlign(alClient);
  StringGrid1->SetColCount(2);
  StringGrid1->SetRowCount(41);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetDefaultColWidth(64);
  StringGrid1->SetDefaultRowHeight(24);
  StringGrid1->SetScrollBars(ssNone);
  StringGrid1->SetOptions(goRowSelect | goThumbTracking);
  // The grid paints no cells of its own; StringGrid1DrawCell does it all.
  StringGrid1->SetDefaultDrawing(false);
  StringGrid1->SetBorderStyle(bsNone);  // flat under the quote panel: whole rows fill its height
  StringGrid1->SetTabStop(false);
  StringGrid1->OnDrawCell = [this](TObject *s, int col, int row, const RECT &r, TGridDrawState state) {
    StringGrid1DrawCell(s, col, row, r, state);
  };
  StringGrid1->OnSelectCell = [this](TObject *s, int col, int row, bool &can) { StringGrid1SelectCell(s, col, row, can); };
  StringGrid1->OnTopLeftChanged = [this](TObject *s) { StringGrid1TopLeftChanged(s); };
  StringGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) {
    StringGrid1MouseDown(s, b, shift, x, y);
  };
  StringGrid1->OnMouseMove = [this](TObject *s, TShiftState shift, int x, int y) { StringGrid1MouseMove(s, shift, x, y); };
  StringGrid1->OnDblClick = [this](TObject *s) { StringGrid1DblClick(s); };
  MsgPage->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) {
    MsgPageMouseDown(s, b, shift, x, y);
  };
  MsgPage->OnMouseMove = [this](TObject *s, TShiftState shift, int x, int y) { MsgPageMouseMove(s, shift, x, y); };
  // A right press on the quote panel or the list shows the menu itself: the context-menu
  // notice of the same click that follows is spent here, so the menu does not open twice
  // (the menu key still reaches the view).
  auto menuShownByPress = [](TObject *, POINT at, bool &handled) { handled = at.x != -1 || at.y != -1; };
  StringGrid1->OnContextPopup = menuShownByPress;
  MsgPage->OnContextPopup = menuShownByPress;
  // The list follows every size the panel takes, also those before the first show.
  Panel1->OnResize = [this](TObject *s) { Panel1Resize(s); };
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  BuildPopupMenu();
  OnMouseMove = [this](TObject *s, TShiftState shift, int x, int y) { FormMouseMove(s, shift, x, y); };
  OnContextPopup = [this](TObject *s, POINT p, bool &handled) { FormContextPopup(s, p, handled); };
  OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };

  // 2.
  ShowBrokerQueue = DayRecordSeen = 0;
  BigOrderThreshold = 0;
  TickRows = static_cast<int32_t *>(std::calloc(1024, sizeof(int32_t)));
  // The capacity follows the allocation, so a failed calloc leaves a null buffer with capacity 0.
  TickRowsCapacity = TickRows != nullptr ? 1024 : 0;
  // 3. Nothing reacts to resizing and painting before OnFirstShow.
  OnResize = nullptr;
  OnPaint = nullptr;
  MsgPage->OnPaint = nullptr;
  // 4.
  CrossHairShown = 0;
  MouseX = MouseY = 5;
  ViewCmdBox = nullptr;
  DropTarget = nullptr;
  TickListScrolling = 0;
  UseCrossHairRectSource = 0;
  CrossHairRectSource = nullptr;
  // 5.
  const bool infoVisible = viewData != nullptr && viewData->infoVisible != 0;
  Panel1->SetVisible(infoVisible);
  // The tick records that the user wants the panel, apart from whether it fits at the moment.
  // FormResize reads it to bring the panel back.
  N5->Checked = infoVisible;
  // 6.
  StringGrid1->SetRowCount(2);
  StringGrid1->SetRow(1);
  // 7.
  showbroker->Caption = ShowBrokerQueue ? "显示成交明细(&B)" : "显示经纪队列(&B)";
  // 8.
  CrossHairRect = ClientRect();
  // -1 means not attached; FormClose detaches agents numbered 0 or higher.
  TickAgent = NntAgent = TradeAgent = -1;
  PaintFlags = 0;
  std::memset(PriceLevelRects, 0, sizeof PriceLevelRects);
  // 9, 10. The view takes over the opener's browse-list reference with its attributes.
  TakeAttributes(kind, given);
  BrowseList = attributes.list;
  BrowsePos = attributes.listPos;
  // Zeroed so that the reference has one holder. It is released through BrowseList, in FormClose
  // or in the destructor.
  attributes.list = 0;
  attributes.listPos = 0;
  FromBrowseList = 0;
  // 11.
  if (viewData != nullptr) {
    // Runs after TakeAttributes, so the settings kept in the view data replace those that came
    // with the attributes. DetailCodes later reads these detail bytes for the quote panel.
    std::memcpy(attributes.detail, viewData->detail, sizeof attributes.detail);
    attributes.property = viewData->property;
  }
  // 12.
  Panel1->SetAlign((attributes.property & 0x04) != 0 ? alLeft : alRight);
  // 13.
  TDrawView::ApplyColors();
}

// FormClose may have released all of this already. It leaves zero and null behind, so the second
// round then does nothing.
TDrawView::~TDrawView() {
  if (BrowseList != 0) ReleaseStkList(BrowseList);
  BrowseList = 0;
  std::free(TickRows);
  TickRows = nullptr;
  delete ViewCmdBox;
  ViewCmdBox = nullptr;
}

void TDrawView::BuildPopupMenu() {
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // The menu is opened through ShowContextMenu, so the automatic popup is turned off.
  PopupMenu1->SetAutoPopup(false);
  TMenuItem *root = PopupMenu1->Items();
  root->Add(Back = Item(this, "Back", "后退          ESC"));
  root->Add(Changeform = Item(this, "Changeform", "变换画面(&G)"));
  Changeform->Add(Repfm = Item(this, "Repfm", "报价画面(&P)"));
  Changeform->Add(Tickfm = Item(this, "Tickfm", "闪电图        0"));
  Changeform->Add(Minfm = Item(this, "Minfm", "分时图(&M)", 1));
  Changeform->Add(Keckfm = Item(this, "Keckfm", "K线图         F5"));
  Changeform->Add(Newsfm = Item(this, "Newsfm", "新闻资讯      F9"));
  Changeform->Add(Item(this, "Ndviewsp1", "-"));
  Changeform->Add(Detailfm = Item(this, "Detailfm", "成交报表      F1"));
  Changeform->Add(Barfm = Item(this, "Barfm", "价量分布      F2"));
  root->Add(N2 = Item(this, "N2", "变更商品(&T)"));
  root->Add(AddBk = Item(this, "AddBk", "加入自选      Ctrl+Z"));
  root->Add(A2 = Item(this, "A2", "加入预警(&A)"));
  root->Add(Item(this, "Ndviewsp2", "-"));
  root->Add(Nanaly = Item(this, "Nanaly", "技术分析(&R)"));
  Nanaly->Add(N3 = Item(this, "N3", "变更参数(&P)"));
  N3->Enabled = false;
  root->Add(N6 = Item(this, "N6", "视图组合(&N)"));
  // The two arrays run in parallel: entry i names the item and says which member receives it. The
  // tags 1 to 4 match the numbers in the captions.
  const char *paneNames[4][2] = {{"N7", "一图组合(&1)"}, {"N8", "二图组合(&2)"}, {"N9", "三图组合(&3)"}, {"N10", "四图组合(&4)"}};
  TMenuItem **paneItems[4] = {&N7, &N8, &N9, &N10};
  for (int i = 0; i < 4; ++i) {
    *paneItems[i] = Item(this, paneNames[i][0], paneNames[i][1], i + 1);
    (*paneItems[i])->RadioItem = true;
    (*paneItems[i])->GroupIndex = 1;
    N6->Add(*paneItems[i]);
  }
  N9->Checked = true;
  root->Add(Item(this, "Ndviewsp3", "-"));
  root->Add(N5 = Item(this, "N5", "信息窗口      Ctrl+L"));
  root->Add(dadantiqu = Item(this, "dadantiqu", "大单提取(&F)"));
  root->Add(showbroker = Item(this, "showbroker", "显示经纪队列(&B)"));
  root->Add(Item(this, "N4", "-"));
  root->Add(NSync = Item(this, "NSync", "联动(&S)"));
  root->Add(prt = Item(this, "prt", "打印(&P)"));
  prt->Visible = false;
  prt->OnClick = [this](TObject *) { Print(); };
  root->Add(NProperty = Item(this, "NProperty", "属性(&O)"));
  // Comes last because the item members are null or unset until the lines above have run.
  BindPopupMenu();
}

// ---------------------------------------------------------------------------------------

void TDrawView::Notify(int code, const STKPTR &stk, DWORD, LPARAM) {
  // Reacts to code 0 for the view's own instrument; other codes and instruments pass without
  // effect here.
  if (code == 0 && stk.SameAs(attributes.stk)) {
    const TMarketData *m = TDataIO::Market(stk.market);
    if (m != nullptr && m->Kind() == 6) RequestBrokerQueue();
    // The panel reads the quote record itself, which every push changes, also while the
    // price series take no pushes (outside the sessions).
    if (handlersInstalled && Panel1->Visible()) PaintQuotePanel();
  }
}

// Completes the setup that needs a window. The null checks keep an existing drop target and
// command box if it runs again.
void TDrawView::OnFirstShow() {
  if (DropTarget == nullptr) {
    IDropTarget *target = MakeDropTarget();
    if (target != nullptr) {
      // The reference is kept only when registration succeeds, so a non-null DropTarget means
      // there is something for FormClose to revoke.
      if (RegisterDragDrop(Handle(), target) == S_OK) {
        DropTarget = target;
      } else {
        target->Release();
      }
    }
  }
  if (ViewCmdBox == nullptr) {
    const int ids[2] = {5, 6};
    ViewCmdBox = new TMVCmdBox(this, ids, 2);
  }
  ViewCmdBox->SetBackground(Scheme(1));
  PlaceViewCmdBox();
  ViewCmdBox->Refresh();
  // The handlers go in after the command box exists, and handlersInstalled then lets Notify paint
  // the quote panel.
  OnResize = [this](TObject *s) { FormResize(s); };
  OnPaint = [this](TObject *s) { FormPaint(s); };
  MsgPage->OnPaint = [this](TObject *s) { MsgPagePaint(s); };
  Panel1->OnResize = [this](TObject *s) { Panel1Resize(s); };
  MsgPage->OnDblClick = [this](TObject *s) { MsgPageDblClick(s); };
  handlersInstalled = true;
  StringGrid1->SetScrollBars(TickListScrolling ? ssVertical : ssNone);
  StringGrid1->Invalidate();
}

void TDrawView::PlaceViewCmdBox() {
  // The page's strip in the top right corner first: over a shown information panel, which
  // must not hide it.
  PlaceCmdBox();
  if (ViewCmdBox == nullptr || !HandleAllocated()) return;
  RECT client = ClientRect();
  int x;
  if (Panel1->Visible() && Panel1->Align() != alLeft) {
    // With the panel on the right, the strip ends just left of it.
    x = Panel1->Left() - ViewCmdBox->Count() * TMVCmdBox::kButtonStep - 1;
  } else {
    const int pageButtons = cmdBox != nullptr ? cmdBox->Count() : 0;
    // With the panel hidden or on the left, the strip sits left of the page's buttons: two page
    // buttons and two of its own put it four button steps and 3 pixels from the right edge.
    x = client.right - (pageButtons + ViewCmdBox->Count()) * TMVCmdBox::kButtonStep - 3;
  }
  ViewCmdBox->MoveTo(x, client.top + 1);
}

// Applies the theme's fonts as well as its colours, which is why the panel width is worked out
// again here. The constructor calls it too, before there need be a window.
void TDrawView::ApplyColors() {
  // Without a window the screen's device context serves for measuring. It must be released with
  // the same handle it was obtained with.
  HDC dc = HandleAllocated() ? GetDC(Handle()) : GetDC(nullptr);
  const int d = TextExtentIn(dc, ViewFonts[2], "0").cx;
  const int c = TextExtentIn(dc, ViewFonts[1], "芝").cx;
  ReleaseDC(HandleAllocated() ? Handle() : nullptr, dc);
  const TColor back = static_cast<TColor>(Scheme(1));
  SetColor(back);
  Panel1->SetColor(back);
  StringGrid1->SetColor(back);
  // The width adds up column widths measured in digits and Chinese characters. With d = 7 and c =
  // 14 it is 14 + 42 + 42 + 84 + 28 + 7 + 20 = 237.
  Panel1->SetWidth(2 * d + std::max(3 * c, 5 * d) + std::max(6 * d, 2 * c) + 2 * (std::max(5 * d, 2 * c) + d) + 2 * c +
                   d + 20);
  FillTickList(true);
  StringGrid1->Invalidate();
  // Returns early while the panel has no window, as can happen during construction.
  PaintQuotePanel();
  if (ViewCmdBox != nullptr) {
    ViewCmdBox->SetBackground(Scheme(1));
    ViewCmdBox->Refresh();
  }
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(Scheme(1));
    cmdBox->Refresh();
  }
}

void TDrawView::ShowContextMenu(int x, int y) { PopupMenu1->Popup(x, y); }

// Counts the right and bottom edges as inside, unlike the half-open test in OrderPriceAt.
bool TDrawView::PointInRect(int x, int y, const RECT &r) {
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Moves the crosshair to (x, y). Drawing the same lines twice with an XOR pen restores the pixels,
// so the old cross is removed by drawing it again. noErase skips that step when no old cross is to
// be removed.
void TDrawView::XorCrossHair(int x, int y, bool noErase) {
  if (!HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  HPEN pen = CreatePen(PS_SOLID, 1, Scheme(16));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  auto draw = [&](int px, int py) {
    MoveToEx(dc, CrossHairRect.left, py, nullptr);
    LineTo(dc, CrossHairRect.right, py);
    MoveToEx(dc, px, CrossHairRect.top, nullptr);
    LineTo(dc, px, CrossHairRect.bottom);
  };
  // Must come before the rectangle is refreshed: the old lines were drawn to the old rectangle's
  // edges, and other lengths would leave remains on the chart.
  if (!noErase && PointInRect(CrossHairX, CrossHairY, CrossHairRect)) draw(CrossHairX, CrossHairY);
  if (UseCrossHairRectSource && CrossHairRectSource != nullptr) CrossHairRect = *CrossHairRectSource;
  if (PointInRect(x, y, CrossHairRect)) draw(x, y);
  // Stored even when the point lies outside and nothing was drawn; the next erase makes the same
  // inside test and skips it too.
  CrossHairX = x;
  CrossHairY = y;
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(Handle(), dc);
}

void TDrawView::EraseCrossHair() {
  if (!CrossHairShown) return;
  // Drawing once more at the same place takes the cross away, which needs MouseX and MouseY to be
  // the position it was last drawn at. noErase is true because this one drawing is the erasing.
  XorCrossHair(MouseX, MouseY, true);
  CrossHairShown = 0;
}

void TDrawView::ClipCursorToRect(int x0, int y0, int x1, int y1) {
  // Puts the corners in order, so a rectangle dragged up or to the left works as well.
  RECT r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  ClipCursorToRect(&r);
}

// Takes client coordinates; null lifts the restriction. The rectangle is also remembered for
// ClampToClip.
void TDrawView::ClipCursorToRect(const RECT *rect) {
  if (rect == nullptr) {
    clipSet = false;
    ClipCursor(nullptr);
    return;
  }
  clipSet = true;
  clipRect = *rect;
  // Without a window the coordinates cannot be converted, so the rectangle is remembered but the
  // system cursor stays free.
  if (!HandleAllocated()) return;
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(Handle(), &a);
  ::ClientToScreen(Handle(), &b);
  RECT screen{a.x, a.y, b.x, b.y};
  ClipCursor(&screen);
}

// Moves a point into the remembered rectangle, whose right and bottom edges lie outside: with left
// 10 and right 100, x = 120 becomes 99. The inner max keeps the upper bound from falling below the
// lower one for an empty rectangle, which std::clamp does not allow.
POINT TDrawView::ClampToClip(POINT p) const {
  if (!clipSet) return p;
  p.x = std::clamp(p.x, clipRect.left, std::max(clipRect.left, clipRect.right - 1));
  p.y = std::clamp(p.y, clipRect.top, std::max(clipRect.top, clipRect.bottom - 1));
  return p;
}

void TDrawView::FormResize(TObject *) {
  // A view that supplies its own rectangle keeps it; XorCrossHair reads it from the source at each
  // drawing.
  if (!UseCrossHairRectSource) CrossHairRect = ClientRect();
  const int width = ClientWidth();
  // The chart must keep more than 100 pixels beside the panel. For a panel of 237 the limit is
  // 337: at 338 it can show, at 337 it is hidden.
  const int limit = Panel1->Width() + 100;
  if (N5->Checked && !Panel1->Visible() && width > limit) {
    Panel1->SetVisible(true);
  } else if (width <= limit && Panel1->Visible()) {
    Panel1->SetVisible(false);  // N5 stays ticked: the panel comes back when the view grows
  }
  // Follows the visibility change, since the strip's place depends on whether the panel shows.
  PlaceViewCmdBox();
  if (Panel1->Height() < QuotePanelHeight) PaintQuotePanel();
}

void TDrawView::FormPaint(TObject *) { EraseCrossHair(); }

void TDrawView::FormMouseMove(TObject *, TShiftState, int X, int Y) {
  MouseX = X;
  MouseY = Y;
}

// Uses the cursor position instead of the point passed in, which is (-1, -1) when the menu key was
// pressed. Handled stops further processing of the request.
void TDrawView::FormContextPopup(TObject *, POINT, bool &Handled) {
  Handled = true;
  POINT p{0, 0};
  GetCursorPos(&p);
  ShowContextMenu(p.x, p.y);
}

void TDrawView::Panel1Click(TObject *) { MakeActive(); }

void TDrawView::FormClose(TObject *Sender, TCloseAction &Action) {
  // Revoked while the window handle still exists, then the view's own reference is released.
  if (DropTarget != nullptr) {
    if (HandleAllocated()) RevokeDragDrop(Handle());
    DropTarget->Release();
    DropTarget = nullptr;
  }
  TChildView::FormClose(Sender, Action);
  if (BrowseList != 0) ReleaseStkList(BrowseList);
  BrowseList = 0;
  for (int i = 14; i < 18; ++i) attributes.items[i] = 0;
  // The handle tells the chart data which window to detach. Each agent is set back to -1
  // afterwards, so a second close detaches nothing.
  const HWND w = HandleAllocated() ? Handle() : nullptr;
  for (int32_t *agent : {&TradeAgent, &NntAgent, &TickAgent}) {
    if (*agent >= 0) ViewChartData().Detach(*agent, w);
    *agent = -1;
  }
  TickRowsCapacity = 0;
  std::free(TickRows);
  TickRows = nullptr;
  delete ViewCmdBox;
  ViewCmdBox = nullptr;
}

// Fetches the market and code that the drop left under this number and looks them up. The view
// becomes active even if a lookup fails; in that case the instrument stays as it is.
void TDrawView::TakeDroppedInstrument(unsigned number) {
  MakeActive();
  std::string market, code;
  IDropHandOff *handOff = DropHandOff();
  if (handOff == nullptr || !handOff->Take(number, &market, &code)) return;
  TMarketData *m = TDataIO::FindMarket(market.c_str());
  if (m == nullptr) return;
  const STKNAME *entry = TDataIO::FindCodeInMarket(code.c_str(), m->marketNo);
  if (entry == nullptr) return;
  // Passed on as notification code 1 with the instrument's position in its market.
  Notify(1, STKPTR(m->marketNo, 0, entry->selfIndex), 0, 0);
}

// Cases that break go on to the base class; the two private messages are finished here and return.
void TDrawView::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_SIZE:
      if (HandleAllocated()) PostMessage(Handle(), WM_PAINT, 0, 0);
      break;
    case WM_PAINT:
      // A partial repaint would wipe out part of the cross, and the next XOR would draw that part
      // anew. The whole window is therefore invalidated while a cross is shown.
      if (CrossHairShown && HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
      break;
    case WM_NCPAINT:
    case WM_NCMOUSEMOVE:
      EraseCrossHair();
      break;
    case WM_VIEW_INFOPANELRESIZED:
      FitTickList();
      m.Result = 0;
      return;
    case WM_REPORT_DROP:
      TakeDroppedInstrument(static_cast<unsigned>(m.WParam));
      m.Result = 0;
      return;
    default:
      break;
  }
  TChildView::WndProc(m);
}

// Prints the window as a two-colour picture: the window is repainted, its pixels are reduced to
// black and white in a memory bitmap, and that bitmap is stretched to the size found by
// PlacePrint.
void TDrawView::Print() {
  // The print is named after the chart's instrument (its code).
  const STKNAME *name = TDataIO::GetNameEntry(attributes.stk.Packed());
  // The code may fill its field without a terminating zero, so its length is bounded by the field.
  // An unknown instrument gives an empty title.
  PrintDialog1->SetTitle(name ? std::string(name->code, strnlen(name->code, sizeof name->code)) : std::string());
  if (!PrintDialog1->Execute()) return;
  if (!HandleAllocated()) return;
  RECT client = ClientRect();
  const int w = client.right - client.left, h = client.bottom - client.top;
  PaintFlags = 3;
  // RDW_UPDATENOW paints before the call returns, so flag value 3 is in force for this painting
  // and 2 from then on.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PaintFlags = 2;
  bool failed = w <= 0 || h <= 0;
  TPrinter *printer = ::Printer();
  // No document was opened in this case, so the method leaves with its own message and without
  // EndDoc.
  if (!failed && !printer->BeginDoc()) {
    MessageBox(Handle(), "准备打印时出现错误。  ", "错误", MB_ICONERROR);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return;
  }
  if (!failed) {
    const PrintPlacement p = PlacePrint(printer->PageWidth(), printer->PageHeight(), w, h);
    HDC out = printer->Handle();
    HGDIOBJ oldPen = SelectObject(out, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(out, GetStockObject(NULL_BRUSH));
    // The frame lies just outside the picture area. The null brush leaves its inside unpainted.
    Rectangle(out, p.mx - 1, p.my - 1, p.mx + p.width + 2, p.my + p.height + 2);
    SelectObject(out, oldBrush);
    SelectObject(out, oldPen);
    HDC window = GetDC(Handle());
    // A turned picture needs a bitmap with width and height swapped.
    const int bw = p.turned ? h : w, bh = p.turned ? w : h;
    HDC mono = CreateCompatibleDC(window);
    HBITMAP image = CreateCompatibleBitmap(window, bw, bh);
    // The window's pixels as the user sees them: its own picture with its visible children
    // (the information panel, the command strip) over it.
    platform::Surface shown;
    // The order of the tests matters: shown is measured after ComposeWindow has succeeded. A
    // surface smaller than the client area counts as failure, since the loop reads w by h pixels
    // from it.
    failed = mono == nullptr || image == nullptr || !platform::ComposeWindow(Handle(), &shown) || shown.width < w ||
             shown.height < h;
    if (!failed) {
      HGDIOBJ oldImage = SelectObject(mono, image);
      // Pixels in one of these colours, the view background among them, become white paper, and
      // all others black. The bitmap has the window's colour format, but these two values are all
      // that is written to it.
      const COLORREF white[] = {Scheme(1), GetSysColor(COLOR_BTNFACE), Scheme(17), Scheme(34), Scheme(63), Scheme(64)};
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const COLORREF c = platform::ColorFromPixel(shown.Pixel(i, j));
          bool isWhite = c == CLR_INVALID;
          for (COLORREF x : white) isWhite = isWhite || c == x;
          const COLORREF v = isWhite ? 0xFFFFFF : 0;
          if (p.turned) {
            // A quarter turn clockwise: with h = 600, the top left pixel (0, 0) lands at (599, 0),
            // the top right corner.
            SetPixel(mono, h - 1 - j, i, v);
          } else {
            SetPixel(mono, i, j, v);
          }
        }
      }
      StretchBlt(out, p.mx, p.my, p.width, p.height, mono, 0, 0, bw, bh, SRCCOPY);
      // The bitmap must be out of the device context before it can be deleted.
      SelectObject(mono, oldImage);
    }
    if (image) DeleteObject(image);
    if (mono) DeleteDC(mono);
    ReleaseDC(Handle(), window);
    // Called even when the picture could not be made, because BeginDoc has opened a document that
    // must be closed.
    if (!printer->EndDoc()) failed = true;
  } else {
    failed = true;
  }
  if (failed) MessageBox(Handle(), "系统资源不足，打印失败。  ", "错误", MB_ICONERROR | MB_TOPMOST);
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
