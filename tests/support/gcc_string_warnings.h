// GCC 12 at -O2 and -O3 inlines the move of a temporary std::string (as in
// `std::string(250, 'n') + ".dms"`) and takes the copy out of its 16-byte
// local buffer for an access past that buffer, or past the array the
// strings sit in: false -Warray-bounds and -Wstringop-overflow (GCC bugs
// 56456 and 88443 track such reports). The pair silences those two around
// the code between them, for GCC 12 only; other compilers see nothing.
// Which statements draw the reports depends on what GCC inlines, so an
// optimised build without unity units (a user's) is the one that shows them.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define QV_GCC12_STRING_MOVE_WARNINGS_OFF                                                    \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"") \
      _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"")
#define QV_GCC12_STRING_MOVE_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define QV_GCC12_STRING_MOVE_WARNINGS_OFF
#define QV_GCC12_STRING_MOVE_WARNINGS_ON
#endif
