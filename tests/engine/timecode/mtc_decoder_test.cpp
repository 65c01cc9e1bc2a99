/*
 * Builds MIDI quarter-frame bytes by hand, feeds them to a CMtcDecoder and checks at which byte a
 * time completes and what it reads. Pieces encodes a time as eight bytes, Feed passes bytes to
 * PutQuarterFrame in order and collects the positions where it answered true, and Text makes the
 * result comparable. The decoder's run of pieces carries over from one Feed call to the next, so
 * the order of calls on one decoder matters. In the forward tests DecodedTime is the time as sent
 * and CurrentTime is two frames later.
 */
#include "engine/timecode/mtc_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/text_stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mtc_decoder_test {

namespace {

// Returns a copy, because the buffer ends with this call.
std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::string(out.View());
}

// The eight quarter-frame data bytes of a time, piece 0 first.
std::vector<uint8_t> Pieces(uint32_t h, uint32_t m, uint32_t s, uint32_t f, uint32_t rate_code) {
  // Each field sends its low nibble first. Piece 7 holds the rate code above the top bit of the
  // hours: hour 17 at code 1 gives 1 | 2 = 3, so the byte is 0x73.
  const uint32_t nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4,
                               m & 15, m >> 4, h & 15, (h >> 4) | rate_code << 1};
  std::vector<uint8_t> bytes;
  for (uint32_t piece = 0; piece < 8; ++piece)
    bytes.push_back(static_cast<uint8_t>(piece << 4 | nibbles[piece]));
  return bytes;
}

// Feeds the bytes; answers the indices that completed a time.
std::vector<size_t> Feed(CMtcDecoder& decoder, const std::vector<uint8_t>& bytes) {
  // Positions count from the start of this call's bytes, not from the decoder's first byte.
  std::vector<size_t> completed;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (decoder.PutQuarterFrame(bytes[i])) completed.push_back(i);
  return completed;
}

TEST(MtcDecoder, ForwardRunGivesTheFirstSequenceAtTheNextPieceZero) {
  CMtcDecoder decoder;
  std::vector<uint8_t> bytes = Pieces(1, 2, 3, 4, 3);
  const std::vector<uint8_t> next = Pieces(1, 2, 3, 6, 3);
  bytes.insert(bytes.end(), next.begin(), next.end());
  bytes.push_back(Pieces(1, 2, 3, 8, 3)[0]);
  // Bytes 0 to 7 are the first time and byte 8 is the piece 0 that completes it; byte 16 does the
  // same for the second, whose frame 6 is then read back.
  EXPECT_EQ(Feed(decoder, bytes), (std::vector<size_t>{8, 16}));
  EXPECT_FALSE(decoder.IsBackward());
  EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:06");
  EXPECT_EQ(Text(decoder.CurrentTime()), "01:02:03:08");
}

TEST(MtcDecoder, BackwardRunGivesATimeAtPieceZeroUsingIt) {
  CMtcDecoder decoder;
  std::vector<uint8_t> bytes = Pieces(1, 2, 3, 4, 1);
  std::reverse(bytes.begin(), bytes.end());
  // Reversed, piece 0 is the last of the eight bytes, so the time completes at index 7 with no
  // further byte.
  EXPECT_EQ(Feed(decoder, bytes), (std::vector<size_t>{7}));
  EXPECT_TRUE(decoder.IsBackward());
  EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:04");
  EXPECT_EQ(decoder.DecodedTime().Rate(), 25u);
}

TEST(MtcDecoder, RepeatedOrSkippedPieceStartsTheCountAgain) {
  const std::vector<uint8_t> a = Pieces(0, 0, 1, 0, 3);
  // A run needs eight steps between neighbouring pieces. After the second a[1] in the last row,
  // pieces 2 to 7 and 0 make only seven, so nothing completes.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"repeated", {a[0], a[1], a[2], a[3], a[3], a[4], a[5], a[6], a[7], a[0]}},
      {"skipped", {a[0], a[1], a[2], a[4], a[5], a[6], a[7], a[0]}},
      {"seven steps", {a[1], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[0]}},
  };
  for (const auto& c : cases) {
    CMtcDecoder decoder;
    EXPECT_TRUE(Feed(decoder, c.bytes).empty()) << c.what;
    // Eight more steps in a row complete it.
    EXPECT_EQ(Feed(decoder, {a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[0]}),
              (std::vector<size_t>{7}))
        << c.what;
  }
}

TEST(MtcDecoder, AFirstTimeNeedsEveryPieceOfItsRun) {
  const std::vector<uint8_t> a = Pieces(1, 2, 3, 4, 1);
  const std::vector<uint8_t> b = Pieces(1, 2, 3, 6, 1);
  const std::vector<uint8_t> c = Pieces(1, 2, 3, 8, 1);
  // Starting at piece 1, the first piece 0 would complete a time whose
  // frames nibble was never received; the next sequence is whole.
  CMtcDecoder decoder;
  EXPECT_TRUE(Feed(decoder, {a[1], a[2], a[3], a[4], a[5], a[6], a[7], b[0]}).empty());
  EXPECT_EQ(Feed(decoder, {b[1], b[2], b[3], b[4], b[5], b[6], b[7], c[0]}), (std::vector<size_t>{7}));
  EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:06");
  // The same after the run is cleared mid-stream (a new connection).
  decoder.ClearRun();
  EXPECT_TRUE(Feed(decoder, {c[1], c[2], c[3], c[4], c[5], c[6], c[7], a[0]}).empty());
  // ClearRun forgets the run but leaves the last completed time readable.
  EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:06");
  // Backwards from piece 7 every piece of the time has arrived at its piece 0.
  decoder.ClearRun();
  EXPECT_EQ(Feed(decoder, {c[7], c[6], c[5], c[4], c[3], c[2], c[1], c[0]}), (std::vector<size_t>{7}));
  EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:08");
}

TEST(MtcDecoder, ATimeOutOfRangeIsDroppedAndTheLastGoodOneStays) {
  // The frame limit depends on the rate sent in the same sequence: frame 24 is refused at code 0,
  // while at code 1 the first refused is 25.
  const struct {
    const char* what;
    uint32_t h, m, s, f, code;
  } kBad[] = {
      {"hours 24", 24, 0, 0, 0, 3},
      {"hours 31", 31, 0, 0, 0, 3},
      {"minutes 60", 1, 60, 0, 0, 3},
      {"seconds 63", 1, 2, 63, 0, 3},
      {"frame 24 at 24", 1, 2, 3, 24, 0},
      {"frame 25 at 25", 1, 2, 3, 25, 1},
      {"frame 30 at 29.97", 1, 2, 3, 30, 2},
      {"frame 30 at 30", 1, 2, 3, 30, 3},
  };
  for (const auto& bad : kBad) {
    CMtcDecoder decoder;
    // Bytes 0 to 7 are good, 8 to 15 garbled, 16 to 23 good again, and 24 is the closing piece 0.
    // Position 16 is where the garbled time would have completed.
    std::vector<uint8_t> bytes = Pieces(1, 2, 3, 4, 1);
    const std::vector<uint8_t> garbled = Pieces(bad.h, bad.m, bad.s, bad.f, bad.code);
    bytes.insert(bytes.end(), garbled.begin(), garbled.end());
    const std::vector<uint8_t> good = Pieces(1, 2, 3, 10, 1);
    bytes.insert(bytes.end(), good.begin(), good.end());
    bytes.push_back(good[0]);
    // The garbled sequence completes at good[0] and is dropped; the good one
    // after it needs its own whole run.
    EXPECT_EQ(Feed(decoder, bytes), (std::vector<size_t>{8, 24})) << bad.what;
    EXPECT_EQ(Text(decoder.DecodedTime()), "01:02:03:10") << bad.what;
    EXPECT_EQ(decoder.DecodedTime().Rate(), 25u) << bad.what;
  }
}

TEST(MtcDecoder, RateCodeAndHoursBitFourComeFromPieceSeven) {
  const struct {
    uint32_t code;
    uint32_t rate;
    const char* current;
  } rates[] = {
      {0, 24, "17:02:03:06"},
      {1, 25, "17:02:03:06"},
      {2, 29, "17:02:03:06"},
      {3, 30, "17:02:03:06"},
  };
  for (const auto& row : rates) {
    CMtcDecoder decoder;
    // Hour 17 is 0x11, so piece 6 alone would give hour 1; the other 16 comes from piece 7, beside
    // the rate code.
    std::vector<uint8_t> bytes = Pieces(17, 2, 3, 4, row.code);
    bytes.push_back(bytes[0]);
    ASSERT_EQ(Feed(decoder, bytes).size(), 1u) << row.code;
    EXPECT_EQ(decoder.DecodedTime().Rate(), row.rate);
    EXPECT_EQ(decoder.DecodedTime().Hours(), 17u);
    EXPECT_EQ(Text(decoder.CurrentTime()), row.current) << row.code;
  }
}

TEST(MtcDecoder, AnyByteIsTakenByItsLowSevenBits) {
  CMtcDecoder decoder;
  std::vector<uint8_t> bytes = Pieces(1, 2, 3, 4, 3);
  // With bit 7 set, piece 0 arrives as 0x84 and must still count as 0x04.
  for (uint8_t& byte : bytes) byte |= 0x80;
  bytes.push_back(0xF1);  // piece 7 (of 0x71): a repeat, not a step
  bytes.push_back(0xFF);
  EXPECT_TRUE(Feed(decoder, bytes).empty());
  // Hours have five bits, four from piece 6 and one from piece 7, so 31 is the most they can hold
  // whatever arrives.
  for (int value = 0; value < 256; ++value) decoder.PutQuarterFrame(static_cast<uint8_t>(value));
  EXPECT_LE(decoder.DecodedTime().Hours(), 31u);
}

TEST(MtcDecoder, TwoFramesOnCrossADropFrameMinute) {
  CMtcDecoder decoder;
  // Rate code 2 is drop-frame: one frame after 59:28 is 59:29, and the next skips numbers 00 and
  // 01 of the new minute, giving 00:01:00:02.
  std::vector<uint8_t> bytes = Pieces(0, 0, 59, 28, 2);
  bytes.push_back(bytes[0]);
  ASSERT_EQ(Feed(decoder, bytes).size(), 1u);
  EXPECT_EQ(Text(decoder.CurrentTime()), "00:01:00:02");
}

}  // namespace

}  // namespace mtc_decoder_test
