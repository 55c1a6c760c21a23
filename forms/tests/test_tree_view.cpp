// Tree views: expanding and selecting by mouse and keys with OnChanging refusing a new
// selection; a collapse that hides the selection moves it to the collapsed node; double
// clicks; images of the selected and the other nodes; the selection without the focus with
// HideSelection off; only the rows in view are painted; nodes, expansion and selection
// survive a remade window.
#include "forms/tests/ListTestSupport.h"

namespace {

using listtest::HostForm;
using listtest::Put;
using TreeViews = FormsTest;

struct Tree {
  TTreeView *view;
  TTreeNode *trend, *ma, *macd, *kdj, *other, *vol;
};

Tree MakeTree(TForm *f) {
  Tree t{};
  t.view = Put<TTreeView>(f, 10, 10, 220, 200, "TreeView1");
  TTreeNodes *items = t.view->Items();
  t.trend = items->Add(nullptr, "趋势指标");
  t.ma = items->AddChild(t.trend, "MA 均线");
  t.macd = items->AddChild(t.trend, "MACD 平滑异同平均");
  t.other = items->Add(nullptr, "其它");
  t.kdj = items->AddChildFirst(t.other, "KDJ 随机指标");
  t.vol = items->AddChild(t.other, "VOL 成交量");
  t.ma->SetData(reinterpret_cast<void *>(7));
  return t;
}

TEST_F(TreeViews, ExpandAndSelectWithOnChangingRefusing) {
  TForm *f = HostForm();
  Tree t = MakeTree(f);
  TTreeView *tv = t.view;
  std::vector<TTreeNode *> asked, changed;
  bool allow = true;
  tv->OnChanging = [&](TObject *, TTreeNode *node, bool &a) {
    asked.push_back(node);
    a = allow;
  };
  tv->OnChange = [&](TObject *, TTreeNode *node) { changed.push_back(node); };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(tv->Items()->Count(), 6);
  EXPECT_FALSE(t.trend->Expanded());
  EXPECT_EQ(SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), 6);

  // A click on a top node selects it; its button expands it.
  RECT r = t.trend->DisplayRect(true);
  driver_.Click(tv, POINT{r.left + 5, (r.top + r.bottom) / 2});
  EXPECT_EQ(tv->Selected(), t.trend);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(changed, std::vector<TTreeNode *>{t.trend});
  const int indent = tv->Indent();
  driver_.Click(tv, POINT{indent / 2, (r.top + r.bottom) / 2});  // the plus button
  EXPECT_TRUE(t.trend->Expanded());
  EXPECT_EQ(tv->Selected(), t.trend);

  // Refused: the selection stays and OnChange does not run.
  allow = false;
  r = t.macd->DisplayRect(true);
  driver_.Click(tv, POINT{r.left + 5, (r.top + r.bottom) / 2});
  EXPECT_EQ(asked.back(), t.macd);
  EXPECT_EQ(tv->Selected(), t.trend);
  EXPECT_EQ(changed.size(), 1u);
  driver_.PressKey("Down");
  EXPECT_EQ(asked.back(), t.ma);
  EXPECT_EQ(tv->Selected(), t.trend);
  tv->SetSelected(t.vol);  // from code too
  EXPECT_EQ(tv->Selected(), t.trend);

  // Allowed: keys walk the rows, Right expands and goes down, Left goes up and collapses.
  allow = true;
  driver_.PressKey("Down");
  EXPECT_EQ(tv->Selected(), t.ma);
  EXPECT_EQ(tv->Selected()->Data(), reinterpret_cast<void *>(7));
  driver_.PressKey("Down");
  driver_.PressKey("Down");
  EXPECT_EQ(tv->Selected(), t.other);
  driver_.PressKey("Right");
  EXPECT_TRUE(t.other->Expanded());
  driver_.PressKey("Right");
  EXPECT_EQ(tv->Selected(), t.kdj);
  driver_.PressKey("End");
  EXPECT_EQ(tv->Selected(), t.vol);
  driver_.PressKey("Left");
  EXPECT_EQ(tv->Selected(), t.other);
  driver_.PressKey("Left");
  EXPECT_FALSE(t.other->Expanded());
  driver_.PressKey("Home");
  EXPECT_EQ(tv->Selected(), t.trend);
  driver_.TypeText("其");  // type-ahead
  EXPECT_EQ(tv->Selected(), t.other);

  // Collapsing the parent of the selection selects the parent, asking first.
  tv->SetSelected(t.macd);
  EXPECT_EQ(tv->Selected(), t.macd);
  asked.clear();
  t.trend->Collapse(false);
  EXPECT_FALSE(t.trend->Expanded());
  EXPECT_EQ(tv->Selected(), t.trend);
  EXPECT_EQ(asked, std::vector<TTreeNode *>{t.trend});

  // FullExpand opens everything; a double click on a node runs OnDblClick and toggles it.
  tv->FullExpand();
  EXPECT_TRUE(t.trend->Expanded());
  EXPECT_TRUE(t.other->Expanded());
  int doubles = 0;
  tv->OnDblClick = [&](TObject *) { ++doubles; };
  r = t.other->DisplayRect(true);
  driver_.DoubleClick(tv, POINT{r.left + 5, (r.top + r.bottom) / 2});
  EXPECT_EQ(doubles, 1);
  EXPECT_FALSE(t.other->Expanded());
  EXPECT_EQ(tv->GetNodeAt(r.left + 5, (r.top + r.bottom) / 2), t.other);
  EXPECT_EQ(tv->GetNodeAt(200, (r.top + r.bottom) / 2), nullptr);  // right of the text

  // Deleting the selected node leaves no selection.
  tv->SetSelected(t.kdj);
  t.kdj->Delete();
  EXPECT_EQ(tv->Selected(), nullptr);
  EXPECT_EQ(t.other->Count(), 1);
  delete f;
}

TEST_F(TreeViews, AQuestionOnAPressLeavesTheMouseFreeOnceTheButtonCameUpUnderIt) {
  // OnChanging asks a question (the form is disabled while it is up) and the button comes
  // up while the question is shown; afterwards the tree holds no capture, and a press on
  // the edit beside it goes to the edit.
  TForm *f = HostForm();
  Tree t = MakeTree(f);
  TEdit *edit = Put<TEdit>(f, 240, 10, 100, 21, "Edit1");
  TTreeView *tv = t.view;
  int asked = 0;
  tv->OnChanging = [&](TObject *, TTreeNode *, bool &allow) {
    ++asked;
    allow = MessageBox(f->Handle(), "关闭交易系统？  ", "确认", MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  f->Show();
  driver_.Pump();
  const RECT r = t.other->DisplayRect(true);
  const POINT at{r.left + 5, (r.top + r.bottom) / 2};
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    driver_.AnswerNextMessageBox(answer, [&] { driver_.MouseUp(tv, at); });
    driver_.MouseDown(tv, at);
    EXPECT_EQ(tv->Selected() == t.other, answer == IDYES);
    EXPECT_EQ(GetCapture(), nullptr);
    driver_.Click(edit);
    EXPECT_EQ(GetFocus(), edit->Handle());
  }
  EXPECT_EQ(asked, 2);
  // A press held on a row still keeps the mouse until the button comes up.
  tv->OnChanging = nullptr;
  const RECT other = t.trend->DisplayRect(true);
  const POINT there{other.left + 5, (other.top + other.bottom) / 2};
  driver_.MouseDown(tv, there);
  EXPECT_EQ(tv->Selected(), t.trend);
  EXPECT_EQ(GetCapture(), tv->Handle());
  driver_.MouseUp(tv, there);
  EXPECT_EQ(GetCapture(), nullptr);
  delete f;
}

TEST_F(TreeViews, ImagesSelectionLookAndARemadeWindow) {
  TForm *f = HostForm();
  auto *images = new TImageList(f);
  for (TColor c : {TColor(0x0000C0), TColor(0x00A000)}) {  // red: closed, green: selected
    TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas()->Brush()->SetColor(c);
    bmp.Canvas()->FillRect(RECT{0, 0, 16, 16});
    images->Add(&bmp, nullptr);
  }
  Tree t = MakeTree(f);
  TTreeView *tv = t.view;
  tv->SetImages(images);
  for (TTreeNode *n = tv->Items()->GetFirstNode(); n; n = n->GetNext()) {
    n->SetImageIndex(0);
    n->SetSelectedIndex(1);
  }
  tv->SetHideSelection(false);
  auto *edit = Put<TEdit>(f, 250, 10, 100, 21);
  tv->FullExpand();
  tv->SetSelected(t.macd);
  f->Show();
  driver_.Pump();
  auto imageColour = [&](TTreeNode *n) {
    const RECT row = n->DisplayRect(false);
    const RECT text = n->DisplayRect(true);
    return Rgb(driver_.PixelAt(tv, POINT{text.left - 10, (row.top + row.bottom) / 2}));
  };
  EXPECT_EQ(imageColour(t.macd), Rgb(TColor(0x00A000)));
  EXPECT_EQ(imageColour(t.ma), Rgb(TColor(0x0000C0)));

  // Without the focus the selection still shows (HideSelection off) in the face colour.
  edit->SetFocus();
  driver_.Pump();
  const RECT text = t.macd->DisplayRect(true);
  EXPECT_EQ(Rgb(driver_.PixelAt(tv, POINT{text.right - 2, text.top + 2})), Rgb(clBtnFace));
  const auto drawn = driver_.FindText(tv, "MACD 平滑异同平均");
  ASSERT_TRUE(drawn.has_value());
  driver_.SavePng(f, "forms_tree_view.png");

  // A remade window keeps the nodes, their expansion and the selection.
  t.other->Collapse(false);
  tv->SetShowLines(false);
  driver_.Pump();
  EXPECT_EQ(SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), 6);
  EXPECT_TRUE(t.trend->Expanded());
  EXPECT_FALSE(t.other->Expanded());
  EXPECT_EQ(tv->Selected(), t.macd);
  EXPECT_TRUE(t.macd->Selected());
  // The image list going away leaves the tree without images.
  delete images;
  EXPECT_EQ(tv->Images(), nullptr);
  EXPECT_EQ(SendMessage(tv->Handle(), TVM_GETIMAGELIST, 0, 0), 0);
  delete f;
}

TEST_F(TreeViews, OnlyTheRowsInViewArePaintedAndTheWheelScrolls) {
  TForm *f = HostForm();
  auto *tv = Put<TTreeView>(f, 10, 10, 200, 120);
  for (int g = 0; g < 20; ++g) {
    TTreeNode *group = tv->Items()->Add(nullptr, "分组" + std::to_string(g));
    for (int k = 0; k < 25; ++k) tv->Items()->AddChild(group, "公式" + std::to_string(g) + "-" + std::to_string(k));
  }
  tv->FullExpand();
  f->Show();
  driver_.Pump();
  const int rows = static_cast<int>(SendMessage(tv->Handle(), TVM_GETVISIBLECOUNT, 0, 0));
  const auto texts = driver_.DrawnTexts(tv);
  EXPECT_LE(static_cast<int>(texts.size()), rows + 1);
  EXPECT_NE(driver_.FindText(tv, "分组0"), std::nullopt);
  driver_.Wheel(tv, -240);
  EXPECT_EQ(tv->TopItem(), tv->Items()->Item(6));
  EXPECT_NE(driver_.FindText(tv, "公式0-5"), std::nullopt);
  EXPECT_EQ(driver_.FindText(tv, "分组0"), std::nullopt);
  // Selecting a row far below scrolls it into view.
  TTreeNode *far = tv->Items()->Item(400);
  tv->SetSelected(far);
  driver_.Pump();
  const RECT r = far->DisplayRect(false);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, tv->ClientHeight());
  delete f;
}

}  // namespace
