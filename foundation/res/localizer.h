// Localizers: folders of translated resources that the application adds to
// its resource chain, chosen by the user's preferred language.
// A localizer is a folder under <share>/quorvane/Localizers in the authored
// resource form (res_folder.h) plus a file "localizer.txt" of "key=value"
// lines: "region" (the region code, one to four characters, padded with
// blanks: "DE"), "version" (the program version it was made for, as
// LBundleInfo gives it) and, optionally, "locale" (its locale identifier;
// without it the region code gives the locale). A folder without a readable
// file, a region or a version is no localizer.
// Locale identifiers are language[_Script][_COUNTRY], "-" read as "_":
// "de_DE", "zh_Hans_CN", "en".
// Choice: every localizer whose folder name starts with the given name
// (ASCII case ignored; a null name takes all) and whose version is the one
// asked for is scored against the preferred locale by LocaleMatchScore; the
// folders are taken in name order and a later one must score strictly
// higher to win; a best score of 0 chooses nothing.
// Main thread only (the preferred locale comes from the platform).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/res/res_folder.h"
#include "foundation/text/lstr.h"

class LLocalizer final : public LResFolderSource {
 public:
  LLocalizer(const LStr& folder_location, uint32_t region_code)
      : LResFolderSource(folder_location), m_region(region_code) {}
  uint32_t RegionCode() const override { return m_region; }
  uint32_t GetRegionCode() const noexcept { return m_region; }

 private:
  uint32_t m_region;
};

// The locale of the user's most preferred language; empty when there is none.
std::string GetPreferredLocale();
// 'JP  ' gives "ja_JP" and 'US  ' "en_US"; any other code (trailing blanks
// dropped) is a country matched against the system's locales: the one whose
// language is the country in lower case when there is one ('DE  ' gives
// "de_DE", not another language spoken there), else the last that matches.
// Empty when none matches.
std::string LocaleForRegionCode(uint32_t region_code);
// 4 when language and script are equal, 3 when only the language is, 1 when
// the languages differ and the candidate's is "en", else 0 (a missing part
// equals only a missing part).
int LocaleMatchScore(std::string_view preferred, std::string_view candidate);
// The best localizer in a folder for the preferred locale, as above; null
// when none scores above 0 or there is no preferred locale.
std::unique_ptr<LLocalizer> FindLocalizer(const LStr& folder_location, const char* name, std::string_view version);
// <share>/quorvane/Localizers.
LStr LocalizersFolder();
