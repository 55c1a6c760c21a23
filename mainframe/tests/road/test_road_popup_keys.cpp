// The keys after a dialog opened from a view's context menu, as a trader meets them with the
// trading panel logged in: the keys are in the panel; a right click on the view, an item of
// its context menu, the dialog closed. A press of any mouse button on the board's grid takes
// the keys, so afterwards a typed character opens the keyboard wizard on the board and F5
// is the board's command, not the panel's trading page. The same for every item of the
// information views' menus (news, notes, F10 text, ranking board), each checked for what it
// does, with the views' pages saved and opened again.
#include <string>
#include <vector>

#include "forms/TClipboard.h"
#include "platform/ScreenBackend.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "pages/TPageMngr.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/TAdjTitle.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TInteSort.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TSelNewsTypes.h"
#include "quoteviews/TTextForm.h"
#include "quoteviews/TZQNote.h"

namespace {

class RoadPopupKeys : public RoadTradingViews {
 protected:
  // Logs in to quotes and trading with the trading market's block on the board.
  TReport *StartOnTheBoard() {
    TReport *board = ShowTradingMarket(false);
    if (!board || !Panel() || !LogInToTrading(Panel())) return nullptr;
    driver.Pump();
    return Board();
  }
  // True while the keyboard focus is in the control or one of its children.
  static bool HasTheKeys(TWinControl *control) {
    const HWND focus = GetFocus();
    return control && focus && (focus == control->Handle() || IsChild(control->Handle(), focus));
  }
  // Types `code`'s first character where the keys are; true when the keyboard wizard came up
  // (it is closed again by Esc).
  bool TypedCodeOpensTheWizard(const std::string &code) {
    bool shown = false;
    driver.AnswerNextModal([&] {
      shown = VisibleForm("智能键盘") != nullptr;
      driver.PressKey("Escape");
    });
    driver.TypeText(code.substr(0, 1));
    driver.Pump();
    if (!shown) forms::ClearModalAnswers();
    return shown;
  }
  // The middle of the board's name cell of grid row `row`.
  static POINT RowPoint(TReport *board, int row) {
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }
};

TEST_F(RoadPopupKeys, RoadADialogFromTheBoardsMenuHandsTheKeysToTheBoard) {
  ASSERT_GE(account.contracts.size(), 3u);
  TReport *board = StartOnTheBoard();
  ASSERT_NE(board, nullptr);
  const std::string code = account.contracts[0].code;

  // Each dialog of the board's context menu, closed as a trader closes it.
  const struct Case {
    const char *name;
    TMenuItem *TReport::*item;
    std::function<void(TCustomForm *)> close;
  } cases[] = {
      {"add alert, Enter", &TReport::N8,
       [&](TCustomForm *dialog) {
         auto *editor = dynamic_cast<TModifyAlert *>(dialog);
         ASSERT_NE(editor, nullptr);
         driver.Click(editor->CheckBoxes[0]);
         editor->Edits[0]->SetFocus();
         driver.TypeText("99999");
         driver.PressKey("Enter");
         EXPECT_EQ(editor->ModalResult(), mrOk);
       }},
      {"columns, cancel", &TReport::N10,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dynamic_cast<TAdjTitle *>(dialog), nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
      {"add block, cancel", &TReport::N1,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dynamic_cast<TEdtBlk *>(dialog), nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
      {"options, cancel", &TReport::O1,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dialog, nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
  };
  int row = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The keys in the trading panel, on its page tree.
    Panel()->XPTreeView1->SetFocus();
    driver.Pump();
    ASSERT_TRUE(HasTheKeys(Panel()->XPTreeView1));
    const int page = TradingPage();

    // A right click on a row, the item, the dialog closed.
    bool dialogShown = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      dialogShown = dialog != nullptr && dialog != frame;
      if (!dialogShown) return;
      c.close(dialog);
      // A dialog that stayed open is ended, so that the road goes on.
      if (dialog->Visible() && dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->SetModalResult(mrCancel);
      }
    });
    driver.AnswerPopupMenu((board->*c.item)->Command());
    driver.RightClick(board->DrawGrid1, RowPoint(board, row));
    Run(1000);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(board->DrawGrid1->Row(), row) << "the right click did not move the current row";

    // The keys are the board's: a typed code opens the wizard, F5 leaves the panel alone.
    EXPECT_TRUE(HasTheKeys(board->DrawGrid1)) << "the keys are not on the board";
    EXPECT_TRUE(TypedCodeOpensTheWizard(code)) << "a typed code opened no wizard";
    driver.PressKey("F5");
    Run(1000);
    EXPECT_EQ(TradingPage(), page) << "F5 reached the trading panel";
    EXPECT_TRUE(FindView(VIEW_TREND) || FindView(VIEW_TECH)) << "F5 opened no chart of the row";
    // F5 opened the row's chart in the board's place: 后退 brings the board back.
    if (!Board()) {
      driver.Click(driver.FindByCaption("后退", frame));
      Run(1000);
    }
    board = Board();
    ASSERT_NE(board, nullptr);
    row = row == 2 ? 3 : 2;
  }
}

}  // namespace


// ---- The information views: news, notes, F10 text and the ranking board ----

namespace {

// One item of an information view's context menu, chosen as a trader chooses it with the
// keys in the trading panel.
struct ViewMenuItem {
  int16_t kind;
  const char *where;   // where the right click lands: "list", "text", "tabs", "band", "panel"
  const char *item;    // the menu path
  const char *dialog;  // the caption of the window it opens (null: none)
  bool common;         // a common dialog (print, save as) rather than a form of the program
};

const ViewMenuItem kViewMenuItems[] = {
    {VIEW_NEWS, "tabs", "新闻类型(&T)", "选择新闻类型", false},
    {VIEW_NEWS, "list", "打印(&P)", "打印", true},
    {VIEW_NEWS, "text", "复制(&C)", nullptr, false},
    {VIEW_NEWS, "text", "另存为(&A)", "另存为", true},
    {VIEW_NEWS, "text", "打印(&P)", "打印", true},
    {VIEW_NEWS, "text", "后退        ESC", nullptr, false},
    {VIEW_NEWS, "list", "后退        ESC", nullptr, false},
    {VIEW_NOTES, "list", "打印(&P)", nullptr, false},
    {VIEW_NOTES, "text", "复制(&C)", nullptr, false},
    {VIEW_NOTES, "text", "另存为(&A)", "另存为", true},
    {VIEW_NOTES, "text", "打印(&P)", nullptr, false},
    {VIEW_NOTES, "text", "后退        ESC", nullptr, false},
    {VIEW_NOTES, "list", "后退(&B)", nullptr, false},
    {VIEW_F10, "text", "复制(&C)", nullptr, false},
    {VIEW_F10, "band", "另存为(&A)", "另存为", true},
    {VIEW_F10, "text", "打印(&P)", "打印", true},
    {VIEW_F10, "band", "后退        ESC", nullptr, false},
    {VIEW_RANKING, "panel", "联动(&S)", nullptr, false},
};

const char *KindName(int16_t kind) {
  return kind == VIEW_NEWS ? "news" : kind == VIEW_NOTES ? "notes" : kind == VIEW_F10 ? "F10" : "ranking";
}

class RoadViewPopupKeys : public RoadPopupKeys {
 protected:
  void SetUp() override {
    RoadPopupKeys::SetUp();
    if (HasFatalFailure()) return;
    // The installation's news types: the three kinds the world's news carry, all offered.
    const std::string types = "[NEWSTYPE]\r\nFilter=7,0,0,0\r\nID1=要闻\r\nID2=期货\r\nID3=公告\r\n";
    ASSERT_TRUE(sim::WriteBytes(tree.cfg + "/NewsType.INI", types.data(), types.size()));
  }
  void TearDown() override {
    for (const std::string &file : savedFiles) std::remove(file.c_str());
    RoadPopupKeys::TearDown();
  }

  // The active view of the page.
  TMultiViewChild *Shown() {
    IPageHost *host = frame ? frame->PageHost() : nullptr;
    IView *active = host ? host->ActiveView() : nullptr;
    return active ? dynamic_cast<TMultiViewChild *>(ViewControl(active)) : nullptr;
  }
  // The text of a text view (empty for the ranking board).
  static TRichEdit *TextOf(TMultiViewChild *view) {
    if (auto *pane = dynamic_cast<TListTextView *>(view)) return pane->RichEdit1;
    if (auto *text = dynamic_cast<TTextForm *>(view)) return text->RichEdit1;
    return nullptr;
  }
  // The view of that kind opened from the board's second row as a trader opens it: F9,
  // 新闻 → 上证信息, F10, 81 + Enter.
  TMultiViewChild *Open(int16_t kind) {
    for (int i = 0; i < 4 && !Board(); ++i) {
      driver.Click(driver.FindByCaption("后退", frame));
      Run(1000);
    }
    TReport *board = Board();
    if (!board) return nullptr;
    driver.Click(board->DrawGrid1, RowPoint(board, 2));
    if (kind == VIEW_NEWS) {
      driver.PressKey("F9");
    } else if (kind == VIEW_NOTES) {
      ChooseFromMenuBar("新闻", "上证信息");
    } else if (kind == VIEW_F10) {
      driver.PressKey("F10");
    } else {
      driver.AnswerNextModal([&] {
        driver.TypeText("1");
        driver.PressKey("Enter");
      });
      driver.TypeText("8");
    }
    Run(2000);
    TMultiViewChild *view = Shown();
    return view && view->Kind() == kind ? view : nullptr;
  }
  // The news or notes view showing its list, or the text of its first line.
  void ShowPane(TMultiViewChild *view, bool text) {
    auto *pane = dynamic_cast<TListTextView *>(view);
    ASSERT_NE(pane, nullptr);
    if (pane->RichEdit1->Visible() == text) return;
    if (!text) {
      pane->RichEdit1->SetFocus();
      driver.PressKey("Escape");
      return;
    }
    TListBox *list = dynamic_cast<TMsgForm *>(view) ? dynamic_cast<TMsgForm *>(view)->NewsList
                                                    : dynamic_cast<TZQNote *>(view)->NoteList;
    ASSERT_GT(list->Items()->Count(), 0);
    const RECT line = list->ItemRect(0);
    platform::ForgetLastClick();
    driver.DoubleClick(list, POINT{line.left + 40, (line.top + line.bottom) / 2});
    Run(1000);
    ASSERT_TRUE(pane->RichEdit1->Visible());
    ASSERT_TRUE(Until([&] { return !pane->RichEdit1->Text().empty(); })) << "no text arrived";
  }
  // A right click where the item's menu belongs.
  void RightClickOn(TMultiViewChild *view, const std::string &where) {
    const POINT inside{60, 8};
    if (auto *news = dynamic_cast<TMsgForm *>(view)) {
      if (where == "tabs") return driver.RightClick(news->SearchPageTab, POINT{30, 10});
      if (where == "list") return driver.RightClick(news->NewsList, inside);
    }
    if (auto *notes = dynamic_cast<TZQNote *>(view); notes && where == "list")
      return driver.RightClick(notes->NoteList, inside);
    if (where == "band") return driver.RightClick(view, POINT{40, 60});
    if (TRichEdit *text = TextOf(view)) return driver.RightClick(text, inside);
    // A ranking list is a window of its own: pressed and released on its third row.
    auto *ranking = dynamic_cast<TInteSort *>(view);
    POINT p{30, ranking->drawing.rowHeight * 3};
    ClientToScreen(ranking->panels[4]->m_hWnd, &p);
    driver.MouseAt(WM_MOUSEMOVE, p);
    driver.MouseAt(WM_RBUTTONDOWN, p);
    driver.MouseAt(WM_RBUTTONUP, p);
  }
  std::vector<std::string> savedFiles;
};

TEST_F(RoadViewPopupKeys, RoadEachItemOfTheInformationViewsMenusActsAndHandsTheKeysBack) {
  ASSERT_GE(account.contracts.size(), 3u);
  ASSERT_NE(StartOnTheBoard(), nullptr);
  const std::string code = account.contracts[0].code;
  for (const ViewMenuItem &c : kViewMenuItems) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + c.where + ": " + c.item);
    TMultiViewChild *view = Shown();
    if (!view || view->Kind() != c.kind) view = Open(c.kind);
    ASSERT_NE(view, nullptr);
    const std::string where = c.where;
    if (dynamic_cast<TListTextView *>(view) && (where == "list" || where == "text")) ShowPane(view, where == "text");
    TRichEdit *textPane = TextOf(view);
    // The F10 text comes from the server after the view opens: what is copied and saved is
    // read once it is there.
    if (textPane && c.kind == VIEW_F10)
      ASSERT_TRUE(Until([&] { return !textPane->Text().empty(); })) << "no F10 text arrived";
    const std::string text = textPane ? textPane->Text() : std::string();
    const bool linked = view->IsLinked();
    auto *news = dynamic_cast<TMsgForm *>(view);
    const size_t tabs = news ? news->tabTypes.size() : 0;

    // The keys in the trading panel, on its page tree.
    Panel()->XPTreeView1->SetFocus();
    driver.Pump();
    ASSERT_TRUE(HasTheKeys(Panel()->XPTreeView1));
    const int page = TradingPage();
    const size_t printed = platform::PrintedDocuments().size();
    // In the test's own installation: copies of the test running at once never meet there.
    const std::string file = tree.root + "/view_saved_" + std::to_string(savedFiles.size()) + ".txt";
    std::remove(file.c_str());
    savedFiles.push_back(file);

    // The right click, the item, the window it opens: in front; its work done, it closes.
    std::string shown = "(none)";
    bool inFront = false;
    auto inDialog = [&](TCustomForm *dialog) {
      if (!dialog) return;
      shown = dialog->Caption();
      inFront = dialog->HandleAllocated() && GetActiveWindow() == dialog->Handle();
      if (auto *types = dynamic_cast<TSelNewsTypes *>(dialog)) {
        // The first type leaves the filter.
        types->ListBox1->SetItemIndex(0);
        driver.Click(types->RemoveButton);
        driver.Click(types->OkButton);
      } else if (auto *name = driver.Find<TEdit>("FileDialog.FileNameEdit")) {
        name->SetText(file);
        driver.Click(driver.Find("FileDialog.OkButton"));
      } else {
        driver.Click(driver.Find("PrintDialog.OkButton"));
      }
      if (dialog->Visible() && dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->SetModalResult(mrCancel);
      }
    };
    if (c.dialog && c.common) {
      driver.ShowNextDialog(inDialog);
    } else if (c.dialog) {
      driver.AnswerNextModal([&] { inDialog(driver.ActiveForm()); });
    }
    driver.AnswerPopupMenu(c.item);
    RightClickOn(view, where);
    Run(1000);
    if (c.dialog) {
      EXPECT_EQ(shown, c.dialog);
      EXPECT_TRUE(inFront) << "the window is not in front";
    }
    forms::ClearModalAnswers();
    forms::ClearDialogAnswers();

    // What the item did.
    const std::string item = c.item;
    TMultiViewChild *after = view;
    if (item.rfind("后退", 0) == 0 && where == "text") {
      EXPECT_FALSE(textPane->Visible()) << "the text still shows";
    } else if (item.rfind("后退", 0) == 0) {
      after = Board();
      ASSERT_NE(after, nullptr) << "the board did not come back";
    } else if (item == "复制(&C)") {
      EXPECT_EQ(Clipboard()->AsText(), text);
    } else if (item == "另存为(&A)") {
      const std::string first = text.substr(0, text.find('\r'));
      ASSERT_FALSE(first.empty());
      EXPECT_EQ(ReadText(file).compare(0, first.size(), first), 0) << "the text was not saved";
    } else if (item == "打印(&P)") {
      const auto documents = platform::PrintedDocuments();
      ASSERT_EQ(documents.size(), printed + 1) << "nothing printed";
      EXPECT_EQ(documents.back().title, c.kind == VIEW_NEWS ? "News" : c.kind == VIEW_NOTES ? "Notes" : "F10");
    } else if (item == "新闻类型(&T)") {
      EXPECT_EQ(news->tabTypes.size(), tabs - 1);
    } else if (item == "联动(&S)") {
      EXPECT_NE(view->IsLinked(), linked);
    }

    // The keys are the view's: in a list or on a board a typed code opens the keyboard
    // wizard, in a news or notes text Esc goes back to the list; F5 leaves the trading panel
    // alone (from the F10 text it opens the chart).
    EXPECT_TRUE(HasTheKeys(after)) << "the keys went to "
                                   << (driver.FocusedControl() ? driver.FocusedControl()->Name() : "nothing");
    if (!HasTheKeys(TextOf(after))) {
      EXPECT_TRUE(TypedCodeOpensTheWizard(code)) << "a typed code opened no wizard";
    } else if (after->Kind() != VIEW_F10) {
      driver.PressKey("Escape");
      EXPECT_FALSE(TextOf(after)->Visible()) << "Esc did not reach the text";
    }
    const int16_t kind = after->Kind();
    driver.PressKey("F5");
    Run(1000);
    EXPECT_EQ(TradingPage(), page) << "F5 reached the trading panel";
    if (kind == VIEW_F10) EXPECT_NE(FindView(VIEW_TREND), nullptr) << "F5 opened no chart";
  }

  // Each view with what its menus and keys changed (the news types above, the notes list, the
  // F10 text's instrument, the ranking board's link), its page saved (另存页面), a new
  // page, then 起始页: the view comes back showing the same, with the keys.
  int pages = 0;
  for (const int16_t kind : {VIEW_NEWS, VIEW_NOTES, VIEW_F10, VIEW_RANKING}) {
    SCOPED_TRACE(KindName(kind));
    TMultiViewChild *view = Open(kind);
    ASSERT_NE(view, nullptr);
    STKPTR stk = view->attributes.stk;
    if (kind == VIEW_NOTES) {
      driver.Click(dynamic_cast<TZQNote *>(view)->RadioButton2);
      Run(1000);
      ASSERT_EQ(dynamic_cast<TZQNote *>(view)->ListNumber(), 2);
    } else if (auto *f10 = dynamic_cast<TTextForm *>(view)) {
      // ▼ of its neighbour box: the next instrument.
      driver.Click(f10, POINT{105 + 75 * f10->ButtonsPerRow() + 20, 38});
      Run(1000);
      ASSERT_FALSE(view->attributes.stk.SameAs(stk));
      stk = view->attributes.stk;
    }
    const bool linked = view->IsLinked();
    SaveAndReopenThePage("信息页面" + std::to_string(++pages));
    TMultiViewChild *again = Shown();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Kind(), kind) << "the page was not opened again";
    EXPECT_EQ(again->IsLinked(), linked);
    if (auto *news = dynamic_cast<TMsgForm *>(again)) {
      EXPECT_EQ(news->tabTypes, (std::vector<int>{0, 2, 3})) << "the type tabs";
      EXPECT_TRUE(news->NewsList->Visible());
      EXPECT_GT(news->NewsList->Items()->Count(), 0);
    } else if (auto *notes = dynamic_cast<TZQNote *>(again)) {
      EXPECT_EQ(notes->ListNumber(), 2);
      EXPECT_TRUE(notes->RadioButton2->Checked());
      EXPECT_TRUE(Until([&] { return notes->NoteList->Items()->Count() > 0; })) << "no notes";
    } else if (auto *text = dynamic_cast<TTextForm *>(again)) {
      EXPECT_TRUE(text->attributes.stk.SameAs(stk));
      EXPECT_TRUE(Until([&] { return !text->RichEdit1->Text().empty(); })) << "no text";
    } else {
      // The whole chain of rankings comes in: the amount list is filled last.
      auto *ranking = dynamic_cast<TInteSort *>(again);
      EXPECT_TRUE(Until([&] { return ranking->panels[8]->list.GetSize() > 0; })) << "the rankings stopped";
    }
    EXPECT_TRUE(HasTheKeys(again));
    Shot(again, std::string("reopened_") + KindName(kind));
  }
}

}  // namespace
