// test-labels: slow
// Start-up time against the number of stored modules: the application is
// started in-process on the offscreen platform over preferences holding 100
// and then 800 Monitors, in flows of at most 200 (a start opens at most 256
// modules of a flow), and the longer start may take about
// eight times the shorter one (it took over a hundred times as long while
// each module's activation re-synced every window's menu bar menu by menu).
// Real time, so it is labelled slow and allows a wide margin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/module_registry.h"
#include "tests/support/offscreen/qt_loop_turns.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace app_start_scaling_offscreen_test {

namespace {

constexpr size_t kFewModules = 100;
constexpr size_t kManyModules = 800;
// Below the number of modules a start opens in one flow.
constexpr size_t kModulesPerFlow = 200;
// Linear growth gives 8; quadratic growth 64.
constexpr double kMostGrowth = 20.0;

class AppStartScaling : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-scaling-");
    app_test::RegisterForApp({RegisterLevelsModules});
  }

  // Preferences holding `count` Monitors, kModulesPerFlow to a flow.
  static void WriteMonitors(size_t count) {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode flows(file.Store(), "flows");
    for (size_t first = 0; first < count; first += kModulesPerFlow) {
      LPrefNode flow(flows, "flow" + std::to_string(first / kModulesPerFlow));
      LPrefNode modules(flow, "modules");
      for (size_t index = first; index < count && index < first + kModulesPerFlow; ++index) {
        LPrefNode module(modules, "module" + std::to_string(index - first));
        module.PutString("kind", "Monitor");
        module.PutInt("suffix", static_cast<long>(index));
      }
    }
    ASSERT_EQ(file.Close(), 0u);
  }

  // Seconds from creating the application until its first open is done,
  // and the modules it made.
  double TimeStart(size_t& modules) {
    const auto start = std::chrono::steady_clock::now();
    CApplication& application = StartApp();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    modules = 0;
    for (size_t flow = 0; flow < application.Modules().FlowCount(); ++flow) {
      modules += application.Modules().Flow(flow).chain.Count();
    }
    StopApp();
    return took.count();
  }
};

TEST_F(AppStartScaling, StartUpGrowsAboutLinearlyWithTheStoredModules) {
  size_t made = 0;
  WriteMonitors(kFewModules);
  const double few = TimeStart(made);
  ASSERT_EQ(made, kFewModules);
  WriteMonitors(kManyModules);
  const double many = TimeStart(made);
  ASSERT_EQ(made, kManyModules);
  RecordProperty("few_seconds", std::to_string(few));
  RecordProperty("many_seconds", std::to_string(many));
  EXPECT_LT(many, few * kMostGrowth) << few << " s for " << kFewModules << ", " << many << " s for "
                                     << kManyModules;
}

}  // namespace

}  // namespace app_start_scaling_offscreen_test
