// The function picker's own table: the drawing functions, output keywords and operators
// that the compiler handles itself and that therefore have no row in the built-in function
// table (formula/NrFunctions.h). Rows have the built-in table's layout, without an entry
// point; argument counts give the editor's template, help texts are the user's reference.
#pragma once

#include "formula/NrFunctions.h"

namespace formulaui {

// 43: 28 drawing functions and output keywords (category 4), 15 operators (category 9).
int PickerFunctionCount();
// Row `index` (0 .. PickerFunctionCount() - 1).
const BuiltinFunction &PickerFunctionRow(int index);
// The first row whose name equals `name` without regard to letter case; false when none.
bool FindPickerFunction(const char *name, BuiltinFunction *row);

}  // namespace formulaui
