// A binary min-heap of objects that each keep their own place in it, so that
// adding, removing any element and taking the first all cost O(log n). The
// heap holds pointers and never owns its elements; an element's `Place`
// member holds its index, kNotQueued while it is in no heap, so an element is
// in at most one such heap at a time. `Earlier(a, b)` answers whether `a`
// comes before `b`; it must be a strict weak order over the elements while
// they are in the heap (an element's key changes only while it is out).
// Removing and pushing back a handful of elements allocates nothing once the
// array has grown to its largest count.
// Not thread-safe: the heap's owner guards it.
#pragma once

#include <cstdint>

#include "foundation/containers/array.h"

template <typename T, uint32_t T::*Place, bool (*Earlier)(const T*, const T*)>
class LIndexHeap {
 public:
  static constexpr uint32_t kNotQueued = UINT32_MAX;

  LIndexHeap() noexcept = default;
  LIndexHeap(const LIndexHeap&) = delete;
  LIndexHeap& operator=(const LIndexHeap&) = delete;
  // The elements still queued forget their places, so they find themselves
  // in no heap afterwards.
  ~LIndexHeap() { Clear(); }

  static bool IsQueued(const T* element) noexcept { return element->*Place != kNotQueued; }
  bool IsEmpty() const noexcept { return m_items.IsEmpty(); }
  uint32_t Count() const noexcept { return m_items.Count(); }
  // The element that comes first, or null when empty.
  T* First() const noexcept { return m_items.IsEmpty() ? nullptr : m_items[0]; }

  // Adds an element that is in no heap. False (and still in no heap) only
  // when memory runs out.
  bool Push(T* element) noexcept {
    if (!m_items.Append(element)) return false;
    SiftUp(m_items.Count() - 1);
    return true;
  }

  // Takes an element of this heap out of it.
  void Remove(T* element) noexcept {
    const uint32_t index = element->*Place;
    const uint32_t last = m_items.Count() - 1;
    element->*Place = kNotQueued;
    T* moved = m_items[last];
    m_items.Remove(last);
    if (index == last) return;
    Put(index, moved);
    SiftUp(index);
    SiftDown(moved->*Place);
  }

  // Takes every element out, keeping the array's room.
  void Clear() noexcept {
    for (T* element : m_items) element->*Place = kNotQueued;
    m_items.RemoveAll();
  }

 private:
  void Put(uint32_t index, T* element) noexcept {
    m_items[index] = element;
    element->*Place = index;
  }

  void SiftUp(uint32_t index) noexcept {
    T* element = m_items[index];
    while (index > 0) {
      const uint32_t parent = (index - 1) / 2;
      if (!Earlier(element, m_items[parent])) break;
      Put(index, m_items[parent]);
      index = parent;
    }
    Put(index, element);
  }

  void SiftDown(uint32_t index) noexcept {
    T* element = m_items[index];
    const uint32_t count = m_items.Count();
    for (;;) {
      uint32_t child = 2 * index + 1;
      if (child >= count) break;
      if (child + 1 < count && Earlier(m_items[child + 1], m_items[child])) ++child;
      if (!Earlier(m_items[child], element)) break;
      Put(index, m_items[child]);
      index = child;
    }
    Put(index, element);
  }

  LArray<T*> m_items;
};
