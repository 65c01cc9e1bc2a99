/*
 * Runs the two cue text writers, WriteJAscii and WriteUAscii, on scenes built in memory and
 * compares the result with text laid down by hand, either whole or by telling fragments. Each test
 * fills a CSceneSet, sets up a CAsciiExportOptions and passes both to Written or WrittenUsitt,
 * which return the text as one string. The options object is often changed and used again within a
 * test, so a later check inherits the settings made before it. The tests on line length instead
 * split the text at its line ends and measure or count the pieces.
 */
#include "console/exchange/ascii_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "console/scenes/scene_set.h"
#include "tests/support/exchange_support.h"
#include "tests/support/gcc_string_warnings.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ascii_writer_test {

namespace {

// The text is copied into a string of its own, because the stream that holds it ends with the
// function.
std::string Written(const CSceneSet& set, const CAsciiExportOptions& options) {
  LSizedTextStream<256> out;
  WriteJAscii(out, set, options);
  return std::string(out.View());
}

std::string WrittenUsitt(const CSceneSet& set, const CAsciiExportOptions& options) {
  LSizedTextStream<256> out;
  WriteUAscii(out, set, options);
  return std::string(out.View());
}

// The channel counts from 0 here but from 1 in SetLevel: channel 6 is the one written as 7. Only
// the fades are set, so the delays stay at those of the scene.
void SetTimes(CSceneSet& set, uint32_t n, int32_t channel, float up_fade) {
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  LRecRef(handle.GetOrAddChanTiming(nullptr, channel)).SetFloat(nullptr, kSctUpFade, up_fade);
  // Asks for the same channel again and gets the record made one line earlier, so both fades land
  // in one set of times.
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
  // The indices used below rely on these results: the first new scene is 0, the second is 1.
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  ASSERT_EQ(set.AppendNew(nullptr), 1);
  set.SetNumber(nullptr, 0, "1");
  set.SetName(nullptr, 0, "Warm\r\nwash");  // a name never starts a line
  // Times are written as up/down. Only the down delay is set, which gives "DELAY 0/1".
  set.SetDownDelay(nullptr, 0, 1);
  set.SetUpFade(nullptr, 0, 2.5f);
  set.SetDownFade(nullptr, 0, 3);
  set.SetWait(nullptr, 0, 4);
  // A link is an offset from the scene's own place: 0 + 1 is scene 1, written by its number, 1.1.
  set.SetLink(nullptr, 0, 1);
  set.SetLevel(nullptr, 0, 1, 255);
  set.SetLevel(nullptr, 0, 5, 10);
  set.SetLevel(nullptr, 0, 7, 128);
  SetTimes(set, 0, 6, 6.0f);
  // Channel 9 has times of its own but no level, and is still written, as 9@h00 in its part.
  SetTimes(set, 0, 8, 0.0f);
  set.SetNumber(nullptr, 1, "1");     // a repeat: the next free tenth
  set.SetLink(nullptr, 1, 5);         // past the last scene: no LINK
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 4;
  EXPECT_EQ(Written(set, options), kTwoCues);

  // The waits option stays on from above, yet manual fades must drop the WAIT line along with the
  // FADE lines.
  options.manual_fade = true;
  options.common_fade = true;
  options.percent = true;
  const std::string manual = Written(set, options);
  EXPECT_EQ(manual.find("FADE"), std::string::npos);
  EXPECT_EQ(manual.find("WAIT"), std::string::npos);
  // Level 10 of 255 is 3.9 percent and is written as 4. PART is followed directly by CHAN, so the
  // DELAY line is gone too.
  EXPECT_NE(manual.find("CHAN 1@100 5@4\r\nPART 1\r\nCHAN 9@0\r\n"), std::string::npos);
}

TEST(JAsciiWriter, ChanLinesStayBelowEightyOneAndTextIsCutOnACharacter) {
  CSceneSet set;
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  // At full level in percent each item ends in "@100", the widest form, so the channels have to
  // spread over many lines.
  for (uint32_t c = 1; c <= kSceneChannels; ++c) set.SetLevel(nullptr, 0, c, 255);
  // "TEXT " and the 74 letters take 79 bytes. The two-byte character would fill bytes 80 and 81,
  // so it must go whole, and the "b" behind it as well.
  QV_GCC12_STRING_MOVE_WARNINGS_OFF
  set.SetName(nullptr, 0, std::string(74, 'a') + "\xc3\xa9" + "b");
  QV_GCC12_STRING_MOVE_WARNINGS_ON
  CAsciiExportOptions options;
  options.percent = true;
  options.common_fade = true;
  std::istringstream lines(Written(set, options));
  std::string line;
  uint32_t items = 0;
  uint32_t longest = 0;
  while (std::getline(lines, line)) {
    // Splitting at LF leaves the CR on each line, so even a blank line holds one character. This
    // check has to come before back(), which must not be called on an empty string.
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    if (line.rfind("TEXT ", 0) == 0) {
      EXPECT_EQ(line, "TEXT " + std::string(74, 'a'));
    }
    if (line.rfind("CHAN", 0) != 0) continue;
    longest = std::max<uint32_t>(longest, static_cast<uint32_t>(line.size()));
    // One '@' stands for one channel, so the total shows that no channel is lost or doubled where
    // a line breaks.
    for (const char c : line) items += c == '@';
  }
  EXPECT_EQ(items, kSceneChannels);
  EXPECT_LE(longest, 80u);
  // A lower bound as well, or a writer that broke its lines after a few channels would pass.
  EXPECT_GE(longest, 75u);
}

// The golden files were written by hand from the line layout, one per
// separator style (after a keyword, channel-level, before a delay, patch).
TEST(UAsciiWriter, WritesTheGoldenFileInEachSeparatorStyle) {
  CSceneSet set;
  exchange_test::FillGoldenConsole(set);
  const CPatchConvReq patch = exchange_test::GoldenPatch();
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 4;
  // The options hold only a pointer, so the patch has to live as long as they are written with.
  options.patch = &patch;
  for (uint32_t style = 0; style < 4; ++style) {
    options.separator = style;
    EXPECT_EQ(WrittenUsitt(set, options),
              exchange_test::Fixture("usitt_style" + std::to_string(style) + ".asc"))
        << "style " << style;
  }
  options.separator = 7;  // an unknown style is the first
  EXPECT_EQ(WrittenUsitt(set, options), exchange_test::Fixture("usitt_style0.asc"));
  // A patch that is given but has no pairs must leave no PATCH line for page 1.
  const CPatchConvReq empty;
  options.patch = &empty;
  EXPECT_EQ(WrittenUsitt(set, options).find("PATCH 1"), std::string::npos);
}

TEST(UAsciiWriter, GroupsAndSubsCarryNoPartsAndThePageFollowsTheNumber) {
  CSceneSet set;
  exchange_test::FillGoldenConsole(set);
  const CPatchConvReq patch = exchange_test::GoldenPatch();
  CAsciiExportOptions options;
  options.links = true;
  options.parts_limit = 4;
  options.patch = &patch;
  options.page = 3;
  const std::string header =
      "IDENT 3:0\r\n"
      "MANUFACTURER tarvesk\r\n"
      "CONSOLE Quorvane\r\n"
      "SET CHANNELS 512\r\n"
      "SET DIMMERS 512\r\n";
  // Kind 1 writes GROUP, 2 writes SUB and 0 writes CUE. The patch is set for all three, but the
  // whole texts expected for GROUP and SUB hold no PATCH line.
  options.cue_kind = 1;
  EXPECT_EQ(WrittenUsitt(set, options), header +
                                            "\r\n"
                                            "GROUP 1 3\r\n"
                                            "TEXT Open\r\n"
                                            "CHAN 1@hff 5@h0a 7@h80\r\n"
                                            "\r\n"
                                            "GROUP 2.5 3\r\n"
                                            "CHAN 512@h01\r\n"
                                            "\r\n"
                                            "ENDDATA\r\n");
  // The second scene was GROUP 2.5 above and is SUB 2 here: a SUB number loses its tenth. Level 1
  // of 255 rounds to 0 percent. "UP 3,1" is a fade of 3 with a delay of 1.
  options.cue_kind = 2;
  options.percent = true;
  EXPECT_EQ(WrittenUsitt(set, options), header +
                                            "\r\n"
                                            "SUB 1 3\r\n"
                                            "TEXT Open\r\n"
                                            "DOWN 2\r\n"
                                            "UP 3,1\r\n"
                                            "CHAN 1@100 5@4 7@50\r\n"
                                            "\r\n"
                                            "SUB 2 3\r\n"
                                            "DOWN 0\r\n"
                                            "UP 0\r\n"
                                            "CHAN 512@0\r\n"
                                            "\r\n"
                                            "ENDDATA\r\n");
  // Percent is still on from the SUB case, hence the "@100" in the patch line.
  options.cue_kind = 0;
  options.manual_fade = true;
  const std::string cues = WrittenUsitt(set, options);
  EXPECT_NE(cues.find(header + "PATCH 3 1<1@100 0<2@0 3<7@100\r\n\r\nCUE 1 3\r\n"), std::string::npos);
  EXPECT_EQ(cues.find("UP"), std::string::npos);
  EXPECT_EQ(cues.find("CLEAR"), std::string::npos);
}

TEST(UAsciiWriter, ChanAndPatchLinesStayBelowEightyOneInEveryStyle) {
  CSceneSet set;
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  for (uint32_t c = 1; c <= kSceneChannels; ++c) set.SetLevel(nullptr, 0, c, 255);
  CPatchConvReq patch;
  // Pairs 1 with 512, 2 with 511 and so on, so both sides run through numbers of one to three
  // digits. The cast is needed because 513 - c is an int, which braces do not narrow.
  for (uint16_t c = 1; c <= kSceneChannels; ++c) patch.pairs.push_back({c, static_cast<uint16_t>(513 - c)});
  CAsciiExportOptions options;
  options.patch = &patch;
  for (uint32_t style = 0; style < 4; ++style) {
    options.separator = style;
    std::istringstream lines(WrittenUsitt(set, options));
    std::string line;
    uint32_t chan_lines = 0;
    uint32_t patch_lines = 0;
    while (std::getline(lines, line)) {
      ASSERT_EQ(line.back(), '\r');
      // The limit of 80 counts the characters without the line end.
      line.pop_back();
      EXPECT_LE(line.size(), 80u) << line;
      chan_lines += line.rfind("CHAN", 0) == 0;
      patch_lines += line.rfind("PATCH", 0) == 0;
    }
    // With items such as " 100@hff" about nine fit on a line, so 512 channels need some 53 lines.
    // Far fewer would mean missing channels.
    EXPECT_GT(chan_lines, 40u) << style;
    EXPECT_GT(patch_lines, 40u) << style;
  }
}

}  // namespace

}  // namespace ascii_writer_test
