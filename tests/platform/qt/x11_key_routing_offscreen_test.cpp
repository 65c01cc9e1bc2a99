// The queue that tells which window each key was sent to: keys sent with the
// same time (0 from automation tools) and key code to two windows reach
// their own windows in order; the offer of a press does not use its entry up;
// an entry Qt never delivered is dropped once a later one is taken; a key
// sent to a window that went leaves no entry for the keys alike after it;
// the queue stays bounded.
#include "platform/qt/x11_key_routing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace x11_key_routing_offscreen_test {

namespace {

using platform::qt::KeySourceQueue;

constexpr uint32_t kW = 25;  // the key code of W
constexpr uint32_t kWindowA = 0x200001;
constexpr uint32_t kWindowB = 0x200007;

TEST(KeySourceQueue, KeysSentAlikeToTwoWindowsReachTheirOwnWindowsInOrder) {
  KeySourceQueue queue;
  queue.Note(0, kW, true, kWindowA);
  queue.Note(0, kW, false, kWindowA);
  queue.Note(0, kW, true, kWindowB);
  queue.Note(0, kW, false, kWindowB);
  struct Step {
    bool press;
    bool take;
    std::optional<uint32_t> window;
  };
  const Step steps[] = {
      {true, false, kWindowA},  // the offer of the first press
      {true, true, kWindowA},   // its press
      {false, true, kWindowA},  // its release
      {true, false, kWindowB},
      {true, true, kWindowB},
      {false, true, kWindowB},
      {false, true, std::nullopt},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(queue.Find(0, kW, step.press, step.take), step.window);
  }
  EXPECT_EQ(queue.Size(), 0u);
}

TEST(KeySourceQueue, AKeySentToAWindowThatWentLeavesTheKeysAlikeToTheirOwnWindows) {
  // Ctrl+W sent (time 0) to window A just after it went, which Qt drops,
  // then to B, then to C.
  KeySourceQueue queue([](uint32_t window) { return window != kWindowA; });
  constexpr uint32_t kCtrl = 37;
  constexpr uint32_t kWindowC = 0x20000b;
  for (const uint32_t window : {kWindowA, kWindowB, kWindowC}) {
    queue.Note(0, kCtrl, true, window);
    queue.Note(0, kW, true, window);
    queue.Note(0, kW, false, window);
    queue.Note(0, kCtrl, false, window);
  }
  for (const uint32_t window : {kWindowB, kWindowC}) {
    SCOPED_TRACE(window);
    EXPECT_EQ(queue.Find(0, kCtrl, true, false), window);  // offer
    EXPECT_EQ(queue.Find(0, kCtrl, true, true), window);
    EXPECT_EQ(queue.Find(0, kW, true, false), window);
    EXPECT_EQ(queue.Find(0, kW, true, true), window);
    EXPECT_EQ(queue.Find(0, kW, false, true), window);
    EXPECT_EQ(queue.Find(0, kCtrl, false, true), window);
  }
  EXPECT_EQ(queue.Size(), 0u);
}

TEST(KeySourceQueue, TakingAnEntryDropsOlderOnesAndTheQueueIsBounded) {
  KeySourceQueue queue;
  queue.Note(5, 9, true, kWindowA);  // a key Qt never delivers
  queue.Note(6, kW, true, kWindowB);
  EXPECT_EQ(queue.Find(6, kW, true, false), kWindowB);
  EXPECT_EQ(queue.Find(7, kW, true, false), std::nullopt);  // another time
  EXPECT_EQ(queue.Find(6, kW, false, false), std::nullopt);  // not a release
  EXPECT_EQ(queue.Find(6, kW, true, true), kWindowB);
  EXPECT_EQ(queue.Size(), 0u);

  for (uint32_t time = 0; time < KeySourceQueue::kCapacity + 6; ++time) queue.Note(time, kW, true, kWindowA + time);
  EXPECT_EQ(queue.Size(), KeySourceQueue::kCapacity);
  EXPECT_EQ(queue.Find(5, kW, true, false), std::nullopt);
  EXPECT_EQ(queue.Find(6, kW, true, false), kWindowA + 6);
}

}  // namespace

}  // namespace x11_key_routing_offscreen_test
