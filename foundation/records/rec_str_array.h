// LStrArray: the growable array of strings behind a string-array record field.
// A full array grows to 2 x count + 2. Operations that need memory return
// false when they cannot get it and leave the array as it was.
// Not thread-safe: the record tree's user guards it.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"

class LStrArray {
 public:
  LStrArray() noexcept = default;
  ~LStrArray() { FreeItems(); }
  LStrArray(const LStrArray&) = delete;
  LStrArray& operator=(const LStrArray&) = delete;

  // Room for n strings; no items.
  bool Init(uint32_t n) noexcept;
  uint32_t Count() const noexcept { return m_count; }
  uint32_t Capacity() const noexcept { return m_capacity; }
  // Unchecked: index < Count().
  const LStr& operator[](uint32_t index) const noexcept { return m_items[index]; }
  std::span<const LStr> Items() const noexcept { return {m_items, m_count}; }

  // Inserts at min(index, count).
  bool Insert(uint32_t index, const LStr& text) noexcept;
  bool Append(const LStr& text) noexcept { return Insert(m_count, text); }
  // Nothing when index >= count.
  void Set(uint32_t index, const LStr& text) noexcept;
  // Nothing when index >= count.
  void RemoveAt(uint32_t index) noexcept;
  // Removes the items from the last; the room stays.
  void Clear() noexcept;
  // Releases every item and the room.
  void FreeItems() noexcept;
  // Becomes n copies of `texts`.
  bool Assign(std::span<const LStr> texts) noexcept;

 private:
  bool Grow(uint32_t capacity) noexcept;

  LStr* m_items = nullptr;  // m_capacity slots, the first m_count constructed
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};
