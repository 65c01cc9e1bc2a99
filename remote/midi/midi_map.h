// The MIDI module's mappings and the engine that applies them to the frames
// passing through the module.
// A mapping ties one DMX channel (1..512) to one MIDI channel (0..15) and one
// kind of message; its mode says which:
//   0 none; 1 control change `controller`; 2 note `note`, switched at level
//   128; 3 note `note`, velocity follows the level; 4 any note, the note
//   number follows the level; 5 program change; 6 note `note`, each press
//   toggles.
// Levels and 7-bit values convert as (v x 255 + 63) div 127 (MIDI to DMX)
// and (L x 127 + 127) div 255 (DMX to MIDI); notes, note numbers and
// programs pass unscaled. A note is switched off as a note-on with velocity
// 0.
// Records: class 'ZOZO', a mapping is type 'DMPT' (dmch i32 = 1, mdch u8 = 0,
// mdcc u8 = 7, mdnt u8 = 60, mdvl u8 = 64, mode u8 = 1), a set of mappings is
// type 'DMPS' holding them in its list field `spmd`.
// The table (CMidiMapTable) keeps one entry per mapping, in the set's order,
// with the engine's state: the level last set from MIDI input, the value or
// note waiting to be sent, the note sounding. A mapping whose DMX channel
// lies outside 1..512 (only a file or the preferences can hold one) takes no
// part in frame processing: slot 0, the start code, never changes.
// Output keeps only each entry's latest state: what changes while the output
// waits is sent as its final state.
// Threads: every call takes the table's mutex (recursive), so structure
// changes (main thread), frames and sends (worker) and MIDI input (the MIDI
// thread) may overlap. No allocation while processing frames, input or
// sends.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/records/rec_schema.h"

class CDmxFrame;
class CMidiOutPort;
class LRec;
struct MidiInEvent;

inline constexpr uint32_t kMidiMapClass = FourCC("ZOZO");
inline constexpr uint32_t kMidiMappingType = FourCC("DMPT");
inline constexpr uint32_t kMidiMapSetType = FourCC("DMPS");

// Field indices of a mapping record, and the set's list field.
enum MidiMappingField : uint8_t {
  kMidiMapDmxChannel = 0,   // 'dmch'
  kMidiMapMidiChannel = 1,  // 'mdch'
  kMidiMapController = 2,   // 'mdcc'
  kMidiMapNote = 3,         // 'mdnt'
  kMidiMapVelocity = 4,     // 'mdvl'
  kMidiMapMode = 5,         // 'mode'
};
inline constexpr uint8_t kMidiMapSetList = 0;  // 'spmd'

const LRecSchema& MidiMappingSchema();
const LRecSchema& MidiMapSetSchema();

inline constexpr uint32_t kMidiMapModes = 7;
inline constexpr uint8_t kMidiNoNote = 255;

// Sets the mode of every mapping of `set` whose mode is past the last one
// (only a file, the preferences or a document can hold one) to 0, none,
// which is what the engine makes of it anyway; answers how many it set.
// No undo.
uint32_t ResetUnknownModes(LRec& set);

// The DMX output modes: what the module does to the frames it passes on.
enum class MidiDmxOut : uint32_t {
  kPass = 0,             // unchanged
  kReplace = 1,          // each mapping's MIDI level replaces its slot
  kReplaceWhileIn = 2,   // as kReplace while the input is connected, else kPass
  kHighest = 3,          // each mapped slot takes the higher of both
};

// 7-bit value to level and back.
constexpr uint8_t MidiValueToLevel(uint32_t value) noexcept {
  return static_cast<uint8_t>((value * 255 + 63) / 127);
}
constexpr uint8_t LevelToMidiValue(uint32_t level) noexcept {
  return static_cast<uint8_t>((level * 127 + 127) / 255);
}

// A mapping's values as the record holds them.
struct SMidiMapping {
  int32_t dmx_channel = 1;
  uint8_t midi_channel = 0;
  uint8_t controller = 7;
  uint8_t note = 60;
  uint8_t velocity = 64;
  uint8_t mode = 1;

  static SMidiMapping FromRecord(const LRec* record) noexcept;
};

struct MidiMapEntry {
  uint16_t dmx_channel = 0;  // 1..512; 0 when the mapping's channel is outside
  uint8_t midi_channel = 0;  // 0..15
  uint8_t controller = 0;
  uint8_t note = 0;
  uint8_t velocity = 0;
  uint32_t mode = 0;
  uint8_t midi_in_level = 0;    // the level last set from MIDI input
  uint8_t midi_out_value = 0;   // controller value or velocity to send
  uint8_t previous_level = 0;   // the slot's level in the previous frame
  uint8_t sounding_channel = 0;
  uint8_t sounding_note = kMidiNoNote;  // the note switched on and not yet off
  uint8_t pending_note = kMidiNoNote;   // the note (or program) the next send switches on
  bool dirty = false;

  void Take(const SMidiMapping& mapping) noexcept;
};

class CMidiMapTable {
 public:
  CMidiMapTable() = default;
  CMidiMapTable(const CMidiMapTable&) = delete;
  CMidiMapTable& operator=(const CMidiMapTable&) = delete;

  // Structure, following the mapping set. Insert clamps the index to the
  // end; Remove and Move ignore indices outside; Update copies the values
  // (the engine state stays).
  void Insert(uint32_t index, const SMidiMapping& mapping);
  void Remove(uint32_t index);
  void Move(uint32_t from, uint32_t to);
  void Update(uint32_t index, const SMidiMapping& mapping);
  // One fresh entry per mapping record of the set.
  void Rebuild(const LRec* set);
  // Room for `count` entries, so that inserting up to that many allocates
  // nothing.
  void Reserve(uint32_t count);
  uint32_t Count();
  MidiMapEntry EntryAt(uint32_t index);

  // DMX to MIDI: notes what each mapping must send for the frame's levels,
  // then, for the output modes kReplace and kHighest, writes the MIDI levels
  // into the frame (growing it to reach a mapping's channel).
  // `output_mode` is the effective one (kReplaceWhileIn already resolved).
  void ProcessFrame(CDmxFrame& frame, MidiDmxOut output_mode);
  // Sends what is pending, in table order; answers the number of messages
  // sent. The messages are taken under the table's mutex and sent after it
  // is released: a port's system may hold its own lock while it delivers
  // input to Input, so the table's lock is never held across a send. One
  // sender at a time (the worker).
  uint32_t SendPending(CMidiOutPort& port);
  // MIDI to DMX: every matching mapping takes its new level. Long messages
  // are ignored.
  void Input(const MidiInEvent& event);
  // A new output: every entry forgets what it sent and is sent again (value
  // 0 for controllers; sounding notes switched off).
  void ResetOutput();
  // The MIDI levels of the note mappings (modes 2, 3 and 4) drop to 0.
  void ClearNoteLevels();

 private:
  // Entries by what they listen to, so that one message touches only the
  // entries it matches: a flat list of entry indices per key, `starts`
  // holding where each key's run begins (and one past the last).
  struct SInputIndex {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> entries;
    void Build(const std::vector<MidiMapEntry>& all, uint32_t keys, int32_t (*key_of)(const MidiMapEntry&));
    template <class Visit>
    void ForEach(uint32_t key, Visit&& visit) const {
      if (key + 1 >= starts.size()) return;
      for (uint32_t i = starts[key]; i < starts[key + 1]; ++i) visit(entries[i]);
    }
  };

  void NoteFrameLevel(MidiMapEntry& entry, uint8_t level) noexcept;
  // After every change of the entries (under the mutex).
  void Reindex();

  struct SShortMessage {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
  };

  std::recursive_mutex m_mutex;
  std::vector<MidiMapEntry> m_entries;
  // What one SendPending sends; grows only with the table (two messages an
  // entry at the most), so steady sending allocates nothing.
  std::recursive_mutex m_send_mutex;  // taken before m_mutex
  std::vector<SShortMessage> m_outbox;
  SInputIndex m_by_controller;  // mode 1, by channel x 128 + controller
  SInputIndex m_by_note;        // modes 2, 3 and 6, by channel x 128 + note
  SInputIndex m_by_channel;     // modes 4 and 5, by channel
};
