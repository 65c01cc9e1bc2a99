// Equipment MIDI control: what the selecting window hears for keys and
// controllers fed through the fake MIDI system, the white-key numbering, the
// map's synchronisation with a fixture, and the preferences (maps numbered
// without gaps, read back until the first missing number).
#include "equipment/midi/eq_midi_ctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "engine/modules/module_mgr.h"
#include "equipment/module_registry.h"
#include "equipment/definitions/eq_profile.h"
#include "foundation/prefs/pref_node.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "equipment/midi/eq_midi_ctl_win.h"
#include "equipment/midi/eq_midi_map_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

namespace eq_midi_ctl_test {
namespace {

using platform::headless::FakeMidiSystem;

// A 16-bit pan, a separator (no channel) and an 8-bit dimmer.
constexpr char kFixture[] =
    "name: Test Head;\n"
    "controls: { name: Pan; channel: 1; channels: 2; lsb: 1 }, { type: separator },"
    " { name: Dimmer; channel: 3 };\n";

// Records what the control tells its listener, so that a test can compare a whole batch with the
// calls it expects, order included. MIDI bytes go from the fake system through the control to the
// fixture's listener, which appends one of these per call. Kind 0 opens a new chord and carries
// zeros. Kind 1 selects by white key, its first number counting white keys up from the lowest key.
// Kind 2 is a controller: number, new value, then the value it is measured against, so {2, 7, 44,
// 40} is controller 7 going from 40 to 44.
struct Call {
  int32_t kind, a, b, c;
  bool operator==(const Call&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// it has to stay in the namespace of Call.
void PrintTo(const Call& call, std::ostream* out) {
  *out << "{" << call.kind << ", " << call.a << ", " << call.b << ", " << call.c << "}";
}

// Members are built from top to bottom, so the client finds its system, and the control finds its
// root and host, already there. Destruction runs the other way.
class EqMidiCtl : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // The source is plugged in before Connect looks for it. The listener is set before any packet
    // is fed, so no call goes unrecorded.
    system.PlugSource("Keys");
    control.SetSource({"Keys", "Keys"});
    control.SetListener(this, &Heard);
    ASSERT_TRUE(control.Connect());
  }
  void TearDown() override {
    // From here on the reference `control` dangles. The reset comes before the base class tears
    // the window system down, because the control may still own an open window.
    owned.reset();  // its settings window with it
    window_support::WindowTest::TearDown();
  }
  // A static function, since the control takes a plain function and a context pointer. The context
  // is the fixture passed in SetUp. The result matters for controllers: true leaves the reference
  // value as it was, false lets the delivered value replace it.
  static bool Heard(void* context, int32_t kind, int32_t a, int32_t b, int32_t c) {
    auto* self = static_cast<EqMidiCtl*>(context);
    self->calls.push_back({kind, a, b, c});
    return self->keep_reference;
  }
  // Feeds the packets, lets the worker relay the signal, then hands over.
  std::vector<Call> Play(const std::vector<std::vector<uint8_t>>& packets) {
    // Only the record is cleared. Held keys and remembered controller values stay in the control,
    // so successive calls in a test build on each other.
    calls.clear();
    system.Feed("Keys", packets);
    host.Advance(1);
    // The listener is called from within this call, on the test's own thread, which is why the
    // record can be returned right after it.
    control.HandOver();
    return calls;
  }

  engine_test::ManualHost host;
  FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  modal_support::ModalRoot<CMidiPortDialog> root;
  std::unique_ptr<CEqMidiCtl> owned = std::make_unique<CEqMidiCtl>(&root, host);
  CEqMidiCtl& control = *owned;
  std::vector<Call> calls;
  bool keep_reference = false;
};

// The keys arrive as 62, 61, 60, 59, yet the calls come as the chord start, then white keys 0 and
// 1: the order follows the keyboard, not the arrival. The black key and the one below the range
// cause no call.
TEST_F(EqMidiCtl, WhiteKeysFromTheLowestKeySelectAndANewChordComesFirst) {
  // Notes 60 and 62 are the first two white keys from C4; 61 is black, 59 below.
  EXPECT_EQ(Play({{0x90, 62, 100}, {0x90, 61, 100}, {0x90, 60, 100}, {0x90, 59, 100}}),
            (std::vector<Call>{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}));
  // A key added while others are held joins the chord.
  EXPECT_EQ(Play({{0x90, 64, 90}}), (std::vector<Call>{{1, 2, 0, 0}}));
  // Every key released (velocity 0 counts as a release), then a new chord.
  Play({{0x80, 62, 0}, {0x90, 61, 0}, {0x80, 60, 0}, {0x80, 59, 0}, {0x80, 64, 0}});
  // White key 1 although it is the only key down: the number is counted from the lowest key, not
  // within the chord.
  EXPECT_EQ(Play({{0x90, 62, 100}}), (std::vector<Call>{{0, 0, 0, 0}, {1, 1, 0, 0}}));
}

TEST_F(EqMidiCtl, OnlyTheChosenChannelIsHeard) {
  // Channels count from 0 here, like the low four bits of a status byte: 9 matches 0x99 and 0xB9,
  // while 0x90 and 0xB0 belong to channel 0.
  control.SetChannel(9);  // the field shows 10
  EXPECT_TRUE(Play({{0x90, 60, 100}, {0xB0, 7, 10}, {0xB0, 7, 20}}).empty());
  EXPECT_EQ(Play({{0x99, 60, 100}}), (std::vector<Call>{{0, 0, 0, 0}, {1, 0, 0, 0}}));
}

TEST_F(EqMidiCtl, AControllerIsDeliveredAgainstThePreviousValue) {
  EXPECT_TRUE(Play({{0xB0, 7, 40}}).empty()) << "the first value is only remembered";
  EXPECT_EQ(Play({{0xB0, 7, 41}, {0xB0, 7, 44}}), (std::vector<Call>{{2, 7, 44, 40}}))
      << "the latest of a batch, against the delivered one";
  // From now on the listener asks to keep the reference. The 44 delivered before has already
  // become the reference, so 50 and then 52 are both measured against 44.
  keep_reference = true;
  EXPECT_EQ(Play({{0xB0, 7, 50}}), (std::vector<Call>{{2, 7, 50, 44}}));
  EXPECT_EQ(Play({{0xB0, 7, 52}}), (std::vector<Call>{{2, 7, 52, 44}})) << "the reference stayed";
  EXPECT_TRUE(Play({{0xB0, 100, 5}, {0xB0, 100, 6}}).empty()) << "controllers above 95";
  // Channel 0 was already the one in use, so setting the same channel also forgets the values. The
  // 60 that follows counts as a first value again and stays silent.
  control.SetChannel(0);  // clears what was delivered
  EXPECT_TRUE(Play({{0xB0, 7, 60}}).empty());
}

// The window is driven by the messages its controls would send, and the effect is read back from
// the control or from what the listener hears.
TEST_F(EqMidiCtl, TheSettingsWindowChangesWhatIsHeard) {
  CEqMidiCtlWin& window = control.OpenWindow(nullptr);
  EXPECT_FLOAT_EQ(window.ChannelField().GetValue(), 1.0f);
  EXPECT_EQ(window.NoteText().Text(), "(note 60)");
  // Does what a user's finished entry does: the field gets its value first, then the window is
  // told, since it reads the field when the message arrives.
  const auto fix = [&](CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &window).Send();
  };
  // This 40 comes in on channel 9 while channel 0 is still chosen. It must not serve as the
  // reference once channel 9 is selected, so the 41 below is a first value and is not delivered.
  Play({{0xB9, 7, 40}});
  fix(window.ChannelField(), 10);
  EXPECT_EQ(control.Channel(), 9);
  EXPECT_TRUE(Play({{0xB9, 7, 41}}).empty()) << "the channel change forgot what was delivered";
  // White key 36 is D4, note 62, so note 62 now gives white key 0 where it gave 1 with the default
  // of 35.
  fix(window.LowestKeyField(), 36);
  EXPECT_EQ(window.NoteText().Text(), "(note 62)");
  EXPECT_EQ(Play({{0x99, 62, 1}}), (std::vector<Call>{{0, 0, 0, 0}, {1, 0, 0, 0}}));

  window.RelativeBox().SetChecked(true);
  LMessage(LStdCheck_Change, &window.RelativeBox(), &window).Send();
  EXPECT_TRUE(control.RelativeFaders());
  // The same message is sent twice and the box is not touched in between: the first drops the
  // connection made in SetUp, the second makes it again.
  LMessage(LStdCheck_Change, &window.ConnectBox(), &window).Send();
  EXPECT_FALSE(control.IsConnected());
  LMessage(LStdCheck_Change, &window.ConnectBox(), &window).Send();
  EXPECT_TRUE(control.IsConnected());

  // Another source chosen while connected: connected to it afterwards.
  system.PlugSource("Pads");
  // Has to be in place before the button's message, because the port dialog runs inside that Send
  // and this step is what picks a source and closes it.
  root.on_step = [](CMidiPortDialog& dialog, int) {
    dialog.Popup().Select(dialog.Popup().FindItem("Pads"));
    modal_support::ModalRoot<CMidiPortDialog>::Ok(dialog);
  };
  LMessage(LStdCtl_Selected, &window.SourceButton(), &window).Send();
  EXPECT_EQ(control.Source().source, "Pads");
  EXPECT_TRUE(control.IsConnected());
  // Feed answers 1 for the newly chosen source and 0 for the old one, so the new connection
  // replaces the old one instead of joining it.
  EXPECT_EQ(system.Feed("Pads", {{0x99, 64, 1}}), 1);
  EXPECT_EQ(system.Feed("Keys", {{0x99, 64, 1}}), 0);
}

// The map window's row for `row`: the live frame when one serves it, else
// the prototype loaded with it.
CEqMidiMapCell& MapRow(CEqMidiMapWin& window, int32_t row) {
  const CCellListPane::CellRef ref(window.List(), {0, row}, false);
  auto* cell = static_cast<CEqMidiMapCell*>(ref.Frame());
  // Rows without a live frame share the prototype, so the returned reference shows this row only
  // until another such row is loaded. Read what is needed before asking for the next one.
  if (!ref.IsLive()) window.List().PrepareCellAt({0, row});
  return *cell;
}

// A fixture of `count` one-channel controls "C0", "C1", ...
std::string ManyControls(int count) {
  std::string text = "name: Many; controls: ";
  for (int i = 0; i < count; ++i) {
    // Channels start at 1 in the definition text, hence i + 1: a count of 2 gives C0 on channel 1
    // and C1 on channel 2. The std::string around the separator is needed because two character
    // pointers cannot be added.
    text += std::string(i ? ", " : "") + "{ name: C" + std::to_string(i) + "; channel: " + std::to_string(i + 1) + " }";
  }
  return text + ";";
}

TEST_F(EqMidiCtl, TheMapWindowEditsTheControllersOfItsIdentifier) {
  eq_playback_rig::Definition definition(kFixture);
  const CEqProfile profile(definition.tree, 1);
  control.SetMap("Test Head", profile);
  // Row 0 gets coarse controller 7 before the window exists, so the window has to take it from the
  // map when it opens. A field of -1 means no controller is assigned.
  control.SetController("Test Head", 0, false, 7);
  CEqMidiMapWin& window = control.OpenMapWindow("Test Head", nullptr);
  EXPECT_EQ(&control.OpenMapWindow("Test Head", nullptr), &window) << "one window per identifier";
  ASSERT_EQ(window.RowCount(), 2u);
  EXPECT_EQ(MapRow(window, 0).Name().Text(), "Pan");
  EXPECT_FLOAT_EQ(MapRow(window, 0).Coarse().GetValue(), 7.0f);
  EXPECT_TRUE(MapRow(window, 0).Fine().IsEnabled());
  EXPECT_EQ(MapRow(window, 1).Name().Text(), "Dimmer");
  EXPECT_FLOAT_EQ(MapRow(window, 1).Fine().GetValue(), -1.0f);
  EXPECT_FALSE(MapRow(window, 1).Fine().IsEnabled()) << "a one-channel control has no fine controller";
  // A field fixed in a row the user works in (a live cell).
  const auto fix = [&](int32_t row, bool fine, float value) {
    const CCellListPane::CellRef ref(window.List(), {0, row}, false);
    // A failed assertion leaves only this lambda, not the test. The lambda must return void for
    // the macro to compile.
    ASSERT_TRUE(ref.IsLive());
    auto& cell = static_cast<CEqMidiMapCell&>(*ref.Frame());
    CNumVol& field = fine ? cell.Fine() : cell.Coarse();
    field.SetValue(value);
    // The message goes to the cell, not to the window: the row itself passes the change on to the
    // map.
    LMessage(CNumVol_Fix, &field, &cell).Send();
  };
  fix(1, false, 30);
  fix(0, true, 120);
  const std::vector<SEqMidiMapEntry>& entries = *control.GetMap("Test Head");
  EXPECT_EQ(entries[1].coarse, 30);
  EXPECT_EQ(entries[0].fine, 95) << "held to the field's range";
  EXPECT_EQ(entries[0].coarse, 7);
  EXPECT_FLOAT_EQ(MapRow(window, 0).Fine().GetValue(), 95.0f) << "the row shows what the map holds";
  // A map that changed behind the window shows when it is opened again.
  control.SetController("Test Head", 1, false, 44);
  // Opening again returns the same window, as checked above, and also reloads its rows, which is
  // how the 44 set directly on the control comes to be shown.
  control.OpenMapWindow("Test Head", nullptr);
  EXPECT_FLOAT_EQ(MapRow(window, 1).Coarse().GetValue(), 44.0f);
}

TEST_F(EqMidiCtl, ALongMapScrollsUnderColumnTitlesThatStandOverItsFields) {
  eq_playback_rig::Definition definition(ManyControls(30));
  ASSERT_TRUE(definition.parsed);
  const CEqProfile profile(definition.tree, 1);
  control.SetMap("Many", profile);
  CEqMidiMapWin& window = control.OpenMapWindow("Many", nullptr);
  ASSERT_EQ(window.RowCount(), 30u);
  CEqMidiMapList& list = window.List();
  EXPECT_EQ(list.VisibleRows(), CEqMidiMapWin::kShownRows) << "the window shows a dozen rows, not all";
  // The last scroll position is the one that still fills the window: with a dozen of 30 rows
  // shown, row 18 is the highest first row.
  EXPECT_EQ(list.MaxScrollRow(), 30 - CEqMidiMapWin::kShownRows);
  window.ScrollFrame().ScrollToRow(25);
  EXPECT_EQ(MapRow(window, 29).Name().Text(), "C29");

  // Each column title starts where its column's field starts in a row.
  const CCellListPane::CellRef ref(list, {0, list.FirstRow()}, false);
  auto& cell = static_cast<CEqMidiMapCell&>(*ref.Frame());
  const CLRect scroll_frame = window.ScrollFrame().Frame();
  // A field's frame is relative to its cell. ToListRect turns it into list coordinates, and adding
  // the scroll frame's left edge gives the window coordinates in which the column titles are
  // placed.
  const auto window_left = [&](const LPane& pane) { return scroll_frame.left + ref.ToListRect(pane.Frame()).left; };
  EXPECT_EQ(window.ColumnTitle(0).Frame().left, window_left(cell.Name()));
  EXPECT_EQ(window.ColumnTitle(1).Frame().left, window_left(cell.Coarse()));
  EXPECT_EQ(window.ColumnTitle(2).Frame().left, window_left(cell.Fine()));

  // A short map's window is no taller than its rows need.
  eq_playback_rig::Definition two(ManyControls(2));
  control.SetMap("Two", CEqProfile(two.tree, 1));
  CEqMidiMapWin& short_window = control.OpenMapWindow("Two", nullptr);
  EXPECT_EQ(short_window.List().MaxScrollRow(), 0);
  EXPECT_LT(short_window.WindowContentRect().Height(), window.WindowContentRect().Height());
}

// Two controls share one preference node in memory: the first saves and is destroyed at the end of
// the inner block, the second loads, which stands for the restart.
TEST(EqMidiMapView, TheMapWindowsPlaceAndScrollPositionSurviveARestart) {
  layout_support::UseAppResources();
  window_support::WindowOwner root;
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "eqmidi");
  engine_test::ManualHost host;
  eq_playback_rig::Definition definition(ManyControls(30));
  const CEqProfile profile(definition.tree, 1);
  const CLRect moved{300, 200, 700, 520};
  {
    CEqMidiCtl control(&root, host);
    control.SetMap("Many", profile);
    CEqMidiMapWin& window = control.OpenMapWindow("Many", nullptr);
    control.SavePrefs(node);
    // Opened with kFindOnly so that the check does not create the very node it expects to be
    // absent.
    EXPECT_FALSE(LPrefNode(node, "prms", LPrefOpen::kFindOnly).IsOpen()) << "nothing kept before a place";
    window.SetWindowContentRect(moved);
    window.ScrollFrame().ScrollToRow(9);
    LMessage(LListNavi_Navi, &window.ScrollFrame(), &window).Send();  // the user's scroll
    EXPECT_EQ(control.MapView(), (SEqMidiMapView{moved, "Many", 9}));
    // No navigation message follows this scroll, unlike the one to row 9. The view holds 11 once
    // the close message has been handled.
    window.ScrollFrame().ScrollToRow(11);
    LMessage(LFrame_Close, &window, &control).Send();
    EXPECT_FALSE(window.Window()->IsVisible());
    EXPECT_EQ(control.MapView().first_row, 11) << "closing keeps the view as it was left";
    control.SavePrefs(node);
  }
  CEqMidiCtl control(&root, host);
  control.LoadPrefs(node);
  EXPECT_EQ(control.MapView(), (SEqMidiMapView{moved, "Many", 11}));
  control.SetMap("Many", profile);
  control.SetMap("Other", profile);
  const struct {
    const char* eqid;
    int32_t first_row;
  } kCases[] = {{"Many", 11}, {"Other", 0}};
  // Both maps have the same 30 rows, so only the identifier decides: "Many" is the one stored with
  // the view and gets row 11, "Other" gets the stored place but starts at row 0.
  for (const auto& expected : kCases) {
    CEqMidiMapWin& window = control.OpenMapWindow(expected.eqid, nullptr);
    EXPECT_EQ(window.WindowContentRect(), moved) << expected.eqid;
    EXPECT_EQ(window.List().FirstRow(), expected.first_row) << "the scroll position is the same map's only";
  }
}

TEST(EqMidiShared, TheModuleManagerMakesOneControlAndDropsItWhenItGoes) {
  RegisterEquipmentModules();
  RegisterEquipmentModules();  // registering twice still makes one
  engine_test::ManualHost host;
  FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  {
    // The manager's lifetime is the subject here: the shared control and its "EQP IN" port exist
    // inside this block and are gone after it. System and client are declared outside so that they
    // outlast it.
    CModuleMgr manager{nullptr, &host};
    ASSERT_NE(CEqMidiCtl::Shared(), nullptr);
    EXPECT_EQ(system.InputPorts(), (std::vector<std::string>{"EQP IN"}));
  }
  EXPECT_EQ(CEqMidiCtl::Shared(), nullptr);
  EXPECT_TRUE(system.InputPorts().empty());
}

// White keys count seven to an octave from C-1 = 0. C4 is five octaves up, 5 x 7 = 35, and its
// note is 5 x 12 = 60. The highest, G9, is 10 x 7 + 4 = 74 with note 127.
TEST(EqWhiteKeys, NamesNotesAndTexts) {
  struct Case {
    int32_t white_key;
    const char* name;
    int32_t note;
  };
  const Case cases[] = {{35, "C4", 60}, {36, "D4", 62}, {37, "E4", 64}, {38, "F4", 65},
                        {41, "B4", 71}, {0, "C-1", 0},  {74, "G9", 127}};
  for (const Case& c : cases) {
    EXPECT_EQ(EqWhiteKeyName(c.white_key), c.name);
    EXPECT_EQ(EqNoteOfWhiteKey(c.white_key), c.note) << c.name;
    EXPECT_EQ(EqParseWhiteKey(c.name), c.white_key) << c.name;
    if (c.note < 128) {
      EXPECT_EQ(EqWhiteKeyOfNote(static_cast<uint8_t>(c.note)), c.white_key) << c.name;
    }
  }
  // Blanks around the name and the case of its letter do not matter. Text that names no white key
  // in range gives -1, as a black key's note does in the opposite direction.
  EXPECT_EQ(EqParseWhiteKey(" c4 "), 35);
  EXPECT_EQ(EqParseWhiteKey(""), 35) << "an empty entry gives the default";
  EXPECT_EQ(EqParseWhiteKey("H4"), -1);
  EXPECT_EQ(EqParseWhiteKey("B9"), -1) << "past the field's range";
  EXPECT_EQ(EqWhiteKeyOfNote(61), -1);
}

TEST(EqMidiMaps, FollowTheFixtureOnce) {
  engine_test::ManualHost host;
  CEqMidiCtl control(nullptr, host);
  eq_playback_rig::Definition definition(kFixture);
  ASSERT_TRUE(definition.parsed);
  const CEqProfile profile(definition.tree, 1);
  SEqMidiMap& map = control.SetMap("Test Head", profile);
  ASSERT_EQ(map.entries.size(), 2u) << "the separator has no channel";
  // An entry holds the name, the channel counted from 0 (1 and 3 in the text become 0 and 2), the
  // coarse and fine controllers, and whether the control is 16 bits wide. A new map has -1 for
  // both controllers.
  EXPECT_EQ(map.entries[0], (SEqMidiMapEntry{"Pan", 0, -1, -1, true}));
  EXPECT_EQ(map.entries[1], (SEqMidiMapEntry{"Dimmer", 2, -1, -1, false}));
  EXPECT_TRUE(control.SetController("Test Head", 0, false, 20));
  // A controller number above the range is accepted and held to 95, whereas an entry index past
  // the end, 2 of 2 below, is refused.
  EXPECT_TRUE(control.SetController("Test Head", 0, true, 300));
  EXPECT_FALSE(control.SetController("Test Head", 2, false, 1));
  // Setting the map again for the same fixture must keep the controllers assigned so far;
  // otherwise they would be lost here.
  control.SetMap("Test Head", profile);
  EXPECT_EQ((*control.GetMap("Test Head"))[0], (SEqMidiMapEntry{"Pan", 0, 20, 95, true}));
  EXPECT_EQ(control.GetMap("Other"), nullptr);
}

TEST(EqMidiPrefs, MapsAfterAnEmptiedOneComeBack) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "eqmidi");
  engine_test::ManualHost host;
  {
    CEqMidiCtl control(nullptr, host);
    control.SetChannel(4);
    control.SetLowestKey(28);
    control.SetRelativeFaders(true);
    eq_playback_rig::Definition definition(kFixture);
    const CEqProfile profile(definition.tree, 1);
    for (const char* eqid : {"first", "middle", "last"}) {
      control.SetMap(eqid, profile);
      control.SetController(eqid, 1, false, 11);
    }
    control.SetController("first", 0, true, 12);
    // Controller 11 was the only one in "middle". Without it the map has nothing to store and is
    // left out of the preferences.
    control.SetController("middle", 1, false, -1);  // emptied
    control.SavePrefs(node);
  }
  LPrefNode maps(node, "ctlmaps", LPrefOpen::kFindOnly);
  EXPECT_EQ(maps.GetInt("storsz", 0), 2);
  LPrefNode second(maps, "ctlmap1", LPrefOpen::kFindOnly);
  LStr eqid;
  ASSERT_TRUE(second.GetString("eqid", eqid));
  EXPECT_EQ(eqid.View(), "last") << "numbered without a gap";
  uint8_t cmap[8] = {};
  uint32_t length = sizeof cmap;
  ASSERT_TRUE(second.GetBlob("cmap", cmap, length));
  // Two bytes per entry, coarse then fine, with 0xFF for none: Pan has neither, Dimmer has coarse
  // 11. The length went in as the buffer's size and came back as the number of bytes stored.
  EXPECT_EQ(std::vector<uint8_t>(cmap, cmap + length), (std::vector<uint8_t>{0xFF, 0xFF, 11, 0xFF}));

  // A fresh control that never saw the fixture: the identifiers and controllers it reports can
  // only come from the stored maps.
  CEqMidiCtl read(nullptr, host);
  read.LoadPrefs(node);
  EXPECT_EQ(read.Channel(), 4);
  EXPECT_EQ(read.LowestKey(), 28);
  EXPECT_TRUE(read.RelativeFaders());
  ASSERT_EQ(read.Maps().size(), 2u);
  EXPECT_EQ(read.Maps()[0].eqid, "first");
  EXPECT_EQ(read.Maps()[0].entries[0].fine, 12);
  EXPECT_EQ(read.Maps()[1].eqid, "last");
  EXPECT_EQ(read.Maps()[1].entries[1].coarse, 11);
  EXPECT_EQ(read.GetMap("middle"), nullptr);
}

TEST(EqMidiPrefs, StoredMapsAreReadAsTheirEntrySizeSays) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "eqmidi");
  {
    LPrefNode maps(node, "ctlmaps");
    // With an entry size of 1 each byte is one entry's coarse controller, so three bytes give
    // three entries and every fine controller is -1.
    maps.PutInt("storsz", 1);
    LPrefNode first(maps, "ctlmap0");
    first.PutString("eqid", "one byte");
    const uint8_t cmap[] = {5, 6, 0xFF};
    first.PutBlob("cmap", cmap);
    // Number 1 is missing, so reading ends after ctlmap0 and this map is not loaded.
    LPrefNode after_gap(maps, "ctlmap2");  // a file written with a gap
    after_gap.PutString("eqid", "after gap");
    after_gap.PutBlob("cmap", cmap);
    // Both numbers lie outside their range and are brought to the nearest end: channel 99 becomes
    // 15, lowest key -3 becomes 0.
    node.PutInt("midich", 99);
    node.PutInt("lonote", -3);
  }
  engine_test::ManualHost host;
  CEqMidiCtl read(nullptr, host);
  read.LoadPrefs(node);
  ASSERT_EQ(read.Maps().size(), 1u) << "reading stops at the first missing number";
  const std::vector<SEqMidiMapEntry>& entries = read.Maps()[0].entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].coarse, 5);
  EXPECT_EQ(entries[1].coarse, 6);
  EXPECT_EQ(entries[2].coarse, -1);
  for (const SEqMidiMapEntry& entry : entries) EXPECT_EQ(entry.fine, -1);
  EXPECT_EQ(read.Channel(), 15) << "stored numbers are clamped";
  EXPECT_EQ(read.LowestKey(), 0);
}

}  // namespace
}  // namespace eq_midi_ctl_test
