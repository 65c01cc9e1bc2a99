/*
 * Tests the packed resource container: building one in memory, opening it from bytes or from a
 * file, and finding resources by type and key. A single four-entry sample serves all the tests,
 * and the damage test changes bytes at positions worked out from that sample. A container that
 * fails to open has to behave as an empty one.
 */
#include "foundation/res/res_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/res/str_list_res.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace res_file_test {

namespace {

// Only a view: the characters must outlive the span, which string literals do.
std::span<const uint8_t> Text(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The order of the items and the lengths of their names fix the byte positions used in the damage
// test, so a change here means working those out again. "DLG" occurs under two types, which shows
// that the type is part of the lookup.
std::vector<uint8_t> SampleContainer() {
  static const std::vector<uint8_t> strings = MakeStrListBytes(std::vector<std::string_view>{"OK", "Cancel"});
  static const std::vector<uint8_t> by_id = MakeStrListBytes(std::vector<std::string_view>{"by id"});
  static const std::vector<uint8_t> by_name = MakeStrListBytes(std::vector<std::string_view>{"by name"});
  const LResPackItem items[] = {
      {kResTypeStrings, 0, "DLG", strings},
      {kResTypeLayout, 0, "DLG", Text("w1=10")},
      {kResTypeStrings, 128, "", by_id},
      {kResTypeStrings, 129, "NAMED", by_name},
  };
  return PackResources(items);
}

// The text is copied out before the temporary list dies at the end of the statement.
std::string FirstString(LResSource& source, const LResKey& key) {
  return std::string(LStrListRes(key, &source, kResTypeStrings).GetString(0).View());
}

// Load() reports success, so a false result from Get() can only come from the file itself.
class CountingLoader : public LResLoader {
 public:
  int calls = 0;
  bool Load(LResSource&, const LResKey&) override {
    ++calls;
    return true;
  }
};

TEST(ResFile, PackedResourcesAreFoundByTypeAndKey) {
  LResFile file(SampleContainer());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Count(), 4u);
  LStrListRes list("DLG", &file, kResTypeStrings);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.GetString(1).View(), "Cancel");

  LHandle<LResData> layout = file.GetResource(kResTypeLayout, "DLG");
  ASSERT_TRUE(layout);
  EXPECT_EQ(std::string(layout->Bytes().begin(), layout->Bytes().end()), "w1=10");

  EXPECT_EQ(FirstString(file, LResKey(int16_t{128})), "by id");
  LResKey named_and_numbered("NAMED");
  named_and_numbered.id = 128;  // the name decides
  EXPECT_EQ(FirstString(file, named_and_numbered), "by name");
  EXPECT_FALSE(file.GetResource(kResTypeLayout, "MISSING"));
  // Id 128 exists, but only as a string list.
  EXPECT_FALSE(file.GetResource(kResTypeLayout, LResKey(int16_t{128})));
  EXPECT_EQ(file.RegionCode(), kResRegionUS);
}

TEST(ResFile, ResourcesOutliveTheirFile) {
  LHandle<LResData> data;
  {
    LResFile file(SampleContainer());
    data = file.GetResource(kResTypeLayout, "DLG");
  }
  // The handle alone must keep the five bytes of "w1=10" alive once the file object is gone.
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Bytes().size(), 5u);
}

TEST(ResFile, DamagedContainerFailsToOpenAndRunsNoLoader) {
  const std::vector<uint8_t> good = SampleContainer();
  // Changes one byte in a fresh copy, so the cases don't add up.
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // An index entry takes 16 bytes plus its name, after a 12-byte header. The entries before the
  // last take 19, 19 and 16 bytes, so the last one starts at 12 + 19 + 19 + 16 = 66. A cut at 30
  // ends one byte before the first entry does, at 31.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 11),  // half a header
      std::vector<uint8_t>(good.begin(), good.begin() + 30),  // index cut off
      with(0, 'X'),                                           // not a container
      with(5, 2),                                             // unknown version
      with(8, 0x7F),                                          // more entries than bytes
      with(12 + 8 + 3 + 4, 0x7F),                             // first data past the end
      with(66 + 8 + 5 + 4, 0x7F),                             // last data past the end
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    LResFile file(damaged[i]);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Count(), 0u);
    CountingLoader loader;
    EXPECT_FALSE(file.Get(loader, "DLG"));
    EXPECT_EQ(loader.calls, 0);
    EXPECT_FALSE(file.GetResource(kResTypeStrings, "DLG"));
  }
}

TEST(ResFile, OpensAContainerFileByLocation) {
  // mkdtemp() writes the final name over the X's, so this has to be a writable array.
  char folder[] = "/tmp/res-file-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/app.qvres";
  {
    const std::vector<uint8_t> bytes = SampleContainer();
    // The stream closes at the end of this block, which puts the bytes in the file before it is
    // opened below.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  LResFile file(LocationFromPath(path));
  LResFile missing(LocationFromPath(std::string(folder) + "/none.qvres"));
  // Deleting the folder before the assertions means a failed one leaves nothing behind. It also
  // requires the opened container to work without its file on disk.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(FirstString(file, "DLG"), "OK");
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace

}  // namespace res_file_test
