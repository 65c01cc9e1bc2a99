// File-name helpers: path components and extensions of name texts.
// Path separators are '/', ':' and '\\'. A name's extension follows the last
// '.' of its last component that is not followed by a blank and then more
// text, so "a.b c" has none while "show.dmx " (trailing blanks) has "dmx".
// Texts are stepped byte by byte. Any thread.
#pragma once

#include <string_view>

#include "foundation/text/lstr.h"

constexpr bool IsPathSeparator(char c) noexcept { return c == '/' || c == ':' || c == '\\'; }

// Past the next run of separators, or the end of the text when there is none.
const char* SkipPathSeparators(const char* text);
// The text after the last separator (the whole text when there is none).
const char* LastPathComponent(const char* text);
// The extension's '.', or the end of the text when the name has none.
const char* FindExtension(const char* name);
// The extension without its '.' and trailing blanks, in lower case (ASCII);
// empty when there is none.
void GetExtensionLower(LStr& out, const char* name);
// The name up to its extension's '.', then '.' and `extension` unless the
// extension is empty (which removes the name's extension).
void ReplaceExtension(LStr& out, const char* name, std::string_view extension);
