// The Equipment module's window on the headless backend: what a new window
// holds, how the maker finds definitions, the '.dme' document (open over
// changes, failed reads, documents of another fixture, save and reopen, a
// document offered from the command line), the 'EQIP' chunk, the keys and
// the module list document through the module manager.
#include "equipment/window/equipment_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/module_registry.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A head with 16-bit pan and tilt and an 8-bit dimmer: footprint 5.
constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n};\n";
// A dimmer pack without pan and tilt.
constexpr char kDimmers[] =
    "name: Test Dimmers;\ncontrols: {\n name: Dimmer 1; channel: 1\n}, {\n name: Dimmer 2; channel: 2\n};\n";

// Parses a definition text and keeps the tree. A text that does not parse is recorded as a failure
// but does not stop the test.
struct Definition {
  explicit Definition(std::string_view text) { EXPECT_TRUE(ParseDefinitionText(text, tree)); }
  LNodeTree tree;
};

// The window with its questions and messages answered by the test.
class TestEquipmentWin final : public CEquipmentWin {
 public:
  using CEquipmentWin::CEquipmentWin;

  // Counts the questions and replies with the answer the test has set, so no dialog opens. The
  // default answer is Cancel: a test that sets nothing sees its window keep its contents when it
  // is asked.
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }

  // Numbered messages and file errors are collected apart, so a test can tell which of the two
  // ways the window used to speak.
  std::vector<std::pair<uint32_t, std::string>> messages;
  std::vector<std::string> file_errors;
  int asked = 0;
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;

 protected:
  void Message(uint32_t number, std::string_view name) override { messages.emplace_back(number, name); }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }
};

class EquipmentWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // The headless panel is shared by all tests of the process. It is reset before and after each
    // one, so that neither recorded requests nor a user callback holding references to a finished
    // test's locals remain.
    platform::headless::HeadlessFilePanel().Reset();
    CEquipmentWin::LastSettings() = SEqpLastSettings{};
  }
  void TearDown() override {
    // Each window refers to its driver, so the windows have to be gone before the drivers are.
    windows.clear();
    drivers.clear();
    platform::headless::HeadlessFilePanel().Reset();
    window_support::WindowTest::TearDown();
  }
  // The definition's name and the module's id are separate arguments, because a document of
  // another fixture is told by its id, with the definition's name as the substitute when the id is
  // empty. The reference stays valid while further windows are made.
  TestEquipmentWin& Make(std::string_view text = kHead, std::string_view definition_name = "head.qvdef",
                         std::string_view id = "head.qvdef") {
    const Definition definition(text);
    drivers.push_back(std::make_unique<CEqDriver>(nullptr, &host));
    windows.push_back(std::make_unique<TestEquipmentWin>(&owner, nullptr, host, *drivers.back(),
                                                         definition.tree, definition_name));
    windows.back()->SetModuleName("Equipment #1", "Equipment", id, 0);
    return *windows.back();
  }
  // Appends a scene and names it at the index that InsertScene returned. Both calls pass the
  // window, and the tests count on the scene then being an unsaved change that can be undone.
  static void AddScene(CEquipmentWin& win, std::string_view name) {
    CEqScnSet& set = win.Scenes();
    const int32_t at = set.InsertScene(&win, set.SceneCount(), set.NewScene());
    set.SetSceneName(&win, static_cast<size_t>(at), name);
  }
  static std::vector<std::string> SceneNames(CEquipmentWin& win) {
    std::vector<std::string> names;
    for (size_t s = 0; s < win.Scenes().SceneCount(); ++s) names.emplace_back(win.Scenes().Scene(s)->Name().View());
    return names;
  }
  // The document as the window would write it now. Comparing two of these byte for byte covers
  // everything a document holds, without naming the parts.
  static Bytes Document(CEquipmentWin& win) {
    Bytes bytes;
    LVectorStrm stream(bytes);
    win.WriteDocument(stream);
    return bytes;
  }

  engine_test::ManualHost host;
  window_support::WindowOwner owner;
  std::vector<std::unique_ptr<CEqDriver>> drivers;  // outlive their windows
  std::vector<std::unique_ptr<TestEquipmentWin>> windows;
  file_test::TempTree tree;
};

TEST_F(EquipmentWin, ANewWindowHoldsOneInstrumentAtAddressOneAimedAtTheMiddle) {
  TestEquipmentWin& head = Make();
  ASSERT_EQ(head.Scenes().InstrumentCount(), 1u);
  EXPECT_EQ(head.Scenes().Instrument(0)->Base(), 1);
  // 65535 * 0.5 rounds half away from zero.
  EXPECT_EQ(head.ControlValue(0, 0), 32768u);
  EXPECT_EQ(head.ControlValue(0, 1), 32768u);
  // Levels are indexed by address, counted from 1. The middle, 32768, is 0x8000, and the high byte
  // comes first: 0x80 at address 1 and 0x00 at address 2. Tilt takes 3 and 4, which leaves address
  // 5 for the dimmer.
  EXPECT_EQ(head.Levels()[1], 0x80);
  EXPECT_EQ(head.Levels()[2], 0x00);
  EXPECT_EQ(head.Levels()[5], 0) << "the dimmer stays dark";
  EXPECT_FALSE(head.HasUnsavedDocument());

  TestEquipmentWin& dimmers = Make(kDimmers, "dimmers.qvdef", "dimmers.qvdef");
  EXPECT_EQ(dimmers.Scenes().InstrumentCount(), 1u);
  EXPECT_EQ(dimmers.Levels()[1], 0) << "no pan and tilt: nothing is homed";
  EXPECT_EQ(dimmers.Levels()[2], 0);
}

TEST_F(EquipmentWin, ControlValuesClampToTheirWidth) {
  TestEquipmentWin& head = Make();
  // Clamping differs from cutting off the upper bits: 300 would become 44 in 8 bits, and 0x123456
  // would become 0x3456 in 16 bits.
  ASSERT_TRUE(head.SetControlValue(0, 2, 300));
  EXPECT_EQ(head.ControlValue(0, 2), 255u);
  ASSERT_TRUE(head.SetControlValue(0, 0, 0x123456));
  EXPECT_EQ(head.ControlValue(0, 0), 65535u);
  // Tilt begins at address 3, right after pan's two bytes, so a value written too wide would show
  // up here.
  EXPECT_EQ(head.Levels()[3], 0x80) << "tilt next to it untouched";
  EXPECT_FALSE(head.SetControlValue(1, 0, 1)) << "no second instrument";
}

TEST_F(EquipmentWin, DefinitionsAreFoundByPathThenInTheSharedFolder) {
  tree.WriteFile("mine.qvdef", kHead);
  // A plain path and a location are both accepted, and both give back the location form. That form
  // is percent-encoded, which is why the nested sample below is looked for with %20 in its folder
  // name.
  EXPECT_EQ(CEquipmentWin::FindDefinition(tree.Path("mine.qvdef")).View(), tree.Location("mine.qvdef").View());
  EXPECT_EQ(CEquipmentWin::FindDefinition(tree.Location("mine.qvdef").View()).View(),
            tree.Location("mine.qvdef").View());
  const LStr shared = CEquipmentWin::FindDefinition("sample-moving-head.qvdef");
  EXPECT_FALSE(shared.IsEmpty()) << "the shipped samples";
  const LStr nested = CEquipmentWin::FindDefinition("sample-spot-18.qvdef");
  EXPECT_NE(std::string(nested.View()).find("/Moving%20Heads/"), std::string::npos)
      << "a submenu's item names its file alone: " << nested.View();
  EXPECT_TRUE(CEquipmentWin::FindDefinition("no-such-fixture.qvdef").IsEmpty());
  EXPECT_TRUE(CEquipmentWin::FindDefinition("").IsEmpty());
  // The result depends on the folder the test runs in. The second half of the condition allows for
  // a working folder from which this relative path really leads to a file.
  EXPECT_TRUE(CEquipmentWin::FindDefinition("../Equipments/sample-moving-head.qvdef").IsEmpty() ||
              std::filesystem::exists("../Equipments/sample-moving-head.qvdef"))
      << "a relative path is taken from the current folder only";
}

TEST_F(EquipmentWin, OpenOverUnsavedScenesAsksAndCancelKeepsEverything) {
  TestEquipmentWin& win = Make();
  AddScene(win, "Intro");
  ASSERT_TRUE(win.HasUnsavedDocument());
  win.answer = CSaveChangesDialog::kAnswerCancel;
  // The question comes before the panel, so Cancel has to end the command with no panel request
  // recorded. That empty record is also what makes the count of 1 for the unchanged window below
  // meaningful.
  win.OpenCommand();
  EXPECT_EQ(win.asked, 1);
  EXPECT_TRUE(platform::headless::HeadlessFilePanel().Requests().empty()) << "no panel after Cancel";
  EXPECT_EQ(SceneNames(win), std::vector<std::string>{"Intro"});
  EXPECT_TRUE(win.HasUnsavedDocument());
  EXPECT_TRUE(win.UndoQueue().Buffer().CanUndo());

  // Unchanged, Open goes straight to the panel.
  TestEquipmentWin& clean = Make();
  clean.OpenCommand();
  EXPECT_EQ(clean.asked, 0);
  EXPECT_EQ(platform::headless::HeadlessFilePanel().Requests().size(), 1u);
}

TEST_F(EquipmentWin, AFileThatFailsToReadChangesNothingAndSaysSo) {
  TestEquipmentWin& writer = Make();
  AddScene(writer, "One");
  AddScene(writer, "Two");
  const Bytes whole = Document(writer);
  // Keeps the cuts below meaningful: with more than 40 bytes, both the first 12 bytes and the
  // document less its last 7 are true fragments of it.
  ASSERT_GT(whole.size(), 40u);

  TestEquipmentWin& win = Make();
  AddScene(win, "Kept");
  // Gives the window a saved file and then one change on top, so that a failed load has something
  // to lose: contents, document path, unsaved state and undo history.
  ASSERT_TRUE(win.Write(tree.Location("kept.dme")));
  win.SetDocument(tree.Location("kept.dme"));
  AddScene(win, "Unsaved");
  const Bytes before = Document(win);

  // Said with the file's path and what the reading found: another kind, or
  // an equipment document cut short where the file ends.
  const std::string other_kind = "It is not a document of this kind";
  const auto damaged_at = [](size_t at) { return "It is damaged at byte " + std::to_string(at); };
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  // The first two do not start as an equipment document and are reported as another kind. The
  // other two start correctly and then stop, and the reported position equals the length of the
  // shortened file, so the 12-byte one is damaged at byte 12.
  const std::vector<Case> cases = {
      {"text.dme", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, other_kind},
      {"empty.dme", Bytes{}, other_kind},
      {"cut.dme", Bytes(whole.begin(), whole.end() - 7), damaged_at(whole.size() - 7)},
      {"header.dme", Bytes(whole.begin(), whole.begin() + 12), damaged_at(12)},
  };
  for (const Case& bad : cases) {
    // The text is built from both iterators so that zero bytes in the document are written too and
    // do not end it early.
    tree.WriteFile(bad.name, std::string(bad.bytes.begin(), bad.bytes.end()));
    win.messages.clear();
    win.file_errors.clear();
    // The second argument asks for failures to be reported. One window serves all the cases, so
    // each case also checks that the earlier failures left it as it was.
    EXPECT_FALSE(win.Load(tree.Location(bad.name), true)) << bad.name;
    EXPECT_EQ(win.file_errors, std::vector<std::string>{"The file \u201c" + tree.Path(bad.name) +
                                                        "\u201d could not be opened: " + bad.reason + "."})
        << bad.name;
    EXPECT_TRUE(win.messages.empty()) << bad.name;
    EXPECT_EQ(Document(win), before) << bad.name;
    EXPECT_EQ(win.DocumentPath().View(), tree.Location("kept.dme").View()) << bad.name;
    EXPECT_TRUE(win.HasUnsavedDocument()) << bad.name;
    EXPECT_TRUE(win.UndoQueue().Buffer().CanUndo()) << bad.name;
  }
  win.messages.clear();
  win.file_errors.clear();
  // A missing file still returns false, but with reporting turned off neither list may gain an
  // entry.
  EXPECT_FALSE(win.Load(tree.Location("missing.dme"), false));
  EXPECT_TRUE(win.messages.empty() && win.file_errors.empty()) << "quiet when asked to be";
}

TEST_F(EquipmentWin, SavedDocumentReopensIdenticalAndBecomesTheWindowsFile) {
  TestEquipmentWin& win = Make();
  AddScene(win, "Intro");
  AddScene(win, "Finale");
  win.SetControlValue(0, 2, 200);
  const std::string path = tree.Path("show.dme");
  // Plays the user who confirms the panel with this path. The callback refers to the local path,
  // which outlives the commands that use it; TearDown resets the panel afterwards.
  platform::headless::HeadlessFilePanel().SetUser(
      [&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, path, 0}; });
  // The window has no document yet, so saving goes through the panel, and the chosen file then
  // appears in the title.
  ASSERT_TRUE(win.SaveCommand());
  EXPECT_FALSE(win.HasUnsavedDocument());
  EXPECT_EQ(win.ComposedTitle().View(), "Equipment #1-show.dme");

  TestEquipmentWin& reopened = Make();
  // An unsaved scene makes TakeFile ask first. With the answer not to save, this scene is dropped
  // and must not appear among the loaded names.
  AddScene(reopened, "Scratch");
  reopened.answer = CSaveChangesDialog::kAnswerDontSave;
  ASSERT_TRUE(reopened.TakeFile(tree.Location("show.dme")));
  EXPECT_EQ(reopened.asked, 1);
  EXPECT_EQ(SceneNames(reopened), (std::vector<std::string>{"Intro", "Finale"}));
  EXPECT_EQ(reopened.ControlValue(0, 2), 200u) << "a document of this fixture brings its levels";
  EXPECT_EQ(reopened.DocumentPath().View(), tree.Location("show.dme").View());
  EXPECT_FALSE(reopened.HasUnsavedDocument());
  EXPECT_FALSE(reopened.UndoQueue().Buffer().CanUndo()) << "the history of the old scenes is gone";
  EXPECT_EQ(Document(reopened), Document(win));
  EXPECT_TRUE(reopened.messages.empty());
}

TEST_F(EquipmentWin, ADocumentOfAnotherFixtureGivesItsScenesAndLeavesTheWindowModified) {
  // Its controls are the same as those of the window that loads it; the id and the definition's
  // name are what differ. Matching controls alone are therefore not enough to make it a document
  // of this fixture.
  TestEquipmentWin& other = Make(kHead, "Moving Heads/other.qvdef", "Other Head");
  AddScene(other, "Borrowed");
  // A level unlike the new window's 0, so that it would be noticed if the load carried levels
  // across.
  other.SetControlValue(0, 2, 99);
  ASSERT_TRUE(other.Write(tree.Location("other.dme")));

  TestEquipmentWin& win = Make();
  ASSERT_TRUE(win.Write(tree.Location("mine.dme")));
  win.SetDocument(tree.Location("mine.dme"));
  // The load succeeds, since the scenes can be used, but the window keeps its own document path
  // and takes message 1 with the other fixture's id.
  ASSERT_TRUE(win.Load(tree.Location("other.dme"), true));
  EXPECT_EQ(SceneNames(win), std::vector<std::string>{"Borrowed"});
  EXPECT_EQ(win.messages, (std::vector<std::pair<uint32_t, std::string>>{{1, "Other Head"}}));
  EXPECT_EQ(win.ControlValue(0, 2), 0u) << "its levels stay behind";
  EXPECT_EQ(win.DocumentPath().View(), tree.Location("mine.dme").View());
  EXPECT_TRUE(win.HasUnsavedDocument()) << "closing asks, so the imported scenes are not lost";

  // Without an identifier, the message names the definition's last segment.
  TestEquipmentWin& anonymous = Make(kHead, "Moving Heads/other.qvdef", "");
  ASSERT_TRUE(anonymous.Write(tree.Location("anonymous.dme")));
  win.messages.clear();
  // The window still has unsaved scenes and its answer is Cancel, yet the load goes through:
  // asking belongs to the commands that lead here, such as TakeFile, and not to Load.
  ASSERT_TRUE(win.Load(tree.Location("anonymous.dme"), true));
  EXPECT_EQ(win.messages, (std::vector<std::pair<uint32_t, std::string>>{{1, "other.qvdef"}}));
}

TEST_F(EquipmentWin, OnlyEquipmentDocumentsAreTakenFromTheCommandLine) {
  TestEquipmentWin& win = Make();
  tree.WriteFile("notes.txt", "text");
  EXPECT_FALSE(win.TakeFile(tree.Location("notes.txt")));
  // A name that is nothing but the extension is refused as well, although it ends like an
  // equipment document.
  EXPECT_FALSE(win.TakeFile(tree.Location(".dme")));
  EXPECT_TRUE(win.messages.empty());

  // A changed window asks first; Cancel keeps everything, yet the document
  // was answered for.
  TestEquipmentWin& source = Make();
  AddScene(source, "From disk");
  ASSERT_TRUE(source.Write(tree.Location("disk.dme")));
  AddScene(win, "Mine");
  win.answer = CSaveChangesDialog::kAnswerCancel;
  // True means that the document was dealt with, not that it was loaded: after Cancel the scenes
  // and the empty document path are unchanged.
  EXPECT_TRUE(win.TakeFile(tree.Location("disk.dme")));
  EXPECT_EQ(SceneNames(win), std::vector<std::string>{"Mine"});
  EXPECT_TRUE(win.DocumentPath().IsEmpty());
}

TEST_F(EquipmentWin, CloseAsksOnlyWithChangesAndSaveMustSucceed) {
  TestEquipmentWin& win = Make();
  EXPECT_TRUE(win.CanClose());
  EXPECT_EQ(win.asked, 0);
  AddScene(win, "Intro");
  win.answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_FALSE(win.CanClose());
  win.answer = CSaveChangesDialog::kAnswerSave;
  // Plays the user who cancels the save panel. The document then remains unsaved, so choosing to
  // save does not permit closing.
  platform::headless::HeadlessFilePanel().SetUser(
      [&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{false, "", 0}; });
  EXPECT_FALSE(win.CanClose()) << "a cancelled save panel keeps the window";
  win.answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(win.CanClose());
}

// The cue sheet runs a scene by its exact name, only in scene mode.
TEST_F(EquipmentWin, RunOpPlaysTheNamedSceneOnlyInSceneMode) {
  TestEquipmentWin& win = Make();
  AddScene(win, "Intro");
  AddScene(win, "Finale");
  // The scene index before anything plays is read from the runner, so the checks below do not
  // depend on which value stands for none.
  const int32_t idle = win.Runner().CurrentScene();
  win.RunOp("Finale");
  EXPECT_EQ(win.Runner().CurrentScene(), idle) << "outside scene mode";
  win.SetSceneMode(true);
  // A different case, an unknown name and an empty one. They run while nothing plays; the unknown
  // name is tried again later, to show that it does not stop a scene that is playing.
  for (const char* other : {"finale", "Nope", ""}) {
    win.RunOp(other);
    EXPECT_EQ(win.Runner().CurrentScene(), idle) << other;
  }
  win.RunOp("Finale");
  EXPECT_EQ(win.Runner().CurrentScene(), 1);
  EXPECT_EQ(win.SceneList().SelectedRow(), 1) << "the list shows the scene playing";
  win.RunOp("Nope");
  EXPECT_EQ(win.Runner().CurrentScene(), 1) << "an unknown name changes nothing";
}

TEST_F(EquipmentWin, ChoosingASceneInTheListPlaysIt) {
  TestEquipmentWin& win = Make();
  AddScene(win, "Intro");
  AddScene(win, "Finale");
  win.SetSceneMode(true);
  win.SceneList().SelectSceneRow(1);
  // Selecting the row and announcing it are separate steps here: the message is handed to the
  // window directly, and the window then plays the row that the list has selected. Row and scene
  // index agree, so row 1 plays scene 1.
  win.Handle(LMessage(CEqScnList_Select, &win.SceneList(), &win));
  EXPECT_EQ(win.Runner().CurrentScene(), 1);
  win.SceneList().SelectSceneRow(0);
  win.Handle(LMessage(CEqScnList_Select, &win.SceneList(), &win));
  EXPECT_EQ(win.Runner().CurrentScene(), 0);
}

// The family group "eqp" keeps what new windows start from.
TEST_F(EquipmentWin, FamilyGroupRoundTripsTheLastSettings) {
  SEqpLastSettings& last = CEquipmentWin::LastSettings();
  // Each value set here differs from what the reset below leaves, so it can return only by way of
  // the group.
  last.percent = 2;
  last.entry_mode = 3;
  last.relative = 1;
  last.auto_apply_range = 5;
  last.pad_place = {10, 20, 310, 320};
  last.step_delay_s = 0.5;
  last.step_fade_s = 3.25;
  last.folder = tree.Location("shows/last.dme");
  CEquipmentWin::SavedPlace() = {30, 40, 750, 460};
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode group(store, "eqp");
  CEquipmentWin::SaveLastSettings(group);
  // A copy is needed because last is a reference to the static settings, and the next line clears
  // them.
  const SEqpLastSettings saved = last;
  last = SEqpLastSettings{};
  CEquipmentWin::SavedPlace() = {};
  CEquipmentWin::LoadLastSettings(group);
  EXPECT_EQ(last.percent, 2);
  EXPECT_EQ(last.entry_mode, 3);
  EXPECT_EQ(last.relative, 1);
  EXPECT_EQ(last.auto_apply_range, 5);
  EXPECT_EQ(last.pad_place, saved.pad_place);
  EXPECT_EQ(last.step_delay_s, 0.5);
  EXPECT_EQ(last.step_fade_s, 3.25);
  EXPECT_EQ(CEquipmentWin::SavedPlace(), (CLRect{30, 40, 750, 460}));
  // The fixture's SetUp resets the last settings but not this static rectangle, so the test clears
  // it before the next window is made.
  CEquipmentWin::SavedPlace() = {};
}

// The merge record decides, per control, how the window's levels meet the
// input, and travels with the document.
TEST_F(EquipmentWin, MergeModesShapeTheOutputAtOnceAndTravelWithTheDocument) {
  TestEquipmentWin& win = Make();
  // Puts the window's driver between a source and a sink. The driver of the newest window is the
  // last in the list, so the chain is built before the copy further down adds another one.
  engine_test::Chain chain(host, *drivers.back());
  // Sends one frame of input and returns the first six output slots. The output must hold at least
  // six, so every call sends six or more. Slot k of the result is address k + 1.
  const auto slots = [&](std::initializer_list<uint8_t> input) {
    chain.source.Send(input);
    const std::vector<uint8_t>& out = chain.sink.Last().slots;
    return std::vector<uint8_t>(out.begin(), out.begin() + 6);
  };
  win.SetControlValue(0, 2, 50);
  EXPECT_EQ(win.MergeMode("Dimmer"), 1) << "a new control replaces the input";
  // The instrument covers addresses 1 to 5 and replaces the input there: pan and tilt at their
  // middle, the dimmer at 50. Address 6 belongs to no instrument, so the input's 200 passes
  // through.
  EXPECT_EQ(slots({200, 200, 200, 200, 200, 200}), (std::vector<uint8_t>{0x80, 0x00, 0x80, 0x00, 50, 200}));

  LRec* merge = win.MergeSettings().Root();
  ASSERT_NE(merge, nullptr);
  ASSERT_EQ(merge->ItemCount(kEqmsControls), 3u);
  // Item 2 is the third control in the definition, the dimmer. With mode 2 its level of 50 loses
  // against an input of 200 and wins against 10.
  LRecRef(merge->Item(kEqmsControls, 2)).SetU8(nullptr, kEqmcMode, 2);  // Dimmer: the higher level
  EXPECT_EQ(slots({200, 200, 200, 200, 200, 200})[4], 200);
  EXPECT_EQ(slots({10, 10, 10, 10, 10, 10})[4], 50);

  // A second instrument's channels follow the table as soon as it is added.
  win.Scenes().AddInstrument(nullptr, -1, 6);
  // The new instrument starts at address 6, so its pan takes 6 and 7. The high byte 0x12 lands in
  // the sixth slot and replaces the input's 10; the low byte falls just past the slots compared.
  win.SetControlValue(1, 0, 0x1234);
  EXPECT_EQ(slots({10, 10, 10, 10, 10, 10, 10, 10}), (std::vector<uint8_t>{0x80, 0x00, 0x80, 0x00, 50, 0x12}));

  ASSERT_TRUE(win.Write(tree.Location("merge.dme")));
  TestEquipmentWin& copy = Make();
  ASSERT_TRUE(copy.Load(tree.Location("merge.dme"), true));
  // The changed dimmer and the unchanged pan are both read from the copy, which shows that modes
  // are stored per control.
  EXPECT_EQ(copy.MergeMode("Dimmer"), 2);
  EXPECT_EQ(copy.MergeMode("Pan"), 1);
}

// 'EQIP': twelve big-endian 16-bit values, the document's location, relmdf.
TEST_F(EquipmentWin, StateChunkHoldsTheValuesInOrderAndReadsBack) {
  TestEquipmentWin& win = Make();
  win.SetSceneMode(true);
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LChunkWriter parent(stream, FourCC("TEST"));
    win.WriteChunk(parent);
  }
  // The length of 27 is 12 values of 2 bytes, 1 byte for the empty text and 2 for the last value.
  // An odd length is followed by a pad byte that is not counted, so the chunk takes 8 + 27 + 1 =
  // 36 bytes. Inserting or reordering a value shifts what follows it and breaks the reading of
  // stored state.
  const Bytes expected_state = {
      'E', 'Q', 'I', 'P', 0, 0, 0, 27,  // 12 values, an empty text, relmdf
      0, 0,                             // monitor
      0, 0,                             // value format
      0, 0,                             // entry mode
      0, 1,                             // scene mode
      0, 0,                             // LFO edit mode
      0, 1,                             // lfouse
      0, 0, 0, 0, 0, 0, 0, 0,           // pad rectangle
      0, 0,                             // vwunitno
      0, 1,                             // fxuse
      0,                                // no document
      0, 0,                             // relmdf
      0,                                // pad byte
  };
  // The first 8 bytes are the header of the enclosing TEST chunk and are skipped. The size is
  // asserted first because the next lines build iterators that far into the buffer.
  ASSERT_GE(bytes.size(), 8 + expected_state.size());
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(expected_state.size())), expected_state);
  EXPECT_EQ(bytes[8 + expected_state.size()], 'Z') << "the document follows";

  TestEquipmentWin& copy = Make();
  AddScene(win, "Carried");
  // The buffer is written afresh after the scene is added. Each writer lives in its own block, so
  // it is gone before the bytes are read.
  bytes.clear();
  {
    LVectorStrm stream(bytes);
    LChunkWriter parent(stream, FourCC("TEST"));
    win.WriteChunk(parent);
  }
  {
    // The 0 starts the stream at the beginning of the bytes already present, so the reader finds
    // the enclosing chunk first.
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    copy.ReadChunk(parent);
  }
  EXPECT_TRUE(copy.SceneMode());
  EXPECT_EQ(SceneNames(copy), std::vector<std::string>{"Carried"});
  EXPECT_FALSE(copy.HasUnsavedDocument());
}

TEST_F(EquipmentWin, KeysRestoreInstrumentsLevelsAndTheDocument) {
  TestEquipmentWin& win = Make();
  // The -1 appends, which makes this instrument 1, and 17 is its base address. Base and level both
  // differ from a new window's, so they have to come from the keys.
  win.Scenes().AddInstrument(nullptr, -1, 17);
  win.SetControlValue(1, 2, 77);
  win.SetSceneMode(true);
  AddScene(win, "Saved");
  // Writing comes after the last change and before the path is set, so the window is unmodified
  // and points to a real file when its keys are written.
  ASSERT_TRUE(win.Write(tree.Location("keys.dme")));
  win.SetDocument(tree.Location("keys.dme"));
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  win.WriteKeys(node);
  // The copy receives nothing but the preference node: instruments, levels, mode and document path
  // all have to be found through it.
  TestEquipmentWin& copy = Make();
  copy.ReadKeys(node);
  ASSERT_EQ(copy.Scenes().InstrumentCount(), 2u);
  EXPECT_EQ(copy.Scenes().Instrument(1)->Base(), 17);
  EXPECT_EQ(copy.ControlValue(1, 2), 77u);
  EXPECT_TRUE(copy.SceneMode());
  EXPECT_EQ(copy.DocumentPath().View(), tree.Location("keys.dme").View());
  EXPECT_EQ(SceneNames(copy), std::vector<std::string>{"Saved"});
  EXPECT_FALSE(copy.HasUnsavedDocument());
}

// Modules here are made by the manager from their kind and a definition's name, not by calling the
// window's constructor as the other fixture does.
class EquipmentModules : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // The kinds must be registered before a module can be added, and interface 0 must exist
    // because the tests add their modules to it. TearDown goes the other way: the manager and its
    // modules go before the kinds are cleared.
    RegisterEquipmentModules();
    manager = std::make_unique<CModuleMgr>(nullptr, &host);
    ASSERT_TRUE(manager->AddInterface(0));
  }
  void TearDown() override {
    manager.reset();
    ClearModuleKindsForTesting();
    window_support::WindowTest::TearDown();
  }
  engine_test::ManualHost host;
  std::unique_ptr<CModuleMgr> manager;
};

TEST_F(EquipmentModules, TheFactoryMakesAModuleFromASampleAndRefusesAMissingDefinition) {
  EXPECT_TRUE(IsModuleKindOffered(kModuleKindEquipment));
  CModuleWin* window = nullptr;
  // A result of 0 or more means success, and the window comes back through the pointer argument.
  // The name has no folder, so the sample is found in the shared folder.
  ASSERT_GE(manager->AddModule(0, kModuleKindEquipment, "sample-moving-head.qvdef", 0, &window, false), 0);
  auto* equipment = dynamic_cast<CEquipmentWin*>(window);
  ASSERT_NE(equipment, nullptr);
  EXPECT_EQ(equipment->Scenes().InstrumentCount(), 1u);
  EXPECT_EQ(equipment->Levels()[1], 0x80) << "pan homed";

  // Cleared after the successful call, so that the null check below speaks about the refused
  // module and not about a leftover pointer.
  window = nullptr;
  EXPECT_LT(manager->AddModule(0, kModuleKindEquipment, "no-such-fixture.qvdef", 0, &window, false), 0);
  EXPECT_EQ(window, nullptr);
}

// Definitions as an editor may save them, with a byte-order mark first: the
// brace form (whose first member names the fixture) and the XML form each
// make their module with every control, and keep the fixture's name.
TEST_F(EquipmentModules, ADefinitionThatStartsWithAByteOrderMarkMakesItsModule) {
  // The three bytes of the UTF-8 byte-order mark, placed before the first character of the text,
  // where a parser expects a name or an opening tag.
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"brace.qvdef", mark + kHead},
      {"xml.qvdef", mark + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fixture><name>Test Head</name><controls>"
                           "<control name=\"Pan\" channel=\"1\" channels=\"2\" lsb=\"1\"/>"
                           "<control name=\"Tilt\" channel=\"3\" channels=\"2\" lsb=\"1\"/>"
                           "<control name=\"Dimmer\" channel=\"5\"/></controls></fixture>\n"},
  };
  file_test::TempTree files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    files.WriteFile(c.file, c.text);
    const std::string path = files.Path(c.file);
    // An empty text means that no problem was found. The path is then used on its own for the name
    // and for the module, so each of these reads has to cope with the mark.
    EXPECT_EQ(CEquipmentWin::DefinitionProblemText(path, "Equipment #1"), "");
    EXPECT_EQ(CEquipmentWin::FixtureName(path).View(), "Test Head");
    CModuleWin* window = nullptr;
    ASSERT_GE(manager->AddModule(0, kModuleKindEquipment, path, 0, &window, false), 0);
    auto* equipment = dynamic_cast<CEquipmentWin*>(window);
    ASSERT_NE(equipment, nullptr);
    // Both forms describe the same head: two controls of 2 channels and one of 1 channel make
    // three controls and a footprint of 5. A control lost in reading would lower the count.
    EXPECT_EQ(equipment->Profile().ControlCount(), 3u);
    EXPECT_EQ(equipment->Profile().Footprint(), 5u);
  }
}

}  // namespace

}  // namespace equipment_win_test
