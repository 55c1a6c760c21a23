/*
 * Checks typed text against a range and either moves the up-down to the number or reports the
 * refusal. ReadUpDownNumber takes the limits from the up-down, ParseInRange judges the text, and a
 * failure goes through RefuseNumber to FocusAndSelect. Nothing is kept between calls.
 */
#include "controls/UpDownNumbers.h"

#include <cstdio>
#include <string>

#include "platform/MessageBox.h"

namespace updownnumbers {

bool ParseInRange(const std::string &text, int min, int max, int *value) {
  const size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return false;
  const size_t to = text.find_last_not_of(" \t");
  std::string s = text.substr(from, to - from + 1);
  bool negative = false;
  if (s[0] == '-') {
    if (min >= 0) return false;
    negative = true;
    s.erase(0, 1);
  }
  // A lone "-" is empty by now; a "+" or an inner blank fails the digit test.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // Leading zeros say nothing; more than ten digits are out of any int range.
  const size_t lead = s.find_first_not_of('0');
  // "007" becomes "7"; "000" has no other digit, so one zero is kept.
  s = lead == std::string::npos ? "0" : s.substr(lead);
  // Ten digits fit a long long, so std::stoll cannot throw and the negation cannot overflow.
  if (s.size() > 10) return false;
  long long v = std::stoll(s);
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

void FocusAndSelect(TCustomEdit *field) {
  // With a null field, RefuseNumber just shows the box.
  if (!field) return;
  if (field->CanFocus()) field->SetFocus();
  field->SelectAll();
}

void RefuseNumber(HWND owner, TCustomEdit *field, int min, int max, const char *name,
                  const std::function<void()> &afterBox, const char *title) {
  char text[160];
  if (name && *name)
    std::snprintf(text, sizeof text, "%s应为 %i 到 %i 之间的整数。  ", name, min, max);
  else
    std::snprintf(text, sizeof text, "请输入 %i 到 %i 之间的整数。  ", min, max);
  MessageBox(owner, text, title, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  if (afterBox) afterBox();
  FocusAndSelect(field);
}

bool ReadUpDownNumber(HWND owner, TCustomEdit *field, TUpDown *upDown, const char *name, int *value,
                      const std::function<void()> &afterBox) {
  const int min = upDown->Min(), max = upDown->Max();
  int v = 0;
  if (!ParseInRange(field->Text(), min, max, &v)) {
    RefuseNumber(owner, field, min, max, name, afterBox);
    return false;
  }
  // Reached only for an accepted number; a refusal leaves both the position and *value unchanged.
  upDown->SetPosition(v);
  *value = v;
  return true;
}

}  // namespace updownnumbers
