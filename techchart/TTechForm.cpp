/*
 * Implements the technical chart view: a form that forwards instrument, data and period work to
 * its chart member and itself handles menus, layout, painting and hover tips. The constructor
 * builds the components before the chart, because the chart setup, menu ticks and axis width rely
 * on them. Size, paint and input handlers stay detached until OnFirstShow has let the chart
 * prepare its data. Drawing then takes two steps: PaintChart and RefreshChart after a change, and
 * ComposeChart when the window must be repainted. The tooltip window is shared by the charts,
 * while TipX and TipY record whether this one has a tip showing.
 */
#include "techchart/TTechForm.h"

#include "techchart/SpiralCalendar.h"
#include "techchart/LineDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chartdraw/ChartFlags.h"
#include "datacore/TUtilData.h"
#include "elib/EToolTip.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "pages/StkList.h"
#include "pages/TMultiViewMain.h"
#include "platform/Cursor.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartCursors.h"
#include "techchart/ChartPaint.h"

EToolTip *TTechForm::SharedToolTip = nullptr;

namespace {

// Null until SetInfoMineWindow is called, so users test it first. This code never deletes the
// window; whoever registers it keeps ownership and should register null before destroying it.
IInfoMineWindow *g_infoMineWindow = nullptr;

COLORREF Scheme(int n) { return n >= 1 && n <= kColorCount ? ColorTable[n - 1] : 0; }

TMenuItem *Item(TComponent *owner, const char *name, const char *caption, intptr_t tag = 0, int group = 0) {
  return TDrawView::MakeMenuItem(owner, name, caption, tag, group);
}

// The period items in the order of their codes 1..14.
struct PeriodItem {
  const char *name;
  const char *caption;
};
// The entry at index i stands for period code i + 1, so reordering the rows changes what the items
// select. The digit at the end of a caption is not that code: "日线        6" is at index 7 and has
// code 8.
constexpr PeriodItem kPeriodItems[14] = {
    {"N16", "1分钟       1"},  {"N31", "3分钟"},         {"N22", "任意分      M"},  {"N51", "5分钟       2"},
    {"N151", "15分钟      3"}, {"N301", "30分钟      4"}, {"N601", "60分钟      5"}, {"N12", "日线        6"},
    {"N13", "周线        7"},  {"N14", "月线        8"},  {"N17", "季线        9"},  {"N21", "任意天      D"},
    {"N1201", "120分钟"},      {"N2401", "240分钟"}};

// The most instruments one subscription list holds.
constexpr int32_t kMaxSubscriptions = 256;

const char *const kInfoCaptions[9] = {"开    盘", "最    高", "最    低", "收    盘", "成 交 量",
                                      "成交金额", "涨    跌", "幅    度", "股    本"};

}  // namespace

void SetInfoMineWindow(IInfoMineWindow *window) { g_infoMineWindow = window; }
IInfoMineWindow *InfoMineWindow() { return g_infoMineWindow; }

// The pointer is reset as well as deleted, so that a later ShowTip creates a new window and
// HideTip does not touch a freed one.
void DeleteChartToolTip() {
  delete TTechForm::SharedToolTip;
  TTechForm::SharedToolTip = nullptr;
}

void RegisterTechChartView() {
  RegisterViewClass<TTechForm>(VIEW_TECH);
  InstallTextLineDialog();
}

// ---------------------------------------------------------------------------------------

TTechForm::TTechForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                     const VIEW_ATTR_12 *given)
    : TDrawView(page, node, history, data, given, VIEW_TECH),
      chart(*this, ViewChartData(), static_cast<ChartBaseAgents &>(*this), attributes) {
  // The hooks are assigned before chart.Construct, so they are in place for whatever drawing or
  // layout the chart starts. Two of them capture this form and must not be called after it is
  // gone.
  SetName("TechForm");
  // The drawn lines and the spiral calendar in the chart's composition.
  LineHooks.paint = [this](HDC dc, BYTE handles) { DrawnLines.Paint(dc, handles != 0); };
  LineHooks.relayout = [this] { RelayoutLines(); };
  LineHooks.spiralCalendar = [](HDC dc, int x, int y, uint32_t date) {
    DrawSpiralCalendar(dc, x, y, static_cast<int32_t>(date));
  };
  // 2. The cursors: three of the system's, five pictures of our own.
  RegisterChartCursors();
  // The positions matter: WM_SETCURSOR uses chart.CursorIndex as the index into this array, so a
  // cursor cannot be moved without changing the code that sets the index.
  Cursors[0] = LoadCursor(nullptr, IDC_ARROW);
  Cursors[1] = platform::FindNamedCursor("IDC_CROSS");
  Cursors[2] = platform::FindNamedCursor("IDC_HAND");
  Cursors[3] = platform::FindNamedCursor("IDC_HAND2");
  Cursors[4] = LoadCursor(nullptr, IDC_SIZENS);
  Cursors[5] = platform::FindNamedCursor("IDC_RUBBER");
  Cursors[6] = platform::FindNamedCursor("IDC_DRAG");
  Cursors[7] = LoadCursor(nullptr, IDC_SIZEWE);
  // Must come before the steps below: they use the menu items, Panel2 and the labels created here.
  BuildComponents();
  BindCommandItems();
  ArrangeInfoBox();

  // 3 to 9: settings, panes, formulas, overlays, state, ratios.
  chart.Construct(viewData);
  TMenuItem *paneItems[6] = {N7, N8, N9, N10, N18, N19};
  // The pane count is clamped to 1..6 before it becomes an index 0..5. A saved 0 therefore ticks
  // N7 and a saved 9 ticks N19, instead of reading outside the array.
  paneItems[std::clamp<int>(static_cast<int>(attributes.paneCount), 1, 6) - 1]->SetChecked(true);
  // A period code outside 1..14 matches no item and leaves them all unticked.
  for (int i = 0; i < 14; ++i) PeriodItems[i]->SetChecked(i + 1 == attributes.period);
  // One pixel wider than the info box, which leaves room for the axis line beside it.
  // FitBackBufferAndInfoBox relies on this difference when it places the box.
  chart.AxisWidth = Panel2->Width() + 1;
  // 10.
  // A page saved with the bar table shown opens on the table, which takes the keys: it is the
  // control the view's focus goes to.
  if ((attributes.options & 0x02) != 0 && !DrawGrid1->Visible()) {
    DrawGrid1->SetVisible(true);
    SetActiveControl(DrawGrid1);
  }
  OnCreate = [this](TObject *s) { FormCreate(s); };
  OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
  // With key preview the form receives keys before the focused control does, so the chart's keys
  // can work even while a child such as DrawGrid1 has the focus.
  SetKeyPreview(true);
  // 11.
  ApplyColors();
  UpdateHotKeyCaptions();
  BindChartMenuItems();
}

TTechForm::~TTechForm() {
  // The chart holds references to this form and its attributes, so it is closed first, while they
  // still exist.
  chart.Close();
  if (BackBuffer.dc != nullptr) {
    DeleteDC(BackBuffer.dc);
    BackBuffer.dc = nullptr;
  }
}

// Creates the chart's own controls and extends menus that already exist by this point: PopupMenu1,
// Nanaly, N6 and N3 are used here without being created. Passing this form as owner ties the
// components' lifetime to it.
void TTechForm::BuildComponents() {
  DrawGrid1 = new TDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetParent(this);
  DrawGrid1->SetColCount(7);
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->SetVisible(false);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetBounds(1, kChartTitleHeight + kPaneLegendHeight, 60, 313);
  Panel2->SetVisible(false);  // the info box shows with the cross-hair
  // Labels 0..8 are the captions and 9..18 the values, 16 pixels below their caption in rows of
  // 34. There are ten values for nine captions: the last one is pulled up by 16, to 308 instead of
  // 324, and so sits as a second line under the ninth value at 290. ApplyColors depends on the
  // same split at 9.
  for (int i = 0; i < 19; ++i) {
    auto *label = new TLabel(this);
    label->SetName("Label" + std::to_string(i + 2));
    label->SetParent(Panel2);
    const bool caption = i < 9;
    const int row = caption ? i : i - 9;
    label->SetBounds(4, caption ? 2 + row * 34 : 18 + row * 34 - (row == 9 ? 16 : 0), 54, 14);
    label->SetCaption(caption ? kInfoCaptions[i] : "------");
    Labels[i] = label;
  }

  TMenuItem *root = PopupMenu1->Items();
  root->Add(Item(this, "N32", "-"));
  root->Add(N29 = Item(this, "N29", "商品叠加      Ctrl+O"));
  root->Add(D1 = Item(this, "D1", "叠加坐标(&D)"));
  D1->Add(R1 = Item(this, "R1", "相对坐标(&R)", 0, 2));
  D1->Add(R2 = Item(this, "R2", "绝对坐标(&A)", 1, 2));
  R1->Checked = true;
  root->Add(N20 = Item(this, "N20", "套利分析      Ctrl+A"));
  root->Add(NLine = Item(this, "NLine", "画线工具      Alt+F12"));
  N3->Caption = "指标参数(&P)";
  N3->Enabled = true;
  // The insert positions 0, 1 and 2 put these three entries, in this order, ahead of what the
  // submenu already holds; the later Add calls append after it.
  Nanaly->Insert(0, C1 = Item(this, "C1", "主图坐标(&C)"));
  C1->Add(V1 = Item(this, "V1", "数值坐标(&V)", 0, 3));
  C1->Add(P1 = Item(this, "P1", "百分比坐标(&P)", 1, 3));
  C1->Add(L1 = Item(this, "L1", "对数坐标(&L)", 2, 3));
  V1->Checked = true;
  L1->Visible = false;
  Nanaly->Insert(1, N36 = Item(this, "N36", "坐标反转(&E)"));
  N36->Add(N37 = Item(this, "N37", "启用          Ctrl+R"));
  N36->Add(N39 = Item(this, "N39", "反转副图(&S)"));
  N39->Checked = true;
  Nanaly->Insert(2, EraseIdx = Item(this, "EraseIdx", "删除指标(&D)"));
  EraseIdx->Visible = false;
  Nanaly->Add(R3 = Item(this, "R3", "参考线(&R)"));
  Nanaly->Add(N30 = Item(this, "N30", "指标管理      Ctrl+F"));
  root->Add(N1 = Item(this, "N1", "变换周期(&C)"));
  for (int i = 0; i < 14; ++i) {
    // The tag carries the period code 1..14, matching the ticks set in the constructor, and one
    // click handler serves all the items.
    PeriodItems[i] = Item(this, kPeriodItems[i].name, kPeriodItems[i].caption, i + 1, 4);
    PeriodItems[i]->OnClick = [this](TObject *s) { N12Click(s); };
    N1->Add(PeriodItems[i]);
  }
  root->Add(NWeight = Item(this, "NWeight", "除权状态(&W)"));
  NWeight->Add(N25 = Item(this, "N25", "不除权(&R)", 0, 5));
  NWeight->Add(N27 = Item(this, "N27", "前复权      Ctrl+V", 1, 5));
  NWeight->Add(N28 = Item(this, "N28", "后复权      Ctrl+B", 2, 5));
  N25->Checked = true;
  N6->Add(N18 = Item(this, "N18", "五图组合(&5)", 5, 1));
  N6->Add(N19 = Item(this, "N19", "六图组合(&6)", 6, 1));

  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  // Without automatic popup a right click does not open this menu by itself; code has to show it
  // explicitly. The same holds for DelPopMenu.
  PopupMenu2->SetAutoPopup(false);
  PopupMenu2->Items()->Add(D2 = Item(this, "D2", "删除指标(&D)"));
  PopupMenu2->Items()->Add(P2 = Item(this, "P2", "指标参数(&P)"));
  PopupMenu2->Items()->Add(Item(this, "N11", "-"));
  PopupMenu2->Items()->Add(F1 = Item(this, "F1", "修改公式(&F)"));
  DelPopMenu = new TPopupMenu(this);
  DelPopMenu->SetName("DelPopMenu");
  DelPopMenu->SetAutoPopup(false);
  DelPopMenu->Items()->Add(DelLine = Item(this, "DelLine", "删除画线(&E)", -1));
  DelPopMenu->Items()->Add(A1 = Item(this, "A1", "全部删除(&A)"));
  DelPopMenu->Items()->Add(Item(this, "N34", "-"));
  DelPopMenu->Items()->Add(N35 = Item(this, "N35", "画线属性(&P)"));
}

// Detaches the handlers so that early size, paint and input events do not reach a chart without
// data. OnFirstShow attaches the chart's own afterwards.
void TTechForm::FormCreate(TObject *) {
  OnResize = nullptr;
  OnPaint = nullptr;
  OnKeyDown = nullptr;
  OnKeyUp = nullptr;
  OnMouseDown = nullptr;
  OnMouseMove = nullptr;
  OnMouseUp = nullptr;
}

void TTechForm::OnFirstShow() {
  TDrawView::OnFirstShow();
  OnResize = nullptr;  // the chart's own resize handler comes after the data
  OnPaint = [this](TObject *s) { TechFormPaint(s); };
  // Forces the pending paint now, so the window does not stay undrawn while FirstShow works.
  // TechFormPaint copes with this early call: without a back buffer bitmap it stops after the base
  // painting.
  if (HandleAllocated()) UpdateWindow(Handle());
  chart.FirstShow();
  OnResize = [this](TObject *s) { TechFormResize(s); };
  // Called directly because size changes before this point had no handler: this does the first
  // layout, creates the back buffer and draws the chart.
  TechFormResize(this);
  MsgPagePaint(this);
  // Keys and mouse are connected last, so input finds a chart that is already loaded and laid out.
  OnKeyDown = [this](TObject *s, WORD &key, TShiftState shift) { FormKeyDown(s, key, shift); };
  OnKeyUp = [this](TObject *s, WORD &key, TShiftState shift) { FormKeyUp(s, key, shift); };
  InstallMouseHandlers();
}

// The client area minus the quote panel, in client coordinates. With a client width of 1000 and a
// panel of 200, the area runs from 200 to 1000 when the panel is on the left, and from 0 to 800
// when it is on the right.
RECT TTechForm::ChartArea() {
  const bool panel = Panel1->Visible();
  const int panelWidth = panel ? Panel1->Width() : 0;
  const int left = panel && Panel1->Align() == alLeft ? panelWidth : 0;
  return RECT{left, 0, ClientWidth() + left - panelWidth, ClientHeight()};
}

void TTechForm::TechFormResize(TObject *Sender) {
  TDrawView::FormResize(Sender);
  if (DrawGrid1->Visible() && ViewCmdBox != nullptr && ViewCmdBox->m_hWnd != nullptr) {
    ShowWindow(ViewCmdBox->m_hWnd, SW_HIDE);
  }
  const int width = ClientWidth() - (Panel1->Visible() ? Panel1->Width() : 0);
  const RECT &r = chart.ChartRect;
  // If neither width nor height changed, layout and buffer are kept and only the drawing is
  // renewed. The bitmap test sends the very first call down the full path even if the sizes happen
  // to match.
  if (width == r.right - r.left && ClientHeight() == r.bottom - r.top && BackBuffer.bitmap != nullptr) {
    PaintChart();
    RefreshChart();
    return;
  }
  // The order is fixed: the layout works from ChartRect, the buffer and info box are fitted to the
  // result, and only then can the chart be painted.
  chart.ChartRect = ChartArea();
  chart.LayoutChart();
  FitBackBufferAndInfoBox();
  PaintChart();
  RefreshChart();
}

void TTechForm::FitBackBufferAndInfoBox() {
  // The memory DC is created once and kept across resizes; the destructor deletes it.
  if (BackBuffer.dc == nullptr) BackBuffer.dc = CreateCompatibleDC(nullptr);
  // The buffer is sized by the right and bottom edges, not by width and height, because chart
  // coordinates start at the client origin. With a left panel of 200 pixels those 200 columns are
  // part of the buffer too.
  ResizeBackBuffer(BackBuffer, BackBuffer.dc, chart.ChartRect.right, chart.ChartRect.bottom);
  // With the axis on the right, AxisWidth is the box width plus 1, so a box of 60 in a chart
  // ending at 1000 starts at 1000 - 61 + 1 = 940 and ends exactly at the edge. On the left it
  // starts one pixel in.
  const int left = (attributes.property & TTechChart::kValueAxisRight) != 0 ? chart.ChartRect.right - chart.AxisWidth + 1
                                                     : chart.ChartRect.left + 1;
  Panel2->SetBounds(left, chart.ChartRect.top + kChartTitleHeight + kPaneLegendHeight, Panel2->Width(),
                    Panel2->Height());
}

void TTechForm::TechFormPaint(TObject *Sender) {
  TDrawView::FormPaint(Sender);
  // While the bar table is shown it takes the chart's place, so nothing is composed over it.
  if (DrawGrid1->Visible() || BackBuffer.bitmap == nullptr || !HandleAllocated()) return;
  // A full repaint asked for (printing asks it in the printer's style, then for the
  // screen again) is done first.
  if ((PaintFlags & 2) != 0) {
    PaintFlags &= ~2u;
    PaintChart();
  }
  // The composition onto the window without the drawn lines' handles. No line is marked as
  // hovered any more: a later composition shows what this one shows until the pointer
  // moves onto a line again.
  DrawnLines.ClearHover();
  // GetDC covers the whole client area, so the composition is drawn completely and not just in the
  // invalidated part.
  HDC dc = GetDC(Handle());
  ComposeChart(dc, 0);
  ReleaseDC(Handle(), dc);
}

void TTechForm::ApplyColors() {
  // Comes first, so that the colours read below reflect the current settings.
  RereadChartColourSettings();
  TDrawView::ApplyColors();
  Panel2->SetColor(static_cast<TColor>(Scheme(1)));
  Panel2->Font()->SetColor(static_cast<TColor>(Scheme(31)));
  DrawGrid1->SetColor(static_cast<TColor>(Scheme(1)));
  for (int i = 0; i < 19; ++i) {
    if (Labels[i] == nullptr) continue;
    // The value labels take the inverse of the background colour so that they stay readable on it:
    // a black background, 0, gives 0xFFFFFF, white.
    Labels[i]->Font()->SetColor(static_cast<TColor>(i >= 9 ? Scheme(1) ^ 0xFFFFFF : Scheme(31)));
  }
  chart.RecolourFormulas();
  // OnResize is empty between FormCreate and the first show; a colour change then must not lay out
  // a chart that has no data yet.
  if (OnResize) TechFormResize(this);
  RefreshChart();
}

// Uses the frame of the view's page, or the global MFrame when there is no page. The message is
// queued and the call returns at once, so anything wParam or lParam points to must outlive this
// call.
void TTechForm::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr) PostMessage(frame->FrameWindow(), message, wParam, lParam);
}

// Unlike PostToFrame, this waits until the frame has handled the message, so pointers to the
// caller's local data stay valid throughout.
void TTechForm::SendToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr) SendMessage(frame->FrameWindow(), message, wParam, lParam);
}

void TTechForm::SetOrderContract(const STKPTR &stk) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr && frame->TradingPanel() != nullptr) frame->TradingPanel()->SetOrderContract(stk);
}

// A spread is drawn on a value scale: the chart's scale item and the main frame's follow.
void TTechForm::TickValueScale() {
  V1->SetChecked(true);
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr && frame->Menus() != nullptr) frame->Menus()->MarkValueAxis(0);
}

// ---------------------------------------------------------------------------------------

void TTechForm::Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) {
  switch (code) {
    case 0:
      TDrawView::Notify(code, stk, param, extra);
      return;
    case 1:
      // Leaving here keeps the current browse list and does not touch the one in extra, which
      // therefore still belongs to the caller.
      if (stk.SameAs(attributes.stk)) return;
      if (BrowseList != 0) ReleaseStkList(BrowseList);
      BrowseList = 0;
      if (extra != 0) {
        // Ownership of the list moves to this view. Clearing the caller's fields prevents the same
        // list from being released twice. When extra is 0 the view is left without a browse list.
        auto *given = reinterpret_cast<VIEW_ATTR_12 *>(extra);
        BrowseList = given->list;
        BrowsePos = given->listPos;
        given->list = 0;
        given->listPos = 0;
      }
      chart.ChangeInstrument(stk, param);
      return;
    case 8:
      if (param == 0 && HandleAllocated()) {
        // Paging is done by posting a Page Down press and release to the own window, so it takes
        // the same route as the real key. Case 15 does likewise with the arrow keys: 1 means up,
        // any other value down.
        PostMessage(Handle(), WM_KEYDOWN, VK_NEXT, 0);
        PostMessage(Handle(), WM_KEYUP, VK_NEXT, 0);
      } else if (param == 3) {
        chart.PeriodicRefresh();
      }
      return;
    case 15:
      if (HandleAllocated()) {
        const WPARAM key = param == 1 ? VK_UP : VK_DOWN;
        PostMessage(Handle(), WM_KEYDOWN, key, 0);
        PostMessage(Handle(), WM_KEYUP, key, 0);
      }
      return;
    case 17: {
      // The day snapshot arrived: the panel and the open/close column of the tick list
      // read the day record, so both are drawn again once it shows the snapshot.
      if (DayRecordSeen) return;
      const STKDAY *day = ViewChartData().DayRecord(attributes.stk);
      // The flag is set only when the record exists and is marked as received. Otherwise it stays
      // 0 and the next notification tries again; once set, later ones return early.
      DayRecordSeen = day != nullptr && day->received != 0 ? 1 : 0;
      if (DayRecordSeen && Panel1->Visible()) {
        PaintQuotePanel();
        StringGrid1->Invalidate();
        StringGrid1->Update();
      }
      return;
    }
    case 20:
      if (g_infoMineWindow != nullptr) g_infoMineWindow->ShowContract(2, -1, attributes.stk);
      return;
    default:
      chart.Notify(code, stk, param);
      return;
  }
}

void TTechForm::CollectSubscriptions(EArray<STKMS> *list) {
  if (list == nullptr) return;
  // At most 256 instruments in all, each once, and only of markets the user may see.
  auto add = [list](const STKPTR &stk) {
    if (stk.IsEmpty() || list->GetSize() >= kMaxSubscriptions) return;
    if (!ViewChartData().HasMarketRight(stk.market, stk.category)) return;
    const STKMS element{stk.market, stk.index};
    const STKMS *items = list->GetItems();
    for (int32_t i = list->GetSize() - 1; i >= 0; --i) {
      if (std::memcmp(&items[i], &element, sizeof element) == 0) return;
    }
    list->Add(element);
  };
  // The main instrument is offered before the overlays, so it wins when the list is nearly full:
  // with 255 entries already present it takes the last place and the overlays are dropped.
  add(attributes.stk);
  for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) add(o->stkptr);
}

void TTechForm::Reload() {
  // After a new name table the overlays take their instruments from their series again.
  chart.FollowOverlays();
  // The order matters: formulas are calculated from the loaded bars, and the painting and info box
  // show the results of both.
  chart.SubscribeSeries(1, true);
  chart.LoadBarSeries(true, true, 0);
  chart.RecalculateFormulas(nullptr, false);
  PaintChart();
  RefreshChart();
  MsgPagePaint(this);
  FillInfoBox();
}

void TTechForm::ReloadAll() {
  chart.SubscribeSeries(1, true);
  chart.LoadBarSeries(false, true, 2);
  chart.RecalculateFormulas(nullptr, false);
  PaintChart();
  RefreshChart();
  FillInfoBox();
}

CNrIndex *TTechForm::PaneFormula(int pane) {
  return pane >= 0 && pane < kMaxChartPanes ? chart.PaneFormulas[pane] : nullptr;
}

// n panes need n - 1 stored ratios: three panes give 2, a single pane gives 0. The clamp keeps
// PaneFraction within the first five entries.
int TTechForm::PaneFractionCount() {
  return std::clamp<int>(static_cast<int>(attributes.paneCount) - 1, 0, 5);
}

double TTechForm::PaneFraction(int index) {
  return index >= 0 && index < PaneFractionCount() ? chart.PaneRatios[index] : 0;
}

// Returns false past the end of the linked list and leaves out unchanged, so a caller can count up
// from 0 until it fails.
bool TTechForm::OverlayAt(int index, ChartOverlay *out) {
  COverlappedStock *o = chart.Overlays;
  for (int i = 0; o != nullptr && i < index; ++i) o = o->next;
  if (o == nullptr || out == nullptr) return false;
  out->stk = o->stkptr;
  out->hasFormula = o->formula != nullptr;
  out->display = o->mode;
  out->setting = static_cast<DWORD>(o->priceField);
  return true;
}

// ---------------------------------------------------------------------------------------
// Hover tips.

bool TTechForm::HoverRange(int x, uint32_t *from, uint32_t *to) const {
  if (chart.TimeAxisCount == 0) return false;
  const double step = ZoomBarStep(static_cast<int>(chart.ZoomLevel));
  const bool axisLeft = chart.ValueAxisLeft();
  const int edge = chart.ChartRect.left + (axisLeft ? chart.AxisWidth : 0);
  const int64_t n = x < edge ? 0 : static_cast<int64_t>((x - edge) / step);
  const int64_t c = chart.FirstVisibleBar() + n;
  const int64_t count = chart.TimeAxisCount;
  if (c >= count) return false;
  // Bars within about 3 pixels on either side are included, so narrow bars remain easy to hit. A
  // step of 1 pixel adds 3 bars each way, a step of 0.5 adds 6, and a step of 8 adds none.
  const int64_t m = static_cast<int64_t>(3 / step);
  const int64_t first = std::max<int64_t>(c - m, 0);
  const int64_t last = std::min<int64_t>(c + m, count - 1);
  // The span begins just after the previous bar, since a bar covers the time since the one before
  // it. For bars at 10:00 and 10:05, hovering the second gives 10:01 to 10:05. The very first bar
  // has no predecessor, so its own time is used.
  PACKTIME f = chart.TimeAxis[first > 0 ? first - 1 : 0];
  PACKTIME t = chart.TimeAxis[last];
  if (chart.DayOrLonger()) {
    f = PackTimeDate(f);
    if (first > 0) PackedDateNextDay(f);
    // Extends the end to 23:59 of the last bar's date; the minutes occupy the low 6 bits and the
    // hour the bits above. For weekly bars dated on Fridays, the span runs from the Saturday after
    // the previous bar to the end of this Friday.
    t = PackTimeDate(t) | (23u << 6) | 59u;
  } else if (first > 0 && IsValidPackTime(f)) {
    f = ChartNextMinute(f);
  }
  *from = f;
  *to = t;
  return true;
}

std::string TTechForm::HoverTipText(int x, int y) {
  uint32_t from = 0, to = 0;
  if (!HoverRange(x, &from, &to)) return {};
  const RECT &pane = chart.PaneRects[0];
  const int legendLine = pane.top + kPaneLegendHeight;
  char text[1024] = {};
  // Only two thin strips of the main pane have marker tips: one around the line below the legend,
  // and one near the bottom. With a pane bottom of 400 the second covers y 392 to 397. Elsewhere
  // the text is empty.
  if (y >= legendLine - 2 && y <= legendLine + 6) {
    if (chart.InfoMineTip(text, sizeof text, ChartDecimalDate(from), ChartDecimalDate(to))) return text;
  } else if (y > pane.bottom - 9 && y <= pane.bottom - 3) {
    if (chart.WeightTip(text, sizeof text, from, to)) return text;
  }
  return {};
}

void TTechForm::ShowTip(int x, int y, const std::string &text) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame == nullptr || !HandleAllocated()) return;
  const HWND owner = frame->FrameWindow();
  // Created by whichever chart first shows a tip, and then reused by the others until
  // DeleteChartToolTip.
  if (SharedToolTip == nullptr) SharedToolTip = new EToolTip(owner);
  const SIZE size = SharedToolTip->MeasureText(text.c_str());
  POINT p{x, y + 21};
  ::ClientToScreen(Handle(), &p);
  RECT frameRect{};
  GetClientRect(owner, &frameRect);
  POINT frameOrigin{0, 0};
  ::ClientToScreen(owner, &frameOrigin);
  POINT at{p.x - frameOrigin.x, p.y - frameOrigin.y};
  // A tip that would cross the frame's lower edge flips above the pointer. With the pointer at 700
  // the tip starts at 721; if it is 40 high and the frame ends at 750, it moves to 721 - 21 - 40 -
  // 22 = 638 and ends 22 pixels above the pointer. It is never placed above 0.
  if (at.y + size.cy > frameRect.bottom) at.y = std::max<LONG>(at.y - 21 - size.cy - 22, 0);
  if (at.x + size.cx > frameRect.right) at.x = std::max<LONG>(at.x - size.cx, 0);
  TipX = x;
  TipY = y;
  SharedToolTip->Show(at, text.c_str(), owner);
}

void TTechForm::HideTip() {
  // A TipX of -1 means this chart has no tip showing. Returning here keeps it from hiding a tip
  // that another chart has put into the shared window.
  if (TipX == -1) return;
  TipX = TipY = -1;
  if (SharedToolTip != nullptr) SharedToolTip->Hide();
}

// ---------------------------------------------------------------------------------------

void TTechForm::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_SETCURSOR:
      // WParam names the window under the pointer; messages about child controls fall through, so
      // those keep their own cursors.
      if (HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == Handle()) {
        ::SetCursor(Cursors[std::min<uint32_t>(chart.CursorIndex, 7)]);
        m.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      m.Result = ToggleCrossHairAt(m.LParam);
      return;
    case WM_MOUSEHOVER: {
      // Clearing the flag lets a hover be handled only once until it is armed again.
      if (HoverArmed) {
        HoverArmed = 0;
        // The coordinates are signed 16-bit values; without the cast a position left of or above
        // the client area would become a large positive number.
        const int x = static_cast<int16_t>(LOWORD(m.LParam)), y = static_cast<int16_t>(HIWORD(m.LParam));
        // The markers' tips always; a drawn object's only while no tool is being placed.
        std::string text = HoverTipText(x, y);
        if (text.empty() && !PlacingDrawingTool()) text = DrawnLineTipText(x, y);
        if (!text.empty()) {
          ShowTip(x, y, text);
        } else {
          HideTip();
        }
      }
      m.Result = 0;
      return;
    }
    case WM_MOUSELEAVE:
      if (MouseTracking) {
        chart.CursorIndex = 0;
        HideTip();
        // No object is under the pointer any more: their handles go with the tip.
        ClearLineHover();
        // Windows ends leave tracking once this message is delivered, so the flag must drop for
        // tracking to be requested again when the pointer returns.
        MouseTracking = 0;
        PointerX = PointerY = -1;
        // The cross-hair's lines and labels go; the cursor bar stays, so that the info box
        // and the legends keep the bar the keyboard or the pointer chose (a paint of the
        // chart keeps it too while the pointer is away).
        EraseCrossHairAndLabels();
      }
      TDrawView::WndProc(m);
      m.Result = 0;
      return;
    case WM_TECH_FORMULA_EDITED:
      // WParam is a pointer to text owned by the sender, who must keep it valid until this message
      // has been handled.
      chart.RecompileFormula(reinterpret_cast<const char *>(m.WParam));
      return;
    case WM_TECH_PERIOD_PARAMS:
      chart.OnPeriodParams(static_cast<LPARAM>(m.WParam), reinterpret_cast<LPARAM>(this), m.LParam);
      return;
    case WM_TECH_SERIES_DATA:
      chart.OnSeriesData(m.WParam, m.LParam);
      return;
    default:
      break;
  }
  TDrawView::WndProc(m);
}


