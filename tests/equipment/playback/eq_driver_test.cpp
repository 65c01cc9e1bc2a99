#include "equipment/playback/eq_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/engine_support.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using Slots = std::vector<uint8_t>;

// Sets generated slots 1.. to the given levels.
void Generate(CEqDriver& driver, std::initializer_list<uint8_t> levels) {
  CDmxFrame frame;
  frame.SetLength(static_cast<uint32_t>(levels.size()) + 1);
  uint32_t slot = 1;
  for (uint8_t level : levels) frame[slot++] = level;
  driver.SetGenerated(1, static_cast<uint32_t>(levels.size()), frame);
}

Slots First(const engine_test::Sink& sink, size_t count) {
  const Slots& slots = sink.Last().slots;
  return Slots(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(count));
}

struct Rig {
  Rig() : driver(nullptr, &host), chain(host, driver) {}
  ManualHost host;
  CEqDriver driver;
  Chain chain;
};

TEST(EqDriver, AFrameWithAnotherStartCodePassesUnchanged) {
  Rig rig;
  for (uint32_t c = 1; c <= 4; ++c) rig.driver.SetSlotMode(c, CEqDriver::kModeReplace, 0);
  Generate(rig.driver, {9, 9, 9, 9});
  rig.chain.source.Send({1, 2, 3}, 0xCC);
  ASSERT_EQ(rig.chain.sink.Count(), 1u);
  EXPECT_EQ(rig.chain.sink.Last().start_code, 0xCC);
  EXPECT_EQ(rig.chain.sink.Last().slots, (Slots{1, 2, 3}));
}

TEST(EqDriver, EachSlotMergesByItsMode) {
  struct Case {
    uint8_t mode;
    uint8_t input;
    uint8_t generated;
    uint8_t expected;
  };
  const Case cases[] = {
      {CEqDriver::kModeInput, 40, 90, 40},    {CEqDriver::kModeReplace, 40, 90, 90},
      {CEqDriver::kModeReplace, 90, 40, 40},  {CEqDriver::kModeHighest, 40, 90, 90},
      {CEqDriver::kModeHighest, 90, 40, 90},  {7, 40, 90, 40},  // unknown modes pass the input
  };
  Rig rig;
  CDmxFrame generated;
  std::vector<uint8_t> input;
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    rig.driver.SetSlotMode(i + 1, cases[i].mode, 0);
    generated.SetValue(i + 1, 1, 1, cases[i].generated);
    input.push_back(cases[i].input);
  }
  rig.driver.SetGenerated(1, std::size(cases), generated);
  rig.chain.source.Send(input);
  ASSERT_EQ(rig.chain.sink.Count(), 1u);
  EXPECT_EQ(rig.chain.sink.Last().slots.size(), 512u);  // the output always carries every slot
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rig.chain.sink.Last().slots[i], cases[i].expected) << "case " << i;
  }
}

TEST(EqDriver, TwoSlotValuesMergeAsOneSixteenBitNumber) {
  Rig rig;
  rig.driver.SetSlotMode(11, CEqDriver::kModeReplace, 0);  // a control that was there before
  rig.driver.SetSlotMode(10, CEqDriver::kModeHighest, 1);
  Slots input(11, 0);
  input[9] = 0x14;   // coarse above the generated one ...
  input[10] = 0x80;  // ... fine below it: a slot-by-slot maximum would mix them
  CDmxFrame generated;
  generated.SetValue(10, 2, 1, 0x13FF);
  rig.driver.SetGenerated(10, 2, generated);
  rig.chain.source.Send(input);
  EXPECT_EQ(First(rig.chain.sink, 11)[9], 0x14);
  EXPECT_EQ(First(rig.chain.sink, 11)[10], 0x80);

  // The same through a rebuilt table: slot 11 becomes the low part, and a
  // rebuild forgets the modes set before it.
  rig.driver.SetSlotMode(3, CEqDriver::kModeReplace, 0);
  std::array<CEqSlotMerge, 512> table{};
  table[9] = {CEqDriver::kModeHighest, 1};
  rig.driver.SetSlotTable(table);
  input[2] = 77;
  rig.chain.source.Send(input);
  EXPECT_EQ(First(rig.chain.sink, 11), (Slots{0, 0, 77, 0, 0, 0, 0, 0, 0, 0x14, 0x80}));
}

TEST(EqDriver, LatestChangeWinsUntilTheOtherSideChangesAgain) {
  Rig rig;
  rig.driver.SetSlotMode(1, CEqDriver::kModeLatest, 0);
  rig.driver.SetSlotMode(2, CEqDriver::kModeLatest, 1);  // a 16-bit control at 2/3
  auto send = [&](uint8_t fader, uint16_t wide) {
    rig.chain.source.Send({fader, static_cast<uint8_t>(wide >> 8), static_cast<uint8_t>(wide)});
    return First(rig.chain.sink, 3);
  };
  auto scene = [&](uint8_t level, uint16_t wide) {
    CDmxFrame generated;
    generated.SetValue(1, 1, 1, level);
    generated.SetValue(2, 2, 1, wide);
    rig.driver.SetGenerated(1, 3, generated);
  };
  EXPECT_EQ(send(50, 0x0105), (Slots{50, 0x01, 0x05}));  // the console moved first
  scene(100, 0x0200);
  EXPECT_EQ(send(50, 0x0105), (Slots{100, 0x02, 0x00}));  // then the scene
  EXPECT_EQ(send(50, 0x0105), (Slots{100, 0x02, 0x00}));  // neither: the output holds
  EXPECT_EQ(send(70, 0x0106), (Slots{70, 0x01, 0x06}));   // a fader moved after the scene
  EXPECT_EQ(send(70, 0x0106), (Slots{70, 0x01, 0x06}));
  scene(120, 0x0200);  // the scene changes slot 1 only
  EXPECT_EQ(send(70, 0x0106), (Slots{120, 0x01, 0x06}));
}

TEST(EqDriver, WithoutInputEveryTurnRegeneratesAndOldInputReadsEmpty) {
  Rig rig;
  rig.driver.SetSlotMode(1, CEqDriver::kModeReplace, 0);
  rig.driver.SetSlotMode(2, CEqDriver::kModeHighest, 0);
  int ticks = 0;
  rig.driver.AddFrameListener(&ticks, [](void* context, CDmxFrame& generated) {
    generated[1] = static_cast<uint8_t>(++*static_cast<int*>(context));
    return true;
  });
  const uint32_t start = rig.host.Now();
  rig.host.Advance(230);
  ASSERT_EQ(rig.chain.sink.Count(), 10u);
  EXPECT_EQ(rig.chain.sink.Last().tick - start, 230u);
  EXPECT_EQ(First(rig.chain.sink, 2), (Slots{10, 0}));

  rig.chain.source.Send({0, 200});
  EXPECT_EQ(First(rig.chain.sink, 2), (Slots{11, 200}));
  rig.host.Advance(999);  // turns resume from the latch 46 ms after it
  EXPECT_EQ(rig.chain.sink.Last().slots[1], 200);
  rig.host.Advance(60);
  EXPECT_EQ(rig.chain.sink.Last().slots[1], 0);  // 1000 ms on, the input is gone
  EXPECT_EQ(rig.chain.sink.Last().slots.size(), 512u);
  EXPECT_EQ(rig.chain.sink.Last().slots[0], static_cast<uint8_t>(ticks));
}

TEST(EqDriver, EffectListenersWorkOnAFreshCopyEachMergeInTheirOrder) {
  Rig rig;
  rig.driver.SetSlotMode(1, CEqDriver::kModeReplace, 0);
  rig.driver.SetSlotMode(2, CEqDriver::kModeReplace, 0);
  Generate(rig.driver, {100, 0});
  struct Seen {
    std::vector<int> order;
  } seen;
  // Each adds to slot 1 and records slot 1 in slot 2 of the copy: the second
  // must see the first one's result of the same merge, never an earlier one.
  rig.driver.AddFxListener(&seen, [](void* context, CDmxFrame& effect) {
    static_cast<Seen*>(context)->order.push_back(1);
    effect[1] = static_cast<uint8_t>(effect[1] + 5);
  });
  rig.driver.AddFxListener(&seen.order, [](void* context, CDmxFrame& effect) {
    static_cast<std::vector<int>*>(context)->push_back(2);
    effect[2] = effect[1];
  });
  rig.driver.AddFxListener(nullptr, [](void*, CDmxFrame& effect) { effect[1] = 0; });  // ignored
  for (int i = 0; i < 3; ++i) rig.chain.source.Send({0, 0});
  EXPECT_EQ(First(rig.chain.sink, 2), (Slots{105, 105}));
  EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 1, 2, 1, 2}));
  CDmxFrame generated;
  rig.driver.GetGenerated(generated);
  EXPECT_EQ(generated[1], 100);  // the effects never reach the generated frame
}

TEST(EqDriver, ViewListenersHearTheLatchedInputAndChangedValuesOnTheMainThread) {
  Rig rig;
  struct Heard {
    std::vector<std::pair<bool, uint8_t>> calls;
  } heard;
  rig.driver.AddViewListener(&heard, [](void* context, bool is_input, const CDmxFrame& frame) {
    static_cast<Heard*>(context)->calls.emplace_back(is_input, frame.LevelAt(1));
  });
  bool change = false;
  rig.driver.AddFrameListener(&change, [](void* context, CDmxFrame& generated) {
    generated[1] = 33;
    return *static_cast<bool*>(context);
  });
  auto deliver = [&] {
    rig.host.DeliverEvents();
    timer_support::RunDueTimers();
  };
  rig.host.Advance(100);
  deliver();
  EXPECT_TRUE(heard.calls.empty());  // turns without a change tell nobody

  change = true;
  rig.chain.source.Send({7});
  rig.chain.source.Send({8});
  deliver();
  EXPECT_EQ(heard.calls, (std::vector<std::pair<bool, uint8_t>>{{true, 8}, {false, 33}}));

  change = false;
  rig.driver.RemoveFrameListener(&change, nullptr);  // not the registered pair: stays
  rig.host.Advance(100);
  deliver();
  EXPECT_EQ(heard.calls.size(), 2u);
}

TEST(EqDriver, SettersIgnoreSlotsPastTheLast) {
  Rig rig;
  CDmxFrame generated;
  generated.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t c = 1; c <= 512; ++c) generated[c] = 0xEE;
  rig.driver.SetGenerated(510, 0xFFFFFFFFu, generated);  // count runs past the end and wraps
  rig.driver.SetGenerated(0xFFFFFFFFu, 5, generated);
  rig.driver.SetSlotMode(513, CEqDriver::kModeReplace, 0);
  rig.driver.SetSlotMode(0xFFFFFFFFu, CEqDriver::kModeReplace, 1);
  rig.driver.SetSlotMode(512, CEqDriver::kModeReplace, 1);  // its low part would be 513
  rig.driver.SetSlotMode(511, CEqDriver::kModeReplace, 0x7FFFFFFFu);
  rig.driver.SetSlotMode(509, CEqDriver::kModeReplace, 0);
  Slots input(512, 1);
  rig.chain.source.Send(input);
  const Slots& out = rig.chain.sink.Last().slots;
  EXPECT_EQ(Slots(out.begin() + 507, out.end()), (Slots{1, 0, 1, 0xEE, 0xEE}));

  CDmxFrame copy;
  rig.driver.GetGenerated(copy);
  EXPECT_EQ(copy[509], 0);
  EXPECT_EQ(copy[510], 0xEE);
  EXPECT_EQ(copy[512], 0xEE);
}

}  // namespace

}  // namespace eq_driver_test
