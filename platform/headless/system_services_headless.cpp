#include "platform/headless/system_services_headless.h"

#include <utility>

#include "platform/system/beep.h"
#include "platform/text/locales.h"

namespace platform {
namespace headless {
namespace {

int g_beeps = 0;

std::vector<std::string>& Preferred() {
  static std::vector<std::string> languages;
  return languages;
}

std::vector<std::string>& Available() {
  static std::vector<std::string> locales = {"en_US"};
  return locales;
}

}  // namespace

int BeepCount() { return g_beeps; }
void ResetBeepCount() { g_beeps = 0; }
void SetPreferredLanguages(std::vector<std::string> languages) { Preferred() = std::move(languages); }
void SetAvailableLocales(std::vector<std::string> locales) { Available() = std::move(locales); }

}  // namespace headless

void Beep() { ++headless::g_beeps; }
std::vector<std::string> PreferredLanguages() { return headless::Preferred(); }
std::vector<std::string> AvailableLocales() { return headless::Available(); }

}  // namespace platform
