// Degree arithmetic of the motion editors and the period text they show.
// Phases live in 0..359; differences and steps are shown in -179..180. Both
// use a floor modulo, so a negative step walks backwards round the circle
// (10 - 45 gives 325) instead of sticking at 0.
// Any thread.
#pragma once

#include <cstdint>
#include <string>

// `degrees` brought into 0..359.
int32_t WrapDegrees(int64_t degrees) noexcept;
// `degrees` brought into -179..180.
int32_t SignedDegrees(int64_t degrees) noexcept;
// 1/f with two decimals followed by "s" ("2.00s"); empty unless f > 0.
std::string MotionPeriodText(double hertz);
