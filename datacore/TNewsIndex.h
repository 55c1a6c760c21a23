// The program-wide list of known news items: kind, time, id, title and the read mark,
// kept in ascending id order and stored in "<data root>data\info\news.ntl".
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct NEWSITEM {
  DWORD kindRead;  // news kind << 1, bit 0 = read
  DWORD time;      // bits 20-31 the time of day as decimal hhmm, bits 0-19 the date as decimal yymmdd
  DWORD id;        // news id
  char title[80];  // GBK, zero-terminated

  DWORD Kind() const { return kindRead >> 1; }
  bool IsRead() const { return (kindRead & 1) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(NEWSITEM) == 92);
static_assert(offsetof(NEWSITEM, id) == 8 && offsetof(NEWSITEM, title) == 12);

class TNewsIndex {
 public:
  static constexpr char kMagic[7] = "nrni01";
  static constexpr size_t kMagicSize = 6;
  static constexpr uint32_t kMaxStored = 5000;  // items kept across a restart
  static constexpr uint32_t kGrowth = 1000;     // spare entries of every new block

  BYTE dirty = 0;          // changed since read or written
  BYTE listRequested = 0;  // a news-list request is running: pushed flashes are not added
  NEWSITEM *entries = nullptr;  // owned block
  uint32_t capacity = 0;
  uint32_t count = 0;

  // The data root ("..\" by default; the list is "<root>data\info\news.ntl").
  explicit TNewsIndex(const char *dataRoot = "..\\");
  ~TNewsIndex();  // saves, then frees the block
  TNewsIndex(const TNewsIndex &) = delete;
  TNewsIndex &operator=(const TNewsIndex &) = delete;

  void SetDataRoot(const char *dataRoot);
  const char *DataRoot() const { return m_root; }

  // Reads the list: the newest 5,000 items of a file that starts with the magic. A
  // missing or short file or a wrong magic gives an empty list (result 0); 1 when the
  // file was read. Always leaves a block when memory allows.
  int Load();
  // When dirty and a block exists: the magic and the newest min(count, 5,000) items.
  // 1 when written (or nothing to write), 0 when the file could not be written.
  int Save();
  // Room for n more items: a larger block, or, when memory is short, the oldest n items
  // dropped.
  void Reserve(uint32_t n);
  // Adds or replaces (same id) an item and deletes its text file so that it is fetched
  // again. dirtyFlag marks the list changed. False when there is no block.
  bool Add(const NEWSITEM &item, bool dirtyFlag);
  // 0 for an empty list or when the first id is not below the item's; count when the last
  // is below it; otherwise the position of the equal id or of the first larger id.
  static uint32_t FindPlace(const NEWSITEM *list, uint32_t n, const NEWSITEM &item);
  // Id of the oldest (oldest true) or newest item of `kind` (0 = any), or -1.
  int64_t FirstId(bool oldest, DWORD kind) const;
  // The newest item of `kind` whose title equals `title` without regard to case.
  bool FindByTitle(DWORD kind, const char *title, NEWSITEM *out) const;
  // The newest n items of `kind` into buffer, oldest first; the number copied.
  int GetLatest(DWORD kind, NEWSITEM *buffer, int n) const;
  // The item with that id, marked read (the list becomes dirty) and copied out.
  bool GetById(DWORD id, NEWSITEM *out);

  // Paths below the data root.
  void ListPath(char *out, size_t outSize) const;
  void TextPath(DWORD id, char *out, size_t outSize) const;

 private:
  bool Allocate(uint32_t entryCount);
  char m_root[260] = {};
};

// The program-wide list.
extern TNewsIndex NewsIndex;
