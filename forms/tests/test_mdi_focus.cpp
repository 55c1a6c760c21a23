// The focus between the forms of one MDI frame: a field in a panel of the frame and a cell
// in each of two pages (MDI children). A click from one form into another leaves the
// control that had the focus with its exits (the containers around it too), once, and the
// focus coming back is an enter again. A modal dialog is a window of its own: the field
// that had the focus before it keeps it without an exit. An exit handler that takes the
// focus back keeps it where it is.
#include <string>
#include <vector>

#include "forms/tests/FormsTestSupport.h"

namespace {

class MdiFocus : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    frame = NewForm<TForm>(Application);
    frame->SetFormStyle(fsMDIForm);
    frame->SetBorderStyle(bsNone);
    frame->SetBounds(0, 0, 500, 360);
    Application->SetMainForm(frame);
    dock = new TPanel(frame);
    dock->SetName("Dock");
    dock->SetParent(frame);
    dock->SetAlign(alBottom);
    dock->SetHeight(60);
    field = AddEdit(frame, dock, "Field", 8);
    frame->OnShow = [this](TObject *) {
      page1 = AddPage("Page1", 0);
      page2 = AddPage("Page2", 250);
      cell1 = AddEdit(page1, page1, "Cell1", 8);
      cell2 = AddEdit(page2, page2, "Cell2", 8);
      page1->Show();
      page2->Show();
    };
    frame->Show();
    driver_.Pump();
    ASSERT_NE(page2, nullptr);
    for (TWinControl *c : std::vector<TWinControl *>{dock, field, cell1, cell2}) {
      c->OnEnter = [this, c](TObject *) { events.push_back("enter " + c->Name()); };
      c->OnExit = [this, c](TObject *) { events.push_back("exit " + c->Name()); };
    }
  }
  void TearDown() override {
    delete page1;
    delete page2;
    Application->SetMainForm(nullptr);
    delete frame;
    FormsTest::TearDown();
  }
  TEdit *AddEdit(TForm *owner, TWinControl *parent, const char *name, int top) {
    auto *e = new TEdit(owner);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(8, top, 120, 22);
    return e;
  }
  TForm *AddPage(const char *name, int left) {
    auto *page = NewForm<TForm>(frame);
    page->SetName(name);
    page->SetBorderStyle(bsNone);
    page->SetFormStyle(fsMDIChild);
    page->SetBounds(left, 0, 240, 200);
    return page;
  }
  // A click into the control; the events it brought.
  std::vector<std::string> ClickInto(TWinControl *control) {
    events.clear();
    driver_.Click(control);
    driver_.Pump();
    EXPECT_EQ(GetFocus(), control->Handle()) << control->Name();
    return events;
  }

  TForm *frame = nullptr, *page1 = nullptr, *page2 = nullptr;
  TPanel *dock = nullptr;
  TEdit *field = nullptr, *cell1 = nullptr, *cell2 = nullptr;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(MdiFocus, AClickIntoAnotherFormExitsTheControlThatHadTheFocusOnce) {
  struct Step {
    const char *what;
    TEdit *into;
    Events events;
  };
  ClickInto(cell1);
  const Step steps[] = {
      {"frame's field from a page", field, {"exit Cell1", "enter Dock", "enter Field"}},
      {"a page from the frame's field", cell1, {"exit Field", "exit Dock", "enter Cell1"}},
      {"the same cell again", cell1, {}},
      {"back to the field", field, {"exit Cell1", "enter Dock", "enter Field"}},
      {"the other page from the field", cell2, {"exit Field", "exit Dock", "enter Cell2"}},
      {"one page to the other", cell1, {"exit Cell2", "enter Cell1"}},
      {"back to the page left before", cell2, {"exit Cell1", "enter Cell2"}},
      {"the field once more", field, {"exit Cell2", "enter Dock", "enter Field"}},
  };
  for (const Step &s : steps) EXPECT_EQ(ClickInto(s.into), s.events) << s.what;
}

TEST_F(MdiFocus, AModalDialogLeavesTheFieldWithoutAnExit) {
  ClickInto(field);
  TForm *dialog = nullptr;
  TEdit *answer = nullptr;
  // F2 in the field asks for something in a dialog.
  field->OnKeyDown = [&](TObject *, WORD &key, TShiftState) {
    if (key != VK_F2) return;
    dialog = NewForm<TForm>(frame);
    dialog->SetBorderStyle(bsDialog);
    answer = AddEdit(dialog, dialog, "Answer", 8);
    auto *ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(8, 40, 80, 22);
    ok->SetModalResult(mrOk);
    driver_.AnswerNextModal([&, ok] {
      driver_.Click(answer);
      EXPECT_EQ(GetFocus(), answer->Handle());
      driver_.Click(ok);
    });
    dialog->ShowModal();
    delete dialog;
  };
  events.clear();
  driver_.PressKey("F2");
  driver_.Pump();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(GetFocus(), field->Handle());
  EXPECT_EQ(events, Events{});
  // The field still holds the focus for its form: a click into a page exits it once.
  EXPECT_EQ(ClickInto(cell1), (Events{"exit Field", "exit Dock", "enter Cell1"}));
}

TEST_F(MdiFocus, AnExitThatTakesTheFocusBackKeepsItThere) {
  // The field refuses to be left empty: its exit puts the focus back on it.
  field->OnExit = [this](TObject *) {
    events.push_back("exit Field");
    if (field->Text().empty()) field->SetFocus();
  };
  ClickInto(field);
  events.clear();
  driver_.Click(cell1);
  driver_.Pump();
  EXPECT_EQ(GetFocus(), field->Handle());
  EXPECT_EQ(events, (Events{"exit Field", "enter Field"}));
  field->SetText("8");
  EXPECT_EQ(ClickInto(cell1), (Events{"exit Field", "exit Dock", "enter Cell1"}));
  EXPECT_EQ(ClickInto(field), (Events{"exit Cell1", "enter Dock", "enter Field"}));
}

TEST_F(MdiFocus, AnExitThatClosesThePageItLeavesLetsTheFocusGoOn) {
  ClickInto(cell1);
  cell1->OnExit = [this](TObject *) {
    events.push_back("exit Cell1");
    page1->Release();
  };
  EXPECT_EQ(ClickInto(field), (Events{"exit Cell1", "enter Dock", "enter Field"}));
  driver_.Pump();
  page1 = nullptr;  // released
  EXPECT_EQ(frame->MDIChildCount(), 1);
  EXPECT_EQ(ClickInto(cell2), (Events{"exit Field", "exit Dock", "enter Cell2"}));
}

}  // namespace
