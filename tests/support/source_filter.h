// The tests of one folder share a program (tests/CMakeLists.txt); each CTest
// test runs it with QUORVANE_TEST_SOURCE naming its source file, relative to
// tests/, and the program then runs only the tests written in that file.
// Called after InitGoogleTest: a --gtest_filter given as well still applies
// (a test that starts itself again with one test's filter inherits the
// variable). A source with no test in the program is a fault of the build
// and fails the run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testutil {

// True when the run may go on.
inline bool KeepOnlyTestsOfSource() {
  const char* source = std::getenv("QUORVANE_TEST_SOURCE");
  if (!source || !*source) return true;
  const std::string suffix = std::string("tests/") + source;
  const auto from_source = [&suffix](const char* file) {
    const std::string_view path(file ? file : "");
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix &&
           (path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/');
  };
  std::string others;
  bool any = false;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (from_source(test.file())) {
        any = true;
        continue;
      }
      others += others.empty() ? "" : ":";
      others += std::string(test.test_suite_name()) + "." + test.name();
    }
  }
  if (!any) {
    std::fprintf(stderr, "no test of this program comes from %s\n", source);
    return false;
  }
  if (others.empty()) return true;
  std::string filter = GTEST_FLAG_GET(filter);
  filter += filter.find('-') == std::string::npos ? "-" : ":";
  GTEST_FLAG_SET(filter, filter + others);
  return true;
}

}  // namespace testutil
