// What every driver shares, shown on the console driver: its own turns lend
// its frame without any input.
#include <gtest/gtest.h>

#include "engine/drivers/paced_drivers.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mod_driver_test {

namespace {

using engine_test::ManualHost;
using engine_test::Sink;

TEST(Drivers, DestroyingADriverTakesItsFrameBack) {
  ManualHost host;
  Sink sink(host);
  sink.Hold(true);
  {
    CCslDriver driver(nullptr, &host);
    ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
    host.Advance(23);
    ASSERT_EQ(sink.HeldCount(), 1u);
  }
  EXPECT_EQ(sink.Withdrawn(), 1);
  EXPECT_EQ(sink.HeldCount(), 0u);
  EXPECT_FALSE(sink.Port()->IsConnected());
  host.Advance(100);  // nothing fires for the dead driver
}

}  // namespace

}  // namespace mod_driver_test
