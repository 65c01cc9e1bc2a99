/*
 * Keeps strings in one malloc-style block whose first m_count slots are constructed and the rest
 * raw. Insert and Assign get room through Grow before touching items, so a failed allocation
 * changes nothing; removal keeps the block until FreeItems.
 */
#include "foundation/records/rec_str_array.h"

#include <cstdlib>
#include <cstring>
#include <new>

// An LStr is one handle pointer, so items move between blocks with memcpy.
static_assert(sizeof(LStr) == sizeof(void*));

bool LStrArray::Grow(uint32_t capacity) noexcept {
  if (capacity <= m_capacity) return true;
  void* block = grow_detail::Allocate(capacity, sizeof(LStr));
  if (!block) return false;
  if (m_count != 0) std::memcpy(block, static_cast<void*>(m_items), sizeof(LStr) * m_count);
  // No destructors run here: the copied bytes now own the strings.
  std::free(m_items);
  m_items = static_cast<LStr*>(block);
  m_capacity = capacity;
  return true;
}

bool LStrArray::Init(uint32_t n) noexcept {
  FreeItems();
  return Grow(n);
}

bool LStrArray::Insert(uint32_t index, const LStr& text) noexcept {
  // One item more and 2 * m_count + 2 would wrap to 0; below this limit capacities run 0, 2, 6,
  // 14.
  if (m_count == UINT32_MAX / 2 - 1) return false;
  if (m_count == m_capacity && !Grow(2 * m_count + 2)) return false;
  if (index > m_count) index = m_count;
  std::memmove(static_cast<void*>(m_items + index + 1), static_cast<void*>(m_items + index),
               sizeof(LStr) * (m_count - index));
  // Constructed, not assigned, since this slot is raw or holds stale bytes of the handle just
  // shifted up.
  new (m_items + index) LStr(text);
  ++m_count;
  return true;
}

void LStrArray::Set(uint32_t index, const LStr& text) noexcept {
  if (index < m_count) m_items[index] = text;
}

void LStrArray::RemoveAt(uint32_t index) noexcept {
  if (index >= m_count) return;
  m_items[index].~LStr();
  std::memmove(static_cast<void*>(m_items + index), static_cast<void*>(m_items + index + 1),
               sizeof(LStr) * (m_count - index - 1));
  --m_count;
}

void LStrArray::Clear() noexcept {
  while (m_count > 0) m_items[--m_count].~LStr();
}

void LStrArray::FreeItems() noexcept {
  Clear();
  std::free(m_items);
  m_items = nullptr;
  m_capacity = 0;
}

bool LStrArray::Assign(std::span<const LStr> texts) noexcept {
  if (texts.size() > UINT32_MAX / 2 - 1) return false;
  const auto n = static_cast<uint32_t>(texts.size());
  if (!Grow(n)) return false;
  // Going from 5 items to 3 assigns three and destroys two; from 3 to 5 assigns three and
  // constructs two.
  const uint32_t common = n < m_count ? n : m_count;
  for (uint32_t i = 0; i < common; ++i) m_items[i] = texts[i];
  while (m_count > n) m_items[--m_count].~LStr();
  while (m_count < n) {
    new (m_items + m_count) LStr(texts[m_count]);
    ++m_count;
  }
  return true;
}
