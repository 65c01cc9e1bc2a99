#include "console/exchange/cue_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scenes/scene_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_parts_test {

namespace {

std::vector<uint32_t> NumbersOf(const std::vector<std::string>& texts) {
  CSceneSet set;
  for (const std::string& text : texts) {
    const int32_t n = set.AppendNew(nullptr);
    set.SetNumber(nullptr, static_cast<uint32_t>(n), text);
  }
  return MakeCueNumbers(set);
}

TEST(CueNumbers, RoundToTenthsAndGiveMissingOrRepeatedOnesTheNextFree) {
  const struct {
    std::vector<std::string> texts;
    std::vector<uint32_t> tenths;
  } cases[] = {
      {{"1", "1", ""}, {10, 11, 12}},
      {{"3.25", "0.04", "2"}, {33, 34, 20}},  // 32.5 rounds up; below 1 tenth is missing
      {{"", "1.1", ""}, {10, 11, 12}},         // a later scene's number is taken too
      {{"9999.9", "x", "1e9"}, {99999, 10, 11}},  // past the last number: wraps to 1
      {{"-2", "5"}, {10, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(NumbersOf(c.texts), c.tenths) << c.texts.front();
}

struct Timing {
  int32_t channel;  // 0-based, as the scene keeps it
  float up_delay, down_delay, up_fade, down_fade;
};

std::vector<CCuePart> PartsOf(const std::vector<Timing>& timings, uint32_t limit, bool single) {
  CSceneHandle scene;
  EXPECT_TRUE(scene.CreateNew());
  for (const Timing& t : timings) {
    LRecRef times(scene.GetOrAddChanTiming(nullptr, t.channel));
    times.SetFloat(nullptr, kSctUpDelay, t.up_delay);
    times.SetFloat(nullptr, kSctDownDelay, t.down_delay);
    times.SetFloat(nullptr, kSctUpFade, t.up_fade);
    times.SetFloat(nullptr, kSctDownFade, t.down_fade);
  }
  return MakeCueParts(scene.Record(), limit, single);
}

TEST(CueParts, ChannelsWithEqualTimesShareASortedPart) {
  const std::vector<Timing> timings = {
      {4, 1, 0, 3, 3}, {0, 0, 0, 2, 5}, {9, 1, 0, 3, 3}, {2, 0, 0, 2, 6}};
  const auto parts = PartsOf(timings, 8, false);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].channels, std::vector<uint32_t>{1});
  EXPECT_EQ(parts[1].channels, std::vector<uint32_t>{3});
  EXPECT_EQ(parts[2].channels, (std::vector<uint32_t>{5, 10}));
  EXPECT_EQ(parts[2].up_delay, 1.0f);
  EXPECT_TRUE(IsChannelInParts(10, parts));
  EXPECT_FALSE(IsChannelInParts(9, parts));

  // One time per direction: the down times no longer tell parts apart.
  const auto single = PartsOf(timings, 8, true);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[0].channels, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(single[0].down_fade, 2.0f);
  EXPECT_TRUE(PartsOf(timings, 0, false).empty());
}

TEST(CueParts, PartsPastTheLimitMergeWithAveragedTimes) {
  const std::vector<Timing> four = {{0, 0, 0, 1, 1}, {1, 0, 0, 2, 2}, {2, 0, 0, 3, 3}, {3, 0, 0, 5, 5}};
  const auto two = PartsOf(four, 2, false);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].channels, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(two[0].up_fade, 1.5f);
  EXPECT_EQ(two[1].channels, (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(two[1].down_fade, 4.0f);

  const auto one = PartsOf(four, 1, false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].channels.size(), 4u);
  EXPECT_EQ(one[0].up_fade, 2.75f);  // the mean of the parts, not pairwise

  // Three parts into two: the first stays, the last two merge.
  const auto three = PartsOf({four.begin(), four.begin() + 3}, 2, false);
  ASSERT_EQ(three.size(), 2u);
  EXPECT_EQ(three[0].channels, std::vector<uint32_t>{1});
  EXPECT_EQ(three[1].up_fade, 2.5f);
}

}  // namespace

}  // namespace cue_parts_test
