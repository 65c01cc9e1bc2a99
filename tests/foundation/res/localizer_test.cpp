/*
 * Tests how a localizer folder is picked for the user's preferred languages and how it then serves
 * its resources through a chain. The fixture sets the headless platform's locale list, the search
 * tests write localizer folders into a temporary tree, and a helper turns the search result into
 * one string to compare. Scoring and the step from region to locale are tested on their own first,
 * because the search depends on both.
 */
#include "foundation/res/localizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "platform/headless/system_services_headless.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace localizer_test {

namespace {

class Localizers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::SetAvailableLocales({"nds_DE", "de_DE", "dsb_DE", "en_US", "en_GB", "fr_CA", "fr_FR"});
  }
  // The headless locale settings outlive the fixture, so without this a later test in the same
  // process would run with these languages.
  void TearDown() override {
    platform::headless::SetPreferredLanguages({});
    platform::headless::SetAvailableLocales({"en_US"});
  }
  void AddLocalizer(const std::string& folder, const std::string& info) {
    m_tree.WriteFile(folder + "/localizer.txt", info);
  }
  // Gives the region text, one space and the folder. The code "DE  " comes out as "DE", without
  // its padding, so expected values start with "DE ".
  std::string Chosen(const char* name = nullptr) {
    const auto localizer = FindLocalizer(m_tree.Location(), name, "2.1");
    if (!localizer) return "none";
    return FourCCToText(localizer->GetRegionCode()).ToString() + " " + localizer->Folder().ToString();
  }
  file_test::TempTree m_tree;
};

TEST_F(Localizers, MatchScoreRanksScriptThenLanguageThenEnglish) {
  struct Case {
    const char* preferred;
    const char* candidate;
    int score;
  };
  // Territory, encoding and modifier don't count: de_DE against de_AT is still 4. A script on one
  // side only, as in sr_Latn and sr, gives 3, just like two different scripts.
  const Case cases[] = {
      {"zh_Hant_TW", "zh_Hant_HK", 4}, {"zh-Hant-TW", "zh_Hans_CN", 3}, {"de_DE", "de_AT", 4},
      {"de_DE", "de", 4},              {"sr_Latn", "sr", 3},            {"de_DE", "en_US", 1},
      {"de_DE", "fr_FR", 0},           {"de_DE", "", 0},                {"de_DE.UTF-8@euro", "de_CH", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleMatchScore(c.preferred, c.candidate), c.score) << c.preferred << " / " << c.candidate;
}

TEST_F(Localizers, RegionCodeGivesTheCountrysOwnLanguageFirst) {
  EXPECT_EQ(LocaleForRegionCode(FourCC("JP  ")), "ja_JP");
  EXPECT_EQ(LocaleForRegionCode(FourCC("US  ")), "en_US");
  // In the fixture's list de_DE stands between nds_DE and dsb_DE, so taking simply the first or
  // the last match would give a wrong answer.
  EXPECT_EQ(LocaleForRegionCode(FourCC("DE  ")), "de_DE");
  EXPECT_EQ(LocaleForRegionCode(FourCC("CA  ")), "fr_CA");  // no "ca" language: the last match
  EXPECT_EQ(LocaleForRegionCode(FourCC("XX  ")), "");
  EXPECT_EQ(LocaleForRegionCode(FourCC("    ")), "");
}

TEST_F(Localizers, ChoosesLanguageAndScriptThenLanguageThenEnglishThenNothing) {
  // Without a locale line the locale follows from the region, here DE to de_DE.
  AddLocalizer("Quorvane-de", "region=DE\nversion=2.1\n");
  AddLocalizer("Quorvane-zh-Hans", "region=CN\nversion=2.1\nlocale=zh_Hans_CN\n");
  AddLocalizer("Quorvane-zh-Hant", "region=TW\nversion=2.1\nlocale=zh_Hant_TW\n");
  AddLocalizer("Quorvane-en", "region=GB\nversion=2.1\r\n");
  AddLocalizer("Quorvane-fr-old", "region=FR\nversion=1.0\n");  // another version
  AddLocalizer("Quorvane-it", "version=2.1\n");                  // no region: no localizer
  m_tree.WriteFile("Quorvane-es/strings.txt", "no info file");

  // Both languages have a folder that matches in language and script; the one listed first has to
  // win.
  platform::headless::SetPreferredLanguages({"zh-Hant-HK", "de"});
  EXPECT_EQ(Chosen(), "TW " + m_tree.Location("Quorvane-zh-Hant").ToString());
  platform::headless::SetPreferredLanguages({"zh_Hant"});
  // A name limits the search to that folder and ignores case. The Hans folder scores only 3 for
  // zh_Hant, but any score above 0 is enough.
  EXPECT_EQ(Chosen("quorvane-ZH-HANS"), "CN " + m_tree.Location("Quorvane-zh-Hans").ToString());
  platform::headless::SetPreferredLanguages({"de_AT"});
  EXPECT_EQ(Chosen(), "DE " + m_tree.Location("Quorvane-de").ToString());
  platform::headless::SetPreferredLanguages({"fr_FR"});
  EXPECT_EQ(Chosen(), "GB " + m_tree.Location("Quorvane-en").ToString());
  EXPECT_EQ(Chosen("Quorvane-de"), "none");  // French scores 0 against German
  platform::headless::SetPreferredLanguages({});
  EXPECT_EQ(Chosen(), "none");
}

TEST_F(Localizers, AnInfoFileSavedWithAByteOrderMarkIsRead) {
  // If the mark stayed in the text, the first key would not read as "region", and a folder without
  // a region is no localizer.
  AddLocalizer("Quorvane-de", "\xEF\xBB\xBFregion=DE\nversion=2.1\n");
  platform::headless::SetPreferredLanguages({"de_DE"});
  EXPECT_EQ(Chosen(), "DE " + m_tree.Location("Quorvane-de").ToString());
}

TEST_F(Localizers, ChosenLocalizerServesItsResourcesWithItsRegionInTheChain) {
  AddLocalizer("Quorvane-de", "region=DE\nversion=2.1\n");
  m_tree.WriteFile("Quorvane-de/STR#/Greeting.txt", "Hallo\n");
  platform::headless::SetPreferredLanguages({"de_DE"});
  auto localizer = FindLocalizer(m_tree.Location(), nullptr, "2.1");
  ASSERT_NE(localizer, nullptr);
  LResChain chain;
  chain.Add(std::move(localizer));
  EXPECT_EQ(chain.RegionCode(), FourCC("DE  "));
  EXPECT_TRUE(chain.GetResource(FourCC("STR#"), LResKey("Greeting")).Get() != nullptr);
  EXPECT_EQ(FindLocalizer(m_tree.Location("missing"), nullptr, "2.1"), nullptr);
}

}  // namespace

}  // namespace localizer_test
