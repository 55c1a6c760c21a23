/*
 * Runs the editing of one alert, from the dialog's controls to the alert list. AddAlertOfView
 * starts with an empty alert, EditAlarm runs the modal dialog on a copy and finds the contract
 * again, and the finished alert then goes to the engine. Inside the dialog the constructor turns
 * the limits into text and Button1Click turns the text back into limits. The caller's alert is
 * written only after the dialog has closed and the contract was found, so a failure leaves it
 * untouched.
 */
#include "quoteviews/TModifyAlert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <memory>

#include "datacore/TDataIO.h"
#include "forms/Dialogs.h"
#include "frame/AlarmFrame.h"
#include "frame/MainFrame.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "quoteviews/TAlartfm.h"

const char *const kNoAlarmConditionText = "必须设定至少一项报警条件。  ";
const char *const kMissingWaveFormat = "指定的报警声音“%s”不存在或路径太深，是否重新指定？  ";
const char *const kMissingPlayWaveText = "指定的报警声音不存在。  ";
const char *const kAlarmContractGoneFormat = "商品“%s”已不在码表中，预警未能保存。  ";

namespace {

// Index i means the same limit here, in AlarmLimits, in CheckBoxes and in Edits; a new order has
// to be made in all of them.
const char *const kLimitCaptions[5] = {"价格上限", "价格下限", "现手上限", "成交量上限", "持仓（金额）上限"};

// A directory counts as missing, as does a path whose attributes cannot be read.
bool FileExists(const std::string &path) {
  const DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The text with the blanks at its ends removed, at most `limit` bytes (no half character).
std::string Trimmed(const std::string &text, size_t limit) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Blank text ends here, so the search for the last character below cannot fail.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  std::string t = text.substr(first, last - first + 1);
  // Cut after trimming, so that leading blanks do not use up the limit.
  return t.substr(0, platform::GbkSafeLength(t.c_str(), std::min(limit, t.size())));
}

}  // namespace

// The limits are reached as an array from the first one, so the five floats must lie next to each
// other in AlarmData, in the order of the captions.
float *AlarmLimits(AlarmData &alarm) { return &alarm.priceUpper; }

std::string AlarmLimitText(const AlarmData &alarm, int limit) {
  // The const is cast away just to share AlarmLimits; the value is read and nothing is written.
  const float value = AlarmLimits(const_cast<AlarmData &>(alarm))[limit];
  if (!IsAlarmLimitSet(value)) return std::string();
  int decimals = 0;
  // Limits 0 and 1 are prices. With two decimals 12.5 becomes "12.50", while a volume of 3000
  // stays "3000". A price whose instrument is not in the table is shown without decimals.
  if (limit < 2) {
    if (const STKNAME *e = TDataIO::GetNameEntry(alarm.instrument.Packed())) decimals = e->decimals;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

TModifyAlert::TModifyAlert(TComponent *owner, const AlarmData &alarm) : TForm(owner), alarm_(alarm) {
  SetName("ModifyAlert");
  SetCaption("修改预警条件");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(292);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(16, 12, 308, 14);
  if (const STKNAME *e = TDataIO::GetNameEntry(alarm.instrument.Packed())) {
    // The name and code fields may be filled to the last byte without a NUL, hence the bounded
    // lengths.
    const std::string name(e->name, platform::GbkSafeLength(e->name, sizeof e->name));
    const std::string code(e->code, strnlen(e->code, sizeof e->code));
    Label1->SetCaption(name + "(" + code + ")");
  }

  float *limits = AlarmLimits(alarm_);
  for (int i = 0; i < 5; ++i) {
    auto *box = new TXPCheckBox(this);
    box->SetName("CheckBox" + std::to_string(i + 1));
    box->SetParent(this);
    box->SetCaption(kLimitCaptions[i]);
    box->SetBounds(16, 38 + i * 30, 140, 20);
    // `i` is captured by value, so each box keeps its own index after the loop has moved on.
    box->OnClick = [this, i](TObject *) { CheckBoxClick(i); };
    CheckBoxes[i] = box;
    auto *edit = new TXPPriceEdit(this);
    edit->SetName("Edit" + std::to_string(i + 1));
    edit->SetParent(this);
    edit->SetBounds(164, 37 + i * 30, 160, 21);
    edit->SetMaxLength(31);
    Edits[i] = edit;
    const bool set = IsAlarmLimitSet(limits[i]);
    if (set) edit->SetText(AlarmLimitText(alarm_, i));
    edit->SetEnabled(set);
    // Set last: should this run the click handler, the edit already has its text and state, and
    // CheckBoxClick keeps the text of a checked box.
    box->SetChecked(set);
  }

  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetCaption("预警声音（如不填则播放默认提示音）:");
  Label2->SetBounds(16, 192, 308, 14);
  Edit6 = new TXPEdit(this);
  Edit6->SetName("Edit6");
  Edit6->SetParent(this);
  Edit6->SetBounds(16, 212, 200, 21);
  Edit6->SetMaxLength(259);
  Edit6->SetText(std::string(alarm_.wavePath, strnlen(alarm_.wavePath, sizeof alarm_.wavePath)));

  auto button = [this](const char *name, const char *caption, int left, int top, int width) {
    auto *b = new TXPButton(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 23);
    return b;
  };
  XPButton1 = button("XPButton1", "浏览...", 222, 211, 70);
  XPButton1->OnClick = Method(this, &TModifyAlert::XPButton1Click);
  XPButton2 = button("XPButton2", "", 298, 211, 26);
  XPButton2->OnClick = Method(this, &TModifyAlert::XPButton2Click);
  XPButton2->OnDrawCaption = Method(this, &TModifyAlert::XPButton2DrawCaption);
  Button1 = button("Button1", "确定", 152, 254, 80);
  Button1->SetDefault(true);
  Button1->OnClick = Method(this, &TModifyAlert::Button1Click);
  Button2 = button("Button2", "取消", 244, 254, 80);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
}

void TModifyAlert::CheckBoxClick(int box) {
  if (CheckBoxes[box]->Checked()) {
    Edits[box]->SetEnabled(true);
  } else {
    // Button1Click reads the edits and not the boxes, so emptying the text is what turns the limit
    // off.
    Edits[box]->Clear();
    Edits[box]->SetEnabled(false);
  }
}

void TModifyAlert::Button1Click(TObject *) {
  float *limits = AlarmLimits(alarm_);
  // Everything is reset first, so an edit left empty means an unset limit. A refused "确定" leaves
  // alarm_ in this state, which does no harm because the next click builds it again from the
  // controls.
  for (int i = 0; i < 5; ++i) limits[i] = AlarmUnsetLimit();
  std::memset(alarm_.wavePath, 0, sizeof alarm_.wavePath);
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    const std::string text = Trimmed(Edits[i]->Text(), 31);
    if (text.empty()) continue;
    // strtof stops at the first character that is not part of a number: "12.5x" gives 12.5.
    limits[i] = std::strtof(text.c_str(), nullptr);  // no number gives 0
    any = true;
  }
  if (!any) {
    MessageBox(Handle(), kNoAlarmConditionText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  // At most 259 bytes, and never half of a double-byte character at the cut.
  const std::string wave = Edit6->Text().substr(0, platform::GbkSafeLength(Edit6->Text().c_str(),
                                                                           std::min<size_t>(259, Edit6->Text().size())));
  if (!wave.empty()) {
    // The NUL is not copied; it comes from the zero fill above, so wavePath has to be longer than
    // the 259-byte cap.
    std::memcpy(alarm_.wavePath, wave.data(), wave.size());
    if (!FileExists(wave)) {
      char text[400];
      std::snprintf(text, sizeof text, kMissingWaveFormat, wave.c_str());
      if (MessageBox(Handle(), text, "提示", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) == IDYES) {
        // Another path is wanted: the field takes the keys with its text selected, so that
        // the path typed next replaces it.
        Edit6->SetFocus();
        Edit6->SelectAll();
        return;
      }
      // Answering no drops the path: the alert is accepted without a wave file of its own.
      std::memset(alarm_.wavePath, 0, sizeof alarm_.wavePath);
    }
  }
  SetModalResult(mrOk);
}

void TModifyAlert::XPButton1Click(TObject *) {
  TOpenDialog dlg(this);
  dlg.SetTitle("选择预警声音");
  dlg.SetFilter("声音波形文件(*.wav)|*.wav");
  dlg.SetInitialDir(".\\");
  const std::string current = Edit6->Text();
  dlg.SetFileName(current.substr(0, std::min<size_t>(259, current.size())));
  // ofNoChangeDir keeps the process's current directory, on which relative file names depend.
  dlg.SetOptions(ofFileMustExist | ofNoChangeDir);
  if (dlg.Execute()) Edit6->SetText(dlg.FileName());
}

void TModifyAlert::XPButton2Click(TObject *) {
  // Plays what the field holds now, before anything is saved. SND_ASYNC returns at once, so the
  // dialog stays usable during the sound.
  const std::string path = Edit6->Text();
  if (path.empty()) {
    PlaySound(kAlarmDefaultWave, nullptr, SND_FILENAME | SND_ASYNC);
  } else if (FileExists(path)) {
    PlaySound(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
  } else {
    MessageBox(Handle(), kMissingPlayWaveText, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
}

void TModifyAlert::XPButton2DrawCaption(TObject *, HDC dc, RECT *) {
  // A black triangle pointing right.
  const COLORREF black = RGB(0, 0, 0);
  SetPixel(dc, 6, 6, black);
  SetPixel(dc, 6, 16, black);
  HPEN pen = CreatePen(PS_SOLID, 1, black);
  HGDIOBJ old = SelectObject(dc, pen);
  auto line = [dc](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  };
  // LineTo leaves out its end pixel, so these rows cover x 6 to 8, 10, 12 and 14, the middle row
  // reaches 15, and the lower rows shrink the same way. The two single pixels close the left edge
  // at y 6 and 16.
  for (int i = 0; i < 4; ++i) line(6, 7 + i, 9 + 2 * i, 7 + i);
  line(6, 11, 16, 11);
  for (int i = 0; i < 4; ++i) line(6, 12 + i, 15 - 2 * i, 12 + i);
  // The old pen goes back first: a pen must not be deleted while it is selected into a device
  // context.
  SelectObject(dc, old);
  DeleteObject(pen);
}

namespace {

// Null for an owner that has no window yet; the message box then has no owner.
HWND OwnerWindow(TWinControl *owner) { return owner != nullptr && owner->HandleAllocated() ? owner->Handle() : nullptr; }

}  // namespace

AlarmEditResult EditAlarm(TWinControl *owner, AlarmData &alarm, const STKNAME *name, IMainFrame *frame) {
  // Taken before the dialog's message loop, while the alert's index still fits the name table.
  const HeldInstrument held = TAlarm::HeldOf(alarm);
  bool ok = false;
  // Declared outside the block because the editor, and its copy of the alert, are destroyed at the
  // closing brace.
  AlarmData edited;
  {
    std::unique_ptr<TModifyAlert> editor(NewForm<TModifyAlert>(owner, alarm));
    if (name != nullptr) {
      char label[64];
      std::snprintf(label, sizeof label, "%.*s(%.*s)",
                    static_cast<int>(platform::GbkSafeLength(name->name, sizeof name->name)), name->name,
                    static_cast<int>(strnlen(name->code, sizeof name->code)), name->code);
      editor->Label1->SetCaption(label);
    }
    if (frame != nullptr) frame->SetModalDialogOpen(true);
    ok = editor->ShowModal() == mrOk;
    if (frame != nullptr) frame->SetModalDialogOpen(false);
    if (ok) edited = editor->Alarm();
  }
  // After a cancel the unedited alert is looked up as well, since its index may have moved too.
  // The lookup works on `taken`, so `alarm` keeps its old content when the contract is gone.
  AlarmData taken = ok ? edited : alarm;
  if (!TAlarm::FindAgain(taken, held)) {
    char text[160];
    std::snprintf(text, sizeof text, kAlarmContractGoneFormat, held.Code().c_str());
    MessageBox(OwnerWindow(owner), text, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return AlarmEditResult::kGone;
  }
  alarm = taken;
  return ok ? AlarmEditResult::kEdited : AlarmEditResult::kCancelled;
}

bool AddAlertOfView(TWinControl *owner, const STKPTR &stk, const STKNAME *name, IMainFrame *frame) {
  if (AlarmEngine == nullptr) return false;
  // A full list is refused before anything is edited that could not be kept.
  if (AlarmEngine->Count() >= TAlarm::kMaxAlarms) {
    MessageBox(OwnerWindow(owner), kAlarmListFullText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  if (TDataIO::GetNameEntry(stk.Packed()) == nullptr) return false;
  AlarmData alarm;  // every limit unset
  alarm.instrument = stk;
  if (EditAlarm(owner, alarm, name, frame) != AlarmEditResult::kEdited) return false;
  // The engine is tested again because messages were handled while the dialog was open. A negative
  // result from Add means the alert was not taken.
  if (AlarmEngine == nullptr || AlarmEngine->Add(alarm) < 0) return false;
  // Posted, not sent: the frame handles it later from its message queue, after the alert is in the
  // engine.
  if (frame != nullptr) PostMessage(frame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
  return true;
}
