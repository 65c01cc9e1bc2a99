// Text lists: measuring by font (and only when it changes), and what a cell
// draws: the fill of a selected or background cell and the text one space in.
#include "ui/lists/text_list_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_list_pane_test {

namespace {

using pane_support::TestFrame;

class Names : public CTextListPane {
 public:
  explicit Names(LPane* parent) : CTextListPane(parent, parent, LListSelTracker::kModeSingle) {}
  void Measure() override {
    ++measures;
    CTextListPane::Measure();
  }
  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override {
    text = cell.y == 1 ? "" : "Dimmer " + std::to_string(cell.y);
    dimmed = cell.y == 2;
  }
  int measures = 0;
};

TEST(TextListPane, SameFontTwiceDoesNotMeasureAgain) {
  TestFrame parent(nullptr, {0, 0, 200, 200});
  Names list(&parent);
  const LFont font(platform::FontKind::kSmallSystem);
  list.SetFont(font);
  list.SetFont(font);
  EXPECT_EQ(list.measures, 1);
  // Headless metrics: 7 pixels a character, 14-pixel lines.
  EXPECT_EQ(list.TextMargin(), 7);
  EXPECT_EQ(list.CellHeight(), 14);
  EXPECT_EQ(list.CellWidth(), 20);
  EXPECT_EQ(list.TextWidth("abc"), 7 + 21);
  list.SetFont(LFont(platform::FontKind::kSystem));
  EXPECT_EQ(list.measures, 2);
  list.ChangeState(LPaneState::kRelayout);
  EXPECT_EQ(list.measures, 3);
}

}  // namespace

}  // namespace text_list_pane_test
