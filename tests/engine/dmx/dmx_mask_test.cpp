/*
 * Tests the slot mask and the merge of several senders into one frame. A mask bit takes its slot
 * away from the copy and highest-level merges and gives it to change tracking, where the sender
 * that changed the slot last wins. Tracking compares new slots with the same sender's previous
 * frame, so each sender needs a record of its own that lives from call to call. Tables with worked
 * levels come first; then random operations run against a plain slot-by-slot model, and both must
 * hold the same bytes after each step.
 */
#include "engine/dmx/dmx_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_mask_test {

namespace {

using Mode = CDmxMaskedFrame::Mode;

// A sender's frame with start code 0 and the given slots (slot 1 first).
DmxFrame Frame(std::initializer_list<uint8_t> slots) {
  DmxFrame frame;
  // The length counts the start code at index 0, so three slots give length 4 and an empty list
  // gives length 1.
  frame.length = static_cast<uint16_t>(slots.size() + 1);
  frame.data[0] = 0;
  uint32_t i = 1;
  for (uint8_t level : slots) frame.data[i++] = level;
  return frame;
}

std::vector<uint8_t> Slots(const DmxFrame& frame) {
  // Leaves out the start code. The frame must have a length of at least 1, or the range would end
  // before it begins.
  return {frame.data.begin() + 1, frame.data.begin() + frame.Length()};
}

DmxMask MaskOf(std::initializer_list<uint32_t> slots) {
  DmxMask mask;
  for (uint32_t slot : slots) mask.Set(slot);
  return mask;
}

DmxMask FullMask() {
  DmxMask mask;
  // Sets all 512 bits: 64 bytes of eight slots each.
  mask.bits.fill(0xff);
  return mask;
}

TEST(DmxMask, BitsMapOntoSlotsOneTo512) {
  DmxMask mask;
  mask.Set(1);
  EXPECT_EQ(mask.bits[0], 0x01);
  mask.Set(9);
  EXPECT_EQ(mask.bits[1], 0x01);
  // Slot s sits in byte (s - 1) / 8 at bit (s - 1) % 8, so slot 512 is byte 63, bit 7, which reads
  // 0x80.
  mask.Set(512);  // the last bit of the last byte
  EXPECT_EQ(mask.bits[63], 0x80);
  // Slots 0 and 513 have no bit. Setting them must change nothing, and testing them gives false.
  mask.Set(0);
  mask.Set(513);
  EXPECT_TRUE(mask.Test(512));
  EXPECT_FALSE(mask.Test(513));
  EXPECT_FALSE(mask.Test(0));

  DmxMask other = MaskOf({2});
  other.Or(mask);
  EXPECT_TRUE(other.Test(1) && other.Test(2) && other.Test(9) && other.Test(512));
  EXPECT_FALSE(other.Test(3));
  other.Clear();
  EXPECT_FALSE(other.Any());
}

TEST(DmxMask, ModeFollowsTheBitsSet) {
  struct Case {
    DmxMask mask;
    Mode mode;
  };
  // Differs from a full mask in its very last bit, so a mode check that stops early would take it
  // for one.
  DmxMask all_but_last = FullMask();
  all_but_last.Set(512, false);
  const Case cases[] = {
      {DmxMask{}, Mode::kNone},     {FullMask(), Mode::kAll},    {MaskOf({1}), Mode::kSome},
      {MaskOf({512}), Mode::kSome}, {all_but_last, Mode::kSome},
  };
  for (const Case& c : cases) {
    CDmxMaskedFrame merged;
    merged.SetMask(c.mask);
    EXPECT_EQ(merged.GetMode(), c.mode);
  }
}

TEST(DmxMask, ExtendGrowsWithZerosAndNeverShrinks) {
  DmxFrame frame = Frame({5, 6, 7});
  // Index 4 is the first byte past the length of 4. Growing to 6 must clear it, or the old 99
  // would show up as a level.
  frame.data[4] = 99;  // stale byte beyond the length
  frame.Extend(6);
  EXPECT_EQ(Slots(frame), (std::vector<uint8_t>{5, 6, 7, 0, 0}));
  frame.Extend(2);
  EXPECT_EQ(frame.length, 6);
  // Growth stops at 513, the start code plus 512 slots.
  frame.Extend(600);
  EXPECT_EQ(frame.length, 513);
}

// One table for MergeFrom and MergeMax: the merged frame starts as `start`,
// takes `first` with MergeFrom and then `second` with MergeMax.
TEST(DmxMaskedMerge, MergeFromAndMergeMaxFollowTheMode) {
  struct Case {
    const char* what;
    DmxMask mask;
    DmxFrame start;
    DmxFrame first;
    DmxFrame second;
    std::vector<uint8_t> expected;
  };
  // In the second case the twelve 1s are replaced by {9, 9}, then the frame grows to three slots:
  // max(9, 0), max(9, 0), max(0, 4). In the sixth, slots 3 and 5 lie beyond the two-slot source
  // and drop to 0, while masked slot 4 keeps its 7. An empty second source leaves the result of
  // the first step as it is.
  const Case cases[] = {
      {"no mask: highest level per slot",
       DmxMask{},
       Frame({}),
       Frame({10, 200, 30}),
       Frame({50, 20, 30}),
       {50, 200, 30}},
      {"no mask: the first source's length, then grown by the second",
       DmxMask{},
       Frame({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
       Frame({9, 9}),
       Frame({0, 0, 4}),
       {9, 9, 4}},
      {"no mask: the second only touches slots below its length",
       DmxMask{},
       Frame({}),
       Frame({10, 20, 30}),
       Frame({40}),
       {40, 20, 30}},
      {"every bit set: nothing moves",
       FullMask(),
       Frame({7, 7}),
       Frame({100, 100, 100}),
       Frame({200, 200, 200}),
       {7, 7}},
      {"some bits: masked slots keep their value",
       MaskOf({2}),
       Frame({7, 7, 7}),
       Frame({100, 100, 100}),
       Frame({50, 250, 150}),
       {100, 7, 150}},
      {"some bits: a shorter source zeroes unmasked slots beyond it",
       MaskOf({4}),
       Frame({7, 7, 7, 7, 7}),
       Frame({1, 2}),
       Frame({}),
       {1, 2, 0, 7, 0}},
      {"some bits: the frame grows to the source",
       MaskOf({1}),
       Frame({8}),
       Frame({1, 2, 3}),
       Frame({}),
       {8, 2, 3}},
  };
  for (const Case& c : cases) {
    CDmxMaskedFrame merged;
    merged.SetMask(c.mask);
    merged.Frame() = c.start;
    merged.MergeFrom(c.first);
    merged.MergeMax(c.second);
    EXPECT_EQ(Slots(merged.Frame()), c.expected) << c.what;
  }
}

TEST(DmxMaskedMerge, MergeFromCopiesTheWholeRecordWithoutMask) {
  CDmxMaskedFrame merged;
  merged.Frame() = Frame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  DmxFrame source = Frame({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  // A start code unlike the old one shows that the copy takes the whole record and not just the
  // slots.
  source.data[0] = 0xCC;
  merged.MergeFrom(source);
  EXPECT_EQ(merged.Frame().length, 11);  // exactly 10 slots, though it was longer
  EXPECT_EQ(merged.Frame().data[0], 0xCC);
}

TEST(DmxMaskedMerge, MaskCoversSlot512Exactly) {
  CDmxMaskedFrame merged;
  merged.SetMask(MaskOf({512}));
  DmxFrame full;
  full.length = 513;
  full.data.fill(0);
  merged.Frame() = full;
  merged.Frame().data[512] = 33;
  DmxFrame source;
  source.length = 513;
  source.data.fill(200);
  // Slot 511 is free and takes 200 while its neighbour 512 is masked and keeps 33, so a mask
  // shifted by one slot would fail here.
  merged.MergeFrom(source);
  EXPECT_EQ(merged.Frame().data[511], 200);
  EXPECT_EQ(merged.Frame().data[512], 33);
}

// Two senders A and B feed the merge; each keeps its previous frame.
TEST(DmxMaskedMerge, LatestChangeWinsOnMaskedSlots) {
  CDmxMaskedFrame merged;
  merged.SetMask(MaskOf({1}));
  DmxFrame previous_a;
  DmxFrame previous_b;

  const std::vector<uint8_t> a1 = {100, 10};
  // The sender's previous frame is still empty, so its slot 1 counts as 0 and 100 is a change.
  merged.TrackChanges(a1, previous_a);
  EXPECT_EQ(merged.Frame().data[1], 100);
  EXPECT_EQ(merged.Frame().data[2], 0);  // unmasked: left to the HTP merge

  const std::vector<uint8_t> b1 = {30, 90};
  merged.TrackChanges(b1, previous_b);
  EXPECT_EQ(merged.Frame().data[1], 30);  // B changed slot 1 last

  // The comparison is with A's own previous frame, not with the merged one. A sent 100 before and
  // sends 100 again, so B's 30 stays although it differs.
  merged.TrackChanges(a1, previous_a);  // A repeats itself: no change, B keeps it
  EXPECT_EQ(merged.Frame().data[1], 30);

  const std::vector<uint8_t> a2 = {101, 10};
  merged.TrackChanges(a2, previous_a);
  EXPECT_EQ(merged.Frame().data[1], 101);
  EXPECT_EQ(Slots(previous_a), a2);
}

TEST(DmxMaskedMerge, TrackChangesWithEveryBitSetAndShorterFrames) {
  CDmxMaskedFrame merged;
  merged.SetMask(FullMask());
  DmxFrame previous;
  const std::vector<uint8_t> first = {10, 20, 0, 40};
  merged.TrackChanges(first, previous);
  EXPECT_EQ(Slots(merged.Frame()), first);

  const std::vector<uint8_t> shorter = {10};
  // Only slot 1 is sent, so slots 2 to 4 count as dropped. The merged frame keeps its length of 5,
  // while the sender's record shrinks to 2.
  merged.TrackChanges(shorter, previous);
  // Slots 2 and 4 were held up by this sender and are released; slot 3 was 0.
  EXPECT_EQ(Slots(merged.Frame()), (std::vector<uint8_t>{10, 0, 0, 0}));
  EXPECT_EQ(previous.length, 2);
}

TEST(DmxMaskedMerge, TrackChangesWithoutMaskOnlyRemembersTheSender) {
  CDmxMaskedFrame merged;
  DmxFrame previous = Frame({1, 2, 3, 4});
  previous.data[0] = 0xCC;
  const std::vector<uint8_t> slots = {7, 8};
  merged.TrackChanges(slots, previous);
  EXPECT_EQ(previous.length, 3);
  EXPECT_EQ(previous.data[0], 0);
  EXPECT_EQ(Slots(previous), slots);
  // Without a mask the merged frame is not even extended; its slots are left to the other two
  // merges.
  EXPECT_EQ(merged.Frame().length, 0);

  // More than 512 slots from outside: only 512 are taken.
  const std::vector<uint8_t> too_many(600, 5);
  merged.TrackChanges(too_many, previous);
  EXPECT_EQ(previous.length, 513);
}

// The merge one slot at a time, as the header describes it; the block-wise
// merge must match it byte for byte.
class ReferenceMerge {
 public:
  void SetMask(const DmxMask& mask) { m_mask = mask; }

  void MergeFrom(const DmxFrame& source) {
    if (!m_mask.Any()) {
      // Copies the bytes beyond the length and the start code too, which the later comparison of
      // whole records relies on.
      m_frame = source;
      return;
    }
    if (m_mask.All()) return;
    const uint32_t length = source.Length();
    // Must come before the loops: the slots added here start at 0, and masked ones among them stay
    // at 0.
    m_frame.Extend(length);
    for (uint32_t i = 1; i < length; ++i)
      if (!m_mask.Test(i)) m_frame.data[i] = source.data[i];
    // A source of length 0 would start this loop at index 0, where the mask test is false, and so
    // clear the start code. The lower bound of 1 prevents that.
    for (uint32_t i = std::max<uint32_t>(length, 1); i < m_frame.Length(); ++i)
      if (!m_mask.Test(i)) m_frame.data[i] = 0;
  }

  // An empty mask needs no case of its own, since the test below then lets each slot through.
  // Slots beyond the source keep their level, as if it had sent 0 there.
  void MergeMax(const DmxFrame& source) {
    if (m_mask.All()) return;
    const uint32_t length = source.Length();
    m_frame.Extend(length);
    for (uint32_t i = 1; i < length; ++i)
      if (!m_mask.Test(i)) m_frame.data[i] = std::max(m_frame.data[i], source.data[i]);
  }

  void TrackChanges(const std::vector<uint8_t>& slots, DmxFrame& previous) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(slots.size(), 512));
    if (!m_mask.Any()) {
      previous.data[0] = 0;
    } else {
      // Both frames grow before any comparison, so a slot new to this sender is compared with 0:
      // sending 0 there is no change, sending 5 is one.
      m_frame.Extend(n + 1);
      previous.Extend(n + 1);
      for (uint32_t i = 1; i <= n; ++i)
        if (m_mask.Test(i) && slots[i - 1] != previous.data[i]) m_frame.data[i] = slots[i - 1];
      // Taken after both extensions. Beyond the new slots, only those that both frames hold can be
      // released, and of these only the ones this sender last had above 0.
      const uint32_t end = std::min(m_frame.Length(), previous.Length());
      for (uint32_t i = n + 1; i < end; ++i)
        if (m_mask.Test(i) && previous.data[i] != 0) m_frame.data[i] = 0;
    }
    // Comes last because the loops above still need the old levels. Old bytes past the new length
    // stay in the record, hidden by its length.
    for (uint32_t i = 1; i <= n; ++i) previous.data[i] = slots[i - 1];
    previous.length = static_cast<uint16_t>(n + 1);
  }

  const DmxFrame& Frame() const { return m_frame; }

 private:
  DmxMask m_mask;
  DmxFrame m_frame;
};

bool SameRecord(const DmxFrame& a, const DmxFrame& b) {
  // Compares the bytes beyond the length as well, so the merge must also leave the same leftovers
  // there as the model.
  return a.length == b.length && a.data == b.data;
}

// Random masks, lengths and levels, weighted towards the block edges (slots
// 32/33, 480/481, 512, lengths 0, 1 and 513), whole blocks masked or free,
// and senders that repeat most of their previous frame.
TEST(DmxMaskedMerge, BlockWiseMergeMatchesTheSlotBySlotDefinition) {
  // A fixed seed, and a plain remainder instead of a library distribution, repeat the same run
  // each time, so a reported trial and step can be found again. The bound must not be 0.
  std::mt19937 random(14);
  auto pick = [&](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
  const uint32_t kEdgeLengths[] = {0, 1, 2, 32, 33, 34, 64, 65, 480, 481, 482, 512, 513};
  auto length = [&] { return pick(2) ? kEdgeLengths[pick(std::size(kEdgeLengths))] : pick(514); };
  // Two times in three the level is 0 to 3, so equal levels and zeros are frequent and the
  // unchanged and released cases really occur.
  auto level = [&] { return static_cast<uint8_t>(pick(3) ? pick(4) : pick(256)); };
  auto random_mask = [&] {
    DmxMask mask;
    switch (pick(4)) {
      case 0:
        return mask;
      case 1:
        return FullMask();
      default:
        break;
    }
    for (uint32_t block = 0; block < 16; ++block) {
      // Sixteen blocks of 32 cover all slots: block 0 is slots 1 to 32 and block 15 is slots 481
      // to 512.
      const uint32_t first = block * 32 + 1;
      switch (pick(4)) {
        case 0:  // no slot of the block
          break;
        case 1:  // every slot of the block
          for (uint32_t slot = first; slot < first + 32; ++slot) mask.Set(slot);
          break;
        case 2:  // its edges
          mask.Set(first);
          mask.Set(first + 31);
          break;
        default:
          for (uint32_t slot = first; slot < first + 32; ++slot) mask.Set(slot, pick(2));
      }
    }
    return mask;
  };
  auto random_frame = [&] {
    DmxFrame frame;
    frame.length = static_cast<uint16_t>(length());
    // Fills bytes past the length too, so leftovers that wrongly become levels when a frame grows
    // are noticed.
    for (uint8_t& byte : frame.data) byte = level();
    return frame;
  };

  constexpr int kSenders = 3;
  for (int trial = 0; trial < 200; ++trial) {
    CDmxMaskedFrame merged;
    ReferenceMerge reference;
    DmxFrame previous[kSenders];
    DmxFrame reference_previous[kSenders];
    std::vector<uint8_t> last_sent[kSenders];
    for (int step = 0; step < 40; ++step) {
      // Out of ten values, one changes the mask, two copy, two take the maximum and five track a
      // sender. The mask changes in mid-run, while the merged frame and the senders' records carry
      // over.
      const uint32_t op = pick(10);
      const int sender = static_cast<int>(pick(kSenders));
      if (op == 0) {
        const DmxMask mask = random_mask();
        merged.SetMask(mask);
        reference.SetMask(mask);
      } else if (op < 3) {
        const DmxFrame source = random_frame();
        merged.MergeFrom(source);
        reference.MergeFrom(source);
      } else if (op < 5) {
        const DmxFrame source = random_frame();
        merged.MergeMax(source);
        reference.MergeMax(source);
      } else {
        std::vector<uint8_t>& slots = last_sent[sender];
        // The empty check also guards the branch below, which picks an index by a remainder of the
        // size.
        if (slots.empty() || pick(4) == 0) {
          // One new length in five is 513 to 612, to reach the cut at 512 slots.
          slots.resize(pick(5) == 0 ? 513 + pick(100) : length());
          for (uint8_t& byte : slots) byte = level();
        } else {
          // Changes at most three slots; with none, the sender repeats its last frame exactly.
          for (uint32_t k = pick(4); k > 0; --k) slots[pick(slots.size())] = level();
        }
        merged.TrackChanges(slots, previous[sender]);
        reference.TrackChanges(slots, reference_previous[sender]);
        ASSERT_TRUE(SameRecord(previous[sender], reference_previous[sender]))
            << "trial " << trial << " step " << step;
      }
      ASSERT_TRUE(SameRecord(merged.Frame(), reference.Frame()))
          << "trial " << trial << " step " << step << " op " << op;
    }
  }
}

}  // namespace

}  // namespace dmx_mask_test
