// A header frame over two text lists in a pane divider, drawn by the Qt
// backend (tests/support/offscreen/headers_scene.h), checked pixel by pixel
// where it matters and compared with headers.png beside this file. The PNG
// was made with
//   quorvane-shot scene headers headers.png
// and looked at; make it again the same way when the look changes on
// purpose.
#include "ui/headers/header_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/qt/desktop_qt.h"
#include "tests/support/offscreen/headers_scene.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace header_frame_offscreen_test {

namespace {

class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

TEST(HeadersOffscreen, HeaderListsAndDividerBandDrawAsTheKeptPicture) {
  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 40 + headers_scene::kWidth, 40 + headers_scene::kHeight});
  {
    headers_scene::Scene scene(window);
    window.ShowWindow();
    QApplication::processEvents();
    const QImage shot = static_cast<platform::qt::QtWindow*>(window.Window()->Native())
                            ->Widget()
                            ->grab()
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(headers_scene::kWidth, headers_scene::kHeight));

    // The band between the lists: a white left edge, grey 192 inside, grey
    // 128 on the right.
    const int band = headers_scene::kDivider.left + scene.divider.GetSplitPos(0);
    const int y = 80;
    EXPECT_EQ(shot.pixelColor(band, y), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(band + 2, y), QColor(192, 192, 192));
    EXPECT_EQ(shot.pixelColor(band + 4, y), QColor(128, 128, 128));
    // The header's second label starts just right of the band.
    EXPECT_GT(scene.header.Item(1)->Frame().left + headers_scene::kHeader.left, band + 4);
    // The selected row and the selected label share the selection colour.
    const CLRect row = scene.names->list.CellRect({0, 2});
    const QColor selection = shot.pixelColor(headers_scene::kDivider.left + 150,
                                             headers_scene::kDivider.top + (row.top + row.bottom) / 2);
    EXPECT_NE(selection, shot.pixelColor(headers_scene::kDivider.left + 150, headers_scene::kDivider.top + 2));
    EXPECT_EQ(shot.pixelColor(headers_scene::kHeader.left + scene.header.Item(0)->Frame().right - 1,
                              headers_scene::kHeader.top + 1),
              selection);

    const char* source = std::getenv("QUORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const QImage kept = QImage(QString::fromStdString(std::string(source) + "/tests/ui/headers/headers.png"))
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(kept.size(), shot.size());
    int differing = 0;
    for (int py = 0; py < shot.height(); ++py) {
      for (int px = 0; px < shot.width(); ++px) differing += shot.pixel(px, py) != kept.pixel(px, py);
    }
    EXPECT_EQ(differing, 0) << "pixels that differ from headers.png";
  }
}

}  // namespace

}  // namespace header_frame_offscreen_test
