// Header frames: arranging items so that none overlaps, placing by
// alignment, selection, the click protocol, and the side header's baseline
// placement.
#include "ui/headers/header_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/pane_support.h"
#include "ui/headers/side_header_frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace header_frame_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// Headless text metrics: 7 pixels a character.
constexpr int32_t kCharWidth = 7;

// The division rounds down, so pass multiples of 7: 49 gives seven letters, while anything from 0
// to 6 gives an empty title.
std::string Letters(int32_t width) { return std::string(static_cast<size_t>(width / kCharWidth), 'x'); }

// The members are declared in the order they depend on each other: the parent takes the owner's
// address and the header takes the parent's. They must be built in that order and destroyed in
// reverse.
class HeaderTest : public ::testing::Test {
 protected:
  // TEST_F needs a default constructor, so a selectable header is the default and a derived
  // fixture can pass false.
  explicit HeaderTest(bool selectable = true) : header(&parent, kHeaderAlignLeft, selectable, 0) {
    header.SetFrame({0, 0, 300, 16});
  }
  // Ids are compared as strings, so the count goes by the text of the id.
  int Seen(LEventId id) const {
    int count = 0;
    for (const auto& seen : owner.seen) count += seen.id == std::string(id);
    return count;
  }

  LMouseState mouse;
  RecordingOwner owner;
  TestFrame parent{&owner, {0, 0, 400, 100}};
  CHeaderFrame header;
  LFont font{platform::FontKind::kSmallSystem};
};

// At x 10 item 0 would run to 59 with its 49 pixels, but item 1 starts at 40 and cuts it there.
// Item 1 has nothing to its right and keeps its full 21 pixels, 40 to 61.
TEST_F(HeaderTest, EachItemIsCutAtTheNextOneAndKeepsOnePixel) {
  header.AddItem(Letters(49), font);  // 7 letters: 49 pixels
  header.AddItem(Letters(21), font);
  header.AddItem("", font);           // preferred width 0
  header.PlaceItem(1, 40, kHeaderAlignLeft);
  header.PlaceItem(0, 10, kHeaderAlignLeft);
  EXPECT_EQ(header.Item(0)->Frame(), (CLRect{10, 0, 40, 16}));
  EXPECT_EQ(header.Item(1)->Frame(), (CLRect{40, 0, 61, 16}));
  // A preferred width of 0 still yields one pixel, 100 to 101.
  header.PlaceItem(2, 100, kHeaderAlignLeft);
  EXPECT_EQ(header.Item(2)->Frame(), (CLRect{100, 0, 101, 16}));
  // Two items at the same x: the first added is cut to one pixel.
  header.PlaceItem(1, 10, kHeaderAlignLeft);
  // Only item 1 was placed again, yet item 0 changes too: a placement also refits the neighbours.
  EXPECT_EQ(header.Item(0)->Frame().Width(), 1);
  EXPECT_EQ(header.Item(1)->Frame(), (CLRect{10, 0, 31, 16}));
}

// The title is 28 pixels wide. Centred on 100 it starts at 100 - 14 = 86; right-aligned it starts
// at 100 - 28 = 72.
TEST_F(HeaderTest, AlignmentPlacesAroundX) {
  header.AddItem(Letters(28), font);
  header.PlaceItem(0, 100, kHeaderAlignCenter);
  EXPECT_EQ(header.Item(0)->Frame(), (CLRect{86, 0, 114, 16}));
  header.PlaceItem(0, 100, kHeaderAlignRight);
  EXPECT_EQ(header.Item(0)->Frame(), (CLRect{72, 0, 100, 16}));
  // A longer title keeps the right edge of a right-aligned item.
  header.SetItemTitle(0, Letters(42));
  // The new width is 42, so left becomes 100 - 42 = 58. The alignment kept is the one from the
  // last PlaceItem, as the header itself was made left-aligned.
  EXPECT_EQ(header.Item(0)->Frame(), (CLRect{58, 0, 100, 16}));
  // A hidden item is not placed.
  header.ShowItem(0, false);
  header.PlaceItem(0, 10, kHeaderAlignLeft);
  // 58 is left over from the step before; a placement would have given 10.
  EXPECT_EQ(header.Item(0)->Frame().left, 58);
}

// Select answers whether the selection changed, not whether the item asked for is now selected.
// Repeating item 0 gives false, while choosing hidden item 1 gives true because the selection
// moves from 0 to -1.
TEST_F(HeaderTest, SelectingAHiddenItemClearsTheSelection) {
  header.AddItem("a", font);
  header.AddItem("b", font);
  EXPECT_TRUE(header.Select(0));
  EXPECT_TRUE(header.TextItem(0)->IsSelected());
  EXPECT_FALSE(header.Select(0));
  header.ShowItem(1, false);
  EXPECT_TRUE(header.Select(1));
  EXPECT_EQ(header.Selected(), -1);
  EXPECT_FALSE(header.TextItem(0)->IsSelected());
  EXPECT_FALSE(header.TextItem(1)->IsSelected());
  header.RemoveAllItems();
  EXPECT_EQ(header.ItemCount(), 0u);
  EXPECT_EQ(header.Selected(), -1);
}

TEST_F(HeaderTest, ClickOnASelectableHeaderSelectsTheItem) {
  header.AddItem("a", font);
  header.AddItem("b", font);
  LMessage(LMouse_Click, &mouse, header.Item(1)).Send();
  EXPECT_EQ(header.Selected(), 1);
  EXPECT_EQ(Seen(CHeaderFrame_Selected), 1);
  // The owner gets the selection event in place of the click, not both.
  EXPECT_EQ(Seen(LMouse_Click), 0);
}

// The same fixture with a header that is not selectable.
class PlainHeaderTest : public HeaderTest {
 protected:
  PlainHeaderTest() : HeaderTest(false) {}
};

TEST_F(PlainHeaderTest, ClickOnAPlainHeaderEndsAsAClickFromTheItem) {
  header.AddItem("a", font);
  LMessage(LMouse_Click, &mouse, header.Item(0)).Send();
  EXPECT_EQ(header.Selected(), -1);
  EXPECT_EQ(Seen(CHeaderFrame_Selected), 0);
  ASSERT_EQ(Seen(LMouse_Click), 1);
}

TEST_F(HeaderTest, HeightChangeStretchesTheItemsAndTellsThePlacer) {
  struct Placer : LHandler {
    int places = 0;
    LMessage Handle(const LMessage& in) override {
      places += in.Is(CHeaderFrame_Place);
      return LMessage::Empty();
    }
  } target;
  // Set after the fixture's own SetFrame, so that the first sizing is not counted.
  header.SetPlaceTarget(&target);
  header.AddItem("abc", font);
  header.PlaceItem(0, 5, kHeaderAlignLeft);
  header.SetFrame({0, 0, 300, 30});
  // The placer here moves nothing, so the item keeps 5 to 26 (three letters, 21 pixels) and only
  // its height follows the header.
  EXPECT_EQ(header.Item(0)->Frame(), (CLRect{5, 0, 26, 30}));
  EXPECT_EQ(target.places, 1);
  EXPECT_EQ(header.PrefHeight(0), header.Item(0)->PrefHeight(0));
}

TEST(SideHeaderFrame, ItemsSpanTheWidthAndKeepTheirBaseline) {
  RecordingOwner owner;
  TestFrame parent{&owner, {0, 0, 400, 400}};
  CSideHeaderFrame side(&parent, kHeaderAlignLeft, false, 0);
  side.SetFrame({0, 0, 100, 200});
  const LFont small(platform::FontKind::kSmallSystem);
  const LFont large(platform::FontKind::kSystem);
  side.AddItem("Level", small);
  side.AddItem(Letters(140), small);
  side.PlaceItemAtBaseline(0, 40);
  CRespText& item = *side.TextItem(0);
  // With the baseline hint, PrefHeight gives the distance from the item's top to its baseline, so
  // adding the top gives the baseline in the header's coordinates.
  const int32_t baseline = item.Frame().top + item.PrefHeight(LTextPane::kHintBaseline);
  EXPECT_EQ(baseline, 40);
  EXPECT_EQ(item.Frame().left, 3);
  // Items are inset 3 pixels on both sides: 100 - 3 = 97 here, and 150 - 3 = 147 after the header
  // is widened.
  EXPECT_EQ(item.Frame().right, 97);
  side.SetItemFont(0, large);
  // The baseline is the fixed point: a new font may change the item's top and height, but not the
  // 40 it was placed at.
  EXPECT_EQ(item.Frame().top + item.PrefHeight(LTextPane::kHintBaseline), 40);
  EXPECT_EQ(item.Frame().Height(), item.PrefHeight(0));
  side.SetFrame({0, 0, 150, 200});
  EXPECT_EQ(item.Frame().right, 147);
  // The widest title counts even though item 1 was never placed: 20 letters make 140, plus the two
  // insets of 3.
  EXPECT_EQ(side.PrefWidth(0), 140 + 6);
}

}  // namespace

}  // namespace header_frame_test
