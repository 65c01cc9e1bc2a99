// The effect list and frame: activation clicks, row drags that only their
// own list takes, value copy between effects of one name, and the names and
// the instrument hint beside the controls.
#include "equipment/lists/eq_fx_frame.h"

#include <gtest/gtest.h>

#include "engine/modules/process_identity.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/model/eq_effect.h"
#include "foundation/text/brace_text.h"
#include "ui/draw/text_style.h"
#include "ui/numeric/num_vol.h"
#include "ui/text/edit_text.h"
#include "tests/equipment/lists/eq_lists_support.h"

namespace eq_fx_frame_test {
namespace {

// Make hands the frame it builds to panes, which keeps it alive for the rest of the test, so the
// tests work through plain references to the frame and its list.
class EqFxFrameTest : public eq_lists_test::ListsTest {
 protected:
  // Each name goes in at the current effect count, so effect indices follow the order of the
  // argument list. The effects are in the set before the frame is built, so the list starts out
  // with all its rows.
  CEqFxFrame& Make(std::initializer_list<const char*> names) {
    Build(1, 1);
    for (const char* name : names) set.InsertEffect(nullptr, set.EffectCount(), eq_lists_test::MakeEffect(name));
    auto frame = std::make_unique<CEqFxFrame>(window.get(), window.get(), set, nullptr);
    frame->SetFrame({0, 0, 400, 300});
    frame->List().SetFrame({0, 0, 200, 300});
    // Taken before the move below, which empties the pointer but leaves the frame at the same
    // address.
    CEqFxFrame& made = *frame;
    panes = std::move(frame);
    return made;
  }
  // Read from the set and not from the rows, so the order compared is the model's own.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (size_t e = 0; e < set.EffectCount(); ++e) names.emplace_back(set.Effect(e)->Name().View());
    return names;
  }
};

// A double click arrives as a plain click followed by one flagged true. On an inactive effect the
// flagged click only switches it on; a further flagged click with no plain click between leaves it
// on and makes it current. The next plain click drops the current effect again, and the flagged
// click after that toggles afresh.
TEST_F(EqFxFrameTest, DoubleClicksToggleThenMakeTheEffectCurrent) {
  CEqFxList& list = Make({"Circle"}).List();
  set.SetEffectActive(nullptr, 0, false);
  EXPECT_EQ(list.RowText(0), "(Circle)");
  list.ClickRow(0, false);
  list.ClickRow(0, true);
  EXPECT_EQ(set.Effect(0)->Active(), 1);
  EXPECT_EQ(list.RowText(0), "Circle");
  EXPECT_EQ(set.CurrentEffect(), -1);
  list.ClickRow(0, true);
  EXPECT_EQ(set.Effect(0)->Active(), 1);
  EXPECT_EQ(set.CurrentEffect(), 0);
  list.ClickRow(0, false);
  EXPECT_EQ(set.CurrentEffect(), -1);
  list.ClickRow(0, true);  // a new double click on an active effect turns it off
  EXPECT_EQ(set.Effect(0)->Active(), 0);
}

// The second argument of DropRow is a gap between rows, not a row. With three rows the gaps run
// from 0 above the first to 3 below the last, and a dragged row has two gaps that leave it where
// it is: for row 0 these are 0 and 1.
TEST_F(EqFxFrameTest, RowsMoveOnlyByDragsOfThisList) {
  CEqFxList& list = Make({"A", "B", "C"}).List();
  // Next to itself: nothing.
  EXPECT_FALSE(list.DropRow(list.DragBytes(0), 0));
  EXPECT_FALSE(list.DropRow(list.DragBytes(0), 1));
  // Another process, or another window of this one.
  SEqFxDrag foreign{ProcessIdentity() ^ 1, WindowIdentity(list.NativeWindow()), 0};
  // Flipping the lowest bit gives an identity that is certain to differ from this process's. Gap 3
  // would be a real move for row 0, so the refusal comes from the identity and not from the
  // position.
  EXPECT_FALSE(list.DropRow(foreign.Encode(), 3));
  foreign = {ProcessIdentity(), WindowIdentity(list.NativeWindow()) + 8, 0};
  EXPECT_FALSE(list.DropRow(foreign.Encode(), 3));
  // Only the first 20 bytes of a genuine drag item are offered, and a cut item must be refused
  // without touching the order.
  const auto short_item = list.DragBytes(0);
  EXPECT_FALSE(list.DropRow(std::span(short_item).first(20), 3));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));

  // Gap 3 is counted while A still stands in row 0. Once A is taken out the others move up, so it
  // ends in row 2, and the selection goes with it.
  EXPECT_TRUE(list.DropRow(list.DragBytes(0), 3));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(list.SelectedRow(), 2);
  // Moving up needs no such correction: gap 0 becomes row 0.
  EXPECT_TRUE(list.DropRow(list.DragBytes(2), 0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list.SelectedRow(), 0);
}

// The second name carries a trailing blank, so names must match exactly: it refuses the values of
// the first effect, while the third, with an identical name, takes them.
TEST_F(EqFxFrameTest, ValuesPasteOnlyOntoAnEffectOfTheSameName) {
  CEqFxFrame& frame = Make({"Fan", "Fan ", "Fan"});
  EXPECT_FALSE(frame.CanCopy());  // no scene shown
  frame.SetScene(0);
  frame.List().SelectRow(0);
  frame.SetValue(0, 321.0f);
  ASSERT_TRUE(frame.Copy());
  frame.List().SelectRow(1);
  EXPECT_FALSE(frame.CanPaste());
  // Paste checks for itself as well, so a caller that skips CanPaste cannot write into the wrong
  // effect.
  EXPECT_FALSE(frame.Paste());
  frame.List().SelectRow(2);
  EXPECT_TRUE(frame.CanPaste());
  EXPECT_TRUE(frame.Paste());
  EXPECT_EQ(set.Scene(0)->Values(2)->Values(), (std::vector<float>{321.0f}));
  // The refused effect keeps its starting value of 10.
  EXPECT_EQ(set.Scene(0)->Values(1)->Values(), (std::vector<float>{10.0f}));
}

TEST_F(EqFxFrameTest, ASideHeaderNamesEachControlOnItsBaselineAndAHintAsksForInstrumentsUntilTheyAreChosen) {
  CEqFxFrame& frame = Make({});
  // Two controls with their own names and ranges, and no instruments chosen, which is the state
  // the hint responds to.
  const std::string text =
      "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; "
      "controls: { name: Rate; ini: 30; max: 300 }, { name: Depth; ini: 50; max: 100 };";
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(text, tree));
  set.InsertEffect(nullptr, 0, std::make_unique<CEqEffect>(LStr("Pulse"), LStr(text), std::make_unique<CEqEffectDesc>(tree)));
  // Both a scene and a selected row are needed before the controls appear.
  frame.SetScene(0);
  frame.List().SelectRow(0);
  ASSERT_EQ(frame.Controls().ControlCount(), 2u);
  ASSERT_EQ(frame.Header().ItemCount(), 2u);
  EXPECT_TRUE(frame.Header().IsVisible());
  const CLRect header = frame.Header().Frame();
  const CLRect controls = frame.Controls().Frame();
  EXPECT_LE(frame.List().Frame().right, header.left);
  EXPECT_LE(header.right, controls.left) << "the names stand beside the controls, not under them";
  const char* const names[] = {"Rate", "Depth"};
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(names[n]);
    CRespText* item = frame.Header().TextItem(n);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), names[n]);
    EXPECT_GE(header.Width(), item->PrefWidth(0)) << "the whole name shows";
    // Text hangs from the top of its rectangle by its font's ascent.
    auto* field = dynamic_cast<LEditText*>(frame.Controls().Control(static_cast<size_t>(n)));
    ASSERT_NE(field, nullptr);
    LTextStyle name_line;
    name_line.SetFont(item->Font());
    LTextStyle value_line;
    value_line.SetFont(field->TextFont());
    // The two texts may use different fonts, so equal tops would not put them on one line. Each
    // baseline is the pane's top, plus the text's top inside the pane, plus the ascent of its own
    // font.
    EXPECT_EQ(header.top + item->Frame().top + name_line.Ascent(),
              controls.top + field->TextRect().top + value_line.Ascent());
  }

  // The effect moves no instrument yet: the hint below the controls says so.
  EXPECT_TRUE(frame.InstrumentHint().IsVisible());
  EXPECT_NE(frame.InstrumentHint().Text().find("instruments"), std::string::npos);
  EXPECT_GE(frame.InstrumentHint().Frame().top, controls.top + frame.Controls().Control(1)->Frame().bottom);
  const uint16_t chosen[] = {0};
  // The row is not selected again, so the frame has to follow the change in the set by itself,
  // here and when the instruments are taken away below.
  set.SetEffectInstruments(nullptr, 0, chosen);
  EXPECT_FALSE(frame.InstrumentHint().IsVisible());
  set.SetEffectInstruments(nullptr, 0, {});
  EXPECT_TRUE(frame.InstrumentHint().IsVisible());

  // The effect still has no instruments at this point; without a selected effect the hint must go
  // all the same.
  frame.List().ClearSelection();
  EXPECT_EQ(frame.Header().ItemCount(), 0u);
  EXPECT_FALSE(frame.InstrumentHint().IsVisible());
}

// The controls depend on two choices: the selected effect decides which controls exist, the scene
// decides their values and whether they are visible at all.
TEST_F(EqFxFrameTest, TheSelectedEffectsControlsShowTheShownScenesValues) {
  CEqFxFrame& frame = Make({"Circle", "Fan"});
  set.InsertScene(nullptr, 1, set.NewScene());
  // The value goes to scene 1, effect 1, control 0. Scene 0 keeps 10 for the same control, so a
  // field reading the wrong scene would show 10 and not 77.
  set.SetEffectValue(nullptr, 1, 1, 0, 77.0f);
  frame.List().SelectRow(1);
  EXPECT_EQ(frame.Controls().ControlCount(), 1u);
  EXPECT_FALSE(frame.Controls().IsVisible());  // no scene yet
  frame.SetScene(1);
  EXPECT_TRUE(frame.Controls().IsVisible());
  auto* field = dynamic_cast<CNumVol*>(frame.Controls().Control(0));
  ASSERT_NE(field, nullptr);
  EXPECT_FLOAT_EQ(field->GetValue(), 77.0f);
  const size_t undo_before = UndoCount();
  field->SetValue(12.0f);
  // The test sends the message of a finished entry itself. It goes to the controls pane, the
  // field's parent, and from there the value must reach scene 1 as a single undo step.
  LMessage(CNumVol_Fix, field, &frame.Controls()).Send();
  EXPECT_EQ(set.Scene(1)->Values(1)->Values(), (std::vector<float>{12.0f}));
  EXPECT_EQ(UndoCount(), undo_before + 1);
  EXPECT_EQ(set.Scene(0)->Values(1)->Values(), (std::vector<float>{10.0f}));
  frame.List().ClearSelection();
  EXPECT_EQ(frame.Controls().ControlCount(), 0u);
  EXPECT_FALSE(frame.Controls().IsVisible());
}

// The row count follows the set with no call to refresh the list, and the deletion adds one undo
// step.
TEST_F(EqFxFrameTest, DeleteRemovesTheSelectedEffectInOneStep) {
  CEqFxList& list = Make({"A", "B"}).List();
  list.SelectRow(1);
  const size_t undo_before = UndoCount();
  list.DeleteSelected();
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
  EXPECT_EQ(list.Rows(), 1);
  EXPECT_EQ(UndoCount(), undo_before + 1);
}

}  // namespace
}  // namespace eq_fx_frame_test
