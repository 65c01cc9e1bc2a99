/*
 * Follows a drag through an LDrop and reads it back, then checks how file URLs become local paths.
 * The drag tests build clipboard content by hand, pass it in as an enter event and query the drop
 * or a reader over it. The event carries only a raw pointer to that content, so later answers must
 * come from what the drop kept for itself.
 */
#include "ui/dnd/drop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "platform/system/clipboard.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace drop_test {

namespace {

// The spans only view the vectors in `items`, so the framing has to finish within this call; the
// result is a vector of its own.
std::vector<uint8_t> Framed(std::initializer_list<std::vector<uint8_t>> items) {
  std::vector<std::span<const uint8_t>> spans;
  for (const auto& item : items) spans.emplace_back(item);
  return platform::FrameClipboardItems(spans);
}

// Reading the items of a drag while its report runs: drop_target_test.
TEST(DropReader, OnlyTheTypesOfADragOutlastItsReportUntilItLeaves) {
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-CSOP", Framed({{1, 2}, {3}}));
  auto data = std::make_unique<platform::MemoryDropData>(content);
  LDrop drop(nullptr);
  drop.OnDragEnter({{0, 0}, platform::kDragOpsLocal, 0, data.get()});
  EXPECT_TRUE(drop.IsActive());
  EXPECT_EQ(drop.Data(), nullptr) << "the platform's data is gone after its report";
  // Frees the content for real, so that the queries below cannot be answered from it.
  data.reset();
  LDropReader reader(&drop);
  const LScrapFlavor csop{LStr(), FourCC("CSOP")};
  EXPECT_TRUE(reader.HasFlavor(csop));
  EXPECT_FALSE(reader.HasFlavor({LStr(), FourCC("FDST")}));
  EXPECT_FALSE(reader.GetFlavorData(csop, 0)) << "no bytes outside a report";
  drop.OnDragLeave();
  EXPECT_FALSE(drop.IsActive());
  EXPECT_FALSE(reader.HasFlavor(csop)) << "nothing once the drag left";
}

TEST(DropReader, CopyOnlyIsADragThatAllowsCopyAlone) {
  struct Case {
    uint32_t ops;
    bool copy_only;
  };
  // Copy must be the only bit set: copy with move gives false, and so does a mask of 0.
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
    // The check above has already reported a mismatch; this guard keeps an empty optional or a
    // null `path` from being dereferenced.
    if (path && c.path) {
      EXPECT_EQ(*path, c.path) << c.url;
    }
  }
}

}  // namespace

}  // namespace drop_test
