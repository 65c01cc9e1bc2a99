// Test entry point. The process takes its locale from the environment, as the
// application does under Qt, so every test meets the decimal comma of the
// suite's German locale and proves that no number text depends on it.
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
  std::setlocale(LC_ALL, "");
  testing::InitGoogleTest(&argc, argv);
  if (!testutil::KeepOnlyTestsOfSource()) return 1;
  return RUN_ALL_TESTS();
}
