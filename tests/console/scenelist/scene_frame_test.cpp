// The console's scene frame: which header columns and row controls the scene
// flags show, where the header titles sit over a row's controls, the column
// extents the crossfader frame lines up with, and the numbering operations.
#include "console/scenelist/scene_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scene_list_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_frame_test {

namespace {

using scene_list_test::SceneFrameTest;

// Header items shown, as a string of 0s and 1s.
std::string ShownItems(CHeaderFrame& header) {
  // The place in the string is the item's index, so a result can be read against the case table:
  // "00111000" is name, delays and fades.
  std::string shown;
  for (uint32_t n = 0; n < CSceneFrame::kHeaderItems; ++n)
    shown += header.Item(static_cast<int32_t>(n))->IsVisible() ? '1' : '0';
  return shown;
}

// The controls stand in the order the expected strings rely on; one added in the middle shifts
// what follows it. The casts give the braced list a single element type, without which the loop
// could not deduce one.
std::string ShownControls(CSceneCell& cell) {
  std::string shown;
  for (LPane* pane :
       {static_cast<LPane*>(&cell.RowLabel()), static_cast<LPane*>(&cell.Number()),
        static_cast<LPane*>(&cell.Name()), static_cast<LPane*>(&cell.Time(SceneTime::kUpDelay)),
        static_cast<LPane*>(&cell.Time(SceneTime::kDownDelay)),
        static_cast<LPane*>(&cell.Time(SceneTime::kUpFade)),
        static_cast<LPane*>(&cell.Time(SceneTime::kDownFade)),
        static_cast<LPane*>(&cell.Time(SceneTime::kWait)), static_cast<LPane*>(&cell.Link())}) {
    shown += pane->IsVisible() ? '1' : '0';
  }
  return shown;
}

TEST_F(SceneFrameTest, TheSceneFlagsShowTheirColumnsInTheHeaderAndInEveryRow) {
  AddScene("A");
  AddScene("B");
  // The cell of row 1 is taken once, before the flags change, so the cases require a flag to reach
  // a cell that already exists as well as the prototype cell.
  CCellListPane::CellRef live(List(), {0, 1}, false);
  auto& row = static_cast<CSceneCell&>(*live.Frame());
  const struct {
    uint16_t mix;
    bool numbers, single, wait_and_link, use_wait;
    const char* header;  // items 0..7: mix, number, name, delays, fades, fade, wait, link
    const char* cells;   // label, number, name, up/down delay, up/down fade, wait, link
  } cases[] = {
      {0, false, false, false, false, "00111000", "001111100"},
      {0, false, true, false, false, "00100100", "001001000"},
      {0, true, false, true, false, "01111001", "011111101"},
      {0, true, false, true, true, "01111011", "011111111"},
      {5, false, true, true, true, "10100111", "101001011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // The wait flag is a field of the state record, not a setter of the frame. Wait-and-link
    // without it shows the link but no wait: the third and fourth cases differ in this flag alone,
    // and just item 6 and the cell's wait control change.
    LRecRef(state.Root()).SetU8(nullptr, kCslUseWait, c.use_wait ? 1 : 0);
    frame->SetMixSlot(c.mix);
    frame->SetNumbersShown(c.numbers);
    frame->SetSingleFade(c.single);
    frame->SetWaitAndLink(c.wait_and_link);
    EXPECT_EQ(ShownItems(frame->Header()), c.header);
    EXPECT_EQ(ShownControls(row), c.cells);
    EXPECT_EQ(ShownControls(static_cast<CSceneCell&>(*List().PrototypeCell())), c.cells);
  }
  EXPECT_EQ(row.RowLabel().Text(), "6") << "row 1 mixes in slot 5 + 1";

  // Times stay within 0 to 999.9 seconds, links within -99 to 99.
  const struct {
    CNumVol* control;
    float typed, held;
  } limits[] = {
      {&row.Time(SceneTime::kUpFade), 1500.0f, 999.9f},
      {&row.Time(SceneTime::kWait), -2.0f, 0.0f},
      {&row.Link(), 150.0f, 99.0f},
      {&row.Link(), -150.0f, -99.0f},
  };
  // The controls apply the limits themselves as a value is set, and hold it at the limit rather
  // than refuse it: 1500 comes back as 999.9.
  for (const auto& limit : limits) {
    limit.control->SetValue(limit.typed);
    EXPECT_FLOAT_EQ(limit.control->GetValue(), limit.held) << limit.typed;
  }
}

TEST_F(SceneFrameTest, HeaderTitlesSitOverTheirControlsAndColumnsFollowThem) {
  AddScene("A");
  frame->SetNumbersShown(true);
  frame->SetWaitAndLink(true);
  LRecRef(state.Root()).SetU8(nullptr, kCslUseWait, 1);
  const auto check = [&](bool single) {
    frame->SetSingleFade(single);
    auto& cell = static_cast<CSceneCell&>(*List().PrototypeCell());
    // Takes an x inside a cell to an x inside the header: out through the list and the scroller,
    // then in by the header's left edge. With the scroller at 10, the list at 2 and the header at
    // 4, a control at 30 in its cell is at 38 in the header.
    const int32_t origin =
        frame->Scroller().Frame().left + List().Frame().left - frame->Header().Frame().left;
    const auto left_of = [&](uint32_t item) {
      return frame->Header().Item(static_cast<int32_t>(item))->Frame().left;
    };
    const auto control = [&](LPane& pane) { return origin + pane.Frame().left; };
    EXPECT_EQ(left_of(CSceneFrame::kHdrNumber), control(cell.Number()));
    EXPECT_EQ(left_of(CSceneFrame::kHdrLink), control(cell.Link()));
    EXPECT_EQ(left_of(CSceneFrame::kHdrWait), control(cell.Time(SceneTime::kWait)));
    LPane& name = *frame->Header().Item(CSceneFrame::kHdrName);
    const CLRect field = cell.Name().Frame();
    // The name title is matched by its centre, not its left edge. Dividing by 2.0 keeps half
    // units, and the tolerance of 1 allows for a centre rounded to a whole unit.
    EXPECT_NEAR((name.Frame().left + name.Frame().right) / 2.0,
                origin + (field.left + field.right) / 2.0, 1.0);
    if (single) {
      EXPECT_EQ(left_of(CSceneFrame::kHdrFade), control(cell.Time(SceneTime::kUpFade)));
    } else {
      // A title over two controls starts midway between their left edges. The division is of
      // integers: edges at 40 and 81 give 60.
      EXPECT_EQ(left_of(CSceneFrame::kHdrDelays), (control(cell.Time(SceneTime::kUpDelay)) +
                                                   control(cell.Time(SceneTime::kDownDelay))) /
                                                      2);
      EXPECT_EQ(
          left_of(CSceneFrame::kHdrFades),
          (control(cell.Time(SceneTime::kUpFade)) + control(cell.Time(SceneTime::kDownFade))) / 2);
    }
    // What the crossfader frame lines its time edits up with.
    const SSceneColumns columns = frame->Columns();
    // The header's left edge is not subtracted here, as the columns are measured in the scene
    // frame and not inside the header.
    const int32_t in_frame = frame->Scroller().Frame().left + List().Frame().left;
    const CLRect fade = cell.Time(SceneTime::kUpFade).Frame();
    EXPECT_EQ(columns.times[static_cast<uint32_t>(SceneTime::kUpFade)].left, in_frame + fade.left);
    EXPECT_EQ(columns.times[static_cast<uint32_t>(SceneTime::kUpFade)].right,
              in_frame + fade.right);
    EXPECT_LT(columns.times[static_cast<uint32_t>(SceneTime::kUpFade)].right, columns.link.left);
  };
  // Both layouts run on one frame, so the second call also needs titles and columns to move when
  // the fade flag changes.
  check(false);
  check(true);
}

TEST_F(SceneFrameTest, NumberingOperationsAreOneUndoStepEach) {
  for (const char* number : {"3", "", "1", ""}) AddScene(std::string("N") + number, number);
  // The blank between 3 and 1 gets 2 although the numbers fall there, and the last row gets 1.5,
  // not the 2 that row 1 holds.
  frame->FillNumbers();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"3", "2", "1", "1.5"}));
  frame->SortByNumber();
  EXPECT_EQ(Names(), (std::vector<std::string>{"N1", "N", "N", "N3"}));
  frame->NumberByOrder();
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "3", "4"}));
  ASSERT_EQ(owner.undo.UndoCount(), 3u);
  EXPECT_EQ(owner.undo.NextName(false).View(), "Number Scenes by Order");
  // Three undos bring back the order as well as the blanks. The count of three asserted above also
  // means that adding the scenes recorded no step.
  for (int step = 0; step < 3; ++step) owner.undo.Replay(false);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"3", "", "1", ""}));
}

}  // namespace

}  // namespace scene_frame_test
