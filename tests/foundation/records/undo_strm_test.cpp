/*
 * Exercises the undo buffer by recording small edits, replaying them and checking what the restore
 * routines saw. A record opens with a CUndoStrm on a host, takes its values in writing order and
 * ends when that object goes out of scope; a record opened meanwhile lands inside it.
 * Replay(false) undoes the newest step and Replay(true) redoes the one last undone, calling the
 * registered routine, which pops values from the end or reads them from the start. Routines hand
 * results back through globals and function statics, which outlive a single test. The ring tests
 * check a size-limited buffer, one with random edits against a model.
 */
#include "foundation/records/undo_strm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace undo_strm_test {

namespace {

using rec_test::UndoHost;

// ---- A value that records set: u32 old, u32 new ------------------------------

uint32_t g_value = 0;
// LogName appends to this during a replay, and lines from earlier tests may still be in it, so a
// test that compares it clears it first.
std::vector<std::string> g_log;

// Takes two values off the stream in either direction and uses the second. Forwards the record
// gives old, then new; backwards it gives new, then old. In a record that merged several edits the
// same calls give the first old and the last new value.
void RestoreValue(uint64_t, CUndoStrm& stream, bool redo) {
  uint32_t value = 0;
  if (redo) {
    (void)stream.ReadU32();
    value = stream.ReadU32();
  } else {
    (void)stream.PopU32();
    value = stream.PopU32();
  }
  // A stream that ran out has delivered no usable value, so g_value is left alone.
  if (!stream.Failed()) g_value = value;
}

// Sets g_value, recording old and new under `host`.
void SetValue(LHandler* host, uint32_t value, uint32_t merge = CUndoStrm::kMergeNone) {
  // Read before the record opens, because the choice of group mode depends on whether the value
  // changes.
  const uint32_t old = g_value;
  {
    // kGroupUnchanged marks an edit that sets the value already there. Such a record is dropped
    // when it stands on its own but kept when it lies inside another.
    CUndoStrm entry(host, 0, CUndoStrm::RegisterRestore(&RestoreValue), "Set",
                    old == value ? CUndoStrm::kGroupUnchanged : CUndoStrm::kGroupNone, merge);
    entry.WriteU32(old);
    // Divides the record into the part that a merge keeps from the first edit and the part it
    // takes from the last, so it has to stand between the two values. Edits from 1 to 2 and from 2
    // to 3 then replay as 1 and 3.
    entry.ClearSkip();
    entry.WriteU32(value);
  }
  g_value = value;
}

// Reads nothing from the stream. The context given at recording serves as the id in the log, as in
// "undo 3".
void LogName(uint64_t context, CUndoStrm&, bool redo) {
  g_log.push_back(std::string(redo ? "redo " : "undo ") + std::to_string(context));
}

// Leaves one finished record, as the entry ends with the function. Called while another record is
// open on the same host, it adds a nested one. The byte is mere payload.
void Logged(LHandler* host, uint64_t id, uint32_t merge = CUndoStrm::kMergeNone) {
  CUndoStrm entry(host, id, CUndoStrm::RegisterRestore(&LogName), "Log", CUndoStrm::kGroupNone, merge);
  entry.WriteU8(0);
}

TEST(UndoStrm, AnEditThatChangesNothingRecordsNothing) {
  UndoHost host;
  // Set directly, so the starting value leaves no record.
  g_value = 5;
  SetValue(&host, 5);
  EXPECT_FALSE(host.buffer.CanUndo());
  SetValue(&host, 6);
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  {
    // Inside another record it is kept: the group replays it.
    CUndoStrmGroup group(&host, "Group");
    // The value is already 6, so the group holds nothing but an unchanged edit and still counts as
    // the second record.
    SetValue(&host, 6);
  }
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
}

TEST(UndoStrm, WithoutAnAnsweringBufferNothingIsRecorded) {
  LHandler lonely;
  // A plain handler without a buffer and a null host both give an entry that records nothing, so
  // editing code can write to it without asking first.
  CUndoStrm entry(&lonely, 0, CUndoStrm::RegisterRestore(&RestoreValue), "Set");
  EXPECT_FALSE(entry.IsRecording());
  entry.WriteU32(1);  // does nothing
  CUndoStrm none(nullptr, 0, 1, "x");
  EXPECT_FALSE(none.IsRecording());
}

TEST(UndoStrm, MergedEditsKeepTheFirstOldAndTheLastNewValue) {
  UndoHost host;
  g_value = 1;
  // Starts the record that the next two edits join. The value goes 1, 2, 3, 4, and the merged
  // record keeps 1 as the old value and 4 as the new one.
  SetValue(&host, 2, CUndoStrm::kMergeNone);
  SetValue(&host, 3, CUndoStrm::kMergeContinue);
  SetValue(&host, 4, CUndoStrm::kMergeContinue);
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(g_value, 1u);
  ASSERT_TRUE(host.buffer.Replay(true));
  EXPECT_EQ(g_value, 4u);
  // After an undo or redo step nothing merges into the replayed record.
  SetValue(&host, 5, CUndoStrm::kMergeContinue);
  // Although this edit asked to merge, it stands as a second record, so the step from 1 to 4 can
  // still be undone by itself.
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
}

// Each scenario would merge but for one rule, so each rule is checked on its
// own.
TEST(UndoStrm, OnlyAlikeRecordsMerge) {
  {
    UndoHost host;
    // The routine and the layout are the same; only the context differs, 1 against 2.
    Logged(&host, 1);
    Logged(&host, 2, CUndoStrm::kMergeContinue);
    EXPECT_EQ(host.buffer.UndoCount(), 2u) << "a record of another context merged";
  }
  {
    UndoHost host;
    g_value = 0;
    // Here both contexts are 0 and only the restore routines differ.
    Logged(&host, 0);
    SetValue(&host, 1, CUndoStrm::kMergeContinue);
    EXPECT_EQ(host.buffer.UndoCount(), 2u) << "a record of another restore routine merged";
  }
  {
    UndoHost host;
    g_value = 0;
    {
      // A record begun with merge mode 0 inside another sets the barrier flag
      // of the record that holds it.
      CUndoStrm outer(&host, 0, CUndoStrm::RegisterRestore(&RestoreValue), "Set");
      // The outer record holds an old and a new value like one of SetValue, with the same context
      // and routine, so nothing but the barrier inside it stands in the way of the merge.
      outer.WriteU32(0);
      { CUndoStrm barrier(&host, 9, CUndoStrm::RegisterRestore(&LogName), "", CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier); }
      outer.WriteU32(1);
    }
    // Brings the value in line with the step from 0 to 1 that the record describes, without adding
    // another record.
    g_value = 1;
    SetValue(&host, 2, CUndoStrm::kMergeContinue);
    EXPECT_EQ(host.buffer.UndoCount(), 2u) << "a record merged into one that holds a barrier";
  }
}

TEST(UndoStrm, AGroupUndoesInReverseAndRedoesInOrder) {
  UndoHost host;
  {
    CUndoStrmGroup group(&host, "Three");
    // Recorded while the group is open, the three become parts of it, which is why the count below
    // is 1.
    for (uint64_t id = 1; id <= 3; ++id) Logged(&host, id);
  }
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  EXPECT_EQ(host.buffer.NextName(false).View(), "Three");
  g_log.clear();
  // One step replays all three. Undo has to run from the last to the first, because a later edit
  // may build on an earlier one, and redo runs the other way for the same reason.
  ASSERT_TRUE(host.buffer.Replay(false));
  ASSERT_TRUE(host.buffer.Replay(true));
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 3", "undo 2", "undo 1", "redo 1", "redo 2", "redo 3"}));
}

TEST(UndoStrm, AGroupInsideARecordFollowsTheGroupsItMergedWith) {
  UndoHost host;
  const uint32_t group_replay = CUndoStrm::kReplayGroup;
  // The holder of the second pass has the same context and routine as that of the first and asks
  // to merge, so a single record ends up with 1 and 2 from the first pass and 3 and 4 from the
  // second.
  for (uint64_t first : {1u, 3u}) {
    // Each record holds a group record; the second merges into the first.
    CUndoStrm holder(&host, 77, group_replay, "Holder", CUndoStrm::kGroupInside,
                     first == 1 ? CUndoStrm::kMergeNone : CUndoStrm::kMergeContinue);
    Logged(&host, first);
    Logged(&host, first + 1);
  }
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  g_log.clear();
  // This one step has to cross from the merged part into the earlier one: 4 and 3 are undone, then
  // 2 and 1.
  ASSERT_TRUE(host.buffer.Replay(false));
  ASSERT_TRUE(host.buffer.Replay(true));
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 4", "undo 3", "undo 2", "undo 1", "redo 1", "redo 2",
                                             "redo 3", "redo 4"}));
}

TEST(UndoStrm, PairedReplayAppliesTheBeforeOrTheAfterRecord) {
  UndoHost host;
  {
    // With kReplayNested only one of the two nested records is replayed, the first for undo and
    // the last for redo. Where just one is nested, it serves for both directions.
    CUndoStrm pair(&host, 0, CUndoStrm::kReplayNested, "Pair");
    Logged(&host, 1);  // before
    Logged(&host, 2);  // after
  }
  {
    CUndoStrm single(&host, 0, CUndoStrm::kReplayNested, "Single");
    Logged(&host, 5);
  }
  g_log.clear();
  // Undo starts with the newest step, so the single record gives "undo 5" before the pair gives
  // "undo 1". Redo starts with the pair, giving "redo 2", and ends with "redo 5".
  host.buffer.Replay(false);
  host.buffer.Replay(false);
  host.buffer.Replay(true);
  host.buffer.Replay(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 5", "undo 1", "redo 2", "redo 5"}));
}

TEST(UndoStrm, PairedReplayUndoesBothRecordsWhenTheAfterRecordHoldsABarrier) {
  UndoHost host;
  {
    CUndoStrm pair(&host, 0, CUndoStrm::kReplayNested, "Pair");
    Logged(&host, 1);                             // before
    // The barrier changes undo only: 2 is now undone before 1, where a plain pair would skip it.
    // Redo still applies 2 alone.
    Logged(&host, 2, CUndoStrm::kMergeBarrier);   // after, flagged
  }
  {
    CUndoStrm pair(&host, 0, CUndoStrm::kReplayNested, "Pair");
    Logged(&host, 3);  // before
    {
      // The barrier is a record nested inside the after record.
      CUndoStrm after(&host, 0, CUndoStrm::kReplayGroup, "");
      Logged(&host, 4);
      Logged(&host, 5, CUndoStrm::kMergeBarrier);
    }
  }
  g_log.clear();
  ASSERT_TRUE(host.buffer.Replay(false));
  ASSERT_TRUE(host.buffer.Replay(false));
  ASSERT_TRUE(host.buffer.Replay(true));
  ASSERT_TRUE(host.buffer.Replay(true));
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 5", "undo 4", "undo 3", "undo 2", "undo 1", "redo 2",
                                             "redo 4", "redo 5"}));
}

TEST(UndoStrm, NothingIsRecordedWhileAStepReplays) {
  UndoHost host;
  // The lambda below captures nothing, so it reaches the host through a static.
  static UndoHost* s_host = nullptr;
  s_host = &host;
  auto restore = [](uint64_t, CUndoStrm&, bool) { Logged(s_host, 99); };
  {
    CUndoStrm entry(&host, 0, CUndoStrm::RegisterRestore(restore), "Replays");
    entry.WriteU8(1);
  }
  EXPECT_TRUE(host.buffer.Replay(false));
  // Had the routine's own call been recorded, it would be counted here, or it would have dropped
  // the redo step checked next, as a new record does.
  EXPECT_EQ(host.buffer.UndoCount(), 0u);
  EXPECT_EQ(host.buffer.RedoCount(), 1u);
}

TEST(UndoStrm, ValuesReadBackForwardsAndBackwards) {
  UndoHost host;
  static std::vector<std::string> s_seen;
  auto restore = [](uint64_t, CUndoStrm& stream, bool redo) {
    LGrowBuffer<uint8_t> block;
    std::string seen;
    // Redo takes the values in the order they were written and undo in exactly the opposite order,
    // but both build the text in the same order, so one expected string fits the two results. The
    // extra read that ends either branch goes beyond the data and must set the failed state, hence
    // the suffix.
    if (redo) {
      const uint8_t u8 = stream.ReadU8();
      const uint16_t u16 = stream.ReadU16();
      const uint32_t u32 = stream.ReadU32();
      const float f = stream.ReadF32();
      const uint64_t u64 = stream.ReadU64();
      const std::string text = stream.ReadString().ToString();
      const uint32_t n = stream.ReadBlock(block);
      seen += std::to_string(u8) + " " + std::to_string(u16) + " " + std::to_string(u32) + " " +
              std::to_string(std::bit_cast<uint32_t>(f)) + " " + std::to_string(u64) + " " + text + " " +
              std::string(reinterpret_cast<const char*>(block.Data()), n);
      (void)stream.ReadU8();  // past the end
    } else {
      const uint32_t n = stream.PopBlock(block);
      const std::string text = stream.PopString().ToString();
      const uint64_t u64 = stream.PopU64();
      const float f = stream.PopFloat();
      const uint32_t u32 = stream.PopU32();
      const uint16_t u16 = stream.PopU16();
      const uint8_t u8 = stream.PopU8();
      seen += std::to_string(u8) + " " + std::to_string(u16) + " " + std::to_string(u32) + " " +
              std::to_string(std::bit_cast<uint32_t>(f)) + " " + std::to_string(u64) + " " + text + " " +
              std::string(reinterpret_cast<const char*>(block.Data()), n);
      (void)stream.PopU8();  // before the start
    }
    s_seen.push_back(seen + (stream.Failed() ? " failed" : ""));
  };
  const std::string long_text(100, 'x');  // longer than one scan block
  {
    CUndoStrm entry(&host, 0, CUndoStrm::RegisterRestore(restore), "All");
    entry.WriteU8(200);
    entry.WriteU16(60000);
    entry.WriteU32(4000000000u);
    entry.WriteFloat(2.5f);
    entry.WriteU64(1ull << 40);
    entry.WriteString(long_text);
    // The NUL in the middle shows that a block goes by its length. This string and the expected
    // one both pass 5, since the literal alone would end after two characters.
    const std::string block("bl\0ck", 5);
    entry.WriteBlock({reinterpret_cast<const uint8_t*>(block.data()), block.size()});
  }
  s_seen.clear();
  host.buffer.Replay(false);
  host.buffer.Replay(true);
  // The float is compared through its bits, which keeps rounding in a decimal form out of the
  // test. 1 shifted left by 40 is the 1099511627776 in the middle.
  const std::string expected = "200 60000 4000000000 " + std::to_string(std::bit_cast<uint32_t>(2.5f)) +
                               " 1099511627776 " + long_text + " " +
                               std::string("bl\0ck", 5) + " failed";
  EXPECT_EQ(s_seen, (std::vector<std::string>{expected, expected}));
}

TEST(UndoStrm, SkipLinksLetAMergedRecordJumpOverItsVariablePart) {
  UndoHost host;
  static std::vector<std::string> s_seen;
  auto restore = [](uint64_t, CUndoStrm& stream, bool redo) {
    // The undo step is replayed only to make the record available for redo.
    if (!redo) return;
    const uint64_t end = stream.ReadU64();
    const std::string text = stream.ReadString().ToString();
    // The stored number must be the position right after the text, which is what PatchSkip put
    // into the slot.
    const bool at_end = stream.Position() == end;
    const uint32_t value = stream.ReadU32();
    s_seen.push_back(text + " " + std::to_string(value) + (at_end ? "" : " misplaced"));
  };
  const uint32_t index = CUndoStrm::RegisterRestore(restore);
  for (uint32_t value : {1u, 2u}) {
    CUndoStrm entry(&host, 0, index, "", CUndoStrm::kGroupNone,
                    value == 1 ? CUndoStrm::kMergeNone : CUndoStrm::kMergeContinue);
    // Leaves a slot for a number that is not known until the text has been written; PatchSkip
    // fills it in afterwards. A routine can use it to jump over the text without knowing its
    // length.
    const uint64_t link = entry.XferU64();
    entry.WriteString(value == 1 ? "first" : "second, longer");
    entry.PatchSkip(link);
    // From here on, a merged record replays what the last edit wrote. The text lies before this
    // point and the value after it, so the replay sees the text "first" with the value 2, and the
    // longer second text is skipped.
    entry.ClearSkip();
    entry.WriteU32(value);
  }
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  host.buffer.Replay(false);
  host.buffer.Replay(true);
  EXPECT_EQ(s_seen, std::vector<std::string>{"first 2"});
}

TEST(UndoStrm, AnUnknownRestoreIndexIsRefused) {
  UndoHost host;
  for (uint32_t garbled : {0u, 4000u, 0xFFFFFFFFu}) {
    CUndoStrm entry(&host, 1, garbled, "Garbled");
    entry.WriteU32(1);
  }
  // Recorded last, so it is undone first and shows that the garbled indexes do not disturb a valid
  // record.
  Logged(&host, 8);
  g_log.clear();
  EXPECT_TRUE(host.buffer.Replay(false));
  // These attempts return false and call no routine, and they do not get stuck either: after three
  // of them nothing is left to undo.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(host.buffer.Replay(false));
  EXPECT_FALSE(host.buffer.CanUndo());
  EXPECT_EQ(g_log, std::vector<std::string>{"undo 8"});
}

TEST(UndoStrm, ClearHistoryEmptiesTheBufferUnlessARecordIsOpen) {
  UndoHost host;
  Logged(&host, 1);
  {
    CUndoStrm open(&host, 0, CUndoStrm::RegisterRestore(&LogName), "Open");
    CUndoStrm::ClearHistory(&host);  // refused while a record is open
    EXPECT_TRUE(host.buffer.CanUndo());
  }
  // Undoing the newer record leaves one step on either side, so the checks below show that undo
  // and redo are both emptied.
  host.buffer.Replay(false);
  CUndoStrm::ClearHistory(&host);
  EXPECT_FALSE(host.buffer.CanUndo());
  EXPECT_FALSE(host.buffer.CanRedo());
}

TEST(UndoStrm, ANewRecordDropsWhatCouldBeRedone) {
  UndoHost host;
  Logged(&host, 1);
  Logged(&host, 2);
  // Record 2 becomes redoable here and is then dropped by record 3, so undo afterwards meets 3 and
  // then 1.
  host.buffer.Replay(false);
  EXPECT_TRUE(host.buffer.CanRedo());
  Logged(&host, 3);
  EXPECT_FALSE(host.buffer.CanRedo());
  g_log.clear();
  host.buffer.Replay(false);
  host.buffer.Replay(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 3", "undo 1"}));
}

// ---- The ring --------------------------------------------------------------------

// Records of random size whose payload follows from their serial number; the
// restore routine checks the payload, so a record whose bytes were written
// over cannot pass unnoticed.
std::vector<uint8_t> Payload(uint64_t serial, uint32_t size) {
  // The bytes depend on nothing but the serial number and the size, so the check can make them
  // again without keeping a copy. The multiplier is odd, so no two serials below 2 to the power of
  // 32 share a seed.
  std::vector<uint8_t> bytes(size);
  std::mt19937 bits(static_cast<uint32_t>(serial * 2654435761u));
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(bits());
  return bytes;
}

// What CheckPayload saw last. The tests reset it before a replay, and as serials start at 1 and
// intact starts as false, a replay that did not reach the routine cannot pass for a good one.
struct Replayed {
  uint64_t serial = 0;
  bool intact = false;
};
Replayed g_replayed;

// Rebuilds the payload for the size the record delivered and compares the two. An empty block
// counts as intact without a call to memcmp, which must not be given null pointers even for zero
// bytes.
void CheckPayload(uint64_t serial, CUndoStrm& stream, bool redo) {
  LGrowBuffer<uint8_t> block;
  const uint32_t n = redo ? stream.ReadBlock(block) : stream.PopBlock(block);
  const std::vector<uint8_t> expected = Payload(serial, n);
  g_replayed.serial = serial;
  g_replayed.intact = !stream.Failed() && (n == 0 || std::memcmp(block.Data(), expected.data(), n) == 0);
}

TEST(UndoRing, NeverReplaysARecordThatWasWrittenOverAndStopsAtTheOldestHeld) {
  constexpr uint32_t kLimit = 4096;
  constexpr uint32_t kLargest = 900;
  UndoHost host(kLimit);
  // The seed is fixed, so a step that fails can be reached again by running the test once more.
  std::mt19937 random(7);
  // The model is two stacks with the newest record at the back. An undo moves an entry from done
  // to undone, a redo moves it back, and a write clears undone, just as the buffer drops what
  // could be redone.
  std::vector<std::pair<uint64_t, uint32_t>> done;  // serial, record size in the model
  std::vector<std::pair<uint64_t, uint32_t>> undone;
  uint64_t next_serial = 1;
  const uint32_t restore = CUndoStrm::RegisterRestore(&CheckPayload);
  auto write = [&] {
    const uint64_t serial = next_serial++;
    // About a quarter of the payloads range up to 899 bytes and the others stay below 60, so the
    // ring has to cope with large and small records next to each other.
    const uint32_t size = random() % 4 == 0 ? random() % kLargest : random() % 60;
    {
      CUndoStrm entry(&host, serial, restore, "Ring");
      const std::vector<uint8_t> payload = Payload(serial, size);
      entry.WriteBlock(payload);
    }
    done.emplace_back(serial, size);
    undone.clear();
  };
  for (int step = 0; step < 20000; ++step) {
    // Of ten possible choices six write, two undo and two redo, so more is recorded than undone
    // and old records get written over.
    const uint32_t choice = random() % 10;
    if (choice < 6) {
      write();
    } else if (choice < 8) {
      if (!host.buffer.CanUndo()) {
        done.clear();  // everything older fell out of the ring
        continue;
      }
      ASSERT_FALSE(done.empty());
      g_replayed = {};
      ASSERT_TRUE(host.buffer.Replay(false));
      ASSERT_EQ(g_replayed.serial, done.back().first) << "step " << step;
      ASSERT_TRUE(g_replayed.intact) << "step " << step;
      undone.push_back(done.back());
      done.pop_back();
    } else {
      // Records waiting for redo cannot be written over, since a write drops them first, so here
      // the model and the buffer have to agree exactly.
      ASSERT_EQ(host.buffer.CanRedo(), !undone.empty());
      if (undone.empty()) continue;
      g_replayed = {};
      ASSERT_TRUE(host.buffer.Replay(true));
      ASSERT_EQ(g_replayed.serial, undone.back().first) << "step " << step;
      ASSERT_TRUE(g_replayed.intact) << "step " << step;
      done.push_back(undone.back());
      undone.pop_back();
    }
    // The model also keeps records that the ring has already written over, so it may hold more
    // than the buffer but not fewer.
    ASSERT_LE(host.buffer.UndoCount(), done.size());
  }
  // After a run of writes the ring holds nearly its limit: undo walks back
  // through the newest records, each intact, and stops at the oldest held.
  for (int i = 0; i < 200; ++i) write();
  uint64_t held_bytes = 0;
  size_t steps = 0;
  while (host.buffer.CanUndo()) {
    g_replayed = {};
    ASSERT_TRUE(host.buffer.Replay(false));
    // Entries are not taken off done in this loop; steps counts back from its end instead.
    ASSERT_EQ(g_replayed.serial, done[done.size() - 1 - steps].first);
    ASSERT_TRUE(g_replayed.intact);
    held_bytes += done[done.size() - 1 - steps].second + 54;  // header, name, framing, trailer
    ++steps;
  }
  // At 54 bytes of overhead a record, the 200 writes alone need 10800 bytes, more than the 4096 of
  // the ring, so the oldest records must be gone.
  EXPECT_LT(steps, done.size());
  // The check allows for unused room worth two of the largest records: 4096 - 2 * 954 leaves 2188
  // bytes that must at least have been held.
  EXPECT_GT(held_bytes, kLimit - 2 * (kLargest + 54));
  EXPECT_FALSE(host.buffer.Replay(false));
}

TEST(UndoRing, ARecordPastTheLimitIsHeldUntilWrittenOver) {
  UndoHost host(256);
  const uint32_t restore = CUndoStrm::RegisterRestore(&CheckPayload);
  // The size is that of the payload; the record around it takes some more room in the buffer.
  auto write = [&](uint64_t serial, uint32_t size) {
    CUndoStrm entry(&host, serial, restore, "Big");
    entry.WriteBlock(Payload(serial, size));
  };
  write(1, 100);
  write(2, 1000);  // begins below the limit, so it may run past it
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
  write(3, 10);  // back at the start: over the first record only
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
  // Undo goes from record 3 at the start of the buffer to record 2, which lies behind it, and both
  // payloads must be whole. Record 1 was written over, so the walk ends there.
  for (uint64_t serial : {3u, 2u}) {
    g_replayed = {};
    ASSERT_TRUE(host.buffer.Replay(false));
    EXPECT_EQ(g_replayed.serial, serial);
    EXPECT_TRUE(g_replayed.intact);
  }
  EXPECT_FALSE(host.buffer.CanUndo());
}

}  // namespace

}  // namespace undo_strm_test
