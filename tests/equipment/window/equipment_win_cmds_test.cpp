// The Equipment window's scene commands through its menu bar on the headless
// backend, the dialogs played by the test: a scripted session (new scenes
// from the levels, a stable sort, a standby copy, pan and tilt reversed
// twice, LFO depths zeroed, a level applied to the scenes, an effect from the
// library), which items the menu pass enables and checks, marks and loop,
// the find window, the times of new steps and steps from the levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/auto_apply_dlg.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/lists/eq_env_list.h"
#include "equipment/lists/eq_fx_frame.h"
#include "equipment/lists/eq_lfo_list.h"
#include "equipment/model/eq_effect.h"
#include "equipment/window/dialogs/eq_find_win.h"
#include "equipment/window/dialogs/eq_quick_zero_dlg.h"
#include "equipment/window/dialogs/eq_reverse_pt_dlg.h"
#include "equipment/window/dialogs/eq_step_ini_dlg.h"
#include "equipment/window/eq_time_param_win.h"
#include "equipment/window/equipment_win.h"
#include "foundation/prefs/app_settings.h"
#include "platform/headless/system_services_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_cmds_test {

namespace {

// A head with 16-bit pan and tilt and an 8-bit dimmer: footprint 5.
constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n};\n";
// Profile controls (and channel-map entries) of the head.
constexpr size_t kPan = 0;
constexpr size_t kTilt = 1;
constexpr size_t kDimmer = 2;

using Player = modal_support::ModalRoot<LModalDialog>;

// Searches depth first and tests an item before its submenu, so a command held by a submenu's
// parent item yields the parent. Returns null when no item has the command.
LMenuItem* FindItem(LMenu& menu, std::string_view command) {
  for (uint32_t k = 0; k < menu.Items().Count(); ++k) {
    LMenuItem* item = menu.ItemAt(k);
    if (item->HasCommand(command)) return item;
    if (item->Submenu()) {
      if (LMenuItem* found = FindItem(*item->Submenu(), command)) return found;
    }
  }
  return nullptr;
}

// Runs a real Equipment window on a manual host. A test puts the levels, the selection and the
// focus in place, Choose() sends the menu command and plays its dialog through `player`, and the
// result is read from the scene set as text.
class EquipmentCommands : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // The last settings and the last reverse choice are static and outlive a window. Reset here,
    // they cannot carry a range or ticked boxes from one test into the next.
    CEquipmentWin::LastSettings() = SEqpLastSettings{};
    EqReverseLastChoice() = SEqReverseChoice{};
    settings = std::make_unique<CAppSettings>();
    LNodeTree tree;
    ASSERT_TRUE(ParseDefinitionText(kHead, tree));
    driver = std::make_unique<CEqDriver>(nullptr, &host);
    win = std::make_unique<CEquipmentWin>(&player, nullptr, host, *driver, tree, "head.qvdef");
    win->SetModuleName("Equipment #1", "Equipment", "head.qvdef", 0);
    // Comes last, so that the tests count only the beeps after the window is built.
    platform::headless::ResetBeepCount();
  }
  void TearDown() override {
    // The window was given a reference to the driver, so it has to go first.
    win.reset();
    driver.reset();
    settings.reset();
    window_support::WindowTest::TearDown();
  }

  CEqScnSet& Set() { return win->Scenes(); }
  LMenuItem* Item(std::string_view command) {
    for (LMenu* menu : win->Window()->MenuBar()->OwnMenus()) {
      if (LMenuItem* item = FindItem(*menu, command)) return item;
    }
    return nullptr;
  }
  void Ready() {
    CWindowMenuBar* bar = win->Window()->MenuBar();
    // Clears what an earlier pass left, so that the states read afterwards come from this pass
    // alone.
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, win.get()).Send();
  }
  bool Enabled(std::string_view command) {
    Ready();
    LMenuItem* item = Item(command);
    return item && item->IsEnabled();
  }
  bool Checked(std::string_view command) {
    Ready();
    LMenuItem* item = Item(command);
    // An item that is checked but disabled counts as not checked.
    return item && item->IsEnabled() && item->IsChecked();
  }
  // Chooses the item as the menu does (after a ready pass); `play` gets the
  // dialog at each modal step (none: Cancel).
  void Choose(std::string_view command, std::function<void(LModalDialog&, int)> play = {}) {
    Choose(Item(command), std::move(play));
  }
  void Choose(LMenuItem* item, std::function<void(LModalDialog&, int)> play = {}) {
    ASSERT_NE(item, nullptr);
    // The pass refreshes the items, but nothing here looks at IsEnabled: the command is sent to a
    // disabled item as well. Tests that care about the state ask Enabled() first.
    Ready();
    player.steps = 0;
    // Replaced on every call, so a script from an earlier command cannot answer this dialog.
    player.on_step = play ? std::move(play) : [](LModalDialog& dialog, int) { Player::Cancel(dialog); };
    LMessage(LMenuItem_Selected, item, win.get()).Send();
  }
  // Adds instruments at `bases` (the window starts with one at 1).
  void AddInstruments(std::initializer_list<uint16_t> bases) {
    // The head takes 5 channels, so bases 6 and 11 follow the first instrument's 1 to 5 without
    // overlap.
    for (const uint16_t base : bases) Set().AddInstrument(nullptr, -1, base);
  }
  void SelectUnits(std::initializer_list<int32_t> units) {
    CLRegion selection;
    // Instruments are the columns of a list with one row: unit 2 is the cell {2, 0, 3, 1}.
    for (const int32_t u : units) selection.Union(CLRegion::Create(CLRect{u, 0, u + 1, 1}));
    win->InstrumentList().SetSelection(selection);
  }
  // Gives the keyboard focus to the field of `control` in instrument `unit`'s strip.
  void FocusControl(int32_t unit, size_t control) {
    // Taking the focus clears the instrument selection, so a test that needs both calls this
    // before SelectUnits.
    CCellListPane::CellRef ref(win->InstrumentList(), {unit, 0}, false);
    auto* cell = dynamic_cast<CEqUnitCell*>(ref.Frame());
    ASSERT_TRUE(cell && ref.IsLive());
    ASSERT_NE(cell->ControlPane(control), nullptr);
    cell->ControlPane(control)->RequestFocus();
  }
  // The levels of one control of one instrument in every scene: "a,b|c|-".
  std::string Track(size_t unit, size_t entry) {
    std::string out;
    for (size_t s = 0; s < Set().SceneCount(); ++s) {
      if (s > 0) out += '|';
      const CEqParamTrack* track = Set().Scene(s)->Track(unit, entry);
      if (track->StepCount() == 0) out += '-';
      for (size_t i = 0; i < track->StepCount(); ++i) out += (i ? "," : "") + std::to_string(track->Step(i)->Level());
    }
    return out;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (size_t s = 0; s < Set().SceneCount(); ++s) names.emplace_back(Set().Scene(s)->Name().View());
    return names;
  }
  bool Undo() { return win->UndoQueue().Replay(false); }
  // Shows scene `scene` and control `control` in the step grid and the LFO row.
  void ShowInStepArea(int32_t scene, size_t control) {
    win->SceneList().SelectSceneRow(scene);
    // The selection change is sent by hand so that the window takes up the scene before the
    // control is chosen.
    win->Handle(LMessage(LListPane_SelChange, &win->SceneList(), win.get()));
    win->SelectControl(static_cast<int32_t>(control));
  }
  // Gives the keyboard focus to a field of a live cell of the grid or LFO row.
  template <typename CellType>
  CellType* LiveCell(CCellListPane& list, CLPoint position) {
    CCellListPane::CellRef ref(list, position, false);
    auto* cell = dynamic_cast<CellType*>(ref.Frame());
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. The caller has to test the result for null.
    EXPECT_TRUE(cell && ref.IsLive());
    return ref.IsLive() ? cell : nullptr;
  }
  // The levels of one track: "a,b,c".
  std::string Steps(size_t scene, size_t unit, size_t entry) {
    std::string out;
    const CEqParamTrack* track = Set().Scene(scene)->Track(unit, entry);
    for (size_t i = 0; i < track->StepCount(); ++i) out += (i ? "," : "") + std::to_string(track->Step(i)->Level());
    return out;
  }

  engine_test::ManualHost host;
  Player player;
  std::unique_ptr<CAppSettings> settings;
  std::unique_ptr<CEqDriver> driver;
  std::unique_ptr<CEquipmentWin> win;
};

TEST_F(EquipmentCommands, AScriptedSessionBuildsSortsCopiesReversesZeroesAppliesAndAddsAnEffect) {
  AddInstruments({6, 11});
  // The tilt is set once, before the scenes are made, so finding it in all three shows that a new
  // scene takes the current levels and not just those changed last.
  for (size_t u = 0; u < 3; ++u) win->SetControlValue(u, kTilt, 20000);
  win->SetSceneMode(true);
  // Three scenes from the levels, each after the one just made.
  const std::pair<const char*, uint32_t> looks[] = {{"Wash", 100}, {"Beam", 150}, {"Wash", 200}};
  for (const auto& [name, dimmer] : looks) {
    // Adding the unit gives the instruments different levels, 100, 101 and 102 in the first look,
    // so that a mix-up between them would show.
    for (size_t u = 0; u < 3; ++u) win->SetControlValue(u, kDimmer, dimmer + u);
    win->SetControlValue(0, kPan, 1000);
    Choose("CAppCmd_Create");
    // Create leaves the new scene selected, which gives the row to name and also puts the next
    // scene behind it.
    const int32_t made = win->SceneList().SelectedRow();
    ASSERT_GE(made, 0);
    Set().SetSceneName(win.get(), static_cast<size_t>(made), name);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Wash", "Beam", "Wash"}));
  EXPECT_EQ(Track(0, kDimmer), "100|150|200");
  EXPECT_EQ(Track(2, kDimmer), "102|152|202");
  EXPECT_EQ(Track(0, kPan), "1000|1000|1000");
  EXPECT_EQ(Track(1, kTilt), "20000|20000|20000") << "every control of every instrument";

  Choose("CEqpCmd_ScnSort");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Beam", "Wash", "Wash"}));
  EXPECT_EQ(Track(0, kDimmer), "150|100|200") << "equal names keep their order";

  // Row 1 is the first "Wash", with 100. Its standby copy goes in at 1 and moves it to 2.
  win->SceneList().SelectSceneRow(1);
  Choose("CEqpCmd_StbyScn");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Beam", "Wash-", "Wash", "Wash"}));
  EXPECT_EQ(Track(1, kDimmer), "151|0|101|201");
  EXPECT_EQ(Track(0, kPan), "1000|1000|1000|1000") << "only the dimmer goes dark";

  // Pan and tilt reversed in every scene for every instrument, then back.
  const auto reverse_all = [](LModalDialog& dialog, int) {
    auto& reverse = dynamic_cast<CEqReversePtDlg&>(dialog);
    EXPECT_FALSE(reverse.OkButton().IsEnabled()) << "no box checked yet";
    for (LStdCheck* box : {&reverse.PanBox(), &reverse.TiltBox()}) {
      box->SetChecked(true);
      // The change message is sent by hand as a click would cause it; on it the dialog works out
      // anew whether OK is enabled.
      LMessage(LStdCheck_Change, box, &reverse).Send();
    }
    EXPECT_TRUE(reverse.OkButton().IsEnabled());
    // Index 0 stands for all scenes, as the remembered choice confirms below, and index 0 of the
    // next group for all instruments.
    reverse.SceneChoice(1).SelectIndex(0);
    reverse.InstrumentChoice(1).SelectIndex(0);
    Player::Ok(reverse);
  };
  Choose("CEqpCmd_RevPanTlt", reverse_all);
  // 65535 - 1000 = 64535 for the pan, and 65535 - 20000 = 45535 for the tilt below.
  EXPECT_EQ(Track(0, kPan), "64535|64535|64535|64535");
  EXPECT_EQ(Track(2, kTilt), "45535|45535|45535|45535");
  EXPECT_EQ(Track(2, kDimmer), "152|0|102|202");
  EXPECT_TRUE(EqReverseLastChoice().pan && EqReverseLastChoice().all_scenes);
  // The script changes nothing this time: OK with the remembered boxes and ranges reverses the
  // same tracks again and brings back the first levels.
  Choose("CEqpCmd_RevPanTlt", [](LModalDialog& dialog, int) {
    auto& reverse = dynamic_cast<CEqReversePtDlg&>(dialog);
    EXPECT_TRUE(reverse.OkButton().IsEnabled()) << "the boxes are remembered";
    Player::Ok(reverse);
  });
  EXPECT_EQ(Track(0, kPan), "1000|1000|1000|1000");
  EXPECT_EQ(Track(2, kTilt), "20000|20000|20000|20000");

  // LFO depths of every scene to 0, one undo step.
  for (size_t s = 0; s < Set().SceneCount(); ++s) Set().SetLfoDepth(nullptr, s, 1, kPan, 70);
  Choose("CEqpCmd_QkZero", [](LModalDialog& dialog, int) {
    dynamic_cast<CEqQuickZeroDlg&>(dialog).Choice(1).SelectIndex(0);
    Player::Ok(dialog);
  });
  for (size_t s = 0; s < Set().SceneCount(); ++s) EXPECT_EQ(Set().GetLfo(s, 1, kPan)->Depth(), 0) << s;
  // A single undo has to bring back the depth in all four scenes, so the command must keep its
  // edits in one group.
  ASSERT_TRUE(Undo());
  for (size_t s = 0; s < Set().SceneCount(); ++s) EXPECT_EQ(Set().GetLfo(s, 1, kPan)->Depth(), 70) << s;

  // The dimmer of instrument 0 applied to every scene, instrument 2 along.
  win->SetControlValue(0, kDimmer, 33);
  win->SetControlValue(2, kDimmer, 44);
  FocusControl(0, kDimmer);  // the focus takes the selection away: it comes first
  SelectUnits({0, 2});
  win->SceneList().SelectSceneRow(2);
  Choose("CEqpCmd_ScnApp", [](LModalDialog& dialog, int) {
    auto& apply = dynamic_cast<CAutoApplyDlg&>(dialog);
    EXPECT_EQ(apply.GetRange(), 0u) << "the remembered range";
    // The dimmer is the fifth channel of the head and instrument 0 starts at 1: 1 + 5 - 1 = 5.
    EXPECT_EQ(apply.ChannelText().substr(0, 1), "5");
    // Range 6 writes whatever level was there before: even the 0 of the standby copy becomes 33.
    apply.SetRange(6);
    Player::Ok(apply);
  });
  EXPECT_EQ(Track(0, kDimmer), "33|33|33|33");
  EXPECT_EQ(Track(2, kDimmer), "44|44|44|44");
  EXPECT_EQ(Track(1, kDimmer), "151|0|101|201") << "not selected";
  EXPECT_EQ(CEquipmentWin::LastSettings().auto_apply_range, 6);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Track(0, kDimmer), "150|0|100|200") << "one undo step";

  // An effect from the library's submenu.
  Ready();
  LMenuItem* circle = nullptr;
  for (LMenu* menu : win->Window()->MenuBar()->OwnMenus()) {
    menu->Items();
    if (LMenuItem* fx = FindItem(*menu, "CEqpCmd_AddFx")) {
      ASSERT_NE(fx->Submenu(), nullptr);
      for (uint32_t k = 0; k < fx->Submenu()->Count(); ++k) {
        if (fx->Submenu()->ItemAt(k)->Title().View() == "Circle") circle = fx->Submenu()->ItemAt(k);
      }
    }
  }
  ASSERT_NE(circle, nullptr) << "the library's effects are listed";
  EXPECT_FALSE(circle->IsEnabled()) << "outside the effects view";
  // The view alone does not change the item. The ready pass after it does, and the same item is
  // then enabled.
  win->SetLfoEditMode(2);
  Ready();
  EXPECT_TRUE(circle->IsEnabled());
  Choose(circle);
  ASSERT_EQ(Set().EffectCount(), 1u);
  EXPECT_EQ(Set().Effect(0)->Name().View(), "Circle");
  EXPECT_EQ(Set().Scene(0)->ValueListCount(), 1u) << "every scene holds its values";
}

// Meets the conditions one after another and asks for the states after each, so that every command
// is seen disabled before what it waits for is there.
TEST_F(EquipmentCommands, SceneCommandsWaitForSceneModeAScenesAndInstruments) {
  EXPECT_FALSE(Enabled("CAppCmd_Create")) << "outside scene mode";
  EXPECT_FALSE(Enabled("CEqpCmd_ScnSearch"));
  win->SetSceneMode(true);
  EXPECT_TRUE(Enabled("CAppCmd_Create"));
  EXPECT_TRUE(Enabled("CEqpCmd_ScnSearch"));
  EXPECT_FALSE(Enabled("CEqpCmd_ScnSort")) << "fewer than two scenes";
  EXPECT_FALSE(Enabled("CEqpCmd_StbyScn")) << "no scene selected";
  EXPECT_FALSE(Enabled("CEqpCmd_MkRed"));
  Choose("CAppCmd_Create");
  // Two scenes are needed for the sort. The standby copy needs a selected scene, which Create has
  // already left behind.
  Choose("CAppCmd_Create");
  EXPECT_TRUE(Enabled("CEqpCmd_ScnSort"));
  EXPECT_TRUE(Enabled("CEqpCmd_StbyScn"));
  EXPECT_FALSE(Enabled("CEqpCmd_MdfAllPrm")) << "no instrument selected";
  EXPECT_FALSE(Enabled("CEqpCmd_ScnApp")) << "no control field focused";
  SelectUnits({0});
  EXPECT_TRUE(Enabled("CEqpCmd_MdfAllPrm"));
  EXPECT_TRUE(Enabled("CEqpCmd_MdfPanTlt"));
}

TEST_F(EquipmentCommands, ANewSceneGoesAfterTheSelectedOneOrAtTheEnd) {
  win->SetSceneMode(true);
  for (const uint32_t dimmer : {10u, 20u, 30u}) {
    win->SetControlValue(0, kDimmer, dimmer);
    // Going back to row 0 each time makes the third scene land between the first two: 10, then
    // 10|20, then 10|30|20.
    win->SceneList().SelectSceneRow(0);
    Choose("CAppCmd_Create");
  }
  EXPECT_EQ(Track(0, kDimmer), "10|30|20");
  EXPECT_EQ(win->SceneList().SelectedRow(), 1) << "the new scene is selected";
  // Without a selected row the command has no scene to go after, so the 40 is added at the end.
  win->SceneList().ClearSelection();
  win->SetControlValue(0, kDimmer, 40);
  Choose("CAppCmd_Create");
  EXPECT_EQ(Track(0, kDimmer), "10|30|20|40");
}

TEST_F(EquipmentCommands, MarksAndTheLoopFlagFollowTheSelectedSceneAndShowChecked) {
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  EXPECT_TRUE(Checked("CEqpCmd_MkNone"));
  Choose("CEqpCmd_MkBlue");
  // The mark is stored in the scene as a number, 3 for blue. The next ready pass moves the check
  // mark from None to the item of that number.
  EXPECT_EQ(Set().Scene(0)->Mark(), 3u);
  EXPECT_TRUE(Checked("CEqpCmd_MkBlue"));
  EXPECT_FALSE(Checked("CEqpCmd_MkNone"));
  EXPECT_FALSE(Checked("CEqpCmd_ScnLoop"));
  Choose("CEqpCmd_ScnLoop");
  EXPECT_TRUE(Set().Scene(0)->Loop());
  EXPECT_TRUE(Checked("CEqpCmd_ScnLoop"));
  // The same command clears the flag it has set.
  Choose("CEqpCmd_ScnLoop");
  EXPECT_FALSE(Set().Scene(0)->Loop());
  EXPECT_TRUE(Item("CEqpCmd_MkGray")->Image()) << "each mark shows its colour";
  EXPECT_FALSE(Item("CEqpCmd_MkNone")->Image());
}

TEST_F(EquipmentCommands, TakingLevelsWritesTheLastStepsOfTheSelectedInstruments) {
  AddInstruments({6});
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  // Gives the dimmer a second step, so that writing to the last step ("0,77") can be told from
  // writing to the first or to both.
  Set().AddStep(win.get(), 0, 0, kDimmer);
  for (size_t u = 0; u < 2; ++u) {
    win->SetControlValue(u, kDimmer, 77);
    win->SetControlValue(u, kPan, 5000);
  }
  SelectUnits({0});
  Choose("CEqpCmd_MdfPanTlt");
  // The pan track has one step, which is therefore its last, and it takes the 5000.
  EXPECT_EQ(Track(0, kPan), "5000");
  EXPECT_EQ(Track(0, kDimmer), "0,0") << "pan and tilt only";
  EXPECT_EQ(Track(1, kPan), "0") << "not selected";
  Choose("CEqpCmd_MdfAllPrm");
  EXPECT_EQ(Track(0, kDimmer), "0,77") << "the last step";
}

TEST_F(EquipmentCommands, StepsFromTheLevelsGoToTheFocusedControlOfTheSelectedInstruments) {
  AddInstruments({6});
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  win->SetControlValue(0, kDimmer, 90);
  win->SetControlValue(1, kDimmer, 91);
  FocusControl(0, kDimmer);
  // Selected after the focus, which would clear the selection again.
  SelectUnits({0, 1});
  ASSERT_TRUE(Enabled("CEqpCmd_AddPrmStp"));
  Choose("CEqpCmd_AddPrmStp");
  // The scene already holds one step at 0, made from the levels at that time. The command adds a
  // step behind it and leaves the first as it is.
  EXPECT_EQ(Track(0, kDimmer), "0,90");
  EXPECT_EQ(Track(1, kDimmer), "0,91");
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Track(1, kDimmer), "0") << "one undo step";
}

TEST_F(EquipmentCommands, ATimeIsCopiedToTheTickedControlsOfTheSelectedInstrumentsAndTheChoiceKept) {
  AddInstruments({6});
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  for (size_t u = 0; u < 2; ++u) Set().AddStep(win.get(), 0, u, kDimmer);
  Set().SetStepDelay(win.get(), 0, 0, kDimmer, 0, 3.0);
  SelectUnits({1});
  player.steps = 0;
  // 9 is not a choice the window shows here, so the checks below also prove that the dialog came
  // up and its script ran.
  uint32_t shown_choice = 9;
  player.on_step = [&](LModalDialog& dialog, int) {
    auto& times = dynamic_cast<CEqTimeParamWin&>(dialog);
    shown_choice = times.Choice();
    times.SelectChoice(2);
    Player::Ok(times);
  };
  // Takes the delay of scene 0, unit 0, dimmer, step 0: 3.0 seconds, which arrive in unit 1 as 30
  // tenths. The call goes straight to the window, so the script is set on the player by hand and
  // not through Choose().
  win->CopyTimeCommand({false, 1, 0, 0, kDimmer, 0});
  EXPECT_EQ(shown_choice, 0u);
  EXPECT_EQ(Set().GetStep(0, 1, kDimmer, 1)->Delay(), 30) << "the last step of the focused control";
  EXPECT_EQ(Set().GetStep(0, 1, kDimmer, 0)->Delay(), 0);
  EXPECT_EQ(Set().GetStep(0, 0, kDimmer, 1)->Delay(), 0) << "not selected";
  player.on_step = [&](LModalDialog& dialog, int) {
    shown_choice = dynamic_cast<CEqTimeParamWin&>(dialog).Choice();
    Player::Cancel(dialog);
  };
  win->CopyTimeCommand({false, 1, 0, 0, kDimmer, 0});
  EXPECT_EQ(shown_choice, 2u) << "the window keeps the choice";
  // The second run was cancelled and must have left no undo step, or this undo would not reach the
  // first copy.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Set().GetStep(0, 1, kDimmer, 1)->Delay(), 0) << "one undo step";
}

TEST_F(EquipmentCommands, FindSelectsTheNextMatchBothWaysAndBeepsWhenNoneIs) {
  win->SetSceneMode(true);
  for (const char* name : {"Intro", "Blue Wash 2", "Finale", "blue wash 2"}) {
    Set().InsertScene(nullptr, Set().SceneCount(), Set().NewScene());
    Set().SetSceneName(nullptr, Set().SceneCount() - 1, name);
  }
  win->FindScene(1);
  EXPECT_EQ(platform::headless::BeepCount(), 0) << "nothing happens before the window exists";
  Choose("CEqpCmd_ScnSearch");
  CEqFindWin* find = win->FindWindow();
  ASSERT_NE(find, nullptr);
  find->SetPattern("BLUEWASH2");
  LMessage(LStdCtl_Selected, &find->ForwardButton(), find).Send();
  EXPECT_EQ(win->SceneList().SelectedRow(), 1) << "from the first scene without a selection";
  // With a scene selected the search starts at its neighbour: from 1 it tests 2 and finds 3.
  // Starting at the selected scene would find the same one again.
  LMessage(LStdCtl_Selected, &find->ForwardButton(), find).Send();
  EXPECT_EQ(win->SceneList().SelectedRow(), 3);
  LMessage(LStdCtl_Selected, &find->BackwardButton(), find).Send();
  EXPECT_EQ(win->SceneList().SelectedRow(), 1);
  EXPECT_EQ(platform::headless::BeepCount(), 0);
  // Before scene 1 there is only "Intro", which does not match. The search does not go round to
  // scene 3 but beeps.
  LMessage(LStdCtl_Selected, &find->BackwardButton(), find).Send();
  EXPECT_EQ(platform::headless::BeepCount(), 1);
  EXPECT_EQ(win->SceneList().SelectedRow(), 1) << "the selection stays";
  Choose("CEqpCmd_ScnSearch");
  EXPECT_EQ(win->FindWindow(), find) << "one find window per equipment window";
  EXPECT_EQ(find->Pattern(), "BLUEWASH2");
}

TEST_F(EquipmentCommands, TimesForNewStepsAreStoredAndTakenByNewSteps) {
  win->SetSceneMode(true);
  Choose("CEqpCmd_StepIni", [](LModalDialog& dialog, int) {
    auto& times = dynamic_cast<CEqStepIniDlg&>(dialog);
    // The text is read as 1.26, rounded to the stored "1.3" and used as 13 tenths for new steps;
    // the trailing x is dropped.
    times.DelayField().SetText("1.26x");
    times.FadeField().SetText("");
    Player::Ok(times);
  });
  EXPECT_EQ(settings->GetString("eqstepinid").View(), "1.3");
  EXPECT_EQ(settings->GetString("eqstepinif").View(), "") << "empty means the default";
  EXPECT_EQ(Set().NewStepValue().delay, 13);
  Choose("CEqpCmd_StepIni", [](LModalDialog& dialog, int) {
    auto& times = dynamic_cast<CEqStepIniDlg&>(dialog);
    // The second dialog loads what the first one stored, so the field shows the rounded text and
    // not what was typed.
    EXPECT_EQ(times.DelayField().GetText(), "1.3");
    times.DelayField().SetText("9");
    Player::Cancel(times);
  });
  EXPECT_EQ(settings->GetString("eqstepinid").View(), "1.3") << "Cancel keeps the settings";
}

// The time the step area's focused field holds goes to the selected
// instruments: a step's delay or fade in the steps view, an LFO's delay or
// transition in the LFOs view; a level field offers nothing to copy.
TEST_F(EquipmentCommands, CopyTimeTakesTheTimeFieldFocusedInTheGridOrTheLfoRow) {
  struct Case {
    const char* what;
    int32_t mode;   // the step area's view
    size_t field;   // grid: 0 delay, 1 fade, 2 level; LFO row: its field index
    bool enabled;
    double delay;   // unit 1's times afterwards, in seconds
    double second;  // fade or transition
  };
  // The four times to copy are all different (3, 4, 5 and 6 seconds), so a value taken from the
  // wrong field would show. The other time of the pair has to stay 0.
  const Case cases[] = {
      {"grid delay", 0, 0, true, 3.0, 0.0},
      {"grid fade", 0, 1, true, 0.0, 4.0},
      {"grid level", 0, 2, false, 0.0, 0.0},
      {"LFO delay", 1, 0, true, 5.0, 0.0},
      {"LFO transition", 1, 1, true, 0.0, 6.0},
      {"LFO depth", 1, 2, false, 0.0, 0.0},
  };
  AddInstruments({6});
  win->SetSceneMode(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (Set().SceneCount() > 0) Set().DeleteScene(nullptr, 0);
    // The scenes are gone, so a row left selected from the case before must not decide where the
    // new scene goes.
    win->SceneList().ClearSelection();
    Choose("CAppCmd_Create");
    // The new scene holds one step per track; unit 0 has the times to copy.
    for (size_t u = 0; u < 2; ++u) {
      Set().SetStepDelay(nullptr, 0, u, kDimmer, 0, u == 0 ? 3.0 : 0.0);
      Set().SetStepFade(nullptr, 0, u, kDimmer, 0, u == 0 ? 4.0 : 0.0);
      Set().SetLfoDelay(nullptr, 0, u, kDimmer, u == 0 ? 5.0f : 0.0f);
      Set().SetLfoTransition(nullptr, 0, u, kDimmer, u == 0 ? 6.0f : 0.0f);
    }
    win->SetLfoEditMode(c.mode);
    ShowInStepArea(0, kDimmer);
    // The target is unit 1, while the field focused below belongs to unit 0. Unlike the focus on a
    // strip field, the focus in the step area must leave this selection in place.
    SelectUnits({1});
    if (c.mode == 0) {
      auto* cell = LiveCell<CEqEnvCell>(win->StepList(), {0, 0});
      ASSERT_NE(cell, nullptr);
      CNumVol* fields[] = {&cell->Delay(), &cell->Fade(), &cell->Level()};
      fields[c.field]->RequestFocus();
    } else {
      auto* cell = LiveCell<CEqLfoCell>(win->LfoList(), {0, 0});
      ASSERT_NE(cell, nullptr);
      cell->Field(c.field).RequestFocus();
    }
    // The focused field alone decides here: selection, scene and control are the same in all
    // cases, yet a level or depth field leaves the command disabled.
    ASSERT_EQ(Enabled("CEqpCmd_TmPrm"), c.enabled);
    if (!c.enabled) continue;
    Choose("CEqpCmd_TmPrm", [](LModalDialog& dialog, int) {
      auto& times = dynamic_cast<CEqTimeParamWin&>(dialog);
      times.SelectChoice(0);
      Player::Ok(times);
    });
    if (c.mode == 0) {
      // Steps keep tenths of a second, so 3.0 is compared as 30; the LFO times below are floats in
      // seconds.
      EXPECT_EQ(Set().GetStep(0, 1, kDimmer, 0)->Delay(), static_cast<int32_t>(c.delay * 10));
      EXPECT_EQ(Set().GetStep(0, 1, kDimmer, 0)->Fade(), static_cast<int32_t>(c.second * 10));
    } else {
      EXPECT_FLOAT_EQ(Set().GetLfo(0, 1, kDimmer)->Delay(), static_cast<float>(c.delay));
      EXPECT_FLOAT_EQ(Set().GetLfo(0, 1, kDimmer)->Transition(), static_cast<float>(c.second));
    }
  }
}

// With steps selected in the focused grid, Add Steps puts a copy after each
// of them (later steps of the same column move down) and selects the copies.
TEST_F(EquipmentCommands, AddStepsDuplicatesTheStepsSelectedInTheFocusedGrid) {
  AddInstruments({6});
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  for (const auto& [unit, levels] : {std::pair<size_t, std::vector<uint16_t>>{0, {10, 20, 30}}, {1, {40, 50}}}) {
    // The new scene already has one step per track: index 0 overwrites it, and the higher indexes
    // make the track longer.
    for (size_t i = 0; i < levels.size(); ++i) Set().SetStep(nullptr, 0, unit, kDimmer, i, {levels[i], 0, 0});
  }
  ShowInStepArea(0, kDimmer);
  CLRegion selection = CLRegion::Create(CLRect{0, 0, 1, 2});  // unit 0, steps 0 and 1
  selection.Union(CLRegion::Create(CLRect{1, 1, 2, 2}));       // unit 1, step 1
  win->StepList().SetSelection(selection);
  // The grid gets the focus through its request message. The command looks at the grid's selection
  // only while the grid has the focus.
  LMessage(LPane_ReqFocus, &win->StepList(), &win->StepArea()).Send();
  ASSERT_TRUE(Enabled("CEqpCmd_AddPrmStp")) << "no instrument selected, the grid's selection is enough";
  SelectUnits({0, 1});
  ASSERT_TRUE(Enabled("CEqpCmd_AddPrmStp"));
  EXPECT_EQ(Item("CEqpCmd_AddPrmStp")->Title().View(), "Duplicate Steps") << "the grid's selection comes first";
  Choose("CEqpCmd_AddPrmStp");
  // Steps 0 and 1 of 10,20,30 are doubled. The first copy lands at 1 and moves the 20 to 2, so the
  // second copy lands at 3. In unit 1 the copy of step 1 lands at 2.
  EXPECT_EQ(Steps(0, 0, kDimmer), "10,10,20,20,30");
  EXPECT_EQ(Steps(0, 1, kDimmer), "40,50,50");
  using Cell = CEqScnDList::Cell;
  // A cell is {unit, step}, and the list goes down by step and then by unit. These are the copies
  // and not the steps they were made from.
  EXPECT_EQ(win->StepList().SelectedCells(), (std::vector<Cell>{{0, 1}, {1, 2}, {0, 3}}));
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Steps(0, 0, kDimmer), "10,20,30") << "one undo step";
  EXPECT_EQ(Steps(0, 1, kDimmer), "40,50");
}

// Without a focused strip control, steps from the levels go to the control
// the grid shows (the control header's choice).
TEST_F(EquipmentCommands, StepsFromTheLevelsGoToTheGridsControlWithoutAFocusedStripControl) {
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  // The scene starts with a step in each track, so the texts are kept and the result is compared
  // as the old text plus the new step.
  const std::string tilt = Steps(0, 0, kTilt);
  const std::string dimmer = Steps(0, 0, kDimmer);
  win->SetControlValue(0, kTilt, 1234);
  ShowInStepArea(0, kTilt);
  SelectUnits({0});
  ASSERT_TRUE(Enabled("CEqpCmd_AddPrmStp"));
  // The title tells which of its two jobs the command would do; without steps selected in a
  // focused grid it adds steps from the levels.
  EXPECT_EQ(Item("CEqpCmd_AddPrmStp")->Title().View(), "Add Steps from Levels");
  Choose("CEqpCmd_AddPrmStp");
  EXPECT_EQ(Steps(0, 0, kTilt), tilt + ",1234");
  EXPECT_EQ(Steps(0, 0, kDimmer), dimmer) << "untouched";
}

// In the effects view a library effect goes after the effect list's selected
// row (at the end without one) and becomes the selected row.
TEST_F(EquipmentCommands, AnEffectGoesAfterTheSelectedEffectAndIsSelected) {
  win->SetSceneMode(true);
  Choose("CAppCmd_Create");
  win->SetLfoEditMode(2);
  ShowInStepArea(0, kDimmer);
  auto add = [this](std::string_view name) {
    Ready();
    LMenuItem* fx = Item("CEqpCmd_AddFx");
    ASSERT_TRUE(fx && fx->Submenu());
    for (uint32_t k = 0; k < fx->Submenu()->Count(); ++k) {
      // Returns after the first match, so FAIL is reached only when no title fits. It fails the
      // test but leaves only this lambda.
      if (fx->Submenu()->ItemAt(k)->Title().View() == name) return Choose(fx->Submenu()->ItemAt(k));
    }
    FAIL() << name << " is not in the library";
  };
  add("Circle");
  add("Strobe");
  EXPECT_EQ(win->FxFrame().List().SelectedRow(), 1) << "the new effect is selected";
  // "Pulse" goes after row 0 and so to position 1, which moves "Strobe" to 2.
  win->FxFrame().List().SelectRow(0);
  add("Pulse");
  std::vector<std::string> names;
  for (size_t k = 0; k < Set().EffectCount(); ++k) names.emplace_back(Set().Effect(k)->Name().View());
  EXPECT_EQ(names, (std::vector<std::string>{"Circle", "Pulse", "Strobe"}));
  EXPECT_EQ(win->FxFrame().List().SelectedRow(), 1);
  win->FxFrame().List().ClearSelection();
  add("Home");
  // Three effects are there, so one added at the end has index 3.
  EXPECT_EQ(Set().Effect(3)->Name().View(), "Home") << "at the end without a selection";
}

// The find window goes away when another module window comes to the front
// and comes back with its own window; the find window taking the front
// itself leaves it in place.
TEST_F(EquipmentCommands, TheFindWindowGoesAndComesBackWithItsWindow) {
  win->SetSceneMode(true);
  win->SelectWindow();
  CEqFindWin& find = win->ShowFindWindow();
  ASSERT_TRUE(find.Window()->IsVisible());
  // The state is changed by hand while the window itself is still in front, so that only the
  // question which window is in front decides whether the find window stays.
  win->ChangeState(LPaneState::kDeactivate);
  EXPECT_TRUE(find.Window()->IsVisible()) << "its own window is still the front one";
  win->ChangeState(LPaneState::kActivate);

  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kHead, tree));
  // A second module window on the same driver. It has to live until the end of the test, since the
  // find window is hidden only while another module window is in front.
  CEquipmentWin other(&player, nullptr, host, *driver, tree, "head.qvdef");
  other.SelectWindow();
  win->ChangeState(LPaneState::kDeactivate);
  EXPECT_FALSE(find.Window()->IsVisible()) << "another module window in front";
  win->SelectWindow();
  win->ChangeState(LPaneState::kActivate);
  EXPECT_TRUE(find.Window()->IsVisible());
}

// Return typed in the find field finds forward, as the forward button does.
TEST_F(EquipmentCommands, ReturnInTheFindFieldFindsForward) {
  win->SetSceneMode(true);
  for (const char* name : {"Intro", "Wash", "Wash"}) {
    Set().InsertScene(nullptr, Set().SceneCount(), Set().NewScene());
    Set().SetSceneName(nullptr, Set().SceneCount() - 1, name);
  }
  CEqFindWin& find = win->ShowFindWindow();
  find.SetPattern("wash");
  LKeyState local_keys;
  LKeyState& keys = LKeyState::Instance() ? *LKeyState::Instance() : local_keys;
  auto return_key = [] {
    platform::KeyEvent key;
    // Return arrives as a carriage return, and both character fields have to carry it, as they
    // would from a real key.
    key.characters = key.characters_ignoring_modifiers = "\r";
    return key;
  };
  // The find window in front, its field editing.
  find.ChangeState(LPaneState::kFocus);
  // Window and field go through the states together and in this order; the field has to be shown,
  // active and in the key window before it can start editing.
  for (const LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
    find.ChangeState(state);
    find.Field().ChangeState(state);
  }
  find.Field().RequestFocus();
  // The key is delivered to the field itself, so the test would prove nothing about Return while
  // typing if the field were not in its editing state.
  ASSERT_TRUE(find.Field().IsEditing());
  keys.DeliverKeyDown(return_key(), &find.Field());
  EXPECT_EQ(win->SceneList().SelectedRow(), 1);
  keys.DeliverKeyDown(return_key(), &find.Field());
  // The second Return goes on from the selected row 1 and finds the other "Wash", which also shows
  // that the field still takes keys after the first search.
  EXPECT_EQ(win->SceneList().SelectedRow(), 2);
  EXPECT_EQ(find.Pattern(), "wash") << "Return is not typed into the field";
}

}  // namespace

}  // namespace equipment_win_cmds_test
