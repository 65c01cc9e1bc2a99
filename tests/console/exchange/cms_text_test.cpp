#include "console/exchange/cms_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/scenes/scene_set.h"
#include "engine/modules/last_used.h"
#include "tests/support/gcc_string_warnings.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cms_text_test {

namespace {

std::string Written(const CSceneSet& set, std::string_view title) {
  LSizedTextStream<256> out;
  WriteSceneSetCsv(out, set, title);
  return std::string(out.View());
}

// The expected text is put together by hand from the layout: "0512,", the
// title lines, then per scene its eight-digit number and 512 two-digit
// fields in rows of 25 (the last row holds 12, so the next scene begins on
// a new line and the text ends without one).
const std::string kBlankTitle = std::string(54, ' ') + "\r\n" + std::string(54, ' ') + "\r\n" +
                                std::string(54, ' ') + "\r\n" + std::string(54, ' ') + "\r\n";

std::string LevelRows(const std::map<uint32_t, std::string>& fields) {
  std::string rows;
  for (uint32_t c = 1; c <= 512; ++c) {
    const auto found = fields.find(c);
    rows += (found == fields.end() ? std::string("00") : found->second) + ",";
    if (c % 25 == 0) rows += "\r\n";
  }
  return rows;
}

void AddScene(CSceneSet& set, std::string_view number, std::string_view name,
              const std::map<uint32_t, uint8_t>& levels = {}) {
  const int32_t added = set.AppendNew(nullptr);
  ASSERT_GE(added, 0);
  set.SetNumber(nullptr, static_cast<uint32_t>(added), number);
  set.SetName(nullptr, static_cast<uint32_t>(added), name);
  for (const auto& [channel, level] : levels) set.SetLevel(nullptr, static_cast<uint32_t>(added), channel, level);
}

uint8_t Level(const CSceneSet& set, uint32_t n, uint32_t channel) {
  uint8_t frame[kSceneTurnSize] = {};
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  handle.GetLevels(frame, sizeof frame);
  return frame[channel];
}

TEST(CmsText, NoScenesGiveTheCountAndABlankTitle) {
  CSceneSet set;
  EXPECT_EQ(Written(set, ""), "0512,\r\n" + kBlankTitle + ",\r\n");
}

// GCC reports its false positive at this test's closing brace, where the
// table's strings are built: the whole test is the smallest place for it.
QV_GCC12_STRING_MOVE_WARNINGS_OFF
TEST(CmsText, TitleFillsTwoHundredTwentyFourPositions) {
  const struct {
    std::string title;
    std::string field;
  } cases[] = {
      {"show,1.cms", "show_1.cms" + std::string(44, ' ') + "\r\n" + kBlankTitle.substr(56)},
      // A line end takes two positions; the columns count positions, not
      // the characters on the line.
      {"a\nb", "a\r\nb" + std::string(50, ' ') + "\r\n" + kBlankTitle.substr(56)},
      {"a\r\nb\x01\t", "a\r\nb \t" + std::string(48, ' ') + "\r\n" + kBlankTitle.substr(56)},
      {std::string(223, 'x'), std::string(223, 'x') + " "},
      {std::string(300, 'x'), std::string(224, 'x')},
      {std::string(222, 'x') + "\n", std::string(222, 'x') + "\r\n"},
      {std::string(223, 'x') + "\n", std::string(223, 'x') + " "},
  };
  CSceneSet set;
  for (const auto& c : cases) EXPECT_EQ(Written(set, c.title), "0512,\r\n" + c.field + ",\r\n") << c.title;
}
QV_GCC12_STRING_MOVE_WARNINGS_ON

TEST(CmsText, ScenesAreNumberedInTenthsAndLevelsInPercent) {
  CSceneSet set;
  AddScene(set, "3", "", {{1, 255}, {2, 254}, {3, 1}, {25, 128}, {26, 13}, {512, 255}});
  AddScene(set, "3", "");               // a repeat: the first free multiple of 10
  AddScene(set, "", "12.57 Finale");    // from the name, rounded down
  AddScene(set, "-4", "");
  AddScene(set, "Blue", "");
  AddScene(set, "1000000000", "");     // past eight digits
  const std::string expected = "0512,\r\n" + kBlankTitle + ",\r\n" +
      "00000030,\r\n" + LevelRows({{1, "FF"}, {2, "FF"}, {25, "50"}, {26, "05"}, {512, "FF"}}) +
      "\r\n00000010,\r\n" + LevelRows({}) +
      "\r\n00000125,\r\n" + LevelRows({}) +
      "\r\n00000020,\r\n" + LevelRows({}) +
      "\r\n00000040,\r\n" + LevelRows({}) +
      "\r\n00000050,\r\n" + LevelRows({});
  EXPECT_EQ(Written(set, ""), expected);
  EXPECT_EQ(expected.substr(expected.size() - 4), ",00,");
}

TEST(CmsText, ReadsBackScenesWithTheLastTimes) {
  CSceneSet set;
  AddScene(set, "12.5", "", {{1, 255}, {2, 128}, {512, 3}});
  AddScene(set, "7", "", {{300, 77}});
  const std::string text = Written(set, "back");
  SLastUsedValues last;
  last.up_delay = 1;
  last.up_fade = 3;
  last.down_delay = 4;
  last.down_fade = 6;
  CSceneSet read;
  AddScene(read, "99", "");
  LCharSrc src{std::string_view(text)};
  ASSERT_EQ(ReadSceneSetCsv(src, nullptr, read, last), CmsRead::kRead);
  ASSERT_EQ(read.Count(), 2u);
  EXPECT_EQ(read.Scene(0)->GetString(kScnNumb).ToString(), "12.5");
  EXPECT_EQ(read.Scene(1)->GetString(kScnNumb).ToString(), "7");
  EXPECT_EQ(read.Scene(1)->GetFloat(kScnUpDelay), 1.0f);
  EXPECT_EQ(read.Scene(1)->GetFloat(kScnUpFade), 3.0f);
  EXPECT_EQ(read.Scene(1)->GetFloat(kScnDownDelay), 4.0f);
  EXPECT_EQ(read.Scene(1)->GetFloat(kScnDownFade), 6.0f);
  EXPECT_EQ(Level(read, 0, 1), 255);
  EXPECT_EQ(Level(read, 0, 2), 128);
  EXPECT_EQ(Level(read, 0, 512), 3);
  EXPECT_EQ(Level(read, 1, 300), 77);
  EXPECT_EQ(Level(read, 1, 1), 0);
  EXPECT_EQ(Written(read, "back"), text);
}

// Small hand-written texts with three channels: LF line ends, odd widths,
// lower-case and out-of-range levels, channel counts past the frame.
TEST(CmsText, OneOddFieldIsStillCmsTwoAreNot) {
  const struct {
    std::string text;
    CmsRead result;
    uint32_t scenes;
  } cases[] = {
      {"0003,\nT,\n00000010,\nff,50,00,\n00000020,\n01,02,03,", CmsRead::kRead, 2},
      {"0003,\nT,\n0000010,\nff,50,00,", CmsRead::kRead, 1},
      {"0003,\nT,\n0000010,\nff,5,00,", CmsRead::kNotCms, 1},
      {"3,\nT,\n00000010,\nff,50,0,", CmsRead::kNotCms, 1},
      {"Scene,,1,2,\nTime,,3,4,\n", CmsRead::kNotCms, 6},  // no count: every field a scene
      {"0003,\nT,\n", CmsRead::kNothing, 0},
      {"", CmsRead::kNothing, 0},
  };
  for (const auto& c : cases) {
    CSceneSet set;
    LCharSrc src{std::string_view(c.text)};
    EXPECT_EQ(ReadSceneSetCsv(src, nullptr, set, SLastUsedValues{}), c.result) << c.text;
    EXPECT_EQ(set.Count(), c.scenes) << c.text;
  }
}

TEST(CmsText, LevelsAboveFullAreFullAndChannelsPastTheFrameAreIgnored) {
  std::string text = "0514,\r\nT,\r\n00000010,\r\n99,150,-3,";
  for (uint32_t c = 4; c <= 514; ++c) text += "FF,";
  text += "00000020,\r\n01,";
  CSceneSet set;
  LCharSrc src{std::string_view(text)};
  ASSERT_EQ(ReadSceneSetCsv(src, nullptr, set, SLastUsedValues{}), CmsRead::kRead);
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(Level(set, 0, 1), 252);
  EXPECT_EQ(Level(set, 0, 2), 255);
  EXPECT_EQ(Level(set, 0, 3), 0);
  EXPECT_EQ(Level(set, 0, 512), 255);
  EXPECT_EQ(set.Scene(1)->GetString(kScnNumb).ToString(), "2");
  EXPECT_EQ(Level(set, 1, 1), 3);
}

}  // namespace

}  // namespace cms_text_test
