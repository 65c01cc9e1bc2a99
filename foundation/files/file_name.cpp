/*
 * Splits name texts into path components and extensions by stepping pointers through the caller's
 * text. FindExtension makes the one decision about where an extension starts, and the lower-casing
 * and replacing functions both build on the pointer it returns.
 */
#include "foundation/files/file_name.h"

#include <string>

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

const char* SkipPathSeparators(const char* text) {
  if (text == nullptr) return nullptr;
  const char* p = text;
  while (*p != 0 && !IsPathSeparator(*p)) ++p;
  while (*p != 0 && IsPathSeparator(*p)) ++p;
  return p;
}

const char* LastPathComponent(const char* text) {
  if (text == nullptr) return nullptr;
  const char* component = text;
  for (const char* p = text; *p != 0; ++p) {
    if (IsPathSeparator(*p)) component = p + 1;
  }
  return component;
}

const char* FindExtension(const char* name) {
  if (name == nullptr) return nullptr;
  // Starting at the last component keeps a dot in a folder name, as in "v1.2/show", from counting.
  const char* p = LastPathComponent(name);
  const char* dot = nullptr;
  char previous = 0;
  for (; *p != 0; ++p) {
    // Text after a blank: every '.' before it belongs to the name, not to an
    // extension.
    if (!IsSpaceOrTab(*p) && IsSpaceOrTab(previous)) dot = nullptr;
    if (*p == '.') dot = p;
    previous = *p;
  }
  return dot ? dot : p;
}

void GetExtensionLower(LStr& out, const char* name) {
  const char* dot = FindExtension(name);
  // Without an extension FindExtension returns the terminator, so the character there tells the
  // two cases apart.
  if (dot == nullptr || *dot != '.') {
    out.SetEmpty();
    return;
  }
  std::string extension(dot + 1);
  while (!extension.empty() && IsSpaceOrTab(extension.back())) extension.pop_back();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  out = LStr(extension);
}

void ReplaceExtension(LStr& out, const char* name, std::string_view extension) {
  const char* text = name ? name : "";
  const char* dot = FindExtension(text);
  // The pointer lies inside the text, so the difference is the length to keep: 4 for "show.dmx ",
  // the whole name when there is no extension.
  std::string result(text, static_cast<size_t>(dot - text));
  if (!extension.empty()) {
    result += '.';
    result += extension;
  }
  out = LStr(result);
}
