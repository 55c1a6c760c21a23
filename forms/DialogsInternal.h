// Inside of the common dialogs: the answer queue and records, the file dialog that
// TOpenDialog, TSaveDialog, GetOpenFileName and GetSaveFileName share, and the list
// control the dialog forms use. Not for users of the library.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/TCustomControl.h"
#include "forms/TForm.h"

namespace forms::dialogs {

// ---- Answers and records ----

// Takes the next queued answer; false when none is queued.
bool TakeAnswer(DialogAnswer *answer);
// The index of the new record (for Confirm).
size_t AddRecord(const DialogRecord &record);
void Confirm(size_t record);
// True when the screen shows pictures (the user answers through the forms).
bool UserAnswers();
// Shows a dialog form modally; with an answer of kind kForm, its function runs inside the
// loop once the form has been painted. True when the form ended with mrOk.
bool ShowDialogForm(TCustomForm *form, const DialogAnswer *answer);

// ---- The file dialog ----

struct FileRequest {
  bool save = false;
  HWND owner = nullptr;
  std::string title;                                       // empty: "打开" or "另存为"
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  std::string filterText;                                  // as given, for the record
  int filterIndex = 1;
  std::string initialDir;
  std::string fileName;
  std::string defaultExt;
  uint32_t options = 0;
};

struct FileResult {
  std::string path;  // native, absolute
  int filterIndex = 1;
  bool readOnly = false;
};

// Runs the dialog (see Dialogs.h); true with a result when a file was chosen.
bool RunFileDialog(const FileRequest &request, FileResult *result);
// "desc|pattern|desc|pattern" into pairs (a description without pattern is dropped).
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string &filter);

// ---- A list of texts for the dialog forms ----

// Rows of text (an optional folder mark in front), one selected; the mouse selects, a
// double click or Enter confirms (OnConfirm), the arrows, Page Up/Down, Home and End move,
// the wheel scrolls.
class TDialogList : public TCustomControl {
 public:
  explicit TDialogList(TComponent *AOwner);

  struct Item {
    std::string text;
    bool folder = false;
  };
  void SetItems(std::vector<Item> items);
  const std::vector<Item> &Items() const { return items_; }
  int ItemIndex() const { return index_; }
  void SetItemIndex(int index);
  int RowHeight() const { return rowHeight_; }
  // The row rectangle of an item in client coordinates (empty when scrolled out).
  RECT ItemRect(int index);

  TNotifyEvent OnChange;   // the selection moved
  TNotifyEvent OnConfirm;  // double click or Enter

  void Dispatch(TMessage &message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) override;

 private:
  int VisibleRows();
  void EnsureVisible();

  std::vector<Item> items_;
  int index_ = -1;
  int top_ = 0;
  int rowHeight_ = 18;
};

}  // namespace forms::dialogs
