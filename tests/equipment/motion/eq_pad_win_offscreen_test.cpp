// The pad window drawn by the Qt backend: the dark pad filling the window,
// the cross through its centre and the marker on the point, which follows
// the point. Set QUORVANE_PAD_SHOT to a file name to keep the picture.
#include "equipment/motion/eq_pad_win.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdlib>

#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"

namespace eq_pad_win_offscreen_test {
namespace {

class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

QImage Grab(LFrame& window) {
  QApplication::processEvents();
  return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->grab().toImage();
}

TEST(EqPadWinOffscreen, DrawsTheCrossAndTheMarkerOnThePoint) {
  layout_support::UseAppResources();
  CEqPadWin::ForgetLastPlaceForTesting();
  Owner owner;
  CEqPadWin window(&owner, nullptr);
  window.SetWindowContentRect({40, 40, 40 + 200, 40 + 160});
  window.ShowWindow();
  window.Pad().SetPoint(0.25f, 0.75f);
  const QImage shot = Grab(window).convertToFormat(QImage::Format_RGB32);
  if (const char* keep = std::getenv("QUORVANE_PAD_SHOT")) shot.save(keep, "PNG");
  ASSERT_EQ(shot.size(), QSize(200, 160));
  const QColor pad = shot.pixelColor(20, 20);
  EXPECT_EQ(pad, QColor(0x20, 0x20, 0x24));
  EXPECT_NE(shot.pixelColor(100, 20), pad) << "the vertical line";
  EXPECT_NE(shot.pixelColor(20, 80), pad) << "the horizontal line";
  EXPECT_EQ(shot.pixelColor(50, 120), QColor(0xff, 0xd0, 0x40)) << "the marker";
  EXPECT_EQ(shot.pixelColor(150, 40), pad) << "no marker where the point is not";
  window.Pad().SetPoint(0.75f, 0.25f);
  const QImage moved = Grab(window).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(moved.pixelColor(150, 40), QColor(0xff, 0xd0, 0x40));
  EXPECT_EQ(moved.pixelColor(50, 120), pad) << "the old marker is gone";
  CEqPadWin::ForgetLastPlaceForTesting();
}

}  // namespace
}  // namespace eq_pad_win_offscreen_test
