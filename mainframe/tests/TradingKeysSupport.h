// A trading panel for the key tests: the controls of the order panel Panel12, the simple
// order panel Panel1012, the trading login page Panel11, the quick order bar
// PanelQuickDeal and the navigation tree XPTreeView1, built of the control pack's controls
// with the trading panel's control names under one root, and the ITradingPanelKeys
// handlers traced ("keys.<handler> <argument>").
#pragma once

#include <string>

#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPTreeView.h"
#include "controls/TXPUpDown.h"
#include "forms/Forms.h"
#include "mainframe/OrderEntryKeys.h"
#include "mainframe/tests/FrameFakes.h"

// Lets key tests run without the real panel: construction lays out named controls under the given
// root, and the key code then asks this object for its state and calls its handlers. The state
// answers come straight from public fields that a test sets, while each handler leaves a trace
// line to compare. The two price steppers also change an edit's text, which they find by name
// through Get, so the names in Build and in the handlers must stay the same.
class KeyTradingPanel : public RecordingTradingPanel, public ITradingPanelKeys {
 public:
  // Builds the controls under root (owned by root's owner).
  explicit KeyTradingPanel(TWinControl *root) : root_(root) { Build(); }

  TWinControl *Root() override { return root_; }
  int PageState() const override { return pageState; }
  bool KeyboardOp() const override { return keyboardOp; }
  bool SimpleUI() const override { return simpleUI; }
  bool FloatUIAutoHide() const override { return autoHide; }
  bool Collapsed() const override { return collapsed; }
  // The trace line is written before the answer, so a change refused with allowTreeChange = false
  // is traced too. The node must not be null, as its text goes into the line.
  bool XPTreeView1Changing(TTreeNode *node) override {
    Trace("keys.XPTreeView1Changing " + node->Text());
    return allowTreeChange;
  }
  void XPTreeView1Change(TTreeNode *node) override { Trace("keys.XPTreeView1Change " + node->Text()); }
  void XPUpDown3ChangingEx(int d) override {
    Trace("keys.XPUpDown3ChangingEx " + std::to_string(d));
    StepPrice("XPEdit2", d);
  }
  void XPUpDown1003ChangingEx(int d) override {
    Trace("keys.XPUpDown1003ChangingEx " + std::to_string(d));
    StepPrice("XPEdit1002", d);
  }
  void ComboBox5Change(TObject *) override { Trace("keys.ComboBox5Change"); }
  void ComboBox1005Change(TObject *) override { Trace("keys.ComboBox1005Change"); }
  void ComboBox1002Change(TObject *) override { Trace("keys.ComboBox1002Change"); }
  // The tag in the trace tells apart the buttons passed as Sender: XPButton33 gives
  // "keys.XPButton32Click 4". Sender must be a TControl, since the cast does not check it.
  void XPButton32Click(TObject *Sender) override {
    Trace("keys.XPButton32Click " + std::to_string(static_cast<TControl *>(Sender)->Tag()));
  }
  void XPButton39Click(TObject *) override { Trace("keys.XPButton39Click"); }
  void OnOrderCancelAllClick(TObject *) override { Trace("keys.OnOrderCancelAllClick"); }

  // Gives null when the control found under that name is not a T.
  template <class T = TControl>
  T *Get(const char *name) {
    return dynamic_cast<T *>(FindNamedControl(root_, name));
  }

  int pageState = 0;
  bool keyboardOp = false;
  bool simpleUI = false;
  bool autoHide = true;
  bool collapsed = false;
  bool allowTreeChange = true;

 private:
  // The price moves by one tick of 1.
  void StepPrice(const char *edit, int d) {
    // The text is read as a whole number: "68000" with d = -1 becomes "67999", and an empty text
    // counts as 0. The edit must exist under root_, as the result of Get is used at once.
    auto *e = Get<TCustomEdit>(edit);
    e->SetText(std::to_string(std::atoi(e->Text().c_str()) + d));
  }

  template <class T>
  T *Put(TWinControl *parent, const char *name, int left, int top, int width, int height) {
    // The owner of root_ owns the control, while `parent` only places it: left and top count from
    // the parent's corner. No pointer is kept here; later access goes by name.
    auto *c = new T(root_->Owner());
    c->SetParent(parent);
    c->SetName(name);
    c->SetBounds(left, top, width, height);
    return c;
  }
  TPanel *Area(const char *name, int left, int top, int width, int height) {
    auto *p = Put<TPanel>(root_, name, left, top, width, height);
    p->SetCaption("");
    return p;
  }
  TXPComboBox *Box(TWinControl *parent, const char *name, int left, int top, std::initializer_list<const char *> items) {
    auto *b = Put<TXPComboBox>(parent, name, left, top, 80, 22);
    // Items go in first, because the index set next has to point at an existing one.
    for (const char *i : items) b->Items()->Add(i);
    if (items.size()) b->SetItemIndex(0);
    return b;
  }
  void Volume(TWinControl *parent, const char *edit, const char *upDown, int left, int top) {
    Put<TXPEdit>(parent, edit, left, top, 60, 22)->SetText("1");
    // The up-down touches the edit's right edge: with left = 4 it starts at 64. The range is set
    // before the position, so that 1 already lies inside it.
    auto *u = Put<TXPUpDown>(parent, upDown, left + 60, top, 16, 22);
    u->SetMin(1);
    u->SetMax(100);
    u->SetIncrement(1);
    u->SetPosition(1);
  }
  TXPButton *Button(TWinControl *parent, const char *name, const char *caption, int tag, int left, int top) {
    auto *b = Put<TXPButton>(parent, name, left, top, 60, 24);
    b->SetCaption(caption);
    b->SetTag(tag);
    return b;
  }

  void Build() {
    TPanel *p12 = Area("Panel12", 0, 0, 300, 200);
    Box(p12, "ComboBox1", 4, 4, {"cu2405", "al2405"});
    Volume(p12, "XPEdit1", "UpDown1", 4, 30);
    // The number in a caption is not its index: "3.市价" stands at index 1.
    Box(p12, "ComboBox5", 4, 56, {"1.限价", "3.市价"});
    Put<TXPEdit>(p12, "XPEdit2", 4, 82, 60, 22)->SetText("68000");
    Put<TXPUpDown>(p12, "XPUpDown3", 64, 82, 16, 22);
    Put<TXPEdit>(p12, "XPEdit6", 100, 4, 60, 22);
    Put<TXPEdit>(p12, "XPEdit7", 100, 30, 60, 22);
    auto *buttons = Put<TOwnerDrawPanel>(p12, "OwnerDrawPanel1", 100, 60, 196, 100);
    // The tags do not follow the layout: the upper row carries 4, 5, 6 and the lower row 1, 2, 3.
    // A trace therefore names a button by its tag, not by its place.
    Button(buttons, "XPButton33", "卖开仓", 4, 0, 0);
    Button(buttons, "XPButton34", "买平今", 5, 64, 0);
    Button(buttons, "XPButton37", "买平仓", 6, 128, 0);
    Button(buttons, "XPButton32", "买开仓", 1, 0, 26);
    Button(buttons, "XPButton2", "卖平今", 2, 64, 26);
    Button(buttons, "XPButton35", "卖平仓", 3, 128, 26);
    Button(buttons, "XPButton38", "全部撤单", 0, 0, 52);
    Button(buttons, "XPButton39", "查可开", 0, 64, 52);
    Put<TXPCheckBox>(buttons, "CheckBox4", 128, 52, 60, 20)->SetCaption("保值");
    Put<TXPCheckBox>(buttons, "CheckBox1", 128, 74, 60, 20)->SetCaption("一键下单");

    TPanel *p1012 = Area("Panel1012", 300, 0, 200, 200);
    Box(p1012, "ComboBox1001", 4, 4, {"cu2405"});
    Box(p1012, "ComboBox1002", 4, 30, {"1.开仓", "2.平今", "3.平仓"});
    Volume(p1012, "XPEdit1001", "UpDown1001", 4, 56);
    Box(p1012, "ComboBox1005", 4, 82, {"1.限价", "3.市价"});
    Put<TXPEdit>(p1012, "XPEdit1002", 4, 108, 60, 22)->SetText("500");
    Put<TXPUpDown>(p1012, "XPUpDown1003", 64, 108, 16, 22);
    Button(p1012, "XPButton1032", "买入", 0, 4, 134);
    Button(p1012, "XPButton1033", "卖出", 0, 70, 134);

    TPanel *p11 = Area("Panel11", 0, 200, 300, 60);
    Put<TXPEdit>(p11, "XPEdit4", 4, 4, 80, 22);
    Put<TXPEdit>(p11, "XPEdit5", 4, 30, 80, 22);
    Button(p11, "XPButton40", "登录", 0, 100, 4);

    TPanel *quick = Area("PanelQuickDeal", 0, 260, 500, 30);
    Box(quick, "XPComboBox8", 0, 2, {"cu2405"});
    Put<TXPEdit>(quick, "XPEdit12", 84, 2, 40, 22)->SetText("1");
    auto *u = Put<TXPUpDown>(quick, "XPUpDown1", 124, 2, 16, 22);
    u->SetMin(1);
    u->SetMax(100);
    Put<TXPPriceEdit>(quick, "XPPriceEdit2", 144, 2, 60, 22);
    int x = 208;
    for (const char *name : {"XPButton42", "XPButton45", "XPButton47", "XPButton43", "XPButton44", "XPButton46"}) {
      // Adding 8 skips the letters "XPButton", so "XPButton42" gets the caption "42".
      Button(quick, name, name + 8, 0, x, 2);
      x += 48;
    }

    // The null parent node makes every page a top-level node, so the tree is flat, from "委托" at
    // index 0 to "公告" at index 9.
    auto *tree = Put<TXPTreeView>(root_, "XPTreeView1", 500, 0, 120, 290);
    for (const char *page : {"委托", "成交", "持仓", "资金", "撤单", "条件单", "预埋单", "银期", "设置", "公告"})
      tree->Items()->Add(nullptr, page);
  }

  TWinControl *root_;
};
