// The XML form of records, over the test schemas of the record tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/rec_xml.h"
#include "foundation/files/stream.h"
#include "foundation/log.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_xml_test {

namespace {

using Bytes = std::vector<uint8_t>;
using namespace rec_test;

// Expected documents are built by putting this in front of a body. The line break belongs to it,
// so a body starts directly with its root element.
constexpr char kProlog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Writes the record to memory and gives back the whole document as text. The buffer is read only
// after the stream has been closed and destroyed, and its Capacity() is taken as the document's
// length, so the result is exact only as long as a closed stream leaves the buffer no larger than
// what was written. A null record is allowed and gives the null element.
std::string XmlOf(const LRec* record) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LRec::WriteXml(stream, record);
    EXPECT_EQ(stream.Close(), 0u);
  }
  return std::string(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// The binary counterpart of XmlOf, with the same order of closing before reading. Tests compare
// its bytes to tell whether two records carry the same content without looking at single fields.
Bytes ChunkOf(const LRec* record) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LRec::WriteChunkTop(stream, record);
    EXPECT_EQ(stream.Close(), 0u);
  }
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// Fills a record the caller has already made, because ReadXml looks for an element that matches
// the type of that record. The result is false when there is no such element or the document nests
// too deeply.
bool Read(std::string_view xml, LRec* record) {
  LCharSrc source(xml);
  return LRec::ReadXml(source, record);
}

// Sets nothing but the text, so the written element shows only how that text is encoded.
LRecPtr LeafWithText(std::string_view text) {
  LRecPtr leaf = NewLeaf();
  LRecRef(leaf.get()).SetString(nullptr, kStr, LStr(text));
  return leaf;
}

// Fields at their defaults are left out, so an untouched leaf shrinks to its bare element. A null
// record has an element name of its own; otherwise it could not be told from a record at its
// defaults.
TEST(RecXml, DefaultsGiveOneEmptyElement) {
  LRecPtr leaf = NewLeaf();
  EXPECT_EQ(XmlOf(leaf.get()), std::string(kProlog) + "<QTST_LEAF/>\n");
  EXPECT_EQ(XmlOf(nullptr), std::string(kProlog) + "<YUND_UDNL/>\n");
}

// The cases pin down when a text with a line break leaves its attribute for a CDATA element: it
// must be longer than 32 bytes and must not contain the sequence that ends a CDATA section. 31
// letters and a line break make 32 bytes and stay an attribute; 32 letters and a line break make
// 33 and move out. In an attribute the break is written as a character reference, since an XML
// parser turns a raw one into a space.
TEST(RecXml, LongTextsWithLineBreaksGoIntoCData) {
  const std::string forty = "first line of the note\nsecond line, okay";  // 40 bytes
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    std::string text;
    std::string body;  // what follows the prolog
  };
  const Case cases[] = {
      {forty,
       "<QTST_LEAF>\n<QTST_LEAF_STR><![CDATA[" + forty + "]]></QTST_LEAF_STR>\n</QTST_LEAF>\n"},
      {"short line\r\nsecond",
       "<QTST_LEAF STR=\"short line&#10;second\"/>\n"},  // 20 bytes: an attribute, LF only
      {std::string(31, 'x') + "\n",
       "<QTST_LEAF STR=\"" + std::string(31, 'x') + "&#10;\"/>\n"},  // 32 bytes
      {std::string(32, 'x') + "\n", "<QTST_LEAF>\n<QTST_LEAF_STR><![CDATA[" + std::string(32, 'x') +
                                        "\n]]></QTST_LEAF_STR>\n</QTST_LEAF>\n"},  // 33 bytes
      {"a long text that holds ]]> and\na line break",
       "<QTST_LEAF STR=\"a long text that holds ]]> and&#10;a line break\"/>\n"},  // never CDATA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LRecPtr leaf = LeafWithText(c.text);
    const std::string xml = XmlOf(leaf.get());
    EXPECT_EQ(xml, kProlog + c.body);
    LRecPtr read = NewLeaf();
    ASSERT_TRUE(Read(xml, read.get()));
    // Writing turns CR LF into LF, so that case reads back one byte shorter than it was set.
    // Replacing the first pair is enough, as no case holds more than one.
    std::string expected = c.text;
    if (expected.find("\r\n") != std::string::npos)
      expected.replace(expected.find("\r\n"), 2, "\n");
    EXPECT_EQ(read->GetString(kStr).ToString(), expected);
  }
}

// The two texts take the two ways a text can be written: 42 bytes with a line break go into CDATA,
// the short one into an attribute.
TEST(RecXml, TextsEndAtTheirFirstNul) {
  // A NUL inside a CDATA section would end the reader's input, and with it
  // the rest of the document.
  for (const std::string& kept : {std::string(40, 'a') + "\nb", std::string("short")}) {
    SCOPED_TRACE(kept);
    // The length is passed because the literal begins with a NUL, which would otherwise make it an
    // empty string.
    const std::string text = kept + std::string("\0gone", 5);
    LRecPtr node = NewNode();
    LRecRef ref(node.get());
    ref.SetString(nullptr, kName, LStr(text.data(), static_cast<uint32_t>(text.size())));
    // The child shows that reading went on past the text. If the NUL reached the document, the
    // input would end early and the child would be missing from the count below.
    ref.InsertItem(nullptr, kKids, 0, NewNode());
    const std::string xml = XmlOf(node.get());
    EXPECT_EQ(xml.find('\0'), std::string::npos);
    LRecPtr read = NewNode();
    ASSERT_TRUE(Read(xml, read.get()));
    EXPECT_EQ(read->GetString(kName).View(), kept);
    EXPECT_EQ(read->ItemCount(kKids), 1u);
  }
}

TEST(RecXml, ScalarsAndArraysAreAttributesWhenNotDefault) {
  LRecPtr leaf = NewLeaf();
  LRecRef ref(leaf.get());
  // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an int and
  // so cannot be negated as one.
  ref.SetI32(nullptr, kInt, -2147483647 - 1);
  ref.SetU32(nullptr, kUns, 4294967295u);
  ref.SetFloat(nullptr, kFlt, 2.25f);
  ref.SetU32(nullptr, kMemo, 9);  // memory only: never written
  const int32_t ints[] = {-1, 20};
  const uint32_t uns[] = {0, 7};
  // Bytes are written as hex pairs without separators: 1 becomes 01 and 171 becomes ab, since 10 *
  // 16 + 11 is 171.
  const uint8_t bytes[] = {1, 171};
  const float floats[] = {1.5f, -0.25f};
  // The five texts show how strings are kept apart within one attribute. A plain word stays bare,
  // an empty item becomes two apostrophes, and an item with a space, a quote or a leading
  // apostrophe is put in double quotes with its inner double quotes doubled. XML escaping comes on
  // top, so a doubled quote ends up as two entity references.
  const LStr texts[] = {"a", "b c", "", "'q", "say \"hi\" <now> & go"};
  ref.SetArrayUndo(nullptr, kI32s, ints, 2);
  ref.SetArrayUndo(nullptr, kU32s, uns, 2);
  ref.SetArrayUndo(nullptr, kBytes, bytes, 2);
  ref.SetArrayUndo(nullptr, kFlts, floats, 2);
  ref.SetArrayUndo(nullptr, kStrs, texts, 5);
  const std::string xml = XmlOf(leaf.get());
  const std::string expected = std::string(kProlog) +
                               "<QTST_LEAF"
                               " INT=\"-2147483648\""
                               " UNS=\"4294967295\""
                               " FLT=\"2.25\""
                               " AI32=\"-1 20\""
                               " AU32=\"0 7\""
                               " AU8=\"01ab\""
                               " AFLT=\"1.5 -0.25\""
                               " ASTR=\"a &quot;b c&quot; '' &quot;'q&quot;"
                               " &quot;say &quot;&quot;hi&quot;&quot; &lt;now> &amp; go&quot;\""
                               "/>\n";
  EXPECT_EQ(xml, expected);

  LRecPtr read = NewLeaf();
  ASSERT_TRUE(Read(xml, read.get()));
  ref.SetU32(nullptr, kMemo, 42);  // the new record keeps the memory-only default
  EXPECT_EQ(Describe(read.get()), Describe(leaf.get()));
}

// Pairs are taken from the left, and the bytes found before the first bad pair are kept. In 01a
// the lone last digit is dropped, and in 01 ab the space ends the array after one byte. None of
// this makes the read fail.
TEST(RecXml, ByteArraysReadHexPairsUpToTheFirstOtherCharacter) {
  struct Case {
    const char* value;
    Bytes bytes;
  };
  const Case cases[] = {
      {"01ab", {1, 171}}, {"01AB", {1, 171}}, {"01a", {1}}, {"01 ab", {1}}, {"", {}}, {"zz01", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LRecPtr leaf = NewLeaf();
    ASSERT_TRUE(Read(std::string("<QTST_LEAF AU8=\"") + c.value + "\"/>", leaf.get()));
    const std::span<const uint8_t> items = leaf->U8Items(kBytes);
    EXPECT_EQ(Bytes(items.begin(), items.end()), c.bytes);
  }
}

// A tree with every kind of compound field: nested records at defaults and
// changed, a present optional nested record, a list of records, and an
// any-schema list with a null item.
LRecPtr SampleTree() {
  LRecPtr node = NewNode();
  LRecRef ref(node.get());
  ref.SetI32(nullptr, kNum, 7);
  ref.SetString(nullptr, kName, "a<b & \"c\"");
  // The leaf behind kLeafRec exists as soon as the node does, so it is changed in place, while the
  // optional one below has to be set first. That second leaf stays at its defaults, which lets the
  // tests see that its presence alone is written.
  LRecRef(node->GetNested(kLeafRec)).SetI32(nullptr, kInt, 3);
  ref.SetNested(nullptr, kOptLeaf, NewLeaf());
  LRecPtr kid = NewNode();
  LRecRef(kid.get()).SetI32(nullptr, kNum, 1);
  ref.InsertItem(nullptr, kKids, 0, std::move(kid));
  // This child stays at its defaults. As a list item it is still written, since leaving it out
  // would change the count and the positions.
  ref.InsertItem(nullptr, kKids, 1, NewNode());
  ref.InsertItem(nullptr, kAny, 0, nullptr);
  ref.InsertItem(nullptr, kAny, 1, NewLeaf());
  return node;
}

// Plain fields come first, as attributes. A compound field follows as an element named after the
// schema and the field, with the records it holds inside. An optional record that is present is
// written even at its defaults, because a missing element has to mean that there is none.
TEST(RecXml, ElementsOpenLazilyWithoutIndentation) {
  LRecPtr node = SampleTree();
  const std::string expected = std::string(kProlog) +
                               "<QTST_NODE NUM=\"7\" NAME=\"a&lt;b &amp; &quot;c&quot;\">\n"
                               "<QTST_NODE_LEAF>\n"
                               "<QTST_LEAF INT=\"3\"/>\n"
                               "</QTST_NODE_LEAF>\n"
                               "<QTST_NODE_OPTL>\n"
                               "<QTST_LEAF/>\n"
                               "</QTST_NODE_OPTL>\n"
                               "<QTST_NODE_KIDS>\n"
                               "<QTST_NODE NUM=\"1\"/>\n"
                               "<QTST_NODE/>\n"
                               "</QTST_NODE_KIDS>\n"
                               "<QTST_NODE_ANY>\n"
                               "<YUND_UDNL/>\n"
                               "<QTST_LEAF/>\n"
                               "</QTST_NODE_ANY>\n"
                               "</QTST_NODE>\n";
  EXPECT_EQ(XmlOf(node.get()), expected);

  // A nested record at its defaults writes nothing, not even its field element.
  LRecRef(node->GetNested(kLeafRec)).SetI32(nullptr, kInt, -5);
  // With INT at -5, its default, the leaf no longer differs from a new one, and reading the
  // shorter document must still give an equal tree.
  const std::string xml = XmlOf(node.get());
  EXPECT_EQ(xml.find("QTST_NODE_LEAF"), std::string::npos);

  LRecPtr read = NewNode();
  ASSERT_TRUE(Read(xml, read.get()));
  EXPECT_EQ(Describe(read.get()), Describe(node.get()));
}

TEST(RecXml, ChunkDocumentRoundTripsThroughXmlByteForByte) {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // Binary mode keeps the bytes as they are on disk; a later check compares the rewritten document
  // with them.
  std::ifstream file(std::string(source) + "/tests/fuzz/corpus/rec_reader/gold", std::ios::binary);
  const Bytes document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Has to come before the read, which is given only bytes and must find the schemas by the codes
  // in them.
  chunk_test::RegisterChunkTestSchemas();
  LRecPtr original = LRec::ReadFromBytes(document);
  ASSERT_TRUE(original);
  const std::string xml = XmlOf(original.get());
  // Reading chunks creates the root by itself, but ReadXml only fills a record, so one of the
  // matching schema is made first.
  LRecPtr read = LRec::Create(&chunk_test::GoldSchema());
  ASSERT_TRUE(Read(xml, read.get()));
  EXPECT_EQ(ChunkOf(read.get()), document);

  // The sample tree has no stored document to match, so the chunks of both trees are compared with
  // one another. It takes null list items and optional records through XML.
  LRecPtr tree = SampleTree();
  LRecPtr tree_read = NewNode();
  ASSERT_TRUE(Read(XmlOf(tree.get()), tree_read.get()));
  EXPECT_EQ(ChunkOf(tree_read.get()), ChunkOf(tree.get()));
}

TEST(RecXml, ReadingFindsTheRecordAndResetsIt) {
  // Another record type: false, and the record is left as it was.
  LRecPtr leaf = LeafWithText("kept");
  // A failed search must not touch the record, because the reset belongs to a match. An empty
  // document counts as a failed search too.
  EXPECT_FALSE(Read(std::string(kProlog) + "<QTST_NODE NUM=\"1\"/>\n", leaf.get()));
  EXPECT_FALSE(Read("", leaf.get()));
  EXPECT_EQ(leaf->GetString(kStr).View(), "kept");

  // The first top-level element of the right name; fields it does not name
  // are at their defaults; unknown names and compound attributes are ignored;
  // an empty number leaves the default.
  EXPECT_TRUE(
      Read("<other><QTST_LEAF INT=\"9\"/></other>"
           "<QTST_LEAF UNS=\"\" BYTE=\"300\" ZZZZ=\"1\" STR=\"R&D\">"
           "<QTST_LEAF_ZZZZ>x</QTST_LEAF_ZZZZ><QTST_LEAF_INT>12</QTST_LEAF_INT>"
           "<QTST_NODE_INT>13</QTST_NODE_INT></QTST_LEAF>"
           "<QTST_LEAF INT=\"4\"/>",
           leaf.get()));
  // 12 comes from the field written as an element instead of an attribute. The 9 sits inside
  // another element, the 13 carries another schema's prefix, and the 4 belongs to a second record
  // after the one that was taken.
  EXPECT_EQ(leaf->GetI32(kInt), 12);
  // 7 is the default of this field, left in place by the empty attribute.
  EXPECT_EQ(leaf->GetU32(kUns), 7u);
  // A number out of range is cut to the width of the field, not refused or clamped: 300 keeps its
  // low eight bits, which are 44.
  EXPECT_EQ(leaf->GetU8(kByte), 300 % 256);
  // An ampersand that starts no reference is kept as text.
  EXPECT_EQ(leaf->GetString(kStr).View(), "R&D");

  // Both names are real fields of the node, but a record or a list cannot be given as an
  // attribute, so the values are passed over and the read still succeeds.
  LRecPtr node = NewNode();
  EXPECT_TRUE(Read("<QTST_NODE LEAF=\"1\" KIDS=\"2\"/>", node.get()));
  EXPECT_EQ(node->ItemCount(kKids), 0u);
}

// What an element does depends on the list it stands in. The typed list passes over other types
// and null elements, while the optional any-schema list keeps a place for what it cannot build.
TEST(RecXml, ListItemsFollowTheFieldFlags) {
  LRecPtr node = NewNode();
  ASSERT_TRUE(
      Read("<QTST_NODE>"
           "<QTST_NODE_KIDS>"
           "<QTST_NODE NUM=\"1\"/>"
           "<QTST_LEAF/>"  // another type than the list holds: skipped
           "<YUND_UDNL/>"  // a null item, but the list keeps none
           "<QTST_NODE NUM=\"2\"/>"
           "<ends_the_list/>"
           "<QTST_NODE NUM=\"3\"/>"
           "</QTST_NODE_KIDS>"
           "<QTST_NODE_ANY>"
           "<YUND_UDNL/>"
           "<QTST_NODE NUM=\"5\"/>"  // any schema is taken
           "<QTST_NONE/>"            // unknown schema: a null item in an optional list
           "</QTST_NODE_ANY>"
           "</QTST_NODE>",
           node.get()));
  // The foreign element after the second node ends the list, so the node with 3 is not added
  // although it is well formed.
  ASSERT_EQ(node->ItemCount(kKids), 2u);
  EXPECT_EQ(node->Item(kKids, 0)->GetI32(kNum), 1);
  EXPECT_EQ(node->Item(kKids, 1)->GetI32(kNum), 2);
  // The nulls hold their positions, so the node with 5 stays at index 1.
  ASSERT_EQ(node->ItemCount(kAny), 3u);
  EXPECT_EQ(node->Item(kAny, 0), nullptr);
  ASSERT_NE(node->Item(kAny, 1), nullptr);
  EXPECT_EQ(node->Item(kAny, 1)->GetI32(kNum), 5);
  EXPECT_EQ(node->Item(kAny, 2), nullptr);
}

// A notifier that refuses every LEAF made while reading.
class NoLeaves : public CRecNotifier {
 public:
  using CRecNotifier::CRecNotifier;
  // Returning null is how a notifier refuses a record. Only the type code is looked at, so a LEAF
  // of any class would be refused; other types are left to the base class.
  const LRecSchema* SchemaFor(uint32_t class_code, uint32_t type_code, const LRec* parent,
                              uint8_t field) override {
    if (type_code == kLeaf) return nullptr;
    return CRecNotifier::SchemaFor(class_code, type_code, parent, field);
  }
};

TEST(RecXml, TheRootsNotifierChoosesSchemasAndSeesTheChanges) {
  // The notifier is built around the new node and hands it out through Root(). Read is given only
  // that record, so the reader has to find the notifier through the record itself.
  NoLeaves notifier(NewNode());
  ASSERT_TRUE(
      Read("<QTST_NODE NUM=\"4\"><QTST_NODE_OPTL><QTST_LEAF INT=\"1\"/></QTST_NODE_OPTL>"
           "<QTST_NODE_ANY><QTST_LEAF/><QTST_NODE/></QTST_NODE_ANY></QTST_NODE>",
           notifier.Root()));
  EXPECT_TRUE(notifier.Modified());
  EXPECT_EQ(notifier.Root()->GetI32(kNum), 4);
  EXPECT_EQ(notifier.Root()->GetNested(kOptLeaf), nullptr);  // refused, and the field is optional
  // In the any-schema list a refused leaf still takes up a place, as a null item, so the count is
  // 2 and the node that follows keeps index 1.
  ASSERT_EQ(notifier.Root()->ItemCount(kAny), 2u);
  EXPECT_EQ(notifier.Root()->Item(kAny, 0), nullptr);
  EXPECT_NE(notifier.Root()->Item(kAny, 1), nullptr);
}

// 1000 nested nodes go far past the limit, so the read has to give up partway. The log sink is
// swapped for one that drops its lines while the refusal is logged.
TEST(RecXml, DeepDocumentsAreRefusedAtTheTreeDepthLimit) {
  std::string xml;
  const int depth = 1000;
  for (int i = 0; i < depth; ++i) xml += "<QTST_NODE NUM=\"1\"><QTST_NODE_KIDS>";
  for (int i = 0; i < depth; ++i) xml += "</QTST_NODE_KIDS></QTST_NODE>";
  LRecPtr node = NewNode();
  SetLogSinkForTesting([](std::string_view) {});
  EXPECT_FALSE(Read(xml, node.get()));
  SetLogSinkForTesting({});
  // The upper part of the tree may remain after the refused read. Following the first child down
  // measures it, counting the root as 1.
  uint32_t levels = 0;
  for (const LRec* at = node.get(); at; at = at->Item(kKids, 0)) ++levels;
  EXPECT_LT(levels, LRec::kMaxDepth);  // the nested leaves count too
}

// ---- The depth limit in both forms ------------------------------------------------

// A chain of records, each holding the next in an optional nested field.
constexpr uint32_t kChainClass = FourCC("QDEP");
constexpr uint32_t kLink = FourCC("LINK");
// NEXT names its own schema by codes, so a record can hold another of the same kind without a
// pointer to the schema. It is optional because a chain could not end otherwise.
constexpr LRecField kLinkFields[] = {RecNestedField(FourCC("NEXT"), kChainClass, kLink, kRecOptional)};

// Builds the schema on the first call and keeps it until the program ends. Readers look schemas up
// by their codes, so a call has to come before the first read of a chain.
const LRecSchema& LinkSchema() {
  static const LRecSchema schema(kChainClass, kLink, kLinkFields);
  return schema;
}

// Makes the chain from the top down and without recursion. The root counts as level 1, so 3 levels
// take two passes of the loop. Field 0 is NEXT, the only field of the schema.
LRecPtr Chain(uint32_t levels) {
  LRecPtr root = LRec::Create(&LinkSchema());
  LRec* at = root.get();
  for (uint32_t level = 1; level < levels; ++level) {
    LRecRef(at).SetNested(nullptr, 0, LRec::Create(&LinkSchema()));
    at = at->GetNested(0);
  }
  return root;
}

// Counts the way Chain does: a single record gives 1, and a null root gives 0.
uint32_t Levels(const LRec* root) {
  uint32_t levels = 0;
  for (const LRec* at = root; at; at = at->GetNested(0)) ++levels;
  return levels;
}

// The documents of a chain made by hand, since the writers refuse to make
// one past the limit.
std::string ChainXml(uint32_t levels) {
  std::string xml = kProlog;
  // Of 3 levels, two are opened here and closed again below, and the innermost is the empty
  // element between them.
  for (uint32_t level = 1; level < levels; ++level) xml += "<QDEP_LINK>\n<QDEP_LINK_NEXT>\n";
  xml += "<QDEP_LINK/>\n";
  for (uint32_t level = 1; level < levels; ++level) xml += "</QDEP_LINK_NEXT>\n</QDEP_LINK>\n";
  return xml;
}

// Writes the same chain straight through chunk writers. A record chunk starts with its type code;
// between a record and the one it holds lies a UDUD chunk that begins with the code of the field.
// For 3 levels this opens five chunks: three records and two fields.
Bytes ChainChunks(uint32_t levels) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    // The writers sit behind pointers because a nested writer is made from a reference to its
    // parent, which must not move when the vector grows. They are closed from the back, innermost
    // first; the order in which a vector destroys its own elements is nothing to rely on.
    std::vector<std::unique_ptr<LChunkWriter>> open;
    for (uint32_t level = 0; level < levels; ++level) {
      if (level > 0) {
        open.push_back(std::make_unique<LChunkWriter>(*open.back(), FourCC("UDUD")));
        open.back()->PutU32(FourCC("NEXT"));
      }
      open.push_back(level == 0 ? std::make_unique<LChunkWriter>(stream, kChainClass)
                                : std::make_unique<LChunkWriter>(*open.back(), kChainClass));
      open.back()->PutU32(kLink);
    }
    while (!open.empty()) open.pop_back();
  }
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// The root is depth 0 in every form: a tree of kMaxDepth levels is read,
// written and converted between the forms; one level more is refused by
// every reader and writer, each with a line naming the limit.
TEST(RecForms, TreesUpToTheDepthLimitRoundTripAndDeeperOnesAreRefusedByEveryForm) {
  LinkSchema();  // registered before the first read
  std::vector<std::string> logged;
  SetLogSinkForTesting([&logged](std::string_view line) { logged.emplace_back(line); });
  // The limit is tested from both sides: with a limit of 200 the chains have 199, 200 and 201
  // levels.
  const struct {
    uint32_t levels;
    bool fits;
  } kCases[] = {
      {LRec::kMaxDepth - 1, true},
      {LRec::kMaxDepth, true},
      {LRec::kMaxDepth + 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.levels);
    // Readers and writers log into the same list, so it is emptied for each case to make the
    // counts below belong to that case alone.
    logged.clear();
    const Bytes chunks = ChainChunks(c.levels);
    const LRecPtr from_chunks = LRec::ReadFromBytes(chunks);
    const LRecPtr from_xml = LRec::Create(&LinkSchema());
    const bool xml_read = Read(ChainXml(c.levels), from_xml.get());
    const LRecPtr chain = Chain(c.levels);
    // These two streams stay open until the branches below, since the result of Close() is what
    // tells a finished write from a refused one. XmlOf and ChunkOf cannot be used here, as they
    // expect a close without errors.
    LGrowBuffer<uint8_t> chunk_buffer;
    LMemStrm chunk_out(chunk_buffer);
    LRec::WriteChunkTop(chunk_out, chain.get());
    LGrowBuffer<uint8_t> xml_buffer;
    LMemStrm xml_out(xml_buffer);
    LRec::WriteXml(xml_out, chain.get());
    if (c.fits) {
      ASSERT_NE(from_chunks, nullptr);
      EXPECT_EQ(Levels(from_chunks.get()), c.levels);
      EXPECT_TRUE(xml_read);
      EXPECT_EQ(Levels(from_xml.get()), c.levels);
      // XML to chunks and back, as a document converted from XML is saved.
      const LRecPtr converted = LRec::ReadFromBytes(ChunkOf(from_xml.get()));
      ASSERT_NE(converted, nullptr);
      EXPECT_EQ(Levels(converted.get()), c.levels);
      EXPECT_EQ(chunk_out.Close(), 0u);
      // Also checks the handmade chunks: had ChainChunks got the layout wrong, its bytes would
      // differ from those of the real writer.
      EXPECT_EQ(Bytes(chunk_buffer.Data(), chunk_buffer.Data() + chunk_buffer.Capacity()), chunks);
      EXPECT_EQ(xml_out.Close(), 0u);
      const LRecPtr xml_back = LRec::Create(&LinkSchema());
      // Reads the writer's own text, which need not match the handmade document character for
      // character.
      EXPECT_TRUE(Read(std::string(xml_buffer.Data(), xml_buffer.Data() + xml_buffer.Capacity()), xml_back.get()));
      EXPECT_EQ(Levels(xml_back.get()), c.levels);
      // A tree that just reaches the limit must not log a line, neither in the four calls above
      // the branch nor in the conversions after them.
      EXPECT_EQ(logged, std::vector<std::string>{});
    } else {
      EXPECT_EQ(from_chunks, nullptr);
      EXPECT_FALSE(xml_read);
      EXPECT_EQ(chunk_out.Close(), LStrm::kWriteFailed);
      EXPECT_EQ(xml_out.Close(), LStrm::kWriteFailed);
      ASSERT_EQ(logged.size(), 4u);  // two reads, two writes
      // The number is part of the text searched for, so a different LRec::kMaxDepth needs a change
      // here as well.
      for (const std::string& line : logged) EXPECT_NE(line.find(" 200 levels deep"), std::string::npos) << line;
    }
  }
  SetLogSinkForTesting({});
}

}  // namespace

}  // namespace rec_xml_test
