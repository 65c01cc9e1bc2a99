/*
 * Keeps the control values of the instruments in one DMX frame and makes edits to them undoable. A
 * value edit first collects Change entries with old and new values, then writes them through
 * WriteValue, then hands them to Record; reading before writing keeps the old values true. Undo
 * records carry an id instead of a pointer, which Restore and RestoreSlots look up in a locked
 * registry, so a record may outlive its object. An address move copies raw slots and tells the
 * slots listener, not the value listener. m_last_key decides whether the next edit merges.
 */
#include "equipment/lists/eq_unit_values.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/model/eq_undo_blocks.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/records/undo_strm.h"

namespace {

// Ids count up from 1 and are not reused, so an id left in an undo record can't come to mean a
// later object. The mutex guards the map and the counter, not the objects the pointers lead to.
struct ValuesRegistry {
  std::mutex mutex;
  std::map<uint64_t, CEqUnitValues*> live;
  uint64_t next = 1;
};

ValuesRegistry& Registry() {
  static ValuesRegistry registry;
  return registry;
}

// One change in an undo block: u16 instrument, u8 control, u16 value, host
// byte order (scratch storage only).
constexpr size_t kChangeBytes = 5;

// Writes the low byte first, the order in which Restore puts the bytes together again: unit 258
// becomes 2, 1. The layout here and the offsets in Restore must change together.
void PutChange(std::vector<uint8_t>& out, uint16_t unit, uint8_t control, uint16_t value) {
  const auto put16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(unit);
  out.push_back(control);
  put16(value);
}

}  // namespace

CEqUnitValues::CEqUnitValues(CEqScnSet& set) : m_set(set) {
  // The frame takes its full length at once because WriteSlots and ResetFootprint index it without
  // growing it.
  m_frame.SetLength(CDmxFrame::kMaxLength);
  ValuesRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  m_id = registry.next++;
  registry.live.emplace(m_id, this);
}

CEqUnitValues::~CEqUnitValues() {
  ValuesRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.live.erase(m_id);
}

CEqUnitValues* CEqUnitValues::FromId(uint64_t id) {
  ValuesRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  const auto found = registry.live.find(id);
  return found == registry.live.end() ? nullptr : found->second;
}

uint32_t CEqUnitValues::ControlMax(uint32_t count) noexcept { return count >= 2 ? 0xffffu : 0xffu; }

// Footprint 10 gives 503, so its last slot is 512. A footprint of 0 counts as 1 and gives 512.
uint16_t CEqUnitValues::HighestAddress(uint32_t footprint) noexcept {
  if (footprint >= CDmxFrame::kMaxSlots) return 1;
  return static_cast<uint16_t>(CDmxFrame::kMaxLength - std::max<uint32_t>(footprint, 1));
}

const CEqChannelEntry* CEqUnitValues::EntryOf(size_t control) const noexcept {
  const CEqCtlChannelMap& map = m_set.ChannelMap();
  return control < map.Count() ? &map.Entries()[control] : nullptr;
}

// Base and channel both count from 1, hence the minus one: base 10 with channel 3 is slot 12.
// Value and WriteValue take 0 as the sign that there is nothing to read or write.
uint32_t CEqUnitValues::SlotOf(size_t unit, size_t control) const noexcept {
  const CEqChannelEntry* entry = EntryOf(control);
  const CEqInstrument* instrument = m_set.Instrument(unit);
  if (!entry || !instrument) return 0;
  return instrument->Base() + entry->channel - 1u;
}

uint32_t CEqUnitValues::Value(size_t unit, size_t control) const noexcept {
  const uint32_t slot = SlotOf(unit, control);
  if (slot == 0) return 0;
  const CEqChannelEntry& entry = *EntryOf(control);
  // The cap keeps the result within 16 bits, so the casts into Change lose nothing.
  return std::min(m_frame.GetValue(slot, entry.count, entry.lsb), ControlMax(entry.count));
}

void CEqUnitValues::WriteValue(size_t unit, size_t control, uint32_t value) {
  const uint32_t slot = SlotOf(unit, control);
  if (slot == 0) return;
  const CEqChannelEntry& entry = *EntryOf(control);
  value = std::min(value, ControlMax(entry.count));
  m_frame.SetValue(slot, entry.count, entry.lsb, value);
  // The listener is called after the frame is written and gets the clamped value, not the one
  // asked for.
  if (m_listener) m_listener({unit, control, value, slot, entry.count, entry.lsb});
}

std::vector<size_t> CEqUnitValues::GangEdit(LHandler* undo, size_t control, size_t unit, uint32_t value,
                                            std::span<const size_t> selection, bool relative) {
  const CEqChannelEntry* entry = EntryOf(control);
  if (!entry || unit >= m_set.InstrumentCount()) return {};
  const int64_t max = ControlMax(entry->count);
  value = static_cast<uint32_t>(std::min<int64_t>(value, max));
  std::vector<size_t> targets;
  // An instrument outside the selection is edited alone, and the selection stays untouched.
  if (std::find(selection.begin(), selection.end(), unit) == selection.end()) {
    targets.push_back(unit);
  } else {
    for (const size_t selected : selection) {
      if (selected < m_set.InstrumentCount()) targets.push_back(selected);
    }
  }
  // Taken before any write, while the edited instrument still has its old value. Going from 100 to
  // 130 gives 30; a selected one-channel control at 240 then stops at 255, and a later move by -30
  // takes it to 225, since each edit starts from the current values.
  const int64_t delta = static_cast<int64_t>(value) - static_cast<int64_t>(Value(unit, control));
  std::vector<Change> changes;
  changes.reserve(targets.size());
  for (const size_t target : targets) {
    const uint32_t old_value = Value(target, control);
    uint32_t new_value = value;
    if (relative && target != unit)
      new_value = static_cast<uint32_t>(std::clamp<int64_t>(old_value + delta, 0, max));
    changes.push_back({static_cast<uint16_t>(target), static_cast<uint8_t>(control),
                       static_cast<uint16_t>(old_value), static_cast<uint16_t>(new_value)});
  }
  for (const Change& change : changes) WriteValue(change.unit, control, change.new_value);
  // The key holds the selection in its given order, so the same instruments listed in another
  // order don't merge.
  Record(undo, changes, MergeKey{control, unit, std::vector<size_t>(selection.begin(), selection.end())});
  return targets;
}

std::vector<size_t> CEqUnitValues::CopyValues(LHandler* undo, size_t from, std::span<const size_t> selection) {
  if (from >= m_set.InstrumentCount()) return {};
  std::vector<size_t> written;
  std::vector<Change> changes;
  for (const size_t target : selection) {
    // Skipping the source means its values can't change during the copy.
    if (target == from || target >= m_set.InstrumentCount()) continue;
    for (size_t control = 0; control < m_set.ControlCount(); ++control) {
      changes.push_back({static_cast<uint16_t>(target), static_cast<uint8_t>(control),
                         static_cast<uint16_t>(Value(target, control)),
                         static_cast<uint16_t>(Value(from, control))});
    }
    written.push_back(target);
  }
  for (const Change& change : changes) WriteValue(change.unit, change.control, change.new_value);
  // Without a key this record neither continues the previous one nor lets a following edit
  // continue it.
  Record(undo, changes, std::nullopt);
  return written;
}

std::array<uint8_t, 3> CEqUnitValues::ColorOf(size_t unit, std::span<const size_t, 3> entries, bool cmy) const {
  std::array<uint8_t, 3> rgb{};
  for (size_t i = 0; i < 3; ++i) {
    const CEqChannelEntry* entry = EntryOf(entries[i]);
    // A missing entry leaves its component at 0, for CMY as well.
    if (!entry) continue;
    const uint64_t max = ControlMax(entry->count);
    // Adding max / 2 rounds to the nearest byte: 32768 of 65535 gives 128, where plain division
    // would give 127.
    const uint64_t scaled = (uint64_t{Value(unit, entries[i])} * 255 + max / 2) / max;
    rgb[i] = static_cast<uint8_t>(cmy ? 255 - scaled : scaled);
  }
  return rgb;
}

void CEqUnitValues::SetColor(LHandler* undo, std::span<const size_t, 3> entries, bool cmy,
                             const std::array<uint8_t, 3>& rgb, std::span<const size_t> selection) {
  std::vector<Change> changes;
  for (const size_t unit : selection) {
    if (unit >= m_set.InstrumentCount()) continue;
    for (size_t i = 0; i < 3; ++i) {
      const CEqChannelEntry* entry = EntryOf(entries[i]);
      if (!entry) continue;
      const uint32_t byte = cmy ? 255u - rgb[i] : rgb[i];
      // A two-channel control gets exactly byte x 257, so 128 becomes 32896, which ColorOf turns
      // back into 128. One channel takes the byte itself.
      const uint32_t value = ControlMax(entry->count) * byte / 255u;
      changes.push_back({static_cast<uint16_t>(unit), static_cast<uint8_t>(entries[i]),
                         static_cast<uint16_t>(Value(unit, entries[i])), static_cast<uint16_t>(value)});
    }
  }
  for (const Change& change : changes) WriteValue(change.unit, change.control, change.new_value);
  constexpr size_t kColorKey = static_cast<size_t>(-1);  // no control or unit: a colour edit
  Record(undo, changes, MergeKey{kColorKey, kColorKey, std::vector<size_t>(selection.begin(), selection.end())});
}

// Merge keys count down from -2, since -1 belongs to SetColor: tag 0 gives -2 and tag 1 gives -3.
// Settings for a missing control or instrument are skipped, and the others still apply.
void CEqUnitValues::SetValues(LHandler* undo, std::span<const Setting> settings, uint32_t merge_tag,
                              std::span<const size_t> selection, std::string_view name) {
  std::vector<Change> changes;
  changes.reserve(settings.size());
  for (const Setting& setting : settings) {
    const CEqChannelEntry* entry = EntryOf(setting.control);
    if (!entry || setting.unit >= m_set.InstrumentCount()) continue;
    const uint32_t value = std::min(setting.value, ControlMax(entry->count));
    changes.push_back({static_cast<uint16_t>(setting.unit), static_cast<uint8_t>(setting.control),
                       static_cast<uint16_t>(Value(setting.unit, setting.control)), static_cast<uint16_t>(value)});
  }
  for (const Change& change : changes) WriteValue(change.unit, change.control, change.new_value);
  // A tag of its own beside every control index: these edits never merge with a strip's.
  const size_t key = static_cast<size_t>(-2) - merge_tag;
  // Record takes the action name from m_undo_name, so the name is swapped in for this one call and
  // the usual one put back afterwards.
  std::string kept = std::exchange(m_undo_name, std::string(name));
  Record(undo, changes, MergeKey{key, key, std::vector<size_t>(selection.begin(), selection.end())});
  m_undo_name = std::move(kept);
}

uint32_t CEqUnitValues::RestoreIndex() {
  // The static registers the function once, on first use, and later calls answer the same index.
  static const uint32_t index = CUndoStrm::RegisterRestore(&CEqUnitValues::Restore);
  return index;
}

// Runs after the values are written, so the old ones come from the changes, not from the frame.
// Without an undo handler or changes no record is made.
void CEqUnitValues::Record(LHandler* undo, std::span<const Change> changes, std::optional<MergeKey> key) {
  // Compared before m_last_key is replaced on the next line. Dragging a control from 10 to 20 and
  // on to 30 with the same selection gives equal keys, so the second edit continues the first
  // record.
  const bool merge = key && m_last_key && *key == *m_last_key;
  m_last_key = std::move(key);
  if (!undo || changes.empty()) return;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  for (const Change& change : changes) {
    PutChange(before, change.unit, change.control, change.old_value);
    PutChange(after, change.unit, change.control, change.new_value);
  }
  CUndoStrm entry(undo, m_id, RestoreIndex(), m_undo_name, CUndoStrm::kGroupNone,
                  merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  entry.WriteBlock(before);  // skipped when the record is reopened: the first values stay
  entry.ClearSkip();
  entry.WriteBlock(after);
}

void CEqUnitValues::Restore(uint64_t context, CUndoStrm& stream, bool redo) {
  CEqUnitValues* values = FromId(context);
  // The object may have been destroyed since the record was made.
  if (!values) return;
  CEqUndoBlocks blocks;
  if (!blocks.Read(stream, redo)) return;
  // An edit made after an undo or redo must not merge into a record from before it.
  values->BreakMerge();
  const std::span<const uint8_t> changes = blocks.Restored();
  const uint8_t* bytes = changes.data();
  const auto n = static_cast<uint32_t>(changes.size());
  // Steps through whole five-byte changes and ignores an incomplete rest. WriteValue drops
  // instruments or controls that no longer exist and tells the listener of the others.
  for (uint32_t at = 0; at + kChangeBytes <= n; at += kChangeBytes) {
    const auto unit = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    const uint8_t control = bytes[at + 2];
    const auto value = static_cast<uint16_t>(bytes[at + 3] | (bytes[at + 4] << 8));
    values->WriteValue(unit, control, value);
  }
}

void CEqUnitValues::MoveFootprint(CDmxFrame& frame, uint32_t from, uint32_t to, uint32_t footprint) {
  // Moving four slots from 10 to 12 writes 12 and 13 first and then needs the old levels of 12 and
  // 13 for 14 and 15; without the snapshot they would already be overwritten. Old slots outside
  // the new range keep their levels.
  CDmxFrame snapshot;
  snapshot.Assign(frame);
  for (uint32_t k = 0; k < footprint && to + k < CDmxFrame::kMaxLength; ++k) {
    frame.SetLength(std::max(frame.Length(), to + k + 1));
    frame[to + k] = from + k < CDmxFrame::kMaxLength ? snapshot.LevelAt(from + k) : 0;
  }
}

uint16_t CEqUnitValues::MoveInstrument(LHandler* undo, size_t unit, uint32_t base, bool pass_through) {
  const CEqInstrument* instrument = m_set.Instrument(unit);
  if (!instrument) return 0;
  const uint32_t footprint = m_set.Footprint();
  const auto to = static_cast<uint16_t>(std::clamp<uint32_t>(base, LowestAddress(), HighestAddress(footprint)));
  const uint16_t from = instrument->Base();
  // A value edit after a move starts a new record, even with the same control and selection.
  m_last_key.reset();
  if (pass_through || to == from) {
    m_set.SetInstrumentAddress(undo, unit, to);
    return to;
  }
  // The limit matters for a footprint above 512, whose start is held at 1 but whose end would pass
  // the last slot.
  const uint32_t last = std::min<uint32_t>(to + footprint - 1, CDmxFrame::kMaxSlots);
  std::vector<uint8_t> before(m_frame.Data().begin() + to, m_frame.Data().begin() + last + 1);
  MoveFootprint(m_frame, from, to, footprint);
  std::vector<uint8_t> after(m_frame.Data().begin() + to, m_frame.Data().begin() + last + 1);
  {
    // The group joins the slot record and the address change. The slot record has a scope of its
    // own, so it is closed before SetInstrumentAddress runs.
    CUndoStrmGroup group(undo, m_set.ActionName(0).View());
    {
      CUndoStrm slots(undo, m_id, RestoreSlotsIndex(), m_set.ActionName(0).View());
      slots.WriteU16(to);
      slots.WriteBlock(before);
      slots.WriteBlock(after);
      // The first slot stands at both ends because RestoreSlots reads it from the front for redo
      // and pops it from the back for undo.
      slots.WriteU16(to);
    }
    m_set.SetInstrumentAddress(undo, unit, to);
  }
  if (m_slots_listener) m_slots_listener(to, last - to + 1);
  return to;
}

uint32_t CEqUnitValues::RestoreSlotsIndex() {
  static const uint32_t index = CUndoStrm::RegisterRestore(&CEqUnitValues::RestoreSlots);
  return index;
}

void CEqUnitValues::RestoreSlots(uint64_t context, CUndoStrm& stream, bool redo) {
  CEqUnitValues* values = FromId(context);
  if (!values) return;
  // Must come before the blocks are read, as the number lies outside them at either end.
  const uint16_t first = redo ? stream.ReadU16() : stream.PopU16();
  CEqUndoBlocks blocks;
  if (!blocks.Read(stream, redo)) return;
  values->BreakMerge();
  values->WriteSlots(first, blocks.Restored());
}

void CEqUnitValues::WriteSlots(uint32_t first, std::span<const uint8_t> levels) {
  if (first < 1 || first > CDmxFrame::kMaxSlots) return;
  // Cut at slot 512: eight levels from slot 510 on write only 510, 511 and 512.
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(levels.size()), CDmxFrame::kMaxLength - first);
  for (uint32_t k = 0; k < count; ++k) m_frame[first + k] = levels[k];
  if (count > 0 && m_slots_listener) m_slots_listener(first, count);
}

void CEqUnitValues::ResetFootprint(size_t unit, std::optional<size_t> source) {
  const CEqInstrument* instrument = m_set.Instrument(unit);
  if (!instrument) return;
  const uint32_t footprint = m_set.Footprint();
  const CEqInstrument* from = source ? m_set.Instrument(*source) : nullptr;
  // A source that doesn't exist is treated like none, and the footprint is zeroed.
  if (from) {
    MoveFootprint(m_frame, from->Base(), instrument->Base(), footprint);
  } else {
    for (uint32_t k = 0; k < footprint && instrument->Base() + k < CDmxFrame::kMaxLength; ++k)
      m_frame[instrument->Base() + k] = 0;
  }
  m_last_key.reset();
  // The slots were changed directly, so each control is written again with its own value to let
  // the listener hear it.
  for (size_t control = 0; control < m_set.ControlCount(); ++control)
    WriteValue(unit, control, Value(unit, control));
}
