/*
 * Wraps a Win32 critical section; EAutoLock remembers the result of Lock so that its destructor
 * leaves only what was entered.
 */
#include "elib/ECriticalSection.h"

ECriticalSection::ECriticalSection() { InitializeCriticalSection(&m_cs); }

ECriticalSection::~ECriticalSection() { DeleteCriticalSection(&m_cs); }

int ECriticalSection::Lock() {
  EnterCriticalSection(&m_cs);
  return 1;
}

void ECriticalSection::Unlock() { LeaveCriticalSection(&m_cs); }

// A null section counts as not locked, and the destructor then leaves the pointer alone.
EAutoLock::EAutoLock(ECriticalSection *section)
    : m_bLocked(section ? section->Lock() : 0), m_pSection(section) {}

EAutoLock::~EAutoLock() {
  if (m_bLocked) m_pSection->Unlock();
}
