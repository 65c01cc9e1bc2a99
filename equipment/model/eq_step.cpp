/*
 * Converts seconds to the whole tenths a step stores: 12.34 s gives 123, 1000 s gives 9999.
 */
#include "equipment/model/eq_step.h"

#include <cmath>

uint16_t CEqStep::TenthsFromSeconds(double seconds) noexcept {
  const double tenths = std::round(seconds * 10.0);  // halves away from zero
  if (!(tenths > 0)) return 0;                        // NaN too
  if (tenths > kMaxTenths) return kMaxTenths;
  return static_cast<uint16_t>(tenths);
}
