// quorvane-shot's Equipment scene "equipment": an Equipment window of the
// sample 16-bit moving head with three instruments, scene mode on and three
// scenes, the second one (with steps) playing on an injected clock: the
// strips, the scene list and the step grid; grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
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
#include "tests/support/timer_support.h"
#include "tests/support/offscreen/window_grab.h"

namespace equipment_scene {

inline bool IsScene(std::string_view scene) { return scene == "equipment"; }

// The scene's window is wider than the offscreen platform's own 800 x 600
// screen, which would hold it to 796 px: while it lives, the offscreen
// platform is given a desktop-sized screen through a configuration file in
// a private folder. Made before the QApplication; leaves any other platform
// alone.
class WideScreen {
 public:
  WideScreen() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    char folder[] = "/tmp/quorvane-shot-XXXXXX";
    if (!mkdtemp(folder)) return;
    m_folder = folder;
    m_file = m_folder + "/screen.json";
    std::ofstream config(m_file);
    config << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
           << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})" << '\n';
    config.close();
    if (config) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + m_file.c_str());
  }
  ~WideScreen() {
    if (!m_file.empty()) std::remove(m_file.c_str());
    if (!m_folder.empty()) rmdir(m_folder.c_str());
  }
  WideScreen(const WideScreen&) = delete;
  WideScreen& operator=(const WideScreen&) = delete;

 private:
  std::string m_folder;
  std::string m_file;
};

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
  // The ballad's steps of the control the step grid starts on.
  const int32_t control = window->StepList().Control();
  for (size_t unit = 0; unit < set.InstrumentCount() && control >= 0; ++unit) {
    for (uint16_t step = 0; step < 3; ++step) {
      const CEqStepValue value{static_cast<uint16_t>(0x4000 * (step + 1) + 0x1000 * unit), uint16_t{5},
                               static_cast<uint16_t>(10 + 5 * step)};
      set.SetStep(nullptr, 1, unit, static_cast<size_t>(control), step, value);
    }
  }
  window->SetSceneMode(true);
  window->SetBounds({40, 40, 40 + 1180, 40 + 560});
  window->RunOp("Ballad");
  for (uint32_t ms = 0; ms < 1000; ms += 23) {
    host.Advance(23);
    host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();
  return window_grab::Save(picture, out);
}

}  // namespace equipment_scene
