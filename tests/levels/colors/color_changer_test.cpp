// The colour changer's values and its definition text: the even spread, the
// percent conversions, the item ranges, the text against a golden file, the
// text read back (by the equipment definition reader and into frames), what
// a text that is no colour changer leaves, and the save that replaces a file
// only once the new one is whole.
#include "levels/colors/color_changer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "foundation/records/rec.h"
#include "foundation/text/brace_text.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_changer_test {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path Golden() {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  return fs::path(source_dir ? source_dir : ".") / "tests/levels/colors/color_changer_golden.txt";
}

// Four frames out of value order, one with a quote and a backslash.
std::vector<SColorFrame> Wheel() {
  return {
      {"Blue", 191, {0x00, 0x40, 0xff}},
      {"Open", 0, {0xff, 0xff, 0xff}},
      {"Red \"deep\" \\1", 64, {0xe0, 0x10, 0x0a}},
      {"Green", 128, {0x00, 0xc0, 0x30}},
  };
}

TEST(ColorChanger, SpreadPercentAndRanges) {
  const struct {
    uint32_t count;
    std::vector<uint8_t> values;
  } kSpreads[] = {
      {5, {0, 64, 128, 191, 255}},
      {2, {0, 255}},
      {3, {0, 128, 255}},
  };
  for (const auto& c : kSpreads) {
    std::vector<uint8_t> values;
    for (uint32_t k = 0; k < c.count; ++k) values.push_back(SpreadColorValue(k, c.count));
    EXPECT_EQ(values, c.values) << c.count << " frames";
  }
  // 50 % stores 128, which shows 50 % again; the ends hold.
  const struct {
    uint32_t percent;
    uint8_t value;
  } kPercents[] = {{50, 128}, {0, 0}, {100, 255}, {1, 3}, {99, 252}};
  for (const auto& c : kPercents) {
    EXPECT_EQ(ColorValueFromPercent(c.percent), c.value) << c.percent << " %";
    EXPECT_EQ(ColorPercentFromValue(c.value), c.percent) << int{c.value};
  }
  const struct {
    std::vector<uint8_t> values;
    std::vector<SColorRange> ranges;
  } kRanges[] = {
      {{0, 100, 200}, {{0, 50}, {51, 150}, {151, 255}}},
      {{10, 200}, {{1, 105}, {106, 255}}},
      {{255}, {{1, 255}}},
  };
  for (const auto& c : kRanges) EXPECT_EQ(ColorChangerRanges(c.values), c.ranges);
}

TEST(ColorChanger, TextMatchesTheGoldenFileAndReadsBackAsASelector) {
  const std::string text = WriteColorChangerText(Wheel());
  const std::string golden = ReadFile(Golden());
  ASSERT_FALSE(golden.empty()) << Golden();
  EXPECT_EQ(text, golden);

  // The equipment definition reader sees the separator, then the selector
  // with its items in value order, their ranges and colours.
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(golden, tree));
  const LNode* controls = LNode::FindChild(tree, "controls");
  ASSERT_NE(controls, nullptr);
  ASSERT_EQ(controls->Blocks().size(), 2u);
  EXPECT_EQ(LNode::GetChildValue(*controls->Blocks()[0], "type").View(), "separator");
  const LNodeTree& selector = *controls->Blocks()[1];
  EXPECT_EQ(LNode::GetChildValue(selector, "type").View(), "selector");
  EXPECT_EQ(LNode::GetChildValue(selector, "name").View(), "Color");
  EXPECT_EQ(LNode::GetChildValue(selector, "channel").View(), "1");
  const LNode* items = LNode::FindChild(selector, "items");
  ASSERT_NE(items, nullptr);
  const char* const kExpected[][5] = {
      {"Open", "0", "0", "32", "0xffffff"},
      {"Red \"deep\" \\1", "64", "33", "96", "0xe0100a"},
      {"Green", "128", "97", "159", "0x00c030"},
      {"Blue", "191", "160", "255", "0x0040ff"},
  };
  ASSERT_EQ(items->Blocks().size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const LNodeTree& item = *items->Blocks()[i];
    const char* const kFields[] = {"text", "value", "min", "max", "color"};
    for (size_t f = 0; f < std::size(kFields); ++f) {
      EXPECT_EQ(LNode::GetChildValue(item, kFields[f]).View(), kExpected[i][f])
          << i << " " << kFields[f];
    }
  }

  // Read back into frames: the same frames in value order.
  std::vector<SColorFrame> frames(2);
  ASSERT_TRUE(ReadColorChangerText(golden, frames));
  std::vector<SColorFrame> sorted = Wheel();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SColorFrame& a, const SColorFrame& b) { return a.value < b.value; });
  EXPECT_EQ(frames, sorted);
}

TEST(ColorChanger, ReadingTakesOnlyColorSelectorsAndKeepsFramesOnBadText) {
  const std::vector<SColorFrame> before = {{"Mine", 7, {1, 2, 3}}, {"Other", 9, {4, 5, 6}}};
  const struct {
    const char* what;
    const char* text;
  } kRefused[] = {
      {"not a definition", "controls: {"},
      {"a selector of another name",
       "controls: {\ntype: \"selector\";\nname: \"Gobo\";\nitems: {\ntext: \"A\";\nvalue: "
       "\"5\";\n}\n;\n}\n;\n"},
      {"a Color selector without items",
       "controls: {\ntype: \"selector\";\nname: \"Color\";\n}\n;\n"},
      {"no controls", "name: \"Color\";\n"},
  };
  for (const auto& c : kRefused) {
    std::vector<SColorFrame> frames = before;
    EXPECT_FALSE(ReadColorChangerText(c.text, frames)) << c.what;
    EXPECT_EQ(frames, before) << c.what;
  }
  // Items without a colour: the first keeps the first frame's, later ones
  // are white; the value keeps its low 8 bits.
  std::vector<SColorFrame> frames = before;
  ASSERT_TRUE(ReadColorChangerText(
      "controls: {\ntype: \"selector\";\nname: \"Color\";\nitems: {\ntext: \"A\";\n"
      "value: \"300\";\n},\n{\ntext: \"B\";\nvalue: \"20\";\n}\n;\n}\n;\n",
      frames));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (SColorFrame{"A", 44, {1, 2, 3}}));
  EXPECT_EQ(frames[1], (SColorFrame{"B", 20, {255, 255, 255}}));
}

TEST(ColorChanger, SaveReplacesTheFileWholeAndAFailedSaveSaysSo) {
  const file_test::TempTree tree;
  tree.WriteFile("Wheel", "the previous wheel");
  EXPECT_EQ(SaveColorChangerFile(tree.Location("Wheel"), Wheel()), 0u);
  EXPECT_EQ(ReadFile(tree.Path("Wheel")), WriteColorChangerText(Wheel()));
  // A folder is never replaced; a missing folder takes no file.
  fs::create_directory(tree.Path("Folder"));
  EXPECT_NE(SaveColorChangerFile(tree.Location("Folder"), Wheel()), 0u);
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder")));
  EXPECT_NE(SaveColorChangerFile(tree.Location("missing/Wheel"), Wheel()), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

TEST(ColorChanger, ANewFrameRecordIsWhite) {
  ColorChangerSchema();
  LRecPtr frame = LRec::Create(&ColorFrameSchema());
  ASSERT_TRUE(frame);
  const auto rgb = frame->U8Items(2);
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.end()), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(frame->GetU8(1), 0);
}

}  // namespace

}  // namespace color_changer_test
