/*
 * Chooses the localizer folder that best suits the user's language. FindLocalizer lists the
 * candidate folders, reads the small key=value description in each, and drops those with the wrong
 * name or version. It scores the locale of the rest against the platform's first preferred
 * language, deriving the locale from the region code where none is given. The best-scoring folder
 * becomes the LLocalizer, and null is returned when nothing scores above zero.
 */
#include "foundation/res/localizer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/files/whole_file.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/four_cc.h"
#include "platform/text/locales.h"

namespace {

struct LocaleParts {
  std::optional<std::string> language;
  std::optional<std::string> script;
  std::optional<std::string> country;
};

// Changes ASCII letters only, whatever the process locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits an id at "_" or "-": "zh_Hant_TW" gives zh, Hant and TW. The first part is the language,
// and a four-character part counts as a script only before a country has been seen.
LocaleParts ParseLocale(std::string_view id) {
  // Encoding and modifier ("de_DE.UTF-8@euro") say nothing about the language.
  id = id.substr(0, id.find_first_of(".@"));
  LocaleParts parts;
  size_t index = 0;
  while (!id.empty()) {
    const size_t end = id.find_first_of("_-");
    const std::string_view part = id.substr(0, end);
    id = end == std::string_view::npos ? std::string_view() : id.substr(end + 1);
    if (part.empty()) {
      // An empty part still uses up its place, so "_US" yields a country and no language.
      ++index;
      continue;
    }
    if (index++ == 0) {
      std::string language(part);
      std::transform(language.begin(), language.end(), language.begin(), Lower);
      parts.language = language;
    } else if (part.size() == 4 && !parts.script && !parts.country) {
      parts.script = std::string(part);
    } else if (!parts.country) {
      parts.country = std::string(part);
    }
  }
  return parts;
}

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

struct LocalizerInfo {
  uint32_t region = 0;
  std::string version;
  std::string locale;
};

// Returns nothing unless the file has a version and a region of one to four characters; the locale
// may be missing. Lines without "=" are ignored, spaces around keys and values are kept, and the
// last of several equal keys wins.
std::optional<LocalizerInfo> ReadLocalizerInfo(const std::filesystem::path& folder) {
  std::ifstream file(folder / "localizer.txt", std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // An editor's byte-order mark is no part of the first key.
  std::istringstream in(
      TextFromFileBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  std::optional<std::string> region;
  LocalizerInfo info;
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF line ending, which would otherwise become part
    // of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "region") region = value;
    else if (key == "version") info.version = value;
    else if (key == "locale") info.locale = value;
  }
  if (!region || region->empty() || region->size() > 4 || info.version.empty()) return std::nullopt;
  info.region = FourCC(*region);
  return info;
}

}  // namespace

std::string GetPreferredLocale() {
  const std::vector<std::string> languages = platform::PreferredLanguages();
  if (languages.empty()) return {};
  std::string locale = languages.front();
  std::replace(locale.begin(), locale.end(), '-', '_');
  return locale;
}

std::string LocaleForRegionCode(uint32_t region_code) {
  // In these two countries the language code differs from the lower-cased country code, so the
  // search below could not single them out.
  if (region_code == FourCC("JP  ")) return "ja_JP";
  if (region_code == FourCC("US  ")) return "en_US";
  std::string country(FourCCToText(region_code).View());
  while (!country.empty() && country.back() == ' ') country.pop_back();
  if (country.empty()) return {};
  std::string own_language = country;
  // Prefers the locale whose language matches its country: "DE  " is trimmed to "DE" and finds
  // de_DE. Failing that, the last available locale for the country is used, or an empty string if
  // there is none.
  std::transform(own_language.begin(), own_language.end(), own_language.begin(), Lower);
  std::string found;
  for (const std::string& locale : platform::AvailableLocales()) {
    const LocaleParts parts = ParseLocale(locale);
    if (parts.country != country) continue;
    if (parts.language == own_language) return locale;
    found = locale;
  }
  return found;
}

// The country plays no part: pt_BR against pt_PT scores 4, and the same language in another script
// scores 3. English scores 1 for speakers of other languages, which makes it the fallback.
int LocaleMatchScore(std::string_view preferred, std::string_view candidate) {
  const LocaleParts want = ParseLocale(preferred);
  const LocaleParts have = ParseLocale(candidate);
  if (want.language == have.language) return want.script == have.script ? 4 : 3;
  return have.language == "en" ? 1 : 0;
}

std::unique_ptr<LLocalizer> FindLocalizer(const LStr& folder_location, const char* name, std::string_view version) {
  const std::string preferred = GetPreferredLocale();
  if (preferred.empty()) return nullptr;
  const std::optional<std::string> folder = LocationToPath(folder_location);
  if (!folder) return nullptr;
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  // A listing error ends the loop, and the entries gathered so far are still considered.
  for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // Directory order is unspecified. Sorting, together with the strict comparison below, makes the
  // first path win among equal scores.
  std::sort(entries.begin(), entries.end());
  int best_score = 0;
  std::filesystem::path best;
  uint32_t best_region = kResRegionUS;
  for (const auto& entry : entries) {
    // A null name admits every folder; otherwise the name is matched as a prefix, ignoring ASCII
    // case.
    if (name != nullptr && !HasPrefixNoCase(entry.filename().string(), name)) continue;
    if (!std::filesystem::is_directory(entry, error)) continue;
    const std::optional<LocalizerInfo> info = ReadLocalizerInfo(entry);
    if (!info || info->version != version) continue;
    const std::string locale = info->locale.empty() ? LocaleForRegionCode(info->region) : info->locale;
    const int score = LocaleMatchScore(preferred, locale);
    if (score > best_score) {
      best_score = score;
      best = entry;
      best_region = info->region;
    }
  }
  // The folder is tested again, so one that has disappeared since the scan gives null.
  if (best_score == 0 || !std::filesystem::is_directory(best, error)) return nullptr;
  return std::make_unique<LLocalizer>(LocationFromPath(best.string()), best_region);
}

LStr LocalizersFolder() { return GetSharedSupportPath("Localizers"); }
