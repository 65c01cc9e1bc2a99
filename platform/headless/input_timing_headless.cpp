// The headless input timing: fixed values, so tests do not depend on the
// desktop they run on.
#include "platform/input/input_timing.h"

namespace platform {

InputTiming SystemInputTiming() {
  return {.key_repeat_rate = 30, .key_repeat_delay_ms = 500, .double_click_ms = 500};
}

}  // namespace platform
