// The Console window on the headless platform with its driver on a manual
// host: a fresh console's defaults, levels reaching the output on the next
// turn, go (start, pause, resume), loading a scene into a bank, recall by
// name or number, storing levels into a scene, the both-groups check, the
// layout by columns and the menu commands with their undo.
#include "console/window/console_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/persist/console_prefs.h"
#include "engine/modules/module_kinds.h"
#include "tests/support/control_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/console_win_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_test {

namespace {

constexpr uint32_t kTurn = 23;  // the driver's own turns without input

class ConsoleWin : public window_support::WindowTest {
 protected:
  // StartFresh runs before the window is built, so the constructor meets fresh state. The window
  // gets the fixture's driver here, which is what lets Slot1 see its levels; ConsoleWinDialogs
  // passes null in that place.
  void SetUp() override {
    console_win_test::StartFresh();
    window = std::make_unique<CConsoleWin>(&manager, nullptr, &host, &driver);
  }
  // The window goes first because it holds pointers to the manager, the host and the driver, which
  // are members and live on until the fixture itself is destroyed.
  void TearDown() override {
    window.reset();
    window_support::WindowTest::TearDown();
  }

  // Runs the worker for `ms` and brings its notes to the main thread.
  void Run(uint32_t ms) {
    // The order matters: the host's time moves on, then what the worker posted is delivered, then
    // the main thread's timers fire. The whole span passes before one delivery, so the main thread
    // sees where the span ended and not each turn within it.
    host.Advance(ms);
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  // Reads the last frame sent under the host lock. Before any frame has gone out it gives 0 as
  // well, so a 0 on its own does not prove that a frame was sent; tests that expect 0 either see
  // another value first or watch it change later.
  uint8_t Slot1() {
    LHostLock lock(host);
    return chain.sink.Count() == 0 ? 0 : chain.sink.Last().slots.at(0);
  }
  // Gives tests direct write access to the console's record. With null as a setter's first
  // argument the change leaves no undo step, so it can prepare a test without disturbing what
  // Replay finds.
  LRecRef State() { return LRecRef(window->State().Root()); }
  // Chooses the item carrying `command` in the window's own menus.
  bool Choose(std::string_view command) {
    // Takes the first item that carries the command and sends the window the message of a chosen
    // item. Whether the item is enabled is not looked at, so true means that the item was found,
    // not that the command did anything.
    for (LMenu* menu : window->Window()->MenuBar()->OwnMenus()) {
      if (LMenuItem* item = console_win_test::FindItem(*menu, command)) {
        LMessage(LMenuItem_Selected, item, window.get()).Send();
        return true;
      }
    }
    return false;
  }
  // Appends a scene in which one channel has a level. Channel 1 stands at index 1 of the frame,
  // not at 0, so a channel counted from 0 is found at its index plus one. Returns the new scene's
  // index.
  int32_t AddScene(std::string_view name, std::string_view number, uint8_t level) {
    CSceneSet& scenes = window->Scenes();
    const int32_t n = scenes.AppendNew(nullptr);
    scenes.SetName(nullptr, static_cast<uint32_t>(n), name);
    scenes.SetNumber(nullptr, static_cast<uint32_t>(n), number);
    uint8_t frame[kSceneTurnSize] = {};
    frame[1] = level;
    scenes.SetLevels(nullptr, static_cast<uint32_t>(n), frame, kSceneTurnSize);
    return n;
  }

  // The order of declaration is the order of construction: the driver needs the host, the chain
  // needs both, and the window comes last. Destruction runs the other way, so moving a member can
  // leave a pointer to something already gone.
  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  CCslDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<CConsoleWin> window;
};

TEST_F(ConsoleWin, AFreshConsoleShowsSlidersAndValuesAtFullMasterAndCrossfader) {
  const LRec* state = window->State().Root();
  EXPECT_EQ(state->GetU8(kCslShowSliders), 1);
  EXPECT_EQ(state->GetU8(kCslShowValues), 1);
  EXPECT_EQ(state->GetU8(kCslShowPercent), 0);
  EXPECT_EQ(state->GetI32(kCslSliderHeight), 0);
  // 255 stands for no common mode, the value CCslCmd_ChModeInd sets. Smaller values such as 0, 1,
  // 2 and 4 give all channels one mode.
  EXPECT_EQ(state->GetU8(kCslAllModes), 255);
  EXPECT_EQ(state->GetU8(kCslSceneDisplay), 0);
  // -1 means no scene, since 0 is already the first row.
  EXPECT_EQ(state->GetI32(kCslSelectedScene), -1);
  EXPECT_EQ(state->GetI32(kCslXfadeScene), -1);
  // Full is 256 here, one more than the highest channel level of 255, which makes 128 exactly
  // half.
  EXPECT_EQ(window->MasterSlider().GetIntValue(), 256);
  EXPECT_EQ(window->Output().Master(), 256u);
  // 256 in both positions is bank 0 in full; 0 in both is bank 1 in full.
  EXPECT_EQ(window->Output().PositionA(), 256u);
  EXPECT_EQ(window->Output().PositionB(), 256u);
  EXPECT_EQ(window->GetMasterType(), MasterType::kNone);
  EXPECT_FALSE(window->MasterFrame().IsVisible());
  EXPECT_FALSE(window->CommandInput().IsVisible());
  EXPECT_FALSE(window->BothGroupsCheck().IsVisible());
  EXPECT_FALSE(window->IsRelativeEdit());
  EXPECT_EQ(window->RelativeButton().GetTitle().View(), "=");
  EXPECT_EQ(window->Window()->Native()->Title(), "Console");
  const SConsoleFadeTimes& times = window->FadeTimes();
  EXPECT_EQ(times.up_delay, 0.0f);
  EXPECT_EQ(times.up_fade, 2.5f);
  EXPECT_EQ(times.down_delay, 0.0f);
  EXPECT_EQ(times.down_fade, 2.5f);
  EXPECT_EQ(times.wait, 10.0f);
  // The context hands the parts the window's own model objects.
  EXPECT_EQ(window->Context().state, &window->State());
  EXPECT_EQ(window->Context().fader, &window->Fader());
  EXPECT_EQ(window->Context().host, &host);
}

TEST_F(ConsoleWin, AFaderLevelReachesTheOutputOnTheNextTurn) {
  // One turn passes before the level changes, so the 255 has to come from a later turn and not
  // from the console's first output.
  Run(kTurn);
  // Passing the window as first argument makes the change undoable, which the Replay below depends
  // on.
  window->State().SetGroupLevel(window.get(), 0, 0, 255);
  Run(kTurn);
  EXPECT_EQ(Slot1(), 255);
  // Replay(false) goes back one step and Replay(true) goes forward again; the result is false when
  // there is no step left.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  Run(kTurn);
  EXPECT_EQ(Slot1(), 0);
}

TEST_F(ConsoleWin, ADriverThatOutlivesItsWindowPassesItsInput) {
  window->State().SetGroupLevel(nullptr, 0, 0, 200);
  Run(kTurn);
  ASSERT_EQ(Slot1(), 200);
  window.reset();  // the manager removes the window before the driver
  {
    // The braces end the lock before Run moves the host on.
    LHostLock lock(host);
    chain.source.Send({33});
  }
  Run(kTurn);
  EXPECT_EQ(Slot1(), 33);
}

TEST_F(ConsoleWin, AFaderDragFollowsOnTheWireTurnByTurnAndUndoesInOneStep) {
  window->SelectWindow();
  // The reference stays in scope for the whole drag because the fader is reached through its cell
  // frame.
  const CCellListPane::CellRef cell(window->ChannelList(), window->ChannelList().PositionOf(0), false);
  CToggleSlider& fader = static_cast<CConsoleCell*>(cell.Frame())->Fader(0).Slider();
  auto& slider = control_support::Headless(fader);
  ASSERT_TRUE(slider.Press());
  for (int32_t move = 1; move <= 20; ++move) {
    // Integer division gives 12 for move 1, 127 for move 10 and 255 for move 20. Each value
    // differs from the one before, so a turn that sent the old level again would be noticed.
    const int32_t value = move * 255 / 20;
    slider.Drag(value);
    Run(kTurn);
    EXPECT_EQ(Slot1(), value) << "move " << move;
  }
  slider.Release();
  // Twenty values were set between Press and Release, yet one Replay returns to 0 and a second
  // finds nothing.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  Run(kTurn);
  EXPECT_EQ(Slot1(), 0);
  EXPECT_FALSE(window->UndoQueue().Replay(false)) << "the drag was one step";
}

TEST_F(ConsoleWin, MetersFollowTheLevelsSentAndRedrawOnlyTheCellThatChanged) {
  State().SetU8(nullptr, kCslShowMeters, 1);
  window->SelectWindow();
  Run(kTurn);
  // Redraws a rectangle larger than the window, so that nothing is left pending when the count of
  // drawn cells is taken as the baseline.
  window_support::Headless(*window).InvalRect({0, 0, 4000, 4000});
  window_support::Headless(*window).UpdateNow();
  const uint64_t before = window->ChannelList().CellsDrawn();
  {
    LHostLock lock(host);
    chain.source.Send({0, 0, 0, 0, 77});  // channel 5's input, mixed into the output
  }
  Run(kTurn);
  window_support::Headless(*window).UpdateNow();
  EXPECT_EQ(window->ChannelList().CellsDrawn() - before, 1u);
  // The input stays at 77 for five more turns. The count must not move, which shows that a turn
  // with equal levels costs no drawing.
  Run(5 * kTurn);  // nothing changes: nothing redraws
  window_support::Headless(*window).UpdateNow();
  EXPECT_EQ(window->ChannelList().CellsDrawn() - before, 1u);
}

TEST_F(ConsoleWin, GoFadesTowardsTheOtherBankPausesAndResumes) {
  // Bank 0 keeps 0 for channel 1, so the output climbs from 0 to 200 during the fade and its value
  // tells how far the fade has come.
  window->State().SetGroupLevel(nullptr, 1, 0, 200);
  window->Go();  // the crossfader stands at bank 0: the fade goes to bank 1
  EXPECT_TRUE(window->Fader().IsRunning());
  EXPECT_EQ(window->State().Root()->GetU8(kCslSceneFading), 1);
  // 1250 ms is half of the default 2.5 seconds, so the level should be near 100. The bounds of 60
  // and 140 leave room for the turns not falling exactly on that moment.
  Run(1250);
  const uint8_t half = Slot1();
  EXPECT_GT(half, 60);
  EXPECT_LT(half, 140);
  window->Go();
  EXPECT_TRUE(window->Fader().IsPaused());
  Run(kTurn);
  const uint8_t paused = Slot1();
  // The pause may take effect a turn late. One turn of this fade is worth about 2 steps (200 * 23
  // / 2500), well within the 10 allowed.
  EXPECT_LE(paused - half, 10);
  Run(1000);
  EXPECT_EQ(Slot1(), paused);
  window->Go();
  EXPECT_TRUE(window->Fader().IsRunning());
  // About 1250 ms of the fade are left after the pause, so 1500 ms is enough to finish it.
  Run(1500);
  EXPECT_EQ(Slot1(), 200);
  EXPECT_TRUE(window->Fader().IsIdle());
  EXPECT_EQ(window->Output().PositionA(), 0u);
  EXPECT_EQ(window->State().Root()->GetU8(kCslSceneFading), 0) << "the end of the fade is noted";
}

TEST_F(ConsoleWin, MovingTheCrossfaderByHandDuringAFadeTakesManualControl) {
  State().SetU8(nullptr, kCslSceneDisplay, 1);  // the crossfader shows with the scenes
  window->SelectWindow();
  window->State().SetGroupLevel(nullptr, 1, 0, 200);
  window->Go();
  Run(500);
  ASSERT_TRUE(window->Fader().IsRunning());
  // Press and Drag are checked apart because they do different things: the press pauses the fade,
  // and the move that follows ends it and hands the position to the slider.
  auto& slider = control_support::Headless(window->CrossfaderFrame().SliderA());
  ASSERT_TRUE(slider.Press());
  EXPECT_TRUE(window->Fader().IsPaused()) << "a hand on the slider holds the fade";
  slider.Drag(128);
  slider.Release();
  EXPECT_TRUE(window->Fader().IsIdle()) << "moving the slider ends the fade";
  EXPECT_EQ(window->Output().PositionA(), 128u);
  EXPECT_EQ(window->Output().PositionB(), 128u) << "B follows A without the dual crossfader";
  Run(kTurn);
  EXPECT_EQ(window->CrossfaderValue(), 128);
  // At 500 ms the fade had some two seconds to go, so if it were still running the level would
  // move on during this second. With the positions at 128 of 256, bank 1 gives 200 * 128 / 256 =
  // 100.
  Run(1000);
  EXPECT_EQ(Slot1(), 100) << "half of bank 1's 200";
}

TEST_F(ConsoleWin, SimpleTimesFadeBothWaysWithTheUpFadeAndNoDelay) {
  // In the order of the fields: up delay 1, up fade 0.5, down delay 3, down fade 4 and wait 10
  // seconds. The values are chosen so that after 600 ms the slot can be at 0 only if the up fade
  // ran without either delay.
  window->SetFadeTimes({1.0f, 0.5f, 3.0f, 4.0f, 10.0f});
  window->SceneFrame().SetSingleFade(true);
  window->State().SetGroupLevel(nullptr, 0, 0, 255);
  Run(kTurn);
  ASSERT_EQ(Slot1(), 255);
  window->Go();  // towards bank 1, whose channel 1 is 0: a falling slot
  Run(600);
  EXPECT_EQ(Slot1(), 0) << "the down fade took the up fade's half second, without the delay";
}

TEST_F(ConsoleWin, RecallByNameOrNumberSelectsTheSceneAndFadesToIt) {
  // Two scenes share a name and one number has a decimal part, to show that the first match by
  // name wins and that numbers are matched with their fraction.
  AddScene("Warm", "1", 100);
  AddScene("Cold", "2.5", 50);
  AddScene("Warm", "3", 10);
  window->RunOp("Cold");
  EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), -1) << "no recall without scene display";
  EXPECT_TRUE(window->Fader().IsIdle());

  State().SetU8(nullptr, kCslSceneDisplay, 1);
  window->RunOp("Warm");
  EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), 0) << "the first scene of that name";
  EXPECT_EQ(window->CrossfaderScene(), 0);
  // The crossfader stands at bank 0, so the scene is loaded into bank 1, the one not yet visible,
  // and the fade then brings it in.
  EXPECT_EQ(window->State().GetGroupLevel(1, 0), 100);
  Run(2600);
  EXPECT_EQ(Slot1(), 100);

  // From here RunOp looks its text up among the scene numbers instead of the names. A text that
  // matches nothing leaves the selection as it was.
  window->SceneFrame().SetNumbersShown(true);
  window->RunOp("2.5");
  EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), 1);
  window->RunOp("Nowhere");
  EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), 1);
  Run(2600);
  EXPECT_EQ(Slot1(), 50);
}

TEST_F(ConsoleWin, StoringLevelsTakesTheVisibleGroupAsOneUndoStep) {
  AddScene("One", "1", 7);
  // Channels 1 and 512 are the two ends of a frame, where an index off by one would show. The 99
  // in group 1 must not reach the scene while group 0 is visible.
  window->State().SetGroupLevel(nullptr, 0, 0, 11);
  window->State().SetGroupLevel(nullptr, 0, 511, 22);
  window->State().SetGroupLevel(nullptr, 1, 0, 99);
  window->StoreLevelsToScene(1);  // past the last scene: nothing
  window->StoreLevelsToScene(0);  // crossfader at bank 0: group 0 is visible
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle scene;
  // The handle refers to the scene's record, so the same handle reads the new levels after each
  // store and after the undo.
  scene.Reference(window->Scenes().Scene(0));
  scene.GetLevels(levels, kSceneTurnSize);
  EXPECT_EQ(levels[1], 11);
  EXPECT_EQ(levels[512], 22);
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  scene.GetLevels(levels, kSceneTurnSize);
  // The undo brings back both ends of the frame: the 7 that AddScene wrote and the 0 that channel
  // 512 had.
  EXPECT_EQ(levels[1], 7);
  EXPECT_EQ(levels[512], 0);
  EXPECT_FALSE(window->UndoQueue().Replay(false)) << "one step";

  window->Output().SetXfadePositions(0, 0, false);  // bank 1 in full: group 1 is visible
  Run(kTurn);                                        // the crossfader slider follows
  window->StoreLevelsToScene(0);
  scene.GetLevels(levels, kSceneTurnSize);
  EXPECT_EQ(levels[1], 99);
}

TEST_F(ConsoleWin, RecordingMakesASceneOfTheVisibleGroupAfterTheSelectedOne) {
  // The item may or may not be found; what counts is that no scene exists afterwards while the
  // scene display is off.
  EXPECT_FALSE(Choose("CAppCmd_Create") && window->Scenes().Count() > 0) << "only with the scenes shown";
  State().SetU8(nullptr, kCslSceneDisplay, 1);
  AddScene("First", "1", 1);
  AddScene("Last", "2", 2);
  // The new scene goes in after the selected row, so with row 0 selected it becomes row 1, takes
  // over the selection and moves "Last" to row 2.
  window->SceneFrame().List().SelectSceneRow(0);
  window->State().SetGroupLevel(nullptr, 0, 0, 77);
  window->State().SetGroupLevel(nullptr, 1, 0, 99);
  // A recorded scene takes its times from these shared values, which belong to the class and not
  // to one window.
  CConsoleWin::LastUsed().up_delay = 0.5;  // as the crossfader frame's edits leave them
  CConsoleWin::LastUsed().up_fade = 4.0;
  ASSERT_TRUE(Choose("CAppCmd_Create"));
  ASSERT_EQ(window->Scenes().Count(), 3u);
  EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), 1);
  const LRec* made = window->Scenes().Scene(1);
  uint8_t levels[kSceneTurnSize] = {};
  CSceneHandle scene;
  scene.Reference(window->Scenes().Scene(1));
  scene.GetLevels(levels, kSceneTurnSize);
  EXPECT_EQ(levels[1], 77) << "the crossfader stands at bank 0: group 0 is visible";
  EXPECT_EQ(made->GetFloat(kScnUpFade), 4.0f);
  EXPECT_EQ(made->GetFloat(kScnUpDelay), 0.5f);
  EXPECT_EQ(window->Scenes().Scene(2)->GetString(kScnName).View(), "Last");
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->Scenes().Count(), 2u);
}

TEST_F(ConsoleWin, TheBothGroupsCheckShowsOnlyInSceneDisplayWithSingleView) {
  struct Case {
    uint8_t scenes;
    uint8_t single;
    bool shown;
  };
  // All four combinations are tried. The one that shows the check comes last, so the box is still
  // checked when single view is switched off below.
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, true}}) {
    State().SetU8(nullptr, kCslSceneDisplay, c.scenes);
    State().SetU8(nullptr, kCslSingleView, c.single);
    EXPECT_EQ(window->BothGroupsCheck().IsVisible(), c.shown) << int(c.scenes) << int(c.single);
    if (c.shown) {
      window->BothGroupsCheck().SetChecked(true);
      // Carries the state of the box over into the record's kCslBothGroups field.
      window->SyncExtraCheck();
      EXPECT_EQ(window->State().Root()->GetU8(kCslBothGroups), 1);
    }
  }
  State().SetU8(nullptr, kCslSingleView, 0);
  EXPECT_FALSE(window->BothGroupsCheck().IsChecked()) << "hidden, it is off";
  EXPECT_EQ(window->State().Root()->GetU8(kCslBothGroups), 0);
}

TEST_F(ConsoleWin, MoreColumnsMakeAWiderWindowAndTheMasterFrameTakesRoom) {
  const CLRect narrow = window->SizeForColumns(4);
  const CLRect wide = window->SizeForColumns(24);
  EXPECT_GT(wide.Width(), narrow.Width());
  EXPECT_EQ(wide.Height(), narrow.Height());
  const CLRect start = window->SizeForColumns(CConsoleWin::kStartColumns);
  EXPECT_GE(window->Frame().Width(), start.Width());
  EXPECT_GE(window->Frame().Height(), start.Height());

  // Taken before any frame is shown, as the mark against which the command input must push the
  // channel area down.
  const CLRect area_before = window->ChannelArea().Frame();
  ASSERT_TRUE(Choose("CCslCmd_MasterPre"));
  EXPECT_TRUE(window->MasterFrame().IsVisible());
  EXPECT_EQ(window->GetMasterType(), MasterType::kLevels);
  EXPECT_GE(window->MasterFrame().Frame().left, window->ControlFrame().Frame().right);
  ASSERT_TRUE(Choose("CCslCmd_VwCmdIn"));
  EXPECT_TRUE(window->CommandInput().IsVisible());
  EXPECT_GT(window->ChannelArea().Frame().top, area_before.top);
  EXPECT_GE(window->ChannelArea().Frame().top, window->CommandInput().Frame().bottom);
  ASSERT_TRUE(Choose("CCslCmd_MasterNone"));
  EXPECT_FALSE(window->MasterFrame().IsVisible());
}

TEST_F(ConsoleWin, ViewSwitchesFitTheWindowToEveryRowTheCellsShowAndBack) {
  // The main loop's part: each pane that asked for a deferred relayout
  // since the last turn gets it (a window that never asks keeps its size).
  auto turn = [&] {
    // received and origins run in parallel, one origin for each message. The panes are collected
    // and both lists cleared before anything is sent, so a relayout that asks for another one
    // leaves its request for the next turn instead of changing the lists during the walk.
    std::vector<LHandler*> asked;
    for (size_t k = 0; k < manager.received.size(); ++k) {
      if (StrEqual(manager.received[k], LPane_Defer)) asked.push_back(manager.origins[k]);
    }
    manager.received.clear();
    manager.origins.clear();
    for (LHandler* pane : asked) LMessage(LPane_Deferred, pane, pane).Send();
  };
  CPlomConsoleList& list = window->ChannelList();
  // Three conditions hold after every switch: the window is no lower than its minimum, the list is
  // at least as tall as one cell, and the channel area ends inside the window.
  auto expect_all_rows_shown = [&](const std::string& what) {
    const CLRect minimum = window->SizeForColumns(CConsoleWin::kStartColumns);
    EXPECT_GE(window->Frame().Height(), minimum.Height()) << what;
    EXPECT_GE(list.Frame().Height(), list.CellHeight()) << what << ": the cells' last rows are cut off";
    EXPECT_LE(window->ChannelArea().Frame().bottom, window->Frame().Height()) << what;
  };
  // Settles the relayouts still open from construction, so that the two fresh heights are stable
  // values to return to.
  turn();
  const int32_t fresh_height = window->Frame().Height();
  const int32_t fresh_cell = list.CellHeight();
  // Percent and names add rows to the cells, one mode for all channels
  // takes the mode row away, the command input and the scene frames take
  // room above and below the channel area. Each is switched on in turn
  // (`grows`: the window must get taller), then off in reverse.
  struct Switch {
    const char* on;
    const char* off;
    bool grows;
  };
  // Most commands are toggles and undo themselves. CCslCmd_AllMix is the exception: it sets a
  // mode, so CCslCmd_ChModeInd has to take it back. CCslCmd_VwVal hides the values, which are
  // shown at first, and therefore adds no height.
  const Switch switches[] = {
      {"CCslCmd_VwPct", "CCslCmd_VwPct", true},       {"CCslCmd_VwName", "CCslCmd_VwName", true},
      {"CCslCmd_AllMix", "CCslCmd_ChModeInd", false}, {"CCslCmd_VwCmdIn", "CCslCmd_VwCmdIn", true},
      {"CCslCmd_VwVal", "CCslCmd_VwVal", false},      {"CCslCmd_ScnMode", "CCslCmd_ScnMode", true},
  };
  std::string on;
  int32_t last_height = fresh_height;
  for (const Switch& s : switches) {
    ASSERT_TRUE(Choose(s.on)) << s.on;
    turn();
    on += std::string(" ") + s.on;
    expect_all_rows_shown("on:" + on);
    if (s.grows) {
      EXPECT_GT(window->Frame().Height(), last_height) << on;
    }
    // Updated after a switch that does not grow the window too, so the next one is compared with
    // the height just before it and not with an earlier, taller one.
    last_height = window->Frame().Height();
  }
  EXPECT_NE(list.CellHeight(), fresh_cell);
  for (auto it = std::rbegin(switches); it != std::rend(switches); ++it) {
    ASSERT_TRUE(Choose(it->off)) << it->off;
    turn();
    expect_all_rows_shown(std::string("off: ") + it->off);
  }
  EXPECT_EQ(list.CellHeight(), fresh_cell);
  EXPECT_EQ(window->Frame().Height(), fresh_height) << "the window follows its rows back down";

  // A window the user made taller keeps its height when rows go.
  const CLRect content = window->WindowContentRect();
  // Makes the window 100 taller than its rows need. Showing and hiding the percent row must then
  // end at that height and not at the fitted one.
  window->SetWindowContentRect({content.left, content.top, content.right, content.top + fresh_height + 100});
  ASSERT_TRUE(Choose("CCslCmd_VwPct"));
  turn();
  ASSERT_TRUE(Choose("CCslCmd_VwPct"));
  turn();
  EXPECT_EQ(window->Frame().Height(), fresh_height + 100);
  expect_all_rows_shown("taller by hand");
}

TEST_F(ConsoleWin, ViewAndModeCommandsChangeTheStateAndUndo) {
  struct Case {
    const char* command;
    uint8_t field;
    uint8_t value;
  };
  // The order matters for the modes: each starts from the value the previous one left (255, 0, 1,
  // 2, 4, then 255 again), so every command has something to change and its undo something to
  // restore.
  const Case cases[] = {
      {"CCslCmd_VwSingle", kCslSingleView, 1}, {"CCslCmd_VwSldr", kCslShowSliders, 0},
      {"CCslCmd_VwVal", kCslShowValues, 0},    {"CCslCmd_VwPct", kCslShowPercent, 1},
      {"CCslCmd_VwMeter", kCslShowMeters, 1},  {"CCslCmd_VwName", kCslShowNames, 1},
      {"CCslCmd_AllMix", kCslAllModes, 0},     {"CCslCmd_AllExc", kCslAllModes, 1},
      {"CCslCmd_AllAtt", kCslAllModes, 2},     {"CCslCmd_AllAdd", kCslAllModes, 4},
      {"CCslCmd_ChModeInd", kCslAllModes, 255}, {"CCslCmd_ScnMode", kCslSceneDisplay, 1},
  };
  for (const Case& c : cases) {
    const uint8_t before = window->State().Root()->GetU8(c.field);
    ASSERT_TRUE(Choose(c.command)) << c.command;
    EXPECT_EQ(window->State().Root()->GetU8(c.field), c.value) << c.command;
    ASSERT_TRUE(window->UndoQueue().Replay(false)) << c.command;
    EXPECT_EQ(window->State().Root()->GetU8(c.field), before) << c.command;
    // Goes forward again so that the change stays in place for the next case.
    ASSERT_TRUE(window->UndoQueue().Replay(true)) << c.command;
  }
}

TEST_F(ConsoleWin, TheMenuPassChecksTheModeOfAllChannelsAndTheViews) {
  CWindowMenuBar* bar = window->Window()->MenuBar();
  // ResetStates clears what an earlier pass left, and the Ready message then lets the window
  // enable and check its items anew. Without another pass the items would still show the state
  // before the record changed.
  auto ready = [&] {
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, window.get()).Send();
  };
  ready();
  // An item counts only if it is enabled and checked; a command found in no menu counts as
  // unchecked.
  auto checked = [&](std::string_view command) {
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenuItem* item = console_win_test::FindItem(*menu, command)) return item->IsEnabled() && item->IsChecked();
    }
    return false;
  };
  EXPECT_TRUE(checked("CCslCmd_ChModeInd"));
  EXPECT_FALSE(checked("CCslCmd_AllMix"));
  EXPECT_TRUE(checked("CCslCmd_VwSldr"));
  EXPECT_FALSE(checked("CCslCmd_VwPct"));
  EXPECT_TRUE(checked("CCslCmd_MasterNone"));
  State().SetU8(nullptr, kCslAllModes, 3);  // every channel through: no menu item of its own
  ready();
  EXPECT_TRUE(checked("CCslCmd_ChModeInd"));
}

TEST_F(ConsoleWin, ControlsSetBypassMasterAndRelativeEdit) {
  // A level of 200 is set so that the 17 can come only from the input passing through, not from
  // the console's own channel.
  window->State().SetGroupLevel(nullptr, 0, 0, 200);
  window->BypassCheck().SetChecked(true);
  // SetChecked is followed by the change message to the control frame, the route by which the
  // frame learns of a click on the box.
  LMessage(LStdCheck_Change, &window->BypassCheck(), &window->ControlFrame()).Send();
  {
    LHostLock lock(host);
    chain.source.Send({17});
  }
  Run(kTurn);
  EXPECT_EQ(Slot1(), 17) << "a bypassed console passes its input";
  window->BypassCheck().SetChecked(false);
  LMessage(LStdCheck_Change, &window->BypassCheck(), &window->ControlFrame()).Send();

  // The master frame is hidden in a fresh console, so a master type is chosen before its slider is
  // pressed.
  window->SetMasterType(MasterType::kLevels);
  window->SelectWindow();
  auto& master = control_support::Headless(window->MasterSlider());
  ASSERT_TRUE(master.Press()) << "the window leaves the press to the slider";
  master.Drag(128);
  master.Release();
  EXPECT_EQ(window->Output().Master(), 128u);

  LMessage(LStdCtl_Selected, &window->RelativeButton(), &window->ControlFrame()).Send();
  EXPECT_TRUE(window->IsRelativeEdit());
  EXPECT_EQ(window->RelativeButton().GetTitle().View(), "+");
}

TEST_F(ConsoleWin, SelectionSetsLiveInTheSceneSetAndTheirWindowFollowsTheConsole) {
  // The sets have no storage of their own: their record is the one nested in the root of the scene
  // set.
  EXPECT_EQ(window->SelectionSets().Sets().Record(), window->Scenes().Root()->GetNested(kCsnSels));
  ASSERT_TRUE(Choose(CSelCmd_Show));
  EXPECT_TRUE(window->SelectionSets().IsWanted());
  const LWindow* sets_window = window->SelectionSets().Window().Window();
  EXPECT_TRUE(sets_window->IsVisible());
  // The headless desktop delivers no activation: the window is told as its
  // native window would tell it, after another module came to the front.
  module_test::TestModuleWin other(&manager, nullptr);
  // With another module selected, losing activation hides the sets window. Once the console is
  // selected again, activation brings it back without a second menu command.
  other.SelectWindow();
  window->ChangeState(LPaneState::kActivate);
  window->ChangeState(LPaneState::kDeactivate);
  EXPECT_FALSE(sets_window->IsVisible());
  window->SelectWindow();
  window->ChangeState(LPaneState::kDeactivate);
  window->ChangeState(LPaneState::kActivate);
  EXPECT_TRUE(sets_window->IsVisible());
}

TEST_F(ConsoleWin, TheFactoryMakesTheDriverBeforeTheWindowAndWiresTheOutput) {
  module_test::FakeDevices devices;
  CModuleMgr modules(nullptr, &host);
  SModuleParts parts;
  ASSERT_TRUE(CConsoleWin::Make({modules, &host, nullptr, {}}, parts));
  ASSERT_NE(parts.driver, nullptr);
  auto* made = dynamic_cast<CConsoleWin*>(parts.window.get());
  ASSERT_NE(made, nullptr);
  // The window must hold the very driver handed out in parts, since the caller owns both
  // separately.
  EXPECT_EQ(made->Driver(), parts.driver.get());
  // Releases the window by hand, so it is gone before the driver whatever order parts destroys its
  // members in.
  parts.window.reset();
}

// A Console whose manager plays the user in its modal dialogs.
class ConsoleWinDialogs : public window_support::WindowTest {
 protected:
  // The last settings are shared between consoles, so they are emptied before the window is built;
  // otherwise an edit kept by an earlier test could appear in the dialog. No driver is passed, as
  // these tests look at the state and not at the output.
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSceneSchemas();
    RegisterConsoleStateSchemas();
    ConsoleLastSettings() = {};
    window = std::make_unique<CConsoleWin>(&root, nullptr, &host, nullptr);
  }
  void TearDown() override {
    window.reset();
    window_support::WindowTest::TearDown();
  }

  // Serves as the window's manager and calls on_step when a dialog is waiting for its user. It
  // stands before the window so that it outlives it.
  modal_support::ModalRoot<CChannelEditDlg> root;
  engine_test::ManualHost host;
  std::unique_ptr<CConsoleWin> window;
};

TEST_F(ConsoleWinDialogs, EditChannelsAppliesToTheSelectedChannelsAsOneUndoStepAndKeepsTheEdit) {
  CCslState& state = window->State();
  // Levels 1 to 4 are written without undo steps, so the dialog's edit is the only step Replay can
  // find. Channel 4 stays unselected to show that it is left alone.
  for (uint32_t c = 0; c < 4; ++c) state.SetGroupLevel(nullptr, 0, c, static_cast<uint8_t>(c + 1));
  for (uint32_t c : {0u, 1u, 2u}) window->ChannelList().AddChannelToSelection(c);
  root.on_step = [](CChannelEditDlg& dialog, int step) {
    // The first step picks the mode and confirms; any later step cancels, so a dialog that stayed
    // open would not wait forever.
    if (step == 1) {
      dialog.ModeButton(SChannelEdit::kRotateToFirst).SendSelected();
      modal_support::ModalRoot<CChannelEditDlg>::Ok(dialog);
    } else {
      modal_support::ModalRoot<CChannelEditDlg>::Cancel(dialog);
    }
  };
  CWindowMenuBar* bar = window->Window()->MenuBar();
  bar->ResetStates();
  // The pass sets the enabled state that the test checks on the item below.
  LMessage(LMenuBar_Ready, bar, window.get()).Send();
  LMenuItem* edit = nullptr;
  for (LMenu* menu : bar->OwnMenus()) {
    for (uint32_t k = 0; k < menu->Items().Count(); ++k) {
      if (menu->ItemAt(k)->HasCommand("CCslCmd_Edit")) edit = menu->ItemAt(k);
    }
  }
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->IsEnabled()) << "channels are selected";
  LMessage(LMenuItem_Selected, edit, window.get()).Send();
  const auto levels = [&] {
    std::vector<uint8_t> out;
    for (uint32_t c = 0; c < 4; ++c) out.push_back(state.GetGroupLevel(0, c));
    return out;
  };
  // Each selected channel takes the level of the next and the last takes that of the first: 1, 2,
  // 3 becomes 2, 3, 1, while the unselected 4 stays.
  EXPECT_EQ(levels(), (std::vector<uint8_t>{2, 3, 1, 4}));
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(levels(), (std::vector<uint8_t>{1, 2, 3, 4}));

  // The next opening starts with the mode last applied.
  root.steps = 0;
  SChannelEdit shown;
  // The edit is copied out before Cancel closes the dialog. shown is captured by reference and
  // declared ahead of the lambda, so it can be read once the message has returned.
  root.on_step = [&shown](CChannelEditDlg& dialog, int) {
    shown = dialog.Edit();
    modal_support::ModalRoot<CChannelEditDlg>::Cancel(dialog);
  };
  LMessage(LMenuItem_Selected, edit, window.get()).Send();
  EXPECT_EQ(shown.mode, SChannelEdit::kRotateToFirst);
}

}  // namespace

}  // namespace console_win_test
