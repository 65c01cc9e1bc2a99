#include "engine/modules/module_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "ui/menus/menu.h"
#include "tests/support/engine_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_mgr_test {

namespace {

using module_test::FakeDevices;
using module_test::NoteLog;
using module_test::RunDueTimers;
using module_test::TestModuleWin;
using Note = NoteLog::Note;

constexpr auto kNote = [](CModuleNote kind, uint32_t a, uint32_t b = 0) {
  return Note(static_cast<uint32_t>(kind), a, b);
};

class ModuleMgr : public window_support::WindowTest {
 protected:
  void SetUp() override { RegisterModuleKind(kModuleKindMonitor, &module_test::MakeTestMonitor); }
  void TearDown() override {
    manager.RemoveAllFlows();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }

  std::vector<std::string> DisplayNames(size_t flow) const {
    std::vector<std::string> names;
    const CModuleChain& chain = manager.Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position)
      names.emplace_back(chain.At(position).display_name.View());
    return names;
  }
  CModuleWin* Window(size_t flow, size_t position) const {
    return manager.Flow(flow).chain.At(position).window.get();
  }

  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
};

TEST_F(ModuleMgr, UnnamedModulesGetTheFirstFreeSuffixesAcrossFlows) {
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  CModuleWin* window = nullptr;
  EXPECT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 0, &window, false), 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ComposedTitle().View(), "Monitor #1");
  EXPECT_EQ(manager.AddModule(1, kModuleKindMonitor, "", 0, &window, false), 0);
  EXPECT_EQ(window->ComposedTitle().View(), "Monitor #2");
  EXPECT_EQ(manager.Flow(1).chain.At(0).suffix, 1u);
  EXPECT_EQ(window_support::Headless(*window).Title(), "Monitor #2");
  // The same name and suffix again: the next free one.
  EXPECT_EQ(manager.AddModule(0, kModuleKindMonitor, "Monitor", 1, nullptr, false), 1);
  EXPECT_EQ(DisplayNames(0), (std::vector<std::string>{"Monitor #1", "Monitor #3"}));
}

// Each module added in turn, as a restored set-up asks for them: the name
// and suffix asked for, and the display name and suffix it gets.
TEST_F(ModuleMgr, EveryDisplayNameIsUniqueAcrossFlowsAndTakesTheFirstFreeNumberFromTheOneAskedFor) {
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  const struct {
    size_t flow;
    const char* name;
    uint32_t suffix;
    const char* display_name;
    uint32_t given_suffix;
  } kAdds[] = {
      {0, "", 0, "Monitor #1", 0},
      {1, "Monitor", 2, "Monitor #3", 2},  // free: kept
      {1, "", 0, "Monitor #2", 1},         // #1 is taken in the other flow
      {0, "Monitor", 0, "Monitor #4", 3},  // #1, #2 and #3 are all taken
      {0, "Front", 0, "Front #1", 0},      // another name counts on its own
      {1, "Front", 0, "Front #2", 1},
      {1, "Monitor", 4, "Monitor #5", 4},
      {0, "Monitor", 1, "Monitor #6", 5},  // #2 to #5 taken
  };
  for (const auto& add : kAdds) {
    SCOPED_TRACE(add.display_name);
    const int32_t position = manager.AddModule(add.flow, kModuleKindMonitor, add.name, add.suffix, nullptr, false);
    ASSERT_GE(position, 0);
    const CModuleEntry& entry = manager.Flow(add.flow).chain.At(static_cast<size_t>(position));
    EXPECT_EQ(entry.display_name.View(), add.display_name);
    EXPECT_EQ(entry.suffix, add.given_suffix);
    EXPECT_EQ(entry.window->ComposedTitle().View(), add.display_name);
  }
  EXPECT_EQ(DisplayNames(0), (std::vector<std::string>{"Monitor #1", "Monitor #4", "Front #1", "Monitor #6"}));
  EXPECT_EQ(DisplayNames(1), (std::vector<std::string>{"Monitor #3", "Monitor #2", "Front #2", "Monitor #5"}));
}

TEST_F(ModuleMgr, RestoredSuffixKeepsItsNumberWhileItIsFree) {
  ASSERT_TRUE(manager.AddInterface(0));
  EXPECT_EQ(manager.AddModule(0, kModuleKindMonitor, "Front", 3, nullptr, false), 0);
  EXPECT_EQ(DisplayNames(0), std::vector<std::string>{"Front #4"});
  EXPECT_EQ(manager.FindModule("Monitor", "Front", 3).position, 0);
  EXPECT_FALSE(manager.FindModule("Monitor", "Front", 0).IsFound());
}

TEST_F(ModuleMgr, AnEmptyNameFindsTheModuleThatCarriesItsKindsName) {
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "Front", 0, nullptr, false), 0);
  ASSERT_EQ(manager.AddModule(0, kModuleKindMonitor, "", 1, nullptr, false), 1);
  const std::string kind_name = manager.DefaultModuleName(kModuleKindMonitor).ToString();
  ASSERT_EQ(DisplayNames(0), (std::vector<std::string>{"Front #1", kind_name + " #2"}));
  EXPECT_EQ(manager.FindModule("Monitor", "", 1).position, 1);
  EXPECT_EQ(manager.FindModule("Monitor", kind_name, 1).position, 1);
  EXPECT_FALSE(manager.FindModule("Monitor", "", 0).IsFound());  // "Front" has a name of its own
  EXPECT_FALSE(manager.FindModule("", "", 1).IsFound());
  EXPECT_FALSE(manager.FindModule("NoSuchKind", "", 1).IsFound());
  manager.SetModuleDocName(Window(0, 1), "rig.dmw");
  EXPECT_EQ(manager.GetModuleDocName("Monitor", "", 1).View(), "rig.dmw");
}

TEST_F(ModuleMgr, RefusedKindsLeaveNothingBehind) {
  ASSERT_TRUE(manager.AddInterface(0));
  CModuleWin* window = reinterpret_cast<CModuleWin*>(&host);  // must be cleared
  for (const uint32_t kind : {kModuleKindNone, kModuleKindPlugIn, uint32_t{2}, uint32_t{24}}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(manager.AddModule(0, kind, "", 0, &window, false), -1);
    EXPECT_EQ(window, nullptr);
  }
  EXPECT_EQ(manager.AddModule(5, kModuleKindMonitor, "", 0, &window, false), -1);
  EXPECT_EQ(manager.Flow(0).chain.Count(), 0u);
}

TEST_F(ModuleMgr, AddedModuleGoesBeforeATrailingMonitorOnlyWhenAsked) {
  RegisterModuleKind(11, &module_test::MakeTestMonitor);  // a second kind, keyed "Test"
  ASSERT_TRUE(manager.AddInterface(0));
  manager.AddModule(0, kModuleKindMonitor, "Mon", 0, nullptr, true);
  EXPECT_EQ(manager.AddModule(0, 11, "A", 0, nullptr, true), 0);
  EXPECT_EQ(manager.AddModule(0, 11, "B", 0, nullptr, false), 2);
  EXPECT_EQ(DisplayNames(0), (std::vector<std::string>{"A #1", "Mon #1", "B #1"}));
  // The flow no longer ends in a Monitor: appended.
  EXPECT_EQ(manager.AddModule(0, 11, "C", 0, nullptr, true), 3);
}

TEST_F(ModuleMgr, MoveModuleCountsTheTargetBeforeTheRemoval) {
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  for (const char* name : {"A", "B", "C"}) manager.AddModule(0, kModuleKindMonitor, name, 0, nullptr, false);
  NoteLog log(manager);
  manager.MoveModule(0, 0, 0, 2);
  EXPECT_EQ(DisplayNames(0), (std::vector<std::string>{"B #1", "A #1", "C #1"}));
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kModuleRemoved, 0, 0),
                                          kNote(CModuleNote::kModuleAdded, 0, 1)}));
  log.notes.clear();
  manager.MoveModule(0, 0, 1, 2);  // lands where it is
  manager.MoveModule(0, 0, 7, 0);  // no such module
  EXPECT_TRUE(log.notes.empty());
  // To the same position of another flow: moved.
  manager.MoveModule(0, 1, 0, 0);
  EXPECT_EQ(DisplayNames(1), std::vector<std::string>{"B #1"});
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kModuleRemoved, 0, 0),
                                          kNote(CModuleNote::kModuleAdded, 1, 0)}));
}

TEST_F(ModuleMgr, MoveFlowAndRemoveFlowNotifyInOrder) {
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(manager.AddInterface(i));
  manager.SetFlowDevice(0, "A");
  NoteLog log(manager);
  manager.MoveFlow(0, 2);
  EXPECT_EQ(manager.Flow(1).name.View(), "A");
  manager.MoveFlow(1, 2);  // lands where it is
  manager.RemoveFlow(9);
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kFlowRemoved, 0), kNote(CModuleNote::kFlowAdded, 1)}));
  log.notes.clear();
  manager.RemoveAllFlows();
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kFlowRemoved, 2), kNote(CModuleNote::kFlowRemoved, 1),
                                          kNote(CModuleNote::kFlowRemoved, 0)}));
}

TEST_F(ModuleMgr, SetFlowDeviceTakesThePortFromTheOtherFlow) {
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  manager.SetFlowDevice(0, "S.0004/0.1");
  NoteLog log(manager);
  manager.SetFlowDevice(1, "S.0004/1.o");
  EXPECT_EQ(manager.Flow(0).name.View(), "");
  EXPECT_EQ(manager.Flow(1).name.View(), "S.0004/1.o");
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kIfcClosed, 1), kNote(CModuleNote::kIfcClosed, 0),
                                          kNote(CModuleNote::kFlowDeviceSet, 0),
                                          kNote(CModuleNote::kFlowDeviceSet, 1)}));
  log.notes.clear();
  // Another port of the same device, or another device, takes nothing.
  manager.SetFlowDevice(0, "S.0004/2");
  manager.SetFlowDevice(0, "T.0004/1");
  EXPECT_EQ(manager.Flow(1).name.View(), "S.0004/1.o");
  manager.SetFlowDevice(0, "T.0004/1");  // unchanged: nothing at all
  EXPECT_EQ(log.notes.size(), 4u);
}

TEST_F(ModuleMgr, ClosingAModuleWindowAsksTheModuleFirst) {
  ASSERT_TRUE(manager.AddInterface(0));
  CModuleWin* window = nullptr;
  manager.AddModule(0, kModuleKindMonitor, "", 0, &window, false);
  auto* test_window = static_cast<TestModuleWin*>(window);
  test_window->may_close = false;
  NoteLog log(manager);
  // The Close command goes to the manager, never closes the window itself.
  LMenuItem close_item(nullptr, "Close", LStdCmd_Close);
  LMessage(LMenuItem_Selected, &close_item, window).Send();
  EXPECT_EQ(test_window->close_checks, 1);
  EXPECT_EQ(manager.Flow(0).chain.Count(), 1u);
  EXPECT_FALSE(manager.CanCloseAll());
  test_window->may_close = true;
  // The close box takes the same way.
  LMessage(LWindow_Close, window->Window(), window).Send();
  EXPECT_EQ(manager.Flow(0).chain.Count(), 0u);
  EXPECT_EQ(log.notes, std::vector<Note>{kNote(CModuleNote::kModuleRemoved, 0, 0)});
}

// Each module's number among its kind, as the manager counts it and as the
// module was told it, in flow order: "name:number".
std::vector<std::string> KindNumbers(const CModuleMgr& manager) {
  std::vector<std::string> out;
  for (size_t flow = 0; flow < manager.FlowCount(); ++flow) {
    const CModuleChain& chain = manager.Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      const CModuleEntry& entry = chain.At(position);
      const uint32_t number = manager.KindNumber(entry.window.get());
      EXPECT_EQ(entry.window->KindNumber(), number) << entry.display_name.View() << " was told another number";
      out.push_back(std::string(entry.name.View()) + ":" + std::to_string(number));
    }
  }
  return out;
}

// A module's number counts the modules of its kind before it in flow order,
// whatever their names and suffixes (both name's modules have suffix 0),
// and follows every add, close and move of a module or a flow.
TEST_F(ModuleMgr, KindNumberCountsTheModulesOfTheKindInFlowOrder) {
  RegisterModuleKind(11, &module_test::MakeTestMonitor);  // a second kind, keyed "Test"
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  manager.AddModule(1, kModuleKindMonitor, "Keys", 0, nullptr, false);
  manager.AddModule(1, 11, "Other", 0, nullptr, false);
  manager.AddModule(1, kModuleKindMonitor, "Pads", 0, nullptr, false);
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Keys:1", "Other:1", "Pads:2"}));
  EXPECT_EQ(manager.KindNumber(nullptr), 0u);  // in no flow

  manager.AddModule(0, kModuleKindMonitor, "Front", 0, nullptr, false);  // an earlier flow: counted first
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Front:1", "Keys:2", "Other:1", "Pads:3"}));
  manager.MoveFlow(0, 2);
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Keys:1", "Other:1", "Pads:2", "Front:3"}));
  manager.MoveModule(0, 0, 2, 0);
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Pads:1", "Keys:2", "Other:1", "Front:3"}));
  LMessage(LFrame_Close, Window(0, 0), &manager).Send();
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Keys:1", "Other:1", "Front:2"}));
  manager.RemoveFlow(0);
  EXPECT_EQ(KindNumbers(manager), (std::vector<std::string>{"Front:1"}));
}

TEST_F(ModuleMgr, DocumentNamesAreKeptPerModuleAndToldToListeners) {
  ASSERT_TRUE(manager.AddInterface(0));
  CModuleWin* window = nullptr;
  manager.AddModule(0, kModuleKindMonitor, "", 0, &window, false);
  NoteLog log(manager);
  manager.SetModuleDocName(window, "show.dms");
  EXPECT_EQ(manager.GetModuleDocName("Monitor", "Monitor", 0).View(), "show.dms");
  EXPECT_EQ(log.notes, std::vector<Note>{kNote(CModuleNote::kDocNameChanged, 0, 0)});
  // A window that names its document tells the manager itself.
  log.notes.clear();
  window->SetDocName("rig");
  EXPECT_EQ(manager.GetModuleDocName("Monitor", "Monitor", 0).View(), "rig");
  EXPECT_EQ(log.notes, std::vector<Note>{kNote(CModuleNote::kDocNameChanged, 0, 0)});
}

// A window that took a document while it was made (a remembered file
// reopened) has it known from the start.
TEST_F(ModuleMgr, ADocumentNamedWhileTheWindowIsMadeIsKnownOnceItIsAdded) {
  RegisterModuleKind(11, [](const SModuleMakeArgs& args, SModuleParts& parts) {
    if (!module_test::MakeTestMonitor(args, parts)) return false;
    parts.window->SetDocName("last.dmq");
    return true;
  });
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_EQ(manager.AddModule(0, 11, "Lamp", 0, nullptr, false), 0);
  EXPECT_EQ(manager.GetModuleDocName(ModuleTypeName(11), "Lamp", 0).View(), "last.dmq");
}

// The chain: frames from the interface input reach the interface output,
// through every module in order; an empty chain joins them directly.
TEST_F(ModuleMgr, FramesPassFromTheChainHeadToItsTailAlsoWhenTheChainIsEmpty) {
  FakeDevices devices;
  engine_test::Sink sink(host);
  devices.wire.output = &sink;
  devices.wire.input_slots = {1, 2, 3};
  devices.Attach("0004", "AB12", 0);
  ASSERT_TRUE(manager.AddInterface(0));
  RunDueTimers();  // the interface pass binds the flow
  ASSERT_EQ(manager.Flow(0).name.View(), "AB12.0004");
  host.Advance(3);
  ASSERT_GE(sink.Count(), 1u);
  EXPECT_EQ(sink.Last().slots, (std::vector<uint8_t>{1, 2, 3}));

  // With a module in the chain the frame passes through its driver.
  CModuleWin* window = nullptr;
  manager.AddModule(0, kModuleKindMonitor, "", 0, &window, false);
  auto* driver = static_cast<CMonDriver*>(manager.Flow(0).chain.At(0).driver.get());
  EXPECT_EQ(manager.Flow(0).chain.HeadPort()->Peer(), driver->GetInPort());
  EXPECT_EQ(driver->GetOutPort()->Peer(), manager.Flow(0).chain.TailPort());
  const size_t before = sink.Count();
  devices.wire.input_slots = {9};
  host.Advance(4);
  ASSERT_GT(sink.Count(), before);
  EXPECT_EQ(sink.Last().slots, std::vector<uint8_t>{9});

  // Emptied again: head and tail are joined once more.
  LMessage(LFrame_Close, window, &manager).Send();
  EXPECT_EQ(manager.Flow(0).chain.HeadPort()->Peer(), manager.Flow(0).chain.TailPort());
  const size_t emptied = sink.Count();
  host.Advance(4);
  EXPECT_GT(sink.Count(), emptied);
}

TEST_F(ModuleMgr, InterfacePassBindsTheSingleFlowAndSendsTheDefaultTiming) {
  FakeDevices devices;
  devices.Attach("0004", "AB12", 0);
  ASSERT_TRUE(manager.AddInterface(0));
  NoteLog log(manager);
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004");
  ASSERT_EQ(devices.wire.timings.size(), 1u);
  EXPECT_EQ(devices.wire.timings[0].first, "usb/AB12.0004/0");
  EXPECT_EQ(devices.wire.timings[0].second, (CDmxTiming{84, 0, 0}));
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  EXPECT_EQ(manager.Flow(0).holders.active, &manager.Flow(0).holder1);
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kFlowDeviceSet, 0),
                                          kNote(CModuleNote::kIfcConfigured, 0)}));
  // A stored timing goes out on the next pass.
  manager.IfcTimings().Set("AB12.0004", {100, 12, 3});
  manager.UpdateInterfaces();
  EXPECT_EQ(devices.wire.timings.back().second, (CDmxTiming{100, 12, 3}));
}

TEST_F(ModuleMgr, InterfacePassOpensBothPortsOfADualRange) {
  FakeDevices devices;
  devices.Attach("0005", "D1", 0, true);
  devices.Attach("0005", "D1", 1, true);
  ASSERT_TRUE(manager.AddInterface(0));
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "D1.0005/0.1");
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  EXPECT_TRUE(manager.Flow(0).holder2.IsOpen());
  EXPECT_EQ(manager.Flow(0).holders.active, &manager.Flow(0).holder2);
  ASSERT_EQ(devices.wire.timings.size(), 1u);
  EXPECT_EQ(devices.wire.timings[0].first, "usb/D1.0005/1");
}

// A single flow keeps its own device when another is listed before it; it
// adopts the first only when its own is really gone.
TEST_F(ModuleMgr, SingleFlowKeepsItsDeviceWhenAnotherIsListedFirst) {
  FakeDevices devices;
  devices.Attach("0004", "AAAA", 0);
  devices.Attach("0004", "BBBB", 0);
  ASSERT_TRUE(manager.AddInterface(0));
  manager.SetFlowDevice(0, "BBBB.0004");
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "BBBB.0004");
  manager.UpdateInterfaces();  // every later pass, a hot-plug one too
  EXPECT_EQ(manager.Flow(0).name.View(), "BBBB.0004");
  EXPECT_EQ(devices.wire.opened, std::vector<std::string>{"usb/BBBB.0004/0"});

  // An output port of a dual device needs only its own interface.
  devices.DetachAll();
  devices.Attach("0005", "AAAA", 0, true);
  devices.Attach("0005", "CCCC", 0, true);
  devices.Attach("0005", "CCCC", 1, true);
  manager.SetFlowDevice(0, "CCCC.0005/1.o");
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "CCCC.0005/1.o");
  EXPECT_TRUE(manager.Flow(0).holder2.IsOpen());

  // Its device gone: the flow adopts the first one listed.
  manager.SetFlowDevice(0, "GONE.0004");
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "AAAA.0005");
}

TEST_F(ModuleMgr, AdoptedDeviceIsOpenedInPlaceOfThePartlyGoneOne) {
  FakeDevices devices;
  devices.Attach("0004", "AAAA", 0);
  devices.Attach("0005", "CCCC", 0, true);
  devices.Attach("0005", "CCCC", 1, true);
  ASSERT_TRUE(manager.AddInterface(0));
  manager.SetFlowDevice(0, "CCCC.0005/0.1");
  RunDueTimers();
  ASSERT_TRUE(manager.Flow(0).holder1.IsOpen());
  // The range's second port goes; the first stays listed.
  devices.devices.pop_back();
  manager.UpdateInterfaces();
  EXPECT_EQ(manager.Flow(0).name.View(), "AAAA.0004");
  EXPECT_EQ(devices.wire.opened.back(), "usb/AAAA.0004/0");
  EXPECT_EQ(devices.wire.timings.back().first, "usb/AAAA.0004/0");
}

TEST_F(ModuleMgr, WithTwoFlowsAMissingDeviceIsNotReplaced) {
  FakeDevices devices;
  devices.Attach("0004", "AAAA", 0);
  ASSERT_TRUE(manager.AddInterface(0));
  ASSERT_TRUE(manager.AddInterface(1));
  manager.SetFlowDevice(0, "GONE.0004");
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "GONE.0004");
  EXPECT_EQ(manager.Flow(1).name.View(), "");
  EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  EXPECT_TRUE(devices.wire.timings.empty());
}

TEST_F(ModuleMgr, FailedInterfaceIsClosedAndTriedAgainAfterTwoSeconds) {
  FakeDevices devices;
  devices.Attach("0004", "AB12", 0);
  ASSERT_TRUE(manager.AddInterface(0));
  RunDueTimers();
  ASSERT_EQ(devices.ios.size(), 1u);
  NoteLog log(manager);
  // The device fails: its I/O object tells its holder.
  LMessage(CDmxIo_Close, devices.ios[0], &manager.Flow(0).holder1).Send();
  EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  EXPECT_EQ(log.notes, (std::vector<Note>{kNote(CModuleNote::kIfcClosed, 0), kNote(CModuleNote::kIfcListChanged, 0)}));
  host.Advance(1999);
  RunDueTimers();
  EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  host.Advance(1);
  RunDueTimers();
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  EXPECT_EQ(devices.wire.timings.size(), 2u);
}

TEST_F(ModuleMgr, DeviceArrivalRunsTheInterfacePassAtOnce) {
  FakeDevices devices;
  ASSERT_TRUE(manager.AddInterface(0));
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "");
  devices.Attach("0004", "AB12", 0);
  NoteLog log(manager);
  LHandler device_listener(&manager);
  LMessage(CDmxIfcNote_rNote, &device_listener, &manager).Send();
  EXPECT_TRUE(log.Has(CModuleNote::kIfcListChanged, 0));
  RunDueTimers();
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004");
}

}  // namespace

}  // namespace module_mgr_test
