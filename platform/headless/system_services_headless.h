// The headless beep and locales: beeps are counted, and the language lists
// are what a test set.
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform::headless {

int BeepCount();
void ResetBeepCount();

void SetPreferredLanguages(std::vector<std::string> languages);
void SetAvailableLocales(std::vector<std::string> locales);

}  // namespace platform::headless
