#include "pages/ChooseBlock.h"

#include <utility>

#include "datacore/HeldInstrument.h"
#include "datacore/TBlockGroup.h"
#include "forms/Forms.h"
#include "frame/FrameMessages.h"

namespace {

ViewBlockChooser &Chooser() {
  static ViewBlockChooser chooser;
  return chooser;
}

}  // namespace

void SetBlockChooser(ViewBlockChooser chooser) { Chooser() = std::move(chooser); }

bool HasBlockChooser() { return static_cast<bool>(Chooser()); }

int ChooseBlockDialog(IMainFrame &frame, TComponent *owner, const STKPTR &given) {
  if (!Chooser()) return -1;
  ViewBlockChooser chooser = Chooser();
  // The instrument by market and code: a new name table during the chooser's loop may move
  // it to another index.
  const HeldInstrument held = HeldInstrument::Of(given);
  frame.SetModalDialogOpen(true);
  const int picked = chooser(owner);
  frame.SetModalDialogOpen(false);
  if (picked < 0) return -1;
  STKPTR stk = given;
  if (held.IsNamed() && !held.Find(&stk)) {
    auto *control = dynamic_cast<TWinControl *>(owner);
    ShowContractGone(control != nullptr && control->HandleAllocated() ? control->Handle() : nullptr, held);
    return -1;
  }
  if (BLOCKINFO *block = TBlockGroup::GetBlock(picked); block && block->members) {
    bool member = false;
    for (int i = 0; i < block->count && !member; ++i)
      member = block->members[i].stk.market == stk.market && block->members[i].stk.index == stk.index;
    if (!member && block->count < kMaxBlockMembers) {
      block->members[block->count] = BLOCKITEM{stk, block->count, 0, 0};
      ++block->count;
      TBlockGroup::SaveUserBlocks();
    }
  }
  frame.NotifyViews(kNotifyMarketData, stk, static_cast<DWORD>(picked), 0);
  return picked;
}
