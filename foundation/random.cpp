#include "foundation/random.h"

#include <random>

namespace {
constexpr uint32_t kMultiplier = 31415821u;
constexpr uint32_t kLag = 31;  // the partner word is (i + 31) mod 55
}  // namespace

LRandom::LRandom() { Seed(std::random_device{}()); }

void LRandom::Seed(uint32_t seed) noexcept {
  m_index = 0;
  uint32_t x = seed;
  for (uint32_t& word : m_words) {
    word = x;
    x = x * kMultiplier + 1u;
  }
}

uint32_t LRandom::Next() noexcept {
  const uint32_t i = m_index;
  const uint32_t j = (i + kLag) % kWords;
  const uint32_t w = m_words[i] ^ m_words[j];
  m_words[i] = w;
  m_index = i + 1 == kWords ? 0 : i + 1;
  return w;
}
