// The table of program cursors registered by name.
#include "platform/Cursor.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/Gbk.h"

namespace platform {

namespace {

// Handles of named cursors lie above the system cursor ids (which are below 0x10000, as
// resource ids are), so the two never meet.
constexpr uintptr_t kFirstNamedCursor = 0x20000;

struct CursorTable {
  std::mutex lock;
  std::map<std::string, uintptr_t> byName;  // upper-case name -> handle value
  std::map<uintptr_t, CursorPicture> pictures;
  uintptr_t next = kFirstNamedCursor;
};

CursorTable &T() {
  static CursorTable *t = new CursorTable;
  return *t;
}

}  // namespace

HCURSOR RegisterNamedCursor(const char *name, const Surface &picture, const std::vector<uint8_t> &opaque,
                            POINT hotSpot) {
  if (!name || !*name || picture.width <= 0 || picture.height <= 0) return nullptr;
  CursorPicture entry;
  entry.picture = picture;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  entry.opaque = opaque.size() == count ? opaque : std::vector<uint8_t>(count, 1);
  entry.hotSpot = hotSpot;
  CursorTable &t = T();
  std::lock_guard<std::mutex> lk(t.lock);
  const std::string key = GbkUpper(name);
  auto it = t.byName.find(key);
  const uintptr_t handle = it != t.byName.end() ? it->second : t.next++;
  t.byName[key] = handle;
  t.pictures[handle] = std::move(entry);
  return reinterpret_cast<HCURSOR>(handle);
}

HCURSOR FindNamedCursor(const char *name) {
  if (!name || !*name) return nullptr;
  CursorTable &t = T();
  std::lock_guard<std::mutex> lk(t.lock);
  auto it = t.byName.find(GbkUpper(name));
  return it == t.byName.end() ? nullptr : reinterpret_cast<HCURSOR>(it->second);
}

bool GetCursorPicture(HCURSOR cursor, CursorPicture *out) {
  CursorTable &t = T();
  std::lock_guard<std::mutex> lk(t.lock);
  auto it = t.pictures.find(reinterpret_cast<uintptr_t>(cursor));
  if (it == t.pictures.end()) return false;
  if (out) *out = it->second;
  return true;
}

}  // namespace platform
