// A modal Chinese dialog driven as a user would: typing, Tab across a group box, Enter for
// the default button (refused once by OnCloseQuery), Esc for the cancel button; its
// picture saved as PNG, its texts found where they were drawn.
#include "forms/tests/FormsTestSupport.h"

namespace {

// The controls are created in the order Tab is expected to visit them, so moving a Make call can
// change the focus path checked below.
class TParamDlg : public TForm {
 public:
  explicit TParamDlg(TComponent *owner) : TForm(owner) {
    SetName("ParamDlg");
    SetCaption("指标参数设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(200);
    Label1 = Make<TLabel>(this, "Label1", 16, 14, 70, 14);
    // The ampersand marks N as the access key and is not drawn, so the tests look for the text
    // with a plain (N).
    Label1->SetCaption("指标名称(&N):");
    Edit1 = Make<TEdit>(this, "Edit1", 100, 10, 150, 21);
    Edit1->SetMaxLength(15);
    Label1->SetFocusControl(Edit1);
    GroupBox1 = Make<TGroupBox>(this, "GroupBox1", 16, 40, 298, 100);
    GroupBox1->SetCaption("画法");
    CheckBox1 = Make<TCheckBox>(GroupBox1, "CheckBox1", 12, 22, 120, 17);
    CheckBox1->SetCaption("以相对坐标叠加");
    RadioButton1 = Make<TRadioButton>(GroupBox1, "RadioButton1", 12, 46, 80, 17);
    RadioButton1->SetCaption("副图");
    RadioButton2 = Make<TRadioButton>(GroupBox1, "RadioButton2", 100, 46, 80, 17);
    RadioButton2->SetCaption("主图叠加");
    // The checked button is the one Tab stops at in the pair; RadioButton2 is passed over on the
    // way to Edit2.
    RadioButton1->SetChecked(true);
    Edit2 = Make<TEdit>(GroupBox1, "Edit2", 12, 70, 270, 21);
    Button1 = Make<TButton>(this, "Button1", 158, 160, 75, 25);
    Button1->SetCaption("确定");
    Button1->SetDefault(true);
    Button1->SetModalResult(mrOk);
    Button2 = Make<TButton>(this, "Button2", 240, 160, 75, 25);
    Button2->SetCaption("取消");
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    // Only an OK with an empty name is refused, so cancelling works whatever the edit holds.
    // Refused attempts are counted too.
    OnCloseQuery = [this](TObject *, bool &canClose) {
      ++queries;
      if (ModalResult() == mrOk && Edit1->Text().empty()) canClose = false;
    };
  }

  template <class T>
  T *Make(TWinControl *parent, const char *name, int x, int y, int w, int h) {
    // The form owns every control, also those whose parent is the group box. Deleting the form
    // therefore frees them all, while x and y count from the parent.
    auto *c = new T(this);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }

  TLabel *Label1;
  TEdit *Edit1;
  TGroupBox *GroupBox1;
  TCheckBox *CheckBox1;
  TRadioButton *RadioButton1;
  TRadioButton *RadioButton2;
  TEdit *Edit2;
  TButton *Button1;
  TButton *Button2;
  int queries = 0;
};

using Dialog = FormsTest;

TEST_F(Dialog, EnterEscTabAcrossAGroupBoxAndARefusedClose) {
  auto *dlg = NewForm<TParamDlg>(Application);
  std::vector<std::string> focusPath;
  // ShowModal does not return until the dialog closes, so both answers are queued before it. The
  // first ends in a refusal, the loop goes on, and the second then runs.
  driver_.AnswerNextModal([&] {
    EXPECT_EQ(driver_.FocusedControl(), dlg->Edit1);
    for (int i = 0; i < 5; ++i) {
      // The first pass records the starting focus without a key press, so four Tabs give five
      // names.
      if (i) driver_.PressKey("Tab");
      focusPath.push_back(driver_.FocusedControl() ? driver_.FocusedControl()->Name() : "-");
    }
    driver_.PressKey("Enter");  // the default button, refused: the name is empty
  });
  driver_.AnswerNextModal([&] {
    EXPECT_TRUE(dlg->Visible());
    // The Tab walk left the focus on Button1, so it must return to the edit before typing.
    dlg->Edit1->SetFocus();
    driver_.TypeText("均线MA");
    driver_.SavePng(dlg, "forms_param_dialog.png");
    // The label's text where the label is; the buttons' captions on the buttons.
    const auto label = driver_.FindText(dlg, "指标名称(N):");
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->rect.left, dlg->Label1->Left());
    EXPECT_EQ(label->rect.top, dlg->Label1->Top());
    EXPECT_EQ(label->face, "宋体");
    // A negative font height in Win32 measures the characters without the internal leading, here
    // 12 units.
    EXPECT_EQ(label->height, -12);
    const auto ok = driver_.FindText(dlg, "确定");
    ASSERT_TRUE(ok.has_value());
    EXPECT_GT(ok->rect.left, dlg->Button1->Left());
    EXPECT_LT(ok->rect.right, dlg->Button1->Left() + dlg->Button1->Width());
    driver_.PressKey("Enter");
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(focusPath, (std::vector<std::string>{"Edit1", "CheckBox1", "RadioButton1", "Edit2", "Button1"}));
  // One refused and one accepted close make 2. This is checked before the second ShowModal, whose
  // close raises the count again.
  EXPECT_EQ(dlg->queries, 2);
  EXPECT_EQ(dlg->Edit1->Text(), "均线MA");
  // Esc presses the cancel button; Alt+N focuses the name through its label.
  driver_.AnswerNextModal([&] {
    // Starting from Edit2 makes the move visible; had Edit1 held the focus already, Alt+N would
    // prove nothing.
    dlg->Edit2->SetFocus();
    driver_.PressKey("Alt+N");
    EXPECT_EQ(driver_.FocusedControl(), dlg->Edit1);
    driver_.PressKey("Esc");
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  delete dlg;
}

TEST_F(Dialog, DefaultLookMovesWithTheFocusAndEnterPressesTheFocusedButton) {
  auto *dlg = NewForm<TParamDlg>(Application);
  std::vector<std::string> clicks;
  // Without a modal result the buttons only run their OnClick, which lets this test press them on
  // a form shown with Show.
  dlg->Button1->SetModalResult(mrNone);
  dlg->Button2->SetModalResult(mrNone);
  dlg->Button1->OnClick = [&](TObject *) { clicks.push_back("1"); };
  dlg->Button2->OnClick = [&](TObject *) { clicks.push_back("2"); };
  dlg->Show();
  driver_.Pump();
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  auto type = [](TButton *b) { return GetWindowLongPtr(b->Handle(), GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(type(dlg->Button1), BS_DEFPUSHBUTTON);
  dlg->Button2->SetFocus();
  driver_.Pump();
  EXPECT_EQ(type(dlg->Button2), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(dlg->Button1), BS_PUSHBUTTON);
  driver_.PressKey("Enter");
  dlg->Edit1->SetFocus();
  driver_.Pump();
  EXPECT_EQ(type(dlg->Button1), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(dlg->Button2), BS_PUSHBUTTON);
  driver_.PressKey("Enter");
  // Enter went to Button2 while that had the focus, though Button1 is the default; from the edit
  // it went to Button1.
  EXPECT_EQ(clicks, (std::vector<std::string>{"2", "1"}));
  delete dlg;
}

TEST_F(Dialog, ControlsAreFoundByNamePathAndCaption) {
  auto *dlg = NewForm<TParamDlg>(Application);
  EXPECT_EQ(driver_.Find("ParamDlg.GroupBox1.Edit2"), dlg->Edit2);
  // A path may leave out the group box: Edit2 is found directly under the form as well.
  EXPECT_EQ(driver_.Find("ParamDlg.Edit2"), dlg->Edit2);
  EXPECT_EQ(driver_.Find("CheckBox1"), dlg->CheckBox1);
  EXPECT_EQ(driver_.Find("ParamDlg.Nothing"), nullptr);
  EXPECT_EQ(dlg->Button2->Caption(), "取消");
  EXPECT_EQ(driver_.FindByCaption("取消"), dlg->Button2);
  EXPECT_EQ(driver_.FindByCaption("指标名称(N):", dlg), dlg->Label1);
  delete dlg;
}

}  // namespace
