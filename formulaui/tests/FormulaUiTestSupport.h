// Shared fixture of the formula dialog tests: the forms fixture, the program's formula
// store on scratch files (<root>/bin the working folder, <root>/user the user folder), a
// recording window as the main frame (message 2125 with the name as read while it was
// handled, and whether it was sent or posted), and small helpers to fill the store.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "forms/Dialogs.h"
#include "forms/FormsDriver.h"
#include "forms/tests/FormsTestSupport.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/tests/StoreTestUtil.h"
#include "formulaui/TIndexManagerDlg.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "platform/tests/ScratchFolder.h"

namespace formulaui_test {

// One message 2125 the frame handled.
struct FrameNote {
  std::string name;
  bool sent;               // handled inside the dialog's call (see InDialogCall), not later from the queue
  bool inStore;            // a formula of that name was in the store while it was handled
};

// Set by a test around a direct call of a dialog's handler: a message the frame handles
// meanwhile was sent; a posted one waits for the test's next pump.
inline bool &InDialogCall() {
  static bool inCall = false;
  return inCall;
}

inline std::vector<FrameNote> &FrameNotes() {
  static std::vector<FrameNote> notes;
  return notes;
}

inline LRESULT CALLBACK RecordingFrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kNrFormulaChangedMessage) {
    const char *name = reinterpret_cast<const char *>(wp);
    FrameNote note{std::string(name, strnlen(name, 16)), InDialogCall(), false};
    note.inStore = FormulaStore.FindFormula(note.name.c_str()) != nullptr;
    FrameNotes().push_back(note);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

inline HWND MakeRecordingFrame() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingFrameProc;
    wc.lpszClassName = "FormulaUiTestFrame";
    EXPECT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  return CreateWindowEx(0, "FormulaUiTestFrame", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Files and parameter records as the store tests make them.
using store_test::Exists;
using store_test::MakeParam;
using store_test::ReadBytes;

// A compiled formula (the test fails when the source does not compile).
inline CNrIndex *MakeFormula(const char *name, const char *source, uint32_t flags = 0,
                             std::initializer_list<CNrIndexParam> params = {}, const char *password = "") {
  CNrIndex *f = new CNrIndex;
  std::snprintf(f->name, sizeof(f->name), "%s", name);
  std::snprintf(f->password, sizeof(f->password), "%s", password);
  for (const CNrIndexParam &p : params) f->AddParam(p);
  EXPECT_TRUE(f->Compile(source, true)) << name << ": " << f->errorText;
  f->flags = flags;
  return f;
}

// The store's formulas as "group/name" items, in store order.
inline std::vector<std::string> Listing() {
  std::vector<std::string> out;
  for (const CNrIndexGroup *g = FormulaStore.groups; g; g = g->next) {
    if (!g->formulas) out.push_back(std::string(g->name) + "/");
    for (const CNrIndex *f = g->formulas; f; f = f->next) out.push_back(std::string(g->name) + "/" + f->name);
  }
  return out;
}

class FormulaUiTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    forms::ClearDialogAnswers();
    forms::ClearDialogRecords();
    ASSERT_TRUE(scratch_.Make("formulaui"));
    root = scratch_.root;
    bin = root + "/bin";
    user = root + "/user";
    for (const std::string &d : {bin, user, root + "/cfg"}) ASSERT_EQ(mkdir(d.c_str(), 0777), 0);
    ASSERT_EQ(chdir(bin.c_str()), 0);
    std::snprintf(savedUserPath_, sizeof(savedUserPath_), "%s", UserPath);
    std::snprintf(UserPath, sizeof(UserPath), "%s/", user.c_str());
    platform::FlushProfileCache();
    FormulaStore.WaitForSaves();
    FormulaStore.Clear();
    systemPath = root + "/cfg/NrIndexS.dat";
    userPath = user + "/nrindexu.dat";
    FormulaStore.SetStorePaths(systemPath.c_str(), userPath.c_str());
    FrameNotes().clear();
    frame = MakeRecordingFrame();
    FormulaStore.SetFrameWindow(frame);
    windowsBefore_ = platform::LiveWindowCount();
  }

  void TearDown() override {
    EXPECT_EQ(forms::PendingDialogAnswers(), 0u) << "a queued dialog answer was not used";
    forms::ClearDialogAnswers();
    FormulaStore.WaitForSaves();
    FormulaStore.SetFrameWindow(nullptr);
    FormulaStore.Clear();
    FormsTest::TearDown();
    DestroyWindow(frame);
    std::snprintf(UserPath, sizeof(UserPath), "%s", savedUserPath_);
    EXPECT_TRUE(scratch_.Remove());
    platform::FlushProfileCache();
  }

  // A group appended to the store with the given formulas.
  CNrIndexGroup *AddGroup(const char *name, std::initializer_list<CNrIndex *> formulas) {
    auto *g = new CNrIndexGroup(name);
    for (CNrIndex *f : formulas) g->Add(f);
    FormulaStore.AddGroup(g);
    return g;
  }

  // Where a test's picture goes: the folder the tests run in.
  std::string PngPath(const char *name) const { return scratch_.savedCwd + "/" + name; }

  std::string root, bin, user, systemPath, userPath;
  HWND frame = nullptr;

 private:
  ScratchFolder scratch_;
  char savedUserPath_[260] = {};
};

// A fixture around one dialog of type T, made by Open with the given arguments and the
// application as owner, shown, and deleted at the end.
template <class T>
class DialogTest : public FormulaUiTest {
 protected:
  void TearDown() override {
    delete dlg;
    dlg = nullptr;
    forms::ClearModalAnswers();
    FormulaUiTest::TearDown();
  }
  template <class... Args>
  T *Open(Args... args) {
    dlg = new T(args..., Application);
    dlg->Show();
    driver_.Pump();
    return dlg;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto &b : driver_.MessageBoxes()) out.push_back(b.text);
    return out;
  }

  T *dlg = nullptr;
};

// The formula manager's fixture: choosing tabs, tree nodes and list items by formula name.
class ManagerTest : public DialogTest<TIndexManagerDlg> {
 protected:
  void ShowTab(int tab) {
    dlg->TabControl1->SetTabIndex(tab);
    dlg->TabControl1Change(dlg->TabControl1);
  }
  // The first node whose text is `text` or begins with it and a blank.
  TTreeNode *Node(const std::string &text) {
    for (TTreeNode *n = dlg->TreeView1->Items()->GetFirstNode(); n; n = n->GetNext()) {
      if (n->Text() == text || n->Text().rfind(text + " ", 0) == 0) return n;
    }
    return nullptr;
  }
  void SelectNode(const std::string &text) {
    TTreeNode *n = Node(text);
    ASSERT_NE(n, nullptr) << text;
    dlg->TreeView1->SetSelected(n);
    driver_.Pump();
  }
  // Selects exactly these items of the list (by formula name); the last one in list order
  // is current.
  void SelectItems(TFormulaListBox *list, std::vector<std::string> names) {
    list->ClearSelection();
    for (int i = 0; i < list->Count(); ++i) {
      const std::string item = list->Items()->Strings(i);
      for (const std::string &name : names) {
        if (item.substr(0, item.find(' ')) == name) {
          list->SetSelected(i, true);
          list->SetItemIndex(i);
        }
      }
    }
    driver_.Pump();
  }
  static std::vector<std::string> ListItems(TFormulaListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Items()->Strings(i));
    return out;
  }
};

}  // namespace formulaui_test
