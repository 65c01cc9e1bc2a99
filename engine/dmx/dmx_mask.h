// The 512-bit channel mask and the masked merge of network DMX senders.
// Channels whose mask bit is clear take the highest level of the senders
// (HTP); channels whose bit is set take the latest change from any sender
// (LTP): a masked channel moves only when some sender changes it, and then to
// that sender's new value. Bit i (LSB first in byte i / 8) stands for slot
// i + 1. The masked frame keeps a mode (none, all or some bits set) and the
// mask as one word per block of 32 slots; the merges work a block at a time
// (compare and blend 32 bytes at once), skip blocks whose word says there is
// nothing to do, and change tracking skips blocks whose levels did not change.
// Worker thread, under the engine lock (the callers' lock; nothing here locks).
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct DmxMask {
  static constexpr uint32_t kBytes = 64;

  std::array<uint8_t, kBytes> bits{};

  void Clear() noexcept { bits.fill(0); }
  void Or(const DmxMask& other) noexcept;
  bool Any() const noexcept;
  bool All() const noexcept;

  // Slot 1..512; slots outside that range read clear and are not written.
  bool Test(uint32_t slot) const noexcept;
  void Set(uint32_t slot, bool on = true) noexcept;
};

// The plain frame record the merge keeps per sender: a length counting the
// start code (0..513) and the start code with 512 slots; copied as a whole.
struct DmxFrame {
  static constexpr uint32_t kMaxLength = 513;

  uint16_t length = 0;
  std::array<uint8_t, kMaxLength> data{};

  // Grows the length to min(n, 513) when that is larger, zeroing the newly
  // covered bytes; never shrinks.
  void Extend(uint32_t n) noexcept;
  // The length bounded to the record, whatever was stored in it.
  uint32_t Length() const noexcept { return length < kMaxLength ? length : kMaxLength; }
};

class CDmxMaskedFrame {
 public:
  enum class Mode : uint8_t { kNone = 0, kAll = 1, kSome = 2 };

  // Slots compared and blended at once: two 16-byte vector registers, one of
  // 32 bytes.
  static constexpr uint32_t kBlockSlots = 32;
  static constexpr uint32_t kBlocks = 512 / kBlockSlots;

  CDmxMaskedFrame() noexcept { Init(); }

  // Mode none, length 0, mask clear (data bytes are left alone).
  void Init() noexcept;
  // Stores the mask and derives the mode from it.
  void SetMask(const DmxMask& mask) noexcept;

  // Takes the first sender's frame into the unmasked channels: in mode none
  // the whole record is copied (the length may shrink); in mode some the
  // frame grows to the source, unmasked slots below the source length take
  // the source level and unmasked slots past it become 0.
  void MergeFrom(const DmxFrame& source) noexcept;
  // Folds a further sender into the unmasked channels by highest level,
  // below the source's length only.
  void MergeMax(const DmxFrame& source) noexcept;
  // Applies a sender's new slots (slot 1 first, at most 512 used) to the
  // masked channels where they differ from that sender's previous frame, and
  // makes the previous frame the new one. A sender that shortened its frame
  // releases the masked channels it dropped. The slots must not share bytes
  // with the merged frame or with the previous frame.
  void TrackChanges(std::span<const uint8_t> slots, DmxFrame& previous) noexcept;
  // A sender left: the masked channels take the level of the sender still
  // there (its previous frame; 0 past its length, or everywhere when no
  // sender is left), so no masked channel keeps the level of one that is
  // gone. The frame keeps its length.
  void ReleaseMasked(const DmxFrame* remaining) noexcept;

  Mode GetMode() const noexcept { return m_mode; }
  const DmxFrame& Frame() const noexcept { return m_frame; }
  DmxFrame& Frame() noexcept { return m_frame; }
  const DmxMask& Mask() const noexcept { return m_mask; }

 private:
  Mode m_mode = Mode::kNone;
  DmxFrame m_frame;
  DmxMask m_mask;
  // Bit j of word b stands for slot b * 32 + j + 1: 0 means the block has no
  // masked slot, all ones that every slot is masked.
  std::array<uint32_t, kBlocks> m_block_bits{};
  // The mask spread out to one byte per data index (0xff where the slot's
  // bit is set; index 0, the start code, always 0) so that a block blends
  // with AND/OR, without bit tests.
  std::array<uint8_t, DmxFrame::kMaxLength> m_select{};
};
