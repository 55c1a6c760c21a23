// Whole numbers typed into a field tied to an up-down. A number outside the up-down's range is
// never clamped or taken as something else without a word: it is refused, the trader is told
// the range, and the field gets the keys back with its text selected, so the next digits
// replace what was refused.
#pragma once

#include <functional>
#include <string>

#include "forms/TEdit.h"
#include "forms/TUpDown.h"
#include "platform/WinTypes.h"

namespace updownnumbers {

// The whole number a text holds (blanks around it allowed, a leading '-' only when `min` is
// below 0), when it lies within min..max; false for anything else.
bool ParseInRange(const std::string &text, int min, int max, int *value);

// Reads the field's number within the up-down's range. In range: the up-down takes the value
// and true comes back. Otherwise a box with title "提示" on `owner` says
// "<name>应为 <min> 到 <max> 之间的整数。" ("请输入 <min> 到 <max> 之间的整数。" without a
// name), the field keeps its text, takes the focus with the text selected, and false comes
// back. `afterBox`, when given, runs between the box and the focus (a panel's own focus
// return, which the field's focus then overrides).
bool ReadUpDownNumber(HWND owner, TCustomEdit *field, TUpDown *upDown, const char *name, int *value,
                      const std::function<void()> &afterBox = {});

// The refusal alone: the box naming the range (with `title`), then the focus and selection
// in the field.
void RefuseNumber(HWND owner, TCustomEdit *field, int min, int max, const char *name,
                  const std::function<void()> &afterBox = {}, const char *title = "提示");

// Gives a field the focus with its whole text selected (when it can take the focus).
void FocusAndSelect(TCustomEdit *field);

}  // namespace updownnumbers
