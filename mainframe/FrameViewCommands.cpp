// The commands of the tool bar and of the "图表", "分析" and "新闻" menus that act on the
// page's active view: back, zoom, the chart buttons and items, the chart's own functions,
// notes lists, the formula manager and the drawing tools.
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "formula/CNrIndexManager.h"
#include "formulaui/IndicatorMenu.h"
#include "formulaui/TIndexManagerDlg.h"
#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameToolButton.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TMFrame.h"
#include "pages/StkList.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kDeleteAllLinesTool = 19;
constexpr int kSpiralCalendarTool = 28;
constexpr int kLineToolBoxWidth = 83;
constexpr int kLineToolBoxRightGap = 204;
constexpr int kLineToolBoxTop = 52;

int TagOf(TObject *sender) {
  auto *c = dynamic_cast<TComponent *>(sender);
  return c ? static_cast<int>(c->Tag()) : 0;
}

}  // namespace

IView *TFrameMenus::ActiveView() {
  IPageHost *page = frame_.PageHost();
  return page ? page->ActiveView() : nullptr;
}

int TFrameMenus::ActiveKind() {
  IView *view = ActiveView();
  return view ? view->Kind() : -1;
}

void TFrameMenus::RunOnTechChart(ViewMenuCommand command, int arg) {
  IView *view = ActiveView();
  if (!view || view->Kind() != VIEW_TECH) return;
  if (IViewCommands *c = CommandsOf(view)) c->RunMenuCommand(command, arg);
}

ITechChartView *TFrameMenus::ActiveTechChart() {
  IView *view = ActiveView();
  return view ? view->AsTechChart() : nullptr;
}

void TFrameMenus::ChartMenu(int id) {
  if (ITechChartView *chart = ActiveTechChart()) chart->ChartMenuCommand(id);
}

// ---- Tool bar ----

void TFrameMenus::BuildToolButtons() {
  if (!frame_.ToolBar1) return;
  struct ButtonDef {
    const char *name;
    const char *caption;  // also the hint, which the hot-key captions may complete
    void (TFrameMenus::*handler)(TObject *);
    int tag;
  };
  static const ButtonDef kButtons[] = {
      {"ToolButton1", "后退", &TFrameMenus::ToolButton1Click, 0},
      {"ToolButton4", "起始页", &TFrameMenus::ToolButton4Click, 0},
      {"ToolButton2", "走势图", &TFrameMenus::ToolButton2Click, 0},
      {"ToolButton3", "K线图", &TFrameMenus::ToolButton3Click, 0},
      {"ToolButton6", "放大", &TFrameMenus::ToolButton6Click, 0},
      {"ToolButton7", "缩小", &TFrameMenus::ToolButton7Click, 0},
      {"ToolButton5", "新闻", &TFrameMenus::ToolButton5Click, 0},
      {"ToolButton14", "背景资料", &TFrameMenus::ToolButton14Click, 0},
      {"ToolButton9", "数据刷新", &TFrameMenus::ToolButton9Click, 0},
      {"ToolButton22", "信息窗口", &TFrameMenus::ToolButton22Click, 0},
      {"ToolButton15", "显示风格", &TFrameMenus::ToolButton15Click, 0},
      {"ToolButton19", "预警设置", &TFrameMenus::L1Click, 0},
      {"ToolButton18", "在线技术支持", &TFrameMenus::N64Click, 0},
      // The chart periods (Tag = period code), shown while a technical chart is active.
      {"CycleButton8", "日线", &TFrameMenus::CycleClick, 8},
      {"CycleButton9", "周线", &TFrameMenus::CycleClick, 9},
      {"CycleButton10", "月线", &TFrameMenus::CycleClick, 10},
      {"CycleButton11", "季线", &TFrameMenus::CycleClick, 11},
      {"CycleButton12", "任意天", &TFrameMenus::CycleClick, 12},
      {"CycleButton1", "1分钟", &TFrameMenus::CycleClick, 1},
      {"CycleButton2", "3分钟", &TFrameMenus::CycleClick, 2},
      {"CycleButton4", "5分钟", &TFrameMenus::CycleClick, 4},
      {"CycleButton5", "15分钟", &TFrameMenus::CycleClick, 5},
      {"CycleButton6", "30分钟", &TFrameMenus::CycleClick, 6},
      {"CycleButton7", "60分钟", &TFrameMenus::CycleClick, 7},
      {"CycleButton13", "120分钟", &TFrameMenus::CycleClick, 13},
      {"CycleButton14", "240分钟", &TFrameMenus::CycleClick, 14},
      {"CycleButton3", "任意分钟", &TFrameMenus::CycleClick, 3},
      // Hidden (their commands are in the menus and the hot keys).
      {"ToolButton8", "全屏", &TFrameMenus::MenuItem95Click, 0},
      {"ToolButton11", "帮助", &TFrameMenus::N47Click, 0},
      {"ToolButton13", "连接", nullptr, 0},
  };
  static const char *const kHidden[] = {"ToolButton8", "ToolButton11", "ToolButton13"};
  toolButtons_.clear();
  for (TControl *own : {static_cast<TControl *>(frame_.ToolButton17), static_cast<TControl *>(frame_.ToolButton21),
                        static_cast<TControl *>(frame_.ToolButton23), static_cast<TControl *>(frame_.LineBtn)}) {
    if (own) toolButtons_.push_back(own);
  }
  for (const ButtonDef &d : kButtons) {
    auto *b = new TFrameToolButton(&frame_, frame_);
    b->SetParent(frame_.ToolBar1);
    b->SetName(d.name);
    b->SetCaption(d.caption);
    b->SetHint(d.caption);
    b->SetFlat(true);
    b->SetTag(d.tag);
    // Each as wide as its caption.
    b->SetBounds(0, 1, static_cast<int>(std::strlen(d.caption)) * 6 + 12, 24);
    if (d.handler) b->OnClick = Method(this, d.handler);
    if (d.tag) {
      // One period pressed at a time: the active chart's (MarkPeriod).
      b->SetGroupIndex(2);
      b->SetAllowAllUp(true);
      periodButtons_.push_back(b);
    }
    toolButtons_.push_back(b);
  }
  for (const char *name : kHidden) {
    if (auto *b = dynamic_cast<TSpeedButton *>(frame_.FindComponent(name))) b->SetVisible(false);
  }
  // 全屏 is down while full-screen display is on; 连接 is the frame's connect command.
  fullScreenButton_ = dynamic_cast<TSpeedButton *>(frame_.FindComponent("ToolButton8"));
  if (fullScreenButton_) {
    fullScreenButton_->SetGroupIndex(59);
    fullScreenButton_->SetAllowAllUp(true);
  }
  if (auto *connect = dynamic_cast<TSpeedButton *>(frame_.FindComponent("ToolButton13")))
    connect->OnClick = Method(&frame_, &TMFrame::C1Click);
  if (frame_.LineBtn) {
    // A check button: down while the drawing-tool box is wanted.
    frame_.LineBtn->SetGroupIndex(69);
    frame_.LineBtn->SetAllowAllUp(true);
    frame_.LineBtn->OnClick = Method(this, &TFrameMenus::LineBtnClick);
  }
  LayoutToolButtons();
}

void TFrameMenus::LayoutToolButtons() {
  // The shown buttons side by side in their order, as a tool bar lines them up.
  int left = 2;
  for (TControl *b : toolButtons_) {
    if (!b->Visible()) continue;
    b->SetLeft(left);
    left += b->Width() + 2;
  }
}

// ---- Back and zoom ----

void TFrameMenus::ToolButton1Click(TObject *) {
  IView *view = ActiveView();
  HWND window = view ? view->Window() : nullptr;
  if (!window) return;
  // The control that last had the focus inside the view takes the Esc; else the view.
  HWND target = window;
  HWND focus = GetFocus();
  if (focus && IsChild(window, focus)) {
    target = focus;
  } else if (auto *form = dynamic_cast<TCustomForm *>(FindControl(window))) {
    if (TWinControl *last = form->ActiveControl(); last && last->HandleAllocated() && IsChild(window, last->Handle()))
      target = last->Handle();
  }
  PostMessage(target, WM_KEYDOWN, VK_ESCAPE, 0);
}

void TFrameMenus::Zoom(bool in) {
  IView *view = ActiveView();
  if (!view) return;
  if (view->Kind() == VIEW_TREND) {
    // The trend chart zooms with its own Up and Down keys.
    keybd_event(in ? VK_UP : VK_DOWN, 0, KEYEVENTF_EXTENDEDKEY, 0);
    return;
  }
  view->Notify(kNotifyZoom, NoInstrument(), static_cast<DWORD>(in ? 1 : -1), 0);
}

void TFrameMenus::ToolButton6Click(TObject *) { Zoom(true); }

void TFrameMenus::ToolButton7Click(TObject *) { Zoom(false); }

// ---- Chart kinds ----

void TFrameMenus::ChartButton(int16_t kind) {
  IView *active = ActiveView();
  if (!active || active->Kind() == kind) return;
  const int from = active->Kind();
  const int16_t otherChart = kind == VIEW_TREND ? VIEW_TECH : VIEW_TREND;
  if (from != otherChart && from != VIEW_REPORT && from != VIEW_F10) return;
  VIEW_ATTR_12 a = AttributesFromActive(active, kind);
  a.list = InstrumentListOf(active, &a.listPos);
  IPageHost *page = frame_.PageHost();
  if (IView *chart = FindViewOfKind(page, kind, true)) {
    // A linked chart shows the instrument and pages through the list; it stays inactive.
    ShowInView(chart, a.stk, a.blockNo, &a);
    ZoomFollow(frame_.PageHost(), chart);
    AlignTickMode(frame_, chart, false);
    return;
  }
  IView *made = page->ReplaceView(active, a, true);
  if (!made && a.list && StkListOf(a.list) && StkListOf(a.list)->holders == 0) ReleaseStkList(a.list);
  AlignTickMode(frame_, made, false);
}

void TFrameMenus::ToolButton2Click(TObject *) { ChartButton(VIEW_TREND); }

void TFrameMenus::ToolButton3Click(TObject *) { ChartButton(VIEW_TECH); }

IView *TFrameMenus::BringUpChart(int16_t kind) {
  IView *active = ActiveView();
  if (!active) return nullptr;
  if (active->Kind() == kind) return active;
  VIEW_ATTR_12 a = AttributesFromActive(active, kind);
  if (IView *chart = FindViewOfKind(frame_.PageHost(), kind, true)) {
    ShowInView(chart, a.stk, a.blockNo, nullptr);
    ZoomFollow(frame_.PageHost(), chart);
    return chart;
  }
  return frame_.PageHost()->ReplaceView(active, a, true);
}

void TFrameMenus::N16Click(TObject *) {
  if (ActiveKind() != VIEW_TECH) BringUpChart(VIEW_TECH);
}

void TFrameMenus::TrendChartIn(bool ticks) {
  IView *chart = BringUpChart(VIEW_TREND);
  IChartView *c = chart ? chart->AsChart() : nullptr;
  if (c && c->TickMode() != ticks) c->ToggleTickMode();
}

void TFrameMenus::TICK1Click(TObject *) { TrendChartIn(true); }

void TFrameMenus::N15Click(TObject *) { TrendChartIn(false); }

void TFrameMenus::N14Click(TObject *) {
  if (ActiveKind() != VIEW_REPORT) ExecuteHotkeyCommand(frame_, 38);
}

void TFrameMenus::MenuItem119Click(TObject *Sender) {
  if (ITechChartView *chart = ActiveTechChart()) chart->ChangePeriod(TagOf(Sender));
}

void TFrameMenus::CycleClick(TObject *Sender) { SwitchChartPeriod(frame_, TagOf(Sender)); }

// ---- News, notes and information ----

void TFrameMenus::ToolButton5Click(TObject *) { ExecuteHotkeyCommand(frame_, 44); }

void TFrameMenus::ToolButton14Click(TObject *) { ExecuteHotkeyCommand(frame_, 46); }

void TFrameMenus::N44Click(TObject *) { ExecuteHotkeyCommand(frame_, 50); }

void TFrameMenus::N45Click(TObject *) { ExecuteHotkeyCommand(frame_, 51); }

void TFrameMenus::N161Click(TObject *) { ExecuteHotkeyCommand(frame_, 49); }

void TFrameMenus::ToolButton9Click(TObject *) {
  const int kind = ActiveKind();
  if (kind != VIEW_TREND && kind != VIEW_TECH) return;
  if (IViewCommands *c = CommandsOf(ActiveView())) c->RunMenuCommand(ViewMenuCommand::RefreshData, 0);
}

void TFrameMenus::ToolButton22Click(TObject *) {
  const int kind = ActiveKind();
  if (kind != VIEW_TREND && kind != VIEW_TECH) return;
  if (IViewCommands *c = CommandsOf(ActiveView())) c->RunMenuCommand(ViewMenuCommand::InfoWindow, 0);
}

void TFrameMenus::MenuItem90Click(TObject *) {
  if (IViewCommands *c = CommandsOf(ActiveView())) c->Print();
}

void TFrameMenus::MenuItem145Click(TObject *) {
  if (ActiveKind() != VIEW_REPORT) return;
  if (IViewCommands *c = CommandsOf(ActiveView())) c->RunMenuCommand(ViewMenuCommand::Columns, 0);
}

void TFrameMenus::MenuItem144Click(TObject *) {
  const BlockChooserFn &edit = BlockChooser();
  if (!edit) return;
  frame_.SetModalDialogOpen(true);
  edit(frame_, "编辑板块", kBlockDialogEdit);
  frame_.SetModalDialogOpen(false);
}

// ---- The technical chart's own functions ----

void TFrameMenus::N40Click(TObject *Sender) {
  ITechChartView *chart = ActiveTechChart();
  if (!chart) return;
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  const std::string name = item ? item->Name() : std::string();
  chart->SetExRights(name == "N41" ? 1 : name == "N42" ? 2 : 0);
}

void TFrameMenus::N65Click(TObject *) { ChartMenu(67); }

void TFrameMenus::A1Click(TObject *) { ChartMenu(68); }

void TFrameMenus::CtrlR1Click(TObject *) { ChartMenu(73); }

void TFrameMenus::R1Click(TObject *Sender) { RunOnTechChart(ViewMenuCommand::OverlayAxis, TagOf(Sender)); }

void TFrameMenus::V1Click(TObject *Sender) { RunOnTechChart(ViewMenuCommand::ValueAxis, TagOf(Sender)); }

void TFrameMenus::S2Click(TObject *) { RunOnTechChart(ViewMenuCommand::InvertSubChart, 0); }

namespace {

// The items of a submenu checked by their names: the named one alone.
void CheckOneOf(TMenuItem *menu, const char *name) {
  for (int i = 0; menu && i < menu->Count(); ++i) menu->Items(i)->SetChecked(menu->Items(i)->Name() == name);
}

TMenuItem *Named(TMenuItem *menu, const char *name) {
  for (int i = 0; menu && i < menu->Count(); ++i)
    if (menu->Items(i)->Name() == name) return menu->Items(i);
  return nullptr;
}

}  // namespace

// Opening "分析": the ex-rights and overlay items follow the active technical chart;
// "选择指标(&I)" lists the formula store as it is now, one submenu per group.
void TFrameMenus::MenuItem117Click(TObject *) {
  IView *view = ActiveView();
  ITechChartView *chart = ActiveTechChart();
  if (exRightsMenu) {
    exRightsMenu->Visible = false;
    if (chart) {
      // Ex-rights are offered only for the instruments of markets of kind 1.
      const TMarketData *market = TDataIO::Market(view->Instrument().market);
      exRightsMenu->Visible = market && market->Kind() == 1;
      const int mode = chart->ExRightsMode();
      CheckOneOf(exRightsMenu, mode == 1 ? "N41" : mode == 2 ? "N42" : "N40");
    }
  }
  if (chart && overlayMenu && percentItem) {
    bool hasFormula = false;
    int mode = 0;
    const bool overlaid = chart->FirstOverlay(&hasFormula, &mode);
    overlayMenu->Visible = overlaid && hasFormula;
    if (overlayMenu->Visible) CheckOneOf(overlayMenu, mode != 0 ? "R1" : "A2");
    // A spread chart (an overlay without a formula object) has no percentage scale.
    percentItem->Visible = !(overlaid && !hasFormula);
  }
  if (!indicatorMenu) return;
  while (indicatorMenu->Count() > 0) delete indicatorMenu->Items(indicatorMenu->Count() - 1);
  AddIndicatorGroupMenus(indicatorMenu, [this](const std::string &name) { RefreshIndex(name); });
}

void TFrameMenus::G1Click(TObject *) {
  ITechChartView *chart = ActiveTechChart();
  if (!chart) return;
  if (TMenuItem *on = Named(invertMenu, "CtrlR1")) on->SetChecked(chart->AxisInverted());
  if (TMenuItem *sub = Named(invertMenu, "S2")) sub->SetChecked(chart->SubChartInverted());
}

void TFrameMenus::MenuItem128Click(TObject *) {
  if (ActiveKind() != VIEW_TECH || !lineToolBox_ || !lineToolBox_->Form() || !lineToolMenu) return;
  for (int i = 0; i < lineToolMenu->Count(); ++i) {
    TMenuItem *item = lineToolMenu->Items(i);
    item->SetChecked(lineToolBox_->ButtonDown(static_cast<int>(item->Tag())));
  }
}

// The chosen indicator goes into the active technical chart, calculated at once.
void TFrameMenus::RefreshIndex(const std::string &name) {
  ITechChartView *chart = ActiveTechChart();
  if (!name.empty() && chart) chart->SetPaneIndicator(name.c_str());
}

void TFrameMenus::MenuItem127Click(TObject *) { RunOnTechChart(ViewMenuCommand::IndicatorParams, 0); }

void TFrameMenus::R3Click(TObject *) { RunOnTechChart(ViewMenuCommand::ReferenceLines, 0); }

void TFrameMenus::N81Click(TObject *) {
  // RunIndexManager holds the formula store's lock while the manager is open: the store's
  // saver cannot write meanwhile, and a save in progress finishes first.
  frame_.SetModalDialogOpen(true);
  RunIndexManager(&frame_);
  frame_.SetModalDialogOpen(false);
}

// ---- Drawing tools ----

void TFrameMenus::LineBtnClick(TObject *) {
  if (ActiveKind() != VIEW_TECH) return;
  const bool down = frame_.LineBtn && frame_.LineBtn->Down();
  if (!lineToolBox_ && down) {
    const FrameServices &services = GetFrameServices();
    if (services.lineToolBox) lineToolBox_ = services.lineToolBox(frame_);
    if (TCustomForm *box = lineToolBox_ ? lineToolBox_->Form() : nullptr) {
      // The frame keeps it beside its right edge on resizing and frees it when it closes.
      frame_.lineToolBox = box;
      // A child window of the frame near its top right corner.
      HWND w = box->Handle();
      SetWindowLongPtr(w, GWL_STYLE, (GetWindowLongPtr(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
      ::SetParent(w, frame_.Handle());
      box->SetBounds(frame_.Width() - kLineToolBoxRightGap, kLineToolBoxTop, kLineToolBoxWidth, box->Height());
    }
  }
  if (TCustomForm *box = lineToolBox_ ? lineToolBox_->Form() : nullptr) {
    if (down) {
      box->Show();
    } else {
      box->Hide();
      lineToolBox_->ReleaseButton();
    }
  }
  RunOnTechChart(ViewMenuCommand::LineToolCheck, down ? 1 : 0);
}

void TFrameMenus::ToggleLineButton() {
  if (frame_.LineBtn) frame_.LineBtn->SetDown(!frame_.LineBtn->Down());
  LineBtnClick(frame_.LineBtn);
}

void TFrameMenus::MarkValueAxis(int mode) {
  if (!analysisMenu) return;
  for (const char *name : {"V1", "P1", "L2"}) {
    for (int i = 0; i < analysisMenu->Count(); ++i) {
      TMenuItem *item = analysisMenu->Items(i);
      if (item->Name() == name) item->SetChecked(item->Tag() == mode);
    }
  }
}

void TFrameMenus::PressLineButton() {
  if (frame_.LineBtn) frame_.LineBtn->SetDown(true);
  LineBtnClick(frame_.LineBtn);
}

void TFrameMenus::LineClick(TObject *Sender) {
  if (ActiveKind() != VIEW_TECH) return;
  const int tool = TagOf(Sender);
  PressLineButton();
  int &current = frame_.currentDrawingTool;
  if (current != -1) {
    if (lineToolBox_) lineToolBox_->SetButtonDown(current, false);
    if (current == tool) current = -1;
  }
  if (tool != kDeleteAllLinesTool) {
    current = tool;
    if (lineToolBox_) lineToolBox_->SetButtonDown(tool, true);
    return;
  }
  // The lines of the chart the question is asked for: the chart active now, on the
  // instrument it shows now. One that is no longer so when the answer comes loses nothing.
  IView *chart = ActiveView();
  const STKPTR shown = chart->Instrument();
  if (MessageBox(frame_.Handle(), "删除所有的自画线吗？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return;
  if (ActiveView() != chart || ActiveKind() != VIEW_TECH || !(chart->Instrument() == shown)) return;
  RunOnTechChart(ViewMenuCommand::DeleteAllLines, 0);
}

void TFrameMenus::Line28Click(TObject *Sender) {
  if (ActiveKind() != VIEW_TECH) return;
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  PressLineButton();
  const bool on = item ? !item->Checked : true;
  if (item) item->SetChecked(on);
  if (lineToolBox_) lineToolBox_->SetButtonDown(kSpiralCalendarTool, on);
  RunOnTechChart(ViewMenuCommand::SpiralCalendar, on ? 1 : 0);
}

void TFrameMenus::FollowLineToolBox(bool technicalChart) {
  TCustomForm *box = lineToolBox_ ? lineToolBox_->Form() : nullptr;
  if (!box) return;
  if (technicalChart && frame_.LineBtn && frame_.LineBtn->Down()) box->Show();
  else box->Hide();
}
