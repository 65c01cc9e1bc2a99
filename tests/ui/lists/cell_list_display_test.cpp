// A cell list's display flag (cells prepared again and measured, the parent
// asked for room) and the baselines of its cells' texts.
#include "ui/lists/cell_list_display.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/window_support.h"
#include "ui/frames/frame.h"
#include "ui/panes/text_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cell_list_display_test {

namespace {

using window_support::WindowOwner;

// A cell with a plain pane, then two text panes; names (flag 1) make it
// twice as wide.
class NamesCell : public CCellFrame {
 public:
  explicit NamesCell(CCellListPane* list)
      : CCellFrame(list), plain(this, this), first(this, this), second(this, this), m_list(*list) {
    plain.SetFrame({0, 0, 10, 10});
    first.SetFrame({4, 3, 40, 17});
    second.SetFrame({4, 20, 40, 34});
  }
  int32_t PrefWidth(int32_t) override { return m_list.DisplayFlag() ? 120 : 60; }
  int32_t PrefHeight(int32_t) override { return 40; }

  LPane plain;
  LTextPane first;
  LTextPane second;

 private:
  CCellListPane& m_list;
};

class NamesList : public CCellListPane {
 public:
  explicit NamesList(LFrame& window) : CCellListPane(&window, &window, 1, false, false) {}
  std::unique_ptr<CCellFrame> CreateCell() override { return std::make_unique<NamesCell>(this); }
  bool LoadCell(CCellFrame&, CLPoint) override { return true; }
  void PrepareCell(CCellFrame&) override { ++prepares; }
  int prepares = 0;
};

class CellListDisplayTest : public window_support::WindowTest {
 protected:
  WindowOwner owner;
};

TEST_F(CellListDisplayTest, ANewFlagPreparesTheCellsMeasuresThemAndAsksForRoom) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  {
    NamesList list(window);
    list.SetFrame({0, 0, 300, 50});
    list.InsertRows(0, 1);
    list.InsertColumns(0, 4);
    list.PrototypeCell();
    const int prepares = list.prepares;
    owner.received.clear();

    SetListDisplayFlag(list, 0);
    EXPECT_EQ(list.prepares, prepares) << "the same flag changes nothing";
    EXPECT_FALSE(owner.Got(LPane_Pref));

    SetListDisplayFlag(list, 1);
    EXPECT_EQ(list.DisplayFlag(), 1);
    EXPECT_GT(list.prepares, prepares);
    EXPECT_EQ(list.CellWidth(), 120);
    EXPECT_EQ(list.CellHeight(), 50) << "as high as the list";
    EXPECT_TRUE(owner.Got(LPane_Pref));
  }
}

TEST_F(CellListDisplayTest, BaselinesAreThoseOfThePrototypesFirstTwoTextPanes) {
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  {
    NamesList list(window);
    auto& cell = static_cast<NamesCell&>(*list.PrototypeCell());
    const int32_t baseline = cell.first.PrefHeight(LTextPane::kHintBaseline);
    EXPECT_EQ(GetCellTextBaselines(list), (CLPoint{3 + baseline, 20 + baseline}));
  }
}

}  // namespace

}  // namespace cell_list_display_test
