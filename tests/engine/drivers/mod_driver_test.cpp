// What every driver shares, shown on the console driver: its own turns lend
// its frame without any input. What every paced driver shares: a turn the
// worker delivers as soon as the generator starts finds the driver whole.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/drivers/blackout_driver.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/drivers/patch_driver.h"
#include "engine/drivers/turn_gen.h"
#include "platform/system/clock.h"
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

// A worker that never waits for the thread that makes a driver: woken by a
// timer that became the next one due, it lets the turn period pass and runs
// the turn there and then, as the real worker does while the making thread
// has lost the CPU for longer than that (a loaded machine).
class EagerHost final : public LAsyncHost {
 public:
  void Wake() override {
    if (m_in_turn) return;  // a timer started by the turn waits for a later wake
    m_in_turn = true;
    m_clock.Advance(CPlomTurnGen::kTurnMs);
    RunTurn();
    ++turns;
    m_in_turn = false;
  }
  void RequestMainDelivery() override {}

  int turns = 0;

 private:
  platform::ManualClock m_clock{0xFFFFFFFFull - 300};
  bool m_in_turn = false;
};

template <class Driver>
std::unique_ptr<CPacedDriver> Make(LAsyncHost& host) {
  return std::make_unique<Driver>(nullptr, &host);
}

// Before its own part was made, such a turn reached a driver that was still
// only the common part (an abort: "pure virtual method called") or whose own
// fields were not set yet (a wild callback).
TEST(PacedDrivers, ATurnDueTheMomentTheGeneratorStartsFindsTheDriverWhole) {
  const std::pair<const char*, std::unique_ptr<CPacedDriver> (*)(LAsyncHost&)> kinds[] = {
      {"Console", &Make<CCslDriver>},
      {"MIDI", &Make<CMidiDriver>},
      {"Patch bay", &Make<CPBayDriver>},
      {"Blackout", &Make<CBkoDriver>},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    EagerHost host;
    const std::unique_ptr<CPacedDriver> driver = make(host);
    EXPECT_EQ(host.turns, 1) << "the worker ran the first turn while the driver was being made";
    EXPECT_FALSE(driver->TurnGen().IsPending()) << "the turn ended: sent and home, or declined";
  }
}

}  // namespace

}  // namespace mod_driver_test
