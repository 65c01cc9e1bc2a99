#include "equipment/playback/eq_fx_runner.h"

#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dmx/dmx_frame.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/manual_host.h"

namespace eq_fx_runner_test {
namespace {

constexpr size_t kDimmer = 0;  // channel 1, one slot
constexpr size_t kPan = 1;     // channels 2-3, coarse first

// A scene set of a small fixture (a dimmer and a 16-bit pan: footprint 3)
// with one scene, the runner on it, and the driver's two frames: the
// generated one that keeps the envelope levels and the turn's copy the
// oscillators are added to.
class Rig {
 public:
  explicit Rig(std::initializer_list<uint16_t> bases) {
    for (const uint16_t base : bases) set.AddInstrument(nullptr, -1, base);
    set.InsertScene(nullptr, 0, set.NewScene());
    generated.SetLength(CDmxFrame::kMaxLength);
    start = host.Now();
  }

  void Step(size_t unit, size_t control, uint16_t level, uint16_t delay, uint16_t fade) {
    set.SetStep(nullptr, 0, unit, control, 99, {level, delay, fade});
  }
  void Start() {
    start = host.Now();
    runner.StartScene(0);
  }
  // One driver turn at `ms` after the start: the step tick on the generated
  // frame, then the oscillators on a copy. Answers Tick's result.
  bool TurnAt(uint32_t ms) {
    host.Stall(start + ms - host.Now());
    LHostLock lock(host);
    const bool changed = runner.Tick(generated);
    output.Assign(generated);
    runner.ApplyLfo(output);
    return changed;
  }
  uint32_t Level(uint16_t base, size_t control, const CDmxFrame& frame) const {
    const CEqChannelEntry& entry = set.ChannelMap().Entry(control);
    return frame.GetValue(base - 1u + entry.channel, entry.count, entry.lsb);
  }
  uint32_t Level(uint16_t base, size_t control) const { return Level(base, control, generated); }
  std::vector<int32_t> Positions(size_t control) const {
    std::vector<int32_t> positions(set.InstrumentCount() + 1, 7);
    runner.StepPositions(control, positions);
    return positions;
  }

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  CEqScnSet set{host, CEqCtlChannelMap{{1, 1, 1}, {2, 2, 1}}};
  // Hears the set's changes before the runner does.
  std::function<void(uint32_t code)> before_runner;
  struct Hook {
    explicit Hook(Rig& rig) {
      rig.set.AddListener(&rig, [](void* context, uint32_t code, int32_t, int32_t, int32_t,
                                   int32_t) {
        auto* self = static_cast<Rig*>(context);
        if (self->before_runner) self->before_runner(code);
      });
    }
  } hook{*this};
  CEqFxRunner runner{nullptr, host, set};
  CDmxFrame generated;
  CDmxFrame output;
  uint32_t start = 0;
};

TEST(EqFxRunner, AStepWaitsItsDelayThenFadesFromTheLevelFoundThen) {
  // Delay 1.0 s, fade 2.0 s; turns every 23 ms, then one at the time named.
  // The slot holds 9 at the start and `found` from 500 ms on.
  const struct {
    uint8_t found;
    uint16_t level;
    uint32_t ms;
    bool changed;
    uint32_t value;
  } kCases[] = {
      {55, 255, 0, false, 9},
      {55, 255, 999, false, 55},
      {55, 255, 1000, true, 55},
      {55, 255, 1500, true, 105},  // 55 + 200 × 256 / 1024
      {55, 255, 2000, true, 155},  // halfway: 512 / 1024
      {55, 255, 2999, true, 254},
      {55, 255, 3000, true, 255},
      {55, 255, 4000, false, 255},  // held by the frame, nothing more to write
      {200, 0, 1002, true, 200},    // 1/1024 of the way down rounds toward the start
      {200, 0, 2000, true, 100},
  };
  for (const auto& c : kCases) {
    Rig rig({1});
    rig.Step(0, kDimmer, c.level, 10, 20);
    rig.generated[1] = 9;
    rig.Start();
    for (uint32_t ms = 0; ms < c.ms; ms += 23) {
      if (ms >= 500 && ms < 523) rig.generated[1] = c.found;
      rig.TurnAt(ms);
    }
    const bool changed = rig.TurnAt(c.ms);
    EXPECT_EQ(changed, c.changed) << c.ms;
    EXPECT_EQ(rig.Level(1, kDimmer), c.value) << int{c.found} << " at " << c.ms;
  }
}

// A step level wider than its control (a document made for a fixture whose
// control had two channels, a hand-edited file) is held at the control's
// top: the fade climbs without wrapping round through the low byte.
TEST(EqFxRunner, ALevelWiderThanItsControlFadesToTheControlsTopWithoutWrapping) {
  const struct {
    size_t control;
    uint16_t level;
    uint32_t top;
  } kCases[] = {{kDimmer, 0xC8C8, 255}, {kDimmer, 256, 255}, {kPan, 0xC8C8, 0xC8C8}};
  for (const auto& c : kCases) {
    Rig rig({1});
    rig.Step(0, c.control, c.level, 0, 20);
    rig.Start();
    uint32_t last = 0;
    for (uint32_t ms = 0; ms <= 2100; ms += 23) {
      rig.TurnAt(ms);
      const uint32_t level = rig.Level(1, c.control);
      EXPECT_GE(level, last) << c.level << " at " << ms;
      last = level;
    }
    EXPECT_EQ(last, c.top) << c.level;
  }
}

TEST(EqFxRunner, TheNextStepIsTimedFromTheDueEndOfTheFade) {
  // Turns at 0, 1500 and 2000; the first fade ends at 1000.
  const struct {
    uint16_t next_delay;
    uint32_t at_2000;
  } kCases[] = {{0, 200}, {5, 150}};
  for (const auto& c : kCases) {
    Rig rig({1});
    rig.Step(0, kDimmer, 100, 0, 10);
    rig.Step(0, kDimmer, 200, c.next_delay, 10);
    rig.Start();
    rig.TurnAt(0);
    rig.TurnAt(1500);
    EXPECT_EQ(rig.Level(1, kDimmer), 100u);
    EXPECT_EQ(rig.Positions(kDimmer)[0], 1);
    rig.TurnAt(2000);
    EXPECT_EQ(rig.Level(1, kDimmer), c.at_2000) << c.next_delay;
  }
}

TEST(EqFxRunner, EntriesDueTogetherWriteInTheOrderTheyStarted) {
  // Two instruments on the same address: the later unit's level is the one
  // left in the slot.
  const struct {
    uint16_t first, second;
  } kCases[] = {{100, 200}, {200, 100}};
  for (const auto& c : kCases) {
    Rig rig({1, 1});
    rig.Step(0, kDimmer, c.first, 3, 0);
    rig.Step(1, kDimmer, c.second, 3, 0);
    rig.Start();
    rig.TurnAt(300);
    EXPECT_EQ(rig.Level(1, kDimmer), c.second);
  }
}

TEST(EqFxRunner, ALoopingSceneRestartsEveryTrackWhenItsLastStepEnds) {
  for (const bool loop : {false, true}) {
    Rig rig({1, 4});
    rig.set.SetSceneLoop(nullptr, 0, loop);
    rig.Step(0, kDimmer, 10, 0, 0);
    rig.Step(0, kDimmer, 200, 0, 10);
    rig.Step(1, kDimmer, 77, 30, 0);  // the longest track: ends at 3000
    rig.Start();
    for (uint32_t ms = 0; ms < 3000; ms += 23) rig.TurnAt(ms);
    EXPECT_EQ(rig.Level(1, kDimmer), 200u);
    EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{1, 0, -1}));
    rig.TurnAt(3000);
    EXPECT_EQ(rig.Level(4, kDimmer), 77u);
    EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{loop ? 0 : 1, 0, -1})) << loop;
    rig.TurnAt(3001);
    EXPECT_EQ(rig.Level(1, kDimmer), loop ? 10u : 200u) << loop;
    rig.TurnAt(6000);
    EXPECT_EQ(rig.Level(4, kDimmer), 77u);
  }
}

TEST(EqFxRunner, ASetValueIsWrittenOnceAndStopsTheEnvelope) {
  Rig rig({1, 4});
  rig.Step(0, kPan, 60000, 0, 20);
  rig.Step(1, kPan, 60000, 0, 20);
  rig.Start();
  rig.TurnAt(0);
  rig.TurnAt(500);
  rig.runner.SetValue(0, kPan, 1234);
  rig.runner.SetValue(5, kPan, 99);     // no such unit
  rig.runner.SetValue(0, kPan + 1, 99);  // no such control
  EXPECT_EQ(rig.Positions(kPan), (std::vector<int32_t>{-1, 0, -1}));
  rig.TurnAt(523);
  EXPECT_EQ(rig.Level(1, kPan), 1234u);
  rig.generated[2] = 0;  // whatever the frame holds next stays
  for (const uint32_t ms : {1000u, 3000u}) {
    EXPECT_TRUE(rig.TurnAt(ms));  // the other unit still fades
    EXPECT_EQ(rig.Level(1, kPan), 210u) << ms;
  }
  EXPECT_EQ(rig.Level(4, kPan), 60000u);
  EXPECT_EQ(rig.Positions(kPan), (std::vector<int32_t>{-1, 0, -1}));
}

TEST(EqFxRunner, OscillatorOffsetsSwingTheControlWithinItsRange) {
  const struct {
    const char* name;
    size_t control;
    uint32_t level;
    uint16_t form;
    float depth, degrees;
    uint32_t value;
  } kCases[] = {
      // A sine at 29.23 degrees and full depth: an offset of +8000.
      {"8 bits, +8000", kDimmer, 250, 0, 100, 29.2297f, 255},
      {"16 bits, +8000", kPan, 1000, 0, 100, 29.2297f, 33000},
      // Square waves: +16384 × depth below 180 degrees, - above.
      {"8 bits, down past the bottom", kDimmer, 100, 2, 50, 270, 0},
      {"8 bits, a small offset truncates toward zero", kDimmer, 100, 2, 1, 270, 98},  // -163 / 64
      {"8 bits, full depth up", kDimmer, 0, 2, 100, 90, 255},
      {"16 bits, up", kPan, 1000, 2, 50, 90, 33768},  // + 8192 × 4
      {"16 bits, up past the top", kPan, 40000, 2, 50, 90, 65535},
      {"16 bits, down past the bottom", kPan, 1000, 2, 50, 270, 0},
  };
  for (const auto& c : kCases) {
    Rig rig({1});
    rig.runner.SetLfoEnabled(true);
    rig.runner.SetOscForm(0, c.control, c.form);
    rig.runner.SetOscDepth(0, c.control, c.depth);
    rig.runner.SetOscPhase(0, c.control, c.degrees);
    rig.runner.SetValue(0, c.control, c.level);
    rig.TurnAt(0);
    EXPECT_EQ(rig.Level(1, c.control, rig.output), c.value) << c.name;
    EXPECT_EQ(rig.Level(1, c.control), c.level) << c.name << ": the generated frame keeps the step level";
    rig.TurnAt(1);
    EXPECT_EQ(rig.Level(1, c.control, rig.output), c.value) << c.name << ": offsets never pile up";
    rig.runner.SetLfoEnabled(false);
    rig.TurnAt(2);
    EXPECT_EQ(rig.Level(1, c.control, rig.output), c.level) << c.name;
  }
}

TEST(EqFxRunner, StartingASceneRestartsTheOscillatorsFromItsRecords) {
  Rig rig({1, 4});
  rig.runner.SetLfoEnabled(true);
  rig.set.SetLfo(nullptr, 0, 1, kPan, {0.0f, 0.0f, 1.0f, 225, 100, 50, 2});
  rig.Start();
  rig.TurnAt(0);
  EXPECT_NEAR(rig.runner.OscPhase(1, kPan), 225, 1);
  EXPECT_EQ(rig.runner.OscPhase(0, kPan), 0);
  EXPECT_EQ(rig.Level(4, kPan, rig.output), 0u);  // the square's lower half, from 0
  rig.TurnAt(500);  // half a turn on
  EXPECT_NEAR(rig.runner.OscPhase(1, kPan), 45, 1);
  EXPECT_EQ(rig.Level(4, kPan, rig.output), 65535u);
  EXPECT_EQ(rig.Level(1, kPan, rig.output), 0u);  // unit 0's record has depth 0
  EXPECT_EQ(rig.runner.OscPhase(7, kPan), 0);  // no such unit
}

TEST(EqFxRunner, StepChangesReachTheMainThreadAsOneEvent) {
  Rig rig({1, 4});
  int heard = 0;
  const auto listener = [](void* context) { ++*static_cast<int*>(context); };
  rig.runner.AddChangeListener(&heard, listener);
  rig.Step(0, kDimmer, 100, 0, 10);
  rig.Step(0, kDimmer, 200, 0, 10);
  rig.Start();
  rig.host.DeliverEvents();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{0, -1, -1}));

  for (uint32_t ms = 0; ms < 1000; ms += 23) rig.TurnAt(ms);
  rig.host.DeliverEvents();
  EXPECT_EQ(heard, 1) << "a fade under way moves no step";
  rig.TurnAt(1012);
  rig.TurnAt(1035);
  rig.host.DeliverEvents();
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{1, -1, -1}));

  rig.runner.RemoveChangeListener(&heard, listener);
  rig.runner.StartScene(0);
  rig.host.DeliverEvents();
  EXPECT_EQ(heard, 2);
}

TEST(EqFxRunner, AUnitWhoseInstrumentIsGoneIsNeverWritten) {
  // Three instruments at 1, 4 and 7; the one at 4 is deleted. The worker may
  // run a turn after the deletion and before the runner hears of it: the
  // runner's unit 2 then has no instrument, and neither its pending value nor
  // its oscillator may land on the instrument at address 1.
  Rig rig({1, 4, 7});
  rig.runner.SetLfoEnabled(true);
  rig.runner.SetOscForm(2, kPan, 2);
  rig.runner.SetOscDepth(2, kPan, 100);
  rig.runner.SetOscPhase(2, kPan, 90);
  rig.runner.SetValue(2, kDimmer, 200);
  rig.generated[1] = 40;
  std::vector<uint8_t> seen;
  rig.before_runner = [&rig, &seen](uint32_t code) {
    if (code != kEqInstrumentRemoved) return;
    rig.TurnAt(10);
    seen.assign(rig.output.Data().begin(), rig.output.Data().begin() + 4);
  };
  rig.set.DeleteInstrument(nullptr, 1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0, 40, 0, 0}));  // start code, dimmer and pan at 1
  rig.TurnAt(20);
  EXPECT_EQ(rig.output[0], 0);
  EXPECT_EQ(rig.Level(1, kDimmer, rig.output), 40u);
  EXPECT_EQ(rig.Level(1, kPan, rig.output), 0u);
}

TEST(EqFxRunner, AnEnvelopeWhoseStepOrSceneIsGoneStopsWhereItIs) {
  const struct {
    const char* name;
    bool delete_step;
    bool delete_scene;
  } kCases[] = {{"step deleted", true, false}, {"scene deleted", false, true}};
  for (const auto& c : kCases) {
    Rig rig({1});
    rig.Step(0, kDimmer, 200, 0, 10);
    rig.Start();
    rig.TurnAt(0);
    rig.TurnAt(500);
    ASSERT_EQ(rig.Level(1, kDimmer), 100u) << c.name;
    if (c.delete_step) rig.set.DeleteStep(nullptr, 0, 0, kDimmer, 0);
    if (c.delete_scene) rig.set.DeleteScene(nullptr, 0);
    EXPECT_FALSE(rig.TurnAt(600)) << c.name;
    EXPECT_EQ(rig.Level(1, kDimmer), 100u) << c.name;
  }
  // A scene that is not there plays nothing.
  Rig rig({1});
  rig.Step(0, kDimmer, 200, 0, 0);
  rig.runner.StartScene(3);
  EXPECT_FALSE(rig.TurnAt(10));
  EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{-1, -1}));
}

TEST(EqFxRunner, InstrumentChangesFollowTheSet) {
  Rig rig({1, 4});
  rig.runner.SetValue(2, kDimmer, 9);  // not yet there
  rig.set.AddInstrument(nullptr, -1, 7);
  rig.runner.SetValue(2, kDimmer, 40);
  rig.TurnAt(0);
  EXPECT_EQ(rig.Level(7, kDimmer), 40u);

  rig.Step(0, kDimmer, 100, 0, 10);
  rig.Step(1, kDimmer, 100, 0, 10);
  rig.Start();
  rig.TurnAt(1);
  EXPECT_TRUE(rig.TurnAt(500));
  EXPECT_EQ(rig.Positions(kDimmer), (std::vector<int32_t>{0, 0, -1, -1}));
  const std::vector<uint16_t> order = {1, 0, 2};
  rig.set.ApplyOrder(nullptr, order);
  EXPECT_FALSE(rig.TurnAt(600)) << "reordering stops the envelopes";

  rig.set.DeleteInstrument(nullptr, 2);
  rig.runner.SetValue(2, kDimmer, 77);     // gone with its instrument
  rig.set.AddInstrument(nullptr, -1, 10);  // a fresh unit 2 inherits nothing
  rig.TurnAt(700);
  EXPECT_EQ(rig.Level(7, kDimmer), 40u);
  EXPECT_EQ(rig.Level(10, kDimmer), 0u);
}

}  // namespace
}  // namespace eq_fx_runner_test
