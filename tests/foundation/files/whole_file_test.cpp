#include "foundation/files/whole_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace whole_file_test {

namespace {

// A file of `size` bytes whose every byte differs from its neighbours'
// within a block, so that a block read twice or skipped shows.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / kWholeFileBlock) % 26);
  return text;
}

// Sizes around the limit and around the block: a file of the limit's size
// is read whole, one byte more is refused, both as bytes and as text.
TEST(WholeFile, ReadsAFileUpToTheLimitAndRefusesALongerOne) {
  struct Case {
    size_t size;
    uint64_t limit;
    bool read;
  };
  const Case cases[] = {
      {0, 0, true},
      {10, 10, true},
      {11, 10, false},
      {kWholeFileBlock - 1, kWholeFileBlock, true},
      {kWholeFileBlock, kWholeFileBlock, true},
      {kWholeFileBlock + 1, kWholeFileBlock, false},
      {3 * kWholeFileBlock + 5, 16u << 20, true},
  };
  file_test::TempTree files;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
    const std::string contents = Pattern(c.size);
    files.WriteFile("doc", contents);
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_EQ(ReadWholeFile(files.Location("doc"), c.limit, bytes), c.read);
    std::string text = "left over";
    ASSERT_EQ(ReadWholeFile(files.Location("doc"), c.limit, text), c.read);
    if (c.read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents);
      EXPECT_EQ(text, contents);
    }
  }
}

// An editor's byte-order mark is left out of a text, only at the start and
// only whole; bytes read as they are keep it.
TEST(WholeFile, ATextLeavesOutAByteOrderMarkAtItsStart) {
  const struct {
    std::string contents;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBFname: Spot;", "name: Spot;"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBBname", "\xEF\xBBname"},
      {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"\xEF\xBB\xBF" + Pattern(kWholeFileBlock + 3), Pattern(kWholeFileBlock + 3)},
  };
  file_test::TempTree files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 16));
    files.WriteFile("doc", c.contents);
    std::string text = "left over";
    ASSERT_TRUE(ReadWholeText(files.Location("doc"), 16u << 20, text));
    EXPECT_EQ(text, c.text);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(files.Location("doc"), 16u << 20, bytes));
    EXPECT_EQ(bytes, c.contents);
    // Bytes read by other means give the same text.
    EXPECT_EQ(TextFromFileBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), c.text);
  }
  std::string text;
  EXPECT_FALSE(ReadWholeText(files.Location("missing"), 100, text));
  files.WriteFile("doc", "\xEF\xBB\xBF" + Pattern(11));
  EXPECT_FALSE(ReadWholeText(files.Location("doc"), 10, text));
}

TEST(WholeFile, AMissingFileOrAFolderIsNotRead) {
  file_test::TempTree files;
  std::string text;
  EXPECT_FALSE(ReadWholeFile(files.Location("missing"), 100, text));
  EXPECT_FALSE(ReadWholeFile(files.Location(), 100, text));
}

}  // namespace

}  // namespace whole_file_test
