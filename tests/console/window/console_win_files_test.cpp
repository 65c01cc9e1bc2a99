// The Console window's files on the headless platform: its chunks and keys
// written and read back, the scene file through Open (with the merge box),
// Save and Save As, a failed write, a damaged file, closing with unsaved
// scenes, Print, the File menu's enabling and the application's last times.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/dialogs/scene_extra_dlg.h"
#include "console/persist/console_prefs.h"
#include "console/persist/scene_file.h"
#include "console/window/console_win.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/console_win_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_files_test {

namespace {

using platform::FilePanelAnswer;
using platform::FilePanelRequest;
using Root = modal_support::ModalRoot<CSceneExtraDlg>;

// Answers the save-changes question as a test says.
class TestConsole final : public CConsoleWin {
 public:
  using CConsoleWin::CConsoleWin;
  // Stands in for the dialog: the question is answered at once from `answer`, and the document
  // name is kept in `asked`. The list grows with each question and is never cleared here, so a
  // test that counts per case clears it itself.
  uint32_t AskSaveChanges(std::string_view doc_name, uint32_t) override {
    asked.emplace_back(doc_name);
    return answer;
  }
  // Cancel as the default means a question no test expected stops the close or the open instead of
  // dropping scenes unnoticed.
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  std::vector<std::string> asked;
};

// Writes can grow a file to 100 bytes and no further, as a full disk would.
class FullDisk {
 public:
  // The signal is ignored before the limit is lowered: by default SIGXFSZ ends the process, while
  // ignored it lets the write fail with an error the code under test can report. Only the soft
  // limit changes, so it can be raised again without privileges. It holds for the whole process,
  // so keep an instance alive just around the write being tested.
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = m_saved;
    limited.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Undone in the opposite order: the limit goes back up while the signal is still ignored, so no
  // write can meet both the small limit and the default handler.
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_handler);
  }

 private:
  struct rlimit m_saved {};
  void (*m_handler)(int) = nullptr;
};

// Shared setup for the tests below: one root, one host, a File menu with four items and up to two
// consoles. `window` usually writes and `other` reads back, so that what is read cannot be a
// leftover in the console that wrote it.
class ConsoleFiles : public window_support::WindowTest {
 protected:
  // The file panel and URL opener are reached through static accessors and outlive a test, so they
  // are reset before the console is made. The tests count on this when they compare the number of
  // panel requests or opened URLs with exact values.
  void SetUp() override {
    console_win_test::StartFresh();
    Panel().Reset();
    platform::headless::HeadlessUrlOpener().Reset();
    window = Make();
    auto menu = std::make_unique<LMenu>(&bar, "File");
    // This order fixes the indexes in `items`, and with them kOpen, kSave, kSaveAs and kPrint and
    // the order of the flags from Enabled(). A command added here must be added there too.
    for (const char* command : {LStdCmd_Open, LStdCmd_Save, LStdCmd_SaveAs, LStdCmd_Print}) {
      items.push_back(menu->AddItem(std::make_unique<LMenuItem>(menu.get(), "item", command)));
    }
    // The bar takes over the menu. `items` holds plain pointers into it, so the menu has to stay
    // in the bar for as long as a test uses them.
    bar.AddMenu(std::move(menu));
  }
  void TearDown() override {
    // The consoles go before the base class tears down, since they were built on `root` and
    // `host`; left to the member destructors they would still exist during the base TearDown.
    window.reset();
    other.reset();
    window_support::WindowTest::TearDown();
  }

  // Each console gets the same root and host, so error messages from `window` and `other` land in
  // the one `root.messages`. Tests clear that list before they count.
  std::unique_ptr<TestConsole> Make() { return std::make_unique<TestConsole>(&root, nullptr, &host, nullptr); }
  static platform::headless::RecordingFilePanel& Panel() { return platform::headless::HeadlessFilePanel(); }
  LRecRef State(CConsoleWin& console) { return LRecRef(console.State().Root()); }

  // The File menu's items after a ready pass over `console`: whether each
  // of Open, Save, Save As and Print is enabled.
  std::vector<bool> Enabled(CConsoleWin& console) {
    // The reset comes first so that a state left by an earlier pass does not count. The ready
    // message then goes straight to the console, which is left to enable the items it handles.
    bar.ResetStates();
    LMessage(LMenuBar_Ready, &bar, &console).Send();
    std::vector<bool> enabled;
    for (LMenuItem* item : items) enabled.push_back(item->IsEnabled());
    return enabled;
  }
  // Sends the command to the console without looking at whether the item is enabled, so a test can
  // also check that the console itself refuses a command it should not carry out.
  void Choose(CConsoleWin& console, size_t item) { LMessage(LMenuItem_Selected, items[item], &console).Send(); }

  // Appends a scene and returns its index. The console is passed to every edit as the one making
  // it, and the edits leave undo steps and mark the scenes as modified, which later tests rely on.
  int32_t AddScene(CConsoleWin& console, std::string_view name, std::string_view number, uint8_t level) {
    CSceneSet& scenes = console.Scenes();
    const int32_t n = scenes.AppendNew(&console);
    scenes.SetName(&console, static_cast<uint32_t>(n), name);
    scenes.SetNumber(&console, static_cast<uint32_t>(n), number);
    // All other levels stay 0. Index 1 gets the level and index 512, past the first 512 values,
    // gets half of it, rounded down: level 99 gives 99 and 49, level 1 gives 1 and 0.
    uint8_t frame[kSceneTurnSize] = {};
    frame[1] = level;
    frame[512] = static_cast<uint8_t>(level / 2);
    scenes.SetLevels(&console, static_cast<uint32_t>(n), frame, kSceneTurnSize);
    return n;
  }
  // Reads back index 1, the place where AddScene() puts its full level, so the result compares
  // directly with the number given there.
  static uint8_t Level1(CConsoleWin& console, uint32_t scene) {
    uint8_t levels[kSceneTurnSize] = {};
    CSceneHandle(console.Scenes().Scene(scene)).GetLevels(levels, kSceneTurnSize);
    return levels[1];
  }
  // Names in scene order, copied into strings so that a later change to the scenes does not affect
  // a list already taken.
  static std::vector<std::string> Names(CConsoleWin& console) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < console.Scenes().Count(); ++i) {
      names.emplace_back(console.Scenes().Scene(i)->GetString(kScnName).View());
    }
    return names;
  }
  // The panel saves or opens `name`, filter `filter` chosen.
  void PanelAnswers(const std::string& name, int filter = 0, bool merge = false) {
    // The lambda runs after this function has returned, so name, filter and merge are captured by
    // value. The check box is written only when the request has one; otherwise `merge` has no
    // effect.
    Panel().SetUser([this, name, filter, merge](const FilePanelRequest& request) {
      if (request.check_box) *request.check_box = merge;
      return FilePanelAnswer{true, tree.Path(name), filter};
    });
  }
  void PanelCancels() {
    Panel().SetUser([](const FilePanelRequest&) { return FilePanelAnswer{false, "", 0}; });
  }

  // Returns what the console writes inside one parent chunk. The inner block ends the parent
  // writer before the length is taken, and the outer one ends the stream before the buffer is
  // read, so nothing either does on ending is missed.
  static std::vector<uint8_t> Chunks(CConsoleWin& console) {
    LGrowBuffer<uint8_t> buffer;
    uint64_t length = 0;
    {
      LMemStrm out(buffer);
      {
        LChunkWriter parent(out, FourCC("MDUI"));
        console.WriteChunk(parent);
      }
      length = out.Length();
    }
    // The end comes from the stream's length, not from the size of the buffer, which can grow
    // beyond what was written.
    return {buffer.Data(), buffer.Data() + length};
  }
  // The counterpart of Chunks(): the first reader steps into the parent chunk and the console
  // reads its own chunks from there. The stream works on the caller's bytes, which must stay
  // unchanged meanwhile.
  static void ReadChunks(CConsoleWin& console, const std::vector<uint8_t>& bytes) {
    LMemStrm in(std::span<const uint8_t>(bytes.data(), bytes.size()));
    LChunkReader parent(in);
    console.ReadChunk(parent);
  }
  // The node is closed before the store, and the bytes are returned only after Close() has
  // reported 0. The check is an EXPECT because an ASSERT cannot be used in a function that returns
  // a value.
  static std::vector<uint8_t> Keys(CConsoleWin& console) {
    std::vector<uint8_t> bytes;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    {
      LPrefNode node(store, "console");
      console.WriteKeys(node);
    }
    EXPECT_EQ(store.Close(), 0u);
    return bytes;
  }

  // A console with something other than its defaults in every part the
  // files keep.
  void Dress(CConsoleWin& console) {
    // Besides being a setting to restore, the scene display makes the File commands work, which
    // the Print test needs after calling this.
    State(console).SetU8(nullptr, kCslSceneDisplay, 1);
    State(console).SetU8(nullptr, kCslShowNames, 1);
    State(console).SetU8(nullptr, kCslUseWait, 1);
    console.State().SetChannelMode(nullptr, 3, 2);
    console.State().SetGroupLevel(nullptr, 0, 0, 200);
    console.State().SetGroupLevel(nullptr, 1, 511, 17);
    console.MasterSlider().SetValue(100);
    console.SetMasterType(MasterType::kLevels);
    console.BypassCheck().SetChecked(true);
    // Five different values, so two times swapped on reading would show. Each is a sum of powers
    // of two and is held exactly in a float, so comparing the bytes is fair.
    console.SetFadeTimes({0.5f, 1.5f, 0.25f, 2.0f, 7.0f});
    console.CrossfaderFrame().AutoLoadCheck().SetChecked(true);
    console.CrossfaderFrame().AutoStepCheck().SetChecked(true);
    console.CrossfaderFrame().SetDualCrossfader(true);
    console.SceneFrame().SetNumbersShown(true);
    console.SceneFrame().SetWaitAndLink(true);
    console.Output().SetInputSlots({3, 4, 5, 6, 7});
    console.Output().SetAutoToggle(true);
    console.Output().SetSceneMix(true);
    console.SetRelativeEdit(true);
    console.SetCommandInputShown(true);
    AddScene(console, "Open", "1", 10);
    // The name has markup characters for the Print test, which expects them escaped, and the
    // number has a fraction, which must survive as well.
    AddScene(console, "<b>x", "2.5", 20);
    // Channel indexes start at 0: index 4 is printed as channel 5.
    console.Scenes().SetChanName(nullptr, 4, "Spot");
  }

  // Declaration order matters: members are destroyed in reverse, so the bar and the consoles go
  // before the root, and the consoles before the host they were given.
  Root root;
  engine_test::ManualHost host;
  file_test::TempTree tree;
  LMenuBar bar{&root};
  std::vector<LMenuItem*> items;  // Open, Save, Save As, Print
  std::unique_ptr<TestConsole> window;
  std::unique_ptr<TestConsole> other;
};

constexpr size_t kOpen = 0;
constexpr size_t kSave = 1;
constexpr size_t kSaveAs = 2;
constexpr size_t kPrint = 3;

// Compares the chunks of the second console with those it read, which covers every written setting
// at once. The single checks after that make sure the visible parts, such as frames, button titles
// and output, followed the restored values.
TEST_F(ConsoleFiles, ChunksWrittenAndReadBackRestoreTheConsole) {
  Dress(*window);
  // One byte that holds no scenes: the names found in `other` later can only have come from the
  // chunks, not from this file.
  tree.WriteFile("show.dms", "x");
  window->SetSceneFile(tree.Location("show.dms"));
  const std::vector<uint8_t> written = Chunks(*window);
  {
    std::vector<std::string> tags;
    LMemStrm in(std::span<const uint8_t>(written.data(), written.size()));
    LChunkReader parent(in);
    for (;;) {
      LChunkReader chunk(parent);
      // Tag 0 means the parent has no more chunks. Each reader ends with its turn of the loop, so
      // the next one starts at the following chunk.
      if (chunk.Tag() == 0) break;
      const uint32_t tag = chunk.Tag();
      // Turns the 32-bit tag back into text, highest byte first: 0x4558434C becomes 45 58 43 4C,
      // "EXCL".
      tags.push_back({static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                      static_cast<char>(tag)});
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"EXCL", "FDRP", "FDRS", "CNSL", "ZOZO", "SELS", "DMUI"}));
  }

  other = Make();
  AddScene(*other, "Gone", "9", 1);  // recorded as an undo step
  // Set on purpose, so that the check for unmodified scenes below proves that reading cleared the
  // flag.
  other->Scenes().SetModified(true);
  ReadChunks(*other, written);
  EXPECT_EQ(Chunks(*other), written) << "every setting came back";
  EXPECT_EQ(Names(*other), (std::vector<std::string>{"Open", "<b>x"}));
  EXPECT_EQ(other->Output().Master(), 100u);
  EXPECT_TRUE(other->MasterFrame().IsVisible());
  EXPECT_TRUE(other->SceneFrame().IsVisible());
  EXPECT_TRUE(other->CommandInput().IsVisible());
  EXPECT_EQ(other->RelativeButton().GetTitle().View(), "+");
  EXPECT_EQ(other->Output().PositionA(), window->Output().PositionA());
  EXPECT_EQ(other->SceneFile(), tree.Location("show.dms"));
  EXPECT_EQ(other->DocName().View(), "show");
  EXPECT_FALSE(other->Scenes().Modified());
  EXPECT_EQ(other->UndoQueue().Buffer().UndoCount(), 0u) << "steps on the old scenes cannot replay";
}

TEST_F(ConsoleFiles, AShortSettingsChunkStillAppliesWhatItHolds) {
  struct Case {
    std::vector<uint8_t> items;  // u16 big-endian each
    bool scenes_shown;
  };
  // In the second case the fourth item is 0, which is 1 - snmd, so snmd is 1 and the scenes are
  // shown. In the first case the chunk ends after the slider and the rest stays at its defaults.
  const Case cases[] = {
      {{0x00, 0x64}, false},                                      // master slider 100
      {{0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, true},  // ... bypass, simple, 1 - snmd = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items.size());
    other = Make();
    // Built by hand, as the console would not write so short a chunk. Sizes are big-endian and
    // leave out the chunk's own 8-byte header: with 2 bytes of items the inner size is 2 and the
    // outer 8 + 2 = 10; with 8 bytes they are 8 and 16.
    std::vector<uint8_t> bytes = {'M', 'D', 'U', 'I', 0, 0, 0, static_cast<uint8_t>(8 + c.items.size()),
                                  'C', 'N', 'S', 'L', 0, 0, 0, static_cast<uint8_t>(c.items.size())};
    bytes.insert(bytes.end(), c.items.begin(), c.items.end());
    ReadChunks(*other, bytes);
    EXPECT_EQ(other->MasterSlider().GetIntValue(), 100);
    EXPECT_EQ(other->Output().Master(), 100u) << "the master level follows the slider";
    EXPECT_EQ(other->SceneFrame().IsVisible(), c.scenes_shown);
    // One flag serves both checks, because bypass and the scene display are on only in the longer
    // chunk.
    EXPECT_EQ(other->BypassCheck().IsChecked(), c.scenes_shown);
    EXPECT_EQ(other->FadeTimes().up_fade, 2.5f) << "items past the end keep their values";
  }
}

// The keys hold the location of the scene file, not its scenes, so ReadKeys() has to open that
// file. The test saves first to have one, reads the keys into a second console, then removes the
// file and reads them into a third.
TEST_F(ConsoleFiles, KeysWrittenAndReadBackRestoreTheConsoleAndOpenTheSceneFile) {
  Dress(*window);
  PanelAnswers("show.dms");
  ASSERT_TRUE(window->SaveDocumentAs());
  const std::vector<uint8_t> keys = Keys(*window);
  {
    // The stream takes a vector it may change, so each reading works on a copy and `keys` stays
    // fit for the comparison below.
    std::vector<uint8_t> bytes = keys;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "console");
    LStr stored;
    EXPECT_TRUE(node.GetFileSpec("scenefile", stored));
    EXPECT_EQ(stored, tree.Location("show.dms"));
    std::array<int32_t, 4> place{};
    EXPECT_TRUE(node.GetRect("wpos", place));
    EXPECT_TRUE(LPrefNode(node, "selsuit", LPrefOpen::kFindOnly).IsOpen());
  }

  other = Make();
  {
    std::vector<uint8_t> bytes = keys;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "console");
    other->ReadKeys(node);
  }
  EXPECT_EQ(Keys(*other), keys) << "every key came back";
  EXPECT_EQ(Names(*other), (std::vector<std::string>{"Open", "<b>x"})) << "from the scene file";
  EXPECT_EQ(other->Output().Master(), 100u);
  EXPECT_TRUE(other->SceneFrame().IsVisible());
  EXPECT_EQ(other->DocName().View(), "show");
  EXPECT_FALSE(other->Scenes().Modified());

  // A scene file gone since: the console names it and why, and keeps its
  // name for the next save.
  std::filesystem::remove(tree.Path("show.dms"));
  // The consoles share this list; cleared here, the count of 1 below belongs to the missing file
  // alone.
  root.messages.clear();
  other = Make();
  {
    std::vector<uint8_t> bytes = keys;
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "console");
    other->ReadKeys(node);
  }
  // An ASSERT, since the lines after it read the first message and would go past the end of an
  // empty list.
  ASSERT_EQ(root.messages.size(), 1u);
  EXPECT_NE(root.messages[0].find("“" + tree.Path("show.dms") + "”"), std::string::npos) << root.messages[0];
  EXPECT_NE(root.messages[0].find("No such file or directory"), std::string::npos) << root.messages[0];
  EXPECT_EQ(other->Scenes().Count(), 0u);
  EXPECT_EQ(other->SceneFile(), tree.Location("show.dms"));
}

TEST_F(ConsoleFiles, TheLastSettingsKeepThePlaceAndWhatANewConsoleStartsWith) {
  CConsoleWin::SavedPlace() = {10, 20, 600, 400};
  ConsoleLastSettings().back_time = 5.5;
  ConsoleLastSettings().channel_mode = 2;
  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode group(store, "csl");
    CConsoleWin::SaveLastSettings(group);
    ASSERT_EQ(store.Close(), 0u);
  }
  // The place and the settings are static, so they are emptied between writing and reading.
  // Without this the checks below would pass on the old values even if nothing had been loaded.
  CConsoleWin::SavedPlace() = {};
  ConsoleLastSettings() = {};
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode group(store, "csl");
  CConsoleWin::LoadLastSettings(group);
  EXPECT_EQ(CConsoleWin::SavedPlace(), (CLRect{10, 20, 600, 400}));
  EXPECT_EQ(ConsoleLastSettings().back_time, 5.5);
  EXPECT_EQ(ConsoleLastSettings().channel_mode, 2);
}

// Goes through the whole life of a document: named by Save As, opened in a second console, then
// saved there with no panel. The panel is shared by both consoles, so its request count stays at 1
// to the end.
TEST_F(ConsoleFiles, SaveAsThenSaveWritesTheSameDocumentAndTheTitleFollowsIt) {
  window->SetModuleName("Console", "Console", "", 0);
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  AddScene(*window, "Open", "1", 10);
  AddScene(*window, "Close", "2", 20);
  PanelAnswers("show.dms");
  Choose(*window, kSaveAs);
  ASSERT_EQ(Panel().Requests().size(), 1u);
  EXPECT_EQ(Panel().Requests()[0].file_name, "untitled.dms");
  EXPECT_EQ(window->SceneFile(), tree.Location("show.dms"));
  EXPECT_EQ(window->ComposedTitle().View(), "Console-show");
  EXPECT_FALSE(window->Scenes().Modified());
  const std::string saved = file_test::ReadFile(tree.Path("show.dms"));

  other = Make();
  State(*other).SetU8(nullptr, kCslSceneDisplay, 1);
  ASSERT_TRUE(other->OpenSceneFile(tree.Location("show.dms")));
  EXPECT_EQ(Names(*other), (std::vector<std::string>{"Open", "Close"}));
  EXPECT_FALSE(other->Scenes().Modified()) << "what was opened has nothing to save";
  EXPECT_EQ(other->DocName().View(), "show");
  // With the file gone, the contents compared below must have been written by this save. It also
  // shows that the console saves to the location it remembers and does not need the file to exist.
  std::filesystem::remove(tree.Path("show.dms"));
  ASSERT_TRUE(other->SaveDocument());
  EXPECT_EQ(file_test::ReadFile(tree.Path("show.dms")), saved) << "a save of what was read is byte-identical";
  EXPECT_EQ(Panel().Requests().size(), 1u) << "Save with a scene file asks nothing";
}

TEST_F(ConsoleFiles, OpeningASceneFileRedrawsTheChannelNamesAndColours) {
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  State(*window).SetU8(nullptr, kCslShowNames, 1);
  window->Scenes().SetChanName(nullptr, 1, "Two");
  window->Scenes().SetChanColor(nullptr, 1, 2);
  PanelAnswers("one.dms");
  ASSERT_TRUE(window->SaveDocumentAs());
  // Name and colour are changed after the save, so the open console and the file disagree, and the
  // values checked later must come from the file.
  window->Scenes().SetChanName(nullptr, 1, "Zed");
  window->Scenes().SetChanColor(nullptr, 1, 5);
  window->Scenes().SetChanName(nullptr, 6, "Seven");
  // The cells on screen: channel 2's as the user works in it, channel 7's
  // as it was drawn.
  CPlomConsoleList& list = window->ChannelList();
  // With live_only the lookup takes just a cell that is already there, so a check after opening
  // sees what the console redrew and does not cause the drawing itself. The pointer is looked up
  // anew each time, as opening a file may replace the cells.
  const auto cell = [&list](uint32_t channel, bool live_only) {
    const CCellListPane::CellRef ref(list, list.PositionOf(channel), live_only);
    return ref.IsLive() ? static_cast<CConsoleCell*>(ref.Frame()) : nullptr;
  };
  ASSERT_NE(cell(1, false), nullptr);
  ASSERT_EQ(cell(1, true)->Name().GetText(), "Zed");
  const LHandle<LColorSpec> old_color = cell(1, true)->Name().TextColor();
  ASSERT_NE(cell(6, false), nullptr);

  // The edits above count as unsaved changes, and with the default answer, Cancel, the open would
  // stop at the question.
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  PanelAnswers("one.dms");
  Choose(*window, kOpen);
  EXPECT_EQ(window->Scenes().GetChanName(1).View(), "Two");
  ASSERT_NE(cell(1, true), nullptr);
  EXPECT_EQ(cell(1, true)->Name().GetText(), "Two");
  const LHandle<LColorSpec> color = cell(1, true)->Name().TextColor();
  ASSERT_TRUE(color && old_color);
  EXPECT_NE(color->Rgb(), old_color->Rgb()) << "the name takes the colour of its mark in the file";
  // The cell may or may not be live after the open; either is fine, but a live one must not show
  // the old name.
  if (CConsoleCell* seven = cell(6, true)) {
    EXPECT_EQ(seven->Name().GetText(), "") << "a name the file does not hold goes";
  }
}

// Cue files from other desks with their labels in an 8-bit encoding: the
// scene list shows the labels as written, and the console document saved
// after holds them as UTF-8, not as the file's bytes.
TEST_F(ConsoleFiles, CueFileLabelsInAnEightBitEncodingReadAndSaveAsUtf8) {
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"latin.asc", "IDENT 3:0\r\nCUE 1\r\nTEXT Caf\xE9 cr\xE8me\r\nCHAN 1@50\r\nENDDATA\r\n"},
      {"latin.jas", "JASCII 1:0\r\nCUE 1\r\nTEXT Caf\xE9 cr\xE8me\r\nCHAN 1@50\r\nENDDATA\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.WriteFile(c.name, c.text);
    window->answer = CSaveChangesDialog::kAnswerDontSave;
    PanelAnswers(c.name);
    Choose(*window, kOpen);
    EXPECT_EQ(root.messages, std::vector<std::string>{});
    // The single byte E9 becomes two in UTF-8: its top two bits, 11, give C3 and its low six,
    // 101001, give A9. E8 becomes C3 A8 in the same way.
    EXPECT_EQ(Names(*window), std::vector<std::string>{"Caf\xC3\xA9 cr\xC3\xA8me"});
    PanelAnswers("saved.dms");
    ASSERT_TRUE(window->SaveDocumentAs());
    const std::string saved = file_test::ReadFile(tree.Path("saved.dms"));
    EXPECT_NE(saved.find("Caf\xC3\xA9 cr\xC3\xA8me"), std::string::npos);
    // Looks for the raw byte after "Caf": finding it would mean the label had been copied into the
    // document without conversion.
    EXPECT_EQ(saved.find("Caf\xE9"), std::string::npos);
  }
}

TEST_F(ConsoleFiles, SaveAsAnExchangeTextKeepsTheSceneFile) {
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  AddScene(*window, "Open", "1", 10);
  PanelAnswers("show.cms", 1);  // the second save type
  EXPECT_FALSE(window->SaveDocumentAs()) << "the document itself is not saved: a close question would stop";
  // Seven characters: "0512," is five, and the line end CR LF makes two more.
  EXPECT_EQ(file_test::ReadFile(tree.Path("show.cms")).substr(0, 7), "0512,\r\n");
  EXPECT_TRUE(window->SceneFile().IsEmpty());
  EXPECT_TRUE(window->Scenes().Modified()) << "the document itself is not saved";

  // Read back through Open: converted, so the next save asks for a name.
  other = Make();
  State(*other).SetU8(nullptr, kCslSceneDisplay, 1);
  PanelAnswers("show.cms");
  Choose(*other, kOpen);
  EXPECT_EQ(root.messages, std::vector<std::string>{});
  ASSERT_EQ(other->Scenes().Count(), 1u);
  EXPECT_EQ(Level1(*other, 0), 10);
  EXPECT_TRUE(other->SceneFile().IsEmpty());
}

TEST_F(ConsoleFiles, AWriteThatFailsPartWayShowsTheErrorKeepsTheFileAndRefusesToClose) {
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  for (int n = 0; n < 3; ++n) AddScene(*window, "Scene", std::to_string(n + 1), 50);
  PanelAnswers("show.dms");
  ASSERT_TRUE(window->SaveDocumentAs());
  const std::string old = file_test::ReadFile(tree.Path("show.dms"));
  // The old file must exceed the 100 bytes FullDisk allows; otherwise a save of about the same
  // size could succeed and the test would show nothing.
  ASSERT_GT(old.size(), 100u);
  // Puts known contents where the exchange text will go, so that the second case can also check
  // that a failed write leaves an existing file as it was.
  tree.WriteFile("show.cms", old);
  AddScene(*window, "Unsaved", "4", 60);

  struct Case {
    const char* name;
    int filter;
  };
  for (const Case& c : {Case{"show.dms", 0}, Case{"show.cms", 1}}) {
    SCOPED_TRACE(c.name);
    root.messages.clear();
    window->answer = CSaveChangesDialog::kAnswerSave;
    PanelAnswers(c.name, c.filter);
    // Starts as true, so the check below passes only if CanClose() has really returned false.
    bool closes = true;
    {
      // The limit covers just this call. Test output sent to a file would come under it too, so
      // all checks wait until it is lifted.
      FullDisk full;
      closes = window->CanClose();
    }
    EXPECT_FALSE(closes);
    // Save writes the scene file first, then offers the panel: each failed
    // write names its file.
    ASSERT_EQ(root.messages.size(), 2u) << "the file-error messages";
    EXPECT_NE(root.messages[0].find("“" + tree.Path("show.dms") + "” could not be written"), std::string::npos)
        << root.messages[0];
    EXPECT_NE(root.messages[1].find("“" + tree.Path(c.name) + "” could not be written"), std::string::npos)
        << root.messages[1];
    EXPECT_EQ(file_test::ReadFile(tree.Path(c.name)), old);
    EXPECT_TRUE(window->Scenes().Modified());
  }
  // One question per case. The second also names show.dms, because the failed export to show.cms
  // did not change the document's name.
  EXPECT_EQ(window->asked, (std::vector<std::string>{"show.dms", "show.dms"}));

  // Save to the scene file fails the same way, then offers Save As.
  root.messages.clear();
  PanelCancels();
  // Counted beforehand, so that the check below sees exactly one more panel, whatever the cases
  // above opened.
  const size_t panels = Panel().Requests().size();
  {
    FullDisk full;
    Choose(*window, kSave);
  }
  EXPECT_EQ(root.messages.size(), 1u);
  EXPECT_EQ(Panel().Requests().size(), panels + 1);
  EXPECT_EQ(file_test::ReadFile(tree.Path("show.dms")), old);
  EXPECT_EQ(file_test::Listing(tree.Root()), (std::set<std::string>{"show.cms", "show.dms"})) << "no temporary file";
}

TEST_F(ConsoleFiles, ClosingAsksOnlyWithUnsavedScenes) {
  struct Case {
    bool changed;
    uint32_t answer;
    bool panel_saves;
    bool closes;
  };
  // The order matters: Save with a cancelled panel comes before the case that saves. After that
  // last case the console has a scene file, and Save would write there without a panel, so the
  // cancelled case would close.
  const Case cases[] = {
      {false, CSaveChangesDialog::kAnswerCancel, false, true},
      {true, CSaveChangesDialog::kAnswerCancel, true, false},
      {true, CSaveChangesDialog::kAnswerDontSave, false, true},
      {true, CSaveChangesDialog::kAnswerSave, false, false},  // Save As cancelled
      {true, CSaveChangesDialog::kAnswerSave, true, true},
  };
  EXPECT_TRUE(window->CanClose());
  EXPECT_TRUE(window->asked.empty()) << "a fresh console has nothing to save";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changed << c.answer << c.panel_saves);
    // Sets the flag alone, with no scene added: the question depends on the flag, not on the
    // number of scenes.
    window->Scenes().SetModified(c.changed);
    window->answer = c.answer;
    window->asked.clear();
    if (c.panel_saves) {
      PanelAnswers("closed.dms");
    } else {
      PanelCancels();
    }
    EXPECT_EQ(window->CanClose(), c.closes);
    EXPECT_EQ(window->asked.size(), c.changed ? 1u : 0u);
  }
  EXPECT_TRUE(std::filesystem::exists(tree.Path("closed.dms")));
}

TEST_F(ConsoleFiles, ADamagedFileLeavesScenesAndUndoAndSaysSo) {
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  AddScene(*window, "Open", "1", 10);
  PanelAnswers("show.dms");
  ASSERT_TRUE(window->SaveDocumentAs());
  const std::string whole = file_test::ReadFile(tree.Path("show.dms"));
  // Half of a valid document starts correctly and then breaks off, so the error appears only after
  // part of it has been read. That is the case in which scenes could be replaced too early.
  tree.WriteFile("cut.dms", whole.substr(0, whole.size() / 2));
  // An unsaved scene that is not in the file, so the names below show whether the console's own
  // scenes survived. Its undo steps are counted for the same purpose.
  AddScene(*window, "Kept", "2", 20);
  const size_t steps = window->UndoQueue().Buffer().UndoCount();

  for (const char* name : {"cut.dms", "missing.dms"}) {
    SCOPED_TRACE(name);
    root.messages.clear();
    EXPECT_FALSE(window->OpenSceneFile(tree.Location(name)));
    ASSERT_EQ(root.messages.size(), 1u);
    EXPECT_NE(root.messages[0].find("“" + tree.Path(name) + "” could not be opened"), std::string::npos)
        << root.messages[0];
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Open", "Kept"}));
    EXPECT_EQ(window->UndoQueue().Buffer().UndoCount(), steps);
    EXPECT_EQ(window->SceneFile(), tree.Location("show.dms"));
  }
  // A merge of it changes nothing either.
  root.messages.clear();
  EXPECT_FALSE(window->MergeSceneFile(tree.Location("cut.dms")));
  EXPECT_EQ(root.messages.size(), 1u);
  EXPECT_EQ(window->UndoQueue().Buffer().UndoCount(), steps);
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"Open", "Kept"}));
}

TEST_F(ConsoleFiles, MergeAsksOnlyWhenTheNumbersDiffer) {
  // The file: scenes 1 and 2 at 99.
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  AddScene(*window, "File 1", "1", 99);
  AddScene(*window, "File 2", "2", 99);
  PanelAnswers("file.dms");
  ASSERT_TRUE(window->SaveDocumentAs());

  struct Case {
    std::vector<std::string> numbers;  // the console's scenes, at 10
    bool answer_ok;
    int asked;
    std::vector<std::string> names;  // after the merge
  };
  // In the second case scene 1 is in both and takes level 99 but keeps the name "Mine 1"; scene 3
  // is only in the console and stays; scene 2 is only in the file and is appended as "File 2". In
  // the first case all numbers match, so no dialog is needed.
  const Case cases[] = {
      {{"1", "2"}, true, 0, {"Mine 1", "Mine 2"}},
      {{"1", "3"}, true, 1, {"Mine 1", "Mine 3", "File 2"}},  // both boxes left checked
      {{"1", "3"}, false, 1, {"Mine 1", "Mine 3"}},          // cancelled: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers[1] + (c.answer_ok ? " ok" : " cancel"));
    other = Make();
    State(*other).SetU8(nullptr, kCslSceneDisplay, 1);
    for (const std::string& number : c.numbers) AddScene(*other, "Mine " + number, number, 10);
    const size_t steps = other->UndoQueue().Buffer().UndoCount();
    root.steps = 0;
    // Answers the modal dialog while Choose() is still running. `root.steps` is set to 0 for each
    // case, so it tells whether the dialog came up at all.
    root.on_step = [&c](CSceneExtraDlg& dialog, int) {
      if (c.answer_ok) {
        Root::Ok(dialog);
      } else {
        Root::Cancel(dialog);
      }
    };
    other->answer = CSaveChangesDialog::kAnswerDontSave;
    PanelAnswers("file.dms", 0, true);  // the merge box ticked
    Choose(*other, kOpen);
    EXPECT_EQ(root.steps, c.asked);
    EXPECT_EQ(Names(*other), c.names);
    // Holds for the first case too: there no dialog appears, its answer is true and the merge goes
    // ahead.
    const bool merged = c.answer_ok;
    EXPECT_EQ(Level1(*other, 0), merged ? 99 : 10) << "matched numbers take the file's levels";
    if (merged) {
      EXPECT_EQ(other->UndoQueue().Buffer().UndoCount(), steps + 1) << "one undo step";
      // Undoing the single step must take back both effects of the merge: the levels return from
      // 99 to 10, and the appended scene goes, so 3 scenes become 2 in the second case.
      ASSERT_TRUE(other->UndoQueue().Replay(false));
      EXPECT_EQ(Level1(*other, 0), 10);
      EXPECT_EQ(other->Scenes().Count(), c.numbers.size());
    }
    if (!merged) {
      EXPECT_EQ(other->UndoQueue().Buffer().UndoCount(), steps) << "no empty step";
    }
    EXPECT_TRUE(other->SceneFile().IsEmpty()) << "a merge keeps the document's own file";
    other.reset();
  }
}

TEST_F(ConsoleFiles, PrintOpensAPrivatePageWithTheScenes) {
  Dress(*window);
  Choose(*window, kPrint);
  const auto& urls = platform::headless::HeadlessUrlOpener().OpenedUrls();
  ASSERT_EQ(urls.size(), 1u);
  LStr location;
  // The opener receives a URL, so it is turned back into a location and then a path before the
  // page can be read from disk.
  ASSERT_TRUE(FileSpecFromURLText(urls[0], location, false));
  const std::string path = *LocationToPath(location);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix of
  // the folder's name and leaves the rest of it free.
  EXPECT_EQ(std::filesystem::path(path).parent_path().filename().string().rfind("quorvane", 0), 0u);
  const std::string page = file_test::ReadFile(path);
  EXPECT_NE(page.find("<title>Console : untitled.dms</title>"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;x"), std::string::npos) << "names are shown as typed";
  EXPECT_NE(page.find("<tr><td>5<td>Spot"), std::string::npos);
  // The page holds the user's scenes, so other users of the machine must not have read permission.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(ConsoleFiles, TheFileCommandsBelongToTheSceneDisplay) {
  EXPECT_EQ(Enabled(*window), (std::vector<bool>{false, false, false, false}));
  PanelAnswers("show.dms");
  Choose(*window, kSaveAs);
  EXPECT_TRUE(Panel().Requests().empty()) << "not while the scenes are hidden";
  State(*window).SetU8(nullptr, kCslSceneDisplay, 1);
  // Clears the flag so that the next check sees Save disabled for lack of changes while the other
  // three commands are enabled.
  window->Scenes().SetModified(false);
  EXPECT_EQ(Enabled(*window), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(items[kOpen]->Title().View(), "Open Scenes…");
  AddScene(*window, "Open", "1", 10);
  EXPECT_EQ(Enabled(*window), (std::vector<bool>{true, true, true, true})) << "Save with unsaved scenes";
  // Save without a scene file is Save As.
  Choose(*window, kSave);
  // The total is 1 although Save As was chosen earlier: that command was refused while the scenes
  // were hidden and opened no panel.
  EXPECT_EQ(Panel().Requests().size(), 1u);
  EXPECT_EQ(window->SceneFile(), tree.Location("show.dms"));
}

TEST_F(ConsoleFiles, NewScenesTakeTheApplicationsLastTimes) {
  SLastUsedValues application;
  application.up_fade = 6.5;
  CConsoleWin::SetLastUsedTimes(&application);
  other = Make();
  // Set back to null because the pointer is static and `application` is local to this test.
  // `other` still updates `application` at the end, so a console takes the pointer when it is made
  // and clearing it here does not detach it.
  CConsoleWin::SetLastUsedTimes(nullptr);
  State(*other).SetU8(nullptr, kCslSceneDisplay, 1);
  bar.ResetStates();
  // Record is not in the fixture's File menu, so an item with no menu is made for it; the console
  // needs only its command.
  auto record = std::make_unique<LMenuItem>(nullptr, "Record", "CAppCmd_Create");
  LMessage(LMenuItem_Selected, record.get(), other.get()).Send();
  ASSERT_EQ(other->Scenes().Count(), 1u);
  // Exact comparison is fine, as 6.5 is the same number in the double it was set from and in the
  // float read here.
  EXPECT_EQ(other->Scenes().Scene(0)->GetFloat(kScnUpFade), 6.5f);
  // The crossfader frame's edits update the application's times.
  other->CrossfaderFrame().Edit(CrossFrame::kDownFade).SetValue(4.0);
  // The message is sent by hand, with the edit as its sender, to tell the frame that the value is
  // final, as the edit would after the user's entry.
  LMessage(CNumVol_Fix, &other->CrossfaderFrame().Edit(CrossFrame::kDownFade), &other->CrossfaderFrame()).Send();
  EXPECT_EQ(application.down_fade, 4.0);
}

}  // namespace

}  // namespace console_win_files_test
