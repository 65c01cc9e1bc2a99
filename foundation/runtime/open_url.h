// Opening a web address (the about box's, for one) in the user's browser,
// through the platform's URL opener (platform/url_opener.h), which hands it
// to the desktop and returns without waiting.
// Main thread only.
#pragma once

#include <string_view>

// Asks the platform to open the URL in the user's browser and returns at
// once. False for an empty text (the platform is not asked), or when the
// desktop could not take the URL.
bool OpenURLText(std::string_view text);
