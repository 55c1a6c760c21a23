/*
 * Lets a view add an instrument to a block the user picks, through a dialog it reaches by an
 * installed function. One static function object holds the chooser; ChooseBlockDialog runs it and
 * hands the pick to AddHeldToBlock, which finds the instrument again, appends it and notifies the
 * views.
 */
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
  // Runs on a copy, so a SetBlockChooser call during the modal loop cannot destroy the function
  // being executed.
  ViewBlockChooser chooser = Chooser();
  // The instrument by market and code: a new name table during the chooser's loop may move
  // it to another index.
  const HeldInstrument held = HeldInstrument::Of(given);
  frame.SetModalDialogOpen(true);
  const int picked = chooser(owner);
  frame.SetModalDialogOpen(false);
  if (picked < 0) return -1;
  auto *control = dynamic_cast<TWinControl *>(owner);
  const HWND box = control != nullptr && control->HandleAllocated() ? control->Handle() : nullptr;
  return AddHeldToBlock(frame, box, held, given, picked) ? picked : -1;
}

bool AddHeldToBlock(IMainFrame &frame, HWND owner, const HeldInstrument &held, const STKPTR &given, int block) {
  STKPTR stk = given;
  if (held.IsNamed() && !held.Find(&stk)) {
    ShowContractGone(owner, held);
    return false;
  }
  // A missing block, or one without a member array, skips the append, yet the views are still
  // notified and the result is true. The ordinal is the count before the increment: with 3 members
  // the new one goes to members[3] with ordinal 3.
  if (BLOCKINFO *b = TBlockGroup::GetBlock(block); b && b->members) {
    bool member = false;
    for (int i = 0; i < b->count && !member; ++i)
      member = b->members[i].stk.market == stk.market && b->members[i].stk.index == stk.index;
    if (!member && b->count < kMaxBlockMembers) {
      b->members[b->count] = BLOCKITEM{stk, b->count, 0, 0};
      ++b->count;
      TBlockGroup::SaveUserBlocks();
    }
  }
  frame.NotifyViews(kNotifyMarketData, stk, static_cast<DWORD>(block), 0);
  return true;
}
