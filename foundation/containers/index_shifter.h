// Turns the positions of items being inserted one after another into a
// list's current positions, for operation lists that take several items in
// one go. The list holds `count` items at first. A position past the end is
// an append: the list grows by one and the next insertion starts afresh.
// Inside the list, every insertion after the first of a run moves later
// positions: each one lands one place before where its raw position points,
// shifted by the insertions made so far.
// A plain value: one thread at a time.
#pragma once

#include <cstdint>

class IndexShifter {
 public:
  void Init(uint32_t count) noexcept {
    m_count = count;
    m_shift = 0;
    m_pending = false;
  }

  int64_t Next(int64_t index) noexcept {
    int64_t shifted = index - m_shift;
    if (shifted >= m_count) {
      m_pending = false;
      ++m_count;
      return shifted;
    }
    if (m_pending) {
      ++m_shift;
      --shifted;
    }
    m_pending = true;
    return shifted;
  }

  uint32_t Count() const noexcept { return m_count; }

 private:
  uint32_t m_count = 0;
  uint32_t m_shift = 0;
  bool m_pending = false;
};
