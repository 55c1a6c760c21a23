#include "techchart/LineToolBox.h"

#include <cstdio>

#include "mainframe/MainFrame.h"
#include "mainframe/PageHost.h"
#include "platform/MessageBox.h"
#include "techchart/DrawnObjects.h"
#include "techchart/TTechForm.h"

int32_t CurrentLineTool = -1;

namespace {
TLineToolBox *g_lineToolBox = nullptr;
}  // namespace

TLineToolBox *TheLineToolBox() { return g_lineToolBox; }

namespace {

struct Place {
  int id;
  const char *caption;  // the face of the button: the tool in two characters
  int x, y;
};

constexpr Place kPlaces[] = {
    {1, "直线", 0, 0},     {2, "线段", 26, 0},    {3, "平行", 52, 0},     {24, "水平", 0, 26},
    {25, "垂直", 26, 26},  {8, "矩形", 52, 26},   {26, "上45", 0, 52},    {27, "下45", 26, 52},
    {4, "正弦", 52, 52},   {7, "圆弧", 0, 78},    {12, "速阻", 26, 78},   {9, "甘氏", 52, 78},
    {5, "黄金", 0, 104},   {6, "百分", 26, 104},  {29, "复百", 52, 104},  {11, "周期", 0, 130},
    {10, "费氏", 26, 130}, {13, "回归", 52, 130}, {14, "通道", 0, 156},   {15, "文字", 26, 156},
    {28, "螺历", 52, 156}, {16, "上箭", 0, 182},  {22, "右上", 26, 182},  {23, "左上", 52, 182},
    {17, "下箭", 0, 208},  {20, "右下", 26, 208}, {21, "左下", 52, 208},  {18, "删除", 0, 234},
    {19, "全部删除", 26, 234},
};
static_assert(sizeof kPlaces / sizeof kPlaces[0] == 29);

IMainFrame *Frame() { return MFrame; }

TTechForm *FrameActiveChart() {
  IMainFrame *frame = Frame();
  IPageHost *host = frame != nullptr ? frame->PageHost() : nullptr;
  return host != nullptr ? dynamic_cast<TTechForm *>(host->ActiveView()) : nullptr;
}

void FrameEachChart(const std::function<void(TTechForm *)> &fn) {
  IMainFrame *frame = Frame();
  IPageHost *host = frame != nullptr ? frame->PageHost() : nullptr;
  if (host == nullptr) return;
  for (int i = 0; i < host->ViewCount(); ++i) {
    if (TTechForm *chart = dynamic_cast<TTechForm *>(host->ViewAt(i))) fn(chart);
  }
}

}  // namespace

TLineToolBox::TLineToolBox(TComponent *AOwner) : TForm(AOwner) {
  SetName("LineToolBox");
  SetCaption("画线");
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(biSystemMenu);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetClientWidth(115);
  SetClientHeight(259);
  SetShowHint(true);
  for (const Place &p : kPlaces) {
    TSpeedButton *b = new TSpeedButton(this);
    char name[8];
    std::snprintf(name, sizeof name, "B%d", p.id);
    b->SetName(name);
    b->SetParent(this);
    b->SetBounds(p.x, p.y, p.id == 19 ? 51 : 25, 25);
    b->SetFlat(true);
    b->SetTag(p.id);
    b->SetCaption(p.caption);
    b->SetHint(DrawingToolHint(p.id));
    b->SetShowHint(true);
    if (p.id == 28) {
      b->SetGroupIndex(1);
      b->SetAllowAllUp(true);
      b->OnClick = Method(this, &TLineToolBox::B28Click);
    } else {
      if (p.id != 19) {
        b->SetGroupIndex(7);
        b->SetAllowAllUp(true);
      }
      b->OnClick = Method(this, &TLineToolBox::BClick);
    }
    buttons_[p.id] = b;
  }
  ActiveChart = &FrameActiveChart;
  EachChart = &FrameEachChart;
  FrameWindow = []() -> HWND { return MFrame != nullptr ? MFrame->FrameWindow() : nullptr; };
  OnClose = Method(this, &TLineToolBox::FormClose);
  g_lineToolBox = this;
}

TLineToolBox::~TLineToolBox() {
  if (g_lineToolBox == this) g_lineToolBox = nullptr;
}

void TLineToolBox::BClick(TObject *Sender) {
  TSpeedButton *b = dynamic_cast<TSpeedButton *>(Sender);
  if (b == nullptr) return;
  CurrentLineTool = b->Down() ? static_cast<int32_t>(b->Tag()) : -1;
  TTechForm *chart = ActiveChart ? ActiveChart() : nullptr;
  if (chart == nullptr || b->Tag() != 19) return;
  if (MessageBox(Handle(), "删除所有的自画线吗？  ", "确认", MB_ICONQUESTION | MB_YESNO | MB_TOPMOST) == IDYES)
    chart->DeleteAllLines();
}

void TLineToolBox::B28Click(TObject *) {
  TTechForm *chart = ActiveChart ? ActiveChart() : nullptr;
  if (chart == nullptr) return;
  chart->SpiralCalendarOn = buttons_[28]->Down();
  if (chart->HandleAllocated()) InvalidateRect(chart->Handle(), nullptr, FALSE);
}

void TLineToolBox::ReleaseButton() {
  if (CurrentLineTool == -1) return;
  if (TSpeedButton *b = Button(CurrentLineTool)) b->SetDown(false);
}

void TLineToolBox::FormClose(TObject *, TCloseAction &Action) {
  Action = caHide;
  ReleaseButton();
  if (OnHidden) OnHidden();
  if (EachChart) {
    EachChart([](TTechForm *chart) {
      if (chart->NLine != nullptr) chart->NLine->SetChecked(false);
    });
  }
}

void TLineToolBox::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) != WA_INACTIVE) {
        HWND frame = FrameWindow ? FrameWindow() : nullptr;
        if (frame != nullptr && IsWindow(frame)) SetActiveWindow(frame);
        m.Result = 0;
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      m.Result = MA_NOACTIVATE;
      return;
    default:
      break;
  }
  TForm::WndProc(m);
}

// ---- The frame's box ----

namespace {

class FrameLineToolBox : public ILineToolBox {
 public:
  explicit FrameLineToolBox(TCustomForm *frameForm) : box_(NewForm<TLineToolBox>(frameForm)), alive_(box_->AliveToken()) {
    std::weak_ptr<void> frameAlive = frameForm->AliveToken();
    box_->OnHidden = [frameForm, frameAlive] {
      if (frameAlive.expired()) return;
      if (auto *button = dynamic_cast<TSpeedButton *>(frameForm->FindComponent("LineBtn"))) button->SetDown(false);
    };
  }
  TCustomForm *Form() override { return Box(); }
  void SetButtonDown(int tool, bool down) override {
    TLineToolBox *box = Box();
    TSpeedButton *button = box ? box->Button(tool) : nullptr;
    if (button == nullptr) return;
    button->SetDown(down);
    if (tool != 28) CurrentLineTool = down ? tool : (CurrentLineTool == tool ? -1 : CurrentLineTool);
  }
  void ReleaseButton() override {
    if (TLineToolBox *box = Box()) box->ReleaseButton();
  }
  bool ButtonDown(int tool) const override {
    TLineToolBox *box = Box();
    TSpeedButton *button = box ? box->Button(tool) : nullptr;
    return button != nullptr && button->Down();
  }

 private:
  TLineToolBox *Box() const { return alive_.expired() ? nullptr : box_; }

  TLineToolBox *box_;
  std::weak_ptr<void> alive_;
};

}  // namespace

std::unique_ptr<ILineToolBox> MakeLineToolBox(IMainFrame &frame) {
  TCustomForm *form = frame.Form();
  if (form == nullptr) return nullptr;
  return std::make_unique<FrameLineToolBox>(form);
}
