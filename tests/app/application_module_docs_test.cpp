// Module documents in the application, started in-process on the headless
// platform with a fresh home: every module kind that keeps a document names
// it to the cue sheet's targets after Save As and Open; at Quit each
// save-changes question stands over its own window, brought to the front;
// and an Equipment module of a restored set-up finds its definition in the
// shared equipment folder and whatever the case of its file's name. Opening a
// document leaves nothing to undo in any window that keeps one.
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
#include "levels/colors/colors_win.h"
#include "levels/lookout/lookout_win.h"
#include "levels/module_registry.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "tests/support/app_fixture.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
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

  // Adds a module of the kind from the menu and answers its window, with
  // its document shown (the Console's belongs to its scene display).
  static CModuleWin& AddShownModule(CApplication& application, uint32_t kind, const char* name) {
    EXPECT_TRUE(application.AddModuleFromMenu(kind, name));
    const CModuleEntry* entry = LastOfKind(application, kind);
    EXPECT_NE(entry, nullptr);
    CModuleWin& window = *entry->window;
    if (auto* console = dynamic_cast<CConsoleWin*>(&window)) {
      LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    }
    return window;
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

struct KeptDoc {
  const char* label;
  uint32_t kind;
  const char* name;                           // the module's name; empty: the kind's default
  std::vector<const char*> changes;           // menu commands that change the document; none: left out of the close check
  const char* title;                          // the document's name in the title after "<module>-"
  bool file_kept = true;                      // false: the kind keeps its document in the preferences, not its file
};

class ModuleDocKept : public ApplicationModuleDocs, public ::testing::WithParamInterface<KeptDoc> {
 protected:
  // The module of the kind, with its document shown.
  CModuleWin& AddModule(CApplication& application) {
    return AddShownModule(application, GetParam().kind, GetParam().name);
  }
  // The kind's change commands; a mode command that is a toggle is left
  // out while its mode is already on (a restored window may have it on).
  // The Colors window gets one frame more first, typed into its count field.
  static void Change(CModuleWin& window) {
    if (auto* const colors = dynamic_cast<CColorsWin*>(&window)) {
      CNumVol& count = colors->CountField();
      count.SetValue(static_cast<float>(colors->Frames().Count() + 1));
      LMessage(CNumVol_Fix, &count, count.Parent()).Send();
    }
    auto* const lookout = dynamic_cast<CLookoutWin*>(&window);
    auto* const equipment = dynamic_cast<CEquipmentWin*>(&window);
    for (const char* command : GetParam().changes) {
      const std::string_view name(command);
      if (lookout && name == "CLkoCmd_FvMode" && lookout->IsFieldViewMode()) continue;
      if (lookout && name == "CLkoCmd_FvEdit" && lookout->IsEditMode()) continue;
      if (equipment && name == "CEqpCmd_ScnMode" && equipment->SceneMode()) continue;
      ChooseCommand(window, command);
    }
  }
  // The folder the next Save As panel of `window` opens in (the panel is
  // cancelled).
  static std::string SaveAsFolder(CModuleWin& window) {
    std::string folder;
    platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest& request) {
      folder = request.directory;
      return platform::FilePanelAnswer{false, {}, 0};
    });
    ChooseCommand(window, LStdCmd_SaveAs);
    platform::headless::HeadlessFilePanel().SetUser({});
    return fs::path(folder).lexically_normal().string();
  }
};

// Every module kind keeps its document over a restart: the window comes
// back titled "<module>-<document>" and unchanged; the panels of a new
// module of the kind start in the folder its documents were saved to; and
// Save in the close question names the module and its document and writes
// that file, with no panel. The MIDI module keeps its mappings in the
// preferences, not its file: it comes back with them, untitled.
TEST_P(ModuleDocKept, TheDocumentComesBackAfterARestartAndSaveInTheCloseQuestionWritesIt) {
  const KeptDoc& param = GetParam();
  const fs::path folder = m_home / "show";
  fs::create_directories(folder);
  std::string title;
  fs::path file;
  {
    CApplication& application = StartApp();
    CModuleWin& window = AddModule(application);
    Change(window);
    const std::string extension(window.DocumentExtension());
    file = folder / ("doc" + extension);
    ChooseFile(window, LStdCmd_SaveAs, file);
    ASSERT_TRUE(fs::exists(file)) << "Save As wrote nothing";
    title = window.ComposedTitle().ToString();
    EXPECT_EQ(title, std::string(window.ModuleName().View()) + "-" + param.title);
    EXPECT_FALSE(window.HasUnsavedDocument());
    StopApp();
  }
  CApplication& application = StartApp();
  const CModuleEntry* entry = LastOfKind(application, param.kind);
  ASSERT_NE(entry, nullptr);
  CModuleWin& window = *entry->window;
  const CModuleWin* const closed = &window;
  if (!param.file_kept) title = window.ModuleName().ToString();
  EXPECT_EQ(window.ComposedTitle().ToString(), title) << "the title after the restart";
  EXPECT_EQ(window.Window()->GetTitle().ToString(), title);
  EXPECT_FALSE(window.HasUnsavedDocument()) << "the document came back unchanged";

  CModuleWin& second = AddModule(application);
  EXPECT_EQ(SaveAsFolder(second), folder.lexically_normal().string()) << "a new module's Save As starts where the kind saved";

  if (param.changes.empty()) return;
  Change(window);
  ASSERT_TRUE(window.HasUnsavedDocument());
  const std::string before = file_test::ReadFile(file.string());
  const std::string module_name = window.ModuleName().ToString();
  const size_t panels = platform::headless::HeadlessFilePanel().Requests().size();
  std::string asked;
  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([&] {
    const std::vector<CSaveChangesDialog*> dialogs = VisibleSaveDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    asked = dialogs[0]->Message();
    dialogs[0]->SetResult(LModalDialog::kResultDefault);  // Save
  });
  answer->Arm(0);
  ChooseCommand(window, LStdCmd_Close);
  EXPECT_NE(asked.find(module_name), std::string::npos)
      << "the question names the module: " << asked;
  EXPECT_NE(asked.find(fs::path(file).filename().string()), std::string::npos)
      << "the question names the document: " << asked;
  EXPECT_EQ(platform::headless::HeadlessFilePanel().Requests().size(), panels) << "Save showed a panel";
  EXPECT_NE(file_test::ReadFile(file.string()), before) << "the document's file was not written";
  EXPECT_FALSE(application.Modules().FindWindow(closed).IsFound()) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ModuleDocKept,
    ::testing::Values(KeptDoc{"Console", 2, "", {"CAppCmd_Create"}, "doc"},
                      KeptDoc{"Chaser", 3, "", {"CAppCmd_Create"}, "doc.dmc"},
                      KeptDoc{"Recorder", 5, "", {}, "doc.dmx"},
                      KeptDoc{"Attenuator", 6, "", {"CAppCmd_Create"}, "doc.dma"},
                      KeptDoc{"Lookout", 8, "", {"CLkoCmd_FvMode", "CLkoCmd_FvEdit", "CAppCmd_Create"}, "doc.dfv"},
                      KeptDoc{"Colors", 9, "", {"CCesCmd_CedEvn"}, "doc"},
                      KeptDoc{"SerialController", 12, "", {"CAppCmd_Create"}, "doc.dsc"},
                      KeptDoc{"Midi", 20, "", {}, "doc.dmd", false},
                      KeptDoc{"PatchBay", kModuleKindPatch, "", {"CAppCmd_Create"}, "doc"},
                      KeptDoc{"Equipment", kModuleKindEquipment, kSample, {"CEqpCmd_ScnMode", "CAppCmd_Create"},
                              "doc.dme"}),
    [](const ::testing::TestParamInfo<KeptDoc>& info) { return std::string(info.param.label); });

// The cue sheet in the table below: not a kind the module menu adds.
constexpr uint32_t kTheCueSheet = ~0u;

struct UndoneDoc {
  const char* label;
  uint32_t kind;     // a module kind, or kTheCueSheet
  const char* name;  // the module's name; empty: the kind's default
  const char* change;  // a menu command that makes one undoable change
  std::vector<const char*> modes = {};  // menu commands that set up a mode the change needs, chosen first
};

class ModuleDocUndo : public ApplicationModuleDocs, public ::testing::WithParamInterface<UndoneDoc> {
 protected:
  CModuleWin& ShowWindow(CApplication& application) {
    const UndoneDoc& param = GetParam();
    if (param.kind == kTheCueSheet) return application.ShowCueSheet();
    return AddShownModule(application, param.kind, param.name);
  }
  // Whether the Edit menu offers `command` when the user opens it over
  // `window`.
  static bool Offered(CModuleWin& window, const char* command) {
    window.SelectWindow();
    RunMenuReadyPass(&window);
    return LMenuBar::Main() && LMenuBar::Main()->FindEnabledByCommand(command) != nullptr;
  }
};

// A document is changed twice after it was saved, one change is undone, and
// the user opens the saved file and answers Don't Save: the steps recorded
// on the document given up are gone, Undo and Redo are both disabled.
TEST_P(ModuleDocUndo, OpeningADocumentLeavesNothingToUndoOrRedo) {
  const UndoneDoc& param = GetParam();
  CApplication& application = StartApp();
  CModuleWin& window = ShowWindow(application);
  for (const char* mode : param.modes) ChooseCommand(window, mode);
  ChooseCommand(window, param.change);
  const fs::path file = m_home / ("doc" + std::string(window.DocumentExtension()));
  ChooseFile(window, LStdCmd_SaveAs, file);
  ASSERT_TRUE(fs::exists(file)) << "Save As wrote nothing";
  ChooseCommand(window, param.change);
  ASSERT_TRUE(Offered(window, LStdCmd_Undo)) << "the change is no step to undo";
  ChooseCommand(window, LStdCmd_Undo);
  ASSERT_TRUE(Offered(window, LStdCmd_Redo));
  ASSERT_TRUE(Offered(window, LStdCmd_Undo)) << "the first change is still a step";

  std::unique_ptr<platform::WakeTimer> answer = m_loop.CreateWakeTimer([] {
    for (CSaveChangesDialog* dialog : VisibleSaveDialogs()) dialog->SetResult(CSaveChangesDialog::kResultDontSave);
  });
  answer->Arm(0);
  ChooseFile(window, LStdCmd_Open, file);
  EXPECT_FALSE(Offered(window, LStdCmd_Undo)) << "a step of the document given up";
  EXPECT_FALSE(Offered(window, LStdCmd_Redo));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ModuleDocUndo,
    ::testing::Values(UndoneDoc{"Console", 2, "", "CAppCmd_Create"}, UndoneDoc{"Chaser", 3, "", "CAppCmd_Create"},
                      UndoneDoc{"Attenuator", 6, "", "CAppCmd_Create"},
                      UndoneDoc{"Lookout", 8, "", "CAppCmd_Create", {"CLkoCmd_FvMode", "CLkoCmd_FvEdit"}},
                      UndoneDoc{"Colors", 9, "", "CCesCmd_CedEvn"},
                      UndoneDoc{"SerialController", 12, "", "CAppCmd_Create"},
                      UndoneDoc{"Midi", 20, "", "CAppCmd_Create"},
                      UndoneDoc{"PatchBay", kModuleKindPatch, "", "CAppCmd_Create"},
                      UndoneDoc{"Equipment", kModuleKindEquipment, kSample, "CAppCmd_Create", {"CEqpCmd_ScnMode"}},
                      UndoneDoc{"CueSheet", kTheCueSheet, "", "CAppCmd_Create"}),
    [](const ::testing::TestParamInfo<UndoneDoc>& info) { return std::string(info.param.label); });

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
