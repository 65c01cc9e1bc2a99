#include "foundation/files/file_problem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/files/location.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_problem_test {

namespace {

// What a message says of each thing a user may name as a document: the
// system's reason in its own (untranslated) words, whatever the locale the
// suite runs under, and nothing for a file that opens. A FIFO answers at
// once: the probe never waits for a writer.
TEST(FileProblem, SaysWhyEachKindOfNameDoesNotOpen) {
  file_test::TempTree tree;
  tree.WriteFile("show.dmq", "ZOZO");
  tree.WriteFile("folder/inside", "");
  ASSERT_EQ(mkfifo(tree.Path("pipe.dmx").c_str(), 0600), 0);
  ASSERT_EQ(symlink(tree.Path("gone.dmq").c_str(), tree.Path("dangling.dmq").c_str()), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"show.dmq", ""},
      {"missing.dmq", "No such file or directory"},
      {"dangling.dmq", "No such file or directory"},
      {"folder", "Is a directory"},
      {"pipe.dmx", "Not a regular file"},
      {"show.dmq/below", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadProblem(tree.Location(c.name)), c.reason);
  }
  EXPECT_EQ(ReadProblem(LStr("file:///Root/a/%2E%2E/b")), "No such file or directory") << "a location naming no file";
  EXPECT_EQ(FileSize(tree.Location("show.dmq")), 4u);
  EXPECT_EQ(FileSize(tree.Location("missing.dmq")), 0u);
}

TEST(FileProblem, AFileItsOwnerMayNotReadIsForbidden) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  file_test::TempTree tree;
  tree.WriteFile("locked.dmq", "ZOZO");
  ASSERT_EQ(chmod(tree.Path("locked.dmq").c_str(), 0200), 0);
  EXPECT_EQ(ReadProblem(tree.Location("locked.dmq")), "Permission denied");
}

// Names are bytes: well-formed UTF-8 shows as it is, any other byte as the
// Latin-1 character of its value, so a legacy "café" shows as "café" and
// no byte is lost from sight.
TEST(FileProblem, ANameThatIsNotUtf8ShowsItsBytesAsLatin1) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"caf\xe9.dmc", "caf\xc3\xa9.dmc"},
      {"caf\xc3\xa9.dmc", "caf\xc3\xa9.dmc"},                  // already UTF-8
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                         // an overlong "/" is two bytes
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a surrogate
      {"end\xe2\x82", "end\xc3\xa2\xc2\x82"},                   // cut short
      {"\xf0\x9f\x8e\xad mask", "\xf0\x9f\x8e\xad mask"},       // four bytes
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayFileText(c.bytes), c.shown) << c.bytes;
  file_test::TempTree tree;
  EXPECT_EQ(DisplayLocation(tree.Location("caf\xe9.dmc")), tree.Root() + "/caf\xc3\xa9.dmc");
}

}  // namespace

}  // namespace file_problem_test
