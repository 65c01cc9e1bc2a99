// quorvane-shot's module window scenes: a Test, Regulator or Delay window
// with its driver on an injected clock, its fields set as the scene names
// them, selected so that its controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/delay/delay_win.h"
#include "levels/regulator/regulator_win.h"
#include "levels/test/test_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace level_modules_scene {

inline bool IsScene(std::string_view scene) { return scene == "testwin" || scene == "regulator" || scene == "delay"; }

// testwin: 24 slots, channel 30 at 255, 40 frames/s; regulator: 10 frames/s;
// delay: 1.5 s. Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  std::unique_ptr<CModDriver> driver;
  std::unique_ptr<CModuleWin> window;
  if (scene == "testwin") {
    auto test_driver = std::make_unique<CTestDriver>(nullptr, &host);
    auto test = std::make_unique<CTestWin>(nullptr, nullptr, test_driver.get());
    const float values[] = {24, 30, 255, 40};
    for (uint32_t field = 0; field < CTestWin::kFieldCount; ++field) {
      test->FieldAt(static_cast<CTestWin::Field>(field)).SetValue(values[field]);
    }
    test->Apply();
    driver = std::move(test_driver);
    window = std::move(test);
  } else if (scene == "regulator") {
    auto regulator_driver = std::make_unique<CRegDriver>(nullptr, &host);
    auto regulator = std::make_unique<CRegulatorWin>(nullptr, nullptr, regulator_driver.get());
    regulator->FieldAt(CRegulatorWin::kRate).SetValue(10);
    regulator->Apply();
    driver = std::move(regulator_driver);
    window = std::move(regulator);
  } else {
    auto net_driver = std::make_unique<CNetDriver>(nullptr, &host);
    auto delay = std::make_unique<CDelayWin>(nullptr, nullptr, &host, net_driver.get());
    delay->Field().SetValue(1.5f);
    delay->Apply();
    driver = std::move(net_driver);
    window = std::move(delay);
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace level_modules_scene
