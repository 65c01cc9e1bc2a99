// The Patch bay window on the headless platform, its driver on a manual host:
// the command line, documents and pair text, the questions before a patch is
// replaced, pairs handed over by other modules, the module state and the
// channel test.
#include "sequencing/patchbay/patch_bay_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/native_text_field_headless.h"
#include "platform/headless/system_services_headless.h"
#include "sequencing/patchbay/patch_doc.h"
#include "sequencing/patchbay_views/patch_alt_list.h"
#include "sequencing/patchbay_views/patch_cable_frame.h"
#include "sequencing/patchbay_views/patch_list_views.h"
#include "sequencing/patchbay_views/patch_para_frame.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_bay_win_test {

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Keeps the set's order, which the tests rely on: dark pairs, shown with output 0, must come where
// the patch puts them. Plain int pairs give GoogleTest something it can compare and print.
Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

// The casts narrow to 16 bits, so test values must fit: 65537 would arrive as 1. AddPair builds
// the list in the order given.
CPatchPairList ListOf(const Pairs& pairs) {
  CPatchPairList list;
  for (const auto& [input, output] : pairs) {
    list.AddPair({static_cast<uint16_t>(input), static_cast<uint16_t>(output)});
  }
  return list;
}

// What a saved file must hold, byte for byte. The length is taken from the stream, and the copy is
// made before the local buffer goes.
std::string DocumentBytes(const CPatchSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WritePatchDoc(set, stream);
  return {reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(stream.Length())};
}

// A key press without modifiers, so both character fields hold the same text; "\r" stands for
// Return.
platform::KeyEvent Key(const std::string& characters) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  return event;
}

// Answers the save-changes question as told and keeps the messages shown.
class PatchBay final : public CPatchBayWin {
 public:
  using CPatchBayWin::CPatchBayWin;
  // Replaces the dialog, so a test goes on without a user; the count shows whether the question
  // came and how often.
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  // General messages and file errors are kept apart, so a test can tell which of the two routes a
  // failure took.
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }

  // Don't save is the default, so a test that replaces a modified patch goes through unless it
  // asks for another answer.
  uint32_t answer = CSaveChangesDialog::kAnswerDontSave;
  int asked = 0;
  std::vector<std::string> file_errors;  // the file messages, as shown
  std::vector<std::string> messages;
};

// The window gets pointers to the root and the driver, so both are declared before it and TearDown
// destroys it while they still live. A test can make more windows, and they share the same root
// and driver.
class PatchBayWin : public window_support::WindowTest {
 protected:
  // Saved place and last settings are static in the window class. They are cleared before Make so
  // that nothing from an earlier test shapes the new window.
  void SetUp() override {
    layout_support::UseAppResources();
    CPatchBayWin::SavedPlace() = {};
    CPatchBayWin::LastSettings() = {};
    window = Make();
    panel().Reset();
    // An empty path answers as a cancelled panel, any other path as a confirmed choice. The count
    // lets tests prove that no panel came up, or just one.
    panel().SetUser([this](const platform::FilePanelRequest&) {
      ++panels;
      return platform::FilePanelAnswer{!chosen.empty(), chosen, 0};
    });
  }
  // The panel's callback captures this fixture, so it is removed first. The window goes before the
  // base class tears down, and the settings are cleared once more because tests switch them.
  void TearDown() override {
    panel().Reset();
    window.reset();
    CPatchBayWin::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<PatchBay> Make() {
    auto made = std::make_unique<PatchBay>(&root, nullptr, &driver);
    made->SelectWindow();
    return made;
  }
  static platform::headless::RecordingFilePanel& panel() { return platform::headless::HeadlessFilePanel(); }
  // Takes the menu route, so the command's dispatch is tested too. The item lives only for this
  // call, and the message goes to the fixture's window; a test that needs another window must send
  // its own.
  void Command(std::string_view command) {
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, window.get()).Send();
  }
  // Sends one frame through the driver under the host lock and returns what came out last. Slot 0
  // is channel 1.
  std::vector<uint8_t> Through(std::vector<uint8_t> slots) {
    LHostLock lock(host);
    chain.source.Send(std::move(slots));
    return chain.sink.Last().slots;
  }
  // A modified patch of two pairs, no file.
  void Modify() {
    // Passing the window as the editor makes this an undoable edit, unlike the calls with nullptr
    // that only prepare a state. The assertion leaves this helper only, not the test that called
    // it.
    window->Set().Assign(window.get(), ListOf({{1, 2}, {3, 4}}));
    ASSERT_TRUE(window->Set().IsModified());
  }

  LKeyState keys;
  CUIRootHandler root;
  engine_test::ManualHost host;
  CPBayDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<PatchBay> window;
  file_test::TempTree files;
  std::string chosen;  // what the file panel answers; empty: cancel
  int panels = 0;
};

TEST_F(PatchBayWin, ReturnInTheCommandLinePatchesAsOneUndoStep) {
  Command("CPBayCmd_VwCmdIn");
  ASSERT_TRUE(window->CommandField().IsVisible());
  window->CommandField().SetText("");
  window->CommandField().RequestFocus();
  ASSERT_TRUE(window->CommandField().IsEditing());
  // The native field is fetched after the command line has focus and is editing, so that the
  // newest one is its field.
  auto& field = *platform::headless::SystemHeadlessTextFields().Newest();
  for (const char ch : std::string("1-4 / 11")) field.Type(std::string(1, ch));
  EXPECT_EQ(window->Set().PairCount(), 0u) << "typing alone patches nothing";
  field.PressKey(Key("\r"));
  // The outputs' own dark pairs come first, 11 to 14 with output 0, then the new pairs from the
  // line.
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{11, 0}, {12, 0}, {13, 0}, {14, 0}, {1, 11}, {2, 12}, {3, 13}, {4, 14}}));
  // The line "1-4 / 11" is 8 characters long, so the selection from 0 to 8 covers all of it and
  // the next typing replaces it.
  EXPECT_EQ(field.Selection(), (platform::TextSelection{0, 8})) << "the line is selected";
  // The span runs from the lowest to the highest channel named in the pairs: input 1 and output 14
  // here. With no pairs only the dash is left.
  EXPECT_EQ(window->SpanText().Text(), "1 - 14");
  // The driver has the pairs: the inputs arrive on 11-14, 11-14's own do not.
  std::vector<uint8_t> input(14);
  for (size_t slot = 0; slot < input.size(); ++slot) input[slot] = static_cast<uint8_t>(slot + 1);
  // Inputs 1-4 feed only 11-14, so slots 1-4 fall to 0 while 5-10, which no pair names, pass
  // straight through.
  EXPECT_EQ(Through(input), (std::vector<uint8_t>{0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4}));
  // Replay(false) undoes. One call must take back all eight pairs and leave nothing more to undo.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->Set().PairCount(), 0u);
  EXPECT_FALSE(window->UndoQueue().Buffer().CanUndo()) << "one step";
  EXPECT_EQ(Through(input), input);
  EXPECT_EQ(window->SpanText().Text(), " - ");
}

TEST_F(PatchBayWin, ACommandLineThatNamesNoChannelBeepsAndChangesNothing) {
  Command("CPBayCmd_VwCmdIn");
  window->CommandField().RequestFocus();
  auto& field = *platform::headless::SystemHeadlessTextFields().Newest();
  struct Case {
    const char* line;
    int beeps;
  };
  // Text that names no channel beeps, a blank or empty line is passed over in silence, and the
  // last line is a real patch to show that the field still works after the refusals.
  const Case cases[] = {{"abc", 1}, {"/", 1}, {"  ", 0}, {"", 0}, {"3 / 4", 0}};
  for (const Case& c : cases) {
    window->CommandField().SetText(c.line);
    // The beep count adds up across the whole process, so it is reset for each line.
    platform::headless::ResetBeepCount();
    field.PressKey(Key("\r"));
    EXPECT_EQ(platform::headless::BeepCount(), c.beeps) << '"' << c.line << '"';
  }
  // Output 4 first loses its own input, giving 4 with output 0, and then input 3 goes onto 4.
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{4, 0}, {3, 4}})) << "only the last line patches";
}

TEST_F(PatchBayWin, ADocumentSavedOpensAgainAsItWas) {
  Modify();
  // Name indexes count from 0, so index 2 is channel 3.
  window->Set().SetName(window.get(), 2, "Spot", false);
  const std::string path = files.Path("show.dmp");
  chosen = path;
  Command(LStdCmd_Save);  // untitled: through the panel
  EXPECT_EQ(panels, 1);
  EXPECT_FALSE(window->Set().IsModified());
  EXPECT_EQ(window->DocName().View(), "show");
  EXPECT_EQ(file_test::ReadFile(path), DocumentBytes(window->Set()));

  // Changes the output of the first pair from 2 to 9, so the second save has something new to
  // write and the reopened document must show 1 onto 9.
  window->Set().SetPairOut(window.get(), 0, 9, false);
  Command(LStdCmd_Save);  // titled: straight to the file
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(file_test::ReadFile(path), DocumentBytes(window->Set()));

  std::unique_ptr<PatchBay> other = Make();
  // A name the file does not hold. Opening must clear it, since a document replaces the names as
  // well as the pairs.
  other->Set().SetName(nullptr, 7, "Gone", false);
  ASSERT_TRUE(other->OpenFile(files.Location("show.dmp")));
  EXPECT_EQ(PairsOf(other->Set()), (Pairs{{1, 9}, {3, 4}}));
  EXPECT_EQ(other->Set().ChannelName(2).View(), "Spot");
  EXPECT_EQ(other->Set().ChannelName(7).View(), "");
  EXPECT_FALSE(other->Set().IsModified());
  // Opening leaves no undo step, so undo cannot bring back the patch from before the document.
  EXPECT_FALSE(other->UndoQueue().Buffer().CanUndo());
  EXPECT_EQ(other->DocName().View(), "show");
}

TEST_F(PatchBayWin, PairTextImportsButNeverBecomesTheDocumentFile) {
  files.WriteFile("pairs.txt", "1 3\n2 4\n");
  // An empty patch, opened first so that the window has a document file which the text import must
  // then let go of.
  files.WriteFile("show.dmp", DocumentBytes(window->Set()));
  ASSERT_TRUE(window->OpenFile(files.Location("show.dmp")));
  ASSERT_TRUE(window->OpenFile(files.Location("pairs.txt")));
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 3}, {2, 4}}));
  EXPECT_TRUE(window->DocFile().IsEmpty());
  EXPECT_TRUE(window->DocName().IsEmpty());
  EXPECT_TRUE(window->Set().IsModified()) << "closing asks before the imported pairs are lost";
  // Save asks for a name; cancelled, the text file is as it was.
  Command(LStdCmd_Save);
  // The chosen path is still empty, so the panel is cancelled and the save ends without writing.
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(file_test::ReadFile(files.Path("pairs.txt")), "1 3\n2 4\n");
  // Saved by an editor that marks its UTF-8 files: the same pairs.
  files.WriteFile("marked.txt", "\xEF\xBB\xBF" "1 3\n2 4\n");
  ASSERT_TRUE(window->OpenFile(files.Location("marked.txt")));
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 3}, {2, 4}}));
}

TEST_F(PatchBayWin, AFileThatIsNoPatchChangesNothingAndSaysSo) {
  files.WriteFile("show.dmp", DocumentBytes(window->Set()));
  // The window gets a document file, a modified patch and an undo step before the bad files come,
  // so each of the three can be seen to survive.
  ASSERT_TRUE(window->OpenFile(files.Location("show.dmp")));
  Modify();
  // The length is given because the bytes hold NULs: without it the string would end after the
  // first 8 of its 16 bytes.
  files.WriteFile("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // A file that does not read is named with the system's reason.
  const std::pair<std::string, std::string> cases[] = {
      {"picture.png", "not a patch file"},
      {"missing.txt", "The file \u201c" + files.Path("missing.txt") + "\u201d could not be opened: No such file or directory."},
  };
  for (const auto& [name, said] : cases) {
    SCOPED_TRACE(name);
    window->messages.clear();
    EXPECT_FALSE(window->OpenFile(files.Location(name)));
    // One failure gives one message; the list is cleared for each case, so a second message would
    // show.
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_NE(window->messages[0].find(said), std::string::npos) << window->messages[0];
    EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 2}, {3, 4}}));
    EXPECT_EQ(window->DocFile(), files.Location("show.dmp"));
    EXPECT_TRUE(window->Set().IsModified());
    EXPECT_TRUE(window->UndoQueue().Buffer().CanUndo());
  }
}

TEST_F(PatchBayWin, OpeningOverAModifiedPatchAsksFirst) {
  // Written while the window is still empty, so a successful open is seen later as zero pairs.
  files.WriteFile("other.dmp", DocumentBytes(window->Set()));
  chosen = files.Path("other.dmp");
  Modify();
  struct Case {
    const char* how;
    std::function<void(PatchBay&)> open;
  };
  // The three ways in must all ask. TakeFile returns true even when the question is cancelled: the
  // result says that the file was accepted as a patch document, not that it was opened.
  const Case cases[] = {
      {"Open", [this](PatchBay&) { Command(LStdCmd_Open); }},
      {"a dropped file", [this](PatchBay& bay) { bay.OpenDropped(files.Location("other.dmp")); }},
      {"a document offered", [this](PatchBay& bay) { EXPECT_TRUE(bay.TakeFile(files.Location("other.dmp"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    window->asked = 0;
    window->answer = CSaveChangesDialog::kAnswerCancel;
    c.open(*window);
    EXPECT_EQ(window->asked, 1);
    EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 2}, {3, 4}})) << "cancel keeps the patch";
    EXPECT_TRUE(window->Set().IsModified());
  }
  // The question comes before the file panel, so a cancel in the first case must not have shown
  // one.
  EXPECT_EQ(panels, 0) << "no panel after cancel";
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  Command(LStdCmd_Open);
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(window->Set().PairCount(), 0u);
  EXPECT_FALSE(window->Set().IsModified());
  // Unmodified: no question.
  window->asked = 0;
  // The open just before left the patch unmodified, so the same command now goes to the panel
  // without asking.
  Command(LStdCmd_Open);
  EXPECT_EQ(window->asked, 0);
}

// A file dropped on the window arrives as a URL list and opens as Open opens
// it, after the question.
TEST_F(PatchBayWin, ADroppedFileOpensAfterTheQuestion) {
  files.WriteFile("pairs.txt", "1 3\n2 4\n");
  Modify();
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  // The path goes in as a file URL, the form in which a file manager hands over dropped files.
  platform::MemoryDropData data({}, {"file://" + files.Path("pairs.txt")});
  platform::DropListener* listener =
      platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
  ASSERT_NE(listener, nullptr);
  const CLRect content = window->WindowContentRect();
  // The top right corner: no control there, only the drop pane.
  const platform::DropEvent at{{content.right - 4, content.top + 2}, platform::kDragOpsLocal, 0, &data};
  // The source offers the local set of operations and the window picks copy, so the dragged file
  // itself stays where it is.
  EXPECT_EQ(listener->OnDragEnter(at), platform::kDragOpCopy);
  EXPECT_TRUE(listener->OnDrop(at));
  EXPECT_EQ(window->asked, 1);
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 3}, {2, 4}}));
  platform::headless::SystemHeadlessDragDrop().Reset();
}

TEST_F(PatchBayWin, OnlyPatchDocumentsAreTakenFromTheCommandLine) {
  // Built from a set of its own, so the window's patch stays empty and unmodified until a.dmp is
  // taken.
  const std::string doc_bytes = [] {
    CPatchSet set;
    set.Assign(nullptr, ListOf({{5, 6}}));
    return DocumentBytes(set);
  }();
  files.WriteFile("a.dmp", doc_bytes);
  files.WriteFile("pairs.txt", "1 3\n");
  files.WriteFile("pairs.dmp", "1 3\n");
  files.WriteFile("patch.DMX", doc_bytes);
  // Both the extension and the content must fit: pairs.dmp has the right name but holds text,
  // patch.DMX holds a document under another extension, and none.dmp does not exist. Each is
  // refused without a message, so the caller can offer the file elsewhere.
  for (const std::string name : {"pairs.txt", "pairs.dmp", "patch.DMX", "none.dmp"}) {
    EXPECT_FALSE(window->TakeFile(files.Location(name))) << name;
  }
  EXPECT_EQ(window->Set().PairCount(), 0u);
  EXPECT_TRUE(window->messages.empty());
  EXPECT_TRUE(window->TakeFile(files.Location("a.dmp")));
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{5, 6}}));
  EXPECT_EQ(window->DocName().View(), "a");
  EXPECT_EQ(window->asked, 0);
}

TEST_F(PatchBayWin, AFailedSaveKeepsTheModifiedFlagAndTheFile) {
  Modify();
  // A folder under the target name makes the write fail for any user; read-only permissions would
  // not stop a test run as root.
  std::filesystem::create_directories(files.Path("folder.dmp"));
  EXPECT_FALSE(window->SaveTo(files.Location("folder.dmp")));
  EXPECT_TRUE(window->Set().IsModified());
  chosen = files.Path("folder.dmp");
  EXPECT_FALSE(window->SaveAsCommand());
  // Two saves have failed by now and only one message is there.
  ASSERT_EQ(window->file_errors.size(), 1u);
  EXPECT_NE(window->file_errors[0].find("folder.dmp"), std::string::npos) << window->file_errors[0];
  // A save that fails must not give the patch a document file, or the next Save would go straight
  // to that path.
  EXPECT_TRUE(window->DocFile().IsEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(files.Path("folder.dmp")));
}

TEST_F(PatchBayWin, PairsHandedOverBecomeOneStepOfAnUntitledPatch) {
  files.WriteFile("show.dmp", DocumentBytes(window->Set()));
  ASSERT_TRUE(window->OpenFile(files.Location("show.dmp")));
  // Used through the interface, as the other modules see the window.
  CPatchPairTarget& target = *window;
  // Inputs 0 and 600 name no channel, so their pairs are dropped. Output 700 is outside as well,
  // but there the pair stays as dark, 2 with output 0, even though the same pair is already in the
  // list.
  target.PutPairs({{1, 0}, {2, 0}, {0, 5}, {600, 1}, {1, 1}, {2, 700}});
  EXPECT_EQ(PairsOf(window->Set()), (Pairs{{1, 0}, {2, 0}, {1, 1}, {2, 0}}));
  EXPECT_EQ(target.GetPairs(), (std::vector<SPatchPair>{{1, 0}, {2, 0}, {1, 1}, {2, 0}}));
  EXPECT_TRUE(window->DocFile().IsEmpty());
  EXPECT_TRUE(window->Set().IsModified());
  // One undo goes back to the empty patch that was opened, however many pairs were handed over.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->Set().PairCount(), 0u);
  EXPECT_FALSE(window->UndoQueue().Buffer().CanUndo());
}

TEST_F(PatchBayWin, NewPairTakesTheLowestUnusedChannel) {
  struct Case {
    Pairs before;
    std::pair<int, int> added;
  };
  Pairs busy;
  for (int channel = 1; channel <= 511; ++channel) busy.emplace_back(channel, channel);
  // A channel counts as used on either side: with 1 onto 2 and 3 onto 3, channel 2 is taken as an
  // output, so the new pair is 4 onto 4. With only input 2 in use, 1 is free. The busy list leaves
  // 512 alone.
  const Case cases[] = {{{}, {1, 1}}, {{{1, 2}, {3, 3}}, {4, 4}}, {{{2, 0}}, {1, 1}}, {busy, {512, 512}}};
  for (const Case& c : cases) {
    window->Set().Assign(nullptr, ListOf(c.before));
    // The pair list is shown before each command, so that the new pair is made from that view.
    window->SetViewMode(static_cast<uint32_t>(PatchViewMode::kPairList));
    Command("CAppCmd_Create");
    ASSERT_EQ(window->Set().PairCount(), c.before.size() + 1);
    EXPECT_EQ(PairsOf(window->Set()).back(), c.added);
  }
}

// The module state: read back as written; an older state's bare pairs; a
// short state chunk leaves what it lacks.
TEST_F(PatchBayWin, ModuleStateReadsBackAndToleratesOlderAndShorterForms) {
  Modify();
  window->Set().SetName(nullptr, 0, "Key", false);
  window->SetBypass(true);
  window->SetViewMode(2);
  window->SetShowNames(true);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  {
    // The writer lives in its own block, so it is gone before the stream's length is taken and the
    // bytes are read back.
    LChunkWriter top(stream, 0x5A4F5A4F);
    window->WriteChunk(top);
  }
  std::unique_ptr<PatchBay> other = Make();
  {
    LMemStrm in(std::span<const uint8_t>(buffer.Data(), stream.Length()));
    LChunkReader top(in);
    other->ReadChunk(top);
  }
  EXPECT_EQ(PairsOf(other->Set()), (Pairs{{1, 2}, {3, 4}}));
  EXPECT_EQ(other->Set().ChannelName(0).View(), "Key");
  EXPECT_TRUE(other->Bypass());
  EXPECT_EQ(other->ViewMode(), 2u);
  EXPECT_TRUE(other->ShowNames());
  // The state was written from a modified patch, yet reading it leaves the patch unmodified.
  EXPECT_FALSE(other->Set().IsModified());

  const uint8_t older[] = {
      'Z', 'O', 'Z', 'O', 0, 0, 0, 26,
      'P', 'A', 'T', 'C', 0, 0, 0, 2, 0, 0,  // bypass off, then the chunk ends
      'P', 'A', 'T', 'P', 0, 0, 0, 4, 0, 7, 0, 8,
  };
  LMemStrm in(older);
  LChunkReader top(in);
  // The same window still holds the first state here. View 0, names off and the empty name
  // therefore show that values missing from the shorter state fall back to their defaults and do
  // not linger from before.
  other->ReadChunk(top);
  EXPECT_EQ(PairsOf(other->Set()), (Pairs{{7, 8}}));
  EXPECT_FALSE(other->Bypass());
  EXPECT_EQ(other->ViewMode(), 0u);
  EXPECT_FALSE(other->ShowNames());
  EXPECT_EQ(other->Set().ChannelName(0).View(), "");
}

// Channel names go out to a selection-set file and come back from one; the
// pairs stay as they are.
TEST_F(PatchBayWin, ChannelNamesSaveAndLoadAsSelectionSets) {
  // The first and last channel, to catch an index that is off by one at either end.
  window->Set().SetName(nullptr, 0, "Key", false);
  window->Set().SetName(nullptr, 511, "Last", false);
  chosen = files.Path("names.sel");
  Command("CPBayCmd_NameSave");
  ASSERT_TRUE(std::filesystem::exists(chosen));
  std::unique_ptr<PatchBay> other = Make();
  other->Set().Assign(nullptr, ListOf({{1, 2}}));
  // The loaded file has no name for this channel, so loading must clear it: the names are replaced
  // as a whole, not merged.
  other->Set().SetName(nullptr, 5, "Gone", false);
  // Command sends to the fixture's window, so the message is built by hand for the other one. The
  // temporary item lives until the end of the statement and so outlasts Send.
  LMessage(LMenuItem_Selected, std::make_unique<LMenuItem>(nullptr, "", "CPBayCmd_NameLoad").get(), other.get())
      .Send();
  EXPECT_EQ(other->Set().ChannelName(0).View(), "Key");
  EXPECT_EQ(other->Set().ChannelName(511).View(), "Last");
  EXPECT_EQ(other->Set().ChannelName(5).View(), "");
  EXPECT_EQ(PairsOf(other->Set()), (Pairs{{1, 2}}));
}

// Every kind of edit, and its undo, reaches the driver and the span text.
TEST_F(PatchBayWin, EveryEditReachesTheDriver) {
  // Falling levels: a moved level is above the one it meets.
  const std::vector<uint8_t> input = {40, 30, 20, 10};
  struct Step {
    const char* what;
    std::function<void(CPatchSet&, LHandler*)> edit;
    std::vector<uint8_t> output;
    const char* span;
  };
  // Each step starts from the pair the one before left. Input 1 onto 2 puts 40 over channel 2's
  // own 30; moved to output 4 it meets 10; with input 3 in its place, 20 reaches channel 4 and
  // channel 1 is back at 40. Undo restores the removed pair.
  const Step steps[] = {
      {"insert", [](CPatchSet& s, LHandler* e) { s.InsertPair(e, 0, {1, 2}); }, {0, 40, 20, 10}, "1 - 2"},
      {"output", [](CPatchSet& s, LHandler* e) { s.SetPairOut(e, 0, 4, false); }, {0, 30, 20, 40}, "1 - 4"},
      {"input", [](CPatchSet& s, LHandler* e) { s.SetPairIn(e, 0, 3, false); }, {40, 30, 0, 20}, "3 - 4"},
      {"remove", [](CPatchSet& s, LHandler* e) { s.RemovePair(e, 0); }, {40, 30, 20, 10}, " - "},
      {"undo", [this](CPatchSet&, LHandler*) { window->UndoQueue().Replay(false); }, {40, 30, 0, 20}, "3 - 4"},
  };
  for (const Step& step : steps) {
    // The window is passed as the editor, so each edit is recorded and the last step has something
    // to undo.
    step.edit(window->Set(), window.get());
    EXPECT_EQ(Through(input), step.output) << step.what;
    EXPECT_EQ(window->SpanText().Text(), step.span) << step.what;
  }
}

// The module's keys bring back its file, bypass, view and names; an untitled
// patch stores no file.
TEST_F(PatchBayWin, KeysBringBackTheDocumentAndTheView) {
  window->Set().Assign(nullptr, ListOf({{2, 3}}));
  // The document must exist on disk: the keys hold the file and not its pairs, and the second
  // window opens it again from there.
  files.WriteFile("rig.dmp", DocumentBytes(window->Set()));
  ASSERT_TRUE(window->OpenFile(files.Location("rig.dmp")));
  window->SetBypass(true);
  window->SetViewMode(1);
  window->SetShowNames(true);
  std::vector<uint8_t> prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  window->WriteKeys(node);
  std::unique_ptr<PatchBay> other = Make();
  other->ReadKeys(node);
  EXPECT_EQ(PairsOf(other->Set()), (Pairs{{2, 3}}));
  EXPECT_EQ(other->DocName().View(), "rig");
  EXPECT_TRUE(other->Bypass());
  EXPECT_EQ(other->ViewMode(), 1u);
  EXPECT_TRUE(other->ShowNames());
  EXPECT_FALSE(other->Set().IsModified());

  // Pairs handed over make the patch untitled, so the keys written next must leave out the file.
  window->PutPairs({{4, 5}});  // untitled now
  // A separate node in the same store, so the file key written earlier under "module" cannot be
  // found here by mistake.
  LPrefNode untitled(store, "untitled");
  window->WriteKeys(untitled);
  LStr file;
  EXPECT_FALSE(untitled.GetString("fspec", file));
}

// With the test on, the highlighted input drives its destinations to full.
TEST_F(PatchBayWin, TheChannelTestFollowsTheHighlight) {
  window->Set().Assign(nullptr, ListOf({{7, 9}}));
  const std::vector<uint8_t> input(10, 10);
  window->Set().SetHighlight(CPatchSet::kInputSide, 7);
  EXPECT_EQ(window->TestChannel(), 0) << "the test is off";
  Command("CPBayCmd_CkTest");
  EXPECT_TRUE(CPatchBayWin::LastSettings().test);
  // The highlight set before the test was switched on is cleared and set again, so that it changes
  // while the test is on.
  window->Set().ClearHighlight();
  window->Set().SetHighlight(CPatchSet::kInputSide, 7);
  EXPECT_EQ(window->TestChannel(), 7);
  // Input 7 is patched to 9 only, so channel 7 is dark and 9 goes to 255 although the incoming
  // level is 10.
  EXPECT_EQ(Through(input), (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 0, 10, 255, 10}));
  // Hovering counts only with its option.
  window->Set().ClearHighlight();
  window->Set().SetThirdHighlight(CPatchSet::kOutputSide, 3);
  EXPECT_EQ(window->TestChannel(), 0);
  // The same command switches the test off again.
  Command("CPBayCmd_CkTest");
}

// The real views for one test; the others keep the empty frames.
class RealPatchViews {
 public:
  // Registration must come before the window is made, because a window made earlier has the empty
  // frames.
  RealPatchViews() {
    RegisterPatchCableView();
    RegisterPatchListViews();
  }
  ~RealPatchViews() {
    // A null entry brings back the empty frame. Every mode is cleared, so the real views do not
    // leak into the tests that run after this one.
    for (uint32_t mode = 0; mode < kPatchViewModes; ++mode) RegisterPatchView(static_cast<PatchViewMode>(mode), nullptr);
  }
};

// Where a view's lists begin, in its frame's coordinates.
CLPoint ListsOrigin(CPatchViewFrame& view) {
  // The kinds of view hold their lists in different scroll panes. The last cast is to a reference,
  // so a view of an unknown kind throws and fails the test instead of giving a wrong origin.
  if (auto* cables = dynamic_cast<CPatchCblFrame*>(&view)) {
    return {cables->InputScroll().Frame().left, cables->InputScroll().Frame().top};
  }
  if (auto* pairs = dynamic_cast<CPatchAltFrame*>(&view)) return {pairs->Scroll().Frame().left, pairs->Scroll().Frame().top};
  auto& para = dynamic_cast<CPatchParaFrame&>(view);
  return {para.Scroll().Frame().left, para.Scroll().Frame().top};
}

// Every view gets the window's list top and side room: its lists start
// right of the side captions, inside the window, and the captions stand at
// the baselines of the visible view's input and output texts, also after
// the names change the cells.
TEST_F(PatchBayWin, EachViewsListsStartBesideTheSideCaptionsThatFollowItsRows) {
  RealPatchViews views;
  // The window from SetUp was made before the real views were registered, so it is replaced.
  window = Make();
  window->Set().Assign(nullptr, ListOf({{1, 3}, {2, 4}}));
  CSideHeaderFrame& sides = window->SideCaptions();
  const int32_t width = window->Frame().Width();
  ASSERT_GT(window->ListLeft(), sides.Frame().right) << "the captions take the room left of the lists";
  ASSERT_GT(window->ListTop(), 0);
  for (const uint32_t mode : {0u, 1u, 2u}) {
    window->SetViewMode(mode);
    CPatchViewFrame& view = window->VisibleView();
    // Names go off and then on within one view, so the captions are checked before and after the
    // cells change their height.
    for (const bool names : {false, true}) {
      window->SetShowNames(names);
      SCOPED_TRACE(testing::Message() << "view " << mode << (names ? " with names" : ""));
      const CLPoint origin = ListsOrigin(view);
      EXPECT_EQ(origin.x, window->ListLeft());
      EXPECT_EQ(origin.y, window->ListTop());
      EXPECT_LT(view.Frame().left + origin.x, width / 2) << "the lists start in the window's left half";
      // Indexed by the caption's item number, so the constants for inputs and outputs must stay 0
      // and 1, in this order.
      const int32_t expected[] = {view.InputBaseline(), view.OutputBaseline()};
      for (const int32_t item : {CPatchBayWin::kCaptionInputs, CPatchBayWin::kCaptionOutputs}) {
        CRespText& caption = *sides.TextItem(item);
        ASSERT_GE(expected[item], 0);
        EXPECT_TRUE(caption.IsVisible());
        // The caption and the view's text sit in different frames, so each side adds its own
        // frame's top before the baselines are compared.
        EXPECT_EQ(sides.Frame().top + caption.Frame().top + caption.PrefHeight(LTextPane::kHintBaseline),
                  view.Frame().top + expected[item])
            << "caption " << item;
        EXPECT_LE(sides.Frame().left + caption.Frame().right, view.Frame().left + origin.x);
      }
      EXPECT_LT(expected[0], expected[1]) << "inputs above outputs";
    }
  }
  // The window is a member and would outlive the local registration, so it is destroyed here while
  // the real views are still registered.
  window.reset();
}

}  // namespace

}  // namespace patch_bay_win_test
