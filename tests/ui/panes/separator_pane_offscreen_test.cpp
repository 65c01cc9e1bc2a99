// Separator, text, image, border and picture panes drawn by the Qt backend
// in one window (tests/support/offscreen/simple_panes_scene.h), compared
// with simple_panes.png beside this file. The PNG was made with
//   quorvane-shot scene simplepanes simple_panes.png
// and looked at; make it again the same way when the look changes on
// purpose.
#include "ui/panes/separator_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/qt/desktop_qt.h"
#include "tests/support/offscreen/simple_panes_scene.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace separator_pane_offscreen_test {

namespace {

class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

QImage Grab(LFrame& window) {
  QApplication::processEvents();
  return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->grab().toImage();
}

TEST(SimplePanesOffscreen, TextImageSeparatorBorderAndPictureDrawAsTheKeptPicture) {
  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 40 + simple_panes_scene::kWidth, 40 + simple_panes_scene::kHeight});
  {
    simple_panes_scene::Scene scene(window);
    window.ShowWindow();
    const QImage shot = Grab(window).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(simple_panes_scene::kWidth, simple_panes_scene::kHeight));

    const QColor background = shot.pixelColor(5, 5);
    // The image pane fits 100 x 50 into 40 x 40: 40 x 20 at y = 10 of the pane.
    EXPECT_EQ(shot.pixelColor(131, 21), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(168, 38), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(150, 18), background);
    EXPECT_EQ(shot.pixelColor(150, 41), background);
    // The separator's two lines differ from the background and each other.
    EXPECT_NE(shot.pixelColor(100, 59), background);
    EXPECT_NE(shot.pixelColor(100, 59), shot.pixelColor(100, 60));
    EXPECT_EQ(shot.pixelColor(100, 57), background);
    // The border's one-pixel ring; the picture inside fits 100 x 50 into
    // 100 x 40: 80 x 40 centred.
    EXPECT_EQ(shot.pixelColor(10, 90), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(111, 90), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(15, 90), background);
    EXPECT_EQ(shot.pixelColor(25, 90), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(95, 90), QColor(0, 0, 255));
    // Some text was drawn in the text pane.
    bool ink = false;
    for (int y = 10; y < 30 && !ink; ++y) {
      for (int x = 10; x < 110 && !ink; ++x) ink = shot.pixelColor(x, y) != background;
    }
    EXPECT_TRUE(ink);

    const char* source = std::getenv("QUORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const QImage kept =
        QImage(QString::fromStdString(std::string(source) + "/tests/ui/panes/simple_panes.png"))
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(kept.size(), shot.size());
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) differing += shot.pixel(x, y) != kept.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "pixels that differ from simple_panes.png";
  }
}

}  // namespace

}  // namespace separator_pane_offscreen_test
