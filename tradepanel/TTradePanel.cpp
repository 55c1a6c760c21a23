// The trading panel's controls, its layout, docking and floating, showing and hiding, the
// close and the floating look.
#include "tradepanel/TTradePanel.h"

#include "tradepanel/AccountQueries.h"
#include "tradepanel/BankTransfer.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TPositionList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "frame/TradingEngine.h"
#include "frame/TradingPanelKeys.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/PanelParts.h"

using namespace panelparts;
using namespace tradepanel;

namespace {

// The position in this table is the entry number that TradeNavigate and TradeNavigateAway switch
// on, and it is also the node's image index. Entries 7, 8 and 10 are actions with no page of their
// own, so moving a caption means changing both methods.
const char *const kNavigation[11] = {"交易",     "当日委托",   "当日成交", "持仓",     "条件单",  "查询",
                                     "事件日志", "参数设置",   "帮助及说明", "银期转帐", "关闭交易"};
// The same order as kNavigation without its last entry, so one number serves both controls: entry
// 3 is the tree's fourth node and the F4 tab, and Panel7Resize selects both from one
// navigationEntry.
const char *const kNavigationTabs[10] = {"F1 交易",     "F2 当日委托", "F3 当日成交", "F4 持仓",     "F5 条件单",
                                         "F6 查询",     "F7 事件日志", "F8 参数设置", "F9 帮助及说明", "￥ 银期转帐"};

constexpr int kTreeWidth = 96;
constexpr int kTabHeight = 22;

}  // namespace

// ---- Construction ----

TTradePanel::TTradePanel(const TradePanelHost &host) : host_(host) {
  Panel7 = host.panel7;
  Splitter2 = host.splitter2;
  ToolButton17 = host.toolButton17;
  MakeControls();
  // The engine gets the panel only after MakeControls: calls such as SetLoginStatus and AppendPane
  // use their controls without a null check.
  if (host_.engine) host_.engine->SetPanel(this);
  if (ToolButton17) ToolButton17->OnClick = [this](TObject *s) { ToolButton17Click(s); };
  if (Splitter2) {
    Splitter2->OnPaint = [this](TObject *s) { Splitter2Paint(s); };
  }
  // The frame's own procedure is kept for Panel7Proc, which passes on what it does not handle
  // itself, and the destructor puts it back.
  panel7Proc_ = Panel7->WindowProc;
  Panel7->WindowProc = [this](TMessage &m) { Panel7Proc(m); };
  Panel7->OnResize = [this](TObject *s) { Panel7Resize(s); };
}

// Panel7, the splitter and the tool button belong to the frame and live on after the panel. Their
// handlers capture this, so they are taken off before anything is deleted; otherwise a late resize
// or paint would run on a dead object.
TTradePanel::~TTradePanel() {
  if (host_.engine) host_.engine->SetPanel(nullptr);
  if (ToolButton17) ToolButton17->OnClick = nullptr;
  if (Splitter2) Splitter2->OnPaint = nullptr;
  Panel7->OnResize = nullptr;
  Panel7->WindowProc = panel7Proc_;
  if (conditionPage_) {
    // The tab control is not in made_. Its pointer is fetched while the page object still exists,
    // the page object goes first, and the control it worked on is deleted after it.
    TControl *page = conditionPage_->XPTabControl4;
    conditionPage_.reset();
    delete page;
  }
  // Last made, first deleted. A control given to Panel7 or the form as a top-level part must be in
  // made_ to be freed here.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) delete *it;
}

void TTradePanel::MakeControls() {
  TComponent *owner = host_.form;
  TPanel *p7 = Panel7;
  XPTreeView1 = dialogparts::Place<TXPTreeView>(owner, p7, "XPTreeView1", 1, 0, kTreeWidth, 200);
  for (int i = 0; i < 11; ++i) {
    TTreeNode *node = XPTreeView1->Items()->Add(nullptr, kNavigation[i]);
    node->SetImageIndex(i);
    node->SetSelectedIndex(i);
  }
  // Both navigation controls start hidden. Panel7Resize shows them according to the places it
  // computes.
  XPTreeView1->SetVisible(false);
  // A click arrives in two steps: Changing may run an action and refuse the selection, Change then
  // opens the page. Both do nothing while attached_ is false.
  XPTreeView1->OnChanging = [this](TObject *s, TTreeNode *n, bool &a) { XPTreeView1Changing(s, n, a); };
  XPTreeView1->OnChange = [this](TObject *s, TTreeNode *n) { XPTreeView1Change(s, n); };
  made_.push_back(XPTreeView1);

  XPTabControl1 = dialogparts::Place<TXPTabControl>(owner, p7, "XPTabControl1", 3, kFloatCaption, 600, kTabHeight);
  for (const char *t : kNavigationTabs) XPTabControl1->Tabs()->Add(t);
  XPTabControl1->SetVisible(false);
  XPTabControl1->OnChanging = [this](TObject *s, bool &a) { XPTabControl1Changing(s, a); };
  XPTabControl1->OnChange = [this](TObject *s) { XPTabControl1Change(s); };
  made_.push_back(XPTabControl1);

  Panel20 = PagePanel(owner, p7, "Panel20");
  Panel20->SetBounds(0, 0, 18, 58);
  made_.push_back(Panel20);
  // The buttons are 18 high at a pitch of 20, so the tops 0, 20 and 40 end at 58, the height given
  // to Panel20.
  auto speed = [&](const char *name, const char *hint, int top) {
    auto *b = dialogparts::Place<TSpeedButton>(owner, Panel20, name, 0, top, 18, 18);
    b->SetFlat(true);
    b->SetHint(hint);
    b->SetShowHint(true);
    return b;
  };
  SpeedButton1 = speed("SpeedButton1", "关闭", 0);
  SpeedButton3 = speed("SpeedButton3", "浮动", 20);
  SpeedButton2 = speed("SpeedButton2", "隐藏", 40);
  SpeedButton1->OnClick = [this](TObject *s) { OnTradeCloseClick(s); };
  SpeedButton3->OnClick = [this](TObject *s) { OnTradeFloatClick(s); };
  SpeedButton2->OnClick = [this](TObject *s) { OnTradeMinimizeClick(s); };
  // The buttons' faces: a cross, a window and a bar. The bar is a picture (its bottom-left
  // pixel the see-through colour): an underscore's ink falls below a button this small.
  SpeedButton1->SetCaption("×");
  SpeedButton3->SetCaption("□");
  SpeedButton2->SetCaption("");
  // The bar fills rows 5 and 6 only, because a RECT's bottom is exclusive. Row 8 therefore stays
  // fuchsia, and with it the bottom-left pixel that sets the transparent colour.
  TBitmap *bar = SpeedButton2->Glyph();
  bar->SetSize(8, 9);
  bar->Canvas()->Brush()->SetColor(clFuchsia);
  bar->Canvas()->FillRect(RECT{0, 0, 8, 9});
  bar->Canvas()->Brush()->SetColor(clBlack);
  bar->Canvas()->FillRect(RECT{0, 5, 8, 7});

  // This button's Tag is the fold state itself (0 shown, 1 folded): Metrics, HideTradePanel,
  // FocusClick and SaveUiKeys all read it there.
  XPButton48 = Button(owner, p7, "XPButton48", "<", 0, 0, 9, 100);
  XPButton48->SetVisible(false);
  XPButton48->SetShowHint(true);
  XPButton48->SetHint("隐藏");
  XPButton48->OnClick = [this](TObject *s) { XPButton48Click(s); };
  XPButton48->OnDrawCaption = [this](TObject *s, HDC dc, const RECT *r) { XPButton48DrawCaption(s, dc, r); };
  made_.push_back(XPButton48);

  MakeLoginPage();
  MakeConfirmPage();
  MakeCheckPage();
  MakeContainers();
}

void TTradePanel::MakeContainers() {
  TComponent *owner = host_.form;
  Panel12 = PagePanel(owner, Panel7, "Panel12");
  Panel1012 = PagePanel(owner, Panel7, "Panel1012");
  Panel12->SetColor(clWhite);
  Panel1012->SetColor(clWhite);
  // The window is passed as a function to be asked when needed, because the frame's window may not
  // exist yet while the panel is being built.
  orderEntry_ = std::make_unique<TOrderEntry>(owner, Panel12, [this] { return Window(); }, &QueryIntervalMs);
  orderEntry_->SetEngine(host_.engine, [this] { OnOrderRadioClick(); });
  Panel4 = PagePanel(owner, Panel7, "Panel4");
  Panel14 = PagePanel(owner, Panel7, "Panel14");
  for (TControl *c : {static_cast<TControl *>(Panel12), static_cast<TControl *>(Panel1012),
                      static_cast<TControl *>(Panel4), static_cast<TControl *>(Panel14)}) {
    made_.push_back(c);
  }
  // Orders (bottom) and positions (top) of page 12.
  OwnerDrawPanel2 = dialogparts::Place<TOwnerDrawPanel>(owner, Panel4, "OwnerDrawPanel2", 0, 60, 100, 40);
  OwnerDrawPanel2->SetAlign(alBottom);
  Splitter3 = dialogparts::Place<TSplitter>(owner, Panel4, "Splitter3", 0, 57, 100, 3);
  Splitter3->SetAlign(alBottom);
  Splitter3->SetHeight(3);
  Splitter3->SetMinSize(64);
  Splitter3->OnMoved = [this](TObject *s) { Splitter3Moved(s); };
  OwnerDrawPanel3 = dialogparts::Place<TOwnerDrawPanel>(owner, Panel4, "OwnerDrawPanel3", 0, 0, 100, 57);
  OwnerDrawPanel3->SetAlign(alClient);
  Panel4->OnResize = [this](TObject *s) { Panel4Resize(s); };
  Panel8 = PagePanel(owner, OwnerDrawPanel2, "Panel8");
  Panel8->SetVisible(true);
  Panel16 = PagePanel(owner, OwnerDrawPanel3, "Panel16");
  Panel16->SetVisible(true);
  // Panel8 and Panel16 are placed by hand to leave the caption margin free, not by alignment, so
  // each resize of their parents has to place them again.
  OwnerDrawPanel2->OnResize = [this](TObject *) { PlaceParts(); };
  OwnerDrawPanel3->OnResize = [this](TObject *) { PlaceParts(); };
  Label13 = Label(owner, Panel8, "Label13", "", 4, 4);
  Label14 = Label(owner, Panel16, "Label14", "", 4, 4);
  XPListView1 = dialogparts::Place<TXPListView>(owner, Panel8, "XPListView1", 0, 20, 100, 40);
  XPListView3 = dialogparts::Place<TXPListView>(owner, Panel16, "XPListView3", 0, 20, 100, 40);
  // Two digits, one filter per page: 10 means tens digit 1, 可撤单 on the trading page, and units
  // digit 0, 全部 on the orders page. SaveUiKeys stores the number as OrderTag.
  XPListView1->SetTag(10);
  Label15 = Label(owner, Panel14, "Label15", "", 4, 4);
  XPListView2 = dialogparts::Place<TXPListView>(owner, Panel14, "XPListView2", 0, 20, 100, 40);
  // Each list under its status line, filling its part.
  for (TLabel *l : {Label13, Label14, Label15}) {
    l->SetAutoSize(false);
    l->SetAlign(alTop);
    l->SetHeight(18);
    l->SetLayout(tlCenter);
  }
  for (TXPListView *l : {XPListView1, XPListView2, XPListView3}) {
    l->SetAlign(alClient);
    l->SetViewStyle(vsReport);
  }

  // Whatever this helper makes is entered in made_ and freed by the destructor, unlike the
  // condition page's tab control below.
  auto tabs = [&](const char *name) {
    auto *t = dialogparts::Place<TXPTabControl>(owner, Panel7, name, 0, 0, 100, 100);
    t->SetVisible(false);
    made_.push_back(t);
    return t;
  };
  XPTabControl2 = tabs("XPTabControl2");
  XPTabControl3 = tabs("XPTabControl3");
  // The condition-order page is the engine's; without an engine an empty container.
  if (host_.engine) {
    // The panel only borrows XPTabControl4 and XPListView4 from the page object. They are left out
    // of made_ because the destructor takes this page down separately.
    conditionPage_ = std::make_unique<TConditionOrderPage>(owner, Panel7, *host_.engine);
    conditionPage_->focusClick = [this] { FocusClick(); };
    XPTabControl4 = conditionPage_->XPTabControl4;
    XPTabControl4->SetVisible(false);
    XPListView4 = conditionPage_->XPListView4;
  } else {
    XPTabControl4 = tabs("XPTabControl4");
  }
  XPTabControl5 = tabs("XPTabControl5");
  Label22 = Label(owner, XPTabControl2, "Label22", "", 8, 30);
  // Without an engine the list is still made, since ReplaceWindowProcs hands XPListView4 to
  // UseFlatHeader with the other four.
  if (!XPListView4) {
    XPListView4 = dialogparts::Place<TXPListView>(owner, XPTabControl4, "XPListView4", 4, 28, 100, 40);
    XPListView4->SetAlign(alClient);
    XPListView4->SetViewStyle(vsReport);
  }
  // The tab's index goes straight to TradeLogViewerText, so the order of these captions must match
  // the numbers that function understands.
  for (const char *t : {"全部", "快捷操作", "止损止盈", "条件单"}) XPTabControl5->Tabs()->Add(t);
  XPMemo2 = dialogparts::Place<TXPMemo>(owner, XPTabControl5, "XPMemo2", 4, 28, 100, 60);
  XPMemo2->SetAlign(alClient);
  XPMemo2->SetReadOnly(true);
  XPMemo2->SetScrollBars(ssVertical);
  XPTabControl5->OnChange = [this](TObject *s) { XPTabControl5Change(s); };

  // The quick-deal bar belongs to the frame, above the pages.
  PanelQuickDeal = PagePanel(owner, host_.form, "PanelQuickDeal");
  PanelQuickDeal->SetAlign(alTop);
  PanelQuickDeal->SetHeight(26);
  made_.push_back(PanelQuickDeal);

  // Both parts are given the whole panel, so they are made once the list views, labels and
  // containers above are in place.
  lists_ = std::make_unique<TOrderTradeLists>(*this);
  positions_ = std::make_unique<TPositionList>(*this);
  WireOrderEntry();
  queries_ = std::make_unique<TAccountQueries>(*this);
  bank_ = std::make_unique<TBankPage>(*this);
  // The user's position refresh is the orders page's full refresh; the order list's menu
  // runs the position list's quick actions on filled opening orders.
  positions_->fullRefresh = [this](TObject *s) { lists_->XPButton4Click(s); };
  // The two parts do not know each other; the panel links them here, once both exist. The lambdas
  // look up positions_ at the time of the click.
  lists_->XPButton40Click = [this](TObject *s) { positions_->XPButton40Click(s); };
  lists_->XPButton26Click = [this](TObject *s) { positions_->XPButton26Click(s); };
  lists_->XPButton41Click = [this](TObject *s) { positions_->XPButton41Click(s); };
}

void TTradePanel::XPRadioButton6Click() { queries_->XPRadioButton6Click(nullptr); }
void TTradePanel::ClearBanks() { bank_->ClearBanks(); }
void TTradePanel::AddBank(const std::string &text) { bank_->AddBank(text); }
int TTradePanel::BankCount() const { return bank_->BankCount(); }
void TTradePanel::SelectFirstBank() { bank_->SelectFirstBank(); }
void TTradePanel::SetBank(int index, const std::string &text) { bank_->SetBank(index, text); }
void TTradePanel::RemoveBank(int index) { bank_->RemoveBank(index); }

void TTradePanel::OnOrderRadioClick() { lists_->OnOrderRadioClick(nullptr); }

void TTradePanel::OnTradeRadioClick() { lists_->OnTradeRadioClick(nullptr); }

void TTradePanel::OrderChanged(int index) { lists_->OrderChanged(index); }

void TTradePanel::OrderAdded(int index) { lists_->OrderAdded(index); }

void TTradePanel::RefillPositions() { positions_->RefillPositions(); }

void TTradePanel::XPButton4Click() { lists_->XPButton4Click(nullptr); }
void TTradePanel::XPButton20Click() { lists_->XPButton20Click(nullptr); }
void TTradePanel::OnPositionRefreshClick() { positions_->OnPositionRefreshClick(nullptr); }
void TTradePanel::RefreshAfterReconnection() { lists_->RefreshAfterReconnection(); }

void TTradePanel::OrderContractAgain() {
  // Nothing to set again while no contract is the order's (a typed text stays as it is).
  const STKPTR stk = orderEntry_->OrderInstrument();
  // Market 255 is how the order entry reports that it has no instrument.
  if (stk.market != 255) orderEntry_->SetOrderContract(stk);
}

void TTradePanel::PositionChanged(int index) { positions_->PositionChanged(index); }

void TTradePanel::ShowAvailableVolumes() {
  positions_->ShowAvailableVolumes();
  // The simple entry's closable volumes follow the frozen ones.
  orderEntry_->ShowClosableVolumes();
}

void TTradePanel::RebuildPositionRow(const CNorvPositionField &row) { positions_->RebuildPositionRow(row); }

// ---- Window procedures ----

void TTradePanel::ReplaceWindowProcs() {
  // XPListView5 and Panel13 are not made in MakeContainers, so this may run only after the other
  // pages have been built too.
  TXPListView *lists[5] = {XPListView1, XPListView2, XPListView3, XPListView4, XPListView5};
  for (int i = 0; i < 5; ++i) TXPListView::UseFlatHeader(lists[i]);
  // To be called once: a second call would store the panel's own lambda as the previous procedure,
  // and passing a message on to it would never end.
  panel13Proc_ = Panel13->WindowProc;
  Panel13->WindowProc = [this](TMessage &m) { NoticePanelProc(m); };
}

// While floating, the panel acts as its own window frame: it answers where its borders and caption
// are, its smallest size and the resize cursors, and draws the frame over the normal paint.
// Docked, it claims only the hit test and the paint, and the drawing then returns at once.
void TTradePanel::Panel7Proc(TMessage &m) {
  const bool floating = !Docked();
  switch (m.Msg) {
    case WM_NCHITTEST:
      if (floating) {
        // The coordinates are signed: on a monitor left of the primary one the low word may be
        // 0xFFF6, which must be read as -10 and not 65526.
        POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
        if (Panel7->HandleAllocated()) ScreenToClient(Panel7->Handle(), &p);
        m.Result = FloatHitTest(p.x, p.y, Panel7->Width(), Panel7->Height());
        return;
      }
      // Docked, every point counts as client area, so Windows offers no moving or sizing by the
      // panel's edges.
      m.Result = HTCLIENT;
      return;
    case WM_GETMINMAXINFO:
      if (floating) {
        auto *info = reinterpret_cast<MINMAXINFO *>(m.LParam);
        // The smallest size a floating panel can be dragged to, in pixels.
        if (info) info->ptMinTrackSize = POINT{320, 265};
        m.Result = 0;
        return;
      }
      break;
    case WM_SETCURSOR:
      if (floating) {
        // For WM_SETCURSOR the low word of LParam is the hit-test code from WM_NCHITTEST, not a
        // coordinate. When FloatCursor gives null, the message goes on to the old procedure; a
        // result of 1 tells Windows that the cursor has been set.
        if (LPCSTR cursor = FloatCursor(static_cast<short>(LOWORD(m.LParam)))) {
          SetCursor(LoadCursor(nullptr, cursor));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_PAINT: {
      // The normal paint comes first because it fills the background and would wipe out the frame.
      // It also validates the update region, so the frame is then drawn through GetDC and not
      // through a second BeginPaint.
      panel7Proc_(m);
      if (Panel7->HandleAllocated()) {
        HDC dc = GetDC(Panel7->Handle());
        RECT r{0, 0, Panel7->Width(), Panel7->Height()};
        Panel7Draw(Panel7, dc, &r);
        ReleaseDC(Panel7->Handle(), dc);
      }
      return;
    }
    default:
      break;
  }
  panel7Proc_(m);
}

void TTradePanel::Panel7Draw(TObject *, HDC dc, const RECT *rect) {
  if (Docked()) return;  // docked: the panel's own plain fill
  RECT r = *rect;
  // COLORREF holds blue, green, red from the high byte down, so these are shades of blue, and the
  // text colour 0x0000FF below is red.
  const COLORREF frames[3] = {0x8C1300, 0xA01E00, 0xF14800};
  for (COLORREF c : frames) {
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
    InflateRect(&r, -1, -1);
  }
  // Three one-pixel frames have moved r in by 3 on each side, so the caption covers rows 3 to 23
  // of the panel.
  RECT caption{r.left, r.top, r.right, r.top + 21};
  HBRUSH bar = CreateSolidBrush(0xF14800);
  FillRect(dc, &caption, bar);
  DeleteObject(bar);
  HFONT font = SongFont(12, true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const int state = ConnectionState();
  std::string text;
  // One line of text and three candidates, in order of urgency: a broken connection (negative
  // state) hides a session notice, and a notice hides the program title.
  if (state < 0) {
    SetTextColor(dc, 0x0000FF);
    text = ConnectionStateText(state);
  } else if (!sessionNotice_.empty()) {
    SetTextColor(dc, 0xFFFFFF);
    text = sessionNotice_;
  } else {
    SetTextColor(dc, 0xFFFFFF);
    text = Application->Title();
    if (text.size() > 63) {
      // The first 63 bytes, never half a GBK character.
      size_t n = 0;
      // A lead byte of 0x81 or more takes its second byte along. A title of 40 Chinese characters
      // stops after 31 of them at 62 bytes, since the next would end at 64; with one ASCII letter
      // in front, 63 bytes fit exactly.
      while (n < text.size()) {
        const size_t step = static_cast<unsigned char>(text[n]) >= 0x81 ? 2 : 1;
        if (n + step > 63) break;
        n += step;
      }
      text.resize(n);
    }
  }
  TextOut(dc, caption.left + 4, caption.top + 5, text.c_str(), static_cast<int>(text.size()));
  // GDI does not delete an object that is selected into a device context, so the old font goes
  // back in before the new one is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
}

// The docked counterpart of the floating caption: Panel7Draw draws nothing while docked, so the
// splitter carries the connection text or the notice. It has no title to show and stays bare when
// there is neither.
void TTradePanel::Splitter2Paint(TObject *) {
  if (!Splitter2) return;
  const int state = ConnectionState();
  if (state >= 0 && sessionNotice_.empty()) return;
  HDC dc = Splitter2->Canvas()->Handle();
  HFONT font = SongFont(15, false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // A broken link in red; a notice of the session in blue.
  SetTextColor(dc, state < 0 ? 0x0000FF : 0xFF0000);
  RECT r{2, 0, Splitter2->Width(), Splitter2->Height()};
  const char *text = state < 0 ? ConnectionStateText(state) : sessionNotice_.c_str();
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(dc, old);
  DeleteObject(font);
}

// ---- Layout ----

PanelMetrics TTradePanel::Metrics() const {
  // A snapshot of the sizes and states the layout depends on, handed to ComputePanelPlaces. The
  // fold state and the page are read from control Tags, so a change to either takes effect at the
  // next Panel7Resize.
  PanelMetrics m;
  m.width = Panel7->Width();
  m.height = Panel7->Height();
  m.docked = Docked();
  m.treeWidth = XPTreeView1->Width();
  m.foldWidth = XPButton48->Width();
  m.buttonWidth = SpeedButton1->Width();
  m.tabHeight = XPTabControl1->Height();
  m.buttonsWidth = Panel20->Width();
  m.buttonsHeight = Panel20->Height();
  m.folded = XPButton48->Tag() != 0;
  m.simple = Params().SimpleUI != 0;
  m.page = PageId();
  return m;
}

// The one place where the panel's parts are placed and shown. Sender tells the cause: Panel7's own
// resize event passes the control, while a change of page, fold, floating or visibility calls it
// with null. Only the null calls may move the keyboard focus, so dragging the splitter never takes
// it from the trader.
void TTradePanel::Panel7Resize(TObject *Sender) {
  const PanelMetrics m = Metrics();
  const PanelPlaces p = ComputePanelPlaces(m);
  // 1. The navigation's change handlers are detached while the entry is selected.
  attached_ = false;
  // 2.
  XPButton48->SetHint(m.folded ? "显示" : "隐藏");
  // 3.
  if (p.laidOut) {
    auto apply = [](TControl *c, const Place &place) {
      // The bounds are set before the control is shown, so it never appears at its old place. A
      // hidden control keeps its last bounds.
      if (place.shown) c->SetBounds(place.left, place.top, place.width, place.height);
      c->SetVisible(place.shown);
    };
    apply(Panel11, p.Panel11);
    apply(Panel13, p.Panel13);
    apply(Panel21, p.Panel21);
    apply(Panel12, p.Panel12);
    apply(Panel1012, p.Panel1012);
    apply(Panel4, p.Panel4);
    apply(Panel14, p.Panel14);
    apply(XPTabControl2, p.XPTabControl2);
    apply(XPTabControl3, p.XPTabControl3);
    apply(XPTabControl4, p.XPTabControl4);
    apply(XPTabControl5, p.XPTabControl5);
    apply(XPTreeView1, p.XPTreeView1);
    apply(XPTabControl1, p.XPTabControl1);
    apply(XPButton48, p.XPButton48);
    apply(Panel20, p.Panel20);
    if (m.page == kPageTrading || m.page == kPageTodayOrders || m.page == kPagePositions ||
        m.page == kPageTodayTrades) {
      // Called directly because Panel4Resize also picks the parts by page. Going from the trading
      // page to the positions page can leave Panel4 the same size, and its own resize event would
      // then not come.
      Panel4Resize(nullptr);
    }
    // The orders filter of the page: tens digit of XPListView1's Tag for page 12, units
    // digit for page 13 (1 "可撤单", else "全部").
    if (m.page == kPageTrading || m.page == kPageTodayOrders) lists_->ShowFilterOf(m.page);
    if (p.Panel13.shown) Panel13Resize(nullptr);
    if (p.Panel11.shown) Panel11Resize(nullptr);
    if (p.Panel21.shown) Panel21Resize(nullptr);
    // A page the login stops at gives its 确认 the keys when it is laid out for itself (the
    // page set, the panel shown, docked or floated); a resize of the panel (the frame's
    // size, full screen, the splitter) leaves them where the trader put them, a view
    // clicked meanwhile among them, as it does for the order entry below.
    if (!Sender) {
      // Pages 1 to 8 share Panel13 and its button XPButton19. CanFocus is asked first because a
      // hidden or disabled control cannot take the focus.
      if (m.page >= 1 && m.page <= 8 && p.Panel13.shown && XPButton19->CanFocus()) XPButton19->SetFocus();
      if (m.page == kPageOrderCheck && XPButton50->CanFocus()) XPButton50->SetFocus();
    }
    // 4.
    if (p.navigationEntry >= 0) {
      // With attached_ off, selecting the node and the tab only marks them. Otherwise their
      // handlers would call TradeNavigate, which sets the page and comes back into this method.
      if (TTreeNode *node = XPTreeView1->Items()->Item(p.navigationEntry)) node->SetSelected(true);
      XPTabControl1->SetTabIndex(p.navigationEntry);
    }
  }
  // 5.
  attached_ = true;
  // 6.
  if (!Sender && !m.folded && m.page >= kPageTrading && m.page <= kPagePositions) FocusOrderPanel();
}

// Divides Panel4 by page: the trading page shows positions over orders with the splitter between
// them, the orders and positions pages give one list the whole area. Each branch sets visibility
// and alignment anew, since the previous page may have left the orders panel filling the area.
void TTradePanel::Panel4Resize(TObject *) {
  const int page = PageId();
  const int Hp = Panel4->Height();
  // partMargin_ is shared with the resize events of both parts, so it is stored first and then
  // applied.
  auto margin = [&](int left) {
    partMargin_ = left;
    PlaceParts();
  };
  if (page == kPageTrading) {
    OwnerDrawPanel2->SetVisible(true);
    OwnerDrawPanel3->SetVisible(true);
    Splitter3->SetVisible(true);
    OwnerDrawPanel2->SetAlign(alBottom);
    // The height comes from the stored share, not from the last pixel height, so the split keeps
    // its proportion when the panel grows or shrinks. The lower bound covers a panel too low to
    // give the orders any room.
    OwnerDrawPanel2->SetHeight(std::max(0, OrdersHeight(PositionShare, Hp)));
    // The orders panel has just changed height. A top one pixel above its own keeps the splitter
    // stacked over it among the bottom-aligned controls.
    Splitter3->SetTop(OwnerDrawPanel2->Top() - 1);
    OwnerDrawPanel3->SetAlign(alClient);
    // Thirty pixels on the left for the drawn caption that tells the two parts apart; a page with
    // a single list uses 0.
    margin(30);
  } else if (page == kPageTodayOrders) {
    OwnerDrawPanel3->SetVisible(false);
    Splitter3->SetVisible(false);
    OwnerDrawPanel2->SetVisible(true);
    OwnerDrawPanel2->SetAlign(alClient);
    margin(0);
  } else if (page == kPagePositions) {
    OwnerDrawPanel2->SetVisible(false);
    Splitter3->SetVisible(false);
    OwnerDrawPanel3->SetVisible(true);
    OwnerDrawPanel3->SetAlign(alClient);
    margin(0);
  }
}

void TTradePanel::PlaceParts() {
  // Both parts lay out their contents after the margin that holds their drawn caption.
  const int left = partMargin_;
  // A part narrower than the margin gets width 0: 20 wide with a margin of 30 would otherwise give
  // -10.
  Panel8->SetBounds(left, 0, std::max(0, OwnerDrawPanel2->Width() - left), OwnerDrawPanel2->Height());
  Panel16->SetBounds(left, 0, std::max(0, OwnerDrawPanel3->Width() - left), OwnerDrawPanel3->Height());
}

void TTradePanel::Splitter3Moved(TObject *) {
  // The dragged heights become the share again. Without this the next Panel4Resize would work from
  // the old share and undo the drag. SaveUiKeys later stores it as PPercent.
  PositionShare = ShareFromHeights(OwnerDrawPanel3->Height(), Panel4->Height(), PositionShare);
}

// ---- Navigation ----

void TTradePanel::XPTreeView1Changing(TObject *, TTreeNode *Node, bool &AllowChange) {
  if (!attached_ || !Node) return;
  // An action entry is carried out inside this call and the selection refused, so the mark stays
  // on the page that is still open.
  if (TradeNavigateAway(Node->Index())) AllowChange = false;
}

void TTradePanel::XPTreeView1Change(TObject *, TTreeNode *Node) {
  if (!attached_ || !Node) return;
  TradeNavigate(Node->Index());
}

void TTradePanel::XPTabControl1Changing(TObject *, bool &AllowChange) {
  if (!attached_) return;
  // TabClicking is the tab about to be chosen; TabIndex still names the present one until the
  // change is allowed.
  if (TradeNavigateAway(XPTabControl1->TabClicking())) AllowChange = false;
}

void TTradePanel::XPTabControl1Change(TObject *) {
  if (!attached_) return;
  TradeNavigate(XPTabControl1->TabIndex());
}

void TTradePanel::XPTabControl5Change(TObject *) {
  XPMemo2->Clear();
  if (XPMemo2->CanFocus()) XPMemo2->SetFocus();
  // The caret goes to the end of the text, which brings the newest lines into view.
  XPMemo2->SetText(TradeLogViewerText(XPTabControl5->TabIndex()));
  panelparts::ScrollToEnd(XPMemo2);
}

void TTradePanel::TradeNavigate(int entry) {
  // Maps an entry to its page: entry 3 gives kPagePositions. The two -1 entries, settings and
  // help, and entry 10 open no page and return below.
  static const int pages[10] = {kPageTrading, kPageTodayOrders, kPageTodayTrades, kPagePositions, kPageConditions,
                                kPageQueries, kPageEventLog,    -1,               -1,             kPageBank};
  if (entry < 0 || entry > 9 || pages[entry] < 0) return;
  // The condition, query and bank pages are brought up to date before SetPageId shows them. There
  // is no condition page without an engine, hence the test.
  if (entry == 4 && conditionPage_) conditionPage_->XPTabControl4Change(nullptr);
  if (entry == 5) queries_->XPTabControl2Change(nullptr);
  if (entry == 9) {
    bank_->Reset();
    bank_->XPTabControl3Change(nullptr);
  }
  SetPageId(pages[entry]);
  // Loaded once the page is laid out, so that the newest lines come into view.
  if (entry == 6) XPTabControl5Change(nullptr);
}

// Returns true when the entry was an action and has been dealt with, whatever its outcome. The
// Changing handlers then refuse the selection.
bool TTradePanel::TradeNavigateAway(int entry) {
  switch (entry) {
    case 10:
      // SpeedButton1 is passed as the sender so that CloseSession treats the entry like a close
      // button and hides the panel as well.
      OnTradeCloseClick(SpeedButton1);
      return true;
    case 8:
      if (!OpenLink(HelpAddress())) {
        MessageBox(Window(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR);
        // The message box has taken the focus; this gives it back to the order entry or the
        // navigation.
        FocusClick();
      }
      return true;
    case 7:
      OpenOptionDialog(0);
      return true;
    default:
      return false;
  }
}

std::string TTradePanel::HelpAddress() const {
  char site[256] = {};
  GetPrivateProfileString("UI", "HelpSite", "https://www.norvon.com/", site, sizeof site, "..\\cfg\\Consign.ini");
  std::string s = site;
  // A site stored without its final slash gets one before the page's path is added. An empty
  // setting stays empty, and OpenHelpPage then turns the result down.
  if (!s.empty() && s.back() != '/') s += '/';
  return s + "helponline/rqdstrader.htm";
}

bool TTradePanel::OpenHelpPage(const std::string &anchor) {
  // Only a help site reached over https; the anchor is one of the panel's own.
  const std::string address = HelpAddress();
  // Compares the first eight characters, in lower case only. A shorter address simply does not
  // match.
  if (address.compare(0, 8, "https://") != 0) return false;
  return OpenLink(address + "#" + anchor);
}

// ---- Show, hide, float ----

bool TTradePanel::TradeButtonDown() const { return ToolButton17 && ToolButton17->Down(); }

// Moves the button only. The panel itself follows when ToolButton17Click runs afterwards, as
// N37Click and OnTradeMinimizeClick do.
void TTradePanel::SetTradeButtonDown(bool down) {
  if (ToolButton17) ToolButton17->SetDown(down);
}

void TTradePanel::FollowTradeButton() { ToolButton17Click(ToolButton17); }

bool TTradePanel::PanelVisible() const { return Panel7->Visible(); }
// Alignment is the real state of the panel, while Params().FloatUI is the user's choice. They can
// differ: CloseSession docks a floating panel and leaves FloatUI at 1.
bool TTradePanel::Docked() const { return Panel7->Align() == alBottom; }
int TTradePanel::PanelHeight() const { return Panel7->Height(); }
RECT TTradePanel::FloatBounds() const {
  return RECT{Panel7->Left(), Panel7->Top(), Panel7->Left() + Panel7->Width(), Panel7->Top() + Panel7->Height()};
}
bool TTradePanel::HideTradePanel() const { return XPButton48->Tag() != 0; }
int TTradePanel::OrderTag() const { return static_cast<int>(XPListView1->Tag()); }
bool TTradePanel::FloatingWindowOption() const { return Params().FloatUI != 0; }
bool TTradePanel::SimpleOrderEntry() const { return Params().SimpleUI != 0; }

std::string TTradePanel::InvestorFile(const char *name) const {
  // Sixteen characters and a terminating zero.
  char investor[17] = {};
  if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
  // The investor number becomes a folder name, so one that is not a plain file name is refused.
  // The empty result means there is no investor file, and callers test for it before reading or
  // writing.
  if (!investor[0] || !IsPlainFileName(investor, 16)) return std::string();
  return host_.userFolder + investor + "\\" + name;
}

// Saves height or floating place, fold state, split and order filter to the investor's file. It
// does nothing for a hidden panel, so it has to run before the panel is hidden. The investor is
// passed in because a close calls it after the trading session has been finalized.
void TTradePanel::SaveUiKeys(const char *investor) {
  if (!investor[0] || !IsPlainFileName(investor, 16) || !PanelVisible()) return;
  const std::string file = host_.userFolder + investor + "\\Consign.ini";
  char value[64];
  if (Docked()) {
    std::snprintf(value, sizeof value, "%i", std::max(Panel7->Height(), kSplitterMinimum));
    WritePrivateProfileString("UI", "WndHeight", value, file.c_str());
    // The docked height also goes to the user's common file; the floating place is kept per
    // investor only.
    WritePrivateProfileString("UI", "WndHeight", value, UserConsign().c_str());
  } else {
    std::snprintf(value, sizeof value, "%i,%i,%i,%i", Panel7->Left(), Panel7->Top(), Panel7->Width(), Panel7->Height());
    WritePrivateProfileString("UI", "FloatPos", value, file.c_str());
  }
  WritePrivateProfileString("UI", "HideTradePanel", XPButton48->Tag() ? "1" : "0", file.c_str());
  std::snprintf(value, sizeof value, "%i", PositionShare);
  WritePrivateProfileString("UI", "PPercent", value, file.c_str());
  std::snprintf(value, sizeof value, "%i", OrderTag());
  WritePrivateProfileString("UI", "OrderTag", value, file.c_str());
}

// Brings the panel into line with the button, whose state must be set beforehand: down shows and
// lays out the panel, up saves its settings and hides it.
void TTradePanel::ToolButton17Click(TObject *Sender) {
  // The trading menu item's check follows the button.
  if (host_.frame && host_.frame->Menus()) host_.frame->Menus()->SetChecked(FrameMenuFlag::Trade, TradeButtonDown());
  if (TradeButtonDown()) {
    Panel7->SetVisible(true);
    if (Docked() && Splitter2) Splitter2->SetVisible(true);
    // Null as the sender, so showing the panel also moves the focus to the open page's input.
    Panel7Resize(nullptr);
    // On the login page the keys go to the customer number, or to the password when the
    // number is saved, so that a login can be typed at once (and no digit of it reaches
    // the keyboard wizard).
    if (PageId() == kPageLogin) {
      TWinControl *first = XPEdit4->Text().empty() ? static_cast<TWinControl *>(XPEdit4) : XPEdit5;
      if (first->CanFocus()) first->SetFocus();
    }
    return;
  }
  // 1. The investor: from the plug-in for the tool-bar button, else the 16 bytes given.
  char investor[17] = {};
  if (Sender == ToolButton17 || !Sender) {
    if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
  } else {
    // Here Sender is no object but the address of the investor buffer passed by CloseSession; it
    // must never be used as a TObject. The buffer must hold at least 16 bytes, and the 17th byte
    // of the local one stays zero as the terminator.
    std::memcpy(investor, Sender, 16);
  }
  // 2.
  SaveUiKeys(investor);
  // 3.
  if (Splitter2) Splitter2->SetVisible(false);
  Panel7->SetVisible(false);
  if (host_.frame) {
    if (IPageHost *pages = host_.frame->PageHost()) {
      // The hidden panel may have held the focus, so the keys go to the page window.
      if (HWND w = pages->Window()) SetFocus(w);
    }
  }
}

void TTradePanel::N37Click(TObject *) {
  SetTradeButtonDown(!TradeButtonDown());
  ToolButton17Click(ToolButton17);
}

void TTradePanel::ShowPanel() {
  if (!TradeButtonDown()) N37Click(nullptr);
}

void TTradePanel::OnTradeMinimizeClick(TObject *) {
  SetTradeButtonDown(false);
  ToolButton17Click(ToolButton17);
}

// Switches between docked and floating. Which way is decided by FloatUI, not by the present
// alignment, so a panel that a close has docked while FloatUI is still 1 takes the first branch at
// the next click: the choice changes to docked and nothing moves.
void TTradePanel::OnTradeFloatClick(TObject *Sender) {
  TradeParams &p = Params();
  // Empty when no investor is known. The panel still moves then, but nothing is read from or
  // written to an investor's file.
  const std::string investorIni = InvestorFile("Consign.ini");
  TWinControl *frame = host_.form;
  if (p.FloatUI) {
    PanelQuickDeal->SetVisible(false);
    // A null sender is the program docking the panel for its own reasons, as CloseSession does.
    // The user's choice of floating is then left as it is, in memory and in the file.
    if (Sender) {
      p.FloatUI = 0;
      if (!investorIni.empty()) WritePrivateProfileString("Script", "FloatUI", "0", investorIni.c_str());
    }
    if (!Docked()) {
      char investor[17] = {};
      if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
      if (investor[0] && IsPlainFileName(investor, 16) && !investorIni.empty()) {
        char value[64];
        // The floating place is stored before the height and top below overwrite it.
        std::snprintf(value, sizeof value, "%i,%i,%i,%i", Panel7->Left(), Panel7->Top(), Panel7->Width(),
                      Panel7->Height());
        WritePrivateProfileString("UI", "FloatPos", value, investorIni.c_str());
      }
      const int height = investorIni.empty()
                             ? kSplitterMinimum
                             : static_cast<int>(GetPrivateProfileInt("UI", "WndHeight", kSplitterMinimum,
                                                                     investorIni.c_str()));
      // A stored height below the minimum is raised as well, not just a missing one.
      Panel7->SetHeight(std::max(height, kSplitterMinimum));
      // Back at the bottom, above the status bar when there is one.
      int bottom = frame->ClientHeight();
      if (auto *status = dynamic_cast<TControl *>(frame->FindComponent("StatusBar"))) {
        if (status->Visible() && status->Align() == alBottom) bottom = status->Top();
      }
      // The top is set before the alignment because bottom-aligned controls are stacked by it.
      // With the status bar at 680 and a panel 200 high, the panel goes to 480 and the splitter to
      // 479, so the order from above is splitter, panel, status bar.
      Panel7->SetTop(bottom - Panel7->Height());
      Panel7->SetAlign(alBottom);
      if (Splitter2) {
        Splitter2->SetVisible(Panel7->Visible());
        Splitter2->SetTop(Panel7->Top() - 1);
      }
    }
  } else {
    p.FloatUI = 1;
    if (!investorIni.empty()) WritePrivateProfileString("Script", "FloatUI", "1", investorIni.c_str());
    if (Docked()) {
      if (!investorIni.empty()) {
        char value[32];
        // Taken while still docked: after SetBounds below, the height is that of the floating
        // panel.
        std::snprintf(value, sizeof value, "%i", std::max(Panel7->Height(), kSplitterMinimum));
        WritePrivateProfileString("UI", "WndHeight", value, investorIni.c_str());
        WritePrivateProfileString("UI", "WndHeight", value, UserConsign().c_str());
      }
      if (Splitter2) Splitter2->SetVisible(false);
      Panel7->SetAlign(alNone);
      char pos[64] = {};
      if (!investorIni.empty()) {
        // The text has the form in which SaveUiKeys writes it: left, top, width, height. Four
        // zeros stand for no stored place, and FloatPlace turns either into a rectangle using the
        // client size of the frame.
        GetPrivateProfileString("UI", "FloatPos", "0,0,0,0", pos, sizeof pos, investorIni.c_str());
      } else {
        std::strcpy(pos, "0,0,0,0");
      }
      const RECT r = FloatPlace(pos, frame->ClientWidth(), frame->ClientHeight());
      Panel7->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
      // Without an alignment the panel overlaps its neighbours and has to lie above them.
      Panel7->BringToFront();
    }
    // The quick-deal bar goes with the floating panel: it appears here if the option is on, and
    // docking hides it.
    ShowQuickDealBar(p.QuickDeal != 0);
  }
  // Docked() has changed, which changes both the layout and whether a frame is drawn, so the panel
  // is laid out and repainted. The null sender lets the focus follow.
  Panel7Resize(nullptr);
  Panel7->Invalidate();
}

// ---- Close ----

bool TTradePanel::IsCloseButton(TObject *Sender) const {
  // Tells a close meant to hide the panel from one that only ends the session and returns to the
  // login page. A null sender is not a button.
  return Sender && (Sender == SpeedButton1 || Sender == XPButton6 || Sender == XPButton18 || Sender == XPButton52);
}

void TTradePanel::OnTradeCloseClick(TObject *Sender) {
  // While TradeInitialize runs (it lets messages through), a close waits until it has
  // returned; XPButton5Click runs it then.
  if (loginRunning_) {
    // The request is noted whoever made it, but the sender only if it is a close button. A later
    // request from elsewhere therefore does not erase the wish to hide the panel.
    closeAsked_ = true;
    if (IsCloseButton(Sender)) closeWaiting_ = Sender;
    return;
  }
  TTradingEngine *engine = host_.engine;
  // Read before CloseSession clears the flag. A close during a relogin is not put to the user, nor
  // is one from a page below 11.
  const bool relogin = engine && engine->ReloginInProgress;
  // 1.
  if (!relogin && PageId() >= 11) {
    if (MessageBox(Window(), "关闭交易系统？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      FocusClick();
      return;
    }
  }
  CloseSession(Sender);
}

// Ends the session without asking. The order matters: automatic orders stop and their lists are
// emptied before the trading interface is finalized, and the panel is docked and back on the login
// page before it may be hidden.
void TTradePanel::CloseSession(TObject *Sender) {
  TTradingEngine *engine = host_.engine;
  // 2.
  SetTitle("澜川50-启衡版");
  if (engine) {
    engine->AutoOrdersEnabled = 0;
    engine->ReloginInProgress = false;
    engine->Arrays().conditionOrders.RemoveAll();
    engine->Arrays().presets.RemoveAll();
    // Announced once, after both lists are empty, so nobody who reacts to it sees half the change.
    engine->Conditions().Changed();
  }
  // 3.
  char investor[17] = {};
  // Fetched before the session is finalized, because the last step still needs the number to save
  // this investor's settings.
  if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, investor, nullptr);
  if (engine) {
    // The engine finalizes the session when there is one; otherwise the plug-in's own entry is
    // called directly, if it has one.
    engine->TradeFinalize();
  } else if (TradeGate.TradeFinalize()) {
    TradeGate.TradeFinalize()();
  }
  // 4.
  TradableContracts().Free();
  ClearContractCombos();
  // Hidden here in any case, since the docking below runs only for a floating panel.
  PanelQuickDeal->SetVisible(false);
  // 5.
  if (!Docked()) OnTradeFloatClick(nullptr);
  // 6.
  SetPageId(kPageLogin);
  // 7.
  if (IsCloseButton(Sender)) {
    // The button goes up first because ToolButton17Click takes its direction from it. The investor
    // buffer travels in place of the sender, so the settings are saved under the number read
    // above.
    SetTradeButtonDown(false);
    ToolButton17Click(reinterpret_cast<TObject *>(investor));
    SetupTradeSession(0);
  }
}

// ---- Fold button ----

void TTradePanel::XPButton48Click(TObject *Sender) {
  // The new state is in the Tag before the layout runs, since Metrics reads it there.
  XPButton48->SetTag(XPButton48->Tag() ? 0 : 1);
  Panel7Resize(nullptr);
  if (Sender && XPButton48->Tag()) {
    const int page = PageId();
    // Folding hides the entry panel that may hold the focus, so it moves to the page's main list.
    // Pages other than orders and trades try the positions list, and CanFocus stops the attempt
    // where that is not visible. A null sender leaves the focus alone.
    TWinControl *target = page == kPageTodayOrders ? static_cast<TWinControl *>(XPListView1)
                          : page == kPageTodayTrades ? static_cast<TWinControl *>(XPListView2)
                                                     : static_cast<TWinControl *>(XPListView3);
    if (target->CanFocus()) target->SetFocus();
  }
}

void TTradePanel::XPButton48DrawCaption(TObject *, HDC dc, const RECT *rect) {
  // A chevron of pixels centred in the button: pointing left while the entry panel shows,
  // right while it is folded.
  const bool right = XPButton48->Tag() != 0;
  const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  const COLORREF shades[4] = {0xC0C0C0, 0x808080, 0xD8D8D8, 0x000000};
  for (int row = -3; row <= 3; ++row) {
    // Depth runs from 0 at the end rows to 3 in the middle. Pointing left, x0 goes from cx + 1 at
    // the ends to cx - 2 at the tip; pointing right, from cx - 2 to cx + 1. Both shapes thus cover
    // the same columns.
    const int depth = 3 - std::abs(row);
    const int x0 = right ? cx - 1 + depth - 1 : cx + 1 - depth;
    SetPixel(dc, x0 - 1, cy + row, shades[0]);
    SetPixel(dc, x0, cy + row, shades[3]);
    SetPixel(dc, x0 + 1, cy + row, shades[1]);
    // One lighter pixel beyond each end, in rows -4 and 4, softens the tips of the stroke.
    if (std::abs(row) == 3) SetPixel(dc, x0, cy + row + (row < 0 ? -1 : 1), shades[2]);
  }
}

// ---- Focus ----

void TTradePanel::FocusOrderPanel() { orderEntry_->FocusOrderPanel(); }

void TTradePanel::FocusClick() {
  const int page = PageId();
  // The focus goes where a click on the target puts it, given directly: a synthetic click
  // at the corner could land in a window that covers it.
  if (page >= kPageTrading && page <= kPagePositions && !XPButton48->Tag()) {
    // The button block: the keys for keyboard ordering, or the simple panel's fields.
    orderEntry_->ClickBlock();
    return;
  }
  // Used when the entry panel is folded or the page has none: the focus goes to the navigation
  // control of the present mode, the tree when docked and the tabs when floating.
  TWinControl *target = Docked() ? static_cast<TWinControl *>(XPTreeView1) : static_cast<TWinControl *>(XPTabControl1);
  if (target->CanFocus()) target->SetFocus();
}

// ---- Engine-facing state ----

int TTradePanel::PageId() const { return static_cast<int>(Panel11->Tag()); }

// The page lives in Panel11's Tag. Setting the page that is already open still lays everything out
// again and may move the focus, because Panel7Resize gets a null sender.
void TTradePanel::SetPageId(int id) {
  Panel11->SetTag(id);
  Panel7Resize(nullptr);
}

void TTradePanel::SetLoginStatus(const std::string &text, bool red) {
  Label10->Font()->SetColor(red ? clRed : clBlue);
  Label10->SetCaption(text);
}

// A negative state means a broken connection. The state is kept in the splitter's Tag, or in
// connectionState_ when the frame has no splitter, and ConnectionState reads it from the same
// place.
void TTradePanel::SetConnectionState(int state) {
  if (Splitter2) {
    Splitter2->SetTag(state);
    // High enough for a line of text while there is one to show.
    Splitter2->SetHeight(state < 0 || !sessionNotice_.empty() ? 22 : 10);
    Splitter2->Invalidate();
  } else {
    connectionState_ = state;
  }
  // A floating panel shows the state in its caption, so it is repainted as well as the splitter.
  Panel7->Invalidate();
}

void TTradePanel::ShowSessionNotice(const std::string &text) {
  // An unchanged notice costs no repaint, so this may be called as often as wanted.
  if (text == sessionNotice_) return;
  sessionNotice_ = text;
  // The state is set to its own value for the side effects: the splitter gets its height for the
  // new notice, and both places are repainted.
  SetConnectionState(ConnectionState());
}

int TTradePanel::ConnectionState() const {
  return Splitter2 ? static_cast<int>(Splitter2->Tag()) : connectionState_;
}

void TTradePanel::SelectServer(int index) {
  // An index outside the list is ignored and the present choice stays.
  if (index >= 0 && index < XPListBox1->Items()->Count()) XPListBox1->SetItemIndex(index);
}

void TTradePanel::SetTitle(const std::string &title) {
  title_ = title;
  Application->SetTitle(title);
  if (!Docked()) Panel7->Invalidate();
}

void TTradePanel::ShowPageStatus(int page, const std::string &text, bool red) {
  // These page numbers are not those of PageId: 0 is orders, 1 trades, 2 positions and 3 queries.
  // Any other number is ignored.
  TLabel *label = page == 0 ? Label13 : page == 1 ? Label15 : page == 2 ? Label14 : page == 3 ? Label22 : nullptr;
  if (!label) return;
  label->Font()->SetColor(red ? clRed : clBlue);
  label->SetCaption(text);
  label->SetVisible(true);
  if (label == Label15) lists_->Panel14Resize(nullptr);  // the trade list moves below it
}

void TTradePanel::SetText(const char *control, const std::string &text, int colour) {
  if (!control) return;
  TControl *c = FindNamedControl(Panel7, control);
  if (!c) {
    // A text for a name with no control under Panel7 is kept, and Text gives it back, so a caller
    // can set and read values without knowing whether a control exists.
    texts_[control] = text;
    return;
  }
  if (auto *l = dynamic_cast<TLabel *>(c)) {
    // Colour 1 is blue and 2 is red; any other value leaves the label's colour as it was. Controls
    // that are not labels take only the text.
    if (colour == 1) l->Font()->SetColor(clBlue);
    if (colour == 2) l->Font()->SetColor(clRed);
  }
  c->SetText(text);
}

std::string TTradePanel::Text(const char *control) const {
  if (!control) return std::string();
  // A real control takes precedence over a kept text of the same name.
  if (TControl *c = FindNamedControl(Panel7, control)) return c->Text();
  auto it = texts_.find(control);
  return it == texts_.end() ? std::string() : it->second;
}

void TTradePanel::ScrollToEnd(const char *control) {
  if (!control) return;
  if (auto *edit = dynamic_cast<TCustomEdit *>(FindNamedControl(Panel7, control))) panelparts::ScrollToEnd(edit);
}

bool TTradePanel::Checked(const char *control) const {
  if (!control) return false;
  if (auto *c = dynamic_cast<TCheckBox *>(FindNamedControl(Panel7, control))) return c->Checked();
  // A missing control or one of another type counts as not checked; ItemIndex likewise answers -1,
  // the value for no selection.
  return false;
}

int TTradePanel::ItemIndex(const char *control) const {
  if (!control) return -1;
  if (auto *c = dynamic_cast<TCustomComboBox *>(FindNamedControl(Panel7, control))) return c->ItemIndex();
  return -1;
}

void TTradePanel::ShowQuickDealBar(bool show) {
  // The bar takes over the entry panel's values before it is shown, so it does not appear with old
  // ones.
  if (show && orderEntry_) orderEntry_->CopyPanelToQuickDeal(true, true, true);
  PanelQuickDeal->SetVisible(show);
}

void TTradePanel::BankRequestRefused(const std::string &text) {
  // The bank page is the last part MakeContainers creates, so there may be none yet when a call
  // comes early.
  if (bank_) bank_->RequestRefused(text);
}

int TTradePanel::QueriesTab() const { return XPTabControl2->TabIndex(); }

void TTradePanel::AppendPane(const std::string &line) {
  // pane_ holds the same lines as the rich edit. AppendPane and ClearPane change both together,
  // and a new way of writing to the control must do so too.
  pane_.push_back(line);
  XPRichEdit1->Lines()->Add(line);
}

void TTradePanel::ClearPane() {
  pane_.clear();
  XPRichEdit1->Clear();
}

void TTradePanel::SetProgressButton(const std::string &caption) { XPButton19->SetCaption(caption); }

// Kept in Panel7's Tag, apart from the page now open, which is in Panel11's.
void TTradePanel::RememberPage(int page) { Panel7->SetTag(page); }

// ---- The factory ----

std::unique_ptr<ITradingPanel> MakeTradingPanel(IMainFrame &frame) {
  TCustomForm *form = frame.Form();
  if (!form) return nullptr;
  TradePanelHost host;
  host.form = form;
  // A component that is missing or of another type gives null. The splitter and the tool button
  // may be null, and the panel tests for that before using them.
  host.panel7 = dynamic_cast<TPanel *>(form->FindComponent("Panel7"));
  host.splitter2 = dynamic_cast<TSplitter *>(form->FindComponent("Splitter2"));
  host.toolButton17 = dynamic_cast<TSpeedButton *>(form->FindComponent("ToolButton17"));
  // The frame's window is not made here (the frame is still being constructed): the panel
  // asks the frame for it when it needs it.
  host.engine = dynamic_cast<TTradingEngine *>(frame.TradingEngine());
  // Only a pointer is kept, so the frame must outlive the panel.
  host.frame = &frame;
  // The investor's folder name is appended to this text directly, so it must end with a path
  // separator.
  host.userFolder = UserPath;
  // Panel7 is used throughout without a test, so without it no panel is made and the caller gets
  // null.
  if (!host.panel7) return nullptr;
  return std::make_unique<TTradePanel>(host);
}
