/*
 * Shows one instrument as a minute trend, a tick chart, a trade list or a price-volume
 * distribution. Subscribe attaches the data series, whose notices arrive in WndProc; Rebuild then
 * hands the data to the model of the current mode and either fills a list panel or draws into the
 * back buffer, which CopyChartToWindow puts on the window. The mode bits in attributes.options
 * choose the branch. The constructor builds the components first, but paint, resize and input
 * handlers come with OnFirstShow. The time of the last refresh is shared between the views, not
 * kept in each.
 */
#include "trendchart/TRendForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "elib/EUtil.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "pages/StkList.h"
#include "pages/TMultiViewMain.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartData.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/TrendPaint.h"

namespace {

// One flag for the trend views together: Notify reads it on an instrument change to hold back the
// resubscription post.
bool g_instrumentKeyHeld = false;

// The last refresh of any trend view: a second one of the same instrument within 2 s
// does nothing. The instrument starts as none that can exist.
struct LastRefresh {
  STKPTR stk;
  DWORD tick = 0;
  // Stays false until the first refresh, so the initial tick of 0 is not compared as a real time.
  bool set = false;
};
LastRefresh g_lastRefresh;

constexpr int32_t kModeBits = kTrendModeBits;
constexpr int kPanelCaptionHeight = 20;
// CollectSubscriptions adds nothing to a list that has reached this size.
constexpr int kMaxSubscriptions = 256;

TColor SchemeTColor(int n) { return static_cast<TColor>(SchemeColour(n)); }

// Owner and parent are separate on purpose: the view owns a list's caption strip too, while the
// strip's parent is the list panel.
TPanel *MakePanel(TComponent *owner, TWinControl *parent, const char *name, TAlign align) {
  auto *p = new TPanel(owner);
  p->SetName(name);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetAlign(align);
  p->SetCaption("");
  return p;
}

// Default drawing is off, so the cells' contents come from the OnDrawCell handler that
// BuildComponents attaches.
TDrawGrid *MakeGrid(TComponent *owner, TWinControl *parent, const char *name) {
  auto *g = new TDrawGrid(owner);
  g->SetName(name);
  g->SetParent(parent);
  g->SetAlign(alClient);
  g->SetFixedCols(0);
  g->SetDefaultRowHeight(20);
  g->SetOptions(goRowSelect | goThumbTracking);
  g->SetDefaultDrawing(false);
  g->SetScrollBars(ssVertical);
  return g;
}

}  // namespace

bool TrendInstrumentKeyHeld() { return g_instrumentKeyHeld; }
void SetTrendInstrumentKeyHeld(bool held) { g_instrumentKeyHeld = held; }
void ResetTrendRefreshForTests() { g_lastRefresh = LastRefresh{}; }

void RegisterTrendChartView() { RegisterViewClass<TRendForm>(VIEW_TREND); }

// ---------------------------------------------------------------------------------------
// Construction

TRendForm::TRendForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                     const VIEW_ATTR_12 *given)
    : TDrawView(page, node, history, data, given, VIEW_TREND) {
  SetName("RendForm");
  // 1. The components and the models; the three cursors; the read-out panel.
  BuildComponents();
  // Needs DrawGrid2, so BuildComponents must have run. The view owns this model and deletes it in
  // the destructor.
  Distribution = new CDistributePrice(DrawGrid2);
  // Cursors loaded with a null instance are shared system cursors, so the destructor does not
  // destroy them.
  Cursors[0] = LoadCursor(nullptr, IDC_ARROW);
  Cursors[1] = LoadCursor(nullptr, IDC_SIZENS);
  Cursors[2] = LoadCursor(nullptr, IDC_SIZEWE);
  WatchPage->Font()->SetColor(SchemeTColor(31));
  WatchPage->SetWidth(56);
  // 2. The pane combination.
  ApplyPaneCombination();
  // 3.
  LoadPercent = 100;
  ChartRect = RECT{0, 0, 0, 0};
  Spare = CrossHairOn = MouseTracked = 0;
  LastMouseX = LastMouseY = -1;
  // 4. Flagged categories have the minute trend only; a stored tick chart comes back at
  // the first show through the page.
  if (FlaggedCategory()) attributes.options &= ~kModeBits;
  if ((attributes.options & TREND_MODE_TICKS) != 0) {
    // A stored mode of 0x8 becomes 0x10 here. OnFirstShow clears that bit and posts the switch to
    // the page.
    attributes.options = (attributes.options & ~kModeBits) | TREND_MODE_TICKS_ASKED;
  }
  if ((attributes.options & TREND_MODE_DETAILS) != 0) {
    Panel2->SetVisible(true);
    if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
  }
  // 5.
  Tick.SetAverageOption((attributes.property & kTrendOptionNoTickAverage) == 0);
  // 6.
  ApplyColors();
  for (TDrawGrid *g : {DrawGrid1, DrawGrid2}) {
    g->SetColor(SchemeTColor(1));
    g->SetFixedColor(SchemeTColor(34));
  }
  UpdateHotKeyCaptions();
  OnCreate = [this](TObject *s) { FormCreate(s); };
  OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

TRendForm::~TRendForm() {
  // A view deleted without being closed lets its series go here.
  for (int32_t *agent : {&TickAgent, &NntAgent, &TradeAgent}) {
    // Uses the window recorded by Subscribe, so that no handle has to be asked for while the view
    // is being destroyed.
    if (*agent >= 0) ViewChartData().Detach(*agent, subscribedWindow_);
    *agent = -1;
  }
  // This body runs before the base class destructors, so the model goes before them, while the
  // grid it was built with is still there.
  delete Distribution;
  Distribution = nullptr;
  for (HBITMAP &b : AxisLabelBitmaps) {
    if (b != nullptr) DeleteObject(b);
    b = nullptr;
  }
}

void TRendForm::BuildComponents() {
  // A full-view list: a hidden panel with a caption strip over a grid.
  auto list = [this](const char *panelName, const char *captionName, const char *gridName, TPanel **panel,
                     TPanel **caption, TDrawGrid **grid, int columns) {
    *panel = MakePanel(this, this, panelName, alNone);
    (*panel)->SetVisible(false);
    *caption = MakePanel(this, *panel, captionName, alTop);
    (*caption)->SetHeight(kPanelCaptionHeight);
    (*caption)->SetAlignment(taLeftJustify);
    *grid = MakeGrid(this, *panel, gridName);
    (*grid)->SetColCount(columns);
  };
  list("Panel2", "Panel5", "DrawGrid1", &Panel2, &Panel5, &DrawGrid1, 4);
  // The row count is set before the fixed row, because a grid must have more rows than fixed rows.
  DrawGrid1->SetRowCount(2);
  DrawGrid1->SetFixedRows(1);
  DrawGrid1->OnDrawCell = [this](TObject *, int c, int r, const RECT &rect, TGridDrawState s) {
    DrawGrid1DrawCell(c, r, rect, s);
  };
  list("Panel3", "Panel4", "DrawGrid2", &Panel3, &Panel4, &DrawGrid2, 3);
  DrawGrid2->SetRowCount(1);
  DrawGrid2->OnDrawCell = [this](TObject *, int c, int r, const RECT &rect, TGridDrawState s) {
    DrawGrid2DrawCell(c, r, rect, s);
  };

  WatchPage = MakePanel(this, this, "WatchPage", alNone);
  WatchPage->SetVisible(false);
  // The top is 2 * 18 = 36 pixels, two title rows down. FormResize later moves the left edge to
  // one pixel inside the chart.
  WatchPage->SetBounds(1, 2 * kTrendTitleHeight, 56, 200);
  BuildReadOut();

  // The history recall submenu (its commands are in TrendKeys.cpp).
  TMenuItem *root = PopupMenu1->Items();
  H1 = MakeMenuItem(this, "H1", "历史回忆(&H)");
  root->Insert(2, H1);
  H1->Add(C1 = MakeMenuItem(this, "C1", "当日走势(&1)", 0));
  const char *names[9] = {"N21", "N31", "N41", "N51", "N61", "N71", "N81", "N91", "N101"};
  const char *captions[9] = {"最近2日(&2)", "最近3日(&3)", "最近4日(&4)", "最近5日(&5)", "最近6日(&6)",
                             "最近7日(&7)", "最近8日(&8)", "最近9日(&9)", "最近10日(&0)"};
  // The tag is i + 1, so N21 (i = 0) carries 1 and N101 (i = 8) carries 9. HistoryRecall gets
  // nothing but this tag, so a changed order of the items must keep it right.
  for (int i = 0; i < 9; ++i) H1->Add(HistoryItems[i] = MakeMenuItem(this, names[i], captions[i], i + 1));
  H1->Add(D1 = MakeMenuItem(this, "D1", "选择日期(&D)", 10));
  // The item pointer is captured by value, since the loop variable no longer exists when the click
  // comes.
  for (TMenuItem *item : {C1, D1}) item->OnClick = [this, item](TObject *) { HistoryRecall(static_cast<int>(item->Tag())); };
  for (TMenuItem *item : HistoryItems) item->OnClick = [this, item](TObject *) { HistoryRecall(static_cast<int>(item->Tag())); };
  for (TMenuItem *item : {N7, N8}) item->OnClick = [this](TObject *s) { N7Click(s); };
  // One or two panes: the three- and four-pane items only keep a stored combination's mark.
  N9->Visible = false;
  N10->Visible = false;
  if (NProperty != nullptr) NProperty->OnClick = [this](TObject *s) { NPropertyClick(s); };
  PopupMenu1->OnPopup = [this](TObject *s) { PopupMenu1Popup(s); };
  // The casts give the list a single element type; grids and panels mixed would not form one.
  for (TControl *part : {static_cast<TControl *>(DrawGrid1), static_cast<TControl *>(DrawGrid2),
                         static_cast<TControl *>(WatchPage), static_cast<TControl *>(Panel5)}) {
    part->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) { PartMouseDown(s, b, shift, x, y); };
  }
  // The two charts of the inherited menu switch through N16Click.
  for (const char *name : {"Tickfm", "Minfm"}) {
    // A name that is not found, or belongs to something other than a menu item, gives null here
    // and is skipped.
    if (auto *item = dynamic_cast<TMenuItem *>(FindComponent(name))) {
      item->OnClick = [this](TObject *s) { N16Click(s); };
    }
  }
}

// Turns the stored pane count into the price pane's share of the height and a menu mark. A count
// of 0, or no view data, is taken as 2; 1 gives the whole height (1.0), and 2 to 4 give 0.7. The
// resolved count is written back to the view data, and both models get the same ratio, so the
// split stays when the user changes between minute trend and tick chart.
void TRendForm::ApplyPaneCombination() {
  DWORD panes = viewData != nullptr ? viewData->trendPanes : 0;
  if (panes == 0) panes = 2;
  float ratio = 0.7f;
  TMenuItem *checked = N7;
  switch (panes) {
    case 1:
      ratio = 1.0f;
      break;
    case 2:
      checked = N8;
      break;
    case 3:
      checked = N9;
      break;
    case 4:
      checked = N10;
      break;
    default:
      panes = 1;  // the ratio stays 0.7 as it was
      break;
  }
  for (TMenuItem *item : {N7, N8, N9, N10}) item->Checked = item == checked;
  attributes.paneCount = panes;
  if (viewData != nullptr) viewData->trendPanes = panes;
  MultiTrend.SetPriceRatio(ratio);
  Tick.SetPriceRatio(ratio);
}

// Takes the event handlers off, so that no paint, resize or input event reaches the view's own
// code until OnFirstShow and InstallInputHandlers set them.
void TRendForm::FormCreate(TObject *) {
  OnPaint = nullptr;
  OnResize = nullptr;
  OnKeyDown = nullptr;
  OnKeyUp = nullptr;
  OnMouseDown = nullptr;
  OnMouseMove = nullptr;
  OnMouseUp = nullptr;
  OnDblClick = nullptr;
}

void TRendForm::OnFirstShow() {
  TDrawView::OnFirstShow();
  OnPaint = [this](TObject *s) { FormPaint(s); };
  // Comes before the first Rebuild, which reads the series through the agent numbers set here.
  Subscribe(0);
  OnResize = [this](TObject *s) { FormResize(s); };
  // Called directly to get ChartRect and the back buffer made; without a bitmap Rebuild returns
  // before it draws a chart.
  FormResize(this);
  Rebuild(true);
  PaintQuotePanel();
  InstallInputHandlers();
  if ((attributes.options & TREND_MODE_TICKS_ASKED) != 0) {
    attributes.options &= ~TREND_MODE_TICKS_ASKED;
    if (page != nullptr && page->HandleAllocated()) {
      // Posted, not sent, so the switch is handled after the first show has finished. The pointer
      // is cast to TMultiViewChild before it becomes an integer: with several base classes the
      // address of that base can differ from `this`, and the receiver has to turn it back into the
      // same type.
      PostMessage(page->Handle(), WM_PAGE_SETVIEWTYPE + 1, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
    }
  }
}

void TRendForm::InstallInputHandlers() {
  // With key preview the form gets the keys before the focused control, so the chart keys also
  // arrive while a grid has the focus.
  SetKeyPreview(true);
  OnKeyDown = [this](TObject *s, WORD &key, TShiftState shift) { FormKeyDown(s, key, shift); };
  OnKeyUp = [this](TObject *s, WORD &key, TShiftState shift) { FormKeyUp(s, key, shift); };
  OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) { FormMouseDown(s, b, shift, x, y); };
  OnMouseMove = [this](TObject *s, TShiftState shift, int x, int y) { TrendMouseMove(s, shift, x, y); };
  OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) { FormMouseUp(s, b, shift, x, y); };
  OnDblClick = [this](TObject *s) { FormDblClick(s); };
}

// Uses WatchPage without a check, so the components must exist before this runs.
void TRendForm::ApplyColors() {
  TDrawView::ApplyColors();
  WatchPage->SetColor(SchemeTColor(1));
  WatchPage->Font()->SetColor(SchemeTColor(31));
  for (TDrawGrid *g : {DrawGrid1, DrawGrid2}) {
    if (g == nullptr) continue;
    g->SetColor(SchemeTColor(1));
    g->SetFixedColor(SchemeTColor(34));
    g->Invalidate();
  }
  // Lays out and draws the chart again in the new colours, but only while a resize handler is
  // installed.
  if (OnResize) FormResize(this);
}

// ---------------------------------------------------------------------------------------
// Frame

IMainFrame *TRendForm::FrameOf() { return page != nullptr ? &page->Frame() : MFrame; }

void TRendForm::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  IMainFrame *frame = FrameOf();
  if (frame != nullptr) PostMessage(frame->FrameWindow(), message, wParam, lParam);
}

// Returns after the frame has handled the message, while PostToFrame only queues it. Without a
// frame both do nothing.
void TRendForm::SendToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  IMainFrame *frame = FrameOf();
  if (frame != nullptr) SendMessage(frame->FrameWindow(), message, wParam, lParam);
}

bool TRendForm::FlaggedCategory() const { return TrendInstrument::Of(attributes.stk).categoryFlag != 0; }

// ---------------------------------------------------------------------------------------
// Series

void TRendForm::Subscribe(int how) {
  IChartData &data = ViewChartData();
  const HWND window = HandleAllocated() ? Handle() : nullptr;
  // Kept for the destructor, which detaches the series with this window.
  subscribedWindow_ = window;
  if (how == 0) {
    // The old series are let go before new ones are attached, or a changed instrument would go on
    // getting notices for the previous one. -1 stands for no series.
    for (int32_t *agent : {&TickAgent, &NntAgent, &TradeAgent}) {
      if (*agent >= 0) data.Detach(*agent, window);
      *agent = -1;
    }
    const STKPTR stk = attributes.stk;
    TradeAgent = data.Attach(stk, AGENT_MINUTES, 0, window);
    NntAgent = data.Attach(stk, AGENT_DEALS, 0, window);
    // The tick series is attached only for the modes that show trades. In the minute trend
    // TickAgent stays -1, the tick list follows the deals series instead (see WndProc), and
    // AttachTicks adds the series when a mode needs it.
    if ((attributes.options & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION | TREND_MODE_TICKS)) != 0) {
      TickAgent = data.Attach(stk, AGENT_TICKS, 0, window);
    }
    FillTickList(true);
    StringGrid1->Invalidate();
    DrawGrid1->SetColCount(TrendInstrument::Of(stk).IsFutures() ? 7 : 4);
    // Back to the header and one row. Rebuild only raises the row count, so a longer list of the
    // previous instrument would otherwise keep its empty rows.
    DrawGrid1->SetRowCount(2);
    DrawGrid1->SetRow(1);
  } else {
    // A reload keeps the agent numbers, so later notices still match them in WndProc.
    for (int32_t agent : {TickAgent, NntAgent, TradeAgent}) {
      if (agent >= 0) data.Reload(agent);
    }
  }
  RequestBrokerQueue();
}

// Adds the tick series to a view subscribed without it. When it is already attached nothing
// changes and the result is false, so mode switches can call this without asking first.
bool TRendForm::AttachTicks() {
  if (TickAgent >= 0) return false;
  TickAgent = ViewChartData().Attach(attributes.stk, AGENT_TICKS, 0, HandleAllocated() ? Handle() : nullptr);
  FillTickList(true);
  StringGrid1->Invalidate();
  return true;
}

void TRendForm::SetProgress(unsigned percent) {
  // A repeated percent ends here: of the reports 40, 40, 100 only the first and the last touch the
  // bar or the captions.
  if (percent == LoadPercent) return;
  LoadPercent = percent;
  if (percent < 100) PaintProgress(nullptr);
  char text[96];
  if (Panel2->Visible()) {
    if (percent < 100) {
      std::snprintf(text, sizeof text, " 正在读取数据: %u%%", percent);
    } else {
      PanelCaption(" 成交明细－%s(%s)", text, sizeof text);
    }
    Panel5->SetCaption(text);
  }
  if (Panel3->Visible()) {
    if (percent < 100) {
      std::snprintf(text, sizeof text, " 正在读取数据: %u%%", percent);
    } else {
      PanelCaption(" 价量分布－%s(%s)", text, sizeof text);
    }
    Panel4->SetCaption(text);
  }
}

// The format must take exactly two strings, the name and then the code. A result longer than
// `size` is cut.
void TRendForm::PanelCaption(const char *format, char *out, size_t size) const {
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  char name[10] = {}, code[8] = {};
  trendpaint::InstrumentNameAndCode(inst, name, code);
  std::snprintf(out, size, format, name, code);
}

int TRendForm::LoadHistoryDay(_TickData *day, bool request) {
  // The leading :: reaches the free function, which the method of the same name would otherwise
  // hide.
  return ::LoadHistoryDay(day, attributes.stk, request, requestId);
}

void TRendForm::ReadHistoryAgain() { MultiTrend.ReadHistoryAgain(attributes.stk, requestId); }

// ---------------------------------------------------------------------------------------
// Rebuild

RECT TRendForm::ComputeChartRect() {
  const bool panel = Panel1->Visible();
  const int panelWidth = panel ? Panel1->Width() : 0;
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  // With a client width of 1000 and a panel of 200, a left-aligned panel gives a chart from 200 to
  // 1000, any other alignment one from 0 to 800.
  if (panel && Panel1->Align() == alLeft) {
    r.left = panelWidth;
  } else {
    r.right -= panelWidth;
  }
  return r;
}

// Tests the modes in a fixed order: details, distribution, tick chart, minute trend. The two lists
// return early, as they live in panels of their own and need neither the back buffer nor the
// pointer step at the end.
void TRendForm::Rebuild(bool reload) {
  const STKPTR stk = attributes.stk;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const int32_t mode = attributes.options & kModeBits;
  const bool flagged = inst.categoryFlag != 0;
  int tickCount = 0;
  const auto *ticks = TickAgent >= 0 ? static_cast<const TickRecord *>(CDataAgent::GetData(TickAgent, &tickCount)) : nullptr;
  // No data counts as zero trades, whatever the call left in the counter.
  if (ticks == nullptr) tickCount = 0;
  char caption[96];

  // 1. The trade details.
  if ((mode & TREND_MODE_DETAILS) != 0 && !flagged) {
    Panel3->SetVisible(false);
    Panel2->SetBounds(ChartRect.left, ChartRect.top, ChartRect.right - ChartRect.left, ChartRect.bottom - ChartRect.top);
    Panel2->SetVisible(true);
    const int rows = tickCount + 1;
    if (DrawGrid1->RowCount() < rows) {
      // Read before the row count changes. A selection on the last row moves along with new
      // trades, any other stays: with 11 rows and row 10 selected, 15 trades make 16 rows and
      // select row 15.
      const bool atLast = DrawGrid1->Row() == DrawGrid1->RowCount() - 1;
      DrawGrid1->SetRowCount(rows);
      if (atLast) DrawGrid1->SetRow(rows - 1);
    }
    Panel5->SetColor(SchemeTColor(34));
    Panel5->Font()->SetColor(SchemeTColor(22));
    PanelCaption(" 成交明细－%s(%s)", caption, sizeof caption);
    Panel5->SetCaption(caption);
    DrawGrid1->Invalidate();
    return;
  }
  // 2. The distribution.
  if ((mode & TREND_MODE_DISTRIBUTION) != 0 && !flagged) {
    Panel2->SetVisible(false);
    const int width = ChartRect.right - ChartRect.left;
    Panel3->SetBounds(ChartRect.left, ChartRect.top, width, ChartRect.bottom - ChartRect.top);
    Panel3->SetVisible(true);
    Panel4->SetVisible(true);
    Panel4->SetColor(SchemeTColor(34));
    Panel4->Font()->SetColor(SchemeTColor(22));
    PanelCaption(" 价量分布－%s(%s)", caption, sizeof caption);
    Panel4->SetCaption(caption);
    DrawGrid2->SetColor(SchemeTColor(1));
    DrawGrid2->SetFixedColor(SchemeTColor(34));
    // For market kind 4 the model gets no trades, so Build has only the instrument to work from.
    if (inst.marketKind == 4) {
      Distribution->SetTicks(nullptr, 0, stk);
    } else {
      Distribution->SetTicks(ticks, tickCount, stk);
    }
    Distribution->Build(stk);
    DrawGrid2->SetColCount(3);
    // A width of 300 gives columns of 50, 180 and 50 with 20 pixels to spare. A width of 200 first
    // gives a middle of 80, which is still narrow, and so ends as 20, 140 and 20.
    int side = 50;
    int middle = width - 2 * side - 20;
    // A narrow bar column takes 30 pixels from each side column.
    if (middle <= 80) {
      side -= 30;
      middle += 60;
    }
    DrawGrid2->SetWidth(width);
    DrawGrid2->SetColWidths(0, side);
    // Under 60 pixels of total width the middle comes out negative even after the widening, so it
    // is held at 0.
    DrawGrid2->SetColWidths(1, std::max(middle, 0));
    DrawGrid2->SetColWidths(2, side);
    const int rows = Distribution->LevelCount() + (inst.IsFutures() ? 10 : 1);
    DrawGrid2->SetRowCount(rows);
    // Without price levels a non-futures list has one row only, which cannot be a fixed one.
    DrawGrid2->SetFixedRows(rows > 1 ? 1 : 0);
    if (inst.IsFutures()) DrawGrid2->SetRow(rows - 1);
    DrawGrid2->Invalidate();
    return;
  }
  // From here on the charts draw into the back buffer; before it is made there is nothing to draw
  // into.
  if (BackBuffer.bitmap == nullptr) return;
  if (mode != 0) {
    // 3. The tick chart.
    if (flagged || Tick.IsDividerDrag()) return;
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
    int left = 0, right = 0, timeWidth = 0;
    // The order matters: the measured axis widths go into SetLayout, Layout works from that, and
    // DrawTickChart draws the result.
    MeasureAxes(&left, &right, &timeWidth);
    // A resize passes reload as false and lays out the trades already loaded. The minute branch
    // below hands over its series either way.
    if (reload) Tick.Load(TickAgent, stk);
    Tick.SetLayout(ChartRect, left, right, kTrendTitleHeight, kTrendBottomAxis);
    Tick.Layout(stk);
    DrawTickChart();
  } else {
    // 4. The minute trend.
    if (MultiTrend.IsDragging()) return;
    int count = 0;
    const auto *series = TradeAgent >= 0 ? static_cast<const MinuteRecord *>(CDataAgent::GetData(TradeAgent, &count)) : nullptr;
    if (series == nullptr) count = 0;
    MultiTrend.LoadToday(series, count, count, stk);
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
    LayoutMinuteChart();
    DrawMinuteChart();
  }
  // 5.
  CopyChartToWindow();
  // The read-out for the pointer where it is now, only while it is over this view (not
  // over a window in front of it).
  POINT screen{0, 0};
  GetCursorPos(&screen);
  const HWND under = HandleAllocated() ? WindowFromPoint(screen) : nullptr;
  // The handler can still be empty, since the first show installs it after its first Rebuild.
  if (OnMouseMove && under != nullptr && (under == Handle() || IsChild(Handle(), under))) {
    POINT p = screen;
    ::ScreenToClient(Handle(), &p);
    if (p.x >= ChartRect.left && p.x < ChartRect.right && p.y >= ChartRect.top && p.y < ChartRect.bottom) {
      OnMouseMove(this, 0, p.x, p.y);
    }
  }
}

void TRendForm::CopyChartToWindow() {
  if (BackBuffer.bitmap == nullptr || BackBuffer.dc == nullptr || !HandleAllocated()) return;
  // A visible list panel takes the place of the chart, so there is nothing to copy.
  if (Panel2->Visible() || Panel3->Visible()) return;
  HDC dc = GetDC(Handle());
  // Source and target offsets are equal because the back buffer uses window coordinates:
  // FormResize makes it as wide as the chart's right edge, not as the chart itself.
  BitBlt(dc, ChartRect.left, ChartRect.top, ChartRect.right - ChartRect.left, ChartRect.bottom - ChartRect.top,
         BackBuffer.dc, ChartRect.left, ChartRect.top, SRCCOPY);
  // After the copy, which would otherwise cover the labels.
  ShowAxisLabels(dc);
  ReleaseDC(Handle(), dc);
}

// ---------------------------------------------------------------------------------------
// Messages

void TRendForm::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_SETCURSOR:
      // The message names the window under the pointer. For a child control it goes on to the base
      // class; for the view itself the result 1 ends the handling, and the clamp keeps the index
      // within the three cursors.
      if (HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == Handle()) {
        ::SetCursor(Cursors[std::clamp(CursorIndex, 0, 2)]);
        m.Result = 1;
        return;
      }
      break;
    case WM_MOUSELEAVE:
      // Windows cancels leave tracking when it sends this message, so the flag must not stay set.
      MouseTracked = 0;
      // The cross-hair with its read-out, or the axis labels alone, go with the pointer.
      if (CrossHairOn) {
        EraseTrendCrossHair();
      } else {
        EraseAxisLabels();
      }
      break;
    case WM_DATAAGENT_NOTIFY: {
      const int agent = static_cast<int>(m.LParam);
      m.Result = 0;
      // A notice still queued from a series detached since then matches no current agent and is
      // dropped. The test for negative numbers is needed because an unattached agent is -1 and
      // would match a notice of -1.
      if (agent < 0 || (agent != TickAgent && agent != NntAgent && agent != TradeAgent)) return;
      // Any value other than the two notice codes is a loading percent.
      if (m.WParam != kAgentNotifyLive && m.WParam != kAgentNotifyReloaded) {
        SetProgress(static_cast<unsigned>(m.WParam));
        return;
      }
      SetProgress(100);
      // The tick list follows the tick series when there is one, else the deals series.
      if (agent == TickAgent || (TickAgent < 0 && agent == NntAgent)) {
        FillTickList(m.WParam == kAgentNotifyReloaded);
        StringGrid1->Invalidate();
      }
      // A reloaded series, whichever it is, puts the tick chart back on the newest trade.
      if (m.WParam == kAgentNotifyReloaded) Tick.Follow();
      Rebuild(true);
      if (agent == TradeAgent && Panel1->Visible()) PaintQuotePanel();
      return;
    }
    default:
      break;
  }
  TDrawView::WndProc(m);
}

// ---------------------------------------------------------------------------------------
// Notices

void TRendForm::Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) {
  switch (code) {
    case kNotifyQuote:
      if (stk.SameAs(attributes.stk)) TDrawView::Notify(code, stk, param, extra);
      return;
    case kNotifyLinked: {
      // A notice for the instrument already shown ends here, so a linked change that comes back
      // does not start the reload and the message to the frame again.
      if (stk.SameAs(attributes.stk)) return;
      // The browsing list: kept when the change came from stepping through it, else let
      // go; a list the notice brings is taken.
      if (!FromBrowseList && BrowseList != 0) {
        ReleaseStkList(BrowseList);
        BrowseList = 0;
      }
      // The mark holds for one instrument change only; the next one drops the list unless it is
      // set again.
      FromBrowseList = 0;
      if (extra != 0) {
        auto *given = reinterpret_cast<VIEW_ATTR_12 *>(extra);
        if (given->list != 0) {
          if (BrowseList != 0) ReleaseStkList(BrowseList);
          // The view takes the list over and releases it later. The sender's fields are cleared
          // below so that the list does not have two holders.
          BrowseList = given->list;
          BrowsePos = given->listPos;
          given->list = 0;
          given->listPos = 0;
        }
      }
      // Set before everything that follows, because Subscribe, ReadHistoryAgain and Rebuild take
      // the instrument from the attributes.
      attributes.stk = stk;
      attributes.blockNo = param;
      // Lets the next snapshot with a day record through once for the new instrument.
      DayRecordSeen = 0;
      if (FlaggedCategory()) attributes.options &= ~kModeBits;
      if (isActiveView) {
        IMainFrame *frame = FrameOf();
        if (frame != nullptr && frame->TradingPanel() != nullptr) frame->TradingPanel()->SetOrderContract(stk);
      }
      Subscribe(0);
      ReadHistoryAgain();
      Tick.Follow();
      Rebuild(true);
      ResetTickList();
      PaintQuotePanel();
      SendToFrame(WM_FRAME_LINKVIEWS, 0, FrameViewParam());
      if (!TrendInstrumentKeyHeld()) PostToFrame(WM_FRAME_RESUBSCRIBE, 0, 0);
      return;
    }
    case kNotifyTimer:
      if (param == kTimerNextPage && HandleAllocated()) {
        // A whole key press is played, down and up, so that Page Down does not go on counting as
        // held.
        PostMessage(Handle(), WM_KEYDOWN, VK_NEXT, 0);
        PostMessage(Handle(), WM_KEYUP, VK_NEXT, 0);
      }
      return;
    case kNotifyZoom:
      // A step of -1 arrives in the unsigned parameter as 0xFFFFFFFF, hence the cast. Values other
      // than 1 and -1 are ignored.
      if ((param == 1 || param == static_cast<DWORD>(-1)) && HandleAllocated()) {
        PostMessage(Handle(), WM_KEYDOWN, param == 1 ? VK_UP : VK_DOWN, 0);
      }
      return;
    case kNotifySnapshot: {
      if (!stk.SameAs(attributes.stk) || DayRecordSeen) return;
      const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
      if (inst.day == nullptr || inst.day->received != 1) return;
      // Set only once the day record has been received, so earlier snapshots without it do not use
      // up the single pass.
      DayRecordSeen = 1;
      if (Panel1->Visible()) PaintQuotePanel();
      if ((attributes.options & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0) Rebuild(true);
      return;
    }
    case kNotifyTrendDay:
      if (!stk.SameAs(attributes.stk)) return;
      MultiTrend.HistoryArrived(attributes.stk, static_cast<PACKTIME>(param), requestId);
      Rebuild(true);
      return;
    default:
      return;
  }
}

void TRendForm::RefreshData() {
  const DWORD now = GetTickCount();
  const STKPTR stk = attributes.stk;
  // The stamp is compared with the instrument as well, so refreshing a different one is not held
  // back.
  if (g_lastRefresh.set && g_lastRefresh.stk.SameAs(stk) && !TickTimedOut(g_lastRefresh.tick, now, 2000)) return;
  // Stamped before the connection test, so an attempt made without a connection also starts the 2
  // s wait.
  g_lastRefresh.set = true;
  g_lastRefresh.stk = stk;
  g_lastRefresh.tick = now;
  IChartData &data = ViewChartData();
  // Without a connection the cached files are kept, as their data could not be fetched again.
  if (!data.InfoClientConnected()) return;
  // The paths come from the market store's builder, which takes plain names only.
  for (MarketFile file : {MarketFile::Ticks, MarketFile::Trend, MarketFile::Trd, MarketFile::Nnt}) {
    char path[600];
    // The files go before Subscribe(1), so that the reload does not start with the old ones in
    // place.
    if (data.CacheFilePath(stk, file, path, sizeof path)) DeleteFile(path);
  }
  Tick.Follow();
  Subscribe(1);
  ReadHistoryAgain();
  Rebuild(true);
}

// Commands 28 and 29 both open the trade list, 30 and 31 the distribution. Other commands, and
// instruments of a flagged category, change nothing.
void TRendForm::ViewCommand(int command) {
  const bool details = command == 28 || command == 29;
  const bool distribution = command == 30 || command == 31;
  if ((!details && !distribution) || FlaggedCategory()) return;
  AttachTicks();
  if (details) {
    // Only the other list's bit is cleared. From the tick chart 0x8 becomes 0xA, and Rebuild shows
    // the list because it tests the list bits first.
    attributes.options = (attributes.options | TREND_MODE_DETAILS) & ~TREND_MODE_DISTRIBUTION;
    Panel3->SetVisible(false);
  } else {
    attributes.options = (attributes.options | TREND_MODE_DISTRIBUTION) & ~TREND_MODE_DETAILS;
    Panel2->SetVisible(false);
  }
  WatchPage->SetVisible(false);
  EraseTrendCrossHair();
  Rebuild(true);
  // The focus comes after Rebuild, which makes the panel visible; a grid in a hidden panel cannot
  // take it.
  TDrawGrid *grid = details ? DrawGrid1 : DrawGrid2;
  if (grid->CanFocus()) grid->SetFocus();
}

void TRendForm::Reload() {
  Tick.Follow();
  Subscribe(1);
  MultiTrend.KeepNewest();
  // The newest day stops being a recalled one before today's minutes are loaded below.
  if (_TickData *day = MultiTrend.Newest()) day->SetHistory(false);
  int count = 0;
  const auto *series = TradeAgent >= 0 ? static_cast<const MinuteRecord *>(CDataAgent::GetData(TradeAgent, &count)) : nullptr;
  // Rebuild loads the minutes only in the minute trend, so they are loaded here for the other
  // modes as well.
  MultiTrend.LoadToday(series, series != nullptr ? count : 0, series != nullptr ? count : 0, attributes.stk);
  Rebuild(true);
  PaintQuotePanel();
}

void TRendForm::N16Click(TObject *sender) {
  if (FlaggedCategory()) return;
  MultiTrend.KeepNewest();
  const auto *item = dynamic_cast<TMenuItem *>(sender);
  // A menu item decides by its tag: non-zero means the minute trend, zero the tick chart. With a
  // null sender, as from ToggleTickMode, the view goes to the chart it is not showing.
  const bool toMinutes = item != nullptr ? item->Tag() != 0 : TickMode();
  if (toMinutes) {
    attributes.options &= ~kModeBits;
    if (_TickData *day = MultiTrend.Newest()) day->SetHistory(false);
  } else {
    AttachTicks();
    // All mode bits are cleared first, so an open trade list or distribution gives way to the
    // chart.
    attributes.options = (attributes.options & ~kModeBits) | TREND_MODE_TICKS;
    Tick.Follow();
  }
  EraseTrendCrossHair();
  Rebuild(true);
}

void TRendForm::CollectSubscriptions(EArray<STKMS> *list) {
  if (list == nullptr || list->GetSize() >= kMaxSubscriptions) return;
  const STKPTR stk = attributes.stk;
  if (stk.IsEmpty()) return;
  IMainFrame *frame = FrameOf();
  if (frame == nullptr || !frame->HasMarketRight(stk.market, TrendInstrument::Of(stk).category)) return;
  // Two views of one instrument add a single entry between them.
  for (int i = 0; i < list->GetSize(); ++i) {
    const STKMS &s = list->GetItems()[i];
    if (s.market == stk.market && s.index == stk.index) return;
  }
  list->Add(STKMS{stk.market, stk.index});
}

// ---------------------------------------------------------------------------------------
// Window

void TRendForm::FormResize(TObject *sender) {
  TDrawView::FormResize(sender);
  const RECT r = ComputeChartRect();
  // The back buffer is made again only when the rectangle changed or no bitmap exists. Showing or
  // hiding the info panel also changes the rectangle, with the window size unchanged.
  if (r.left != ChartRect.left || r.right != ChartRect.right || r.top != ChartRect.top ||
      r.bottom != ChartRect.bottom || BackBuffer.bitmap == nullptr) {
    ChartRect = r;
    if (BackBuffer.dc == nullptr) BackBuffer.dc = CreateCompatibleDC(nullptr);
    // Each side is at least 1, since the client area can shrink to nothing and a bitmap cannot
    // have a zero size.
    ResizeBackBuffer(BackBuffer, BackBuffer.dc, std::max<int>(r.right, 1), std::max<int>(r.bottom, 1));
    WatchPage->SetLeft(ChartRect.left + 1);
  }
  // A tick chart whose window reached the newest trade at the last layout keeps it in view
  // at the new width.
  if (TickMode() && Tick.FollowFlag() != 0) Tick.Follow();
  Rebuild(false);
}

// Puts the finished picture from the back buffer on the window after the base has painted; the
// chart itself is not drawn anew.
void TRendForm::FormPaint(TObject *sender) {
  TDrawView::FormPaint(sender);
  CopyChartToWindow();
}

void TRendForm::FormClose(TObject *sender, TCloseAction &action) {
  TDrawView::FormClose(sender, action);
  // The page deletes the view after closing it; the form does not free itself.
  ReleaseBackBuffer(BackBuffer);
  // The nulls left behind keep the destructor, which runs the same loop, from deleting these
  // bitmaps a second time.
  for (HBITMAP &b : AxisLabelBitmaps) {
    if (b != nullptr) DeleteObject(b);
    b = nullptr;
  }
}
