/*
 * Checks a byte ring over a caller's buffer: bytes are put in, then read back as up to two pieces,
 * the second holding what wrapped to the start. The helper joins the pieces in order so they
 * compare as one sequence.
 */
#include "foundation/containers/byte_ring.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const LByteRing::Pieces& pieces) {
  std::vector<uint8_t> out(pieces.first.begin(), pieces.first.end());
  out.insert(out.end(), pieces.second.begin(), pieces.second.end());
  return out;
}

TEST(ByteRing, PutWrapsAndSpanGivesBothPieces) {
  std::array<uint8_t, 8> buffer{};
  LByteRing ring(buffer);
  const uint8_t head[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.Put(head), 6u);
  const uint8_t tail[] = {7, 8, 9, 10};
  EXPECT_EQ(ring.Put(tail), 4u);
  // Ten bytes went into a ring of eight, so the index is 10 modulo 8.
  EXPECT_EQ(ring.WriteIndex(), 2u);
  const LByteRing::Pieces pieces = ring.Span(6, 4);
  EXPECT_EQ(pieces.first.size(), 2u);
  EXPECT_EQ(pieces.second.size(), 2u);
  EXPECT_EQ(Bytes(pieces), (std::vector<uint8_t>{7, 8, 9, 10}));
  // From read index 6 to write index 2 is 2 - 6 modulo 8, which is 4.
  EXPECT_EQ(ring.Used(6), 4u);
  EXPECT_EQ(Bytes(ring.Span(14, 3)), (std::vector<uint8_t>{7, 8, 9}));  // read index taken modulo the size
}

TEST(ByteRing, NeverWritesOrReadsPastItsBuffer) {
  std::array<uint8_t, 12> buffer{};
  buffer.fill(0xEE);
  LByteRing ring(std::span<uint8_t>(buffer).first(10));  // not a power of two: 8 bytes used
  EXPECT_EQ(ring.Size(), 8u);
  std::vector<uint8_t> many(20);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(ring.Put(many), 8u);  // the last 8 bytes
  EXPECT_EQ(buffer[8], 0xEE);
  EXPECT_EQ(buffer[9], 0xEE);
  // In a full ring the write index is also where the oldest byte lies; the length 100 is cut to 8.
  EXPECT_EQ(Bytes(ring.Span(ring.WriteIndex(), 100)), (std::vector<uint8_t>{12, 13, 14, 15, 16, 17, 18, 19}));
  LByteRing empty(std::span<uint8_t>{});
  EXPECT_EQ(empty.Put(many), 0u);
  EXPECT_TRUE(Bytes(empty.Span(0, 4)).empty());
}

}  // namespace
