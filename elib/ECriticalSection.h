// ECriticalSection: the program's wrapper of a recursive critical section, and EAutoLock,
// its scoped holder.
#pragma once

#include <cstdint>

#include "platform/Threads.h"

class ECriticalSection {
 public:
  ECriticalSection();
  ~ECriticalSection();
  ECriticalSection(const ECriticalSection &) = delete;
  ECriticalSection &operator=(const ECriticalSection &) = delete;

  // Enters the section (recursively for the owning thread): 1 when entered, 0 when the
  // section could not be entered.
  int Lock();
  // Leaves the section once.
  void Unlock();

 protected:
  CRITICAL_SECTION m_cs;
};

// Enters the section on construction and leaves it at the end of the enclosing scope,
// exactly once, when the entry succeeded.
class EAutoLock {
 public:
  explicit EAutoLock(ECriticalSection *section);
  explicit EAutoLock(ECriticalSection &section) : EAutoLock(&section) {}
  ~EAutoLock();
  EAutoLock(const EAutoLock &) = delete;
  EAutoLock &operator=(const EAutoLock &) = delete;

  bool IsLocked() const { return m_bLocked != 0; }

 private:
  int32_t m_bLocked;               // 1 when the section was entered
  ECriticalSection *m_pSection;
};
