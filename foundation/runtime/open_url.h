// Opening a web address (the about box's, for one) in the user's browser,
// and a file in the program the desktop chooses for it, through the
// platform's URL opener (platform/system/url_opener.h), which hands it to the
// desktop and returns without waiting. A file goes as a "file://" URL of its
// path, each segment escaped as location.h escapes segments.
// Main thread only.
#pragma once

#include <string_view>

#include "foundation/text/lstr.h"

// Asks the platform to open the URL in the user's browser and returns at
// once. False for an empty text (the platform is not asked), or when the
// desktop could not take the URL.
bool OpenURLText(std::string_view text);

// Asks the desktop to open the file a location names with its default
// program. False when the location gives no path or the desktop refused.
bool OpenFileInWorkspace(const LStr& location);
