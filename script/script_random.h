// The one pseudo-random generator of the process, used by the scripts' rand:
// the program's generator (foundation/random.h) seeded once from the
// system's entropy source and shared under a lock; tests set the seed to get
// a known sequence.
// Any thread.
#pragma once

#include <cstdint>

// The next number in 0 .. 2^31 - 1.
uint32_t ScriptRandom31() noexcept;

// A draw of ScriptRandom31 as a float in [0, 1): its top 24 bits times 2^-24,
// which a float holds exactly, so the result never rounds up to 1.
float ScriptRandomUnit(uint32_t random31) noexcept;

// Restarts the sequence from `seed`.
void SetScriptRandomSeedForTesting(uint32_t seed) noexcept;
