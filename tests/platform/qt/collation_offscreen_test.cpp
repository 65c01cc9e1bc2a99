// The Qt collation and URL opener, the backends of the two platform services
// every build links.
#include "platform/text/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system/url_opener.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace collation_offscreen_test {

namespace {

TEST(QtCollation, SortsLettersBeforeAccentsAndCase) {
  const platform::Collation& collation = platform::SystemCollation();
  std::vector<std::string> names = {"zebra", "Éclair", "apple", "eclair", "Apple", "éclair"};
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return collation.Compare(a, b) < 0;
  });
  // Letters decide first; "a" and "A" tie on letters, and so do the three
  // eclairs, so only they may swap among themselves.
  EXPECT_EQ(names.front().substr(0, 1) == "a" || names.front().substr(0, 1) == "A", true);
  EXPECT_EQ(names.back(), "zebra");
  EXPECT_EQ(collation.Compare("é", "e\xCC\x81"), 0);  // precomposed and combining
  EXPECT_LT(collation.Compare("apple", "Banana"), 0);
  EXPECT_GT(collation.Compare("cherry", "Banana"), 0);
}

TEST(QtCollation, EqualNoCaseIgnoresCaseButNotAccents) {
  const platform::Collation& collation = platform::SystemCollation();
  EXPECT_TRUE(collation.EqualNoCase("Dimmer", "DIMMER"));
  EXPECT_TRUE(collation.EqualNoCase("Ärger", "ärger"));
  EXPECT_TRUE(collation.EqualNoCase("\xC3\x84rger", "a\xCC\x88rger"));
  EXPECT_FALSE(collation.EqualNoCase("Arger", "Ärger"));
  EXPECT_FALSE(collation.EqualNoCase("Dimmer 1", "Dimmer1"));
}

TEST(QtUrlOpener, RefusesWhatIsNoAbsoluteUrl) {
  platform::UrlOpener& opener = platform::SystemUrlOpener();
  EXPECT_FALSE(opener.OpenUrl(""));
  EXPECT_FALSE(opener.OpenUrl("no scheme here"));
  EXPECT_FALSE(opener.OpenUrl("http://exa mple.org/"));
}

}  // namespace

}  // namespace collation_offscreen_test
