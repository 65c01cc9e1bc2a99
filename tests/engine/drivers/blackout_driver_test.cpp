#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/blackout_driver.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace blackout_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using Slots = std::vector<uint8_t>;

TEST(BkoDriver, ActiveOutputIsClampedHeldOrLimitedByTheMode) {
  struct Case {
    const char* what;
    CBkoDriver::Mode mode;
    Slots input;
    Slots expected_first;  // slots 1..n of the 512-slot result
  };
  const Case cases[] = {
      {"clamp between floor 10 and ceiling 200",
       CBkoDriver::Mode::kClamp,
       {5, 250, 100},
       {10, 200, 100, 10}},
      {"the held frame", CBkoDriver::Mode::kHeld, {5, 250, 100}, {1, 2, 3, 0}},
      {"the lower of input and held frame", CBkoDriver::Mode::kLimit, {5, 250, 0}, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    ManualHost host;
    CBkoDriver driver(nullptr, &host);
    Chain chain(host, driver);
    CDmxFrame held;
    held.SetLength(4);
    held[1] = 1;
    held[2] = 2;
    held[3] = 3;
    driver.SetHeldFrame(held);
    driver.SetMode(c.mode);
    driver.SetLevels(10, 200);
    driver.SetActive(true);  // fade time 0: at once
    chain.source.Send(c.input);
    ASSERT_EQ(chain.sink.Count(), 1u) << c.what;
    const Slots& out = chain.sink.Last().slots;
    ASSERT_EQ(out.size(), 512u) << c.what;
    EXPECT_EQ(Slots(out.begin(), out.begin() + 4), c.expected_first) << c.what;
  }
}

TEST(BkoDriver, InactivePassesInputAndDeclinesTurns) {
  ManualHost host;
  CBkoDriver driver(nullptr, &host);
  Chain chain(host, driver);
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 0u);
  chain.source.Send({5, 250});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 250}));

  driver.SetLevels(0, 0);  // blackout to 0
  driver.SetActive(true);  // own turns while active, once the input wait is over
  host.Advance(46);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots[1], 0);
  driver.CaptureInput();
  driver.SetMode(CBkoDriver::Mode::kHeld);
  host.Advance(23);
  EXPECT_EQ(chain.sink.Last().slots[1], 250);  // the captured input
}

TEST(BkoDriver, FadesInAndOutAndReversesMidFade) {
  ManualHost host;
  CBkoDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetLevels(0, 0);
  driver.SetFadeTime(1.0f);
  const Slots input = {200};

  driver.SetActive(true);
  host.Advance(500);
  chain.source.Send(input);  // halfway into the blackout
  EXPECT_NEAR(chain.sink.Last().slots[0], 100, 2);
  host.Advance(250);
  chain.source.Send(input);
  EXPECT_NEAR(chain.sink.Last().slots[0], 50, 2);
  host.Advance(300);
  chain.source.Send(input);  // the fade has ended: blackout
  EXPECT_EQ(chain.sink.Last().slots[0], 0);
  EXPECT_FALSE(driver.IsFading());

  driver.SetActive(false);  // fade back out
  host.Advance(250);
  chain.source.Send(input);
  EXPECT_NEAR(chain.sink.Last().slots[0], 50, 2);

  driver.SetActive(true);  // reverse at a quarter of the way out
  EXPECT_TRUE(driver.IsFading());
  host.Advance(1);
  chain.source.Send(input);
  EXPECT_NEAR(chain.sink.Last().slots[0], 50, 2);  // goes on from where it stood, no step up
  host.Advance(124);
  chain.source.Send(input);
  EXPECT_NEAR(chain.sink.Last().slots[0], 25, 2);  // back over the quarter already gone
  host.Advance(130);
  chain.source.Send(input);
  EXPECT_EQ(chain.sink.Last().slots[0], 0);
  EXPECT_FALSE(driver.IsFading());

  driver.SetActive(false);
  host.Advance(1100);
  chain.source.Send(input);  // faded out: the plain input, not a result
  EXPECT_EQ(chain.sink.Last().slots, input);
  const size_t before = chain.sink.Count();
  host.Advance(200);
  EXPECT_EQ(chain.sink.Count(), before);  // no own turns once the fade is over
}

TEST(BkoDriver, ShorterFadeTimeShortensTheRunningFade) {
  ManualHost host;
  CBkoDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetLevels(0, 0);
  driver.SetFadeTime(10.0f);
  driver.SetActive(true);
  host.Advance(100);
  chain.source.Send({200});  // 1% in
  driver.SetFadeTime(0.5f);
  host.Advance(600);
  chain.source.Send({200});
  EXPECT_EQ(chain.sink.Last().slots[0], 0);  // ended within the new half second

  driver.SetFadeTime(-3.0f);  // bounded to 0: switching is immediate
  driver.SetActive(false);
  chain.source.Send({200});
  EXPECT_EQ(chain.sink.Last().slots[0], 200);
}

}  // namespace

}  // namespace blackout_driver_test
