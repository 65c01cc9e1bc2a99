// The Qt input timing: QStyleHints' repeat rate and double-click interval;
// Qt 6.4 tells no first-repeat delay.
#include <QGuiApplication>
#include <QStyleHints>

#include "platform/input/input_timing.h"

namespace platform {

InputTiming SystemInputTiming() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  if (!hints) return {};
  const int rate = hints->keyboardAutoRepeatRate();
  const int double_click = hints->mouseDoubleClickInterval();
  return {.key_repeat_rate = rate > 0 ? static_cast<uint32_t>(rate) : 0,
          .key_repeat_delay_ms = 0,
          .double_click_ms = double_click > 0 ? static_cast<uint32_t>(double_click) : 0};
}

}  // namespace platform
