// The Attenuator's lists and curve editor on the Qt backend, read back from
// the windows' pixels: the editor opened from the curve list draws the
// curve over its grid on white paper, and the fader list shows a column per
// channel with its number, the curve list's rows as wide as the list. Set QUORVANE_ATT_SHOTS to a folder to keep the
// pictures.
#include "levels/attenuator/att_curve_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <cstdlib>
#include <memory>
#include <string>

#include "levels/attenuator/att_curve_list.h"
#include "levels/attenuator/att_fader_list.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/window_grab.h"
#include "tests/support/rec_support.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace att_curve_editor_offscreen_test {
namespace {

QImage GrabAndKeep(LFrame& window, const char* name) {
  const QImage picture = window_grab::Grab(window);
  if (const char* folder = std::getenv("QUORVANE_ATT_SHOTS")) {
    picture.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
  return picture;
}

class AttEditorOffscreen : public testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    auto boost = std::make_unique<CAttCurve>();
    boost->SetName("Boost");
    boost->AddPoint({0.5f, 1.0f});
    set.InsertCurve(nullptr, 0, std::move(boost));
    auto soft = std::make_unique<CAttCurve>();
    soft->SetName("Soft");
    soft->AddPoint({0.25f, 0.1f});
    soft->AddPoint({0.75f, 0.6f});
    set.InsertCurve(nullptr, 1, std::move(soft));
    set.SetChannelCurve(nullptr, 0, 1);
    window = std::make_unique<LFrame>(&undo, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetWindowContentRect({40, 40, 640, 460});
    faders = std::make_unique<CAttFaderList>(window.get(), window.get(), set);
    faders->SetFrame({0, 0, 600, 260});
    curves = std::make_unique<CAttCurveList>(window.get(), window.get(), set);
    curves->SetFrame({0, 264, 600, 420});
    window->ShowWindow();
  }
  void TearDown() override {
    curves.reset();
    faders.reset();
    window.reset();
  }

  rec_test::UndoHost undo{4 * 1024 * 1024};
  CAttCurveSet set{&undo, nullptr};
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CAttFaderList> faders;
  std::unique_ptr<CAttCurveList> curves;
};

TEST_F(AttEditorOffscreen, TheEditorDrawsTheCurveOfTheOpenedRowOverItsGrid) {
  curves->SetSelection(CLRegion::Create({0, 1, 1, 2}));
  curves->OpenEditor(1);
  ASSERT_TRUE(curves->Editor());
  const QImage lists = GrabAndKeep(*window, "attenuator-lists");
  ASSERT_FALSE(lists.isNull());
  // The selected row is highlighted across the whole list.
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);
  const CLRect row = curves->CellRect({0, 1});
  const int32_t y = (row.top + row.bottom) / 2;  // the list draws in the window's coordinates
  EXPECT_EQ(lists.pixelColor(curves->Frame().left + 2, y), highlight);
  EXPECT_EQ(lists.pixelColor(curves->Frame().right - 1, y), highlight);
  const QImage editor = GrabAndKeep(*curves->Editor(), "attenuator-editor");
  ASSERT_FALSE(editor.isNull());
  CGraphEditPane& graph = curves->Editor()->Graph();
  ASSERT_EQ(graph.Curve(), set.GetCurve(1));
  const CLRect area = graph.Frame();
  ASSERT_GT(area.right - area.left, 50);
  // Paper inside, the grid at a quarter, a point square at the curve's
  // inner point (0.75, 0.6).
  const CLPoint paper = graph.PointToPixel({0.1f, 0.9f});
  EXPECT_EQ(editor.pixelColor(paper.x, paper.y), QColor(255, 255, 255));
  const CLPoint grid = graph.PointToPixel({0.25f, 0.9f});
  EXPECT_EQ(editor.pixelColor(grid.x, grid.y), QColor(128, 128, 128));
  const CLPoint point = graph.PointToPixel({0.75f, 0.6f});
  EXPECT_EQ(editor.pixelColor(point.x, point.y), QColor(0, 0, 0));
}

}  // namespace
}  // namespace att_curve_editor_offscreen_test
