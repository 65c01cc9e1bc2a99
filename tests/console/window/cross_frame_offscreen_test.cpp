// The crossfader frame in a window on the Qt desktop: the crossfader slider
// lies across the frame, and a crossfade towards bank 0 turns Go on, lights
// the up triangle green and counts the edits down in red.
// Set QUORVANE_CROSS_FRAME_PNG to a path to keep the grabbed picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "console/window/console_context.h"
#include "console/window/cross_frame.h"
#include "engine/modules/last_used.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/console_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cross_frame_offscreen_test {

namespace {

class Root : public LHandler {};

// Whether some pixel inside `rect` is mostly `channel` (0 red, 1 green).
bool HasColour(const QImage& picture, const CLRect& rect, int channel) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      const int mine = channel == 0 ? c.red() : c.green();
      const int others = channel == 0 ? c.green() + c.blue() : c.red() + c.blue();
      if (mine > 150 && others < 100) return true;
    }
  }
  return false;
}

TEST(CrossFrameQt, TheSliderLiesAcrossAndAFadeLightsItsTriangleAndCountsDown) {
  layout_support::UseAppResources();
  engine_test::ManualHost host;
  console_test::ConsoleEngine engine(&host);
  SLastUsedValues last;
  CConsoleContext context = engine.Context(&host);
  context.last_used = &last;
  Root root;
  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 40 + 640, 40 + 140});
  CrossFrame cross(&window, &context, 256);
  cross.SetFrame({0, 0, 640, cross.PrefHeight(0)});
  cross.Place({250, 310, 370, 430, 490}, false, true);

  engine.fader.SetUpFade(12.0f);
  engine.output.StartCrossfade(0, nullptr);
  cross.RefreshDisplay();
  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  const QImage picture = widget->grab().toImage();
  if (const char* keep = std::getenv("QUORVANE_CROSS_FRAME_PNG")) picture.save(keep, "PNG");

  const auto sliders = widget->findChildren<QSlider*>();
  ASSERT_FALSE(sliders.empty());
  const QSlider* main = nullptr;
  for (const QSlider* slider : sliders) {
    if (slider->isVisible()) main = slider;
  }
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->orientation(), Qt::Horizontal);
  EXPECT_GT(main->width(), 500);
  EXPECT_EQ(main->value(), 256);

  const QPushButton* go = nullptr;
  for (const QPushButton* button : widget->findChildren<QPushButton*>()) {
    if (button->text() == "Go") go = button;
  }
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->isChecked());  // on while the fade runs
  EXPECT_TRUE(HasColour(picture, cross.UpIndicator().Frame(), 1));
  EXPECT_FALSE(HasColour(picture, cross.DownIndicator().Frame(), 1));
  EXPECT_EQ(cross.Edit(CrossFrame::kUpFade).GetText(), "12");
  EXPECT_TRUE(HasColour(picture, cross.Edit(CrossFrame::kUpFade).Frame(), 0));
}

}  // namespace

}  // namespace cross_frame_offscreen_test
