// A dialog made of the pack's controls, driven through the forms test driver as a user
// would fill an order: every caption is drawn inside its control, the typed price passes
// the filter, the buttons answer, and the dialog is saved as a PNG to be looked at.
#include "controls/TNRPageTab.h"
#include "controls/TOwnerDrawPanel.h"
#include "controls/TMsgDrawGrid.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPCheckListBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPListBox.h"
#include "controls/TXPListView.h"
#include "controls/TXPStringGrid.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPTreeView.h"
#include "controls/TXPDateTimePicker.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPPushRadioButton.h"
#include "controls/TXPRadioButton.h"
#include "controls/TXPUpDown.h"
#include "controls/tests/ControlsTestSupport.h"
#include "platform/Gbk.h"
#include "platform/ListControls.h"

namespace {

// The form owns the controls it makes, and the names given to them form the paths the driver looks
// up, so "OrderDlg.Side.Close" breaks if a name or a parent changes. The fields are public because
// the test also reads and clicks controls by pointer.
class TOrderDlg : public TForm {
 public:
  explicit TOrderDlg(TComponent *owner) : TForm(owner) {
    SetName("OrderDlg");
    SetCaption("委托下单");
    SetBorderStyle(bsDialog);
    SetColor(clWhite);
    SetClientWidth(360);
    SetClientHeight(290);
    Tabs = Make<TNRPageTab>("Tabs", 0, 0, 360, 24);
    for (const char *t : {"期货", "期权", "套利", "条件单"}) Tabs->AddTitle(t);
    Tabs->SetActiveButtonColor(clWhite);
    LabelCode = Label("合约", 12, 38);
    EditCode = Make<TXPEdit>("EditCode", 60, 34, 110, 21);
    LabelPrice = Label("价格", 12, 68);
    EditPrice = Make<TXPPriceEdit>("EditPrice", 60, 64, 95, 21);
    LabelQty = Label("数量", 12, 98);
    EditQty = Make<TXPEdit>("EditQty", 60, 94, 95, 21);
    UpDownQty = Make<TXPUpDown>("UpDownQty", 155, 94, 15, 21);
    // The spin button starts at x = 155, where EditQty ends (60 + 95). Tied to that edit, it
    // writes its position there as text, so the position of 1 set below is the quantity that Send
    // later reads.
    UpDownQty->SetAssociate(EditQty);
    UpDownQty->SetMax(500);
    UpDownQty->SetPosition(1);
    RadioLimit = Make<TXPRadioButton>("RadioLimit", 190, 36, 70, 17);
    RadioLimit->SetCaption("限价");
    // Both of these radio buttons have the form as parent, so choosing RadioMarket later clears
    // this one. The push buttons on Side are not touched by it.
    RadioLimit->SetChecked(true);
    RadioMarket = Make<TXPRadioButton>("RadioMarket", 270, 36, 70, 17);
    RadioMarket->SetCaption("市价");
    CheckAuto = Make<TXPCheckBox>("CheckAuto", 190, 66, 150, 17);
    CheckAuto->SetCaption("自动开平");
    CheckAuto->SetChecked(true);
    CheckStop = Make<TXPCheckBox>("CheckStop", 190, 96, 150, 17);
    CheckStop->SetCaption("止损单 (不可用)");
    CheckStop->SetEnabled(false);
    // The push radio buttons are a group of their own on a panel.
    Side = Make<TPanel>("Side", 12, 128, 150, 23);
    Side->SetBevelOuter(bvNone);
    Side->SetColor(clWhite);
    Open = Make<TXPPushRadioButton>("Open", 0, 0, 70, 23, Side);
    Open->SetCaption("开仓");
    Open->SetChecked(true);
    Close = Make<TXPPushRadioButton>("Close", 74, 0, 70, 23, Side);
    Close->SetCaption("平仓");
    LabelDate = Label("日期", 190, 132);
    Date = Make<TXPDateTimePicker>("Date", 230, 128, 110, 21);
    Memo = Make<TXPMemo>("Memo", 12, 160, 336, 50);
    Memo->Lines()->Add("委托说明: 限价单以指定价格成交");
    Status = Make<TOwnerDrawPanel>("Status", 12, 218, 336, 22);
    // The handler reads state afresh at each paint, so a change of state only needs an Invalidate
    // to show. The fill has to come before the frame, which it would otherwise cover.
    Status->OnDraw = [this](TObject *, HDC dc, RECT *r) {
      flatlook::FillSolid(dc, *r, RGB(232, 240, 250));
      flatlook::FrameSolid(dc, *r, flatlook::kFrame);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 90, 0));
      // The inset is made on a copy, so the caller's rectangle keeps its values.
      RECT t = *r;
      t.left += 6;
      const std::string s = "已连接  " + state;
      DrawText(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER);
    };
    Buy = Make<TXPButton>("Buy", 12, 252, 75, 25);
    Buy->SetCaption("买入");
    // Buy and Sell have no modal result, so a click updates the status line and leaves the dialog
    // open. Ok and Cancel end the modal loop through theirs.
    Buy->OnClick = [this](TObject *) { Send("买入"); };
    Sell = Make<TXPButton>("Sell", 95, 252, 75, 25);
    Sell->SetCaption("卖出");
    Sell->OnClick = [this](TObject *) { Send("卖出"); };
    Ok = Make<TXPButton>("Ok", 190, 252, 75, 25);
    Ok->SetCaption("确定");
    // As the default button, Ok is clicked by Enter while an edit has the focus, and its modal
    // result then becomes the return value of ShowModal.
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = Make<TXPButton>("Cancel", 273, 252, 75, 25);
    Cancel->SetCaption("取消");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
  }

  // Joins the side and the current texts of the edits, for example "买入 IF2406 3850.25 x3". The
  // text is taken as it stands in the controls, so it shows what the price filter let through and
  // what the spin button wrote.
  void Send(const std::string &side) {
    state = side + " " + EditCode->Text() + " " + EditPrice->Text() + " x" + EditQty->Text();
    Status->Invalidate();
  }

  // Shown on the status panel until the first Send replaces it.
  std::string state = "等待委托";
  TNRPageTab *Tabs;
  TLabel *LabelCode, *LabelPrice, *LabelQty, *LabelDate;
  TXPEdit *EditCode, *EditQty;
  TXPPriceEdit *EditPrice;
  TXPUpDown *UpDownQty;
  TXPRadioButton *RadioLimit, *RadioMarket;
  TXPCheckBox *CheckAuto, *CheckStop;
  TPanel *Side;
  TXPPushRadioButton *Open, *Close;
  TXPDateTimePicker *Date;
  TXPMemo *Memo;
  TOwnerDrawPanel *Status;
  TXPButton *Buy, *Sell, *Ok, *Cancel;

 private:
  // Makes a control owned by the form, which frees it, and places it on the given parent, or on
  // the form when parent is null. The bounds are relative to that parent: Close at x = 74 on Side
  // lies at 12 + 74 = 86 on the form.
  template <class T>
  T *Make(const char *name, int x, int y, int w, int h, TWinControl *parent = nullptr) {
    auto *c = new T(this);
    c->SetName(name);
    c->SetParent(parent ? parent : this);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // Labels get no name, so no driver path reaches them, and no size, since a label fits itself to
  // its caption.
  TLabel *Label(const char *text, int x, int y) {
    auto *l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(text);
    l->SetLeft(x);
    l->SetTop(y);
    return l;
  }
};

using PackDialog = FormsTest;

TEST_F(PackDialog, AnOrderDialogOfPackControlsDrivenLikeAUser) {
  auto *dlg = NewForm<TOrderDlg>(Application);
  int result = 0;
  // ShowModal does not return until the dialog closes, so the user's steps are handed over
  // beforehand and run while it is open. The last step must close the dialog. The captures by
  // reference are good because the locals outlive that call.
  driver_.AnswerNextModal([&] {
    // Typed text goes to the control with the focus, so each TypeText follows a click on its
    // target.
    driver_.Click("OrderDlg.EditCode");
    driver_.TypeText("IF2406");
    driver_.Click("OrderDlg.EditPrice");
    // The keys arrive one by one: "38", then "50.2" after the dropped letter, then "5" after the
    // dropped point, which leaves 3850.25.
    driver_.TypeText("38a50.2.5");  // the letter and the second point are refused
    // A point at y = 4 of 21 is in the upper half, the up arrow. Two clicks take the quantity from
    // 1 to 3, the "x3" expected below.
    driver_.Click(dlg->UpDownQty, POINT{7, 4});
    driver_.Click(dlg->UpDownQty, POINT{7, 4});
    driver_.Click("OrderDlg.RadioMarket");
    driver_.Click("OrderDlg.Side.Close");
    driver_.Click(dlg->Date);
    driver_.TypeText("2024/06/21");
    driver_.Click("OrderDlg.Buy");
    EXPECT_EQ(dlg->state, "买入 IF2406 3850.25 x3");
    // Leaves the pointer over Sell so that the saved picture shows a hot button. The pump lets the
    // repaint happen before the picture is taken.
    driver_.MouseMove(dlg->Sell, POINT{30, 12});  // hot
    driver_.Pump();
    EXPECT_TRUE(driver_.SavePng(dlg, "pack_dialog.png"));

    const auto texts = driver_.DrawnTexts(dlg);
    // The list type is spelled out because pointers to different control classes give no common
    // type to deduce.
    for (TControl *c : std::initializer_list<TControl *>{dlg->Buy, dlg->Sell, dlg->Ok, dlg->Cancel, dlg->RadioLimit,
                                                         dlg->RadioMarket, dlg->CheckAuto, dlg->CheckStop, dlg->Open,
                                                         dlg->Close}) {
      const platform::DrawnText *t = platform::FindDrawnText(texts, c->Caption());
      ASSERT_NE(t, nullptr) << platform::GbkToUtf8(c->Caption());
      // Open and Close sit on Side, so their own Left and Top cannot be compared with text
      // positions in the dialog. Converted to dialog coordinates, the box of Close is (86, 128) to
      // (156, 151).
      const POINT o = c->ClientToParent(POINT{0, 0}, dlg);
      const RECT b{o.x, o.y, o.x + c->Width(), o.y + c->Height()};
      EXPECT_GE(t->visible.left, b.left) << platform::GbkToUtf8(c->Caption());
      EXPECT_LE(t->visible.right, b.right) << platform::GbkToUtf8(c->Caption());
      EXPECT_GE(t->visible.top, b.top) << platform::GbkToUtf8(c->Caption());
      EXPECT_LE(t->visible.bottom, b.bottom) << platform::GbkToUtf8(c->Caption());
    }
    const platform::DrawnText *grey = platform::FindDrawnText(texts, "止损单 (不可用)");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->color, flatlook::kDisabledText);
    // The whole line must match, including the two blanks that OnDraw puts between its prefix and
    // state.
    EXPECT_TRUE(platform::FindDrawnText(texts, "已连接  买入 IF2406 3850.25 x3"));
    EXPECT_TRUE(dlg->RadioMarket->Checked());
    EXPECT_FALSE(dlg->RadioLimit->Checked());
    EXPECT_TRUE(dlg->Close->Checked());
    EXPECT_FALSE(dlg->Open->Checked());
    EXPECT_EQ(dlg->Date->EditText(), "2024-06-21");
    // Buy was the last button clicked, and a focused button would take Enter for itself. With the
    // focus back in an edit, Enter goes to Ok.
    driver_.Click(dlg->EditCode);
    driver_.PressKey("Enter");  // the default button
  });
  result = dlg->ShowModal();
  EXPECT_EQ(result, mrOk);
  // Closing a modal form only hides it, so the test deletes it, and the controls it owns go with
  // it.
  delete dlg;
}

// The query dialog: a tab row over a list of orders (its header drawn flat), a chooser, a
// list of instruments drawn by the form, a grid of quotes, a tree of exchanges and a list of
// checks.
class TQueryDlg : public TForm {
 public:
  explicit TQueryDlg(TComponent *owner) : TForm(owner) {
    SetName("QueryDlg");
    SetCaption("委托查询");
    SetBorderStyle(bsDialog);
    SetColor(clWhite);
    SetClientWidth(520);
    SetClientHeight(330);
    // The tab control is only a backdrop: Orders is its sibling on the form, placed within its
    // rectangle, so a change of tab does not show or hide the list.
    Tabs = Make<TXPTabControl>("Tabs", 8, 8, 504, 150);
    for (const char *t : {"当日委托", "当日成交", "持仓"}) Tabs->Tabs()->Add(t);
    Tabs->SetTabIndex(0);
    Orders = Make<TXPListView>("Orders", 14, 36, 490, 114);
    for (auto c : {std::make_pair("时间", 70), std::make_pair("合约", 70), std::make_pair("买卖", 50),
                   std::make_pair("价格", 70), std::make_pair("状态", 120)}) {
      TListColumn *col = Orders->Columns()->Add();
      col->SetCaption(c.first);
      col->SetWidth(c.second);
    }
    const char *states[] = {"已成交", "未成交", "已撤单"};
    // The caption fills the first column and the subitems the others in the order added. Row 3
    // reads 09:33:05, IF2406, 卖出, 3853.0, 已成交. The single digit in the time needs i to stay below
    // 10.
    for (int i = 0; i < 6; ++i) {
      TListItem *it = Orders->Items()->Add();
      it->SetCaption("09:3" + std::to_string(i) + ":05");
      it->SubItems()->Add(i % 2 ? "IF2406" : "au2408");
      it->SubItems()->Add(i % 3 ? "买入" : "卖出");
      it->SubItems()->Add(std::to_string(3850 + i) + ".0");
      it->SubItems()->Add(states[i % 3]);
    }
    Market = Make<TXPComboBox>("Market", 8, 168, 150, 22);
    for (const char *m : {"中金所", "上期所", "大商所", "郑商所"}) Market->Items()->Add(m);
    Market->SetItemIndex(0);
    Codes = Make<TXPListBox>("Codes", 8, 198, 150, 124);
    Codes->SetStyle(lbOwnerDrawFixed);
    // Clicks in the test count on this height: y = 45 falls in item 45 / 18 = 2.
    Codes->SetItemHeight(18);
    for (const char *c : {"IF2406 沪深300", "IC2406 中证500", "IH2406 上证50", "T2409 十年国债", "TF2409 五年国债",
                          "TS2409 二年国债", "IM2406 中证1000"})
      Codes->Items()->Add(c);
    // Draws the whole row, background included; the selection colour takes precedence over the
    // stripes of odd and even rows. The list's font is selected for the text and the old one put
    // back, because the device context belongs to the caller.
    Codes->OnDrawItem2 = [this](TObject *, HDC dc, int index, const RECT &r, TOwnerDrawState state) {
      const bool sel = (state & odSelected) != 0;
      flatlook::FillSolid(dc, r, sel ? RGB(49, 106, 197) : (index % 2 ? RGB(246, 249, 252) : RGB(255, 255, 255)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, sel ? RGB(255, 255, 255) : RGB(0, 0, 0));
      HGDIOBJ old = SelectObject(dc, Codes->Font()->Handle());
      const std::string text = Codes->Items()->Strings(index);
      RECT t = r;
      t.left += 4;
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER);
      SelectObject(dc, old);
    };
    Quotes = Make<TXPStringGrid>("Quotes", 166, 168, 200, 154);
    Quotes->SetColCount(3);
    Quotes->SetRowCount(12);
    Quotes->SetDefaultColWidth(62);
    Quotes->SetDefaultRowHeight(18);
    Quotes->SetScrollBars(ssVertical);
    // Adds row selection to the options already set instead of replacing them.
    Quotes->SetOptions(Quotes->Options() | goRowSelect);
    Quotes->SetCells(0, 0, "合约");
    Quotes->SetCells(1, 0, "最新价");
    Quotes->SetCells(2, 0, "涨跌");
    // Row 0 holds the headings, so quotes start at 1. The month is padded to two digits: row 9
    // gives IF2409, row 11 gives IF2411 with 3883.2 and +11.4.
    for (int r = 1; r < 12; ++r) {
      Quotes->SetCells(0, r, "IF24" + std::to_string(r < 10 ? 0 : 1) + std::to_string(r % 10));
      Quotes->SetCells(1, r, std::to_string(3850 + r * 3) + ".2");
      Quotes->SetCells(2, r, (r % 2 ? "+" : "-") + std::to_string(r) + ".4");
    }
    Tree = Make<TXPTreeView>("Tree", 374, 168, 138, 90);
    TTreeNode *root = Tree->Items()->Add(nullptr, "中国金融期货");
    Tree->Items()->AddChild(root, "股指期货");
    Tree->Items()->AddChild(root, "国债期货");
    // Comes after the children are added, since a node without children has nothing to expand. The
    // argument false opens this level only.
    root->Expand(false);
    Checks = Make<TXPCheckListBox>("Checks", 374, 264, 138, 58);
    for (const char *c : {"显示已撤单", "显示已成交", "自动刷新"}) Checks->Items()->Add(c);
    Checks->SetChecked(2, true);
  }

  TXPTabControl *Tabs;
  TXPListView *Orders;
  TXPComboBox *Market;
  TXPListBox *Codes;
  TXPStringGrid *Quotes;
  TXPTreeView *Tree;
  TXPCheckListBox *Checks;

 private:
  template <class T>
  T *Make(const char *name, int x, int y, int w, int h) {
    auto *c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(x, y, w, h);
    return c;
  }
};

TEST_F(PackDialog, AQueryDialogOfTheListControls) {
  auto *dlg = NewForm<TQueryDlg>(Application);
  dlg->Show();
  driver_.Pump();
  // The header's painter is replaced once the list is on screen, and the pump after it lets the
  // header repaint before its texts are read.
  ctltest::FlatHeader flat(dlg->Orders);
  const HWND header = flat.Handle();
  driver_.Pump();
  driver_.Click(dlg->Orders, POINT{100, 40});
  driver_.Click(dlg->Codes, POINT{40, 45});
  EXPECT_EQ(dlg->Codes->ItemIndex(), 2);
  // Each row takes 18 pixels plus a grid line of 1, so row 3 covers y = 57 to 74 and the click at
  // 62 lands in it.
  driver_.Click(dlg->Quotes, POINT{70, 18 + 2 * 19 + 6});  // row 3 starts after two rows
  EXPECT_EQ(dlg->Quotes->Row(), 3);
  driver_.Click(dlg->Checks, POINT{6, 4});
  EXPECT_TRUE(dlg->Checks->Checked(0));
  driver_.MouseMove(dlg->Market, POINT{140, 8});  // the drop button hot
  EXPECT_EQ(dlg->Market->ButtonState(), 2);
  EXPECT_TRUE(driver_.SavePng(dlg, "pack_query_dialog.png"));
  const auto texts = driver_.DrawnTexts(dlg);
  // Samples captions from the tabs, the combo box, the list box, the grid, the tree and the check
  // list. The header of Orders is a window of its own and is asked separately below.
  for (const char *t : {"当日委托", "当日成交", "中金所", "IF2406 沪深300", "最新价", "中国金融期货", "自动刷新"})
    EXPECT_NE(platform::FindDrawnText(texts, t), nullptr) << platform::GbkToUtf8(t);
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(header), "状态"), nullptr);
  delete dlg;
}

}  // namespace
