// The small dialogs' shared list work: see DialogParts.h.
#include "frame/DialogParts.h"

#include <string>

namespace {

void SwapLines(TCheckListBox *list, int a, int b) {
  TStrings *items = list->Items();
  // Line a is saved whole before it is overwritten with line b.
  const std::string text = items->Strings(a);
  TObject *object = items->Objects(a);
  const bool checked = list->Checked(a);
  const bool selected = list->Selected(a);
  items->SetStrings(a, items->Strings(b));
  items->SetObjects(a, items->Objects(b));
  list->SetChecked(a, list->Checked(b));
  list->SetSelected(a, list->Selected(b));
  items->SetStrings(b, text);
  items->SetObjects(b, object);
  list->SetChecked(b, checked);
  list->SetSelected(b, selected);
}

}  // namespace

// The scan starts at the edge the lines move to, so a block keeps its order: with B and C of A B C
// D selected, up gives B A C D, then B C A D. A selected line already at the edge stays, and so
// does a block touching it.
void MoveSelectedLines(TCheckListBox *list, bool up) {
  const int count = list->Items()->Count();
  if (up) {
    for (int i = 1; i < count; ++i) {
      if (list->Selected(i) && !list->Selected(i - 1)) SwapLines(list, i, i - 1);
    }
  } else {
    for (int i = count - 2; i >= 0; --i) {
      if (list->Selected(i) && !list->Selected(i + 1)) SwapLines(list, i, i + 1);
    }
  }
}
