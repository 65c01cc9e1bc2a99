// The equipment window's MIDI control, pan/tilt commands, keys and pad on
// the headless backend: keys and controllers fed through the fake MIDI
// system reach only the active window, the Home command and the arrow keys
// move the selection's pan and tilt as one undo step, and the pad follows
// and sets pan and tilt and keeps its place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/motion/eq_chase_dlg.h"
#include "equipment/motion/eq_lissajous_dlg.h"
#include "equipment/motion/eq_pad_win.h"
#include "equipment/window/equipment_win.h"
#include "platform/headless/midi_headless.h"
#include "platform/input/key_event.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"
#include "foundation/runtime/main_loop.h"
#include "ui/dialogs/dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_motion_test {

namespace {

// 16-bit pan and tilt and an 8-bit dimmer: footprint 5.
constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n};\n";
// 8-bit pan and tilt.
constexpr char kSmallHead[] =
    "name: Small Head;\ncontrols: {\n name: Pan; channel: 1\n}, {\n name: Tilt; channel: 2\n};\n";
// The fixture without pan and tilt. Tests that use it expect the pad and Home commands to stay
// disabled, and its single control makes a MIDI map of exactly one entry.
constexpr char kDimmers[] = "name: Test Dimmers;\ncontrols: {\n name: Dimmer 1; channel: 1\n};\n";

// Indices into the controls in the order the definition text lists them, not channel numbers: in
// kHead the tilt is control 1 but starts at channel 3. kSmallHead lists two controls, so kDimmer
// is out of range for it.
constexpr size_t kPan = 0;
constexpr size_t kTilt = 1;
constexpr size_t kDimmer = 2;

// Arrow keys as the platform reports them.
constexpr char kLeft[] = "\xEF\x9C\x82";
constexpr char kRight[] = "\xEF\x9C\x83";
constexpr char kUp[] = "\xEF\x9C\x80";
constexpr char kDown[] = "\xEF\x9C\x81";

// Each test gets a fresh host, fake MIDI system and connected shared controller. The members are
// destroyed in reverse order of declaration, after TearDown has already emptied the two vectors in
// the order they need.
class EquipmentWinMotion : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // The last settings and the pad's place are static and outlive a window, so without these
    // resets a pad rectangle left by one test would decide where the next test's pad opens.
    CEquipmentWin::LastSettings() = SEqpLastSettings{};
    CEqPadWin::ForgetLastPlaceForTesting();
    system.PlugSource("Keys");
    // Midi() dereferences the shared controller, so it has to be made before the source is set.
    // The source name matches the one plugged in above, and Play feeds its packets under that same
    // name.
    CEqMidiCtl::MakeShared(&owner, host);
    Midi().SetSource({"Keys", "Keys"});
    ASSERT_TRUE(Midi().Connect());
  }
  void TearDown() override {
    // Windows go first because each holds a reference to its driver. The shared controller is
    // dropped while the owner and host it was given are still alive.
    windows.clear();
    drivers.clear();
    CEqMidiCtl::DropShared();
    CEqPadWin::ForgetLastPlaceForTesting();
    window_support::WindowTest::TearDown();
  }
  static CEqMidiCtl& Midi() { return *CEqMidiCtl::Shared(); }

  // Adds a window with its own driver and returns a reference to it. The reference survives later
  // calls, because a growing vector moves the pointers and not the windows, but it dangles after
  // windows.clear(). Each window starts with one instrument, so AddUnits(2) gives units 0, 1 and
  // 2.
  CEquipmentWin& Make(std::string_view text = kHead, std::string_view id = "head.qvdef") {
    LNodeTree tree;
    EXPECT_TRUE(ParseDefinitionText(text, tree));
    drivers.push_back(std::make_unique<CEqDriver>(nullptr, &host));
    windows.push_back(std::make_unique<CEquipmentWin>(&owner, nullptr, host, *drivers.back(), tree, id));
    windows.back()->SetModuleName("Equipment #1", "Equipment", id, 0);
    return *windows.back();
  }
  // Feeds the packets and hands them over as the main thread does.
  void Play(const std::vector<std::vector<uint8_t>>& packets) {
    system.Feed("Keys", packets);
    host.Advance(1);
    // All packets of one call are fed before this hand-over, so two note-ons in one list arrive
    // together and can act as a chord.
    Midi().HandOver();
  }
  static std::vector<size_t> Selected(CEquipmentWin& win) { return win.InstrumentList().SelectedUnits(); }
  // Replaces the selection rather than adding to it; an empty list leaves nothing selected. Each
  // cell is the unit paired with 0.
  static void Select(CEquipmentWin& win, const std::vector<int32_t>& units) {
    win.InstrumentList().ClearSelection();
    for (const int32_t unit : units) win.InstrumentList().AddToSelection({unit, 0});
  }
  // Finds a command's item after letting the window set its state. The states are reset and
  // LMenuBar_Ready is sent on every call, so the answer reflects the selection and mode at this
  // moment and not those of an earlier call. Returns null when no menu holds the command.
  static LMenuItem* Item(CEquipmentWin& win, std::string_view command) {
    CWindowMenuBar* bar = win.Window()->MenuBar();
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, &win).Send();
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenuItem* item = Find(*menu, command)) return item;
    }
    return nullptr;
  }
  // A missing command counts as disabled. EXPECT_TRUE therefore proves that the item exists and is
  // enabled, while EXPECT_FALSE alone does not prove that it exists.
  static bool Enabled(CEquipmentWin& win, std::string_view command) {
    const LMenuItem* item = Item(win, command);
    return item && item->IsEnabled();
  }
  // Sends the selection without looking at the enabled state, so a test that cares about it has to
  // ask Enabled first. When the item is missing, the assertion leaves this helper but not the
  // calling test.
  static void Choose(CEquipmentWin& win, std::string_view command) {
    LMenuItem* item = Item(win, command);
    ASSERT_NE(item, nullptr) << command;
    LMessage(LMenuItem_Selected, item, &win).Send();
  }
  // Delivers a key straight to the given receiver, with no focus lookup. Both character fields
  // carry the same text, so a modifier shows up in the modifiers field alone.
  static void Key(LHandler* receiver, const char* characters, uint32_t modifiers = 0) {
    LKeyState* keys = LKeyState::Instance();
    ASSERT_NE(keys, nullptr);
    platform::KeyEvent event;
    event.characters = characters;
    event.characters_ignoring_modifiers = characters;
    event.modifiers = modifiers;
    keys->DeliverKeyDown(std::move(event), receiver);
  }

  engine_test::ManualHost host;
  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  window_support::WindowOwner owner;
  LKeyState keys;
  std::vector<std::unique_ptr<CEqDriver>> drivers;  // outlive their windows
  std::vector<std::unique_ptr<CEquipmentWin>> windows;

 private:
  // Searches depth first. An item is compared before its submenu is entered, so the first match in
  // menu order wins at any nesting depth.
  static LMenuItem* Find(LMenu& menu, std::string_view command) {
    for (uint32_t k = 0; k < menu.Items().Count(); ++k) {
      LMenuItem* item = menu.ItemAt(k);
      if (item->HasCommand(command)) return item;
      if (item->Submenu()) {
        if (LMenuItem* found = Find(*item->Submenu(), command)) return found;
      }
    }
    return nullptr;
  }
};

TEST_F(EquipmentWinMotion, KeysSelectInstrumentsOfTheActiveWindowOnly) {
  CEquipmentWin& win = Make();
  win.InstrumentList().AddUnits(2);
  Select(win, {});
  // 0x90 is note on and 0x80 note off. Keys 60, 62, 64 and 65 are neighbouring white keys and
  // stand for units 0, 1, 2 and 3; this window has units 0 to 2.
  Play({{0x90, 60, 100}, {0x90, 62, 100}});
  EXPECT_TRUE(Selected(win).empty()) << "an inactive window hears nothing";

  win.ChangeState(LPaneState::kActivate);
  Play({{0x90, 60, 100}, {0x90, 62, 100}});
  EXPECT_EQ(Selected(win), (std::vector<size_t>{0, 1}));
  // Both held keys are released before 64 goes down, which is what makes it a new chord instead of
  // an addition to the old one.
  Play({{0x80, 60, 0}, {0x80, 62, 0}, {0x90, 64, 100}});
  EXPECT_EQ(Selected(win), (std::vector<size_t>{2})) << "a new chord replaces the selection";
  Play({{0x90, 65, 100}});
  EXPECT_EQ(Selected(win), (std::vector<size_t>{2})) << "a key past the last instrument selects nothing";

  win.ChangeState(LPaneState::kDeactivate);
  Play({{0x80, 64, 0}, {0x80, 65, 0}, {0x90, 60, 100}});
  EXPECT_EQ(Selected(win), (std::vector<size_t>{2}));

  // The window's own pad in front keeps the keys coming to the window.
  win.OpenPadWindow();
  // The window was deactivated above and is not activated again, so the keys that follow reach it
  // because of this message from its pad.
  LMessage(LFrame_Activate, win.PadWindow(), &win).Send();
  Play({{0x80, 60, 0}, {0x90, 62, 100}});
  EXPECT_EQ(Selected(win), (std::vector<size_t>{1}));
}

TEST_F(EquipmentWinMotion, ControllersMoveTheMappedControlsOfTheSelection) {
  CEquipmentWin& win = Make();
  win.InstrumentList().AddUnits(2);
  win.ChangeState(LPaneState::kActivate);
  ASSERT_NE(Midi().GetMap("head.qvdef"), nullptr) << "activation makes the fixture's map";
  // The map is stored under the fixture's id and exists from the activation on, so the controllers
  // are assigned after it. The third argument is true for the fine controller: pan listens to 10
  // for its coarse part and 11 for its fine part, tilt and dimmer to one controller each.
  ASSERT_TRUE(Midi().SetController("head.qvdef", kPan, false, 10));
  ASSERT_TRUE(Midi().SetController("head.qvdef", kPan, true, 11));
  ASSERT_TRUE(Midi().SetController("head.qvdef", kTilt, false, 12));
  ASSERT_TRUE(Midi().SetController("head.qvdef", kDimmer, false, 7));
  // The keys are released again, and the selection has to outlast the release for the controller
  // moves below to have a target.
  Play({{0x90, 60, 100}, {0x90, 62, 100}, {0x80, 60, 0}, {0x80, 62, 0}});
  ASSERT_EQ(Selected(win), (std::vector<size_t>{0, 1}));
  const uint32_t pan_before = win.ControlValue(2, kPan);

  // Each controller needs a starting position before a move can be measured. The dimmer's 40 would
  // show at once if a first value were applied.
  Play({{0xB0, 7, 40}, {0xB0, 10, 0}, {0xB0, 11, 0}, {0xB0, 12, 0}});
  EXPECT_EQ(win.ControlValue(0, kDimmer), 0u) << "first values are only remembered";
  Play({{0xB0, 7, 127}, {0xB0, 10, 100}, {0xB0, 12, 127}});
  // The dimmer's 127 spans its 8 bits and gives 255. The coarse pan gives 100 << 9 = 51200, and
  // 32768 has no low nine bits to add. The tilt has no fine controller, so 127 alone has to reach
  // the full 65535.
  for (const size_t unit : {0u, 1u}) {
    EXPECT_EQ(win.ControlValue(unit, kDimmer), 255u) << unit;
    EXPECT_EQ(win.ControlValue(unit, kPan), (100u << 9) | (32768u & 0x1FF)) << "coarse: the top 7 bits";
    EXPECT_EQ(win.ControlValue(unit, kTilt), 65535u) << "a 16-bit control with one controller";
  }
  // The fine controller fills the low nine bits and leaves the coarse part alone: 51200 + 511 =
  // 51711.
  Play({{0xB0, 11, 127}});
  EXPECT_EQ(win.ControlValue(0, kPan), (100u << 9) | 0x1FFu) << "fine: the low 9 bits";
  EXPECT_EQ(win.ControlValue(2, kPan), pan_before) << "instruments outside the selection keep theirs";
  EXPECT_EQ(win.ControlValue(2, kDimmer), 0u);

  // The dimmer stands at 255 with its controller last seen at 127. Moving to 64 scales the level
  // by 64/127, which is 128.5 and rounds to 129; an absolute fader would have set a level from 64
  // alone.
  Midi().SetRelativeFaders(true);
  Play({{0xB0, 7, 64}});
  EXPECT_EQ(win.ControlValue(0, kDimmer), (255u * 64 + 63) / 127) << "relative: scaled by the move from 127";

  win.ChangeState(LPaneState::kDeactivate);
  Play({{0xB0, 7, 0}});
  EXPECT_EQ(win.ControlValue(0, kDimmer), (255u * 64 + 63) / 127) << "an inactive window hears nothing";
}

TEST_F(EquipmentWinMotion, HomeAndArrowKeysMoveTheSelectionsPanAndTilt) {
  struct Case {
    const char* what;
    const char* fixture;
    const char* key;
    uint32_t modifiers;
    uint32_t pan_from, tilt_from;
    uint32_t pan, tilt;
  };
  // A step is 256 on a 16-bit control, 16 with the modifier, and 1 on an 8-bit control either way.
  // For example 1000 - 16 = 984, while 65500 + 256 passes the top and stops at 65535 instead of
  // wrapping round.
  const Case cases[] = {
      {"right: 256 on 16-bit", kHead, kRight, 0, 1000, 1000, 1256, 1000},
      {"up raises the tilt", kHead, kUp, 0, 1000, 1000, 1000, 1256},
      {"down with the modifier: 16", kHead, kDown, platform::kEventShift, 1000, 1000, 1000, 984},
      {"left clamps at 0", kHead, kLeft, 0, 100, 1000, 0, 1000},
      {"right clamps at 65535", kHead, kRight, 0, 65500, 0, 65535, 0},
      {"8-bit: a step of 1", kSmallHead, kRight, 0, 10, 10, 11, 10},
      {"8-bit ignores the modifier", kSmallHead, kUp, platform::kEventShift, 10, 254, 10, 255},
  };
  for (const Case& c : cases) {
    CEquipmentWin& win = Make(c.fixture);
    win.InstrumentList().AddUnits(2);
    for (const size_t unit : {0u, 1u, 2u}) {
      // All three units start from the same values, so unit 1, which is left out of the selection,
      // shows whether a key reaches too far.
      win.SetControlValue(unit, kPan, c.pan_from);
      win.SetControlValue(unit, kTilt, c.tilt_from);
    }
    Select(win, {0, 2});
    Choose(win, "CEqpCmd_Pad");
    ASSERT_NE(win.PadWindow(), nullptr) << c.what;
    // The same key is sent twice, first without and then with the keyboard. The first press must
    // change nothing, or the second would end two steps away from the start and miss the expected
    // value.
    win.PadWindow()->ChangeState(LPaneState::kNotKeyWindow);
    Key(win.PadWindow(), c.key, c.modifiers);
    EXPECT_EQ(win.ControlValue(0, kPan), c.pan_from) << c.what << ": keys need the pad window to hold the keyboard";
    EXPECT_EQ(win.ControlValue(0, kTilt), c.tilt_from) << c.what;
    win.PadWindow()->ChangeState(LPaneState::kKeyWindow);
    Key(win.PadWindow(), c.key, c.modifiers);
    for (const size_t unit : {0u, 2u}) {
      EXPECT_EQ(win.ControlValue(unit, kPan), c.pan) << c.what;
      EXPECT_EQ(win.ControlValue(unit, kTilt), c.tilt) << c.what;
    }
    EXPECT_EQ(win.ControlValue(1, kPan), c.pan_from) << c.what << ": not selected";
    // Destroys this case's window, so the reference from Make is invalid from here on. The drivers
    // stay until TearDown.
    windows.clear();
  }

  // Two presses and Home are one undo step over an unchanged selection.
  CEquipmentWin& win = Make();
  win.InstrumentList().AddUnits(1);  // zeroed: its tilt is 0
  win.SetControlValue(0, kPan, 5000);
  win.SetControlValue(1, kPan, 7000);
  Select(win, {0, 1});
  // The two nudges differ in axis and in their last argument, and still have to join the Home
  // command below in a single undo step.
  win.NudgePanTilt(1, 0, false);
  win.NudgePanTilt(0, -1, true);
  EXPECT_TRUE(Enabled(win, "CEqpCmd_Home"));
  Choose(win, "CEqpCmd_Home");
  EXPECT_EQ(win.ControlValue(0, kPan), 32768u);
  EXPECT_EQ(win.ControlValue(1, kTilt), 32768u);
  // One undo goes back past Home and both nudges to the values set just before them. It stops
  // there: the pans are 5000 and 7000, not what they were before SetControlValue.
  ASSERT_TRUE(win.UndoQueue().Replay(false));
  EXPECT_EQ(win.ControlValue(0, kPan), 5000u);
  EXPECT_EQ(win.ControlValue(1, kPan), 7000u);
  EXPECT_EQ(win.ControlValue(0, kTilt), 32768u) << "homed when the window was made";
  EXPECT_EQ(win.ControlValue(1, kTilt), 0u);
  Select(win, {});
  EXPECT_FALSE(Enabled(win, "CEqpCmd_Home")) << "nothing selected";
}

TEST_F(EquipmentWinMotion, ThePadFollowsTheSelectionSetsPanAndTiltAndKeepsItsPlace) {
  CEquipmentWin& win = Make();
  win.InstrumentList().AddUnits(1);
  // Pans at both ends average to 32767.5, the middle of the pad. The pad's Y grows downwards while
  // tilt grows upwards, so two full tilts put the point at 0.
  win.SetControlValue(0, kPan, 0);
  win.SetControlValue(1, kPan, 65535);
  win.SetControlValue(0, kTilt, 65535);
  win.SetControlValue(1, kTilt, 65535);
  Select(win, {0, 1});
  Choose(win, "CEqpCmd_Pad");
  CEqPadWin* pad = win.PadWindow();
  ASSERT_NE(pad, nullptr);
  EXPECT_FLOAT_EQ(pad->Pad().X(), 0.5f) << "the mean pan";
  EXPECT_FLOAT_EQ(pad->Pad().Y(), 0.0f) << "tilt at its top is the pad's top";

  // A click at a quarter across and a quarter down.
  const CLRect frame = pad->Pad().Frame();
  // The point is built from the pad's own frame, with its left and top included, so it is not
  // relative to the pad's corner.
  pad->Pad().Follow({static_cast<int32_t>(frame.left + frame.Width() / 4),
                     static_cast<int32_t>(frame.top + frame.Height() / 4)});
  // The position is read back instead of assumed to be 0.25, since the integer divisions above may
  // shorten it. With exactly 0.25 both ways, pan would be 16384 and tilt 49151.
  const double x = pad->Pad().X();
  const double y = pad->Pad().Y();
  for (const size_t unit : {0u, 1u}) {
    EXPECT_EQ(win.ControlValue(unit, kPan), static_cast<uint32_t>(std::lround(65535 * x))) << unit;
    EXPECT_EQ(win.ControlValue(unit, kTilt), static_cast<uint32_t>(std::lround(65535 * (1 - y)))) << unit;
  }

  // Closing keeps the rectangle; the window opens there again.
  const CLRect moved{300, 200, 300 + 260, 200 + 180};
  pad->SetWindowContentRect(moved);
  // The local pad pointer is not used after the close; the reopened pad is fetched through
  // PadWindow() again.
  LMessage(LFrame_Close, pad, &win).Send();
  EXPECT_EQ(windows.size(), 1u) << "the pad's close is not the module's";
  EXPECT_EQ(win.PadPlace(), moved);
  EXPECT_EQ(CEquipmentWin::LastSettings().pad_place, moved) << "the next window starts from it";
  Choose(win, "CEqpCmd_Pad");
  EXPECT_EQ(win.PadWindow()->WindowContentRect(), moved);

  // This window has never had a pad of its own, so the rectangle can come only from what was
  // remembered outside the first window.
  CEquipmentWin& later = Make();
  Choose(later, "CEqpCmd_Pad");
  ASSERT_NE(later.PadWindow(), nullptr);
  EXPECT_EQ(later.PadWindow()->WindowContentRect(), moved);
}

TEST_F(EquipmentWinMotion, PanTiltCommandsNeedPanAndTiltAndTheMidiCommandsOpenTheirWindows) {
  CEquipmentWin& dimmers = Make(kDimmers, "dimmers.qvdef");
  EXPECT_FALSE(Enabled(dimmers, "CEqpCmd_Pad"));
  EXPECT_FALSE(Enabled(dimmers, "CEqpCmd_Home"));
  // Calls the method directly, past the disabled menu item, to show that the window itself also
  // refuses a pad without pan and tilt.
  dimmers.OpenPadWindow();
  EXPECT_EQ(dimmers.PadWindow(), nullptr);
  EXPECT_TRUE(Enabled(dimmers, "CEqpCmd_MidiAsn"));
  // The window was never activated here, so the map comes from opening the assignment window and
  // not from activation as in the controller test.
  Choose(dimmers, "CEqpCmd_MidiAsn");
  const std::vector<SEqMidiMapEntry>* map = Midi().GetMap("dimmers.qvdef");
  ASSERT_NE(map, nullptr) << "the map window's map follows the fixture";
  ASSERT_EQ(map->size(), 1u);
  EXPECT_EQ((*map)[0].name, "Dimmer 1");
  EXPECT_TRUE(Enabled(dimmers, "CEqpCmd_MidiCtl"));
  Choose(dimmers, "CEqpCmd_MidiCtl");
  EXPECT_NE(Midi().SettingsWindow(), nullptr);

  CEquipmentWin& head = Make();
  EXPECT_TRUE(Enabled(head, "CEqpCmd_Pad"));
  EXPECT_FALSE(Enabled(head, "CEqpCmd_QkLissj")) << "outside scene mode";
  EXPECT_FALSE(Enabled(head, "CEqpCmd_QkChase"));
}

// The window's manager while the motion editors run: it plays the user
// through each modal step of whichever dialog runs.
class EditorRoot : public LHandler {
 public:
  // Answers the mode messages that come from a dialog and passes messages of other kinds to the
  // base class. A mode message from something that is not a dialog is swallowed with an empty
  // reply.
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);
    if (auto* dialog = dynamic_cast<LDialog*>(in.Origin())) {
      ++steps;
      // A dialog that does not end would ask for steps forever. After 50 steps, or with no answer
      // set, it is escaped. The count is not reset between dialogs, so the limit covers the whole
      // test.
      if (steps > 50 || !answer) {
        LMessage(LDialog_Escape, dialog, dialog).Send();
      } else {
        answer(*dialog);
      }
    }
    return LMessage::Empty();
  }
  std::function<void(LDialog&)> answer;
  int steps = 0;
};

TEST_F(EquipmentWinMotion, TheMotionEditorsRunOnTheSelectedSceneAndInstruments) {
  // Declared before the window, which holds a pointer to it as its owner, so that it is destroyed
  // after it.
  EditorRoot root;
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kHead, tree));
  drivers.push_back(std::make_unique<CEqDriver>(nullptr, &host));
  auto win = std::make_unique<CEquipmentWin>(&root, nullptr, host, *drivers.back(), tree, "head.qvdef");
  win->SetModuleName("Equipment #1", "Equipment", "head.qvdef", 0);
  win->InstrumentList().AddUnits(2);
  win->SetSceneMode(true);
  CEqScnSet& set = win->Scenes();
  set.InsertScene(win.get(), 0, set.NewScene());
  EXPECT_FALSE(Enabled(*win, "CEqpCmd_QkLissj")) << "no scene selected";
  win->SceneList().SelectSceneRow(0);
  Select(*win, {0, 2});
  ASSERT_TRUE(Enabled(*win, "CEqpCmd_QkLissj"));
  ASSERT_TRUE(Enabled(*win, "CEqpCmd_QkChase"));
  ASSERT_NE(set.GetLfo(0, 0, kPan), nullptr);
  // Taken as a copy, because the record itself is what the editors change. The undo count is read
  // after the scene has been inserted, so the later comparisons count the editors' steps alone.
  const CEqLfoValue before = set.GetLfo(0, 0, kPan)->Value();
  const uint32_t undo_steps = win->UndoQueue().Buffer().UndoCount();

  // Setting the value and telling the dialog are separate steps: the message stands for the user
  // finishing the field, and the dialog is informed through it.
  const auto fix = [](LDialog& dialog, CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &dialog).Send();
  };
  bool lissajous = false;
  // Edits the frequency before escaping, so the unchanged records afterwards show that a real
  // change was discarded. The flag shows that the command opened this editor and not another
  // dialog.
  root.answer = [&](LDialog& dialog) {
    auto* editor = dynamic_cast<CEqLissajousDlg*>(&dialog);
    lissajous = editor != nullptr;
    if (editor) fix(dialog, editor->Field(CEqLissajousDlg::kFrequency), 0.5f);
    LMessage(LDialog_Escape, &dialog, &dialog).Send();
  };
  Choose(*win, "CEqpCmd_QkLissj");
  EXPECT_TRUE(lissajous);
  EXPECT_EQ(set.GetLfo(0, 0, kPan)->Value(), before) << "Cancel leaves the records";
  EXPECT_EQ(win->UndoQueue().Buffer().UndoCount(), undo_steps);

  // The same edit, this time confirmed. It must reach units 0 and 2, skip unit 1, and add one undo
  // step for both units together.
  root.answer = [&](LDialog& dialog) {
    if (auto* editor = dynamic_cast<CEqLissajousDlg*>(&dialog)) {
      fix(dialog, editor->Field(CEqLissajousDlg::kFrequency), 0.5f);
    }
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  };
  Choose(*win, "CEqpCmd_QkLissj");
  for (const size_t unit : {0u, 2u}) EXPECT_FLOAT_EQ(set.GetLfo(0, unit, kPan)->Value().frequency, 0.5f) << unit;
  EXPECT_EQ(set.GetLfo(0, 1, kPan)->Value(), before) << "not selected";
  EXPECT_EQ(win->UndoQueue().Buffer().UndoCount(), undo_steps + 1);

  // The chase drives the dimmer while the control header has chosen none.
  root.answer = [&](LDialog& dialog) {
    if (auto* editor = dynamic_cast<CEqChaseDlg*>(&dialog)) fix(dialog, editor->FrequencyField(), 2.0f);
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  };
  // Runs over the result of the Lissajous editor, so the pan frequency of 0.5 checks that the
  // chase writes its own control and leaves the other one.
  Choose(*win, "CEqpCmd_QkChase");
  EXPECT_FLOAT_EQ(set.GetLfo(0, 2, kDimmer)->Value().frequency, 2.0f);
  EXPECT_FLOAT_EQ(set.GetLfo(0, 2, kPan)->Value().frequency, 0.5f) << "pan keeps its figure";
  win.reset();
}

}  // namespace
}  // namespace equipment_win_motion_test
