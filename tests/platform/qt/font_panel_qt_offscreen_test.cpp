// The Qt font panel: a non-native QFontDialog that opens on the caller's
// font, reports the user's changes and answers a modal run with the font it
// showed when it closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDialog>
#include <QTimer>
#include <vector>

#include "platform/panels/font_panel.h"

namespace {

using platform::PanelFont;

std::vector<PanelFont> g_heard;
void Listen(void* /*reference*/, const PanelFont& font, int event) {
  if (event == platform::kFontPanelChanged) g_heard.push_back(font);
}

QFontDialog* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFontDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

TEST(FontPanelQt, OpensOnTheCallersFontAndReportsTheUsersChoice) {
  g_heard.clear();
  int owner = 0;
  PanelFont font{"", "DejaVu Sans", 14.0f, false, false};
  ASSERT_EQ(platform::SystemFontPanel().Open(false, font, &owner, Listen, platform::kFontPanelSize),
            platform::kFontPanelOpened);
  QFontDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->testOption(QFontDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog->currentFont().family(), "DejaVu Sans");
  EXPECT_EQ(dialog->currentFont().pointSizeF(), 14.0);
  EXPECT_TRUE(g_heard.empty()) << "showing the caller's font is no change";

  QFont chosen("DejaVu Serif");
  chosen.setPointSizeF(18.0);
  chosen.setBold(true);
  dialog->setCurrentFont(chosen);  // as the user would
  ASSERT_FALSE(g_heard.empty());
  EXPECT_EQ(g_heard.back().family, "DejaVu Serif");
  EXPECT_EQ(g_heard.back().size, 18.0f);
  EXPECT_FALSE(g_heard.back().bold) << "the face is not the caller's to change";

  platform::SystemFontPanel().Close(&owner, Listen);
  EXPECT_FALSE(platform::SystemFontPanel().IsOpenFor(&owner, Listen));
  QApplication::processEvents();
  EXPECT_EQ(OpenDialog(), nullptr);
}

TEST(FontPanelQt, AModalRunClosedByTheUserAnswersTheFontShown) {
  int owner = 0;
  QTimer::singleShot(0, [] {
    QFontDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSizeF(9.0);
    dialog->setCurrentFont(chosen);
    dialog->reject();  // closed without OK: the font shown still counts
  });
  PanelFont font{"", "DejaVu Sans", 12.0f, false, false};
  EXPECT_EQ(platform::SystemFontPanel().Open(true, font, &owner, Listen, platform::kFontPanelSize),
            platform::kFontPanelModalDone);
  EXPECT_EQ(font.family, "DejaVu Sans Mono");
  EXPECT_EQ(font.size, 9.0f);
  QApplication::processEvents();
}

}  // namespace
