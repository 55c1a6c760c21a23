// The indicator menus that list the formula store: one submenu per formula group, one item
// per formula captioned with its name padded to 16 characters and its description. The
// technical chart's context menu and the frame's "选择指标(&I)" are built the same way and
// read the chosen name back from the item's caption.
#pragma once

#include <functional>
#include <string>

class CNrIndex;
class TMenuItem;

// The caption of an indicator menu item: the formula's name padded to 16 characters, then
// its description cut to 111 bytes without splitting a character.
std::string IndicatorItemCaption(const CNrIndex &formula);
// The formula name of such a caption: its first 15 bytes, trimmed.
std::string IndicatorNameOfCaption(const std::string &caption);
// Adds to `parent`, in store order, one submenu per formula group with one item per
// formula; choosing an item calls `choose` with the formula name of its caption. The
// store's lock is held while the menus are built.
void AddIndicatorGroupMenus(TMenuItem *parent, const std::function<void(const std::string &name)> &choose);
