// The fixture definitions shipped in resources/Equipments: each reads to the
// profile and channel map a technician expects of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_profile.h"
#include "foundation/text/brace_text.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sample_definitions_test {

namespace {

// With the variable unset the path is relative, so the samples are looked for under the working
// directory.
std::filesystem::path EquipmentsFolder() {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  return std::filesystem::path(source_dir != nullptr ? source_dir : "") / "resources" / "Equipments";
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, which still parses as a definition; the test notices it by the missing name.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The map's entries as "channel" or "channel x count / lsb", blank-separated.
std::string Entries(const CEqCtlChannelMap& map) {
  std::string text;
  for (const CEqChannelEntry& entry : map.Entries()) {
    if (!text.empty()) text += ' ';
    text += std::to_string(entry.channel);
    // The suffix appears as soon as either number is above 1: channel 1 with count 2 and lsb 2
    // gives "1x2/2", while channel 5 with 1 and 1 gives just "5".
    if (entry.count > 1 || entry.lsb > 1) text += "x" + std::to_string(entry.count) + "/" + std::to_string(entry.lsb);
  }
  return text;
}

struct Expected {
  size_t controls;      // profile items, separators and channel-less controls included
  uint32_t footprint;   // the profile's
  // Kept apart from the entries because it can lie beyond them: the CMY wash lists entries 1 to 5
  // but has 7 as its highest channel.
  uint32_t highest;     // the channel map's
  std::string entries;  // the channel map
  int32_t pan;
  int32_t dimmer;       // "Dimmer", else "Intensity"
  int32_t color_kind;
};

TEST(SampleDefinitions, EverySampleReadsToItsProfileAndChannelMap) {
  // Keys are paths relative to the samples folder. In the scanner's row "1x2/2 2x2/2" interleaves
  // two values: the first takes channels 1 and 3, the second 2 and 4, so the next entry is 5.
  const std::map<std::string, Expected> expected = {
      {"sample-dimmer-pack.qvdef", {4, 4, 4, "1 2 3 4", -1, -1, 0}},
      {"sample-rgb-par.qvdef", {6, 6, 6, "1 2 3 4 5 6", -1, 0, 1}},
      {"sample-moving-head.qvdef", {8, 9, 9, "1x2/1 3x2/1 5 6 7 8 9", 0, 4, 0}},
      {"sample-scanner.qvdef", {4, 6, 6, "1x2/2 2x2/2 5 6", 0, 2, 0}},
      {"sample-dimmer.qvdef", {1, 1, 1, "1", -1, 0, 0}},
      {"sample-rgb-par-intensity.qvdef", {4, 4, 4, "1 2 3 4", -1, 0, 1}},
      {"sample-cmy-wash.qvdef", {7, 7, 7, "1 2 3 4 5", -1, 0, 2}},
      {"Moving Heads/sample-spot-18.qvdef",
       {16, 18, 18, "1x2/2 2x2/2 5 6x2/1 8 9 10 11 12 13 14 15 16 17 18", 0, 4, 1}},
      {"Moving Heads/sample-wash-8bit.qvdef", {7, 7, 7, "1 2 3 4 5 6 7", 0, 2, 1}},
      {"LED Bars/sample-led-bar.qvdef", {5, 5, 5, "1 2 3 4 5", -1, 0, 1}},
  };
  size_t seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(EquipmentsFolder())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), EquipmentsFolder()).string();
    SCOPED_TRACE(name);
    const auto found = expected.find(name);
    // Catches a file that has no row here; the count after the loop catches a row that has no
    // file. Adding, renaming or removing a sample therefore means changing the table too.
    ASSERT_NE(found, expected.end()) << "a sample without expectations";
    const Expected& want = found->second;
    ++seen;
    LNodeTree tree;
    ASSERT_TRUE(ParseDefinitionText(ReadText(entry.path()), tree));
    EXPECT_FALSE(LNode::GetChildValue(tree, "name").IsEmpty());
    const CEqProfile profile(tree, 1);
    // The profile and the channel map read the same tree independently, so their results are
    // compared with separate expectations.
    const CEqCtlChannelMap map(tree);
    EXPECT_EQ(profile.ControlCount(), want.controls);
    EXPECT_EQ(profile.Footprint(), want.footprint);
    EXPECT_EQ(map.HighestChannel(), want.highest);
    EXPECT_EQ(Entries(map), want.entries);
    EXPECT_EQ(profile.FindPan(), want.pan);
    EXPECT_EQ(profile.FindDimmer(), want.dimmer);
    EXPECT_EQ(profile.ColorKind().kind, want.color_kind);
  }
  EXPECT_EQ(seen, expected.size());
}

// ParseDefinitionText takes the XML text through the same call as the brace text and fills the
// same kind of tree, so the profile needs no XML handling of its own.
TEST(SampleDefinitions, TheXmlSampleReadsAsItsBraceForm) {
  LNodeTree xml;
  ASSERT_TRUE(ParseDefinitionText(ReadText(EquipmentsFolder() / "LED Bars" / "sample-led-bar.qvdef"), xml));
  const LNode* name = LNode::FindChild(xml, "name");
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->Values().size(), 2u) << "the localised names";
  // With several names stored, the first one is the answer.
  EXPECT_EQ(name->FirstValue().View(), "Sample LED Bar");
  const CEqProfile profile(xml, 1);
  EXPECT_EQ(profile.ControlName(4).View(), "Macro");
  const LNode* controls = LNode::FindChild(xml, "controls");
  ASSERT_NE(controls, nullptr);
  // Block 4 is the control the profile calls Macro, under the same index.
  const LNode* items = LNode::FindChild(*controls->Blocks()[4], "items");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Blocks().size(), 3u);
  // XML allows no bare ampersand in text, so this shows that the reader turns the written form
  // back into the character.
  EXPECT_EQ(LNode::GetChildValue(*items->Blocks()[1], "text").View(), "Warm & white");
  // The tree keeps the colour as the text it was written in; turning it into a number is left to
  // whoever reads the node.
  EXPECT_EQ(LNode::GetChildValue(*items->Blocks()[1], "color").View(), "0xFFE0B0");
}

}  // namespace

}  // namespace sample_definitions_test
