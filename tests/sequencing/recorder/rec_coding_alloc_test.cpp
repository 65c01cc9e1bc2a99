// Coding and decoding frames allocates nothing: this program replaces the
// global operator new to count allocations.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sequencing/recorder/rec_coding.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_coding_alloc_test {

namespace {

TEST(RecCodingAllocations, NonePerFrameEncodedOrDecoded) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  std::array<uint8_t, 513> frame{};
  std::vector<uint8_t> stream;
  stream.reserve(200 * kRecMaxRecordBytes);
  CRecEncoder encoder;
  CRecDecoder decoder;
  uint32_t frames = 0;
  g_counting = true;
  for (uint32_t i = 0; i < 200; ++i) {
    for (uint32_t slot = 1; slot <= 512; slot += 1 + i % 5) frame[slot] = static_cast<uint8_t>(frame[slot] + i);
    const std::span<const uint8_t> record = encoder.Encode(std::span<const uint8_t>(frame).first(1 + (i * 37) % 513), i * 23);
    stream.insert(stream.end(), record.begin(), record.end());
    std::span<const uint8_t> rest = record;
    while (!rest.empty()) {
      rest = rest.subspan(decoder.Feed(rest));
      if (decoder.Event() == CRecDecoder::EEvent::kFrame) ++frames;
    }
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.exchange(0), 0u);
  EXPECT_EQ(frames, 199u) << "each record completes when the next one starts";
}

}  // namespace

}  // namespace rec_coding_alloc_test
