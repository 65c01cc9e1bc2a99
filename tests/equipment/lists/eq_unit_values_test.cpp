/*
 * Checks how control values of instruments are edited directly in a DMX frame, and how those edits
 * are undone. Rig places three instruments back to back over a scene set; a control's value is
 * read from the slots at the instrument's base address plus the control's offset, high byte first.
 * Gang edits, copies and moves change the frame and, when given an undo host, record a step that
 * Undo and Redo replay. A listener collects the written slot ranges as they happen.
 */
#include "equipment/lists/eq_unit_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "equipment/model/eq_scn_set.h"
#include "tests/support/rec_support.h"

namespace {

// The scene set needs a lock to be built, but nothing here runs on a second thread, so locking can
// do nothing.
class NoLock final : public CEqWorkLock {
 public:
  void Lock() override {}
  void Unlock() override {}
};

// A 16-bit control at channels 1-2, a three-channel one at 3-5 and an
// 8-bit one at 6: footprint 6.
struct Rig {
  // With a footprint of 6, bases 1, 7 and 13 fill slots 1 to 18 without gaps, so slots from 19 up
  // are free for moves. The instruments are added without an undo host, which keeps the buffer
  // empty for the tests that count steps.
  Rig() : set(lock, CEqCtlChannelMap{{1, 2, 1}, {3, 3, 1}, {6, 1, 1}}), values(set) {
    values.SetValueListener([this](const CEqUnitValues::Written& written) { heard.push_back(written); });
    for (uint16_t base : {1, 7, 13}) set.AddInstrument(nullptr, -1, base);
  }
  bool Undo() { return undo.buffer.Replay(false); }
  bool Redo() { return undo.buffer.Replay(true); }
  std::vector<uint32_t> Column(size_t control) const {
    std::vector<uint32_t> out;
    for (size_t u = 0; u < set.InstrumentCount(); ++u) out.push_back(values.Value(u, control));
    return out;
  }

  // Members are built in declaration order: the set takes the lock and values takes the set, so
  // these must stay in this sequence.
  NoLock lock;
  rec_test::UndoHost undo;
  CEqScnSet set;
  CEqUnitValues values;
  std::vector<CEqUnitValues::Written> heard;
};

// The highest address is the last one where the whole footprint still fits in 512 slots: 512 - 24
// + 1 = 489.
TEST(EqUnitValues, ControlRangesAndAddressRange) {
  EXPECT_EQ(CEqUnitValues::ControlMax(1), 255u);
  EXPECT_EQ(CEqUnitValues::ControlMax(2), 65535u);
  EXPECT_EQ(CEqUnitValues::ControlMax(3), 65535u);  // the undo record and the runner take 16 bits
  EXPECT_EQ(CEqUnitValues::HighestAddress(24), 489u);
  EXPECT_EQ(CEqUnitValues::HighestAddress(1), 512u);
  EXPECT_EQ(CEqUnitValues::HighestAddress(512), 1u);
}

// Instrument 0 starts at 100, so a target of 200 moves the other by +100 and a target of 0 by
// -100. Thus 65500 becomes 65535, 250 becomes 255 on the 8-bit control, and 50 stops at 0 instead
// of wrapping.
TEST(EqUnitValues, RelativeGangEditClampsToTheControlRange) {
  struct Case {
    size_t control;
    uint32_t other_start;
    uint32_t other_expected;
  };
  for (const Case& c : {Case{0, 65500, 65535}, Case{1, 65500, 65535}, Case{2, 250, 255}, Case{0, 50, 0}}) {
    SCOPED_TRACE(c.control);
    Rig rig;
    rig.values.WriteValue(0, c.control, 100);
    rig.values.WriteValue(1, c.control, c.other_start);
    const std::vector<size_t> selection{0, 1};
    const uint32_t target = c.other_expected == 0 ? 0 : 200;
    rig.values.GangEdit(&rig.undo, c.control, 0, target, selection, true);
    EXPECT_EQ(rig.values.Value(0, c.control), target);
    EXPECT_EQ(rig.values.Value(1, c.control), c.other_expected);
    EXPECT_EQ(rig.values.Value(2, c.control), 0u);  // not selected
  }
}

TEST(EqUnitValues, ThreeChannelValueNeverPassesSixteenBitsInTheFrame) {
  Rig rig;
  rig.values.WriteValue(1, 1, 65500);
  const std::vector<size_t> selection{0, 1};
  rig.values.GangEdit(&rig.undo, 1, 0, 1000, selection, true);
  // Reads all three slots of the control, at base 7 plus offset 2. Unclamped, 65500 + 1000 = 66500
  // would carry into the top byte and show up here.
  EXPECT_EQ(rig.values.Frame().GetValue(7 + 2, 3, 1), 65535u);
}

// The two edits merge into one step, and instrument 1 is clamped on the way. Undo must therefore
// restore stored values: taking the total change of 200 back off 65535 would give 65335, not
// 65500.
TEST(EqUnitValues, UndoOfMergedGangEditsRestoresTheExactValues) {
  Rig rig;
  rig.values.WriteValue(0, 1, 100);
  rig.values.WriteValue(1, 1, 65500);
  rig.values.WriteValue(2, 1, 12345);
  const std::vector<size_t> selection{0, 1, 2};
  rig.values.GangEdit(&rig.undo, 1, 0, 200, selection, true);
  rig.values.GangEdit(&rig.undo, 1, 0, 300, selection, true);
  EXPECT_EQ(rig.Column(1), (std::vector<uint32_t>{300, 65535, 12545}));
  EXPECT_EQ(rig.undo.buffer.UndoCount(), 1u);
  ASSERT_TRUE(rig.Undo());
  EXPECT_EQ(rig.Column(1), (std::vector<uint32_t>{100, 65500, 12345}));
  ASSERT_TRUE(rig.Redo());
  EXPECT_EQ(rig.Column(1), (std::vector<uint32_t>{300, 65535, 12545}));
}

// Merging across selections would make a single undo return every value to 0. Kept apart, the
// first undo goes back to 10, 10, 0.
TEST(EqUnitValues, EditsOfAnotherSelectionStartANewUndoStep) {
  Rig rig;
  const std::vector<size_t> both{0, 1};
  const std::vector<size_t> all{0, 1, 2};
  rig.values.GangEdit(&rig.undo, 0, 0, 10, both, false);
  rig.values.GangEdit(&rig.undo, 0, 0, 20, all, false);
  EXPECT_EQ(rig.Column(0), (std::vector<uint32_t>{20, 20, 20}));
  ASSERT_TRUE(rig.Undo());
  EXPECT_EQ(rig.Column(0), (std::vector<uint32_t>{10, 10, 0}));
}

TEST(EqUnitValues, EditOfAnUnselectedInstrumentSetsOnlyIt) {
  Rig rig;
  const std::vector<size_t> selection{0, 1};
  EXPECT_EQ(rig.values.GangEdit(&rig.undo, 2, 2, 77, selection, false), (std::vector<size_t>{2}));
  EXPECT_EQ(rig.Column(2), (std::vector<uint32_t>{0, 0, 77}));
}

// The edit reports one range per instrument reached, starting at the slot of the control, and it
// does so without an undo host too.
TEST(EqUnitValues, ListenerHearsEveryWrittenSlotRange) {
  Rig rig;
  const std::vector<size_t> selection{1, 2};
  rig.values.GangEdit(nullptr, 0, 1, 0x1234, selection, false);
  ASSERT_EQ(rig.heard.size(), 2u);
  EXPECT_EQ(rig.heard[0].slot, 7u);
  EXPECT_EQ(rig.heard[1].slot, 13u);
  EXPECT_EQ(rig.heard[1].count, 2u);
  EXPECT_EQ(rig.heard[1].value, 0x1234u);
  EXPECT_EQ(rig.values.Frame()[13], 0x12);
  EXPECT_EQ(rig.values.Frame()[14], 0x34);
}

// Slots 13 to 18 move to 17 to 22, sharing 17 and 18. Copying upwards slot by slot would put 10
// into slot 17 before its own 14 had been read; moving down, the same happens when copying from
// the top.
TEST(EqUnitValues, MovingOntoItsOwnRangeKeepsTheValues) {
  Rig rig;
  for (uint32_t k = 0; k < 6; ++k) rig.values.Frame()[13 + k] = static_cast<uint8_t>(10 + k);
  // Moves by 4 channels, up and then down again: the ranges overlap both ways.
  EXPECT_EQ(rig.values.MoveInstrument(&rig.undo, 2, 17, false), 17u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(rig.values.Frame()[17 + k], 10 + k) << k;
  EXPECT_EQ(rig.set.Instrument(2)->Base(), 17u);
  EXPECT_EQ(rig.values.MoveInstrument(&rig.undo, 2, 13, false), 13u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(rig.values.Frame()[13 + k], 10 + k) << k;
}

TEST(EqUnitValues, UndoOfAnOverlappingMovePutsBackAddressAndSlots) {
  Rig rig;
  for (uint32_t k = 0; k < 6; ++k) rig.values.Frame()[13 + k] = static_cast<uint8_t>(10 + k);
  rig.values.Frame()[22] = 99;  // a slot the move overwrites
  // A copy of the whole frame, so the comparison after undo also covers slot 22, which lies
  // outside the old range.
  std::vector<uint8_t> before(rig.values.Frame().Data().begin(), rig.values.Frame().Data().end());
  rig.values.MoveInstrument(&rig.undo, 2, 17, false);
  ASSERT_TRUE(rig.Undo());
  EXPECT_EQ(rig.set.Instrument(2)->Base(), 13u);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.values.Frame().Data().begin()));
  ASSERT_TRUE(rig.Redo());
  EXPECT_EQ(rig.set.Instrument(2)->Base(), 17u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(rig.values.Frame()[17 + k], 10 + k) << k;
}

// For a footprint of 6 the top address is 507, so 600 is held there and 0 is raised to 1. With the
// last argument true the values stay behind: the 99 from slot 1 doesn't reach slot 507.
TEST(EqUnitValues, AddressIsHeldToTheValidRangeAndPassThroughLeavesValues) {
  Rig rig;
  rig.values.Frame()[1] = 99;
  EXPECT_EQ(rig.values.MoveInstrument(nullptr, 0, 600, true), 507u);
  EXPECT_EQ(rig.values.Frame()[507], 0);
  EXPECT_EQ(rig.values.MoveInstrument(nullptr, 0, 0, false), 1u);
}

TEST(EqUnitValues, FootprintPastTheLastSlotIsDropped) {
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t k = 0; k < 24; ++k) frame[100 + k] = static_cast<uint8_t>(1 + k);
  // Slots 500 to 523 would be needed, but the frame ends at 512, so only the first 13 values
  // arrive.
  CEqUnitValues::MoveFootprint(frame, 100, 500, 24);
  for (uint32_t k = 0; k < 13; ++k) EXPECT_EQ(frame[500 + k], 1 + k) << k;
  EXPECT_EQ(frame.Length(), CDmxFrame::kMaxLength);
}

// The source, instrument 0, is left out of the returned list although it is selected. One undo
// brings back both controls, so the copy isn't recorded per control or per instrument.
TEST(EqUnitValues, CopyValuesIsOneUndoStep) {
  Rig rig;
  rig.values.WriteValue(0, 0, 40000);
  rig.values.WriteValue(0, 2, 9);
  const std::vector<size_t> selection{0, 1, 2};
  EXPECT_EQ(rig.values.CopyValues(&rig.undo, 0, selection), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(rig.Column(0), (std::vector<uint32_t>{40000, 40000, 40000}));
  EXPECT_EQ(rig.Column(2), (std::vector<uint32_t>{9, 9, 9}));
  ASSERT_TRUE(rig.Undo());
  EXPECT_EQ(rig.Column(0), (std::vector<uint32_t>{40000, 0, 0}));
  EXPECT_EQ(rig.Column(2), (std::vector<uint32_t>{9, 0, 0}));
}

}  // namespace
