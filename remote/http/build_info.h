// The version and build date the HTTP server's built-in page shows, both
// fixed when the program is compiled.
// Any thread.
#pragma once

#include <string>

std::string HttpVersionText();
extern const char kHttpBuildDateText[];
