#include "console/exchange/scene_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/scenes/scene_set.h"
#include "foundation/text/char_src.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_table_test {

namespace {

struct SceneFields {
  std::string number;
  std::string name;
  float up_fade = 0.0f;
  float down_fade = 0.0f;
  std::vector<std::pair<uint32_t, uint8_t>> levels;  // channel, level 0-255
};

void Fill(CSceneSet& set, const std::vector<SceneFields>& scenes) {
  for (const SceneFields& scene : scenes) {
    const int32_t added = set.AppendNew(nullptr);
    ASSERT_GE(added, 0);
    const auto n = static_cast<uint32_t>(added);
    set.SetNumber(nullptr, n, scene.number);
    set.SetName(nullptr, n, scene.name);
    set.SetUpFade(nullptr, n, scene.up_fade);
    set.SetDownFade(nullptr, n, scene.down_fade);
    for (const auto& [channel, level] : scene.levels) set.SetLevel(nullptr, n, channel, level);
  }
}

std::string Written(const CSceneSet& set) {
  LSizedTextStream<256> out;
  WriteConsoleCsv(out, set);
  return std::string(out.View());
}

uint8_t Level(const CSceneSet& set, uint32_t n, uint32_t channel) {
  uint8_t frame[kSceneTurnSize] = {};
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  handle.GetLevels(frame, sizeof frame);
  return frame[channel];
}

// Written by hand from the table layout: three count lines (highest lit
// channel 3, so 5 rows; two scenes, so 4 columns), four empty lines, the
// scene and time rows, then channels 1 to 3 in percent.
constexpr char kTwoScenes[] =
    "5,\n"
    "4,\n"
    "5,\n"
    "\n\n\n\n"
    "Scene,,1,7,\n"
    "Time,,5,2.5,\n"
    "1,,FF,,\n"
    "2,,,1,\n"
    "3,,50,,\n";

TEST(ConsoleCsv, WritesScenesAsColumnsAndChannelsAsRows) {
  CSceneSet set;
  Fill(set, {{"1", "Warm", 2.0f, 5.0f, {{1, 255}, {3, 128}, {600, 9}}},
             {"", "7b Blackout", 2.54f, 0.0f, {{2, 3}}}});
  EXPECT_EQ(Written(set), kTwoScenes);
}

// A spreadsheet's view of the file: Python's csv module finds the scene
// numbers and each channel's levels one column per scene.
TEST(ConsoleCsv, PythonCsvReadsScenesAsColumns) {
  const std::string path = testing::TempDir() + "scene_table.csv";
  std::ofstream(path, std::ios::binary) << kTwoScenes;
  const std::string command = "python3 -c 'import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
                              "print(\"|\".join(r[7]), \"|\".join(r[9]))' " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (status != 0) GTEST_SKIP() << "python3 is not available";
  ASSERT_TRUE(got);
  EXPECT_STREQ(line, "Scene||1|7| 1||FF||\n");
  std::remove(path.c_str());
}

TEST(ConsoleCsv, SetsWithoutLitChannelsOrScenesGiveNoChannelRows) {
  CSceneSet empty;
  EXPECT_EQ(Written(empty), "2,\n2,\n2,\n\n\n\n\nScene,,\nTime,,\n");
  CSceneSet dark;
  Fill(dark, {{"3.5", "", 0.0f, 0.0f, {{4, 1}}}});  // 1 of 255 rounds to 0 %
  EXPECT_EQ(Written(dark), "2,\n3,\n2,\n\n\n\n\nScene,,3.5,\nTime,,0,\n");
}

TEST(ConsoleCsv, ReadsBackWhatItWrites) {
  CSceneSet set;
  LCharSrc src{std::string_view(kTwoScenes)};
  ASSERT_TRUE(ReadConsoleCsv(src, nullptr, set));
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.Scene(0)->GetString(kScnNumb).ToString(), "1");
  EXPECT_EQ(set.Scene(1)->GetString(kScnNumb).ToString(), "7");
  // One time stands for both fades; the other times are those of a new scene.
  EXPECT_EQ(set.Scene(0)->GetFloat(kScnUpFade), 5.0f);
  EXPECT_EQ(set.Scene(0)->GetFloat(kScnDownFade), 5.0f);
  EXPECT_EQ(set.Scene(1)->GetFloat(kScnUpFade), 2.5f);
  EXPECT_EQ(set.Scene(0)->GetFloat(kScnWait), 10.0f);
  EXPECT_EQ(Level(set, 0, 1), 255);
  EXPECT_EQ(Level(set, 0, 3), 128);
  EXPECT_EQ(Level(set, 1, 2), 3);
  EXPECT_EQ(Level(set, 1, 1), 0);
  EXPECT_EQ(Written(set), kTwoScenes);
}

// As a spreadsheet or Python's csv writer saves it: quoted fields, CR LF,
// no trailing commas.
TEST(ConsoleCsv, ReadsQuotedFieldsFullWordsAndOddChannelRows) {
  constexpr char kSheet[] =
      "\"9\",\r\n\"4\",\r\n\"9\",\r\n\r\n\r\n\r\n\r\n"
      "Scene,,\"1,5\",2\r\n"
      "Time,,-3,\"1.5\",4,7\r\n"     // a column with only a time stays
      "1,,fade,ff\r\n"          // any word starting with F is full
      "0,,\"20\",150\r\n"       // 0: its position (channel 2); above 100 is 100
      "1025,,FF,FF\r\n"         // skipped, still a row
      "x,,-5,0,33\r\n"          // channel 4; nothing lit in the first two
      "513,,FF\r\n";            // past the frame
  CSceneSet set;
  LCharSrc src{std::string_view(kSheet)};
  ASSERT_TRUE(ReadConsoleCsv(src, nullptr, set));
  ASSERT_EQ(set.Count(), 4u);
  EXPECT_EQ(set.Scene(3)->GetFloat(kScnUpFade), 7.0f);
  EXPECT_EQ(set.Scene(0)->GetString(kScnNumb).ToString(), "1,5");
  EXPECT_EQ(set.Scene(0)->GetFloat(kScnUpFade), 0.0f);
  EXPECT_EQ(set.Scene(1)->GetFloat(kScnDownFade), 1.5f);
  EXPECT_EQ(set.Scene(2)->GetString(kScnNumb).ToString(), "");
  EXPECT_EQ(set.Scene(2)->GetFloat(kScnUpFade), 4.0f);
  EXPECT_EQ(Level(set, 0, 1), 255);
  EXPECT_EQ(Level(set, 1, 1), 255);
  EXPECT_EQ(Level(set, 0, 2), PercentToLevel(20));
  EXPECT_EQ(Level(set, 1, 2), 255);
  EXPECT_EQ(Level(set, 0, 3), 0);
  EXPECT_EQ(Level(set, 0, 4), 0);
  EXPECT_EQ(Level(set, 2, 4), PercentToLevel(33));
  EXPECT_EQ(Level(set, 0, 5), 0);

  CSceneTable table;
  LCharSrc again{std::string_view(kSheet)};
  table.Read(again);
  EXPECT_EQ(table.HighestChannel(), 513u);
}

TEST(ConsoleCsv, ALevelPastTheLastColumnMakesItsColumn) {
  constexpr char kSheet[] = "1,\n1,\n1,\n\n\n\n\nScene,,1\nTime,,\n1,,,,50\n";
  CSceneSet set;
  LCharSrc src{std::string_view(kSheet)};
  ASSERT_TRUE(ReadConsoleCsv(src, nullptr, set));
  ASSERT_EQ(set.Count(), 2u);  // the empty column between goes
  EXPECT_EQ(set.Scene(0)->GetString(kScnNumb).ToString(), "1");
  EXPECT_EQ(Level(set, 1, 1), PercentToLevel(50));
}

TEST(ConsoleCsv, TextWithoutColumnsLeavesTheScenesAlone) {
  for (const std::string_view text : {"", "garbage", "2,\n2,\n2,\n\n\n\n\nScene,,\nTime,,\n",
                                      "1,\n1,\n1,\n\n\n\n\nScene,,,,\nTime,,0,\n5,,,\n"}) {
    CSceneSet set;
    Fill(set, {{"4", "", 0.0f, 0.0f, {{1, 7}}}});
    LCharSrc src(text);
    EXPECT_FALSE(ReadConsoleCsv(src, nullptr, set)) << text;
    ASSERT_EQ(set.Count(), 1u);
    EXPECT_EQ(Level(set, 0, 1), 7);
  }
}

TEST(ConsoleCsv, PercentConversionRoundsAndKeepsFullAndHalf) {
  EXPECT_EQ(LevelToPercent(255), 100);
  EXPECT_EQ(LevelToPercent(128), 50);
  EXPECT_EQ(LevelToPercent(1), 0);
  EXPECT_EQ(PercentToLevel(50), 128);
  EXPECT_EQ(PercentToLevel(100), 255);
  for (unsigned p = 0; p <= 100; ++p) EXPECT_EQ(LevelToPercent(PercentToLevel(static_cast<uint8_t>(p))), p);
}

}  // namespace

}  // namespace scene_table_test
