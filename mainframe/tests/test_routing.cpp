// The frame's message hook: keys in edits and elsewhere, hot keys, the keyboard wizard and
// what its choice does, the modal flag, the order-entry keys, the wheel, the outside click
// of a floating trading panel, the system commands, and the menu hot-key captions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "mainframe/FrameRouting.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/CommandFrameSupport.h"

namespace {

// The keyboard wizard of the tests: a small form with an edit line; its modal showing lets
// the posted first character arrive, records the line and gives the scripted choice.
class ScriptedWizard : public IKeyboardWizard {
 public:
  // The edit is owned by the form, so deleting the form frees it as well; the recording window is
  // made apart from both and has to be destroyed on its own.
  ScriptedWizard() {
    form_ = NewForm<TForm>(Application);
    form_->SetName("SmartKB");
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetName("Edit1");
  }
  ~ScriptedWizard() override {
    delete form_;
    DestroyWindow(window_);
  }
  bool Visible() override { return visible; }
  // A recording window stands for the wizard's own (WM_CLOSE closes it).
  HWND Window() override { return window_; }
  // The frame's first character is posted to this handle, which is why the edit must be a real
  // window and not just a string.
  HWND EditWindow() override { return edit_->Handle(); }
  void Place(int left, int top) override { placed = POINT{left, top}; }
  void ClearEdit() override { edit_->SetText(""); }
  // The order matters. The modal flag and the start kind are read before anything else can change
  // them, the pump then delivers the waiting character, the line is read after that, and the
  // scripted choice fills the result last.
  void ShowModal() override {
    visible = true;
    modalFlag = MFrame && MFrame->ModalDialogOpen();
    startKind = result.attributes.kind;
    platform::PumpUntilIdle();
    line = edit_->Text();
    ++shows;
    // The script stays set after a showing, so a second key gives the same choice again unless the
    // test replaces it. With no script the result is left as the frame prepared it.
    if (choose) choose(result);
    visible = false;
  }

  // Public so that a test can pretend the wizard is open without running its modal showing.
  bool visible = false;
  POINT placed{0, 0};
  std::string line;
  int shows = 0;
  bool modalFlag = false;
  // Stays -1 until the first showing, so a wizard that was never opened can be told from one
  // started with a view kind.
  int startKind = -1;
  std::function<void(KeyboardWizardResult &)> choose;

 private:
  TForm *form_;
  TEdit *edit_;
  HWND window_ = CreatePartWindow();
};

class RoutingTest : public CommandFrameTest {
 protected:
  // The hot-key table is global to the test program. It is copied before being zeroed, so a test
  // sees just the bindings made here and its own.
  void Customise(FrameServices &s) override {
    std::memcpy(savedHotKeys_, HotKeyTable, sizeof HotKeyTable);
    std::memset(HotKeyTable, 0, sizeof HotKeyTable);
    Bind(0, 60, HK_FKEY(5), "");                    // F5: 关闭窗口
    Bind(1, 10, HK_ENTER, "06");                    // 06+ENTER: 日线
    Bind(2, 77, HK_ALT | HK_FKEY(9), "");           // Alt+F9: 指标上翻
    // The frame owns the wizard; the fixture keeps a bare pointer for scripting it. The tests set
    // the script before pressing a key, so they rely on the frame having called this factory
    // during set-up.
    s.keyboardWizard = [this](IMainFrame &) -> std::unique_ptr<IKeyboardWizard> {
      auto w = std::make_unique<ScriptedWizard>();
      wizard = w.get();
      return w;
    };
    UseKeyTradingPanel(s);
  }
  // The base set-up comes first because the edit and the button need the frame as owner and its
  // tool bar as parent. The trace is emptied last, so that entries from building the frame do not
  // count in a test.
  void SetUp() override {
    CommandFrameTest::SetUp();
    edit = new TEdit(frame);
    edit->SetParent(frame->ToolBar1);
    edit->SetName("TestEdit");
    edit->SetBounds(400, 2, 80, 20);
    button = new TButton(frame);
    button->SetParent(frame->ToolBar1);
    button->SetName("TestButton");
    button->SetBounds(500, 2, 60, 20);
    // Notes the keys that get past the frame's hook to a focused control.
    button->OnKeyDown = [this](TObject *, WORD &key, TShiftState) { buttonKeys.push_back(key); };
    driver.Pump();
    FrameTrace().clear();
  }
  void TearDown() override {
    // Copies the whole table back, which also undoes the bindings a test added or rewrote itself.
    std::memcpy(HotKeyTable, savedHotKeys_, sizeof HotKeyTable);
    CommandFrameTest::TearDown();
  }
  // The keyboard wizard, once opened, is taken with that instrument.
  void WizardChoosesInstrument(STKPTR stk) {
    // The instrument is captured by value, because the script runs at a later key press, when this
    // function's parameter is gone.
    wizard->choose = [stk](KeyboardWizardResult &r) {
      r.accepted = true;
      r.resultCode = KeyboardWizardResult::kInstrumentOrFormula;
      r.candidateKind = KeyboardWizardResult::kCandInstrument;
      r.attributes.stk = stk;
    };
  }
  // Overwrites slot i, which must be below kHotKeyCount. The position in the table matters: when
  // two slots bind one command, the caption shows the lower slot.
  static void Bind(int i, int command, DWORD keys, const char *chars) {
    HotKeyTable[i].listPos = static_cast<int16_t>(i);
    HotKeyTable[i].commandId = static_cast<WORD>(command);
    HotKeyTable[i].keys = keys;
    std::snprintf(HotKeyTable[i].chars, sizeof HotKeyTable[i].chars, "%s", chars);
  }
  // The command to close a view shows up as a message posted to the page's window, so the tests
  // count those posts instead of looking for a missing view.
  size_t CloseViewPosts() { return CountRecorded(host->Window(), WM_PAGE_CLOSEVIEW); }
  std::vector<RecordedWindowMessage> KeysTo(HWND w) {
    std::vector<RecordedWindowMessage> out;
    for (const auto &m : WindowRecords()[w])
      if (m.message == WM_KEYDOWN) out.push_back(m);
    return out;
  }

  ScriptedWizard *wizard = nullptr;
  TEdit *edit = nullptr;
  TButton *button = nullptr;
  std::vector<WORD> buttonKeys;
  HOTKEYITEM savedHotKeys_[kHotKeyCount];
};

TEST_F(RoutingTest, FunctionKeysRunTheirCommandEvenInAnEditButLettersStayThere) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  edit->SetFocus();
  driver.PressKey(VK_F5);
  EXPECT_EQ(CloseViewPosts(), 1u);
  // A letter that would open the wizard elsewhere is ordinary input while an edit has the focus.
  driver.TypeText("A");
  EXPECT_EQ(wizard->shows, 0);
  EXPECT_EQ(edit->Text(), "A");
}

TEST_F(RoutingTest, AnUnboundKeyReachesTheFocusedWindow) {
  button->SetFocus();
  // F7 has no slot in the table, so the hook must let it through.
  driver.PressKey(VK_F7);
  ASSERT_EQ(buttonKeys.size(), 1u);
  EXPECT_EQ(buttonKeys[0], VK_F7);
  // A bound one does not.
  host->AddView(VIEW_REPORT);
  host->active = 0;
  driver.PressKey(VK_F5);
  // Still the one F7 from before: the bound F5 was used up by the hook and never came to the
  // button.
  EXPECT_EQ(buttonKeys.size(), 1u);
  EXPECT_EQ(CloseViewPosts(), 1u);
}

TEST_F(RoutingTest, AModalDialogKeepsKeysAndCharactersFromTheFrame) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  // The flag is set by hand with no dialog on the screen, so the flag alone has to hold back both
  // the bound F5 and the digit that would open the wizard.
  frame->SetModalDialogOpen(true);
  driver.PressKey(VK_F5);
  driver.PressKey('6');
  frame->SetModalDialogOpen(false);
  EXPECT_EQ(CloseViewPosts(), 0u);
  EXPECT_EQ(wizard->shows, 0);
}

TEST_F(RoutingTest, ATypedDigitOpensTheWizardWithItAndItsCommandRuns) {
  CommandView *chart = host->AddView(VIEW_TREND, STKPTR(0, 0, 4));
  host->active = 0;
  wizard->choose = [](KeyboardWizardResult &r) {
    r.accepted = true;
    r.resultCode = KeyboardWizardResult::kCommand;
    r.candidateKind = KeyboardWizardResult::kCandCommand;
    // The wizard answers with a slot of the hot-key table, not with a command number: slot 1 holds
    // command 10.
    r.index = 1;  // the record of "06": 日线
  };
  frame->SetFocus();
  driver.PressKey('6');
  ASSERT_EQ(wizard->shows, 1);
  EXPECT_EQ(wizard->line, "6");
  // This value was taken during the showing; the next check reads the frame now. Together they
  // prove that the flag is raised for the wizard and lowered afterwards.
  EXPECT_TRUE(wizard->modalFlag);
  EXPECT_FALSE(frame->ModalDialogOpen());
  // The frame passes the active view's kind to the wizard before showing it.
  EXPECT_EQ(wizard->startKind, VIEW_TREND);
  RECT r;
  GetWindowRect(frame->Handle(), &r);
  // The wizard sits in the frame's lower right corner, 3 pixels from the right and 19 from the
  // bottom. With a frame ending at 1000, 700 and a wizard of 200 by 300, its corner is at 797,
  // 381.
  EXPECT_EQ(wizard->placed.x, r.right - wizard->Size().cx - 3);
  EXPECT_EQ(wizard->placed.y, r.bottom - wizard->Size().cy - 19);
  // 日线 on a trend chart: a technical chart of the day period in its place.
  CommandView *made = host->At(0);
  // The old pointer is only compared, not followed, since the view it named has been replaced on
  // the page.
  ASSERT_NE(made, chart);
  EXPECT_EQ(made->Kind(), VIEW_TECH);
  EXPECT_EQ(made->attributes.period, PERIOD_DAY);
  EXPECT_EQ(made->Instrument().index, 4);
}

TEST_F(RoutingTest, EnterEscapeAndSpaceOpenNoWizard) {
  frame->SetFocus();
  // Enter is part of slot 1's binding, but without the typed 06 before it, it neither runs that
  // command nor opens the wizard.
  driver.PressKey(VK_RETURN);
  driver.PressKey(VK_ESCAPE);
  driver.PressKey(VK_SPACE);
  EXPECT_EQ(wizard->shows, 0);
}

TEST_F(RoutingTest, AnInstrumentChosenForAChartGoesToTheActiveChartAndItsLinks) {
  CommandView *chart = host->AddView(VIEW_TECH, STKPTR(0, 0, 1));
  CommandView *other = host->AddView(VIEW_TREND, STKPTR(0, 0, 2));
  chart->linked = other->linked = true;
  host->active = 0;
  WizardChoosesInstrument(STKPTR(1, 0, 7));
  frame->SetFocus();
  driver.PressKey('C');
  EXPECT_EQ(chart->attributes.blockNo, 1u);
  // The active chart is told first and the linked one after it, both with 1:7, the market and
  // index of the chosen STKPTR(1, 0, 7).
  EXPECT_TRUE(TraceInOrder({"view0.Notify 1 1:7 1 0", "view1.Notify 1 1:7 1 0"}));
}

TEST_F(RoutingTest, AnInstrumentChosenOnABoardOpensAChartOfTheFirstKind) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  // These two menu flags decide which chart replaces the board; the tick flag being off is what
  // the last check of the test sees in TickMode.
  frame->Menus()->SetChecked(FrameMenuFlag::TrendFirst, true);
  frame->Menus()->SetChecked(FrameMenuFlag::TickFirst, false);
  WizardChoosesInstrument(STKPTR(0, 0, 9));
  frame->SetFocus();
  driver.PressKey('C');
  EXPECT_TRUE(TraceInOrder({"page.ShowInLinkedViews 0", "page.ReplaceView view0 4097"}));
  EXPECT_EQ(host->At(0)->Instrument().index, 9);
  EXPECT_FALSE(host->At(0)->TickMode());
}

// While the second-instrument dialog is open the chosen instrument goes to it and no chart
// opens; once it is closed the same choice opens the chart.
TEST_F(RoutingTest, AnOpenSecondInstrumentDialogTakesTheChosenInstrument) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  bool dialogOpen = true;
  STKPTR taken;
  // Returning true means that the dialog took the instrument and the frame must stop there; false
  // lets the frame go on and open a chart.
  SecondInstrumentDialog() = [&](const STKPTR &stk) {
    if (!dialogOpen) return false;
    taken = stk;
    return true;
  };
  WizardChoosesInstrument(STKPTR(0, 0, 9));
  frame->SetFocus();
  FrameTrace().clear();
  driver.PressKey('C');
  EXPECT_EQ(taken.index, 9);
  EXPECT_EQ(host->At(0)->Kind(), VIEW_REPORT);
  // Looking for the prefix catches a page call of whatever kind, not just a replaced view.
  for (const std::string &line : FrameTrace()) EXPECT_EQ(line.find("page."), std::string::npos) << line;
  dialogOpen = false;
  driver.PressKey('C');
  EXPECT_NE(host->At(0)->Kind(), VIEW_REPORT);
  // The hook outlives the test and its lambda refers to local variables, so it must be emptied
  // before they go out of scope.
  SecondInstrumentDialog() = nullptr;
}

TEST_F(RoutingTest, AnIndicatorGoesIntoTheTechnicalChartAndAPageOpens) {
  host->AddView(VIEW_TECH, STKPTR(0, 0, 1));
  host->active = 0;
  wizard->choose = [](KeyboardWizardResult &r) {
    r.accepted = true;
    r.resultCode = KeyboardWizardResult::kInstrumentOrFormula;
    r.candidateKind = KeyboardWizardResult::kCandFormula;
    // Five bytes: the four letters and the closing zero.
    std::memcpy(r.attributes.paneNames[0], "MACD", 5);
  };
  frame->SetFocus();
  driver.PressKey('M');
  // A new script for the second key, which now stands for choosing a page where the first chose an
  // indicator.
  wizard->choose = [](KeyboardWizardResult &r) {
    r.accepted = true;
    r.resultCode = KeyboardWizardResult::kPage;
    r.candidateKind = KeyboardWizardResult::kCandPage;
    r.index = 3;
  };
  driver.PressKey(VK_OEM_PERIOD);
  EXPECT_TRUE(TraceInOrder({"view0.SetPaneIndicator MACD", "frame.OpenPageClick 3"}));
}

TEST_F(RoutingTest, AKeyUsedWhileTheWizardIsVisibleClosesIt) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  // Only the flag is set, so the F5 below meets a visible wizard without a modal loop running.
  wizard->visible = true;
  driver.PressKey(VK_F5);
  wizard->visible = false;
  // The same key press does both: it closes the wizard and still runs its own command.
  EXPECT_EQ(CountRecorded(wizard->Window(), WM_CLOSE), 1u);
  EXPECT_EQ(CloseViewPosts(), 1u);
  // Not visible: nothing to close.
  driver.PressKey(VK_F5);
  EXPECT_EQ(CountRecorded(wizard->Window(), WM_CLOSE), 1u);
}

TEST_F(RoutingTest, SystemKeysRunTheirCommands) {
  CommandView *tech = host->AddView(VIEW_TECH);
  host->active = 0;
  frame->SetFocus();
  // Windows sends a key pressed with Alt as a system key message, not as a plain key down, so this
  // covers another path than the F5 cases. Slot 2 turns it into command 77 for the active view.
  driver.PressKey(VK_F9, ssAlt);
  EXPECT_FALSE(TraceOf("view0.ViewCommand 77").empty());
  (void)tech;
}

TEST_F(RoutingTest, TheOrderEntryKeysComeBeforeTheHotKeys) {
  // The order-entry keys are tried with the panel's host visible, and the pump lets the layout
  // settle before a control inside it takes the focus.
  frame->Panel7->SetVisible(true);
  driver.Pump();
  Bind(3, 60, HK_RIGHT, "");  // Right would close the view
  host->AddView(VIEW_REPORT);
  host->active = 0;
  trading->Get<TWinControl>("XPEdit1")->SetFocus();
  driver.PressKey(VK_RETURN);
  // Enter in the first order field moves on to the next one.
  EXPECT_EQ(driver.FocusedControl(), trading->Get<TWinControl>("XPEdit2"));
  driver.PressKey(VK_RIGHT);
  // Right steps the field's value although slot 3 binds the same key to closing the view, so the
  // order-entry keys must be asked first.
  EXPECT_FALSE(TraceOf("keys.XPUpDown3ChangingEx 1").empty());
  EXPECT_EQ(CloseViewPosts(), 0u);
  // An unused key inside the trading panel goes to it, not to the hot keys.
  trading->Get<TWinControl>("XPButton33")->SetFocus();
  driver.PressKey(VK_RETURN);
  EXPECT_EQ(CloseViewPosts(), 0u);
}

TEST_F(RoutingTest, TheWheelScrollsABoardByItsSettingAndPagesACharts) {
  CommandView *board = host->AddView(VIEW_REPORT);
  host->active = 0;
  // With no property bit a notch is one line up or down. Bit 7 makes the upward notch a page, and
  // bit 8 does so for the downward one.
  const struct {
    DWORD property;
    int delta;
    WPARAM key;
  } cases[] = {
      {0, 120, VK_UP}, {0, -120, VK_DOWN}, {1u << 7, 120, VK_PRIOR}, {1u << 8, -120, VK_NEXT},
  };
  for (const auto &c : cases) {
    board->attributes.property = c.property;
    // Cleared for each case, so that exactly one key per notch can be asserted.
    WindowRecords()[board->GridWindow()].clear();
    // The wheel distance travels as a signed 16-bit value in the high word. Narrowing to short and
    // then to WORD turns -120 into 0xFF88 without sign bits spilling over.
    PostMessage(frame->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(c.delta))), 0);
    driver.Pump();
    const auto keys = KeysTo(board->GridWindow());
    ASSERT_EQ(keys.size(), 1u) << c.property;
    EXPECT_EQ(keys[0].wParam, c.key) << c.property << " " << c.delta;
  }
  // A chart pages, unless a full-view list or a browsing tick list shows: then the wheel
  // goes on to the list that has the focus, which scrolls.
  CommandView *chart = host->AddView(VIEW_TECH);
  host->active = 1;
  PostMessage(frame->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  driver.Pump();
  ASSERT_EQ(KeysTo(chart->Window()).size(), 1u);
  EXPECT_EQ(KeysTo(chart->Window())[0].wParam, static_cast<WPARAM>(VK_PRIOR));
  auto *list = new TDrawGrid(frame);
  list->SetParent(frame);
  list->SetBounds(0, 0, 200, 100);
  list->SetRowCount(50);
  // Starting in the middle leaves room to scroll: three notches down take the row from 20 to 23,
  // well inside the 50 rows.
  list->SetRow(20);
  list->SetFocus();
  driver.Pump();
  // Each row sets one condition by itself, so each must be enough to hand the wheel to the focused
  // list.
  const struct {
    DWORD options;
    bool browsing;
  } lists[] = {{2, false}, {4, false}, {0, true}};
  for (const auto &l : lists) {
    chart->attributes.options = l.options;
    chart->browsing = l.browsing;
    const int row = list->Row();
    driver.Wheel(list, -120);
    EXPECT_EQ(list->Row(), row + 1) << "options " << l.options << " browsing " << l.browsing;
  }
  // Still the single page key from before the list was made: the three notches sent nothing more
  // to the chart.
  EXPECT_EQ(KeysTo(chart->Window()).size(), 1u);
  delete list;
}

TEST_F(RoutingTest, AnOutsideClickHidesAFloatingTradingPanelAndStillSelects) {
  // The panel has to be shown, with its button down and not docked, for an outside click to hide
  // it.
  trading->visible = true;
  trading->buttonDown = true;
  trading->docked = false;
  auto *list = new TListBox(frame);
  list->SetParent(frame);
  list->SetAlign(alClient);
  list->Items()->Add("第一行");
  list->Items()->Add("第二行");
  driver.Pump();
  const int rowHeight = SendMessage(list->Handle(), LB_GETITEMHEIGHT, 0, 0);
  // One and a half row heights down is the middle of the second row: with rows of 16 pixels, y is
  // 24 and the index is 1.
  driver.Click(list, POINT{20, rowHeight + rowHeight / 2});
  EXPECT_FALSE(TraceOf("frame.OnTradeMinimizeClick").empty());
  EXPECT_FALSE(trading->visible);
  // Hiding the panel must not swallow the click; the list still gets it and selects the row.
  EXPECT_EQ(list->ItemIndex(), 1);
  // Docked, or with the option off, nothing hides.
  FrameTrace().clear();
  // The first click hid the panel, so it is shown again; otherwise there would be nothing to hide
  // and the check would prove nothing.
  trading->visible = true;
  trading->autoHide = false;
  driver.Click(list, POINT{20, rowHeight / 2});
  EXPECT_TRUE(TraceOf("frame.OnTradeMinimizeClick").empty());
}

TEST_F(RoutingTest, MinimisingFromFullScreenLeavesItFirst) {
  frame->Menus()->SetChecked(FrameMenuFlag::FullScreen, true);
  PostMessage(frame->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  driver.Pump();
  // Full screen is left through the menu item's own handler, which the trace records, and the flag
  // is off once the frame has handled the message.
  EXPECT_FALSE(TraceOf("frame.MenuItem95Click").empty());
  EXPECT_FALSE(frame->Menus()->Checked(FrameMenuFlag::FullScreen));
  // Restoring gives the frame its sizing border; maximising takes it away.
  PostMessage(frame->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  driver.Pump();
  EXPECT_NE(GetWindowLongPtr(frame->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
  PostMessage(frame->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  driver.Pump();
  EXPECT_EQ(GetWindowLongPtr(frame->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
}

TEST_F(RoutingTest, ARebindKeyShowsInThePeriodItemsCaption) {
  // Items under a title of the bar (the titles themselves keep their captions).
  auto *title = new TMenuItem(frame);
  title->Caption = "图表";
  frame->MainMenu1->Items()->Add(title);
  auto *period = new TMenuItem(frame);
  period->Caption = "变换周期(&C)";
  title->Add(period);
  auto *day = new TMenuItem(frame);
  day->Caption = "日线";
  period->Add(day);
  auto *news = new TMenuItem(frame);
  news->Caption = "即时新闻";
  title->Add(news);
  // Command 10 now has two slots, 1 with the typed 06 and 3 with F8. The search takes the lower
  // slot, so F8 does not show yet.
  Bind(3, 10, HK_FKEY(8), "");
  Bind(4, 44, HK_CTRL | HK_ENTER, "");
  Bind(5, 61, HK_CTRL, "S");
  UpdateFrameHotKeyCaptions(*frame);
  // The typed sequence "06" comes first in the table.
  EXPECT_EQ(day->Caption, "日线      06");
  // The binding is Ctrl with Enter, and Enter is left out beside a modifier.
  EXPECT_EQ(news->Caption, "即时新闻      CTRL");
  // A tool button's hint has a single space before the keys, where a menu caption has six.
  EXPECT_EQ(frame->ToolButton23->Hint(), "页面循环 CTRL+S");
  // The editor binds 日线 to F8 alone.
  std::memset(&HotKeyTable[1], 0, sizeof HotKeyTable[1]);
  // The slot is filled again without typed characters, so F8 is the only text left for it.
  HotKeyTable[1].listPos = 1;
  HotKeyTable[1].commandId = 10;
  HotKeyTable[1].keys = HK_FKEY(8);
  UpdateFrameHotKeyCaptions(*frame);
  // The second update replaces the earlier 06 instead of adding to it, so captions can be
  // refreshed after each edit of the table.
  EXPECT_EQ(day->Caption, "日线      F8");
}

TEST_F(RoutingTest, AMouseMoveTellsTheOtherViewsTheMouseLeftThem) {
  CommandView *a = host->AddView(VIEW_REPORT);
  CommandView *b = host->AddView(VIEW_TECH);
  PostMessage(b->Window(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  driver.Pump();
  // The leaving is signalled by a WM_NCMOUSEMOVE to the other view; the view under the mouse must
  // not get one, or it would take the mouse for gone.
  EXPECT_EQ(CountRecorded(a->Window(), WM_NCMOUSEMOVE), 1u);
  EXPECT_EQ(CountRecorded(b->Window(), WM_NCMOUSEMOVE), 0u);
}

TEST(HotKeyText, BindingsAreShownWithoutTheirEnter) {
  // Modifiers come in the order CTRL, ALT, SHIFT, followed by the key or the typed characters,
  // joined by plus signs. ENTER is written only when nothing else is bound, and an empty binding
  // gives an empty text.
  const struct {
    DWORD keys;
    const char *chars;
    const char *text;
  } cases[] = {
      {HK_ENTER, "0", "0"},
      {HK_CTRL | HK_ENTER, "", "CTRL"},
      {HK_ENTER, "", "ENTER"},
      {HK_CTRL | HK_FKEY(4), "", "CTRL+F4"},
      {HK_CTRL | HK_SHIFT, "S", "CTRL+SHIFT+S"},
      {HK_CTRL | HK_ALT | HK_SHIFT | HK_ENTER, "", "CTRL+ALT+SHIFT"},
      {HK_ALT | HK_ENTER, "", "ALT"},
      {HK_ESC, "", "ESC"},
      {0, "", ""},
  };
  for (const auto &c : cases) {
    // Starts zeroed, so no field carries over from the case before.
    HOTKEYITEM item{};
    item.keys = c.keys;
    std::snprintf(item.chars, sizeof item.chars, "%s", c.chars);
    char text[48];
    HotKeyText(&item, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.keys;
  }
}

}  // namespace
