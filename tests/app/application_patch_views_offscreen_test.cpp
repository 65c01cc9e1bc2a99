// The Patch bay's list views in the application, offscreen: a flow of Test
// (channel 5 at 200) -> Patch bay -> Monitor. The command line "5-5 / 7-8"
// sends channel 5 to channels 7 and 8; Patch > Pair List and Patch >
// Parallel Lists show that same patch (the pairs column by column, and one
// column per input with its outputs under it; both views grabbed, written to
// $QUORVANE_GRAB_DIR when set); typing 6 over input 5 in the parallel view
// moves both pairs of that row at once, which the Monitor shows: channel 5
// passes straight again and 7 and 8 go dark; one Undo brings both back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/test/test_win.h"
#include "sequencing/module_registry.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "sequencing/patchbay_views/patch_alt_list.h"
#include "sequencing/patchbay_views/patch_cell.h"
#include "sequencing/patchbay_views/patch_para_cells.h"
#include "sequencing/patchbay_views/patch_para_frame.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_patch_views_offscreen_test {

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

class ApplicationPatchViews : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-patch-views-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterSequencingModules});
  }
  bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      m_loop.RunOnce(25);
      if (done()) return true;
    }
    return done();
  }
  static void Command(CPatchBayWin& bay, const char* command) {
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, &bay).Send();
  }
  static QImage GrabAndKeep(LFrame& window, const char* name) {
    const QImage picture = window_grab::Grab(window);
    if (const char* folder = std::getenv("QUORVANE_GRAB_DIR")) {
      picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
    }
    return picture;
  }
};

TEST_F(ApplicationPatchViews, BothListViewsShowThePatchAndAnInputEditMovesItsRow) {
  CApplication& application = StartApp();
  for (const uint32_t kind : {CTestWin::kKind, CPatchBayWin::kKind}) {
    ASSERT_TRUE(application.AddModuleFromMenu(kind, {})) << kind;
  }
  auto* test = FindWindow<CTestWin>(application);
  auto* bay = FindWindow<CPatchBayWin>(application);
  auto* monitor = FindWindow<CMonitorWin>(application);
  ASSERT_TRUE(test && bay && monitor);
  // The Monitor stands last in the flow: it sees what the Patch bay sends.
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  ASSERT_EQ(chain.At(chain.Count() - 1).window.get(), monitor);
  test->FieldAt(CTestWin::kChannel).SetValue(5);
  test->FieldAt(CTestWin::kLevel).SetValue(200);
  test->FieldAt(CTestWin::kRate).SetValue(10);
  test->Apply();
  auto levels = [&] {
    std::string text;
    for (const int channel : {5, 6, 7, 8}) text += std::to_string(monitor->Bars().Level(channel - 1)) + " ";
    return text;
  };
  EXPECT_TRUE(PumpUntil([&] { return levels() == "200 0 0 0 "; })) << levels();

  ASSERT_TRUE(bay->RunCommandLine("5-5 / 7-8"));
  const Pairs patched = PairsOf(bay->Set());
  EXPECT_EQ(patched, (Pairs{{7, 0}, {8, 0}, {5, 7}, {5, 8}}));
  EXPECT_TRUE(PumpUntil([&] { return levels() == "0 0 200 200 "; })) << levels();

  // The pair list: a column per pair, in the set's order.
  Command(*bay, "CPBayCmd_Alter");
  auto& pairs = dynamic_cast<CPatchAltFrame&>(bay->VisibleView());
  ASSERT_EQ(bay->ViewMode(), 1u);
  ASSERT_FALSE(GrabAndKeep(*bay, "patch-pairs").isNull());
  ASSERT_EQ(pairs.List().Columns(), static_cast<int32_t>(patched.size()));
  Pairs shown;
  for (int32_t column = 0; column < pairs.List().Columns(); ++column) {
    auto* cell = static_cast<CPatchCell*>(pairs.List().PrepareCellAt({column, 0}));
    ASSERT_NE(cell, nullptr);
    shown.emplace_back(static_cast<int>(cell->Input().GetValue()), static_cast<int>(cell->Output().GetValue()));
  }
  EXPECT_EQ(shown, patched);

  // The parallel lists: a column per input, its connected outputs under it.
  Command(*bay, "CPBayCmd_Paral");
  auto& para = dynamic_cast<CPatchParaFrame&>(bay->VisibleView());
  ASSERT_EQ(bay->ViewMode(), 2u);
  QApplication::processEvents();
  ASSERT_FALSE(GrabAndKeep(*bay, "patch-parallel").isNull());
  ASSERT_EQ(para.Inputs().Columns(), 3);
  const int inputs[] = {7, 8, 5};
  for (int32_t column = 0; column < 3; ++column) {
    auto* cell = static_cast<CPatchParaInCell*>(para.Inputs().PrepareCellAt({column, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Input().GetValue(), inputs[column]);
  }
  for (const int32_t row : {0, 1}) {
    auto* cell = static_cast<CPatchParaOutCell*>(para.Outputs().PrepareCellAt({2, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Output().GetValue(), 7 + row);
  }

  // Typing 6 over input 5, as the field fixes it.
  para.Inputs().RequestFocus();
  para.Inputs().FocusCellAt({2, 0});
  CCellListPane::CellRef ref(para.Inputs(), {2, 0}, true);
  ASSERT_TRUE(ref.IsLive());
  auto& input = *static_cast<CPatchParaInCell*>(ref.Frame());
  input.Input().SetValue(6);
  LMessage(CNumVol_Fix, &input.Input(), &input).Send();
  EXPECT_EQ(PairsOf(bay->Set()), (Pairs{{7, 0}, {8, 0}, {6, 7}, {6, 8}}));
  EXPECT_TRUE(PumpUntil([&] { return levels() == "200 0 0 0 "; })) << levels();

  ASSERT_TRUE(bay->UndoQueue().Replay(false));
  EXPECT_EQ(PairsOf(bay->Set()), patched);
  EXPECT_TRUE(PumpUntil([&] { return levels() == "0 0 200 200 "; })) << levels();
}

}  // namespace

}  // namespace application_patch_views_offscreen_test
