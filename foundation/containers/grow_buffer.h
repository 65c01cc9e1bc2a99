// A growable malloc'ed block of trivially copyable elements.
// LGrowBuffer<T> owns one block and its capacity (in elements). Resize with
// `keep` reallocates in place (contents kept up to the smaller size); without
// it a fresh block replaces the old one when it must grow (contents dropped).
// Every failure leaves the block and the capacity exactly as they were, so the
// owner can refuse the operation without damage.
// Not thread-safe: its owner guards it. The allocation-failure hook is for
// tests and may be set from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

// Test hook: while set, every block allocation or reallocation asks it first;
// an answer of true makes that allocation fail as if memory ran out.
using LGrowFailHook = bool (*)(std::size_t bytes);
void SetGrowFailHook(LGrowFailHook hook) noexcept;

namespace grow_detail {

// malloc/realloc that honour the failure hook and refuse sizes that overflow.
void* Allocate(std::size_t count, std::size_t element_size) noexcept;
void* Reallocate(void* block, std::size_t count, std::size_t element_size) noexcept;

struct FreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

}  // namespace grow_detail

// A block handed out by Detach; freed with free() when the pointer goes.
template <typename T>
using LMallocPtr = std::unique_ptr<T[], grow_detail::FreeDeleter>;

template <typename T>
class LGrowBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "LGrowBuffer holds plain bytes");

 public:
  LGrowBuffer() noexcept = default;
  explicit LGrowBuffer(uint32_t initial) noexcept { Resize(initial, false); }
  LGrowBuffer(const LGrowBuffer&) = delete;
  LGrowBuffer& operator=(const LGrowBuffer&) = delete;
  LGrowBuffer(LGrowBuffer&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_capacity(std::exchange(other.m_capacity, 0)) {}
  LGrowBuffer& operator=(LGrowBuffer&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = std::exchange(other.m_data, nullptr);
      m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
  }
  ~LGrowBuffer() { Free(); }

  T* Data() noexcept { return m_data; }
  const T* Data() const noexcept { return m_data; }
  uint32_t Capacity() const noexcept { return m_capacity; }

  // n == 0 frees the block. With a block present, `keep` or a block already
  // big enough reallocates to exactly n (contents kept up to n); otherwise a
  // new block replaces the old one (contents not kept). False when memory
  // runs out; the block is then unchanged.
  bool Resize(uint32_t n, bool keep) noexcept {
    if (n == 0) {
      Free();
      return true;
    }
    if (m_data && (keep || m_capacity >= n)) {
      void* block = grow_detail::Reallocate(m_data, n, sizeof(T));
      if (!block) return false;
      m_data = static_cast<T*>(block);
    } else {
      void* block = grow_detail::Allocate(n, sizeof(T));
      if (!block) return false;
      std::free(m_data);
      m_data = static_cast<T*>(block);
    }
    m_capacity = n;
    return true;
  }

  // Nothing when the capacity is already at least n; else Resize(n + extra).
  // A size past the 32-bit range fails.
  bool Reserve(uint32_t n, uint32_t extra, bool keep) noexcept {
    if (m_capacity >= n) return true;
    const uint64_t wanted = uint64_t{n} + extra;
    if (wanted > UINT32_MAX) return Resize(n, keep);
    return Resize(static_cast<uint32_t>(wanted), keep);
  }

  // Replaces the contents with n elements copied from `source` (which must
  // not point into this block).
  bool Assign(const T* source, uint32_t n) noexcept {
    if (!Resize(n, false)) return false;
    if (n != 0) std::memcpy(m_data, source, sizeof(T) * n);
    return true;
  }

  void Free() noexcept {
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
  }

  // Hands the block to the caller; the buffer is empty afterwards.
  LMallocPtr<T> Detach() noexcept {
    m_capacity = 0;
    return LMallocPtr<T>(std::exchange(m_data, nullptr));
  }

 private:
  T* m_data = nullptr;
  uint32_t m_capacity = 0;
};
