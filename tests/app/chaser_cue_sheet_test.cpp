// A cue of the cue sheet selects a chase: a real Chaser in a flow, a Monitor
// behind it, and a cue sheet whose target grid takes each chase row's
// cue-sheet operation as dropped by the user (synthetic drops). Played in
// time mode on the injected clock, the Chaser's output switches chases when
// each cue fires.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "cuesheet/window/cue_target_grid.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/timecode/sync_source.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clipboard.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chaser_cue_sheet_test {

namespace {

// The grid window's owner: the undo steps of the drops.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }
  CUndoBuffer undo{1024 * 1024};
};

constexpr int32_t kColumnWidth = 120;
constexpr int32_t kRowHeight = 40;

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
    window->SetBounds({100, 100, 500, 300});
    window->SelectWindow();
    grid = std::make_unique<CCsTgtCueList>(window.get(), window.get(), doc);
    grid->SetFrame({0, 0, kColumnWidth, 4 * kRowHeight});
    grid->SetCellExtent(kColumnWidth, kRowHeight);
    player.AttachDoc(&doc);
  }
  void TearDown() override {
    player.AttachDoc(nullptr);
    grid.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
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
  // The item dropped from outside onto the grid's cell of cue `row`.
  bool DropOnCue(const std::vector<uint8_t>& item, int32_t row) {
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back("application/x-quorvane-CSOP",
                                 platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    if (!listener) return false;
    const CLPoint origin = grid->GlobalToLocal({0, 0});
    const platform::DropEvent event{
        {grid->Frame().left + kColumnWidth / 2 - origin.x, grid->Frame().top + row * kRowHeight + kRowHeight / 2 - origin.y},
        platform::kDragOpCopy,
        0,
        &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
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
  Owner owner;
  CSyncSourceSet sources;
  CCueSheetDoc doc{&manager};
  CCueSheetPlayer player{nullptr, &host, &sources, nullptr, &manager};
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<CCsTgtCueList> grid;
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
    doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
  }
  // The Chaser is a target of the sheet (as a drop on the cue list makes it).
  const CModuleEntry& entry = manager.Flow(0).chain.At(0);
  ASSERT_TRUE(doc.AddTarget(nullptr, CCueSheetDoc::NewOperation(CChaserWin::kTypeKey, entry.name.View(), 0, "")));
  ASSERT_EQ(grid->Rows(), 2);
  ASSERT_TRUE(DropOnCue(RowOperation(0), 0));
  ASSERT_TRUE(DropOnCue(RowOperation(1), 1));
  ASSERT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(doc.CueAt(1)->Item(kCueOperations, 0)->GetString(kCueOpCommand).View(), "Blue");
  chaser->ChaseList().ClearSelection();

  player.SetTimeMode(true);
  player.Transport().Locate(0);
  player.Transport().Start();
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
