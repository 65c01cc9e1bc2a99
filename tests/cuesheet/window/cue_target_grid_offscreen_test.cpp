// The target header, a grid of three targets by four cues and the transport
// frame in a window on the Qt desktop: every cell shows the operations of its
// cue and target and nothing else, and the play button's picture turns green
// while playing.
// Set QUORVANE_CUE_GRID_PNG to a path to keep the grabbed picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "cuesheet/window/cue_target_grid.h"
#include "cuesheet/window/cue_target_list.h"
#include "cuesheet/window/cue_transport_frame.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_target_grid_offscreen_test {

namespace {

class Root : public LHandler {};

constexpr int32_t kColumnWidth = 130;
constexpr int32_t kRowHeight = 44;
constexpr int32_t kHeaderHeight = 36;

QImage Grab(LFrame& window) {
  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  return widget->grab().toImage();
}

// Pixels inside `rect` dark enough to be text.
int DarkPixels(const QImage& picture, const CLRect& rect) {
  int dark = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
    }
  }
  return dark;
}

bool HasGreen(const QImage& picture, const CLRect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.green() > 120 && c.red() < 80 && c.blue() < 80) return true;
    }
  }
  return false;
}

TEST(CueTargetGridQt, CellsShowTheirOperationsAndPlayTurnsGreen) {
  layout_support::UseAppResources();
  CCueSheetDoc doc(nullptr);
  // Which cells hold operations: cue by cue, the modules addressed.
  const std::vector<std::vector<std::string>> sheet = {{"A", "C"}, {"B"}, {}, {"A", "B", "C", "A"}};
  int32_t time = 0;
  for (const auto& modules : sheet) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time += 1000);
    LRec* record = doc.CueAt(doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false));
    for (const std::string& module : modules) {
      doc.InsertOperation(nullptr, record, 100, CCueSheetDoc::NewOperation("Monitor", module, 0, "scene " + module));
    }
  }
  ASSERT_EQ(doc.TargetCount(), 3u);

  Root root;
  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  const int32_t width = 3 * kColumnWidth;
  CCsCtlFrame transport(&window);
  const int32_t transport_height = transport.PrefHeight(0);
  const int32_t grid_top = transport_height + kHeaderHeight;
  window.SetWindowContentRect({40, 40, 40 + std::max(width, transport.PrefWidth(0)), 40 + grid_top + 4 * kRowHeight});
  transport.SetFrame({0, 0, transport.PrefWidth(0), transport_height});
  CCsTgtList header(&window, &window, doc);
  header.SetFrame({0, transport_height, width, grid_top});
  header.SetColumnWidth(kColumnWidth);
  CCsTgtCueList grid(&window, &window, doc);
  grid.SetFrame({0, grid_top, width, grid_top + 4 * kRowHeight});
  grid.SetCellExtent(kColumnWidth, kRowHeight);

  const QImage picture = Grab(window);
  if (const char* keep = std::getenv("QUORVANE_CUE_GRID_PNG")) picture.save(keep, "PNG");
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      const std::string module = doc.TargetAt(column)->GetString(kCueOpModuleName).ToString();
      int operations = 0;
      for (const std::string& each : sheet[static_cast<size_t>(row)]) operations += each == module;
      const CLRect cell = grid.CellRect({column, row});
      // The text of an operation, one line each, inside the cell.
      const CLRect first_line{cell.left, cell.top, cell.right, cell.top + 14};
      EXPECT_EQ(DarkPixels(picture, first_line) > 10, operations > 0) << "cell " << column << ", " << row;
      const CLRect second_line{cell.left, cell.top + 16, cell.right, cell.top + 30};
      EXPECT_EQ(DarkPixels(picture, second_line) > 10, operations > 1) << "cell " << column << ", " << row;
    }
  }
  EXPECT_GT(DarkPixels(picture, {0, transport_height, kColumnWidth, grid_top}), 10) << "the header's label";

  const CLRect play = transport.Play().Frame();
  EXPECT_FALSE(HasGreen(picture, play));
  transport.SetPlayState(true);
  EXPECT_TRUE(HasGreen(Grab(window), play));
  transport.SetPlayState(false);
  EXPECT_FALSE(HasGreen(Grab(window), play));
}

}  // namespace

}  // namespace cue_target_grid_offscreen_test
