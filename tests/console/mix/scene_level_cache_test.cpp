#include "console/mix/scene_level_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/scenes/scene_set.h"
#include "foundation/records/rec.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_level_cache_test {

namespace {

using engine_test::ManualHost;

// Scene n gets level 10 x (n + 1) on slot 1 and n + 1 on slot 512.
void AddScenes(CSceneSet& set, uint32_t count) {
  for (uint32_t n = 0; n < count; ++n) {
    const int32_t i = set.AppendNew(nullptr);
    uint8_t frame[kSceneTurnSize] = {};
    frame[1] = static_cast<uint8_t>(10 * (i + 1));
    frame[512] = static_cast<uint8_t>(i + 1);
    set.SetLevels(nullptr, static_cast<uint32_t>(i), frame, kSceneTurnSize);
  }
}

std::vector<uint8_t> FirstLevels(const CCslSceneLevelCache& cache) {
  std::vector<uint8_t> levels;
  for (uint32_t n = 0; n < cache.Count(); ++n) levels.push_back(cache.Levels(n)[0]);
  return levels;
}

TEST(SceneLevelCache, HoldsEachScenesLevelsInListOrderWithoutTheStartCode) {
  ManualHost host;
  CSceneSet set;
  AddScenes(set, 3);
  set.SetLevel(nullptr, 1, 0, 0x7f);  // a start code is no level
  CCslSceneLevelCache cache(&host, &set);
  ASSERT_EQ(cache.Count(), 3u);
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(cache.Levels(2)[511], 3);

  // A scene whose levels hold only the start code plays as zeros.
  const uint8_t start_code = 0;
  LRecRef(set.Scene(1)).SetArrayUndo(nullptr, kScnTurn, &start_code, 1);
  for (uint8_t level : cache.Levels(1)) ASSERT_EQ(level, 0);
}

TEST(SceneLevelCache, FollowsInsertsRemovesAndLevelEdits) {
  ManualHost host;
  CSceneSet set;
  AddScenes(set, 2);
  CCslSceneLevelCache cache(&host, &set);

  CSceneHandle extra;
  ASSERT_TRUE(extra.CreateNew());
  uint8_t frame[3] = {0, 99, 98};
  extra.SetLevels(nullptr, frame, 3);
  ASSERT_EQ(set.InsertScene(nullptr, 1, extra.Record()), 1);
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{10, 99, 20}));
  EXPECT_EQ(cache.Levels(1)[1], 98);
  EXPECT_EQ(cache.Levels(1)[2], 0);

  set.SetLevel(nullptr, 2, 1, 55);
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{10, 99, 55}));

  set.Remove(nullptr, 0);
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{99, 55}));
  set.RemoveAll();
  EXPECT_EQ(cache.Count(), 0u);
}

TEST(SceneLevelCache, AMoveMovesTheBlockItselfAndOtherEditsLeaveItAlone) {
  ManualHost host;
  CSceneSet set;
  AddScenes(set, 4);
  CCslSceneLevelCache cache(&host, &set);
  const uint8_t* last = cache.Levels(3).data();
  const uint8_t* first = cache.Levels(0).data();

  set.Move(nullptr, 3, 0);  // the last scene to the front
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{40, 10, 20, 30}));
  EXPECT_EQ(cache.Levels(0).data(), last);  // the same block, not a copy
  set.Move(nullptr, 1, 4);                  // and the old first to the end
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{40, 20, 30, 10}));
  EXPECT_EQ(cache.Levels(3).data(), first);

  set.SetName(nullptr, 0, "Blue");
  set.SetUpFade(nullptr, 0, 4.0f);
  EXPECT_EQ(cache.Levels(0).data(), last);
  EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{40, 20, 30, 10}));
}

TEST(SceneLevelCache, FollowsASceneSetReadInPlaceOfTheOld) {
  ManualHost host;
  CSceneSet old_set;
  AddScenes(old_set, 1);
  CCslSceneLevelCache cache(&host, &old_set);
  {
    CSceneSet new_set;
    AddScenes(new_set, 3);
    cache.SetSceneSet(&new_set);
    EXPECT_EQ(FirstLevels(cache), (std::vector<uint8_t>{10, 20, 30}));
    old_set.AppendNew(nullptr);  // no longer followed
    EXPECT_EQ(cache.Count(), 3u);
    cache.SetSceneSet(nullptr);
  }
  EXPECT_EQ(cache.Count(), 0u);
}

}  // namespace

}  // namespace scene_level_cache_test
