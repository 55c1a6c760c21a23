// An instrument held across a wait (a modal dialog, a message box, a popup menu): its
// handle and the market short name and code that named it when it was taken. A new name
// table replaces a market's table in place while any such loop runs and moves instrument
// indexes, so a handle taken before the wait may name another contract after it; Find
// gives the handle of the same contract in the table of now.
//
// GUI thread only.
#pragma once

#include <string>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

struct HeldInstrument {
  STKPTR stk;           // the handle when it was taken
  char market[9] = {};  // the short name (folder) of its market, zero-terminated
  char code[7] = {};    // its code, zero-terminated

  // The instrument with the names the current table gives it (both empty when it has no
  // name entry).
  static HeldInstrument Of(const STKPTR &stk);
  // The instrument of a name-table entry (a copy of it will do): the entry's market and
  // code, its own index as the handle.
  static HeldInstrument Of(const STKNAME &entry);
  // The instrument named by a market short name and a code (texts of at most 8 and 6
  // bytes; they need not end in a zero), with `stk` as the handle they named then.
  static HeldInstrument Named(const STKPTR &stk, const char *market, const char *code);

  // Whether it was taken with names (an instrument without a name entry has none).
  bool IsNamed() const { return code[0] != '\0'; }
  std::string Code() const;

  // The handle of the same contract now: the held handle while its entry still carries the
  // code, else the entry of that code (without regard to case) in the market of that short
  // name. False when it has no names or the market no longer lists the code.
  bool Find(STKPTR *now) const;
};

// Said when a command finds after its wait that its contract left the name table.
extern const char *const kContractGoneFormat;  // "商品“%s”已不在码表中。  " with the code (title "提示")
void ShowContractGone(HWND owner, const HeldInstrument &held);
