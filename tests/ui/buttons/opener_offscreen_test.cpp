// Openers and level meters on the Qt backend: the openers' shared pictures
// load from the packed resources, size the opener and draw in a window, and
// a level meter lights its share of the bar.
// buttons_strip.png beside this test is the review picture of every small
// control, made with `QT_QPA_PLATFORM=offscreen build/test/tests/tools/quorvane-shot
// scene buttons tests/ui/buttons/buttons_strip.png`; it is not compared.
#include "ui/buttons/opener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "platform/qt/desktop_qt.h"
#include "ui/buttons/level_meter.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace opener_offscreen_test {

namespace {

class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

TEST(OpenerOffscreen, SharedPicturesSizeTheOpenerAndDrawItsStateBesideALitMeter) {
  const LStr container = AppResourceFileLocation();
  ASSERT_FALSE(container.IsEmpty()) << "the build packs resources/ into " << kAppResourceFileName;
  auto file = std::make_unique<LResFile>(container);
  ASSERT_TRUE(file->IsOpen());
  DefaultResChain().Add(std::move(file));

  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBackground(LColorSpec::FromRGB(200, 200, 200));
  window.SetWindowContentRect(CLRect{40, 40, 140, 140});
  COpener closed(&window, &window);
  COpener opened(&window, &window);
  EXPECT_EQ(closed.PrefWidth(0), 13);
  EXPECT_EQ(closed.PrefHeight(0), 13);
  closed.SetFrame({10, 10, 23, 23});
  opened.SetFrame({40, 10, 53, 23});
  opened.SetState(true);
  CLevelMeter meter(&window, &window);
  meter.SetFrame({70, 0, 80, 100});
  meter.SetLevel(5);
  window.ShowWindow();
  QApplication::processEvents();

  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  const QColor background(200, 200, 200);
  const QColor triangle(96, 96, 96);
  EXPECT_EQ(picture.pixelColor(10 + 5, 10 + 6), triangle) << "closed: points right";
  EXPECT_EQ(picture.pixelColor(10 + 6, 10 + 9), background);
  EXPECT_EQ(picture.pixelColor(40 + 6, 10 + 5), triangle) << "opened: points down";
  EXPECT_EQ(picture.pixelColor(40 + 9, 10 + 6), background);
  EXPECT_EQ(picture.pixelColor(75, 90), QColor(0, 255, 0)) << "the lower half is lit";
  EXPECT_EQ(picture.pixelColor(75, 20), background);
}

}  // namespace

}  // namespace opener_offscreen_test
