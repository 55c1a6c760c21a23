// Each unit's Register puts its class on the page "NR Controls" of the class registry, where
// it can be found by name and made.
#include "controls/TMsgDrawGrid.h"
#include "controls/TNRPageTab.h"
#include "controls/TNorvScrollBar.h"
#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPCheckListBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPDateTimePicker.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "controls/TXPListView.h"
#include "controls/TXPMemo.h"
#include "controls/TXPPageControl.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPPushRadioButton.h"
#include "controls/TXPRadioButton.h"
#include "controls/TXPRichEdit.h"
#include "controls/TXPStringGrid.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPTreeView.h"
#include "controls/TXPUpDown.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

// Runs the Register functions by hand and then reads the registry back two ways: by page for the
// names, and by name for one class that is actually created. A further control needs its Register
// in the first list and its class name in the second.
TEST(Register, EachUnitRegistersItsClassOnTheNRControlsPage) {
  for (void (*reg)() : {Xpbutton::Register, Xppushradiobutton::Register, Xpcheckbox::Register, Xpradiobutton::Register,
                        Xpchecklistbox::Register, Xpedit::Register, Xppriceedit::Register, Xpmemo::Register, Xprichedit::Register,
                        Xplistbox::Register, Xptreeview::Register, Xpstringgrid::Register, Xpdatetimepicker::Register,
                        Xpcombobox::Register, Xplistview::Register, Xppagecontrol::Register, Xptabcontrol::Register,
                        Xpupdown::Register, Nrpagetab::Register, Ownerdrawpanel::Register, Msgdrawgrid::Register,
                        Norvscrollbar::Register})
    reg();
  // Held as std::string so that std::find compares the wanted names by content; two const char
  // pointers would be compared by address.
  std::vector<std::string> names;
  for (TComponentClass c : ClassesOnPage("NR Controls")) names.push_back(c->ClassName);
  // Only presence is checked, so registration order and further classes on the page do not matter,
  // and each missing name is reported by itself.
  for (const char *want :
       {"TXPButton", "TXPPushRadioButton", "TXPCheckBox", "TXPRadioButton", "TXPCheckListBox", "TXPEdit",
        "TXPPriceEdit", "TXPMemo", "TXPRichEdit", "TXPListBox", "TXPTreeView", "TXPStringGrid", "TXPDateTimePicker", "TXPComboBox",
        "TXPListView", "TXPPageControl", "TXPTabControl", "TXPUpDown", "TNRPageTab", "TOwnerDrawPanel", "TMsgDrawGrid",
        "TNorvScrollBar"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // The lookup must succeed before the next step, which calls Create through the pointer.
  TComponentClass cls = FindClass("TXPButton");
  ASSERT_NE(cls, nullptr);
  // Made without an owner, so the test has to delete it. A null result would fail both casts
  // below.
  TComponent *made = cls->Create(nullptr);
  EXPECT_NE(dynamic_cast<TXPButton *>(made), nullptr);
  EXPECT_NE(dynamic_cast<TButton *>(made), nullptr);  // still a stock button
  delete made;
}

}  // namespace
