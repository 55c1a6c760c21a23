#include "quoteviews/TZQNote.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/ReplyFiles.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "mainframe/FrameMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "quoteviews/NewsList.h"
#include "quoteviews/TextPane.h"

namespace {

constexpr int kRadioHeight = 24;

TMenuItem *AddItem(TPopupMenu *menu, const char *name, const char *caption, TNotifyEvent click) {
  auto *item = new TMenuItem(menu);
  item->SetName(name);
  item->Caption = caption;
  item->OnClick = std::move(click);
  menu->Items()->Add(item);
  return item;
}

// Reads up to 3,000 whole records of a notes list; false when the file cannot be opened.
bool ReadNoteRecords(const char *path, std::vector<NoteRecord> *out) {
  out->clear();
  HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  out->resize(kMaxNoteRecords);
  DWORD got = 0;
  const BOOL ok = ReadFile(f, out->data(), static_cast<DWORD>(kMaxNoteRecords * sizeof(NoteRecord)), &got, nullptr);
  CloseHandle(f);
  out->resize(ok ? got / sizeof(NoteRecord) : 0);
  return true;
}

}  // namespace

void RegisterNotesView() { RegisterViewClass<TZQNote>(VIEW_NOTES); }

TZQNote::TZQNote(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                 const VIEW_ATTR_12 *given)
    : TChildView(owner, place, givenHistory, data, given) {
  SetName("ZQNote");
  TakeAttributes(VIEW_NOTES, given);
  DropContextMenu();
  records.reserve(kMaxNoteRecords);

  auto radio = [this](const char *name, const char *caption, int tag, int x) {
    auto *r = new TXPRadioButton(this);
    r->SetName(name);
    r->SetParent(this);
    r->SetCaption(caption);
    r->SetTag(tag);
    r->SetBounds(x, 3, 90, 18);
    r->OnClick = Method(this, &TZQNote::RadioClick);
    return r;
  };
  RadioButton1 = radio("RadioButton1", "上海信息", 0, 8);
  RadioButton2 = radio("RadioButton2", "深圳信息", 2, 104);

  NoteList = new TListBox(this);
  NoteList->SetName("NoteList");
  NoteList->SetParent(this);
  NoteList->SetBorderStyle(ebsNone);
  NoteList->SetStyle(lbOwnerDrawFixed);
  NoteList->OnDrawItem = Method(this, &TZQNote::NoteListDrawItem);
  NoteList->OnDblClick = Method(this, &TZQNote::NoteListDblClick);
  NoteList->OnKeyDown = Method(this, &TZQNote::NoteListKeyDown);
  NoteList->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) { MakeActive(); };
  RichEdit1 = new TXPRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetBorderStyle(ebsNone);
  RichEdit1->SetReadOnly(true);
  RichEdit1->SetScrollBars(ssVertical);
  RichEdit1->SetHideSelection(false);
  RichEdit1->SetVisible(false);
  RichEdit1->OnKeyDown = Method(this, &TZQNote::RichEdit1KeyDown);
  RichEdit1->OnMouseDown = Method(this, &TZQNote::RichEdit1MouseDown);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  AddItem(PopupMenu1, "NMSGS1", "联动(&S)", Method(this, &TZQNote::NMSGSClick))->Visible = false;
  AddItem(PopupMenu1, "B1", "后退(&B)", Method(this, &TZQNote::B1Click));
  AddItem(PopupMenu1, "P1", "打印(&P)", [this](TObject *) { Print(); });
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  AddItem(PopupMenu2, "N8", "后退        ESC", Method(this, &TZQNote::N8Click));
  AddItem(PopupMenu2, "N3", "复制(&C)", Method(this, &TZQNote::N3Click));
  AddItem(PopupMenu2, "N4", "另存为(&A)", Method(this, &TZQNote::N4Click));
  AddItem(PopupMenu2, "N7", "打印(&P)", [this](TObject *) { Print(); });
  AddItem(PopupMenu2, "NMSGS2", "联动(&S)", Method(this, &TZQNote::NMSGSClick))->Visible = false;
  NoteList->SetPopupMenu(PopupMenu1);
  RichEdit1->SetPopupMenu(PopupMenu2);

  OnActivate = Method(this, &TZQNote::FormActivate);
  OnResize = Method(this, &TZQNote::FormResize);
  OnClose = Method(this, &TZQNote::FormClose);
  OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) { MakeActive(); };

  CheckRadioOfList();
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(GetSysColor(COLOR_BTNFACE));
    cmdBox->Refresh();
  }
  ApplyColors();
  UpdateHotKeyCaptions();
}

TZQNote::~TZQNote() = default;

void TZQNote::CheckRadioOfList() {
  changingRadio_ = true;
  RadioButton1->SetChecked(ListNumber() == 0);
  RadioButton2->SetChecked(ListNumber() == 2);
  changingRadio_ = false;
}

// ---- The list ----

void TZQNote::LoadNoteList() {
  const int n = ListNumber();
  if (n < 0 || n > 4) return;
  NoteList->Items()->Clear();
  char path[300];
  if (NotesListPath(path, sizeof path, n) && ReadNoteRecords(path, &records)) {
    TStrings *items = NoteList->Items();
    items->BeginUpdate();
    for (size_t i = records.size(); i-- > 0;) items->Add(DatedLine(records[i].time, records[i].title, sizeof records[i].title));
    items->EndUpdate();
  } else {
    records.clear();
  }
  if (RequestLink() != nullptr) RequestOperations().RequestNotesList(n);
}

void TZQNote::NoteListDrawItem(TWinControl *, int index, RECT rect, TOwnerDrawState state) {
  TCanvas *canvas = NoteList->Canvas();
  const bool selected = (state & odSelected) != 0;
  canvas->Brush()->SetColor(static_cast<TColor>(selected ? ColorTable[27] : ColorTable[26]));
  canvas->FillRect(rect);
  canvas->Font()->SetColor(static_cast<TColor>(selected ? ColorTable[26] : ColorTable[27]));
  if (index < 0 || index >= NoteList->Items()->Count()) return;
  const std::string text = NoteList->Items()->Strings(index);
  SetBkMode(canvas->Handle(), TRANSPARENT);
  RECT r = rect;
  DrawText(canvas->Handle(), text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

void TZQNote::NoteListDblClick(TObject *) {
  const int k = NoteList->ItemIndex();
  const int c = static_cast<int>(records.size());
  if (k < 0 || k >= c || c != NoteList->Items()->Count()) return;
  ShowNote(records[static_cast<size_t>(c - 1 - k)]);
}

void TZQNote::NoteListKeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_RETURN) {
    NoteListDblClick(NoteList);
    key = 0;
  } else if (key == VK_ESCAPE) {
    B1Click(nullptr);
    key = 0;
  }
}

void TZQNote::RadioClick(TObject *sender) {
  if (changingRadio_) return;
  auto *radio = dynamic_cast<TXPRadioButton *>(sender);
  if (radio == nullptr || !radio->Checked()) return;
  if (Visible()) MakeActive();
  ShowList();
  const int t = radio->Tag();
  if (t == ListNumber()) return;
  NoteList->Items()->Clear();
  attributes.blockNo = static_cast<DWORD>(t);
  if (NoteList->HandleAllocated() && Visible()) NoteList->SetFocus();
  LoadNoteList();
}

// ---- The text ----

void TZQNote::ShowNote(const NoteRecord &record) {
  RichEdit1->Clear();
  char name[sizeof record.file + 1] = {};
  std::memcpy(name, record.file, sizeof record.file);
  char path[300];
  // A file name the server gave that is not a plain name gives no path: an empty text, and
  // nothing is asked.
  const bool named = NoteFilePath(path, sizeof path, name);
  textPath = named ? path : "";
  ShowText();
  if (named) {
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES && RichEdit1->Lines()->LoadFromFile(path)) {
      RichEdit1->SetSelStart(0);
    } else if (RequestLink() != nullptr) {
      pending = record;
      RequestOperations().RequestNote(record.list, name, record.flags);
    }
  }
  if (RichEdit1->HandleAllocated() && Visible()) RichEdit1->SetFocus();
}

void TZQNote::ShowArrivedNote(const char *fileName) {
  if (fileName == nullptr || !RichEdit1->Visible()) return;
  if (strncmp(pending.file, fileName, sizeof pending.file) != 0 || std::strlen(fileName) > sizeof pending.file) return;
  const NoteRecord record = pending;
  ShowNote(record);
}

void TZQNote::ShowList() {
  RichEdit1->SetVisible(false);
  NoteList->SetVisible(true);
}

void TZQNote::ShowText() {
  NoteList->SetVisible(false);
  RichEdit1->SetVisible(true);
}

void TZQNote::BackToList() {
  ShowList();
  if (NoteList->HandleAllocated() && Visible()) NoteList->SetFocus();
}

void TZQNote::RichEdit1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    BackToList();
    key = 0;
  }
}

void TZQNote::RichEdit1MouseDown(TObject *, TMouseButton button, TShiftState, int, int) {
  MakeActive();
  if (button == mbLeft && SecondPressGoesBack(lastTextPress)) BackToList();
}

void TZQNote::N8Click(TObject *) { BackToList(); }

void TZQNote::B1Click(TObject *) {
  if (page != nullptr) PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
}

void TZQNote::N3Click(TObject *) { CopyTextPane(RichEdit1, true); }
void TZQNote::N4Click(TObject *) { SaveTextPaneAs(this, RichEdit1); }
void TZQNote::NMSGSClick(TObject *) { linked = linked ? 0 : 1; }

void TZQNote::Print() {
  if (RichEdit1->Visible()) {
    PrintTextLines("Notes", TextPaneLines(RichEdit1));
    return;
  }
  std::vector<std::string> shown;
  for (int i = std::max(0, NoteList->TopIndex()); i < NoteList->Items()->Count(); ++i)
    shown.push_back(NoteList->Items()->Strings(i));
  PrintTextLines("Notes", shown, true);
}

// ---- View operations ----

void TZQNote::OnFirstShow() {
  EnableTextLinks(RichEdit1);
  LoadNoteList();
}

void TZQNote::Notify(int code, const STKPTR &, DWORD param, LPARAM) {
  if (code == kNotifyTimer) {
    if (param == kTimerNextPage && RichEdit1->Visible()) PostMessage(RichEdit1->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  } else if (code == 15) {
    const int step = static_cast<int>(param);
    if (step > 0 && fontStep < 10) {
      ++fontStep;
    } else if (step < 0 && fontStep > 0) {
      --fontStep;
    } else {
      return;
    }
    ApplyFonts();
    NoteList->SetItemHeight(FontTextHeight(NoteList->Canvas()->Font(), "证") + 8);
  } else if (code == kNotifyLinked && (param == 0 || param == 2)) {
    attributes.blockNo = param;
    CheckRadioOfList();
    ShowList();
    LoadNoteList();
  }
}

void TZQNote::ApplyFonts() {
  const FONTITEM &f = FontTable[1];
  const int size = std::max(1, f.size + fontStep - 1);
  for (TFont *font : {RichEdit1->Font(), NoteList->Font(), NoteList->Canvas()->Font()}) {
    font->SetCharset(DEFAULT_CHARSET);
    font->SetName(f.face);
    font->SetSize(size);
    font->SetColor(static_cast<TColor>(ColorTable[27]));
  }
}

void TZQNote::ApplyColors() {
  RichEdit1->SetColor(static_cast<TColor>(ColorTable[26]));
  NoteList->SetColor(static_cast<TColor>(ColorTable[26]));
  ApplyFonts();
  NoteList->SetItemHeight(FontTextHeight(NoteList->Canvas()->Font(), "啊") + 8);
  // The radio strip above the list in the list's colours.
  SetColor(static_cast<TColor>(ColorTable[26]));
  for (TXPRadioButton *radio : {RadioButton1, RadioButton2}) {
    radio->SetColor(static_cast<TColor>(ColorTable[26]));
    radio->Font()->SetColor(static_cast<TColor>(ColorTable[27]));
  }
  Invalidate();
}

void TZQNote::FormActivate(TObject *) {
  if (NoteList->Visible()) {
    if (NoteList->HandleAllocated()) NoteList->SetFocus();
  } else if (RichEdit1->HandleAllocated()) {
    RichEdit1->SetFocus();
  }
}

void TZQNote::FormResize(TObject *) {
  const int width = ClientWidth();
  const int h = std::max(0, ClientHeight() - kRadioHeight);
  NoteList->SetBounds(0, kRadioHeight, width, h);
  RichEdit1->SetBounds(8, kRadioHeight, std::max(0, width - 8), h);
}

void TZQNote::FormClose(TObject *sender, TCloseAction &action) {
  TMultiViewChild::FormClose(sender, action);
  records.clear();
  records.shrink_to_fit();
}

void TZQNote::WndProc(TMessage &message) {
  if (message.Msg == WM_NOTIFY && HandleTextLinkNotice(message, RichEdit1, Handle())) return;
  TChildView::WndProc(message);
  if (message.Msg == WM_SIZE && RichEdit1 != nullptr) FormResize(this);
}
