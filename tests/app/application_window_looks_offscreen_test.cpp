// The look of each module window in the application, started in-process on
// the offscreen platform: every module window and the Flow chart are titled
// and closable; the windows with menus of their own show them; only the
// windows whose layout has one size refuse resizing.
#include "app/application.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/module_registry.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "levels/module_registry.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_window_looks_offscreen_test {

namespace {

class ApplicationWindowLooks : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-looks-");
    app_test::RegisterForApp(
        {RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules, RegisterSequencingModules});
  }
};

TEST_F(ApplicationWindowLooks, EachWindowKeepsItsCloseBoxItsOwnMenusAndWhetherItResizes) {
  CApplication& application = StartApp();
  struct Case {
    std::string_view kind;
    bool own_menus;
    bool resizable;
  };
  const Case cases[] = {
      {"Monitor", true, true},     {"Console", true, true},      {"Chaser", true, true},
      {"Patch", true, true},       {"Recorder", true, false},    {"Fader", true, true},
      {"Lookout", true, true},     {"Colors", true, true},       {"Blackout", true, false},
      {"Serial", true, true},      {"Network", true, false},     {"ArtNet", true, false},
      {"sACN", true, false},       {"MIDI", true, true},         {"Test", false, false},
      {"Regulator", false, false}, {"Delay", false, false},      {"OSC", false, false},
      {"RDMView", false, true},
  };
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const uint32_t kind = ModuleTypeFromName(c.kind);
    ASSERT_TRUE(IsModuleKindOffered(kind));
    const int32_t position = application.CreateModule(0, kind, {}, 0, nullptr);
    ASSERT_GE(position, 0);
    const LWindow* window = chain.At(static_cast<size_t>(position)).window->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind(), LWindowSpec::kModule);
    EXPECT_TRUE(window->HasCloseBox());
    EXPECT_EQ(window->MenuBar() != nullptr, c.own_menus);
    EXPECT_EQ(window->IsResizable(), c.resizable);
  }
  const LWindow* flow_chart = application.FlowChart()->Window();
  ASSERT_NE(flow_chart, nullptr);
  EXPECT_TRUE(flow_chart->HasCloseBox());
  EXPECT_NE(flow_chart->MenuBar(), nullptr);
  EXPECT_TRUE(flow_chart->IsResizable());
}

}  // namespace

}  // namespace application_window_looks_offscreen_test
