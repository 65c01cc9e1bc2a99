/*
 * Runs EditChannelLevels over a table of cases, each from the same eight levels and with 9 as the
 * value to set, and compares the whole array, so a stray write to an unselected channel fails too.
 */
#include "console/commands/channel_edit.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace channel_edit_test {

namespace {

struct Case {
  const char* what;
  ChannelEdit mode;
  std::vector<uint32_t> selected;
  // Index where the first copied channel lands; the cases that do not copy pass 0.
  uint32_t target;
  std::array<uint8_t, 8> after;
};

TEST(ChannelEdit, ModesOverTheSelectedChannels) {
  const std::array<uint8_t, 8> before = {10, 20, 30, 40, 50, 60, 70, 80};
  // In the rotate case index 0 takes 30 from 2, index 2 takes 60 from 5 and index 5 takes 10 from
  // 0.
  const Case cases[] = {
      {"set", ChannelEdit::kSet, {1, 3}, 0, {10, 9, 30, 9, 50, 60, 70, 80}},
      {"copy keeps the distances", ChannelEdit::kCopy, {0, 2}, 5, {10, 20, 30, 40, 50, 10, 70, 30}},
      {"copy onto its own sources", ChannelEdit::kCopy, {0, 1, 2}, 1, {10, 10, 20, 30, 50, 60, 70, 80}},
      {"copy past the end is dropped", ChannelEdit::kCopy, {0, 3}, 6, {10, 20, 30, 40, 50, 60, 10, 80}},
      {"rotate", ChannelEdit::kRotate, {2, 0, 5}, 0, {30, 20, 60, 40, 50, 10, 70, 80}},
      {"rotate back", ChannelEdit::kRotateBack, {0, 2, 5}, 0, {60, 20, 10, 40, 50, 30, 70, 80}},
      {"rotate one channel", ChannelEdit::kRotate, {4}, 0, before},
      {"outside the group", ChannelEdit::kSet, {8, 100}, 0, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<uint8_t, 8> levels = before;
    EditChannelLevels(levels, c.selected, c.mode, 9, c.target);
    EXPECT_EQ(levels, c.after);
  }
}

}  // namespace

}  // namespace channel_edit_test
