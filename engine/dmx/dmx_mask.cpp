#include "engine/dmx/dmx_mask.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMaxSlots = 512;
constexpr uint32_t kBlock = CDmxMaskedFrame::kBlockSlots;
constexpr uint32_t kFullBlock = 0xffffffffu;  // every slot of the block masked

// On x86-64 the frame loops are also built for AVX2 (x86-64-v3) and the
// loader picks that copy where the processor has it: the same loops then
// move 32 bytes an instruction instead of 16. Elsewhere (arm64: NEON) one
// build serves. Not under ThreadSanitizer: the loader runs the copy picker
// before the sanitizer's runtime is up, and the picker's instrumented code
// then crashes every program that links these loops.
#if defined(__SANITIZE_THREAD__)
#define QUORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVANE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(QUORVANE_NO_VECTOR_CLONES) && !defined(QUORVANE_THREAD_SANITIZER)
#define QUORVANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QUORVANE_VECTOR_CLONES
#endif

// The block helpers below are loops of kBlock bytes with a constant count
// over pointers that never overlap (restrict), so the compiler turns each
// into a few vector instructions without run-time overlap checks.

// out = keep ? out : in
inline void TakeUnkept(uint8_t* __restrict out, const uint8_t* __restrict in,
                       const uint8_t* __restrict keep) noexcept {
  for (uint32_t j = 0; j < kBlock; ++j)
    out[j] = static_cast<uint8_t>(out[j] ^ ((out[j] ^ in[j]) & ~keep[j]));
}

// out = max(out, keep ? 0 : in), which leaves kept slots alone.
inline void MaxUnkept(uint8_t* __restrict out, const uint8_t* __restrict in,
                      const uint8_t* __restrict keep) noexcept {
  for (uint32_t j = 0; j < kBlock; ++j)
    out[j] = std::max(out[j], static_cast<uint8_t>(in[j] & ~keep[j]));
}

inline void Max(uint8_t* __restrict out, const uint8_t* __restrict in) noexcept {
  for (uint32_t j = 0; j < kBlock; ++j) out[j] = std::max(out[j], in[j]);
}

// out = level where the slot is selected and level differs from before.
inline void TakeChanged(uint8_t* __restrict out, const uint8_t* __restrict level,
                        const uint8_t* __restrict before,
                        const uint8_t* __restrict select) noexcept {
  for (uint32_t j = 0; j < kBlock; ++j) {
    const auto take = static_cast<uint8_t>(select[j] & (level[j] != before[j] ? 0xff : 0));
    out[j] = static_cast<uint8_t>(out[j] ^ ((out[j] ^ level[j]) & take));
  }
}

// True when two blocks hold the same levels. The halves' differences are
// folded into one 16-byte vector, then tested as two 64-bit words.
inline bool SameBlock(const uint8_t* a, const uint8_t* b) noexcept {
  constexpr uint32_t kHalf = kBlock / 2;
  uint8_t diff[kHalf];
  for (uint32_t j = 0; j < kHalf; ++j)
    diff[j] = static_cast<uint8_t>((a[j] ^ b[j]) | (a[kHalf + j] ^ b[kHalf + j]));
  uint64_t low;
  uint64_t high;
  std::memcpy(&low, diff, 8);
  std::memcpy(&high, diff + 8, 8);
  return (low | high) == 0;
}

// The frame loops: `blocks` whole blocks from slot 1 (pointers at data
// index 1), `bits` one mask word a block.

QUORVANE_VECTOR_CLONES
void TakeUnkeptBlocks(uint8_t* out, const uint8_t* in, const uint8_t* select, const uint32_t* bits,
                      uint32_t blocks) noexcept {
  for (uint32_t block = 0; block < blocks; ++block) {
    const uint32_t at = block * kBlock;
    if (bits[block] == kFullBlock) continue;
    if (bits[block] == 0) {
      std::memcpy(out + at, in + at, kBlock);
    } else {
      TakeUnkept(out + at, in + at, select + at);
    }
  }
}

QUORVANE_VECTOR_CLONES
void MaxUnkeptBlocks(uint8_t* out, const uint8_t* in, const uint8_t* select, const uint32_t* bits,
                     uint32_t blocks) noexcept {
  for (uint32_t block = 0; block < blocks; ++block) {
    const uint32_t at = block * kBlock;
    if (bits[block] == kFullBlock) continue;
    if (bits[block] == 0) {
      Max(out + at, in + at);
    } else {
      MaxUnkept(out + at, in + at, select + at);
    }
  }
}

// Blocks the sender left as they were cost one compare; in the others the
// selected slots that changed take the new level, and before takes them all.
QUORVANE_VECTOR_CLONES
void TrackBlocks(uint8_t* out, uint8_t* before, const uint8_t* level, const uint8_t* select,
                 const uint32_t* bits, uint32_t blocks) noexcept {
  for (uint32_t block = 0; block < blocks; ++block) {
    const uint32_t at = block * kBlock;
    if (SameBlock(level + at, before + at)) continue;
    if (bits[block] != 0) TakeChanged(out + at, level + at, before + at, select + at);
    std::memcpy(before + at, level + at, kBlock);
  }
}

// Whole blocks in data indices [1, end).
constexpr uint32_t BlocksBelow(uint32_t end) noexcept { return end > 1 ? (end - 1) / kBlock : 0; }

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
  m_block_bits.fill(0);
  m_select.fill(0);
}

void CDmxMaskedFrame::SetMask(const DmxMask& mask) noexcept {
  m_mask = mask;
  m_mode = !mask.Any() ? Mode::kNone : mask.All() ? Mode::kAll : Mode::kSome;
  constexpr uint32_t kBytesPerBlock = kBlock / 8;
  for (uint32_t block = 0; block < kBlocks; ++block) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < kBytesPerBlock; ++k)
      word |= uint32_t{mask.bits[block * kBytesPerBlock + k]} << (8 * k);
    m_block_bits[block] = word;
  }
  m_select[0] = 0;
  for (uint32_t slot = 1; slot <= kMaxSlots; ++slot)
    m_select[slot] = static_cast<uint8_t>(-int{mask.Test(slot)});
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
  if (&source == &m_frame) return;  // every slot would keep its level
  const uint32_t source_length = source.Length();
  m_frame.Extend(source_length);
  uint8_t* const out = m_frame.data.data();
  const uint8_t* const in = source.data.data();
  const uint8_t* const select = m_select.data();
  // Below the source's length unmasked slots take the source's level.
  const uint32_t blocks = BlocksBelow(source_length);
  TakeUnkeptBlocks(out + 1, in + 1, select + 1, m_block_bits.data(), blocks);
  for (uint32_t i = 1 + blocks * kBlock; i < source_length; ++i)
    out[i] = static_cast<uint8_t>((out[i] & select[i]) | (in[i] & ~select[i]));
  // Past it they go to 0.
  const uint32_t frame_length = m_frame.Length();
  for (uint32_t i = std::max<uint32_t>(source_length, 1); i < frame_length; ++i)
    out[i] &= select[i];
}

void CDmxMaskedFrame::MergeMax(const DmxFrame& source) noexcept {
  if (m_mode == Mode::kAll || &source == &m_frame) return;
  const uint32_t source_length = source.Length();
  m_frame.Extend(source_length);
  uint8_t* const out = m_frame.data.data();
  const uint8_t* const in = source.data.data();
  const uint8_t* const select = m_select.data();  // all 0 in mode none
  const uint32_t blocks = BlocksBelow(source_length);
  MaxUnkeptBlocks(out + 1, in + 1, select + 1, m_block_bits.data(), blocks);
  for (uint32_t i = 1 + blocks * kBlock; i < source_length; ++i)
    out[i] = std::max(out[i], static_cast<uint8_t>(in[i] & ~select[i]));
}

void CDmxMaskedFrame::TrackChanges(std::span<const uint8_t> slots, DmxFrame& previous) noexcept {
  const auto n = static_cast<uint32_t>(std::min<size_t>(slots.size(), kMaxSlots));
  if (m_mode == Mode::kNone) {
    previous.length = static_cast<uint16_t>(n + 1);
    previous.data[0] = 0;
    if (n) std::memmove(previous.data.data() + 1, slots.data(), n);
    return;
  }
  m_frame.Extend(n + 1);
  previous.Extend(n + 1);
  uint8_t* const out = m_frame.data.data();
  uint8_t* const before = previous.data.data();
  const uint8_t* const level = slots.data();      // level[i - 1] belongs to data index i
  const uint8_t* const select = m_select.data();  // every slot's byte is set in mode all
  const uint32_t blocks = BlocksBelow(n + 1);
  TrackBlocks(out + 1, before + 1, level, select + 1, m_block_bits.data(), blocks);
  for (uint32_t i = 1 + blocks * kBlock; i <= n; ++i) {
    const uint8_t now = level[i - 1];
    if (select[i] && now != before[i]) out[i] = now;
    before[i] = now;
  }
  // Masked channels the sender no longer sends, and that it held up, go to 0.
  const uint32_t end = std::min(m_frame.Length(), previous.Length());
  for (uint32_t i = n + 1; i < end; ++i) {
    if (select[i] && before[i] != 0) out[i] = 0;
  }
  previous.length = static_cast<uint16_t>(n + 1);
}

void CDmxMaskedFrame::ReleaseMasked(const DmxFrame* remaining) noexcept {
  if (m_mode == Mode::kNone) return;
  const uint32_t kept = remaining ? remaining->Length() : 0;
  uint8_t* const out = m_frame.data.data();
  const uint32_t frame_length = m_frame.Length();
  for (uint32_t i = 1; i < frame_length; ++i) {
    if (m_select[i] == 0) continue;
    out[i] = i < kept ? remaining->data[i] : 0;
  }
}
