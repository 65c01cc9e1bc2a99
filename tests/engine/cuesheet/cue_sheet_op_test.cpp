#include "engine/cuesheet/cue_sheet_op.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/rec_registry.h"
#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/rec.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_op_test {

namespace {

using Bytes = std::vector<uint8_t>;

// cue_sheet_op_console_go.bin holds the bytes of the item PutCueSheetOp made
// for ("Console", no name, 2, "GO"), written out once and checked with
// `quorvane-tool chunks dump tests/engine/cuesheet/cue_sheet_op_console_go.bin`,
// which shows the payload chunk 1 (40 bytes: version 1, then one 'ZOZO'
// record chunk of type 'OPRT' whose 'UDPR' chunk holds "Console", "", 2 and
// "GO"; the display label is not written).
Bytes GoldenBytes(const char* source) {
  std::ifstream file(std::filesystem::path(source) / "tests/engine/cuesheet/cue_sheet_op_console_go.bin",
                     std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class CueSheetOp : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineSchemas(); }
};

TEST_F(CueSheetOp, PayloadIsOneCsopItemWithTheGoldenBytes) {
  LHandle<LScrapData> scrap(new LScrapData);
  ASSERT_TRUE(PutCueSheetOp(*scrap, "Console", "", 2, "GO"));
  ASSERT_EQ(scrap->Items().Count(), 1u);
  const auto& item = static_cast<const LScrapItem&>(*scrap->Items().First());
  EXPECT_EQ(item.type_code, FourCC("CSOP"));
  EXPECT_EQ(item.flags, 0u);
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "run through CTest, which names the source folder";
  const Bytes golden = GoldenBytes(source);
  ASSERT_FALSE(golden.empty()) << "golden file not found";
  EXPECT_EQ(Bytes(item.Bytes().begin(), item.Bytes().end()), golden);
}

TEST_F(CueSheetOp, ReaderGetsTheFourValuesBack) {
  LHandle<LScrapData> scrap(new LScrapData);
  ASSERT_TRUE(PutCueSheetOp(*scrap, "Console", "", 2, "GO"));
  ASSERT_TRUE(PutCueSheetOp(*scrap, "Chaser", "Front wash", 0, "PLAY 3"));
  ASSERT_EQ(scrap->Items().Count(), 2u);
  struct Expected {
    const char* type_key;
    const char* name;
    int32_t number;
    const char* command;
  };
  const Expected kExpected[] = {{"Console", "", 2, "GO"}, {"Chaser", "Front wash", 0, "PLAY 3"}};
  const SSLink* link = scrap->Items().First();
  for (const Expected& expected : kExpected) {
    SCOPED_TRACE(expected.type_key);
    const auto& item = static_cast<const LScrapItem&>(*link);
    LFormStrm form(item.Bytes());
    ASSERT_TRUE(form.IsValid());
    EXPECT_EQ(form.Type(), kCueSheetOpPayloadType);
    EXPECT_EQ(form.Version(), kCueSheetOpPayloadVersion);
    LRecPtr operation = form.GetRecord();
    ASSERT_TRUE(operation);
    EXPECT_EQ(&operation->Schema(), &CueOperationSchema());
    EXPECT_EQ(operation->GetString(kCueOpTypeKey).View(), expected.type_key);
    EXPECT_EQ(operation->GetString(kCueOpModuleName).View(), expected.name);
    EXPECT_EQ(operation->GetI32(kCueOpNumber), expected.number);
    EXPECT_EQ(operation->GetString(kCueOpCommand).View(), expected.command);
    EXPECT_EQ(form.GetRecord(), nullptr);
    EXPECT_TRUE(form.AtEnd());
    link = link->Next();
  }
}

}  // namespace

}  // namespace cue_sheet_op_test
