/*
 * Exercises field view sets: grids of channel numbers, the input patch, channel names, and the
 * documents they are stored in. Most tests build a set in a FieldViewDoc, change it through the Fv
 * functions and compare the stored cells or the values read back. Document tests write a set as
 * XML or feed in XML or legacy chunk bytes, then compare whole records through rec_test::Describe
 * or look at single fields. Where undo matters an UndoHost is passed; elsewhere the host argument
 * is null.
 */
#include "levels/lookout/field_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "tests/support/file_support.h"
#include "tests/support/rec_support.h"

namespace {

struct FieldViewDoc {
  // The comma operator makes the schemas register before LRec::Create asks for the set's schema.
  FieldViewDoc() : holder((RegisterFieldViewSchemas(), LRec::Create(&FieldViewSetSchema()))) {}
  LRec* Set() const { return holder.Root(); }
  CRecNotifier holder;
};

// Stores the size and the cells just as given, without matching one to the other, so a test can
// set up a grid with missing cells or with channel numbers out of range.
LRec* AddBlock(LRec* set, int32_t cols, int32_t rows, std::vector<int32_t> cells) {
  LRec* block = FvAppendBlock(nullptr, set);
  block->SetSlotRaw(kFvBlockCols, static_cast<uint32_t>(cols));
  block->SetSlotRaw(kFvBlockRows, static_cast<uint32_t>(rows));
  block->SetArray(kFvBlockCells, cells.data(), static_cast<uint32_t>(cells.size()));
  return block;
}

// Returns the stored array itself, where FvCell would give 0 for a missing or out-of-range cell.
std::vector<int32_t> Cells(const LRec& block) {
  const auto items = block.I32Items(kFvBlockCells);
  return {items.begin(), items.end()};
}

std::string XmlOf(const LRec* set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WriteFieldViewXml(stream, set);
  EXPECT_EQ(stream.Error(), 0U);
  return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Length());
}

// The span points into the text and copies nothing, so the string must outlive its use.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A cell's index is y * cols + x, so a new width moves every row after the first. In the partly
// stored case, 4 sits at column 0 of row 1 and goes from index 3 to index 4 when the width grows
// from 3 to 4. Rows that are added get no stored cells.
TEST(FieldViewBlock, ResizeKeepsEachCellAtItsColumnAndRow) {
  struct Case {
    const char* what;
    int32_t cols, rows;
    std::vector<int32_t> cells;
    int32_t new_cols, new_rows;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"3x2 to 2x3 drops the third column, adds no cells", 3, 2, {1, 2, 3, 4, 5, 6}, 2, 3, {1, 2, 4, 5}},
      {"3x2 to 4x2 adds a zero after each row", 3, 2, {1, 2, 3, 4, 5, 6}, 4, 2, {1, 2, 3, 0, 4, 5, 6, 0}},
      {"a row stored in part keeps its cells", 3, 2, {1, 2, 3, 4}, 4, 2, {1, 2, 3, 0, 4, 0}},
      {"fewer rows cut from the end", 2, 3, {1, 2, 3, 4, 5, 6}, 2, 1, {1, 2}},
      {"shrinking both", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2, 2, {1, 2, 4, 5}},
      {"to nothing", 2, 2, {1, 2, 3, 4}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldViewDoc doc;
    LRec* block = AddBlock(doc.Set(), c.cols, c.rows, c.cells);
    FvResize(nullptr, block, c.new_cols, c.new_rows);
    EXPECT_EQ(Cells(*block), c.expected);
    EXPECT_EQ(FvCols(*block), c.new_cols);
    EXPECT_EQ(FvRows(*block), c.new_rows);
  }
}

TEST(FieldViewBlock, ResizeIsOneUndoStepAndBoundsTheGrid) {
  FieldViewDoc doc;
  rec_test::UndoHost host;
  LRec* block = AddBlock(doc.Set(), 3, 2, {1, 2, 3, 4, 5, 6});
  FvResize(&host, block, 2, 3);
  ASSERT_EQ(host.buffer.UndoCount(), 1U);
  // Replay(false) undoes. The cells and both sizes must come back from this one step.
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Cells(*block), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(FvCols(*block), 3);
  EXPECT_EQ(FvRows(*block), 2);
  // A size from a drag or a file never makes a grid past 512 either way.
  FvResize(nullptr, block, 100000, -5);
  // Reads the record's own slots, so the limit must hold in what is stored and not just in what
  // FvCols and FvRows return.
  EXPECT_EQ(block->GetI32(kFvBlockCols), kFieldViewMaxDiv);
  EXPECT_EQ(block->GetI32(kFvBlockRows), 0);
}

// A shift touches one row or one column from the given cell to the grid's edge; what is pushed
// over the edge is lost and the gap becomes 0. Insert down at column 1, row 1 turns that column
// from 2, 5, 8 into 2, 0, 5.
TEST(FieldViewBlock, CellCommandsShiftARowOrAColumnWithinTheGrid) {
  struct Case {
    const char* what;
    int32_t x, y;
    FvShift shift;
    std::vector<int32_t> expected;
  };
  // A 3 x 3 grid of 1..9.
  const Case cases[] = {
      {"insert right: 6 falls off", 1, 1, FvShift::kInsertRight, {1, 2, 3, 4, 0, 5, 7, 8, 9}},
      {"remove left: the row closes up", 0, 1, FvShift::kRemoveLeft, {1, 2, 3, 5, 6, 0, 7, 8, 9}},
      {"insert down: 8 falls off", 1, 1, FvShift::kInsertDown, {1, 2, 3, 4, 0, 6, 7, 5, 9}},
      {"remove up: the column closes up", 2, 0, FvShift::kRemoveUp, {1, 2, 6, 4, 5, 9, 7, 8, 0}},
      {"the last cell of a row", 2, 2, FvShift::kInsertRight, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldViewDoc doc;
    LRec* block = AddBlock(doc.Set(), 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    rec_test::UndoHost host;
    FvShiftCells(&host, block, c.x, c.y, c.shift);
    EXPECT_EQ(Cells(*block), c.expected);
    EXPECT_EQ(FvCols(*block), 3);
    ASSERT_EQ(host.buffer.UndoCount(), 1U);
    host.buffer.Replay(false);
    EXPECT_EQ(Cells(*block), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }
}

TEST(FieldViewBlock, CellsPastTheArrayOrOutsideTheChannelsAreEmpty) {
  FieldViewDoc doc;
  LRec* block = AddBlock(doc.Set(), 3, 2, {1, 9999, -4, 512});
  EXPECT_EQ(FvCell(*block, 0, 0), 1);
  EXPECT_EQ(FvCell(*block, 1, 0), 0);  // 9999 lies past the frame
  EXPECT_EQ(FvCell(*block, 2, 0), 0);
  EXPECT_EQ(FvCell(*block, 0, 1), 512);
  EXPECT_EQ(FvCell(*block, 1, 1), 0);  // cells 5 and 6 are not stored
  EXPECT_EQ(FvCell(*block, 2, 1), 0);
  // Index 0 * 3 + 3 would land on 512, the first cell of the next row, so the column needs a check
  // of its own.
  EXPECT_EQ(FvCell(*block, 3, 0), 0);  // past the columns
  // Column 2 of row 1 is index 5, but four cells are stored, so index 4 is filled with 0. The
  // out-of-range 9999 and -4 stay in the array untouched.
  FvSetCell(nullptr, block, 2, 1, 7);
  EXPECT_EQ(Cells(*block), (std::vector<int32_t>{1, 9999, -4, 512, 0, 7}));
}

TEST(FieldViewSet, PatchFollowsTheInputSlotsOnlyWhileActive) {
  FieldViewDoc doc;
  std::array<int32_t, kFieldViewChannels> table{};
  // Channel and slot numbers count from 0 here. Setting entry 2 of an empty list grows it to three
  // entries.
  FvSetInputSlot(nullptr, doc.Set(), 2, 600);
  EXPECT_EQ(doc.Set()->ItemCount(kFvSetInputs), 3U);
  EXPECT_EQ(FvInputSlot(*doc.Set(), 0), 0);  // filled with the identity
  EXPECT_EQ(FvInputSlot(*doc.Set(), 1), 1);
  EXPECT_FALSE(FvBuildPatch(*doc.Set(), table));
  // The table began as zeros, so the 2 shows that the identity is written even when the result is
  // false.
  EXPECT_EQ(table[2], 2);
  LRecRef(doc.Set()).SetU8(nullptr, kFvSetPatch, 1);
  EXPECT_TRUE(FvBuildPatch(*doc.Set(), table));
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[2], 600);
  // Channels past the three stored inputs keep their own slot.
  EXPECT_EQ(table[511], 511);
  FvSetName(nullptr, doc.Set(), 3, LStr("Spot"));
  EXPECT_EQ(FvName(*doc.Set(), 3).ToString(), "Spot");
  EXPECT_EQ(FvName(*doc.Set(), 0).ToString(), "");
  EXPECT_EQ(FvName(*doc.Set(), 4).ToString(), "");
}

// The set holds what could get lost on the way: markup characters in a name, a 0 between cells,
// and a block with no cells at all. Comparing the records checks the reader; writing the copy
// again checks that equal sets give equal bytes.
TEST(FieldViewDocument, XmlReadsBackToTheSameSetAndWritesTheSameBytes) {
  FieldViewDoc doc;
  LRecRef(doc.Set()).SetU8(nullptr, kFvSetPatch, 1);
  FvSetInputSlot(nullptr, doc.Set(), 1, 7);
  FvSetName(nullptr, doc.Set(), 0, LStr("Front \"wash\" <left> & right"));
  LRec* block = AddBlock(doc.Set(), 3, 2, {1, 2, 3, 4, 0, 6});
  LRecRef(block).SetString(nullptr, kFvBlockName, LStr("Truss"));
  FvSetPosition(nullptr, block, 0.25F, 0.75F);
  AddBlock(doc.Set(), 1, 1, {});
  const std::string xml = XmlOf(doc.Set());

  FieldViewDoc copy;
  ASSERT_TRUE(ReadFieldViewDocument(Bytes(xml), copy.Set()));
  EXPECT_EQ(rec_test::Describe(copy.Set()), rec_test::Describe(doc.Set()));
  EXPECT_EQ(XmlOf(copy.Set()), xml);
}

TEST(FieldViewDocument, HandEditedXmlReadsLikeOurs) {
  FieldViewDoc doc;
  LRecRef(doc.Set()).SetU8(nullptr, kFvSetPatch, 1);
  LRec* block = AddBlock(doc.Set(), 2, 1, {5, 6});
  LRecRef(block).SetString(nullptr, kFvBlockName, LStr("A&B"));
  FvSetPosition(nullptr, block, 0.25F, 0.5F);
  // By hand: CRLF line ends, a comment, character references and the
  // attributes in another order.
  const std::string edited =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!-- stage left -->\r\n"
      "<ZOZO_LFVS uspt=\"1\">\r\n"
      "<ZOZO_LFVS_blks>\r\n"
      "<ZOZO_LFVB chns=\"5 6\" divh=\"2\" posh=\"0.25\" name=\"A&amp;&#66;\"/>\r\n"
      "</ZOZO_LFVS_blks>\r\n"
      "</ZOZO_LFVS>\r\n";
  FieldViewDoc read;
  ASSERT_TRUE(ReadFieldViewDocument(Bytes(edited), read.Set()));
  // The edited block has no divv and no posv, yet it has to match a block of one row at 0.5 down,
  // so these are the values for missing attributes. &#66; is the letter B.
  EXPECT_EQ(rec_test::Describe(read.Set()), rec_test::Describe(doc.Set()));
}

// Has a separate XML parser judge the output, since our own reader could accept a mistake that our
// writer makes. The name mixes markup characters, a line break and non-ASCII letters.
TEST(FieldViewDocument, WrittenDocumentPassesXmllint) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  FieldViewDoc doc;
  FvSetName(nullptr, doc.Set(), 0, LStr("Gr\xC3\xBCn <1> & \"2\"\nzweite Zeile, lang genug f\xC3\xBCr CDATA"));
  AddBlock(doc.Set(), 3, 2, {1, 2, 3});
  file_test::TempTree tree;
  const std::string path = tree.Path("x.dfv");
  tree.WriteFile("x.dfv", XmlOf(doc.Set()));
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>&1").c_str()), 0);
}

// A legacy document: one block "Trä" (Mac OS Roman 0x8A) of channels 1, 2, 3
// at 16384/49152, the patch active, channel 1 fed from slot 6.
const uint8_t kLegacyDfv[] = {
    'Z', 'O', 'Z', 'O', 0, 0, 0, 88,
    'D', 'M', 'F', 'V',
    'P', 'A', 'R', 'M', 0, 0, 0, 2,
    0x00, 0x01,  // patch active
    'I', 'N', 'C', 'H', 0, 0, 0, 4,
    0x00, 0x05,  // channel 1 from slot 6
    0x00, 0x01,  // channel 2 from slot 2
    'L', 'I', 'S', 'T', 0, 0, 0, 54,
    'B', 'L', 'C', 'S',
    'Z', 'O', 'Z', 'O', 0, 0, 0, 42,
    'B', 'L', 'C', 'K',
    'N', 'A', 'M', 'E', 0, 0, 0, 4,
    'T', 'r', 0x8A, 0x00,
    'C', 'H', 'A', 'N', 0, 0, 0, 6,
    0x00, 0x01, 0x00, 0x02, 0x00, 0x03,
    'P', 'A', 'R', 'M', 0, 0, 0, 4,
    0x40, 0x00,  // 16384: a quarter across
    0xC0, 0x00,  // 49152: three quarters down
};

// The legacy form has no grid size: the three channels of 'CHAN' become three columns in one row.
// Positions are 16-bit fractions of 65536, so 16384 gives 0.25 and 49152 gives 0.75. Two inputs
// are stored, but the list is filled up to 512 with the identity.
TEST(FieldViewDocument, LegacyChunkFormReadsAsBlocksOfOneRow) {
  FieldViewDoc doc;
  ASSERT_TRUE(ReadFieldViewDocument(kLegacyDfv, doc.Set()));
  const LRec* set = doc.Set();
  EXPECT_EQ(set->GetU8(kFvSetPatch), 1);
  EXPECT_EQ(set->ItemCount(kFvSetInputs), 512U);
  EXPECT_EQ(set->ItemCount(kFvSetNames), 512U);
  EXPECT_EQ(FvInputSlot(*set, 0), 5);
  EXPECT_EQ(FvInputSlot(*set, 1), 1);
  EXPECT_EQ(FvInputSlot(*set, 2), 2);
  ASSERT_EQ(set->ItemCount(kFvSetBlocks), 1U);
  const LRec* block = set->Item(kFvSetBlocks, 0);
  EXPECT_EQ(block->GetString(kFvBlockName).ToString(), "Tr\xC3\xA4");
  EXPECT_EQ(FvCols(*block), 3);
  EXPECT_EQ(FvRows(*block), 1);
  EXPECT_EQ(Cells(*block), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FLOAT_EQ(block->GetFloat(kFvBlockPosH), 0.25F);
  EXPECT_FLOAT_EQ(block->GetFloat(kFvBlockPosV), 0.75F);
}

TEST(FieldViewDocument, LegacySelectionSetsGiveTheChannelNames) {
  // Builds one chunk: tag, big-endian length, data. The length leaves out the zero byte that pads
  // odd data, so the 19 bytes of names are stored as 20 with 19 in the header.
  const auto chunk = [](std::string_view tag, std::string data) {
    std::string out(tag);
    const auto n = static_cast<uint32_t>(data.size());
    out += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    out += data;
    if (n % 2) out += '\0';
    return out;
  };
  // 'SELS' { 'LIST' 'SELS' with no set, 'NAMS' channel 1 "Front", channel
  // 3 "Back", channel 600 (dropped) }.
  const std::string names = std::string("\0\0Front\0", 8) + std::string("\0\2Back\0", 7) +
                            std::string("\x02\x57X\0", 4);
  const std::string sels = chunk("SELS", chunk("LIST", "SELS") + chunk("NAMS", names));
  const std::string doc = chunk("ZOZO", "DMFV" + sels);
  FieldViewDoc read;
  ASSERT_TRUE(ReadFieldViewDocument(Bytes(doc), read.Set()));
  EXPECT_EQ(FvName(*read.Set(), 0).ToString(), "Front");
  EXPECT_EQ(FvName(*read.Set(), 1).ToString(), "");
  EXPECT_EQ(FvName(*read.Set(), 2).ToString(), "Back");
  EXPECT_EQ(read.Set()->ItemCount(kFvSetNames), 512U);
}

TEST(FieldViewDocument, LegacyBlockWithoutPositionSitsInTheCentre) {
  std::vector<uint8_t> bytes(std::begin(kLegacyDfv), std::end(kLegacyDfv));
  // The last chunk takes 8 bytes of header and 4 of data. Each chunk around it must shrink by the
  // same 12, or its length would run past the end; the low bytes 88, 54 and 42 are large enough
  // that nothing is borrowed from the next byte.
  bytes.resize(bytes.size() - 12);  // no block 'PARM'
  bytes[7] -= 12;                   // 'ZOZO'
  bytes[41] -= 12;                  // 'LIST'
  bytes[53] -= 12;                  // 'BLCK'
  FieldViewDoc doc;
  ASSERT_TRUE(ReadFieldViewDocument(bytes, doc.Set()));
  const LRec* block = doc.Set()->Item(kFvSetBlocks, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_FLOAT_EQ(block->GetFloat(kFvBlockPosH), 0.5F);
  EXPECT_FLOAT_EQ(block->GetFloat(kFvBlockPosV), 0.5F);
}

TEST(FieldViewDocument, BadInputLeavesTheSetOrIsBounded) {
  FieldViewDoc doc;
  AddBlock(doc.Set(), 2, 1, {4, 5});
  // Clears the flag after the setup, so that a later Modified() can come only from a refused read.
  doc.holder.SetModified(false);
  const std::string before = rec_test::Describe(doc.Set());
  // The cut-short XML already carries a patch attribute, so nothing read before the error may
  // reach the set. The last entry is a legacy header with another form type.
  const std::string refused[] = {
      "",
      "garbage that is neither form",
      "<?xml version=\"1.0\"?>\n<ZOZO_LFVS uspt=\"1\">",  // cut short
      "<?xml version=\"1.0\"?>\n<ZOZO_OTHR/>",
      std::string(reinterpret_cast<const char*>(kLegacyDfv), 12).replace(8, 4, "DMXA"),
  };
  for (const std::string& bytes : refused) {
    SCOPED_TRACE(bytes.substr(0, 40));
    EXPECT_FALSE(ReadFieldViewDocument(Bytes(bytes), doc.Set()));
    EXPECT_EQ(rec_test::Describe(doc.Set()), before);
    EXPECT_FALSE(doc.holder.Modified());
  }

  const std::string huge =
      "<?xml version=\"1.0\"?>\n<ZOZO_LFVS><ZOZO_LFVS_blks>"
      "<ZOZO_LFVB divh=\"100000\" divv=\"-3\" chns=\"1 600\"/>"
      "<ZOZO_LFVB divh=\"100000\" divv=\"100000\"/>"
      "</ZOZO_LFVS_blks></ZOZO_LFVS>";
  FieldViewDoc bounded;
  // Sizes out of range don't make the document fail: it is read, and each size is brought to the
  // nearer end of its range.
  ASSERT_TRUE(ReadFieldViewDocument(Bytes(huge), bounded.Set()));
  const LRec* first = bounded.Set()->Item(kFvSetBlocks, 0);
  const LRec* second = bounded.Set()->Item(kFvSetBlocks, 1);
  // Stops here if a block is missing, since the checks below dereference both pointers.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetI32(kFvBlockCols), kFieldViewMaxDiv);
  EXPECT_EQ(first->GetI32(kFvBlockRows), 0);
  EXPECT_EQ(second->GetI32(kFvBlockRows), kFieldViewMaxDiv);
  EXPECT_EQ(FvCell(*first, 1, 0), 0);
}

}  // namespace
