// Documents that do not open, as a user meets them: named on the command
// line (the launch's open commands) or held by a restored set-up, in the
// application started in-process on the headless platform with a fresh home.
// Each is answered by one message naming the file and the reason, and
// changes nothing it should not; the message boxes are answered by a timer
// that looks for them at every turn of the loop.
#include "app/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/location.h"
#include "foundation/runtime/main_loop.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/lookout/lookout_win.h"
#include "levels/module_registry.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "remote/module_registry.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/app_fixture.h"
#include "tests/support/file_support.h"
#include "tests/support/socket_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_file_errors_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSample[] = "sample-moving-head.qvdef";

// Answers each message box that comes up while it lives (OK, or Cancel when
// `cancel` is set) and keeps its text.
class MessageAnswers {
 public:
  explicit MessageAnswers(platform::EventLoop& loop) : m_timer(loop.CreateWakeTimer([this] { Look(); })) {
    m_timer->Arm(1);
  }
  std::vector<std::string> texts;
  bool cancel = false;

 private:
  void Look() {
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      auto* box = dynamic_cast<CSimpleMessageDialog*>(window->GetFrame());
      if (!box || !window->IsVisible()) continue;
      texts.push_back(box->Message());
      LMessage(cancel ? LDialog_Escape : LDialog_Default, box, box).Send();
      break;
    }
    m_timer->Arm(1);
  }
  std::unique_ptr<platform::WakeTimer> m_timer;
};

// A file of `size` bytes that starts with `head`, the rest a hole.
void WriteLong(const fs::path& path, const std::string& head, uint64_t size) {
  std::ofstream(path, std::ios::binary) << head;
  fs::resize_file(path, size);
}

class ApplicationFileErrors : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-fileerr-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules,
                              RegisterSequencingModules, RegisterEquipmentModules, RegisterCueSheetModules});
  }
  void TearDown() override {
    platform::headless::HeadlessFilePanel().Reset();
    AppFixture::TearDown();
  }

  // The file named at launch, as the command line names it; the loop runs
  // the open command and what it queues.
  void OpenAtLaunch(const fs::path& path) {
    const std::vector<std::string> paths = {path.string()};
    SendLaunchOpenCommands(&m_application->MainLoop(), paths);
    for (int turn = 0; turn < 5; ++turn) m_loop.RunOnce(0);
  }

  template <class Window>
  Window* AddModule(uint32_t kind, std::string_view name = {}) {
    if (!m_application->AddModuleFromMenu(kind, name)) return nullptr;
    return FindWindow<Window>(*m_application);
  }

  static std::string OpenError(const fs::path& path, const std::string& reason) {
    return "The file \u201c" + path.string() + "\u201d could not be opened: " + reason + ".";
  }
  static std::string PartRead(const fs::path& path, size_t at) {
    return "The file \u201c" + path.string() + "\u201d is damaged at byte " + std::to_string(at) +
           ": only what comes before it was read. Save the document under another name to keep the file as it is.";
  }
};

// Named at launch: a missing file, a folder, a FIFO, a form that is no cue sheet and
// documents past the size their window reads each give one message with the
// path and the reason, no log line (a missing file is no file "no module
// opens"), and leave the windows' documents as they were. The large ones
// are refused before they are read: no read holds the main loop up.
TEST_F(ApplicationFileErrors, ADocumentThatDoesNotOpenIsNamedOnceWithItsReason) {
  StartApp();
  auto* recorder = AddModule<CRecorderWin>(CRecorderWin::kKind);
  ASSERT_NE(recorder, nullptr);
  auto* bay = AddModule<CPatchBayWin>(kModuleKindPatch);
  ASSERT_NE(bay, nullptr);
  fs::create_directory(m_home / "folder.dme");
  ASSERT_EQ(mkfifo((m_home / "pipe.dmx").c_str(), 0600), 0);
  std::ofstream(m_home / "damaged.dmq", std::ios::binary) << std::string("ZOZO\0\0\0\x0c", 8) << "not a sheet!";
  WriteLong(m_home / "long.dmx", "DMXF", 200u << 20);
  WriteLong(m_home / "long.dmp", std::string("ZOZO\0\0\0\x04", 8) + "DMXP", 200u << 20);
  struct Case {
    const char* name;
    std::string reason;
  };
  const Case cases[] = {
      {"missing.dmq", "No such file or directory"},
      {"missing.dmc", "No such file or directory"},
      {"folder.dme", "Is a directory"},
      {"pipe.dmx", "Not a regular file"},
      {"damaged.dmq", "It is not a document of this kind"},
      {"long.dmx", "It is larger than 64 MB, the most a document of this kind may be"},
      {"long.dmp", "It is larger than 16 MB, the most a document of this kind may be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageAnswers answers(m_loop);
    testutil::LogCapture log;
    OpenAtLaunch(m_home / c.name);
    EXPECT_EQ(answers.texts, std::vector<std::string>{OpenError(m_home / c.name, c.reason)});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
  }
  EXPECT_TRUE(recorder->DocumentLocation().IsEmpty());
  EXPECT_FALSE(recorder->IsModified());
  EXPECT_TRUE(bay->DocFile().IsEmpty());
}

// In module windows with a document, as the user meets it through File:
// Save As to a place that cannot take the file (a file stands where its
// folder should be, which refuses the write whoever runs the test), Open of
// a missing file and Open of a file that is no document of the kind. Each
// gives one message that names the file.
TEST_F(ApplicationFileErrors, AFailedSaveOrOpenInAModuleWindowNamesTheFile) {
  StartApp();
  std::ofstream(m_home / "blocked") << "a file where a folder should be";
  struct Case {
    const char* label;
    std::function<CModuleWin*()> add;
    const char* extension;
  };
  const Case cases[] = {
      {"Console",
       [this]() -> CModuleWin* {
         auto* console = AddModule<CConsoleWin>(CConsoleWin::kKind);
         // The scene file's commands belong to the scene display.
         if (console) LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
         return console;
       },
       ".dms"},
      {"Recorder", [this] { return AddModule<CRecorderWin>(CRecorderWin::kKind); }, ".dmx"},
      {"Lookout", [this] { return AddModule<CLookoutWin>(CLookoutWin::kKind); }, ".dfv"},
      {"Attenuator", [this] { return AddModule<CAttenuatorWin>(CAttenuatorWin::kKind); }, ".dma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CModuleWin* window = c.add();
    ASSERT_NE(window, nullptr);
    const fs::path damaged = m_home / (std::string("damaged") + c.extension);
    std::ofstream(damaged, std::ios::binary) << "no document at all";
    const struct {
      const char* command;
      fs::path file;
      const char* said;
    } steps[] = {
        {LStdCmd_SaveAs, m_home / "blocked" / (std::string("show") + c.extension), "could not be written"},
        {LStdCmd_Open, m_home / (std::string("missing") + c.extension), "could not be opened"},
        {LStdCmd_Open, damaged, "could not be opened"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.file.string());
      platform::headless::HeadlessFilePanel().SetUser([&step](const platform::FilePanelRequest& request) {
        return platform::FilePanelAnswer{true, step.file.string(), request.selected_filter};
      });
      MessageAnswers answers(m_loop);
      LMenu menu(nullptr, "File");
      LMenuItem item(&menu, "Item", step.command);
      LMessage(LMenuItem_Selected, &item, window).Send();
      ASSERT_EQ(answers.texts.size(), 1u);
      EXPECT_NE(answers.texts[0].find("\u201c" + step.file.string() + "\u201d " + step.said), std::string::npos)
          << answers.texts[0];
    }
  }
}

// A file that opens but does not read as a document says which it is: not a
// document of the kind (another kind's document, text, noise), or one that
// is damaged, with the byte where the reading found the fault. Cue sheets
// and equipment documents named at launch, the other kinds through their
// window's Open. A sheet cut short past its head is read as far as it goes,
// as before: no message.
TEST_F(ApplicationFileErrors, AFileThatDoesNotReadSaysWhetherItIsAnotherKindOrDamagedAndWhere) {
  StartApp();
  auto* equipment = AddModule<CEquipmentWin>(kModuleKindEquipment, kSample);
  auto* chaser = AddModule<CChaserWin>(CChaserWin::kKind);
  auto* bay = AddModule<CPatchBayWin>(kModuleKindPatch);
  auto* recorder = AddModule<CRecorderWin>(CRecorderWin::kKind);
  ASSERT_TRUE(equipment && chaser && bay && recorder);
  const std::string sheet = file_test::ReadSourceFile("tests/cuesheet/playback/three_cues.dmq");
  const std::string chases = file_test::ReadSourceFile("tests/sequencing/chaser/three_chases.dmc");
  ASSERT_TRUE(equipment->Write(LocationFromPath((m_home / "whole.dme").string())));
  const std::string scenes = file_test::ReadFile((m_home / "whole.dme").string());
  ASSERT_GT(scenes.size(), 100u);
  std::string noise(600, '\0');
  std::mt19937 random(12);
  for (char& byte : noise) byte = static_cast<char>(random());
  const std::string other_kind = "It is not a document of this kind";
  const auto damaged_at = [](size_t at) { return "It is damaged at byte " + std::to_string(at); };
  struct Case {
    const char* name;
    std::string bytes;
    CModuleWin* window;  // opened by its Open; null: named at launch
    std::string reason;
  };
  const Case cases[] = {
      {"chases.dmq", chases, nullptr, other_kind},
      {"notes.dmq", "Cue 1: house lights\n", nullptr, other_kind},
      {"noise.dmq", noise, nullptr, other_kind},
      {"head.dmq", sheet.substr(0, 10), nullptr, damaged_at(10)},
      {"sheet.dme", sheet, nullptr, other_kind},
      {"cut.dme", scenes.substr(0, 100), nullptr, damaged_at(100)},
      {"nameless.dme", std::string("ZOZO\0\0\0\x04" "DMXE", 12), nullptr, damaged_at(12)},
      {"sheet.dmc", sheet, chaser, other_kind},
      {"head.dmc", chases.substr(0, 10), chaser, damaged_at(10)},
      {"head.dmp", std::string("ZOZO\0\0\0\x04" "DM", 10), bay, damaged_at(10)},
      {"notes.dmx", "Cue 1\n", recorder, other_kind},
      {"noise.dmx", "DMXF" + noise, recorder, damaged_at(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = m_home / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    MessageAnswers answers(m_loop);
    testutil::LogCapture log;
    if (c.window) {
      platform::headless::HeadlessFilePanel().SetUser([path](const platform::FilePanelRequest& request) {
        return platform::FilePanelAnswer{true, path.string(), request.selected_filter};
      });
      app_test::ChooseCommand(*c.window, LStdCmd_Open);
    } else {
      OpenAtLaunch(path);
    }
    EXPECT_EQ(answers.texts, std::vector<std::string>{OpenError(path, c.reason)});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
  }

  // Cut short past their heads, a chase file and a sheet open as far as they
  // go, and say where the reading stopped (the sheet last: its set-up
  // replaces the modules).
  {
    const fs::path cut = m_home / "cut.dmc";
    std::ofstream(cut, std::ios::binary) << chases.substr(0, 1500);
    platform::headless::HeadlessFilePanel().SetUser([cut](const platform::FilePanelRequest& request) {
      return platform::FilePanelAnswer{true, cut.string(), request.selected_filter};
    });
    MessageAnswers answers(m_loop);
    app_test::ChooseCommand(*chaser, LStdCmd_Open);
    EXPECT_EQ(answers.texts, std::vector<std::string>{PartRead(cut, 1500)});
    EXPECT_EQ(chaser->DocumentLocation(), LocationFromPath(cut.string()));
  }
  {
    const fs::path cut = m_home / "cut.dmq";
    std::ofstream(cut, std::ios::binary) << sheet.substr(0, 300);
    MessageAnswers answers(m_loop);
    OpenAtLaunch(cut);
    EXPECT_EQ(answers.texts, std::vector<std::string>{PartRead(cut, 300)});
    EXPECT_EQ(m_application->ShowCueSheet().DocumentFile(), LocationFromPath(cut.string()));
  }
}

// Linux names are bytes: documents whose names are Latin-1 ("café" from an
// older system) open in the cue sheet and in a module as under an ASCII
// name, and their titles show the name as well as they can.
TEST_F(ApplicationFileErrors, DocumentsWhoseNamesAreNotUtf8Open) {
  StartApp();
  auto* chaser = AddModule<CChaserWin>(CChaserWin::kKind);
  ASSERT_NE(chaser, nullptr);
  const fs::path chases = m_home / "caf\xe9.dmc";
  const fs::path sheet = m_home / "caf\xe9.dmq";
  std::ofstream(chases, std::ios::binary) << file_test::ReadSourceFile("tests/sequencing/chaser/three_chases.dmc");
  std::ofstream(sheet, std::ios::binary) << file_test::ReadSourceFile("tests/cuesheet/playback/three_cues.dmq");
  MessageAnswers answers(m_loop);
  testutil::LogCapture log;
  OpenAtLaunch(chases);
  EXPECT_EQ(chaser->DocumentLocation(), LocationFromPath(chases.string()));
  EXPECT_EQ(chaser->DocName().View(), "caf\xc3\xa9.dmc");
  // The sheet brings its own set-up: the Chaser goes.
  OpenAtLaunch(sheet);
  EXPECT_EQ(answers.texts, std::vector<std::string>{});
  EXPECT_EQ(log.Lines(), std::vector<std::string>{});
  CCueSheetWin& sheet_window = m_application->ShowCueSheet();
  EXPECT_EQ(sheet_window.DocumentFile(), LocationFromPath(sheet.string()));
  EXPECT_EQ(sheet_window.Window()->GetTitle().ToString(), "caf\xc3\xa9.dmq -Cue Sheet");
}

// An equipment document whose header is right but whose content is noise
// names no fixture: it is refused with a message naming it and where it is
// damaged (its first chunk runs past the form), and the window keeps its
// scenes, its file, its title and its unmodified state.
TEST_F(ApplicationFileErrors, AnEquipmentDocumentOfNoiseIsRefusedAndChangesNothing) {
  StartApp();
  auto* window = AddModule<CEquipmentWin>(kModuleKindEquipment, kSample);
  ASSERT_NE(window, nullptr);
  CEqScnSet& set = window->Scenes();
  ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  set.SetSceneName(nullptr, 0, "Opening");
  const fs::path show = m_home / "show.dme";
  ASSERT_TRUE(window->Write(LocationFromPath(show.string())));
  MessageAnswers answers(m_loop);
  OpenAtLaunch(show);
  ASSERT_EQ(answers.texts, std::vector<std::string>{});
  const std::string title = window->ComposedTitle().ToString();

  // 'ZOZO', the length, 'DMXE', then noise.
  std::string noise(4000, '\0');
  std::mt19937 random(74);
  for (char& byte : noise) byte = static_cast<char>(random());
  const uint32_t length = static_cast<uint32_t>(noise.size() + 4);
  const char head[] = {'Z', 'O', 'Z', 'O', static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 8), static_cast<char>(length), 'D', 'M', 'X', 'E'};
  const fs::path damaged = m_home / "noise.dme";
  std::ofstream(damaged, std::ios::binary) << std::string(head, sizeof head) << noise;
  OpenAtLaunch(damaged);
  EXPECT_EQ(answers.texts, std::vector<std::string>{OpenError(damaged, "It is damaged at byte 12")});
  ASSERT_EQ(set.SceneCount(), 1u);
  EXPECT_EQ(set.Scene(0)->Name().View(), "Opening");
  EXPECT_FALSE(set.Modified());
  EXPECT_EQ(window->DocumentPath(), LocationFromPath(show.string()));
  EXPECT_EQ(window->ComposedTitle().ToString(), title);
}

// The equipment modules of the flow: their definition names.
std::vector<std::string> EquipmentDefinitions(CApplication& application) {
  std::vector<std::string> names;
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  for (size_t position = 0; position < chain.Count(); ++position) {
    if (auto* window = dynamic_cast<CEquipmentWin*>(chain.At(position).window.get())) {
      names.push_back(window->DefinitionName().ToString());
    }
  }
  return names;
}

// Chosen in the Add menu, a definition in the user's equipment folder that
// holds nothing (an empty file, or blanks only) makes no module and is said
// once, by its file and why.
TEST_F(ApplicationFileErrors, AnEmptyDefinitionChosenInTheAddMenuMakesNoModuleAndIsSaid) {
  const fs::path folder = m_home / "data" / "quorvane" / "Addition" / "Equipments";
  fs::create_directories(folder);
  const fs::path definition = folder / "empty.qvdef";
  StartApp();
  for (const char* text : {"", " \n\t\n"}) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    std::ofstream(definition, std::ios::binary) << text;
    MessageAnswers answers(m_loop);
    LMenuItem item(nullptr, "empty.qvdef", CAppCmd_AddEqp);
    LMessage(LMenuItem_Selected, &item, m_application).Send();
    EXPECT_EQ(answers.texts,
              std::vector<std::string>{OpenError(definition, "It is not a document of this kind, or it is damaged")});
    EXPECT_EQ(EquipmentDefinitions(*m_application), std::vector<std::string>{});
  }
}

// A set-up whose Equipment module's definition no longer reads: the start
// names the definition and why, once; Cancel keeps the module as stored (no
// window), so that with its definition mended the next start has it back;
// OK lets the user choose another definition, which the module then uses.
TEST_F(ApplicationFileErrors, AnEquipmentModuleWhoseDefinitionDoesNotReadIsKeptOrGivenAnother) {
  const std::string good = file_test::ReadSourceFile(std::string("resources/Equipments/") + kSample);
  ASSERT_GT(good.size(), 455u);
  fs::create_directory(m_home / "defs");
  const fs::path definition = m_home / "defs" / "head.qvdef";
  const auto mend = [&] {
    fs::remove_all(definition);
    std::ofstream(definition, std::ios::binary) << good;
  };
  mend();
  StartApp();
  ASSERT_NE(AddModule<CEquipmentWin>(kModuleKindEquipment, definition.string()), nullptr);
  StopApp();

  std::string noise(3000, '\0');
  std::mt19937 random(6);
  for (char& byte : noise) byte = static_cast<char>(random());
  const std::string damaged = "It is not a fixture definition, or it is damaged";
  struct Case {
    const char* label;
    std::function<void()> spoil;
    std::string reason;
  };
  const Case cases[] = {
      {"truncated", [&] { std::ofstream(definition, std::ios::binary) << good.substr(0, 455); }, damaged},
      {"noise", [&] { std::ofstream(definition, std::ios::binary) << noise; }, damaged},
      {"empty", [&] { std::ofstream(definition, std::ios::binary); }, damaged},
      {"blanks only", [&] { std::ofstream(definition, std::ios::binary) << " \n\t\n"; }, damaged},
      {"huge", [&] { WriteLong(definition, good, 200u << 20); },
       "It is larger than 4 MB, the most a document of this kind may be"},
      {"folder", [&] { fs::create_directory(definition); }, "Is a directory"},
      {"dangling link", [&] { fs::create_symlink(m_home / "gone.qvdef", definition); }, "No such file or directory"},
      {"fifo", [&] { mkfifo(definition.c_str(), 0600); }, "Not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(definition);
    c.spoil();
    {
      MessageAnswers answers(m_loop);
      answers.cancel = true;
      StartApp();
      ASSERT_EQ(answers.texts.size(), 1u);
      EXPECT_EQ(answers.texts[0].rfind("The fixture definition \u201c" + definition.string() +
                                           "\u201d could not be read: " + c.reason + ".", 0),
                0u)
          << answers.texts[0];
      EXPECT_EQ(EquipmentDefinitions(*m_application), std::vector<std::string>{});
      StopApp();
    }
    mend();
    MessageAnswers none(m_loop);
    StartApp();
    EXPECT_EQ(none.texts, std::vector<std::string>{});
    EXPECT_EQ(EquipmentDefinitions(*m_application), std::vector<std::string>{definition.string()}) << "kept";
    StopApp();
  }

  // OK: the user points the module at the shared sample.
  fs::remove_all(definition);
  std::ofstream(definition, std::ios::binary) << noise;
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest& request) {
    const fs::path sample = fs::path(file_test::SourcePath("resources/Equipments")) / kSample;
    return platform::FilePanelAnswer{true, sample.string(), request.selected_filter};
  });
  {
    MessageAnswers answers(m_loop);
    StartApp();
    EXPECT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(EquipmentDefinitions(*m_application), std::vector<std::string>{kSample});
  }
}

}  // namespace

}  // namespace application_file_errors_test
