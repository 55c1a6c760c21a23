// EMap: the program's chained hash map for pointer-sized (or integer) keys, such as the
// map from a window handle to its window object.
//
// Entries are carved from blocks ("plex" blocks) of entriesPerBlock entries allocated with
// EMemAlloc and recycled through a free list; no single entry goes back to the heap. The
// bucket table and every block are released when the map becomes empty or is destroyed.
// The hash is (low 32 bits of the key >> 4) modulo the bucket count, as with the original
// 32-bit keys.
//
// Allocation failure in SetAt: when the bucket table or a block of entries cannot be
// allocated, nothing is inserted and SetAt returns a reference to a zeroed dummy value
// owned by the map type; writes through it are harmless and Lookup does not find the key.
// Callers that must know use SetAtChecked, which returns null in that case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "elib/EMem.h"

template <class K, class V>
class EMap {
 public:
  struct Entry {
    Entry *next;    // next entry in its bucket chain (or in the free list)
    uint32_t hash;  // the bucket index
    K key;
    V value;
  };

  explicit EMap(int32_t entriesPerBlock = 10) : m_nBlockSize(entriesPerBlock > 0 ? entriesPerBlock : 10) {
    static_assert(std::is_trivially_destructible_v<K> && std::is_trivially_destructible_v<V>,
                  "EMap holds plain keys and values only");
  }
  virtual ~EMap() { RemoveAll(); }

  EMap(const EMap &) = delete;
  EMap &operator=(const EMap &) = delete;

  int32_t GetCount() const { return m_nCount; }
  int32_t GetHashTableSize() const { return m_nHashTableSize; }

  // Frees the bucket table and sets the bucket count to n; with allocNow a zeroed table of n
  // heads is allocated at once. Meant for an empty map. A count of 0 or less is ignored.
  void InitHashTable(int32_t n, bool allocNow = true) {
    EMemFree(m_pHashTable);
    m_pHashTable = nullptr;
    if (n > 0) m_nHashTableSize = n;
    if (allocNow) m_pHashTable = AllocTable();
  }

  // The bucket index of a key.
  uint32_t HashKey(K key) const { return (KeyBits(key) >> 4) % static_cast<uint32_t>(m_nHashTableSize); }

  // 1 and the value when the key is present, else 0.
  int Lookup(K key, V &out) const {
    const Entry *e = Find(key);
    if (!e) return 0;
    out = e->value;
    return 1;
  }

  // The value of the key, inserting a zero value when the key is absent. On an allocation
  // failure: a reference to a zeroed dummy (see the header comment).
  V &SetAt(K key) {
    if (V *v = SetAtChecked(key)) return *v;
    static V dummy;
    std::memset(static_cast<void *>(&dummy), 0, sizeof(V));
    return dummy;
  }

  // As SetAt, but null when the entry could not be inserted.
  V *SetAtChecked(K key) {
    if (Entry *e = Find(key)) return &e->value;
    const uint32_t hash = HashKey(key);
    if (!m_pHashTable) {
      m_pHashTable = AllocTable();
      if (!m_pHashTable) return nullptr;
    }
    if (!m_pFreeList && !PlexAlloc()) {
      if (m_nCount == 0) RemoveAll();  // release the table that was just made
      return nullptr;
    }
    Entry *e = m_pFreeList;
    m_pFreeList = e->next;
    e->hash = hash;
    e->key = key;
    std::memset(static_cast<void *>(&e->value), 0, sizeof(V));
    e->next = m_pHashTable[hash];
    m_pHashTable[hash] = e;
    ++m_nCount;
    return &e->value;
  }

  // 1 when the key was present and is removed, else 0. The last removal releases all memory.
  int RemoveKey(K key) {
    if (!m_pHashTable) return 0;
    const uint32_t hash = HashKey(key);
    for (Entry **link = &m_pHashTable[hash]; *link; link = &(*link)->next) {
      Entry *e = *link;
      if (e->key == key) {
        *link = e->next;
        e->next = m_pFreeList;
        m_pFreeList = e;
        if (--m_nCount == 0) RemoveAll();
        return 1;
      }
    }
    return 0;
  }

  // Releases the bucket table and every block; the bucket count is kept.
  void RemoveAll() {
    EMemFree(m_pHashTable);
    m_pHashTable = nullptr;
    PlexFreeChain();
    m_pFreeList = nullptr;
    m_nCount = 0;
  }

 protected:
  // A block: the link to the previous head of the chain, then the entries.
  struct Plex {
    Plex *next;
  };
  static constexpr size_t kEntryOffset = (sizeof(Plex) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);

  static uint32_t KeyBits(K key) {
    if constexpr (std::is_pointer_v<K>) {
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    } else {
      static_assert(std::is_integral_v<K> || std::is_enum_v<K>, "EMap keys are pointers or integers");
      return static_cast<uint32_t>(key);
    }
  }

  Entry **AllocTable() const {
    return static_cast<Entry **>(EMemAlloc(sizeof(Entry *) * static_cast<size_t>(m_nHashTableSize)));
  }

  Entry *Find(K key) const {
    if (!m_pHashTable) return nullptr;
    for (Entry *e = m_pHashTable[HashKey(key)]; e; e = e->next) {
      if (e->key == key) return e;
    }
    return nullptr;
  }

  // Allocates one block, links it at the head of the chain and puts its entries on the
  // free list so that they are handed out in address order.
  bool PlexAlloc() {
    auto *plex = static_cast<Plex *>(EMemAlloc(kEntryOffset + sizeof(Entry) * static_cast<size_t>(m_nBlockSize)));
    if (!plex) return false;
    plex->next = m_pBlocks;
    m_pBlocks = plex;
    auto *entries = reinterpret_cast<Entry *>(reinterpret_cast<unsigned char *>(plex) + kEntryOffset);
    for (int32_t i = m_nBlockSize - 1; i >= 0; --i) {
      entries[i].next = m_pFreeList;
      m_pFreeList = &entries[i];
    }
    return true;
  }

  void PlexFreeChain() {
    while (m_pBlocks) {
      Plex *next = m_pBlocks->next;
      EMemFree(m_pBlocks);
      m_pBlocks = next;
    }
  }

  Entry **m_pHashTable = nullptr;  // bucket heads, null until the first insertion
  int32_t m_nHashTableSize = 17;   // bucket count
  int32_t m_nCount = 0;            // entries in the map
  Entry *m_pFreeList = nullptr;    // entries ready for reuse
  Plex *m_pBlocks = nullptr;       // every block of entries allocated
  int32_t m_nBlockSize;            // entries per block
};
