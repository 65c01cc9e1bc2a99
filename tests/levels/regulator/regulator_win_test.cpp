/*
 * Checks how a window's rate and slot count travel between storage, its fields and the driver. The
 * first test feeds a chunk and then preference keys into the window and reads the result from the
 * driver. The second edits the rate field, sees the driver follow, then writes both values out
 * again as a chunk and as keys.
 */
#include "levels/regulator/regulator_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/engine_support.h"
#include "tests/support/level_window_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace regulator_win_test {

namespace {

using level_window_support::Bytes;

using RegulatorWin = level_window_support::LevelWindowTest<CRegulatorWin, CRegDriver>;

TEST_F(RegulatorWin, StoredRatesReachTheDriverClampedToTwoToAHundred) {
  struct Case {
    uint16_t stored;
    uint32_t driven;
  };
  for (const Case c : {Case{0, 2}, Case{500, 100}, Case{1, 2}, Case{40, 40}}) {
    SCOPED_TRACE(c.stored);
    // A document's 'REGL' chunk.
    window->FieldAt(CRegulatorWin::kRate).SetValue(50);
    // The payload is two 16-bit numbers, high byte first, hence the length of 4. A rate of 500
    // goes in as 0x01, 0xF4.
    ReadChunks({'R', 'E', 'G', 'L', 0, 0, 0, 4,                                       //
                0x00, 0x18,                                                           // 24 slots
                static_cast<uint8_t>(c.stored >> 8), static_cast<uint8_t>(c.stored)});  // the rate
    EXPECT_EQ(driver.RateSetting(), c.driven);
    EXPECT_EQ(driver.SlotCount(), 24u);

    // The preferences' "ratelmt" key.
    window->FieldAt(CRegulatorWin::kRate).SetValue(50);
    Bytes prefs;
    LVectorStrm stream(prefs);
    LPrefStore store(stream);
    LPrefNode node(store, "regulator");
    node.PutInt("ratelmt", c.stored);
    // Differs from the chunk's 24, so the 100 read from the driver below can only come from the
    // keys.
    node.PutInt("dimmers", 100);
    window->ReadKeys(node);
    EXPECT_EQ(driver.RateSetting(), c.driven);
    EXPECT_EQ(driver.SlotCount(), 100u);
  }
}

TEST_F(RegulatorWin, FieldsReachTheDriverWhenFixedAndRoundTripThroughKeysAndChunk) {
  EXPECT_EQ(driver.RateSetting(), 100u) << "the defaults from the start";
  EXPECT_EQ(driver.SlotCount(), 512u);
  window->FieldAt(CRegulatorWin::kRate).SetValue(10);
  LMessage(CNumVol_Fix, &window->FieldAt(CRegulatorWin::kRate), window.get()).Send();
  EXPECT_EQ(driver.RateSetting(), 10u);

  Bytes written;
  LVectorStrm stream(written);
  {
    LChunkWriter parent(stream, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  const Bytes kHead = {
      'M', 'D', 'U', 'I', 0, 0, 0, 28,  // parent: 'REGL' and 'DMUI'
      'R', 'E', 'G', 'L', 0, 0, 0, 4,   //
      0x02, 0x00,                       // 512 slots
      0x00, 0x0A,                       // 10 frames/s
      'D', 'M', 'U', 'I', 0, 0, 0, 8,   // then the window's place
  };
  // The parent's length of 28 is 12 bytes for 'REGL' with its header plus 16 for 'DMUI' with its
  // own. The last 8 bytes, the place itself, are counted but not compared.
  ASSERT_EQ(written.size(), kHead.size() + 8);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(kHead.size())), kHead);

  Bytes prefs;
  LVectorStrm prefs_stream(prefs);
  LPrefStore store(prefs_stream);
  LPrefNode node(store, "regulator");
  window->WriteKeys(node);
  // The fallback of 0 differs from both expected values, so a missing key fails here.
  EXPECT_EQ(node.GetInt("ratelmt", 0), 10);
  EXPECT_EQ(node.GetInt("dimmers", 0), 512);
}

}  // namespace

}  // namespace regulator_win_test
