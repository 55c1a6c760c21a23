#include "platform/Handles.h"

#include <cstdint>
#include <unordered_map>

#include "platform/Files.h"

namespace platform {

namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<intptr_t, std::shared_ptr<KernelObject>> objects;
  intptr_t next = 1;
};

HandleTable &Table() {
  static HandleTable *table = new HandleTable;  // never destroyed: threads may outlive main
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return INVALID_HANDLE_VALUE;
  HandleTable &t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Values grow so that a stale handle does not name a new object soon; after 2^31-1 they
  // start again at 1, skipping values still in use.
  for (;;) {
    intptr_t value = t.next;
    t.next = t.next >= INT32_MAX ? 1 : t.next + 1;
    if (t.objects.find(value) != t.objects.end()) continue;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
  }
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value <= 0) return nullptr;
  HandleTable &t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(value);
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  std::shared_ptr<KernelObject> dying;
  {
    HandleTable &t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(value);
    if (it == t.objects.end()) return false;
    dying = std::move(it->second);
    t.objects.erase(it);
  }
  // The object (when this was its last reference) dies here, outside the table lock.
  return true;
}

std::mutex &WaitMutex() {
  static std::mutex *m = new std::mutex;
  return *m;
}

std::condition_variable &WaitCondition() {
  static std::condition_variable *c = new std::condition_variable;
  return *c;
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  if (!platform::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
