// The Qt font panel: a non-native QFontDialog that opens on the caller's
// font in its own face, keeps that face while the caller does not let the
// user change it, reports the user's changes and answers a modal run with
// the font it showed when it closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDialog>
#include <QAbstractItemModel>
#include <QListView>
#include <QTimer>
#include <vector>

#include "platform/panels/font_panel.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace font_panel_qt_offscreen_test {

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

// Chooses a family in the dialog's family list, as a click on it would.
void ChooseFamily(QFontDialog& dialog, const QString& family) {
  for (QListView* view : dialog.findChildren<QListView*>()) {
    QAbstractItemModel* const model = view->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      if (model->data(index).toString() != family) continue;
      view->setCurrentIndex(index);
      return;
    }
  }
  ADD_FAILURE() << "no family " << family.toStdString() << " in the dialog";
}

// The DejaVu families name their regular face "Book" and slant it as
// "Oblique" (Sans) or "Italic" (Serif); DejaVu Serif lists "Condensed
// Italic" first, and DejaVu Math TeX Gyre has one face, "Regular".
TEST(FontPanelQt, OpensOnTheFontsOwnFaceAndKeepsItForAnotherFamilyWhenTheFaceIsNotTheCallers) {
  g_heard.clear();
  int owner = 0;
  const struct {
    const char* name;
    PanelFont font;
    uint32_t attributes;
    const char* face;
    const char* other_face;  // after DejaVu Serif was chosen
  } kCases[] = {
      {"regular, size only", {"", "DejaVu Sans", 10.0f, false, false}, platform::kFontPanelSize, "Book", "Book"},
      {"bold, size only", {"", "DejaVu Sans", 10.0f, true, false}, platform::kFontPanelSize, "Bold", "Bold"},
      {"italic, face allowed", {"", "DejaVu Sans", 10.0f, false, true}, platform::kFontPanelFace, "Oblique",
       "Italic"},
      {"bold, in a family without bold", {"", "DejaVu Math TeX Gyre", 10.0f, true, false}, platform::kFontPanelSize,
       "Regular", "Bold"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PanelFont font = c.font;
    ASSERT_EQ(platform::SystemFontPanel().Open(false, font, &owner, Listen, c.attributes),
              platform::kFontPanelOpened);
    QFontDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentFont().family().toStdString(), c.font.family);
    EXPECT_EQ(dialog->currentFont().styleName().toStdString(), c.face);
    EXPECT_EQ(dialog->currentFont().italic(), c.font.italic);
    ChooseFamily(*dialog, "DejaVu Serif");
    EXPECT_EQ(dialog->currentFont().family(), "DejaVu Serif");
    EXPECT_EQ(dialog->currentFont().styleName().toStdString(), c.other_face);
    EXPECT_EQ(dialog->currentFont().italic(), c.font.italic);
    EXPECT_EQ(dialog->currentFont().bold(), c.font.bold);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back().family, "DejaVu Serif");
    EXPECT_EQ(g_heard.back().italic, c.font.italic);
  }
  platform::SystemFontPanel().Close(&owner, Listen);
  QApplication::processEvents();
}

}  // namespace

}  // namespace font_panel_qt_offscreen_test
