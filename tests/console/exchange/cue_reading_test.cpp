/*
 * Checks the steps that cue reading is built on: parsing times, matching abbreviated keywords,
 * turning cue numbers into tenths and back, and resolving links. The first three are plain calls
 * on short texts. The last builds a scene set and hands ResolveLinks the wanted cue numbers keyed
 * by scene record, since the sort changes the indices.
 */
#include "console/exchange/cue_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "console/scenes/scene_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_reading_test {

namespace {

TEST(CueTime, ReadsSecondsMinutesHoursAndOneTenth) {
  const struct {
    const char* text;
    float seconds;
    bool error;
  } cases[] = {
      {"90", 90.0f, false},
      {"1:30", 90.0f, false},
      {"0:01:30", 90.0f, false},
      {" 90.5 ", 90.5f, false},
      {"1:0:0", 3600.0f, false},
      {"2.25", 2.2f, true},  // a second decimal: what came before is kept
      {"1:2:3:4", 3723.0f, true},
      {".5", 0.0f, true},
      {"3s", 3.0f, true},
  };
  for (const auto& c : cases) {
    const SCueTime time = ParseCueTime(c.text);
    EXPECT_FLOAT_EQ(time.seconds, c.seconds) << c.text;
    EXPECT_EQ(time.error, c.error) << c.text;
  }
  EXPECT_FALSE(ParseCueTime("  ").any);
  EXPECT_LT(ParseCueTime(std::string(400, '9')).seconds, 1e7f);  // never infinite
}

TEST(CueKeyword, TheFirstEntryBeginningWithTheWordWins) {
  // The result is the position plus one, with 0 for no match. "c" fits all four and takes CONSOLE,
  // while "CHANNEL" is longer than CHAN and fits none.
  constexpr std::string_view kTable[] = {"CONSOLE", "CLEAR", "CUE", "CHAN"};
  const struct {
    const char* word;
    uint32_t index;
  } cases[] = {{"c", 1}, {"cl", 2}, {"Cu", 3}, {"CH", 4}, {"chan", 4}, {"CHANNEL", 0}, {"", 0}, {"x", 0}};
  for (const auto& c : cases) EXPECT_EQ(MatchKeyword(c.word, kTable), c.index) << c.word;
}

TEST(CueNumbers, TenthsOutsideTheRangeNameNoCue) {
  EXPECT_EQ(CueTenths("5"), 50u);
  EXPECT_EQ(CueTenths("3.25"), 33u);
  EXPECT_EQ(CueTenths("9999.9"), 99999u);
  EXPECT_FALSE(CueTenths("0"));
  EXPECT_FALSE(CueTenths("10000"));
  EXPECT_FALSE(CueTenths("-1"));
  EXPECT_FALSE(CueTenths("x"));
  EXPECT_EQ(CueNumberText(125), "12.5");
  EXPECT_EQ(CueNumberText(120), "12");
}

TEST(CueLinks, ScenesAreSortedThenLinkedByNumberOrToTheNextHigher) {
  RegisterSceneSchemas();
  CSceneSet set;
  for (const char* number : {"3", "1", "1", "2", "7"}) {
    const int32_t n = set.AppendNew(nullptr);
    set.SetNumber(nullptr, static_cast<uint32_t>(n), number);
  }
  // Taken before the sort, these pointers still name the same scenes after it.
  LRec* three = set.Scene(0);
  LRec* first_one = set.Scene(1);
  LRec* seven = set.Scene(4);
  CueLinks links;
  links[seven] = 1.0f;  // back to the first cue 1
  links[three] = 4.0f;  // no such cue: left alone
  ResolveLinks(nullptr, set, links);
  std::string order;
  for (uint32_t i = 0; i < set.Count(); ++i) order += set.Scene(i)->GetString(kScnNumb).ToString();
  EXPECT_EQ(order, "11237");
  EXPECT_EQ(set.Scene(0), first_one);  // equal numbers keep their order
  // Offsets from the scene's own place in the sorted order: cue 7 at index 4 reaches index 0 by
  // -4, and cue 3, whose link names no cue, keeps 0.
  const int32_t expected[] = {2, 1, 1, 0, -4};  // past an equal number to the next higher
  for (uint32_t i = 0; i < set.Count(); ++i) EXPECT_EQ(set.Scene(i)->GetI32(kScnLink), expected[i]) << i;
}

}  // namespace

}  // namespace cue_reading_test
