// The values the instrument strips edit: a 513-slot frame with the current
// DMX level of every slot as the strips know it, and the edits made on it.
// A control (an entry of the scene set's channel map) of instrument u holds
// a big-endian value over its n channels: slot = base(u) - 1 + channel, then
// every lsb-stride slots. A control of one channel takes 0..255; one of two
// or more channels takes 0..65535, so every value fits the 16-bit fields of
// the undo record and of the effect runner's SetValue.
// Gang edit: when the edited instrument is selected, every selected
// instrument is set, either to the value itself or (relative) moved by the
// same difference, clamped to the control's range. One undo record per
// edit holds each changed instrument's old and new value; edits of the same
// control, instrument and selection in a row merge into the first record,
// so Undo brings back exactly the values from before the first of them.
// Address move: the instrument's footprint values go with it, copied from a
// snapshot of the frame (the old and new ranges may overlap); values that
// would land past slot 512 are dropped.
// Every value written is handed to the value listener (the effect runner
// and the driver's generated frame in the window).
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dmx/dmx_frame.h"

class CEqScnSet;
class CUndoStrm;
class LHandler;
struct CEqChannelEntry;

class CEqUnitValues {
 public:
  // One value written: instrument, channel-map entry, value, and the slots
  // it covers (first slot, count, stride).
  struct Written {
    size_t unit;
    size_t control;
    uint32_t value;
    uint32_t slot;
    uint32_t count;
    uint32_t stride;
  };
  using ValueListener = std::function<void(const Written&)>;
  // Slots first .. first + count - 1 were written as they stand (an address
  // move and its undo).
  using SlotsListener = std::function<void(uint32_t first, uint32_t count)>;

  explicit CEqUnitValues(CEqScnSet& set);
  ~CEqUnitValues();
  CEqUnitValues(const CEqUnitValues&) = delete;
  CEqUnitValues& operator=(const CEqUnitValues&) = delete;

  uint64_t Id() const noexcept { return m_id; }
  static CEqUnitValues* FromId(uint64_t id);

  CEqScnSet& Set() const noexcept { return m_set; }
  CDmxFrame& Frame() noexcept { return m_frame; }
  const CDmxFrame& Frame() const noexcept { return m_frame; }
  void SetValueListener(ValueListener listener) { m_listener = std::move(listener); }
  void SetSlotsListener(SlotsListener listener) { m_slots_listener = std::move(listener); }
  // The action name of the value undo records.
  void SetUndoName(std::string_view name) { m_undo_name = std::string(name); }

  // The highest value of a control of `count` channels: 255 for one
  // channel, 65535 for two or more.
  static uint32_t ControlMax(uint32_t count) noexcept;
  // The start addresses an instrument of footprint F may take: 1 ..
  // 513 - F (1 .. 1 when F is 512 or more).
  static uint16_t LowestAddress() noexcept { return 1; }
  static uint16_t HighestAddress(uint32_t footprint) noexcept;
  // The first slot of control `control` of instrument `unit`; 0 when either
  // does not exist.
  uint32_t SlotOf(size_t unit, size_t control) const noexcept;

  // The value of a control on an instrument (0 when either does not exist).
  uint32_t Value(size_t unit, size_t control) const noexcept;

  // Writes the value (clamped to the control's range) without undo; the
  // listener hears it.
  void WriteValue(size_t unit, size_t control, uint32_t value);

  // The user set control `control` of instrument `unit` to `value`.
  // `selection`: the selected instruments. Answers the instruments written.
  std::vector<size_t> GangEdit(LHandler* undo, size_t control, size_t unit, uint32_t value,
                               std::span<const size_t> selection, bool relative);
  // Copies every control value of instrument `from` to the other
  // instruments of `selection`, in one undo record.
  std::vector<size_t> CopyValues(LHandler* undo, size_t from, std::span<const size_t> selection);
  // Colour triples: three channel-map entries (red, green, blue, or cyan,
  // magenta, yellow when `cmy`). The colour of an instrument as bytes
  // 0..255 (v x 255 / max, rounded; CMY inverted to RGB).
  std::array<uint8_t, 3> ColorOf(size_t unit, std::span<const size_t, 3> entries, bool cmy) const;
  // Sets the colour on every instrument of `selection` (max x byte / 255,
  // CMY inverted) in one undo record, merged with the previous colour edit
  // of the same selection.
  void SetColor(LHandler* undo, std::span<const size_t, 3> entries, bool cmy, const std::array<uint8_t, 3>& rgb,
                std::span<const size_t> selection);
  // Ends undo merging: the next edit starts a record of its own.
  void BreakMerge() noexcept { m_last_key.reset(); }

  // Several values at once (pan and tilt from the pad, keys or MIDI): each
  // clamped to its control's range, one undo record named `name`, merged
  // with the previous one of the same `merge_tag` and `selection`.
  struct Setting {
    size_t unit;
    size_t control;
    uint32_t value;
  };
  void SetValues(LHandler* undo, std::span<const Setting> settings, uint32_t merge_tag,
                 std::span<const size_t> selection, std::string_view name);

  // Copies the F footprint slots from base `from` to base `to` out of a
  // snapshot: slot to + k takes the old level of slot from + k (0 past the
  // frame's length) for k < F and to + k <= 512.
  static void MoveFootprint(CDmxFrame& frame, uint32_t from, uint32_t to, uint32_t footprint);
  // Moves instrument `unit` to `base` (held to the valid addresses): unless
  // `pass_through`, its values go along. One undo step holds the address
  // and the slots the move overwrote, so Undo puts back both. Answers the
  // new base, or 0 when the instrument does not exist.
  uint16_t MoveInstrument(LHandler* undo, size_t unit, uint32_t base, bool pass_through);

  // Zeroes (or copies from `source`'s footprint) the footprint of a new
  // instrument at `unit`; the listener hears every control.
  void ResetFootprint(size_t unit, std::optional<size_t> source);

 private:
  struct MergeKey {
    size_t control;
    size_t unit;
    std::vector<size_t> selection;
    bool operator==(const MergeKey&) const = default;
  };
  struct Change {
    uint16_t unit;
    uint8_t control;
    uint16_t old_value;
    uint16_t new_value;
  };
  static void Restore(uint64_t context, CUndoStrm& stream, bool redo);
  static uint32_t RestoreIndex();
  static void RestoreSlots(uint64_t context, CUndoStrm& stream, bool redo);
  static uint32_t RestoreSlotsIndex();
  void WriteSlots(uint32_t first, std::span<const uint8_t> levels);
  void Record(LHandler* undo, std::span<const Change> changes, std::optional<MergeKey> key);
  const CEqChannelEntry* EntryOf(size_t control) const noexcept;

  CEqScnSet& m_set;
  uint64_t m_id = 0;
  CDmxFrame m_frame;
  ValueListener m_listener;
  SlotsListener m_slots_listener;
  std::string m_undo_name;
  std::optional<MergeKey> m_last_key;
};
