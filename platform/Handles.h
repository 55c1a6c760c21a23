// The process-wide handle table shared by every kernel object of the platform layer
// (files, find lists, file mappings, events, threads, mutexes, processes).
//
// A handle is a small positive integer cast to HANDLE. Objects are reference counted, so a
// handle closed on one thread while another thread still uses the object keeps the object
// alive until that use ends.
//
// Waitable objects share one wait lock and one condition: every state change happens
// under the lock and wakes all waiters, which re-check their objects. The program has few
// threads, so this simple scheme is enough and makes waiting on several objects easy.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/WinTypes.h"

namespace platform {

class KernelObject {
 public:
  enum class Kind { File, Find, Mapping, Event, Mutex, Thread, Process };
  explicit KernelObject(Kind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject &) = delete;
  KernelObject &operator=(const KernelObject &) = delete;
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// An object that WaitForSingleObject/WaitForMultipleObjects can wait on. All three
// operations run with the wait lock held.
class Waitable : public KernelObject {
 public:
  using KernelObject::KernelObject;
  // Takes the object for the thread when it is signalled (resets an auto-reset event,
  // takes a mutex); false when it is not signalled.
  virtual bool TryAcquire(DWORD threadId) = 0;
  // Gives back what TryAcquire took (used when a wait-all cannot take every object).
  virtual void Undo(DWORD threadId) = 0;
  // True when the object's state may change without a wake-up (a cross-process lock), so
  // that waiters must look again after a short while.
  virtual bool NeedsPolling() const { return false; }
  // WAIT_ABANDONED instead of WAIT_OBJECT_0 for the last successful TryAcquire.
  virtual bool WasAbandoned() const { return false; }
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
// Removes the handle; the object dies when its last user lets go. False for an unknown handle.
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleOf(HANDLE handle, KernelObject::Kind kind) {
  auto object = FindHandle(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// The wait lock and condition of all waitable objects.
std::mutex &WaitMutex();
std::condition_variable &WaitCondition();

}  // namespace platform
