// A cue of the cue sheet starts the Recorder: a real Recorder in a flow with
// a Monitor behind it, holding a recording, and a cue sheet whose target
// grid takes the operation the user drags out of the Recorder's play button
// (a synthetic drop of the dragged bytes). Played in time mode on the
// injected clock, the recording starts playing when the cue fires, and its
// frames (a still wash on channel 100) reach the Monitor from then on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/system/clipboard.h"
#include "sequencing/module_registry.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/app/cue_sheet_grid.h"
#include "tests/app/recorder_in_flow.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "ui/dnd/dragger.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_cues_test {

namespace {

constexpr uint32_t kWashChannel = 100;  // lit all through the sample recording

class RecorderCues : public recorder_flow_test::RecorderOnClock {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSequencingModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CRecorderWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 1);
    recorder = static_cast<CRecorderWin*>(manager.Flow(0).chain.At(0).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(1).driver.get());
    ASSERT_TRUE(monitor->AddListener({&wash, [](void* context, CDmxFrame& frame) {
                                        *static_cast<int*>(context) = frame.LevelAt(kWashChannel);
                                      }}));
    cues.Open();
  }
  void TearDown() override {
    cues.Close();
    monitor->RemoveListener({&wash, nullptr});
    RecorderOnClock::TearDown();
  }

  // The user drags out of the pressed play button; the 'CSOP' item the
  // platform drag carried.
  std::vector<uint8_t> DragPlayButton() {
    recorder->SelectWindow();  // shown and active: the buttons take clicks
    CStateButton& play = recorder->PlayButton();
    const CLPoint origin = play.GlobalToLocal({0, 0});
    const CLRect frame = play.Frame();
    const auto at = [&](int32_t dx) { return LMousePoint{frame.left + dx - origin.x, frame.top + 3 - origin.y}; };
    LMouseState mouse;
    mouse.Update(nullptr, at(3), 0);
    mouse.RecordClick(1, LTicks{5000}, at(3));
    LMessage(LMouse_Click, &mouse, &play).Send();
    mouse.Update(nullptr, at(200), 0);
    LMessage(LMouse_Move, &mouse, &play).Send();
    CDragger* dragger = recorder->ControlFrame().Dragger();
    if (!dragger) return {};
    mouse.Update(nullptr, at(220), 0);
    LMessage(LMouse_Move, &mouse, dragger).Send();
    const auto& drags = platform::headless::SystemHeadlessDragDrop().Drags();
    if (drags.empty() || drags.back().content.data.entries.size() != 1) return {};
    const auto& entry = drags.back().content.data.entries[0];
    if (entry.first != platform::ClipboardMimeType("CSOP")) return {};
    const auto items = platform::UnframeClipboardItems(entry.second);
    if (!items || items->size() != 1) return {};
    return {(*items)[0].begin(), (*items)[0].end()};
  }
  // `ms` of the injected clock; the recorder's file transfers finish and the
  // main thread runs after each millisecond.
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) Tick();
  }
  int Wash() {
    LHostLock lock(host);
    return wash;
  }

  cue_sheet_grid_test::CueSheetGrid cues{manager, host};
  CMonDriver* monitor = nullptr;
  int wash = -1;  // the Monitor's level of kWashChannel
};

TEST_F(RecorderCues, ThePlayButtonDroppedOnACueStartsPlaybackWhenTheCueFires) {
  file_test::TempTree files;
  files.WriteFile("take.dmx", file_test::ReadSourceFile("tests/sequencing/recorder/chase_10s.dmx"));
  ASSERT_TRUE(recorder->OpenDocument(files.Location("take.dmx")));
  AwaitIdle();
  ASSERT_TRUE(recorder->Driver().HasRecording());

  LRecPtr cue = CCueSheetDoc::NewCue();
  LRecRef(cue.get()).SetI32(nullptr, kCueTime, 1000);
  cues.doc.InsertCue(nullptr, cues.doc.CueCount(), std::move(cue), false);
  // The Recorder is a target of the sheet (as a drop on the cue list makes it).
  const CModuleEntry& entry = manager.Flow(0).chain.At(0);
  ASSERT_TRUE(cues.doc.AddTarget(nullptr, CCueSheetDoc::NewOperation("Recorder", entry.name.View(), 0, "")));
  ASSERT_EQ(cues.grid->Rows(), 1);
  const std::vector<uint8_t> operation = DragPlayButton();
  ASSERT_FALSE(operation.empty()) << "the play button's drag carries a 'CSOP' item";
  EXPECT_EQ(recorder->Driver().PlayState(), CRecDriver::EPlay::kStopped) << "dragging plays nothing";
  ASSERT_TRUE(cues.DropOnCue(operation, 0));
  ASSERT_EQ(cues.doc.CueAt(0)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(cues.doc.CueAt(0)->Item(kCueOperations, 0)->GetString(kCueOpCommand).View(), "play");

  cues.player.SetTimeMode(true);
  cues.player.Transport().Locate(0);
  cues.player.Transport().Start();
  Run(950);
  EXPECT_EQ(recorder->Driver().PlayState(), CRecDriver::EPlay::kStopped) << "nothing before the cue";
  EXPECT_EQ(Wash(), 0) << "the Monitor sees only the dark live input";
  Run(100);
  EXPECT_NE(recorder->Driver().PlayState(), CRecDriver::EPlay::kStopped) << "the cue fired play";
  Run(500);
  EXPECT_EQ(recorder->Driver().PlayState(), CRecDriver::EPlay::kPlaying);
  EXPECT_GT(Wash(), 0) << "the recording's frames reach the Monitor";
  recorder->RunOp("stop");
  AwaitIdle();
}

}  // namespace

}  // namespace application_recorder_cues_test
