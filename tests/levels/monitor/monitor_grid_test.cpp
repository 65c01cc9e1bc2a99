#include "levels/monitor/monitor_grid.h"

#include <gtest/gtest.h>

#include <limits>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace monitor_grid_test {

TEST(MonitorGrid, AspectGivesColumnsAndRowsOfTheEightGroups) {
  struct Case {
    double aspect;
    SMonitorGrid grid;
  };
  const Case cases[] = {
      {1, {3, 3}},    {8, {8, 1}},     {0.5, {2, 4}}, {1.9, {3, 3}}, {2, {4, 2}},
      {0.01, {1, 8}}, {1000, {8, 1}},  {0, {1, 8}},   {-3, {1, 8}},
      {std::numeric_limits<double>::quiet_NaN(), {1, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(MonitorGridFor(c.aspect), c.grid) << "aspect " << c.aspect;
}

TEST(MonitorGrid, ProposedSizeIsMeasuredInGroupCells) {
  // Cells 130 x 80: a window 390 wide and 240 high is three cells square.
  EXPECT_EQ(MonitorGridForSize(390, 240, 130, 80), (SMonitorGrid{3, 3}));
  // A degenerate proposal or cell still gives a grid.
  EXPECT_EQ(MonitorGridForSize(0, 0, 0, 0), (SMonitorGrid{3, 3}));
  EXPECT_EQ(MonitorGridForSize(1040, 80, 130, 80), (SMonitorGrid{8, 1}));
}

}  // namespace monitor_grid_test
