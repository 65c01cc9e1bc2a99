// The scrap on the Qt clipboard, as another program would see it.
#include "foundation/runtime/pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/records/chunk_payload.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pasteboard_offscreen_test {

namespace {

TEST(QtPasteboard, TwoItemsOfOneTypeRoundTripThroughTheClipboard) {
  const LHandle<LScrapData> scrap(new LScrapData);
  const std::vector<uint8_t> first = {1, 2, 3};
  // Zero bytes and 0xFF would expose a path that treats the item as text or stops at a terminator.
  const std::vector<uint8_t> second = {0, 0xFF, 'x', 0, 9};
  ASSERT_TRUE(AddScrapItem(*scrap, "", FourCC("ATCV"), first, kScrapGeneralOnly));
  ASSERT_TRUE(AddScrapItem(*scrap, "", FourCC("ATCV"), second, kScrapGeneralOnly));
  EXPECT_TRUE(WritePasteboardData(*scrap));

  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("application/x-quorvane-ATCV"));
  // The entry starts with a 4-byte item count; each item follows as a 4-byte length and its bytes.
  // Here that is 4 + (4 + 3) + (4 + 5) = 20.
  EXPECT_EQ(mime->data("application/x-quorvane-ATCV").size(), 4 + 4 + 3 + 4 + 5);

  const platform::Clipboard& clipboard = platform::SystemClipboard();
  EXPECT_EQ(platform::ClipboardItemCount(clipboard, "ATCV"), 2u);
  EXPECT_EQ(platform::ReadClipboardItem(clipboard, "ATCV", 0), first);
  EXPECT_EQ(platform::ReadClipboardItem(clipboard, "ATCV", 1), second);
  // Two items have the indexes 0 and 1, so 2 gives no value.
  EXPECT_FALSE(platform::ReadClipboardItem(clipboard, "ATCV", 2));
}

TEST(QtPasteboard, PlainTextGoesAsTheClipboardsText) {
  platform::ClipboardContent content;
  content.text = "Scene 1\tÜber";
  platform::SystemClipboard().SetContent(content);
  // Read once from Qt directly and once through the platform's clipboard; the tab and the
  // non-ASCII letter must survive the conversion both ways.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Scene 1\tÜber");
  EXPECT_EQ(platform::SystemClipboard().Text(), "Scene 1\tÜber");
  // The content set here has no entries, so an ATCV entry from an earlier test must be gone as
  // well.
  EXPECT_FALSE(platform::SystemClipboard().Data("application/x-quorvane-ATCV"));
}

}  // namespace

}  // namespace pasteboard_offscreen_test
