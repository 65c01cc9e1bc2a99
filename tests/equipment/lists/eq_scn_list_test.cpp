// The equipment scene list: marks, paste places, moves within the list,
// replace drops, and refused payloads.
#include "equipment/lists/eq_scn_list.h"

#include <gtest/gtest.h>

#include "equipment/lists/eq_list_clips.h"
#include "platform/input/key_event.h"
#include "tests/equipment/lists/eq_lists_support.h"
#include "ui/draw/color_spec.h"

namespace eq_scn_list_test {
namespace {

// Make has to run first in each test: it fills panes, which List and DropFromElsewhere dereference
// without a check. The base fixture then drops the list before the window it sits in.
class EqScnListTest : public eq_lists_test::ListsTest {
 protected:
  // Scenes are appended in the order given, so a name's place in the list is both its scene index
  // and its row. The id "spot" set here is what replace drops are matched against in the tests
  // below.
  CEqScnList& Make(std::initializer_list<const char*> names) {
    Build(2, 0);
    for (const char* name : names) {
      const auto at = static_cast<size_t>(set.InsertScene(nullptr, set.SceneCount(), set.NewScene()));
      set.SetSceneName(nullptr, at, name);
    }
    auto list = std::make_unique<CEqScnList>(window.get(), window.get(), set);
    list->SetFrame({0, 0, 300, 400});
    list->SetCueTarget("Equipment", "spot", 23);
    // The reference is taken before the move and stays valid after it, since moving the unique_ptr
    // hands over ownership without relocating the list.
    CEqScnList& made = *list;
    panes = std::move(list);
    return made;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (size_t s = 0; s < set.SceneCount(); ++s) names.emplace_back(set.Scene(s)->Name().View());
    return names;
  }
  // A drag from another program (copy only) carrying one 'EQSN' item,
  // dropped at `where` (list coordinates); true when the window took it.
  bool DropFromElsewhere(const std::vector<uint8_t>& item, CLPoint where, uint32_t modifiers = 0) {
    // This is the window's origin in list coordinates, so subtracting it turns a list point into a
    // window point. With the list 10 to the right of the origin, origin.x is -10 and a where.x of
    // 20 becomes 30.
    const CLPoint origin = List().GlobalToLocal({0, 0});
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back("application/x-quorvane-EQSN", platform::FrameClipboardItems(std::span(&view, 1)));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    if (!listener) return false;
    const platform::DropEvent event{{where.x - origin.x, where.y - origin.y}, platform::kDragOpCopy, modifiers, &data};
    // The calls follow the order of a real drag. Only the answer to the drop itself is returned.
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }
  CEqScnList& List() { return static_cast<CEqScnList&>(*panes); }
  // Replaces the selection instead of adding to it, so earlier selections don't leak into the next
  // step.
  static void Select(CEqScnList& list, std::initializer_list<int32_t> rows) {
    list.ClearSelection();
    for (const int32_t row : rows) list.AddToSelection({0, row});
  }
};

TEST_F(EqScnListTest, MarksAboveFiveShowGreyAndMarkZeroShowsNoSwatch) {
  CEqScnList& list = Make({"A", "B"});
  set.SetSceneMark(nullptr, 0, 7);
  auto* marked = dynamic_cast<CEqScnCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->Mark().IsVisible());
  EXPECT_TRUE(LColorSpec::Equals(marked->Mark().Color(), LColorSpec::FromRGB(128, 128, 128)));
  auto* plain = dynamic_cast<CEqScnCell*>(list.PrepareCellAt({0, 1}));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->Mark().IsVisible());
}

// With nothing selected the copy of S0 goes to the end, as row 6. With rows 2 to 4 selected it
// goes below the last of them, at row 5, which pushes S5 to row 6 and the first copy to row 7.
TEST_F(EqScnListTest, PasteGoesBelowTheSelectionOrAtTheEnd) {
  CEqScnList& list = Make({"S0", "S1", "S2", "S3", "S4", "S5"});
  Select(list, {0});
  ASSERT_TRUE(list.Copy());
  list.ClearSelection();
  EXPECT_EQ(list.Paste(), 1u);
  EXPECT_EQ(Names().back(), "S0");
  Select(list, {2, 3, 4});
  EXPECT_EQ(list.Paste(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4", "S0", "S5", "S0"}));
  EXPECT_EQ(list.SelectedRows(), std::vector<size_t>{5});
}

// Row 6 is a gap counted before the move. Taking out rows 2 and 3 shifts it up by two, so the
// scenes land at 6 - 2 = 4, still just above S6.
TEST_F(EqScnListTest, RowsDraggedDownTheListLandBelowWhereTheyWere) {
  CEqScnList& list = Make({"S0", "S1", "S2", "S3", "S4", "S5", "S6"});
  Select(list, {2, 3});
  const LHandle<LScrapData> payload = list.CopyPayload();
  ASSERT_TRUE(payload);
  const std::vector<uint8_t> bytes = WriteSceneClip(set, list.SelectedRows(), "spot");
  EXPECT_TRUE(list.DropScenes(bytes, 6, kDropMove));
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1", "S4", "S5", "S2", "S3", "S6"}));
  EXPECT_EQ(list.SelectedRows(), (std::vector<size_t>{4, 5}));
}

// Both items hold scene 0 with depth 60 and differ only in the equipment id. "wash" doesn't match
// the list's "spot", so row 2 is selected but keeps depth 0, while the "spot" item writes 60.
// Neither inserts a scene.
TEST_F(EqScnListTest, ReplaceDropOfOtherEquipmentOnlySelectsTheRows) {
  CEqScnList& list = Make({"S0", "S1", "S2"});
  set.SetLfoDepth(nullptr, 0, 0, 0, 60);
  const size_t first[] = {0};
  const std::vector<uint8_t> other = WriteSceneClip(set, first, "wash");
  const std::vector<uint8_t> same = WriteSceneClip(set, first, "spot");
  EXPECT_TRUE(list.DropScenes(other, 2, kDropAdd));
  EXPECT_EQ(set.GetLfo(2, 0, 0)->Value().depth, 0);
  EXPECT_EQ(list.SelectedRows(), std::vector<size_t>{2});
  EXPECT_TRUE(list.DropScenes(same, 2, kDropAdd));
  EXPECT_EQ(set.GetLfo(2, 0, 0)->Value().depth, 60);
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1", "S2"}));
}

TEST_F(EqScnListTest, DropsFromElsewhereInsertAtTheGapOrWithShiftReplaceLfos) {
  CEqScnList& list = Make({"S0", "S1"});
  set.SetLfoDepth(nullptr, 1, 0, 0, 45);
  const size_t second[] = {1};
  const std::vector<uint8_t> item = WriteSceneClip(set, second, "spot");
  const int32_t row = list.CellHeight();
  // One unit into row 1 is nearest to the gap above it, so the scene is inserted at index 1 and
  // the old S1 moves to row 2.
  ASSERT_TRUE(DropFromElsewhere(item, {20, row + 1}));  // the gap above row 1
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1", "S1"}));
  EXPECT_EQ(list.SelectedRows(), std::vector<size_t>{1});
  // The item still carries depth 45 from the scene it was written from. With shift held, the
  // middle of row 0 names the row itself and not a gap, so only its LFOs change and the count
  // stays at three.
  ASSERT_TRUE(DropFromElsewhere(item, {20, row / 2}, platform::kEventShift));  // onto row 0
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1", "S1"}));
  EXPECT_EQ(set.GetLfo(0, 0, 0)->Value().depth, 45);
  EXPECT_EQ(list.SelectedRows(), std::vector<size_t>{0});
}

TEST_F(EqScnListTest, AMalformedDropChangesNothing) {
  CEqScnList& list = Make({"S0", "S1"});
  const size_t both[] = {0, 1};
  const std::vector<uint8_t> bytes = WriteSceneClip(set, both, "spot");
  const size_t undo_before = UndoCount();
  // The cuts lose just the last byte, fall past the middle, and leave a mere five bytes. The undo
  // count below shows that a refusal leaves no empty step behind.
  for (const size_t keep : {bytes.size() - 1, bytes.size() / 2 + 3, size_t{5}}) {
    EXPECT_FALSE(list.DropScenes(std::span(bytes).first(keep), 1, kDropCopy)) << keep;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"S0", "S1"}));
  EXPECT_EQ(UndoCount(), undo_before);
}

}  // namespace
}  // namespace eq_scn_list_test
