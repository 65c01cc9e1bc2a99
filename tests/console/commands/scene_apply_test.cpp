#include "console/commands/scene_apply.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/scenes/scene_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_apply_test {

namespace {

// Eight scenes whose level of channel 4 (slot 5) is, in list order,
// 50 50 50 20 50 50 20 50, named A B A A C A D A; scene 2 is running.
class SceneApply : public testing::Test {
 protected:
  SceneApply() {
    RegisterSceneSchemas();
    const uint8_t levels[] = {50, 50, 50, 20, 50, 50, 20, 50};
    const char* const names[] = {"A", "B", "A", "A", "C", "A", "D", "A"};
    for (uint32_t i = 0; i < 8; ++i) {
      const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
      scenes.SetName(nullptr, n, names[i]);
      scenes.SetLevel(nullptr, n, kChannel + 1, levels[i]);
    }
  }
  static constexpr uint32_t kChannel = 4;
  static constexpr uint32_t kRunning = 2;
  CSceneSet scenes;
};

TEST_F(SceneApply, EachRangeChoicePicksItsScenes) {
  const std::vector<uint32_t> expected[] = {
      {2},                       // 0 the running scene
      {0, 1, 2},                 // 1 the run of neighbours with the old level
      {2},                       // 2 the run after it: scene 3 differs at once
      {2, 4, 5, 7},              // 3 every later scene with the old level
      {0, 2, 3, 5, 7},           // 4 the running scene and those named as it is
      {0, 1, 2, 4, 5, 7},        // 5 every scene with the old level
      {0, 1, 2, 3, 4, 5, 6, 7},  // 6 every scene
      {2},                       // past 6: the running scene
  };
  for (uint32_t choice = 0; choice < 8; ++choice) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(ScenesForApply(scenes, kRunning, kChannel, choice), expected[choice]);
  }
  // From scene 4 the run after it reaches scene 5.
  EXPECT_EQ(ScenesForApply(scenes, 4, kChannel, 2), (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(ScenesForApply(scenes, 4, kChannel, 1), (std::vector<uint32_t>{4, 5}));
  EXPECT_TRUE(ScenesForApply(scenes, 8, kChannel, 6).empty());  // no running scene
}

TEST_F(SceneApply, WritesEveryGivenChannelIntoTheTargets) {
  const std::vector<uint32_t> targets = {1, 3};
  const std::vector<std::pair<uint32_t, uint8_t>> levels = {{kChannel, 99}, {0, 7}, {600, 1}};
  ApplyLevelsToScenes(scenes, nullptr, targets, levels);
  for (uint32_t s = 0; s < scenes.Count(); ++s) {
    const auto turn = scenes.Scene(s)->U8Items(kScnTurn);
    const bool target = s == 1 || s == 3;
    EXPECT_EQ(turn[kChannel + 1] == 99, target) << s;
    EXPECT_EQ(turn[1], target ? 7 : 0) << s;
  }
}

}  // namespace

}  // namespace scene_apply_test
