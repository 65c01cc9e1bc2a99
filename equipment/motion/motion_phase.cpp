/*
 * Wraps angles into one turn, signed or unsigned, and formats a frequency's period.
 */
#include "equipment/motion/motion_phase.h"

#include "foundation/text/numbers.h"

int32_t WrapDegrees(int64_t degrees) noexcept {
  // The remainder keeps the dividend's sign: -35 stays -35, then becomes 325.
  const int64_t r = degrees % 360;
  return static_cast<int32_t>(r < 0 ? r + 360 : r);
}

int32_t SignedDegrees(int64_t degrees) noexcept {
  const int32_t wrapped = WrapDegrees(degrees);
  return wrapped > 180 ? wrapped - 360 : wrapped;
}

std::string MotionPeriodText(double hertz) {
  // Written as a negation so that NaN also gives empty text.
  if (!(hertz > 0.0)) return {};
  std::string text(FormatFixed(1.0 / hertz, 2).View());
  return text + "s";
}
