// The firing pass allocates nothing: passes with nothing to fire and passes
// that fire a cue into the module manager, over a sheet of 5,000 cues.
#include "tests/support/alloc_counting.h"

#include <gtest/gtest.h>

#include "cuesheet/playback/cue_sheet_player.h"
#include "engine/modules/module_mgr.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_player_alloc_test {

namespace {

TEST(CuePlayerAllocations, AThousandPassesAllocateNothing) {
  engine_test::ManualHost host;
  CModuleMgr modules(nullptr, &host);
  CCueVectorList list;
  for (int32_t cue = 0; cue < 5000; ++cue) {
    // Operations whose module is gone: looked up and skipped.
    list.cues.push_back({cue * 2, {}, {}, {}, {{"Console", "Stage", 0, "GO"}}});
  }
  CCueSheetPlayer player(nullptr, &host, nullptr, &list, &modules);
  player.SetTimeMode(true);
  player.Transport().Locate(0);
  player.Transport().Start();
  ASSERT_TRUE(player.IsRunning());
  player.FirePass();  // warm up
  g_allocations = 0;
  g_counting = true;
  for (int pass = 0; pass < 1000; ++pass) {
    host.Stall(1);  // every other pass has a cue to fire
    player.FirePass();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(player.Position(), 500u);  // the cues before 1,000 ms
}

}  // namespace

}  // namespace cue_sheet_player_alloc_test
