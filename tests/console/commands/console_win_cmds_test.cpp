// The Console window's menu commands on the headless platform: which items
// the menu pass enables and checks, the scene commands with their dialogs
// played by the test (apply a level to scenes, store by number, channel
// times, back time, highlight), their undo steps, and the choices a new
// console starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/auto_apply_dlg.h"
#include "console/dialogs/back_time_dlg.h"
#include "console/dialogs/channel_count_dlg.h"
#include "console/dialogs/highlight_color_dlg.h"
#include "console/dialogs/input_assign_dlg.h"
#include "console/dialogs/scene_number_dlg.h"
#include "console/dialogs/scene_times_dlg.h"
#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "foundation/prefs/app_settings.h"
#include "platform/headless/system_services_headless.h"
#include "tests/support/console_win_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"
#include "ui/buttons/mark_colors.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_cmds_test {

namespace {

// Plays the user in whichever dialog the console runs: `play` gets it at
// each modal step (none: Cancel); a message box is answered with OK and its
// text kept.
class Player : public LHandler {
 public:
  // Messages other than LHandler_Mode go on to the base handler. The message box is tested for
  // first, so it is answered here and neither reaches `play` nor counts in `steps`.
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(in.Origin())) {
      messages.push_back(box->Message());
      Ok(*box);
    } else if (auto* dialog = dynamic_cast<LModalDialog*>(in.Origin())) {
      ++steps;
      // The cap ends a `play` that never closes its dialog: steps 1 to 19 go to `play`, the 20th
      // cancels.
      if (play && steps < 20) {
        play(*dialog);
      } else {
        Cancel(*dialog);
      }
    }
    return LMessage::Empty();
  }
  // Sent to the dialog itself, so its own handling of the default command runs, with whatever it
  // checks and stores on OK.
  static void Ok(LDialog& dialog) { LMessage(LDialog_Default, &dialog, &dialog).Send(); }
  static void Cancel(LDialog& dialog) { LMessage(LDialog_Escape, &dialog, &dialog).Send(); }

  std::function<void(LModalDialog&)> play;
  // Set back to 0 by Choose, so a 0 afterwards shows that the command opened no dialog.
  int steps = 0;
  // Choose does not clear this, so its size counts the message boxes of the whole test so far.
  std::vector<std::string> messages;
};

// Gives each test a console of its own, with the player as its handler and a host the test holds.
// The helpers come in three kinds: those that set up state directly, those that play the menu
// (Ready, then Enabled or Checked; Choose to run a command), and those that read back the result.
class ConsoleMenu : public window_support::WindowTest {
 protected:
  // A new console takes its starting choices from what earlier commands stored, so the fresh start
  // has to come before the window is built.
  void SetUp() override {
    console_win_test::StartFresh();
    window = std::make_unique<CConsoleWin>(&player, nullptr, &host, nullptr);
  }
  // The window goes first, so nothing it does on its way out can touch the shared settings after
  // they are reset. The last settings and the mark colours are not members of the fixture; left as
  // a test set them, they would carry over into the next one.
  void TearDown() override {
    window.reset();
    ConsoleLastSettings() = {};
    SetDarkMarkColors(false);
    window_support::WindowTest::TearDown();
  }

  LRecRef State() { return LRecRef(window->State().Root()); }
  uint8_t StateByte(uint8_t field) { return window->State().Root()->GetU8(field); }
  // The null first argument keeps the write off the undo queue. Tests that count undo steps rely
  // on that: their setup must not add any.
  void ShowScenes(bool on) { State().SetU8(nullptr, kCslSceneDisplay, on ? 1 : 0); }

  // Returns the first match in menu order, or null. Where several items share a command, as the
  // colours do, a test has to reach the one it wants through its submenu.
  LMenuItem* Item(std::string_view command) {
    for (LMenu* menu : window->Window()->MenuBar()->OwnMenus()) {
      if (LMenuItem* item = console_win_test::FindItem(*menu, command)) return item;
    }
    return nullptr;
  }
  // Plays the pass that enables and checks the items; it has to run after a change of state and
  // before Enabled or Checked is asked. The reset comes first because an item left on by an
  // earlier pass would hide that the window no longer enables it.
  void Ready() {
    CWindowMenuBar* bar = window->Window()->MenuBar();
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, window.get()).Send();
  }
  bool Enabled(std::string_view command) {
    LMenuItem* item = Item(command);
    return item && item->IsEnabled();
  }
  // A check mark counts only on an enabled item, so a test that expects one must first bring about
  // what the item needs. False can mean unchecked, disabled or not found.
  bool Checked(std::string_view command) {
    LMenuItem* item = Item(command);
    return item && item->IsEnabled() && item->IsChecked();
  }
  // Chooses the item carrying `command` as the menu does (enabled or not).
  void Choose(std::string_view command, std::function<void(LModalDialog&)> play = {}) {
    LMenuItem* item = Item(command);
    // A missing item ends just this helper, not the calling test, which goes on with the failure
    // recorded.
    ASSERT_NE(item, nullptr) << command;
    // Script and count are replaced before the message goes out, so a Choose without `play`
    // cancels its dialog instead of replaying the previous script.
    player.play = std::move(play);
    player.steps = 0;
    // The dialog runs inside Send, so what `play` captured can be checked as soon as Choose
    // returns.
    LMessage(LMenuItem_Selected, item, window.get()).Send();
  }

  // Appends the scene at the end without an undo step and returns its index.
  int32_t AddScene(std::string_view name, std::string_view number, uint8_t level0, uint8_t level1 = 0) {
    CSceneSet& scenes = window->Scenes();
    const int32_t n = scenes.AppendNew(nullptr);
    scenes.SetName(nullptr, static_cast<uint32_t>(n), name);
    scenes.SetNumber(nullptr, static_cast<uint32_t>(n), number);
    // Channel n sits at byte n + 1 of the frame and byte 0 stays 0, so level0 belongs to channel
    // index 0. SceneLevel reads with the same offset, and the two must change together.
    uint8_t frame[kSceneTurnSize] = {};
    frame[1] = level0;
    frame[2] = level1;
    scenes.SetLevels(nullptr, static_cast<uint32_t>(n), frame, kSceneTurnSize);
    return n;
  }
  uint8_t SceneLevel(uint32_t scene, uint32_t channel) {
    // Zeroed first, so a byte that GetLevels leaves alone reads as level 0.
    uint8_t frame[kSceneTurnSize] = {};
    CSceneHandle(window->Scenes().Scene(scene)).GetLevels(frame, kSceneTurnSize);
    return frame[channel + 1];
  }
  std::string SceneNumber(uint32_t scene) {
    return window->Scenes().Scene(scene)->GetString(kScnNumb).ToString();
  }
  // Takes the index of a scene, or -1 for no running scene.
  void SetRunning(int32_t scene) { State().SetI32(nullptr, kCslSelectedScene, scene); }
  // Channels are indices from 0. The empty region clears the old selection first, as
  // AddChannelToSelection only adds; Select({}) therefore leaves nothing selected.
  void Select(std::initializer_list<uint32_t> channels) {
    window->ChannelList().SelectChannels(CLRegion());
    for (uint32_t c : channels) window->ChannelList().AddChannelToSelection(c);
  }
  // Expected messages come from the string resource itself, so a test does not break when their
  // wording changes.
  std::string CslText(uint32_t n) {
    LStrListResRef texts;
    texts.Open(LResKey("CSLWIN"), nullptr, kResTypeStrings);
    return texts.GetString(n).ToString();
  }

  // Declared before the window, as are the player and the host whose addresses it is given.
  // Members are destroyed in reverse order, so these outlive the window even without the reset in
  // TearDown.
  CAppSettings settings;
  Player player;
  engine_test::ManualHost host;
  std::unique_ptr<CConsoleWin> window;
};

// Starts with everything the items need, then hides the scenes, then takes away one need at a
// time. Each case must name all the scene items its loss turns off, because the others in
// kSceneGroup are expected to stay on.
TEST_F(ConsoleMenu, ItemsAreEnabledOnlyWhileWhatTheyNeedIsThere) {
  // The items of the scene group these commands own (the file items are
  // enabled by the file commands).
  const char* const kSceneGroup[] = {
      "CCslCmd_VwToScnl", "CCslCmd_DualCross", "CAppCmd_Create",   "CCslCmd_ScnSelAlt", "CCslCmd_ScnApp",
      "CCslCmd_Ovrwrt",   "CCslCmd_FadeCmn",   "CCslCmd_FadeSep",  "CCslCmd_ScnUty",    "cCslSelectConstCh",
      "cCslHltRunScn",    "CCslCmd_IgnoreUD",  "cCslScnIniSetn",   "CCslCmd_UseBakTm",  "CCslCmd_ScnStyle",
      "CCslCmd_ScnSimple", "CCslCmd_ScnNum",   "CCslCmd_ScnSepS",  "CCslCmd_ScnSepD",   "CCslCmd_ScnLink",
      "CCslCmd_ScnWait",  "CCslCmd_ScnMix",    "CCslCmd_ScnNumU",  "CCslCmd_ScnNumFill", "CCslCmd_ScnNumSort",
      "CCslCmd_ScnNumWhole", "cCslNumByOrder", "cCslOrderByNum",   "CCslCmd_OvrwrtNum"};
  // These do not depend on the scene display. CCslCmd_Edit and CCslCmd_VwToCmd still have needs of
  // their own, a selected channel and the command line, which `favour` provides and hiding the
  // scenes leaves in place; the cases below turn both off.
  const char* const kAlways[] = {"CCslCmd_AllZero", "CCslCmd_VwNumChs", "CCslCmd_SliderCh", "CCslCmd_DigMode",
                                 "CCslCmd_ColorLt", "CCslCmd_ColorDk",  "CCslCmd_VwToCmd",  "CCslCmd_Edit",
                                 "CCslCmd_ScnMode"};
  // Everything the scene items wait for, at once: a scene, a running scene,
  // a selected channel, per-channel times, numbers, link, the command line.
  const auto favour = [&] {
    // The "no scenes" case removes the only scene, so it is added again just when the list is
    // empty and the count stays at one.
    if (window->Scenes().Count() == 0) AddScene("A", "1", 0);
    ShowScenes(true);
    SetRunning(0);
    State().SetU8(nullptr, kCslSeparateFade, 1);
    window->ChannelList().AddChannelToSelection(0);
    window->SceneFrame().SetNumbersShown(true);
    window->SceneFrame().SetWaitAndLink(true);
    window->SetCommandInputShown(true);
  };
  favour();
  Ready();
  for (const char* command : kSceneGroup) EXPECT_TRUE(Enabled(command)) << command;
  for (const char* command : kAlways) EXPECT_TRUE(Enabled(command)) << command;

  ShowScenes(false);
  Ready();
  for (const char* command : kSceneGroup) EXPECT_FALSE(Enabled(command)) << command << " without scenes shown";
  for (const char* command : kAlways) EXPECT_TRUE(Enabled(command)) << command << " without scenes shown";

  // One thing taken away at a time: the items that need it go off.
  struct Case {
    const char* what;
    std::function<void()> take;
    std::vector<const char*> off;
  };
  // One loss can bring another: removing the only scene also turns off the two items that wait for
  // a running scene, although that case never calls SetRunning.
  const Case cases[] = {
      {"no running scene", [&] { SetRunning(-1); }, {"CCslCmd_ScnSelAlt", "CCslCmd_ScnApp"}},
      {"no channel selected",
       [&] { window->ChannelList().SelectChannels(CLRegion()); },
       {"CCslCmd_ScnApp", "CCslCmd_FadeCmn", "CCslCmd_FadeSep", "CCslCmd_Edit"}},
      {"common channel times", [&] { State().SetU8(nullptr, kCslSeparateFade, 0); },
       {"CCslCmd_FadeCmn", "CCslCmd_FadeSep"}},
      {"no scenes",
       [&] { window->Scenes().Remove(nullptr, 0); },
       {"cCslSelectConstCh", "CCslCmd_OvrwrtNum", "CCslCmd_ScnSelAlt", "CCslCmd_ScnApp"}},
      {"no link column", [&] { window->SceneFrame().SetWaitAndLink(false); }, {"CCslCmd_ScnWait"}},
      {"no number column",
       [&] { window->SceneFrame().SetNumbersShown(false); },
       {"CCslCmd_ScnNumU", "CCslCmd_ScnNumFill", "CCslCmd_ScnNumSort", "CCslCmd_ScnNumWhole", "cCslNumByOrder",
        "cCslOrderByNum", "CCslCmd_OvrwrtNum"}},
      {"no command line", [&] { window->SetCommandInputShown(false); }, {"CCslCmd_VwToCmd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back what the previous case took, so the losses do not add up and the order of the
    // cases does not matter.
    favour();
    c.take();
    Ready();
    for (const char* command : c.off) EXPECT_FALSE(Enabled(command)) << command;
    for (const char* command : kSceneGroup) {
      // Searching for a string_view compares the text. Two `const char*` would be compared by
      // address, and equal literals need not share one.
      if (std::find(c.off.begin(), c.off.end(), std::string_view(command)) == c.off.end()) {
        EXPECT_TRUE(Enabled(command)) << command << " stays on";
      }
    }
  }
}

TEST_F(ConsoleMenu, MarkColourColoursTheSelectedChannelsWhileTheirNamesAreShown) {
  Select({0, 1, 2});
  Ready();
  // Channels are selected here, so the hidden names alone keep the item off; the next check turns
  // this round, with names shown and no channel.
  EXPECT_FALSE(Enabled("CCslCmd_Color")) << "names hidden";
  Choose("CCslCmd_VwName");
  Select({});
  Ready();
  EXPECT_FALSE(Enabled("CCslCmd_Color")) << "no channel selected";
  Select({0, 1, 2});
  Ready();
  EXPECT_TRUE(Enabled("CCslCmd_Color"));

  LMenuItem* submenu = Item("CCslCmd_ColorM");
  ASSERT_TRUE(submenu && submenu->Submenu());
  LMenuItem* green = submenu->Submenu()->ItemAt(3);  // No Colour, Red, Yellow, Green
  ASSERT_TRUE(green && green->HasCommand("CCslCmd_Color"));
  ASSERT_TRUE(green->IsEnabled());
  const size_t steps = window->UndoQueue().Buffer().UndoCount();
  // Sent from the green item itself, since Choose would take the first item with this command. Its
  // position in the submenu, 3, is the colour the channels are expected to get.
  LMessage(LMenuItem_Selected, green, window.get()).Send();
  CSceneSet& scenes = window->Scenes();
  for (uint32_t channel = 0; channel < 3; ++channel) EXPECT_EQ(scenes.GetChanColor(channel), 3) << channel;
  EXPECT_EQ(scenes.GetChanColor(3), 0);
  EXPECT_TRUE(scenes.Modified()) << "the scene file has the colours to save";
  EXPECT_EQ(window->UndoQueue().Buffer().UndoCount(), steps + 1) << "one undo step";
  // Replay(false) takes back one step and returns whether there was one. The tests use a second
  // call that returns false to prove that a command made a single step.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(scenes.GetChanColor(1), 0);
}

// Checks the marks of a new console first, then runs commands one after another and repeats the
// menu pass after each.
TEST_F(ConsoleMenu, ChecksFollowTheConsoleAndTheSettings) {
  ShowScenes(true);
  Ready();
  EXPECT_TRUE(Checked("CCslCmd_IgnoreUD")) << "arrows are ignored while fading at first";
  EXPECT_FALSE(Checked("CCslCmd_UseBakTm"));
  EXPECT_TRUE(Checked("CCslCmd_ColorLt"));
  EXPECT_FALSE(Checked("CCslCmd_ColorDk"));
  EXPECT_FALSE(Checked("CCslCmd_DigMode"));
  struct Case {
    const char* command;
    // Item to be checked after the command, and below it the one to be unchecked; null skips that
    // half.
    const char* checked;
    const char* unchecked;
  };
  // The rows share one console and build on each other. CCslCmd_ScnNum has to come before the two
  // numbering rows and CCslCmd_ScnLink before CCslCmd_ScnWait, because those items are enabled
  // only with their column shown and Checked wants an enabled item. CCslCmd_IgnoreUD starts
  // checked, so choosing it once clears it.
  const Case cases[] = {
      {"CCslCmd_ScnSepD", "CCslCmd_ScnSepD", "CCslCmd_ScnSepS"},
      {"CCslCmd_ScnSepS", "CCslCmd_ScnSepS", "CCslCmd_ScnSepD"},
      {"CCslCmd_ColorDk", "CCslCmd_ColorDk", "CCslCmd_ColorLt"},
      {"CCslCmd_DigMode", "CCslCmd_DigMode", nullptr},
      {"CCslCmd_IgnoreUD", nullptr, "CCslCmd_IgnoreUD"},
      {"CCslCmd_DualCross", "CCslCmd_DualCross", nullptr},
      {"CCslCmd_ScnSimple", "CCslCmd_ScnSimple", nullptr},
      {"CCslCmd_ScnNum", "CCslCmd_ScnNum", nullptr},
      {"cCslNumByOrder", "cCslNumByOrder", "cCslOrderByNum"},
      {"cCslOrderByNum", "cCslOrderByNum", nullptr},
      {"CCslCmd_ScnLink", "CCslCmd_ScnLink", nullptr},
      {"CCslCmd_ScnWait", "CCslCmd_ScnWait", nullptr},
      {"CCslCmd_ScnMix", "CCslCmd_ScnMix", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Choose(c.command);
    Ready();
    if (c.checked) {
      EXPECT_TRUE(Checked(c.checked));
    }
    if (c.unchecked) {
      EXPECT_FALSE(Checked(c.unchecked));
    }
  }
  // These rest on what the rows above left behind: dark colours, the scene mix and the dual
  // crossfader are all still on.
  EXPECT_TRUE(DarkMarkColors());
  EXPECT_EQ(window->SceneFrame().Flags().mix_slot, 1) << "the scene mix takes the first scene-mix slot";
  EXPECT_TRUE(window->CrossfaderFrame().SliderB().IsVisible());
  State().SetU8(nullptr, kCslAllModes, 3);  // every channel through: no item of its own
  Ready();
  EXPECT_TRUE(Checked("CCslCmd_ChModeInd"));
}

TEST_F(ConsoleMenu, ChannelTimeModesToggleAndSceneCommandsWaitForTheScenes) {
  struct Case {
    std::vector<const char*> commands;
    // Expected kCslSeparateFade: 2 after CCslCmd_ScnSepS, 1 after CCslCmd_ScnSepD. The other
    // command switches straight over, and the same one again goes back to 0.
    uint8_t spfd;
  };
  const Case cases[] = {
      {{"CCslCmd_ScnSepS"}, 2},
      {{"CCslCmd_ScnSepS", "CCslCmd_ScnSepS"}, 0},
      {{"CCslCmd_ScnSepD"}, 1},
      {{"CCslCmd_ScnSepD", "CCslCmd_ScnSepS"}, 2},
      {{"CCslCmd_ScnSepS", "CCslCmd_ScnSepD"}, 1},
      {{"CCslCmd_ScnSepD", "CCslCmd_ScnSepD"}, 0},
  };
  for (const Case& c : cases) {
    ShowScenes(false);
    State().SetU8(nullptr, kCslSeparateFade, 0);
    // Choose does not look at whether the item is enabled, so it is the command itself that has to
    // do nothing here.
    Choose(c.commands.front());
    EXPECT_EQ(StateByte(kCslSeparateFade), 0) << "no scene command without the scenes shown";
    ShowScenes(true);
    for (const char* command : c.commands) Choose(command);
    EXPECT_EQ(StateByte(kCslSeparateFade), c.spfd) << c.commands.size() << " " << c.commands.back();
  }
  // The last case went from 0 to 1 and back to 0, so one undo lands on 1.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(StateByte(kCslSeparateFade), 1);
}

TEST_F(ConsoleMenu, ApplyingALevelReachesTheScenesOfTheChosenRangeInOneUndoStep) {
  // Channel 1 (index 0) in the scenes; the running scene is 3; the old level
  // is 50 and the new one 200. Channel 2 goes along with it at 77.
  struct SceneRow {
    const char* name;
    uint8_t level;
  };
  const SceneRow rows[] = {{"R", 50}, {"B", 10}, {"C", 50}, {"R", 50}, {"E", 50}, {"F", 20}, {"G", 50}};
  constexpr int32_t kRunning = 3;
  struct Case {
    uint32_t range;
    std::vector<uint32_t> changed;
  };
  // Traced from running scene 3 with old level 50. Range 0 is that scene alone. Range 1 spreads
  // both ways while the level is 50, so 10 in scene 1 and 20 in scene 5 stop it; range 2 does so
  // only forwards. Range 3 takes the later scenes at 50 and skips scene 5. Range 4 takes the
  // scenes that share the name "R", range 5 all those at 50, range 6 all scenes.
  const Case cases[] = {
      {0, {3}},          {1, {2, 3, 4}},          {2, {3, 4}},
      {3, {3, 4, 6}},    {4, {0, 3}},             {5, {0, 2, 3, 4, 6}},
      {6, {0, 1, 2, 3, 4, 5, 6}},
  };
  ShowScenes(true);
  for (const SceneRow& row : rows) AddScene(row.name, "", row.level, 5);
  window->State().SetGroupLevel(nullptr, 0, 0, 200);
  window->State().SetGroupLevel(nullptr, 0, 1, 77);
  // No range has this number, so the check after the loop cannot pass unless the dialog was read.
  uint32_t shown_range = 99;
  std::string channel_text;
  std::string old_text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    SetRunning(kRunning);
    Select({0, 1});
    std::string new_text;
    // The texts and the range are read before the button is pressed, so they show what the dialog
    // opened with and not what the test chose.
    Choose("CCslCmd_ScnApp", [&](LModalDialog& dialog) {
      auto& apply = dynamic_cast<CAutoApplyDlg&>(dialog);
      shown_range = apply.GetRange();
      channel_text = apply.ChannelText();
      new_text = apply.NewLevelText();
      old_text = apply.OldLevelText();
      apply.RangeButton(c.range).SendSelected();
      Player::Ok(apply);
    });
    // Channel index 0 is shown as 1. The text that follows for the second channel is left open; it
    // just has to be there.
    EXPECT_EQ(channel_text.substr(0, 1), "1");
    EXPECT_NE(channel_text, "1") << "the other selected channel is counted";
    // Percentages are of 255 and rounded: 200 is 78.4 and shows as 78, 50 is 19.6 and shows as 20.
    EXPECT_EQ(new_text, "200 (78%)");
    EXPECT_EQ(old_text, "50 (20%)");
    for (uint32_t s = 0; s < std::size(rows); ++s) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), s) != c.changed.end();
      EXPECT_EQ(SceneLevel(s, 0), changed ? 200 : rows[s].level) << "scene " << s;
      // Channel 2 is at 5 in all the scenes, so matching on its own level would reach all of them
      // for range 5. It follows the scenes picked by the first channel instead.
      EXPECT_EQ(SceneLevel(s, 1), changed ? 77 : 5) << "scene " << s;
    }
    EXPECT_EQ(ConsoleLastSettings().auto_apply_range, static_cast<long>(c.range));
    // Also puts the old levels back for the next range, which needs the rows as they were.
    ASSERT_TRUE(window->UndoQueue().Replay(false));
    for (uint32_t s = 0; s < std::size(rows); ++s) EXPECT_EQ(SceneLevel(s, 0), rows[s].level) << "undone";
    EXPECT_FALSE(window->UndoQueue().Replay(false)) << "one undo step";
  }
  // Last read when the case for range 6 opened its dialog, before its button was pressed, so it
  // holds the 5 of the case before.
  EXPECT_EQ(shown_range, 5u) << "the dialog opens with the range used last";

  // Cancel changes nothing.
  Choose("CCslCmd_ScnApp");
  // The dialog did open and was cancelled at its first step; the unchanged levels are not due to a
  // command that never ran.
  EXPECT_EQ(player.steps, 1);
  for (uint32_t s = 0; s < std::size(rows); ++s) EXPECT_EQ(SceneLevel(s, 0), rows[s].level);
  EXPECT_EQ(ConsoleLastSettings().auto_apply_range, 6);
  // A focused channel goes first, and the selection with it.
  window->SelectWindow();
  // Index 1 is channel 2. With the focus there it leads the text and supplies the old level,
  // although channel 1 is selected as well and has the lower index.
  window->ChannelList().FocusCellAt(window->ChannelList().PositionOf(1));
  window->ChannelList().AddChannelToSelection(0);
  Choose("CCslCmd_ScnApp", [&](LModalDialog& dialog) {
    auto& apply = dynamic_cast<CAutoApplyDlg&>(dialog);
    channel_text = apply.ChannelText();
    old_text = apply.OldLevelText();
    apply.RangeButton(6).SendSelected();
    Player::Ok(apply);
  });
  EXPECT_EQ(channel_text.substr(0, 1), "2");
  EXPECT_NE(channel_text, "2");
  EXPECT_EQ(old_text, "5 (2%)") << "channel 2's level in the running scene";
  for (uint32_t s = 0; s < std::size(rows); ++s) {
    EXPECT_EQ(SceneLevel(s, 1), 77) << "scene " << s;
    EXPECT_EQ(SceneLevel(s, 0), 200) << "scene " << s;
  }
  // Without a running scene the dialog does not open.
  SetRunning(-1);
  Choose("CCslCmd_ScnApp", [&](LModalDialog& dialog) { Player::Ok(dialog); });
  // The script would have pressed OK, so the count of 0 is what shows that no dialog came up.
  EXPECT_EQ(player.steps, 0);
}

TEST_F(ConsoleMenu, StoringByNumberFindsTheSceneOrTellsAndKeepsTheNumber) {
  ShowScenes(true);
  AddScene("A", "1", 10);
  AddScene("B", "2.5", 20);
  window->SceneFrame().SetNumbersShown(true);
  window->State().SetGroupLevel(nullptr, 0, 0, 99);
  // The running scene takes the levels; without one nothing changes.
  Choose("CCslCmd_Ovrwrt");
  EXPECT_EQ(SceneLevel(0, 0), 10);
  SetRunning(0);
  Choose("CCslCmd_Ovrwrt");
  EXPECT_EQ(SceneLevel(0, 0), 99);
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  SetRunning(-1);

  std::string prefilled;
  // Builds the script for one number. `number` is captured by value because the script runs after
  // this call has returned, and the prefilled text is read before SetNumber replaces it.
  auto type = [&](const char* number) {
    return [&prefilled, number](LModalDialog& dialog) {
      auto& ask = dynamic_cast<CSceneNumberDlg&>(dialog);
      prefilled = ask.Number();
      ask.SetNumber(number);
      Player::Ok(ask);
    };
  };
  Choose("CCslCmd_OvrwrtNum", type("7"));
  ASSERT_EQ(player.messages.size(), 1u);
  EXPECT_EQ(player.messages[0], CslText(kNoSceneNumberText));
  EXPECT_EQ(prefilled, "");
  EXPECT_EQ(SceneLevel(0, 0), 10);
  EXPECT_EQ(SceneLevel(1, 0), 20);
  // The earlier store was already undone, so an empty queue here shows that a number not found
  // adds no step.
  EXPECT_FALSE(window->UndoQueue().Replay(false)) << "nothing changed";

  Choose("CCslCmd_OvrwrtNum", type("2.5"));
  EXPECT_EQ(prefilled, "7") << "the number typed last, found or not";
  EXPECT_EQ(SceneLevel(1, 0), 99);
  EXPECT_EQ(SceneLevel(0, 0), 10);
  // The scene found by its number, "2.5" at index 1, also becomes the selected row.
  EXPECT_EQ(window->SceneFrame().List().SelectedRow(), 1);
  // Still the one message from number 7, as the list keeps growing over the test.
  EXPECT_EQ(player.messages.size(), 1u);
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(SceneLevel(1, 0), 20);

  // Every console shares the number.
  window.reset();
  // The old window was reset first because a plain assignment would build the new console while
  // the old one still lived.
  window = std::make_unique<CConsoleWin>(&player, nullptr, &host, nullptr);
  State().SetU8(nullptr, kCslSceneDisplay, 1);
  window->SceneFrame().SetNumbersShown(true);
  Choose("CCslCmd_OvrwrtNum", [&](LModalDialog& dialog) {
    prefilled = dynamic_cast<CSceneNumberDlg&>(dialog).Number();
    Player::Cancel(dialog);
  });
  EXPECT_EQ(prefilled, "2.5");
}

TEST_F(ConsoleMenu, OwnChannelTimesKeepThoseTheChannelHasAndGoInOneStep) {
  ShowScenes(true);
  AddScene("A", "", 0);
  window->Scenes().SetUpFade(nullptr, 0, 1.5f);
  CSceneHandle scene(window->Scenes().Scene(0));
  // Only channel index 0 gets a time of its own, 4.0 against the scene's 1.5, so the command meets
  // one channel that has a time and one that does not.
  LRecRef(scene.GetOrAddChanTiming(nullptr, 0)).SetFloat(nullptr, kSctUpFade, 4.0f);
  State().SetU8(nullptr, kCslSeparateFade, 1);
  SetRunning(0);
  Select({0, 1});
  Choose("CCslCmd_FadeSep");
  ASSERT_NE(scene.FindChanTiming(0), nullptr);
  ASSERT_NE(scene.FindChanTiming(1), nullptr);
  EXPECT_EQ(scene.FindChanTiming(0)->GetFloat(kSctUpFade), 4.0f) << "kept";
  EXPECT_EQ(scene.FindChanTiming(1)->GetFloat(kSctUpFade), 1.5f) << "the scene's own";
  EXPECT_EQ(scene.FindChanTiming(2), nullptr);

  Choose("CCslCmd_FadeCmn");
  EXPECT_EQ(scene.FindChanTiming(0), nullptr);
  EXPECT_EQ(scene.FindChanTiming(1), nullptr);
  // Undoing the removal has to bring back the stored times too, not just the records, hence the
  // check for 4.0.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  ASSERT_NE(scene.FindChanTiming(0), nullptr);
  EXPECT_EQ(scene.FindChanTiming(0)->GetFloat(kSctUpFade), 4.0f);
  ASSERT_NE(scene.FindChanTiming(1), nullptr);
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  // The second undo takes back CCslCmd_FadeSep, which had added a time for channel index 1 alone;
  // the one for index 0 came from the setup and stays.
  EXPECT_EQ(scene.FindChanTiming(1), nullptr);
  EXPECT_NE(scene.FindChanTiming(0), nullptr);
  EXPECT_FALSE(window->UndoQueue().Replay(false));
}

TEST_F(ConsoleMenu, NumberingCommandsAreOneUndoStepEach) {
  ShowScenes(true);
  window->SceneFrame().SetNumbersShown(true);
  const char* const kNumbers[] = {"3", "", "1", "2"};
  // The level is the character code of the number, or 0 without one. It marks each scene, so
  // `levels` shows the order of the scenes even after a command has rewritten their numbers.
  for (const char* number : kNumbers) AddScene("S", number, number[0] != '\0' ? static_cast<uint8_t>(number[0]) : 0);
  auto numbers = [&] {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < window->Scenes().Count(); ++s) out.push_back(SceneNumber(s));
    return out;
  };
  auto levels = [&] {
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < window->Scenes().Count(); ++s) out.push_back(SceneLevel(s, 0));
    return out;
  };
  const std::vector<std::string> before = numbers();
  const std::vector<uint8_t> order = levels();
  for (const char* command : {"CCslCmd_ScnNumFill", "CCslCmd_ScnNumSort", "CCslCmd_ScnNumWhole"}) {
    SCOPED_TRACE(command);
    Choose(command);
    // Both lists are compared because a command may change the numbers, the order of the scenes,
    // or both.
    EXPECT_TRUE(numbers() != before || levels() != order) << "the command changed the list";
    ASSERT_TRUE(window->UndoQueue().Replay(false));
    EXPECT_EQ(numbers(), before);
    EXPECT_EQ(levels(), order);
    EXPECT_FALSE(window->UndoQueue().Replay(false));
  }
  Choose("CCslCmd_ScnNumSort");
  std::vector<uint8_t> numbered = levels();
  // The scene without a number is dropped, so the check does not fix where the sort puts it.
  numbered.erase(std::remove(numbered.begin(), numbered.end(), 0), numbered.end());
  EXPECT_EQ(numbered, (std::vector<uint8_t>{'1', '2', '3'})) << "numbered scenes by number";
  Choose("CCslCmd_ScnNumWhole");
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ConsoleMenu, SingleViewInSceneDisplayFadesFromBankZero) {
  window->State().SetGroupLevel(nullptr, 0, 0, 30);
  window->State().SetGroupLevel(nullptr, 1, 0, 90);
  ShowScenes(true);
  Choose("CCslCmd_VwSingle");
  EXPECT_EQ(window->Output().PositionA(), 0u);
  EXPECT_EQ(window->Output().PositionB(), 0u);
  EXPECT_EQ(window->CrossfaderValue(), 0);
  {
    // The banks are read under the host's lock. The block ends before the next Choose, so the
    // command does not run while the test holds it.
    LHostLock lock(host);
    EXPECT_EQ(window->Banks().BankLevels(0)[0], 30);
    EXPECT_EQ(window->Banks().BankLevels(1)[0], 90);
  }
  Choose("CCslCmd_VwSingle");
  LHostLock lock(host);
  EXPECT_EQ(window->Banks().ActiveBank(), 0u) << "the crossfader stands on bank 0's side";
}

TEST_F(ConsoleMenu, SimpleTimesReachTheCrossfaderAtOnce) {
  window->SetFadeTimes({1.0f, 0.5f, 3.0f, 4.0f, 10.0f});
  ShowScenes(true);
  window->Go();
  // The full 4.0 is still left, so the drop to 0.5 below comes from the command and not from time
  // passing.
  ASSERT_FLOAT_EQ(window->Fader().GetDownFadeLeft(), 4.0f);
  Choose("CCslCmd_ScnSimple");
  EXPECT_FLOAT_EQ(window->Fader().GetDownFadeLeft(), 0.5f) << "the running fade's down fade takes the up fade";
  EXPECT_FLOAT_EQ(window->Fader().GetDownDelayLeft(), 0.0f);
}

TEST_F(ConsoleMenu, AllLevelsToZeroIsOneUndoStep) {
  // Takes in both ends of the 512 channels, and the loop sets two groups, so a command that stops
  // short or clears one group fails.
  for (uint32_t c : {0u, 5u, 511u}) {
    window->State().SetGroupLevel(nullptr, 0, c, 100);
    window->State().SetGroupLevel(nullptr, 1, c, 60);
  }
  Choose("CCslCmd_AllZero");
  for (uint32_t c : {0u, 5u, 511u}) {
    EXPECT_EQ(window->State().GetGroupLevel(0, c), 0);
    EXPECT_EQ(window->State().GetGroupLevel(1, c), 0);
  }
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_FALSE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->State().GetGroupLevel(0, 511), 100);
  EXPECT_EQ(window->State().GetGroupLevel(1, 5), 60);
}

TEST_F(ConsoleMenu, SelectingChangedChannelsComparesTheRunningScene) {
  ShowScenes(true);
  AddScene("A", "", 10, 20);
  window->State().SetGroupLevel(nullptr, 0, 0, 10);
  window->State().SetGroupLevel(nullptr, 0, 1, 21);
  window->State().SetGroupLevel(nullptr, 0, 7, 1);
  // Neither expected result contains index 3, so the command must replace the old selection, not
  // add to it.
  Select({3});
  struct Case {
    int32_t running;
    std::vector<uint32_t> selected;
    int beeps;
  };
  // The scene holds 10 and 20 and the console 10 and 21, with 1 on index 7, so indices 1 and 7
  // differ. Without a running scene the selection is emptied and the console beeps once.
  const Case cases[] = {{0, {1, 7}, 0}, {-1, {}, 1}};
  for (const Case& c : cases) {
    platform::headless::ResetBeepCount();
    SetRunning(c.running);
    Choose("CCslCmd_ScnSelAlt");
    EXPECT_EQ(window->ChannelList().SelectedChannels(), c.selected) << c.running;
    EXPECT_EQ(platform::headless::BeepCount(), c.beeps) << c.running;
  }
  // Nothing differs: a beep.
  window->State().SetGroupLevel(nullptr, 0, 1, 20);
  window->State().SetGroupLevel(nullptr, 0, 7, 0);
  platform::headless::ResetBeepCount();
  SetRunning(0);
  Choose("CCslCmd_ScnSelAlt");
  EXPECT_TRUE(window->ChannelList().SelectedChannels().empty());
  EXPECT_EQ(platform::headless::BeepCount(), 1);
}

TEST_F(ConsoleMenu, DialogCommandsStoreOnOkAndTurnTheirChoiceOffOnCancel) {
  ShowScenes(true);
  // Back time: OK keeps the time and uses it, Cancel stops using it.
  Choose("CCslCmd_UseBakTm", [](LModalDialog& dialog) {
    dynamic_cast<CBackTimeDlg&>(dialog).TimeField().SetNumText("4.5");
    Player::Ok(dialog);
  });
  EXPECT_TRUE(ConsoleLastSettings().use_back_time);
  EXPECT_FLOAT_EQ(ConsoleLastSettings().back_time, 4.5);
  EXPECT_FLOAT_EQ(window->BackTime(), 4.5f);
  std::string shown;
  Choose("CCslCmd_UseBakTm", [&](LModalDialog& dialog) {
    shown = dynamic_cast<CBackTimeDlg&>(dialog).TimeField().GetText();
    Player::Cancel(dialog);
  });
  EXPECT_EQ(shown, "4.5");
  EXPECT_FALSE(ConsoleLastSettings().use_back_time);
  EXPECT_FLOAT_EQ(window->BackTime(), 4.5f);

  // Highlight of the running scene: on after OK, off after Cancel.
  Choose("cCslHltRunScn", [](LModalDialog& dialog) { Player::Ok(dialog); });
  EXPECT_EQ(settings.Root()->GetU8(kSetChrs), 1);
  // No script is given, so the player cancels.
  Choose("cCslHltRunScn");
  EXPECT_EQ(settings.Root()->GetU8(kSetChrs), 0);

  // Channel count: undoable.
  Choose("CCslCmd_VwNumChs", [](LModalDialog& dialog) {
    dynamic_cast<CChannelCountDlg&>(dialog).CountField().SetNumText("24");
    Player::Ok(dialog);
  });
  EXPECT_EQ(window->State().ChannelCount(), 24u);
  Choose("CCslCmd_VwNumChs", [](LModalDialog& dialog) {
    // Above the 512 channels there are, so the count ends at 512.
    dynamic_cast<CChannelCountDlg&>(dialog).CountField().SetNumText("600");
    Player::Ok(dialog);
  });
  EXPECT_EQ(window->State().ChannelCount(), 512u);
  // Goes from 512 back to 24, the count set by the first dialog: each OK is a step of its own.
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(window->State().ChannelCount(), 24u);

  // Inputs: kept, and the scene mix moves to its new first slot.
  Choose("CCslCmd_ScnMix");
  Choose("CCslCmd_SliderCh", [](LModalDialog& dialog) {
    auto& inputs = dynamic_cast<CInputAssignDlg&>(dialog);
    inputs.SlotField(CInputAssignDlg::kMaster).SetNumText("3");
    inputs.SceneMixField().SetNumText("9");
    Player::Ok(dialog);
  });
  EXPECT_EQ(window->Output().InputSlots().master, 3);
  // The scene mix was already on, so the new slot has to take effect without choosing the command
  // again. Turned off it reads 0, and turned on it takes 9 once more.
  EXPECT_EQ(window->SceneFrame().Flags().mix_slot, 9);
  Choose("CCslCmd_ScnMix");
  EXPECT_EQ(window->SceneFrame().Flags().mix_slot, 0);
  Choose("CCslCmd_ScnMix");
  EXPECT_EQ(window->SceneFrame().Flags().mix_slot, 9);

  // Scene defaults: the application settings, tidied.
  Choose("cCslScnIniSetn", [](LModalDialog& dialog) {
    dynamic_cast<CSceneTimesDlg&>(dialog).Field(2).SetText("3.50");
    Player::Ok(dialog);
  });
  EXPECT_EQ(settings.GetString("scninifu").View(), "3.5");
}

TEST_F(ConsoleMenu, ANewConsoleStartsFromTheChoicesTheCommandsMade) {
  // Needed for the scene commands in the list, which do nothing while the scenes are hidden.
  ShowScenes(true);
  for (const char* command :
       {"CCslCmd_VwPct", "CCslCmd_VwSldr", "CCslCmd_VwName", "CCslCmd_VwSingle", "CCslCmd_AllExc",
        "CCslCmd_MasterPost", "CCslCmd_DigMode", "CCslCmd_VwCmdIn", "CCslCmd_DualCross", "CCslCmd_ScnSimple",
        "CCslCmd_ScnNum", "CCslCmd_ScnLink", "CCslCmd_ScnWait", "CCslCmd_IgnoreUD"}) {
    // Chosen once each from a fresh start, so a toggle ends opposite to where it began: the
    // sliders go off, and so does ignoring the arrows.
    Choose(command);
  }
  // Relative editing has no command in the list above; the message is sent as if its button had
  // been pressed.
  LMessage(LStdCtl_Selected, &window->RelativeButton(), &window->ControlFrame()).Send();
  window.reset();
  window = std::make_unique<CConsoleWin>(&player, nullptr, &host, nullptr);
  EXPECT_EQ(StateByte(kCslShowPercent), 1);
  EXPECT_EQ(StateByte(kCslShowSliders), 0);
  EXPECT_EQ(StateByte(kCslShowValues), 1);
  EXPECT_EQ(StateByte(kCslShowNames), 1);
  EXPECT_EQ(StateByte(kCslSingleView), 1);
  EXPECT_EQ(StateByte(kCslAllModes), 1);
  EXPECT_EQ(StateByte(kCslUseWait), 1);
  EXPECT_EQ(StateByte(kCslSceneDisplay), 0) << "the scene display is the console's own";
  EXPECT_EQ(window->GetMasterType(), MasterType::kOutput);
  EXPECT_TRUE(window->MasterFrame().IsVisible());
  EXPECT_EQ(window->ChannelList().ValueDisplay(), 1);
  EXPECT_TRUE(window->IsCommandInputShown());
  EXPECT_TRUE(window->CommandInput().IsVisible());
  EXPECT_TRUE(window->CrossfaderFrame().IsDualCrossfader());
  EXPECT_TRUE(window->IsRelativeEdit());
  const SSceneViewFlags& flags = window->SceneFrame().Flags();
  EXPECT_TRUE(flags.single_fade);
  EXPECT_TRUE(flags.numbers);
  EXPECT_TRUE(flags.wait_and_link);
  EXPECT_FALSE(ConsoleLastSettings().ignore_arrow_keys);
}

}  // namespace

}  // namespace console_win_cmds_test
