/*
 * Runs level edits and time edits over recordings held in memory and checks the frames that come
 * out. A list of timed frames is encoded, the rewriting function under test reads it from one
 * stream and writes to another, and the result is decoded into a list again. The fixed cases space
 * their frames 23 ms apart, so range ends and fades fall at known places among them. The last test
 * draws its edits from a fixed seed and also looks frames up through the index, which needs the
 * encoded bytes as well as the decoded list.
 */
#include "sequencing/recorder/rec_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_file.h"
#include "sequencing/recorder/rec_index.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_edit_test {

namespace {

using Bytes = std::vector<uint8_t>;

struct STimed {
  uint32_t time;
  Bytes frame;
  bool operator==(const STimed&) const = default;
};

// Finish() has to run before the length is read, as it completes the recording with its closing
// marker. The stream's length tells how many of the buffer's bytes belong to the recording.
Bytes Encode(const std::vector<STimed>& frames) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  CRecFileWriter writer(out);
  for (const STimed& each : frames) writer.Add(each.frame, each.time);
  EXPECT_TRUE(writer.Finish());
  return Bytes(buffer.Data(), buffer.Data() + out.Length());
}

std::vector<STimed> Decode(const Bytes& recording) {
  LMemStrm in{std::span<const uint8_t>(recording)};
  CRecFileReader reader(in);
  std::vector<STimed> frames;
  while (reader.Next()) frames.push_back({reader.Time(), Bytes(reader.Frame().begin(), reader.Frame().end())});
  return frames;
}

// `Edit` is deduced from the settings and from the function alike, so a level edit cannot be
// paired with the time rewriter. The input stream is built on a span of `recording`, which must
// therefore outlive the rewrite.
template <typename Edit>
std::vector<STimed> Edited(const std::vector<STimed>& frames, const Edit& edit,
                           bool (*rewrite)(LStrm&, LStrm&, const Edit&) noexcept) {
  const Bytes recording = Encode(frames);
  LMemStrm in{std::span<const uint8_t>(recording)};
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  EXPECT_TRUE(rewrite(in, out, edit));
  return Decode(Bytes(buffer.Data(), buffer.Data() + out.Length()));
}

// A frame every 23 ms over `ms`, 513 bytes, every slot at `level`.
std::vector<STimed> Steady(uint32_t ms, uint8_t level, uint32_t length = 513) {
  std::vector<STimed> frames;
  for (uint32_t t = 0; t < ms; t += 23) {
    Bytes frame(length, level);
    // Slot 0 carries the start code, not a level. Writing it needs a `length` of at least 1.
    frame[0] = 0;
    frames.push_back({t, frame});
  }
  return frames;
}

TEST(RecEditLevels, ChangesTheChannelInsideTheRangeAndFadesAtItsEnds) {
  const std::vector<STimed> before = Steady(6000, 200);
  SRecLevelEdit edit;
  edit.start_ms = 2001;  // a frame at 2001 and one at 3979: the ends themselves
  edit.end_ms = 3979;
  edit.fade_in_ms = 0;
  edit.fade_out_ms = 0;
  edit.channel = 5;
  edit.level = 0;
  std::vector<STimed> after = Edited(before, edit, &RecEditLevels);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const uint32_t t = after[i].time;
    ASSERT_EQ(t, before[i].time);
    // Without fades both ends are exclusive: the frames at 2001 (87 * 23) and 3979 (173 * 23) keep
    // 200, and 2024 is the first at 0.
    const bool inside = t > 2001 && t < 3979;
    EXPECT_EQ(after[i].frame[5], inside ? 0 : 200) << t;
    EXPECT_EQ(after[i].frame[6], 200) << t;
  }

  edit.fade_in_ms = 500;
  edit.fade_out_ms = 500;
  after = Edited(before, edit, &RecEditLevels);
  struct Case {
    uint32_t time;
    uint8_t level;
  };
  // Before start: w = (t - 1501) / 500; after end: w = (4479 - t) / 500.
  const Case cases[] = {{1495, 200}, {1748, 101}, {2001, 0}, {3979, 0}, {4232, 101}, {4485, 200}};
  // At 1748, w = 247 / 500 = 0.494, so 200 drops to 200 * 0.506 = 101.2, stored as 101; 4232
  // mirrors it. 1495 and 4485 lie 6 ms outside the fades and keep 200.
  for (const Case& each : cases) {
    const auto found = std::find_if(after.begin(), after.end(), [&](const STimed& f) { return f.time == each.time; });
    ASSERT_NE(found, after.end()) << each.time;
    EXPECT_EQ(found->frame[5], each.level) << each.time;
  }
}

TEST(RecEditLevels, SixteenBitLevelsAndTheMatchBoxStayInsideTheFrame) {
  struct Case {
    uint32_t channel;
    bool match;
    uint32_t reference;
    uint32_t frame_length;
    std::vector<std::pair<uint32_t, uint8_t>> slots;  // slot, level after
    uint32_t length_after;
  };
  const Case cases[] = {
      {511, false, 0, 513, {{511, 0x12}, {512, 0x34}}, 513},
      {512, false, 0, 513, {{512, 0x12}, {511, 50}}, 513},  // the fine byte would be slot 513
      {10, false, 0, 5, {{10, 0x12}, {11, 0x34}, {4, 50}}, 12},  // a short frame grows
      {20, true, 50 * 256 + 50, 513, {{20, 0x12}, {21, 0x34}}, 513},  // within the tolerance
      {20, true, 0x1234, 513, {{20, 50}, {21, 50}}, 513},             // outside it: kept
  };
  for (const Case& each : cases) {
    const std::vector<STimed> before = Steady(200, 50, each.frame_length);
    SRecLevelEdit edit;
    // A frame exactly on the start would not be fully inside the range, so -1 takes in the one at
    // time 0.
    edit.start_ms = -1;
    edit.end_ms = 1000;
    edit.channel = each.channel;
    edit.fine = true;
    edit.match = each.match;
    // Slots at 50 read as 50 * 256 + 50 = 12850. That equals the first matching reference, but is
    // 8190 away from 0x1234 (4660), far over the tolerance of 100. With `match` off the reference
    // of 0 plays no part.
    edit.reference = each.reference;
    edit.tolerance = 100;
    edit.level = 0x1234;
    const std::vector<STimed> after = Edited(before, edit, &RecEditLevels);
    ASSERT_EQ(after.size(), before.size());
    for (const STimed& frame : after) {
      ASSERT_EQ(frame.frame.size(), each.length_after) << "channel " << each.channel;
      for (const auto& [slot, level] : each.slots) {
        EXPECT_EQ(frame.frame[slot], level) << "channel " << each.channel << " slot " << slot;
      }
    }
  }
}

TEST(RecEditTimes, CompressingARangeKeepsOrderAndSpacing) {
  std::vector<STimed> before = Steady(20000, 0);
  // Slots 1 and 2 hold the frame's number, which makes each of the 870 frames unique and lets it
  // be found by content after its time has changed.
  for (size_t i = 0; i < before.size(); ++i) {
    before[i].frame[1] = static_cast<uint8_t>(i >> 8);
    before[i].frame[2] = static_cast<uint8_t>(i);
  }
  SRecTimeEdit edit;
  edit.source_start_ms = 0;
  edit.source_end_ms = 10000;
  edit.dest_start_ms = 0;
  edit.dest_end_ms = 5000;
  const std::vector<STimed> after = Edited(before, edit, &RecEditTimes);
  ASSERT_FALSE(after.empty());
  for (size_t i = 1; i < after.size(); ++i) {
    EXPECT_GE(after[i].time, after[i - 1].time + SRecTimeEdit::kMinSpacingMs) << "frame " << i;
  }
  // The rest follows the end of the range (its first frame may fall within
  // 23 ms of the last compressed one and give way to the next).
  size_t rest = 0;
  for (const STimed& each : before) {
    // Leaves out the frames at 10005 and 10028, which may give way at the seam; 10051 is the first
    // that must survive, at 5051.
    if (each.time < 10050) continue;
    ++rest;
    const auto moved = std::find_if(after.begin(), after.end(), [&](const STimed& f) { return f.frame == each.frame; });
    ASSERT_NE(moved, after.end()) << each.time;
    EXPECT_EQ(moved->time, each.time - 5000);
  }
  // About half the compressed frames remain, twice as fast.
  const size_t compressed = static_cast<size_t>(std::count_if(after.begin(), after.end(), [](const STimed& f) { return f.time < 5000; }));
  EXPECT_GT(compressed, 200u);
  // Halving the times puts frames 11.5 ms apart, too close to keep them all. At 23 ms spacing,
  // 5000 ms has room for 217 + 1 = 218.
  EXPECT_LE(compressed, 5000u / 23 + 1);
  // The spare 3 covers the two frames at the seam, which neither count includes, and one more.
  EXPECT_LE(after.size(), compressed + rest + 3);
}

TEST(RecEditTimes, AnyEditLeavesARecordingInTimeOrderThatTheIndexCanSearch) {
  std::mt19937 random(61);
  for (int round = 0; round < 40; ++round) {
    std::vector<STimed> before;
    uint32_t t = 0;
    for (int i = 0; i < 300; ++i) {
      t += 1 + random() % 60;
      Bytes frame(1 + random() % 40, static_cast<uint8_t>(i));
      frame[0] = random() % 8 == 0 ? 0xCC : 0;
      before.push_back({t, frame});
    }
    SRecTimeEdit edit;
    // `t` is now the last frame's time, at least 300, so neither `t` nor `t / 2` is a zero
    // divisor. The ranges may be empty, overlap or run past the last frame.
    edit.source_start_ms = random() % t;
    edit.source_end_ms = edit.source_start_ms + random() % (t / 2);
    edit.dest_start_ms = random() % t;
    edit.dest_end_ms = edit.dest_start_ms + random() % t;
    edit.keep_rest = random() % 2 == 0;
    edit.settle_ms = random() % 3000;
    const Bytes recording = [&] {
      const Bytes source = Encode(before);
      LMemStrm in{std::span<const uint8_t>(source)};
      LGrowBuffer<uint8_t> buffer;
      LMemStrm out(buffer);
      // EXPECT, because a fatal ASSERT cannot be used in a lambda that returns a value.
      EXPECT_TRUE(RecEditTimes(in, out, edit));
      return Bytes(buffer.Data(), buffer.Data() + out.Length());
    }();
    const std::vector<STimed> after = Decode(recording);
    for (size_t i = 1; i < after.size(); ++i) ASSERT_GE(after[i].time, after[i - 1].time) << "round " << round;
    // The index's binary search finds each frame as a linear read does.
    LMemStrm file{std::span<const uint8_t>(recording)};
    CRecIndex index;
    index.Attach(&file, recording.size());
    for (size_t i = 0; i < after.size(); i += 17) {
      // A lookup by time can return just one of several frames sharing that time, so only the last
      // of such a run is compared.
      if (i + 1 < after.size() && after[i + 1].time == after[i].time) continue;
      const CRecIndex::SPosition position = index.DecodeAt(after[i].time);
      EXPECT_EQ(Bytes(position.frame.begin(), position.frame.begin() + position.frame_length), after[i].frame)
          << "round " << round << " frame " << i;
    }
  }
}

}  // namespace

}  // namespace rec_edit_test
