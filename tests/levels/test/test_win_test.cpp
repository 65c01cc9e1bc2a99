/*
 * Checks how a window's four numbers, the slot count, channel, level and rate, turn into frames.
 * Each test fills the window from preferences, a chunk or its fields, then moves the host's clock
 * on by hand and reads what the chain's sink has collected. Frames show up only in that simulated
 * time, so a check on the sink has to follow an Advance. The sink's count runs on within a test,
 * so later checks expect the total so far.
 */
#include "levels/test/test_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/input/key_event.h"
#include "tests/support/engine_support.h"
#include "tests/support/level_window_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace test_win_test {

namespace {

using level_window_support::Bytes;

class TestWin : public level_window_support::LevelWindowTest<CTestWin, CTestDriver> {
 protected:
  // The order is that of the values in the 'TEST' chunk, so a result can be compared with the
  // bytes field by field.
  std::vector<uint32_t> Values() {
    return {window->Value(CTestWin::kSlots), window->Value(CTestWin::kChannel), window->Value(CTestWin::kLevel),
            window->Value(CTestWin::kRate)};
  }

  // Built on the host and driver of the base fixture, which exist before this member and are
  // destroyed after it.
  engine_test::Chain chain{host, driver};
};

// Numbers are stored high byte first, so 0x00, 0x18 is 24. The length counts the eight bytes of
// values and leaves out the eight of tag and length, which puts the first value at index 8.
const Bytes kTest24At30 = {
    'T', 'E', 'S', 'T', 0, 0, 0, 8,  // 'TEST', 8 bytes
    0x00, 0x18,                      // 24 slots
    0x00, 0x1E,                      // channel 30
    0x00, 0xFF,                      // level 255
    0x00, 0x00,                      // rate 0: once per change
};

TEST_F(TestWin, RestoredWithRateZeroSendsNothingUntilApplied) {
  // From the preferences and from a document alike.
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "test");
  node.PutInt("dimmers", 24);
  node.PutInt("dimmer", 30);
  node.PutInt("value", 255);
  node.PutInt("contin", 0);
  // Both ways of restoring run before the clock moves, so one empty sink answers for the two of
  // them.
  window->ReadKeys(node);
  ReadChunks(kTest24At30);
  host.Advance(500);
  EXPECT_EQ(chain.sink.Count(), 0u);
  EXPECT_EQ(Values(), (std::vector<uint32_t>{24, 30, 255, 0}));

  // Apply sends one frame: 24 slots, all 0 (the channel lies past them).
  LMessage(LStdCtl_Selected, &window->ApplyButton(), window.get()).Send();
  host.Advance(500);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, Bytes(24, 0));
}

TEST_F(TestWin, RestoredWithARateSendsAtThatRate) {
  Bytes chunk = kTest24At30;
  // Index 10 follows the 8-byte head and the 2-byte slot count. Index 15 is the low byte of the
  // last value, which makes the rate 40 frames/s.
  chunk[10] = 0;  // channel 1
  chunk[11] = 1;
  chunk[15] = 40;
  ReadChunks(chunk);
  host.Advance(1000);
  // One frame every 25 ms makes 40 in 1000 ms, or 41 when a frame falls on both ends of the span.
  EXPECT_GE(chain.sink.Count(), 40u);
  EXPECT_LE(chain.sink.Count(), 41u);
  Bytes expected(24, 0);
  expected[0] = 255;
  EXPECT_EQ(chain.sink.Last().slots, expected);
  for (const uint32_t gap : chain.sink.Gaps()) EXPECT_EQ(gap, 25u);
}

TEST_F(TestWin, ReadValuesAreClampedToTheFieldsAndWrittenBackAsTheyStand) {
  const Bytes kOutOfRange = {
      'T', 'E', 'S', 'T', 0, 0, 0, 8,  //
      0x02, 0x58,                      // 600 slots
      0x00, 0x00,                      // channel 0
      0x01, 0x2C,                      // level 300
      0xFF, 0xFF,                      // 65535 frames/s
  };
  ReadChunks(kOutOfRange);
  EXPECT_EQ(Values(), (std::vector<uint32_t>{512, 1, 255, 840}));

  Bytes written;
  LVectorStrm stream(written);
  {
    // The block ends the parent writer before the bytes are compared. The parent's length of 32
    // covers chunks written after its head: 16 bytes of 'TEST' and 16 of 'DMUI', heads included.
    LChunkWriter parent(stream, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  const Bytes kHead = {
      'M', 'D', 'U', 'I', 0, 0, 0, 32,  // parent: 'TEST' and 'DMUI'
      'T', 'E', 'S', 'T', 0, 0, 0, 8,   //
      0x02, 0x00,                       // 512 slots
      0x00, 0x01,                       // channel 1
      0x00, 0xFF,                       // level 255
      0x03, 0x48,                       // 840 frames/s
      'D', 'M', 'U', 'I', 0, 0, 0, 8,   // then the window's place
  };
  // The last 8 bytes hold the window's place. They are counted here, but their content is not
  // compared.
  ASSERT_EQ(written.size(), kHead.size() + 8);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(kHead.size())), kHead);

  // A chunk cut after two values sets those two only.
  ReadChunks({'T', 'E', 'S', 'T', 0, 0, 0, 4, 0x00, 0x10, 0x00, 0x05});
  EXPECT_EQ(Values(), (std::vector<uint32_t>{16, 5, 255, 840}));
}

// No chunk is read here, so the 512 slots and the level in slot 0 come from the values the window
// starts with.
TEST_F(TestWin, FixingAFieldOrPressingReturnSendsTheFrame) {
  window->SelectWindow();
  window->FieldAt(CTestWin::kLevel).SetValue(128);
  LMessage(CNumVol_Fix, &window->FieldAt(CTestWin::kLevel), window.get()).Send();
  host.Advance(50);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots.size(), 512u);
  EXPECT_EQ(chain.sink.Last().slots[0], 128);

  // No fix message follows this change, so the frame with 7 has to come from the Return key alone.
  window->FieldAt(CTestWin::kLevel).SetValue(7);
  LKeyState keys;
  platform::KeyEvent event;
  event.characters = "\r";
  event.characters_ignoring_modifiers = "\r";
  keys.DeliverKeyDown(std::move(event), window.get());
  host.Advance(50);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots[0], 7);
}

}  // namespace

}  // namespace test_win_test
