#include "ui/dnd/drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "platform/system/clipboard.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace drop_test {

namespace {

std::vector<uint8_t> Framed(std::initializer_list<std::vector<uint8_t>> items) {
  std::vector<std::span<const uint8_t>> spans;
  for (const auto& item : items) spans.emplace_back(item);
  return platform::FrameClipboardItems(spans);
}

TEST(DropReader, ReadsEachItemOfAFlavourAndNothingPastThem) {
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-CSOP", Framed({{1, 2}, {3}}));
  content.entries.emplace_back("application/x-quorvane-com.example.seq", Framed({{9}}));
  content.entries.emplace_back("application/x-quorvane-CHSE", std::vector<uint8_t>{0, 0, 0, 5, 0});  // malformed
  platform::MemoryDropData data(content);
  LDrop drop(nullptr);
  drop.OnDragEnter({{0, 0}, platform::kDragOpsLocal, 0, &data});
  // Without a window the drag is not accepted, and its data stays until
  // leave or drop.
  LDropReader reader(&drop);
  const LScrapFlavor csop{LStr(), FourCC("CSOP")};
  EXPECT_TRUE(reader.HasFlavor(csop));
  ASSERT_TRUE(reader.GetFlavorData(csop, 1));
  EXPECT_EQ(std::vector<uint8_t>(reader.GetFlavorData(csop, 1)->begin(), reader.GetFlavorData(csop, 1)->end()),
            std::vector<uint8_t>{3});
  EXPECT_FALSE(reader.GetFlavorData(csop, 2)) << "past the items";
  const LScrapFlavor named{LStr("com.example.seq"), FourCC("CSOP")};
  ASSERT_TRUE(reader.GetFlavorData(named, 0)) << "a name wins over the code";
  EXPECT_EQ((*reader.GetFlavorData(named, 0))[0], 9);
  const LScrapFlavor broken{LStr(), FourCC("CHSE")};
  EXPECT_TRUE(reader.HasFlavor(broken));
  EXPECT_FALSE(reader.GetFlavorData(broken, 0)) << "a count that runs past the entry";
  EXPECT_FALSE(reader.HasFlavor({LStr(), FourCC("FDST")}));
  drop.OnDragLeave();
  EXPECT_FALSE(reader.HasFlavor(csop)) << "nothing once the drag left";
}

TEST(DropReader, CopyOnlyIsADragThatAllowsCopyAlone) {
  struct Case {
    uint32_t ops;
    bool copy_only;
  };
  for (const Case c : {Case{platform::kDragOpCopy, true}, Case{platform::kDragOpsLocal, false},
                       Case{platform::kDragOpCopy | platform::kDragOpMove, false}, Case{0, false}}) {
    platform::MemoryDropData data;
    LDrop drop(nullptr);
    drop.OnDragEnter({{0, 0}, c.ops, 0, &data});
    EXPECT_EQ(drop.IsCopyOnly(), c.copy_only) << c.ops;
  }
}

TEST(FileDropReader, TakesLocalFileUrlsOnly) {
  struct Case {
    const char* url;
    const char* path;  // null: not a file
  };
  const Case cases[] = {
      {"file:///home/tech/Show%20One.qvs", "/home/tech/Show One.qvs"},
      {"file://localhost/tmp/a", "/tmp/a"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file:///home/show/a%20", "/home/show/a "},  // an escape at the very end
      {"file:///tmp/a%2", "/tmp/a%2"},              // cut short: kept as it stands
      {"file:///tmp/nul%00x", nullptr},
      {"file:///tmp/nul%00", nullptr},              // a NUL at the very end
      {"http://example.com/a", nullptr},
      {"file://otherhost/a", nullptr},
  };
  for (const Case& c : cases) {
    const auto path = FileUrlToPath(c.url);
    EXPECT_EQ(path.has_value(), c.path != nullptr) << c.url;
    if (path && c.path) {
      EXPECT_EQ(*path, c.path) << c.url;
    }
  }
  platform::MemoryDropData data({}, {"http://example.com/a", "file:///tmp/b"});
  LDrop drop(nullptr);
  drop.OnDragEnter({{0, 0}, platform::kDragOpCopy, 0, &data});
  LFileDropReader files(&drop);
  EXPECT_TRUE(files.HasFiles());
  std::string path;
  EXPECT_FALSE(files.GetFile(0, path));
  ASSERT_TRUE(files.GetFile(1, path));
  EXPECT_EQ(path, "/tmp/b");
  EXPECT_FALSE(files.GetFile(2, path));
}

}  // namespace

}  // namespace drop_test
