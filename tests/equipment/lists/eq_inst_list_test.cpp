// The instrument strips with their real cells on the headless platform: a
// value typed into a strip's field goes through the gang edit to the driver,
// a typed address carries the values along, the address field's range
// follows the footprint, and adding instruments is one undo step.
#include "equipment/lists/eq_inst_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/module_registry.h"
#include "equipment/playback/eq_driver.h"
#include "foundation/text/brace_text.h"
#include "platform/headless/color_panel_headless.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

namespace eq_inst_list_test {
namespace {

// 16-bit pan and tilt, a dimmer, and a zoom on channel 24: footprint 24.
constexpr char kHead[] =
    "name: Head; controls: { name: Pan; channel: 1; channels: 2 }, { name: Tilt; channel: 3; channels: 2 },"
    " { name: Dimmer; channel: 5 }, { name: Zoom; channel: 24 };";

// The four names are those of the controls in kHead, in the same order. The colour test runs its
// own definitions against this same record.
LRecPtr MergeRecord() {
  RegisterEquipmentModules();
  LRecPtr merge = LRec::Create(&EqMergeSetSchema());
  const LStr names[] = {"Pan", "Tilt", "Dimmer", "Zoom"};
  SyncControlRecords(*merge, names);
  return merge;
}

// A strip list in a window over instruments of a definition, with an undo
// buffer above the window.
struct StripRig {
  // Members are initialised in the order of their declaration, before this body runs: profile, set
  // and driver read definition and host, so those two have to stay above them. The window and the
  // list are built here, once the instruments are in the set.
  StripRig(std::string_view text, std::initializer_list<uint16_t> bases) : definition(text) {
    EXPECT_TRUE(definition.parsed);
    // Index -1 appends, so unit numbers follow the order of the bases.
    for (const uint16_t base : bases) set.AddInstrument(nullptr, -1, base);
    window = std::make_unique<LFrame>(
        &undo, nullptr,
        LWindowSpec(LWindowSpec::kModule,
                    LWindowStyle(platform::kWindowTitled | platform::kWindowResizable, platform::kWindowLevelNormal)));
    list = std::make_unique<CPlomEqList>(window.get(), window.get(), driver, set, profile, nullptr, *merge.Root());
  }
  // The list goes first because it was built on the window and refers to the driver, the set and
  // the merge record; the window goes before the undo host it was given as its parent.
  ~StripRig() {
    list.reset();
    window.reset();
  }

  engine_test::ManualHost host;
  eq_playback_rig::Definition definition;
  CEqProfile profile{definition.tree, 1};
  CEqScnSet set{host, CEqCtlChannelMap(definition.tree)};
  CEqDriver driver{nullptr, &host};
  CRecNotifier merge{MergeRecord()};
  rec_test::UndoHost undo;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPlomEqList> list;
};

class EqInstList : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // With a footprint of 24 these three strips lie end to end: slots 1 to 24, 25 to 48 and 49 to
    // 72.
    rig = std::make_unique<StripRig>(kHead, std::initializer_list<uint16_t>{1, 25, 49});
    list = rig->list.get();
  }
  // The rig's window has to be gone before the base class tears down what windows run on.
  void TearDown() override {
    rig.reset();
    window_support::WindowTest::TearDown();
  }

  // The click is what makes the strip's cell live. PrepareCellAt gives the shared prototype
  // instead, which takes on the contents of whichever strip was prepared last, so a test that
  // edits a field needs this one.
  CEqUnitCell& LiveCell(int32_t unit) {
    list->ClickCellAt({unit, 0}, {1, 1});
    CCellListPane::CellRef ref(*list, {unit, 0}, false);
    auto* cell = dynamic_cast<CEqUnitCell*>(ref.Frame());
    EXPECT_TRUE(cell && ref.IsLive());
    return *cell;
  }
  // Selections are regions in cell coordinates with exclusive right and bottom edges: {0, 2}
  // becomes columns 0 to 1 and 2 to 3 and leaves unit 1 out. A region keeps no order, so {2, 1}
  // selects the same as {1, 2}.
  void SelectUnits(std::initializer_list<int32_t> units) {
    CLRegion selection;
    for (const int32_t unit : units) selection.Union(CLRect{unit, 0, unit + 1, 1});
    list->SetSelection(selection);
  }
  // The user types `value` into profile control `control` of a strip.
  void Type(int32_t unit, size_t control, float value) {
    CEqUnitCell& cell = LiveCell(unit);
    auto* field = dynamic_cast<CNumVol*>(cell.ControlPane(control));
    ASSERT_NE(field, nullptr);
    field->SetValue(value);
    // Sent to the field's parent, the way a finished entry is reported; the strip has to carry it
    // on to the list from there.
    LMessage(CNumVol_Fix, field, field->Parent()).Send();
  }
  // Reads the driver's output and not the list's stored values, so it shows what really goes out.
  // Slots count from 1, and a count of 2 joins two slots into one 16-bit value.
  uint32_t Generated(uint32_t slot, uint32_t count) {
    CDmxFrame frame;
    rig->driver.GetGenerated(frame);
    return frame.GetValue(slot, count, 1);
  }

  std::unique_ptr<StripRig> rig;
  CPlomEqList* list = nullptr;
};

// A DMX universe has 512 slots, so a strip of 24 can start no later than 512 - 24 + 1 = 489, where
// it ends exactly on the last slot.
TEST_F(EqInstList, AddressFieldTakesTheAddressesTheFootprintLeaves) {
  ASSERT_EQ(rig->set.Footprint(), 24u);
  auto* cell = dynamic_cast<CEqUnitCell*>(list->PrepareCellAt({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Address().Min(), 1.0f);
  EXPECT_EQ(cell->Address().Max(), 489.0f);
  EXPECT_EQ(cell->Address().GetValue(), 25.0f);
}

TEST_F(EqInstList, LayoutQueriesFindTheControlRows) {
  const int32_t top = list->StripTop();
  EXPECT_GE(top, list->HeaderHeight());
  const int32_t pan = list->ControlBaseline(0);
  const int32_t tilt = list->ControlBaseline(1);
  EXPECT_GT(pan, top);
  EXPECT_GT(tilt, pan);
  // The definition has four controls, so index 9 does not exist and yields -1 instead of a
  // position.
  EXPECT_EQ(list->ControlBaseline(9), -1);
  const int32_t x = list->CellWidth() + list->CellWidth() / 2;
  // The point lies in the middle of column 1, two pixels above the baseline of the tilt row, hence
  // control 1 of unit 1. On the address row the control part of the answer is -1.
  EXPECT_EQ(list->ControlAt({x, tilt - 2}), std::make_pair(1, 1));
  EXPECT_EQ(list->ControlAt({x, 1}).first, -1) << "the address row";
}

TEST_F(EqInstList, WheelScrollsTheControlColumnsWithinTheirContent) {
  LMouseState mouse;
  // The list reads the wheel's movement from the mouse state, so the event must be set before the
  // message is sent.
  const auto wheel = [this, &mouse](int32_t delta_y) {
    mouse.SetEvent({10, 10}, 0, delta_y, 0);
    LMessage(LMouse_Wheel, list, list).Send();
  };
  // Only 20 pixels remain below the top of the strip, too few for the controls, so there is
  // something to scroll.
  list->SetFrame({0, 0, 3 * list->CellWidth(), list->StripTop() + 20});
  const int32_t max = list->MaxScrollOffsetY();
  ASSERT_GT(max, 0);
  // Far more than the content holds, to show that the offset stops at its maximum. Negative
  // movement scrolls down, and the positive 5 further on scrolls back up.
  wheel(-100000);
  EXPECT_EQ(list->ScrollOffsetY(), max);
  auto* cell = dynamic_cast<CEqUnitCell*>(list->PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Controls().Frame().top, -max) << "the column moves up by the offset";
  wheel(5);
  EXPECT_EQ(list->ScrollOffsetY(), max - 5);
  // The offset still stands at the maximum less 5 here; growing the pane has to pull it back to 0
  // without another wheel event.
  list->SetFrame({0, 0, 3 * list->CellWidth(), 2000});
  EXPECT_EQ(list->MaxScrollOffsetY(), 0);
  EXPECT_EQ(list->ScrollOffsetY(), 0) << "a strip taller than its content";
}

// In relative mode the typed strip sets the distance: unit 0 goes from 100 to 200, so unit 2
// should go from 65500 to 65600 and stops at the 16-bit limit of 65535. Unit 1 is not selected and
// stays at 0. The click inside Type leaves the selection of both strips in place.
TEST_F(EqInstList, TypedValueGangEditsTheSelectionAndReachesTheDriver) {
  list->SetRelative(true);
  list->Values().WriteValue(0, 0, 100);
  list->Values().WriteValue(2, 0, 65500);
  SelectUnits({0, 2});
  Type(0, 0, 200);  // the 16-bit pan field shows 0..65535 in the default format
  EXPECT_EQ(list->Values().Value(0, 0), 200u);
  EXPECT_EQ(list->Values().Value(2, 0), 65535u);
  EXPECT_EQ(list->Values().Value(1, 0), 0u);
  EXPECT_EQ(Generated(1, 2), 200u);
  EXPECT_EQ(Generated(49, 2), 65535u);
  ASSERT_TRUE(rig->undo.buffer.Replay(false));
  // Undo brings back the stored value. Taking the distance off again would give 65535 - 100 =
  // 65435, which is wrong once a value has been stopped at the limit.
  EXPECT_EQ(list->Values().Value(2, 0), 65500u);
  EXPECT_EQ(Generated(49, 2), 65500u);
}

// The dimmer is channel 5, so its slot is the base plus 4: slot 29 for base 25 and slot 33 for
// base 29. The value has to move to the new slot with the strip, and undo has to empty slot 33
// again. At 29 the strip reaches slot 52 and overlaps the one at 49, which does not stop the move.
TEST_F(EqInstList, TypedAddressCarriesTheValues) {
  list->Values().WriteValue(1, 2, 77);  // dimmer of the instrument at 25: slot 29
  CEqUnitCell& cell = LiveCell(1);
  cell.Address().SetValue(29.0f);
  LMessage(CNumVol_Fix, &cell.Address(), &cell).Send();
  EXPECT_EQ(rig->set.Instrument(1)->Base(), 29u);
  EXPECT_EQ(list->Values().Value(1, 2), 77u);
  EXPECT_EQ(Generated(33, 1), 77u);
  ASSERT_TRUE(rig->undo.buffer.Replay(false));
  EXPECT_EQ(rig->set.Instrument(1)->Base(), 25u);
  EXPECT_EQ(Generated(33, 1), 0u);
  EXPECT_EQ(list->Values().Value(1, 2), 77u);
}

// The first selected instrument is the one with the lowest index, not the one named first. Unit 1
// goes from 50 to 100, and unit 2 follows by the same 50, from 0 to 50.
TEST_F(EqInstList, SelectionControlMovesFromTheFirstSelectedInstrument) {
  list->SetRelative(true);
  list->Values().WriteValue(1, 2, 50);
  list->Values().WriteValue(2, 2, 0);
  SelectUnits({2, 1});
  list->SetSelectionControl(2, 100);
  // ControlValue takes the control first and the unit second, the reverse of Values().Value.
  EXPECT_EQ(list->ControlValue(2, 1), 100u);
  EXPECT_EQ(list->ControlValue(2, 2), 50u);
  EXPECT_EQ(list->ControlValue(2, 0), 0u);
}

// The menu command is sent to the list directly. With an empty selection it deletes nothing; after
// unit 1 is deleted the later instrument moves down, so the one at 49 becomes index 1.
TEST_F(EqInstList, DeleteCommandRemovesTheSelectedInstruments) {
  LMenu menu(nullptr, "Edit");
  LMenuItem item(&menu, "Delete", LStdCmd_Delete);
  LMessage(LMenuItem_Selected, &item, list).Send();
  EXPECT_EQ(rig->set.InstrumentCount(), 3u) << "nothing selected";
  SelectUnits({1});
  LMessage(LMenuItem_Selected, &item, list).Send();
  ASSERT_EQ(rig->set.InstrumentCount(), 2u);
  EXPECT_EQ(rig->set.Instrument(1)->Base(), 49u);
}

// The entry is made exactly as in the other tests, yet the stored value stays at 0 while the list
// passes its input through.
TEST_F(EqInstList, PassThroughIgnoresValueEdits) {
  list->SetPassThrough(true);
  Type(0, 2, 50);
  EXPECT_EQ(list->Values().Value(0, 2), 0u);
}

// The new instruments go to the end, at indices 3 and 4, and become the selection. One replay of
// the undo buffer must take back both, and the columns must follow.
TEST_F(EqInstList, AddedInstrumentsAreSelectedAndUndoneTogether) {
  EXPECT_EQ(list->AddUnits(2), 2u);
  EXPECT_EQ(rig->set.InstrumentCount(), 5u);
  EXPECT_EQ(list->Columns(), 5);
  EXPECT_EQ(list->SelectedUnits(), (std::vector<size_t>{3, 4}));
  ASSERT_TRUE(rig->undo.buffer.Replay(false));
  EXPECT_EQ(rig->set.InstrumentCount(), 3u);
  EXPECT_EQ(list->Columns(), 3);
}

// The copy lands at the end, as unit 3. Deleting units 0 and 3 in one go must not let the first
// removal shift the second index: what remains are the strips at 25 and 49.
TEST_F(EqInstList, DuplicateCopiesTheValuesAndDeleteRemovesTheSelection) {
  list->Values().WriteValue(1, 1, 4321);
  SelectUnits({1});
  EXPECT_EQ(list->DuplicateUnits(), 1u);
  ASSERT_EQ(rig->set.InstrumentCount(), 4u);
  EXPECT_EQ(list->Values().Value(3, 1), 4321u);
  SelectUnits({0, 3});
  list->DeleteUnits();
  ASSERT_EQ(rig->set.InstrumentCount(), 2u);
  EXPECT_EQ(rig->set.Instrument(0)->Base(), 25u);
}

// Red, green and blue controls take the picked colour directly, cyan, magenta and yellow its
// complement. Half of 255 is 127.5, which comes out as 128 for green and, as 255 - 128, as 127 for
// magenta. The 16-bit red shows that each control is scaled to its own full value.
TEST_F(EqInstList, ColourPanelSetsRgbOrCmyOnTheSelection) {
  struct Case {
    const char* definition;
    platform::PanelColor opened;  // the first selected instrument's colour
    uint32_t first_max;           // the first control's full value
    std::vector<uint32_t> picked;  // the three controls after picking (1, 0.5, 0)
  };
  const Case cases[] = {
      {"name: Par; controls: { name: Red; channel: 1; channels: 2 }, { name: Green; channel: 3 },"
       " { name: Blue; channel: 4 };",
       {1.0f, 0.0f, 0.0f, 1.0f}, 65535, {65535, 128, 0}},
      {"name: Wash; controls: { name: Cyan; channel: 1 }, { name: Magenta; channel: 2 },"
       " { name: Yellow; channel: 3 };",
       {0.0f, 1.0f, 1.0f, 1.0f}, 255, {0, 127, 255}},
  };
  platform::headless::RecordingColorPanel& panel = platform::headless::HeadlessColorPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    // The headless panel is one object shared by all cases, so the openings recorded earlier must
    // be dropped before they are counted again.
    panel.Reset();
    // A rig of its own beside the fixture's. The definitions take 4 and 3 slots, so bases 1, 5 and
    // 9 do not overlap.
    StripRig strips(c.definition, {1, 5, 9});
    CPlomEqList& colours = *strips.list;
    ASSERT_TRUE(colours.HasColor());
    // Only the first strip gets a colour. The panel must open with that one even though two strips
    // are selected.
    colours.Values().WriteValue(0, 0, c.first_max);
    CLRegion selection;
    selection.Union(CLRect{0, 0, 2, 1});
    colours.SetSelection(selection);
    colours.EditColor();
    ASSERT_EQ(panel.Openings().size(), 1u);
    EXPECT_EQ(panel.Openings()[0].color, c.opened);
    EXPECT_FALSE(panel.Openings()[0].modal);
    panel.Pick({1.0f, 0.5f, 0.0f, 1.0f});
    // The second pick repeats the first, as a panel reports again while the user moves about in
    // it; both must end in one undo step.
    panel.Pick({1.0f, 0.5f, 0.0f, 1.0f});
    for (size_t unit : {0u, 1u}) {
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(colours.ControlValue(k, unit), c.picked[k]) << unit << " " << k;
    }
    EXPECT_EQ(colours.ControlValue(0, 2), 0u) << "not selected";
    EXPECT_EQ(strips.undo.buffer.UndoCount(), 1u) << "picks of one selection merge";
    ASSERT_TRUE(strips.undo.buffer.Replay(false));
    EXPECT_EQ(colours.ControlValue(0, 0), c.first_max);
    EXPECT_EQ(colours.ControlValue(0, 1), 0u);
    selection.Union(CLRect{2, 0, 3, 1});
    // EditColor is not called again: with the panel open, the change of selection alone brings
    // about the second opening.
    colours.SetSelection(selection);
    EXPECT_EQ(panel.Openings().size(), 2u) << "reopened for the new selection";
  }
  panel.Reset();
}

TEST_F(EqInstList, NamesShowWithTheCommonFlagAndEditWithUndo) {
  rig->set.SetInstrumentName(nullptr, 2, "Left");
  auto* cell = dynamic_cast<CEqUnitCell*>(list->PrepareCellAt({2, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->Name().IsVisible());
  rig->set.SetCommon(true);
  // The cell is prepared again so that it takes on the changed flag.
  cell = dynamic_cast<CEqUnitCell*>(list->PrepareCellAt({2, 0}));
  EXPECT_TRUE(cell->Name().IsVisible());
  EXPECT_EQ(cell->Name().GetText(), "Left");
  CEqUnitCell& live = LiveCell(2);
  live.Name().SetText("Right");
  // Sent by the test to the strip, as for a change made by typing; the name must then reach the
  // instrument and be undone in one step.
  LMessage(LEditText_Change, &live.Name(), &live).Send();
  EXPECT_EQ(rig->set.Instrument(2)->Name().View(), "Right");
  ASSERT_TRUE(rig->undo.buffer.Replay(false));
  EXPECT_EQ(rig->set.Instrument(2)->Name().View(), "Left");
}

TEST_F(EqInstList, SelectedStripsAreHighlighted) {
  const auto highlight = [this](int32_t unit) {
    CCellListPane::CellRef ref(*list, {unit, 0}, true);
    auto* cell = dynamic_cast<CEqUnitCell*>(ref.Frame());
    // A strip that is no longer live gives -1, so the later comparison with 0 also proves that the
    // cell stayed live and only lost its highlight.
    return cell && ref.IsLive() ? static_cast<int>(cell->Highlight()) : -1;
  };
  LiveCell(1);
  SelectUnits({1});
  EXPECT_GT(highlight(1), 0);
  SelectUnits({0});
  EXPECT_EQ(highlight(1), 0);
}

// The pan field of the live cell is fetched once and must change by itself with each frame. The
// prototype holds one strip at a time, so it has to be prepared again for every reading.
TEST_F(EqInstList, AStripShowsEachFrameOfAFadeAsItComesToTheEnd) {
  // The strip the user last worked in is live; its neighbour is drawn by
  // the prototype.
  auto* pan = dynamic_cast<CNumVol*>(LiveCell(1).ControlPane(0));
  ASSERT_NE(pan, nullptr);
  const auto shown_by_prototype = [&](int32_t unit) {
    auto* cell = dynamic_cast<CEqUnitCell*>(list->PrepareCellAt({unit, 0}));
    auto* field = cell ? dynamic_cast<CNumVol*>(cell->ControlPane(0)) : nullptr;
    // No level is negative, so -1 can only mean that the cell or its field was not found.
    return field ? field->GetValue() : -1.0f;
  };
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  for (const uint32_t level : {26214u, 28000u, 30500u, 32768u}) {
    frame.SetValue(25, 2, 1, level);  // unit 1's pan
    frame.SetValue(49, 2, 1, level);  // unit 2's pan
    list->NewInputFrame(frame);
    EXPECT_EQ(pan->GetValue(), static_cast<float>(level)) << "the live strip";
    EXPECT_EQ(shown_by_prototype(2), static_cast<float>(level));
  }
}

// The second list is built over the same driver after the value was written. It must take its
// levels from the driver's output and must not reset that output to zero while it is being set up.
TEST_F(EqInstList, NewStripsStartFromTheGeneratedLevels) {
  list->Values().WriteValue(2, 0, 0x4321);
  CPlomEqList second(rig->window.get(), rig->window.get(), rig->driver, rig->set, rig->profile, nullptr,
                     *rig->merge.Root());
  EXPECT_EQ(second.ControlValue(0, 2), 0x4321u);
  EXPECT_EQ(Generated(49, 2), 0x4321u);
}

// The row shows addresses until numbers are asked for; numbers count from 1, so column 1 reads
// "2". All changes here are made on the set or through the strip list, and the row must follow
// them without being told.
TEST_F(EqInstList, NumberRowFollowsTheInstruments) {
  CEqInstList row(rig->window.get(), rig->window.get(), rig->set);
  const auto text = [&row](int32_t column) {
    auto* cell = dynamic_cast<CEqInstCell*>(row.PrepareCellAt({column, 0}));
    return cell ? cell->Text().Text() : std::string("none");
  };
  EXPECT_EQ(row.Columns(), 3);
  EXPECT_EQ(text(1), "25");
  rig->set.SetInstrumentAddress(nullptr, 1, 30);
  EXPECT_EQ(text(1), "30");
  row.SetShowNumbers(true);
  EXPECT_EQ(text(1), "2");
  list->AddUnits(1);
  EXPECT_EQ(row.Columns(), 4);
  EXPECT_EQ(text(3), "4");
  rig->set.DeleteInstrument(nullptr, 0);
  EXPECT_EQ(row.Columns(), 3);
  row.SetShowNumbers(false);
  // Instrument 0 is gone, so the one moved to address 30 now stands in the first column.
  EXPECT_EQ(text(0), "30");
}

}  // namespace
}  // namespace eq_inst_list_test
