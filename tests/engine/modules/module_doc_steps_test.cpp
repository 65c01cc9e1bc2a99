#include "engine/modules/module_doc_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/records/read_faults.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/windows/window_style.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_doc_steps_test {

namespace {

using module_test::TestModuleWin;

constexpr char kSaveTypes[] = "PBAYFFMT";  // the Patch bay's save types: one list of the app's resources

class ModuleDocSteps : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    panel().Reset();
    panel().SetUser([this](const platform::FilePanelRequest&) {
      return platform::FilePanelAnswer{!chosen.empty(), chosen, 0};
    });
  }
  void TearDown() override {
    panel().Reset();
    window_support::WindowTest::TearDown();
  }
  static platform::headless::RecordingFilePanel& panel() { return platform::headless::HeadlessFilePanel(); }

  window_support::WindowOwner manager;
  file_test::TempTree files;
  std::string chosen;  // the panel's answer; empty cancels
};

TEST(ModuleDocStepsNames, TheTitleDropsOnlyTheLastExtensionOfTheFileName) {
  const struct {
    const char* file;
    const char* title;
  } cases[] = {
      {"/show/Front.dma", "Front"},
      {"/show/rig.v2.dmp", "rig.v2"},
      {"/show/.dma", ".dma"},  // all extension: kept whole
      {"/show/Notes", "Notes"},
  };
  for (const auto& c : cases) EXPECT_EQ(module_doc::TitleName(LocationFromPath(c.file)), c.title) << c.file;
  EXPECT_EQ(module_doc::TitleName(LStr()), "");
}

TEST_F(ModuleDocSteps, TakingAFileNamesTheTitleAndRemembersItsFolderUntitledKeepsTheFolder) {
  TestModuleWin window(&manager, nullptr);
  LStr folder;
  CModuleDocSteps steps(window, {"PBAYFFLT", kSaveTypes, "untitled.dma", &folder, CModuleDocTitle::kWithoutExtension},
                        nullptr, nullptr, nullptr);
  EXPECT_TRUE(steps.IsUntitled());
  steps.SetFile(files.Location("show/Front.dma"));
  EXPECT_EQ(steps.File(), files.Location("show/Front.dma"));
  EXPECT_EQ(window.DocName().View(), "Front");
  LStr expected_folder;
  ASSERT_TRUE(NormalizeRelativePath(files.Location("show/Front.dma"), expected_folder));
  EXPECT_EQ(folder, expected_folder);
  EXPECT_FALSE(steps.IsUntitled());

  steps.SetFile(LStr());
  EXPECT_TRUE(steps.File().IsEmpty());
  EXPECT_TRUE(window.DocName().IsEmpty());
  EXPECT_EQ(folder, expected_folder);
}

TEST_F(ModuleDocSteps, ThePanelsStartAtTheFileOrElseTheRememberedFolderAndProposeTheUntitledName) {
  files.WriteFile("show/Front.dmp", "x");
  files.WriteFile("other/place/Back.dmp", "x");
  const LStr folder = files.Location("other/place");  // as TakeFile remembers it
  chosen = files.Path("show/New.dmp");
  EXPECT_EQ(module_doc::ChooseToSave(kSaveTypes, LStr(), folder, "untitled.dmp"), files.Location("show/New.dmp"));
  ASSERT_EQ(panel().Requests().size(), 1u);
  const platform::FilePanelRequest& untitled = panel().Requests().back();
  EXPECT_EQ(untitled.kind, platform::FilePanelKind::kSave);
  EXPECT_EQ(untitled.directory.rfind(files.Path("other"), 0), 0u) << untitled.directory;
  EXPECT_EQ(untitled.file_name, "untitled.dmp");
  EXPECT_FALSE(untitled.name_filters.empty()) << "the types of the list";

  // With a file, both panels start on it, and the folder is passed over.
  module_doc::ChooseToSave(kSaveTypes, files.Location("show/Front.dmp"), files.Location(), "untitled.dmp");
  ASSERT_EQ(panel().Requests().size(), 2u);
  EXPECT_EQ(panel().Requests().back().directory, files.Path("show"));
  EXPECT_EQ(panel().Requests().back().file_name, "Front.dmp");
  module_doc::ChooseToOpen(kSaveTypes, files.Location("show/Front.dmp"), files.Location());
  ASSERT_EQ(panel().Requests().size(), 3u);
  EXPECT_EQ(panel().Requests().back().kind, platform::FilePanelKind::kOpen);
  EXPECT_EQ(panel().Requests().back().directory, files.Path("show"));

  chosen.clear();  // cancelled
  EXPECT_TRUE(module_doc::ChooseToOpen(kSaveTypes, LStr(), folder).IsEmpty());

  // Neither a file nor a remembered folder: both panels start in the user's
  // documents folder, not in the folder the program was started from.
  const std::optional<std::string> documents = LocationToPath(StdFolder(LStdFolder::kDocuments));
  ASSERT_TRUE(documents && !documents->empty());
  ASSERT_NE(*documents, std::filesystem::current_path().string());
  module_doc::ChooseToSave(kSaveTypes, LStr(), LStr(), "untitled.dmp");
  module_doc::ChooseToOpen(kSaveTypes, LStr(), LStr());
  ASSERT_EQ(panel().Requests().size(), 6u);
  for (size_t k : {4u, 5u}) EXPECT_EQ(panel().Requests()[k].directory, *documents) << k;
  EXPECT_EQ(panel().Requests()[4].file_name, "untitled.dmp") << "the proposed name stays";
}

// A module window whose save question is answered by the test, over a
// document that is one text.
class AnsweringWin final : public CModuleWin {
 public:
  explicit AnsweringWin(LHandler* manager)
      : CModuleWin(manager, nullptr,
                   LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr) {}
  uint32_t AskSaveChanges(std::string_view doc_name, uint32_t) override {
    asked.push_back(SaveQuestionName(doc_name));
    return answer;
  }
  uint32_t answer = CSaveChangesDialog::kAnswerSave;
  std::vector<std::string> asked;
};

struct StepsRig {
  explicit StepsRig(LHandler* manager, CModuleDocTitle title = CModuleDocTitle::kFileName)
      : window(manager),
        steps(window, {"PBAYFFLT", kSaveTypes, "untitled.dmp", &folder, title}, [this] { return modified; },
              [this](const LStr& location) {
                read.push_back(location);
                if (fault_at >= 0) LReadFaults::NoteDamage(static_cast<uint64_t>(fault_at));
                return readable ? CModuleDocRead::kDocument : CModuleDocRead::kNotRead;
              },
              [this](const LStr& location) {
                written.push_back(location);
                if (!writable) return false;
                modified = false;
                return true;
              }) {
    window.SetModuleName("Patch #1", "Patch", "Patch", 0);
    steps.tell = [this](std::string_view text) { told.emplace_back(text); };
  }
  AnsweringWin window;
  LStr folder;
  CModuleDocSteps steps;
  bool modified = true;
  bool readable = true;
  bool writable = true;
  int64_t fault_at = -1;  // where the reader finds the file damaged (-1: nowhere)
  std::vector<std::string> told;  // the file messages
  std::vector<LStr> read;
  std::vector<LStr> written;
};

// The question before a titled document is given up names the module and
// the file; its Save writes that file without a panel; a write that fails
// goes on to the Save panel, and a failed Save As says so and keeps the file.
TEST_F(ModuleDocSteps, SaveInTheQuestionWritesTheTitledFileAndAFailedWriteGoesToThePanel) {
  StepsRig rig(&manager);
  rig.steps.SetFile(files.Location("show/Front.dmp"));
  EXPECT_EQ(rig.window.ComposedTitle().View(), "Patch #1-Front.dmp");
  EXPECT_TRUE(rig.steps.AskToGoOn(CSaveChangesDialog::kQuestionClose));
  ASSERT_EQ(rig.window.asked.size(), 1u);
  EXPECT_EQ(rig.window.asked[0], "Patch #1-Front.dmp");
  ASSERT_EQ(rig.written.size(), 1u);
  EXPECT_EQ(rig.written[0], files.Location("show/Front.dmp"));
  EXPECT_TRUE(panel().Requests().empty()) << "no panel for a titled document";
  EXPECT_TRUE(rig.steps.AskToGoOn(CSaveChangesDialog::kQuestionClose)) << "nothing unsaved: no question";
  EXPECT_EQ(rig.window.asked.size(), 1u);

  // The file cannot be written: that is told, naming it, and Save goes on
  // to the panel; the chosen file cannot be written either: told again, the
  // file stays.
  rig.modified = true;
  rig.writable = false;
  chosen = files.Path("show/Other.dmp");
  EXPECT_FALSE(rig.steps.Save());
  EXPECT_EQ(panel().Requests().size(), 1u);
  ASSERT_EQ(rig.told.size(), 2u);
  EXPECT_NE(rig.told[0].find(files.Path("show/Front.dmp")), std::string::npos) << rig.told[0];
  EXPECT_NE(rig.told[1].find(files.Path("show/Other.dmp")), std::string::npos) << rig.told[1];
  EXPECT_EQ(rig.steps.File(), files.Location("show/Front.dmp"));
  rig.window.answer = CSaveChangesDialog::kAnswerSave;
  EXPECT_FALSE(rig.steps.AskToGoOn(CSaveChangesDialog::kQuestionSave)) << "a save that did not happen stops";
  rig.window.answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(rig.steps.AskToGoOn(CSaveChangesDialog::kQuestionSave));

  // An untitled document is asked for by the untitled name.
  StepsRig untitled(&manager);
  untitled.window.answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_FALSE(untitled.steps.AskToGoOn(CSaveChangesDialog::kQuestionClose));
  EXPECT_EQ(untitled.window.asked, std::vector<std::string>{"Patch #1-untitled.dmp"});
}

// Open asks first, then reads the chosen file, which becomes the
// document's; a file the reader refuses is named with the reason and leaves
// the document's file (a window whose reader says why gives its own
// open_failed); a kind whose title drops the extension shows the name
// without it.
TEST_F(ModuleDocSteps, OpenReadsTheChosenFileAndARefusedFileChangesNothing) {
  StepsRig rig(&manager, CModuleDocTitle::kWithoutExtension);
  rig.window.answer = CSaveChangesDialog::kAnswerDontSave;
  chosen = files.Path("show/Rig.dmp");
  EXPECT_TRUE(rig.steps.Open());
  EXPECT_EQ(rig.window.asked.size(), 1u);
  EXPECT_EQ(rig.read, std::vector<LStr>{files.Location("show/Rig.dmp")});
  EXPECT_EQ(rig.steps.File(), files.Location("show/Rig.dmp"));
  EXPECT_EQ(rig.window.ComposedTitle().View(), "Patch #1-Rig");
  LStr folder;
  ASSERT_TRUE(NormalizeRelativePath(files.Location("show/Rig.dmp"), folder));
  EXPECT_EQ(rig.folder, folder) << "the kind remembers the folder";

  rig.modified = false;
  rig.readable = false;
  files.WriteFile("show/Notes.txt", "no patch");
  chosen = files.Path("show/Notes.txt");
  EXPECT_FALSE(rig.steps.Open());
  ASSERT_EQ(rig.told.size(), 1u);
  EXPECT_NE(rig.told[0].find("\u201c" + files.Path("show/Notes.txt") + "\u201d could not be opened"), std::string::npos)
      << rig.told[0];
  int refused = 0;
  rig.steps.open_failed = [&](const LStr&) { ++refused; };
  EXPECT_FALSE(rig.steps.Open());
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(rig.told.size(), 1u) << "the window's own answer replaces the message";
  EXPECT_EQ(rig.steps.File(), files.Location("show/Rig.dmp"));
  EXPECT_EQ(rig.window.ComposedTitle().View(), "Patch #1-Rig");
}

// A fault the chunk reader notes while reading is told with its byte: a
// file read as far as it goes opens and says where the reading stopped; a
// refused one says it is damaged there; a refusal without a fault keeps the
// reason that cannot tell another kind from damage.
TEST_F(ModuleDocSteps, AFaultTheReaderFoundIsToldWithItsByte) {
  StepsRig rig(&manager);
  rig.modified = false;
  files.WriteFile("show/Cut.dmp", "cut short");
  chosen = files.Path("show/Cut.dmp");
  const std::string named = "\u201c" + files.Path("show/Cut.dmp") + "\u201d ";
  rig.fault_at = 42;
  EXPECT_TRUE(rig.steps.Open());
  EXPECT_EQ(rig.steps.File(), files.Location("show/Cut.dmp"));
  rig.readable = false;
  EXPECT_FALSE(rig.steps.Open());
  rig.fault_at = -1;
  EXPECT_FALSE(rig.steps.Open());
  ASSERT_EQ(rig.told.size(), 3u);
  EXPECT_NE(rig.told[0].find(named + "is damaged at byte 42: only what comes before it was read"), std::string::npos)
      << rig.told[0];
  EXPECT_NE(rig.told[1].find(named + "could not be opened: It is damaged at byte 42."), std::string::npos)
      << rig.told[1];
  EXPECT_NE(rig.told[2].find(named + "could not be opened: It is not a document of this kind, or it is damaged."),
            std::string::npos)
      << rig.told[2];
}

}  // namespace

}  // namespace module_doc_steps_test
