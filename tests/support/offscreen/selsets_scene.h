// quorvane-shot's selection-set scene ("selsets") and the suite's offscreen
// test: the tests' channel owner (a module window titled "Console #1") with
// three sets, "Front wash" (channels 1-3 and 10), "Odd movers" (1, 3, 5, 7)
// and "Cyc" (512), the second one selected, and the set window shown as
// Show Selection Sets shows it.
// Header only, so that the test tool and the test build the same scene.
// Main thread, inside a QApplication.
#pragma once

#include <memory>
#include <string_view>

#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_suite.h"
#include "tests/support/sel_owner_support.h"

namespace selsets_scene {

inline bool IsScene(std::string_view scene) { return scene == "selsets"; }

inline CLRegion Channels(std::initializer_list<int32_t> list) {
  CLRegion region;
  for (const int32_t c : list) region.Union(SelChannelRange(c, c + 1));
  return region;
}

// The owner with its three sets and the set window on screen.
inline std::unique_ptr<sel_test::CSelTestOwner> Build(LHandler* root) {
  RegisterSelSetSchemas();
  auto owner = std::make_unique<sel_test::CSelTestOwner>(root);
  owner->SetTitle("Console #1");
  owner->SetBounds({20, 40, 340, 280});
  CPlomSelSetSuit& suite = owner->suite;
  suite.SetTitlePrefix("Console #1");
  const struct {
    const char* name;
    CLRegion channels;
  } sets[] = {
      {"Front wash", Channels({0, 1, 2, 9})},
      {"Odd movers", Channels({0, 2, 4, 6})},
      {"Cyc", Channels({511})},
  };
  for (const auto& set : sets) {
    const int32_t at = suite.Sets().InsertNew(-1);
    suite.Sets().SetName(at, set.name);
    suite.Sets().SetChannels(at, set.channels);
  }
  LMenuItem show(nullptr, "Show", CSelCmd_Show);
  LMessage(LMenuItem_Selected, &show, owner.get()).Send();
  suite.List().SelectCell({0, 1});
  return owner;
}

}  // namespace selsets_scene
