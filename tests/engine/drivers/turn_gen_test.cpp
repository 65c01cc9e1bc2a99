#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/turn_gen.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace turn_gen_test {

namespace {

using engine_test::ManualHost;

// The generator's owner: records each turn and either keeps it pending (as a
// driver whose frame is still downstream), ends it at once, or declines it.
class Owner : public LHandler {
 public:
  enum class Policy { kKeep, kDone, kDecline };

  explicit Owner(ManualHost& host) : m_host(host), m_gen(this, &host) {}

  LMessage Handle(const LMessage& in) override {
    if (in.Origin() == &m_gen && in.Is(CPlomTurnGen_Gen)) {
      turns.push_back(m_host.Now());
      if (policy == Policy::kDecline) return LMessage::Retarget(in, in.Origin());
      if (policy == Policy::kDone) m_gen.TurnDone();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }

  CPlomTurnGen& Gen() { return m_gen; }
  // Ticks of the turns, relative to `start`.
  std::vector<uint32_t> TurnsSince(uint32_t start) const {
    std::vector<uint32_t> relative;
    for (uint32_t tick : turns) relative.push_back(tick - start);
    return relative;
  }

  Policy policy = Policy::kDone;
  std::vector<uint32_t> turns;

 private:
  ManualHost& m_host;
  CPlomTurnGen m_gen;
};

CDmxFrame& InputFrame(uint8_t slot1, uint8_t start_code = 0) {
  static CDmxFrame frame;
  frame.SetLength(2);
  frame.SetStartCode(start_code);
  frame[1] = slot1;
  return frame;
}

TEST(TurnGen, TurnsEvery23MsAfterTheLastOneEnded) {
  ManualHost host;
  Owner owner(host);
  const uint32_t start = host.Now();
  owner.Gen().Start();
  host.Advance(100);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23, 46, 69, 92}));
  EXPECT_FALSE(owner.Gen().IsPending());
}

TEST(TurnGen, APendingTurnIsNeverJoinedByASecond) {
  ManualHost host;
  Owner owner(host);
  owner.policy = Owner::Policy::kKeep;
  const uint32_t start = host.Now();
  owner.Gen().Start();
  host.Advance(23);
  ASSERT_EQ(owner.turns.size(), 1u);
  ASSERT_TRUE(owner.Gen().IsPending());

  // Input during the pending turn arms the timer; its expiry finds the turn
  // still pending and gives no second turn.
  owner.Gen().LatchInput(InputFrame(10));
  owner.Gen().Kick();  // nothing while armed or pending
  host.Advance(200);
  EXPECT_EQ(owner.turns.size(), 1u);

  // The frame comes home 200 ms late: the next turn follows 23 ms later, and
  // the missed ones are not made up.
  owner.policy = Owner::Policy::kDone;
  owner.Gen().TurnDone();
  host.Advance(50);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23, 246, 269}));
}

TEST(TurnGen, ADeclinedTurnLeavesItSilentUntilKicked) {
  ManualHost host;
  Owner owner(host);
  owner.policy = Owner::Policy::kDecline;
  const uint32_t start = host.Now();
  owner.Gen().Start();
  host.Advance(200);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23}));
  EXPECT_FALSE(owner.Gen().IsPending());

  owner.policy = Owner::Policy::kDone;
  owner.Gen().Kick();
  host.Advance(30);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23, 223}));
}

TEST(TurnGen, InputHoldsOffOwnTurnsUntil46MsAfterTheLatest) {
  ManualHost host;
  Owner owner(host);
  const uint32_t start = host.Now();
  owner.Gen().Start();
  for (int i = 0; i < 10; ++i) {  // input every 40 ms from 10 ms on
    host.Advance(i == 0 ? 10 : 40);
    owner.Gen().LatchInput(InputFrame(static_cast<uint8_t>(i)));
  }
  EXPECT_TRUE(owner.turns.empty());
  host.Advance(80);
  // Last input at 370: own turns resume at 416 and go on every 23 ms.
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{416, 439}));
  EXPECT_EQ(owner.Gen().Input()[1], 9);
}

TEST(TurnGen, FramesWithAnotherStartCodeNeitherLatchNorDelay) {
  ManualHost host;
  Owner owner(host);
  const uint32_t start = host.Now();
  owner.Gen().Start();
  host.Advance(10);
  owner.Gen().LatchInput(InputFrame(77, 0xCC));
  EXPECT_FALSE(owner.Gen().IsArmed());
  host.Advance(20);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23}));
  EXPECT_EQ(owner.Gen().Input().Length(), 1u);
}

TEST(TurnGen, TurnDoneWhileWaitingForInputKeepsThe46MsWait) {
  ManualHost host;
  Owner owner(host);
  owner.policy = Owner::Policy::kKeep;
  const uint32_t start = host.Now();
  owner.Gen().Start();
  host.Advance(23);  // turn at 23, pending
  host.Advance(7);
  owner.Gen().LatchInput(InputFrame(1));  // at 30: wait until 76
  host.Advance(5);
  owner.policy = Owner::Policy::kDone;
  owner.Gen().TurnDone();  // at 35: must not bring the next turn forward to 58
  host.Advance(60);
  EXPECT_EQ(owner.TurnsSince(start), (std::vector<uint32_t>{23, 76}));
}

TEST(TurnGen, InputAgesAfter1000Ms) {
  ManualHost host;
  Owner owner(host);
  owner.Gen().LatchInput(InputFrame(180));
  host.Advance(999);
  EXPECT_EQ(owner.Gen().Input().Length(), 2u);
  EXPECT_EQ(owner.Gen().Input()[1], 180);
  host.Advance(1);
  EXPECT_EQ(owner.Gen().Input().Length(), 1u);  // start code only
  EXPECT_EQ(owner.Gen().Input().StartCode(), 0);
}

TEST(TurnGen, InputUnreadForMoreThanHalfTheTickRangeIsStale) {
  // A held driver reads no input for weeks; its 32-bit age then looks
  // negative, which must not bring the old levels back.
  ManualHost host;
  Owner owner(host);
  owner.Gen().LatchInput(InputFrame(180));
  host.Stall(0x80000000u + 10);
  EXPECT_EQ(owner.Gen().Input().Length(), 1u);
}

TEST(TurnGen, StopHaltsTurnsAndATurnNobodyTakesEndsItself) {
  ManualHost host;
  Owner owner(host);
  owner.Gen().Start();
  owner.Gen().Stop();
  host.Advance(100);
  EXPECT_TRUE(owner.turns.empty());

  // A generator whose owner passes everything on: the turn climbs the chain,
  // comes back to the generator and ends.
  LHandler passive;
  CPlomTurnGen gen(&passive, &host);
  gen.Start();
  host.Advance(23);
  EXPECT_FALSE(gen.IsPending());
}

}  // namespace

}  // namespace turn_gen_test
