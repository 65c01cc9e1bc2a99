/*
 * Checks how string handles share one counted text object. Building from text follows the length
 * argument, copying raises the count, and leaving a scope lowers it again. Every route to an empty
 * text must end at one shared object.
 */
#include "foundation/text/lstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lstr_test {

namespace {

TEST(Strings, CreateFollowsTheLengthRules) {
  struct Case {
    const char* text;
    uint32_t length;
    std::string expected;
    bool shared_empty;
  };
  const Case cases[] = {
      {nullptr, 5, "", true},
      {"abc", 0, "", true},
      {"abc", LStrData::kMeasure, "abc", false},
      {"abcdef", 2, "ab", false},
      {nullptr, LStrData::kMeasure, "", true},
      {"", LStrData::kMeasure, "", true},
  };
  for (const Case& c : cases) {
    LStr s(c.text, c.length);
    EXPECT_EQ(s.View(), c.expected);
    EXPECT_EQ(s.CStr()[s.Length()], '\0');
    EXPECT_EQ(s.Data() == LStr::SharedEmpty(), c.shared_empty) << c.expected;
  }
}

TEST(Strings, CopyingSharesOneObjectAndTheLastReleaseFreesIt) {
  LStr a("level");
  EXPECT_EQ(a.Data()->RefCount(), 1);
  {
    LStr b = a;
    EXPECT_TRUE(LStr::SameAs(a, b));
    EXPECT_EQ(a.Data()->RefCount(), 2);
  }
  EXPECT_EQ(a.Data()->RefCount(), 1);
  // Built apart from a, so the text is equal but the object is not.
  LStr c("level");
  EXPECT_EQ(a, c);
  EXPECT_FALSE(LStr::SameAs(a, c));
}

TEST(Strings, ReleasingEveryHandleOfTheEmptyStringNeverFreesIt) {
  // Other handles may already hold the empty string, so the count is checked as a difference. The
  // final check needs one reference that outlives the vector.
  const int32_t before = LStr::SharedEmpty()->RefCount();
  {
    std::vector<LStr> many(1000);
    EXPECT_EQ(LStr::SharedEmpty()->RefCount(), before + 1000);
  }
  EXPECT_EQ(LStr::SharedEmpty()->RefCount(), before);
  EXPECT_GE(before, 1);
}

}  // namespace

}  // namespace lstr_test
