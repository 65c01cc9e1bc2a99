// The light or dark mark colours in the application, started in-process on
// the headless platform with a fresh home: the cue sheet's and the Console's
// Light and Dark Colours commands choose one setting, which both windows
// show and check and which comes back at the next start, apart from the
// Console's running-row highlight.
#include "app/application.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/module_registry.h"
#include "console/scenelist/scene_cell.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "cuesheet/lists/cue_list.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/module_registry.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/module_mgr.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "ui/lists/cell_list.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_mark_colors_test {

namespace {

using app_test::ChooseCommand;

constexpr char kLight[] = "CCslCmd_ColorLt";
constexpr char kDark[] = "CCslCmd_ColorDk";
constexpr char kHighlightRunning[] = "cCslHltRunScn";

// Mark 1 (red) in each tint.
constexpr LRGB kLightRed{255, 128, 128};
constexpr LRGB kDarkRed{128, 0, 0};

class ApplicationMarkColors : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-marks-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterCueSheetModules});
  }

  // The cue sheet and a Console (the one restored, else a new one), each
  // with a row named in mark 1: the sheet's first cue and the Console's
  // first scene, with the scenes shown.
  void ShowMarkedRows(CApplication& application) {
    sheet = &application.ShowCueSheet();
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetU8(nullptr, kCueNameColor, 1);
    ASSERT_GE(sheet->Doc().InsertCue(nullptr, 0, std::move(cue), false), 0);
    console = FindWindow<CConsoleWin>(application);
    if (!console) {
      ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
      console = FindWindow<CConsoleWin>(application);
      ASSERT_NE(console, nullptr);
    }
    LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    scene = console->Scenes().AppendNew(nullptr);
    ASSERT_GE(scene, 0);
    console->Scenes().SetColor(nullptr, static_cast<uint32_t>(scene), 1);
  }

  // The colour the row's name is drawn in, read from the cell the list
  // shows (a live cell keeps what it was last loaded with).
  static LRGB NameColor(CCellListPane& list, int32_t row, LEditText& (*name)(CCellFrame&)) {
    const CCellListPane::CellRef ref(list, {0, row}, false);
    const LHandle<LColorSpec>& color = name(*ref.Frame()).TextColor();
    return color ? color->Rgb() : LRGB{};
  }
  LRGB CueNameColor() {
    return NameColor(sheet->Cues(), 0, [](CCellFrame& cell) -> LEditText& {
      return static_cast<CCsCueCell&>(cell).Name();
    });
  }
  LRGB SceneNameColor() {
    return NameColor(console->SceneFrame().List(), scene, [](CCellFrame& cell) -> LEditText& {
      return static_cast<CSceneCell&>(cell).Name();
    });
  }

  // Whether `command` is checked in the window's own menus when the user
  // opens them with the window in front.
  static bool Checked(CModuleWin& window, std::string_view command) {
    window.SelectWindow();
    RunMenuReadyPass(MenuCommandTarget());
    LMenuItem* found = nullptr;
    for (LMenu* menu : window.Window()->MenuBar()->OwnMenus()) {
      menu->ForEachItem([&](LMenuItem& item) {
        if (!found && item.HasCommand(command)) found = &item;
      });
    }
    if (!found || !found->IsEnabled()) ADD_FAILURE() << command << " is not offered";
    return found && found->IsEnabled() && found->IsChecked();
  }

  // Both windows show and check the scheme; the Console's highlight stays
  // off.
  void ExpectScheme(bool dark) {
    EXPECT_EQ(CueNameColor(), dark ? kDarkRed : kLightRed) << "the cue's name";
    EXPECT_EQ(SceneNameColor(), dark ? kDarkRed : kLightRed) << "the scene's name";
    for (CModuleWin* window : {static_cast<CModuleWin*>(sheet), static_cast<CModuleWin*>(console)}) {
      SCOPED_TRACE(window->ModuleName().View());
      EXPECT_EQ(Checked(*window, kDark), dark);
      EXPECT_EQ(Checked(*window, kLight), !dark);
    }
    EXPECT_FALSE(Checked(*console, kHighlightRunning)) << "the running-row highlight turned on";
  }

  CCueSheetWin* sheet = nullptr;
  CConsoleWin* console = nullptr;
  int32_t scene = -1;  // the Console's marked scene
};

TEST_F(ApplicationMarkColors, EitherWindowsChoiceShowsInBothAndComesBackAfterARestart) {
  {
    CApplication& application = StartApp();
    ShowMarkedRows(application);
    ExpectScheme(false);
    struct Choice {
      bool in_sheet;
      const char* command;
    };
    const Choice kChoices[] = {{true, kDark}, {false, kLight}, {false, kDark}, {true, kLight}, {true, kDark}};
    for (const Choice& choice : kChoices) {
      SCOPED_TRACE(std::string(choice.command) + (choice.in_sheet ? " in the cue sheet" : " in the Console"));
      ChooseCommand(choice.in_sheet ? static_cast<CModuleWin&>(*sheet) : *console, choice.command);
      ExpectScheme(std::string_view(choice.command) == kDark);
    }
    StopApp();
  }
  CApplication& application = StartApp();
  ShowMarkedRows(application);
  SCOPED_TRACE("after the restart");
  ExpectScheme(true);
}

}  // namespace

}  // namespace application_mark_colors_test
