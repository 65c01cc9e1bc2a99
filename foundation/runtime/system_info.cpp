#include "foundation/runtime/system_info.h"

#include <sys/utsname.h>

#include <algorithm>

uint32_t PackOsVersion(uint8_t major, uint8_t minor, uint8_t patch) {
  const uint32_t bcd_major = ((major / 10u) % 10u) << 4 | (major % 10u);
  return bcd_major << 8 | uint32_t{std::min<uint8_t>(minor, 9)} << 4 | std::min<uint8_t>(patch, 9);
}

const LSystemInfo& SystemInfo() {
  static const LSystemInfo info = [] {
    LSystemInfo gathered;
    gathered.packed_version = PackOsVersion(gathered.os_major, gathered.os_minor, gathered.os_patch);
    utsname names{};
    if (uname(&names) == 0) {
      gathered.kernel_name = names.sysname;
      gathered.kernel_release = names.release;
    }
    return gathered;
  }();
  return info;
}
