// The desktop's keyboard and mouse timing, as the user set it: the key
// repeat rate and first-repeat delay, and the double-click interval. A value
// the platform does not tell is 0; SetKeyRepeatTimesFrom (key_repeat.h)
// turns the answer into the repeat times the program uses, and the mouse
// state takes the double-click interval.
// The linked platform backend answers: Qt from QStyleHints (which has no
// first-repeat delay), the headless backend with fixed values.
// Main thread only.
#pragma once

#include <cstdint>

namespace platform {

struct InputTiming {
  uint32_t key_repeat_rate = 0;      // repeats per second
  uint32_t key_repeat_delay_ms = 0;  // before the first repeat
  uint32_t double_click_ms = 0;
};

InputTiming SystemInputTiming();

}  // namespace platform
