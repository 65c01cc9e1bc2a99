#include "engine/selsets/sel_set_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_dump.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/chunk_support.h"
#include "tests/support/rec_support.h"
#include "tests/support/sel_owner_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sel_set_list_test {

namespace {

using sel_test::CSelTestChannels;

std::string SourcePath(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

std::vector<uint8_t> ReadFile(const std::string& relative) {
  std::ifstream in(SourcePath(relative), std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << relative << " (QUORVANE_SOURCE_DIR names the source tree)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The golden files were built by hand from the chunk rules with a few lines
// of Python's struct module (chunk = tag + '>I' length + data + pad; no code
// of ours involved); tests/support/chunk_dump.py prints their tag trees.
// three_sets.sel: "Front wash" (channels 1-3 and 10: 82 05 80), "Cyc"
//   (channel 512: 7F 7F 7F 7E 80), "All" (FF FF FF FF); NAMS 0 "Key",
//   511 "Haze"; COLS 0 = 3, 9 = 5.
// out_of_range.sel: a set whose run bytes run past channel 512
//   (7F 7F 7F 7D 83 85), a 'ZOZO' of type 'SCNE' inside the LIST, a set
//   "Second" (81); a second LIST (skipped); NAMS 512 "Ghost", 65535 "Far",
//   4 "Spot", 5 "Cut off" without its NUL; COLS 65535 = 9, 511 = 2, and a
//   cut-off entry.
// single_set.sel: one 'ZOZO' 'SELE' chunk, "Front wash".
constexpr const char* kThreeSets = "tests/engine/selsets/three_sets.sel";
constexpr const char* kOutOfRange = "tests/engine/selsets/out_of_range.sel";
constexpr const char* kSingleSet = "tests/engine/selsets/single_set.sel";

class SelSetListTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSelSetSchemas(); }

  bool ReadFileBytes(std::span<const uint8_t> bytes, CSelSetList& sets, const SSelChanInfo& info) {
    LMemStrm stream(bytes);
    return CSelSetFile::Read(stream, sets, info);
  }
  std::vector<uint8_t> WriteFileBytes(const CSelSetList& sets, const SSelChanInfo& info) {
    LGrowBuffer<uint8_t> buffer;
    uint64_t length = 0;
    {
      LMemStrm stream(buffer);
      CSelSetFile::Write(stream, sets, info);
      EXPECT_EQ(stream.Error(), 0u);
      length = stream.Length();
    }
    return {buffer.Data(), buffer.Data() + length};
  }
  void AddSet(CSelSetList& sets, const char* name, const CLRegion& channels) {
    const int32_t at = sets.InsertNew(-1);
    ASSERT_GE(at, 0);
    sets.SetName(at, name);
    sets.SetChannels(at, channels);
  }

  rec_test::UndoHost undo;
  CSelTestChannels owner;
};

TEST_F(SelSetListTest, GoldenFileReadsAndWritesBackByteForByte) {
  const std::vector<uint8_t> golden = ReadFile(kThreeSets);
  CSelSetList sets(&undo);
  ASSERT_TRUE(ReadFileBytes(golden, sets, owner.Info()));
  ASSERT_EQ(sets.Count(), 3);
  EXPECT_EQ(sets.GetName(0).View(), "Front wash");
  EXPECT_EQ(SelChannelList(sets.GetChannels(0)), (std::vector<int32_t>{0, 1, 2, 9}));
  EXPECT_EQ(sets.GetName(1).View(), "Cyc");
  EXPECT_EQ(SelChannelList(sets.GetChannels(1)), (std::vector<int32_t>{511}));
  EXPECT_TRUE(sets.GetChannels(2) == SelChannelRange(0, 512));
  EXPECT_EQ(owner.names[0].View(), "Key");
  EXPECT_EQ(owner.names[511].View(), "Haze");
  EXPECT_EQ(owner.colors[0], 3);
  EXPECT_EQ(owner.colors[9], 5);
  EXPECT_EQ(WriteFileBytes(sets, owner.Info()), golden);

  // Built from scratch, the same list gives the same bytes.
  CSelSetList made(&undo);
  AddSet(made, "Front wash", DecodeSelRunBytes(std::vector<uint8_t>{0x82, 0x05, 0x80}));
  AddSet(made, "Cyc", SelChannelRange(511, 512));
  AddSet(made, "All", SelChannelRange(0, 512));
  EXPECT_EQ(WriteFileBytes(made, owner.Info()), golden);
}

TEST_F(SelSetListTest, OutOfRangeEntriesAreDroppedAndTheOwnerTablesStayWhole) {
  CSelSetList sets(&undo);
  ASSERT_TRUE(ReadFileBytes(ReadFile(kOutOfRange), sets, owner.Info()));
  // The foreign item and the second LIST are skipped; the others load.
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetName(0).View(), "Past the end");
  EXPECT_EQ(SelChannelList(sets.GetChannels(0)), (std::vector<int32_t>{510, 511}));
  EXPECT_EQ(sets.GetName(1).View(), "Second");
  EXPECT_EQ(SelChannelList(sets.GetChannels(1)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(owner.names.size(), 512u);
  EXPECT_EQ(owner.colors.size(), 512u);
  EXPECT_LE(owner.highest_set, 511u);
  EXPECT_EQ(owner.names[4].View(), "Spot");
  EXPECT_TRUE(owner.names[5].IsEmpty());  // its name was cut off
  EXPECT_EQ(owner.colors[511], 2);
  // What is kept is the bounded form.
  CSelSetRec set;
  ASSERT_TRUE(sets.GetSet(0, set));
  EXPECT_EQ(set.bytes, (std::vector<uint8_t>{0x7F, 0x7F, 0x7F, 0x7D, 0x81}));
}

TEST_F(SelSetListTest, AFileThatIsNoSetFileChangesNothing) {
  owner.names[3] = "Kept";
  CSelSetList sets(&undo);
  AddSet(sets, "Mine", SelChannelRange(0, 4));
  const std::vector<uint8_t> not_set_files[] = {
      ReadFile(kSingleSet),
      {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'S', 'E', 'L', 'S'},
      {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'C', 'S', 'N', 'S'},
      {0x13, 0x37, 0xFF},
      {},
  };
  for (const auto& bytes : not_set_files) {
    EXPECT_FALSE(ReadFileBytes(bytes, sets, owner.Info()));
    ASSERT_EQ(sets.Count(), 1);
    EXPECT_EQ(sets.GetName(0).View(), "Mine");
    EXPECT_EQ(owner.names[3].View(), "Kept");
  }
}

TEST_F(SelSetListTest, AListWithoutNamesStillClearsTheOwnersNamesAndColours) {
  owner.names[3] = "Old";
  owner.colors[7] = 4;
  // ZOZO 'SELS' holding an empty LIST only.
  const std::vector<uint8_t> bytes = {
      'Z', 'O', 'Z', 'O', 0, 0, 0, 16, 'S', 'E', 'L', 'S',  //
      'L', 'I', 'S', 'T', 0, 0, 0, 4,  'S', 'E', 'L', 'S',  //
  };
  CSelSetList sets(&undo);
  AddSet(sets, "Gone", SelChannelRange(0, 1));
  ASSERT_TRUE(ReadFileBytes(bytes, sets, owner.Info()));
  EXPECT_EQ(sets.Count(), 0);
  EXPECT_TRUE(owner.names[3].IsEmpty());
  EXPECT_EQ(owner.colors[7], 0);
}

TEST_F(SelSetListTest, CutOffFileLoadsWhatItHolds) {
  std::vector<uint8_t> golden = ReadFile(kThreeSets);
  // Cut in the middle of the second set: the first set stays.
  golden.resize(8 + 4 + 8 + 4 + 44 + 20);
  CSelSetList sets(&undo);
  ASSERT_TRUE(ReadFileBytes(golden, sets, owner.Info()));
  ASSERT_GE(sets.Count(), 1);
  EXPECT_EQ(sets.GetName(0).View(), "Front wash");
}

TEST_F(SelSetListTest, WithoutACallbackNoNamesOrColoursAreWrittenOrRead) {
  CSelSetList sets(&undo);
  owner.names[2] = "Untouched";
  ASSERT_TRUE(ReadFileBytes(ReadFile(kThreeSets), sets, SSelChanInfo{}));
  EXPECT_EQ(sets.Count(), 3);
  EXPECT_EQ(owner.names[2].View(), "Untouched");
  EXPECT_TRUE(owner.names[0].IsEmpty());
  std::string outline;
  DumpChunks(WriteFileBytes(sets, SSelChanInfo{}), outline);
  EXPECT_EQ(outline.find("NAMS"), std::string::npos);
  EXPECT_EQ(outline.find("COLS"), std::string::npos);
}

TEST_F(SelSetListTest, EditsAreOneUndoStepEach) {
  CSelSetList sets(&undo);
  AddSet(sets, "A", SelChannelRange(0, 2));
  AddSet(sets, "B", SelChannelRange(4, 6));
  const size_t steps = undo.buffer.UndoCount();
  sets.RemoveAll();
  EXPECT_EQ(sets.Count(), 0);
  EXPECT_EQ(undo.buffer.UndoCount(), steps + 1);
  ASSERT_TRUE(undo.buffer.Replay(false));
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetName(1).View(), "B");
  EXPECT_TRUE(sets.GetChannels(1) == SelChannelRange(4, 6));
}

TEST_F(SelSetListTest, IndexesOutsideTheListChangeNothing) {
  CSelSetList sets(&undo);
  AddSet(sets, "A", SelChannelRange(0, 2));
  for (const int32_t i : {-1, 1, 100}) {
    sets.SetName(i, "X");
    sets.SetChannels(i, SelChannelRange(9, 10));
    sets.Remove(i);
    CSelSetRec set;
    EXPECT_FALSE(sets.GetSet(i, set));
    EXPECT_TRUE(sets.GetName(i).IsEmpty());
    EXPECT_TRUE(sets.GetChannels(i).IsNull());
  }
  ASSERT_EQ(sets.Count(), 1);
  EXPECT_EQ(sets.GetName(0).View(), "A");
  EXPECT_EQ(sets.InsertNew(100), 1);
  EXPECT_EQ(sets.InsertNew(0), 0);
  EXPECT_EQ(sets.GetName(1).View(), "A");
}

TEST_F(SelSetListTest, SingleSetChunkRoundTripsAndRefusesOtherChunks) {
  CSelSetRec set{"Front wash", {0x82, 0x05, 0x80}};
  EXPECT_EQ(set.WriteBytes(), ReadFile(kSingleSet));
  CSelSetRec read;
  ASSERT_TRUE(read.ReadBytes(ReadFile(kSingleSet)));
  EXPECT_EQ(read.name.View(), "Front wash");
  EXPECT_EQ(read.bytes, set.bytes);
  CSelSetRec untouched{"Keep", {0x80}};
  EXPECT_FALSE(untouched.ReadBytes(ReadFile(kThreeSets)));
  EXPECT_EQ(untouched.name.View(), "Keep");
  EXPECT_EQ(untouched.bytes, (std::vector<uint8_t>{0x80}));
}

TEST_F(SelSetListTest, IndependentDumperAndOurOutlineShowTheSameTagTree) {
  for (const char* golden : {kThreeSets, kOutOfRange}) {
    SCOPED_TRACE(golden);
    const std::string theirs = chunk_test::ScriptOutline(SourcePath(golden));
    ASSERT_FALSE(theirs.empty());
    std::string ours;
    DumpChunks(ReadFile(golden), ours);
    EXPECT_EQ(chunk_test::OutlineTags(ours), chunk_test::OutlineTags(theirs));
    EXPECT_EQ(theirs.substr(0, 5), "ZOZO ");
    EXPECT_NE(theirs.find("[SELS]\n  LIST"), std::string::npos);
  }
}

}  // namespace

}  // namespace sel_set_list_test
