// A helper for the text reader tests: what a character source still holds.
#pragma once

#include <string>

#include "foundation/text/char_src.h"

// What a source still holds, read to its end (or its first NUL).
inline std::string Rest(LCharSrc& src) {
  std::string rest;
  char c = 0;
  while (src.GetChar(c)) rest += c;
  return rest;
}
