// Copy and paste of records between two windows' lists through the Qt
// clipboard, within one process.
#include "foundation/runtime/scrap.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdint>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/records/chunk_payload.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scrap_offscreen_test {

namespace {

constexpr uint32_t kPayloadType = FourCC("QLEF");  // a payload of leaf records
constexpr uint8_t kIntField = 0;
constexpr uint8_t kTextField = 4;

// A window's list of records.
using RecList = std::vector<LRecPtr>;

LRecPtr Leaf(int32_t number, const char* text) {
  LRecPtr leaf = rec_test::NewLeaf();
  leaf->SetSlotRaw(kIntField, static_cast<uint32_t>(number));
  leaf->SetStringRaw(kTextField, text);
  return leaf;
}

// Copy: the selected rows as one payload item.
LHandle<LScrapData> CopyRows(const RecList& list, std::vector<size_t> rows) {
  LGrowBuffer<uint8_t> bytes;
  {
    LFormStrm form(kPayloadType, 1, bytes);
    for (size_t row : rows) form.PutRecord(list[row].get());
    EXPECT_EQ(form.Close(), 0u);
  }
  LHandle<LScrapData> scrap(new LScrapData);
  EXPECT_TRUE(AddScrapItem(*scrap, "", kPayloadType, std::span<const uint8_t>(bytes.Data(), bytes.Capacity()), 0));
  return scrap;
}

// Paste: the records of the clipboard's payload, appended.
size_t PasteRows(const LScrap& scrap, RecList& list) {
  const std::optional<std::vector<uint8_t>> bytes = scrap.Read(kPayloadType, 0);
  if (!bytes) return 0;
  LFormStrm form(*bytes);
  if (!form.IsValid() || form.Type() != kPayloadType) return 0;
  size_t pasted = 0;
  while (LRecPtr record = form.GetRecord()) {
    list.push_back(std::move(record));
    ++pasted;
  }
  return pasted;
}

TEST(QtScrap, RecordsCopiedInOneWindowPasteIntoAnother) {
  LScrap scrap;
  RecList source;
  source.push_back(Leaf(10, "Front wash"));
  source.push_back(Leaf(20, "Back light"));
  source.push_back(Leaf(-3, "Über Bühne"));
  RecList target;
  target.push_back(Leaf(1, "kept"));

  scrap.Put(CopyRows(source, {1, 2}));
  const LHandle<LScrapData> paste_kind(new LScrapData(FourCCToText(kPayloadType).View()));
  EXPECT_TRUE(scrap.CanPaste(*paste_kind));
  ASSERT_EQ(PasteRows(scrap, target), 2u);

  ASSERT_EQ(target.size(), 3u);
  EXPECT_EQ(target[0]->GetI32(kIntField), 1);
  EXPECT_EQ(target[1]->GetI32(kIntField), 20);
  EXPECT_EQ(target[1]->GetString(kTextField).View(), "Back light");
  EXPECT_EQ(target[2]->GetI32(kIntField), -3);
  EXPECT_EQ(target[2]->GetString(kTextField).View(), "Über Bühne");

  // Another clipboard object over the same clipboard (as in another window
  // of a second run) sees the same records: they came from the clipboard.
  LScrap reader;
  RecList again;
  EXPECT_EQ(PasteRows(reader, again), 2u);
}

TEST(QtScrap, TwoItemsOfOneTypeTravelAsOneEntryWithTheirCount) {
  LScrap scrap;
  const LHandle<LScrapData> copied(new LScrapData);
  const std::vector<uint8_t> first = {1, 2, 3};
  const std::vector<uint8_t> second = {4};
  ASSERT_TRUE(AddScrapItem(*copied, "", FourCC("ATCV"), first, 0));
  ASSERT_TRUE(AddScrapItem(*copied, "", FourCC("ATCV"), second, 0));
  scrap.Put(copied);

  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  const QByteArray entry = mime->data("application/x-quorvane-ATCV");
  const QByteArray expected("\x00\x00\x00\x02"   // two items
                            "\x00\x00\x00\x03"   // first: 3 bytes
                            "\x01\x02\x03"
                            "\x00\x00\x00\x01"   // second: 1 byte
                            "\x04",
                            4 + 4 + 3 + 4 + 1);
  EXPECT_EQ(entry, expected);
  EXPECT_EQ(scrap.Count("ATCV"), 2u);
  EXPECT_EQ(scrap.Read("ATCV", 1), second);
}

}  // namespace

}  // namespace scrap_offscreen_test
