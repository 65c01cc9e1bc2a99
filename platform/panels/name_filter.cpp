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
  if (text.empty()) return "(" + pattern + ")";
  return std::string(text) + " (" + pattern + ")";
}

}  // namespace platform
