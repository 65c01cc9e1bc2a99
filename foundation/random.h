// The program's pseudo-random generator, for nonces and generated names.
// An additive lagged-Fibonacci generator over 55 words: each step replaces
// word i by word i XOR word (i + 31) mod 55 and returns it. Seeding sets
// word 1 to the seed and each following word to the one before
// x 31415821 + 1 (32-bit, wrapping). The sequence for a seed is fixed, so
// tests can rely on it; it is not a cryptographic generator.
// One generator per thread or under its owner's lock.
#pragma once

#include <array>
#include <cstdint>

class LRandom {
 public:
  static constexpr uint32_t kWords = 55;

  // Seeded from the system's entropy source.
  LRandom();
  explicit LRandom(uint32_t seed) noexcept { Seed(seed); }

  void Seed(uint32_t seed) noexcept;
  uint32_t Next() noexcept;
  uint32_t Index() const noexcept { return m_index; }

 private:
  uint32_t m_index = 0;
  std::array<uint32_t, kWords> m_words{};  // m_words[k] is word k + 1
};
