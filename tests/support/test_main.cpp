// Test entry point. The process takes its locale from the environment, as the
// application does under Qt, so every test meets the decimal comma of the
// suite's German locale and proves that no number text depends on it.
#include <clocale>

#include <gtest/gtest.h>

#include "tests/support/source_filter.h"
#include "tests/support/user_folders.h"

int main(int argc, char** argv) {
  const testutil::PrivateUserFolders user_folders;
  std::setlocale(LC_ALL, "");
  testing::InitGoogleTest(&argc, argv);
  if (!testutil::KeepOnlyTestsOfSource()) return 1;
  return RUN_ALL_TESTS();
}
