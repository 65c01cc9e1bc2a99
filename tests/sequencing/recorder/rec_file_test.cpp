#include "sequencing/recorder/rec_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_index.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_file_test {

namespace {

using Bytes = std::vector<uint8_t>;

struct STimed {
  uint32_t time;
  Bytes frame;
  bool operator==(const STimed&) const = default;
};

// A recording held in memory.
struct SRecording {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream{buffer};
  uint64_t Size() const { return stream.Length(); }
};

void Write(SRecording& recording, const std::vector<STimed>& frames) {
  CRecFileWriter writer(recording.stream);
  for (const STimed& f : frames) writer.Add(f.frame, f.time);
  ASSERT_TRUE(writer.Finish());
}

std::vector<STimed> ReadAll(LStrm& stream) {
  std::vector<STimed> frames;
  CRecFileReader reader(stream);
  while (reader.Next()) frames.push_back({reader.Time(), Bytes(reader.Frame().begin(), reader.Frame().end())});
  EXPECT_FALSE(reader.Failed());
  return frames;
}

// Frames that tell their source apart: slot 1 holds `tag`, slot 2 the index.
std::vector<STimed> Frames(std::mt19937& random, uint32_t count, uint32_t start, uint32_t step, uint8_t tag) {
  std::vector<STimed> frames;
  uint32_t time = start;
  for (uint32_t i = 0; i < count; ++i) {
    Bytes frame(3 + random() % 40);
    frame[1] = tag;
    frame[2] = static_cast<uint8_t>(i);
    for (size_t s = 3; s < frame.size(); ++s) frame[s] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
    frames.push_back({time, frame});
    time += random() % (step + 1);  // equal times too
  }
  return frames;
}

// A stream whose every operation fails.
class FailingStrm final : public LStrm {
 public:
  FailingStrm() : LStrm(kReadWrite) {}
  void SetPos(uint64_t) override {}
  void SetEOF() override { SetError(kWriteFailed); }
  void Write(std::span<const uint8_t>) override { SetError(kWriteFailed); }
  uint64_t Read(std::span<uint8_t>) override {
    SetError(kReadFailed);
    return 0;
  }
};

TEST(RecFile, WrittenFramesReadBackWithAKeyFrameEverySixty) {
  std::mt19937 random(3);
  const std::vector<STimed> frames = Frames(random, 130, 500, 40, 7);
  SRecording recording;
  Write(recording, frames);
  EXPECT_EQ(ReadAll(recording.stream), frames);

  // The record types, header by header.
  CRecDecoder decoder;
  std::span<const uint8_t> rest(recording.buffer.Data(), recording.Size());
  uint32_t index = 0;
  while (!rest.empty()) {
    rest = rest.subspan(decoder.Feed(rest));
    if (decoder.Event() != CRecDecoder::EEvent::kHeader) continue;
    EXPECT_EQ(decoder.RecordType(), index % 60 == 0 ? 0 : 1) << index;
    ++index;
  }
  EXPECT_EQ(index, 130u);
}

TEST(RecFile, LongRecordingHoldsItsRecordsByteForByteAndReadsBack) {
  // Full 513-byte frames, about 200 kB: the writer's and the reader's blocks
  // go round several times and records straddle their ends.
  std::mt19937 random(12);
  std::vector<STimed> frames;
  for (uint32_t i = 0; i < 400; ++i) {
    Bytes frame(kRecMaxFrameLength);
    for (uint8_t& slot : frame) slot = static_cast<uint8_t>(random() % 5 == 0 ? 0 : random());
    frames.push_back({i * 23, frame});
  }
  SRecording recording;
  Write(recording, frames);
  // The file is the encoder's records one after another, then the marker.
  CRecEncoder encoder;
  Bytes expected;
  for (const STimed& f : frames) {
    const std::span<const uint8_t> record = encoder.Encode(f.frame, f.time);
    expected.insert(expected.end(), record.begin(), record.end());
  }
  expected.insert(expected.end(), kRecSyncMarker.begin(), kRecSyncMarker.end());
  ASSERT_GT(expected.size(), 3u * CRecFileWriter::kBlockBytes);
  EXPECT_TRUE(Bytes(recording.buffer.Data(), recording.buffer.Data() + recording.Size()) == expected);
  EXPECT_EQ(ReadAll(recording.stream), frames);
}

// The merge's rule, stated on frame lists.
std::vector<STimed> ExpectedMerge(const std::vector<STimed>& pass, const std::vector<STimed>& old) {
  if (pass.empty()) return old;
  std::vector<STimed> out;
  for (const STimed& f : old) {
    if (f.time < pass.front().time) out.push_back(f);
  }
  out.insert(out.end(), pass.begin(), pass.end());
  for (const STimed& f : old) {
    if (f.time >= pass.back().time) out.push_back(f);
  }
  return out;
}

TEST(RecFile, PunchInKeepsTheOldFramesOutsideThePass) {
  std::mt19937 random(10);
  // 0 s to 30 s old, 10 s to 20 s new, every 100 ms.
  std::vector<STimed> old;
  std::vector<STimed> pass;
  for (uint32_t t = 0; t <= 30000; t += 100) old.push_back({t, {0, 1, static_cast<uint8_t>(t / 100)}});
  for (uint32_t t = 10000; t <= 20000; t += 100) pass.push_back({t, {0, 2, static_cast<uint8_t>(t / 100), 9}});
  SRecording p;
  SRecording r;
  SRecording q;
  Write(p, pass);
  Write(r, old);
  ASSERT_TRUE(MergePass(p.stream, r.stream, q.stream));
  const std::vector<STimed> merged = ReadAll(q.stream);
  EXPECT_EQ(merged, ExpectedMerge(pass, old));
  ASSERT_EQ(merged.size(), 100u + 101u + 101u);
  EXPECT_EQ(merged[99].frame[1], 1);   // 9.9 s, old
  EXPECT_EQ(merged[100].frame[1], 2);  // 10 s, new
  EXPECT_EQ(merged[200].frame[1], 2);  // 20 s, new
  EXPECT_EQ(merged[201].frame[1], 1);  // 20 s, old again from the pass's last time
  EXPECT_EQ(merged[201].time, 20000u);
  // The old recording is only read.
  EXPECT_EQ(ReadAll(r.stream), old);
}

TEST(RecFile, MergesOfRandomPassesFollowTheRule) {
  std::mt19937 random(77);
  for (uint32_t round = 0; round < 60; ++round) {
    const std::vector<STimed> old = Frames(random, random() % 200, random() % 500, 60, 1);
    const std::vector<STimed> pass = Frames(random, random() % 120, random() % 6000, 60, 2);
    SRecording p;
    SRecording r;
    SRecording q;
    Write(p, pass);
    Write(r, old);
    ASSERT_TRUE(MergePass(p.stream, r.stream, q.stream));
    const std::vector<STimed> merged = ReadAll(q.stream);
    ASSERT_EQ(merged, ExpectedMerge(pass, old)) << round;
    for (size_t i = 1; i < merged.size(); ++i) ASSERT_LE(merged[i - 1].time, merged[i].time) << round;
    // The index finds its way in the result as in any recording.
    CRecIndex index;
    index.Attach(&q.stream, q.Size());
    if (!merged.empty()) {
      EXPECT_EQ(index.BaseTime(), merged.front().time);
    }
  }
}

TEST(RecFile, AMergeThatCannotBeWrittenOrReadFails) {
  std::mt19937 random(5);
  const std::vector<STimed> old = Frames(random, 200, 0, 40, 1);
  const std::vector<STimed> pass = Frames(random, 50, 1000, 40, 2);
  SRecording p;
  SRecording r;
  Write(p, pass);
  Write(r, old);
  {
    uint8_t disk[600] = {};  // a disk that fills up half-way
    LMemStrm full(disk, sizeof disk);
    EXPECT_FALSE(MergePass(p.stream, r.stream, full));
  }
  {
    FailingStrm unreadable;
    SRecording q;
    EXPECT_FALSE(MergePass(unreadable, r.stream, q.stream));
    EXPECT_FALSE(MergePass(p.stream, unreadable, q.stream));
  }
  {
    SRecording q;
    EXPECT_TRUE(MergePass(p.stream, r.stream, q.stream));
  }
}

TEST(RecFile, AnEmptyPassLeavesTheRecordingAsItWas) {
  std::mt19937 random(8);
  const std::vector<STimed> old = Frames(random, 90, 0, 40, 1);
  SRecording p;
  SRecording r;
  SRecording q;
  Write(p, {});
  Write(r, old);
  ASSERT_TRUE(MergePass(p.stream, r.stream, q.stream));
  EXPECT_EQ(ReadAll(q.stream), old);
}

}  // namespace

}  // namespace rec_file_test
