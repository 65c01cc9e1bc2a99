// The Qt colour panel: a QColorDialog that reports the user's changes and
// answers a modal run with the colour it showed when it closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <vector>

#include "platform/panels/color_panel.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_panel_qt_offscreen_test {

namespace {

using platform::PanelColor;

std::vector<PanelColor> g_heard;
void Listen(void* /*reference*/, const PanelColor& color, int event) {
  if (event == platform::kColorPanelChanged) g_heard.push_back(color);
}

QColorDialog* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QColorDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

TEST(ColorPanelQt, AUsersChangeReachesTheOwnerWithItsAlpha) {
  g_heard.clear();
  int owner = 0;
  PanelColor color{1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(platform::SystemColorPanel().Open(false, color, &owner, Listen, true), platform::kColorPanelOpened);
  QColorDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_TRUE(g_heard.empty()) << "showing the caller's colour is no change";
  dialog->setCurrentColor(QColor(0, 128, 255, 64));  // as the user would
  // The dialog moves colour and alpha one after the other: the last report
  // holds both.
  ASSERT_FALSE(g_heard.empty());
  EXPECT_NEAR(g_heard.back().green, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(g_heard.back().alpha, 64 / 255.0f, 1e-6);
  EXPECT_TRUE(platform::SystemColorPanel().IsOpenFor(&owner, Listen));
  platform::SystemColorPanel().Close(&owner, Listen);
  EXPECT_FALSE(platform::SystemColorPanel().IsOpenFor(&owner, Listen));
  QApplication::processEvents();
  EXPECT_EQ(OpenDialog(), nullptr);
}

TEST(ColorPanelQt, AModalRunClosedByTheUserAnswersTheColourShown) {
  g_heard.clear();
  int owner = 0;
  QTimer::singleShot(0, [] {
    QColorDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(10, 20, 30));
    dialog->reject();  // closed without OK: the colour shown still counts
  });
  PanelColor color{0.5f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(platform::SystemColorPanel().Open(true, color, &owner, Listen, false), platform::kColorPanelModalDone);
  EXPECT_NEAR(color.red, 10 / 255.0f, 1e-6);
  EXPECT_NEAR(color.blue, 30 / 255.0f, 1e-6);
  EXPECT_EQ(color.alpha, 1.0f);
  EXPECT_FALSE(g_heard.empty());
  QApplication::processEvents();
}

}  // namespace

}  // namespace color_panel_qt_offscreen_test
