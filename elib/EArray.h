// EArray: the program's growable array of plain records or pointers.
//
// Elements are stored by value, contiguously, in positions 0 .. count-1. The array never
// runs an element's constructor or destructor; a growth copies the old elements bytewise
// into a fresh zero-filled buffer from EMemAlloc. The array owns its buffer only: whoever
// owns the array frees what its elements point to. Nothing here throws: a failed growth
// is reported by the result (-1 from Add).
//
// The growth policy is a template parameter:
//   EArrayDoublingStep  - the main program's arrays: the first capacity is the step given
//                         to the constructor (128 when it is 0 or less), and every growth
//                         adds the step and then sets the step to the new capacity, so the
//                         capacity doubles (128, 256, 512, ...).
//   EArrayFixedStep<N>  - the update loader's arrays: room for N elements at first and
//                         growth by N at a time, whatever the constructor was given.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "elib/EMem.h"

struct EArrayDoublingStep {
  static int32_t InitialStep(int32_t step) { return step <= 0 ? 128 : step; }
  static int32_t StepAfterGrowth(int32_t /*step*/, int32_t newCapacity) { return newCapacity; }
};

template <int32_t N>
struct EArrayFixedStep {
  static_assert(N > 0, "the fixed step must be positive");
  static int32_t InitialStep(int32_t /*step*/) { return N; }
  static int32_t StepAfterGrowth(int32_t /*step*/, int32_t /*newCapacity*/) { return N; }
};

template <class T, class Growth = EArrayDoublingStep>
class EArray {
 public:
  explicit EArray(int32_t step = 0) {
    // Elements are plain records or handles: growth moves them bytewise and nothing is
    // ever destroyed, but adding one goes through its own assignment (a handle may
    // re-derive part of itself when copied).
    static_assert(std::is_trivially_destructible_v<T>, "EArray holds plain records, handles or pointers only");
    m_nStep = Growth::InitialStep(step);
    m_pItems = Allocate(m_nStep);
    m_nCapacity = m_pItems ? m_nStep : 0;
  }
  virtual ~EArray() { EMemFree(m_pItems); }

  EArray(const EArray &) = delete;
  EArray &operator=(const EArray &) = delete;

  int32_t GetSize() const { return m_nCount; }
  // The buffer; elements are read and changed in place. Valid until the next growth.
  T *GetItems() const { return m_pItems; }
  // A copy of element i; the caller keeps 0 <= i < GetSize().
  T GetAt(int32_t i) const { return m_pItems[i]; }
  // A copy of the last element; the caller keeps GetSize() >= 1.
  T GetLast() const { return m_pItems[m_nCount - 1]; }

  // Appends a copy of e: its index, or -1 when the buffer could not grow (the array is
  // then unchanged).
  int32_t Add(const T &e) {
    if (m_nCount >= m_nCapacity) {
      const int64_t wanted = static_cast<int64_t>(m_nCapacity) + m_nStep;
      if (wanted > INT32_MAX) return -1;
      const int32_t newCapacity = static_cast<int32_t>(wanted);
      if (!Grow(newCapacity)) return -1;
      m_nStep = Growth::StepAfterGrowth(m_nStep, newCapacity);
    }
    m_pItems[m_nCount] = e;
    return m_nCount++;
  }

  // Makes the count n. Past the capacity the buffer first grows to n + step elements (the
  // step stays); when that fails the count becomes the capacity. Elements that come into
  // use keep the bytes the buffer holds (zero in a freshly grown buffer). Returns the count.
  int32_t SetSize(int32_t n) {
    if (n < 0) n = 0;
    if (n > m_nCapacity) {
      const int64_t wanted = static_cast<int64_t>(n) + m_nStep;
      if (wanted > INT32_MAX || !Grow(static_cast<int32_t>(wanted))) n = m_nCapacity;
    }
    m_nCount = n;
    return m_nCount;
  }

  // Removes n elements from index on; past the end the array is cut at index.
  void RemoveAt(int32_t index, int32_t n = 1) {
    if (n <= 0 || index < 0 || index >= m_nCount) return;
    if (static_cast<int64_t>(index) + n < m_nCount) {
      std::memmove(static_cast<void *>(m_pItems + index), static_cast<const void *>(m_pItems + index + n),
                   sizeof(T) * static_cast<size_t>(m_nCount - index - n));
      m_nCount -= n;
    } else {
      m_nCount = index;
    }
  }

  // Removes the first element equal to e; nothing when there is none.
  void RemoveValue(const T &e) {
    for (int32_t i = 0; i < m_nCount; ++i) {
      if (m_pItems[i] == e) {
        RemoveAt(i, 1);
        return;
      }
    }
  }

  // Count 0; the buffer is kept.
  void RemoveAll() { m_nCount = 0; }

  // Drops the last n elements: the new count, 0 when n >= count.
  int32_t RemoveLast(int32_t n) {
    if (n >= m_nCount) m_nCount = 0;
    else if (n > 0) m_nCount -= n;
    return m_nCount;
  }

 protected:
  static T *Allocate(int32_t n) {
    if (n <= 0) return nullptr;
    return static_cast<T *>(EMemAlloc(sizeof(T) * static_cast<size_t>(n)));
  }

  // Moves the elements into a fresh zero-filled buffer of newCapacity (> capacity).
  bool Grow(int32_t newCapacity) {
    T *items = Allocate(newCapacity);
    if (!items) return false;
    if (m_nCount > 0) {
      std::memcpy(static_cast<void *>(items), static_cast<const void *>(m_pItems), sizeof(T) * static_cast<size_t>(m_nCount));
    }
    EMemFree(m_pItems);
    m_pItems = items;
    m_nCapacity = newCapacity;
    return true;
  }

  T *m_pItems = nullptr;    // element buffer, null while nothing could be allocated
  int32_t m_nCapacity = 0;  // elements the buffer holds
  int32_t m_nCount = 0;     // elements in use
  int32_t m_nStep = 0;      // elements added at the next growth
};

// The update loader's arrays: room for 1,024 elements at first, growth by 1,024.
template <class T>
using EFixedStepArray = EArray<T, EArrayFixedStep<1024>>;
