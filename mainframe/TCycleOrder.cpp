/*
 * Shows the chart periods as a check list in their cycling order and writes the order and the
 * checks back to PeriodOrder and PeriodShown when "确定" is clicked. Each line carries its period
 * code as its object, so a line's code is read from the list and not worked out from its position.
 * The two move buttons work on the list alone.
 */
#include "mainframe/TCycleOrder.h"

#include <cstdint>

#include "datacore/TUtilData.h"
#include "frame/DialogParts.h"
#include "platform/MessageBox.h"

namespace {

// Indexed by period code, so the order here is fixed; the assertion below stops the build when the
// number of captions and PERIOD_COUNT differ.
constexpr const char *kPeriodCaptions[] = {"闪电图", "1分钟",  "3分钟", "任意分", "5分钟",  "15分钟",  "30分钟", "60分钟",
                                           "日线",   "周线",   "月线",  "季线",   "任意天", "120分钟", "240分钟"};
static_assert(sizeof kPeriodCaptions / sizeof kPeriodCaptions[0] == PERIOD_COUNT);

}  // namespace

const char *TCycleOrder::PeriodCaption(int code) { return code >= 0 && code < PERIOD_COUNT ? kPeriodCaptions[code] : nullptr; }

TCycleOrder::TCycleOrder(TComponent *owner) : TForm(owner) {
  SetName("CycleOrder");
  SetCaption("周期循环次序");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(300);
  SetClientHeight(330);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetName("Label1");
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetBounds(10, 8, 280, 36);
  Label1->SetCaption("按下 F8 键后，周期将按以下次序（由上至下）循环。其中未勾选的周期将被跳过。");

  XPCheckListBox1 = new TXPCheckListBox(this);
  XPCheckListBox1->SetParent(this);
  XPCheckListBox1->SetName("XPCheckListBox1");
  XPCheckListBox1->SetBounds(10, 48, 190, 272);
  XPCheckListBox1->SetMultiSelect(true);
  for (int i = 0; i < PERIOD_COUNT; ++i) {
    const int code = PeriodOrder[i];
    if (!PeriodCaption(code)) continue;
    // A code without a caption gets no line, after which line numbers lag behind i. The check is
    // therefore set by the line that AddObject returns, and the object is the code itself, not a
    // pointer to follow.
    const int line = XPCheckListBox1->Items()->AddObject(PeriodCaption(code), reinterpret_cast<TObject *>(static_cast<intptr_t>(code)));
    XPCheckListBox1->SetChecked(line, PeriodShown[i] != 0);
  }

  auto button = [this](const char *name, const char *caption, int y) {
    auto *b = new TXPButton(this);
    b->SetParent(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetBounds(212, y, 78, 24);
    return b;
  };
  XPButton3 = button("XPButton3", "上移", 48);
  XPButton4 = button("XPButton4", "下移", 78);
  XPButton1 = button("XPButton1", "确定", 266);
  XPButton2 = button("XPButton2", "取消", 296);
  XPButton1->SetDefault(true);
  XPButton2->SetCancel(true);
  // "取消" closes the dialog by its modal result alone; "确定" has none, because its handler may keep
  // the dialog open.
  XPButton2->SetModalResult(mrCancel);
  XPButton1->OnClick = Method(this, &TCycleOrder::XPButton1Click);
  XPButton3->OnClick = Method(this, &TCycleOrder::XPButton3Click);
  XPButton4->OnClick = Method(this, &TCycleOrder::XPButton4Click);
}

int TCycleOrder::LineCode(int line) {
  return static_cast<int>(reinterpret_cast<intptr_t>(XPCheckListBox1->Items()->Objects(line)));
}

void TCycleOrder::XPButton3Click(TObject *) { MoveSelectedLines(XPCheckListBox1, true); }

void TCycleOrder::XPButton4Click(TObject *) { MoveSelectedLines(XPCheckListBox1, false); }

void TCycleOrder::XPButton1Click(TObject *) {
  const int lines = XPCheckListBox1->Items()->Count();
  int checked = 0;
  for (int i = 0; i < lines && i < PERIOD_COUNT; ++i) {
    PeriodOrder[i] = static_cast<BYTE>(LineCode(i));
    PeriodShown[i] = XPCheckListBox1->Checked(i) ? 1 : 0;
    checked += PeriodShown[i];
  }
  // F8 needs two periods to switch between. With fewer, no modal result is set and the dialog
  // stays open for a correction.
  if (checked < 2) {
    MessageBox(Handle(), "请至少勾选 2 种周期，以实现周期的循环。  ", "错误", MB_OK | MB_ICONWARNING);
    return;
  }
  TUtilData::SaveCycleOrder();
  SetModalResult(mrOk);
}
