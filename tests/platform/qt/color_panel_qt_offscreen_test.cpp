// The Qt colour panel: a QColorDialog that reports the user's changes and
// answers a modal run closed by OK with the colour it showed; closed by
// Cancel it puts back, and answers, the colour it was opened with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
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

// Clicks a button of the visible dialog's button box, as the user does.
void ClickButton(QDialogButtonBox::StandardButton which) {
  QColorDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  auto* box = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QPushButton* button = box->button(which);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST(ColorPanelQt, AModalRunAnswersTheColourShownOnOkAndTheOpeningColourOnCancel) {
  struct Case {
    QDialogButtonBox::StandardButton button;
    PanelColor answer;
  };
  const PanelColor opening{0.3f, 0.6f, 0.9f, 1.0f};
  const PanelColor picked{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f};
  for (const Case& c : {Case{QDialogButtonBox::Ok, picked}, Case{QDialogButtonBox::Cancel, opening}}) {
    SCOPED_TRACE(c.button == QDialogButtonBox::Ok ? "OK" : "Cancel");
    g_heard.clear();
    int owner = 0;
    QTimer::singleShot(0, [&c] {
      QColorDialog* dialog = OpenDialog();
      ASSERT_NE(dialog, nullptr);
      dialog->setCurrentColor(QColor(10, 20, 30));  // as the user would
      ClickButton(c.button);
    });
    PanelColor color = opening;
    EXPECT_EQ(platform::SystemColorPanel().Open(true, color, &owner, Listen, false), platform::kColorPanelModalDone);
    EXPECT_NEAR(color.red, c.answer.red, 1e-6);
    EXPECT_NEAR(color.green, c.answer.green, 1e-6);
    EXPECT_NEAR(color.blue, c.answer.blue, 1e-6);
    EXPECT_EQ(color.alpha, 1.0f);
    // Every change reached the owner at once; after Cancel the last one it
    // heard is the opening colour, which it applies again.
    ASSERT_FALSE(g_heard.empty());
    EXPECT_NEAR(g_heard.back().red, c.answer.red, 1e-6);
    EXPECT_NEAR(g_heard.back().blue, c.answer.blue, 1e-6);
    QApplication::processEvents();
  }
}

TEST(ColorPanelQt, CancelOfAModelessPanelPutsBackTheOpeningColourOnce) {
  g_heard.clear();
  int owner = 0;
  PanelColor color{0.25f, 0.5f, 0.75f, 1.0f};
  ASSERT_EQ(platform::SystemColorPanel().Open(false, color, &owner, Listen, false), platform::kColorPanelOpened);
  ClickButton(QDialogButtonBox::Cancel);
  EXPECT_TRUE(g_heard.empty()) << "nothing changed, nothing to put back";
  platform::SystemColorPanel().Close(&owner, Listen);
  QApplication::processEvents();

  ASSERT_EQ(platform::SystemColorPanel().Open(false, color, &owner, Listen, false), platform::kColorPanelOpened);
  QColorDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->setCurrentColor(QColor(200, 0, 0));
  dialog->setCurrentColor(QColor(0, 200, 0));
  const size_t heard = g_heard.size();
  ClickButton(QDialogButtonBox::Cancel);
  ASSERT_EQ(g_heard.size(), heard + 1);
  EXPECT_EQ(g_heard.back(), color) << "exactly the colour the owner opened it with";
  EXPECT_FALSE(platform::SystemColorPanel().IsOpenFor(&owner, Listen));
  platform::SystemColorPanel().Close(&owner, Listen);
  QApplication::processEvents();
  EXPECT_EQ(OpenDialog(), nullptr);
}

TEST(ColorPanelQt, APanelOpenedFromAModalDialogTakesTheUsersClicks) {
  // A dialog of the program that asks for a colour is application-modal.
  QWidget asking;
  asking.setWindowModality(Qt::ApplicationModal);
  asking.show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &asking);

  g_heard.clear();
  int owner = 0;
  PanelColor color{0.25f, 0.5f, 0.75f, 1.0f};
  ASSERT_EQ(platform::SystemColorPanel().Open(false, color, &owner, Listen, false), platform::kColorPanelOpened);
  QColorDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the panel is not blocked by the dialog under it";
  dialog->setCurrentColor(QColor(200, 0, 0));
  EXPECT_FALSE(g_heard.empty()) << "changes are still reported at once";
  ClickButton(QDialogButtonBox::Cancel);
  EXPECT_FALSE(platform::SystemColorPanel().IsOpenFor(&owner, Listen)) << "Cancel reached the panel";
  EXPECT_EQ(g_heard.back(), color);
  platform::SystemColorPanel().Close(&owner, Listen);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), &asking) << "the dialog takes the input again";
}

}  // namespace

}  // namespace color_panel_qt_offscreen_test
