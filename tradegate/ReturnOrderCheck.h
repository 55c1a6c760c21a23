// The push thread's table that keeps the main program's view of an order from going
// backwards when the broker's returns of that order arrive out of sequence.
//
// 160 entries, kept packed from entry 0. An entry notes an order reference with its last
// remaining volume, or holds back a return (a pool block with a CNorvOrderField) until the
// returns before it have come. A held return is either released in sequence by
// ReleaseHeld, or logged and given back by RemoveOrder when its order ends, or logged and
// given back by ReleaseAll when the thread ends: no return disappears without a trace.
//
// Every record is read from the caller's own copy before anything is posted: a posted
// block belongs to the main program, which may give it back at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tradegate/TradeGateRecords.h"

namespace tradegate {

// Where the push thread's results go: posted to the main window and logged, or captured
// by tests.
class PushSink {
 public:
  virtual ~PushSink() = default;
  // Posts code with a pool block (null: none could be taken); a block that cannot be
  // posted goes back to the pool.
  virtual void PostBlock(uint16_t code, uint16_t status, void *block) = 0;
  virtual void PostNumber(uint16_t code, uint16_t status, intptr_t number) = 0;
  virtual void Log(std::string_view line) = 0;
};

// The sink of the running session: PostBlockEvent / PostEvent and WriteGateLog.
PushSink &SessionPushSink();

class ReturnOrderCheck {
 public:
  static constexpr size_t kEntries = 160;

  explicit ReturnOrderCheck(PushSink &sink);
  ~ReturnOrderCheck();
  ReturnOrderCheck(const ReturnOrderCheck &) = delete;
  ReturnOrderCheck &operator=(const ReturnOrderCheck &) = delete;

  // 1 when an entry of the order's reference without a held return exists.
  int IsStaleAccepted(const CNorvOrderField &order) const;
  // 0 when an entry of the reference without a held return has the record's remaining
  // volume, or when the reference has no entry; otherwise 1.
  int CheckCancel(const CNorvOrderField &order) const;
  // At the first entry of the reference without a held return whose noted remaining is
  // not above the record's remaining plus traded volume: 0 when equal, 1 when below;
  // 2 when the reference has entries but none qualifies; 0 when it has none.
  int CheckTrade(const CNorvOrderField &order) const;
  // Without hold: the first entry that is empty or notes the reference without a held
  // return takes the reference and the remaining volume (nothing when the table is full).
  // With hold: the first empty entry takes them and the block, which must hold a copy of
  // order; false (nothing changed) when the table is full.
  bool Note(const CNorvOrderField &order, void *heldBlock = nullptr);
  // Removes every entry of the reference; a held return is logged and given back.
  void RemoveOrder(const CNorvOrderField &order);
  // Releases, one after the other, the held returns that follow order: each is removed,
  // noted, logged and posted with code 21, and the search goes on from it.
  void ReleaseHeld(const CNorvOrderField &order);
  // Gives back every held return (logged as removed) and empties the table.
  void ReleaseAll();

  bool IsFull() const { return used_ == kEntries; }
  size_t UsedEntries() const { return used_; }
  size_t HeldReturns() const;

 private:
  struct Entry {
    CNorvOrderField *held;
    int32_t remaining;
    char key[16];  // the order reference and the three flag characters after it
  };

  bool SameOrder(const Entry &entry, const CNorvOrderField &order) const;
  // Whether a held return comes right after the state of order.
  static bool Follows(const CNorvOrderField &held, const CNorvOrderField &order);
  void RemoveAt(size_t index);
  void LogRemoved(const CNorvOrderField &held);

  PushSink &sink_;
  Entry entries_[kEntries];
  size_t used_ = 0;
};

}  // namespace tradegate
