#include "foundation/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace byte_order_test {

namespace {

TEST(ByteOrder, TheMostSignificantByteGoesFirstAndReadsBack) {
  std::array<uint8_t, 10> bytes{};
  bytes.fill(0xee);
  PutBigU32(&bytes[1], 0x0a0b0c0d);
  EXPECT_EQ(bytes, (std::array<uint8_t, 10>{0xee, 0x0a, 0x0b, 0x0c, 0x0d, 0xee, 0xee, 0xee, 0xee, 0xee}))
      << "four bytes written, none beside them";
  EXPECT_EQ(GetBigU32(&bytes[1]), 0x0a0b0c0du);

  bytes.fill(0xee);
  PutBigU64(&bytes[1], 0x8102030405060708u);
  EXPECT_EQ(bytes, (std::array<uint8_t, 10>{0xee, 0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xee}));
  EXPECT_EQ(GetBigU64(&bytes[1]), 0x8102030405060708u);
  const uint8_t kHighBits[] = {0xff, 0xfe, 0xfd, 0xfc};  // no sign spreads into the upper bits
  EXPECT_EQ(GetBigU32(kHighBits), 0xfffefdfcu);
}

}  // namespace

}  // namespace byte_order_test
