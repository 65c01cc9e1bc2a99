/*
 * Holds ReadCueSheetOp to a payload file on disk: the bytes as stored must read back into an
 * operation record, while altered or shortened copies must give null. Both tests start from
 * Golden() and stop at once if it comes back empty.
 */
#include "cuesheet/document/cue_op_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/cuesheet/cue_sheet_op.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_op_reader_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The encoder's golden payload: a Console operation, module number 2, "GO".
Bytes Golden() {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  // An unset variable gives no bytes, and so does a file that fails to open.
  if (!source) return {};
  std::ifstream file(std::filesystem::path(source) / "tests/engine/cuesheet/cue_sheet_op_console_go.bin",
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CueOpReader, TheEncodersPayloadReadsBackWithItsLabel) {
  const Bytes golden = Golden();
  ASSERT_FALSE(golden.empty()) << "golden file not found";
  LRecPtr operation = ReadCueSheetOp(golden, nullptr);
  ASSERT_TRUE(operation);
  EXPECT_EQ(operation->GetString(kCueOpTypeKey).ToString(), "Console");
  EXPECT_EQ(operation->GetString(kCueOpModuleName).ToString(), "");
  EXPECT_EQ(operation->GetI32(kCueOpNumber), 2);
  EXPECT_EQ(operation->GetString(kCueOpCommand).ToString(), "GO");
  // The label counts from 1: with no module name, number 2 shows as "Console #3".
  EXPECT_EQ(operation->GetString(kCueOpLabel).ToString(), "Console #3");
}

TEST(CueOpReader, AnotherTypeVersionOrAShortRecordIsRefused) {
  const Bytes golden = Golden();
  // Byte 11 is overwritten below, so 12 bytes are the least needed.
  ASSERT_GE(golden.size(), 12u);
  Bytes type = golden;
  type[3] = 2;  // payload type 2
  EXPECT_FALSE(ReadCueSheetOp(type, nullptr));
  Bytes version = golden;
  version[11] = 2;  // version 2
  EXPECT_FALSE(ReadCueSheetOp(version, nullptr));
  // Tries each proper prefix, from no bytes to one short of the whole.
  for (size_t length = 0; length < golden.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(ReadCueSheetOp(cut, nullptr));
  }
}

}  // namespace

}  // namespace cue_op_reader_test
