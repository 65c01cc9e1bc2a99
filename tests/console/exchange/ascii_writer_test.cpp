#include "console/exchange/ascii_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "console/scenes/scene_set.h"

namespace {

std::string Written(const CSceneSet& set, const CAsciiExportOptions& options) {
  LSizedTextStream<256> out;
  WriteJAscii(out, set, options);
  return std::string(out.View());
}

void SetTimes(CSceneSet& set, uint32_t n, int32_t channel, float up_fade) {
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  LRecRef(handle.GetOrAddChanTiming(nullptr, channel)).SetFloat(nullptr, kSctUpFade, up_fade);
  LRecRef(handle.GetOrAddChanTiming(nullptr, channel)).SetFloat(nullptr, kSctDownFade, up_fade);
}

// Written by hand from the line layout: the header, then per scene CUE,
// TEXT, LINK and WAIT, the scene's times, the CHAN line of channels without
// separate times, one PART block per group of separate times (sorted by
// their times, so the all-zero group first), an empty line; ENDDATA.
constexpr char kTwoCues[] =
    "JASCII 1:0\r\n"
    "MANUFACTURER tarvesk\r\n"
    "CONSOLE Quorvane\r\n"
    "CLEAR ALL\r\n"
    "SET CHANNELS 512\r\n"
    "\r\n"
    "CUE 1\r\n"
    "TEXT Warm  wash\r\n"
    "LINK 1.1\r\n"
    "WAIT 4\r\n"
    "DELAY 0/1\r\n"
    "FADE 2.5/3\r\n"
    "CHAN 1@hff 5@h0a\r\n"
    "PART 1\r\n"
    "DELAY 0/1\r\n"  // separate times start from the scene's
    "FADE 0/0\r\n"
    "CHAN 9@h00\r\n"
    "PART 2\r\n"
    "DELAY 0/1\r\n"
    "FADE 6/6\r\n"
    "CHAN 7@h80\r\n"
    "\r\n"
    "CUE 1.1\r\n"
    "DELAY 0/0\r\n"
    "FADE 0/0\r\n"
    "CHAN\r\n"
    "\r\n"
    "ENDDATA\r\n";

TEST(JAsciiWriter, WritesCuesTimesAndPartsLineByLine) {
  CSceneSet set;
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  ASSERT_EQ(set.AppendNew(nullptr), 1);
  set.SetNumber(nullptr, 0, "1");
  set.SetName(nullptr, 0, "Warm\r\nwash");  // a name never starts a line
  set.SetDownDelay(nullptr, 0, 1);
  set.SetUpFade(nullptr, 0, 2.5f);
  set.SetDownFade(nullptr, 0, 3);
  set.SetWait(nullptr, 0, 4);
  set.SetLink(nullptr, 0, 1);
  set.SetLevel(nullptr, 0, 1, 255);
  set.SetLevel(nullptr, 0, 5, 10);
  set.SetLevel(nullptr, 0, 7, 128);
  SetTimes(set, 0, 6, 6.0f);
  SetTimes(set, 0, 8, 0.0f);
  set.SetNumber(nullptr, 1, "1");     // a repeat: the next free tenth
  set.SetLink(nullptr, 1, 5);         // past the last scene: no LINK
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 4;
  EXPECT_EQ(Written(set, options), kTwoCues);

  options.manual_fade = true;
  options.common_fade = true;
  options.percent = true;
  const std::string manual = Written(set, options);
  EXPECT_EQ(manual.find("FADE"), std::string::npos);
  EXPECT_EQ(manual.find("WAIT"), std::string::npos);
  EXPECT_NE(manual.find("CHAN 1@100 5@4\r\nPART 1\r\nCHAN 9@0\r\n"), std::string::npos);
}

TEST(JAsciiWriter, ChanLinesStayBelowEightyOneAndTextIsCutOnACharacter) {
  CSceneSet set;
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  for (uint32_t c = 1; c <= kSceneChannels; ++c) set.SetLevel(nullptr, 0, c, 255);
  set.SetName(nullptr, 0, std::string(74, 'a') + "\xc3\xa9" + "b");
  CAsciiExportOptions options;
  options.percent = true;
  options.common_fade = true;
  std::istringstream lines(Written(set, options));
  std::string line;
  uint32_t items = 0;
  uint32_t longest = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    if (line.rfind("TEXT ", 0) == 0) {
      EXPECT_EQ(line, "TEXT " + std::string(74, 'a'));
    }
    if (line.rfind("CHAN", 0) != 0) continue;
    longest = std::max<uint32_t>(longest, static_cast<uint32_t>(line.size()));
    for (const char c : line) items += c == '@';
  }
  EXPECT_EQ(items, kSceneChannels);
  EXPECT_LE(longest, 80u);
  EXPECT_GE(longest, 75u);
}

}  // namespace
