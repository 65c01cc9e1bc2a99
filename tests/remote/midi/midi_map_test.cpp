/*
 * Checks how a mapping table turns DMX levels into MIDI messages and MIDI messages into DMX
 * levels, with no window or real port. In one direction ProcessFrame reads the mapped slots and
 * SendPending writes what changed to a port that records it. In the other, Input stores a level in
 * each matching mapping and the next ProcessFrame puts it into the frame as the output mode asks.
 * The table carries the state between calls, such as sounding notes and values already sent, so
 * tests use a fresh table and the order of calls matters.
 */
#include "remote/midi/midi_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "foundation/records/rec.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_map_test {

namespace {

using Bytes = std::vector<uint8_t>;

// An output port that keeps what it was asked to send, as wire bytes.
class RecordingOut final : public CMidiOutPort {
 public:
  RecordingOut() : CMidiOutPort("test out") {}
  bool IsOpen() override { return true; }
  void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override {
    Bytes bytes{status};
    // MIDI data bytes have seven bits, so a value of 128 or more marks a byte the message does not
    // have. A program change thus ends up as two bytes.
    if (data1 < 128) {
      bytes.push_back(data1);
      if (data2 < 128) bytes.push_back(data2);
    }
    sent.push_back(bytes);
  }
  std::vector<Bytes> sent;
};

// One that only counts.
class CountingOut final : public CMidiOutPort {
 public:
  CountingOut() : CMidiOutPort("test out") {}
  // Keeps no bytes, so the port adds no allocation of its own to the test that counts them.
  void SendShort(uint8_t, uint8_t, uint8_t) override { ++count; }
  uint64_t count = 0;
};

// Controller, note and velocity stay at the struct's defaults, 7, 60 and 64, which the expected
// bytes below depend on. The channel is a signed 32-bit number so that tests can pass ones out of
// range.
SMidiMapping Mapping(uint8_t mode, int32_t dmx_channel = 1, uint8_t midi_channel = 0) {
  SMidiMapping mapping;
  mapping.mode = mode;
  mapping.dmx_channel = dmx_channel;
  mapping.midi_channel = midi_channel;
  return mapping;
}

// Frames of 10 slots with slot 1 at each level in turn; what each frame sent.
std::vector<std::vector<Bytes>> Drive(CMidiMapTable& table, const std::vector<uint8_t>& levels) {
  std::vector<std::vector<Bytes>> batches;
  for (const uint8_t level : levels) {
    CDmxFrame frame;
    frame.SetLength(11);
    frame[1] = level;
    table.ProcessFrame(frame, MidiDmxOut::kPass);
    RecordingOut out;
    table.SendPending(out);
    batches.push_back(out.sent);
  }
  return batches;
}

MidiInEvent Event(uint8_t status, uint8_t data1, uint8_t data2) {
  MidiInEvent event;
  event.status = status;
  event.data1 = data1;
  event.data2 = data2;
  return event;
}

// 64 * 255 / 127 is 128.5 and rounds up to 129. Back again, 254 * 127 + 127 is 32385, exactly 127
// * 255, where without the added 127 the division would give 126.
TEST(MidiMapConversion, ValuesAndLevelsScaleAsTheWireExpects) {
  EXPECT_EQ(MidiValueToLevel(127), 255);
  EXPECT_EQ(MidiValueToLevel(64), 129);
  EXPECT_EQ(MidiValueToLevel(0), 0);
  EXPECT_EQ(LevelToMidiValue(255), 127);
  EXPECT_EQ(LevelToMidiValue(254), 127);  // the first level whose rounding the +127 decides
  EXPECT_EQ(LevelToMidiValue(128), 64);
  EXPECT_EQ(LevelToMidiValue(1), 0);
  EXPECT_EQ(LevelToMidiValue(2), 1);
}

TEST(MidiMapRecords, NewRecordsHoldTheDefaults) {
  const LRecPtr record = LRec::Create(&MidiMappingSchema());
  ASSERT_TRUE(record);
  const SMidiMapping mapping = SMidiMapping::FromRecord(record.get());
  EXPECT_EQ(mapping.dmx_channel, 1);
  EXPECT_EQ(mapping.midi_channel, 0);
  EXPECT_EQ(mapping.controller, 7);
  EXPECT_EQ(mapping.note, 60);
  EXPECT_EQ(mapping.velocity, 64);
  EXPECT_EQ(mapping.mode, 1);
}

// Each row: a mode, the levels of slot 1 frame after frame, and the bytes
// sent after each frame. Note 60 (0x3C), velocity 64 (0x40) on channel 1.
struct ModeCase {
  const char* what;
  uint8_t mode;
  std::vector<uint8_t> levels;
  // One entry per level; an empty one means that frame sent nothing.
  std::vector<std::vector<Bytes>> sent;
};

TEST(MidiMapTable, DmxLevelsBecomeTheMessagesOfEachMode) {
  // A repeated controller value is not sent again, and a note is stopped by a note-on with
  // velocity 0. In the note number row, 200 is past the last note, 127, so it stops 62 and strikes
  // nothing. The toggle switches on a rise, so the falls to 0 send nothing and only arm the next
  // rise.
  const std::vector<ModeCase> cases = {
      {"controller follows the level", 1, {255, 128, 1, 1},
       {{{0xB0, 7, 127}}, {{0xB0, 7, 64}}, {{0xB0, 7, 0}}, {}}},
      {"switch: one note-on and one note-off", 2, {100, 200, 250, 50},
       {{}, {{0x90, 0x3C, 0x40}}, {}, {{0x90, 0x3C, 0}}}},
      {"velocity: level 1 is off, 2 strikes with velocity 1", 3, {2, 1, 255},
       {{{0x90, 0x3C, 1}}, {{0x90, 0x3C, 0}}, {{0x90, 0x3C, 127}}}},
      {"note number: 60 then 62 stops 60 and strikes 62", 4, {60, 62, 200},
       {{{0x90, 60, 0x40}}, {{0x90, 60, 0}, {0x90, 62, 0x40}}, {{0x90, 62, 0}}}},
      {"program: 200 sends nothing, 3 sends two bytes", 5, {200, 3, 3},
       {{}, {{0xC0, 3}}, {}}},
      {"toggle: each rise past 128 switches", 6, {200, 0, 200, 0},
       {{{0x90, 0x3C, 0x40}}, {}, {{0x90, 0x3C, 0}}, {}}},
      {"none sends nothing", 0, {255, 0}, {{}, {}}},
  };
  for (const ModeCase& row : cases) {
    CMidiMapTable table;
    table.Insert(0, Mapping(row.mode));
    EXPECT_EQ(Drive(table, row.levels), row.sent) << row.what;
  }
}

TEST(MidiMapTable, ChangesWhileTheOutputWaitsLeaveOnlyTheFinalState) {
  CMidiMapTable table;
  table.Insert(0, Mapping(1));
  // No send between the frames: each overwrites what the mapping has waiting, so one message goes
  // out instead of three.
  for (const uint8_t level : {10, 100, 255}) {
    CDmxFrame frame;
    frame.SetLength(2);
    frame[1] = level;
    table.ProcessFrame(frame, MidiDmxOut::kPass);
  }
  RecordingOut out;
  EXPECT_EQ(table.SendPending(out), 1u);
  EXPECT_EQ(out.sent, (std::vector<Bytes>{{0xB0, 7, 127}}));
}

TEST(MidiMapTable, MidiInputSetsTheLevelsOfEveryMatchingMapping) {
  CMidiMapTable table;
  table.Insert(0, Mapping(1, 1));      // CC 7
  table.Insert(1, Mapping(2, 2));      // note 60 switch
  table.Insert(2, Mapping(3, 3));      // note 60 velocity
  table.Insert(3, Mapping(4, 4));      // any note
  table.Insert(4, Mapping(5, 5));      // program
  table.Insert(5, Mapping(6, 6));      // toggle note 60
  table.Insert(6, Mapping(6, 7));      // a second toggle on the same note
  table.Insert(7, Mapping(1, 8, 1));   // CC 7 on MIDI channel 2

  table.Input(Event(0xB0, 7, 127));
  table.Input(Event(0x90, 60, 64));
  table.Input(Event(0xC0, 9, 0));
  std::vector<uint8_t> levels;
  for (uint32_t i = 0; i < table.Count(); ++i) levels.push_back(table.EntryAt(i).midi_in_level);
  // Velocity 64 scales to 129, while the note number 60 and the program 9 are taken as they are.
  // The last mapping listens on the second MIDI channel and is still 0.
  EXPECT_EQ(levels, (std::vector<uint8_t>{255, 255, 129, 60, 9, 255, 255, 0}));

  table.Input(Event(0xB0, 7, 64));
  table.Input(Event(0x80, 60, 0));     // note-off: toggles ignore it
  table.Input(Event(0x90, 60, 100));   // a second press toggles both back
  table.Input(Event(0xB1, 7, 1));
  levels.clear();
  for (uint32_t i = 0; i < table.Count(); ++i) levels.push_back(table.EntryAt(i).midi_in_level);
  // Controller value 64 gives 129 and velocity 100 gives 201. The note-off cleared the other note
  // mappings but the next press set them again, and 1 on the second channel scales to 2.
  EXPECT_EQ(levels, (std::vector<uint8_t>{129, 255, 201, 60, 9, 0, 0, 2}));

  table.Input(Event(0x90, 60, 0));     // velocity 0 is a note-off
  EXPECT_EQ(table.EntryAt(1).midi_in_level, 0);
  EXPECT_EQ(table.EntryAt(2).midi_in_level, 0);
  EXPECT_EQ(table.EntryAt(3).midi_in_level, 0);
}

TEST(MidiMapTable, LongMessagesAreIgnored) {
  CMidiMapTable table;
  table.Insert(0, Mapping(1));
  const uint8_t sysex[] = {0xB0, 7, 127};
  // The short fields would match the mapping and give 255; long_bytes alone makes the event a long
  // one.
  MidiInEvent event = Event(0xB0, 7, 127);
  event.long_bytes = sysex;
  table.Input(event);
  EXPECT_EQ(table.EntryAt(0).midi_in_level, 0);
}

TEST(MidiMapTable, ReplaceGrowsTheFrameToReachTheMappedChannel) {
  CMidiMapTable table;
  table.Insert(0, Mapping(5, 20));
  table.Input(Event(0xC0, 77, 0));
  CDmxFrame frame;
  frame.SetLength(11);
  for (uint32_t slot = 1; slot <= 10; ++slot) frame[slot] = 5;
  table.ProcessFrame(frame, MidiDmxOut::kReplace);
  // Channel 20 needs 21 bytes, as the start code takes slot 0. The gap is filled with zeros.
  ASSERT_EQ(frame.Length(), 21u);
  for (uint32_t slot = 1; slot <= 10; ++slot) EXPECT_EQ(frame[slot], 5) << slot;
  for (uint32_t slot = 11; slot <= 19; ++slot) EXPECT_EQ(frame[slot], 0) << slot;
  EXPECT_EQ(frame[20], 77);
}

TEST(MidiMapTable, OutputModesPassReplaceOrTakeTheHigher) {
  struct Row {
    MidiDmxOut mode;
    uint8_t slot1, slot2;
  };
  // Slot 1 comes in at 100 and slot 2 at 10; MIDI set both to 50.
  for (const Row row : {Row{MidiDmxOut::kPass, 100, 10}, Row{MidiDmxOut::kReplace, 50, 50},
                        Row{MidiDmxOut::kHighest, 100, 50}}) {
    CMidiMapTable table;
    table.Insert(0, Mapping(5, 1));
    table.Insert(1, Mapping(5, 2));
    table.Input(Event(0xC0, 50, 0));
    CDmxFrame frame;
    frame.SetLength(3);
    frame[1] = 100;
    frame[2] = 10;
    table.ProcessFrame(frame, row.mode);
    EXPECT_EQ(frame[1], row.slot1) << static_cast<int>(row.mode);
    EXPECT_EQ(frame[2], row.slot2) << static_cast<int>(row.mode);
  }
}

TEST(MidiMapTable, MappingsOutsideTheChannelRangeNeverTouchTheFrame) {
  CMidiMapTable table;
  // Slot 0 is the start code and 512 the last channel. 65536 + 3 would become 3 if cut to 16 bits,
  // which is why slot 3 is watched.
  for (const int32_t channel : {0, -1, 513, 65536 + 3}) table.Insert(table.Count(), Mapping(5, channel));
  table.Input(Event(0xC0, 99, 0));
  CDmxFrame frame;
  frame.SetLength(5);
  frame[3] = 7;
  table.ProcessFrame(frame, MidiDmxOut::kReplace);
  EXPECT_EQ(frame.StartCode(), 0);
  EXPECT_EQ(frame.Length(), 5u);
  EXPECT_EQ(frame[3], 7);
  RecordingOut out;
  EXPECT_EQ(table.SendPending(out), 0u);
}

TEST(MidiMapTable, AMappingPastTheFramesEndReadsNothingThere) {
  CMidiMapTable table;
  table.Insert(0, Mapping(1, 3));
  CDmxFrame frame;
  frame.SetLength(4);
  frame[3] = 200;
  frame.SetLength(3);  // slot 3 keeps its byte, out of sight
  // Reading the hidden 200 would send controller value 100.
  table.ProcessFrame(frame, MidiDmxOut::kPass);
  RecordingOut out;
  EXPECT_EQ(table.SendPending(out), 0u);
}

TEST(MidiMapTable, ANewOutputStopsSoundingNotesAndSendsEveryControllerAgain) {
  CMidiMapTable table;
  table.Insert(0, Mapping(1, 1));
  table.Insert(1, Mapping(2, 2));
  Drive(table, {255});  // slot 1 only: the controller at 127
  CDmxFrame frame;
  frame.SetLength(3);
  frame[1] = 255;
  frame[2] = 255;
  table.ProcessFrame(frame, MidiDmxOut::kPass);
  RecordingOut first;
  table.SendPending(first);
  // The controller already went out as 127 and has not changed, so only the note-on is new.
  ASSERT_EQ(first.sent, (std::vector<Bytes>{{0x90, 0x3C, 0x40}}));

  table.ResetOutput();
  RecordingOut second;
  table.SendPending(second);
  // Without another frame the reset itself queues the messages: the controller goes out as 0, not
  // as its last 127, and the sounding note is stopped.
  EXPECT_EQ(second.sent, (std::vector<Bytes>{{0xB0, 7, 0}, {0x90, 0x3C, 0}}));
}

TEST(MidiMapTable, StructureFollowsInsertRemoveAndMove) {
  CMidiMapTable table;
  // An index past the end appends.
  for (int32_t channel = 1; channel <= 4; ++channel) table.Insert(99, Mapping(1, channel));
  table.Remove(1);  // 1 3 4
  // The target is the index the mapping has after the move.
  table.Move(0, 2);  // 3 4 1
  table.Move(2, 0);  // 1 3 4
  table.Move(1, 2);  // 1 4 3
  table.Update(0, Mapping(2, 9));
  std::vector<uint16_t> channels;
  for (uint32_t i = 0; i < table.Count(); ++i) channels.push_back(table.EntryAt(i).dmx_channel);
  EXPECT_EQ(channels, (std::vector<uint16_t>{9, 4, 3}));
  EXPECT_EQ(table.EntryAt(0).mode, 2u);
}

TEST(MidiMapTable, FramesInputAndSendsAllocateNothing) {
  CMidiMapTable table;
  // The mappings run through all seven modes and all sixteen MIDI channels.
  for (int32_t channel = 1; channel <= 512; ++channel) {
    table.Insert(table.Count(), Mapping(static_cast<uint8_t>(channel % 7), channel,
                                        static_cast<uint8_t>(channel % 16)));
  }
  CountingOut out;
  CDmxFrame frame;
  frame.SetLength(513);
  table.ProcessFrame(frame, MidiDmxOut::kHighest);
  table.SendPending(out);  // the first send makes room for the table's messages
  g_allocations = 0;
  g_counting = true;
  for (uint32_t turn = 0; turn < 1000; ++turn) {
    frame.SetLength(513);
    for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = static_cast<uint8_t>(turn + slot);
    table.Input(Event(static_cast<uint8_t>(0xB0 | (turn & 15)), 7, static_cast<uint8_t>(turn & 127)));
    table.ProcessFrame(frame, MidiDmxOut::kHighest);
    table.SendPending(out);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // Shows that the loop did send, so a count of zero allocations means something.
  EXPECT_GT(out.count, 1000u);
}

}  // namespace

}  // namespace midi_map_test
