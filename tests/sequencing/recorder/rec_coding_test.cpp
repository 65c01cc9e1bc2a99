/*
 * Checks the coding of recorded level frames in both directions, against bytes written by hand and
 * by round trips over random frames. Frames pass through an encoder, its records are joined into
 * one stream, and a fresh decoder turns the stream back into frames with their time and type. A
 * record completes only when the next marker arrives, so a stream needs a lone marker at its end
 * for its last frame to appear. Delta records hold differences from the frame before, so records
 * must be decoded in the order they were made.
 */
#include "sequencing/recorder/rec_coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_coding_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Type 0 is a key frame and type 1 a delta frame. In both cases frame holds the full levels, with
// the differences already applied.
struct SDecoded {
  uint32_t time;
  uint8_t type;
  Bytes frame;
  bool operator==(const SDecoded&) const = default;
};

// A span owns nothing, so bytes that are to be kept or extended are copied first.
Bytes ToBytes(std::span<const uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// The output starts at the largest size the coding may need. RecCodeData fills it while the
// argument of resize is worked out, and resize then cuts it to the bytes written.
Bytes Code(const Bytes& data) {
  Bytes out(RecCodedDataBound(data.size()));
  out.resize(RecCodeData(data, out));
  return out;
}

// Feeds `stream` to a decoder in pieces of `piece` bytes (0: all at once)
// and collects every completed frame.
std::vector<SDecoded> DecodeAll(const Bytes& stream, size_t piece = 0) {
  std::vector<SDecoded> frames;
  CRecDecoder decoder;
  size_t at = 0;
  while (at < stream.size()) {
    // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2.
    const size_t size = piece == 0 ? stream.size() - at : std::min(piece, stream.size() - at);
    std::span<const uint8_t> rest(stream.data() + at, size);
    while (!rest.empty()) {
      // Feed may stop early, at a header or a finished frame, so it is called until the piece is
      // used up. Each call has to take at least one byte, or this loop would not end.
      const size_t took = decoder.Feed(rest);
      EXPECT_GT(took, 0u);
      rest = rest.subspan(took);
      if (decoder.Event() == CRecDecoder::EEvent::kFrame) {
        EXPECT_LE(decoder.Frame().size(), kRecMaxFrameLength);
        // The frame is copied because the decoder goes on to change its own with the next record.
        frames.push_back({decoder.FrameTime(), decoder.FrameType(),
                          Bytes(decoder.Frame().begin(), decoder.Frame().end())});
      }
    }
    at += size;
  }
  return frames;
}

void Append(Bytes& to, std::span<const uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Looks for the marker at any offset; input shorter than the marker holds none.
bool HoldsMarker(std::span<const uint8_t> bytes) {
  return std::search(bytes.begin(), bytes.end(), kRecSyncMarker.begin(), kRecSyncMarker.end()) != bytes.end();
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  static const char kDigits[] = "0123456789abcdef";
  for (const uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    // High half first: 0xFE gives "fe".
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// ---------------------------------------------------------------------------
// The stored form, byte for byte.

TEST(RecCoding, DataCodesAsTheStoredFormSplitsIt) {
  struct Case {
    const char* what;
    Bytes data;
    Bytes coded;
  };
  // How to read the coded bytes: 0x01 to 0x7F says how many literals follow, 0x00 stands for two
  // zeros, and a byte with bit 7 set repeats the last value, its low seven bits plus one times. So
  // 01 05 83 is one 5 and four more, and 00 87 is two zeros and eight more, ten in all.
  const Case cases[] = {
      {"a 4-slot key frame 0, 1, 2, 3", {0, 1, 2, 3}, {0x04, 0x00, 0x01, 0x02, 0x03}},
      {"five 5s then a 7", {5, 5, 5, 5, 5, 7}, {0x01, 0x05, 0x83, 0x01, 0x07}},
      {"ten zeros", Bytes(10, 0), {0x00, 0x87}},
      {"three zeros", {0, 0, 0}, {0x00, 0x80}},
      {"the pair 7, 7 at the end", {7, 7}, {0x01, 0x07, 0x80}},
      {"a pair inside stays literal", {7, 7, 8}, {0x03, 0x07, 0x07, 0x08}},
      {"a lone zero stays literal", {5, 0, 6}, {0x03, 0x05, 0x00, 0x06}},
      {"a zero pair after literals", {5, 0, 0, 6}, {0x01, 0x05, 0x00, 0x01, 0x06}},
      {"a run ended by a zero", {9, 9, 9, 0, 0}, {0x01, 0x09, 0x81, 0x00}},
      {"nothing", {}, {}},
      {"a literal of 128 bytes is two pieces", [] {
         Bytes d(128);
         // Neighbours differ and none is zero, so no pair or run can shorten the data.
         for (uint32_t i = 0; i < 128; ++i) d[i] = static_cast<uint8_t>(i % 2 ? 1 : 2);
         return d;
       }(),
       [] {
         Bytes c{127};
         for (uint32_t i = 0; i < 127; ++i) c.push_back(i % 2 ? 1 : 2);
         // The first 1 is the count of the second piece, the other its only literal: the last byte
         // has the odd index 127, so its value is 1.
         c.push_back(1);
         c.push_back(1);
         return c;
       }()},
      {"a run of 300 is three repeat codes", [] {
         // One literal 4 leaves 300 repeats. A code holds at most 128, so they split as 128 + 128
         // + 44, and 44 is coded as 0x80 + 43 = 0xAB.
         Bytes d(301, 4);
         return d;
       }(),
       {0x01, 0x04, 0xFF, 0xFF, 0xAB}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Code(c.data)), Hex(c.coded)) << c.what;
  }
}

TEST(RecCoding, RecordsCarryMarkerHeaderAndTime) {
  CRecEncoder encoder;
  // A key frame of the start code and three slots (L = 4) at 0 ms, then a
  // longer delta frame at 1000 ms; the first record's data end in a zero
  // pair code, so 00 00 00 01 follows: the first zero is its data.
  const Bytes key = {0, 10, 10, 10, 0, 0};
  // Only slot 2 changes. Slots 6 and 7 are new and are compared with 0, so slots 3 to 7 give five
  // zero differences: one zero pair and a repeat of three.
  const Bytes delta = {0, 10, 12, 10, 0, 0, 0, 0};
  Bytes stream;
  Append(stream, encoder.Encode(key, 0));
  Append(stream, encoder.Encode(delta, 1000));
  // Without this marker the decoder would not report the second frame.
  Append(stream, kRecSyncMarker);
  const Bytes expected = {
      0x00, 0x00, 0x01,        // marker
      0x00, 0x06,              // key frame, L = 6
      0x80, 0x80, 0x80, 0x80,  // 0 ms
      0x02, 0x00, 0x0A,        // two literals: 0, 10
      0x81,                    // 10 twice more
      0x00,                    // two zeros
      0x00, 0x00, 0x01,        // marker
      0x20, 0x08,              // delta frame, L = 8
      0x80, 0x80, 0x87, 0xE8,  // 1000 ms = 7 << 7 | 104
      0x00,                    // slots 0, 1 unchanged
      0x01, 0xFE,              // slot 2: 10 - 0xFE = 12
      0x00,                    // two unchanged
      0x82,                    // three unchanged
      0x00, 0x00, 0x01,        // the lone marker ending the recording
  };
  EXPECT_EQ(Hex(stream), Hex(expected));
  const std::vector<SDecoded> frames = DecodeAll(stream);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (SDecoded{0, 0, key}));
  EXPECT_EQ(frames[1], (SDecoded{1000, 1, delta}));

  CRecEncoder four;
  // Nine bytes come before the data: three of marker, two of type and length, four of time.
  const Bytes record = {0x00, 0x00, 0x01, 0x00, 0x04, 0x80, 0x80, 0x80, 0x80, 0x04, 0x00, 0x01, 0x02, 0x03};
  EXPECT_EQ(Hex(ToBytes(four.Encode(Bytes{0, 1, 2, 3}, 0))), Hex(record));

  // Data ending in a single literal zero: 00 00 00 01 again.
  CRecEncoder lone;
  Bytes ending = ToBytes(lone.Encode(Bytes{0, 7, 0}, 5));
  Append(ending, kRecSyncMarker);
  const Bytes expected_lone = {
      0x00, 0x00, 0x01, 0x00, 0x03, 0x80, 0x80, 0x80, 0x85,
      0x03, 0x00, 0x07, 0x00,  // three literals: 0, 7, 0
      0x00, 0x00, 0x01,
  };
  EXPECT_EQ(Hex(ending), Hex(expected_lone));
  const std::vector<SDecoded> lone_frames = DecodeAll(ending);
  ASSERT_EQ(lone_frames.size(), 1u);
  EXPECT_EQ(lone_frames[0], (SDecoded{5, 0, {0, 7, 0}}));
}

TEST(RecCoding, TimeStampsAndLengthsFillTheirBits) {
  struct Case {
    uint32_t time;
    uint32_t length;
    Bytes header;  // h0, h1, time bytes
  };
  // The length is split over h0 and h1: 513 is 0x201, so 02 01. The time takes four groups of
  // seven bits, highest first, each with bit 7 set, so no time byte can be part of a marker. The
  // last case puts 1, 2, 3 and 4 in the groups, so a swapped group would show.
  const Case cases[] = {
      {0, 0, {0x00, 0x00, 0x80, 0x80, 0x80, 0x80}},
      {kRecMaxTimeMs, 513, {0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
      {kRecMaxTimeMs + 1, 600, {0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},  // clamped, not wrapped
      {(1u << 21) + (2u << 14) + (3u << 7) + 4, 256, {0x01, 0x00, 0x81, 0x82, 0x83, 0x84}},
  };
  for (const Case& c : cases) {
    CRecEncoder encoder;
    const Bytes frame(c.length, 0);
    const std::span<const uint8_t> record = encoder.Encode(frame, c.time);
    // Skips the three marker bytes and takes the six of the header.
    EXPECT_EQ(Hex(Bytes(record.begin() + 3, record.begin() + 9)), Hex(c.header)) << c.time;
    const std::vector<SDecoded> frames = DecodeAll([&] {
      Bytes s(record.begin(), record.end());
      Append(s, kRecSyncMarker);
      return s;
    }());
    ASSERT_EQ(frames.size(), 1u);
    // Time and length are both held at their limits: a frame of 600 bytes comes back with 513.
    EXPECT_EQ(frames[0].time, std::min(c.time, kRecMaxTimeMs));
    EXPECT_EQ(frames[0].frame.size(), std::min<uint32_t>(c.length, 513));
  }
}

TEST(RecCoding, EveryGroupOfSixtyStartsWithAKeyFrame) {
  CRecEncoder encoder;
  const Bytes frame = {0, 1, 2};
  for (uint32_t i = 0; i < 125; ++i) {
    // The type sits in the top three bits of the byte after the marker, so 0x20 gives 1. The 125
    // frames reach the group starts at 0, 60 and 120.
    const uint8_t type = encoder.Encode(frame, i)[3] >> 5;
    EXPECT_EQ(type, i % 60 == 0 ? 0 : 1) << i;
  }
  encoder.Reset();
  // This would be frame 125, a delta frame in the middle of a group. A key frame here shows that
  // Reset started a new group.
  EXPECT_EQ(encoder.Encode(frame, 200)[3] >> 5, 0);
}

// ---------------------------------------------------------------------------
// Streams the encoder never makes.

TEST(RecDecoder, ReadsOddStreamsWithinTheFrame) {
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<SDecoded> frames;
  };
  const Bytes m = {0x00, 0x00, 0x01};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) Append(out, p);
    return out;
  };
  // Four time bytes with only bit 7 set mean 0 ms; a low 5 in the last one means 5 ms.
  const Bytes t0 = {0x80, 0x80, 0x80, 0x80};
  const Bytes t5 = {0x80, 0x80, 0x80, 0x85};
  // In the first header byte 0x20 is type 1, 0x40 type 2 and 0xE0 type 7. In the clamped case one
  // 3 and ten repeat codes of 128 make 1281 values, of which 513 are kept. In the delta repeat
  // case the differences are 0, 1 and two more of 1, so 10, 10, 10, 10 becomes 10, 9, 9, 9.
  const Case cases[] = {
      {"bytes before the first marker are skipped",
       cat({{0x05, 0x01, 0x00, 0x01, 0x02}, m, {0x00, 0x02}, t0, {0x02, 0x07, 0x08}, m}),
       {{0, 0, {7, 8}}}},
      {"a delta before any key frame is ignored",
       cat({m, {0x20, 0x02}, t0, {0x02, 0x07, 0x08}, m, {0x00, 0x01}, t5, {0x01, 0x09}, m}),
       {{5, 0, {9}}}},
      {"types 2 to 7 are skipped and leave the frame alone",
       cat({m, {0x00, 0x02}, t0, {0x02, 0x07, 0x08}, m, {0x40, 0x02}, t5, {0x02, 0x55, 0x55}, m,
            {0xE0, 0x02}, t5, {0x01, 0x01}, m, {0x20, 0x02}, t5, {0x00}, m}),
       {{0, 0, {7, 8}}, {5, 1, {7, 8}}}},
      {"a length beyond 513 is clamped and the data past it dropped",
       cat({m, {0x1F, 0xFF}, t0, {0x01, 0x03}, Bytes(10, 0xFF), m}), {{0, 0, Bytes(513, 3)}}},
      {"data past the record's length are dropped",
       cat({m, {0x00, 0x02}, t0, {0x04, 0x01, 0x02, 0x03, 0x04, 0x85}, m}), {{0, 0, {1, 2}}}},
      {"a repeat before any literal repeats zero",
       cat({m, {0x00, 0x03}, t0, {0x81, 0x01, 0x06}, m}), {{0, 0, {0, 0, 6}}}},
      {"a longer delta frame clears its new tail first",
       cat({m, {0x00, 0x05}, t0, {0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, m, {0x20, 0x02}, t0, {0x00}, m,
            {0x20, 0x05}, t5, {0x00, 0x00, 0x80}, m}),
       {{0, 0, {1, 2, 3, 4, 5}}, {0, 1, {1, 2}}, {5, 1, {1, 2, 0, 0, 0}}}},
      {"a delta repeat subtracts the last literal again",
       cat({m, {0x00, 0x04}, t0, {0x04, 0x0A, 0x0A, 0x0A, 0x0A}, m, {0x20, 0x04}, t5, {0x02, 0x00, 0x01, 0x81}, m}),
       {{0, 0, {10, 10, 10, 10}}, {5, 1, {10, 9, 9, 9}}}},
      {"three zeros and 01: the first zero is data",
       cat({m, {0x00, 0x03}, t0, {0x02, 0x04, 0x00}, {0x00, 0x00, 0x00, 0x01}, {0x00, 0x01}, t5, {0x01, 0x02}, m}),
       // The extra zero before the marker is a zero pair: two more zeros past L.
       {{0, 0, {4, 0, 0}}, {5, 0, {2}}}},
      {"time bytes without bit 7 still count their low 7 bits",
       cat({m, {0x00, 0x01}, {0x00, 0x02, 0x03, 0x04}, {0x01, 0x06}, m}), {{(2u << 14) + (3u << 7) + 4, 0, {6}}}},
      {"a record cut short by a marker ends nothing", cat({m, {0x00, 0x01}, m, {0x00, 0x01}, t5, {0x01, 0x06}, m}),
       {{5, 0, {6}}}},
      {"no final marker: the last record never completes", cat({m, {0x00, 0x01}, t0, {0x01, 0x06}}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.stream), c.frames) << c.what;
    // Single bytes split markers, headers and codes between calls, so the decoder has to carry its
    // state from one Feed to the next.
    EXPECT_EQ(DecodeAll(c.stream, 1), c.frames) << c.what << ", fed a byte at a time";
  }
}

TEST(RecDecoder, StopsAtEachHeaderAndFrame) {
  CRecEncoder encoder;
  Bytes stream;
  Append(stream, encoder.Encode(Bytes{0, 1}, 40));
  const size_t second = stream.size();
  Append(stream, encoder.Encode(Bytes{0, 2}, 90));
  Append(stream, kRecSyncMarker);

  CRecDecoder decoder;
  std::span<const uint8_t> rest(stream);
  std::vector<std::string> events;
  size_t at = 0;
  while (!rest.empty()) {
    const size_t took = decoder.Feed(rest);
    rest = rest.subspan(took);
    // Counts the bytes taken so far, so each event is tied to its exact place in the stream.
    at += took;
    if (decoder.Event() == CRecDecoder::EEvent::kHeader) {
      events.push_back("header " + std::to_string(decoder.RecordTime()) + " at " + std::to_string(at));
    } else if (decoder.Event() == CRecDecoder::EEvent::kFrame) {
      events.push_back("frame " + std::to_string(decoder.FrameTime()) + " at " + std::to_string(at));
      // The marker that completes a frame already belongs to the next record, so the decoder
      // stands at the start of that record.
      EXPECT_TRUE(decoder.AtRecordStart());
    }
  }
  // A header event comes after 3 + 2 + 4 = 9 bytes of its record. A frame event comes three bytes
  // into the next record, once its marker has been read; for the last frame that is the end of the
  // stream.
  const std::vector<std::string> expected = {
      "header 40 at 9",
      "frame 40 at " + std::to_string(second + 3),
      "header 90 at " + std::to_string(second + 9),
      "frame 90 at " + std::to_string(stream.size()),
  };
  EXPECT_EQ(events, expected);
}

// ---------------------------------------------------------------------------
// Properties over random frame sequences.

// Frames of the shapes a recording meets: a few slots moving over a still
// rig, everything moving, long runs and blackouts, and lengths that change.
std::vector<Bytes> RandomFrames(std::mt19937& random, uint32_t count) {
  std::vector<Bytes> frames;
  Bytes frame(1 + random() % 513);
  for (uint32_t i = 0; i < count; ++i) {
    // Each frame is made from the one before, so deltas have something to work on. Cases 0 to 4
    // come up one time in eight each, and the sparse change takes the other three.
    switch (random() % 8) {
      case 0:  // new length, contents kept where they overlap
        // Lengths run from 0 to 513, and slots gained by growing start at zero.
        frame.resize(random() % 514);
        break;
      case 1:  // dense change
        for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
        break;
      case 2: {  // a long run of one level
        // An empty frame would make the next line divide by zero.
        if (frame.empty()) break;
        const size_t start = random() % frame.size();
        // The run has 0 to 299 slots and is cut off at the end of the frame.
        const size_t end = std::min(frame.size(), start + random() % 300);
        std::fill(frame.begin() + start, frame.begin() + end, static_cast<uint8_t>(random() % 3 == 0 ? 0 : random()));
        break;
      }
      case 3:  // blackout, or full
        std::fill(frame.begin(), frame.end(), random() % 2 ? 0 : 255);
        break;
      case 4: {  // zeros and ones, the bytes a marker is made of
        for (uint8_t& b : frame) b = static_cast<uint8_t>(random() % 3 == 0 ? 1 : 0);
        break;
      }
      default:  // sparse change
        // Changes up to five slots; the test for an empty frame again guards the remainder.
        for (uint32_t k = random() % 6; k > 0 && !frame.empty(); --k) {
          frame[random() % frame.size()] = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
        }
        break;
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST(RecCoding, RandomSequencesDecodeToWhatWasEncoded) {
  // A fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937 random(20261214);
  for (uint32_t round = 0; round < 40; ++round) {
    const std::vector<Bytes> frames = RandomFrames(random, 150);
    CRecEncoder encoder;
    // Gets the same frames and times as the first encoder and must give the same bytes, so a
    // record depends on nothing but its input.
    CRecEncoder again;
    Bytes stream;
    std::vector<SDecoded> expected;
    uint32_t time = random() % 1000;
    for (size_t i = 0; i < frames.size(); ++i) {
      // Time grows by 1 to 60 ms a frame and stays below 10000 ms, so the clamp at the limit does
      // not come into play.
      time += 1 + random() % 60;
      const std::span<const uint8_t> record = encoder.Encode(frames[i], time);
      ASSERT_LE(record.size(), kRecMaxRecordBytes);
      ASSERT_LE(record.size() - 9, RecCodedDataBound(frames[i].size()));
      // Leaves out the record's own marker. Another one inside the record would make the decoder
      // start a new record too early.
      EXPECT_FALSE(HoldsMarker(record.subspan(3))) << "round " << round << " frame " << i;
      EXPECT_EQ(Bytes(record.begin(), record.end()), ToBytes(again.Encode(frames[i], time)));
      Append(stream, record);
      // With 150 frames a round, the key frames are those at 0, 60 and 120.
      expected.push_back({time, static_cast<uint8_t>(i % 60 == 0 ? 0 : 1), frames[i]});
    }
    Append(stream, kRecSyncMarker);
    ASSERT_EQ(DecodeAll(stream), expected) << "round " << round;
    ASSERT_EQ(DecodeAll(stream, 1 + random() % 700), expected) << "round " << round << " in pieces";
  }
}

TEST(RecCoding, CodedDataStayWithinTheirBound) {
  // Shapes that cost the most: literal pieces broken by pairs and runs.
  std::mt19937 random(7);
  for (uint32_t i = 0; i < 5000; ++i) {
    Bytes data(random() % 514);
    // With only four levels, pairs, short runs and zeros are frequent.
    for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 4);
    const Bytes coded = Code(data);
    // Empty data give empty output, and data that are not empty give at least one byte.
    ASSERT_EQ(coded.empty(), data.empty());
    ASSERT_LE(coded.size(), RecCodedDataBound(data.size()));
    ASSERT_FALSE(HoldsMarker(coded));
  }
}

}  // namespace

}  // namespace rec_coding_test
