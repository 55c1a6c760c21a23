// TMFrame: construction, start-up (FormCreate), first showing, closing, resizing, hints and
// the messenger. The message hub is in TMFrameHub.cpp, the timers in TMFrameTimers.cpp,
// the connection and the push subscription in TMFrameConnection.cpp.
#include "mainframe/TMFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "elib/EToolTip.h"
#include "forms/TScreen.h"
#include "formula/CNrIndexManager.h"
#include "frame/FrameMessages.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/FrameStatusBar.h"
#include "mainframe/FrameToolButton.h"
#include "mainframe/PasswordChange.h"
#include "pages/PageStore.h"
#include "pages/PageTable.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/OutsideChannel.h"
#include "platform/Profile.h"
#include "platform/WindowPlacement.h"
#include "quoteviews/TAlarm.h"

FrameTimerState TMFrame::timerState;

namespace {

constexpr const char *kSkinIni = ".\\skin\\default\\skin.ini";
constexpr const char *kMessengerProgram = ".\\NorvMsgr.dll";
constexpr int kMessengerBlockSize = 128;

void UserFile(char *out, size_t size, const char *name) { std::snprintf(out, size, "%s%s", UserPath, name); }

// The page has no file of its own.
bool HasNoPageFile(const char *path) { return path == nullptr || path[0] == 0 || IsDefaultPagePath(path); }

// The longest prefix of a GBK text within maxBytes that does not cut a character.
std::string CutGbk(const std::string &text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t step = (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    if (i + step > maxBytes) break;
    i += step;
  }
  return text.substr(0, i);
}

}  // namespace

// ---- Construction ----

TMFrame::TMFrame(TComponent *owner) : TForm(owner) {
  MFrame = this;
  guiThread_ = GetCurrentThreadId();
  SetName("MFrame");
  SetCaption("芮勤大师");
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetBorderStyle(bsNone);
  SetFormStyle(fsMDIForm);
  SetWindowState(wsMaximized);
  MakeControls();
  menuBar = new EMenuBar(MainMenu1->Items());

  const FrameServices &services = GetFrameServices();
  tradingEngine_ = services.tradingEngine(*this);  // the six trading arrays
  status_.clock = 0;
  status_.index1 = FrameIndexInstrument{};
  status_.index2 = FrameIndexInstrument{};
  status_.tickerList = nullptr;
  status_.tickerOffset = 0;
  lineToolBox = nullptr;
  hintTip = nullptr;
  messengerWindow = nullptr;
  currentDrawingTool = -1;
  reconnectCounter = -1;
  ReadSkinColours();
  menus_ = services.menus(*this);
  statusBar_ = services.statusBar ? services.statusBar(*this) : MakeFrameStatusBar(*this);
  quoteStrip_ = services.quoteStrip ? services.quoteStrip(*this) : MakeFrameQuoteStrip(*this);
  tradingPanel_ = services.tradingPanel(*this);
  alertWindows_ = services.alertWindows(*this);
  messageWindows_ = services.messageWindows(*this);
  infoWindows_ = services.infoWindows(*this);
  UpdateMenuHotKeys();

  OnCreate = Method(this, &TMFrame::FormCreate);
  OnShow = Method(this, &TMFrame::FormShow);
  OnCloseQuery = Method(this, &TMFrame::FormCloseQuery);
  OnClose = Method(this, &TMFrame::FormClose);
  OnResize = Method(this, &TMFrame::FormResize);
  OnActivate = Method(this, &TMFrame::FormActivate);
}

TMFrame::~TMFrame() {
  // What closing did not get to (a frame deleted without closing) goes now, in the order of
  // FormClose.
  DeleteRequestLink();
  DeleteRealTimeLink();
  keyboardWizard_.reset();
  if (alertWindows_) alertWindows_->CloseAll();
  if (AlarmEngine) {
    delete AlarmEngine;
    AlarmEngine = nullptr;
  }
  if (pageHost_) {
    delete pageHost_;
    pageHost_ = nullptr;
  }
  while (status_.tickerList) {
    TickerNode *next = status_.tickerList->next;
    delete status_.tickerList;
    status_.tickerList = next;
  }
  if (Application->OnHint) {
    Application->OnHint = nullptr;
    Application->ShowHint = true;
  }
  Application->OnMessage = nullptr;
  delete hintTip;
  hintTip = nullptr;
  delete lineToolBox;
  lineToolBox = nullptr;
  delete marketStore;
  marketStore = nullptr;
  delete blockStore;
  blockStore = nullptr;
  WipeSecret(quotePassword, sizeof quotePassword);
  // The six arrays go with the engine; then the menu bar, then the form.
  infoWindows_.reset();
  messageWindows_.reset();
  alertWindows_.reset();
  tradingPanel_.reset();
  quoteStrip_.reset();
  statusBar_.reset();
  menus_.reset();
  tradingEngine_.reset();
  delete menuBar;
  menuBar = nullptr;
  if (MFrame == this) MFrame = nullptr;
}

void TMFrame::MakeControls() {
  auto panel = [this](TWinControl *parent, const char *name, TAlign align, int size) {
    auto *p = new TPanel(this);
    p->SetParent(parent);
    p->SetName(name);
    p->SetCaption("");
    p->SetAlign(align);
    if (align == alTop || align == alBottom) p->SetHeight(size);
    if (align == alLeft || align == alRight) p->SetWidth(size);
    p->SetBevelOuter(bvNone);
    return p;
  };
  // The menu bar's host lies outside what the frame aligns (AlignControls places it).
  Panel9 = panel(this, "Panel9", alNone, 0);
  Panel9->SetBounds(0, 0, Width(), 24);
  ToolBar1 = panel(this, "ToolBar1", alTop, 26);
  // The tool bar in the skin's Background with a line in Border at its right edge; the
  // buttons draw themselves (FrameToolButton.h).
  ToolBarEdge = panel(ToolBar1, "ToolBarEdge", alRight, 1);
  // The menu bar's window fills Panel9 whatever its size.
  Panel9->OnResize = [this](TObject *) {
    if (!menuBar || !menuBar->m_hWnd) return;
    MoveWindow(menuBar->m_hWnd, 0, 0, Panel9->Width(), Panel9->Height(), TRUE);
    menuBar->Resize(Panel9->Width(), Panel9->Height());
  };
  // Each button's hint names it; the hot-key captions add the keys of those that have a
  // command (UpdateMenuHotKeys).
  auto button = [this](const char *name, const char *caption, const char *hint, int left, int width) {
    auto *b = new TFrameToolButton(this, *this);
    b->SetParent(ToolBar1);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetFlat(true);
    b->SetBounds(left, 1, width, 24);
    return b;
  };
  ToolButton17 = button("ToolButton17", "交易", "交易", 2, 40);
  ToolButton17->SetGroupIndex(17);
  ToolButton17->SetAllowAllUp(true);
  ToolButton21 = button("ToolButton21", "报价排", "报价排", 44, 52);
  ToolButton23 = button("ToolButton23", "页面循环 Ctrl+S", "页面循环", 98, 104);
  ToolButton23->OnClick = Method(this, &TMFrame::ToolButton23Click);
  LineBtn = button("LineBtn", "画线工具 Alt+F12", "画线工具", 204, 110);

  // The status bar first, so that it stays below the trading panel.
  StatusBar = panel(this, "StatusBar", alBottom, 15);
  auto drawn = [this](const char *name, TAlign align, int size) {
    auto *p = new TOwnerDrawPanel(this);
    p->SetParent(StatusBar);
    p->SetName(name);
    p->SetCaption("");
    p->SetAlign(align);
    if (align == alLeft || align == alRight) p->SetWidth(size);
    p->SetBevelOuter(bvNone);
    return p;
  };
  Panel2 = drawn("Panel2", alLeft, 369);
  Panel6 = drawn("Panel6", alRight, 36);
  Panel5 = drawn("Panel5", alRight, 73);
  Panel5->SetHint("未联机");
  Panel5->SetShowHint(true);
  Panel3 = drawn("Panel3", alRight, 82);
  Panel1 = drawn("Panel1", alClient, 0);

  Panel7 = panel(this, "Panel7", alBottom, kTradePanelMinimum);
  Panel7->SetVisible(false);
  Splitter2 = new TSplitter(this);
  Splitter2->SetParent(this);
  Splitter2->SetName("Splitter2");
  Splitter2->SetAlign(alBottom);
  Splitter2->SetMinSize(kTradePanelMinimum);
  Splitter2->SetVisible(false);

  DrawGrid1 = new TDrawGrid(this);
  DrawGrid1->SetParent(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetAlign(alRight);
  DrawGrid1->SetWidth(150);
  DrawGrid1->SetVisible(false);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetAlign(alRight);
  Splitter1->SetVisible(false);

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = Method(this, &TMFrame::Timer1Timer);
  Timer2 = new TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetInterval(30);
  Timer2->OnTimer = Method(this, &TMFrame::Timer2Timer);

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  // The bars' menu: the tool bar's and the status bar's.
  ToolBar1->SetPopupMenu(PopupMenu1);
  StatusBar->SetPopupMenu(PopupMenu1);
}

void TMFrame::ReadSkinColours() {
  skinBackground = GetPrivateProfileInt("Color", "Background", 16777215, kSkinIni);
  skinHotBackground = GetPrivateProfileInt("Color", "HotBackground", 13041111, kSkinIni);
  skinBorder = GetPrivateProfileInt("Color", "Border", 12566463, kSkinIni);
  skinCtrlBorder = GetPrivateProfileInt("Color", "CtrlBorder", 0, kSkinIni);
  if (ToolBar1) ToolBar1->SetColor(static_cast<TColor>(skinBackground));
  if (ToolBarEdge) ToolBarEdge->SetColor(static_cast<TColor>(skinBorder));
}

// ---- Start-up ----

void TMFrame::FormCreate(TObject *) {
  const FrameServices &services = GetFrameServices();
  // 1. The trading panel's window procedures.
  tradingPanel_->ReplaceWindowProcs();
  // 2. Formula store, page index, news index.
  FormulaStore.Load();
  LoadPageIndex(Handle());
  NewsIndex.Load();
  // 3. The trading panel's height.
  char consign[MAX_PATH];
  UserFile(consign, sizeof consign, "Consign.ini");
  const int wndHeight =
      static_cast<int>(GetPrivateProfileInt("UI", "WndHeight", Splitter2->MinSize(), consign));
  Panel7->SetHeight(std::max(wndHeight, kTradePanelMinimum));
  // 4. Trading session set-up (binds the plug-in, shows the trading login page).
  tradingPanel_->SetupTradeSession(0);
  // 5. The data-core hooks, the private temporary folder among them.
  InstallDataCoreHooks(Handle());
  // 6.
  std::memcpy(status_.connectionLetters, "L\0C\0Q\0H\0", 8);
  quoteCycling = 0;
  menus_->SetChecked(FrameMenuFlag::TrendFirst, true);
  SetWindowState(wsMaximized);
  ReadTimerSettings();
  if (!keyboardWizard_ && services.keyboardWizard) keyboardWizard_ = services.keyboardWizard(*this);
  pageHost_ = nullptr;
  // 7. The start-up login. A market store that could not be built on its start-up thread
  // has asked the frame to close as well: the start-up stops there too.
  if (!QuoteLogin(0) || closingAtStartup) return;
  // 8. The block store.
  blockStore = new TBlockGroup;
  // 9. Menus built from data.
  menus_->BuildDataMenus();
  // 10. Timer, hints and the key routing's message hook.
  Timer1->SetEnabled(true);
  Application->OnHint = Method(this, &TMFrame::AppHint);
  // The frame's tip shows every hint; the class library's own hint window would draw the
  // same text a second time over it.
  Application->ShowHint = false;
  Application->OnMessage = [this](MSG &msg, bool &handled) { AppMessage(msg, handled); };
  // 11. The real-time link.
  if (TRealDataClnt *rt = RealTimeLink()) {
    if (rt->ConnectAndLogin()) {
      reconnectCounter = kReconnectAttempts;
      for (int m = 0; m < kMaxMarkets; ++m) {
        if (TMarketData *market = TDataIO::markets[m]) {
          for (int c = 0; c < market->CategoryCount(); ++c) market->ResetCategory(c);
        }
      }
    } else {
      MessageBox(Handle(), "连接服务器失败，无法取得即时数据。  ", "网络错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      DeleteRealTimeLink();
    }
  }
  // 12. Colour-scheme and time-zone menus.
  menus_->BuildSchemeAndZoneMenus();
  // 13. View settings.
  ApplyViewSettings();
  // 14. The quote strip; the quick-order bar and the splitters in the skin's background.
  quoteStrip_->ReadSettings();
  if (auto *quickOrderBar = dynamic_cast<TControl *>(FindComponent("PanelQuickDeal")))
    quickOrderBar->SetColor(static_cast<TColor>(skinBackground));
  Splitter1->SetColor(static_cast<TColor>(skinBackground));
  Splitter2->SetColor(static_cast<TColor>(skinBackground));
  // 15. The menu bar's caption.
  char caption[64] = {};
  GetPrivateProfileString("PARAMETER", "Caption", "", caption, sizeof caption, kSharedSettingFile);
  if (caption[0]) menuBar->SetCaption(caption);
  // 16. The web menu.
  menus_->BuildWebMenu();
  // 17. The menu bar's window.
  menuBar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, Panel9->Width(), Panel9->Height(), Panel9->Handle());
  menuBar->Layout();
  // 18. The alert engine.
  if (!AlarmEngine) AlarmEngine = new TAlarm(this);
  // 19. The status-bar index instruments.
  FindIndexInstruments();
  // 20. The messenger.
  StartMessenger();
  // 21. The newest news.
  if (RequestLink()) {
    NewsIndex.listRequested = 1;
    RequestOperations().RequestNews(0, 0);
  }
  // 22. The user's web page: an http or https address only, as one argument.
  char web[512] = {};
  GetPrivateProfileString("UserInfo", "UserWeb", "", web, sizeof web, "..\\cfg\\usersetting.ini");
  if (web[0] && IsWebAddress(web) && services.openUrl) services.openUrl(web);
  // 23. The window's place.
  PlaceFromWndPos();
}

void TMFrame::ApplyViewSettings() {
  auto flag = [this](FrameMenuFlag f, const char *key, int def) {
    menus_->SetChecked(f, ReadSettingInt("Parameter", key, def) != 0);
  };
  flag(FrameMenuFlag::TickFirst, "TickFirst", 1);
  flag(FrameMenuFlag::TrendFirst, "TrendFirst", 1);
  flag(FrameMenuFlag::ReportGridding, "ReportGridding", 0);
  flag(FrameMenuFlag::ToolBar, "ToolBar", 1);
  flag(FrameMenuFlag::StatusBar, "StatusBar", 1);
  flag(FrameMenuFlag::AutoSavePage, "AutoSavePage", 1);
  if (ReadSettingInt("PARAMETER", "Directbysell", 1) != 0) {
    tradingPanel_->SetTradeButtonDown(true);
    ToolButton17->SetDown(true);
    PostMessage(Handle(), WM_FRAME_TOGGLETRADE, 0, 0);
  }
  ToolBar1->SetVisible(menus_->Checked(FrameMenuFlag::ToolBar));
  StatusBar->SetVisible(menus_->Checked(FrameMenuFlag::StatusBar));
}

void TMFrame::PlaceFromWndPos() {
  char pos[64] = {};
  ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
  int state = 0, left = 0, top = 0, width = 0, height = 0;
  const bool parsed =
      std::sscanf(pos, "%d,%d,%d,%d,%d", &state, &left, &top, &width, &height) == 5 && width > 0 && height > 0;
  const bool maximised = pos[0] == 0 || pos[0] == '1' || pos[0] == '2';
  if (maximised || !parsed) {
    // The frame stays maximised. A restore brings it to the normal place it was closed
    // with, or to one that holds its parts when none was kept.
    const RECT saved{left, top, left + width, top + height};
    KeepNormalPlace(maximised && parsed && UsableNormalPlace(saved) ? saved : DefaultNormalPlace());
    return;
  }
  SendMessage(Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  SetWindowState(wsNormal);
  SetWindowLongPtr(Handle(), GWL_STYLE, GetWindowLongPtr(Handle(), GWL_STYLE) | WS_THICKFRAME);
  SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
  UpdateBoundsFields(left, top, width, height);
}

bool TMFrame::UsableNormalPlace(const RECT &r) const {
  // A place that covers the whole work area is a maximised one (as a frame closed
  // maximised or in full screen once kept it): no normal place.
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return true;
  return r.right - r.left < work.right - work.left || r.bottom - r.top < work.bottom - work.top;
}

RECT TMFrame::DefaultNormalPlace() {
  RECT work{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) work = RECT{0, 0, 1024, 768};
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  // Room for what a restored frame shows: its sizing border, the menu bar, the tool bar,
  // the page at its least, the trading panel's splitter and the panel at its height, and
  // the status bar.
  const int border = 2 * GetSystemMetrics(SM_CYFRAME);
  const int parts = border + Panel9->Height() + (ToolBar1->Visible() ? ToolBar1->Height() : 0) +
                    Splitter2->MinSize() + Splitter2->Height() + std::max(Panel7->Height(), kTradePanelMinimum) +
                    (StatusBar->Visible() ? StatusBar->Height() : 0);
  // Three quarters of the work area, as a window placed by the system gets, at least the
  // frame's least tracking size and that room, at most the work area; centred in it.
  const int width = std::min(std::max(workWidth * 3 / 4, 640), workWidth);
  const int height = std::min(std::max({workHeight * 3 / 4, 480, parts}), workHeight);
  const int left = work.left + (workWidth - width) / 2, top = work.top + (workHeight - height) / 2;
  return RECT{left, top, left + width, top + height};
}

void TMFrame::KeepNormalPlace(const RECT &r) {
  if (IsZoomed(Handle()) || IsIconic(Handle())) {
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (!GetWindowPlacement(Handle(), &place)) return;
    place.rcNormalPosition = r;
    SetWindowPlacement(Handle(), &place);
    return;
  }
  // Not shown yet: the window, maximised when it is shown, keeps this place as its normal
  // one.
  SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TMFrame::FindIndexInstruments() {
  auto find = [](const char *code, int marketNo, FrameIndexInstrument &out) {
    out = FrameIndexInstrument{};
    int market = marketNo;
    STKNAME *entry = TDataIO::FindStock(code, &market, 0);
    TMarketData *m = TDataIO::Market(marketNo);
    if (!entry || market != marketNo || !m) return;
    const int index = static_cast<int>(entry - m->names);
    if (index < 0 || index >= m->count) return;
    out.index = index;
    out.reference = m->quotes[index].reference;
    out.last = m->quotes[index].last;
    out.amount = m->quotes[index].amount;
  };
  find("000001", 0, status_.index1);
  find("399001", 1, status_.index2);
}

// ---- Showing ----

void TMFrame::FormShow(TObject *) {
  if (closingAtStartup || pageHost_) return;
  const FrameServices &services = GetFrameServices();
  if (services.pageHost) pageHost_ = services.pageHost(*this, 0, nullptr);
  PostMessage(Handle(), WM_FRAME_REQUESTINFO, 0, 0);
}

void TMFrame::ReplacePageHost(int mode) {
  const FrameServices &services = GetFrameServices();
  // The views go with the old page: not while a modal loop (a view's dialog) runs.
  if (closingAtStartup || !services.pageHost || Application->ModalLevel() > 0) return;
  IPageHost *old = pageHost_;
  pageHost_ = services.pageHost(*this, mode, nullptr);
  if (old) {
    if (HWND w = old->Window()) SendMessage(w, WM_CLOSE, 0, 0);
    delete old;
  }
}

// ---- Closing ----

void TMFrame::EndSession() {
  if (sessionEnding || !HandleAllocated()) return;
  // A modal box holds the frame disabled, a drawn popup menu disables nothing: the menus
  // are ended and the boxes cancelled as Esc would, and the end comes again once their
  // loops have returned, so that nothing that the shutdown frees is still used by a
  // dialog's or a menu's caller. A box that will not go is left after a while.
  const bool menuUp = platform::PopupMenuTracking();
  if ((menuUp || !IsWindowEnabled(Handle())) && endSessionTries_ < 50) {
    ++endSessionTries_;
    if (menuUp) EndMenu();
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (TCustomForm *form = Screen->Forms(i); form && form->Modal()) form->SetModalResult(mrCancel);
    struct Boxes {
      HWND frame;
      std::vector<HWND> found;
    } boxes{Handle(), {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
          auto *b = reinterpret_cast<Boxes *>(lp);
          const bool captioned = (GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
          if (h != b->frame && captioned && IsWindowVisible(h) && IsWindowEnabled(h) && !FindControl(h))
            b->found.push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    for (HWND box : boxes.found) PostMessage(box, WM_CLOSE, 0, 0);
    PostMessage(Handle(), WM_ENDSESSION, TRUE, 0);
    return;
  }
  // The trading login lets messages through between its servers: a shutdown in there would
  // end no session, and the login would then open one that nobody ends. The panel tells
  // the frame the end again once the login has returned.
  if (tradingPanel_->PutOffUntilLoginReturns(WM_ENDSESSION)) return;
  sessionEnding = 1;
  Close();
}

void TMFrame::FormCloseQuery(TObject *, bool &CanClose) {
  CanClose = true;
  if (closingAtStartup || sessionEnding || shutDown_) return;
  // The trading login lets messages through between its servers: the frame closes once it
  // has returned, so that its close ends the session the login opens.
  if (tradingPanel_->PutOffUntilLoginReturns(WM_CLOSE)) {
    CanClose = false;
    return;
  }
  if (pageHost_ && HasNoPageFile(pageHost_->PagePath())) {
    const int answer = MessageBox(Handle(), "对默认页面所作的修改不会被保存，是否另存当前页面？  ", "确认",
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3 | MB_TOPMOST);
    if (answer == IDNO) return;
    if (answer != IDYES) {
      CanClose = false;
      return;
    }
    for (int i = 0; i < pageHost_->ViewCount(); ++i) {
      IView *view = pageHost_->ViewAt(i);
      if (view && view->Kind() == VIEW_EMPTY) {
        MessageBox(Handle(), "请先指定空白窗口的内容。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        CanClose = false;
        return;
      }
    }
    // The frame closes only when the page was really saved (a cancelled name or a failed
    // write keeps it open, with the page).
    CanClose = pageHost_->SavePage(1);
    return;
  }
  CanClose = MessageBox(Handle(), "退出金融投资分析系统？  ", "确认",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST) == IDYES;
}

void TMFrame::FormClose(TObject *, TCloseAction &) {
  // The shutdown runs once (a close asked for again after it finds nothing to do).
  if (shutDown_) return;
  shutDown_ = true;
  const FrameServices &services = GetFrameServices();
  // 1. The messenger's quit notice.
  if (messengerWindow) {
    PostMessage(messengerWindow, WM_FRAME_MESSENGER, kMessengerQuit, 0);
    messengerWindow = nullptr;
  }
  // 2. Trading.
  char account[17] = {};
  tradingEngine_->ClearLoginCheck();
  tradingEngine_->Arrays().conditionOrders.RemoveAll();
  tradingEngine_->Arrays().presets.RemoveAll();
  tradingEngine_->GetInvestorAccount(account);
  tradingEngine_->TradeFinalize();
  tradingEngine_->FreeContractTable();
  // 4. The ticker; no more reconnects.
  while (status_.tickerList) {
    TickerNode *next = status_.tickerList->next;
    delete status_.tickerList;
    status_.tickerList = next;
  }
  reconnectCounter = -1;
  // 5. Both links, the keyboard wizard, the drawing-tool box.
  DeleteRequestLink();
  DeleteRealTimeLink();
  keyboardWizard_.reset();
  if (lineToolBox) {
    if (lineToolBox->HandleAllocated()) SendMessage(lineToolBox->Handle(), WM_CLOSE, 0, 0);
    delete lineToolBox;
    lineToolBox = nullptr;
  }
  // Every store is written before what it is written from is torn down and before any box
  // stands: a box runs a loop in which the display can be lost, and the last words then
  // find them written (the trading panel's state of step 3, the settings of 6, the column
  // schemes of 7, the alerts of 8, the last page and the page of 9, the blocks and the
  // snapshots of 11). The teardown below writes what it writes once more, with what came
  // meanwhile.
  SaveStores(account);
  // The trading stores that still could not be written are named in one box.
  tradingEngine_->ShowFailingStores();
  // A password change still on its way ends before the program does: its thread is joined
  // here, with the loop running, where a box may stand (every store is written and nothing
  // is torn down yet), and its box is shown meanwhile.
  WaitForPasswordChange();
  tornDown_ = true;
  // 8. Alert windows and engine (which saves ALARM.SET).
  alertWindows_->CloseAll();
  if (AlarmEngine) {
    delete AlarmEngine;
    AlarmEngine = nullptr;
  }
  // 9. The page host (the page saves itself when auto-save is on), the splitter overlay.
  if (pageHost_) {
    if (HWND w = pageHost_->Window()) SendMessage(w, WM_CLOSE, 0, 0);
    delete pageHost_;
    pageHost_ = nullptr;
    if (services.deleteSplitterOverlay) services.deleteSplitterOverlay();
  }
  // 10. The task bar (full-screen mode may have hidden it).
  ShowTaskBar();
  // 11. Hints, market store (each market writes its snapshot), block store, menu bar window.
  Application->OnHint = nullptr;
  Application->ShowHint = true;
  Application->OnMessage = nullptr;
  delete hintTip;
  hintTip = nullptr;
  delete marketStore;
  marketStore = nullptr;
  delete blockStore;
  blockStore = nullptr;
  menuBar->Destroy();
}

void TMFrame::SaveStores(const char *account) {
  // The trading stores whose latest save failed (the close's step 2).
  tradingEngine_->RetryFailingStores();
  // 3. The trading panel's state in the investor's folder.
  WriteTradePanelState(account);
  // 6. The settings: not when the start was given up, which read none of them.
  if (!closingAtStartup) WriteShutdownSettings();
  // 7. The quote board's column schemes.
  if (const FrameServices &services = GetFrameServices(); services.saveColumnSchemes) services.saveColumnSchemes();
  // 8. ALARM.SET.
  if (AlarmEngine) AlarmEngine->Save();
  // 9. The last page, and the page itself when it saves itself.
  if (pageHost_) {
    const char *path = pageHost_->PagePath();
    if (path && path[0]) WriteLastPage(path);
    if (menus_->Checked(FrameMenuFlag::AutoSavePage)) pageHost_->SavePage(2);
  }
  // 11. User blocks whose last save failed; each market's snapshot (only a market that
  // loaded instruments has one to write).
  TBlockGroup::SaveUnsavedUserBlocks();
  for (TMarketData *market : TDataIO::markets)
    if (market && market->status == 0 && market->count > 0) market->WriteSnapshot(market->count);
}

// The trading panel's place and state in the investor's folder (shutdown step 3).
void TMFrame::WriteTradePanelState(const char *account) {
  if (!account[0] || !tradingPanel_->PanelVisible() || !IsPlainFileName(account, 16)) return;
  char investorConsign[MAX_PATH];
  std::snprintf(investorConsign, sizeof investorConsign, "%s%s\\Consign.ini", UserPath, account);
  char value[64];
  if (tradingPanel_->Docked()) {
    std::snprintf(value, sizeof value, "%i", std::max(tradingPanel_->PanelHeight(), kTradePanelMinimum));
    WritePrivateProfileString("UI", "WndHeight", value, investorConsign);
    char userConsign[MAX_PATH];
    UserFile(userConsign, sizeof userConsign, "Consign.ini");
    WritePrivateProfileString("UI", "WndHeight", value, userConsign);
  } else {
    const RECT r = tradingPanel_->FloatBounds();
    std::snprintf(value, sizeof value, "%i,%i,%i,%i", r.left, r.top, r.right - r.left, r.bottom - r.top);
    WritePrivateProfileString("UI", "FloatPos", value, investorConsign);
  }
  WritePrivateProfileString("UI", "HideTradePanel", tradingPanel_->HideTradePanel() ? "1" : "0", investorConsign);
  std::snprintf(value, sizeof value, "%i", tradingPanel_->PositionPercent());
  WritePrivateProfileString("UI", "PPercent", value, investorConsign);
  std::snprintf(value, sizeof value, "%i", tradingPanel_->OrderTag());
  WritePrivateProfileString("UI", "OrderTag", value, investorConsign);
}

void TMFrame::SaveOnLostScreen() {
  // The close wrote every store before it began to tear things down.
  if (tornDown_) return;
  char account[17] = {};
  tradingEngine_->GetInvestorAccount(account);
  SaveStores(account);
}

void TMFrame::WriteShutdownSettings() {
  WriteUserString("Parameter", "TickFirst", menus_->Checked(FrameMenuFlag::TickFirst) ? "1" : "0");
  WriteUserString("Parameter", "TrendFirst", menus_->Checked(FrameMenuFlag::TrendFirst) ? "1" : "0");
  const bool direct = tradingPanel_->PanelVisible() ||
                      (tradingPanel_->ShownPageId() > 10 && tradingPanel_->FloatingWindowOption());
  WriteUserString("Parameter", "Directbysell", direct ? "1" : "0");
  char value[96];
  std::snprintf(value, sizeof value, "%d", CurrentTheme);
  WriteUserString("Parameter", "LastTheme", value);
  quoteStrip_->WriteSettings();
  int state = 0;
  RECT r = BoundsRect();
  if (HandleAllocated()) GetWindowRect(Handle(), &r);
  // Minimised, the frame writes the place it comes back to: maximised when it was, else
  // its normal place. Maximised, it writes its normal place, where a restore takes it after
  // the next start.
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  const bool iconic = HandleAllocated() && IsIconic(Handle());
  const bool zoomed = HandleAllocated() && IsZoomed(Handle());
  if ((iconic || zoomed) && GetWindowPlacement(Handle(), &place)) r = place.rcNormalPosition;
  if (menus_->Checked(FrameMenuFlag::FullScreen)) {
    state = 1;
  } else if (iconic ? (place.flags & WPF_RESTORETOMAXIMIZED) != 0
                    : HandleAllocated() ? IsZoomed(Handle()) != 0 : WindowState() == wsMaximized) {
    state = 2;
  }
  std::snprintf(value, sizeof value, "%d,%d,%d,%d,%d", state, static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  WriteUserString("Parameter", "WndPos", value);
}

void TMFrame::ShowTaskBar() {
  // The desktop's task bar, as full-screen mode hid it: the screen handles the request.
  if (HWND tray = FindWindow("Shell_TrayWnd", nullptr)) ShowWindow(tray, SW_SHOW);
}

// ---- Resizing ----

void TMFrame::FormResize(TObject *) {
  if (lineToolBox) lineToolBox->SetBounds(Width() - 204, 52, 83, lineToolBox->Height());
  if (quoteStrip_ && quoteStrip_->Visible()) {
    quoteStrip_->FitColumns(Width() - 150);
    quoteStrip_->Layout();
    UpdatePushSubscription(true);
    quoteStrip_->Repaint();
  }
  if (ToolBar1) ToolBar1->Invalidate();
}

// ---- Layout ----

void TMFrame::AdjustClientRect(RECT &r) {
  TForm::AdjustClientRect(r);
  if (Panel9 && Panel9->Visible()) r.top = std::min(r.bottom, r.top + Panel9->Height());
}

void TMFrame::AlignControls(TControl *control, RECT &r) {
  if (Panel9 && Panel9->Visible()) {
    Panel9->SetBounds(r.left, r.top - Panel9->Height(), r.right - r.left, Panel9->Height());
    // Above the frame's other children too (a floating trading panel among them).
    if (HandleAllocated() && GetWindow(Panel9->Handle(), GW_HWNDFIRST) != Panel9->Handle()) Panel9->BringToFront();
  }
  // Within a kind the controls align by place: the tool bar is put first among the top
  // strips (a strip shown later, as the quick-deal bar, comes under it) and the status bar
  // last among the bottom ones.
  std::vector<TControl *> tops, bottoms;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *c = Controls(i);
    if (!c->Visible()) continue;
    if (c->Align() == alTop) tops.push_back(c);
    if (c->Align() == alBottom) bottoms.push_back(c);
  }
  if (ToolBar1 && ToolBar1->Visible() && ToolBar1->Align() == alTop) {
    ToolBar1->SetTop(r.top);
    for (TControl *c : tops)
      if (c != ToolBar1 && c->Top() <= r.top) c->SetTop(r.top + ToolBar1->Height());
  }
  if (StatusBar && StatusBar->Visible() && StatusBar->Align() == alBottom) {
    int lowest = r.bottom;
    for (TControl *c : bottoms)
      if (c != StatusBar) lowest = std::max(lowest, c->Top() + c->Height() + 1);
    if (StatusBar->Top() + StatusBar->Height() < lowest) StatusBar->SetTop(lowest - StatusBar->Height());
  }
  // The panel's splitter lies right above the docked panel. A frame squeezed to no room
  // (full screen on and off passes through the frame's normal place) lays the bottom strips
  // out on one line, and the order by place would then put the splitter under the panel,
  // where a drag of it sizes the status bar.
  if (Panel7 && Panel7->Visible() && Panel7->Align() == alBottom && Splitter2 && Splitter2->Visible() &&
      Splitter2->Align() == alBottom && Splitter2->Top() + Splitter2->Height() >= Panel7->Top() + Panel7->Height()) {
    Splitter2->SetTop(Panel7->Top() + Panel7->Height() - Splitter2->Height() - 1);
  }
  // The docked trading panel: no higher than leaves the page the splitter's minimum. A
  // frame made small for a moment (full screen on and off, a restore to a small place) cuts
  // the panel only while it lasts: the panel grows back to its height when the room comes
  // back, so that it never stays cut to nothing.
  if (Panel7 && Panel7->Visible() && Panel7->Align() == alBottom) {
    int others = 0;
    for (TControl *c : tops) others += c->Height();
    for (TControl *c : bottoms)
      if (c != Panel7) others += c->Height();
    const int room = std::max(0, static_cast<int>(r.bottom - r.top) - others - Splitter2->MinSize());
    int height = Panel7->Height();
    if (height != panelCutHeight_) panelWantedHeight_ = 0;  // set since the cut: the new height holds
    if (panelWantedHeight_ > height) height = std::min(panelWantedHeight_, std::max(room, height));
    if (height > room) {
      panelWantedHeight_ = std::max(panelWantedHeight_, height);
      height = room;
    }
    if (panelWantedHeight_ > height) {
      panelCutHeight_ = height;
    } else {
      panelWantedHeight_ = 0;
      panelCutHeight_ = -1;
    }
    if (height != Panel7->Height())
      Panel7->SetBounds(Panel7->Left(), Panel7->Top() + Panel7->Height() - height, Panel7->Width(), height);
  }
  TForm::AlignControls(control, r);
  // A page of another size shows other rows (the trading panel gone, the frame restored):
  // the push subscription follows what the views now show.
  const RECT page = MDIClientRect();
  if (page.right - page.left != pageSize_.cx || page.bottom - page.top != pageSize_.cy) {
    pageSize_ = SIZE{page.right - page.left, page.bottom - page.top};
    if (pageHost_ && HandleAllocated()) PostMessage(Handle(), WM_FRAME_RESUBSCRIBE, 0, 0);
  }
}

// ---- Hints ----

void TMFrame::AppHint(TObject *) {
  const std::string &hint = Application->Hint();
  // A hint that begins with "^" is not shown; the tip of the control before it goes.
  if (!hint.empty() && hint[0] == '^') {
    if (hintTip) hintTip->Hide();
    return;
  }
  if (!hintTip) hintTip = new EToolTip(Handle());
  if (hint.empty()) {
    hintTip->Hide();
    return;
  }
  const std::string text = CutGbk(hint, kHintMaxChars);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  RECT frame{0, 0, 0, 0};
  GetWindowRect(Handle(), &frame);
  const SIZE size = hintTip->MeasureText(text.c_str());
  POINT at{cursor.x, cursor.y + 21};
  if (at.y + size.cy > frame.bottom) at.y = std::max<LONG>(0, cursor.y + 21 - size.cy - 32);
  if (at.x + size.cx > frame.right) at.x = std::max<LONG>(0, frame.right - size.cx);
  ::ScreenToClient(Handle(), &at);
  hintTip->Show(at, text.c_str(), Handle());
}

// ---- The messenger ----

void TMFrame::StartMessenger() {
  char handle[16];
  std::snprintf(handle, sizeof handle, "%u", platform::WindowHandleNumber(Handle()));
  platform::StartChannelProcess({kMessengerProgram, handle}, std::string(), &messengerProcess);
}

void TMFrame::OnMessengerAnnounce(LPARAM lParam) {
  HWND window = nullptr;
  const platform::ChannelOrigin *origin = platform::CurrentChannelOrigin();
  if (origin) {
    // Only the messenger this frame started may announce itself through the channel.
    if (messengerProcess == 0 || origin->processId != messengerProcess) return;
    window = platform::ChannelPeerWindow(origin->processId, static_cast<DWORD>(lParam));
  } else if (messengerWindow && reinterpret_cast<HWND>(lParam) == messengerWindow) {
    // The frame's own reminder after a reconnect names the window it already knows.
    window = messengerWindow;
  }
  if (!window || !IsWindow(window) || !platform::IsChannelPeerWindow(window)) return;
  messengerWindow = window;
  SetForegroundWindow(Handle());
  BYTE block[kMessengerBlockSize] = {};
  if (ConnectionState() != 0) {
    std::memcpy(block, quoteUser, sizeof quoteUser);
    std::memcpy(block + 64, quotePassword, sizeof quotePassword);
  }
  COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = kMessengerBlockSize;
  cds.lpData = block;
  SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&cds));
  WipeSecret(block, sizeof block);
}

void TMFrame::ShowMessenger() {
  if (messengerWindow) platform::BringPeerWindowForward(messengerWindow);
}

void TMFrame::ReadQuoteAccount() {
  char path[MAX_PATH];
  UserServerIni(path, sizeof path);
  std::memset(quoteUser, 0, sizeof quoteUser);
  WipeSecret(quotePassword, sizeof quotePassword);
  GetPrivateProfileString("Server", "UserName", "", quoteUser, sizeof quoteUser, path);
  ReadSecretSetting(path, "Server", "Password", quotePassword, sizeof quotePassword);
}

// ---- IAlarmFrame ----

bool TMFrame::RefreshAlarmWinIfVisible() { return alertWindows_ && alertWindows_->RefreshAlarmWinIfVisible(); }

void TMFrame::RefreshAlartfmIfVisible() {
  if (alertWindows_) alertWindows_->RefreshAlartfmIfVisible();
}

void TMFrame::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleAllocated()) PostMessage(Handle(), message, wParam, lParam);
}
