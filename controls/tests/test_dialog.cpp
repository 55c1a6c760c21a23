// A dialog made of the pack's controls, driven through the forms test driver as a user
// would fill an order: every caption is drawn inside its control, the typed price passes
// the filter, the buttons answer, and the dialog is saved as a PNG to be looked at.
#include "controls/TNRPageTab.h"
#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPDateTimePicker.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPPushRadioButton.h"
#include "controls/TXPRadioButton.h"
#include "controls/TXPUpDown.h"
#include "controls/tests/ControlsTestSupport.h"
#include "platform/Gbk.h"

namespace {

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
    UpDownQty->SetAssociate(EditQty);
    UpDownQty->SetMax(500);
    UpDownQty->SetPosition(1);
    RadioLimit = Make<TXPRadioButton>("RadioLimit", 190, 36, 70, 17);
    RadioLimit->SetCaption("限价");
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
    Status->OnDraw = [this](TObject *, HDC dc, RECT *r) {
      flatlook::FillSolid(dc, *r, RGB(232, 240, 250));
      flatlook::FrameSolid(dc, *r, flatlook::kFrame);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 90, 0));
      RECT t = *r;
      t.left += 6;
      const std::string s = "已连接  " + state;
      DrawText(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER);
    };
    Buy = Make<TXPButton>("Buy", 12, 252, 75, 25);
    Buy->SetCaption("买入");
    Buy->OnClick = [this](TObject *) { Send("买入"); };
    Sell = Make<TXPButton>("Sell", 95, 252, 75, 25);
    Sell->SetCaption("卖出");
    Sell->OnClick = [this](TObject *) { Send("卖出"); };
    Ok = Make<TXPButton>("Ok", 190, 252, 75, 25);
    Ok->SetCaption("确定");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = Make<TXPButton>("Cancel", 273, 252, 75, 25);
    Cancel->SetCaption("取消");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
  }

  void Send(const std::string &side) {
    state = side + " " + EditCode->Text() + " " + EditPrice->Text() + " x" + EditQty->Text();
    Status->Invalidate();
  }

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
  template <class T>
  T *Make(const char *name, int x, int y, int w, int h, TWinControl *parent = nullptr) {
    auto *c = new T(this);
    c->SetName(name);
    c->SetParent(parent ? parent : this);
    c->SetBounds(x, y, w, h);
    return c;
  }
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
  driver_.AnswerNextModal([&] {
    driver_.Click("OrderDlg.EditCode");
    driver_.TypeText("IF2406");
    driver_.Click("OrderDlg.EditPrice");
    driver_.TypeText("38a50.2.5");  // the letter and the second point are refused
    driver_.Click(dlg->UpDownQty, POINT{7, 4});
    driver_.Click(dlg->UpDownQty, POINT{7, 4});
    driver_.Click("OrderDlg.RadioMarket");
    driver_.Click("OrderDlg.Side.Close");
    driver_.Click(dlg->Date);
    driver_.TypeText("2024/06/21");
    driver_.Click("OrderDlg.Buy");
    EXPECT_EQ(dlg->state, "买入 IF2406 3850.25 x3");
    driver_.MouseMove(dlg->Sell, POINT{30, 12});  // hot
    driver_.Pump();
    EXPECT_TRUE(driver_.SavePng(dlg, "pack_dialog.png"));

    const auto texts = driver_.DrawnTexts(dlg);
    for (TControl *c : std::initializer_list<TControl *>{dlg->Buy, dlg->Sell, dlg->Ok, dlg->Cancel, dlg->RadioLimit,
                                                         dlg->RadioMarket, dlg->CheckAuto, dlg->CheckStop, dlg->Open,
                                                         dlg->Close}) {
      const platform::DrawnText *t = platform::FindDrawnText(texts, c->Caption());
      ASSERT_NE(t, nullptr) << platform::GbkToUtf8(c->Caption());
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
    EXPECT_TRUE(platform::FindDrawnText(texts, "已连接  买入 IF2406 3850.25 x3"));
    EXPECT_TRUE(dlg->RadioMarket->Checked());
    EXPECT_FALSE(dlg->RadioLimit->Checked());
    EXPECT_TRUE(dlg->Close->Checked());
    EXPECT_FALSE(dlg->Open->Checked());
    EXPECT_EQ(dlg->Date->EditText(), "2024-06-21");
    driver_.Click(dlg->EditCode);
    driver_.PressKey("Enter");  // the default button
  });
  result = dlg->ShowModal();
  EXPECT_EQ(result, mrOk);
  delete dlg;
}

}  // namespace
