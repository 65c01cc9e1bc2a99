#include "sequencing/chaser/chase_seq.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser/chase_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chase_seq_test {

namespace {

// A host whose clock the test sets, backwards too; its turns run only when
// the test asks.
class ClockHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 0xFFFFFFFFu - 300;  // every test crosses the 32-bit wrap
};

struct ChaseParams {
  std::vector<uint8_t> slot1;  // one step per entry: its level of slot 1
  float rate = 1.0f;
  uint32_t order = CChase::kForward;
  uint32_t fade = 0;
  float fade_in = 0.0f;
  float fade_out = 0.0f;
  uint32_t slot = 1;  // the slot the levels go to
};

struct Rig {
  ClockHost host;
  CChaseSet set{&host};
  std::unique_ptr<CPlomChaseSeq> seq = std::make_unique<CPlomChaseSeq>(nullptr, &host, set, 12345u);
  CDmxFrame out;

  ~Rig() { seq.reset(); }

  uint32_t Add(const ChaseParams& params) {
    const auto index = static_cast<uint32_t>(set.InsertChase(set.Count(), std::make_unique<CChase>()));
    set.SetRate(index, params.rate);
    set.SetOrder(index, params.order);
    set.SetFade(index, params.fade);
    set.SetFadeIn(index, params.fade_in);
    set.SetFadeOut(index, params.fade_out);
    for (const uint8_t level : params.slot1) {
      CDmxFrame step;
      step.SetLength(params.slot + 1);
      step[params.slot] = level;
      set.InsertStep(index, set.Chase(index)->StepCount(), step);
    }
    return index;
  }

  // Lets `ms` pass, then makes one frame from `input` (none: an empty frame).
  const CDmxFrame& Run(int32_t ms, const CDmxFrame* input = nullptr, bool mix_input = false) {
    host.now += static_cast<uint32_t>(ms);
    if (input) {
      out.Assign(*input);
    } else {
      out.SetLength(1);
    }
    LHostLock lock(host);
    seq->Generate(out, mix_input);
    return out;
  }
};

TEST(ChaseSeq, OrdersStepOncePerSecondAtRateOne) {
  struct Case {
    const char* what;
    ChaseParams params;
    std::vector<int32_t> steps;  // the current step after each second
  };
  const Case cases[] = {
      {"forward", {{10, 20, 30}, 1.0f, CChase::kForward}, {1, 2, 0, 1, 2, 0}},
      {"backward from the last step", {{10, 20, 30}, 1.0f, CChase::kBackward}, {1, 0, 2, 1, 0, 2}},
      {"bounce plays the ends once", {{10, 20, 30}, 1.0f, CChase::kBounce}, {1, 2, 1, 0, 1, 2}},
      {"bounce over two steps", {{10, 20}, 1.0f, CChase::kBounce}, {1, 0, 1, 0, 1, 0}},
      {"one step never changes", {{10}, 1.0f, CChase::kForward}, {0, 0, 0}},
      {"the chase's own rate counts", {{10, 20, 30}, 2.0f, CChase::kForward}, {2, 1, 0}},
      {"an unknown order stays put", {{10, 20, 30}, 1.0f, 7}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Add(c.params);
    rig.seq->SelectChase(0, -1);
    rig.Run(0);
    EXPECT_EQ(rig.seq->CurrentStep(0), c.params.order == CChase::kBackward ? 2 : 0) << c.what;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const uint8_t level = rig.Run(1000)[1];
      ASSERT_EQ(rig.seq->CurrentStep(0), c.steps[i]) << c.what << " after " << i + 1 << " s";
      EXPECT_EQ(level, c.params.slot1[static_cast<size_t>(c.steps[i])]) << c.what;
    }
  }
}

TEST(ChaseSeq, RandomOrderNeverRepeatsAStep) {
  Rig rig;
  rig.Add({{10, 20, 30, 40}, 1.0f, CChase::kRandom});
  rig.seq->SelectChase(0, -1);
  std::set<int32_t> seen;
  int32_t before = rig.seq->CurrentStep(0);
  for (int i = 0; i < 300; ++i) {
    rig.Run(1000);
    const int32_t now = rig.seq->CurrentStep(0);
    ASSERT_NE(now, before) << "advance " << i;
    seen.insert(now);
    before = now;
  }
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3}));
}

TEST(ChaseSeq, RandomOrderDrawsEveryStepAlikeWithoutACycle) {
  for (const uint32_t seed : {1u, 12345u, 0xDEADBEEFu}) {
    for (uint32_t step_count = 3; step_count <= 16; ++step_count) {
      Rig rig;
      rig.seq.reset();
      rig.seq = std::make_unique<CPlomChaseSeq>(nullptr, &rig.host, rig.set, seed);
      rig.Add({std::vector<uint8_t>(step_count, 1), 1.0f, CChase::kRandom});
      rig.seq->SelectChase(0, -1);
      const uint32_t draws = 400 * step_count;
      std::vector<int32_t> steps;
      std::vector<uint32_t> count(step_count, 0);
      std::set<std::pair<int32_t, int32_t>> moves;
      int32_t before = rig.seq->CurrentStep(0);
      for (uint32_t i = 0; i < draws; ++i) {
        rig.Run(1000);
        const int32_t now = rig.seq->CurrentStep(0);
        steps.push_back(now);
        ++count[static_cast<size_t>(now)];
        moves.insert({before, now});
        before = now;
      }
      const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(step_count) + " steps";
      for (uint32_t step = 0; step < step_count; ++step) {
        EXPECT_GT(count[step], 300u) << what << ", step " << step;
        EXPECT_LT(count[step], 500u) << what << ", step " << step;
      }
      // Every move from one step to another comes up.
      EXPECT_EQ(moves.size(), size_t{step_count} * (step_count - 1)) << what;
      // No period of up to 64 draws holds through the last 300: a draw
      // matches the one a period before about once in (steps - 1).
      const size_t limit = 300 / (step_count - 1) + 60;
      for (size_t period = 1; period <= 64; ++period) {
        size_t same = 0;
        for (size_t i = steps.size() - 300; i < steps.size(); ++i) same += steps[i] == steps[i - period];
        EXPECT_LT(same, limit) << what << ", period " << period;
      }
    }
  }
}

TEST(ChaseSeq, CrossFadeWeightsAcrossTheStep) {
  // From step 0 (level 255) to step 1 (level 0), at positions 0, 2, 250,
  // 999: (0 x k + 255 x (256 - k)) >> 8 with k rounded to the nearest.
  struct Case {
    uint32_t fade;
    uint8_t at_0, at_2, at_250, at_999;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},          // hard cuts
      {50, 255, 254, 127, 0},   // k = 0, 1, 128, and the fade over
      {100, 255, 254, 191, 0},  // k = 0, 1, 64, 256
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Add({{255, 0}, 1.0f, CChase::kForward, c.fade});
    rig.seq->SelectChase(0, -1);
    rig.Run(0);
    EXPECT_EQ(rig.Run(1000)[1], c.at_0) << "fade " << c.fade;
    EXPECT_EQ(rig.Run(2)[1], c.at_2) << "fade " << c.fade;
    EXPECT_EQ(rig.Run(248)[1], c.at_250) << "fade " << c.fade;
    EXPECT_EQ(rig.Run(749)[1], c.at_999) << "fade " << c.fade;
    EXPECT_EQ(rig.seq->CurrentStep(0), 1) << "fade " << c.fade;
  }
}

TEST(ChaseSeq, SelectedChaseFadesInAndTheOthersOutOverItsFadeOut) {
  Rig rig;
  rig.Add({{200}, 1.0f, CChase::kForward, 0, 1.0f, 0.0f, 1});  // A on slot 1, fade-in 1 s
  rig.Add({{200}, 1.0f, CChase::kForward, 0, 0.0f, 2.0f, 2});  // B on slot 2, fade-out 2 s
  rig.seq->SelectChase(0, -1);
  rig.Run(0);
  EXPECT_EQ(rig.Run(500)[1], 100);   // A at 0.5
  EXPECT_EQ(rig.Run(500)[1], 200);   // A in full
  EXPECT_EQ(rig.out[2], 0);

  rig.seq->SelectChase(1, -1);
  rig.Run(500);
  EXPECT_EQ(rig.out[2], 200);        // B has no fade-in: full at once
  EXPECT_EQ(rig.out[1], 150);        // A loses 0.25 each half second
  EXPECT_EQ(rig.Run(1000)[1], 50);
  EXPECT_EQ(rig.Run(600)[1], 0);

  // A's fade-out is 0: B drops at once, A rises over its fade-in.
  rig.seq->SelectChase(0, -1);
  rig.Run(100);
  EXPECT_EQ(rig.out[2], 0);
  EXPECT_EQ(rig.out[1], 19);         // 0.1 of the way: 200 x 25 / 256

  // No chase: everything sounding drops at the next advance.
  rig.Run(1000);
  rig.seq->SelectChase(CPlomChaseSeq::kNoChase, -1);
  rig.Run(23);
  for (uint32_t slot = 1; slot <= 512; ++slot) ASSERT_EQ(rig.out[slot], 0) << slot;
  EXPECT_EQ(rig.out.Length(), 513u);

  // ... and the input passes when asked to mix it in.
  CDmxFrame input;
  input.SetLength(4);
  input[3] = 77;
  rig.Run(23, &input, true);
  EXPECT_EQ(rig.out[3], 77);
  EXPECT_EQ(rig.out[1], 0);
  rig.Run(23, &input, false);
  EXPECT_EQ(rig.out[3], 0);
}

TEST(ChaseSeq, ChaseMixScalesEachChaseByItsInputSlot) {
  Rig rig;
  rig.Add({{200}, 1.0f, CChase::kForward, 0, 0.0f, 0.0f, 10});
  const uint32_t second = rig.Add({{201}, 1.0f, CChase::kForward, 0, 0.0f, 0.0f, 11});
  CDmxFrame with_11;
  with_11.SetLength(12);
  with_11[10] = 250;
  with_11[11] = 201;
  rig.set.ReplaceStep(second, 0, with_11);

  rig.seq->SelectChase(CPlomChaseSeq::kChaseMix, -1);
  CDmxFrame input;
  input.SetLength(3);
  input[1] = 255;
  input[2] = 128;
  rig.Run(23, &input);
  EXPECT_EQ(rig.out[10], 200);  // max(200, 250 x 128 / 255 = 125)
  EXPECT_EQ(rig.out[11], 100);  // 201 x 128 / 255 = 100.9, cut
  EXPECT_EQ(rig.out[1], 0);     // the input itself does not pass
  EXPECT_EQ(rig.out[2], 0);

  // A slot past the input frame is level 0: only the first chase sounds.
  input.SetLength(2);
  rig.Run(23, &input);
  EXPECT_EQ(rig.out[10], 200);
  EXPECT_EQ(rig.out[11], 0);

  // A short step leaves the slots past it at 0, whatever another chase
  // rendered there.
  rig.Add({{0}, 1.0f, CChase::kForward, 0, 0.0f, 0.0f, 1});
  input.SetLength(4);
  input[1] = 128;
  input[2] = 0;
  input[3] = 255;
  rig.Run(23, &input);
  EXPECT_EQ(rig.out[10], 100);  // 200 x 128 / 255 = 100.4
  EXPECT_EQ(rig.out[11], 0);

  // No input: every chase is silent.
  CDmxFrame none;
  rig.Run(23, &none);
  for (uint32_t slot = 1; slot <= 512; ++slot) ASSERT_EQ(rig.out[slot], 0) << slot;
}

TEST(ChaseSeq, SetStepHoldsTheStepAtFullLevel) {
  Rig rig;
  rig.Add({{10, 20, 30}, 1.0f, CChase::kForward, 0, 5.0f});  // a long fade-in
  rig.Add({{99}, 1.0f, CChase::kForward, 0, 0.0f, 0.0f, 2});
  rig.seq->SelectChase(CPlomChaseSeq::kChaseMix, -1);
  rig.seq->SetStep(0, 2);
  EXPECT_EQ(rig.seq->Current(), 0);  // out of chase mix
  EXPECT_TRUE(rig.seq->IsHeld());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rig.Run(1000)[1], 30);
    EXPECT_EQ(rig.out[2], 0);
    EXPECT_EQ(rig.seq->CurrentStep(0), 2);
  }
  // A step past the end is the last one from the next advance on.
  rig.seq->SetStep(0, 9);
  EXPECT_EQ(rig.Run(10)[1], 30);
  EXPECT_EQ(rig.seq->CurrentStep(0), 2);

  // Selecting the chase again lets it run, from its start.
  rig.seq->SelectChase(0, 0);
  EXPECT_FALSE(rig.seq->IsHeld());
  rig.Run(1000);
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
}

TEST(ChaseSeq, ClockSteppingBackChangesNothing) {
  Rig rig;
  rig.Add({{10, 20, 30}, 1.0f, CChase::kForward, 50, 2.0f});
  rig.seq->SelectChase(0, -1);
  rig.Run(0);
  rig.Run(1500);  // step 1, half way; level 0.75
  const uint8_t before = rig.out[1];
  rig.Run(-400);
  EXPECT_EQ(rig.out[1], before);
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
  rig.Run(0);
  EXPECT_EQ(rig.out[1], before);
  // Time counts again from where the clock went back to.
  rig.Run(499);
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
  rig.Run(1);
  EXPECT_EQ(rig.seq->CurrentStep(0), 2);
}

TEST(ChaseSeq, AbsurdRatesAndLongStallsEndWithAValidFrame) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float fixed_rate;
    int32_t stall_ms;
    int32_t step;  // the current step afterwards
  };
  const Case cases[] = {
      {"infinite: the fastest stepping", kInf, 23, 23 % 3},
      {"1e30: the fastest stepping", 1e30f, 23, 23 % 3},
      {"the largest float", std::numeric_limits<float>::max(), 23, 23 % 3},
      {"the fastest sane rate", CPlomChaseSeq::kMaxStepRate, 23, 23 % 3},
      {"NaN does not step", std::numeric_limits<float>::quiet_NaN(), 23, 0},
      {"negative does not step", -5.0f, 23, 0},
      {"a stall of 24 days at one step per second", 1.0f, 2147483000, 2147483 % 3},
      {"the longest stall at the fastest rate", kInf, 0x7FFFFFFF, static_cast<int32_t>(2147483647ull % 3)},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Add({{10, 20, 30}});
    rig.seq->SelectChase(0, -1);
    rig.Run(0);
    rig.seq->SetFixedRate(c.fixed_rate);
    const CDmxFrame& out = rig.Run(c.stall_ms);
    EXPECT_EQ(rig.seq->CurrentStep(0), c.step) << c.what;
    EXPECT_EQ(out.Length(), 513u) << c.what;
    EXPECT_EQ(out[1], 10 * (c.step + 1)) << c.what;
  }
}

TEST(ChaseSeq, CutStepChangesEndWhereEveryStepWouldHave) {
  // 2,147,483 steps at one step per second, against the order's cycle.
  struct Case {
    const char* what;
    ChaseParams params;
    int32_t step;
    int32_t next;  // one second later
  };
  const Case cases[] = {
      {"forward", {{10, 20, 30}, 1.0f, CChase::kForward}, 2, 0},           // 2147483 = 3k + 2
      {"backward", {{10, 20, 30}, 1.0f, CChase::kBackward}, 0, 2},         // from 2, back 2
      {"bounce over four", {{10, 20, 30, 40}, 1.0f, CChase::kBounce}, 1, 0},  // 6k + 5: 0 1 2 3 2 1
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Add(c.params);
    rig.seq->SelectChase(0, -1);
    rig.Run(0);
    rig.Run(2147483000);
    EXPECT_EQ(rig.seq->CurrentStep(0), c.step) << c.what;
    rig.Run(1000);
    EXPECT_EQ(rig.seq->CurrentStep(0), c.next) << c.what;
  }
}

TEST(ChaseSeq, RelativeRateScalesEachChaseFixedRateReplacesIt) {
  Rig rig;
  rig.Add({{10, 20, 30, 40}, 2.0f});
  rig.seq->SelectChase(0, -1);
  rig.Run(0);
  rig.seq->SetRelativeRate(0.5f);  // 2 x 0.5: one step a second
  rig.Run(1000);
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
  rig.seq->SetFixedRate(3.0f);
  rig.Run(1000);
  EXPECT_EQ(rig.seq->CurrentStep(0), 0);  // 1 + 3, wrapped
  rig.seq->SetRelativeRate(1.0f);
  rig.Run(500);
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
}

TEST(ChaseSeq, WatchdogAdvancesWhileNoFramesAreMade) {
  Rig rig;
  rig.Add({{10, 20, 30}});
  rig.seq->SelectChase(0, -1);
  for (int i = 0; i < 10; ++i) {
    rig.host.now += 100;
    rig.host.RunTurn();
  }
  EXPECT_EQ(rig.seq->CurrentStep(0), 1);
  // Removing steps clamps the current step at the next advance.
  rig.Run(1000);
  EXPECT_EQ(rig.seq->CurrentStep(0), 2);
  rig.set.RemoveStep(0, 2);
  rig.set.RemoveStep(0, 1);
  EXPECT_EQ(rig.Run(1)[1], 10);
  EXPECT_EQ(rig.seq->CurrentStep(0), 0);
  // Without chases the watchdog rests.
  rig.set.RemoveChase(0);
  EXPECT_EQ(rig.seq->CurrentStep(0), -1);
  LHostLock lock(rig.host);
  EXPECT_EQ(rig.host.TimeToNextTimer(), LAsyncHost::kForever);
}

}  // namespace

}  // namespace chase_seq_test
