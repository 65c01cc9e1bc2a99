/*
 * Runs USITT text through ReadUAscii and ProbeUAscii and compares scenes, page maxima and patch
 * pairs with expected values. Reading goes through one small helper that registers the scene
 * schemas first; probing needs no scene set and calls ProbeUAscii itself. The fixture show.asc
 * serves the plain reading, the option cases and the probe, so an edit to it must be carried into
 * the three tests. The golden files are held against a console filled in memory, and the closing
 * test bounds the time of a large show.
 */
#include "console/exchange/usitt_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/exchange/ascii_writer.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"
#include "tests/support/exchange_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace usitt_reader_test {

namespace {

using exchange_test::Fixture;
using exchange_test::Level;

// The schemas are registered on each call, so a test can run alone or in any order. A temporary
// string may be passed as the text: it lives until the call returns, and the view is used only
// inside it.
bool Read(std::string_view text, CSceneSet& set, const CUAsciiLoadOptions& options = {}) {
  RegisterSceneSchemas();
  LCharSrc src(text);
  return ReadUAscii(src, nullptr, set, options);
}

// A space follows each number, the last one too, so expected strings end in a space. The numbers
// come in set order, which makes a comparison check order as well as content.
std::string Numbers(const CSceneSet& set) {
  std::string out;
  for (uint32_t i = 0; i < set.Count(); ++i) out += set.Scene(i)->GetString(kScnNumb).ToString() + " ";
  return out;
}

// fixtures/show.asc: written by hand from the published keywords and syntax.
TEST(UAsciiReader, ReadsTheHandWrittenShowOnPageOne) {
  CSceneSet set;
  ASSERT_TRUE(Read(Fixture("show.asc"), set));
  // Cues 1, 2 and 5, group 4 and SUB 7 end up in one set, ordered by number; scene 3 is absent
  // because it is on page 2. An assertion, as the checks below index scenes 0 to 4.
  ASSERT_EQ(Numbers(set), "1 2 4 5 7 ");
  const LRec* one = set.Scene(0);
  EXPECT_EQ(one->GetString(kScnName).ToString(), "Preset: house & stage! all up");
  EXPECT_FLOAT_EQ(one->GetFloat(kScnUpFade), 3);  // an UP alone sets both directions
  EXPECT_FLOAT_EQ(one->GetFloat(kScnUpDelay), 1);
  EXPECT_FLOAT_EQ(one->GetFloat(kScnDownFade), 3);
  EXPECT_FLOAT_EQ(one->GetFloat(kScnDownDelay), 1);
  EXPECT_EQ(Level(set, 0, 1), 128);
  EXPECT_EQ(Level(set, 0, 2), 128);
  EXPECT_EQ(Level(set, 0, 10), 0x12);  // 16-bit: high byte, then low byte
  EXPECT_EQ(Level(set, 0, 11), 0x34);
  EXPECT_EQ(Level(set, 0, 12), 255);  // three hex digits: one level, above full
  EXPECT_EQ(Level(set, 0, 13), 0);
  EXPECT_EQ(Level(set, 0, 3), 0);  // after a maker's own record
  const LRec* two = set.Scene(1);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnDownFade), 5);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnDownDelay), 0);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnUpFade), 4);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnUpDelay), 2);
  EXPECT_FLOAT_EQ(two->GetFloat(kScnWait), 90);
  EXPECT_EQ(Level(set, 1, 512), 255);
  EXPECT_EQ(Level(set, 1, 4), 255);  // 150 % is full
  EXPECT_EQ(Level(set, 1, 20), 0x40);
  CSceneHandle handle;
  handle.Reference(set.Scene(1));
  ASSERT_NE(handle.FindChanTiming(19), nullptr);
  EXPECT_FLOAT_EQ(handle.FindChanTiming(19)->GetFloat(kSctUpFade), 6);
  EXPECT_FLOAT_EQ(handle.FindChanTiming(19)->GetFloat(kSctDownFade), 6);
  // Channel 20's own level and the timing above must leave a single record: the other channels get
  // none.
  EXPECT_EQ(set.Scene(1)->ItemCount(kScnChanTimes), 1u);
  EXPECT_EQ(set.Scene(2)->GetString(kScnName).ToString(), "Front");
  EXPECT_EQ(Level(set, 2, 6), 255);
  EXPECT_EQ(Level(set, 3, 8), 255);
  const LRec* sub = set.Scene(4);
  EXPECT_FLOAT_EQ(sub->GetFloat(kScnDownFade), 2);
  EXPECT_FLOAT_EQ(sub->GetFloat(kScnUpFade), 0);  // a SUB's DOWN is its own
  EXPECT_EQ(Level(set, 4, 7), 128);
  for (uint32_t s = 0; s < set.Count(); ++s) EXPECT_EQ(Level(set, s, 5), 0);  // page 2 and after ENDDATA
  // In the order 1, 2, 4, 5, 7: scene 2, the one with the wait of 90, expects -1, and the SUB
  // expects 0.
  const int32_t links[] = {1, -1, 1, 1, 0};
  for (uint32_t s = 0; s < set.Count(); ++s) EXPECT_EQ(set.Scene(s)->GetI32(kScnLink), links[s]) << s;
}

TEST(UAsciiReader, TheOptionsChooseTheKindAndThePage) {
  const struct {
    bool cues, groups, subs;
    uint32_t page;
    bool locate;
    const char* numbers;
  } cases[] = {
      {true, false, false, 2, false, "3 "},
      {false, true, false, 1, false, "4 "},
      {false, false, true, 1, false, "7 "},
      {false, true, false, 1, true, "1 2 4 5 "},  // CUE lines only place their scenes
  };
  // Options are built anew for each case, so a choice made in one row cannot leak into the next.
  for (const auto& c : cases) {
    CUAsciiLoadOptions options;
    options.cues = c.cues;
    options.groups = c.groups;
    options.subs = c.subs;
    options.page = c.page;
    options.locate = c.locate;
    CSceneSet set;
    ASSERT_TRUE(Read(Fixture("show.asc"), set, options));
    EXPECT_EQ(Numbers(set), c.numbers);
    // Scene 1 has channel 1 at 128 in the plain reading; here cues are off, so its number is in
    // the set but its level stays 0.
    if (c.locate) {
      EXPECT_EQ(Level(set, 0, 1), 0);
    }
  }
}

TEST(UAsciiReader, ProbeFindsTheHighestPageOfEachKind) {
  SUAsciiScan scan;
  // A string_view does not own its characters, so the text is kept in a named string until the
  // probe is done.
  const std::string text = Fixture("show.asc");
  LCharSrc show{std::string_view(text)};
  ASSERT_TRUE(ProbeUAscii(show, scan));
  EXPECT_EQ(scan.cue_page, 2u);
  EXPECT_EQ(scan.group_page, 1u);
  EXPECT_EQ(scan.sub_page, 1u);
  // Page 0 means that the text has no line of that kind.
  EXPECT_EQ(scan.patch_page, 0u);
  EXPECT_TRUE(scan.OffersChoice());

  SUAsciiScan groups;
  // The first GROUP line names no page and the second names page 3, so the group maximum is 3.
  // With no cues it is the highest page overall too.
  LCharSrc group_src("GROUP 1\nCHAN 1@50\nGROUP 2 3\n");
  ASSERT_TRUE(ProbeUAscii(group_src, groups));
  EXPECT_EQ(groups.cue_page, 0u);
  EXPECT_EQ(groups.group_page, 3u);
  EXPECT_EQ(groups.HighestPage(), 3u);
  EXPECT_TRUE(groups.OffersChoice());

  SUAsciiScan plain;
  // Cues alone, none above page 1, leave nothing to choose.
  LCharSrc plain_src("IDENT 3:0\r\nCUE 1\r\nCUE 2 1\r\n");
  ASSERT_TRUE(ProbeUAscii(plain_src, plain));
  EXPECT_FALSE(plain.OffersChoice());

  // The third text has CHAN and CONSOLE lines but no cue, group, sub or patch: such keywords do
  // not make a text USITT for the probe.
  for (const char* text : {"", "Scene,,1,2\n0512,\n", "CHAN 1@50\nCONSOLE\n", "JASCII 1:0\n"}) {
    SUAsciiScan none;
    LCharSrc src(text);
    EXPECT_FALSE(ProbeUAscii(src, none)) << text;
  }
}

// fixtures/patch.asc: written by hand; its PATCH lines hold channel, dimmer
// and level triples after the page.
TEST(UAsciiReader, PatchLinesGivePairsAfterAReset) {
  CPatchConvReq patch;
  patch.create = true;
  CUAsciiLoadOptions options;
  CSceneSet set;
  ASSERT_TRUE(Read(Fixture("patch.asc"), set, options));  // no request: skipped
  EXPECT_EQ(set.Count(), 1u);
  options.patch = &patch;
  // Set to false so that the true expected below can only come from the reading.
  patch.create = false;
  ASSERT_TRUE(Read(Fixture("patch.asc"), set, options));
  EXPECT_TRUE(patch.create);  // CLEAR ALL resets the patch
  // CLEAR ALL puts one pair with dimmer 0 for each channel first, and the PATCH lines add five
  // more behind them in file order.
  ASSERT_EQ(patch.pairs.size(), kSceneChannels + 5);
  for (uint16_t c = 1; c <= kSceneChannels; ++c) EXPECT_EQ(patch.pairs[c - 1], (SPatchPair{c, 0}));
  const SPatchPair read[] = {{1, 1}, {2, 5}, {3, 0}, {4, 0}, {9, 9}};
  for (size_t i = 0; i < std::size(read); ++i) EXPECT_EQ(patch.pairs[kSceneChannels + i], read[i]) << i;

  patch = {};
  patch.create = true;
  // SET PATCH DEFAULT drops the pair {2, 3} read before it and sets create, but unlike CLEAR ALL
  // adds no zero pairs, so {4, 6} stands alone.
  ASSERT_TRUE(Read("IDENT 3:0\nPATCH 1 2<3@100\nSET PATCH DEFAULT\nPATCH 1 4<6@100\n", set, options));
  EXPECT_TRUE(patch.create);
  ASSERT_EQ(patch.pairs.size(), 1u);
  EXPECT_EQ(patch.pairs[0], (SPatchPair{4, 6}));
  patch = {};
  // Preset to true: a reader that left the field untouched would fail the check below.
  patch.create = true;
  ASSERT_TRUE(Read("PATCH 1 2<3@100\n", set, options));
  EXPECT_FALSE(patch.create);  // cleared when reading starts
}

TEST(UAsciiReader, TheGoldenFilesReadBackAsTheConsoleThatWroteThem) {
  CSceneSet golden;
  exchange_test::FillGoldenConsole(golden);
  for (uint32_t style = 0; style < 4; ++style) {
    // Request and set are new for each style, so nothing read from the previous file can pass for
    // this one's.
    CPatchConvReq patch;
    CUAsciiLoadOptions options;
    options.patch = &patch;
    CSceneSet set;
    ASSERT_TRUE(Read(Fixture("usitt_style" + std::to_string(style) + ".asc"), set, options));
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_EQ(patch.pairs, exchange_test::GoldenPatch().pairs);
    for (uint32_t s = 0; s < 2; ++s) {
      const LRec* a = golden.Scene(s);
      const LRec* b = set.Scene(s);
      EXPECT_EQ(a->GetString(kScnNumb).ToString(), b->GetString(kScnNumb).ToString());
      EXPECT_EQ(a->GetString(kScnName).ToString(), b->GetString(kScnName).ToString());
      EXPECT_EQ(a->GetI32(kScnLink), b->GetI32(kScnLink));
      for (const uint8_t field : {kScnUpFade, kScnDownFade, kScnUpDelay, kScnDownDelay, kScnWait}) {
        EXPECT_FLOAT_EQ(a->GetFloat(field), b->GetFloat(field)) << style << " " << s;
      }
      // An assertion, to stop at the first wrong channel instead of reporting hundreds.
      for (uint32_t c = 1; c <= kSceneChannels; ++c) ASSERT_EQ(Level(golden, s, c), Level(set, s, c)) << c;
    }
    CSceneHandle handle;
    handle.Reference(set.Scene(0));
    // The loop above compares scene fields and levels only, so the channel's own times are checked
    // here by value.
    const LRec* part = handle.FindChanTiming(6);
    ASSERT_NE(part, nullptr);
    EXPECT_FLOAT_EQ(part->GetFloat(kSctUpDelay), 0.5f);
    EXPECT_FLOAT_EQ(part->GetFloat(kSctUpFade), 6);
    EXPECT_FLOAT_EQ(part->GetFloat(kSctDownFade), 6);
    EXPECT_FLOAT_EQ(part->GetFloat(kSctDownDelay), 0);
  }
}

TEST(UAsciiReader, ANineHundredNinetyNineSceneFileLoadsWithinTenSeconds) {
  CSceneSet source;
  // Scenes are added before Read gets to register the schemas, and this test may run alone.
  RegisterSceneSchemas();
  for (uint32_t s = 0; s < 999; ++s) {
    source.AppendNew(nullptr);
    source.SetNumber(nullptr, s, std::to_string(s + 1));
    // The cast keeps the low eight bits, so levels shift by one from scene to scene and neighbours
    // differ.
    for (uint32_t c = 1; c <= kSceneChannels; ++c) source.SetLevel(nullptr, s, c, static_cast<uint8_t>(c + s));
  }
  LSizedTextStream<256> out;
  CAsciiExportOptions options;
  WriteUAscii(out, source, options);
  // The clock starts after the export, so writing the text does not count against the limit.
  const auto start = std::chrono::steady_clock::now();
  CSceneSet set;
  ASSERT_TRUE(Read(out.View(), set));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(10));  // a reader quadratic in the cues fails this
  ASSERT_EQ(set.Count(), 999u);
  // The last channel of the last scene: 512 + 998 = 1510, which wraps to 230. A reading cut short
  // would miss it.
  EXPECT_EQ(Level(set, 998, 512), static_cast<uint8_t>(512 + 998));
}

}  // namespace

}  // namespace usitt_reader_test
