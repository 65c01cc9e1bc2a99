#include "foundation/text/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace crc16_test {

namespace {

TEST(Crc16, GivesTheXmodemCheckValueInOnePieceOrSeveral) {
  EXPECT_EQ(Crc16Of({reinterpret_cast<const uint8_t*>("123456789"), 9}), 0x31C3);
  Crc16 crc;
  crc.Init();
  crc.Update("1234");
  crc.Update("");
  crc.Update("56789");
  EXPECT_EQ(crc.Value(), 0x31C3);
  crc.Init();
  EXPECT_EQ(crc.Value(), 0);
  const uint8_t one_a[] = {'A'};
  EXPECT_EQ(Crc16Of(one_a), 0x58E5);
}

}  // namespace

}  // namespace crc16_test
