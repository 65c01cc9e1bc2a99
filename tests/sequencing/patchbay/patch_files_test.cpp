// The Patch bay's command line, its document and its pair text, headless.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/drivers/patch_driver.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/patchbay/patch_command_line.h"
#include "sequencing/patchbay/patch_doc.h"
#include "sequencing/patchbay/patch_set.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_files_test {

namespace {

using Pairs = std::vector<std::pair<int, int>>;
using Bytes = std::vector<uint8_t>;

// Order is kept and compared, since the place of a dark pair before or after a new one is part of
// the expected result.
Pairs PairsOf(const CPatchPairList& list) {
  Pairs pairs;
  for (const SPatchPair& pair : list) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

// Goes through AddPair, as the patch code's own lists do; the casts wrap numbers above 65535, so
// test values must stay below that.
CPatchPairList ListOf(const Pairs& pairs) {
  CPatchPairList list;
  for (const auto& [input, output] : pairs) {
    list.AddPair({static_cast<uint16_t>(input), static_cast<uint16_t>(output)});
  }
  return list;
}

TEST(PatchCommandLine, PatchesTheDocumentedLines) {
  struct Case {
    std::vector<std::string_view> lines;
    Pairs start;
    Pairs after;
  };
  // Pairs a line does not touch come first in the results, then the dark outputs, then the new
  // pairs. In the fourth case 5 onto 9 goes because 5 is an input of the line, 3 onto 7 because 7
  // is an output, and 2 onto 2 because a channel on itself is no patch; 4 onto 6 stays.
  const Case cases[] = {
      // Inputs 1-4 onto 11-14; 11-14 lose their own inputs.
      {{"1-4 / 11"}, {}, {{11, 0}, {12, 0}, {13, 0}, {14, 0}, {1, 11}, {2, 12}, {3, 13}, {4, 14}}},
      // Both inputs onto both outputs.
      {{"1-2 / 11-12"}, {}, {{11, 0}, {12, 0}, {1, 11}, {1, 12}, {2, 11}, {2, 12}}},
      // 5 leaves 7, which stays dark, for 8.
      {{"5 / 7", "5 / 8"}, {}, {{7, 0}, {8, 0}, {5, 8}}},
      // Earlier pairs of the inputs and onto the outputs go.
      {{"5 / 7"}, {{5, 9}, {3, 7}, {2, 2}, {4, 6}}, {{4, 6}, {7, 0}, {5, 7}}},
      {{"510-512 / 1"}, {}, {{1, 0}, {2, 0}, {3, 0}, {510, 1}, {511, 2}, {512, 3}}},
      // Outputs past 512 do not exist: pairing stops there.
      {{"1 / 510-515"}, {}, {{510, 0}, {511, 0}, {512, 0}, {1, 510}, {2, 511}, {3, 512}}},
      // A single channel selects only.
      {{"7"}, {{1, 2}}, {{1, 2}}},
      {{"/ 7"}, {{1, 2}}, {{1, 2}}},
      // Numbers outside 1-512 are dropped: every channel onto itself, which
      // is no patch at all.
      {{"0-600 / 1"}, {{1, 2}}, {}},
      // A line naming nothing, and one whose outputs are all outside a frame.
      {{""}, {{1, 2}}, {{1, 2}}},
      {{"5 / 600-700"}, {{1, 2}}, {{1, 2}}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (std::string_view line : c.lines) trace += std::string(line) + " | ";
    SCOPED_TRACE(trace);
    CPatchPairList pairs = ListOf(c.start);
    for (std::string_view text : c.lines) {
      // Each line reads the result of the one before and writes to a fresh list, so the source is
      // not changed while it is being read.
      CPatchPairList next;
      ApplyPatchCommandLine(ParsePatchCommandLine(text), pairs, next);
      pairs = next;
    }
    EXPECT_EQ(PairsOf(pairs), c.after);
  }
}

TEST(PatchCommandLine, SaysWhichChannelsItNamesForTheViews) {
  // A range written backwards comes out ascending. The single flag is set for 12, one number
  // alone, but not for the range.
  const SPatchCommandLine both = ParsePatchCommandLine("3-1 / 12");
  EXPECT_EQ(both.inputs, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(both.outputs, (std::vector<uint16_t>{12}));
  EXPECT_TRUE(both.output_single);
  EXPECT_FALSE(both.input_single);
  EXPECT_TRUE(both.Patches());
  // Without inputs the line only selects, so Patches is false although the outputs are named.
  const SPatchCommandLine outputs = ParsePatchCommandLine("/ 4-5");
  EXPECT_FALSE(outputs.inputs_named);
  EXPECT_TRUE(outputs.outputs_named);
  EXPECT_FALSE(outputs.Patches());
}

// Whatever a line holds, no pair names a slot outside a frame.
TEST(PatchCommandLine, RandomLinesNeverLeaveTheFrame) {
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(60);
  // Numbers at and just past both ends of 1 to 512, one that becomes 0 when cut to 16 bits, one
  // too large for 32 bits, and the signs the parser splits on, joined in any order.
  const std::vector<std::string> tokens = {"0", "1", "7", "511", "512", "513", "600", "65536",
                                           "99999999999", "-", "/", " ", ",", "x"};
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int length = static_cast<int>(random() % 8) + 1;
    for (int k = 0; k < length; ++k) line += tokens[random() % tokens.size()];
    CPatchPairList result;
    ApplyPatchCommandLine(ParsePatchCommandLine(line), ListOf({{3, 4}}), result);
    for (const SPatchPair& pair : result) {
      // Only the input has a lower bound here: output 0 is valid and means a dark channel.
      ASSERT_GE(pair.input, 1) << line;
      ASSERT_LE(pair.input, 512) << line;
      ASSERT_LE(pair.output, 512) << line;
    }
  }
}

// "1-4 / 11" through the Patch bay's driver: inputs 1-4 arrive on 11-14.
TEST(PatchCommandLine, DriverCarriesTheInputsOntoTheOutputs) {
  CPatchPairList pairs;
  ApplyPatchCommandLine(ParsePatchCommandLine("1-4 / 11"), CPatchPairList(), pairs);
  engine_test::ManualHost host;
  CPBayDriver driver(nullptr, &host);
  engine_test::Chain chain(host, driver);
  // The driver gets its pairs before the frame is sent, since the frame is what is checked.
  ASSERT_TRUE(driver.SetPatches(pairs.Span()));
  std::vector<uint8_t> input(16);
  // Every slot gets a level of its own, 10 to 160, so a level in the wrong place can be traced to
  // its channel; 160 still fits a byte.
  for (size_t slot = 0; slot < input.size(); ++slot) input[slot] = static_cast<uint8_t>(10 * (slot + 1));
  chain.source.Send(input);
  // One frame in must give exactly one frame out.
  ASSERT_EQ(chain.sink.Count(), 1u);
  // Channels 1-4 now feed only 11-14, so they are dark themselves.
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 50, 60, 70, 80, 90, 100, 10, 20, 30, 40, 150, 160};
  EXPECT_EQ(chain.sink.Last().slots, expected);
}

// ---- The patch document -----------------------------------------------------------

// Pairs (1, 3) and (2, 4), channel 1 named "Key", channel 10 "Back".
const uint8_t kDocument[] = {
    'Z', 'O', 'Z', 'O', 0, 0, 0, 70,
    'D', 'M', 'X', 'P',
    'P', 'A', 'T', 'P', 0, 0, 0, 8,
    0, 1, 0, 3, 0, 2, 0, 4,
    'S', 'E', 'L', 'S', 0, 0, 0, 42,
    'L', 'I', 'S', 'T', 0, 0, 0, 4,
    'S', 'E', 'L', 'S',
    'N', 'A', 'M', 'S', 0, 0, 0, 13,
    0, 0, 'K', 'e', 'y', 0,
    0, 9, 'B', 'a', 'c', 'k', 0, 0,  // and the pad
    'C', 'O', 'L', 'S', 0, 0, 0, 0,
};

// Fails the test if the stream reports an error, then copies the bytes out before the local buffer
// goes. The stream's length sets the end of the copy.
Bytes Written(const CPatchSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WritePatchDoc(set, stream);
  EXPECT_EQ(stream.Error(), 0u);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

TEST(PatchDocument, WritesAndReadsTheDocumentByteForByte) {
  CPatchSet set;
  set.Assign(nullptr, ListOf({{1, 3}, {2, 4}}));
  set.SetName(nullptr, 0, "Key", false);
  set.SetName(nullptr, 9, "Back", false);
  const Bytes golden(std::begin(kDocument), std::end(kDocument));
  EXPECT_EQ(Written(set), golden);

  CPatchSet read;
  // Old content that the document does not hold: the pair and the name on index 20 must both be
  // gone after reading.
  read.Assign(nullptr, ListOf({{7, 7}}));
  read.SetName(nullptr, 20, "Old", false);
  LMemStrm stream(golden);
  ASSERT_TRUE(ReadPatchDoc(read, stream));
  EXPECT_EQ(PairsOf(read.Pairs()), (Pairs{{1, 3}, {2, 4}}));
  EXPECT_EQ(read.ChannelName(0).View(), "Key");
  EXPECT_EQ(read.ChannelName(20).View(), "");
  // Writing what was read gives the same bytes again, so nothing is lost or reordered on the way
  // through.
  EXPECT_EQ(Written(read), golden);
}

TEST(PatchDocument, BadContentKeepsOnlyWhatThePairChecksAllow) {
  struct Case {
    const char* what;
    Bytes pairs_data;  // the 'PATP' chunk's data
    Pairs pairs;
  };
  // Numbers are stored high byte first: 2, 1 is 513 and 2, 0x58 is 600. The second case thus holds
  // 0 onto 5, 513 onto 5 and 5 onto 600, and only the last survives, as a dark pair.
  const Case cases[] = {
      {"an odd trailing u16 is dropped", {0, 5, 0, 6, 0, 7}, {{5, 6}}},
      {"input 0 and 513 are refused, output 600 becomes 0", {0, 0, 0, 5, 2, 1, 0, 5, 0, 5, 2, 0x58}, {{5, 0}}},
  };
  for (const Case& c : cases) {
    Bytes doc = {'Z', 'O', 'Z', 'O', 0, 0, 0, 0, 'D', 'M', 'X', 'P', 'P', 'A', 'T', 'P', 0, 0, 0,
                 static_cast<uint8_t>(c.pairs_data.size())};
    doc.insert(doc.end(), c.pairs_data.begin(), c.pairs_data.end());
    // A chunk of odd length is followed by a pad byte that its own size does not count.
    if (c.pairs_data.size() % 2) doc.push_back(0);
    // The outer size covers all that follows the first 8 bytes: with 6 bytes of pairs the document
    // is 26 bytes long and this becomes 18. Only the lowest size byte is set, so the cases must
    // stay short.
    doc[7] = static_cast<uint8_t>(doc.size() - 8);
    CPatchSet set;
    LMemStrm stream(doc);
    ASSERT_TRUE(ReadPatchDoc(set, stream)) << c.what;
    EXPECT_EQ(PairsOf(set.Pairs()), c.pairs) << c.what;
  }
}

TEST(PatchDocument, NamesPastTheLastChannelAreIgnored) {
  // The name past the end comes first, so the reader must skip it and still find the one for index
  // 511, the last channel.
  const uint8_t doc[] = {
      'Z', 'O', 'Z', 'O', 0, 0, 0, 36,
      'D', 'M', 'X', 'P',
      'S', 'E', 'L', 'S', 0, 0, 0, 20,
      'N', 'A', 'M', 'S', 0, 0, 0, 11,
      0x02, 0x00, 'X', 0,  // index 512
      0x01, 0xFF, 'L', 'a', 's', 't', 0, 0,
  };
  CPatchSet set;
  LMemStrm stream(doc);
  ASSERT_TRUE(ReadPatchDoc(set, stream));
  EXPECT_EQ(set.ChannelName(511).View(), "Last");
  for (uint32_t index = 0; index < 511; ++index) EXPECT_EQ(set.ChannelName(index).View(), "") << index;
  // There is no pair chunk in this document, and a document may do without one.
  EXPECT_EQ(set.PairCount(), 0u);
}

TEST(PatchDocument, AnythingElseIsNotReadAndChangesNothing) {
  // Nothing at all, pair text, the right container with another type, and a type cut off in the
  // middle.
  const std::vector<Bytes> others = {
      {},
      {'1', ' ', '3', '\n'},
      {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'D', 'M', 'X', 'C'},  // a chase document
      {'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'D', 'M'},
  };
  for (const Bytes& bytes : others) {
    CPatchSet set;
    // Something to lose: the reader must refuse the bytes before it clears the pairs or the names.
    set.Assign(nullptr, ListOf({{1, 2}}));
    set.SetName(nullptr, 3, "Kept", false);
    LMemStrm stream(bytes);
    EXPECT_FALSE(ReadPatchDoc(set, stream));
    EXPECT_EQ(PairsOf(set.Pairs()), (Pairs{{1, 2}}));
    EXPECT_EQ(set.ChannelName(3).View(), "Kept");
  }
}

// A document cut anywhere reads without running past its bytes.
TEST(PatchDocument, CutDocumentsReadWhatTheyHold) {
  // 12 bytes are the least that count as a patch document: the tag, the size and the full type.
  // From there on each cut still opens, and gives no more than the two pairs.
  for (size_t length = 12; length < sizeof kDocument; ++length) {
    CPatchSet set;
    // The size fields keep claiming the full length, so the reader must go by the bytes that are
    // there.
    LMemStrm stream(std::span<const uint8_t>(kDocument, length));
    EXPECT_TRUE(ReadPatchDoc(set, stream)) << length;
    EXPECT_LE(set.PairCount(), 2u);
  }
}

// ---- Pair text ------------------------------------------------------------------

Pairs TextPairs(std::string_view text) {
  CPatchPairList pairs;
  // Passed with its length, so a NUL inside the text reaches the reader.
  ReadPatchTextPairs({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, pairs);
  return PairsOf(pairs);
}

TEST(PatchText, ReadsTwoLeadingNumbersPerLine) {
  struct Case {
    const char* how;
    std::string_view text;
    Pairs pairs;
  };
  // In the first case the line with -2 and the line with a word give no pair, while 600 as an
  // output makes 5 dark. The 20-digit numbers must count as outside the range and not wrap round
  // to some channel: as input they drop the line, as output they give 0.
  const Case cases[] = {
      {"by hand: signs, words, 600 and a missing number", "1 3\r\n-2 4\n2 x\n5 600", {{1, 3}, {5, 0}}},
      {"by hand, CR", "1 3\r2 4\r", {{1, 3}, {2, 4}}},
      {"by hand, LF", "1 3\n2 4\n", {{1, 3}, {2, 4}}},
      {"by hand, LF CR", "1 3\n\r2 4\n\r", {{1, 3}, {2, 4}}},
      // csv.writer(f, delimiter=' ').writerows([(1, 3), (2, 4)]) from
      // /usr/bin/python3: CR LF line ends.
      {"python csv writer", "1 3\r\n2 4\r\n", {{1, 3}, {2, 4}}},
      // The same writer with a third column of names.
      {"python csv writer, names", "1 3 Front\r\n2 4 \"Back wall\"\r\n", {{1, 3}, {2, 4}}},
      {"blanks, tabs and plus signs", "  \t+1\t +3 rest\n", {{1, 3}}},
      {"blank lines between", "\n\n1 3\n\n\n2 4", {{1, 3}, {2, 4}}},
      {"numbers must be separated by blanks", "1-3\n1,3\n", {}},
      {"a number alone", "7\n", {}},
      {"huge numbers name no channel", "99999999999999999999 3\n4 99999999999999999999\n", {{4, 0}}},
      {"a NUL ends nothing but the number", std::string_view("1 3\0junk\n2 4", 12), {{1, 3}, {2, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPairs(c.text), c.pairs) << c.how;
}

// A text editor may put a UTF-8 byte-order mark first; it is no part of the
// first line, while one anywhere else, or cut short, stays in its line.
TEST(PatchText, ByteOrderMarkAtTheStartIsNotText) {
  struct Case {
    const char* how;
    std::string_view text;
    Pairs pairs;
  };
  // Only one mark is taken off, and only at the very start. A second or cut mark leaves bytes
  // before the first number, so that line gives no pair and the next is read as usual. The
  // literals are split so that the digit after a mark is not read into its last escape.
  const Case cases[] = {
      {"no mark", "1 2\n3 4\n", {{1, 2}, {3, 4}}},
      {"mark", "\xEF\xBB\xBF" "1 2\n3 4\n", {{1, 2}, {3, 4}}},
      {"mark, CR LF", "\xEF\xBB\xBF" "1 2\r\n3 4\r\n", {{1, 2}, {3, 4}}},
      {"mark alone", "\xEF\xBB\xBF", {}},
      {"mark then blanks", "\xEF\xBB\xBF \t1 2", {{1, 2}}},
      {"mark cut short", "\xEF\xBB" "1 2\n3 4\n", {{3, 4}}},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "1 2\n3 4\n", {{3, 4}}},
      {"mark on the second line", "1 2\n\xEF\xBB\xBF" "3 4\n", {{1, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextPairs(c.text), c.pairs) << c.how;
}

TEST(PatchText, BinaryBytesGiveNoPairs) {
  // Explicit lengths keep the NULs and what follows them in the text; a plain literal would stop
  // at the first one.
  EXPECT_EQ(TextPairs(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), Pairs{});
  // Split before DMXC because D is a hex digit and would be read into the escape.
  const std::string_view chase("ZOZO\0\0\0\x04" "DMXC", 12);
  EXPECT_EQ(TextPairs(chase), Pairs{});
}

}  // namespace

}  // namespace patch_files_test
