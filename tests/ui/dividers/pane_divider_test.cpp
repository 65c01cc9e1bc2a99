// Pane dividers: how a size change is spread over the panes (tables of
// sizes, preferred sizes and changes, plus seeded random runs for the exact
// pixel sum), the limits of a band drag, and a drag's notification.
#include "ui/dividers/pane_divider.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pane_divider_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

class SizedPane : public LPane {
 public:
  SizedPane(LPane* parent, int32_t preferred) : LPane(parent, parent), m_preferred(preferred) {}
  int32_t PrefWidth(int32_t hint) override { return hint < 0 ? 0 : m_preferred; }
  int32_t PrefHeight(int32_t hint) override { return hint < 0 ? 0 : 10; }

 private:
  int32_t m_preferred;
};

struct Row {
  RecordingOwner owner;
  TestFrame parent{&owner, {0, 0, 1000, 100}};
  CPaneDivider divider{&parent};
  std::vector<std::unique_ptr<SizedPane>> panes;

  Row(const std::vector<int32_t>& preferred, int32_t width) {
    for (int32_t pref : preferred) panes.push_back(std::make_unique<SizedPane>(&divider, pref));
    divider.SetFrame({0, 0, width, 40});
  }
  // Lays the panes out at the given sizes, bands between them.
  void SetSizes(const std::vector<int32_t>& sizes) {
    int32_t x = 0;
    for (size_t index = 0; index < sizes.size(); ++index) {
      panes[index]->SetFrame({x, 0, x + sizes[index], 40});
      x += sizes[index] + CPaneDivider::kBand;
    }
  }
  std::vector<int32_t> Sizes() const {
    std::vector<int32_t> sizes;
    for (const auto& pane : panes) sizes.push_back(static_cast<int32_t>(pane->Frame().Width()));
    return sizes;
  }
  // Each pane starts a band after the one before.
  bool Contiguous() const {
    for (size_t index = 1; index < panes.size(); ++index) {
      if (panes[index]->Frame().left != panes[index - 1]->Frame().right + CPaneDivider::kBand) return false;
    }
    return panes.empty() || panes[0]->Frame().left == 0;
  }
};

TEST(PaneDivider, SpreadsAChangeByPreferredSizesSlackAndSize) {
  struct Case {
    const char* what;
    std::vector<int32_t> preferred;
    std::vector<int32_t> before;
    int32_t change;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      // Slack 40 and 20: the 30 pixels come off in proportion to it.
      {"shrink within slack", {20, 20, 20}, {60, 40, 20}, -30, {40, 30, 20}},
      // Slack 10 is gone first, the other 20 come off the preferred sizes
      // 20, 20, 40 in proportion.
      {"shrink past slack", {20, 20, 40}, {30, 20, 40}, -30, {15, 15, 30}},
      // The pane below its preference is served first, then the rest
      // follows size (20, 40, 20 of 80).
      {"grow restores deficit", {20, 20, 20}, {10, 40, 20}, 30, {25, 50, 25}},
      // Less growth than the deficit: the deficit is restored from slack.
      {"grow less than deficit", {30, 20}, {10, 40}, 10, {30, 30}},
      {"rounding keeps the sum", {0, 0, 0}, {1, 1, 1}, 2, {2, 2, 1}},
      {"no change, no deficit", {10, 10}, {30, 50}, 0, {30, 50}},
  };
  for (const Case& c : cases) {
    Row row(c.preferred, 1000);
    row.SetSizes(c.before);
    row.divider.RelayoutRange(c.change, 0, static_cast<int32_t>(c.preferred.size()) - 1);
    EXPECT_EQ(row.Sizes(), c.after) << c.what;
    EXPECT_TRUE(row.Contiguous()) << c.what;
    EXPECT_EQ(row.panes[0]->Frame().bottom, 40) << c.what;
  }
}

TEST(PaneDivider, SizesAlwaysAddUpToTheChange) {
  std::mt19937 random(1234);
  for (int run = 0; run < 500; ++run) {
    const int count = 1 + static_cast<int>(random() % 5);
    std::vector<int32_t> preferred, sizes;
    int32_t total = 0;
    for (int index = 0; index < count; ++index) {
      preferred.push_back(static_cast<int32_t>(random() % 60));
      sizes.push_back(static_cast<int32_t>(random() % 80));
      total += sizes.back();
    }
    const int32_t change = static_cast<int32_t>(random() % 121) - 60;
    if (total + change < 0) continue;
    Row row(preferred, 2000);
    row.SetSizes(sizes);
    row.divider.RelayoutRange(change, 0, count - 1);
    int32_t sum = 0;
    for (int32_t size : row.Sizes()) {
      EXPECT_GE(size, 0) << run;
      sum += size;
    }
    EXPECT_EQ(sum, total + change) << run;
    EXPECT_TRUE(row.Contiguous()) << run;
  }
}

TEST(PaneDivider, ResizingTheDividerSpreadsTheDifference) {
  Row row({30, 40, 50}, 300);
  // Fresh layout: 290 pixels shared by preferred size.
  EXPECT_EQ(row.Sizes(), (std::vector<int32_t>{72, 96, 122}));
  row.divider.SetFrame({0, 0, 200, 40});
  std::vector<int32_t> sizes = row.Sizes();
  EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], 190);
  for (size_t index = 0; index < sizes.size(); ++index) EXPECT_GE(sizes[index], row.panes[index]->PrefWidth(0));
  EXPECT_TRUE(row.Contiguous());
}

class DividerDrag : public ::testing::Test {
 protected:
  void Mouse(LEventId id, int32_t x) {
    mouse.Update(nullptr, {x, 20}, 0);
    LMessage(id, &mouse, &row.divider).Send();
  }
  void Drag(int32_t from, int32_t to) {
    Mouse(LMouse_Click, from);
    Mouse(LMouse_Move, to);
    Mouse(LMouse_Release, to);
  }

  LMouseState mouse;
  Row row{{30, 40, 50}, 300};
};

TEST_F(DividerDrag, BandDragNeverPushesAPaneBelowItsPreferredSize) {
  // Bands after pane 0 at 72..77, after pane 1 at 173..178.
  ASSERT_EQ(row.divider.GetSplitPos(0), 72);
  ASSERT_EQ(row.divider.GetSplitPos(1), 173);
  Drag(74, 1000);
  std::vector<int32_t> sizes = row.Sizes();
  EXPECT_EQ(sizes, (std::vector<int32_t>{200, 40, 50}));
  Drag(row.divider.GetSplitPos(1) + 2, -1000);
  sizes = row.Sizes();
  EXPECT_GE(sizes[0], 30);
  EXPECT_EQ(sizes[1], 40);
  EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], 290);
  EXPECT_TRUE(row.Contiguous());
  EXPECT_EQ(row.divider.DragPos(), -1);
  int changes = 0;
  for (const auto& seen : row.owner.seen) changes += seen.id == std::string(CPaneDivider_Change);
  EXPECT_EQ(changes, 2);
}

TEST_F(DividerDrag, ClickOffABandIsNotADrag) {
  Mouse(LMouse_Click, 40);
  EXPECT_EQ(row.divider.DragPos(), -1);
  EXPECT_EQ(row.divider.HitTest({40, 20}), &*row.panes[0]);
  EXPECT_EQ(row.divider.HitTest({74, 20}), &row.divider);
}

TEST_F(DividerDrag, SplitPositionsAreHeldToTheLimits) {
  row.divider.SetSplitPos(0, 5);
  EXPECT_EQ(row.divider.GetSplitPos(0), 30);
  EXPECT_EQ(row.Sizes()[0], 30);
  row.divider.SetSplitPos(1, 290);
  EXPECT_EQ(row.Sizes()[2], 50);
  EXPECT_EQ(row.divider.GetSplitPos(5), -1);
}

TEST(PaneDivider, HiddenPanesTakeNoPart) {
  Row row({30, 40, 50}, 300);
  row.divider.ShowPane(1, false);
  EXPECT_EQ(row.divider.GetSplitPos(0), row.panes[2]->Frame().left - CPaneDivider::kBand);
  EXPECT_EQ(row.panes[0]->Frame().Width() + row.panes[2]->Frame().Width(), 295);
  EXPECT_EQ(row.divider.PrefWidth(0), 30 + 50 + CPaneDivider::kBand);
}

}  // namespace

}  // namespace pane_divider_test
