// Scene-list rows as a drag item: what is written reads back, and an item
// from elsewhere is refused whole when its pointed row is missing or its
// level text is not a frame of at most 513 bytes with start code 0.
#include "console/window/dmx_line_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/records/param_list.h"
#include "foundation/records/rec.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_line_state_test {

namespace {

// An item whose pointed row holds `stat` as it stands.
std::vector<uint8_t> Item(const char* pointed, const char* row, const std::string& stat) {
  RegisterParamListSchemas();
  LRecPtr list = LParamList::NewList();
  LParamList::SetString(list.get(), nullptr, "pointed", pointed);
  LRec* lines = LParamList::OpenSublist(list.get(), nullptr, "lines");
  LParamList::SetString(LParamList::OpenSublist(lines, nullptr, row), nullptr, "stat", stat);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  LRec::WriteChunkTop(stream, list.get());
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

TEST(DmxLineState, ThePointedRowReadsBackAsWritten) {
  std::vector<uint8_t> full(513);
  for (size_t i = 1; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i);
  const SDmxLineRow rows[] = {{4, {0, 1, 2}}, {12, full}};
  EXPECT_EQ(ReadDmxLineState(WriteDmxLineState(12, rows)), full);
  EXPECT_EQ(ReadDmxLineState(WriteDmxLineState(4, rows)), (std::vector<uint8_t>{0, 1, 2}));
  const SDmxLineRow too_long[] = {{1, std::vector<uint8_t>(600, 0)}};
  EXPECT_EQ(ReadDmxLineState(WriteDmxLineState(1, too_long))->size(), 513u) << "cut when written";
}

TEST(DmxLineState, ABadItemIsRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"upper-case digits", Item("2", "2", "00FFaB"), true},
      {"513 bytes", Item("2", "2", std::string(2 * 513, '0')), true},
      {"514 bytes", Item("2", "2", std::string(2 * 514, '0')), false},
      {"an odd length", Item("2", "2", "00abc"), false},
      {"a letter that is no digit", Item("2", "2", "00ag"), false},
      {"a sign", Item("2", "2", "00-1"), false},
      {"nothing", Item("2", "2", ""), false},
      {"a start code", Item("2", "2", "17ff"), false},
      {"another row", Item("3", "2", "00ff"), false},
      {"no pointed row", Item("", "2", "00ff"), false},
      {"no record", {0, 1, 2, 3}, false},
      {"no bytes", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDmxLineState(c.bytes).has_value(), c.taken) << c.what;
}

}  // namespace

}  // namespace dmx_line_state_test
