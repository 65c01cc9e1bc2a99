// Owned arrays whose size is fixed when they are built.
// The constructor takes the element count; a count of 0, or an allocation
// that fails, gives count 0 and no data, so the owner checks Count() instead
// of catching. Elements start value-initialised (zero), except LTripleBuf's,
// which start at (kind 1, channel 0, step 0).
// Not thread-safe: the owner guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>

template <typename T>
class LFixedBuf {
 public:
  explicit LFixedBuf(uint32_t count) noexcept {
    if (count == 0) return;
    m_data.reset(new (std::nothrow) T[count]());
    if (m_data) m_count = count;
  }

  uint32_t Count() const noexcept { return m_count; }
  T* Data() noexcept { return m_data.get(); }
  const T* Data() const noexcept { return m_data.get(); }
  T& operator[](uint32_t index) noexcept { return m_data[index]; }
  const T& operator[](uint32_t index) const noexcept { return m_data[index]; }
  std::span<T> Span() noexcept { return {m_data.get(), m_count}; }
  std::span<const T> Span() const noexcept { return {m_data.get(), m_count}; }

 private:
  std::unique_ptr<T[]> m_data;
  uint32_t m_count = 0;
};

// One control row of an equipment profile, as the equipment module's scratch
// table keeps it.
struct LTriple {
  uint32_t kind = 1;     // kind code of the parameter record naming the row's control
  uint32_t channel = 0;  // the row's channel offset within its unit
  uint32_t step = 0;     // for a row of two or more channels, the step to its low-order channel
};

using LByteBuf = LFixedBuf<uint8_t>;
using LShortBuf = LFixedBuf<uint16_t>;
using LIntBuf = LFixedBuf<uint32_t>;
using LTripleBuf = LFixedBuf<LTriple>;
