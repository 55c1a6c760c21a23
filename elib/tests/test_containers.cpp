// The growable array and the hash map: growth steps, removal, hashing and release.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "elib/EArray.h"
#include "elib/EMap.h"
#include "elib/EMem.h"

namespace {

// Exposes the protected capacity and step of an array.
template <class T, class G = EArrayDoublingStep>
struct ArrayProbe : EArray<T, G> {
  using EArray<T, G>::EArray;
  int32_t Capacity() const { return this->m_nCapacity; }
  int32_t Step() const { return this->m_nStep; }
};

std::vector<int32_t> CapacitiesWhileFilling(int32_t step, int32_t count) {
  ArrayProbe<int32_t> a(step);
  std::vector<int32_t> caps{a.Capacity()};
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(a.Add(i), i);
    if (a.Capacity() != caps.back()) caps.push_back(a.Capacity());
  }
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(a.GetAt(i), i);
  return caps;
}

TEST(EArray, CapacityDoublesFromTheStep) {
  EXPECT_EQ(CapacitiesWhileFilling(0, 257), (std::vector<int32_t>{128, 256, 512}));
  EXPECT_EQ(CapacitiesWhileFilling(-5, 1), (std::vector<int32_t>{128}));
  EXPECT_EQ(CapacitiesWhileFilling(16, 33), (std::vector<int32_t>{16, 32, 64}));
}

TEST(EArray, FixedStepGrowsBy1024) {
  ArrayProbe<int32_t, EArrayFixedStep<1024>> a(16);  // the given step is ignored
  EXPECT_EQ(a.Capacity(), 1024);
  std::vector<int32_t> caps{a.Capacity()};
  for (int32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(a.Add(i), i);
    if (a.Capacity() != caps.back()) caps.push_back(a.Capacity());
  }
  EXPECT_EQ(caps, (std::vector<int32_t>{1024, 2048, 3072}));
  EXPECT_EQ(a.Step(), 1024);
  EXPECT_EQ(a.GetAt(2999), 2999);

  EFixedStepArray<int32_t *> ptrs;
  int32_t x = 0, y = 0, z = 0;
  ptrs.Add(&x);
  ptrs.Add(&y);
  ptrs.Add(&z);
  ptrs.Add(&y);
  ptrs.RemoveValue(&y);  // the first equal element only; the later ones move up
  ASSERT_EQ(ptrs.GetSize(), 3);
  EXPECT_EQ(ptrs.GetAt(0), &x);
  EXPECT_EQ(ptrs.GetAt(1), &z);
  EXPECT_EQ(ptrs.GetAt(2), &y);
  ptrs.RemoveValue(nullptr);
  EXPECT_EQ(ptrs.GetSize(), 3);
}

TEST(EArray, SetSizeGrowsToSizePlusStepWithZeroedElements) {
  ArrayProbe<int64_t> a(0);
  a.Add(7);
  EXPECT_EQ(a.SetSize(300), 300);
  EXPECT_EQ(a.Capacity(), 428);
  EXPECT_EQ(a.Step(), 128);
  EXPECT_EQ(a.GetAt(0), 7);
  for (int32_t i = 1; i < 300; ++i) ASSERT_EQ(a.GetAt(i), 0) << i;
  // Within the capacity the elements keep what the buffer holds.
  a.GetItems()[5] = 55;
  a.SetSize(2);
  a.SetSize(10);
  EXPECT_EQ(a.GetAt(5), 55);
}

TEST(EArray, RemoveAtTable) {
  struct Case {
    int32_t index, n;
    const char *left;
  } cases[] = {
      {2, 10, "ab"},    // past the end: cut at the index
      {5, 1, "abcde"},  // index at the count: nothing
      {1, 2, "ade"},    // the tail moves down
      {0, 0, "abcde"},  // n 0: nothing
      {4, 1, "abcd"},   // the last element exactly
      {0, 5, ""},
  };
  for (const Case &c : cases) {
    EArray<char> a(4);
    for (char ch : {'a', 'b', 'c', 'd', 'e'}) a.Add(ch);
    a.RemoveAt(c.index, c.n);
    EXPECT_EQ(std::string(a.GetItems(), static_cast<size_t>(a.GetSize())), c.left)
        << "RemoveAt(" << c.index << ", " << c.n << ")";
  }
}

TEST(EArray, RemoveLastAndRemoveAllKeepTheBuffer) {
  ArrayProbe<int32_t> a(4);
  for (int32_t i = 0; i < 5; ++i) a.Add(i);
  EXPECT_EQ(a.RemoveLast(2), 3);
  EXPECT_EQ(a.GetLast(), 2);
  EXPECT_EQ(a.RemoveLast(7), 0);
  EXPECT_EQ(a.GetSize(), 0);
  a.Add(9);
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.Capacity(), 8);
}

TEST(EArray, FailedAllocationsLeaveTheArrayUnchanged) {
  elib::EMemFailAfterForTests(0);  // the constructor's buffer fails
  ArrayProbe<int32_t> a(2);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Add(1), 0);  // the first Add allocates step elements
  EXPECT_EQ(a.Capacity(), 2);
  a.Add(2);
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(a.Add(3), -1);
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a.Capacity(), 2);
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(a.SetSize(50), 2);  // a failed growth leaves the count at the capacity
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(a.GetAt(0), 1);
  EXPECT_EQ(a.GetAt(1), 2);
}

}  // namespace

namespace {

// Exposes whether the bucket table and blocks are allocated.
struct MapProbe : EMap<void *, int32_t> {
  using EMap::EMap;
  bool HasTable() const { return m_pHashTable != nullptr; }
  bool HasBlocks() const { return m_pBlocks != nullptr; }
};

void *Key(uintptr_t v) { return reinterpret_cast<void *>(v); }

TEST(EMap, HashUsesTheLow32BitsShiftedByFour) {
  MapProbe m(10);
  EXPECT_EQ(m.GetHashTableSize(), 17);
  EXPECT_EQ(m.HashKey(Key(0x1234)), 2u);  // 0x123 = 291, 291 mod 17 = 2
  EXPECT_EQ(m.HashKey(Key(0xABCD00001234ull)), 2u);
  m.InitHashTable(131);
  EXPECT_EQ(m.HashKey(Key(0x1234)), 291u % 131u);
}

TEST(EMap, InsertLookupRemoveAcrossBlocksAndChains) {
  MapProbe m(3);  // small blocks: several blocks and shared chains
  for (uintptr_t k = 1; k <= 40; ++k) m.SetAt(Key(k * 16)) = static_cast<int32_t>(k);
  EXPECT_EQ(m.GetCount(), 40);
  int32_t v = 0;
  for (uintptr_t k = 1; k <= 40; ++k) {
    ASSERT_EQ(m.Lookup(Key(k * 16), v), 1);
    EXPECT_EQ(v, static_cast<int32_t>(k));
  }
  EXPECT_EQ(m.Lookup(Key(41 * 16), v), 0);
  m.SetAt(Key(16)) = 100;  // an existing key keeps its entry
  EXPECT_EQ(m.GetCount(), 40);
  for (uintptr_t k = 2; k <= 40; k += 2) EXPECT_EQ(m.RemoveKey(Key(k * 16)), 1);
  EXPECT_EQ(m.RemoveKey(Key(2 * 16)), 0);
  EXPECT_EQ(m.GetCount(), 20);
  for (uintptr_t k = 1; k <= 40; ++k) EXPECT_EQ(m.Lookup(Key(k * 16), v), static_cast<int>(k % 2)) << k;
  EXPECT_EQ(m.Lookup(Key(16), v), 1);
  EXPECT_EQ(v, 100);
  EXPECT_EQ(m.SetAt(Key(4 * 16)), 0);  // a recycled entry starts with a zero value
}

TEST(EMap, RemovingTheLastEntryReleasesEverything) {
  MapProbe m(10);
  m.InitHashTable(131, false);
  EXPECT_FALSE(m.HasTable());
  m.SetAt(Key(0x1234)) = 7;
  EXPECT_TRUE(m.HasTable());
  EXPECT_EQ(m.RemoveKey(Key(0x1234)), 1);
  EXPECT_FALSE(m.HasTable());
  EXPECT_FALSE(m.HasBlocks());
  int32_t v = 0;
  EXPECT_EQ(m.Lookup(Key(0x1234), v), 0);
  m.SetAt(Key(0x1234)) = 8;
  EXPECT_TRUE(m.HasTable());
  EXPECT_EQ(m.GetHashTableSize(), 131);
}

TEST(EMap, FailedAllocationInsertsNothing) {
  MapProbe m(10);
  elib::EMemFailAfterForTests(1);  // the table succeeds, the block of entries fails
  int32_t &dummy = m.SetAt(Key(0x40));
  dummy = 5;
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_FALSE(m.HasTable());
  int32_t v = 0;
  EXPECT_EQ(m.Lookup(Key(0x40), v), 0);
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(m.SetAtChecked(Key(0x40)), nullptr);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(m.SetAt(Key(0x40)), 0);  // works again, with a zero value (not the dummy's 5)
  EXPECT_EQ(m.GetCount(), 1);
}

}  // namespace
