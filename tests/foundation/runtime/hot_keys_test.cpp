/*
 * Runs LHotKeys against a recording backend, so grabs, key presses and lost grabs can be checked
 * by calling them directly. A table test builds the backend, then a table on it, and registers
 * callbacks whose context leads to a Calls object. Press on the backend comes back through the
 * table to those callbacks, and the test compares the list they appended to. Log sinks here
 * capture a local list by reference, so each is replaced by an empty one before that list goes out
 * of scope.
 */
#include "foundation/runtime/hot_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log.h"
#include "platform/headless/hot_keys_headless.h"
#include "platform/input/key_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace hot_keys_test {

namespace {

struct Calls {
  std::vector<std::string> seen;
};

// The context must be the Calls pointer given to Register, since the cast is unchecked. The
// differing prefixes let a test read both who was called and in what order.
void First(void* context, uint32_t key_code, uint32_t) {
  static_cast<Calls*>(context)->seen.push_back("first " + std::to_string(key_code));
}
void Second(void* context, uint32_t key_code, uint32_t) {
  static_cast<Calls*>(context)->seen.push_back("second " + std::to_string(key_code));
}

// Function key indexes start at zero, so 4 means F5. Its code is 96, which is why the expected
// strings end in 96.
const uint32_t kF5 = static_cast<uint32_t>(platform::FKeyToVirtualKey(4));

TEST(FunctionKeys, TableMapsBothWaysAndAnswersMinusOneOutside) {
  EXPECT_EQ(platform::FKeyToVirtualKey(0), 122);
  EXPECT_EQ(platform::FKeyToVirtualKey(11), 111);
  EXPECT_EQ(platform::FKeyToVirtualKey(12), -1);
  EXPECT_EQ(platform::FKeyToVirtualKey(-1), -1);
  EXPECT_EQ(platform::VirtualKeyToFKey(122), 0);
  EXPECT_EQ(platform::VirtualKeyToFKey(96), 4);
  EXPECT_EQ(platform::VirtualKeyToFKey(0), -1);
  // The round trip also shows that the twelve codes are distinct: had two indexes shared a code,
  // one of them would not come back.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(platform::VirtualKeyToFKey(platform::FKeyToVirtualKey(i)), i);
}

TEST(HotKeys, SameKeyTwiceGrabsOnceCallsBothAndKeepsTheGrabUntilTheLastGoes) {
  platform::headless::RecordingHotKeyBackend backend;
  LHotKeys keys(backend);
  Calls calls;
  // A null callback is refused with false, and the press below shows that it left nothing to be
  // called.
  EXPECT_FALSE(keys.Register(kF5, 0, nullptr, &calls));
  EXPECT_TRUE(keys.Register(kF5, 0, First, &calls));
  EXPECT_TRUE(keys.Register(kF5, 0, Second, &calls));
  EXPECT_TRUE(keys.Register(kF5, 0, Second, &calls));  // already there: not added twice
  // The accepted registrations share key and modifiers, so they share one entry and one grab;
  // callbacks are added to that entry.
  EXPECT_EQ(backend.GrabCalls(), 1);
  EXPECT_EQ(keys.EntryCount(), 1u);

  EXPECT_TRUE(backend.Press(kF5, 0));
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"first 96", "second 96"}));
  EXPECT_FALSE(backend.Press(kF5, platform::kEventShift));  // other modifiers: another key

  keys.Unregister(kF5, 0, First, &calls);
  // Second still needs the key, so the grab must survive the removal of First.
  EXPECT_EQ(backend.Grabs().size(), 1u);
  calls.seen.clear();
  backend.Press(kF5, 0);
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"second 96"}));

  keys.Unregister(kF5, 0, Second, &calls);
  EXPECT_TRUE(backend.Grabs().empty());
  EXPECT_EQ(keys.EntryCount(), 0u);
}

TEST(HotKeys, IdsAreNeverReusedAndUnregisterAllEmptiesEveryEntry) {
  platform::headless::RecordingHotKeyBackend backend;
  LHotKeys keys(backend);
  Calls calls;
  keys.Register(122, 0, First, &calls);
  keys.Register(120, 0, First, &calls);
  keys.Register(99, 0, Second, &calls);
  // Removing 122 gives up the first id, 0. The next registration gets 3 rather than 0, which
  // leaves 1, 2 and 3.
  keys.Unregister(122, 0, First, &calls);
  keys.Register(118, 0, First, &calls);
  std::vector<uint32_t> ids;
  for (const auto& [id, grab] : backend.Grabs()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));

  // With the last argument true the key is not matched: First with this context leaves the entries
  // for 120 and 118, which are then empty and release their grabs. Key 99 stays because its
  // callback is Second.
  keys.Unregister(0, 0, First, &calls, true);
  ASSERT_EQ(backend.Grabs().size(), 1u);
  EXPECT_EQ(backend.Grabs().begin()->second.key_code, 99u);
  keys.Clear();
  EXPECT_TRUE(backend.Grabs().empty());
}

TEST(HotKeys, FailedGrabLeavesTheTableAndInFrontGrabAnswersFalseButStillCalls) {
  platform::headless::RecordingHotKeyBackend backend;
  LHotKeys keys(backend);
  Calls calls;
  backend.SetAnswer(platform::HotKeyGrab::kFailed);
  // A failed grab leaves no entry behind, so the next Register for F5 starts from nothing.
  EXPECT_FALSE(keys.Register(kF5, 0, First, &calls));
  EXPECT_EQ(keys.EntryCount(), 0u);

  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  backend.SetAnswer(platform::HotKeyGrab::kInFront);
  // False does not mean the callback was dropped: with an in-front grab the entry is kept and the
  // press below calls it.
  EXPECT_FALSE(keys.Register(kF5, 0, First, &calls));
  EXPECT_FALSE(keys.Register(kF5, 0, Second, &calls));
  EXPECT_FALSE(keys.Register(122, 0, First, &calls));
  SetLogSinkForTesting({});
  // Three registrations on two keys give one line, so the notice is not repeated for each key.
  EXPECT_EQ(lines.size(), 1u);
  backend.Press(kF5, 0);
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"first 96", "second 96"}));
}

TEST(HotKeys, GlobalGrabTheBackendLosesLaterCountsAsInFrontAndLogsOnce) {
  platform::headless::RecordingHotKeyBackend backend;
  Calls calls;
  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  {
    // The table lives in this inner block while the backend outlives it, so the last check can
    // report a loss after the table has gone.
    LHotKeys keys(backend);
    EXPECT_TRUE(keys.Register(kF5, 0, First, &calls));
    EXPECT_TRUE(keys.Register(122, 0, First, &calls));
    EXPECT_TRUE(lines.empty());
    std::vector<uint32_t> ids;
    for (const auto& [id, grab] : backend.Grabs()) ids.push_back(id);
    ASSERT_EQ(ids.size(), 2u);

    // ids[0] is taken as the F5 grab and ids[1] as that of 122, the order of registration.
    EXPECT_TRUE(backend.LoseGlobal(ids[0]));
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_FALSE(keys.Register(kF5, 0, Second, &calls));  // the key now acts in front
    EXPECT_TRUE(keys.Register(122, 0, Second, &calls));   // the other is still global
    // Losing the second grab, reporting the first again and naming an unknown id add no further
    // line.
    backend.LoseGlobal(ids[1]);
    backend.LoseGlobal(ids[0]);
    backend.LoseGlobal(99);  // no such grab
    EXPECT_EQ(lines.size(), 1u);
    // Second is already registered for 122, so this adds nothing; the answer has turned false
    // because that grab was lost.
    EXPECT_FALSE(keys.Register(122, 0, Second, &calls));
    backend.Press(kF5, 0);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"first 96", "second 96"}));
  }
  SetLogSinkForTesting({});
  // A table that is gone no longer listens.
  EXPECT_FALSE(backend.LoseGlobal(0));
}

void RemovesSecond(void* context, uint32_t key_code, uint32_t modifiers);
// Context for RemovesSecond, which needs the table to change as well as the list to write to.
struct Reentrant {
  LHotKeys* keys = nullptr;
  Calls calls;
};
void RemovesSecond(void* context, uint32_t key_code, uint32_t modifiers) {
  auto* state = static_cast<Reentrant*>(context);
  state->calls.seen.push_back("remover");
  // Callback and context together identify a registration, so this passes the same Calls pointer
  // that Second was registered with.
  state->keys->Unregister(key_code, modifiers, Second, &state->calls);
}

TEST(HotKeys, HandlerRemovedByAnEarlierOneInTheSamePressIsNotCalled) {
  platform::headless::RecordingHotKeyBackend backend;
  LHotKeys keys(backend);
  Reentrant state{&keys, {}};
  keys.Register(kF5, 0, RemovesSecond, &state);
  keys.Register(kF5, 0, Second, &state.calls);
  // The table has to notice removals made while it is calling out. The remover itself stays
  // registered, so the grab remains.
  backend.Press(kF5, 0);
  EXPECT_EQ(state.calls.seen, (std::vector<std::string>{"remover"}));
  EXPECT_EQ(backend.Grabs().size(), 1u);
}

}  // namespace

}  // namespace hot_keys_test
