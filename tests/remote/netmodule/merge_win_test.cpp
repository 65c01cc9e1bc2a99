// The merge map window: the grid of 512 channel cells, the selection written
// to the 'CHMG' record as a 64-byte mask, the record's changes selecting
// cells again, and where the window opens (from an Art-Net window).
#include "remote/netmodule/merge_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/records/param_list.h"
#include "remote/artnet/artnet_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/net_module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace merge_win_test {

namespace {

using net_module_test::Bytes;
using net_module_test::Command;

class MergeWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterNetModuleSchemas();
    map = std::make_unique<CRecNotifier>(LRec::Create(&MergeMapSchema()));
    window = std::make_unique<CMergeWin>(&owner, nullptr, *map, "Art-Net #1", nullptr);
  }
  void TearDown() override {
    window.reset();
    map.reset();
    window_support::WindowTest::TearDown();
  }
  Bytes Stored() const {
    const auto items = map->Root()->U8Items(kMergeMapBytes);
    return Bytes(items.begin(), items.end());
  }
  CLRegion Cells(std::initializer_list<CLPoint> cells) {
    CLRegion region;
    for (CLPoint cell : cells) region.Union(CLRect{cell.x, cell.y, cell.x + 1, cell.y + 1});
    return region;
  }

  window_support::WindowOwner owner;
  std::unique_ptr<CRecNotifier> map;
  std::unique_ptr<CMergeWin> window;
};

TEST_F(MergeWin, SevenColumnsGiveSeventyFourRowsWithChannel512AloneInTheLast) {
  CMergeList& list = window->List();
  list.SetColumnCount(7);
  EXPECT_EQ(list.Columns(), 7);
  EXPECT_EQ(list.Rows(), 74);
  EXPECT_EQ(list.ChannelAt({0, 0}), 1);
  EXPECT_EQ(list.ChannelAt({6, 0}), 7);
  EXPECT_EQ(list.ChannelAt({0, 1}), 8);
  EXPECT_EQ(list.ChannelAt({0, 73}), 512);
  for (int32_t column = 1; column < 7; ++column) EXPECT_EQ(list.ChannelAt({column, 73}), 0) << column;
  list.SetColumnCount(1);
  EXPECT_EQ(list.Rows(), 512);
  EXPECT_EQ(window->Title(), "Merge Map Art-Net #1");
}

TEST_F(MergeWin, SelectingChannelsOneAndNineStoresTheirBits) {
  CMergeList& list = window->List();
  list.SetColumnCount(8);
  list.SetSelection(Cells({{0, 0}, {0, 1}}));  // channels 1 and 9
  Bytes expected(64, 0);
  expected[0] = 0x01;
  expected[1] = 0x01;
  EXPECT_EQ(Stored(), expected);
  // Channel 512 is the top bit of the last byte.
  list.SetSelection(Cells({{7, 63}}));
  expected.assign(64, 0);
  expected[63] = 0x80;
  EXPECT_EQ(Stored(), expected);
  list.ClearSelection();
  EXPECT_EQ(Stored(), Bytes(64, 0));
}

TEST_F(MergeWin, ARecordChangedElsewhereSelectsItsChannelsAndAShortOneCoversFewer) {
  CMergeList& list = window->List();
  list.SetColumnCount(10);
  const uint8_t mask[] = {0x81, 0x00, 0x02};  // channels 1, 8 and 18
  LRecRef(map->Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask, 3);
  std::vector<int32_t> selected;
  for (int32_t channel = 1; channel <= 512; ++channel) {
    if (list.Selection().Contains(list.CellOf(channel))) selected.push_back(channel);
  }
  EXPECT_EQ(selected, (std::vector<int32_t>{1, 8, 18}));
  EXPECT_EQ(Stored(), Bytes(mask, mask + 3));  // taking it changed nothing back
  // Another grid keeps the channels, not the cells.
  list.SetColumnCount(3);
  EXPECT_TRUE(list.Selection().Contains(list.CellOf(18)));
  EXPECT_FALSE(list.Selection().Contains({0, 6}));  // channel 19
  EXPECT_EQ(Stored(), Bytes(mask, mask + 3));
}

class MergeWinOfModule : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    rig = std::make_unique<net_module_test::Rig>();
    module = std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &rig->driver, rig->Links());
  }
  void TearDown() override {
    module.reset();
    rig.reset();
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<net_module_test::Rig> rig;
  std::unique_ptr<CArtNetWin> module;
};

TEST_F(MergeWinOfModule, OpensAtTheStoredPlaceOnceAndStoresWhereItWasMoved) {
  LParamList::SetPlace(rig->settings->NamedValues(), kMergeWinPlaceKey, {100, 120, 400, 420});
  Command(*module, "cAnMrgWin");
  CMergeWin* merge = module->MergeWindow();
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->WindowContentRect(), (CLRect{100, 120, 400, 420}));
  Command(*module, "cAnMrgWin");
  EXPECT_EQ(module->MergeWindow(), merge);  // made on first use only
  merge->SetWindowContentRect({50, 60, 350, 360});
  EXPECT_EQ(LParamList::GetPlace(rig->settings->NamedValues(), kMergeWinPlaceKey),
            (std::array<int32_t, 4>{50, 60, 350, 360}));
  // Selecting in the window reaches the hub once the module receives.
  merge->List().SetColumnCount(4);
  merge->List().SelectCell({1, 0});  // channel 2
  EXPECT_EQ(MergeMapMask(module->MergeMap().Root()).bits[0], 0x02);
  net_module_test::Choose(*module, module->ModePopup(), CNetBaseWin::kModeReceive);
  EXPECT_TRUE(rig->hub.UniverseHasMask(module->Client()));
}

TEST_F(MergeWinOfModule, AnInvalidStoredPlaceIsNotUsed) {
  LParamList::SetPlace(rig->settings->NamedValues(), kMergeWinPlaceKey, {400, 120, 100, 420});
  Command(*module, "cAnMrgWin");
  ASSERT_NE(module->MergeWindow(), nullptr);
  EXPECT_NE(module->MergeWindow()->WindowContentRect().left, 400);
}

}  // namespace

}  // namespace merge_win_test
