/*
 * Builds menu captions from formula names and turns a clicked caption back into the name.
 * AddIndicatorGroupMenus walks the store's groups and formulas, and its click handler cuts the
 * name out of the item's own caption. The padding written by IndicatorItemCaption and the bytes
 * read by IndicatorNameOfCaption must therefore stay in step.
 */
#include "formulaui/IndicatorMenu.h"

#include <cstring>
#include <string_view>

#include "elib/ECriticalSection.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "forms/Menus.h"
#include "platform/Gbk.h"

namespace {

// Indicator item captions: the name padded to this width, then the description cut short.
constexpr size_t kIndicatorNameWidth = 16;
constexpr size_t kIndicatorDescriptionBytes = 111;
// The part of a caption that holds the name.
constexpr size_t kIndicatorNameBytes = 15;

}  // namespace

std::string IndicatorItemCaption(const CNrIndex &formula) {
  std::string caption(formula.name, strnlen(formula.name, sizeof formula.name));
  // "MA" gets 14 blanks, so the description starts at byte 16 and the 15 bytes read back hold "MA"
  // and blanks alone.
  if (caption.size() < kIndicatorNameWidth) caption.append(kIndicatorNameWidth - caption.size(), ' ');
  const std::string_view description(formula.description, strnlen(formula.description, sizeof formula.description));
  caption.append(description.substr(0, platform::GbkSafeLength(description, kIndicatorDescriptionBytes)));
  return caption;
}

std::string IndicatorNameOfCaption(const std::string &caption) {
  std::string name = caption.substr(0, platform::GbkSafeLength(caption, kIndicatorNameBytes));
  const size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return name.substr(b, name.find_last_not_of(' ') - b + 1);
}

void AddIndicatorGroupMenus(TMenuItem *parent, const std::function<void(const std::string &name)> &choose) {
  if (parent == nullptr) return;
  // Held over both loops, since each follows next pointers inside the store.
  EAutoLock hold(FormulaStore.lock);
  for (const CNrIndexGroup *g = FormulaStore.groups; g != nullptr; g = g->next) {
    // The submenus belong to the menu alone: the next rebuild deletes them.
    auto *group = new TMenuItem(nullptr);
    group->Caption = std::string(g->name, strnlen(g->name, sizeof g->name));
    for (const CNrIndex *f = g->formulas; f != nullptr; f = f->next) {
      auto *item = new TMenuItem(nullptr);
      item->Caption = IndicatorItemCaption(*f);
      // The handler keeps its own copy of choose and no pointer into the store, because the lock
      // is already released when a click comes.
      item->OnClick = [choose](TObject *s) {
        auto *chosen = dynamic_cast<TMenuItem *>(s);
        if (chosen != nullptr && choose) choose(IndicatorNameOfCaption(chosen->Caption));
      };
      group->Add(item);
    }
    parent->Add(group);
  }
}
