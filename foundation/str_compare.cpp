#include "foundation/str_compare.h"

#include <cstring>

bool StrIsEmpty(const char* text) { return text == nullptr || *text == 0; }

size_t StrLen(const char* text) { return text ? std::strlen(text) : 0; }

bool StrEqual(const char* a, const char* b) {
  if (a == b) return true;
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

int StrCompare(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
