/*
 * Translates between DMX levels and MIDI messages in both directions through one table of entries.
 * ProcessFrame compares a frame with each entry's state and marks what has changed, and
 * SendPending later turns the marked entries into messages. In the other direction, Input stores
 * levels in the entries it matches, and the next ProcessFrame in a writing mode puts them into the
 * frame. Edits to the table refresh the indexes before releasing the mutex, so Input does not look
 * up stale positions.
 */
#include "remote/midi/midi_map.h"

#include <algorithm>
#include <array>

#include "engine/dmx/dmx_frame.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "foundation/records/rec.h"

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kSwitchLevel = 128;  // a level at or above it counts as "on"
constexpr uint8_t kAbsent = 255;       // a data byte SendShort leaves out
constexpr int32_t kLastChannel = 512;
constexpr uint32_t kChannelKeys = 16;  // MIDI channels

// The fields stand in the order of MidiMappingField, whose values are used as indices to read
// them; reordering one without the other would mix up the values.
constexpr std::array<LRecField, 6> kMappingFields{
    RecI32Field(FourCC("dmch"), 1), RecU8Field(FourCC("mdch"), 0),  RecU8Field(FourCC("mdcc"), 7),
    RecU8Field(FourCC("mdnt"), 60), RecU8Field(FourCC("mdvl"), 64), RecU8Field(FourCC("mode"), 1),
};
constexpr std::array<LRecField, 1> kSetFields{
    RecListField(FourCC("spmd"), kMidiMapClass, kMidiMappingType),
};

}  // namespace

const LRecSchema& MidiMappingSchema() {
  static const LRecSchema schema(kMidiMapClass, kMidiMappingType, kMappingFields);
  return schema;
}

const LRecSchema& MidiMapSetSchema() {
  static const LRecSchema schema(kMidiMapClass, kMidiMapSetType, kSetFields);
  return schema;
}

// Modes 0 to 6 stay, and 7 or more become 0. Items that are null are passed over and not counted.
uint32_t ResetUnknownModes(LRec& set) {
  uint32_t reset = 0;
  for (uint32_t i = 0; i < set.ItemCount(kMidiMapSetList); ++i) {
    LRecRef mapping = set.Item(kMidiMapSetList, i);
    if (!mapping || mapping->GetU8(kMidiMapMode) < kMidiMapModes) continue;
    mapping.SetU8(nullptr, kMidiMapMode, 0);
    ++reset;
  }
  return reset;
}

// A null record gives the default mapping: control change 7 on MIDI channel 0 for DMX channel 1.
// Rebuild relies on this to keep one entry per item, so that table and set indices agree.
SMidiMapping SMidiMapping::FromRecord(const LRec* record) noexcept {
  SMidiMapping mapping;
  if (!record) return mapping;
  mapping.dmx_channel = record->GetI32(kMidiMapDmxChannel);
  mapping.midi_channel = record->GetU8(kMidiMapMidiChannel);
  mapping.controller = record->GetU8(kMidiMapController);
  mapping.note = record->GetU8(kMidiMapNote);
  mapping.velocity = record->GetU8(kMidiMapVelocity);
  mapping.mode = record->GetU8(kMidiMapMode);
  return mapping;
}

// Writes only the mapping's values, so an entry being updated keeps its sounding note and pending
// output. DMX channel 513 becomes 0, which ProcessFrame skips, but the entry keeps its place in
// the table. A controller byte of 200 becomes 72. The mode is taken unmasked, and one past 6
// matches no case in the engine.
void MidiMapEntry::Take(const SMidiMapping& mapping) noexcept {
  const bool in_range = mapping.dmx_channel >= 1 && mapping.dmx_channel <= kLastChannel;
  dmx_channel = in_range ? static_cast<uint16_t>(mapping.dmx_channel) : 0;
  // Bytes from a file may hold anything; the wire takes 4-bit channels and
  // 7-bit data.
  midi_channel = mapping.midi_channel & 0x0F;
  controller = mapping.controller & 0x7F;
  note = mapping.note & 0x7F;
  velocity = mapping.velocity & 0x7F;
  mode = mapping.mode;
}

void CMidiMapTable::Insert(uint32_t index, const SMidiMapping& mapping) {
  std::lock_guard lock(m_mutex);
  MidiMapEntry entry;
  entry.Take(mapping);
  const size_t at = std::min<size_t>(index, m_entries.size());
  m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
  Reindex();
}

void CMidiMapTable::Remove(uint32_t index) {
  std::lock_guard lock(m_mutex);
  if (index >= m_entries.size()) return;
  m_entries.erase(m_entries.begin() + index);
  Reindex();
}

// `to` is the entry's final position. With A B C D, moving 0 to 2 gives B C A D, and moving 2 to 0
// gives C A B D; the entries between shift by one and the engine state travels along.
void CMidiMapTable::Move(uint32_t from, uint32_t to) {
  std::lock_guard lock(m_mutex);
  if (from >= m_entries.size() || to >= m_entries.size() || from == to) return;
  const auto first = m_entries.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  Reindex();
}

void CMidiMapTable::Update(uint32_t index, const SMidiMapping& mapping) {
  std::lock_guard lock(m_mutex);
  if (index >= m_entries.size()) return;
  m_entries[index].Take(mapping);
  Reindex();
}

void CMidiMapTable::Rebuild(const LRec* set) {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
  const uint32_t count = set ? set->ItemCount(kMidiMapSetList) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    MidiMapEntry entry;
    entry.Take(SMidiMapping::FromRecord(set->Item(kMidiMapSetList, i)));
    m_entries.push_back(entry);
  }
  Reindex();
}

// A counting sort: the first pass counts each key one slot further on, the running sum turns
// counts into run starts, and the second pass fills the runs in table order. Keys 2, 0, 2 with
// `keys` 3 give starts 0 1 1 3 and entries 1 0 2. A negative key leaves the entry out; other keys
// must be below `keys`, which the masks in Take ensure.
void CMidiMapTable::SInputIndex::Build(const std::vector<MidiMapEntry>& all, uint32_t keys,
                                       int32_t (*key_of)(const MidiMapEntry&)) {
  starts.assign(keys + 1, 0);
  entries.clear();
  for (const MidiMapEntry& entry : all) {
    const int32_t key = key_of(entry);
    if (key >= 0) ++starts[static_cast<uint32_t>(key) + 1];
  }
  for (uint32_t key = 0; key < keys; ++key) starts[key + 1] += starts[key];
  entries.resize(starts[keys]);
  // A separate write position per key, because ForEach needs `starts` unchanged.
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  for (size_t i = 0; i < all.size(); ++i) {
    const int32_t key = key_of(all[i]);
    if (key >= 0) entries[next[static_cast<uint32_t>(key)]++] = static_cast<uint32_t>(i);
  }
}

// Each entry lands in at most one index, chosen by its mode; mode 0 and unknown modes land in
// none. Channel 2 with controller 7 has key 263, and Input must compute its key the same way.
void CMidiMapTable::Reindex() {
  m_by_controller.Build(m_entries, kChannelKeys * 128, [](const MidiMapEntry& entry) {
    return entry.mode == 1 ? int32_t{entry.midi_channel} * 128 + entry.controller : -1;
  });
  m_by_note.Build(m_entries, kChannelKeys * 128, [](const MidiMapEntry& entry) {
    const bool by_note = entry.mode == 2 || entry.mode == 3 || entry.mode == 6;
    return by_note ? int32_t{entry.midi_channel} * 128 + entry.note : -1;
  });
  m_by_channel.Build(m_entries, kChannelKeys, [](const MidiMapEntry& entry) {
    return entry.mode == 4 || entry.mode == 5 ? int32_t{entry.midi_channel} : -1;
  });
}

void CMidiMapTable::Reserve(uint32_t count) {
  std::lock_guard lock(m_mutex);
  m_entries.reserve(count);
}

uint32_t CMidiMapTable::Count() {
  std::lock_guard lock(m_mutex);
  return static_cast<uint32_t>(m_entries.size());
}

// Returns a copy, so the caller can read it after the mutex is released. An index past the end
// gives a default entry.
MidiMapEntry CMidiMapTable::EntryAt(uint32_t index) {
  std::lock_guard lock(m_mutex);
  return index < m_entries.size() ? m_entries[index] : MidiMapEntry{};
}

// Only records what is due and sends nothing; a later change before the send overwrites the
// earlier one.
void CMidiMapTable::NoteFrameLevel(MidiMapEntry& entry, uint8_t level) noexcept {
  const uint8_t previous = entry.previous_level;
  const bool rose = previous < kSwitchLevel && level >= kSwitchLevel;
  switch (entry.mode) {
    case 1: {
      // Compares the 7-bit values, not the levels: 128 and 129 both convert to 64, so a step
      // between them sends nothing.
      const uint8_t value = LevelToMidiValue(level);
      if (value != entry.midi_out_value) {
        entry.midi_out_value = value;
        entry.dirty = true;
      }
      return;  // a controller keeps no previous level
    }
    case 2:
      if (rose) {
        entry.pending_note = entry.note;
        entry.midi_out_value = entry.velocity;
        entry.dirty = true;
      } else if (previous >= kSwitchLevel && level < kSwitchLevel) {
        entry.pending_note = kMidiNoNote;
        entry.dirty = true;
      }
      break;
    case 3:
      if (level != previous) {
        const uint8_t value = LevelToMidiValue(level);
        // A velocity of 0 would mean note off, so level 1, which converts to 0, silences the note;
        // level 2 is the lowest that sounds.
        entry.pending_note = value > 0 ? entry.note : kMidiNoNote;
        entry.midi_out_value = value;
        entry.dirty = true;
      }
      break;
    case 4:
      if (level != previous) {
        // Levels 1 to 127 are the note number itself, so 60 strikes note 60. Level 0 and levels
        // from 128 up mean silence.
        const bool strikes = level >= 1 && level < kSwitchLevel;
        entry.pending_note = strikes ? level : kMidiNoNote;
        entry.midi_out_value = entry.velocity;
        entry.dirty = true;
      }
      break;
    case 5:
      // A level from 128 up names no program and leaves the last one pending, but it still becomes
      // the previous level. Going 10, 200, 10 therefore marks program 10 again.
      if (level != previous && level < kSwitchLevel) {
        entry.pending_note = level;
        entry.dirty = true;
      }
      break;
    case 6:
      if (rose) {
        // A toggle not yet sent counts: two presses before a send cancel out.
        const bool on = entry.dirty ? entry.pending_note != kMidiNoNote : entry.sounding_note != kMidiNoNote;
        entry.pending_note = on ? kMidiNoNote : entry.note;
        entry.midi_out_value = entry.velocity;
        entry.dirty = true;
      }
      break;
    default:
      break;
  }
  entry.previous_level = level;
}

void CMidiMapTable::ProcessFrame(CDmxFrame& frame, MidiDmxOut output_mode) {
  std::lock_guard lock(m_mutex);
  // This pass reads the incoming levels before the second one overwrites any slot, so mappings
  // sharing a channel all see the same level and this frame's MIDI levels are not sent back out.
  for (MidiMapEntry& entry : m_entries) {
    if (entry.dmx_channel == 0 || entry.dmx_channel >= frame.Length()) continue;
    NoteFrameLevel(entry, frame[entry.dmx_channel]);
  }
  if (output_mode != MidiDmxOut::kReplace && output_mode != MidiDmxOut::kHighest) return;
  for (const MidiMapEntry& entry : m_entries) {
    if (entry.dmx_channel == 0) continue;
    // The length counts the start code, so reaching channel 10 takes 11 slots.
    if (frame.Length() <= entry.dmx_channel) frame.SetLength(entry.dmx_channel + 1u);
    uint8_t& slot = frame[entry.dmx_channel];
    // When mappings share a channel, kReplace leaves the level of the last one in the table. With
    // 100 incoming and entries at 200 and 50, kReplace gives 50 and kHighest 200.
    slot = output_mode == MidiDmxOut::kReplace ? entry.midi_in_level : std::max(slot, entry.midi_in_level);
  }
}

uint32_t CMidiMapTable::SendPending(CMidiOutPort& port) {
  std::lock_guard send_lock(m_send_mutex);
  m_outbox.clear();
  {
    std::lock_guard lock(m_mutex);
    if (m_outbox.capacity() < 2 * m_entries.size()) m_outbox.reserve(2 * m_entries.size());
    for (MidiMapEntry& entry : m_entries) {
      if (!entry.dirty) continue;
      entry.dirty = false;
      // The old note ends before a new one starts, using the channel and number it was struck
      // with, as Update may have changed the mapping since. This comes before the mode is looked
      // at, so a note also ends after its entry changed mode.
      if (entry.sounding_note != kMidiNoNote) {
        m_outbox.push_back({static_cast<uint8_t>(kNoteOn | entry.sounding_channel), entry.sounding_note, 0});
        entry.sounding_note = kMidiNoNote;
      }
      switch (entry.mode) {
        case 1:
          m_outbox.push_back(
              {static_cast<uint8_t>(kControlChange | entry.midi_channel), entry.controller, entry.midi_out_value});
          break;
        case 2:
        case 3:
        case 4:
        case 6:
          if (entry.pending_note != kMidiNoNote) {
            m_outbox.push_back(
                {static_cast<uint8_t>(kNoteOn | entry.midi_channel), entry.pending_note, entry.midi_out_value});
            entry.sounding_channel = entry.midi_channel;
            entry.sounding_note = entry.pending_note;
          }
          break;
        case 5:
          // ResetOutput leaves 255 here, which is no program, so nothing is sent for it.
          if (entry.pending_note < kSwitchLevel) {
            m_outbox.push_back({static_cast<uint8_t>(kProgramChange | entry.midi_channel), entry.pending_note, kAbsent});
          }
          break;
        default:
          break;
      }
    }
  }
  for (const SShortMessage& message : m_outbox) port.SendShort(message.status, message.data1, message.data2);
  return static_cast<uint32_t>(m_outbox.size());
}

void CMidiMapTable::Input(const MidiInEvent& event) {
  // Accepts only statuses 0x80 to 0xEF, which carry a channel in their low four bits; system
  // messages begin at 0xF0.
  if (!event.long_bytes.empty() || event.status < 0x80 || event.status >= 0xF0) return;
  if (event.data1 > 0x7F || event.data2 > 0x7F) return;  // no MIDI data byte
  const uint8_t kind = event.status & 0xF0;
  const uint8_t channel = event.status & 0x0F;
  const bool note_on = kind == kNoteOn && event.data2 > 0;
  const bool note_off = kind == kNoteOff || (kind == kNoteOn && event.data2 == 0);
  const uint32_t key = uint32_t{channel} * 128 + event.data1;
  std::lock_guard lock(m_mutex);
  if (kind == kControlChange) {
    m_by_controller.ForEach(key, [&](uint32_t index) {
      m_entries[index].midi_in_level = MidiValueToLevel(event.data2);
    });
    return;
  }
  if (kind == kProgramChange) {
    m_by_channel.ForEach(channel, [&](uint32_t index) {
      MidiMapEntry& entry = m_entries[index];
      // Modes 4 and 5 share this index, so the mode decides which kind of message an entry
      // follows.
      if (entry.mode == 5) entry.midi_in_level = event.data1;
    });
    return;
  }
  if (!note_on && !note_off) return;
  m_by_note.ForEach(key, [&](uint32_t index) {
    MidiMapEntry& entry = m_entries[index];
    if (entry.mode == 6) {
      // Only the press toggles, between 0 and 255; the release is ignored, so the level stays
      // after the key comes up.
      if (note_on) entry.midi_in_level = entry.midi_in_level >= kSwitchLevel ? 0 : 255;
      return;
    }
    // Mode 2 ignores how hard the key was struck, while mode 3 scales it: velocity 64 gives level
    // 129.
    const uint8_t on_level = entry.mode == 2 ? 255 : MidiValueToLevel(event.data2);
    entry.midi_in_level = note_on ? on_level : 0;
  });
  m_by_channel.ForEach(channel, [&](uint32_t index) {
    MidiMapEntry& entry = m_entries[index];
    if (entry.mode == 4) entry.midi_in_level = note_on ? event.data1 : 0;
  });
}

// The sounding note is kept on purpose, since SendPending needs it to switch the note off. For
// controllers the stored value 0 makes the next frame differ whenever its level converts to more
// than 0, so the current value follows.
void CMidiMapTable::ResetOutput() {
  std::lock_guard lock(m_mutex);
  for (MidiMapEntry& entry : m_entries) {
    entry.midi_out_value = 0;
    entry.pending_note = kMidiNoNote;
    entry.dirty = true;
  }
}

// Modes 1, 5 and 6 keep their levels until their next message. The frame shows the drop at the
// next ProcessFrame that writes levels.
void CMidiMapTable::ClearNoteLevels() {
  std::lock_guard lock(m_mutex);
  for (MidiMapEntry& entry : m_entries) {
    if (entry.mode >= 2 && entry.mode <= 4) entry.midi_in_level = 0;
  }
}
