#include "engine/modules/process_identity.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/text/numbers.h"
#include "ui/windows/window.h"

namespace {

// Field 22 of /proc/self/stat: clock ticks from boot to this process's
// start. The fields after the command name (which may hold blanks) start at
// field 3, after the last ')'.
uint32_t ProcessStartTicks() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::string_view rest = std::string_view(text).substr(close + 1);
  constexpr int kStartField = 22;
  for (int field = 3; field <= kStartField; ++field) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    if (field == kStartField) return static_cast<uint32_t>(ScanULong(rest.substr(0, end)).value);
    rest.remove_prefix(end);
  }
  return 0;
}

}  // namespace

uint64_t ProcessIdentity() {
  static const uint64_t identity = uint64_t{static_cast<uint32_t>(getpid())} << 32 | ProcessStartTicks();
  return identity;
}

uint64_t WindowIdentity(const LWindow* window) noexcept {
  return window ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window->Native())) : 0;
}
