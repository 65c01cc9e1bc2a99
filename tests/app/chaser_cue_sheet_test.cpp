// A cue of the cue sheet selects a chase: a real Chaser in a flow, a Monitor
// behind it, and a cue sheet whose target grid takes each chase row's
// cue-sheet operation as dropped by the user (synthetic drops). Played in
// time mode on the injected clock, the Chaser's output switches chases when
// each cue fires.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/app/cue_sheet_grid.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chaser_cue_sheet_test {

namespace {

class ChaserCueSheet : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    CChaserWin::LastSettings() = {};
    RegisterSequencingModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CChaserWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 1);
    chaser = static_cast<CChaserWin*>(manager.Flow(0).chain.At(0).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(1).driver.get());
    ASSERT_TRUE(monitor->AddListener({&slot1, [](void* context, CDmxFrame& frame) {
                                        *static_cast<int*>(context) = frame.Length() > 1 ? frame[1] : -1;
                                      }}));
    cues.Open();
  }
  void TearDown() override {
    cues.Close();
    monitor->RemoveListener({&slot1, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    CChaserWin::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }

  void AddChase(const char* name, uint8_t level) {
    CChaseSet& set = chaser->Chases();
    const auto index = static_cast<uint32_t>(set.InsertChase(set.Count(), std::make_unique<CChase>()));
    set.SetName(index, name);
    CDmxFrame step;
    step.SetLength(CDmxFrame::kMaxLength);
    step[1] = level;
    set.InsertStep(index, 0, step);
  }
  // The 'CSOP' item a drag of chase row `row` carries.
  std::vector<uint8_t> RowOperation(uint32_t row) {
    chaser->ChaseList().SelectRow(row);
    LHandle<LScrapData> payload = chaser->ChaseList().CopyPayload();
    for (const SSLink* link = payload ? payload->Items().First() : nullptr; link; link = link->Next()) {
      const auto* item = static_cast<const LScrapItem*>(link);
      if (item->type_code == kCueSheetOpScrapType) return {item->Bytes().begin(), item->Bytes().end()};
    }
    return {};
  }
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      module_test::RunDueTimers();
    }
  }
  int Slot1() {
    LHostLock lock(host);
    return slot1;
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  cue_sheet_grid_test::CueSheetGrid cues{manager, host};
  CChaserWin* chaser = nullptr;
  CMonDriver* monitor = nullptr;
  int slot1 = -1;
};

TEST_F(ChaserCueSheet, CuesAtOneAndTwoSecondsSwitchTheRunningChase) {
  AddChase("Red", 100);
  AddChase("Blue", 200);
  chaser->ChaseList().ClearSelection();
  chaser->ChaseSelected();  // nothing runs before the first cue
  for (const int32_t time : {1000, 2000}) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
    cues.doc.InsertCue(nullptr, cues.doc.CueCount(), std::move(cue), false);
  }
  // The Chaser is a target of the sheet (as a drop on the cue list makes it).
  const CModuleEntry& entry = manager.Flow(0).chain.At(0);
  ASSERT_TRUE(cues.doc.AddTarget(nullptr, CCueSheetDoc::NewOperation(CChaserWin::kTypeKey, entry.name.View(), 0, "")));
  ASSERT_EQ(cues.grid->Rows(), 2);
  ASSERT_TRUE(cues.DropOnCue(RowOperation(0), 0));
  ASSERT_TRUE(cues.DropOnCue(RowOperation(1), 1));
  ASSERT_EQ(cues.doc.CueAt(1)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(cues.doc.CueAt(1)->Item(kCueOperations, 0)->GetString(kCueOpCommand).View(), "Blue");
  chaser->ChaseList().ClearSelection();

  cues.player.SetTimeMode(true);
  cues.player.Transport().Locate(0);
  cues.player.Transport().Start();
  Run(980);
  EXPECT_EQ(Slot1(), 0) << "no chase before the first cue";
  Run(60);
  EXPECT_EQ(chaser->ChaseList().SelectedRow(), 0);
  EXPECT_EQ(Slot1(), 100);
  Run(900);
  EXPECT_EQ(Slot1(), 100);
  Run(100);
  EXPECT_EQ(chaser->ChaseList().SelectedRow(), 1);
  EXPECT_EQ(Slot1(), 200);
}

}  // namespace

}  // namespace chaser_cue_sheet_test
