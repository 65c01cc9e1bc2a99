// The cue sheet player on the injected clock: the firing pass, position for
// a time (the day wrap), hold, release and back-track, keys start, the
// "EXT" cue under an outside source, step-control values and "D<v>" keys,
// OSC scene selection and the OSC scene message of a fired cue (with the
// keys the scene send dialog stores); cues that recall a real Console's
// scenes on time.
#include "cuesheet/playback/cue_sheet_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/module_registry.h"
#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/playback/cue_doc_play_list.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/module_win.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "remote/osc/osc_sender.h"
#include "remote/osc/scene_send_dlg.h"
#include "tests/support/console_win_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/osc_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/sync_source_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_player_test {

namespace {

constexpr uint32_t kKindOther = 11;  // a second module kind, keyed "Test"

// Every operation a module ran: "<module name>/<kind key>: <command> @<time>".
std::vector<std::string> g_ran;
const CPlomTimer* g_clock = nullptr;

class RecordingWin final : public CModuleWin {
 public:
  RecordingWin(LHandler* manager, LPane* parent, std::string label)
      : CModuleWin(manager, parent,
                   LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr),
        m_label(std::move(label)) {}
  void RunOp(std::string_view operation) override {
    std::string line = m_label + ": " + std::string(operation);
    if (g_clock) line += " @" + std::to_string(const_cast<CPlomTimer*>(g_clock)->GetTime());
    g_ran.push_back(line);
  }

 private:
  std::string m_label;
};

template <uint32_t kKind>
bool MakeRecording(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<RecordingWin>(&args.manager, args.window_parent,
                                                std::string(args.name) + "/" + std::string(ModuleTypeName(kKind)));
  return true;
}

using FakeSource = engine_test::FakeSyncSource;

using Lines = std::vector<std::string>;

class CuePlayer : public window_support::WindowTest {
 protected:
  void SetUp() override {
    RegisterModuleKind(kModuleKindMonitor, &MakeRecording<kModuleKindMonitor>);
    RegisterModuleKind(kKindOther, &MakeRecording<kKindOther>);
    ASSERT_TRUE(manager.AddInterface(0));
    for (const char* name : {"A", "B"}) ASSERT_GE(manager.AddModule(0, kModuleKindMonitor, name, 0, nullptr, false), 0);
    auto source = std::make_unique<FakeSource>(&host);
    clock_source = source.get();
    sources.Set(CSyncSourceSet::kSystemClock, std::move(source));
    g_ran.clear();
    g_clock = &player.Transport();
    player.SetTimeMode(true);
  }
  void TearDown() override {
    g_clock = nullptr;
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  // A cue with operations "<module>:<command>" on Monitor modules.
  void AddCue(int32_t time, std::vector<std::pair<std::string, std::string>> ops = {}, std::string key = {},
              std::string number = {}, std::string name = {}) {
    CCueVectorList::SCue cue;
    cue.time = time;
    cue.key = std::move(key);
    cue.number = std::move(number);
    cue.name = std::move(name);
    for (auto& [module, command] : ops) cue.operations.push_back({"Monitor", module, 0, command});
    list.cues.push_back(std::move(cue));
    player.Resync();
  }
  // Runs the worker and the main thread, a millisecond at a time.
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      module_test::RunDueTimers();
    }
  }
  Lines Ran() {
    Lines out = g_ran;
    g_ran.clear();
    return out;
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CSyncSourceSet sources;
  FakeSource* clock_source = nullptr;
  CCueVectorList list;
  CCueSheetPlayer player{nullptr, &host, &sources, &list, &manager};
};

TEST_F(CuePlayer, CuesFireOnThePassAfterTheirTimeInOrderOnce) {
  AddCue(0, {{"A", "zero"}});
  AddCue(1000, {{"A", "one"}, {"B", "one"}});
  AddCue(2000, {{"B", "two"}});
  player.LocateToStart();
  player.Transport().Start();
  EXPECT_TRUE(player.IsRunning());
  EXPECT_TRUE(Ran().empty()) << "a cue at the start time waits for the first pass";
  Run(3000);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: zero @1", "A/Monitor: one @1001", "B/Monitor: one @1001",
                          "B/Monitor: two @2001"}));
  EXPECT_EQ(player.Position(), 3u);
  Run(500);
  EXPECT_TRUE(Ran().empty());
}

TEST_F(CuePlayer, PositionIsTheFirstCueNotBeforeTheTimeAcrossMidnight) {
  const int32_t k10s = 10000;
  const int32_t k5min = 300000;
  struct Case {
    std::vector<int32_t> cues;
    int64_t t;
    uint32_t position;
  };
  const Case cases[] = {
      {{}, 5000, 0},
      {{k10s, 60000, k5min}, 86399000, 0},         // 23:59:59: the next day's first cue is nearer
      {{k10s, 60000, k5min}, 43355000, 0},         // both equally near: before the first
      {{k10s, 60000, k5min}, 43354999, 3},
      {{k10s, 60000, k5min}, 43200000, 3},         // noon: after the last
      {{k10s, 60000, k5min}, 60000, 1},            // a cue at exactly the time waits
      {{k10s, 60000, k5min}, 60001, 2},
      {{0, 0, 5}, 1, 2},
      {{3600000, 86390000}, 86399000, 2},  // the last cue is nearer than the next day's first
  };
  for (const Case& each : cases) {
    list.cues.clear();
    for (int32_t time : each.cues) list.cues.push_back({time, {}, {}, {}, {}});
    EXPECT_EQ(player.PositionForTime(each.t), each.position) << each.t << " over " << each.cues.size() << " cues";
  }
}

TEST_F(CuePlayer, AHandTriggerHoldsTheTimelineAndItsReleaseBackTracks) {
  player.SetBackTrack(true);
  AddCue(1000, {{"A", "a1"}, {"B", "b1"}});
  AddCue(2000, {{"A", "a2"}});
  AddCue(3000, {{"B", "b3"}});
  AddCue(4000, {{"A", "a4"}});
  player.Transport().Start();
  Run(1500);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: a1 @1001", "B/Monitor: b1 @1001"}));
  player.HandTrigger(0);  // holds; fires the cue
  EXPECT_EQ(player.HeldCue(), 0);
  Run(2000);              // cues 1 and 2 pass without firing
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: a1 @1500", "B/Monitor: b1 @1500"}));
  EXPECT_EQ(player.Position(), 3u);
  player.HandTrigger(0);  // the same cue again: released, back-track, nothing fired
  EXPECT_EQ(player.HeldCue(), -1);
  // One operation per target, the latest before the position, latest first.
  EXPECT_EQ(Ran(), (Lines{"B/Monitor: b3 @3500", "A/Monitor: a2 @3500"}));
  Run(1000);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: a4 @4001"}));
}

TEST_F(CuePlayer, BackTrackTellsTargetsApartByKindNameAndNumber) {
  // Operations of other kinds beside "A", all shown as "A #1" or "A #2".
  Lines seen;
  player.SetOperationRunner(&seen, [](void* context, const SCueOpRef& op) {
    static_cast<Lines*>(context)->push_back(std::string(op.type_key) + " " + std::string(op.module_name) + " " +
                                            std::to_string(op.number) + ": " + std::string(op.command));
  });
  player.SetBackTrack(true);
  AddCue(1000, {{"A", "old"}});
  list.cues.back().operations.push_back({"Test", "A", 0, "other"});
  list.cues.back().operations.push_back({"Monitor", "A", 1, "second"});
  list.cues.back().operations.push_back({"Monitor", "B", 0, "b"});
  AddCue(2000, {{"A", "new"}});
  list.cues.back().operations.push_back({"Monitor", "B", 0, "b again"});
  player.Transport().Locate(2500);
  EXPECT_EQ(player.Position(), 2u);
  player.Transport().Start();  // a start with nothing held back-tracks
  EXPECT_EQ(seen, (Lines{"Monitor B 0: b again", "Monitor A 0: new", "Monitor A 1: second", "Test A 0: other"}));
  seen.clear();
  player.SetBackTrack(false);
  player.BackTrack();
  EXPECT_TRUE(seen.empty());
}

TEST_F(CuePlayer, BackTrackTakesAnEmptyModuleNameForTheKindsDefaultName) {
  // The patch bay's default name ("Patch bay") is not its key ("Patch"): an
  // operation naming no module and one naming "Patch bay" drive one target,
  // one naming "Patch" another. A manager made with the application's names.
  layout_support::UseAppResources();
  CModuleMgr modules{nullptr, &host};
  ASSERT_EQ(modules.DefaultModuleName(kModuleKindPatch).ToString(), "Patch bay");
  CCueSheetPlayer patch_player{nullptr, &host, nullptr, &list, &modules};
  Lines seen;
  patch_player.SetOperationRunner(&seen, [](void* context, const SCueOpRef& op) {
    static_cast<Lines*>(context)->push_back(std::string(op.module_name) + ": " + std::string(op.command));
  });
  patch_player.SetTimeMode(true);
  patch_player.SetBackTrack(true);
  list.cues.push_back({500, {}, {}, {}, {{"Patch", "Patch", 0, "key"}}});
  list.cues.push_back({1000, {}, {}, {}, {{"Patch", "", 0, "old"}}});
  list.cues.push_back({2000, {}, {}, {}, {{"Patch", "Patch bay", 0, "new"}}});
  patch_player.Resync();
  patch_player.Transport().Locate(2500);
  patch_player.Transport().Start();
  EXPECT_EQ(seen, (Lines{"Patch bay: new", "Patch: key"}));
}

TEST_F(CuePlayer, KeysStartStopsTheOwnClockAtAKeyedCueUntilItsKey) {
  player.Settings().keys_start = true;
  AddCue(500, {{"A", "free"}});
  AddCue(1000, {{"A", "keyed"}}, "Q");
  AddCue(1500, {{"B", "after"}});
  player.Transport().Start();
  Run(2000);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: free @501"}));
  EXPECT_FALSE(player.Transport().IsRunning());
  EXPECT_EQ(player.Transport().GetTime(), 1000);
  EXPECT_TRUE(player.TriggerByKeyText("Q"));
  EXPECT_FALSE(player.TriggerByKeyText("Z"));
  Run(1000);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: keyed @1001", "B/Monitor: after @1501"}));
}

// Only a firing clears "resumed": once the clock waited at a keyed first
// cue, returning to the start and playing fires that cue without waiting.
TEST_F(CuePlayer, AfterWaitingAtAKeyedFirstCueReturnToStartAndPlayFireItWithoutWaiting) {
  player.Settings().keys_start = true;
  AddCue(1000, {{"A", "keyed"}}, "Q");
  AddCue(1500, {{"B", "after"}});
  player.Transport().Locate(0);
  player.StartTransport();
  Run(1100);
  EXPECT_TRUE(Ran().empty());
  EXPECT_FALSE(player.Transport().IsRunning()) << "waits at the keyed cue";
  player.LocateToStart();
  player.StartTransport();
  Run(1000);
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: keyed @1001", "B/Monitor: after @1501"}));
}

TEST_F(CuePlayer, AnOutsideSourceNeverStopsAtKeysAndItsStopFiresTheExtCue) {
  player.Settings().keys_start = true;
  AddCue(1000, {{"A", "keyed"}}, "Q");
  AddCue(1200, {{"B", "plain"}});
  AddCue(86000000, {{"B", "on stop"}}, "EXT");
  player.Transport().Start();  // the own clock stopping fires nothing
  player.Transport().Stop();
  EXPECT_TRUE(Ran().empty());
  player.ApplyParameters({.sync_source = CPlomTimer::kSystemClock});
  for (uint32_t ms = 900; ms <= 1300; ms += 100) {
    clock_source->Emit(ms);
    Run(100);
  }
  // The source's second reading locates there and starts: each cue fires on
  // the first pass after its time, the keyed one included.
  EXPECT_EQ(Ran(), (Lines{"A/Monitor: keyed @1001", "B/Monitor: plain @1201"}));
  // A key under an outside source is a hand trigger: it fires and holds.
  ASSERT_TRUE(player.TriggerByKeyText("Q"));
  EXPECT_EQ(Ran().size(), 1u);
  EXPECT_EQ(player.HeldCue(), 0);
  Run(CPlomTimer::kWatchdogMs + 100);  // the source falls silent: the transport stops
  EXPECT_FALSE(player.IsRunning());
  EXPECT_EQ(Ran().size(), 1u);
  EXPECT_EQ(player.HeldCue(), -1);
  EXPECT_EQ(player.SelectedCue(), 2);
}

TEST_F(CuePlayer, StepValuesFireDKeysThenRewindBackAndNext) {
  player.SetTimeMode(false);
  player.Settings().step_rewind = 1;
  player.Settings().step_back = 2;
  player.Settings().step_next = 3;
  player.Settings().step_alternate = 4;
  AddCue(0, {{"A", "c0"}});
  AddCue(0, {{"A", "c1"}});
  AddCue(0, {{"A", "c2"}}, "D200");
  struct Step {
    long value;
    Lines ran;
  };
  const Step steps[] = {
      {3, {"A/Monitor: c0"}},  // next from no selection: the first cue
      {4, {"A/Monitor: c1"}},
      {2, {"A/Monitor: c0"}},
      {2, {}},  // nothing before the first cue
      {200, {"A/Monitor: c2"}},
      {3, {}},  // nothing after the last
      {1, {"A/Monitor: c0"}},
      {-5, {}},
      {7, {}},
  };
  g_clock = nullptr;
  for (const Step& step : steps) {
    player.StepControl(step.value);
    EXPECT_EQ(Ran(), step.ran) << step.value;
  }
}

TEST_F(CuePlayer, OscSceneSelectionFiresByIndexNumberOrDecomposedName) {
  player.SetTimeMode(false);
  g_clock = nullptr;
  AddCue(0, {{"A", "c0"}}, {}, "1", "Intro");
  AddCue(0, {{"A", "c1"}}, {}, "2.5", "Caf\xC3\xA9");   // precomposed é
  AddCue(0, {{"A", "c2"}}, {}, "3", "2.5");
  struct Selection {
    bool receive;
    bool numbers;
    int32_t number;
    std::string name;
    Lines ran;
  };
  const Selection selections[] = {
      {true, false, 2, "", {"A/Monitor: c2"}},
      {true, false, 3, "", {}},  // past the list
      {true, true, -1, "2.5", {"A/Monitor: c1"}},   // numbers first
      {true, false, -1, "2.5", {"A/Monitor: c2"}},  // names only
      {true, false, -1, "Cafe\xCC\x81", {"A/Monitor: c1"}},  // e + combining acute
      {true, true, -1, "Outro", {}},
      {false, true, 0, "", {}},  // receive off: consumed, nothing fires
  };
  for (const Selection& each : selections) {
    player.Settings().osc_receive = each.receive;
    list.numbers_in_use = each.numbers;
    player.SelectByOsc(each.number, each.name);
    EXPECT_EQ(Ran(), each.ran) << each.number << " " << each.name;
  }
}

TEST_F(CuePlayer, AFiredCueSendsItsIndexOnlyWhenSendIsOn) {
  osc_test::FakeSender fake(host);
  osc_test::FakePort* wire = fake.port;
  ASSERT_EQ(fake.sender->Open(), 0);
  player.SetOscSender(fake.sender.get());
  AddCue(0);
  AddCue(0);
  player.FireCue(1);
  EXPECT_TRUE(wire->sent.empty());
  player.Settings().send = true;
  player.FireCue(1);
  ASSERT_EQ(wire->sent.size(), 1u);
  EXPECT_EQ(wire->sent[0], (std::vector<uint8_t>{'/', 's', 'c', 'e', 'n', 'e', 0, 0,  // address
                                                 ',', 'i', 0, 0,                      // one int
                                                 0, 0, 0, 1}));                       // cue index 1
  EXPECT_TRUE(wire->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 51000)));
  wire->Complete();
  player.Settings().osc_port = 9100;
  player.Settings().osc_address = "/cue";
  player.FireCue(0);
  ASSERT_EQ(wire->sent.size(), 2u);
  EXPECT_EQ(wire->sent[1], (std::vector<uint8_t>{'/', 'c', 'u', 'e', 0, 0, 0, 0, ',', 'i', 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(wire->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9100)));
}

TEST_F(CuePlayer, SendingFollowsTheKeysTheSceneSendDialogStores) {
  layout_support::UseAppResources();
  window_support::WindowOwner owner;
  std::vector<uint8_t> prefs;
  LVectorStrm stream{prefs};
  LPrefStore store{stream};
  LPrefNode keys{store, "cuesheet"};
  SCuePlaySettings& settings = player.Settings();
  settings.send = true;
  settings.ReadSendKeys(keys);  // nothing stored: off, at the defaults
  EXPECT_FALSE(settings.send);
  EXPECT_EQ(settings.osc_port, 51000);
  EXPECT_EQ(settings.osc_address, "/scene");
  osc_test::FakeSender fake(host);
  {
    CScnSelSendDlg dialog(&owner, nullptr);
    dialog.Load(keys);
    dialog.PortField().SetValue(9002);
    dialog.AddressField().SetText("/cue");
    dialog.Store(keys, true, fake.sender.get());
    settings.ReadSendKeys(keys);
    EXPECT_TRUE(settings.send);
    EXPECT_EQ(settings.osc_port, 9002);
    EXPECT_EQ(settings.osc_address, "/cue");
    dialog.Store(keys, false, fake.sender.get());  // Cancel turns sending off
    settings.ReadSendKeys(keys);
    EXPECT_FALSE(settings.send);
  }
  keys.PutInt("oscport", 70000);
  settings.ReadSendKeys(keys);
  EXPECT_EQ(settings.osc_port, 51000);
}

}  // namespace

}  // namespace cue_sheet_player_test

// A real Console in a flow, a Monitor behind it: cues at 1 s and 2 s recall
// two scenes through their operations, and the Monitor sees each scene's
// levels once its cue has fired.
namespace cue_sheet_player_test {

namespace {

class CuePlayerConsole : public window_support::WindowTest {
 protected:
  void SetUp() override {
    console_win_test::StartFresh();
    RegisterConsoleModules();
    RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor);
    ASSERT_TRUE(manager.AddInterface(0));
    ASSERT_EQ(manager.AddModule(0, CConsoleWin::kKind, "", 0, nullptr, false), 0);
    ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false), 1);
    console = static_cast<CConsoleWin*>(manager.Flow(0).chain.At(0).window.get());
    monitor = static_cast<CMonDriver*>(manager.Flow(0).chain.At(1).driver.get());
    ASSERT_TRUE(monitor->AddListener({&slot1, [](void* context, CDmxFrame& frame) {
                                        *static_cast<int*>(context) = frame.Length() > 1 ? frame[1] : -1;
                                      }}));
  }
  void TearDown() override {
    monitor->RemoveListener({&slot1, nullptr});
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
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
  // Scenes numbered as given, each setting slot 1 to its level, recalled
  // at once (no fade).
  struct SceneLevel {
    const char* number;
    uint8_t level;
  };
  void RecordScenes(std::initializer_list<SceneLevel> levels) {
    CSceneSet& scenes = console->Scenes();
    for (const SceneLevel& scene : levels) {
      const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
      scenes.SetNumber(nullptr, n, scene.number);
      uint8_t frame[kSceneTurnSize] = {};
      frame[1] = scene.level;
      scenes.SetLevels(nullptr, n, frame, kSceneTurnSize);
    }
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    console->SceneFrame().SetNumbersShown(true);
    console->CrossfaderFrame().AutoFadeCheck().SetChecked(true);
    console->SetFadeTimes({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CCueVectorList list;
  CCueSheetPlayer player{nullptr, &host, nullptr, &list, &manager};
  CConsoleWin* console = nullptr;
  CMonDriver* monitor = nullptr;
  int slot1 = -1;
};

TEST_F(CuePlayerConsole, CuesAtOneAndTwoSecondsRecallTheirScenesOnTime) {
  RecordScenes({{"1", 90}, {"2", 200}});
  // The operation as the Console offers it: kind key, module name, number, scene.
  const CModuleEntry& entry = manager.Flow(0).chain.At(0);
  const std::string name(entry.name.View());
  list.cues.push_back({1000, {}, {}, {}, {{"Console", name, static_cast<int32_t>(entry.suffix), "1"}}});
  list.cues.push_back({2000, {}, {}, {}, {{"Console", name, static_cast<int32_t>(entry.suffix), "2"}}});
  player.SetTimeMode(true);
  player.Transport().Locate(0);
  player.Transport().Start();
  Run(990);
  EXPECT_EQ(console->State().Root()->GetI32(kCslSelectedScene), -1);
  EXPECT_EQ(Slot1(), 0);
  Run(60);
  EXPECT_EQ(console->State().Root()->GetI32(kCslSelectedScene), 0);
  EXPECT_EQ(Slot1(), 90);
  Run(900);
  EXPECT_EQ(Slot1(), 90);
  Run(100);
  EXPECT_EQ(console->State().Root()->GetI32(kCslSelectedScene), 1);
  EXPECT_EQ(Slot1(), 200);
}

// three_cues.dmq names its module as a scene import does: "Console" with an
// empty module name, number 0. Such operations reach the Console that
// carries the kind's own name.
TEST_F(CuePlayerConsole, OperationsWithoutAModuleNameReachTheConsoleOfTheKindsName) {
  RecordScenes({{"1", 90}, {"2", 200}, {"3", 30}});
  CCueSheetDoc doc(nullptr);  // the sheet's cues only; the flow above stays
  const std::string bytes = file_test::ReadSourceFile("tests/cuesheet/playback/three_cues.dmq");
  LMemStrm stream(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(ReadCueSheet(stream, doc, LStr()));
  ASSERT_EQ(doc.CueCount(), 3u);
  ASSERT_EQ(doc.CueAt(1)->Item(kCueOperations, 0)->GetString(kCueOpModuleName).ToString(), "");
  CCueDocPlayList sheet(doc);
  CCueSheetPlayer sheet_player{nullptr, &host, nullptr, &sheet, &manager};
  sheet_player.HandTrigger(1);
  Run(60);
  EXPECT_EQ(console->State().Root()->GetI32(kCslSelectedScene), 1);
  EXPECT_EQ(Slot1(), 200);
  sheet_player.FireCue(2);
  Run(60);
  EXPECT_EQ(Slot1(), 30);
}

// An imported scene's operation names no module, a dragged one names the
// Console by its kind's name: one target, so back-track after both cues runs
// only the later operation and the Console ends on the later scene.
TEST_F(CuePlayerConsole, BackTrackTakesANamelessAndANamedOperationForTheOneConsole) {
  RecordScenes({{"1", 90}, {"2", 200}});
  console->Scenes().SetName(nullptr, 0, "Red");
  console->Scenes().SetName(nullptr, 1, "Blue");
  const CModuleEntry& entry = manager.Flow(0).chain.At(0);
  ASSERT_EQ(entry.name.View(), manager.DefaultModuleName(CConsoleWin::kKind).View());
  const auto number = static_cast<int32_t>(entry.suffix);
  list.cues.push_back({1000, {}, {}, {}, {{"Console", "", number, "Red"}}});
  list.cues.push_back({2000, {}, {}, {}, {{"Console", std::string(entry.name.View()), number, "Blue"}}});
  player.SetTimeMode(true);
  player.SetBackTrack(true);
  player.Transport().Locate(2500);
  player.Transport().Start();  // a start with nothing held back-tracks
  ASSERT_EQ(player.Position(), 2u);
  Run(60);
  EXPECT_EQ(console->State().Root()->GetI32(kCslSelectedScene), 1) << "the later scene, Blue";
  EXPECT_EQ(Slot1(), 200);
}

}  // namespace

}  // namespace cue_sheet_player_test
