#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace random_test {

namespace {

// Made once from the seeding rule (word 1 = seed, each next word = previous
// x 31415821 + 1) and the XOR step with lag 31; any change to either shows
// here. Nonces and generated node names depend on this staying fixed.
const uint32_t kSeed1[60] = {
    0x4557a761, 0xe057e1ef, 0xa977b6d9, 0x7a6608db, 0x3412ee71, 0xf7237787,
    0xbfed3669, 0xfba8f18b, 0x0c55d5c1, 0x7b412c7f, 0xba157969, 0x4d1a41eb,
    0x81c52051, 0x98042667, 0xc101a199, 0x94dfe13b, 0x2407fce1, 0x0630aeef,
    0x4cea5fb9, 0x29e448fb, 0x411bee91, 0x16ef2ac7, 0xde7d53a9, 0x4475ca4b,
    0xbe16ae08, 0xdf6ee9b9, 0x16a8b686, 0x2850ee0f, 0x08257eb4, 0xa1b6c785,
    0x10159a72, 0xbeff56eb, 0xeddd6a20, 0xcb247011, 0xa4fd6cfe, 0x6225cb47,
    0xb33c12ec, 0x9eefdffd, 0xc7c9994a, 0xbb0abd83, 0x662eb9b8, 0x43269d69,
    0x5c2f8e76, 0x2682e17f, 0xe96afd24, 0xe44a5cf5, 0xe5260f22, 0xf3c6775b,
    0xaa6ad7d9, 0x72750427, 0xb0e5a381, 0x3feb4d53, 0xcb826d19, 0xb8de424f,
    0x10716d31, 0xfba8f18a, 0x0d8a8bcf, 0x6253c6c8, 0xde9b6425, 0x56372536,
};
const uint32_t kSeedDeadBeef[60] = {
    0x9b6ec969, 0xa89531eb, 0x47629051, 0xf5c31e67, 0xabf87199, 0xc03df13b,
    0x43fbf4e1, 0xec9cd6ef, 0x6b9b17b9, 0xb945c8fb, 0x5be36691, 0xce0c1ac7,
    0x769c83a9, 0x330cca4b, 0xd55b9101, 0x6057dd1f, 0xc0975ae9, 0x925ff9eb,
    0xb5f798f1, 0x4bd092a7, 0x9bf56c79, 0xeffe579b, 0x9888b121, 0xc76963af,
    0x6580c0fe, 0xe3b1df47, 0xb335d6ec, 0x25c9e3fd, 0xb72b1d4a, 0x7742f183,
    0x08056db8, 0xa95fa169, 0x9f115276, 0x77bd457f, 0xcb72c124, 0x50a8e0f5,
    0xb3519322, 0x789d2b5b, 0x56a7dcd0, 0x92266c81, 0xa53753ee, 0x42d5feb7,
    0xbf2dbf5c, 0xaf881b6d, 0x77f8473a, 0x2b149bf3, 0x351a2068, 0xbe084d19,
    0x5a20f3c1, 0x13656373, 0xce017049, 0x5a51ef9f, 0xcd8981b1, 0xdec9d343,
    0xb0162e79, 0x32316800, 0x3784639d, 0x30dfd52e, 0x3eb1df43, 0xfb50916c,
};

TEST(Random, SeededGeneratorFollowsTheGoldenSequence) {
  struct Case {
    uint32_t seed;
    const uint32_t* expected;
  };
  for (const Case& c : {Case{1, kSeed1}, Case{0xDEADBEEF, kSeedDeadBeef}}) {
    LRandom random(c.seed);
    for (int k = 0; k < 60; ++k) {
      EXPECT_EQ(random.Next(), c.expected[k]) << "seed " << c.seed << " value " << k + 1;
      if (k == 54) {
        EXPECT_EQ(random.Index(), 0u) << "the 56th value comes after the wrap";
      }
    }
  }
}

TEST(Random, ReseedingRestartsTheSequence) {
  LRandom random(7);
  std::vector<uint32_t> first;
  for (int k = 0; k < 70; ++k) first.push_back(random.Next());
  random.Seed(7);
  LRandom twin(7);
  for (int k = 0; k < 70; ++k) {
    EXPECT_EQ(random.Next(), first[k]);
    EXPECT_EQ(twin.Next(), first[k]);
  }
}

}  // namespace

}  // namespace random_test
