/*
 * Exercises the drivers that sit between a DMX source and a sink: listening, passing, attenuating,
 * mixing, patching and blackout. The usual setup is a ManualHost, a driver on it and a Chain that
 * joins both ends; the host comes first because the others use it until they are destroyed. Input
 * goes through during Send, so the sink can be read right after it. Pacing drivers also make
 * frames from the latched input when Advance moves the clock: 23 ms apart, and not before 46 ms
 * after the latest input. Slots index 0 is channel 1, while a CDmxFrame counts its start code, so
 * there index 1 is channel 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/blackout_driver.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/drivers/patch_driver.h"
#include "tests/support/engine_support.h"

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using engine_test::Sink;
using engine_test::Source;
using Slots = std::vector<uint8_t>;


Slots Levels(uint32_t count, uint8_t level) { return Slots(count, level); }

TEST(MonDriver, ListenersSeeStartCodeZeroUnlessAllCodesAreAsked) {
  ManualHost host;
  CMonDriver driver(nullptr, &host);
  Chain chain(host, driver);
  struct Seen {
    std::vector<uint8_t> start_codes;
  } seen;
  // An entry is a context pointer plus a plain function. The lambda must stay without captures to
  // convert to one, so its state travels through the context.
  const CMonDriver::Listeners::Entry listener{
      &seen, [](void* context, CDmxFrame& frame) {
        static_cast<Seen*>(context)->start_codes.push_back(frame.StartCode());
      }};
  ASSERT_TRUE(driver.AddListener(listener));
  chain.source.Send({1, 2});
  chain.source.Send({1, 2}, 0xCC);  // RDM
  EXPECT_EQ(seen.start_codes, (std::vector<uint8_t>{0}));
  EXPECT_EQ(chain.sink.Count(), 2u);  // both passed on

  driver.SetAllStartCodes(true);
  chain.source.Send({1, 2}, 0xCC);
  EXPECT_EQ(seen.start_codes, (std::vector<uint8_t>{0, 0xCC}));
  // All three frames came back to the source, including the 0xCC one that the listener was not
  // shown.
  EXPECT_EQ(chain.source.Completions(), 3);
}

// Context for the two listeners below. The driver pointer is there so that a listener can remove
// itself from inside its own call.
struct Counter {
  CMonDriver* driver;
  int calls = 0;
};

void CountAndLeave(void* context, CDmxFrame&) {
  auto* counter = static_cast<Counter*>(context);
  ++counter->calls;
  // Removal names the same pair of context and function that was added; two listeners may share a
  // function and differ in context.
  counter->driver->RemoveListener({context, &CountAndLeave});
}

void CountAndStay(void* context, CDmxFrame&) { ++static_cast<Counter*>(context)->calls; }

TEST(MonDriver, AListenerMayRemoveItselfWhileCalled) {
  ManualHost host;
  CMonDriver driver(nullptr, &host);
  Chain chain(host, driver);
  Counter first{&driver};
  Counter second{&driver};
  ASSERT_TRUE(driver.AddListener({&first, &CountAndLeave}));
  // The order of adding matters: the listener that leaves stands before the one that stays. If its
  // removal moved the list up under the running walk, the second would be passed over and count 1
  // instead of 2.
  ASSERT_TRUE(driver.AddListener({&second, &CountAndStay}));
  chain.source.Send({5});
  chain.source.Send({5});
  EXPECT_EQ(first.calls, 1);   // removed itself during the first walk
  EXPECT_EQ(second.calls, 2);  // not skipped when the one before it left
}

TEST(SerCtlDriver, PassesEveryFrameUnchanged) {
  ManualHost host;
  CSerCtlDriver driver(nullptr, &host);
  Chain chain(host, driver);
  chain.source.Send({9, 8, 7});
  chain.source.Send({1}, 0xCC);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Arrivals()[0].slots, (Slots{9, 8, 7}));
  EXPECT_EQ(chain.sink.Arrivals()[1].start_code, 0xCC);
}

// Levels scale as level x master x gain >> 16, with 256 as unity for both factors. The result is
// rounded down and capped: 255 x 128 x 256 >> 16 is 127, and 1 x 65535 x 65535 >> 16 is 65534,
// which becomes 255.
TEST(AttDriver, ScalesByMasterTimesGainAndCapsAt255) {
  struct Case {
    uint16_t master;
    uint16_t gain;
    uint8_t level;
    uint8_t expected;
  };
  const Case cases[] = {
      {256, 256, 200, 200},  // unity
      {256, 128, 200, 100},  // half
      {256, 512, 100, 200},  // double
      {256, 512, 200, 255},  // double, capped
      {128, 256, 255, 127},     {0, 256, 255, 0},
      {300, 60000, 255, 255},  // master x gain past 2^24: must not wrap to a dim level
      {65535, 65535, 255, 255}, {65535, 65535, 1, 255},
  };
  for (const Case& c : cases) {
    // Attenuate is a plain function of its three arguments, so the arithmetic is checked without a
    // host or a driver.
    EXPECT_EQ(CAttDriver::Attenuate(c.level, c.master, c.gain), c.expected)
        << c.master << " x " << c.gain << " x " << int{c.level};
  }
}

TEST(AttDriver, AppliesTheTableInPlaceThenCallsTheModule) {
  ManualHost host;
  CAttDriver driver(nullptr, &host);
  Chain chain(host, driver);
  CChanGainTable table;
  // The table is indexed from 0, one below the channel number. Entries left alone stay at unity,
  // which is why channel 3 keeps its 200 below.
  table.gain[0] = 128;  // channel 1 half
  table.gain[1] = 512;  // channel 2 double
  driver.SetGainTable(table);
  int callbacks = 0;
  driver.SetCallback(&callbacks, [](void* context, CDmxFrame&) { ++*static_cast<int*>(context); });

  chain.source.Send({200, 200, 200});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{100, 255, 200}));
  EXPECT_EQ(callbacks, 1);

  chain.source.Send({200, 200}, 0xCC);  // other start codes pass unchanged, unseen
  EXPECT_EQ(chain.sink.Last().slots, (Slots{200, 200}));
  EXPECT_EQ(callbacks, 1);

  // Bypass skips the callback as well as the table, so the count stays at 1.
  driver.SetBypass(true);
  chain.source.Send({200, 200});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{200, 200}));
  EXPECT_EQ(callbacks, 1);

  driver.SetBypass(false);
  driver.SetMaster(128);
  driver.SetGain(511, 0);
  driver.SetGain(512, 0);  // no such channel: ignored
  // A full frame is needed for index 511, the last channel, to be in it. The table set earlier
  // still applies under the new master: channel 1 has gain 128, channel 3 has unity and gives 128
  // x 256 x 255 >> 16 = 127.
  Slots full = Levels(512, 255);
  chain.source.Send(full);
  EXPECT_EQ(chain.sink.Last().slots[0], 63);  // 128 x 128 x 255 >> 16
  EXPECT_EQ(chain.sink.Last().slots[2], 127);
  EXPECT_EQ(chain.sink.Last().slots[511], 0);
}

TEST(CslDriver, HeldPassesInputUntouchedAndMakesNoFramesOfItsOwn) {
  ManualHost host;
  CCslDriver driver(nullptr, &host);
  Chain chain(host, driver);
  // The callback would write 99 to channel 1, so an untouched 5 at the sink shows that it had no
  // effect while held.
  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(1, 1, 1, 99); });
  driver.SetHold(true);
  chain.source.Send({5, 6});
  host.Advance(500);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6}));
}

TEST(CslDriver, MixesArrivingFramesAndTurnsThroughTheCallback) {
  ManualHost host;
  CCslDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const uint32_t start = host.Now();
  // Turns fall at 23 and 46, which makes two frames before the input at 50.
  host.Advance(50);  // no callback yet: own turns pass the (empty) input
  EXPECT_EQ(chain.sink.Count(), 2u);

  // Writing channel 3 of a two-slot frame makes it grow to three slots.
  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(3, 1, 1, 77); });
  chain.source.Send({5, 6});  // at 50
  ASSERT_EQ(chain.sink.Count(), 3u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6, 77}));

  host.Advance(100);
  // Own turns resume 46 ms after the input, from the latch, every 23 ms.
  std::vector<uint32_t> ticks;
  // Skips the two early turns and the frame that arrived at 50, leaving the turns made after the
  // input: 50 + 46 = 96, then 119 and 142.
  for (size_t i = 3; i < chain.sink.Count(); ++i)
    ticks.push_back(chain.sink.Arrivals()[i].tick - start);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{96, 119, 142}));
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6, 77}));

  CDmxFrame input;
  driver.GetInputFrame(input);
  // Two slots and the start code make 3. Had the mixed frame been latched, the length would be 4,
  // and each turn would mix on top of the last result.
  EXPECT_EQ(input.Length(), 3u);  // the latch holds the input before the mix

  driver.SetHold(true);
  const size_t before = chain.sink.Count();
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), before);
  driver.SetHold(false);  // kicks the generator
  host.Advance(23);
  EXPECT_EQ(chain.sink.Count(), before + 1);
}

TEST(MidiDriver, DeclinesTurnsUntilItHasACallback) {
  ManualHost host;
  CMidiDriver driver(nullptr, &host);
  Chain chain(host, driver);
  // Without a callback the turn is declined, so nothing leaves however long the clock runs.
  // Compare the mixing driver above, which sends its empty input in the same state.
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 0u);
  chain.source.Send({1});
  EXPECT_EQ(chain.sink.Count(), 1u);  // input passes through

  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(2, 1, 1, 50); });
  // The input has just been latched, so the next turn comes 46 ms after it. It takes the 1 from
  // the latch and the callback adds 50 on channel 2.
  host.Advance(46);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{1, 50}));
}

TEST(ChsDriver, ACallbackAnsweringTrueSwallowsTheFrame) {
  ManualHost host;
  CChsDriver driver(nullptr, &host);
  Chain chain(host, driver);
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 0u);  // not started until kicked

  struct Chase {
    bool swallow = true;
    int calls = 0;
  } chase;
  // The callback edits the frame before it answers, and the answer decides whether that edited
  // frame is sent.
  driver.SetCallback({&chase, [](void* context, CDmxFrame& frame) {
                        auto* c = static_cast<Chase*>(context);
                        ++c->calls;
                        frame.SetValue(1, 1, 1, 42);
                        return c->swallow;
                      }});
  chain.source.Send({1, 2});
  EXPECT_EQ(chain.sink.Count(), 0u);
  // A swallowed frame still has to be completed, or the source would not get it back.
  EXPECT_EQ(chain.source.Completions(), 1);  // completed, not passed on

  host.Advance(46 + 23 * 2);  // turns at 46, 69, 92 after the input: nothing to send
  EXPECT_EQ(chain.sink.Count(), 0u);
  // One call for the arriving frame and three for the turns. Swallowing a turn does not silence
  // the generator, unlike declining it: the next turn comes 23 ms later.
  EXPECT_EQ(chase.calls, 4);

  chase.swallow = false;
  host.Advance(23);
  ASSERT_EQ(chain.sink.Count(), 1u);
  // Channel 2 comes from the latched {1, 2}; channel 1 was overwritten with 42.
  EXPECT_EQ(chain.sink.Last().slots, (Slots{42, 2}));

  driver.SetHold(true);
  chain.source.Send({7});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));  // held: passed untouched
}

// Patch bay: each case sends one frame through the patch.
TEST(PBayDriver, PatchesMoveAndMergeChannels) {
  struct Case {
    const char* what;
    std::vector<SPatchPair> patches;
    Slots input;
    Slots expected;
  };
  Slots ten = {10, 20, 30, 40, 50, 60, 70, 80, 5, 100};
  // A patched input that is not also its own output goes to 0, hence the (2,2) needed beside (2,4)
  // to keep channel 2. Merging includes the level already on the output: (1,10) leaves 100 there,
  // as 10 is lower.
  const Case cases[] = {
      {"(5,9) moves 5 to 9", {{5, 9}}, ten, {10, 20, 30, 40, 0, 60, 70, 80, 50, 100}},
      {"(5,9)+(6,9) merge by highest",
       {{5, 9}, {6, 9}},
       ten,
       {10, 20, 30, 40, 0, 0, 70, 80, 60, 100}},
      {"an output above the input keeps its level",
       {{1, 10}},
       ten,
       {0, 20, 30, 40, 50, 60, 70, 80, 5, 100}},
      {"(3,0) cuts a channel", {{3, 0}}, ten, {10, 20, 0, 40, 50, 60, 70, 80, 5, 100}},
      {"(2,2) keeps it and (2,4) copies it", {{2, 2}, {2, 4}}, {10, 20, 30, 4}, {10, 20, 30, 20}},
      {"the frame grows to an output", {{1, 12}}, {7, 8}, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
      {"an input beyond the frame is skipped", {{11, 1}}, {7, 8}, {7, 8}},
      {"input 0 is dropped", {{0, 1}}, {7, 8}, {7, 8}},
  };
  for (const Case& c : cases) {
    // A new host and driver for each case keep patches and latched input from carrying over to the
    // next.
    ManualHost host;
    CPBayDriver driver(nullptr, &host);
    Chain chain(host, driver);
    ASSERT_TRUE(driver.SetPatches(c.patches));
    chain.source.Send(c.input);
    ASSERT_EQ(chain.sink.Count(), 1u) << c.what;
    EXPECT_EQ(chain.sink.Last().slots, c.expected) << c.what;
  }
}

TEST(PBayDriver, HighlightBeforeOrAfterThePatchAndSolo) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const std::vector<SPatchPair> patches = {{2, 4}};
  ASSERT_TRUE(driver.SetPatches(patches));

  driver.SetHighlight(true, 2);  // before: channel 2 at full is moved to 4
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10, 0, 30, 255}));

  // Channel 4 now shows its own 40, the higher of 40 and the patched 20, because the highlight no
  // longer passes through the patch.
  driver.SetHighlight(false, 2);  // after: channel 2 itself
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10, 255, 30, 40}));

  driver.SetSolo(true);
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 255, 0, 0}));

  driver.SetHighlight(false, 8);  // grows the frame to reach the channel
  chain.source.Send({10});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 0, 0, 0, 0, 0, 0, 255}));

  // Both settings are undone here: with solo left on, the 10 would be forced to 0. The patch
  // stays, but its input 2 lies beyond this one-slot frame and is skipped.
  driver.SetHighlight(false, 600);  // no such channel: no highlight
  driver.SetSolo(false);
  chain.source.Send({10});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10}));
}

TEST(PBayDriver, BlinkIs255For500MsThen0For500Ms) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetBlink(true);
  driver.SetHighlight(false, 1);
  // The clock has not moved since the highlight was set, so this tick is where the blink phase
  // starts.
  const uint32_t start = host.Now();
  host.Advance(2100);  // own turns every 23 ms from the (empty) input
  ASSERT_GT(chain.sink.Count(), 80u);
  for (const Sink::Arrival& arrival : chain.sink.Arrivals()) {
    const uint32_t phase = (arrival.tick - start) % 1000;
    // The latch is empty, so the single slot exists because the highlight grew the frame to
    // channel 1.
    ASSERT_EQ(arrival.slots.size(), 1u);
    EXPECT_EQ(arrival.slots[0], phase < 500 ? 255 : 0) << "at " << arrival.tick - start;
  }
}

TEST(PBayDriver, HoldPassesInputUnpatchedAndStopsOwnTurns) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const std::vector<SPatchPair> patches = {{1, 2}};
  ASSERT_TRUE(driver.SetPatches(patches));
  driver.SetHold(true);
  chain.source.Send({50});
  host.Advance(200);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{50}));
  // More than 46 ms have passed since the input, so the first turn comes 23 ms after the release,
  // and only one fits.
  driver.SetHold(false);
  host.Advance(23);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 50}));  // from the latch, patched
}

TEST(BkoDriver, ResultByMode) {
  struct Case {
    const char* what;
    CBkoDriver::Mode mode;
    Slots input;
    Slots expected_first;  // slots 1..n of the 512-slot result
  };
  // Input slots that are missing count as 0: in the clamp case the fourth is lifted to the floor
  // of 10. The levels are set in every case but bind only the clamp, as the held frame gives 1,
  // below that floor. The limit case takes min(5, 1), min(250, 2), min(0, 3).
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
    // Length 4 is the start code and three channels, so channel 4 of the held frame reads as 0.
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
    // The result fills all 512 slots whatever the length of the input.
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
  // Captures the latched input, not the blacked-out output, so channel 2 comes back at 250 once
  // the mode is switched.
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
  // The driver has been sending turns of its own during the fade. Sending input here puts a frame
  // made from a known level at this exact moment last in the sink: 200 at half is 100, at three
  // quarters 50.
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

  // The new fade has to start from the level reached, about 50. Starting over from the full input
  // would put about 200 out one millisecond later.
  driver.SetActive(true);  // reverse at a quarter of the way out
  EXPECT_TRUE(driver.IsFading());
  host.Advance(1);
  chain.source.Send(input);
  const uint8_t just_reversed = chain.sink.Last().slots[0];
  EXPECT_LT(just_reversed, 100);  // no jump back to the input
  host.Advance(1100);
  chain.source.Send(input);
  EXPECT_EQ(chain.sink.Last().slots[0], 0);

  driver.SetActive(false);
  host.Advance(1100);
  chain.source.Send(input);  // faded out: the plain input, not a result
  // Comparing the whole vector also checks the length: one slot means the input itself passed,
  // where a blackout result would have 512.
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
  // The fade is already running. Left at ten seconds it would be 7% in at the next send, with a
  // level near 186, so the 0 below shows that the new time reaches a fade in progress.
  driver.SetFadeTime(0.5f);
  host.Advance(600);
  chain.source.Send({200});
  EXPECT_EQ(chain.sink.Last().slots[0], 0);  // ended within the new half second

  driver.SetFadeTime(-3.0f);  // bounded to 0: switching is immediate
  driver.SetActive(false);
  chain.source.Send({200});
  EXPECT_EQ(chain.sink.Last().slots[0], 200);
}

TEST(Drivers, DestroyingADriverTakesItsFrameBack) {
  ManualHost host;
  Sink sink(host);
  // The sink keeps the frame, so it is still out when the driver is destroyed. The sink is
  // declared outside the inner scope because it must outlive the driver to be asked for the frame.
  sink.Hold(true);
  {
    CCslDriver driver(nullptr, &host);
    ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
    // One turn after 23 ms, without any source: this driver sends its empty input when it has no
    // callback.
    host.Advance(23);
    ASSERT_EQ(sink.HeldCount(), 1u);
  }
  EXPECT_EQ(sink.Withdrawn(), 1);
  EXPECT_EQ(sink.HeldCount(), 0u);
  EXPECT_FALSE(sink.Port()->IsConnected());
  // A timer left armed by the driver would fire in this span and reach a destroyed object.
  host.Advance(100);  // nothing fires for the dead driver
}

}  // namespace
