// OSC address patterns: the language and its departures (a "*" needs one
// character, blanks are ignored, a top-level "#" ends the pattern), errors
// that match nothing, partial matches and NextLiteral.
#include "remote/osc/osc_pattern.h"

#include <gtest/gtest.h>

#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_pattern_test {

namespace {

TEST(OscPattern, MatchesWholeAddressesAsTheLanguageSays) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"/dmx/*", "/dmx/7", true},
      {"/dmx/*", "/dmx/512", true},
      {"/dmx/*", "/dmx/", false},  // "*" needs one character
      {"/dmx/*", "/dmx/7/8", false},
      {"/dmx*", "/dmx", false},
      {"/*/7", "/dmx/7", true},
      {"/dmx/[1-4]", "/dmx/3", true},
      {"/dmx/[1-4]", "/dmx/5", false},
      {"/dmx/[!1-4]", "/dmx/5", true},
      {"/dmx/[!1-4]", "/dmx/3", false},
      {"/x/[!a]", "/x//", false},  // never a "/"
      {"/x/[abc]", "/x/b", true},
      {"/x/[]", "/x/a", false},
      {"/scene/{a,b,c}", "/scene/b", true},
      {"/scene/{a,b,c}", "/scene/ac", false},
      {"/scene/{a,b,c}", "/scene/", false},
      {"/s/{ab,a}c", "/s/abc", true},
      {"/s/{ab,a}c", "/s/ac", true},
      {"/s/{a,}x", "/s/x", true},
      {"/s/{,a}x", "/s/ax", true},
      {"/s/{a{b,c},d*}", "/s/ac", true},
      {"/s/{a{b,c},d*}", "/s/dzz", true},
      {"/s/{a{b,c},d*}", "/s/d", false},
      {"/a-b", "/a-b", true},
      {"/a/b", "/a/b", true},
      {"/a/b", "/a/c", false},
      {"/dmx/1?", "/dmx/12", true},
      {"/dmx/1?", "/dmx/1", false},
      {"/sc ene", "/scene", true},  // blanks ignored
      {"/sc\tene\n", "/scene", true},
      {"/dmx#x", "/dmx", true},  // a top-level "#" ends the pattern
      {"/dmx,x", "/dmx", true},
      {"/dmx}x", "/dmx", true},
      {"/dmx]x", "/dmx", true},
      {"/dmx!x", "/dmx", true},
      {"/dmx/[1", "/dmx/1", false},  // errors match nothing
      {"/x/{a,b", "/x/a", false},
      {"/x/{a/b}", "/x/a/b", false},
      {"/x/{a#}", "/x/a", false},
      {"/x/[a-]", "/x/a", false},
      {"/x/[-a]", "/x/a", false},
      {"", "/x", false},
      {"/x", "", false},
      {"/\xC3\xA9", "/\xC3\xA9", true},  // bytes past 127 are literal
      {"/Scene", "/scene", false},      // bytes compared exactly
  };
  for (const Case& c : cases) {
    COscPattern pattern;
    pattern.Compile(c.pattern);
    EXPECT_EQ(pattern.MatchAll(c.text), c.matches) << c.pattern << " against " << c.text;
  }
}

TEST(OscPattern, StopsHalfWayAtASlashAndGoesOnFromThere) {
  COscPattern pattern;
  ASSERT_TRUE(pattern.Compile("/dmx/12"));
  EXPECT_EQ(pattern.Match("/dmx"), COscPattern::kPartial);
  EXPECT_TRUE(pattern.AtSlash());
  std::string literal;
  EXPECT_EQ(pattern.NextLiteral(literal), 1);
  EXPECT_EQ(literal, "12");
  EXPECT_FALSE(pattern.AtSlash());  // the pattern ends there

  ASSERT_TRUE(pattern.Compile("/dmx/12/3"));
  EXPECT_EQ(pattern.Match("/dmx"), COscPattern::kPartial);
  literal.clear();
  EXPECT_EQ(pattern.NextLiteral(literal), 1);
  EXPECT_EQ(literal, "12");
  EXPECT_TRUE(pattern.AtSlash());  // more follows
  EXPECT_EQ(pattern.Match("/3"), COscPattern::kFull);

  ASSERT_TRUE(pattern.Compile("/dmx/1?"));
  EXPECT_EQ(pattern.Match("/dmx"), COscPattern::kPartial);
  const uint16_t slash = pattern.StateNode();
  EXPECT_EQ(pattern.NextLiteral(literal), 2);
  EXPECT_EQ(pattern.StateNode(), slash);
  EXPECT_EQ(pattern.Match("/17"), COscPattern::kFull);

  ASSERT_TRUE(pattern.Compile("/dmx//x"));
  EXPECT_EQ(pattern.Match("/dmx"), COscPattern::kPartial);
  EXPECT_EQ(pattern.NextLiteral(literal), 0);  // an empty segment

  ASSERT_TRUE(pattern.Compile("/dmx"));
  EXPECT_EQ(pattern.Match("/dmx"), COscPattern::kFull);
  EXPECT_EQ(pattern.NextLiteral(literal), 0);  // not on a "/"
  pattern.ResetState();
  EXPECT_EQ(pattern.Match("/dm"), COscPattern::kNoMatch);
}

TEST(OscPattern, ErroneousAndOversizedPatternsHaveNoNodes) {
  COscPattern pattern;
  EXPECT_FALSE(pattern.Compile("/x/{a,b"));
  EXPECT_TRUE(pattern.IsEmpty());
  EXPECT_EQ(pattern.Match("/x/a"), COscPattern::kNoMatch);
  // Braces nested deeper than the limit are refused; as deep as it works.
  std::string deep = "/x/" + std::string(COscPattern::kMaxBraceDepth, '{') + "a" +
                     std::string(COscPattern::kMaxBraceDepth, '}');
  EXPECT_TRUE(pattern.Compile(deep));
  EXPECT_TRUE(pattern.MatchAll("/x/a"));
  deep = "/x/{" + deep.substr(3) + "}";
  EXPECT_FALSE(pattern.Compile(deep));
  // More nodes than 16-bit indices hold.
  std::string wide = "/";
  for (int k = 0; k < 40000; ++k) wide += "?*";
  EXPECT_FALSE(pattern.Compile(wide));
  EXPECT_TRUE(pattern.IsEmpty());
}

}  // namespace

}  // namespace osc_pattern_test
