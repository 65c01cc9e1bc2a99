// The cue sheet window on the headless platform: what the menu pass enables
// and checks, the key fills and their undo step, the keys that fire cues
// (typed characters, Control with a digit on the transport, function-key hot
// keys), the preferences written and read again, and the file commands'
// failure handling.
#include "cuesheet/window/cue_sheet_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_schemas.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/records/param_list.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/midi/midi_client.h"
#include "engine/modules/flow_chart_win.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/hot_keys_headless.h"
#include "platform/headless/url_opener_headless.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"
#include "platform/headless/midi_headless.h"
#include "platform/input/hot_keys.h"
#include "platform/input/key_event.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_win_test {

namespace {

// The window's owner: answers every modal step (a message box with OK and
// its text kept, any other dialog with Cancel, or OK once `confirm` is set)
// and gives the focus to the pane that asks for it.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    // A pane that asks for the focus gets it at once, with no rival considered. Tests can then
    // find it through FocusTarget, and Type delivers keys to it.
    if (in.Is(LPane_ReqFocus)) {
      if (auto* pane = dynamic_cast<LPane*>(in.Origin())) pane->ChangeState(LPaneState::kFocus);
      return LMessage::Empty();
    }
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);
    // The message box is tried before the general modal dialog, so its text is kept and it doesn't
    // add to `dialogs`. Tests can thus tell a message shown from a question asked.
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(in.Origin())) {
      messages.push_back(box->Message());
      LMessage(LDialog_Default, box, box).Send();
    } else if (auto* dialog = dynamic_cast<LModalDialog*>(in.Origin())) {
      ++dialogs;
      // The answer is sent from inside the modal step, in the dialog's own name, so the modal run
      // ends without a user and the call that opened the dialog returns to the test.
      LMessage(confirm ? LDialog_Default : LDialog_Escape, dialog, dialog).Send();
    }
    return LMessage::Empty();
  }
  std::vector<std::string> messages;
  // Counts modal steps answered for dialogs other than message boxes.
  int dialogs = 0;
  // Has no effect on message boxes, which are answered with OK whatever its value.
  bool confirm = false;
};

// Searches depth first and returns the first match in menu order, an item before its own submenu.
// Null means that the command is nowhere in this menu.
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

// Both character fields get the same text, so a modifier never alters the character: Key("q",
// kEventCommand) still carries "q", and the window has to tell the two apart by the modifier bits.
platform::KeyEvent Key(std::string characters, uint32_t modifiers = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  event.modifiers = modifiers;
  return event;
}

// An empty folder of its own under the temporary folder.
std::string TempFolder() {
  // The process id keeps test programs running side by side apart. Within one process the name is
  // the same each time, and the folder is emptied on each call, so a second call wipes what the
  // first one's caller stored.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorvane-cswin-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

class CueSheetWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterCueSheetSchemas();
    // The saved place, the last file and the hot-key backend are shared beyond a single window.
    // They are cleared before the window is made, so that nothing from an earlier test decides how
    // it opens.
    CCueSheetWin::SavedPlace() = {};
    CCueSheetWin::LastFile() = LStr();
    platform::headless::HeadlessHotKeyBackend().Reset();
    MakeWindow();
  }
  void MakeWindow() {
    // The old window goes first. Assigning the new one alone would build it while the old one
    // still lived, with two windows holding hot keys and listening at the same time.
    window.reset();
    window = std::make_unique<CCueSheetWin>(&owner, nullptr, &host, nullptr, nullptr);
    window->SetFireObserver(this, [](void* context, size_t cue) {
      static_cast<CueSheetWin*>(context)->fired.push_back(static_cast<int>(cue));
    });
  }
  void TearDown() override {
    // Dropping the window before the backend is reset lets it give back its own hot keys, and ends
    // the observer while the fixture is still whole.
    window.reset();
    platform::headless::HeadlessHotKeyBackend().Reset();
    window_support::WindowTest::TearDown();
  }

  CCueSheetDoc& Doc() { return window->Doc(); }
  // AddCues(3) makes cues at 0, 1000 and 2000 ms, without undo steps. The index counts from 0, so
  // the helper is meant for a sheet that has no cues yet.
  void AddCues(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      LRecPtr cue = CCueSheetDoc::NewCue();
      LRecRef(cue.get()).SetI32(nullptr, kCueTime, static_cast<int32_t>(1000 * i));
      ASSERT_GE(Doc().InsertCue(nullptr, static_cast<int64_t>(i), std::move(cue), false), 0);
    }
  }
  std::string KeyOf(uint32_t cue) { return std::string(Doc().CueAt(cue)->GetString(kCueKey).View()); }

  LMenuItem* Item(std::string_view command) {
    // Looks through the window's own menus one after the other; a command found in none of them
    // gives null.
    for (LMenu* menu : window->Window()->MenuBar()->OwnMenus()) {
      if (LMenuItem* item = FindItem(*menu, command)) return item;
    }
    return nullptr;
  }
  // Runs one menu pass: the states are reset first, then the window is told that the menu bar is
  // about to show. Resetting keeps an answer of the previous pass from being taken for one of this
  // pass.
  void Ready() {
    CWindowMenuBar* bar = window->Window()->MenuBar();
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, window.get()).Send();
  }
  // Starts a fresh pass on each call, so the answer matches the document as it is now. A command
  // missing from the menus also reads as not enabled.
  bool Enabled(std::string_view command) {
    Ready();
    LMenuItem* item = Item(command);
    return item && item->IsEnabled();
  }
  // Asks for enabled as well as checked, so a check mark on a disabled item counts as false.
  bool Checked(std::string_view command) {
    Ready();
    LMenuItem* item = Item(command);
    return item && item->IsEnabled() && item->IsChecked();
  }
  // Sends the command without a menu pass and without looking at the enabled state, so a test that
  // cares about that has to ask Enabled first. The assertion leaves this helper but not the
  // calling test.
  void Choose(std::string_view command) {
    LMenuItem* item = Item(command);
    ASSERT_NE(item, nullptr) << command;
    LMessage(LMenuItem_Selected, item, window.get()).Send();
  }
  // A key typed into the window, delivered as its window delivers one: the
  // press goes to the focused pane, a character follows only when asked for.
  // A window not yet in front is brought there and clicked on an empty part
  // (no field keeps the focus).
  void Type(std::string characters, uint32_t modifiers = 0) {
    if (!window->FocusTarget()) {
      window->SelectWindow();
      LMessage(LMouse_Click, window.get(), window.get()).Send();
    }
    // The focus target is read again here because the click above may just have settled it.
    keys.DeliverKeyDown(Key(std::move(characters), modifiers), window->FocusTarget(), window->Window());
  }

  CAppSettings settings;
  Owner owner;
  engine_test::ManualHost host;
  LKeyState keys;
  std::unique_ptr<CCueSheetWin> window;
  // Indexes of the cues fired, in order, filled by the observer set in MakeWindow. Being declared
  // after the window it would be destroyed before it, which is why TearDown drops the window
  // explicitly.
  std::vector<int> fired;
};

TEST_F(CueSheetWin, TheMenuPassEnablesAndChecksByTimeModeAndNumbers) {
  struct Row {
    const char* command;
    bool time_mode;
    bool numbers;
    bool enabled;
  };
  const Row rows[] = {
      {CCsCmd_CsBkTk, false, false, false},   {CCsCmd_CsBkTk, true, false, true},
      {cCsKeyStart, false, false, false},     {cCsKeyStart, true, false, true},
      {CCsCmd_CsNumFill, false, false, false}, {CCsCmd_CsNumFill, false, true, true},
      {CCsCmd_CsNumSort, false, false, false}, {CCsCmd_CsNumSort, false, true, true},
      {CCsCmd_CsNumWhole, false, false, false}, {cCslNumByOrder, false, false, false},
      {cCslOrderByNum, false, true, true},    {cCsKeyAlNumExt, false, false, true},
      {cCsKeyAsnr, false, false, true},       {CCsCmd_CsTime, false, false, true},
      {CCsCmd_Scroll, false, false, true},    {CCsCmd_CsNum, false, false, true},
      {CCslCmd_ColorM, false, false, true},
  };
  // Both parameters are set from the row each time, so no row depends on the one before. The pairs
  // of rows differ in a single parameter, which shows which of the two the command hangs on.
  for (const Row& row : rows) {
    Doc().SetParam(nullptr, kCsTimeMode, row.time_mode ? 1 : 0);
    Doc().SetParam(nullptr, kCsUseNumbers, row.numbers ? 1 : 0);
    EXPECT_EQ(Enabled(row.command), row.enabled)
        << row.command << " time mode " << row.time_mode << " numbers " << row.numbers;
  }

  Doc().SetParam(nullptr, kCsTimeMode, 0);
  EXPECT_FALSE(Checked(CCsCmd_CsTime));
  Choose(CCsCmd_CsTime);
  EXPECT_TRUE(Checked(CCsCmd_CsTime));
  // Choosing the command changes the document's parameter, and the transport strip follows without
  // any further call.
  EXPECT_TRUE(window->Transport().IsVisible()) << "the transport shows in time mode only";
  EXPECT_FALSE(Checked(CCsCmd_CsBkTk));
  Choose(CCsCmd_CsBkTk);
  EXPECT_TRUE(Checked(CCsCmd_CsBkTk));
  Choose(cCsKeyStart);
  EXPECT_TRUE(Checked(cCsKeyStart));
  EXPECT_TRUE(window->Player().Settings().keys_start);
  // This choice goes into the application's settings as well as to the player, unlike time mode,
  // which is a parameter of the document.
  EXPECT_EQ(settings.GetInt(kKeysStartName), 1);
  Choose(CCsCmd_CsTime);
  EXPECT_FALSE(window->Transport().IsVisible());
  // The command was switched on a moment ago and is still refused, because leaving time mode alone
  // is enough to disable it.
  EXPECT_FALSE(Enabled(cCsKeyStart));

  EXPECT_FALSE(Checked(CCsCmd_CsLock));
  Choose(CCsCmd_CsLock);
  EXPECT_TRUE(window->IsLocked());
  EXPECT_TRUE(Checked(CCsCmd_CsLock));
  // The lock command is a toggle: the same choice that locked the window unlocks it.
  Choose(CCsCmd_CsLock);
  EXPECT_FALSE(window->IsLocked());

  EXPECT_TRUE(Checked(CCslCmd_ColorLt));
  // The light and dark commands work as a pair, so choosing one has to take the check mark from
  // the other.
  Choose(CCslCmd_ColorDk);
  EXPECT_TRUE(Checked(CCslCmd_ColorDk));
  EXPECT_FALSE(Checked(CCslCmd_ColorLt));
}

TEST(CueKeyFill, TextsFollowTheFamilyAndStopWhereItEnds) {
  struct Row {
    CueKeyFill fill;
    // With this set, "EXT" takes the first cue and moves the texts along by one, so a family of 36
    // can fill 37 cues.
    bool external;
    size_t cues;
    int32_t low_note;
    size_t count;
    std::vector<std::string> head;
    std::string last;
  };
  // The count is the smaller of the cues and what the family offers. Digits and letters give 10 +
  // 26 = 36, or 37 with "EXT". Notes end at 127: from 120 that leaves 8, from 126 it leaves 2, and
  // "EXT" makes 3. Eleven cues use up the ten digits and reach "Q". With no cues not even "EXT" is
  // given.
  const Row rows[] = {
      {CueKeyFill::kAlphaNumeric, true, 40, 0, 37, {"EXT", "1", "2"}, "M"},
      {CueKeyFill::kAlphaNumeric, false, 40, 0, 36, {"1", "2"}, "M"},
      {CueKeyFill::kAlphaNumeric, false, 11, 0, 11, {"1"}, "Q"},
      {CueKeyFill::kFunctionKeys, false, 20, 0, 16, {"F1", "F2"}, "F16"},
      {CueKeyFill::kFunctionKeys, true, 3, 0, 3, {"EXT", "F1"}, "F2"},
      {CueKeyFill::kMidiNotes, false, 20, 120, 8, {"C 9"}, "G 9"},
      {CueKeyFill::kMidiNotes, true, 20, 126, 3, {"EXT", "F#9"}, "G 9"},
      {CueKeyFill::kDmx, false, 600, 0, 512, {"D1", "D2"}, "D512"},
      {CueKeyFill::kDmx, true, 0, 0, 0, {}, ""},
  };
  for (const Row& row : rows) {
    const std::vector<std::string> texts = CueKeyFillTexts(row.fill, row.external, row.cues, row.low_note);
    // Stops the test on a wrong size, since the loop below indexes the texts by the length of
    // `head`. The last text is looked at only when there is one, because back() on an empty vector
    // is undefined.
    ASSERT_EQ(texts.size(), row.count) << static_cast<int>(row.fill) << " on " << row.cues;
    for (size_t i = 0; i < row.head.size(); ++i) EXPECT_EQ(texts[i], row.head[i]);
    if (!texts.empty()) {
      EXPECT_EQ(texts.back(), row.last);
    }
  }
  // The order is that of the keyboard and not of the alphabet: 1 to 9 and then 0 at index 9, Q to
  // P at 10 to 19, and the next row starting with A at 20.
  const std::vector<std::string> letters = CueKeyFillTexts(CueKeyFill::kAlphaNumeric, false, 36, 0);
  EXPECT_EQ(letters[9], "0");
  EXPECT_EQ(letters[10], "Q");
  EXPECT_EQ(letters[19], "P");
  EXPECT_EQ(letters[20], "A");
}

TEST_F(CueSheetWin, AKeyFillWritesTheListInOrderAndUndoesInOneStep) {
  AddCues(40);
  // The fill has 37 texts for 40 cues, so cues 37 to 39 get keys of their own beforehand to show
  // that it neither clears nor repeats past its end. They are set without undo, which leaves the
  // fill as the only step.
  for (uint32_t cue = 37; cue < 40; ++cue) Doc().SetCueKey(nullptr, cue, "D" + std::to_string(cue));
  Choose(cCsKeyAlNumExt);
  EXPECT_EQ(KeyOf(0), "EXT");
  EXPECT_EQ(KeyOf(1), "1");
  EXPECT_EQ(KeyOf(9), "9");
  // "EXT" on cue 0 shifts the digits by one: "0", the tenth text of the bare family, comes to cue
  // 10 and "Q" to cue 11.
  EXPECT_EQ(KeyOf(10), "0");
  EXPECT_EQ(KeyOf(11), "Q");
  EXPECT_EQ(KeyOf(36), "M");
  for (uint32_t cue = 37; cue < 40; ++cue) EXPECT_EQ(KeyOf(cue), "D" + std::to_string(cue)) << "left unchanged";

  LMenuItem undo(nullptr, "", LStdCmd_Undo);  // the application's Edit menu holds it
  LMessage(LMenuItem_Selected, &undo, window.get()).Send();
  // Cues 0 to 36 had no key before the fill, so a single undo has to bring all 37 back to empty.
  for (uint32_t cue = 0; cue < 37; ++cue) EXPECT_EQ(KeyOf(cue), "") << "one step undoes the whole fill: " << cue;

  // With 120 as the lowest note, eight notes are left (120 to 127) for cues 0 to 7. Cue 8 was
  // emptied by the undo above and stays so.
  window->MidiControl().SetLowNote(120);
  Choose(cCsKeyMidiN);
  EXPECT_EQ(KeyOf(0), "C 9");
  EXPECT_EQ(KeyOf(7), "G 9");
  EXPECT_EQ(KeyOf(8), "") << "the notes end at 127";

  Choose(cCsKeyNone);
  // Goes over all 40 cues, including 37 to 39, whose keys both fills left alone: clearing isn't
  // limited by the length of any family.
  for (uint32_t cue = 0; cue < 40; ++cue) EXPECT_EQ(KeyOf(cue), "") << cue;
}

TEST_F(CueSheetWin, TypedKeysFireTheirCueAndCtrlDigitsPressTheTransportInTimeModeOnly) {
  AddCues(3);
  Doc().SetCueKey(nullptr, 1, "Q");
  Doc().SetCueKey(nullptr, 2, "7");
  // A lower-case letter has to find the cue keyed "Q", so the comparison doesn't depend on the
  // case typed.
  Type("q");
  Type("7");
  Type("x");  // no cue has it
  Type("q", platform::kEventCommand);  // Ctrl+Q is a menu key, never a cue
  Type("q", platform::kEventOption);
  // Five keys were typed, but only the plain "q" and "7" count: "x" belongs to no cue, and a
  // Command or Option bit keeps a letter from firing.
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));

  fired.clear();
  Type("3", platform::kEventCommand);
  Type("3", platform::kEventControl);
  EXPECT_FALSE(window->Player().Transport().IsRunning()) << "Ctrl+3 outside time mode does nothing";
  EXPECT_TRUE(fired.empty()) << "nor is it a key";

  // The user's Ctrl comes as the Command bit, Meta as the Control bit.
  Doc().SetParam(nullptr, kCsTimeMode, 1);
  Type("3", platform::kEventCommand);
  EXPECT_TRUE(window->Player().Transport().IsRunning()) << "Ctrl+3 starts";
  Type("2", platform::kEventCommand);
  EXPECT_FALSE(window->Player().Transport().IsRunning()) << "Ctrl+2 stops";
  Type("3", platform::kEventControl);
  EXPECT_TRUE(window->Player().Transport().IsRunning()) << "Meta+3 starts as well";
  Type("2", platform::kEventControl);
  EXPECT_FALSE(window->Player().Transport().IsRunning());
  const uint32_t cues = Doc().CueCount();
  // The second argument is the number of units in a second, so this shows 5.5 s. No time passes
  // before the capture, which therefore has to take exactly this value.
  window->Transport().Timecode().Position().SetTime(5500, 1000);
  Type("4", platform::kEventCommand);
  ASSERT_EQ(Doc().CueCount(), cues + 1) << "Ctrl+4 captures the shown time as a new cue";
  // The cues lie at 0, 1000 and 2000 ms, so one at 5500 comes after them, at index 3.
  EXPECT_EQ(Doc().CueAt(3)->GetI32(kCueTime), 5500);
  EXPECT_TRUE(fired.empty());
}

TEST_F(CueSheetWin, WhileAFieldHasTheFocusLettersAreItsOwnAndCtrlDigitsStillPressTheTransport) {
  AddCues(2);
  Doc().SetCueKey(nullptr, 1, "Q");
  Doc().SetParam(nullptr, kCsTimeMode, 1);
  // In time mode the window in front gives the focus to the time field.
  window->SelectWindow();
  // The rest of the test means something only while the field really holds the focus, hence an
  // assertion that stops here.
  ASSERT_EQ(window->FocusTarget(), &window->Transport().Timecode().Position());
  Type("q");
  // Cue 1 is keyed "Q", so an empty list shows that the field kept the letter, whereas the Ctrl
  // digits below pass it and reach the transport.
  EXPECT_TRUE(fired.empty());
  Type("3", platform::kEventCommand);
  EXPECT_TRUE(window->Player().Transport().IsRunning()) << "Ctrl+3 starts";
  Type("2", platform::kEventCommand);
  EXPECT_FALSE(window->Player().Transport().IsRunning()) << "Ctrl+2 stops";
  EXPECT_EQ(window->FocusTarget(), &window->Transport().Timecode().Position());
}

TEST_F(CueSheetWin, TheTransportStripShowsTheRunningTimeAndStateAndCaptureTakesTheShownTime) {
  AddCues(3);
  // Advances in steps of one millisecond, delivering the host's events and then running the due
  // timers at each step. One large jump would give the strip's timers a single turn where a
  // running program gives them many.
  const auto run = [&](uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      timer_support::RunDueTimers();
    }
  };
  CTimeEdit& time = window->Transport().Timecode().Position();
  Choose(CCsCmd_CsTime);
  EXPECT_FALSE(window->Transport().PlayState());
  // Started by a click on the button: no key press lights it.
  LMessage(LStdCtl_Selected, &window->Transport().Play(), &window->Transport()).Send();
  run(200);
  EXPECT_TRUE(window->Transport().PlayState()) << "the play button shows the transport runs";
  EXPECT_TRUE(window->Transport().Play().IsOn());
  run(2300);
  // Read after the last step of `run`, with no time passing before the comparison, so the
  // difference is just the lag of the display.
  const int64_t now = window->Player().CurrentTime();
  EXPECT_NEAR(time.GetTime(1000), now, 34) << "within a frame of the running time";
  // About 2500 ms have run by now. Without this line the nearness check above would also pass if
  // clock and field had both stayed at 0.
  EXPECT_GT(time.GetTime(1000), 2000);

  const uint32_t cues = Doc().CueCount();
  // Taken before the key is typed: the new cue must match what the user saw, which can lag a
  // little behind the player's own time.
  const int64_t shown = time.GetTime(1000);
  Type("4", platform::kEventCommand);
  ASSERT_EQ(Doc().CueCount(), cues + 1) << "Ctrl+4 captures";
  // The shown time is above 2000 ms, the last cue's time, so the new cue is last and its index
  // equals the old count.
  EXPECT_EQ(Doc().CueAt(cues)->GetI32(kCueTime), shown) << "at the time the field shows";

  // Stopped by the player (a loop at its end, an outside source): the button
  // follows, and a locate shows its time.
  window->Player().StopTransport();
  run(100);
  EXPECT_FALSE(window->Transport().PlayState());
  EXPECT_FALSE(window->Transport().Play().IsOn());
  window->Player().LocateTransport(1000);
  // The field is refreshed by timers, not by the locate itself, so some time has to pass before it
  // is read.
  run(100);
  EXPECT_EQ(time.GetTime(1000), 1000);
}

TEST_F(CueSheetWin, TheCueListsColumnsAreCaptionedOverTheirFields) {
  AddCues(1);
  CCsCueHeader& header = window->CueHeader();
  const auto caption = [&](CCsCueHeader::Caption c) -> LTextPane& { return header.CaptionPane(c); };
  EXPECT_EQ(window->Area().CornerPane(), &header);
  EXPECT_EQ(caption(CCsCueHeader::kKey).Text(), "Key");
  EXPECT_EQ(caption(CCsCueHeader::kName).Text(), "Name");
  EXPECT_FALSE(caption(CCsCueHeader::kTime).IsVisible()) << "no time column outside time mode";
  EXPECT_FALSE(caption(CCsCueHeader::kNumber).IsVisible());
  EXPECT_TRUE(caption(CCsCueHeader::kKey).IsVisible());
  Choose(CCsCmd_CsTime);
  Choose(CCsCmd_CsNumUse);
  // The prototype cell stands for the layout of each row, so the captions can be compared with its
  // fields without looking up a particular row.
  auto* const cell = dynamic_cast<CCsCueCell*>(window->Cues().PrototypeCell());
  ASSERT_NE(cell, nullptr);
  // The order must match the values of CCsCueHeader::Caption, because the loop uses one index for
  // the caption and for its field.
  const LPane* const fields[] = {&cell->Time(), &cell->Trigger(), &cell->Number(), &cell->Name()};
  // Starts below 0 so that a first caption at position 0 passes the strict comparison, which then
  // proves that the captions run from left to right without sharing a place.
  int32_t previous = -1;
  for (uint32_t c = 0; c < CCsCueHeader::kCaptions; ++c) {
    const LTextPane& pane = caption(static_cast<CCsCueHeader::Caption>(c));
    EXPECT_TRUE(pane.IsVisible()) << c;
    // Subtracting the cell's own left edge gives the field's position within the row, which is
    // what the caption's position within the header has to equal.
    EXPECT_EQ(pane.Frame().left, fields[c]->Frame().left - cell->Frame().left) << "caption " << c << " over its field";
    EXPECT_GT(pane.Frame().left, previous) << c;
    EXPECT_GT(pane.Frame().Height(), 0) << c;
    previous = pane.Frame().left;
  }
}

TEST_F(CueSheetWin, ThePrintOutIsTitledWithTheDocumentsTitle) {
  AddCues(1);
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  window->Print();
  ASSERT_EQ(opener.OpenedUrls().size(), 1u);
  // Copied before the opener is reset, as the recorded list is the only other place that holds it.
  const std::string url = opener.OpenedUrls()[0];
  opener.Reset();
  ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
  const std::string path = LocationToPath(LStr(url.substr(7))).value_or(url.substr(7));
  std::ifstream file(path);
  const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("<title>Cue Sheet : untitled.dmq</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<caption>untitled.dmq</caption>"), std::string::npos) << page;
}

TEST_F(CueSheetWin, WithKeysStartTheClockWaitsAtAKeyedCueUntilItsKeyIsTyped) {
  for (int32_t i = 0; i < 3; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    // Gives cues at 500, 1000 and 1500 ms, of which only the middle one gets a key.
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, 500 * (i + 1));
    ASSERT_GE(Doc().InsertCue(nullptr, i, std::move(cue), false), 0);
  }
  Doc().SetCueKey(nullptr, 1, "Q");
  const auto run = [&](uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      timer_support::RunDueTimers();
    }
  };
  Choose(CCsCmd_CsTime);
  Choose(cCsKeyStart);
  Type("3", platform::kEventControl);
  // Long enough to pass all three cues, yet the clock stops at the keyed one at 1000 ms. Cue 2 at
  // 1500 ms must stay silent too, although it has no key.
  run(2000);
  EXPECT_EQ(fired, (std::vector<int>{0})) << "the keyed cue waits";
  EXPECT_FALSE(window->Player().Transport().IsRunning());
  Type("q");
  // Typing the key fired cue 1 and set the clock going again from there, so cue 2 comes 500 ms
  // later, well within this run.
  run(1000);
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 2})) << "its key fires it and the clock runs on";
  window->Player().Transport().Stop();
}

TEST_F(CueSheetWin, ANoteOnTheControllerPortFiresTheCueKeyedWithItsName) {
  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  system.PlugSource("Keys");
  MakeWindow();  // its port is made on the MIDI system in use
  AddCues(3);
  Doc().SetCueKey(nullptr, 1, "C 4");
  Doc().SetCueKey(nullptr, 2, "C#4");
  CCsMidiCtlr& control = window->MidiControl();
  ASSERT_TRUE(control.Open({"Keys", "Keys"}));
  // Feeding the packets alone fires nothing in the sheet: the notes wait in the control until
  // HandOver passes them on in the calling thread.
  const auto play = [&](std::vector<std::vector<uint8_t>> packets) {
    system.Feed("Keys", packets);
    host.Advance(1);
    control.HandOver();
  };
  play({{0x90, 60, 100}});
  EXPECT_EQ(fired, (std::vector<int>{1}));
  // The status byte carries the channel in its low four bits. 0x80 releases note 60, 0x90 with 61
  // plays C#4 on the first channel and fires cue 2, and 0x91 is note 60 on the second channel,
  // which must not fire cue 1 again.
  play({{0x80, 60, 0}, {0x90, 61, 100}, {0x91, 60, 100}});  // another channel is not heard
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  // Client and system are locals and end with this function, before TearDown runs. Port and window
  // therefore have to be given up here.
  control.Close();
  window.reset();  // before the MIDI system goes
}

TEST_F(CueSheetWin, AnOscDmxTriggerAtItsOwnAddressFiresTheCueKeyedWithItsChannel) {
  COscInHub hub(&host);
  // Published just long enough for MakeWindow to find the hub: the window made in SetUp knows
  // nothing of it. The objects are withdrawn right after, so nothing made later can pick up this
  // local hub.
  PublishOscObjects(&hub, nullptr, nullptr);
  MakeWindow();  // listens on the published hub
  PublishOscObjects(nullptr, nullptr, nullptr);
  AddCues(6);
  // Cue 4 is keyed with DMX channel 5, so the 5 in the address is the channel and not the cue's
  // index.
  Doc().SetCueKey(nullptr, 4, "D5");
  COscPattern pattern;
  const auto send = [&](std::string_view address, float level) {
    pattern.Compile(address);
    {
      // Dispatching happens under the host's lock. The inner scope releases it before the clock
      // moves on and the host's events are delivered, which is when the cue fires.
      LHostLock lock(host);
      hub.Dispatch(pattern, COscArgList{COscArg::Float(level)});
    }
    host.Advance(1);
    host.DeliverEvents();
    timer_support::RunDueTimers();
  };
  send("/dmxtrg/5", 0.0f);
  send("/dmxtrg/5", 1.0f);
  EXPECT_TRUE(fired.empty()) << "the generic trigger address is not the sheet's";
  // Sending 0 first gives the channel a low level to rise from; the step from 0 to 1 is what fires
  // the cue.
  send("/csdmx/5", 0.0f);
  send("/csdmx/5", 1.0f);
  EXPECT_EQ(fired, (std::vector<int>{4}));
  // The level is already 1, so there is no rise and the cue isn't fired again.
  send("/csdmx/5", 1.0f);
  EXPECT_EQ(fired, (std::vector<int>{4})) << "once per rise";
  window.reset();  // before the hub goes
}

TEST_F(CueSheetWin, FunctionKeyCuesHoldAHotKeyThatFiresThem) {
  AddCues(4);
  Doc().SetCueKey(nullptr, 0, "F2");
  Doc().SetCueKey(nullptr, 1, "F13");  // no hot key past F12
  Doc().SetCueKey(nullptr, 2, "A");
  // The list holds function-key numbers, so 2 is F2. F13 and the letter A take no entry: the one
  // lies past F12 and the other is a typed key.
  EXPECT_EQ(window->HotKeys(), (std::vector<int>{2}));
  // F2 alone, as the cue names it; not Shift+F2.
  EXPECT_FALSE(platform::headless::HeadlessHotKeyBackend().Press(
      static_cast<uint32_t>(platform::FKeyToVirtualKey(1)), platform::kEventShift));
  EXPECT_TRUE(fired.empty());
  // FKeyToVirtualKey counts from 0, so 1 is F2. Press answers whether the key with these modifiers
  // is held by someone, which was false for Shift+F2.
  EXPECT_TRUE(platform::headless::HeadlessHotKeyBackend().Press(
      static_cast<uint32_t>(platform::FKeyToVirtualKey(1)), 0));
  EXPECT_EQ(fired, (std::vector<int>{0}));

  Doc().SetCueKey(nullptr, 3, "F12");
  EXPECT_EQ(window->HotKeys(), (std::vector<int>{2, 12})) << "renewed when a key changes";
  Doc().SetCueKey(nullptr, 0, "");
  // Emptying a cue's key gives its hot key back at once, without waiting for the window to close.
  EXPECT_EQ(window->HotKeys(), (std::vector<int>{12}));

  // A key the session gives only while Quorvane is in front still fires its cue.
  platform::headless::HeadlessHotKeyBackend().SetAnswer(platform::HotKeyGrab::kInFront);
  Doc().SetCueKey(nullptr, 2, "F4");
  EXPECT_EQ(window->HotKeys(), (std::vector<int>{4, 12}));
  fired.clear();
  // Argument 3 is F4, again counted from 0. The list above already shows the key as held although
  // the answer was only kInFront.
  EXPECT_TRUE(platform::headless::HeadlessHotKeyBackend().Press(
      static_cast<uint32_t>(platform::FKeyToVirtualKey(3)), 0));
  EXPECT_EQ(fired, (std::vector<int>{2}));
  // The backend is shared by the tests, so its usual answer is put back.
  platform::headless::HeadlessHotKeyBackend().SetAnswer(platform::HotKeyGrab::kGlobal);
  window.reset();
  EXPECT_TRUE(platform::headless::HeadlessHotKeyBackend().Grabs().empty()) << "released with the window";
}

TEST_F(CueSheetWin, PreferencesComeBackAndStartTheClockOneSecondLater) {
  const std::string folder = TempFolder();
  const LStr file = LocationFromPath(folder + "/show.dmq");
  AddCues(3);
  Doc().SetCueKey(nullptr, 2, "Q");
  Doc().SetParam(nullptr, kCsLoopMode, 1);
  // The trigger key and the loop mode are set before saving and so travel in the file.
  ASSERT_TRUE(window->SaveTo(file));
  // These choices come after the save, so the new window can get them only from the preferences.
  Choose(CCsCmd_CsTime);
  Choose(CCsCmd_CsBkTk);
  Choose(CCsCmd_ScrTime);
  window->MidiControl().SetLowNote(60);
  window->SetColumnWidth(90);

  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, kCueSheetPrefNode);
  window->WriteKeys(node);
  // The fallback of -1 is a value the window doesn't write here, so a key that was never stored
  // can't pass for one stored as 0.
  EXPECT_EQ(node.GetInt("timesync", -1), 1);
  EXPECT_EQ(node.GetInt("backtrack", -1), 1);
  EXPECT_EQ(node.GetInt("scrollbytime", -1), 1);
  EXPECT_EQ(node.GetInt("tgtcellw", -1), 90);
  EXPECT_EQ(node.GetInt("extsync", -1), 0);
  // Opened to find only: the node isn't created by asking, so an open one proves that WriteKeys
  // made it.
  EXPECT_TRUE(LPrefNode(node, "csmidictlr", LPrefOpen::kFindOnly).IsOpen());

  window.reset();
  window = std::make_unique<CCueSheetWin>(&owner, nullptr, &host, nullptr, nullptr);
  window->ReadKeys(node);
  EXPECT_EQ(window->DocumentFile(), file) << "the document comes back from \"cuesheetfile\"";
  EXPECT_EQ(window->Doc().CueCount(), 3u);
  EXPECT_EQ(std::string(window->Doc().CueAt(2)->GetString(kCueKey).View()), "Q");
  // Opening the file and then applying the preferences over it must not count as an edit, or
  // quitting would ask to save an untouched sheet.
  EXPECT_FALSE(window->Doc().Modified());
  EXPECT_EQ(window->Doc().Param(kCsTimeMode), 1);
  EXPECT_TRUE(window->BackTrack());
  EXPECT_EQ(window->Doc().Param(kCsScrollByTime), 1);
  EXPECT_EQ(window->ColumnWidth(), 90);
  EXPECT_EQ(window->MidiControl().LowNote(), 60);
  EXPECT_TRUE(window->Transport().IsVisible());
  ASSERT_TRUE(window->StartTimer().IsWaiting()) << "time mode on the own clock with a loop starts later";
  EXPECT_FALSE(window->Player().Transport().IsRunning());
  // Stops one millisecond short of the delay to show that the start isn't early; the single
  // millisecond after it reaches the limit.
  host.Advance(CCueSheetWin::kStartDelayMs - 1);
  timer_support::RunDueTimers();
  EXPECT_FALSE(window->Player().Transport().IsRunning()) << "not before one second";
  host.Advance(1);
  timer_support::RunDueTimers();
  EXPECT_TRUE(window->Player().Transport().IsRunning());
  window->Player().Transport().Stop();

  // A sheet whose file has gone starts empty and unchanged: quitting asks nothing.
  std::filesystem::remove_all(folder);
  window.reset();
  window = std::make_unique<CCueSheetWin>(&owner, nullptr, &host, nullptr, nullptr);
  // The same stored node is read again, now that the file it names has been deleted.
  window->ReadKeys(node);
  EXPECT_EQ(window->Doc().CueCount(), 0u);
  EXPECT_FALSE(window->Doc().Modified());
  EXPECT_TRUE(window->CanClose());
  // The owner would have counted a question about saving, so 0 shows that CanClose agreed without
  // asking.
  EXPECT_EQ(owner.dialogs, 0);
}

TEST_F(CueSheetWin, AFileThatDoesNotReadLeavesTheSheetAndSaysSo) {
  const std::string folder = TempFolder();
  const std::string path = folder + "/broken.dmq";
  {
    // The inner scope closes the stream, so the text is on disk before the window tries to read
    // it.
    std::ofstream out(path, std::ios::binary);
    out << "not a cue sheet";
  }
  AddCues(2);
  EXPECT_FALSE(window->OpenFile(LocationFromPath(path)));
  EXPECT_EQ(Doc().CueCount(), 2u);
  // Adds both of the owner's counts, so the test holds whichever kind of dialog brings the error,
  // but not if there are two of them or none.
  EXPECT_EQ(owner.messages.size() + static_cast<size_t>(owner.dialogs), 1u) << "the file-error message";
  EXPECT_TRUE(window->DocumentFile().IsEmpty());
  std::filesystem::remove_all(folder);
}

TEST_F(CueSheetWin, ASheetWhoseFileCannotBeWrittenSaysSoBeforeTheSavePanel) {
  const std::string folder = TempFolder();
  AddCues(1);
  const LStr location = LocationFromPath(folder + "/gone/show.dmq");
  std::filesystem::create_directories(folder + "/gone");
  // The first save has to succeed, since it gives the sheet the file that SaveDocument will later
  // try to write again.
  ASSERT_TRUE(window->SaveTo(location));
  ASSERT_TRUE(owner.messages.empty());
  std::filesystem::remove_all(folder + "/gone");  // the sheet's folder is no more

  // Notes how many messages had been shown at the moment the panel was asked. The final count
  // alone couldn't tell which of the two came first.
  std::vector<size_t> messages_when_asked;
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    messages_when_asked.push_back(owner.messages.size());
    return platform::FilePanelAnswer{};  // cancelled
  });
  EXPECT_FALSE(window->SaveDocument());
  // The callback refers to local variables and the panel outlives this test, so it is taken out
  // before they go.
  platform::headless::HeadlessFilePanel().SetUser({});
  EXPECT_EQ(owner.messages.size(), 1u) << "the file-error message";
  EXPECT_EQ(messages_when_asked, std::vector<size_t>{1u}) << "the message came before the panel";
  // A failed save followed by a cancelled panel keeps the old location, so the sheet still knows
  // which file it belongs to.
  EXPECT_EQ(window->DocumentFile(), location);
  std::filesystem::remove_all(folder);
}

TEST_F(CueSheetWin, SceneSendCancelTurnsSendingOffAndOkKeepsThePortAndAddress) {
  LRec* const list = settings.Root()->GetNested(kSetCueSheet);
  ASSERT_NE(list, nullptr);
  LParamList::SetInt(list, nullptr, "send", 1);
  LParamList::SetInt(list, nullptr, "oscport", 52000);
  EXPECT_TRUE(window->Player().Settings().send);
  EXPECT_TRUE(Checked(cSceneSelSend));
  // Sending is already on, and the command still opens the dialog instead of simply switching it
  // off. Cancel there means no sending, so the stored 1 becomes 0.
  Choose(cSceneSelSend);  // the owner answers Cancel
  EXPECT_EQ(owner.dialogs, 1);
  EXPECT_EQ(LParamList::GetIntOr(list, "send", -1), 0);
  EXPECT_FALSE(window->Player().Settings().send);
  EXPECT_FALSE(Checked(cSceneSelSend));

  owner.confirm = true;
  Choose(cSceneSelSend);
  EXPECT_EQ(LParamList::GetIntOr(list, "send", -1), 1);
  // The dialog is confirmed untouched. The number stored before it opened must come through
  // unchanged, which shows that the dialog was filled from the settings and not from a default.
  EXPECT_EQ(LParamList::GetIntOr(list, "oscport", -1), 52000) << "the port shown is the one stored";
  EXPECT_TRUE(window->Player().Settings().send);
  EXPECT_EQ(window->Player().Settings().osc_port, 52000);
  EXPECT_EQ(window->Player().Settings().osc_address, "/scene");
}

TEST_F(CueSheetWin, DeleteRemovesTheTargetSelectedInTheFocusedHeaderWithItsOperations) {
  AddCues(2);
  for (uint32_t cue = 0; cue < 2; ++cue) {
    Doc().InsertOperation(nullptr, Doc().CueAt(cue), 0, CCueSheetDoc::NewOperation("Console", "A", 0, "1"));
    Doc().InsertOperation(nullptr, Doc().CueAt(cue), 1, CCueSheetDoc::NewOperation("Console", "B", 0, "2"));
  }
  // Four operations make two targets: both cues address A and B, and an equal module is not listed
  // twice.
  ASSERT_EQ(Doc().TargetCount(), 2u);
  LMenuItem remove(nullptr, "", LStdCmd_Delete);  // the application's Edit menu holds it
  // The cell's first coordinate is the column, so 1 selects B, the second target.
  window->Targets().SelectCell({1, 0});
  LMessage(LMenuItem_Selected, &remove, window.get()).Send();
  // The selection alone is not enough, so a Delete meant for another part of the window can't
  // remove a target with its operations.
  EXPECT_EQ(Doc().TargetCount(), 2u) << "only while the header has the focus";
  window->SelectWindow();
  window->Area().RequestFocus();
  ASSERT_EQ(window->FocusTarget(), &window->Area()) << "a click in the header focuses its scroll frame";
  window->Targets().SelectCell({1, 0});
  LMessage(LMenuItem_Selected, &remove, window.get()).Send();
  ASSERT_EQ(Doc().TargetCount(), 1u);
  EXPECT_EQ(std::string(Doc().TargetAt(0)->GetString(kCueOpModuleName).View()), "A");
  // Each cue had an operation for A and one for B. With the target B its operation goes as well,
  // leaving one.
  EXPECT_EQ(Doc().CueAt(0)->ItemCount(kCueOperations), 1u);
  LMenuItem undo(nullptr, "", LStdCmd_Undo);
  LMessage(LMenuItem_Selected, &undo, window.get()).Send();
  EXPECT_EQ(Doc().TargetCount(), 2u) << "one undo step";
}

TEST_F(CueSheetWin, TheCueListBesideTheGridTakesNewCuesKeysAndTheEditCommands) {
  EXPECT_EQ(window->Area().SideHeader(), &window->Cues());
  Choose(CAppCmd_Create);
  Choose(CAppCmd_Create);
  ASSERT_EQ(Doc().CueCount(), 2u);
  EXPECT_EQ(window->Grid().CellHeight(), window->Cues().CellHeight()) << "the grid's rows line up with the list's";

  // With two cues selected in the list, its commands are the window's.
  window->Cues().SelectCues(0, 2);
  EXPECT_TRUE(Enabled("CCsCmd_ChgTm"));
  // A count of 0 clears the selection, and the command is no longer offered.
  window->Cues().SelectCues(0, 0);
  EXPECT_FALSE(Enabled("CCsCmd_ChgTm"));

  // Trigger Key… opens the assigner on the selected cue; its button keys it.
  Choose(cCsKeyAsnr);
  ASSERT_NE(window->KeyAssigner(), nullptr);
  ASSERT_NE(window->KeyAssigner()->Window(), nullptr);
  EXPECT_EQ(window->KeyAssigner()->Window()->NativeMenuBar(), nullptr)
      << "a small window serving the cue sheet, without the application's whole menu bar";
  CTrgKeyAsnr& assigner = window->KeyAssigner()->Assigner();
  window->Cues().SelectCues(1, 1);
  // The assigner wasn't told about the new selection by the test; it follows the list by itself
  // while its window is open.
  EXPECT_TRUE(assigner.IsEnabled());
  assigner.SetKeyText("F5");
  LMessage(LStdCtl_Selected, &assigner.AssignButton(), &assigner).Send();
  // Pressing the button writes the text to the selected cue, and cue 0, which was not selected,
  // keeps its empty key.
  EXPECT_EQ(KeyOf(1), "F5");
  EXPECT_EQ(KeyOf(0), "");

  // A cue fired by its key is selected in the list.
  window->Cues().SelectCues(0, 1);
  // Cue 0 was selected just before, so the selection found on cue 1 afterwards must come from the
  // firing.
  EXPECT_TRUE(window->TriggerKey("F5"));
  EXPECT_EQ(window->Cues().SelectedCues(), std::vector<uint32_t>{1});
}

TEST(CueSheetFileName, OnlyTheDmqExtensionInAnyCaseIsACueSheet) {
  // The last extension of the file name decides. "/a/dmq" has no dot, "show.dmq.bak" ends in
  // another extension, and in "/a.dmq/show" the extension belongs to the folder.
  const std::pair<const char*, bool> rows[] = {
      {"/a/show.dmq", true}, {"/a/SHOW.DMQ", true}, {"/a/show.Dmq", true}, {"/a/show.dms", false},
      {"/a/dmq", false},     {"/a/show.dmq.bak", false}, {"/a.dmq/show", false},
  };
  for (const auto& [path, expected] : rows) {
    EXPECT_EQ(CCueSheetWin::IsCueSheetFile(LocationFromPath(path)), expected) << path;
  }
}


// The two dividers: a target column's boundary dragged gives every column
// the new width (the grid's cells too); the band along the cue list's edge
// widens the list but never makes it narrower than it needs, and only the
// band takes clicks. Both widths come back from the preferences.
TEST_F(CueSheetWin, TheDividersSetTheColumnAndCueListWidthsWhichComeBack) {
  AddCues(3);
  ASSERT_TRUE(Doc().AddTarget(nullptr, CCueSheetDoc::NewOperation("Console", "A", 0, "")));
  ASSERT_TRUE(Doc().AddTarget(nullptr, CCueSheetDoc::NewOperation("Console", "B", 0, "")));
  CListDivider& columns = window->ColumnDivider();
  const CLRect targets = window->Targets().Frame();
  const CLRect scroll = window->Area().Frame();
  EXPECT_EQ(columns.Frame(), (CLRect{scroll.left + targets.left, scroll.top + targets.top,
                                     scroll.left + targets.right, scroll.top + targets.bottom}))
      << "laid over the target list";
  LMouseState mouse;
  const CLPoint origin = columns.GlobalToLocal({0, 0});
  // The divider lies exactly over the target list, so its left edge plus one column width is the
  // right edge of the first column.
  const int32_t boundary = columns.Frame().left + window->ColumnWidth();
  // Takes an x in the divider's own coordinates and subtracts the local position of the global
  // origin to get the global point that the mouse needs; y stays 4 pixels below the divider's top.
  const auto at = [&](int32_t x) { mouse.Update(nullptr, {x - origin.x, columns.Frame().top + 4 - origin.y}, 0); };
  at(boundary);
  LMessage(LMouse_Click, &mouse, &columns).Send();
  // A press that catches no boundary would leave the position negative, and the move below would
  // then change nothing.
  ASSERT_GE(columns.DragPos(), 0) << "the first column's boundary is caught";
  at(boundary + 40);
  LMessage(LMouse_Move, &mouse, &columns).Send();
  LMessage(LMouse_Release, &mouse, &columns).Send();
  const int32_t wide = CCueSheetWin::kDefaultColumnWidth + 40;
  EXPECT_EQ(window->ColumnWidth(), wide);
  EXPECT_EQ(window->Targets().CellWidth(), wide);
  EXPECT_EQ(window->Grid().CellWidth(), wide);
  // 0 stands for no width of the user's own: the list then takes just what its fields need.
  EXPECT_EQ(window->CueListWidth(), 0) << "the cue list keeps its width";

  CPaneDivider& band = window->ListDivider();
  const int32_t needed = window->Cues().Frame().Width();
  const int32_t split = band.GetSplitPos(0);
  ASSERT_GT(split, 0);
  const CLRect area = band.Frame();
  // Two pixels past the split still belong to the band, while 40 pixels to either side do not. A
  // null answer there lets the click through to the panes under the divider's frame.
  EXPECT_EQ(band.HitTest({area.left + split + 2, area.top + 20}), &band) << "the band takes a click";
  EXPECT_EQ(band.HitTest({area.left + split + 40, area.top + 20}), nullptr) << "the grid beside it gets its own";
  EXPECT_EQ(band.HitTest({area.left + split - 40, area.top + 20}), nullptr) << "and so does the cue list";
  struct Case {
    const char* what;
    int32_t move;
    int32_t width;   // the cue list's
    int32_t stored;  // "panediv"
  };
  // A width is stored only when it exceeds what the list needs. Moving 60 pixels to the left gives
  // the needed width back and stores 0, so that the list goes on following its fields.
  const Case cases[] = {
      {"wider", 50, needed + 50, needed + 50},
      {"not below what the list needs", -60, needed, 0},
      {"wider again", 30, needed + 30, needed + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each move is counted from the split measured at the start, not from the previous case, so
    // the cases don't add up.
    band.SetSplitPos(0, split + c.move);
    LMessage(CPaneDivider_Change, &band, window.get()).Send();  // as the drag's end tells
    EXPECT_EQ(window->Cues().Frame().Width(), c.width);
    EXPECT_EQ(window->CueListWidth(), c.stored);
    // For the move of 50 this is split + 50. For -60 the width stays at `needed`, so the band has
    // to jump back to `split` from where it was dropped.
    EXPECT_EQ(band.GetSplitPos(0), split + c.width - needed) << "the band stays on the list's edge";
  }

  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, kCueSheetPrefNode);
  window->WriteKeys(node);
  EXPECT_EQ(node.GetInt("tgtcellw", -1), wide);
  // The last case left the list 30 pixels wider than needed, and that is the width stored.
  EXPECT_EQ(node.GetInt("panediv", -1), needed + 30);
  window.reset();
  window = std::make_unique<CCueSheetWin>(&owner, nullptr, &host, nullptr, nullptr);
  window->ReadKeys(node);
  EXPECT_EQ(window->ColumnWidth(), wide);
  EXPECT_EQ(window->CueListWidth(), needed + 30);
  EXPECT_EQ(window->Cues().Frame().Width(), needed + 30);
  EXPECT_EQ(window->ListDivider().GetSplitPos(0), split + 30);
}


// The cue list is as wide as its fields: the number column coming on (by
// the menu, or with a sheet that uses numbers) widens it at once.
TEST_F(CueSheetWin, TheCueListMakesRoomForTheNumberColumnWhenNumbersComeOn) {
  AddCues(2);
  const int32_t narrow = window->Cues().Frame().Width();
  Choose(CCsCmd_CsNumUse);
  ASSERT_EQ(Doc().Param(kCsUseNumbers), 1);
  // The list's own wish is taken as the measure, so the test holds whatever the fonts or the
  // fields' widths are.
  const int32_t wide = window->Cues().PrefWidth(0);
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(window->Cues().Frame().Width(), wide) << "by the menu";

  const std::string folder = TempFolder();
  const LStr file = LocationFromPath(folder + "/numbers.dmq");
  ASSERT_TRUE(window->SaveTo(file));
  MakeWindow();
  // The fresh window starts without numbers and is narrow again. The widening after OpenFile is
  // therefore caused by the sheet read and not left over from the menu choice.
  ASSERT_EQ(window->Cues().Frame().Width(), narrow);
  ASSERT_TRUE(window->OpenFile(file));
  EXPECT_EQ(window->Doc().Param(kCsUseNumbers), 1);
  EXPECT_EQ(window->Cues().Frame().Width(), wide) << "with a sheet read";
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace cue_sheet_win_test
