#include "remote/rdm/rdm_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rdm_log_test {

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kRdm = {0xCC, 0x01, 0x18, 0x4A};
const Bytes kDmx = {0x00, 0xFF, 0x10};

TEST(RdmPacketLog, DmxFramesBetweenMessagesShareOneEntry) {
  for (uint32_t dmx_frames : {1u, 3u, 1000u}) {
    CRdmPacketLog log;
    log.Add(10, kRdm);
    for (uint32_t i = 0; i < dmx_frames; ++i) log.Add(20 + i, kDmx);
    log.Add(5000, kRdm);
    ASSERT_EQ(log.Count(), 3u) << dmx_frames;
    EXPECT_EQ(log.Get(0).size, kRdm.size());
    EXPECT_EQ(Bytes(log.Get(0).bytes.begin(), log.Get(0).bytes.end()), kRdm);
    const CRdmPacketLog::Entry levels = log.Get(1);
    EXPECT_TRUE(levels.bytes.empty());
    EXPECT_EQ(levels.size + 1, dmx_frames);  // the entry stands for size + 1 frames
    EXPECT_EQ(levels.time, 20u);              // the first frame's time
    EXPECT_EQ(log.Get(2).time, 5000u);
  }
}

TEST(RdmPacketLog, ClearEmptiesAndTheNextDmxFrameStartsAnEntry) {
  CRdmPacketLog log;
  log.Add(1, kDmx);
  log.Add(2, Bytes{});  // an empty frame is ignored
  log.Add(3, kDmx);
  ASSERT_EQ(log.Count(), 1u);
  log.Clear();
  EXPECT_EQ(log.Count(), 0u);
  log.Add(4, kDmx);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Get(0).size, 0u);
  EXPECT_EQ(log.Get(0).time, 4u);
  // The logged bytes are a copy: the caller's frame may change.
  Bytes frame = kRdm;
  log.Add(5, frame);
  frame[0] = 0x17;
  EXPECT_EQ(log.Get(1).bytes[0], 0xCC);
}

}  // namespace

}  // namespace rdm_log_test
