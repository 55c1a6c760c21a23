// The recursive critical section and its scoped lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "elib/ECriticalSection.h"

namespace {

// Exposes the platform section under the wrapper.
struct SectionProbe : ECriticalSection {
  CRITICAL_SECTION *Raw() { return &m_cs; }
};

// True when another thread can enter the section right now (it leaves at once).
bool FreeForOtherThreads(SectionProbe &cs) {
  std::atomic<bool> entered{false};
  std::thread t([&] {
    CRITICAL_SECTION *raw = cs.Raw();
    if (TryEnterCriticalSection(raw)) {
      entered = true;
      LeaveCriticalSection(raw);
    }
  });
  t.join();
  return entered;
}

int LockedWork(SectionProbe &cs, bool early, bool *sawFree) {
  EAutoLock lock(cs);
  if (!lock.IsLocked()) return -1;
  *sawFree = FreeForOtherThreads(cs);
  if (early) return 1;  // the early return leaves the section too
  return 2;
}

TEST(ECriticalSection, NestedAutoLocksAndEarlyReturn) {
  SectionProbe cs;
  {
    EAutoLock outer(cs);
    EXPECT_TRUE(outer.IsLocked());
    {
      EAutoLock inner(&cs);  // the owning thread enters again
      EXPECT_TRUE(inner.IsLocked());
      EXPECT_FALSE(FreeForOtherThreads(cs));
    }
    EXPECT_FALSE(FreeForOtherThreads(cs));  // still held once
  }
  EXPECT_TRUE(FreeForOtherThreads(cs));

  bool sawFree = true;
  EXPECT_EQ(LockedWork(cs, true, &sawFree), 1);
  EXPECT_FALSE(sawFree);
  EXPECT_TRUE(FreeForOtherThreads(cs));
  EXPECT_EQ(LockedWork(cs, false, &sawFree), 2);
  EXPECT_TRUE(FreeForOtherThreads(cs));

  EXPECT_EQ(cs.Lock(), 1);
  EXPECT_EQ(cs.Lock(), 1);
  cs.Unlock();
  EXPECT_FALSE(FreeForOtherThreads(cs));
  cs.Unlock();
  EXPECT_TRUE(FreeForOtherThreads(cs));

  EAutoLock none(static_cast<ECriticalSection *>(nullptr));
  EXPECT_FALSE(none.IsLocked());
}

TEST(ECriticalSection, ExcludesOtherThreads) {
  ECriticalSection cs;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EAutoLock lock(cs);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
