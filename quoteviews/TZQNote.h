// TZQNote: the notes view, view kind 0x2005. It shows one of the server's information lists
// ("上海信息" list 0, "深圳信息" list 2) newest first and opens a note's text (plain or
// rich text) in place of the list. Lists and notes are files under the data root
// ("%sdata\notes\notes%d.ls2", "%sdata\notes\%s"); missing ones are asked of the server
// and shown when they arrive (LoadNoteList from the frame, ShowArrivedNote from the page).
// The list number is kept in the attributes' block-number field, so a stored page reopens
// the same list.
//
// Register it with the view factory (RegisterNotesView) before the first page is made.
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/TXPRadioButton.h"
#include "frame/PageHost.h"
#include "quoteviews/ListTextView.h"

void RegisterNotesView();

#pragma pack(push, 1)
// One record of a notes list (108 bytes, oldest first in the file).
struct NoteRecord {
  BYTE bits;          // 0   carried unchanged
  BYTE list;          // 1   the list number the note request takes
  WORD flags;         // 2   the flags the note request takes
  WORD word4;         // 4   carried unchanged
  WORD word6;         // 6   carried unchanged
  char title[80];     // 8   zero-terminated GBK
  char file[16];      // 88  the note's file name under "%sdata\notes\"
  DWORD time;         // 104 bits 0-19 the date (last four digits mmdd), bits 20-31 hhmm
};
#pragma pack(pop)
static_assert(sizeof(NoteRecord) == 108);
static_assert(offsetof(NoteRecord, title) == 8 && offsetof(NoteRecord, file) == 88 && offsetof(NoteRecord, time) == 104);

constexpr int kMaxNoteRecords = 3000;

class TZQNote : public TListTextView, public INotesView {
 public:
  TZQNote(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
          const VIEW_ATTR_12 *attributes);
  ~TZQNote() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void UpdateHotKeyCaptions() override { TMultiViewChild::UpdateHotKeyCaptions(); }
  // Prints at once (no dialog): the text when it shows, else the list from its first
  // visible line.
  void Print() override;
  void ShowArrivedNote(const char *fileName) override;
  INotesView *AsNotesView() override { return this; }

  // ---- INotesView ----
  int ListNumber() const override { return static_cast<int>(attributes.blockNo); }
  void LoadNoteList() override;

  // ---- Operations ----
  void ShowNote(const NoteRecord &record);

  // ---- Handlers ----
  void RadioClick(TObject *Sender);
  void NoteListDblClick(TObject *Sender);
  void NoteListKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void N8Click(TObject *Sender);  // "后退        ESC": back to the list
  void B1Click(TObject *Sender);  // "后退(&B)": WM_PAGE_BACK
  void N3Click(TObject *Sender);  // "复制(&C)"
  void N4Click(TObject *Sender);  // "另存为(&A)"
  void NMSGSClick(TObject *Sender);  // "联动(&S)"
  // The menus' "联动(&S)" checked when the view is linked.
  void PopupMenu1Popup(TObject *Sender);
  void PopupMenu2Popup(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);

  // ---- Controls ----
  TListBox *NoteList = nullptr;
  TXPRadioButton *RadioButton1 = nullptr;  // "上海信息", tag 0
  TXPRadioButton *RadioButton2 = nullptr;  // "深圳信息", tag 2
  TPopupMenu *PopupMenu1 = nullptr;  // on the list
  TPopupMenu *PopupMenu2 = nullptr;  // on the text
  TMenuItem *NMSGS1 = nullptr;       // "联动(&S)" of the list menu (hidden)
  TMenuItem *NMSGS2 = nullptr;       // "联动(&S)" of the text menu (hidden)

  // ---- State ----
  std::vector<NoteRecord> records;  // as read, oldest first (at most 3,000)
  NoteRecord pending = {};          // the record whose text was asked for
  std::string textPath;
  DWORD lastTextPress = 0;

 protected:
  void LayoutView() override;

 private:
  void CheckRadioOfList();
  bool changingRadio_ = false;
};
