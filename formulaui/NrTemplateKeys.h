// What "插入函数" and "插入颜色" type into the formula text: the template of a function
// row ("#" stands for a Left-arrow key, so that the caret ends where the first argument
// goes) and the key strokes that type a text into the focused window.
#pragma once

#include <string>

#include "formula/NrFunctions.h"

namespace formulaui {

// The template of a function picker row (an empty name gives an empty template).
std::string FunctionTemplate(const BuiltinFunction &row);

// Types the text into the focused window as key strokes (keybd_event): letters as their
// virtual keys, with Shift where the letter's case needs it against Caps Lock; digits;
// the punctuation of a US keyboard with Shift where it needs it (so "_" is Shift+minus);
// "+", "-", "*" and "/" on the numeric keypad; "#" the Left arrow. Other characters are
// skipped. The strokes are queued input: they take effect as the message loop runs.
void TypeKeys(const std::string &text);

}  // namespace formulaui
