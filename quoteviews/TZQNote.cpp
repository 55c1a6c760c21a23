/*
 * Shows one list of notes and, in its place, the text of the chosen note. LoadNoteList reads the
 * list file into records and fills NoteList in reverse order, and a chosen line is mapped back to
 * its record and passed to ShowNote. ShowNote loads the note's file, or keeps the record in
 * pending and asks the server; ShowArrivedNote runs it again when the file name matches. The list
 * number lives in attributes.blockNo, which the radio buttons and the linked notice set before
 * they reload the list.
 */
#include "quoteviews/TZQNote.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/ReplyFiles.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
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

// Reads up to 3,000 whole records of a notes list; false when the file cannot be opened.
bool ReadNoteRecords(const char *path, std::vector<NoteRecord> *out) {
  out->clear();
  HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  out->resize(kMaxNoteRecords);
  DWORD got = 0;
  const BOOL ok = ReadFile(f, out->data(), static_cast<DWORD>(kMaxNoteRecords * sizeof(NoteRecord)), &got, nullptr);
  CloseHandle(f);
  // The division drops an incomplete record at the end: 250 bytes give 2 records of 108 and the
  // last 34 bytes are ignored. A failed read leaves no records but still returns true, so the
  // caller shows an empty list.
  out->resize(ok ? got / sizeof(NoteRecord) : 0);
  return true;
}

}  // namespace

void RegisterNotesView() { RegisterViewClass<TZQNote>(VIEW_NOTES); }

// The base class receives the address of lastTextPress before that member is initialised, so its
// constructor may keep the pointer but must not rely on the value behind it.
TZQNote::TZQNote(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                 const VIEW_ATTR_12 *given)
    : TListTextView(owner, place, givenHistory, data, &lastTextPress) {
  SetName("ZQNote");
  TakeAttributes(VIEW_NOTES, given);
  DropContextMenu();
  records.reserve(kMaxNoteRecords);

  auto radio = [this](const char *name, const char *caption, int tag, int x) {
    auto *r = new TXPRadioButton(this);
    r->SetName(name);
    r->SetParent(this);
    r->SetCaption(caption);
    // The tag is the list number that RadioClick writes to attributes.blockNo, so it must be a
    // number LoadNoteList accepts.
    r->SetTag(tag);
    r->SetBounds(x, 3, 90, 18);
    r->OnClick = Method(this, &TZQNote::RadioClick);
    return r;
  };
  RadioButton1 = radio("RadioButton1", "上海信息", 0, 8);
  RadioButton2 = radio("RadioButton2", "深圳信息", 2, 104);

  NoteList = MakeListAndText("NoteList");
  NoteList->OnDblClick = Method(this, &TZQNote::NoteListDblClick);
  NoteList->OnKeyDown = Method(this, &TZQNote::NoteListKeyDown);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  NMSGS1 = AddMenuItem(PopupMenu1, "NMSGS1", "联动(&S)", Method(this, &TZQNote::NMSGSClick));
  NMSGS1->Visible = false;
  PopupMenu1->OnPopup = Method(this, &TZQNote::PopupMenu1Popup);
  AddMenuItem(PopupMenu1, "B1", "后退(&B)", Method(this, &TZQNote::B1Click));
  AddMenuItem(PopupMenu1, "P1", "打印(&P)", [this](TObject *) { Print(); });
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  AddMenuItem(PopupMenu2, "N8", "后退        ESC", Method(this, &TZQNote::N8Click));
  AddMenuItem(PopupMenu2, "N3", "复制(&C)", Method(this, &TZQNote::N3Click));
  AddMenuItem(PopupMenu2, "N4", "另存为(&A)", Method(this, &TZQNote::N4Click));
  AddMenuItem(PopupMenu2, "N7", "打印(&P)", [this](TObject *) { Print(); });
  NMSGS2 = AddMenuItem(PopupMenu2, "NMSGS2", "联动(&S)", Method(this, &TZQNote::NMSGSClick));
  NMSGS2->Visible = false;
  PopupMenu2->OnPopup = Method(this, &TZQNote::PopupMenu2Popup);
  NoteList->SetPopupMenu(PopupMenu1);
  RichEdit1->SetPopupMenu(PopupMenu2);

  OnClose = Method(this, &TZQNote::FormClose);

  // Must follow the creation of both radio buttons, which are dereferenced without a null check.
  CheckRadioOfList();
  if (cmdBox != nullptr) {
    // Its own strip: dark blue buttons, orange under the mouse, on the button face.
    cmdBox->SetBackground(GetSysColor(COLOR_BTNFACE));
    cmdBox->SetButtonColors(RGB(0x00, 0x00, 0x84), RGB(0xFF, 0x82, 0x00));
    cmdBox->Refresh();
  }
  ApplyColors();
  UpdateHotKeyCaptions();
}

TZQNote::~TZQNote() = default;

// Checks the button of the current list. changingRadio_ makes RadioClick return at once if
// SetChecked raises a click, which would otherwise switch and reload the list. A list number other
// than 0 or 2 leaves both buttons unchecked.
void TZQNote::CheckRadioOfList() {
  changingRadio_ = true;
  RadioButton1->SetChecked(ListNumber() == 0);
  RadioButton2->SetChecked(ListNumber() == 2);
  changingRadio_ = false;
}

// ---- The list ----

void TZQNote::LoadNoteList() {
  const int n = ListNumber();
  // Numbers outside 0 to 4 leave the shown list and records as they are. A block number of
  // 0xFFFFFFFF becomes -1 here and is refused too.
  if (n < 0 || n > 4) return;
  NoteList->Items()->Clear();
  char path[300];
  if (NotesListPath(path, sizeof path, n) && ReadNoteRecords(path, &records)) {
    TStrings *items = NoteList->Items();
    items->BeginUpdate();
    // The index is tested before it is decremented, so the unsigned counter stops at 0 without
    // wrapping: 3 records are added in the order 2, 1, 0.
    for (size_t i = records.size(); i-- > 0;) items->Add(DatedLine(records[i].time, records[i].title, sizeof records[i].title));
    items->EndUpdate();
    // The newest note is the current line, so that ↓ and Enter work at once.
    if (items->Count() > 0) NoteList->SetItemIndex(0);
  } else {
    records.clear();
  }
  // Asked for even when the file was read, so the stored list shows at once without waiting for
  // the server.
  if (RequestLink() != nullptr) RequestOperations().RequestNotesList(n);
}

void TZQNote::NoteListDblClick(TObject *) {
  const int k = NoteList->ItemIndex();
  const int c = static_cast<int>(records.size());
  // The mirrored index below holds only while the list box has one line per record; with unequal
  // counts it would open a different note, so nothing is opened.
  if (k < 0 || k >= c || c != NoteList->Items()->Count()) return;
  ShowNote(records[static_cast<size_t>(c - 1 - k)]);
}

void TZQNote::NoteListKeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_RETURN) {
    NoteListDblClick(NoteList);
    // A zeroed key counts as handled, so the control does not process it further.
    key = 0;
  } else if (key == VK_ESCAPE) {
    B1Click(nullptr);
    key = 0;
  }
}

void TZQNote::RadioClick(TObject *sender) {
  if (changingRadio_) return;
  auto *radio = dynamic_cast<TXPRadioButton *>(sender);
  // Only the button that has become checked goes on; the one being unchecked is ignored.
  if (radio == nullptr || !radio->Checked()) return;
  if (Visible()) MakeActive();
  ShowList();
  const int t = radio->Tag();
  // Pressing the button of the current list just returns from the text to the list, without a
  // reload.
  if (t == ListNumber()) return;
  NoteList->Items()->Clear();
  // Set before LoadNoteList, which takes the list number from this field.
  attributes.blockNo = static_cast<DWORD>(t);
  FocusList();
  LoadNoteList();
}

// ---- The text ----

void TZQNote::ShowNote(const NoteRecord &record) {
  RichEdit1->Clear();
  // The 16-byte file field may be full and carry no terminator; the extra zeroed byte ends the
  // copy.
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
      // Kept so that ShowArrivedNote can tell whether an arriving file is the one asked for last,
      // and can reopen it.
      pending = record;
      RequestOperations().RequestNote(record.list, name, record.flags);
    }
  }
  FocusText();
}

void TZQNote::ShowArrivedNote(const char *fileName) {
  if (fileName == nullptr || !RichEdit1->Visible()) return;
  // strncmp stops after the 16 bytes of the field, so a longer name that merely begins with the
  // same 16 characters is refused by its length.
  if (strncmp(pending.file, fileName, sizeof pending.file) != 0 || std::strlen(fileName) > sizeof pending.file) return;
  // A copy, because ShowNote takes its record by reference and may assign to pending meanwhile.
  const NoteRecord record = pending;
  ShowNote(record);
}

void TZQNote::N8Click(TObject *) { BackToList(); }

void TZQNote::B1Click(TObject *) { PostBack(); }

void TZQNote::N3Click(TObject *) { CopyTextPane(RichEdit1, true); }
void TZQNote::N4Click(TObject *) { SaveTextPaneAs(this, RichEdit1); }
void TZQNote::NMSGSClick(TObject *) { ToggleLinked(); }

void TZQNote::PopupMenu1Popup(TObject *) { NMSGS1->SetChecked(IsLinked()); }

void TZQNote::PopupMenu2Popup(TObject *) { NMSGS2->SetChecked(IsLinked()); }

void TZQNote::Print() { PrintShown("Notes"); }

// ---- View operations ----

void TZQNote::OnFirstShow() {
  EnableTextLinks(RichEdit1);
  LoadNoteList();
  // The list takes the keys, as the news view's does.
  FocusList();
}

void TZQNote::Notify(int code, const STKPTR &, DWORD param, LPARAM) {
  // The shared pane code sees each notice first; what it reports as handled goes no further.
  if (PaneNotify(code, param, 8)) return;
  // Only 0 and 2 are followed, the two lists that have a radio button. The number is stored first
  // because both CheckRadioOfList and LoadNoteList read it.
  if (code == kNotifyLinked && (param == 0 || param == 2)) {
    attributes.blockNo = param;
    CheckRadioOfList();
    ShowList();
    LoadNoteList();
  }
}

void TZQNote::ApplyColors() {
  ApplyPaneFonts(ColorTable[27], ColorTable[27]);
  // Row height follows the list's font: the height of one Chinese character plus 8 pixels, so 16
  // gives rows of 24.
  NoteList->SetItemHeight(FontTextHeight(NoteList->Canvas()->Font(), "啊") + 8);
  // The radio strip above the list in the list's colours.
  SetColor(static_cast<TColor>(ColorTable[26]));
  for (TXPRadioButton *radio : {RadioButton1, RadioButton2}) {
    radio->SetColor(static_cast<TColor>(ColorTable[26]));
    radio->Font()->SetColor(static_cast<TColor>(ColorTable[27]));
  }
  Invalidate();
}

// The strip left above the pane must hold the radio buttons, which end at 3 + 18 = 21 of its 24
// pixels.
void TZQNote::LayoutView() { PlacePane(kRadioHeight); }

void TZQNote::FormClose(TObject *sender, TCloseAction &action) {
  TMultiViewChild::FormClose(sender, action);
  // clear alone would keep the capacity reserved for 3,000 records; shrink_to_fit asks for that
  // memory back. With no records left, a double click opens nothing.
  records.clear();
  records.shrink_to_fit();
}
