#include "quoteviews/TAlartfm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "datacore/TDataIO.h"
#include "frame/AlarmFrame.h"
#include "frame/MainFrame.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "quoteviews/TModifyAlert.h"

const char *const kAlarmListFullText = "报警项目个数已达到上限，无法添加。  ";

namespace {

constexpr int kColumns = 8;
constexpr int kStateColumn = 7;
const char *const kArmedCell = " ";
const char *const kFiredCell = "  ";

std::string Field(const char *text, size_t width) { return std::string(text, platform::GbkSafeLength(text, width)); }

void PostResubscribe() {
  if (MFrame != nullptr) PostMessage(MFrame->FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
}

}  // namespace

TAlartfm::TAlartfm(TComponent *owner) : TForm(owner) {
  SetName("Alartfm");
  SetCaption("预警设置");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(false);

  // ---- Menu ----
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  auto item = [this](TMenuItem *parent, const char *name, const char *caption, void (TAlartfm::*click)(TObject *)) {
    auto *m = new TMenuItem(this);
    m->SetName(name);
    m->Caption = caption;
    if (click != nullptr) m->OnClick = Method(this, click);
    if (parent != nullptr) parent->Add(m);
    else MainMenu1->Items()->Add(m);
    return m;
  };
  TMenuItem *control = item(nullptr, "Control1", "控制(&C)", nullptr);
  item(control, "N1", "报警记录(&W)", &TAlartfm::tbToolBar1Click);
  item(control, "N2", "添加行(&A)", &TAlartfm::BAddClick);
  item(control, "N3", "删除行(&D)", &TAlartfm::BEraiseClick);
  item(control, "N4", "清空列表(&E)", &TAlartfm::BRemoveAllClick);
  TMenuItem *close = item(control, "N5", "关闭(&C)", nullptr);
  close->OnClick = [this](TObject *) { Hide(); };
  TMenuItem *view = item(nullptr, "View1", "显示(&V)", nullptr);
  N8 = item(view, "N8", "工具栏(&T)", &TAlartfm::N8Click);
  N8->SetChecked(true);
  SetMenu(MainMenu1);

  // ---- Tool bar ----
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetFlat(true);
  ToolBar1->SetButtonWidth(64);
  ToolBar1->SetButtonHeight(22);
  auto tool = [this](const char *name, const char *caption, void (TAlartfm::*click)(TObject *)) {
    auto *t = new TToolButton(this);
    t->SetName(name);
    t->SetParent(ToolBar1);
    t->SetCaption(caption);
    t->OnClick = Method(this, click);
    return t;
  };
  BAdd = tool("BAdd", "添加", &TAlartfm::BAddClick);
  BModify = tool("BModify", "修改", &TAlartfm::BModifyClick);
  BEraise = tool("BEraise", "删除", &TAlartfm::BEraiseClick);
  BRemoveAll = tool("BRemoveAll", "清空列表", &TAlartfm::BRemoveAllClick);
  tbToolBar1 = tool("tbToolBar1", "报警记录", &TAlartfm::tbToolBar1Click);

  // ---- Grid ----
  BaseGrid = new TStringGrid(this);
  BaseGrid->SetName("BaseGrid");
  BaseGrid->SetParent(this);
  BaseGrid->SetColCount(kColumns);
  BaseGrid->SetFixedCols(0);
  BaseGrid->SetOptions(BaseGrid->Options() | goRowSelect);
  BaseGrid->OnDrawCell = Method(this, &TAlartfm::BaseGridDrawCell);
  BaseGrid->OnKeyDown = Method(this, &TAlartfm::BaseGridKeyDown);
  BaseGrid->OnDblClick = Method(this, &TAlartfm::BModifyClick);
  TCanvas *c = BaseGrid->Canvas();
  const int w = c->TextWidth("商");
  const int h = c->TextHeight("商");
  const char *titles[kColumns] = {"代码", "名称", "价格上限", "价格下限", "现手上限", "成交量上限", "持仓（金额）上限", "状态"};
  const int widths[kColumns] = {4 * w + 10, 4 * w + 10, 4 * w + 10, 4 * w + 10, 4 * w + 10, 5 * w + 10, 8 * w + 10, 28};
  for (int i = 0; i < kColumns; ++i) {
    BaseGrid->SetColWidths(i, widths[i]);
    BaseGrid->SetCells(i, 0, titles[i]);
  }
  BaseGrid->SetDefaultRowHeight(h + 4);

  // ---- Options ----
  CBSound = new TXPCheckBox(this);
  CBSound->SetName("CBSound");
  CBSound->SetParent(this);
  CBSound->SetCaption("预警时播放声音");
  CBSound->OnClick = Method(this, &TAlartfm::CBSoundClick);
  CBSound->OnKeyDown = Method(this, &TAlartfm::BaseGridKeyDown);
  CBPopWin = new TXPCheckBox(this);
  CBPopWin->SetName("CBPopWin");
  CBPopWin->SetParent(this);
  CBPopWin->SetCaption("预警时弹出提示窗口");
  CBPopWin->SetVisible(false);
  CBPopWin->OnClick = Method(this, &TAlartfm::CBPopWinClick);
  CBPopWin->OnKeyDown = Method(this, &TAlartfm::BaseGridKeyDown);

  const int width = 33 * w + 118;
  SetClientWidth(width);
  SetClientHeight(330);
  ToolBar1->SetAlign(alTop);
  // The grid spans the window: its eight columns and the vertical scroll bar fit it.
  BaseGrid->SetScrollBars(ssVertical);
  BaseGrid->SetBounds(0, ToolBar1->Height() + 2, width, 330 - ToolBar1->Height() - 34);
  CBSound->SetBounds(8, 330 - 26, 160, 20);
  CBPopWin->SetBounds(180, 330 - 26, 180, 20);

  // The options as the engine has them; their clicks change nothing while they are set.
  auto onSound = CBSound->OnClick;
  auto onPop = CBPopWin->OnClick;
  CBSound->OnClick = nullptr;
  CBPopWin->OnClick = nullptr;
  CBSound->SetChecked(AlarmEngine != nullptr && AlarmEngine->soundOption);
  CBPopWin->SetChecked(AlarmEngine != nullptr && AlarmEngine->popupOption);
  CBSound->OnClick = onSound;
  CBPopWin->OnClick = onPop;

  OnClose = [](TObject *, TCloseAction &action) { action = caHide; };
  RefreshList();
}

void TAlartfm::RefreshList() {
  const int oldRow = BaseGrid->Row(), oldTop = BaseGrid->TopRow();
  const bool hadAlarm = oldRow >= 1 && oldRow - 1 < static_cast<int>(shownAlarms_.size());
  const AlarmData current = hadAlarm ? shownAlarms_[static_cast<size_t>(oldRow - 1)] : AlarmData{};
  shownAlarms_.clear();
  BaseGrid->SetRowCount(1);
  int row = 1;
  for (int i = 0; AlarmEngine != nullptr && i < AlarmEngine->Count(); ++i) {
    AlarmData &a = AlarmEngine->At(i);
    shownAlarms_.push_back(a);
    BaseGrid->SetRowCount(row + 1);
    const STKNAME *e = TDataIO::GetNameEntry(a.instrument.Packed());
    BaseGrid->SetCells(0, row, e ? Field(e->code, sizeof e->code) : std::string());
    BaseGrid->SetCells(1, row, e ? Field(e->name, sizeof e->name) : std::string());
    for (int limit = 0; limit < 5; ++limit) BaseGrid->SetCells(2 + limit, row, AlarmLimitText(a, limit));
    BaseGrid->SetCells(kStateColumn, row, a.reasons == 0 ? kArmedCell : kFiredCell);
    ++row;
  }
  if (row == 1) {
    BaseGrid->SetRowCount(2);
    for (int col = 0; col < kColumns; ++col) BaseGrid->SetCells(col, 1, "");
  }
  BaseGrid->SetFixedRows(1);
  int currentRow = hadAlarm && AlarmEngine != nullptr ? AlarmEngine->FindSame(current, oldRow - 1) + 1 : 0;
  if (currentRow < 1) currentRow = std::clamp(oldRow, 1, BaseGrid->RowCount() - 1);
  BaseGrid->SetTopRow(oldTop);
  BaseGrid->SetRow(currentRow);
  BaseGrid->Invalidate();
}

void TAlartfm::BAddClick(TObject *) {
  if (AlarmEngine == nullptr) return;
  if (AlarmEngine->Count() >= TAlarm::kMaxAlarms) {
    MessageBox(Handle(), kAlarmListFullText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  STKPTR chosen;
  if (!ChooseInstrument || !ChooseInstrument(&chosen)) return;
  if (TDataIO::GetNameEntry(chosen.Packed()) == nullptr) return;
  AlarmData alarm;
  alarm.instrument = chosen;
  if (EditAlarm(this, alarm, nullptr, MFrame) != AlarmEditResult::kEdited) return;
  if (AlarmEngine == nullptr || AlarmEngine->Add(alarm) < 0) return;
  RefreshList();
  PostResubscribe();
}

void TAlartfm::BModifyClick(TObject *) {
  if (AlarmEngine == nullptr) return;
  const int r = BaseGrid->Row();
  if (r < 1 || r - 1 >= AlarmEngine->Count()) return;
  // The alert stays in the list while it is edited, so that whatever runs meanwhile
  // reaches it: every save writes it, the day's re-arm re-arms it, a new name table moves
  // it. At the answer it goes to the end of the list.
  const AlarmData asked = AlarmEngine->At(r - 1);
  AlarmData alarm = asked;
  const AlarmEditResult result = EditAlarm(this, alarm, nullptr, MFrame);
  if (AlarmEngine == nullptr) return;
  // (kGone: its contract is no longer listed; the new table took the alert with it.)
  if (result != AlarmEditResult::kGone) {
    const int at = AlarmEngine->FindSame(asked, r - 1);
    AlarmData taken = alarm;
    if (result == AlarmEditResult::kEdited) {
      taken.reasons = 0;
      taken.firedTime = SYSTEMTIME{};
    } else if (at >= 0) {
      // Cancelled: the alert as the list has it now.
      taken = AlarmEngine->At(at);
    }
    if (at >= 0) AlarmEngine->Remove(at);
    if (AlarmEngine->alarmList.Add(taken) >= 0) {
      RefreshList();
      BaseGrid->SetRow(AlarmEngine->Count());
    }
  }
  // Either answer: an armed alert (re-armed by OK, or by the day's re-arm while it was
  // edited) needs its instrument's quotes whether or not a view shows it.
  PostResubscribe();
}

void TAlartfm::BEraiseClick(TObject *) {
  if (AlarmEngine == nullptr) return;
  const int r = BaseGrid->Row();
  if (r < 1 || r - 1 >= AlarmEngine->Count()) return;
  const AlarmData asked = AlarmEngine->At(r - 1);
  const STKNAME *e = TDataIO::GetNameEntry(asked.instrument.Packed());
  char text[80];
  std::snprintf(text, sizeof text, "删除 %s ？  ", e ? Field(e->name, sizeof e->name).c_str() : "");
  if (MessageBox(Handle(), text, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  if (AlarmEngine == nullptr) return;
  // The alert asked about, wherever a new name table has put it meanwhile (gone with its
  // contract: nothing is left to delete).
  AlarmEngine->Remove(AlarmEngine->FindSame(asked, r - 1));
  RefreshList();
  PostResubscribe();
}

void TAlartfm::BRemoveAllClick(TObject *) {
  if (AlarmEngine == nullptr || AlarmEngine->Count() == 0) return;
  if (MessageBox(Handle(), "删除全部项目？  ", "确认", MB_YESNO) != IDYES) return;
  AlarmEngine->alarmList.RemoveAll();
  RefreshList();
  PostResubscribe();
}

void TAlartfm::tbToolBar1Click(TObject *) {
  if (OnShowFiredAlerts) OnShowFiredAlerts();
}

void TAlartfm::CBSoundClick(TObject *) {
  if (AlarmEngine != nullptr) AlarmEngine->soundOption = CBSound->Checked();
}

void TAlartfm::CBPopWinClick(TObject *) {
  if (AlarmEngine != nullptr) AlarmEngine->popupOption = CBPopWin->Checked();
}

void TAlartfm::N8Click(TObject *) {
  N8->SetChecked(!N8->Checked);
  ToolBar1->SetVisible(N8->Checked);
}

void TAlartfm::BaseGridDrawCell(TObject *, int ACol, int ARow, const RECT &Rect, TGridDrawState) {
  if (ACol != kStateColumn || ARow < 1) return;
  const std::string cell = BaseGrid->Cells(ACol, ARow);
  if (cell.empty()) return;
  // Armed: a green light; fired: a red one.
  TCanvas *c = BaseGrid->Canvas();
  const bool armed = cell == kArmedCell;
  c->Brush()->SetColor(armed ? static_cast<TColor>(RGB(0, 160, 60)) : static_cast<TColor>(RGB(220, 30, 30)));
  c->Pen()->SetColor(clBlack);
  const int x = Rect.left + 5, y = Rect.top + 1;
  const int d = std::min<int>(14, static_cast<int>(Rect.bottom - Rect.top) - 2);
  c->Ellipse(x, y, x + d, y + d);
}

void TAlartfm::BaseGridKeyDown(TObject *, WORD &Key, TShiftState) {
  if (Key == VK_ESCAPE) Hide();
}
