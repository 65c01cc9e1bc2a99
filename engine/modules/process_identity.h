// Who made a drag or clipboard item that only its own window may take back
// (module rows, effect rows): this process and one of its native windows.
// The process identity is the pid in the high half and the process start
// time (clock ticks after boot, field 22 of /proc/self/stat) in the low
// half, so a later process that reuses the pid differs.
// Any thread.
#pragma once

#include <cstdint>

class LWindow;

uint64_t ProcessIdentity();
// A native window, as long as it exists; 0 for none.
uint64_t WindowIdentity(const LWindow* window) noexcept;
