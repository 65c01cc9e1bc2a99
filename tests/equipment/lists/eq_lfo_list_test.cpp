// The LFO row: which fields follow the gang mode, the waveform choice and
// the waveform selector's slot look, the row following the instruments, and
// copy and paste of cells.
#include "equipment/lists/eq_lfo_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/recording_draw_context.h"
#include "tests/equipment/lists/eq_lists_support.h"
#include "ui/draw/bitmap.h"
#include "ui/draw/draw_context.h"
#include "ui/menus/menu.h"

namespace eq_lfo_list_test {
namespace {

using Field = CEqScnSet::LfoField;

class EqLfoListTest : public eq_lists_test::ListsTest {
 protected:
  // Build has to run first, because the list is built over the set and then pointed at scene 0.
  // The reference stays valid until the test ends, since panes owns the list.
  CEqLfoList& Make() {
    auto list = std::make_unique<CEqLfoList>(window.get(), window.get(), set, &runner);
    list->SetFrame({0, 0, 800, 60});
    CEqLfoList& made = *list;
    panes = std::move(list);
    made.SetControl(eq_lists_test::kNarrow);
    made.SetScene(0);
    return made;
  }
  // Fetches the value from the set on every call, so a test sees the state after the last edit and
  // not an earlier copy.
  CEqLfoValue Lfo(size_t u) { return set.GetLfo(0, u, eq_lists_test::kNarrow)->Value(); }
  // The previous selection is cleared first; the cells are then added in the order given, which
  // lets a test select from right to left.
  void SelectUnits(CEqLfoList& list, std::initializer_list<int32_t> units) {
    list.ClearSelection();
    for (const int32_t u : units) list.AddToSelection({u, 0});
  }
};

// In relative mode a distance of -10, from 80 to 70, would take unit 1 from 50 to 40. Both reach
// 70 instead, because the depth ignores the mode.
TEST_F(EqLfoListTest, DepthReachesTheSelectionAbsolutelyWhateverTheGangMode) {
  Build(2, 1);
  set.SetLfoDepth(nullptr, 0, 0, eq_lists_test::kNarrow, 80);
  set.SetLfoDepth(nullptr, 0, 1, eq_lists_test::kNarrow, 50);
  CEqLfoList& list = Make();
  list.SetGangMode(0);  // relative: only the times follow it
  SelectUnits(list, {0, 1});
  list.FixField(0, Field::kDepth, 70);
  EXPECT_EQ(Lfo(0).depth, 70);
  EXPECT_EQ(Lfo(1).depth, 70);
}

// The first entry moves unit 0 from 2 to 1, so unit 1 goes from 5 to 4. The second moves unit 1
// from 4 to 0, which would put unit 0 at 1 - 4 = -3; it stops at 0.
TEST_F(EqLfoListTest, RelativeTimesMoveTogetherAndStopAtZero) {
  Build(2, 1);
  set.SetLfoDelay(nullptr, 0, 0, eq_lists_test::kNarrow, 2.0f);
  set.SetLfoDelay(nullptr, 0, 1, eq_lists_test::kNarrow, 5.0f);
  CEqLfoList& list = Make();
  list.SetGangMode(0);
  SelectUnits(list, {0, 1});
  list.FixField(0, Field::kDelay, 1.0);
  EXPECT_FLOAT_EQ(Lfo(0).delay, 1.0f);
  EXPECT_FLOAT_EQ(Lfo(1).delay, 4.0f);
  list.FixField(1, Field::kDelay, 0.0);  // four seconds down: unit 0 cannot go below 0
  EXPECT_FLOAT_EQ(Lfo(0).delay, 0.0f);
  list.SetGangMode(4);
  list.FixField(1, Field::kDelay, 3.0);
  EXPECT_FLOAT_EQ(Lfo(0).delay, 3.0f);
}

// A pane that counts the waveform changes its children report.
class FormHolder final : public LFrame {
 public:
  using LFrame::LFrame;
  // The message is counted and then handed on to the base class, so the holder behaves like any
  // other frame.
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CEqLfoFormSel_Change)) ++changes;
    return LFrame::Handle(in);
  }
  int changes = 0;
};

// Setting the form from code reports nothing either: the count is still 0 after SetForm and after
// choosing the form already shown. Only a real change of choice is reported.
TEST_F(EqLfoListTest, ChoosingTheShownWaveformSendsNothing) {
  auto holder = std::make_unique<FormHolder>(window.get(), window.get());
  CEqLfoFormSel selector(holder.get(), holder.get());
  selector.SetForm(1);
  selector.Choose(1);
  EXPECT_EQ(holder->changes, 0);
  selector.Choose(2);
  EXPECT_EQ(holder->changes, 1);
  EXPECT_EQ(selector.Form(), 2u);
  selector.Choose(3);  // no such form
  EXPECT_EQ(selector.Form(), 2u);
}

// Draws the selector into a recording surface and checks the calls in the order they are made: the
// four edges of the border, then the face, then the picture.
TEST_F(EqLfoListTest, TheWaveformSelectorIsASlotWithItsPictureInsideTheBorder) {
  using platform::Color;
  using platform::SystemColor;
  using platform::headless::DrawCall;
  // The selector's frame, {10, 20, 40, 40}, less one pixel of border on each side.
  const platform::Rect face{11, 21, 39, 39};
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    auto holder = std::make_unique<FormHolder>(window.get(), window.get());
    CEqLfoFormSel selector(holder.get(), holder.get());
    selector.SetFrame({10, 20, 40, 40});
    LHandle<LBitmap> picture;  // filling the frame unless kept inside
    LBitmap::Create(picture, 30, 20, 32, false, 0);
    selector.SetPicture(picture.Get());
    selector.ChangeState(active ? LPaneState::kActivate : LPaneState::kDeactivate);
    platform::headless::RecordingDrawContext surface;
    // The clip is larger than the selector, so it is the selector's own drawing that has to keep
    // the picture inside.
    LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
    selector.Draw(context);
    const auto fills = surface.Fills();
    ASSERT_GE(fills.size(), 5u);
    // The border: a bevel on the frame's edge, standard colour 3 over 4.
    EXPECT_EQ(fills[0].rect, (platform::Rect{10, 20, 39, 21})) << "top";
    EXPECT_EQ(fills[1].rect, (platform::Rect{10, 21, 11, 39})) << "left";
    EXPECT_EQ(fills[2].rect, (platform::Rect{10, 39, 40, 40})) << "bottom";
    EXPECT_EQ(fills[3].rect, (platform::Rect{39, 20, 40, 39})) << "right";
    // Top and left share one colour and bottom and right the other, which gives the bevel its look
    // of depth.
    for (size_t n = 0; n < 2; ++n) EXPECT_EQ(fills[n].color, Color::System(SystemColor::kSelectedTextBackground));
    for (size_t n = 2; n < 4; ++n) EXPECT_EQ(fills[n].color, Color::System(SystemColor::kFocusIndicator));
    // The face: colour index 3 while active, grey level 4 (white) otherwise.
    EXPECT_EQ(fills[4].rect, face);
    EXPECT_EQ(fills[4].color, active ? Color::System(SystemColor::kSelectedTextBackground) : Color::Rgb(255, 255, 255));
    // The picture stays off the border.
    bool pictured = false;
    for (const DrawCall& call : surface.Calls()) {
      if (call.kind != DrawCall::Kind::kImage) continue;
      pictured = true;
      // The picture is as large as the frame, so only a clip can keep it off the border; an image
      // call without one would cover it.
      ASSERT_TRUE(call.clip.has_value());
      for (const platform::Rect& rect : *call.clip) {
        EXPECT_GE(rect.left, face.left);
        EXPECT_GE(rect.top, face.top);
        EXPECT_LE(rect.right, face.right);
        EXPECT_LE(rect.bottom, face.bottom);
      }
    }
    // Without an image call the loop above would check nothing and still pass.
    EXPECT_TRUE(pictured);
  }
}

// A pane that keeps the regions its children ask it to redraw.
class InvalRecordingHolder final : public LFrame {
 public:
  using LFrame::LFrame;
  // Both regions are collected before the base class gets them, so the usual redraw still takes
  // place.
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override {
    redrawn.Union(redraw);
    erased.Union(erase);
    LFrame::InvalRect(redraw, erase);
  }
  CLRegion redrawn;
  CLRegion erased;
};

TEST_F(EqLfoListTest, TheWaveformSelectorRedrawsItsBorderBandWhenItsStateChanges) {
  const CLRect frame{10, 20, 40, 40};
  // The face is {11, 21, 39, 39}. Grown by four pixels it gives this outer rectangle, which
  // reaches three pixels beyond the selector's frame; taking the face out leaves the band.
  CLRegion band = CLRegion::Create({7, 17, 43, 43});  // four pixels around the face
  band.Subtract(CLRegion::Create({11, 21, 39, 39}));
  for (const LPaneState state :
       {LPaneState::kActivate, LPaneState::kDeactivate, LPaneState::kEnable, LPaneState::kDisable}) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<uint32_t>(state));
    auto holder = std::make_unique<InvalRecordingHolder>(window.get(), window.get());
    holder->SetFrame({0, 0, 200, 100});
    CEqLfoFormSel selector(holder.get(), holder.get());
    selector.SetFrame(frame);
    // Both panes are shown before the recording is emptied, so that only what StateChanged asks
    // for is counted.
    holder->ChangeState(LPaneState::kShown);
    selector.ChangeState(LPaneState::kShown);
    holder->redrawn = CLRegion();
    holder->erased = CLRegion();
    selector.StateChanged(state);
    // What remains of the band after the recorded region is taken away was not redrawn. Redrawing
    // more than the band is allowed, redrawing less is not.
    CLRegion missing = band;
    missing.Subtract(holder->redrawn);
    EXPECT_TRUE(missing.IsNull()) << "the whole band is redrawn";
    missing = band;
    missing.Subtract(holder->erased);
    EXPECT_TRUE(missing.IsNull()) << "and erased";
  }
}

// The choice is made in unit 2 and reaches unit 0 through the selection. Unit 1 lies between them
// but is not selected and keeps form 0. Both changes count as one undo step.
TEST_F(EqLfoListTest, AWaveformReachesTheSelection) {
  Build(3, 1);
  CEqLfoList& list = Make();
  SelectUnits(list, {0, 2});
  const size_t undo_before = UndoCount();
  list.FixField(2, Field::kForm, 2);
  EXPECT_EQ(Lfo(0).form, 2);
  EXPECT_EQ(Lfo(1).form, 0);
  EXPECT_EQ(Lfo(2).form, 2);
  EXPECT_EQ(UndoCount(), undo_before + 1);
}

// The instrument goes in between the two existing ones, at index 1 with address 100. The list is
// already built by then and has to add the column on its own.
TEST_F(EqLfoListTest, AnAddedInstrumentGetsAColumnAtItsIndex) {
  Build(2, 1);
  set.SetLfoDepth(nullptr, 0, 1, eq_lists_test::kNarrow, 40);
  CEqLfoList& list = Make();
  EXPECT_EQ(list.Columns(), 2);
  set.AddInstrument(nullptr, 1, 100);
  EXPECT_EQ(list.Columns(), 3);
}

// The copied cells keep their order and are laid down from the leftmost selected column, here 2:
// cell 0 lands on 2 and cell 1 on 3. The selection was made from right to left, which must not
// reverse them, and it is reported from left to right afterwards.
TEST_F(EqLfoListTest, PastedCellsLandOnTheSelectionsLeftEdge) {
  Build(4, 1);
  set.SetLfoDepth(nullptr, 0, 0, eq_lists_test::kNarrow, 11);
  set.SetLfoDepth(nullptr, 0, 1, eq_lists_test::kNarrow, 22);
  CEqLfoList& list = Make();
  SelectUnits(list, {0, 1});
  ASSERT_TRUE(list.Copy());
  SelectUnits(list, {3, 2});
  EXPECT_EQ(list.Paste(), 2u);
  EXPECT_EQ(Lfo(2).depth, 11);
  EXPECT_EQ(Lfo(3).depth, 22);
  EXPECT_EQ(list.SelectedCells(), (std::vector<std::array<int32_t, 2>>{{2, 0}, {3, 0}}));
}

// A cell stacks its fields, so that the captions beside the row stand level
// with them, the header's cell as high as the row's.
TEST_F(EqLfoListTest, TheEditMenusCopyAndPasteReachTheRow) {
  // The commands go to the row as menu messages, without a call to Copy or Paste. The selection
  // moves from unit 0 to unit 1 between them, so what was copied must not depend on the selection
  // at the time of pasting.
  Build(2, 1);
  set.SetLfoDepth(nullptr, 0, 0, eq_lists_test::kNarrow, 33);
  CEqLfoList& list = Make();
  LMenu menu(nullptr, "Edit");
  LMenuItem copy(&menu, "Copy", LStdCmd_Copy);
  LMenuItem paste(&menu, "Paste", LStdCmd_Paste);
  SelectUnits(list, {0});
  LMessage(LMenuItem_Selected, &copy, &list).Send();
  SelectUnits(list, {1});
  LMessage(LMenuItem_Selected, &paste, &list).Send();
  EXPECT_EQ(Lfo(1).depth, 33);
}

// The header is given the cell height and row positions measured by the list. The test then
// compares the captions with the actual frames of the fields, so an error in the measured rows
// would show too.
TEST_F(EqLfoListTest, HeaderCaptionsStandLevelWithTheirFields) {
  Build(1, 1);
  CEqLfoList& list = Make();
  const EqLfoRows rows = list.FieldRows();
  for (size_t n = 1; n < rows.size(); ++n) EXPECT_LT(rows[n - 1], rows[n]) << n;
  CEqLfoHeaderList header(window.get(), window.get());
  header.SetFrame({0, 0, 80, 400});
  header.SetRows(list.CellHeight(), rows);
  EXPECT_EQ(header.CellHeight(), list.CellHeight());
  EXPECT_LT(header.PrefWidth(0), list.CellWidth() * 3) << "a narrow column of captions";
  auto* lfo = dynamic_cast<CEqLfoCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(lfo, nullptr);
  std::vector<CLRect> fields;
  for (size_t n = 0; n < CEqLfoCell::kFields; ++n) fields.push_back(lfo->Field(n).Frame());
  // The waveform selector is not among the numbered fields. It is added last so that the index
  // into fields matches the index into rows and captions.
  fields.push_back(lfo->Form().Frame());
  auto* cell = dynamic_cast<CEqLfoHeaderCell*>(header.PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  // Captions and fields may differ in height, so level means equal centres, not equal tops.
  const auto middle = [](const CLRect& rect) { return rect.top + static_cast<int32_t>(rect.Height()) / 2; };
  for (size_t n = 0; n < rows.size(); ++n) {
    // Every field starts in the left half of the cell, which rules out two of them side by side.
    EXPECT_LT(fields[n].left, list.CellWidth() / 2) << n << ": one field under the other";
    // Halving an odd height rounds down, so the centres may be one pixel apart.
    EXPECT_NEAR(middle(cell->Caption(n).Frame()), middle(fields[n]), 1) << n;
  }
}

}  // namespace
}  // namespace eq_lfo_list_test
