#include "engine/dmx/dmx_mask.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMaxSlots = 512;

// 0xff when the condition holds, else 0: lets the merge loops select bytes
// with AND/OR instead of branches.
constexpr uint8_t AllOnesIf(bool condition) noexcept {
  return static_cast<uint8_t>(-int{condition});
}

}  // namespace

void DmxMask::Or(const DmxMask& other) noexcept {
  for (uint32_t i = 0; i < kBytes; ++i) bits[i] |= other.bits[i];
}

bool DmxMask::Any() const noexcept {
  return std::any_of(bits.begin(), bits.end(), [](uint8_t byte) { return byte != 0; });
}

bool DmxMask::All() const noexcept {
  return std::all_of(bits.begin(), bits.end(), [](uint8_t byte) { return byte == 0xff; });
}

bool DmxMask::Test(uint32_t slot) const noexcept {
  if (slot < 1 || slot > kMaxSlots) return false;
  const uint32_t bit = slot - 1;
  return (bits[bit / 8] >> (bit % 8)) & 1;
}

void DmxMask::Set(uint32_t slot, bool on) noexcept {
  if (slot < 1 || slot > kMaxSlots) return;
  const uint32_t bit = slot - 1;
  const auto flag = static_cast<uint8_t>(1u << (bit % 8));
  if (on) {
    bits[bit / 8] |= flag;
  } else {
    bits[bit / 8] &= static_cast<uint8_t>(~flag);
  }
}

void DmxFrame::Extend(uint32_t n) noexcept {
  n = std::min(n, kMaxLength);
  const uint32_t old_length = Length();
  if (n <= old_length) return;
  std::memset(data.data() + old_length, 0, n - old_length);
  length = static_cast<uint16_t>(n);
}

void CDmxMaskedFrame::Init() noexcept {
  m_mode = Mode::kNone;
  m_frame.length = 0;
  m_mask.Clear();
  m_select.fill(0);
}

void CDmxMaskedFrame::SetMask(const DmxMask& mask) noexcept {
  m_mask = mask;
  m_mode = !mask.Any() ? Mode::kNone : mask.All() ? Mode::kAll : Mode::kSome;
  m_select[0] = 0;
  for (uint32_t slot = 1; slot <= kMaxSlots; ++slot) m_select[slot] = AllOnesIf(mask.Test(slot));
}

void CDmxMaskedFrame::MergeFrom(const DmxFrame& source) noexcept {
  switch (m_mode) {
    case Mode::kNone:
      m_frame = source;
      return;
    case Mode::kAll:
      return;
    case Mode::kSome:
      break;
  }
  const uint32_t source_length = source.Length();
  m_frame.Extend(source_length);
  uint8_t* const out = m_frame.data.data();
  const uint8_t* const in = source.data.data();
  const uint8_t* const select = m_select.data();
  for (uint32_t i = 1; i < source_length; ++i) {
    out[i] = static_cast<uint8_t>((out[i] & select[i]) | (in[i] & ~select[i]));
  }
  const uint32_t frame_length = m_frame.Length();
  for (uint32_t i = std::max<uint32_t>(source_length, 1); i < frame_length; ++i)
    out[i] &= select[i];
}

void CDmxMaskedFrame::MergeMax(const DmxFrame& source) noexcept {
  if (m_mode == Mode::kAll) return;
  const uint32_t source_length = source.Length();
  m_frame.Extend(source_length);
  uint8_t* const out = m_frame.data.data();
  const uint8_t* const in = source.data.data();
  if (m_mode == Mode::kNone) {
    for (uint32_t i = 1; i < source_length; ++i) out[i] = std::max(out[i], in[i]);
    return;
  }
  const uint8_t* const select = m_select.data();
  for (uint32_t i = 1; i < source_length; ++i) {
    const uint8_t higher = std::max(out[i], in[i]);
    out[i] = static_cast<uint8_t>((out[i] & select[i]) | (higher & ~select[i]));
  }
}

void CDmxMaskedFrame::TrackChanges(std::span<const uint8_t> slots, DmxFrame& previous) noexcept {
  const auto n = static_cast<uint32_t>(std::min<size_t>(slots.size(), kMaxSlots));
  if (m_mode == Mode::kNone) {
    previous.length = static_cast<uint16_t>(n + 1);
    previous.data[0] = 0;
    if (n) std::memcpy(previous.data.data() + 1, slots.data(), n);
    return;
  }
  m_frame.Extend(n + 1);
  previous.Extend(n + 1);
  uint8_t* const out = m_frame.data.data();
  uint8_t* const before = previous.data.data();
  const uint8_t* const select = m_select.data();  // every slot's byte is set in mode all
  for (uint32_t i = 1; i <= n; ++i) {
    const uint8_t level = slots[i - 1];
    const uint8_t take = select[i] & AllOnesIf(level != before[i]);
    out[i] = static_cast<uint8_t>((out[i] & ~take) | (level & take));
    before[i] = level;
  }
  // Masked channels the sender no longer sends, and that it held up, go to 0.
  const uint32_t end = std::min(m_frame.Length(), previous.Length());
  for (uint32_t i = n + 1; i < end; ++i) {
    if (select[i] && before[i] != 0) out[i] = 0;
  }
  previous.length = static_cast<uint16_t>(n + 1);
}
