// Pop-up lists: clamped selection, sorted insertion that keeps the chosen
// item, separators, the extra item, the user's choice and its veto, the
// title pane and the preferred width.
#include "ui/controls/popup_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace popup_list_test {

namespace {

using control_support::Headless;
using Messages = std::vector<std::string>;

// Runs pop-up lists against a headless platform control and compares the list's own answers with
// what that control holds. Items() reads the texts back in list order, so a test can check
// positions and content together. Because the selection is an index, insertions and removals have
// to shift it to stay on the same item. User choices go through Headless(list).Choose(), and the
// dialog records the messages and may veto them.
class PopupListTest : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  std::vector<std::string> Items(const LPopupList& list) const {
    std::vector<std::string> items;
    for (int32_t index = 0; index < list.CountItems(); ++index) items.emplace_back(list.GetItemText(index).View());
    return items;
  }
};

TEST_F(PopupListTest, SelectHoldsTheIndexToTheItems) {
  LPopupList list(&frame);
  EXPECT_EQ(list.Select(2), -1) << "an empty list chooses nothing";
  EXPECT_EQ(list.GetSelection(), -1);
  list.AddItem("1");
  list.AddItem("2");
  list.AddItem("3");
  // With three items, -5 is held to 0 and 7 to the last index, 2.
  const struct {
    int32_t asked;
    int32_t chosen;
  } kCases[] = {{-5, 0}, {7, 2}, {1, 1}, {0, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(list.Select(c.asked), c.chosen) << c.asked;
    EXPECT_EQ(list.GetSelection(), c.chosen);
    EXPECT_EQ(Headless(list).Value(), c.chosen);
  }
}

TEST_F(PopupListTest, ASortedListPutsItemsInOrderAndKeepsTheChosenOne) {
  LPopupList list(&frame, {}, LPopupList::kSorted);
  list.AddItem("b");
  list.Select(0);
  // "a" sorts before the chosen "b" and pushes it from 0 to 1; "c" goes behind it and moves
  // nothing.
  list.AddItem("a");
  list.AddItem("c");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.GetSelection(), 1);
  EXPECT_EQ(Headless(list).Value(), 1);
  EXPECT_EQ(list.GetItemText(list.GetSelection()).View(), "b");

  LPopupList plain(&frame);
  plain.AddItem("b");
  plain.AddItem("");
  plain.AddItem("a");
  EXPECT_EQ(Items(plain), (std::vector<std::string>{"b", "", "a"})) << "appended, with a separator";
  // The separator takes up an index of its own, which puts "a" at 2.
  EXPECT_EQ(plain.FindItem("a"), 2);
  EXPECT_EQ(plain.FindItem("z"), -1);
  EXPECT_TRUE(plain.GetItemText(9).IsEmpty());
}

TEST_F(PopupListTest, TheExtraItemReplacesTheOneBefore) {
  LPopupList list(&frame);
  list.AddItem("Port 1");
  list.AddItem("Port 2");
  list.Select(1);
  // Inserting at 0 moves the chosen Port 2 from index 1 to 2.
  list.SetExtraItem(0, "10:0:3");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"10:0:3", "Port 1", "Port 2"}));
  EXPECT_EQ(list.GetSelection(), 2) << "still Port 2";
  list.Select(0);
  // The new extra item takes the old one's index but does not inherit its selection.
  list.SetExtraItem(0, "10:0:4");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"10:0:4", "Port 1", "Port 2"}));
  EXPECT_EQ(list.GetSelection(), -1) << "the chosen extra item went";
  list.Select(2);
  // Position -1 with an empty text removes the extra item without adding another, so the selection
  // drops from 2 to 1.
  list.SetExtraItem(-1, "");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Port 1", "Port 2"}));
  EXPECT_EQ(list.GetSelection(), 1);
  list.RemoveAll();
  EXPECT_EQ(list.CountItems(), 0);
  EXPECT_EQ(list.GetSelection(), -1);
}

TEST_F(PopupListTest, TheUsersChoiceIsTakenOnlyWhenTheParentLetsItThrough) {
  LPopupList list(&frame);
  list.AddItem("2400");
  list.AddItem("9600");
  list.Select(0);
  // Throws away what was recorded during setup, so the lists below hold only the user's choices.
  dialog.Take();

  dialog.veto = true;
  // Choose() reports true even under a veto, so only the selection and the messages tell whether
  // the choice was kept.
  EXPECT_TRUE(Headless(list).Choose(1));
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_EQ(Headless(list).Value(), 0) << "the list shows the choice kept";
  EXPECT_EQ(dialog.Take(), (Messages{"LStdCtl_Selected"}));

  dialog.veto = false;
  EXPECT_TRUE(Headless(list).Choose(1));
  EXPECT_EQ(list.GetSelection(), 1);
  EXPECT_EQ(Headless(list).Value(), 1);
  EXPECT_EQ(dialog.Take(), (Messages{"LStdCtl_Selected", "LPopupList_Changed"}));
  EXPECT_TRUE(Headless(list).Choose(1));
  EXPECT_EQ(dialog.Take(), (Messages{"LStdCtl_Selected"})) << "the same item again changes nothing";
}

// A second title neither replaces the first while both exist nor clears it when destroyed. Only
// the registered title's own end resets the pointer, which would otherwise dangle.
TEST_F(PopupListTest, TheFirstTitlePaneThatAnnouncesItselfIsTheTitle) {
  LPopupList list(&frame);
  auto first = std::make_unique<LTitlePane>(&list, &frame);
  {
    LTitlePane second(&list, &frame);
    EXPECT_EQ(list.TitlePane(), first.get());
  }
  EXPECT_EQ(list.TitlePane(), first.get()) << "another title going changes nothing";
  first.reset();
  EXPECT_EQ(list.TitlePane(), nullptr);
}

TEST_F(PopupListTest, TheWidthHoldsTheWidestItemAndTheArrows) {
  LPopupList list(&frame);
  LPopupList fixed(&frame, {}, LPopupList::kFixedWidth);
  list.AddItem("115200");
  list.AddItem("2400");
  // Fixed metrics: 7 pixels a character.
  EXPECT_EQ(list.PrefWidth(0), 6 * 7 + 36);
  // This hint leaves out the text: 78 for "115200" less its 42 pixels gives 36, the same as the
  // fixed-width list, which ignores its items.
  EXPECT_EQ(list.PrefWidth(-3), 36);
  EXPECT_EQ(list.PrefWidth(-13), 7);
  EXPECT_EQ(fixed.PrefWidth(0), 36);
  EXPECT_EQ(list.PrefHeight(-1), 1);
  EXPECT_EQ(list.PrefHeight(0), 14 + 4);
  list.SetFrame({10, 10, 90, 30});
  // The frame starts at (10, 10), so this point lies one pixel left of it and two above; one pixel
  // further left misses.
  EXPECT_EQ(list.HitTest({9, 8}), &list) << "the shape reaches beyond the frame";
  EXPECT_EQ(list.HitTest({8, 8}), nullptr);
}

}  // namespace

}  // namespace popup_list_test
