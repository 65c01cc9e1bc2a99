// Entry point of the offscreen tests, which drive the Qt backend: one
// QApplication on the offscreen platform (unless the caller chose another),
// the Fusion style with its own fixed palette and DejaVu Sans, so that
// drawings and measures do not depend on the desktop they run on. The locale
// comes from the environment, as in every test program.
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <clocale>

#include <gtest/gtest.h>

#include "tests/support/source_filter.h"
#include "tests/support/user_folders.h"

// Weak: a test program that must make its application object itself (the
// program's own, before Qt reads its settings) brings a main of its own, and
// the linker takes that one, whether or not it also pulls this file in from
// the support library.
__attribute__((weak)) int main(int argc, char** argv) {
  const testutil::PrivateUserFolders user_folders;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  QStyle* fusion = QStyleFactory::create("Fusion");
  QApplication::setStyle(fusion);
  QApplication::setPalette(fusion->standardPalette());
  QApplication::setFont(QFont("DejaVu Sans", 10));
  testing::InitGoogleTest(&argc, argv);
  if (!testutil::KeepOnlyTestsOfSource()) return 1;
  return RUN_ALL_TESTS();
}
