// The Equipment window's instrument commands through its menu bar on the
// headless backend: adding instruments (the new-number dialog) or
// duplicating them, sorting by address, "Set same", the name editors'
// flag, the merge window and the output it shapes, the selection sets
// over the instruments, and the "selsuit" and "merge" keys and 'SELS' chunk.
#include "equipment/window/equipment_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/selsets/sel_repeat_dlg.h"
#include "engine/selsets/sel_run_bytes.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/window/dialogs/eq_new_number_dlg.h"
#include "equipment/window/eq_merge_win.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/color_panel_headless.h"
#include "tests/support/console_win_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/controls/popup_list.h"
#include "ui/menus/window_menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_inst_cmds_test {

namespace {

using Bytes = std::vector<uint8_t>;
using Root = modal_support::ModalRoot<LModalDialog>;

// A 16-channel head: 16-bit pan and tilt, a dimmer, RGB, a gobo wheel on
// the last channel.
constexpr char kHead16[] =
    "name: Head 16;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n}, {\n"
    " name: Red; channel: 6\n}, {\n name: Green; channel: 7\n}, {\n name: Blue; channel: 8\n}, {\n"
    " name: Gobo; channel: 16\n};\n";
// These index the controls in the order of the text above, not their channels: Dimmer is control 2
// but sits on channel 5. Red, green and blue follow as 3, 4 and 5, which the colour test uses as
// plain numbers.
constexpr size_t kPan = 0;
constexpr size_t kTilt = 1;
constexpr size_t kDimmer = 2;

// Builds real windows on a headless root and works them as a user would: a command is chosen by
// sending its menu item's message, dialogs are answered by the step given to Play, and results are
// read back from the instruments, the strips' selection and the undo queue.
class EquipmentInstCmds : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // LastSettings hands out a reference to state kept outside any one window, so it is put back
    // to defaults before each test; otherwise a test could start from what an earlier one left.
    CEquipmentWin::LastSettings() = SEqpLastSettings{};
  }
  void TearDown() override {
    // Each window holds a reference to its driver, so the windows must go first, and both go
    // before the base class takes down its own setup.
    windows.clear();
    drivers.clear();
    window_support::WindowTest::TearDown();
  }
  // A test may call this more than once. Earlier windows stay alive and their references stay
  // valid, because the vectors hold pointers and may grow freely. After each call drivers.back()
  // is the driver of the newest window.
  CEquipmentWin& Make() {
    LNodeTree tree;
    EXPECT_TRUE(ParseDefinitionText(kHead16, tree));
    drivers.push_back(std::make_unique<CEqDriver>(nullptr, &host));
    windows.push_back(std::make_unique<CEquipmentWin>(&root, nullptr, host, *drivers.back(), tree, "head16.qvdef"));
    windows.back()->SetModuleName("Equipment #1", "Equipment", "head16.qvdef", 0);
    return *windows.back();
  }
  // The menu item of `command` after a menu update.
  static LMenuItem& Item(CEquipmentWin& win, std::string_view command) {
    CWindowMenuBar* bar = win.Window()->MenuBar();
    // The ready message lets the window set its items again for the present selection and focus.
    // Without this update a title, check mark or enabled state read below could be out of date.
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, &win).Send();
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenuItem* item = console_win_test::FindItem(*menu, command)) return *item;
    }
    ADD_FAILURE() << "no item " << command;
    // ADD_FAILURE records the failure but does not return, so the reference needs something that
    // outlives the call to bind to.
    static LMenuItem none(nullptr);
    return none;
  }
  static bool Enabled(CEquipmentWin& win, std::string_view command) { return Item(win, command).IsEnabled(); }
  // A disabled command is a failure here, but the ASSERT only leaves this helper; the calling test
  // carries on with its next line.
  static void Choose(CEquipmentWin& win, std::string_view command) {
    LMenuItem& item = Item(win, command);
    ASSERT_TRUE(item.IsEnabled()) << command;
    LMessage(LMenuItem_Selected, &item, &win).Send();
  }
  static std::vector<int> Bases(CEquipmentWin& win) {
    std::vector<int> bases;
    for (size_t u = 0; u < win.Scenes().InstrumentCount(); ++u) bases.push_back(win.Scenes().Instrument(u)->Base());
    return bases;
  }
  static void SelectUnits(CEquipmentWin& win, std::initializer_list<size_t> units) {
    CLRegion selection;
    // An instrument is one cell wide in row 0, with the right and bottom edges exclusive: unit 2
    // becomes {2, 0, 3, 1}. Units need not be adjacent, since the region is a union.
    for (const size_t u : units) selection.Union(CLRect{static_cast<int32_t>(u), 0, static_cast<int32_t>(u) + 1, 1});
    win.InstrumentList().SetSelection(selection);
  }
  // The user answers every dialog with `step`.
  void Play(std::function<void(LModalDialog&, int)> step) {
    // Counting restarts with each Play, so a step sees 1 on its first call and a test can read
    // root.steps afterwards to learn whether a dialog came up at all. The step stays in place
    // until the next Play.
    root.steps = 0;
    root.on_step = std::move(step);
  }

  // Declared first and so destroyed last: the windows keep a pointer to the root, and the drivers
  // one to the host.
  Root root;
  engine_test::ManualHost host;
  std::vector<std::unique_ptr<CEqDriver>> drivers;  // outlive their windows
  std::vector<std::unique_ptr<CEquipmentWin>> windows;
};

TEST_F(EquipmentInstCmds, AddedInstrumentsTakeFreeAddressesWithPanAndTiltHomedAsOneUndoStep) {
  CEquipmentWin& win = Make();
  // A pan away from the centre would show if adding instruments homed the first one too.
  win.SetControlValue(0, kPan, 1000);
  // Cancel adds nothing and leaves no undo step.
  Play([](LModalDialog& dialog, int) { Root::Cancel(dialog); });
  Choose(win, "CEqpCmd_AddUnt");
  EXPECT_EQ(Bases(win), (std::vector<int>{1}));
  // Replay(false) undoes and Replay(true) redoes; the result tells whether there was a step. The
  // pan set above left none either, or this would be true.
  EXPECT_FALSE(win.UndoQueue().Replay(false)) << "nothing to undo";

  Play([](LModalDialog& dialog, int) {
    auto* count = dynamic_cast<CEqNewNumberDlg*>(&dialog);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Count(), 1u) << "the dialog starts at 1";
    count->CountField().SetValue(3.0f);
    Root::Ok(dialog);
  });
  Choose(win, "CEqpCmd_AddUnt");
  // Each instrument takes 16 channels, so the three new ones start at 1 + 16 = 17, then 33 and 49.
  EXPECT_EQ(Bases(win), (std::vector<int>{1, 17, 33, 49}));
  EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{1, 2, 3})) << "the new ones are selected";
  for (size_t u = 1; u < 4; ++u) {
    SCOPED_TRACE(u);
    // 32768 is 0x8000, the middle of the 16-bit range: coarse byte 0x80, fine byte 0.
    EXPECT_EQ(win.ControlValue(u, kPan), 32768u);
    EXPECT_EQ(win.ControlValue(u, kTilt), 32768u);
    EXPECT_EQ(win.ControlValue(u, kDimmer), 0u);
  }
  EXPECT_EQ(win.ControlValue(0, kPan), 1000u) << "the first instrument is left alone";
  EXPECT_EQ(win.Levels()[33], 0x80) << "pan of the third instrument, coarse byte";

  // A single undo must be enough. If the homing were a step of its own, the first Replay would
  // leave all four instruments in place.
  ASSERT_TRUE(win.UndoQueue().Replay(false));
  EXPECT_EQ(Bases(win), (std::vector<int>{1})) << "one step takes back the instruments and their homing";
  EXPECT_EQ(win.Levels()[17], 0);
  ASSERT_TRUE(win.UndoQueue().Replay(true));
  EXPECT_EQ(Bases(win), (std::vector<int>{1, 17, 33, 49}));
  EXPECT_EQ(win.ControlValue(3, kTilt), 32768u);
}

TEST_F(EquipmentInstCmds, TheNewNumberDialogAnswersOneToAHundred) {
  struct Case {
    float shown;
    uint32_t count;
  };
  // Values outside the range are held to its ends: 0 and -5 give 1, and 250 gives 100. The dialog
  // is never run; its field is set and read directly.
  for (const Case c : {Case{0.0f, 1}, Case{-5.0f, 1}, Case{7.0f, 7}, Case{100.0f, 100}, Case{250.0f, 100}}) {
    SCOPED_TRACE(c.shown);
    CEqNewNumberDlg dialog(&root, nullptr);
    dialog.CountField().SetValue(c.shown);
    EXPECT_EQ(dialog.Count(), c.count);
  }
}

TEST_F(EquipmentInstCmds, WithTheStripsFocusedAddDuplicatesTheSelection) {
  CEquipmentWin& win = Make();
  win.SetControlValue(0, kDimmer, 99);
  EXPECT_EQ(Item(win, "CEqpCmd_AddUnt").Title().View(), "Add Instruments…");
  SelectUnits(win, {0});
  win.SelectWindow();
  // It is the focus in the strips that turns the command from adding into duplicating; the title
  // was read before this for comparison.
  win.InstrumentList().FocusCellAt({0, 0});
  EXPECT_EQ(Item(win, "CEqpCmd_AddUnt").Title().View(), "Duplicate Instruments");
  // Should a dialog appear by mistake, this closes it and the step count below gives it away.
  Play([](LModalDialog& dialog, int) { Root::Cancel(dialog); });
  Choose(win, "CEqpCmd_AddUnt");
  EXPECT_EQ(root.steps, 0) << "no dialog";
  EXPECT_EQ(Bases(win), (std::vector<int>{1, 17}));
  EXPECT_EQ(win.ControlValue(1, kDimmer), 99u) << "the copy carries the levels";
  EXPECT_EQ(win.ControlValue(1, kPan), 32768u);
}

TEST_F(EquipmentInstCmds, SortingByAddressKeepsEachInstrumentsLevelsAndSelection) {
  CEquipmentWin& win = Make();
  EXPECT_FALSE(Enabled(win, "CEqpCmd_SrtUnt")) << "one instrument";
  // The only instrument moves to 33 and the next two are appended, so the list starts out of order
  // as 33, 1, 17.
  win.Scenes().SetInstrumentAddress(nullptr, 0, 33);
  win.Scenes().AddInstrument(nullptr, -1, 1);
  win.Scenes().AddInstrument(nullptr, -1, 17);
  // Each dimmer is set to its instrument's own address, so after the sort levels and addresses can
  // be compared directly to see that they moved together.
  win.SetControlValue(0, kDimmer, 33);
  win.SetControlValue(1, kDimmer, 1);
  win.SetControlValue(2, kDimmer, 17);
  SelectUnits(win, {0, 2});  // the instruments at 33 and 17
  Choose(win, "CEqpCmd_SrtUnt");
  EXPECT_EQ(Bases(win), (std::vector<int>{1, 17, 33}));
  for (size_t u = 0; u < 3; ++u) EXPECT_EQ(win.ControlValue(u, kDimmer), static_cast<uint32_t>(Bases(win)[u]));
  // The selection follows the instruments, not their places: 33 goes from index 0 to 2, and 17
  // from index 2 to 1.
  EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{1, 2}));
  ASSERT_TRUE(win.UndoQueue().Replay(false));
  EXPECT_EQ(Bases(win), (std::vector<int>{33, 1, 17}));
}

TEST_F(EquipmentInstCmds, SetSameCopiesTheFocusedInstrumentToTheOtherSelectedOnes) {
  CEquipmentWin& win = Make();
  win.Scenes().AddInstrument(nullptr, -1, 17);
  win.Scenes().AddInstrument(nullptr, -1, 33);
  win.SetControlValue(1, kDimmer, 200);
  win.SetControlValue(1, kPan, 0x1234);
  win.SelectWindow();
  win.InstrumentList().FocusCellAt({1, 0});
  SelectUnits(win, {1});
  // The focused instrument is the source, so with nothing else selected there is no target to copy
  // to.
  EXPECT_FALSE(Enabled(win, "CEqpCmd_SetSame")) << "the focused instrument alone";
  SelectUnits(win, {0, 1});
  Choose(win, "CEqpCmd_SetSame");
  EXPECT_EQ(win.ControlValue(0, kDimmer), 200u);
  EXPECT_EQ(win.ControlValue(0, kPan), 0x1234u);
  EXPECT_EQ(win.ControlValue(2, kDimmer), 0u) << "not selected";
  // One undo takes back the dimmer and the pan together; 32768 is the centred pan that instrument
  // 0 had before the copy.
  ASSERT_TRUE(win.UndoQueue().Replay(false));
  EXPECT_EQ(win.ControlValue(0, kDimmer), 0u);
  EXPECT_EQ(win.ControlValue(0, kPan), 32768u);
}

TEST_F(EquipmentInstCmds, TheColourCommandSetsTheSelectedInstrumentsColour) {
  platform::headless::RecordingColorPanel& panel = platform::headless::HeadlessColorPanel();
  // The panel is reached through a function and not owned by the fixture, so it is cleared before
  // and after use; the count of openings below relies on starting from zero.
  panel.Reset();
  CEquipmentWin& win = Make();
  win.Scenes().AddInstrument(nullptr, -1, 17);
  win.Scenes().AddInstrument(nullptr, -1, 33);
  win.InstrumentList().ClearSelection();
  EXPECT_FALSE(Enabled(win, "CEqpCmd_Colors")) << "nothing selected";
  SelectUnits(win, {0, 2});
  Choose(win, "CEqpCmd_Colors");
  ASSERT_EQ(panel.Openings().size(), 1u);
  // Full red and blue without green: 1.0 becomes level 255 and 0.0 becomes 0 on controls 3, 4 and
  // 5.
  panel.Pick({1.0f, 0.0f, 1.0f, 1.0f});
  for (const size_t u : {0u, 2u}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(win.ControlValue(u, 3), 255u);
    EXPECT_EQ(win.ControlValue(u, 4), 0u);
    EXPECT_EQ(win.ControlValue(u, 5), 255u);
  }
  EXPECT_EQ(win.ControlValue(1, 3), 0u) << "not selected";
  panel.Reset();
}

TEST_F(EquipmentInstCmds, InstrumentNamesToggleTheCommonFlagAndShowIt) {
  CEquipmentWin& win = Make();
  ASSERT_FALSE(win.Scenes().Common());
  EXPECT_FALSE(Item(win, "CEqpCmd_InstName").IsChecked());
  Choose(win, "CEqpCmd_InstName");
  EXPECT_TRUE(win.Scenes().Common());
  EXPECT_TRUE(Item(win, "CEqpCmd_InstName").IsChecked());
  Choose(win, "CEqpCmd_InstName");
  EXPECT_FALSE(win.Scenes().Common());
}

TEST_F(EquipmentInstCmds, AModeChosenInTheMergeWindowShapesTheOutputAtOnce) {
  CEquipmentWin& win = Make();
  engine_test::Chain chain(host, *drivers.back());
  const auto dimmer_out = [&](uint8_t input) {
    // All 16 slots carry the same input. The instrument starts at address 1, so its dimmer on
    // channel 5 is slot 4, counted from zero.
    chain.source.Send(std::vector<uint8_t>(16, input));
    return chain.sink.Last().slots[4];
  };
  win.SetControlValue(0, kDimmer, 50);
  EXPECT_EQ(dimmer_out(200), 50) << "the equipment replaces the input";
  Play([](LModalDialog& dialog, int) {
    auto* merge = dynamic_cast<CEqMergeWin*>(&dialog);
    ASSERT_NE(merge, nullptr);
    CEqMergeList& list = merge->List();
    // Pan and tilt take two channels each but one row, which gives pan, tilt, dimmer, three
    // colours and gobo.
    ASSERT_EQ(list.Rows(), 7) << "one row per control with a channel";
    CCellListPane::CellRef ref(list, {0, static_cast<int32_t>(kDimmer)}, false);
    auto* cell = dynamic_cast<CEqMergeCell*>(ref.Frame());
    ASSERT_NE(cell, nullptr);
    // The cell is loaded with the Dimmer's row before its popup changes, so that the choice
    // applies to that control. The changed message is then sent by hand, as no real click takes
    // place.
    ASSERT_TRUE(list.LoadCell(*cell, {0, static_cast<int32_t>(kDimmer)}));
    cell->Mode().Select(2);  // the higher level
    LMessage(LPopupList_Changed, &cell->Mode(), cell).Send();
    Root::Ok(dialog);
  });
  Choose(win, "cEqpMerge");
  EXPECT_EQ(root.steps, 1);
  EXPECT_EQ(win.MergeMode("Dimmer"), 2);
  EXPECT_EQ(win.MergeMode("Pan"), 1);
  // The higher of equipment and input wins: 50 against 200 gives 200, and 50 against 10 stays 50.
  EXPECT_EQ(dimmer_out(200), 200);
  EXPECT_EQ(dimmer_out(10), 50);
}

TEST_F(EquipmentInstCmds, SelectionSetsSeeTheStripsSelectionAndChooseInstruments) {
  CEquipmentWin& win = Make();
  win.Scenes().AddInstrument(nullptr, -1, 17);
  win.Scenes().AddInstrument(nullptr, -1, 33);
  SelectUnits(win, {0, 2});
  EXPECT_EQ(SelChannelList(win.SelectionSets().GetSelection()), (std::vector<int32_t>{0, 2}));

  // A set naming an instrument that no longer exists selects the rest.
  CLRegion chosen = SelChannelRange(1, 2);
  chosen.Union(SelChannelRange(7, 8));
  win.SelectionSets().SetSelection(chosen);
  // Setting the suite's selection is only half of it; this message is what has the window carry it
  // over to the strips.
  LMessage(CPlomSelSetSuit_Select, &win.SelectionSets(), &win).Send();
  EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{1}));
  EXPECT_TRUE(Enabled(win, "CSelCmd_Add")) << "the suite's commands are in the window's menus";

  // Step selection runs over the instruments, numbered from 1.
  win.InstrumentList().ClearSelection();
  SSelRepeat offered;
  Play([&offered](LModalDialog& dialog, int step) {
    auto* repeat = dynamic_cast<CSelRepeatDlg*>(&dialog);
    ASSERT_NE(repeat, nullptr);
    // The dialog stays open after Add, so a second step is needed to close it. Cancelling then
    // does not take back what Add selected.
    if (step == 1) {
      offered = repeat->Values();
      repeat->AddButton().SendSelected();  // from the first, step 1, count 1
    } else {
      Root::Cancel(dialog);
    }
  });
  Choose(win, "CSelCmd_Rept");
  // The dialog counts from 1, so three instruments are offered as 1 to 3, and the choice of 1
  // selects index 0.
  EXPECT_EQ(offered.low, 1);
  EXPECT_EQ(offered.high, 3);
  EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{0}));
}

// The sets and merge modes travel through the window's keys and its chunks
// in a module list document ('EQIP', 'ZOZO', 'DMUI', then 'SELS').
TEST_F(EquipmentInstCmds, SelectionSetsAndMergeModesSurviveKeysAndChunks) {
  CEquipmentWin& win = Make();
  CSelSetList& sets = win.SelectionSets().Sets();
  const int32_t at = sets.InsertNew(-1);
  ASSERT_EQ(at, 0);
  sets.SetName(at, "Stage left");
  sets.SetChannels(at, SelChannelRange(0, 2));
  LRecRef(win.MergeSettings().Root()->Item(kEqmsControls, kDimmer)).SetU8(nullptr, kEqmcMode, 2);
  // Looks at the selection set alone, so it serves both ways of saving. The range 0 to 2 leaves
  // out its end and comes back as instruments 0 and 1.
  const auto check = [](CEquipmentWin& copy) {
    CSelSetList& got = copy.SelectionSets().Sets();
    ASSERT_EQ(got.Count(), 1);
    EXPECT_EQ(got.GetName(0).View(), "Stage left");
    EXPECT_EQ(SelChannelList(got.GetChannels(0)), (std::vector<int32_t>{0, 1}));
  };

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  win.WriteKeys(node);
  const std::vector<std::string> children = node.ChildNames();
  EXPECT_NE(std::find(children.begin(), children.end(), "selsuit"), children.end());
  EXPECT_NE(std::find(children.begin(), children.end(), "merge"), children.end());
  CEquipmentWin& from_keys = Make();
  // A new window starts with mode 1, which proves that the 2 found after ReadKeys came from the
  // keys.
  ASSERT_EQ(from_keys.MergeMode("Dimmer"), 1);
  from_keys.ReadKeys(node);
  check(from_keys);
  EXPECT_EQ(from_keys.MergeMode("Dimmer"), 2);
  EXPECT_EQ(from_keys.MergeMode("Tilt"), 1);

  Bytes bytes;
  {
    // The inner block ends the writer and its stream before the bytes are read back.
    LVectorStrm out(bytes);
    LChunkWriter parent(out, FourCC("TEST"));
    win.WriteChunk(parent);
  }
  std::vector<uint32_t> tags;
  {
    LVectorStrm in(bytes, 0);
    LChunkReader parent(in);
    for (;;) {
      LChunkReader chunk(parent);
      // A tag of 0 marks the end of the chunks. Only the tags are collected, and the comparison
      // below holds their order as well as their presence.
      if (chunk.Tag() == 0) break;
      tags.push_back(chunk.Tag());
    }
  }
  EXPECT_EQ(tags, (std::vector<uint32_t>{FourCC("EQIP"), FourCC("ZOZO"), FourCC("DMUI"), FourCC("SELS")}));
  CEquipmentWin& from_chunks = Make();
  {
    // A fresh stream starts again at offset 0, as the pass over the tags has used up the first
    // one.
    LVectorStrm in(bytes, 0);
    LChunkReader parent(in);
    from_chunks.ReadChunk(parent);
  }
  check(from_chunks);
}

}  // namespace

}  // namespace equipment_win_inst_cmds_test
