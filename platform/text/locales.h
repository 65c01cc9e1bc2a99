// The user's preferred languages and the locales the system knows, as
// identifiers of the form language[_Script][_COUNTRY] ("de_DE", "zh_Hans_CN",
// "en").
// The linked platform backend provides them: the Qt backend reads
// QLocale::uiLanguages and QLocale::matchingLocales; the headless backend
// answers what a test set (no preferred language and "en_US" at first).
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's languages, the most preferred first; may be empty.
std::vector<std::string> PreferredLanguages();
// Every locale identifier the system knows.
std::vector<std::string> AvailableLocales();

}  // namespace platform
