/*
 * Moves the ASCII export choices between an SAsciiSettings and named integers in the application
 * settings. Load and Store share the keys below; range checks happen on Load, while Store writes
 * the members as they are.
 */
#include "console/exchange/ascii_settings.h"

#include <algorithm>
#include <string_view>

#include "foundation/prefs/app_settings.h"

namespace {

constexpr std::string_view kDialectKey = "asciistd";
constexpr std::string_view kManualFadeKey = "manufade";
constexpr std::string_view kPartsKey = "asciiparts";
constexpr std::string_view kSeparatorKey = "uasciidelimiter";
constexpr std::string_view kCueKindKey = "uasciiscntyp";
constexpr std::string_view kPageKey = "uasciiwrpg";

// Highest values of separator and cue_kind; both count from 0.
constexpr long kLastSeparator = 3;
constexpr long kLastCueKind = 2;

// Clamped while still signed, before the cast: a stored -1 becomes 0 rather than 4294967295, and a
// stored 250 parts becomes 99.
uint32_t Held(const CAppSettings& settings, std::string_view key, long last) {
  return static_cast<uint32_t>(std::clamp(settings.GetInt(key), 0l, last));
}

}  // namespace

SAsciiSettings SAsciiSettings::Load(const CAppSettings& settings) {
  SAsciiSettings out;
  // Exactly 1 means USITT; other values fall back to JASCII.
  out.usitt = settings.GetInt(kDialectKey) == 1;
  out.manual_fade = settings.GetInt(kManualFadeKey) == 1;
  out.parts = Held(settings, kPartsKey, kMaxAsciiParts);
  out.separator = Held(settings, kSeparatorKey, kLastSeparator);
  out.cue_kind = Held(settings, kCueKindKey, kLastCueKind);
  out.page = Held(settings, kPageKey, kMaxAsciiPage);
  return out;
}

void SAsciiSettings::Store(CAppSettings& settings) const {
  settings.SetInt(kDialectKey, usitt ? 1 : 0);
  settings.SetInt(kManualFadeKey, manual_fade ? 1 : 0);
  settings.SetInt(kPartsKey, parts);
  settings.SetInt(kSeparatorKey, separator);
  settings.SetInt(kCueKindKey, cue_kind);
  settings.SetInt(kPageKey, page);
}
