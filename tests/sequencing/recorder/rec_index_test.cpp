/*
 * Checks random access into a recording against a plain scan of its frames. Recordings are written
 * in memory, an index is attached to the stream with its length, and a position it gives is tested
 * by the frame it holds and by feeding the bytes from its offset to a copy of its decoder, which
 * must yield the frames still to come. Recordings without frames and a detached index must give an
 * empty frame.
 */
#include "sequencing/recorder/rec_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_file.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_index_test {

namespace {

using Bytes = std::vector<uint8_t>;

struct STimed {
  uint32_t time;
  Bytes frame;
  bool operator==(const STimed&) const = default;
};

// The buffer comes before the stream because members are initialised in that order and the stream
// is built on it.
struct SRecording {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream{buffer};
  uint64_t Size() const { return stream.Length(); }
  std::span<const uint8_t> Contents() const { return {buffer.Data(), stream.Length()}; }
};

void Write(SRecording& recording, const std::vector<STimed>& frames) {
  CRecFileWriter writer(recording.stream);
  for (const STimed& f : frames) writer.Add(f.frame, f.time);
  ASSERT_TRUE(writer.Finish());
}

// A recording of sparse changes over a still rig, with some length changes,
// 40 ms apart on average, sometimes two frames with one time.
std::vector<STimed> Frames(std::mt19937& random, uint32_t count, uint32_t start) {
  std::vector<STimed> frames;
  Bytes frame(513);
  uint32_t time = start;
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t k = random() % 8; k > 0; --k) frame[1 + random() % 512] = static_cast<uint8_t>(random());
    if (random() % 25 == 0) frame.resize(1 + random() % 513);
    frames.push_back({time, frame});
    // Times never go down; of two frames with equal times the later one is the answer for that
    // time.
    time += random() % 5 == 0 ? 0 : 1 + random() % 80;
  }
  return frames;
}

// What continuing from a position yields: the frames still to come.
std::vector<STimed> Continue(const SRecording& recording, const CRecIndex::SPosition& position) {
  std::vector<STimed> frames;
  // A copy, as feeding changes the decoder and the position is const.
  CRecDecoder decoder = position.decoder;
  std::span<const uint8_t> rest = recording.Contents().subspan(position.offset);
  while (!rest.empty()) {
    // Feed returns how many bytes it took. One event is looked at per call, so this relies on Feed
    // stopping after each frame.
    rest = rest.subspan(decoder.Feed(rest));
    if (decoder.Event() == CRecDecoder::EEvent::kFrame) {
      frames.push_back({decoder.FrameTime(), Bytes(decoder.Frame().begin(), decoder.Frame().end())});
    }
  }
  return frames;
}

TEST(RecIndex, FrameAtAnyTimeEqualsALinearDecode) {
  std::mt19937 random(2026);
  for (uint32_t round = 0; round < 6; ++round) {
    const std::vector<STimed> frames = Frames(random, 150 + random() % 300, random() % 2000);
    SRecording recording;
    Write(recording, frames);
    CRecIndex index;
    index.Attach(&recording.stream, recording.Size());
    EXPECT_EQ(index.BaseTime(), frames.front().time);

    // Both ends of the recording and beyond; at 0 the expected frame is empty when the first frame
    // starts later.
    std::vector<uint32_t> times = {0, frames.front().time, frames.back().time, frames.back().time + 1, kRecMaxTimeMs};
    for (uint32_t k = 0; k < 60; ++k) {
      const STimed& f = frames[random() % frames.size()];
      times.push_back(f.time);
      times.push_back(f.time + 1);
      if (f.time > 0) times.push_back(f.time - 1);
    }
    for (const uint32_t t : times) {
      // The linear answer: the last frame at or before t, and those after it.
      Bytes at;
      std::vector<STimed> after;
      // With times 100, 100 and 140 and t = 100, the second frame ends up in at and only the one
      // at 140 goes to after.
      for (const STimed& f : frames) {
        if (f.time <= t) {
          at = f.frame;
        } else {
          after.push_back(f);
        }
      }
      const CRecIndex::SPosition position = index.DecodeAt(t);
      ASSERT_EQ(Bytes(position.frame.begin(), position.frame.begin() + position.frame_length), at)
          << "round " << round << " time " << t;
      ASSERT_EQ(Continue(recording, position), after) << "round " << round << " time " << t;
      ASSERT_EQ(index.Find(t), position.offset);
    }
  }
}

TEST(RecIndex, TimeAtOffsetIsTheNextRecordsTime) {
  SRecording recording;
  Write(recording, {{100, {0, 1}}, {250, {0, 2}}, {400, {0, 3}}});
  CRecIndex index;
  index.Attach(&recording.stream, recording.Size());
  EXPECT_EQ(index.BaseTime(), 100u);
  EXPECT_EQ(index.TimeAtOffset(0), 100u);
  // Offset 1 lies inside the first record, so the answer is the time of the second, 250.
  EXPECT_EQ(index.TimeAtOffset(1), 250u);
  EXPECT_EQ(index.TimeAtOffset(2), 250u) << "the cached scan answers the same";
  EXPECT_EQ(index.TimeAtOffset(recording.Size() - 4), std::nullopt);
  // An earlier offset still gets its answer after a scan that found no further record.
  EXPECT_EQ(index.TimeAtOffset(1), 250u);
}

TEST(RecIndex, EmptyRecordingsGiveAnEmptyFrame) {
  // This stream is never written to, while the next one is finished without a frame.
  SRecording none;
  SRecording lone;
  Write(lone, {});
  for (SRecording* recording : {&none, &lone}) {
    CRecIndex index;
    index.Attach(&recording->stream, recording->Size());
    const CRecIndex::SPosition position = index.DecodeAt(500);
    EXPECT_EQ(position.frame_length, 0u);
    EXPECT_EQ(position.offset, recording->Size());
    EXPECT_EQ(index.BaseTime(), 0u);
  }
  CRecIndex detached;
  detached.Detach();
  EXPECT_EQ(detached.DecodeAt(5).frame_length, 0u);
}

}  // namespace

}  // namespace rec_index_test
