/*
 * Keeps the news headlines in one heap block in ascending id order and mirrors them to a list
 * file. Load fills the block from the file, Add inserts through Reserve and FindPlace, and Save
 * writes the newest part back. The dirty mark links them: changes set it, and Save does nothing
 * without it. The binary search and the meaning of oldest and newest both rest on the id order, so
 * code that writes to entries directly has to keep it.
 */
#include "datacore/TNewsIndex.h"

#include <cstdio>
#include <cstring>

#include "elib/EFile.h"
#include "elib/FileReplace.h"
#include "elib/EMem.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

TNewsIndex NewsIndex;

namespace {

// Ends a title that arrived without its zero, never inside a GBK character.
void TerminateTitle(char (&title)[80]) {
  // strnlen returns the full 80 when the field holds no zero byte. The copy then gains a zero at
  // byte 80, so the text can be cut back into the field.
  if (strnlen(title, sizeof title) < sizeof title) return;
  char whole[81];
  std::memcpy(whole, title, sizeof title);
  whole[80] = '\0';
  std::memset(title, 0, sizeof title);
  platform::CopyGbkField(title, sizeof title, whole);
}

}  // namespace

TNewsIndex::TNewsIndex(const char *dataRoot) { SetDataRoot(dataRoot); }

// Save reads the block, so it has to run before the block is freed.
TNewsIndex::~TNewsIndex() {
  Save();
  EMemFree(entries);
  entries = nullptr;
  capacity = count = 0;
}

// Changes the paths but not the list in memory, so a later Save writes the current items below the
// new root.
void TNewsIndex::SetDataRoot(const char *dataRoot) {
  std::memset(m_root, 0, sizeof m_root);
  platform::CopyGbkField(m_root, sizeof m_root, dataRoot ? dataRoot : "");
}

void TNewsIndex::ListPath(char *out, size_t outSize) const {
  std::snprintf(out, outSize, "%sdata\\info\\news.ntl", m_root);
}

void TNewsIndex::TextPath(DWORD id, char *out, size_t outSize) const {
  // Id 123 gives 00000123.txt; an id of more than eight digits gives a longer name.
  std::snprintf(out, outSize, "%sdata\\info\\%08u.txt", m_root, static_cast<unsigned>(id));
}

// Does not carry the old items over and leaves count alone, so it suits a list that is about to be
// refilled. On failure the old block stays.
bool TNewsIndex::Allocate(uint32_t entryCount) {
  auto *block = static_cast<NEWSITEM *>(EMemAlloc(static_cast<size_t>(entryCount) * sizeof(NEWSITEM)));
  if (block == nullptr) return false;
  EMemFree(entries);
  entries = block;
  capacity = entryCount;
  return true;
}

int TNewsIndex::Load() {
  dirty = 0;
  count = 0;
  char folder[300];
  std::snprintf(folder, sizeof folder, "%sdata\\info", m_root);
  CreateDirs(folder);

  char path[300];
  ListPath(path, sizeof path);
  int loaded = 0;
  const int32_t h = EFileOpen(path, "rb");
  if (h != -1) {
    char magic[kMagicSize];
    const uint32_t size = EFileSize(h);
    if (size >= kMagicSize && EFileRead(h, magic, 1, kMagicSize) == static_cast<int32_t>(kMagicSize) &&
        std::memcmp(magic, kMagic, kMagicSize) == 0) {
      // The division drops an incomplete record at the end of the file.
      const uint32_t inFile = (size - static_cast<uint32_t>(kMagicSize)) / sizeof(NEWSITEM);
      const uint32_t n = inFile < kMaxStored ? inFile : kMaxStored;
      if ((entries == nullptr || capacity < n) && !Allocate(n + kGrowth)) {
        // no memory: an empty list below
      } else if (n > 0) {
        // Skips the oldest records. With 6,200 in the file n is 5,000, and reading starts at 6 +
        // 1,200 x 92 = 110,406.
        const int32_t from = static_cast<int32_t>(kMagicSize + (inFile - n) * sizeof(NEWSITEM));
        const int32_t bytes = static_cast<int32_t>(n * sizeof(NEWSITEM));
        if (EFileSeek(h, from, EFILE_SEEK_BEGIN) == from && EFileRead(h, entries, 1, bytes) == bytes) {
          count = n;
          for (uint32_t i = 0; i < count; ++i) TerminateTitle(entries[i].title);
          loaded = 1;
        }
      } else {
        loaded = 1;
      }
    }
    EFileClose(h);
  }
  if (entries == nullptr) Allocate(kGrowth);
  return loaded;
}

int TNewsIndex::Save() {
  if (!dirty || entries == nullptr) return 1;
  char path[300];
  ListPath(path, sizeof path);
  // Trims the file, not the memory: of 5,200 items the last 5,000 are written, and all stay in the
  // list.
  const uint32_t n = count < kMaxStored ? count : kMaxStored;
  // The whole list replaces the file: a failed or interrupted save leaves the old one.
  const bool ok = ReplaceFileWith(path, {FilePiece{kMagic, kMagicSize}, FilePiece{entries + (count - n), n * sizeof(NEWSITEM)}});
  if (ok) dirty = 0;
  return ok ? 1 : 0;
}

// Returns nothing, so the caller has to check entries and capacity afterwards. The sums use 64
// bits so that they cannot wrap.
void TNewsIndex::Reserve(uint32_t n) {
  if (entries != nullptr && static_cast<uint64_t>(count) + n <= capacity) return;
  const uint64_t wanted = static_cast<uint64_t>(count) + n + kGrowth;
  NEWSITEM *block = nullptr;
  if (wanted <= UINT32_MAX / sizeof(NEWSITEM)) {
    block = static_cast<NEWSITEM *>(EMemAlloc(static_cast<size_t>(wanted) * sizeof(NEWSITEM)));
  }
  if (block != nullptr) {
    if (count > 0) std::memcpy(block, entries, static_cast<size_t>(count) * sizeof(NEWSITEM));
    EMemFree(entries);
    entries = block;
    capacity = static_cast<uint32_t>(wanted);
    return;
  }
  // Out of memory: drop the oldest n items to make room.
  const uint32_t drop = n < count ? n : count;
  if (drop > 0) {
    std::memmove(entries, entries + drop, static_cast<size_t>(count - drop) * sizeof(NEWSITEM));
    count -= drop;
  }
}

// Binary search for the first id not below the item's. For ids 10, 20, 30, 40 and item 30, mid 1
// moves lo to 1, mid 2 moves hi to 2, and the result is 2.
uint32_t TNewsIndex::FindPlace(const NEWSITEM *list, uint32_t n, const NEWSITEM &item) {
  if (list == nullptr || n == 0 || list[0].id >= item.id) return 0;
  if (list[n - 1].id < item.id) return n;
  // list[lo].id < item.id <= list[hi].id
  uint32_t lo = 0;
  uint32_t hi = n - 1;
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (list[mid].id < item.id) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

bool TNewsIndex::Add(const NEWSITEM &item, bool dirtyFlag) {
  // Comes before FindPlace because it may drop the oldest items, which shifts every position.
  Reserve(1);
  if (entries == nullptr || count >= capacity) return false;

  char text[300];
  TextPath(item.id, text, sizeof text);
  DeleteFile(text);

  NEWSITEM copy = item;
  TerminateTitle(copy.title);
  const uint32_t at = FindPlace(entries, count, copy);
  if (at < count && entries[at].id == copy.id) {
    entries[at] = copy;
  } else {
    std::memmove(entries + at + 1, entries + at, static_cast<size_t>(count - at) * sizeof(NEWSITEM));
    entries[at] = copy;
    ++count;
  }
  if (dirtyFlag) dirty = 1;
  return true;
}

// The 64-bit result keeps -1 apart from every 32-bit id.
int64_t TNewsIndex::FirstId(bool oldest, DWORD kind) const {
  if (entries == nullptr) return -1;
  if (oldest) {
    for (uint32_t i = 0; i < count; ++i) {
      if (kind == 0 || entries[i].Kind() == kind) return entries[i].id;
    }
  } else {
    for (uint32_t i = count; i-- > 0;) {
      if (kind == 0 || entries[i].Kind() == kind) return entries[i].id;
    }
  }
  return -1;
}

bool TNewsIndex::FindByTitle(DWORD kind, const char *title, NEWSITEM *out) const {
  if (entries == nullptr || title == nullptr) return false;
  for (uint32_t i = count; i-- > 0;) {
    const NEWSITEM &e = entries[i];
    if ((kind == 0 || e.Kind() == kind) &&
        platform::GbkEqualNoCase(std::string_view(e.title, strnlen(e.title, sizeof e.title)), title)) {
      if (out) *out = e;
      return true;
    }
  }
  return false;
}

// With kinds 1, 2, 1, 1, kind 1 and n = 2, the backward pass stops at index 2 and the forward pass
// copies items 2 and 3.
int TNewsIndex::GetLatest(DWORD kind, NEWSITEM *buffer, int n) const {
  if (entries == nullptr || buffer == nullptr || n <= 0) return 0;
  // Find the oldest of the newest n, then copy forwards.
  int found = 0;
  uint32_t from = count;
  for (uint32_t i = count; i-- > 0 && found < n;) {
    if (kind == 0 || entries[i].Kind() == kind) {
      ++found;
      from = i;
    }
  }
  int copied = 0;
  for (uint32_t i = from; i < count && copied < found; ++i) {
    if (kind == 0 || entries[i].Kind() == kind) buffer[copied++] = entries[i];
  }
  return copied;
}

bool TNewsIndex::GetById(DWORD id, NEWSITEM *out) {
  if (entries == nullptr) return false;
  for (uint32_t i = count; i-- > 0;) {
    if (entries[i].id == id) {
      // Bit 0 is the read mark, so the kind in the higher bits is unchanged.
      entries[i].kindRead |= 1;
      dirty = 1;
      if (out) *out = entries[i];
      return true;
    }
  }
  return false;
}
