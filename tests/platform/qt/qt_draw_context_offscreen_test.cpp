// The QPainter drawing context: a window's pass limited to its paint region,
// clips and translations saved and restored, and the painter handed back as
// it was.
#include "platform/qt/qt_draw_context.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QWidget>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace qt_draw_context_offscreen_test {

namespace {

using platform::BlendMode;
using platform::Color;
using platform::Rect;
using platform::qt::QtDrawContext;

const Color kBlack = Color::Rgb(0, 0, 0);

// A widget that paints through the context, as a framework window does.
class PaintedWidget final : public QWidget {
 public:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    QtDrawContext context(painter, event->region());
    const Rect all[] = {{0, 0, width(), height()}};
    context.FillRects(all, Color::Rgb(255, 255, 255), BlendMode::kNormal);
    context.Save();
    context.Translate(10, 10);
    const Rect square[] = {{0, 0, 5, 5}};
    context.FillRects(square, kBlack, BlendMode::kNormal);
    context.Restore();
  }
};

TEST(QtDrawContext, WindowPassPaintsTheWidgetInContentCoordinates) {
  PaintedWidget widget;
  widget.resize(40, 30);
  const QImage shot = widget.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(40, 30));
  EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(14, 14), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(15, 15), qRgb(255, 255, 255));
  EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(QtDrawContext, PaintsOnlyInsideTheLimitAndHandsThePainterBackAsItWas) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  {
    QtDrawContext context(painter, QRegion(0, 0, 10, 20));
    context.Restore();  // nothing saved: ignored
    context.Save();
    context.Translate(5, 0);
    // A clip reaching past the limit is cut to it.
    const Rect clip[] = {{0, 0, 20, 10}};
    context.SetClip(clip);
    const Rect all[] = {{-5, 0, 15, 20}};
    context.FillRects(all, kBlack, BlendMode::kNormal);
    context.Save();  // left open: the context closes it
    context.SetClip({});
    context.FillRects(all, kBlack, BlendMode::kNormal);
  }
  EXPECT_FALSE(painter.hasClipping());
  EXPECT_TRUE(painter.transform().isIdentity());
  painter.end();
  // The clip is 5..25 x 0..10 on the image, the limit 0..10 x 0..20.
  EXPECT_EQ(image.pixel(5, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(9, 9), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(4, 0), qRgb(255, 255, 255));   // left of the clip
  EXPECT_EQ(image.pixel(10, 0), qRgb(255, 255, 255));  // past the limit
  EXPECT_EQ(image.pixel(5, 10), qRgb(255, 255, 255));  // below the clip
}

TEST(QtDrawContext, ImagesItCannotPaintOnGiveAContextThatPaintsNothing) {
  QImage null_image;
  QtDrawContext on_null(null_image);
  EXPECT_FALSE(on_null.IsActive());
  const Rect all[] = {{0, 0, 5, 5}};
  on_null.FillRects(all, kBlack, BlendMode::kNormal);  // no crash, no paint

  QtDrawContext& measuring = QtDrawContext::Measuring();
  EXPECT_TRUE(measuring.IsActive());
  measuring.FillRects(all, kBlack, BlendMode::kDifference);
}

}  // namespace

}  // namespace qt_draw_context_offscreen_test
