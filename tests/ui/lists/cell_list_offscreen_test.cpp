// Cell lists on the Qt backend: the demo list (tests/support/cell_list_demo.h)
// in a window, read back from the window's pixels. Every row is drawn by the
// prototype cell; the selected row's background is standard colour 3 (the
// palette's highlight), the others the list's colour 6 (the palette's base),
// and the row without data shows only the list's background; a row's colour
// spans the whole list, however wide.
// cell_list_offscreen.png beside this test shows the same window; it was
// made with: quorvane-shot --size 220x150 scene celllist cell_list_offscreen.png
#include "ui/lists/cell_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "platform/qt/desktop_qt.h"
#include "tests/support/cell_list_demo.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cell_list_offscreen_test {

namespace {

using namespace cell_list_demo;

// Takes every message the window's frame sends to its owner.
class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

TEST(CellListOffscreen, DemoListShowsItsRowsWithTheSelectedOneInTheHighlightColour) {
  // As wide as its cells prefer, and wider: a row's colour spans the list.
  for (const int32_t width : {kCellWidth, kCellWidth + 120}) {
    SCOPED_TRACE(width);
    Owner owner;
    LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window.SetWindowContentRect({40, 40, 40 + width + 20, 190});
    window.SetBackground(LColorSpec::FromIndex(0));
    auto list = std::make_unique<DemoList>(window, CLRect{10, 10, 10 + width, 140});
    window.ShowWindow();
    QApplication::processEvents();

    auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
    const QImage picture = native->Widget()->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(width + 20, 150));
    const QPalette palette = QApplication::palette();
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Base);
    // A point of row `row` at (x, y) inside its cell.
    const auto at = [&](int32_t row, int32_t x, int32_t y) {
      return picture.pixelColor(10 + x, 10 + row * kCellHeight + y);
    };

    EXPECT_EQ(picture.pixelColor(5, 5), palette.color(QPalette::Window));  // the window around the list
    for (int32_t row = 0; row < 6; ++row) {
      SCOPED_TRACE(row);
      const QColor background = row == kSelectedRow ? highlight : base;
      EXPECT_EQ(at(row, 1, 1), background);
      EXPECT_EQ(at(row, kCellWidth - 2, kCellHeight - 2), background);
      EXPECT_EQ(at(row, width - 2, kCellHeight - 2), background) << "the row's colour reaches the list's right edge";
      const LRGB swatch = SwatchColor(row);
      const QColor swatch_or_nothing = row == kMissingRow ? base : QColor(swatch.red, swatch.green, swatch.blue);
      EXPECT_EQ(at(row, kSwatch.left + 6, kSwatch.top + 6), swatch_or_nothing);
    }
    // Some text was written in every row with data, and none in the missing
    // row: the name's band holds pixels of another colour than the row's.
    for (int32_t row = 0; row < 6; ++row) {
      const QColor background = row == kSelectedRow ? highlight : base;
      bool written = false;
      for (int32_t y = 3; y < 17 && !written; ++y) {
        for (int32_t x = 24; x < 130 && !written; ++x) written = at(row, x, y) != background;
      }
      EXPECT_EQ(written, row != kMissingRow) << row;
    }
    list.reset();
  }
}

}  // namespace

}  // namespace cell_list_offscreen_test
