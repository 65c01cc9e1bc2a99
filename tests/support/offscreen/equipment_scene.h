// quorvane-shot's Equipment scene "equipment": an Equipment window of the
// sample 16-bit moving head with three instruments, scene mode on and three
// scenes, the second one playing on an injected clock; grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "equipment/definitions/definition_text.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/timer.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace equipment_scene {

inline bool IsScene(std::string_view scene) { return scene == "equipment"; }

class Root : public LHandler {};

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  RegisterEquipmentModules();
  const LStr location = CEquipmentWin::FindDefinition("sample-moving-head.qvdef");
  const std::optional<std::string> path = LocationToPath(location);
  std::ifstream in(path ? *path : std::string());
  std::stringstream text;
  text << in.rdbuf();
  LNodeTree definition;
  if (!ParseDefinitionText(text.str(), definition)) {
    std::fputs("quorvane-shot: the sample moving head cannot be read\n", stderr);
    return 1;
  }
  engine_test::ManualHost host;
  Root root;
  CEqDriver driver(nullptr, &host);
  auto window = std::make_unique<CEquipmentWin>(&root, nullptr, host, driver, definition,
                                                "sample-moving-head.qvdef");
  window->SetModuleName("Equipment #1", "Equipment", "sample-moving-head.qvdef", 0);
  CEqScnSet& set = window->Scenes();
  for (uint16_t base : {uint16_t{17}, uint16_t{33}}) set.AddInstrument(nullptr, -1, base);
  window->SetPanTilt(0.25, 0.75);
  for (const char* name : {"Opening look", "Ballad", "Finale"}) {
    const int32_t at = set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
    set.SetSceneName(nullptr, static_cast<size_t>(at), name);
  }
  window->SetSceneMode(true);
  window->RunOp("Ballad");
  for (uint32_t ms = 0; ms < 1000; ms += 23) {
    host.Advance(23);
    host.DeliverEvents();
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();
  return window_grab::Save(picture, out);
}

}  // namespace equipment_scene
