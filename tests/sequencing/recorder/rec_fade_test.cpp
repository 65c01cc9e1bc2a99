#include "sequencing/recorder/rec_fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/dmx/dmx_frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_fade_test {

namespace {

constexpr uint32_t kStart = 0xFFFFFF00u;  // the tick wraps during each fade

void Fill(CDmxFrame& frame, std::vector<uint8_t> levels) {
  frame.SetLength(static_cast<uint32_t>(levels.size()));
  for (uint32_t i = 0; i < levels.size(); ++i) frame[i] = levels[i];
}

std::vector<uint8_t> Levels(const CDmxFrame& frame) {
  return std::vector<uint8_t>(frame.Data().begin(), frame.Data().begin() + frame.Length());
}

// The tick at which a fade started at kStart reaches playback, applying a
// frame every 23 ms, with the fade time changed to `changed_to` seconds
// `change_after` ms in.
uint32_t EndOfFade(float seconds, uint32_t change_after, float changed_to) {
  CRecFade fade;
  fade.SetFadeTime(seconds);
  fade.Start(true, kStart);
  CDmxFrame input;
  CDmxFrame playback;
  CDmxFrame out;
  for (uint32_t t = 0; t <= 20000; t += 23) {
    if (t >= change_after && t - change_after < 23) fade.SetFadeTime(changed_to);
    fade.Apply(out, input, playback, kStart + t);
    if (fade.Level() >= 1.0f) return t;
  }
  return 0;
}

TEST(RecFade, ChangingTheFadeTimeMidFadeMovesItsEndByTheDifference) {
  struct Case {
    float seconds;
    uint32_t change_after;
    float changed_to;
    uint32_t ends_near;
  };
  const Case cases[] = {
      {2.0f, 20000, 2.0f, 2000},   // unchanged
      {2.0f, 506, 3.0f, 3000},     // lengthened half a second in
      {2.0f, 506, 1.0f, 1000},     // shortened
      {2.0f, 1012, 0.5f, 1012},    // shortened below the time done: ends at once
      {0.0f, 20000, 0.0f, 0},      // no fade time: straight to playback
  };
  for (const Case& c : cases) {
    const uint32_t end = EndOfFade(c.seconds, c.change_after, c.changed_to);
    EXPECT_GE(end + 23, c.ends_near) << c.seconds << " -> " << c.changed_to;
    EXPECT_LE(end, c.ends_near + 23) << c.seconds << " -> " << c.changed_to;
  }
}

TEST(RecFade, MixesByteByByteAndEndsOnEitherFrame) {
  CRecFade fade;
  fade.SetFadeTime(1.0f);
  CDmxFrame input;
  CDmxFrame playback;
  CDmxFrame out;
  Fill(input, {0, 200, 0, 10, 7});
  Fill(playback, {0, 0, 1, 255});
  fade.Start(true, kStart);
  fade.Apply(out, input, playback, kStart + 500);  // half way
  EXPECT_FLOAT_EQ(fade.Level(), 0.5f);
  EXPECT_EQ(fade.RemainingMs(), 500u);
  // 100, 0.5 rounds up, 132.5 rounds up, 3.5 (a byte past playback's length is 0).
  EXPECT_EQ(Levels(out), (std::vector<uint8_t>{0, 100, 1, 133, 4}));
  fade.Apply(out, input, playback, kStart + 1000);
  EXPECT_EQ(Levels(out), Levels(playback));
  // Back towards the live input.
  fade.Start(false, kStart + 1000);
  fade.Apply(out, input, playback, kStart + 1250);
  EXPECT_FLOAT_EQ(fade.Level(), 0.75f);
  fade.Apply(out, input, playback, kStart + 2100);
  EXPECT_EQ(Levels(out), Levels(input));
  EXPECT_EQ(fade.RemainingMs(), 0u);
}

TEST(RecFade, OddInputsNeitherStallNorRunBackwards) {
  CRecFade fade;
  for (const float odd : {std::numeric_limits<float>::quiet_NaN(), -3.0f, -std::numeric_limits<float>::infinity()}) {
    fade.SetFadeTime(odd);
    EXPECT_EQ(fade.FadeTimeMs(), 0u);
  }
  fade.SetFadeTime(std::numeric_limits<float>::infinity());
  EXPECT_EQ(fade.FadeTimeMs(), CRecFade::kMaxFadeMs);
  fade.SetFadeTime(1.2349f);
  EXPECT_EQ(fade.FadeTimeMs(), 1234u) << "truncated";

  CDmxFrame input;
  CDmxFrame playback;
  CDmxFrame out;
  Fill(playback, {0, 80});
  fade.Start(true, kStart);
  fade.Apply(out, input, playback, kStart + 617);
  const float half = fade.Level();
  fade.Apply(out, input, playback, kStart + 100);  // the clock steps back
  EXPECT_EQ(fade.Level(), half);

  // Frames of an alternate start code pass untouched.
  CDmxFrame text;
  Fill(text, {0x17, 'h', 'i'});
  fade.Apply(text, input, playback, kStart + 700);
  EXPECT_EQ(Levels(text), (std::vector<uint8_t>{0x17, 'h', 'i'}));
}

TEST(RecEditLevel, ForcesTheEditedChannelsWithinTheFrame) {
  struct Case {
    bool fine;
    uint32_t channel;
    uint16_t value;
    uint32_t first;
    std::vector<uint8_t> levels;  // from `first` on
    uint32_t length;
  };
  const Case cases[] = {
      {false, 5, 0x1234, 4, {9, 0x34, 9}, 513},
      {true, 5, 0x1234, 4, {9, 0x12, 0x34, 9}, 513},
      {true, 511, 0xABCD, 510, {9, 0xAB, 0xCD}, 513},
      {true, 512, 0xABCD, 511, {9, 0xAB}, 513},  // the fine byte would be past the frame
      {false, 513, 0x00FF, 511, {9, 9}, 513},    // no such channel
      {false, 0, 0x00FF, 1, {9, 9}, 513},        // no channel
  };
  for (const Case& c : cases) {
    CDmxFrame frame;
    frame.SetLength(CDmxFrame::kMaxLength);
    for (uint32_t i = 1; i <= 512; ++i) frame[i] = 9;
    RecApplyEditLevel(frame, c.fine, c.channel, c.value);
    for (uint32_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(frame[c.first + i], c.levels[i]) << "channel " << c.channel << " byte " << c.first + i;
    }
    EXPECT_EQ(frame.Length(), c.length);
  }
  // A short frame grows to cover the edited channel.
  CDmxFrame shorter;
  shorter.SetLength(3);
  RecApplyEditLevel(shorter, true, 10, 0x0102);
  EXPECT_EQ(shorter.Length(), 12u);
  EXPECT_EQ(shorter[10], 1);
  EXPECT_EQ(shorter[11], 2);
}

}  // namespace

}  // namespace rec_fade_test
