#include "platform/panels/name_filter.h"

namespace platform {

std::string NameFilter(std::string_view text, std::string_view extension) {
  std::string pattern;
  if (extension == "*" || extension.empty()) {
    pattern = "*";
  } else {
    pattern = "*.";
    for (const char c : extension) {
      if (c != ' ' && c != '(' && c != ')' && c != ';') pattern.push_back(c);
    }
  }
  const std::string shown = "(" + pattern + ")";
  if (text.empty()) return shown;
  // A text that already ends in its own pattern keeps it once.
  if (text.size() >= shown.size() && text.substr(text.size() - shown.size()) == shown) return std::string(text);
  return std::string(text) + " " + shown;
}

}  // namespace platform
