// Threads, events, mutexes, critical sections and interlocked counters with the
// Windows meaning the program relies on.
//
// Threads, events and mutexes live in the process-wide handle table (see Files.h) and are
// closed with CloseHandle. A thread handle is signalled once the thread has ended. A
// critical section is recursive for its owning thread. A named mutex is shared between
// processes of the same user (a lock file in a per-user runtime folder).
//
// Wait time-outs run on the real clock; under the test clock a wait also ends when the
// test clock has been advanced past its time-out.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/WinTypes.h"

using SIZE_T = size_t;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

#define STILL_ACTIVE 0x00000103u
#define CREATE_SUSPENDED 0x00000004u

#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_ALL_ACCESS 0x001F0003u

// ---- Threads ----
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD *threadId);
// The C runtime's form: returns the thread handle as an integer, 0 on failure.
uintptr_t _beginthreadex(void *security, unsigned stackSize, unsigned(WINAPI *start)(void *), void *arg,
                         unsigned initFlags, unsigned *threadId);
// Ends the calling thread (one made by CreateThread/_beginthreadex) with the given code.
[[noreturn]] void ExitThread(DWORD exitCode);
[[noreturn]] void _endthreadex(unsigned exitCode);
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD *exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- Waiting ----
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds);

// ---- Events ----
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Mutexes ----
// A named mutex is one object for every process of the user: CreateMutex sets
// ERROR_ALREADY_EXISTS (and returns a handle to the existing one) when any process holds
// it open. Recursive for the owning thread, as on Windows.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// ---- Critical sections (recursive) ----
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  DWORD owningThread;
  LONG recursionCount;
  bool initialised;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION *;
void InitializeCriticalSection(CRITICAL_SECTION *cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION *cs, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION *cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION *cs);
void LeaveCriticalSection(CRITICAL_SECTION *cs);
void DeleteCriticalSection(CRITICAL_SECTION *cs);

// ---- Interlocked ----
LONG InterlockedIncrement(volatile LONG *value);
LONG InterlockedDecrement(volatile LONG *value);
LONG InterlockedExchange(volatile LONG *target, LONG value);
LONG InterlockedExchangeAdd(volatile LONG *target, LONG value);
LONG InterlockedCompareExchange(volatile LONG *target, LONG exchange, LONG comparand);

namespace platform {

// For the window layer's message waits: waits like WaitForMultipleObjects, but also
// returns WAIT_OBJECT_0 + count as soon as extraReady() is true. extraReady is checked
// under the wait lock whenever WakeWaiters() is called (and on every other state change).
DWORD WaitForObjectsOr(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds,
                       const std::function<bool()> &extraReady);
// Wakes every waiter so it re-checks its condition (call after making extraReady true).
void WakeWaiters();

// Folder that holds the lock files of named mutexes (per user, created on first use).
// Tests may point it elsewhere; an empty path restores the default.
void SetRuntimeFolder(const char *path);
// That folder (made on first use, mode 0700, owned by the user); empty when it cannot be had.
std::string PrivateRuntimeFolder();

}  // namespace platform
