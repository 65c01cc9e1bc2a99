#include "foundation/runtime/ticks.h"

#include <cerrno>
#include <ctime>

#include "platform/system/clock.h"

namespace {

void SleepMs(int32_t ms) {
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

LTicks LTicks::Now() noexcept { return {static_cast<uint32_t>(platform::MonotonicMs())}; }

void LTicks::Sleep(uint32_t ms) {
  const LTicks end = Now() + ms;
  for (int32_t left = end - Now(); left > 0; left = end - Now()) SleepMs(left);
}

void LDelayUntil(const LTickInterval& interval) {
  const int32_t left = (interval.start + interval.length_ms) - LTicks::Now();
  if (left >= 1) LTicks::Sleep(static_cast<uint32_t>(left));
}

void LDelay(uint32_t ms) { LDelayUntil({LTicks::Now(), ms}); }
