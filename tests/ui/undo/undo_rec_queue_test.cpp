/*
 * Drives CUndoRecQueue through a small handler tree: a Knob holds a value, Change sets it and
 * records a SetStep, and the Owner above it holds the queue. A recorded step travels up as a
 * message until the Owner offers it to its queue. Tests then act as the menu would, reading the
 * enabled titles with Ready and running a command with Choose, and compare the value and the
 * count. The Owner must outlive its knobs, so each test declares it first.
 */
#include "ui/undo/undo_rec_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace undo_rec_queue_test {

namespace {

// A handler whose value the steps change; its parent is the queue's owner.
class Knob : public LHandler {
 public:
  explicit Knob(LHandler* parent) : LHandler(parent) {}
  int value = 0;
};

// A step that sets its target's value: `before` backwards, `after` forwards.
class SetStep : public CUndo {
 public:
  SetStep(Knob* target, std::string_view label, int before, int after)
      : CUndo(target, &Apply, label), m_before(before), m_after(after) {}

 private:
  // Both casts are unchecked. They hold because the constructor takes only a Knob as target and
  // pairs Apply only with a SetStep.
  static void Apply(LHandler* target, CUndo& step, bool redo) {
    auto& self = static_cast<SetStep&>(step);
    static_cast<Knob*>(target)->value = redo ? self.m_after : self.m_before;
  }
  int m_before;
  int m_after;
};

// The window a queue lives in: it hands the queue every message first. By
// default the queue offers every step; `judge_targets` makes the window the
// queue's owner, whose current target (itself) decides.
class Owner : public LHandler {
 public:
  explicit Owner(uint32_t limit, bool judge_targets = false) : queue(judge_targets ? this : nullptr, limit) {}
  LMessage Handle(const LMessage& in) override {
    // The empty message tells the sender that the queue took the message; anything else goes on
    // along the usual handler path.
    if (queue.Handle(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUndoRecQueue queue;
};

// Changes the target's value and records the step.
void Change(Knob& knob, std::string_view label, int after) {
  // The old value must be read before the write, as it is what an undo restores. The step is
  // recorded after its change is made, so recording it must not apply it again.
  const int before = knob.value;
  knob.value = after;
  CUndo::Record(std::make_unique<SetStep>(&knob, label, before, after));
}

// What a ready pass enabled: command -> title.
std::map<std::string, std::string> Ready(CUndoRecQueue& queue) {
  std::map<std::string, std::string> enabled;
  queue.EnableCommands([&](std::string_view command, const LStr& title) {
    enabled.emplace(std::string(command), title.ToString());
  });
  return enabled;
}

bool Choose(CUndoRecQueue& queue, std::string_view command) {
  // The queue passes the command it can carry out to the predicate, and the result tells whether a
  // step was run.
  return queue.PerformCommand([&](std::string_view carried) { return carried == command; });
}

class UndoRecQueueTest : public testing::Test {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
};

TEST_F(UndoRecQueueTest, WithLimitTwoAThirdStepDropsTheOldest) {
  Owner owner(2);
  Knob target(&owner);
  Change(target, "One", 1);
  Change(target, "Two", 2);
  Change(target, "Three", 3);
  EXPECT_EQ(owner.queue.Count(), 2u);

  // The steps are 0 to 1, 1 to 2 and 2 to 3. The last two remain, so two undos lead from 3 over 2
  // to 1, and 0 is out of reach.
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(target.value, 1);
  // The first step fell off: nothing is left to undo.
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(target.value, 1);
  // The step undone last is the first to be redone, hence "Two" and not "Three".
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Redo, "Redo Two"}}));
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Redo));
  EXPECT_EQ(target.value, 2);
}

TEST_F(UndoRecQueueTest, ClearLetsEveryStepGoAndTheNextOneCountsFromNothing) {
  Owner owner(2);
  Knob target(&owner);
  Change(target, "One", 1);
  Change(target, "Two", 2);
  // This leaves one step on each side, "One" to undo and "Two" to redo, so Clear has both to
  // empty.
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  owner.queue.Clear();
  EXPECT_EQ(owner.queue.Count(), 0u);
  EXPECT_TRUE(Ready(owner.queue).empty());
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Redo));
  // Clear drops steps without applying them: the value stays where the undo left it.
  EXPECT_EQ(target.value, 1);
  Change(target, "Three", 3);
  Change(target, "Four", 4);
  EXPECT_EQ(owner.queue.Count(), 2u);
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(target.value, 1);
}

TEST_F(UndoRecQueueTest, WithLimitOneTheUndoItemToggles) {
  Owner owner(1);
  Knob target(&owner);
  Change(target, "One", 1);
  Change(target, "Level", 7);
  // "Level" pushed "One" out, so the value moves between 1 and 7 and never returns to 0.
  EXPECT_EQ(owner.queue.Count(), 1u);
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Level"}}));

  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(target.value, 1);
  // With a limit of one the redo comes under the undo command with a redo title, and the redo
  // command is not enabled at all.
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Redo Level"}}));

  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(target.value, 7);
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Level"}}));
}

TEST_F(UndoRecQueueTest, DestroyingATargetRemovesItsStepAndEveryOlderOne) {
  Owner owner(10);
  // Held by pointer so that the test can destroy this target while the queue still has its step.
  auto doomed = std::make_unique<Knob>(&owner);
  Knob kept(&owner);
  Change(kept, "Oldest", 1);
  Change(*doomed, "Doomed", 2);
  Change(kept, "Newest", 3);
  Change(kept, "Redoable", 4);
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));  // "Redoable" waits on the undone list
  ASSERT_EQ(owner.queue.Count(), 4u);

  doomed.reset();
  // "Doomed" and the older "Oldest" are gone; "Newest" and the undone "Redoable" remain. Undoing
  // "Newest" gives 1, the next undo finds nothing, and two redos lead over 3 to 4.
  EXPECT_EQ(owner.queue.Count(), 2u);
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(kept.value, 1);
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(kept.value, 1);
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Redo));
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Redo));
  EXPECT_EQ(kept.value, 4);
}

TEST_F(UndoRecQueueTest, ANewStepAfterAnUndoRemovesTheRedo) {
  Owner owner(5);
  Knob target(&owner);
  Change(target, "One", 1);
  Change(target, "Two", 2);
  EXPECT_TRUE(Choose(owner.queue, LStdCmd_Undo));
  Change(target, "Three", 3);
  // "One" and "Three" are left. The limit of 5 was not reached, so it is the new step that removed
  // "Two".
  EXPECT_EQ(owner.queue.Count(), 2u);
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Redo));
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Three"}}));
}

TEST_F(UndoRecQueueTest, NothingToUndoEnablesNothingAndLeavesTheCommandToOthers) {
  Owner owner(2);
  EXPECT_TRUE(Ready(owner.queue).empty());
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Redo));
}

TEST_F(UndoRecQueueTest, AStepWithoutAQueueOrWithLimitZeroBelongsToNobody) {
  Owner off(0);
  Knob target(&off);
  EXPECT_FALSE(CUndo::Record(std::make_unique<SetStep>(&target, "x", 0, 1)));
  EXPECT_EQ(off.queue.Count(), 0u);
  EXPECT_TRUE(Ready(off.queue).empty());

  Knob lonely(nullptr);
  EXPECT_FALSE(CUndo::Record(std::make_unique<SetStep>(&lonely, "x", 0, 1)));
}

TEST_F(UndoRecQueueTest, OnlyStepsOnTheCurrentTargetsChainAreOffered) {
  Owner owner(5, true);
  Knob aside(&owner);  // not on the chain from the owner's target (the owner) up
  Change(aside, "Aside", 1);
  EXPECT_TRUE(Ready(owner.queue).empty());
  EXPECT_FALSE(Choose(owner.queue, LStdCmd_Undo));
  EXPECT_EQ(aside.value, 1);
  // The step is recorded and kept all the same; it is only held back from the commands.
  EXPECT_EQ(owner.queue.Count(), 1u);
}

TEST_F(UndoRecQueueTest, AStepWithoutALabelUsesThePlainTexts) {
  Owner owner(2);
  Knob target(&owner);
  Change(target, "", 1);
  EXPECT_EQ(Ready(owner.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo"}}));
}

}  // namespace

}  // namespace undo_rec_queue_test
