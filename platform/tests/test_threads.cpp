// Threads, events, mutexes, critical sections and interlocked counters.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Threads.h"

namespace {

// Entries by the owner add up in recursionCount and each needs its own leave: 3 after two enters
// and a try, 1 after two leaves, and only the last leave clears owningThread to 0. The probes run
// on other threads because a try by the owner would succeed.
TEST(CriticalSection, IsRecursiveForItsOwnerAndExclusiveForOthers) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner enters again without blocking
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.recursionCount, 3);
  EXPECT_EQ(cs.owningThread, GetCurrentThreadId());
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.owningThread, 0u);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    // This time the try should succeed, and only the thread that entered may leave, so the probe
    // has to give the section back before it ends.
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

// The counter is a plain long, so only the section keeps its increments from being lost: 4 threads
// times 10000 rounds must give exactly 40000. Each round enters twice, and both leaves must run
// before another thread can get in.
TEST(CriticalSection, GuardsACounterAcrossThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
}

// Each row first checks the state the event was created in, then runs the same set and reset
// steps. Waits of 0 ms only poll, so a wrong state shows up as a wrong result and not as a hang.
TEST(Events, AutoAndManualResetDiffer) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD first, second;  // two waits of 0 ms
  };
  const Case cases[] = {
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},   // auto: one waiter passes, then reset
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual: stays set
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const auto &c : cases) {
    // The trace number packs both flags: the rows show up as 1, 3, 0 and 2 in table order.
    SCOPED_TRACE(c.manual * 2 + c.initial);
    HANDLE e = CreateEvent(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.second);
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    ASSERT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
  }
  // The handle is made from a number and not by a create call; the wait must report failure and
  // not a timeout.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7FFFFFF0)), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Events, AnAutoEventReleasesOneWaiterPerSet) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      // The count goes up before done is set, so the main thread, once woken by done, finds at
      // least 1 in passed.
      if (WaitForSingleObject(e, INFINITE) == WAIT_OBJECT_0) ++passed;
      SetEvent(done);
    });
  SetEvent(e);
  ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(passed.load(), 1);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // the one set was used up
  // Sets do not add up on an auto event: two in a row before a waiter wakes release just one. The
  // loop therefore keeps setting until all three have passed.
  while (passed.load() < 3) {
    SetEvent(e);
    std::this_thread::yield();
  }
  for (auto &w : waiters) w.join();
  EXPECT_EQ(passed.load(), 3);
  CloseHandle(e);
  CloseHandle(done);
}

TEST(Waits, RealTimeoutExpiresAndMultipleWaitsPickTheRightObject) {
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {a, b};
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 29u);
  SetEvent(b);
  // The result is WAIT_OBJECT_0 plus the index of the signalled handle, here 1 for b. The wait
  // also resets b, since it is an auto event.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  // Wait-all takes nothing until everything is signalled.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // b was not consumed by the failed wait-all
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Waits, TestClockAdvanceEndsATimedWait) {
  SYSTEMTIME local = {2024, 1, 1, 1, 9, 0, 0, 0};
  platform::UseTestClock(5000, local, 480);
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread waiter([&] {
    result = WaitForSingleObject(e, 600000);  // ten minutes on the test clock
    done = true;
  });
  // The wait measures from its own start, so keep moving the clock until it has seen ten
  // minutes pass (the first advance may come before the wait began).
  while (!done) {
    // Example: if the first advance comes before the wait, the wait starts at 605000 and is due at
    // 1205000, which the second advance reaches.
    platform::AdvanceTestClock(600000);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(result, WAIT_TIMEOUT);
  platform::UseRealClock();
  CloseHandle(e);
}

DWORD WINAPI BlockOnEvent(LPVOID p) {
  WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
  return 42;
}

// ExitThread does not return, so no return statement is needed; its argument becomes the exit
// code.
DWORD WINAPI EndEarly(LPVOID) {
  ExitThread(7);
}

unsigned WINAPI CountUp(void *p) {
  ++*static_cast<int *>(p);
  return 5;
}

TEST(Threads, HandlesAreSignalledAtTheEndAndKeepTheExitCode) {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD tid = 0;
  HANDLE t = CreateThread(nullptr, 0, BlockOnEvent, go, 0, &tid);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  // The thread cannot have ended, since go is still unset, so both the code and the wait are
  // certain here.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(t);

  HANDLE early = CreateThread(nullptr, 64 * 1024, EndEarly, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(early, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(early, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(early);

  int counter = 0;
  unsigned id = 0;
  uintptr_t raw = _beginthreadex(nullptr, 0, CountUp, &counter, CREATE_SUSPENDED, &id);
  ASSERT_NE(raw, 0u);
  HANDLE suspended = reinterpret_cast<HANDLE>(raw);
  EXPECT_EQ(WaitForSingleObject(suspended, 0), WAIT_TIMEOUT);
  EXPECT_EQ(counter, 0);
  // ResumeThread returns the suspend count from before the call; 1 means that this call set the
  // thread running.
  EXPECT_EQ(ResumeThread(suspended), 1u);
  EXPECT_EQ(WaitForSingleObject(suspended, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(counter, 1);
  ASSERT_TRUE(GetExitCodeThread(suspended, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(suspended);
  CloseHandle(go);
}

// Created owned, the mutex has a count of 1; the wait makes it 2, so two releases free it and a
// third is refused.
TEST(Mutexes, OwnershipIsRecursiveAndPerThread) {
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: count 2
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  // The value in other tells the outcomes apart: WAIT_OBJECT_0 if the mutex was free, 1 if a
  // foreign release went through, or the error code of the refusal.
  std::thread([&] {
    other = WaitForSingleObject(m, 0);
    // Not the owner: refused.
    if (other == WAIT_TIMEOUT) other = ReleaseMutex(m) ? 1 : GetLastError();
  }).join();
  EXPECT_EQ(other, ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  // A thread that ends while owning leaves the mutex abandoned to the next waiter.
  std::thread([&] { WaitForSingleObject(m, 0); }).join();
  // WAIT_ABANDONED still hands over ownership, so the release that follows has to succeed.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutexes, NamesAreSharedWithinTheProcess) {
  // The process id keeps test runs at the same time from sharing one mutex by name.
  std::string name = "norvon-test-inproc-" + std::to_string(GetCurrentProcessId());
  HANDLE a = CreateMutex(nullptr, FALSE, name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutex(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE c = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // b did not take it (it existed)
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(c, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(b));  // any handle of the owner releases
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
  // With the last of the three handles closed the name is gone.
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Two increments and one decrement make a net of 1 per round, 40000 in all. The calls after the
// join return the old value while taking it from 40000 to 5, to 8, to 1; the last compare finds 1
// and not 8, so it stores nothing.
TEST(Interlocked, CountsWithoutLosingUpdates) {
  volatile LONG value = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        InterlockedIncrement(&value);
        InterlockedIncrement(&value);
        InterlockedDecrement(&value);
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(value, 40000);
  EXPECT_EQ(InterlockedExchange(&value, 5), 40000);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 8);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 8), 1);
  EXPECT_EQ(value, 1);
}

}  // namespace
