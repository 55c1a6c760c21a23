// The operations of a formula that read an edit window's text (the formula editor's source
// and usage boxes). Kept apart so that code which never hands a window to a formula does
// not pull in the window layer.
#include <cstring>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/NrMessages.h"
#include "platform/Window.h"

namespace {

// The whole text of a window in a fresh EMemAlloc block (empty text: a block holding ""),
// or null when the block cannot be had.
char *WindowText(HWND window) {
  int length = GetWindowTextLength(window);
  if (length < 0) length = 0;
  char *text = static_cast<char *>(EMemAlloc(static_cast<size_t>(length) + 1));
  if (!text) return nullptr;
  if (length > 0) GetWindowText(window, text, length + 1);
  text[length] = 0;
  return text;
}

}  // namespace

void CNrIndex::SetUsageFromWindow(HWND window) {
  char *text = WindowText(window);
  if (!text) return;
  StoreFormulaText(usage, text, std::strlen(text));
  EMemFree(text);
}

bool CNrIndex::CheckSource(HWND window, bool skipCheck) {
  char *text = WindowText(window);
  if (!text) {
    SetError(nrmsg::kOutOfMemory, 0, 0);
    return false;
  }
  bool ok = Compile(text, skipCheck);
  EMemFree(text);
  return ok;
}
