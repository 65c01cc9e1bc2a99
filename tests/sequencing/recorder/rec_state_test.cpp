/*
 * Checks how the Recorder's state is stored as a chunk and how its time texts are read. States are
 * written inside an outer chunk, whose header is then cut off, and the remaining bytes are opened
 * as a chunk of their own. The tests cover the exact bytes, values out of range, a chunk cut short
 * and odd time texts.
 */
#include "sequencing/recorder/rec_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_state_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The 'RECD' chunk inside an outer 'TEST' chunk, as a module list nests it.
Bytes Written(const SRecState& state) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  {
    // The scope ends the outer chunk before its bytes are copied out.
    LChunkWriter outer(out, FourCC("TEST"));
    WriteRecState(outer, state);
  }
  return Bytes(buffer.Data() + 8, buffer.Data() + out.Length());  // past the outer header
}

bool Read(const Bytes& chunk_bytes, SRecState& state) {
  LMemStrm in{std::span<const uint8_t>(chunk_bytes)};
  LChunkReader chunk(in);
  EXPECT_EQ(chunk.Tag(), kRecStateTag);
  return ReadRecState(chunk, state);
}

TEST(RecState, WritesItsFieldsInOrderAndReadsThemBack) {
  const SRecState state{"file:///Root/show/a.dmx", "00:00:01:00", "00:00:02:15", "00:01:00:00", 1, 3, 2.5f, 2};
  const Bytes bytes = Written(state);
  // Numbers are stored high byte first; 2.5f is 0x40200000.
  const Bytes expected_tail = {
      0x00, 0x01,              // loop mode 1
      0x00, 0x03,              // sync source 3 (system clock)
      0x40, 0x20, 0x00, 0x00,  // fade 2.5 s
      0x00, 0x02,              // playing
  };
  ASSERT_GT(bytes.size(), 8 + expected_tail.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'R', 'E', 'C', 'D'}));
  // The address has 23 characters and a zero, each time 11 and a zero: 24 + 3 * 12 = 60 bytes.
  const std::string texts(bytes.begin() + 8, bytes.begin() + 8 + 23 + 1 + 12 + 12 + 12);
  // The literals are split after each \0, since digits following directly would be read as part of
  // the escape. The sixtieth byte is the last literal's own terminator.
  EXPECT_EQ(texts, std::string("file:///Root/show/a.dmx\0" "00:00:01:00\0" "00:00:02:15\0" "00:01:00:00\0", 60));
  const size_t data_end = 8 + 60 + expected_tail.size();
  EXPECT_EQ(Bytes(bytes.begin() + 60 + 8, bytes.begin() + data_end), expected_tail);
  SRecState read;
  EXPECT_TRUE(Read(bytes, read));
  EXPECT_EQ(read, state);
}

TEST(RecState, ValuesTheEngineCannotTakeReadAsDefaults) {
  struct Case {
    uint16_t loop_mode;
    uint16_t sync_source;
    uint16_t loop_mode_read;
    uint16_t sync_source_read;
  };
  // The highest values accepted, the first ones refused, and the largest that fit the field.
  const Case cases[] = {{2, 4, 2, 4}, {3, 5, 0, 0}, {0xFFFF, 0xFFFF, 0, 0}};
  for (const Case& each : cases) {
    SRecState state;
    state.loop_mode = each.loop_mode;
    state.sync_source = each.sync_source;
    SRecState read;
    EXPECT_TRUE(Read(Written(state), read));
    EXPECT_EQ(read.loop_mode, each.loop_mode_read) << each.loop_mode;
    EXPECT_EQ(read.sync_source, each.sync_source_read) << each.sync_source;
  }
}

TEST(RecState, AChunkCutShortKeepsWhatWasReadAndSaysSo) {
  const SRecState state{"file:///Root/a.dmx", "1", "2", "3", 1, 2, 1.0f, 2};
  Bytes bytes = Written(state);
  bytes.resize(bytes.size() - 2);  // the play state gone
  // Only the low byte of the length needs changing, as the chunk is shorter than 256 bytes.
  bytes[7] = static_cast<uint8_t>(bytes.size() - 8);  // the length says so
  SRecState read;
  EXPECT_FALSE(Read(bytes, read));
  EXPECT_EQ(read.location, state.location);
  EXPECT_EQ(read.sync_source, 2u);
  EXPECT_EQ(read.fade_seconds, 1.0f);
  // The state written held 2; the field not reached keeps the default of a fresh SRecState.
  EXPECT_EQ(read.play_state, 0u);
}

TEST(RecState, TimeTextsReadAtThirtyFramesASecond) {
  struct Case {
    const char* text;
    int64_t ms;
  };
  // Fifteen frames of 30 are 500 ms, giving 10500. In the last case 29 frames are 966.67 ms,
  // rounded up to 967.
  const Case cases[] = {
      {"00:00:10:15", 10500},  {"00:01:00:00", 60000}, {"-00:00:01:00", -1000},
      {"", 0},                 {"junk", 0},
      {"23:59:59:29", 86399967},
  };
  for (const Case& each : cases) EXPECT_EQ(RecStateTimeMs(each.text), each.ms) << each.text;
  // Numbers past any field's range stay within a day.
  const int64_t huge = RecStateTimeMs("99999999999999999999999:99999999999:00");
  EXPECT_GE(huge, 0);
  // 86400000 is 24 * 3600 * 1000, the milliseconds of a day.
  EXPECT_LT(huge, int64_t{86400000});
}

}  // namespace

}  // namespace rec_state_test
