/*
 * Feeds JASCII texts to ReadJAscii and checks the scenes that come out: numbers, names, times,
 * levels, parts and links. Most texts are short and written by hand to show which lines or items
 * are skipped. The last test instead sends a scene set through WriteJAscii and back, so it depends
 * on writer and reader agreeing. Scenes are looked up by their index after reading, which follows
 * the cue numbers and not the order of the text.
 */
#include "console/exchange/jascii_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/exchange/ascii_writer.h"
#include "console/scenes/scene_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace jascii_reader_test {

namespace {

// Copies the whole frame of scene n and picks one entry. The frame is indexed by channel number
// from 1, and it starts zeroed.
uint8_t Level(const CSceneSet& set, uint32_t n, uint32_t channel) {
  uint8_t frame[kSceneTurnSize] = {};
  CSceneHandle handle;
  handle.Reference(set.Scene(n));
  handle.GetLevels(frame, sizeof frame);
  return frame[channel];
}

bool Read(std::string_view text, CSceneSet& set) {
  // Done on each call, so that no test depends on another having run first.
  RegisterSceneSchemas();
  LCharSrc src(text);
  return ReadJAscii(src, nullptr, set);
}

// Written by hand from the dialect's line rules: a line before the header,
// abbreviated keywords, comments, LF and CR LF mixed, a cue out of range and
// the last line without a line end.
constexpr char kShow[] =
    "CUE 99\r\n"  // before the header: skipped
    "JASCII 1:0\r\n"
    "MANUF tarvesk\n"
    "CLEAR ALL ! start afresh\r\n"
    "CUE 2\r\n"
    "TEXT Warm wash! with a mark\r\n"
    "FADE 1:30\r\n"
    "DELAY 2/3.5\r\n"
    "WAIT 4\r\n"
    "CHAN 1@50 2 h80 3@@100\r\n"
    "PART 1\n"
    "FADE 6/7\n"
    "DELAY 0.5\n"
    "CHAN 9@hff 513@50\n"
    "Cu 1\r\n"
    "FADE 2.25\r\n"  // two decimals: the line is dropped
    "CH 4@h0A 0@50\r\n"
    "CUE 0\r\n"  // no such cue: its lines are skipped
    "CHAN 5@50\r\n"
    "CUE 3\r\n"
    "LINK 1\r\n"
    "ENDDATA\r\n"
    "CUE 4";

TEST(JAsciiReader, ReadsCuesTimesLevelsAndParts) {
  CSceneSet set;
  ASSERT_TRUE(Read(kShow, set));
  // Cues 2, 1 and 3 remain. Cue 99 stands before the header, cue 0 is out of range and cue 4
  // follows ENDDATA.
  ASSERT_EQ(set.Count(), 3u);  // sorted by number
  const LRec* one = set.Scene(0);
  const LRec* two = set.Scene(1);
  EXPECT_EQ(one->GetString(kScnNumb).ToString(), "1");
  EXPECT_EQ(two->GetString(kScnNumb).ToString(), "2");
  EXPECT_EQ(set.Scene(2)->GetString(kScnNumb).ToString(), "3");
  EXPECT_EQ(two->GetString(kScnName).ToString(), "Warm wash! with a mark");
  // A single time serves both directions: 1:30 is 90 seconds up and down.
  EXPECT_FLOAT_EQ(two->GetFloat(kScnUpFade), 90.0f);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnDownFade), 90.0f);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnUpDelay), 2.0f);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnDownDelay), 3.5f);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnWait), 4.0f);
  // 50 percent of 255 is 127.5 and rounds up to 128. Channel 2 has a space in place of '@' and
  // channel 3 has two of them, and both still read.
  EXPECT_EQ(Level(set, 1, 1), 128);
  EXPECT_EQ(Level(set, 1, 2), 128);
  EXPECT_EQ(Level(set, 1, 3), 255);
  EXPECT_EQ(Level(set, 1, 9), 255);
  CSceneHandle handle;
  handle.Reference(set.Scene(1));
  // Timings count channels from 0, so 8 is the channel 9 of the PART block.
  const LRec* part = handle.FindChanTiming(8);
  ASSERT_NE(part, nullptr);
  EXPECT_FLOAT_EQ(part->GetFloat(kSctUpFade), 6.0f);
  EXPECT_FLOAT_EQ(part->GetFloat(kSctDownFade), 7.0f);
  EXPECT_FLOAT_EQ(part->GetFloat(kSctUpDelay), 0.5f);
  EXPECT_FLOAT_EQ(part->GetFloat(kSctDownDelay), 0.5f);
  // Channel 513 in the same part is past the last channel and must add no timing.
  EXPECT_EQ(set.Scene(1)->ItemCount(kScnChanTimes), 1u);
  // "FADE 2.25" was dropped whole, so the fade is still 0 and not 2.2.
  EXPECT_FLOAT_EQ(one->GetFloat(kScnUpFade), 0.0f);
  EXPECT_EQ(Level(set, 0, 4), 10);
  // Linked in number order, and cue 3 back to cue 1 as its LINK says.
  EXPECT_EQ(one->GetI32(kScnLink), 1);
  EXPECT_EQ(two->GetI32(kScnLink), 1);
  EXPECT_EQ(set.Scene(2)->GetI32(kScnLink), -2);
}

TEST(JAsciiReader, AnItemInErrorDropsTheRestOfItsLine) {
  // Two kinds of bad item differ here. A level above 100 or hff, or one that is malformed, ends
  // the line: after 2@101, 3@50 is not read. A channel out of range costs only itself: after 0@50
  // and 513@50, 7@50 still counts.
  const struct {
    const char* chan;
    std::vector<std::pair<uint32_t, uint8_t>> levels;
  } cases[] = {
      {"CHAN 1@50 2@101 3@50", {{1, 128}}},
      {"CHAN 1@h1ff 2@50", {}},
      {"CHAN 1@5x 2@50", {}},
      {"CHAN 1@h 2@50", {}},
      {"CHAN 0@50 513@50 7@50", {{7, 128}}},
      {"CHAN 6@ h7f ! 8@50", {{6, 127}}},
      {"CHAN 1@50 2", {{1, 128}}},
  };
  for (const auto& c : cases) {
    CSceneSet set;
    // The joined string is a temporary, but it lasts until the whole statement is done, and so
    // outlives the reading.
    ASSERT_TRUE(Read(std::string("JASCII\nCUE 1\n") + c.chan, set)) << c.chan;
    ASSERT_EQ(set.Count(), 1u);
    std::vector<std::pair<uint32_t, uint8_t>> lit;
    for (uint32_t channel = 1; channel <= kSceneChannels; ++channel) {
      // Gathers each channel that is not at zero, so a level on a channel the case does not list
      // fails too.
      if (const uint8_t level = Level(set, 0, channel)) lit.emplace_back(channel, level);
    }
    EXPECT_EQ(lit, c.levels) << c.chan;
  }
}

TEST(JAsciiReader, WithoutTheHeaderLineNothingIsRead) {
  CSceneSet set;
  // A scene is there beforehand to show that a refused text does not empty the set.
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  EXPECT_FALSE(Read("CUE 1\r\nCHAN 1@50\r\nENDDATA\r\n", set));
  EXPECT_FALSE(Read("IDENT 3:0\r\nCUE 1\r\n", set));
  EXPECT_FALSE(Read("", set));
  EXPECT_EQ(set.Count(), 1u);
}

TEST(JAsciiReader, WhatTheWriterWritesReadsBackEqual) {
  RegisterSceneSchemas();
  CSceneSet set;
  for (uint32_t s = 0; s < 3; ++s) ASSERT_EQ(set.AppendNew(nullptr), static_cast<int32_t>(s));
  // The numbers already ascend, so the sort on reading moves nothing and scenes can be compared
  // index by index.
  set.SetNumber(nullptr, 0, "1");
  set.SetNumber(nullptr, 1, "2.5");
  set.SetNumber(nullptr, 2, "7");
  set.SetName(nullptr, 1, "Blue\xc3\xa9");
  set.SetUpFade(nullptr, 1, 3.5f);
  set.SetDownFade(nullptr, 1, 4);
  set.SetUpDelay(nullptr, 1, 1);
  set.SetWait(nullptr, 0, 6);
  // Both links lead to cue 7: from index 0 by 2 and from index 1 by 1. The first skips a cue, so
  // it comes back right only if its LINK line is read.
  set.SetLink(nullptr, 0, 2);
  set.SetLink(nullptr, 1, 1);
  // The cast keeps the low eight bits, so channel 256 gets 0 and channel 259 gets 3. Percent is
  // off, so the levels travel in hex and come back exact. In percent, several levels would share
  // one value.
  for (uint32_t c = 1; c <= kSceneChannels; c += 3) set.SetLevel(nullptr, 1, c, static_cast<uint8_t>(c));
  CSceneHandle handle;
  handle.Reference(set.Scene(1));
  // Index 20 is channel 21, which the loop above leaves at zero, so its timing has to survive
  // without a level.
  LRecRef(handle.GetOrAddChanTiming(nullptr, 20)).SetFloat(nullptr, kSctUpFade, 9);
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 4;
  LSizedTextStream<256> out;
  WriteJAscii(out, set, options);
  CSceneSet back;
  // The view points into the stream, which therefore has to stay alive while it is read.
  ASSERT_TRUE(Read(out.View(), back));
  ASSERT_EQ(back.Count(), 3u);
  for (uint32_t s = 0; s < 3; ++s) {
    const LRec* a = set.Scene(s);
    const LRec* b = back.Scene(s);
    EXPECT_EQ(a->GetString(kScnNumb).ToString(), b->GetString(kScnNumb).ToString());
    EXPECT_EQ(a->GetString(kScnName).ToString(), b->GetString(kScnName).ToString());
    EXPECT_EQ(a->GetI32(kScnLink), b->GetI32(kScnLink)) << s;
    for (const uint8_t field : {kScnUpFade, kScnDownFade, kScnUpDelay, kScnDownDelay}) {
      EXPECT_FLOAT_EQ(a->GetFloat(field), b->GetFloat(field)) << s;
    }
    for (uint32_t c = 1; c <= kSceneChannels; ++c) ASSERT_EQ(Level(set, s, c), Level(back, s, c)) << s << " " << c;
  }
  EXPECT_FLOAT_EQ(back.Scene(0)->GetFloat(kScnWait), 6.0f);
  CSceneHandle read;
  read.Reference(back.Scene(1));
  ASSERT_NE(read.FindChanTiming(20), nullptr);
  EXPECT_FLOAT_EQ(read.FindChanTiming(20)->GetFloat(kSctUpFade), 9.0f);
  EXPECT_EQ(back.Scene(1)->ItemCount(kScnChanTimes), 1u);
}

}  // namespace

}  // namespace jascii_reader_test
