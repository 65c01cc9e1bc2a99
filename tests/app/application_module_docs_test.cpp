// Module documents in the application, started in-process on the headless
// platform with a fresh home: every module kind that keeps a document names
// it to the cue sheet's targets after Save As and Open; at Quit each
// save-changes question stands over its own window, brought to the front;
// and an Equipment module of a restored set-up finds its definition in the
// shared equipment folder and whatever the case of its file's name.
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_mgr.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/runtime/main_loop.h"
#include "levels/module_registry.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "tests/support/app_fixture.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_module_docs_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSample[] = "sample-moving-head.qvdef";

using app_test::ChooseCommand;
using app_test::VisibleSaveDialogs;

class ApplicationModuleDocs : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-moddocs-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules,
                              RegisterSequencingModules, RegisterEquipmentModules, RegisterCueSheetModules});
  }
  void TearDown() override {
    platform::headless::HeadlessFilePanel().Reset();
    AppFixture::TearDown();
  }

  // The entry of the module last added to flow 0 with that kind's key name.
  static const CModuleEntry* LastOfKind(CApplication& application, uint32_t kind) {
    const CModuleChain& chain = application.Modules().Flow(0).chain;
    const CModuleEntry* found = nullptr;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (chain.At(position).key_name.View() == ModuleTypeName(kind)) found = &chain.At(position);
    }
    return found;
  }

  // The user runs `command` in `window` and answers its file panel with
  // `path`, keeping the file type the panel offers first.
  static void ChooseFile(CModuleWin& window, const char* command, const fs::path& path) {
    platform::headless::HeadlessFilePanel().SetUser([path](const platform::FilePanelRequest& request) {
      return platform::FilePanelAnswer{true, path.string(), request.selected_filter};
    });
    ChooseCommand(window, command);
    platform::headless::HeadlessFilePanel().SetUser({});
  }
};

struct DocKind {
  const char* label;
  uint32_t kind;
  const char* name;  // the module's name; empty: the kind's default
};

class ModuleDocNames : public ApplicationModuleDocs, public ::testing::WithParamInterface<DocKind> {};

// The user saves the module's document under one name, saves it again under
// another and opens the first: after each, the cue sheet's header line of
// the module's target names the document the window names.
TEST_P(ModuleDocNames, TheCueSheetTargetNamesTheDocumentAfterSaveAsAndOpen) {
  const DocKind& param = GetParam();
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(param.kind, param.name));
  const CModuleEntry* entry = LastOfKind(application, param.kind);
  ASSERT_NE(entry, nullptr);
  CModuleWin& window = *entry->window;
  // The Console's scene file belongs to its scene display.
  if (auto* console = dynamic_cast<CConsoleWin*>(&window)) {
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  }
  CCueSheetDoc& sheet = application.ShowCueSheet().Doc();
  ASSERT_TRUE(sheet.AddTarget(nullptr, CCueSheetDoc::NewOperation(entry->key_name.View(), entry->name.View(),
                                                                   static_cast<int32_t>(entry->suffix), "x")));
  ASSERT_EQ(sheet.TargetCount(), 1u);

  const std::string extension(window.DocumentExtension().empty() ? ".doc" : window.DocumentExtension());
  const fs::path first = m_home / ("first" + extension);
  const fs::path second = m_home / ("second" + extension);
  const auto names = [&](const char* stem) {
    EXPECT_NE(window.DocName().View().find(stem), std::string_view::npos) << window.DocName().View();
    EXPECT_EQ(entry->doc_name.View(), window.DocName().View()) << "the manager's name";
    EXPECT_EQ(sheet.TargetDocName(0).View(), window.DocName().View()) << "the target header's line";
  };
  ChooseFile(window, LStdCmd_SaveAs, first);
  ASSERT_TRUE(fs::exists(first)) << "Save As wrote nothing";
  names("first");
  ChooseFile(window, LStdCmd_SaveAs, second);
  names("second");
  ChooseFile(window, LStdCmd_Open, first);
  names("first");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModuleDocNames,
                         ::testing::Values(DocKind{"Console", 2, ""}, DocKind{"Chaser", 3, ""},
                                           DocKind{"Recorder", 5, ""}, DocKind{"Attenuator", 6, ""},
                                           DocKind{"Lookout", 8, ""}, DocKind{"Colors", 9, ""},
                                           DocKind{"SerialController", 12, ""}, DocKind{"Midi", 20, ""},
                                           DocKind{"PatchBay", kModuleKindPatch, ""},
                                           DocKind{"Equipment", kModuleKindEquipment, kSample}),
                         [](const ::testing::TestParamInfo<DocKind>& info) { return std::string(info.param.label); });

// At Quit two Consoles hold untitled changes: each question comes with its
// own Console brought to the front right behind it.
TEST_F(ApplicationModuleDocs, EachQuitQuestionStandsInFrontOfTheConsoleItAsksFor) {
  CApplication& application = StartApp();
  std::vector<CConsoleWin*> consoles;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
    auto* console = dynamic_cast<CConsoleWin*>(LastOfKind(application, CConsoleWin::kKind)->window.get());
    ASSERT_NE(console, nullptr);
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    ChooseCommand(*console, "CAppCmd_Create");  // records a scene: a change not saved
    ASSERT_TRUE(console->Scenes().Modified());
    consoles.push_back(console);
  }
  // The flow chart goes in front, as when the user chooses Quit there.
  application.FlowChart()->SelectWindow();

  struct Asked {
    LWindow* owner;
    LWindow* behind;
  };
  std::vector<Asked> asked;
  std::unique_ptr<platform::WakeTimer> answer;
  answer = m_loop.CreateWakeTimer([&] {
    const std::vector<CSaveChangesDialog*> dialogs = VisibleSaveDialogs();
    if (dialogs.size() != 1) {
      ADD_FAILURE() << dialogs.size() << " questions up at once";
      for (CSaveChangesDialog* dialog : dialogs) dialog->SetResult(LModalDialog::kResultEscape);
      return;
    }
    LWindow* const window = dialogs[0]->Window();
    asked.push_back({window->ParentWindow(), LWindow::NextInOrder(window)});
    // Don't Save for the first, then Cancel, which keeps the application.
    dialogs[0]->SetResult(asked.size() == 1 ? CSaveChangesDialog::kResultDontSave : LModalDialog::kResultEscape);
    answer->Arm(0);
  });
  answer->Arm(0);
  EXPECT_FALSE(application.MainLoop().RequestQuit());
  ASSERT_EQ(asked.size(), 2u);
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].owner, consoles[i]->Window()) << "question " << i << " is not over its Console";
    EXPECT_EQ(asked[i].behind, consoles[i]->Window()) << "question " << i << ": its Console is not in front";
  }
  for (CConsoleWin* console : consoles) console->Scenes().SetModified(false);
}

struct PlacedDefinition {
  const char* label;
  bool shared;            // in the shared "Quorvane Equipments" folder, else the user's own
  const char* file_name;  // the module is named "My Spot.qvdef"
};

class RestoredEquipment : public ApplicationModuleDocs, public ::testing::WithParamInterface<PlacedDefinition> {};

// An Equipment module saved with the set-up comes back at the next start
// when its definition moved to the shared folder (in a sub-folder), or when
// its file's name differs in case only.
TEST_P(RestoredEquipment, ComesBackWhereverItsDefinitionIsFound) {
  const PlacedDefinition& param = GetParam();
  const fs::path sample = *LocationToPath(JoinPath(GetSharedSupportPath("Equipments"), kSample));
  const fs::path user_folder = *LocationToPath(GetAdditionEquipmentsFolder());
  fs::create_directories(user_folder);
  fs::copy_file(sample, user_folder / "My Spot.qvdef");
  {
    CApplication& application = StartApp();
    ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, "My Spot.qvdef"));
    StopApp();
  }
  const fs::path folder =
      param.shared ? fs::path(*LocationToPath(GetSharedEquipmentsFolder())) / "Spots" : user_folder / "Spots";
  fs::create_directories(folder);
  fs::rename(user_folder / "My Spot.qvdef", folder / param.file_name);

  CApplication& application = StartApp();
  const CModuleEntry* entry = LastOfKind(application, kModuleKindEquipment);
  ASSERT_NE(entry, nullptr) << "the Equipment module was dropped";
  EXPECT_EQ(entry->name.View(), "My Spot.qvdef");
  EXPECT_NE(dynamic_cast<CEquipmentWin*>(entry->window.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, RestoredEquipment,
                         ::testing::Values(PlacedDefinition{"Shared", true, "My Spot.qvdef"},
                                           PlacedDefinition{"OtherCase", false, "MY SPOT.QVDEF"},
                                           PlacedDefinition{"SharedOtherCase", true, "my spot.QvDef"}),
                         [](const ::testing::TestParamInfo<PlacedDefinition>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace

}  // namespace application_module_docs_test
