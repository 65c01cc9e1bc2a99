// Byte-wise text tests shared by the whole program. A null text counts as the
// empty text everywhere.
// Any thread.
#pragma once

#include <cstddef>

bool StrIsEmpty(const char* text);
size_t StrLen(const char* text);
bool StrEqual(const char* a, const char* b);
int StrCompare(const char* a, const char* b);
