// Embedded view frames on the Qt backend: the panes paint into the child
// widget that hosts them, at its place in the window.
#include "ui/frames/embedded_view_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/qt/desktop_qt.h"
#include "ui/draw/fill_rect.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace embedded_view_frame_offscreen_test {

namespace {

// The handler at the root for the window and the frame; it answers every message with an empty
// one.
class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

class ColorPane final : public LPane {
 public:
  ColorPane(LPane& parent, LHandle<LColorSpec> color) : LPane(&parent, &parent), m_color(std::move(color)) {}
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }

 private:
  LHandle<LColorSpec> m_color;
};

TEST(EmbeddedViewFrameOffscreen, PanesPaintIntoTheChildWidgetOfTheWindow) {
  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBackground(LColorSpec::FromRGB(0, 0, 255));
  window.SetWindowContentRect({40, 40, 160, 120});
  {
    // The frame lives in an inner block so that it is destroyed while the window still stands,
    // which the last check relies on.
    LEmbeddedViewFrame frame(&owner);
    frame.SetBackground(LColorSpec::FromRGB(200, 200, 200));
    frame.SetFrame({0, 0, 60, 40});
    ColorPane red(frame, LColorSpec::FromRGB(255, 0, 0));
    // The pane is placed in the frame's coordinates, while the view below is placed in the
    // window's.
    red.SetFrame({5, 5, 25, 15});
    auto& view = static_cast<platform::qt::QtEmbeddedView&>(*frame.View());
    // The view is 60 by 40, the same size as the frame, with its corner at (10, 20) in the window.
    view.SetFrame({10, 20, 70, 60});
    view.AttachTo(*window.Window()->Native());
    window.ShowWindow();
    // The window has to be shown and its pending events handled before the widgets are grabbed.
    QApplication::processEvents();

    ASSERT_NE(view.Widget(), nullptr);
    EXPECT_EQ(view.Widget()->parentWidget(), static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget());
    const QImage picture = view.Widget()->grab().toImage();
    // One picture pixel for each unit holds at a device pixel ratio of 1; the positions read below
    // depend on it.
    ASSERT_EQ(picture.size(), QSize(60, 40));
    // (10, 10) lies inside the pane's {5, 5, 25, 15}, while (40, 30) lies outside it and shows the
    // frame's background.
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(40, 30), QColor(200, 200, 200));

    const QImage whole =
        static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->grab().toImage();
    // The red pixel at (10, 10) in the view is at (20, 30) in the window. (5, 5) is left of and
    // above the view, so the window's own blue shows there.
    EXPECT_EQ(whole.pixelColor(10 + 10, 20 + 10), QColor(255, 0, 0)) << "the view sits at its frame in the window";
    EXPECT_EQ(whole.pixelColor(5, 5), QColor(0, 0, 255));
  }
  QApplication::processEvents();
  // The view was the window widget's only child, so an empty list proves that it was taken out.
  EXPECT_TRUE(static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->children().isEmpty())
      << "the frame took its view out of the window";
}

}  // namespace

}  // namespace embedded_view_frame_offscreen_test
