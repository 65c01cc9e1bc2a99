// The pair-list and parallel views of one patch on the Qt backend
// (tests/support/offscreen/patch_views_scene.h, the scenes "patchpairs" and
// "patchpara" of quorvane-shot), read back from the window's pixels: the
// selected column of the pair list is painted in the highlight colour over
// its whole width, which follows the names flag; the parallel view's output
// cells stand under their input cells and show the same outputs. Set
// QUORVANE_PATCH_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <cstdlib>
#include <string>

#include "tests/support/layout_support.h"
#include "tests/support/offscreen/patch_views_scene.h"
#include "tests/support/offscreen/window_grab.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_views_offscreen_test {

namespace {

QImage GrabAndKeep(LFrame& window, const char* name) {
  const QImage picture = window_grab::Grab(window);
  if (const char* folder = std::getenv("QUORVANE_PATCH_SHOTS")) {
    picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
  return picture;
}

// A list's rectangle in the window (the view fills the window; the list
// sits in the view's scroll frame).
CLRect InWindow(const CLRect& rect, const LFrame& scroll) {
  CLRect moved = rect;
  moved.Offset(scroll.Frame().left, scroll.Frame().top);
  return moved;
}

class PatchViewsOffscreen : public testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    patch_views_scene::FillPatch(set);
  }
  CPatchSet set;
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);
};

TEST_F(PatchViewsOffscreen, SelectedPairIsHighlightedAcrossItsColumnWhichNamesWiden) {
  patch_views_scene::Scene scene(set, false);
  CPatchAltList& list = scene.pairs->List();
  list.SelectCell({5, 0});
  for (const bool names : {true, false}) {
    SCOPED_TRACE(names);
    scene.view->SetShowNames(names);
    const QImage picture = GrabAndKeep(*scene.window, names ? "patchpairs-names" : "patchpairs");
    ASSERT_FALSE(picture.isNull());
    const CLRect cell = InWindow(list.CellRect({5, 0}), scene.pairs->Scroll());
    const int32_t y = cell.bottom - 20;  // below the fields
    EXPECT_EQ(picture.pixelColor(cell.left + 1, y), highlight);
    EXPECT_EQ(picture.pixelColor(cell.right - 4, y), highlight);
    EXPECT_NE(picture.pixelColor(cell.right + 4, y), highlight) << "the next column";
    EXPECT_NE(picture.pixelColor(cell.left - 6, y), highlight) << "the column before";
    // Text was written in the selected column's input field.
    CPatchCell& prototype = *static_cast<CPatchCell*>(list.PrototypeCell());
    const CLRect field = prototype.Input().Frame();
    bool written = false;
    for (int32_t x = cell.left + field.left + 3; x < cell.left + field.right - 3 && !written; ++x) {
      for (int32_t row = cell.top + field.top + 3; row < cell.top + field.bottom - 3 && !written; ++row) {
        const QColor color = picture.pixelColor(x, row);
        written = color.lightness() < 100;
      }
    }
    EXPECT_TRUE(written);
  }
  // The columns are narrower without names.
  scene.view->SetShowNames(true);
  const int32_t wide = list.CellWidth();
  scene.view->SetShowNames(false);
  EXPECT_LT(list.CellWidth(), wide);
}

TEST_F(PatchViewsOffscreen, ParallelViewShowsTheSamePatchUnderItsInputs) {
  patch_views_scene::Scene pairs(set, false);
  patch_views_scene::Scene para(set, true);
  CPatchParaFrame& view = *para.para;
  view.SetShowNames(true);
  view.Outputs().SelectCell({8, 1});
  const QImage picture = GrabAndKeep(*para.window, "patchpara");
  ASSERT_FALSE(picture.isNull());
  GrabAndKeep(*pairs.window, "patchpairs-beside");

  // One column per input, in the order the pairs name them; the outputs of
  // each under it.
  ASSERT_EQ(view.Inputs().Columns(), 9);
  const uint16_t inputs[] = {11, 12, 13, 14, 1, 2, 3, 4, 5};
  for (int32_t column = 0; column < 9; ++column) {
    auto* cell = static_cast<CPatchParaInCell*>(view.Inputs().PrepareCellAt({column, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Input().GetValue(), inputs[column]);
    const CLRect in = InWindow(view.Inputs().CellRect({column, 0}), view.Scroll());
    const CLRect out = InWindow(view.Outputs().CellRect({column, 0}), view.Scroll());
    EXPECT_EQ(in.left, out.left) << "the columns line up";
    EXPECT_EQ(in.Width(), out.Width());
    EXPECT_LE(in.bottom, out.top);
  }
  EXPECT_EQ(static_cast<CPatchParaOutCell*>(view.Outputs().PrepareCellAt({8, 1}))->Output().GetValue(), 9.0f);
  // The selected output's cell shows the highlight in its margin, outside
  // its border; an unselected one does not.
  const CLRect selected = InWindow(view.Outputs().CellRect({8, 1}), view.Scroll());
  EXPECT_EQ(picture.pixelColor(selected.left, selected.top + 10), highlight);
  const CLRect other = InWindow(view.Outputs().CellRect({8, 0}), view.Scroll());
  EXPECT_NE(picture.pixelColor(other.left, other.top + 10), highlight);
}

}  // namespace

}  // namespace patch_views_offscreen_test
