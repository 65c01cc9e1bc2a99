// Flow window test helpers: a fixture with the application's resources,
// module_test's plain Monitor as the maker of the Monitor kind, and a module
// manager on a manual host whose flows go after each test.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

namespace flow_support {

class FlowTest : public window_support::WindowTest {
 protected:
  static void SetUpTestSuite() {
    static const bool added = [] {
      AddAppResourceSources(DefaultResChain());
      return true;
    }();
    static_cast<void>(added);
  }
  void SetUp() override { RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor); }
  void TearDown() override {
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
};

}  // namespace flow_support
