// Closing and modal showing: the free action deletes the form after its handler returns,
// a delete inside the handler frees once, an explicit delete cancels a pending release;
// ShowModal disables the other windows, runs until ModalResult, asks OnCloseQuery (a
// refusal keeps the loop going), and a WM_QUIT ends it and is put back; once it has closed,
// the window that had the focus before it has it again.
#include <vector>

#include "forms/tests/FocusBox.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

namespace {

int g_freed = 0;

class TCountedForm : public TForm {
 public:
  explicit TCountedForm(TComponent *owner) : TForm(owner) { SetBounds(50, 50, 200, 120); }
  ~TCountedForm() override { ++g_freed; }
};

using CloseModal = FormsTest;

TEST_F(CloseModal, FreeActionDeletesTheFormAfterItsHandlerReturns) {
  g_freed = 0;
  auto *f = NewForm<TCountedForm>(Application);
  f->Show();
  driver_.Pump();
  bool stillThere = false;
  f->OnClose = [&](TObject *sender, TCloseAction &action) {
    action = caFree;
    stillThere = dynamic_cast<TCountedForm *>(sender) != nullptr;
  };
  HWND h = f->Handle();
  SendMessage(h, WM_CLOSE, 0, 0);  // the handler has returned; the release is posted
  EXPECT_TRUE(stillThere);
  EXPECT_EQ(g_freed, 0);
  EXPECT_FALSE(IsWindowVisible(h));
  driver_.Pump();
  EXPECT_EQ(g_freed, 1);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(CloseModal, DeleteInsideTheCloseHandlerFreesOnce) {
  g_freed = 0;
  auto *f = NewForm<TCountedForm>(Application);
  f->Show();
  driver_.Pump();
  f->OnClose = [f](TObject *, TCloseAction &action) {
    action = caFree;
    delete f;
  };
  f->Close();
  driver_.Pump();
  EXPECT_EQ(g_freed, 1);
}

TEST_F(CloseModal, AnExplicitDeleteCancelsAPendingRelease) {
  g_freed = 0;
  auto *f = NewForm<TCountedForm>(Application);
  f->Show();
  driver_.Pump();
  f->Release();
  delete f;
  driver_.Pump();
  EXPECT_EQ(g_freed, 1);
}

TEST_F(CloseModal, CloseQueryRefusalKeepsTheFormAndHideIsTheDefault) {
  auto *f = NewForm<TForm>(Application);
  f->Show();
  driver_.Pump();
  bool allow = false;
  f->OnCloseQuery = [&](TObject *, bool &canClose) { canClose = allow; };
  f->Close();
  EXPECT_TRUE(f->Visible());
  allow = true;
  f->Close();
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(IsWindowVisible(f->Handle()));
  delete f;
}

TEST_F(CloseModal, ShowModalRunsUntilModalResultAndAsksCloseQuery) {
  auto *owner = NewForm<TForm>(Application);
  owner->Show();
  driver_.Pump();
  auto *dlg = NewForm<TForm>(Application);
  dlg->SetBorderStyle(bsDialog);
  dlg->SetPosition(poScreenCenter);
  dlg->SetBounds(0, 0, 200, 100);
  auto *box = new TFocusBox(dlg);
  box->SetParent(dlg);
  int queries = 0;
  dlg->OnCloseQuery = [&](TObject *, bool &canClose) { canClose = ++queries >= 2; };
  std::vector<std::string> events;
  dlg->OnShow = [&](TObject *) { events.push_back("show"); };
  dlg->OnActivate = [&](TObject *) { events.push_back("activate"); };
  dlg->OnClose = [&](TObject *, TCloseAction &) { events.push_back("close"); };
  bool ownerDisabled = false;
  int depth = 0;
  driver_.AnswerNextModal([&] {
    ownerDisabled = !IsWindowEnabled(owner->Handle());
    depth = platform::ModalLoopDepth();
    dlg->SetModalResult(mrOk);  // refused by the first OnCloseQuery: the loop goes on
  });
  driver_.AnswerNextModal([&] {
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->ModalResult(), mrNone);
    dlg->SetModalResult(mrYes);
  });
  EXPECT_EQ(dlg->ShowModal(), mrYes);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_GE(depth, 1);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"show", "activate", "close"}));
  EXPECT_FALSE(dlg->Visible());
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  // Placed at the screen's centre.
  EXPECT_EQ(dlg->Left(), (Screen->Width() - 200) / 2);
  // Close inside the loop gives mrCancel.
  driver_.AnswerNextModal([&] { dlg->Close(); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  delete dlg;
  delete owner;
}

TEST_F(CloseModal, QuitEndsTheModalLoopAndIsPutBack) {
  auto *dlg = NewForm<TForm>(Application);
  driver_.AnswerNextModal([] { PostQuitMessage(7); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  delete dlg;
}

// The application counts the modal loops running: nested forms add up, and the count goes
// back when a loop ends, also when its form was freed under it.
TEST_F(CloseModal, TheApplicationCountsTheModalFormsRunning) {
  EXPECT_EQ(Application->ModalLevel(), 0);
  auto *outer = NewForm<TCountedForm>(Application);
  auto *inner = NewForm<TCountedForm>(Application);
  std::vector<int> levels;
  driver_.AnswerNextModal([&] {
    levels.push_back(Application->ModalLevel());
    driver_.AnswerNextModal([&] {
      levels.push_back(Application->ModalLevel());
      inner->SetModalResult(mrOk);
    });
    inner->ShowModal();
    levels.push_back(Application->ModalLevel());
    outer->SetModalResult(mrOk);
  });
  EXPECT_EQ(outer->ShowModal(), mrOk);
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(Application->ModalLevel(), 0);
  // Freed under its own loop.
  driver_.AnswerNextModal([&] { delete outer; });
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_EQ(Application->ModalLevel(), 0);
  delete inner;
}

// A scripted message box is modal to the whole program as the box shown on a screen is:
// while it is up the modal level is raised and the other windows are disabled (a window
// that was disabled before stays so after it).
TEST_F(CloseModal, AScriptedMessageBoxIsModalToTheWholeProgram) {
  auto *first = NewForm<TForm>(Application);
  auto *second = NewForm<TForm>(Application);
  auto *off = NewForm<TForm>(Application);
  for (TForm *f : {first, second, off}) f->Show();
  EnableWindow(off->Handle(), FALSE);
  driver_.Pump();
  int level = -1;
  bool firstEnabled = true, secondEnabled = true;
  driver_.AnswerNextMessageBox(IDNO, [&] {
    level = Application->ModalLevel();
    firstEnabled = IsWindowEnabled(first->Handle());
    secondEnabled = IsWindowEnabled(second->Handle());
  });
  EXPECT_EQ(MessageBox(first->Handle(), "text", "确认", MB_YESNO), IDNO);
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(firstEnabled);
  EXPECT_FALSE(secondEnabled);
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_TRUE(IsWindowEnabled(first->Handle()));
  EXPECT_TRUE(IsWindowEnabled(second->Handle()));
  EXPECT_FALSE(IsWindowEnabled(off->Handle()));
  delete off;
  delete second;
  delete first;
}

// Work kept for no modal loop runs at once when none runs; asked for under a box, it waits
// through the handler's second box and runs once the handler has returned to the loop.
TEST_F(CloseModal, WorkKeptForNoModalLoopWaitsForTheHandlerThatOpenedTheBoxes) {
  std::vector<std::string> trace;
  Application->RunWhenNoModal([&] { trace.push_back("at once"); });
  EXPECT_EQ(trace, (std::vector<std::string>{"at once"}));
  trace.clear();
  auto *f = NewForm<TForm>(Application);
  f->Show();
  driver_.Pump();
  // The handler of a posted command: two boxes, the work asked for inside the first.
  auto handler = [&] {
    driver_.AnswerNextMessageBox(IDOK, [&] {
      Application->RunWhenNoModal([&] { trace.push_back("work"); });
      Application->RunWhenNoModal([&] { trace.push_back("second work"); });
    });
    MessageBox(f->Handle(), "one", "提示", MB_OK);
    trace.push_back("between");
    driver_.AnswerNextMessageBox(IDOK, [&] { trace.push_back("second box"); });
    MessageBox(f->Handle(), "two", "提示", MB_OK);
    trace.push_back("handler done");
  };
  handler();
  driver_.Pump();
  EXPECT_EQ(trace,
            (std::vector<std::string>{"between", "second box", "handler done", "work", "second work"}));
  delete f;
}

TEST_F(CloseModal, ClosingTheMainFormEndsTheApplication) {
  auto *f = NewForm<TForm>(Application);
  Application->SetMainForm(f);
  f->Show();
  driver_.Pump();
  f->Close();
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  delete f;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(CloseModal, ChildFormIsABorderlessChildWindowWithActivateNotices) {
  auto *frame = NewForm<TForm>(Application);
  frame->SetBounds(0, 0, 400, 300);
  auto *view = NewForm<TForm>(frame);
  view->SetParent(frame);
  view->SetAlign(alClient);
  int activations = 0, deactivations = 0;
  view->OnActivate = [&](TObject *) { ++activations; };
  view->OnDeactivate = [&](TObject *) { ++deactivations; };
  view->Show();
  frame->Show();
  driver_.Pump();
  const LONG_PTR style = GetWindowLongPtr(view->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_EQ(GetParent(view->Handle()), frame->Handle());
  RECT r;
  GetClientRect(frame->Handle(), &r);
  EXPECT_EQ(view->Width(), r.right);
  PostMessage(view->Handle(), CM_ACTIVATE, 0, 0);
  PostMessage(view->Handle(), CM_DEACTIVATE, 0, 0);
  driver_.Pump();
  EXPECT_GE(activations, 1);
  EXPECT_EQ(deactivations, 1);
  delete frame;
}

}  // namespace

namespace {

// An MDI frame with a docked panel whose edit is its first tab stop, and a page (an MDI
// child) whose control holds the focus, as the program's frame with its trading panel.
struct FramedFocus {
  TForm *frame = nullptr;
  TEdit *docked = nullptr;
  TForm *page = nullptr;
  TFocusBox *inPage = nullptr;
};

FramedFocus MakeFramedFocus(forms::FormsDriver &driver) {
  FramedFocus f;
  f.frame = NewForm<TForm>(Application);
  f.frame->SetFormStyle(fsMDIForm);
  f.frame->SetBounds(0, 0, 500, 360);
  auto *dock = new TPanel(f.frame);
  dock->SetParent(f.frame);
  dock->SetAlign(alBottom);
  dock->SetHeight(60);
  f.docked = new TEdit(f.frame);
  f.docked->SetParent(dock);
  f.docked->SetBounds(8, 8, 100, 21);
  f.frame->Show();
  f.page = NewForm<TForm>(f.frame);
  f.page->SetBorderStyle(bsNone);
  f.page->SetFormStyle(fsMDIChild);
  f.page->SetWindowState(wsMaximized);
  f.inPage = new TFocusBox(f.page);
  f.inPage->SetParent(f.page);
  f.inPage->SetBounds(20, 20, 60, 20);
  f.page->Show();
  driver.Pump();
  return f;
}

}  // namespace

TEST_F(CloseModal, AfterAModalFormTheFocusGoesBackWhereItWas) {
  FramedFocus f = MakeFramedFocus(driver_);
  struct Case {
    const char *where;
    std::function<TWinControl *()> focused;
  };
  const Case cases[] = {
      {"a control inside a page", [&] { return static_cast<TWinControl *>(f.inPage); }},
      {"the frame itself", [&] { return static_cast<TWinControl *>(f.frame); }},
      {"the docked edit", [&] { return static_cast<TWinControl *>(f.docked); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    TWinControl *control = c.focused();
    ::SetFocus(control->Handle());
    driver_.Pump();
    ASSERT_EQ(GetFocus(), control->Handle());
    auto *dlg = NewForm<TForm>(Application);
    dlg->SetBounds(100, 100, 200, 100);
    auto *box = new TFocusBox(dlg);
    box->SetParent(dlg);
    driver_.AnswerNextModal([&] {
      EXPECT_EQ(GetFocus(), box->Handle());
      dlg->SetModalResult(mrCancel);
    });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    driver_.Pump();
    EXPECT_EQ(GetActiveWindow(), f.frame->Handle());
    EXPECT_EQ(GetFocus(), control->Handle());
    delete dlg;
  }
  // A control hidden meanwhile does not get it back: the form's first control does.
  ::SetFocus(f.inPage->Handle());
  auto *dlg = NewForm<TForm>(Application);
  driver_.AnswerNextModal([&] {
    f.page->Hide();
    dlg->SetModalResult(mrCancel);
  });
  dlg->ShowModal();
  driver_.Pump();
  EXPECT_EQ(GetFocus(), f.docked->Handle());
  delete dlg;
  delete f.page;
  delete f.frame;
}
