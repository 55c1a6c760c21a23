/*
 * Keeps, per order reference, the last remaining volume passed on and the returns that came too
 * early. The Check methods only read the table and tell the caller whether a return fits; the
 * caller then notes it, or holds its block through Note. ReleaseHeld posts the held returns that
 * have become due, while RemoveOrder and ReleaseAll log and free what is left. The table has no
 * lock of its own, and its methods depend on the used entries being packed from index 0.
 */
#include "tradegate/ReturnOrderCheck.h"

#include <cstddef>
#include <cstring>

#include "tradegate/BrokerRequest.h"
#include "tradegate/TradeGateInterface.h"
#include "tradegate/TradeGateLog.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

namespace {

class SessionSink : public PushSink {
 public:
  void PostBlock(uint16_t code, uint16_t status, void *block) override { PostBlockEvent(code, status, block); }
  void PostNumber(uint16_t code, uint16_t status, intptr_t number) override {
    PostEvent(code, status, static_cast<LPARAM>(number));
  }
  void Log(std::string_view line) override { TradeGateLog::WriteGateLog(line); }
};

const char *KeyOf(const CNorvOrderField &order) { return order.orderRef; }

}  // namespace

// The local static is built on the first call and lasts until the program ends, so the reference
// may be kept.
PushSink &SessionPushSink() {
  static SessionSink sink;
  return sink;
}

// The sink is kept by reference and must outlive this object, as the destructor still logs through
// it.
ReturnOrderCheck::ReturnOrderCheck(PushSink &sink) : sink_(sink) { std::memset(entries_, 0, sizeof(entries_)); }

ReturnOrderCheck::~ReturnOrderCheck() { ReleaseAll(); }

bool ReturnOrderCheck::SameOrder(const Entry &entry, const CNorvOrderField &order) const {
  // The comparison ends at the first NUL, so bytes behind a terminated reference play no part in
  // it.
  return std::strncmp(entry.key, KeyOf(order), sizeof(entry.key)) == 0;
}

int ReturnOrderCheck::IsStaleAccepted(const CNorvOrderField &order) const {
  for (size_t i = 0; i < used_; ++i)
    if (!entries_[i].held && SameOrder(entries_[i], order)) return 1;
  return 0;
}

int ReturnOrderCheck::CheckCancel(const CNorvOrderField &order) const {
  bool any = false;
  for (size_t i = 0; i < used_; ++i) {
    if (!SameOrder(entries_[i], order)) continue;
    any = true;
    // With 5 noted, a cancel reporting 5 remaining fits and gives 0; one reporting 3 gives 1,
    // because trades in between have not been noted.
    if (!entries_[i].held && entries_[i].remaining == order.remainingVolume) return 0;
  }
  return any ? 1 : 0;
}

int ReturnOrderCheck::CheckTrade(const CNorvOrderField &order) const {
  // Remaining plus traded is the volume before this trade; 64 bits keep the sum from overflowing.
  const int64_t sum = static_cast<int64_t>(order.remainingVolume) + order.tradedVolume;
  bool any = false;
  for (size_t i = 0; i < used_; ++i) {
    if (!SameOrder(entries_[i], order)) continue;
    any = true;
    // For remaining 3 and traded 2 the sum is 5: a noted 5 gives 0, a noted 4 gives 1, and a noted
    // 8 is passed over, leading to 2 if no other entry qualifies.
    if (entries_[i].held || entries_[i].remaining > sum) continue;
    return entries_[i].remaining == sum ? 0 : 1;
  }
  return any ? 2 : 0;
}

bool ReturnOrderCheck::Note(const CNorvOrderField &order, void *heldBlock) {
  if (heldBlock) {
    // On false the block is not stored and stays with the caller; on true the table owns it.
    if (used_ == kEntries) return false;
    Entry &e = entries_[used_++];
    e.held = static_cast<CNorvOrderField *>(heldBlock);
    e.remaining = order.remainingVolume;
    std::memcpy(e.key, KeyOf(order), sizeof(e.key));
    return true;
  }
  // Index used_ is the first free entry, so the loop runs one past the used ones; the second bound
  // stops it when the table is full.
  for (size_t i = 0; i <= used_ && i < kEntries; ++i) {
    Entry &e = entries_[i];
    if (i == used_) {
      ++used_;
    } else if (e.held || !SameOrder(e, order)) {
      continue;
    }
    e.held = nullptr;
    e.remaining = order.remainingVolume;
    std::memcpy(e.key, KeyOf(order), sizeof(e.key));
    return true;
  }
  return false;
}

// Index must be below used_. Shifting keeps the entries packed and in order, and clearing the
// vacated last one leaves no second copy of a held pointer.
void ReturnOrderCheck::RemoveAt(size_t index) {
  for (size_t i = index; i + 1 < used_; ++i) entries_[i] = entries_[i + 1];
  --used_;
  std::memset(&entries_[used_], 0, sizeof(Entry));
}

void ReturnOrderCheck::LogRemoved(const CNorvOrderField &held) {
  sink_.Log(FormatText("异常：移除了委托-%s、委托数量-%i、成交数量-%i、剩余数量-%i", held.orderRef, held.volume,
                       held.tradedVolume, held.remainingVolume));
}

void ReturnOrderCheck::RemoveOrder(const CNorvOrderField &order) {
  // The caller's record may be a held one of this order: compare against a copy of the key.
  CNorvOrderField key;
  std::memcpy(&key, &order, sizeof(key));
  // After a removal the next entry has moved into index i, so i advances only on a mismatch.
  for (size_t i = 0; i < used_;) {
    if (!SameOrder(entries_[i], key)) {
      ++i;
      continue;
    }
    if (CNorvOrderField *held = entries_[i].held) {
      LogRemoved(*held);
      entries_[i].held = nullptr;
      Pool().Free(held);
    }
    RemoveAt(i);
  }
}

bool ReturnOrderCheck::Follows(const CNorvOrderField &held, const CNorvOrderField &order) {
  // A held trade return follows the state whose remaining volume it started from. A held
  // cancel return follows the state whose remaining volume it reports (its traded volume
  // may be the order's total, which the remaining volume already accounts for).
  if (held.orderStatus == '5') return held.remainingVolume == order.remainingVolume;
  // A held trade with remaining 3 and traded 2 follows a state with 5 remaining.
  return static_cast<int64_t>(held.remainingVolume) + held.tradedVolume == order.remainingVolume;
}

void ReturnOrderCheck::ReleaseHeld(const CNorvOrderField &order) {
  CNorvOrderField current;
  std::memcpy(&current, &order, sizeof(current));
  // Each released return becomes the state the next must follow. From 5 remaining, a held 3+2 goes
  // out first, then a held 0+3. Every round uses up one held entry, so the loop ends.
  for (;;) {
    size_t found = used_;
    for (size_t i = 0; i < used_; ++i) {
      if (entries_[i].held && SameOrder(entries_[i], current) && Follows(*entries_[i].held, current)) {
        found = i;
        break;
      }
    }
    if (found == used_) return;
    CNorvOrderField *block = entries_[found].held;
    entries_[found].held = nullptr;
    RemoveAt(found);
    // Everything is taken from the block before it is posted.
    std::memcpy(&current, block, sizeof(current));
    // RemoveAt has just freed an entry, so this cannot fail for lack of room and the result is
    // ignored.
    Note(current);
    sink_.Log(FormatText("重发回报：委托号-%s、委托数量-%i、成交数量-%i、剩余数量-%i", current.orderRef, current.volume,
                         current.tradedVolume, current.remainingVolume));
    sink_.PostBlock(kEventOrderReturn, kStatusSuccess, block);
  }
}

void ReturnOrderCheck::ReleaseAll() {
  for (size_t i = 0; i < used_; ++i) {
    if (CNorvOrderField *held = entries_[i].held) {
      LogRemoved(*held);
      entries_[i].held = nullptr;
      Pool().Free(held);
    }
  }
  used_ = 0;
  std::memset(entries_, 0, sizeof(entries_));
}

// Plain notes are not counted, so this can be lower than UsedEntries.
size_t ReturnOrderCheck::HeldReturns() const {
  size_t n = 0;
  for (size_t i = 0; i < used_; ++i)
    if (entries_[i].held) ++n;
  return n;
}

}  // namespace tradegate
