/*
 * Tests string lists, the chain of sources they are looked up in, and the handles that share a
 * list. In bytes, a list is a two-byte count followed by NUL-terminated strings. Most tests put
 * such bytes into a memory source under a type and key, then open the list through that source or
 * through a chain. The last one uses the process-wide default chain and has to take its source out
 * again.
 */
#include "foundation/res/str_list_res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace str_list_res_test {

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<std::string_view> strings) {
  return MakeStrListBytes(std::vector<std::string_view>(strings));
}

// A source with its own region code, to see which one the chain reports.
class RegionSource : public LResMemSource {
 public:
  explicit RegionSource(uint32_t region) : m_region(region) {}
  uint32_t RegionCode() const override { return m_region; }

 private:
  uint32_t m_region;
};

TEST(StrListRes, StringsReadInAnyOrder) {
  LResMemSource source;
  source.Add(kResTypeLayout, "WIN", Bytes({"zero", "one", "two"}));
  LStrListRes list("WIN", &source, kResTypeLayout);
  ASSERT_EQ(list.Count(), 3u);
  // Goes forward, back, past the end and back again: a read out of range gives an empty text and
  // must not spoil the next one.
  const uint32_t order[] = {0, 1, 2, 1, 0, 2, 3, 7, 2};
  const char* expected[] = {"zero", "one", "two", "one", "zero", "two", "", "", "two"};
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(list.GetString(order[i]).View(), expected[i]) << "read " << i;
  }
}

TEST(StrListRes, MissingListIsEmpty) {
  LResMemSource source;
  source.Add(kResTypeStrings, "WIN", Bytes({"a"}));
  // The name exists, but under another type, which counts as missing.
  LStrListRes wrong_type("WIN", &source, kResTypeLayout);
  EXPECT_EQ(wrong_type.Count(), 0u);
  EXPECT_EQ(wrong_type.GetString(0).View(), "");
  LStrListRes wrong_name("OTHER", &source, kResTypeStrings);
  EXPECT_EQ(wrong_name.Count(), 0u);
}

// Resource bytes come from a file: the list never reaches past them.
TEST(StrListRes, ListEndsWhereTheBytesEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> strings;
  };
  // The smaller of the stored count and the strings really present decides: a count of 5 over "a"
  // and "b" gives 2. A last string without its NUL ends with the data, as "bc" does. Byte order
  // shows in "count below the strings": 00 01 is 1 and stops after "a", while read the other way
  // round it would be 256 and let "b" in.
  const Case cases[] = {
      {"no bytes", {}, {}},
      {"half a count", {0x00}, {}},
      {"count with no strings", {0x00, 0x05}, {}},
      {"count above the strings", {0x00, 0x05, 'a', 0, 'b', 0}, {"a", "b"}},
      {"last string cut off", {0x00, 0x03, 'a', 0, 'b', 'c'}, {"a", "bc"}},
      {"count below the strings", {0x00, 0x01, 'a', 0, 'b', 0}, {"a"}},
      {"empty strings", {0x00, 0x03, 0, 0, 0}, {"", "", ""}},
      {"big-endian count", {0x01, 0x00, 'x', 0}, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LResMemSource source;
    source.Add(kResTypeStrings, "L", c.bytes);
    LStrListRes list("L", &source, kResTypeStrings);
    // Must stop the case on a mismatch, since the loop below takes its indexes from the expected
    // strings.
    ASSERT_EQ(list.Count(), c.strings.size());
    for (uint32_t i = 0; i < c.strings.size(); ++i) EXPECT_EQ(list.GetString(i).View(), c.strings[i]);
    EXPECT_EQ(list.GetString(list.Count()).View(), "");
  }
}

TEST(ResChain, LaterSourceWinsAndRegionSkipsUS) {
  LResChain chain;
  // A chain without sources reports US.
  EXPECT_EQ(chain.RegionCode(), kResRegionUS);
  auto first = std::make_unique<RegionSource>(FourCC("DE  "));
  first->Add(kResTypeStrings, "DLG", Bytes({"from the first"}));
  first->Add(kResTypeStrings, "ONLY1", Bytes({"only in the first"}));
  auto second = std::make_unique<RegionSource>(kResRegionUS);
  second->Add(kResTypeStrings, "DLG", Bytes({"from the second"}));
  chain.Add(std::move(first));
  chain.Add(nullptr);  // ignored
  // Taken before the move, which leaves the unique_ptr null; Remove() needs the pointer to find
  // the source.
  LResSource* second_source = second.get();
  chain.Add(std::move(second));

  EXPECT_EQ(LStrListRes("DLG", &chain, kResTypeStrings).GetString(0).View(), "from the second");
  EXPECT_EQ(LStrListRes("ONLY1", &chain, kResTypeStrings).GetString(0).View(), "only in the first");
  // The later source wins for resources but reports US, so the region comes from the earlier one.
  EXPECT_EQ(chain.RegionCode(), FourCC("DE  "));

  EXPECT_TRUE(chain.Remove(second_source));
  // With the second source gone, the entry it covered shows again.
  EXPECT_EQ(LStrListRes("DLG", &chain, kResTypeStrings).GetString(0).View(), "from the first");
}

TEST(ResChain, KeyWithANameLooksUpByName) {
  LResMemSource source;
  source.Add(kResTypeStrings, LResKey(int16_t{128}), Bytes({"by id"}));
  source.Add(kResTypeStrings, "NAMED", Bytes({"by name"}));
  EXPECT_EQ(LStrListRes(LResKey(int16_t{128}), &source, kResTypeStrings).GetString(0).View(), "by id");
  LResKey both("NAMED");
  // Id 128 belongs to the other entry, so using the id would give "by id".
  both.id = 128;
  EXPECT_EQ(LStrListRes(both, &source, kResTypeStrings).GetString(0).View(), "by name");
}

TEST(StrListResRef, HandlesShareOneListAndEmptyOnesGiveNothing) {
  LStrListResRef empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Count(), 0u);
  EXPECT_EQ(empty.GetString(0).View(), "");

  // Without a source the default chain is asked.
  auto source = std::make_unique<LResMemSource>();
  source->Add(kResTypeLayout, "CELL", Bytes({"line 0", "line 1"}));
  LResSource* added = source.get();
  DefaultResChain().Add(std::move(source));
  LStrListResRef layout;
  layout.Open("CELL", nullptr, kResTypeLayout);
  // The list was found during Open(), so the handle keeps working without the source. Left in the
  // default chain, the source would be seen by other tests.
  DefaultResChain().Remove(added);

  LStrListResRef copy;
  copy.Assign(layout);
  LStrListResRef copied = layout;
  // Emptying the first handle must not affect the two copies, one made by Assign() and one by the
  // copy constructor.
  layout = LStrListResRef();
  EXPECT_EQ(copy.Count(), 2u);
  EXPECT_EQ(copy.GetString(1).View(), "line 1");
  EXPECT_EQ(copied.GetString(0).View(), "line 0");
}

}  // namespace

}  // namespace str_list_res_test
