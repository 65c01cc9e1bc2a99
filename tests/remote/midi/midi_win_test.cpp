// The MIDI module's window over the in-memory MIDI system: its ports by the
// module's name, choosing and reconnecting endpoints, DMX to MIDI with
// output pacing, MIDI to DMX, all notes off on the worker, detect, the
// '.dmd' document (open over changes, failed reads, Save As), mappings
// outside the channel range, and the keys, chunks and class-wide settings.
#include "remote/midi/midi_win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_win_test {

namespace {

using Bytes = std::vector<uint8_t>;
using platform::headless::FakeMidiSystem;

// The window with its questions and messages answered by the test.
class TestMidiWin final : public CMidiWin {
 public:
  using CMidiWin::CMidiWin;

  // Answers at once with the preset answer and counts the question, so a test can also check that
  // nothing was asked.
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }

  std::vector<std::string> messages;
  std::vector<std::string> file_errors;  // the file messages, as shown
  int asked = 0;
  // Cancel by default, so a question a test did not expect stops the action.
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;

 protected:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }
};

// A window with its driver linked between a test source and a test sink, over a MIDI system held
// in memory and a host whose clock the tests advance. Frames enter through Frame, MIDI enters
// through system.Feed, and results are read from the sink, the sent packets and the mapping table.
class MidiWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    MidiMappingSchema();
    MidiMapSetSchema();
    // The port choices are shared by the whole class and outlive a window, so they are dropped
    // before and after each test; otherwise one test's choice could connect in the next.
    CMidiWin::ForgetChoicesForTesting();
    system.PlugDestination("Synth Port 1");
    system.PlugSource("Keys Port 1");
    window = Make(driver);
  }
  void TearDown() override {
    window.reset();
    CMidiWin::ForgetChoicesForTesting();
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<TestMidiWin> Make(CMidiDriver& for_driver, uint32_t number = 0) {
    auto made = std::make_unique<TestMidiWin>(&manager, nullptr, &host, &for_driver);
    // The number counts from 0 and the name from 1: number 0 is "MIDI #1". The ports take this
    // name, and the port choices are kept per number, so a second window in a test is given
    // another number.
    made->SetModuleName("MIDI #" + std::to_string(number + 1), "MIDI", "", number);
    made->SetKindNumber(number + 1);
    return made;
  }
  // Appends a mapping and sets its fields (no undo).
  void AddMapping(CMidiWin& win, uint8_t mode, int32_t dmx_channel, uint8_t midi_channel = 0) {
    win.NewMapping();
    LRecRef mapping = win.Set()->Item(kMidiMapSetList, win.Set()->ItemCount(kMidiMapSetList) - 1);
    mapping.SetU8(nullptr, kMidiMapMode, mode);
    mapping.SetI32(nullptr, kMidiMapDmxChannel, dmx_channel);
    mapping.SetU8(nullptr, kMidiMapMidiChannel, midi_channel);
  }
  void Frame(std::initializer_list<uint8_t> slots) {
    // The source sends with the host locked. The slots are the channels from 1 on, without the
    // start code.
    LHostLock lock(host);
    chain.source.Send(slots);
  }
  std::vector<Bytes> SentBytes() {
    std::vector<Bytes> bytes;
    for (const FakeMidiSystem::Sent& sent : system.SentPackets()) bytes.push_back(sent.bytes);
    return bytes;
  }

  engine_test::ManualHost host;
  // Declared before the client, driver and window that depend on it, so that they are destroyed
  // first.
  FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  window_support::WindowOwner manager;
  CMidiDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<TestMidiWin> window;
};

TEST_F(MidiWin, PortsCarryTheModulesNameAndChoicesConnectByDisplayName) {
  EXPECT_EQ(system.ClientName(), "Quorvane");
  EXPECT_EQ(system.InputPorts(), std::vector<std::string>{"MIDI #1"});
  EXPECT_EQ(system.OutputPorts(), std::vector<std::string>{"MIDI #1"});

  // The result is 0 when the endpoint was opened, 1 when MIDI cannot be opened and 2 when the
  // endpoint is not there.
  EXPECT_EQ(window->ChooseOutput("Synth Port 1"), 0);
  EXPECT_EQ(window->ChooseInput("Keys Port 1"), 0);
  EXPECT_TRUE(window->OutPort().IsOpen());
  EXPECT_TRUE(window->InPort().IsOpen());
  EXPECT_EQ(window->DocName().View(), "Out/In");
  EXPECT_TRUE(window->messages.empty());

  EXPECT_EQ(window->ChooseInput("Gone"), 2);
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].find("not there"), std::string::npos) << window->messages[0];
  // The failed choice also gave up the input that was open, so only the output is named.
  EXPECT_EQ(window->DocName().View(), "Out");
}

TEST_F(MidiWin, AnUnpluggedSourceIsRetriedSilentlyAtTheNextRead) {
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  system.UnplugSource("Keys Port 1");
  EXPECT_FALSE(window->InPort().IsOpen());
  // The state chunk: its tag, a length of 6 and three 16-bit numbers, high byte first: DMX output
  // mode 2, no output, an input chosen.
  Bytes state = {'M', 'D', 'P', 'T', 0, 0, 0, 6, 0, 2, 0, 0, 0, 1};
  // Room for the parent chunk's header in front: four bytes of tag and four of length, here 14.
  Bytes bytes(8 + state.size());
  const uint8_t header[] = {'M', 'D', 'U', 'I', 0, 0, 0, static_cast<uint8_t>(state.size())};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(state.begin(), state.end(), bytes.begin() + 8);
  {
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    window->ReadChunk(parent);
  }
  // The first read finds no source: the port stays closed and no message is shown, but the wish
  // for an input stays, so the second read can connect.
  EXPECT_FALSE(window->InPort().IsOpen());
  EXPECT_TRUE(window->UsesInput()) << "the choice is kept";
  system.PlugSource("Keys Port 1");
  LVectorStrm stream(bytes, 0);
  LChunkReader parent(stream);
  window->ReadChunk(parent);
  EXPECT_TRUE(window->InPort().IsOpen());
  EXPECT_TRUE(window->messages.empty());
}

TEST_F(MidiWin, WithoutMidiChoosingShowsTheTextOfResultOne) {
  CMidiClient none("Quorvane", nullptr);  // replaces the global client for this window
  CMidiDriver other{nullptr, &host};
  auto lonely = Make(other, 4);
  EXPECT_EQ(lonely->ChooseOutput(""), 1);
  ASSERT_EQ(lonely->messages.size(), 1u);
  EXPECT_NE(lonely->messages[0].find("cannot be opened"), std::string::npos);
  // The mappings still edit.
  lonely->NewMapping();
  EXPECT_EQ(lonely->Set()->ItemCount(kMidiMapSetList), 1u);
}

TEST_F(MidiWin, LevelsBecomeControlChangesPacedByTheBatchSize) {
  AddMapping(*window, 1, 1);
  AddMapping(*window, 1, 2, 1);
  ASSERT_EQ(window->ChooseOutput("Synth Port 1"), 0);
  // Lets the time after connecting pass and clears the record, so only what the frames cause is
  // compared.
  host.Advance(5);
  system.ClearSent();
  Frame({255, 128});
  // Levels 255 and 128 scale to 127 and 64. The second mapping's MIDI channel 1 counts from 0,
  // which makes its status 0xB1.
  EXPECT_EQ(SentBytes(), (std::vector<Bytes>{{0xB0, 7, 127}, {0xB1, 7, 64}}));
  // Two messages: the module waits 2 ms; changes meanwhile leave their last
  // state.
  system.ClearSent();
  Frame({10, 128});
  Frame({1, 128});
  EXPECT_TRUE(SentBytes().empty());
  host.Advance(2);
  // Level 10 would have been value 5, but it was replaced by level 1, value 0, before the pause
  // ended. Slot 2 stayed at 128, so it sends nothing.
  EXPECT_EQ(SentBytes(), (std::vector<Bytes>{{0xB0, 7, 0}}));
}

TEST_F(MidiWin, MidiInputDrivesTheChannelAndOutputModeTwoPassesWithoutASource) {
  AddMapping(*window, 1, 1);
  // Output mode 2 (the default) with no source: frames pass unchanged.
  Frame({33, 44});
  ASSERT_GT(chain.sink.Count(), 0u);
  // The mapping's own level is still 0, yet slot 1 keeps its 33 because no source is chosen.
  EXPECT_EQ(chain.sink.Last().slots, (Bytes{33, 44}));

  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  EXPECT_EQ(system.Feed("Keys Port 1", {{0xB0, 0x07, 0x40}}), 1);
  Frame({33, 44});
  // Controller value 0x40 is 64 and scales to 129. Slot 2 has no mapping and passes.
  EXPECT_EQ(chain.sink.Last().slots, (Bytes{129, 44}));
}

TEST_F(MidiWin, AllNotesOffSendsEveryNoteOfEachChannel128MsApartOnTheWorker) {
  AddMapping(*window, 2, 1);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  system.Feed("Keys Port 1", {{0x90, 60, 100}});
  EXPECT_EQ(window->Table().EntryAt(0).midi_in_level, 255);
  ASSERT_EQ(window->ChooseOutput("Synth Port 1"), 0);
  host.Advance(5);
  system.ClearSent();

  // The input levels are cleared in the call itself, while the messages are left to the worker,
  // which runs as the host's time advances.
  window->AllNotesOff();
  EXPECT_EQ(window->Table().EntryAt(0).midi_in_level, 0);
  EXPECT_TRUE(system.SentPackets().empty()) << "nothing is sent on the main thread";
  host.Advance(16 * CMidiWin::kNotesOffPauseMs);
  const std::vector<FakeMidiSystem::Sent> sent = system.SentPackets();
  ASSERT_EQ(sent.size(), 16u * 128u);
  for (uint32_t channel = 0; channel < 16; ++channel) {
    for (uint32_t note = 0; note < 128; ++note) {
      const FakeMidiSystem::Sent& packet = sent[channel * 128 + note];
      EXPECT_EQ(packet.bytes, (Bytes{static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), 0}));
      // All notes of a channel share one moment, and channel n follows the first by n pauses.
      EXPECT_EQ(packet.ms - sent[0].ms, channel * CMidiWin::kNotesOffPauseMs);
    }
  }
}

TEST_F(MidiWin, DetectFillsOnlyTheSelectedMappingsWhoseModeTakesTheMessage) {
  AddMapping(*window, 1, 1);  // controller
  AddMapping(*window, 5, 2);  // program
  AddMapping(*window, 1, 3);  // controller, not selected
  window->List().SelectMappings(0, 2);
  // Adding mappings marked the map changed. Clearing that here makes the IsChanged check below
  // speak for the detection alone.
  window->Holder().SetModified(false);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  window->SetDetect(true);
  // A control change on MIDI channel 3, counted from 0, for controller 21: the controller mapping
  // takes it, the program mapping keeps its channel 0.
  system.Feed("Keys Port 1", {{0xB3, 21, 90}});
  host.Advance(1);  // the signal reaches the worker, which posts the event
  window->ApplyDetections();
  const LRec* set = window->Set();
  EXPECT_EQ(set->Item(kMidiMapSetList, 0)->GetU8(kMidiMapMidiChannel), 3);
  EXPECT_EQ(set->Item(kMidiMapSetList, 0)->GetU8(kMidiMapController), 21);
  EXPECT_EQ(set->Item(kMidiMapSetList, 1)->GetU8(kMidiMapMidiChannel), 0);
  EXPECT_EQ(set->Item(kMidiMapSetList, 2)->GetU8(kMidiMapController), 7);
  EXPECT_TRUE(window->IsChanged());
  // One undo step takes the detection back, and the engine follows.
  EXPECT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(set->Item(kMidiMapSetList, 0)->GetU8(kMidiMapController), 7);
  EXPECT_EQ(window->Table().EntryAt(0).controller, 7);
}

TEST_F(MidiWin, RepeatedDetectionsIntoOneSelectionUndoInOneStepToTheStateBeforeTheFirst) {
  AddMapping(*window, 1, 1);     // controller
  AddMapping(*window, 2, 2, 4);  // note
  window->List().SelectMappings(0, 2);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  window->SetDetect(true);
  const LRec* set = window->Set();
  struct Fields {
    uint8_t channel0, controller0, channel1, note1;
    bool operator==(const Fields&) const = default;
  };
  const auto fields = [&] {
    return Fields{set->Item(kMidiMapSetList, 0)->GetU8(kMidiMapMidiChannel),
                  set->Item(kMidiMapSetList, 0)->GetU8(kMidiMapController),
                  set->Item(kMidiMapSetList, 1)->GetU8(kMidiMapMidiChannel),
                  set->Item(kMidiMapSetList, 1)->GetU8(kMidiMapNote)};
  };
  // A detection takes three steps: the packet arrives, the worker runs as time advances, and
  // ApplyDetections writes the fields. Without the advance there would be nothing to apply.
  const auto detect = [&](const std::vector<Bytes>& packets) {
    system.Feed("Keys Port 1", packets);
    host.Advance(1);
    window->ApplyDetections();
  };
  const Fields before = fields();
  ASSERT_EQ(before, (Fields{0, 7, 4, 60}));
  // Counted after the mappings were added, so the difference below is what the detections alone
  // put on the undo stack.
  const size_t steps = window->UndoQueue().Buffer().UndoCount();
  // Each call carries a message for both mappings: the control change fills the first, the note-on
  // the second. The fields go from {0, 7, 4, 60} through {3, 21, 2, 64} to {5, 30, 6, 70}.
  detect({{0xB3, 21, 90}, {0x92, 64, 100}});
  detect({{0xB5, 30, 90}, {0x96, 70, 100}});
  const Fields after = fields();
  EXPECT_EQ(after, (Fields{5, 30, 6, 70}));
  EXPECT_EQ(window->UndoQueue().Buffer().UndoCount(), steps + 1);

  // The single step goes back past the values of the first detection, and the redo goes straight
  // to those of the second.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(fields(), before);
  EXPECT_EQ(window->Table().EntryAt(0).controller, 7);
  EXPECT_EQ(window->Table().EntryAt(1).midi_channel, 4);
  ASSERT_TRUE(window->UndoQueue().Replay(true));
  EXPECT_EQ(fields(), after);
  // The step before the detections is the second mapping's insertion.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(set->ItemCount(kMidiMapSetList), 1u);
}

TEST_F(MidiWin, ADetectionNeverMergesIntoAnotherGesturesStep) {
  AddMapping(*window, 1, 1);
  window->List().SelectMappings(0, 1);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  window->SetDetect(true);
  LRecRef mapping = window->Set()->Item(kMidiMapSetList, 0);
  system.Feed("Keys Port 1", {{0xB3, 21, 90}});
  host.Advance(1);
  window->ApplyDetections();
  {
    // The group closes at the end of the block and leaves a step of its own between the two
    // detections. Passing the window makes the write undoable.
    CUndoStrmGroup other(window.get(), "other");
    mapping.SetI32(window.get(), kMidiMapDmxChannel, 9);
  }
  system.Feed("Keys Port 1", {{0xB5, 30, 90}});
  host.Advance(1);
  window->ApplyDetections();
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  // Back to the first detection's 21, not to the default 7: the second detection started a new
  // step instead of joining the first across the other edit.
  EXPECT_EQ(mapping->GetU8(kMidiMapController), 21);
  EXPECT_EQ(mapping->GetI32(kMidiMapDmxChannel), 9) << "the other step stays";
}

// Adds a temporary folder and a file panel answered by the test, and helpers that work the menus
// the way the menu bar does.
class MidiWinFiles : public MidiWin {
 protected:
  void SetUp() override {
    MidiWin::SetUp();
    platform::headless::HeadlessFilePanel().Reset();
  }
  void TearDown() override {
    // The panel is shared by the process, and the answer set by a test can refer to that test's
    // local variables, so it must not outlive the test.
    platform::headless::HeadlessFilePanel().Reset();
    MidiWin::TearDown();
  }
  // The window's menus after a ready pass.
  void Ready() {
    // A new bar for each pass, so no enabled state is left from the pass before. The window sets
    // the states when it handles the ready message.
    bar = std::make_unique<LMenuBar>(nullptr, LResKey(CMidiWin::kTextsName));
    bar->AddMenu(std::make_unique<LMenu>(nullptr, LResKey("FILE"), nullptr));
    bar->ResetStates();
    window->Handle(LMessage(LMenuBar_Ready, bar.get(), window.get()));
  }
  LMenuItem* Item(std::string_view command) {
    LMenuItem* found = nullptr;
    bar->ForEachItem([&](LMenuItem& item) {
      if (!found && item.HasCommand(command)) found = &item;
    });
    return found;
  }
  void Choose(std::string_view command) {
    // A failed assertion here ends only this helper, not the test that called it. The item's
    // enabled state is not looked at, so a test checks it first where it matters.
    LMenuItem* item = Item(command);
    ASSERT_NE(item, nullptr) << command;
    window->Handle(LMessage(LMenuItem_Selected, item, window.get()));
  }
  // The mappings a fresh window reads from `location`.
  uint32_t MappingsIn(const LStr& location) {
    CMidiDriver other{nullptr, &host};
    auto reader = Make(other, 1);
    // A document that does not open counts as 0 mappings, the same as an empty one.
    return reader->OpenDocument(location) ? reader->Set()->ItemCount(kMidiMapSetList) : 0;
  }

  file_test::TempTree tree;
  std::unique_ptr<LMenuBar> bar;
};

TEST_F(MidiWinFiles, AnOpenedMapSavesInPlaceAndItsFileNamesTheWindow) {
  const LStr location = tree.Location("show.dmd");
  {
    CMidiDriver other{nullptr, &host};
    auto writer = Make(other, 1);
    AddMapping(*writer, 1, 5);
    ASSERT_TRUE(writer->SaveDocument(location));
  }
  ASSERT_TRUE(window->OpenDocument(location));
  EXPECT_EQ(window->ComposedTitle().View(), "MIDI #1-show.dmd");
  Ready();
  ASSERT_NE(Item(LStdCmd_Save), nullptr);
  EXPECT_FALSE(Item(LStdCmd_Save)->IsEnabled()) << "nothing changed yet";

  AddMapping(*window, 2, 6);
  // The item's state is from the last ready pass, so the change shows only after another one.
  Ready();
  EXPECT_TRUE(Item(LStdCmd_Save)->IsEnabled());
  Choose(LStdCmd_Save);
  EXPECT_TRUE(platform::headless::HeadlessFilePanel().Requests().empty()) << "no panel for a named map";
  EXPECT_FALSE(window->IsChanged());
  EXPECT_EQ(MappingsIn(location), 2u);

  // Closing with changes saves in place too; connected ports follow the name.
  ASSERT_EQ(window->ChooseOutput("Synth Port 1"), 0);
  EXPECT_EQ(window->ComposedTitle().View(), "MIDI #1-show.dmd (Out)");
  AddMapping(*window, 2, 7);
  window->answer = CSaveChangesDialog::kAnswerSave;
  // With the answer to save, CanClose writes the file itself before it agrees.
  EXPECT_TRUE(window->CanClose());
  EXPECT_TRUE(platform::headless::HeadlessFilePanel().Requests().empty());
  EXPECT_EQ(MappingsIn(location), 3u);
  EXPECT_EQ(window->file_errors, std::vector<std::string>{});
}

TEST_F(MidiWinFiles, SavingAnUntitledMapAsksWhereAndThenNamesTheWindow) {
  AddMapping(*window, 1, 5);
  EXPECT_EQ(window->ComposedTitle().View(), "MIDI #1");
  const std::string path = tree.Path("new.dmd");
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    return platform::FilePanelAnswer{true, path, 0};
  });
  Ready();
  EXPECT_TRUE(Item(LStdCmd_Save)->IsEnabled());
  Choose(LStdCmd_Save);
  EXPECT_EQ(platform::headless::HeadlessFilePanel().Requests().size(), 1u);
  EXPECT_FALSE(window->IsChanged());
  EXPECT_EQ(window->ComposedTitle().View(), "MIDI #1-new.dmd");
  EXPECT_EQ(MappingsIn(tree.Location("new.dmd")), 1u);
}

// Modes past the last one become none wherever the mappings come from: a
// file (which says so and leaves the map changed), a document's chunks or
// the preferences (silently).
TEST_F(MidiWinFiles, UnknownModesBecomeNoneFromFilesChunksAndPrefs) {
  // 77 is far past the last mode and 7 just past it, while 6 is the last known one and 0 is none
  // already.
  tree.WriteFile("modes.dmd",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOZO_DMPS>\n<ZOZO_DMPS_spmd>\n"
                 "<ZOZO_DMPT dmch=\"1\" mode=\"77\"/>\n<ZOZO_DMPT dmch=\"2\" mode=\"7\"/>\n"
                 "<ZOZO_DMPT dmch=\"3\" mode=\"6\"/>\n<ZOZO_DMPT dmch=\"4\" mode=\"0\"/>\n"
                 "</ZOZO_DMPS_spmd>\n</ZOZO_DMPS>\n");
  tree.WriteFile("known.dmd",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOZO_DMPS>\n<ZOZO_DMPS_spmd>\n"
                 "<ZOZO_DMPT dmch=\"1\" mode=\"6\"/>\n</ZOZO_DMPS_spmd>\n</ZOZO_DMPS>\n");
  const auto modes = [](CMidiWin& win) {
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < win.Set()->ItemCount(kMidiMapSetList); ++i) {
      found.push_back(win.Set()->Item(kMidiMapSetList, i)->GetU8(kMidiMapMode));
    }
    return found;
  };
  ASSERT_TRUE(window->OpenDocument(tree.Location("known.dmd")));
  EXPECT_TRUE(window->messages.empty());
  EXPECT_FALSE(window->IsChanged());

  ASSERT_TRUE(window->OpenDocument(tree.Location("modes.dmd")));
  EXPECT_EQ(modes(*window), (std::vector<uint32_t>{0, 0, 6, 0}));
  EXPECT_EQ(window->Table().EntryAt(0).mode, 0u);
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].find("mode"), std::string::npos) << window->messages[0];
  // Replacing the modes made the map differ from its file, so it counts as changed.
  EXPECT_TRUE(window->IsChanged());
  for (uint32_t mode = 0; mode < kMidiMapModes; ++mode) EXPECT_FALSE(window->List().ModeTitle(mode).IsEmpty()) << mode;

  // The same mappings with mode 77 in a document's chunks and in the keys.
  LRecRef(window->Set()->Item(kMidiMapSetList, 0)).SetU8(nullptr, kMidiMapMode, 77);
  Bytes written;
  {
    LVectorStrm out(written);
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  window->WriteKeys(node);

  CMidiDriver other{nullptr, &host};
  auto from_chunks = Make(other, 1);
  LVectorStrm in(written, 0);
  LChunkReader parent(in);
  from_chunks->ReadChunk(parent);
  EXPECT_EQ(modes(*from_chunks), (std::vector<uint32_t>{0, 0, 6, 0}));
  EXPECT_FALSE(from_chunks->IsChanged());
  // Goes before the next window is made, since both use the same driver and number.
  from_chunks.reset();
  auto from_keys = Make(other, 1);
  from_keys->ReadKeys(node);
  EXPECT_EQ(modes(*from_keys), (std::vector<uint32_t>{0, 0, 6, 0}));
  EXPECT_TRUE(from_keys->messages.empty());
}

TEST_F(MidiWinFiles, SaveAsWritesWellFormedXmlThatReopensEqual) {
  AddMapping(*window, 3, 17, 9);
  AddMapping(*window, 6, 512);
  const LStr location = tree.Location("show.dmd");
  ASSERT_TRUE(window->SaveDocument(location));
  EXPECT_FALSE(window->IsChanged());
  const std::string text = file_test::ReadFile(tree.Path("show.dmd"));
  EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
  EXPECT_NE(text.find("ZOZO_DMPS"), std::string::npos) << text;
  // Runs xmllint through the shell, so the test needs it installed. Any exit code but 0 fails, and
  // the quotes keep a path with spaces in one piece.
  const std::string check = "xmllint --noout '" + tree.Path("show.dmd") + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << check;

  CMidiDriver other{nullptr, &host};
  auto copy = Make(other, 1);
  ASSERT_TRUE(copy->OpenDocument(location));
  ASSERT_EQ(copy->Set()->ItemCount(kMidiMapSetList), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const SMidiMapping a = SMidiMapping::FromRecord(window->Set()->Item(kMidiMapSetList, i));
    const SMidiMapping b = SMidiMapping::FromRecord(copy->Set()->Item(kMidiMapSetList, i));
    EXPECT_EQ(a.dmx_channel, b.dmx_channel);
    EXPECT_EQ(a.midi_channel, b.midi_channel);
    EXPECT_EQ(a.mode, b.mode);
  }
  EXPECT_EQ(copy->Table().Count(), 2u);
  EXPECT_EQ(copy->DocPath(), location);
  EXPECT_FALSE(copy->IsChanged());
}

TEST_F(MidiWinFiles, AFileThatFailsToReadLeavesEverythingAsItWas) {
  AddMapping(*window, 1, 5);
  const LStr good = tree.Location("good.dmd");
  ASSERT_TRUE(window->SaveDocument(good));
  // The second mapping is added after the save, so the map has a path, an unsaved change and an
  // undo step that a failed read could lose.
  AddMapping(*window, 2, 6);
  ASSERT_TRUE(window->IsChanged());
  // Three ways to fail: no XML, well-formed XML with another root element, and a map that ends
  // inside a tag.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"not-xml.dmd", "this is no XML at all"},
      {"other.dmd", "<?xml version=\"1.0\"?>\n<YUND_PRMS/>\n"},
      {"cut.dmd", "<?xml version=\"1.0\"?>\n<ZOZO_DMPS>\n<ZOZO_DMPS_spmd>\n<ZOZO_DMPT dmch=\"3\""},
  };
  for (const auto& [name, contents] : bad) {
    tree.WriteFile(name, contents);
    window->file_errors.clear();
    EXPECT_FALSE(window->OpenDocument(tree.Location(name))) << name;
    ASSERT_EQ(window->file_errors.size(), 1u) << name;
    EXPECT_NE(window->file_errors[0].find(name), std::string::npos) << window->file_errors[0];
    EXPECT_EQ(window->DocPath(), good) << name;
    EXPECT_TRUE(window->IsChanged()) << name;
    EXPECT_EQ(window->Set()->ItemCount(kMidiMapSetList), 2u) << name;
    EXPECT_EQ(window->Table().Count(), 2u) << name;
  }
  EXPECT_FALSE(window->OpenDocument(tree.Location("missing.dmd")));
  // The undo history is untouched: the insertion still undoes.
  EXPECT_TRUE(window->UndoQueue().Replay(false));
}

TEST_F(MidiWinFiles, OpeningOverChangesAsksFirstAndCancelKeepsTheMappings) {
  AddMapping(*window, 1, 5);
  window->answer = CSaveChangesDialog::kAnswerCancel;
  window->OpenCommand();
  EXPECT_EQ(window->asked, 1);
  EXPECT_EQ(window->Set()->ItemCount(kMidiMapSetList), 1u);
  window->Holder().SetModified(false);
  window->CanClose();
  EXPECT_EQ(window->asked, 1) << "nothing changed: nothing to ask";
  AddMapping(*window, 1, 6);
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(window->CanClose());
  // Not saving did not clear the changed state, so the window asks again and Cancel now keeps it
  // open.
  window->answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_FALSE(window->CanClose());
}

TEST_F(MidiWinFiles, MappingsOutsideTheChannelsFromAFileOrPrefsNeverWriteTheStartCode) {
  // Channel 0 would be the start code, 513 is past the last channel, and 65537 cut to 16 bits
  // would be channel 1. Only the mapping for channel 2 is in range.
  tree.WriteFile("edge.dmd",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOZO_DMPS>\n<ZOZO_DMPS_spmd>\n"
                 "<ZOZO_DMPT dmch=\"0\" mode=\"5\"/>\n<ZOZO_DMPT dmch=\"513\" mode=\"5\"/>\n"
                 "<ZOZO_DMPT dmch=\"65537\" mode=\"5\"/>\n<ZOZO_DMPT dmch=\"2\" mode=\"5\"/>\n"
                 "</ZOZO_DMPS_spmd>\n</ZOZO_DMPS>\n");
  ASSERT_TRUE(window->OpenDocument(tree.Location("edge.dmd")));
  ASSERT_EQ(window->Table().Count(), 4u);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  system.Feed("Keys Port 1", {{0xC0, 99}});
  Frame({7, 8, 9});
  ASSERT_GT(chain.sink.Count(), 0u);
  EXPECT_EQ(chain.sink.Last().start_code, 0);
  // The four mappings all listen for program 99, but only slot 2 takes it. Slot 1 keeps its 7, so
  // 65537 was not cut down to 1.
  EXPECT_EQ(chain.sink.Last().slots, (Bytes{7, 99, 9}));
}

TEST_F(MidiWin, KeysChunksAndPortChoicesComeBack) {
  AddMapping(*window, 4, 12, 3);
  window->OutputModePopup().Select(3);
  // The message tells the window of the selection, as a user's choice in the list would.
  LMessage(LPopupList_Changed, &window->OutputModePopup(), window.get()).Send();
  ASSERT_EQ(window->ChooseOutput("Synth Port 1"), 0);

  Bytes written;
  {
    LVectorStrm out(written);
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  const Bytes state = {
      'M', 'D', 'P', 'T', 0, 0, 0, 6,  //
      0, 3,                            // DMX output: the higher of both
      0, 1,                            // an output is chosen
      0, 0,                            // no input
  };
  ASSERT_GE(written.size(), 8 + state.size());
  // Skips the 8 bytes of the parent chunk's tag and length; the state chunk comes first inside it.
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 8 + static_cast<long>(state.size())), state);

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  {
    LPrefNode common(store, "midi");
    // The endpoint names are saved for the class as a whole, while the module's own keys below
    // hold only whether each port is used. Both are needed to connect again.
    CMidiWin::SaveLastSettings(common);
  }
  LPrefNode node(store, "module");
  window->WriteKeys(node);
  EXPECT_EQ(node.GetInt("dmxout", -1), 3);
  EXPECT_EQ(node.GetInt("usemidiout", -1), 1);
  EXPECT_EQ(node.GetInt("usemidiin", -1), 0);
  window.reset();

  // Drops the remembered names, so the port can come back only through the stored preferences.
  CMidiWin::ForgetChoicesForTesting();
  {
    LPrefNode common(store, "midi");
    LPrefNode out(common, "out");
    LPrefNode module(out, "0");
    LStr endpoint;
    ASSERT_TRUE(module.GetString("comboid", endpoint));
    EXPECT_EQ(endpoint.View(), "Synth Port 1");
    CMidiWin::LoadLastSettings(common);
  }
  // Takes the same driver and number as the window destroyed above, which is how it finds that
  // window's choice.
  auto again = Make(driver);
  again->ReadKeys(node);
  EXPECT_EQ(again->OutputModePopup().GetSelection(), 3);
  EXPECT_TRUE(again->OutPort().IsOpen()) << "the port choice comes back by name";
  ASSERT_EQ(again->Set()->ItemCount(kMidiMapSetList), 1u);
  EXPECT_EQ(again->Set()->Item(kMidiMapSetList, 0)->GetI32(kMidiMapDmxChannel), 12);
  EXPECT_FALSE(again->IsChanged());

  CMidiDriver other{nullptr, &host};
  auto from_chunks = Make(other, 1);
  LVectorStrm in(written, 0);
  LChunkReader parent(in);
  from_chunks->ReadChunk(parent);
  EXPECT_EQ(from_chunks->OutputModePopup().GetSelection(), 3);
  ASSERT_EQ(from_chunks->Set()->ItemCount(kMidiMapSetList), 1u);
  EXPECT_EQ(from_chunks->Set()->Item(kMidiMapSetList, 0)->GetU8(kMidiMapMode), 4);
  EXPECT_EQ(from_chunks->Table().EntryAt(0).dmx_channel, 12);
  // This window and the one made next use the same driver, so it goes first.
  again.reset();
  from_chunks.reset();
  window = Make(driver);
}

}  // namespace

}  // namespace midi_win_test
