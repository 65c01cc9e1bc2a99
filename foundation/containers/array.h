// Growable arrays of plain elements, and listener arrays whose cursors
// survive removals.
// LArray<T> keeps a count and a malloc'ed block; elements are moved with
// memmove. A full array grows to count + 33 elements while it holds fewer
// than 32, and to 2 x (count + 1) after, so appends are amortised O(1).
// Every operation that needs memory returns false when it cannot get it and
// then leaves the array exactly as it was.
// LListenerArray keeps (context, callback) pairs; an LArrayCursor walks it,
// and removing a pair moves every live cursor behind it back one place, so a
// notification in progress neither skips nor repeats a listener.
// Not thread-safe: the owner guards the array and its cursors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "foundation/containers/grow_buffer.h"
#include "foundation/containers/link_list.h"

template <typename T>
class LArray {
  static_assert(std::is_trivially_copyable_v<T>, "LArray holds plain bytes");

 public:
  static constexpr uint32_t kGrowthFloor = 32;  // a small full array gains this many + 1

  explicit LArray(uint32_t initial_capacity = 0) noexcept : m_block(initial_capacity) {}
  LArray(const LArray&) = delete;  // copying can fail: use Assign
  LArray& operator=(const LArray&) = delete;
  LArray(LArray&& other) noexcept
      : m_block(std::move(other.m_block)), m_count(std::exchange(other.m_count, 0)) {}
  LArray& operator=(LArray&& other) noexcept {
    if (this != &other) {
      m_block = std::move(other.m_block);
      m_count = std::exchange(other.m_count, 0);
    }
    return *this;
  }
  ~LArray() = default;

  uint32_t Count() const noexcept { return m_count; }
  bool IsEmpty() const noexcept { return m_count == 0; }
  uint32_t Capacity() const noexcept { return m_block.Capacity(); }
  T* Data() noexcept { return m_block.Data(); }
  const T* Data() const noexcept { return m_block.Data(); }
  // Unchecked element access; index < Count().
  T& operator[](uint32_t index) noexcept { return Data()[index]; }
  const T& operator[](uint32_t index) const noexcept { return Data()[index]; }
  // Checked element access: null when the index is out of range.
  T* At(uint32_t index) noexcept { return index < m_count ? Data() + index : nullptr; }
  const T* At(uint32_t index) const noexcept { return index < m_count ? Data() + index : nullptr; }
  std::span<T> Span() noexcept { return {Data(), m_count}; }
  std::span<const T> Span() const noexcept { return {Data(), m_count}; }
  T* begin() noexcept { return Data(); }
  T* end() noexcept { return Data() + m_count; }
  const T* begin() const noexcept { return Data(); }
  const T* end() const noexcept { return Data() + m_count; }

  // Makes room for n elements in all (contents kept); no growth slack.
  bool Reserve(uint32_t n) noexcept { return m_block.Reserve(n, 0, true); }

  // Inserts at min(index, count), so an index at or past the count appends.
  // The element may be one of this array's own.
  bool Insert(uint32_t index, const T& element) noexcept {
    if (m_count == UINT32_MAX) return false;
    const T copy = element;  // the block may move under a reference into it
    if (!m_block.Reserve(m_count + 1, std::max(kGrowthFloor, m_count + 1), true)) return false;
    index = std::min(index, m_count);
    T* data = Data();
    std::memmove(data + index + 1, data + index, sizeof(T) * (m_count - index));
    data[index] = copy;
    ++m_count;
    return true;
  }
  bool Append(const T& element) noexcept { return Insert(m_count, element); }

  // Opens a gap of n at min(index, count) and copies `elements` into it, or
  // zero-fills it when `elements` is null. `elements` must not point into
  // this array.
  bool InsertN(uint32_t index, uint32_t n, const T* elements) noexcept {
    if (n == 0) return true;  // an empty array has no block to move within
    if (n > UINT32_MAX - m_count) return false;
    if (!m_block.Reserve(m_count + n, 0, true)) return false;
    index = std::min(index, m_count);
    T* data = Data();
    std::memmove(data + index + n, data + index, sizeof(T) * (m_count - index));
    Fill(index, n, elements);
    m_count += n;
    return true;
  }

  // Nothing when index >= count; removes n elements, or everything from the
  // index on when fewer than n follow it.
  void Remove(uint32_t index, uint32_t n = 1) noexcept {
    if (index >= m_count) return;
    if (n < m_count - index) {
      T* data = Data();
      std::memmove(data + index, data + index + n, sizeof(T) * (m_count - index - n));
      m_count -= n;
    } else {
      m_count = index;
    }
  }
  void RemoveAll() noexcept { m_count = 0; }

  // Moves the element at `from` to `to`, shifting those between by one.
  // Nothing when they are equal or either is out of range.
  void Move(uint32_t from, uint32_t to) noexcept {
    if (from == to || from >= m_count || to >= m_count) return;
    T* data = Data();
    const T moving = data[from];
    if (from < to) {
      std::memmove(data + from, data + from + 1, sizeof(T) * (to - from));
    } else {
      std::memmove(data + to + 1, data + to, sizeof(T) * (from - to));
    }
    data[to] = moving;
  }

  // Replaces the contents with n elements copied from `elements`, or with n
  // zeroed elements when it is null. `elements` must not point into this
  // array.
  bool SetAll(const T* elements, uint32_t n) noexcept {
    if (!m_block.Reserve(n, 0, false)) return false;
    Fill(0, n, elements);
    m_count = n;
    return true;
  }

  // Writes n elements at `index` (zeroed when `elements` is null), growing
  // the count to cover them; a gap between the old count and the index is
  // zero-filled. `elements` must not point into this array.
  bool SetRange(uint32_t index, const T* elements, uint32_t n) noexcept {
    if (n > UINT32_MAX - index) return false;
    const uint32_t new_count = std::max(index + n, m_count);
    if (!m_block.Reserve(new_count, 0, true)) return false;
    if (index > m_count) Fill(m_count, index - m_count, nullptr);
    Fill(index, n, elements);
    m_count = new_count;
    return true;
  }

  // Becomes a copy of `other`.
  bool Assign(const LArray& other) noexcept {
    if (&other == this) return true;
    if (!m_block.Reserve(other.m_count, 0, false)) return false;
    Fill(0, other.m_count, other.Data());
    m_count = other.m_count;
    return true;
  }

 private:
  void Fill(uint32_t index, uint32_t n, const T* elements) noexcept {
    if (n == 0) return;
    if (elements) {
      std::memcpy(Data() + index, elements, sizeof(T) * n);
    } else {
      std::memset(static_cast<void*>(Data() + index), 0, sizeof(T) * n);
    }
  }

  LGrowBuffer<T> m_block;
  uint32_t m_count = 0;
};

// One listener: the callback is called with the context first.
template <typename Fn>
struct LListener {
  void* context = nullptr;
  Fn callback = nullptr;
  bool operator==(const LListener&) const = default;
};

template <typename Fn>
class LArrayCursor;

// Fn is the callback's function-pointer type, e.g.
// LListenerArray<void (*)(void* context, uint32_t kind, uint32_t index)>.
template <typename Fn = void (*)(void*)>
class LListenerArray {
  static_assert(std::is_pointer_v<Fn>, "a listener callback is a function pointer");

 public:
  using Entry = LListener<Fn>;

  LListenerArray() noexcept = default;
  LListenerArray(const LListenerArray&) = delete;
  LListenerArray& operator=(const LListenerArray&) = delete;
  // Cursors still walking see an empty array from now on.
  ~LListenerArray();

  uint32_t Count() const noexcept { return m_entries.Count(); }
  const Entry& operator[](uint32_t index) const noexcept { return m_entries[index]; }

  // Appends the pair; a null callback or a pair already present is ignored
  // (true). False only when memory runs out.
  bool Add(const Entry& entry) noexcept {
    if (!entry.callback) return true;
    for (const Entry& present : m_entries) {
      if (present == entry) return true;
    }
    return m_entries.Append(entry);
  }
  bool Add(void* context, Fn callback) noexcept { return Add(Entry{context, callback}); }

  // Removes the pair (searched from the end); live cursors past it move back
  // one place. False when the pair is not present.
  bool Remove(const Entry& entry) noexcept;
  bool Remove(void* context, Fn callback) noexcept { return Remove(Entry{context, callback}); }

 private:
  friend class LArrayCursor<Fn>;

  LArray<Entry> m_entries;
  SSLinkList m_cursors;
};

// Walks an LListenerArray from its first entry; copies each entry out, so the
// callback may add or remove listeners (itself included) while it runs.
template <typename Fn>
class LArrayCursor : public SSLink {
 public:
  explicit LArrayCursor(LListenerArray<Fn>& array) noexcept : m_array(&array) {
    array.m_cursors.PushFront(this);
  }
  LArrayCursor(const LArrayCursor&) = delete;
  LArrayCursor& operator=(const LArrayCursor&) = delete;
  ~LArrayCursor() override {
    if (m_array) m_array->m_cursors.Remove(this);
  }

  // Copies the next entry out and advances; false at the end.
  bool Next(LListener<Fn>& out) noexcept {
    if (!m_array || m_position >= m_array->m_entries.Count()) return false;
    out = m_array->m_entries[m_position++];
    return true;
  }
  uint32_t Position() const noexcept { return m_position; }

 private:
  friend class LListenerArray<Fn>;

  LListenerArray<Fn>* m_array;
  uint32_t m_position = 0;  // index of the next entry
};

template <typename Fn>
LListenerArray<Fn>::~LListenerArray() {
  while (SSLink* link = m_cursors.PopFront())
    static_cast<LArrayCursor<Fn>*>(link)->m_array = nullptr;
}

template <typename Fn>
bool LListenerArray<Fn>::Remove(const Entry& entry) noexcept {
  for (uint32_t index = m_entries.Count(); index-- > 0;) {
    if (m_entries[index] == entry) {
      m_entries.Remove(index, 1);
      for (LArrayCursor<Fn>& cursor : m_cursors.template Items<LArrayCursor<Fn>>()) {
        if (cursor.m_position > index) --cursor.m_position;
      }
      return true;
    }
  }
  return false;
}
