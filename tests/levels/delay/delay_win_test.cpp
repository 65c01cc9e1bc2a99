/*
 * Checks how a delay given in seconds becomes the window's whole milliseconds, held to 0 to 5000.
 * The value arrives by three ways: the number field with its message, a 'DLYI' chunk, and the
 * "dlytm" preference key. The last test also goes the other way and compares what the window
 * writes to the key and to the chunk.
 */
#include "levels/delay/delay_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/engine_support.h"
#include "tests/support/level_window_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace delay_win_test {

namespace {

using level_window_support::Bytes;

TEST(DelayWinSeconds, BecomeWholeMillisecondsRoundedHalfAwayFromZero) {
  struct Case {
    double seconds;
    uint32_t ms;
  };
  const Case kCases[] = {
      {1.5, 1500},     {0.0025, 3},  // half a millisecond rounds up
      {0.0024, 2},     {5.0, 5000},  {7.5, 5000},  // past the range: its end
      {0.0, 0},        {-1.0, 0},    {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(CDelayWin::DelayMsFromSeconds(c.seconds), c.ms);
  }
}

using DelayWin = level_window_support::LevelWindowTest<CDelayWin, CNetDriver>;

TEST_F(DelayWin, FixedFieldSetsTheDelayInMilliseconds) {
  EXPECT_EQ(window->DelayMs(), 0u);
  window->Field().SetValue(1.5f);
  // The test sends the field's message itself, with the window as receiver; DelayMs is read after
  // that.
  LMessage(CNumVol_Fix, &window->Field(), window.get()).Send();
  EXPECT_EQ(window->DelayMs(), 1500u);
}

TEST_F(DelayWin, StoredDelayIsReadClampedAndAnythingButANumberIsIgnored) {
  // 'DLYI' floats: 0.25 s, 7 s (past the range), NaN (kept as it was).
  const struct {
    Bytes value;
    uint32_t ms;
  } kCases[] = {
      {{0x3E, 0x80, 0x00, 0x00}, 250},
      {{0x40, 0xE0, 0x00, 0x00}, 5000},
      {{0x7F, 0xC0, 0x00, 0x00}, 5000},
  };
  // The cases share one window and their order counts: NaN expects 5000 because the 7 s case
  // before it left that value. Each chunk is a tag, a big-endian length of 4 and a big-endian
  // float.
  for (const auto& c : kCases) {
    Bytes chunk = {'D', 'L', 'Y', 'I', 0, 0, 0, 4};
    chunk.insert(chunk.end(), c.value.begin(), c.value.end());
    ReadChunks(chunk);
    EXPECT_EQ(window->DelayMs(), c.ms);
  }

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "delay");
  node.PutNum("dlytm", 0.75);
  window->ReadKeys(node);
  EXPECT_EQ(window->DelayMs(), 750u);
  node.PutNum("dlytm", -3);
  window->ReadKeys(node);
  EXPECT_EQ(window->DelayMs(), 0u);

  // The delay is 0 at this point and no message is sent here, yet 1.25 must be what both writers
  // store.
  window->Field().SetValue(1.25f);
  window->WriteKeys(node);
  EXPECT_DOUBLE_EQ(node.GetNum("dlytm", 0), 1.25);
  Bytes written;
  LVectorStrm out(written);
  {
    // The parent's length depends on what is written inside it, so the writer's scope ends before
    // the bytes are compared.
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  const Bytes kHead = {
      'M', 'D', 'U', 'I', 0, 0, 0, 28,  // parent: 'DLYI' and 'DMUI'
      'D', 'L', 'Y', 'I', 0, 0, 0, 4,   //
      0x3F, 0xA0, 0x00, 0x00,           // 1.25 s
      'D', 'M', 'U', 'I', 0, 0, 0, 8,   // then the window's place
  };
  // The parent's 28 bytes are 8 + 4 for 'DLYI' and 8 + 8 for 'DMUI'. The last 8 are checked by
  // count alone, not by value.
  ASSERT_EQ(written.size(), kHead.size() + 8);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(kHead.size())), kHead);
}

}  // namespace

}  // namespace delay_win_test
