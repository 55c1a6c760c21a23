// TAdjTitle, "编辑栏目": the column-scheme dialog. Seven pages, one per scheme (tags
// 0..6), captioned with the scheme names; one set of shared controls in front of them edits
// the scheme of the shown page in a working copy: its name, the selected columns (add,
// remove, up, down, with multiple selection), the width of a column and the count of fixed
// columns. OK writes each scheme's "Name" to the user's SETTING.INI and copies the working
// schemes into the program-wide table (ColumnSchemes.h); the other keys reach the file
// when the frame closes. Cancel changes nothing.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "controls/TXPButton.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "controls/TXPPageControl.h"
#include "controls/TXPUpDown.h"
#include "forms/TForm.h"
#include "forms/TLabel.h"
#include "forms/TPageControl.h"
#include "quoteviews/ColumnSchemes.h"

// Refusals of "确定" (title "错误"): a column width outside 1..20, a fixed-column count
// outside 0..5, an empty scheme name.
extern const char *const kColumnWidthRangeText;
extern const char *const kFixedColumnsRangeText;
extern const char *const kSchemeNameEmptyText;

class TAdjTitle : public TForm {
 public:
  // The working copy of one scheme.
  struct WorkScheme {
    char name[kSchemeNameBytes + 1];
    int32_t ids[kMaxSchemeColumns];
    int32_t widths[kMaxSchemeColumns];
    int32_t count;
    int32_t fixed;
  };

  // Loads the schemes (LoadColumnSchemes with no view data when no board did yet) and
  // their names into the working copy.
  explicit TAdjTitle(TComponent *AOwner);

  // Shows the page of scheme `index` (0..6).
  void SelectScheme(int index);

  // ---- Handlers ----
  void TabSheet1Show(TObject *Sender);
  void Button3Click(TObject *Sender);
  void Button4Click(TObject *Sender);
  void Button7Click(TObject *Sender);
  void Button8Click(TObject *Sender);
  void ListBox1Click(TObject *Sender);
  void Edit1Change(TObject *Sender);
  void Edit2Change(TObject *Sender);
  void Edit4Change(TObject *Sender);
  void Button5Click(TObject *Sender);

  // The working copy (tests read it).
  WorkScheme work[kColumnSchemeCount];
  WorkScheme *current = nullptr;
  int availableCount = 0;
  int32_t available[40];

  TXPPageControl *PageControl1;
  TTabSheet *TabSheets[kColumnSchemeCount];
  TXPEdit *Edit4;
  TXPListBox *ListBox1;
  TXPListBox *ListBox2;
  TXPButton *Button3;
  TXPButton *Button4;
  TXPButton *Button7;
  TXPButton *Button8;
  TXPEdit *Edit1;
  TXPUpDown *UpDown1;
  TXPEdit *Edit2;
  TXPUpDown *UpDown2;
  TXPButton *Button5;
  TXPButton *Button2;
  TLabel *Label36;

 private:
  void SetCaptions();
  void FillLists();
  void DrawListItem(TXPListBox *list, HDC dc, int index, const RECT &rect, TOwnerDrawState state);
  // Swaps places a and b of the current scheme and of ListBox1.
  void SwapColumns(int a, int b);
  // "确定" refused for `field`: the message, the dialog kept open, the field focused with
  // its text selected; true.
  bool RefuseField(TXPEdit *field, const char *text);
  bool filling_ = false;
  // The width and fixed count as the fields were last filled: what a bad text leaves.
  int shownWidth_ = 1;
  int shownFixed_ = 0;
};
