/*
 * Checks how scrap items become clipboard entries and how they are read back, using a clipboard
 * held in memory. AddScrapItem fills a list, WritePasteboardData gathers the items of a type into
 * one framed entry, and ReadClipboardItem takes a single item out of the frame by its index. Both
 * tests use the one clipboard that HeadlessClipboard returns, so each clears it at the end.
 */
#include "foundation/runtime/pasteboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/records/chunk_payload.h"
#include "platform/headless/clipboard_headless.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pasteboard_test {

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class ScrapList {
 public:
  // Frees the items here, so they also go when a failed ASSERT leaves the test early.
  ~ScrapList() { m_items.DeleteAll(); }
  SSLinkList& items() { return m_items; }

 private:
  SSLinkList m_items;
};

TEST(Pasteboard, ItemsOfOneTypeTravelAsOneIndexedListAndANamelessItemUsesItsCode) {
  ScrapList scrap;
  const auto curve1 = Bytes("curve one");
  const auto curve2 = Bytes("curve two");
  const auto scene = Bytes("scene");
  ASSERT_TRUE(AddScrapItem(scrap.items(), "", FourCC("ATCV"), curve1, kScrapGeneralOnly));
  ASSERT_TRUE(AddScrapItem(scrap.items(), "org.example.scene", FourCC("FDST"), scene, kScrapGeneralOnly));
  ASSERT_TRUE(AddScrapItem(scrap.items(), "", FourCC("ATCV"), curve2, kScrapGeneralOnly));
  ASSERT_TRUE(AddScrapItem(scrap.items(), "", FourCC("EMPT"), {}, kScrapGeneralOnly));

  platform::headless::MemoryClipboard& clipboard = platform::headless::HeadlessClipboard();
  EXPECT_TRUE(WritePasteboardData(scrap.items()));
  // Four items make three entries, in the order in which each type first appears: curve2 was added
  // third but joins curve1 in the ATCV entry. A given name takes the place of the code in the
  // entry's name.
  EXPECT_EQ(clipboard.Formats(),
            (std::vector<std::string>{"application/x-quorvane-ATCV", "application/x-quorvane-org.example.scene",
                                      "application/x-quorvane-EMPT"}));
  EXPECT_EQ(platform::ClipboardItemCount(clipboard, "ATCV"), 2u);
  EXPECT_EQ(platform::ReadClipboardItem(clipboard, "ATCV", 0), curve1);
  EXPECT_EQ(platform::ReadClipboardItem(clipboard, "ATCV", 1), curve2);
  EXPECT_FALSE(platform::ReadClipboardItem(clipboard, "ATCV", 2));
  EXPECT_FALSE(platform::ReadClipboardItem(clipboard, "FDST", 0));  // named items go by name
  // One item is framed the same way: a count of 1.
  EXPECT_EQ(clipboard.Data("application/x-quorvane-org.example.scene"),
            (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 5, 's', 'c', 'e', 'n', 'e'}));
  // An empty item is still an item: the result has a value with no bytes in it, unlike the missing
  // value for an absent one.
  EXPECT_EQ(platform::ReadClipboardItem(clipboard, "EMPT", 0), std::vector<uint8_t>{});

  ASSERT_TRUE(AddScrapItem(scrap.items(), "", FourCC("DRAG"), scene, 0));
  platform::ClipboardContent drag;
  EXPECT_FALSE(WriteScrapItems(scrap.items(), drag));  // one item is not for the clipboard only
  // The false answer does not stop the writing: the five items fill four entries, with DRAG now
  // among them.
  EXPECT_EQ(drag.entries.size(), 4u);
  clipboard.Clear();
}

TEST(Pasteboard, MalformedEntriesFromOtherProgramsReadAsNothing) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {0, 0, 0},
      {0, 0, 0, 2, 0, 0, 0, 1, 'a'},                   // the count claims two items
      {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},       // a length past the end
      {0, 0, 0, 1, 0, 0, 0, 1, 'a', 'b'},              // bytes left over
      {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},            // a huge count is refused before reserving
  };
  for (const auto& entry : bad) {
    EXPECT_FALSE(platform::UnframeClipboardItems(entry)) << entry.size();
  }
  platform::headless::MemoryClipboard& clipboard = platform::headless::HeadlessClipboard();
  // The entry holds one complete item but claims two. It is refused as a whole, so the count is 0,
  // neither 1 nor 2, and index 0 cannot be read either.
  clipboard.SetContent({{{"application/x-quorvane-ATCV", bad[2]}}, std::nullopt});
  EXPECT_EQ(platform::ClipboardItemCount(clipboard, "ATCV"), 0u);
  EXPECT_FALSE(platform::ReadClipboardItem(clipboard, "ATCV", 0));
  EXPECT_TRUE(platform::UnframeClipboardItems(std::vector<uint8_t>{0, 0, 0, 0}));  // no items is fine
  clipboard.Clear();
}

}  // namespace

}  // namespace pasteboard_test
