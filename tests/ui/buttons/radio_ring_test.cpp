// The radio ring: selecting by position, finding the one that is on, a
// click on the member that is on changing nothing, and rings that are not
// closed or lose a member.
#include "ui/buttons/radio_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how ring members find and switch each other through their links alone, using a minimal
// member that holds its state and counts real flips. Positions count from the member that is
// asked, not from a fixed first one. The vector owns the members while the links are plain
// pointers.
class Member : public LRadioRingMember {
 public:
  bool IsOn() const override { return on; }
  void SetOn(bool value) override {
    if (value != on) ++changes;
    on = value;
  }
  bool on = false;
  int changes = 0;
};

std::string States(const std::vector<std::unique_ptr<Member>>& members) {
  std::string states;
  for (const auto& member : members) states += member->on ? '1' : '0';
  return states;
}

std::vector<std::unique_ptr<Member>> Ring(size_t count) {
  std::vector<std::unique_ptr<Member>> members;
  for (size_t i = 0; i < count; ++i) members.push_back(std::make_unique<Member>());
  // Linking needs a second pass because all the members must exist first; the modulo joins the
  // last one back to the first.
  for (size_t i = 0; i < count; ++i) members[i]->LinkNext(members[(i + 1) % count].get());
  return members;
}

TEST(RadioRing, SelectIndexWalksFromTheMemberAskedAndSelectedIndexFindsTheOneOn) {
  auto ring = Ring(3);
  ring[0]->SelectIndex(1);
  EXPECT_EQ(States(ring), "010");
  ring[2]->SelectIndex(1);
  EXPECT_EQ(States(ring), "100") << "position 1 from the third is the first";
  EXPECT_EQ(ring[0]->SelectedIndex(), 0);
  // From the second member the walk goes 1, 2, 0, so the first is two steps away.
  EXPECT_EQ(ring[1]->SelectedIndex(), 2);
  // No member is at position 5, so the walk switches all three off.
  ring[0]->SelectIndex(5);
  EXPECT_EQ(States(ring), "000");
  EXPECT_EQ(ring[0]->SelectedIndex(), -1);
}

TEST(RadioRing, ChoosingTheMemberThatIsOnChangesNothing) {
  auto ring = Ring(3);
  ring[0]->SelectIndex(0);
  // The selection above flipped the first member, so the counts start again here.
  for (auto& member : ring) member->changes = 0;
  EXPECT_FALSE(ring[0]->Choose());
  EXPECT_EQ(ring[0]->changes + ring[1]->changes + ring[2]->changes, 0);
  EXPECT_TRUE(ring[2]->Choose());
  EXPECT_EQ(States(ring), "001");
}

TEST(RadioRing, OpenChainsAndStrayLoopsEndTheWalkAndALostMemberLeavesTheRing) {
  auto chain = Ring(3);
  chain[2]->LinkNext(nullptr);
  chain[1]->SelectIndex(0);
  EXPECT_EQ(States(chain), "010");
  chain[2]->LinkNext(chain[1].get());  // 0 -> 1 -> 2 -> 1 never comes back to 0
  chain[0]->SelectIndex(2);
  EXPECT_EQ(States(chain), "001");
  EXPECT_EQ(chain[0]->SelectedIndex(), 2);

  auto ring = Ring(3);
  ring[1].reset();
  EXPECT_EQ(ring[0]->Next(), ring[2].get());
  ring[2]->SelectIndex(1);
  // Slot 1 is now null, so the state is read directly; States() would dereference it.
  EXPECT_EQ(ring[0]->on, true);
}

}  // namespace
