/*
 * Draws from one generator behind a mutex, so callers on several threads share a single sequence.
 */
#include "script/script_random.h"

#include "foundation/lock.h"
#include "foundation/random.h"

namespace {

struct SharedGenerator {
  LMutex mutex;
  LRandom random;  // seeded from the system's entropy source
};

// Built on the first call; C++ makes concurrent first calls wait for it.
SharedGenerator& Generator() {
  static SharedGenerator generator;
  return generator;
}

}  // namespace

uint32_t ScriptRandom31() noexcept {
  SharedGenerator& generator = Generator();
  LMutexLock lock(generator.mutex);
  return generator.random.Next() >> 1;
}

float ScriptRandomUnit(uint32_t random31) noexcept {
  constexpr float kUnit = 1.0f / 16777216.0f;  // 2^-24
  // Mask and shift leave 24 bits, so the largest result is 16777215 / 16777216.
  return static_cast<float>((random31 & 0x7FFFFFFFu) >> 7) * kUnit;
}

void SetScriptRandomSeedForTesting(uint32_t seed) noexcept {
  SharedGenerator& generator = Generator();
  LMutexLock lock(generator.mutex);
  generator.random.Seed(seed);
}
