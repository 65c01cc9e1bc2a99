#include "foundation/runtime/open_url.h"

#include <optional>
#include <string>

#include "foundation/files/location.h"
#include "platform/system/url_opener.h"

bool OpenURLText(std::string_view text) {
  return !text.empty() && platform::SystemUrlOpener().OpenUrl(text);
}

bool OpenFileInWorkspace(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  if (!path || path->empty() || path->front() != '/') return false;
  std::string url = "file://";
  size_t start = 1;
  while (true) {
    const size_t slash = path->find('/', start);
    url += '/';
    EscapeURLSegment(std::string_view(*path).substr(start, slash == std::string::npos ? slash : slash - start), url);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return platform::SystemUrlOpener().OpenUrl(url);
}
