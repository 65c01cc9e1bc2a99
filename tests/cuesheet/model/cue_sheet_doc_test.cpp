/*
 * Checks the cue sheet document by building small sheets in memory, editing them through its
 * methods and comparing cue fields, times, targets or the whole record tree with expected values.
 * Fill appends cues built by MakeCue, and Field and Times read the list back in order. The order
 * of edits inside a test matters, since later expectations start from the list that earlier edits
 * left. Passing nullptr as the handler edits without an undo record; the last test passes an
 * UndoHost to replay edits backwards and forwards.
 */
#include "cuesheet/model/cue_sheet_doc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cuesheet/cue_sheet_op.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_doc_test {

namespace {

using rec_test::Describe;
using rec_test::UndoHost;

// Members are in the order the brace lists use, so a case can stop early: {0, "3", "a"} leaves the
// key empty and {1000} sets only a time.
struct CueFields {
  int32_t time = 0;
  const char* number = "";
  const char* name = "";
  const char* key = "";
};

// Writes straight into a record that is not in a document yet, so no ordering, key or numbering
// rule has run on it. Those rules apply when InsertCue takes it.
LRecPtr MakeCue(const CueFields& fields) {
  LRecPtr cue = CCueSheetDoc::NewCue();
  cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(fields.time));
  cue->SetStringRaw(kCueNumber, fields.number);
  cue->SetStringRaw(kCueName, fields.name);
  cue->SetStringRaw(kCueKey, fields.key);
  return cue;
}

// Appends the cues as they are (no renumbering, times as given when in order).
void Fill(CCueSheetDoc& doc, const std::vector<CueFields>& cues) {
  // Each cue goes in at CueCount(), which makes it the last one. InsertCue still enforces time
  // order here, so a time lower than the previous cue's would be raised to it; tests that need
  // exact times list them ascending. Cues land in whichever list is current.
  for (const CueFields& fields : cues) ASSERT_GE(doc.InsertCue(nullptr, doc.CueCount(), MakeCue(fields), false), 0);
}

// Gives one string per cue so a whole column can be compared at once. The time is stored as an
// integer and needs converting; the other fields used here are strings.
std::vector<std::string> Field(const CCueSheetDoc& doc, uint8_t field) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < doc.CueCount(); ++i) {
    const LRec* cue = doc.CueAt(i);
    out.push_back(field == kCueTime ? std::to_string(cue->GetI32(kCueTime)) : cue->GetString(field).ToString());
  }
  return out;
}

std::vector<int32_t> Times(const CCueSheetDoc& doc) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < doc.CueCount(); ++i) out.push_back(doc.CueAt(i)->GetI32(kCueTime));
  return out;
}

// One call of MakeCueNumber with the number it must return.
struct NumberCase {
  std::vector<const char*> numbers;  // the list, in order
  // An insertion place, not an existing cue: 1 in a list of two means between them.
  int32_t index;
  // Empty when the caller has no wish of its own.
  const char* proposal;
  const char* expected;
};

class MakeCueNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MakeCueNumberTest, ProposesTheNumberBetweenItsNeighbours) {
  CCueSheetDoc doc;
  // One Fill call per number appends them one at a time, so the list ends up in the order given;
  // with no numbers the document stays empty.
  for (const char* number : GetParam().numbers) Fill(doc, {{0, number}});
  EXPECT_EQ(doc.MakeCueNumber(GetParam().index, GetParam().proposal).ToString(), GetParam().expected);
}

// The result is the middle of the gap, with no more decimals than needed to fit, and halves go to
// the even digit: 1.75 gives 1.8, 1.25 gives 1.2 and 2.5 gives 2. In the sixth case 1 and 2 give
// 1.5, which the third cue already has, so the middle of 1 and 1.5 is taken. Before the first cue
// the gap starts at 0, hence 2.5 for a first number of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeCueNumberTest,
    ::testing::Values(NumberCase{{}, 0, "", "1"},                  // empty list
                      NumberCase{{"7"}, 1, "", "8"},               // appended after 7
                      NumberCase{{"7"}, 9, "", "8"},               // an index past the end is clamped
                      NumberCase{{"1", "2"}, 1, "", "1.5"},        // between 1 and 2
                      NumberCase{{"1.5", "2"}, 1, "", "1.8"},      // 1.75 with one decimal
                      NumberCase{{"1", "2", "1.5"}, 1, "", "1.2"},  // 1.5 in use: the gap halves again
                      NumberCase{{"1", "2"}, 1, "1.7", "1.7"},     // a fitting proposal stays
                      NumberCase{{"1", "2"}, 1, "3", "1.5"},       // one outside the gap does not
                      NumberCase{{"1", "", "3"}, 2, "", "2"},      // unnumbered neighbours are passed over
                      NumberCase{{"5"}, 0, "", "2"}));             // before the first: 2.5 with no decimals

TEST(CueSheetDoc, SortByNumberPutsUnnumberedFirstAndKeepsEqualNumbersInOrder) {
  CCueSheetDoc doc;
  // Names mark the original places: a and d share number 3, b and f have none, so the result shows
  // whether ties kept their order.
  Fill(doc, {{0, "3", "a"}, {0, "", "b"}, {0, "2", "c"}, {0, "3", "d"}, {0, "1", "e"}, {0, "", "f"}});
  doc.SortCuesByNumber(nullptr, "");
  EXPECT_EQ(Field(doc, kCueName), (std::vector<std::string>{"b", "f", "e", "c", "a", "d"}));
}

TEST(CueSheetDoc, FillAndOrderNumberingGiveEveryCueANumber) {
  CCueSheetDoc doc;
  Fill(doc, {{0, ""}, {0, "2"}, {0, ""}, {0, ""}, {0, ""}, {0, "4"}, {0, ""}});
  doc.FillCueNumbers(nullptr, "");
  // Existing numbers stay and each run of gaps is spread evenly: three cues between 2 and 4 get
  // steps of (4 - 2) / 4 = 0.5. The cue before 2 gets 1 and the one after 4 gets 5.
  EXPECT_EQ(Field(doc, kCueNumber), (std::vector<std::string>{"1", "2", "2.5", "3", "3.5", "4", "5"}));
  // Unlike filling, this overwrites numbers already there, so 2.5 becomes 3.
  doc.NumberCuesByOrder(nullptr, "");
  EXPECT_EQ(Field(doc, kCueNumber), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(CueSheetDoc, SortedPlaceByNumberFindsTheCuesPlaceAmongNumberedCues) {
  CCueSheetDoc doc;
  Fill(doc, {{0, "1"}, {0, "2"}, {0, "9"}, {0, ""}, {0, "3"}, {0, "4"}});
  // Places are counted with the cue still in the list, so the end is 6, the cue count. The call
  // only looks up: the next lines use the original indexes.
  EXPECT_EQ(doc.SortedPlaceByNumber(2), 6);  // 9 belongs after 4 (an insertion place)
  EXPECT_EQ(doc.SortedPlaceByNumber(4), 2);  // 3 belongs before 9
  // A cue already in place gets its own index back.
  EXPECT_EQ(doc.SortedPlaceByNumber(0), 0);
  // Index 6 is past the last cue, so there is nothing to place.
  EXPECT_EQ(doc.SortedPlaceByNumber(6), -1);
}

TEST(CueSheetDoc, InsertedCueIsClampedIntoTimeOrder) {
  CCueSheetDoc doc;
  Fill(doc, {{1000}, {3000}});
  // The wanted 9000 does not fit between 1000 and 3000, so the cue gets (1000 + 3000) / 2 = 2000.
  EXPECT_EQ(doc.InsertCue(nullptr, 1, MakeCue({9000}), false), 1);  // between: the middle
  // Index 9 is clamped to the count, 3, and the time 500 is raised to 3000. Likewise -4 below
  // becomes 0 and 7000 drops to 1000.
  EXPECT_EQ(doc.InsertCue(nullptr, 9, MakeCue({500}), false), 3);    // at the end: the last time
  EXPECT_EQ(doc.InsertCue(nullptr, -4, MakeCue({7000}), false), 0);  // at the start: the first time
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{1000, 1000, 2000, 3000, 3000}));
  EXPECT_EQ(doc.InsertCue(nullptr, 0, nullptr, false), -1);
  // Finds the first cue strictly later than the time. Two cues stand at 1000, so 1000 gives 2, and
  // a time no cue exceeds gives the count, 5.
  EXPECT_EQ(doc.FindCueAfterTime(999), 0u);
  EXPECT_EQ(doc.FindCueAfterTime(1000), 2u);
  EXPECT_EQ(doc.FindCueAfterTime(3000), 5u);
}

TEST(CueSheetDoc, InsertedCueWithAKeyInUseLosesItAndKeysStayUnique) {
  CCueSheetDoc doc;
  Fill(doc, {{0, "", "a", "Q"}});
  // On insertion the cue already in the sheet wins and the newcomer's key is cleared. SetCueKey
  // below decides the other way round: the cue being set wins.
  ASSERT_EQ(doc.InsertCue(nullptr, 1, MakeCue({0, "", "b", "Q"}), false), 1);
  ASSERT_EQ(doc.InsertCue(nullptr, 2, MakeCue({0, "", "c", "W"}), false), 2);
  EXPECT_EQ(Field(doc, kCueKey), (std::vector<std::string>{"Q", "", "W"}));
  EXPECT_EQ(doc.FindCueByKey("W"), 2);
  // Cue 1 has an empty key at this point, yet an empty key matches no cue.
  EXPECT_EQ(doc.FindCueByKey(""), -1);
  doc.SetCueKey(nullptr, 1, "W");  // taken from the cue that had it
  EXPECT_EQ(Field(doc, kCueKey), (std::vector<std::string>{"Q", "W", ""}));
}

TEST(CueSheetDoc, OperationsAddOneTargetPerModuleWithItsLabel) {
  CCueSheetDoc doc;
  Fill(doc, {{0}, {10}});
  LRec* first = doc.CueAt(0);
  // Place 5 in an empty operation list is clamped to 0, the index returned.
  EXPECT_EQ(doc.InsertOperation(nullptr, first, 5, CCueSheetDoc::NewOperation("Console", "", 0, "GO")), 0);
  EXPECT_EQ(doc.InsertOperation(nullptr, doc.CueAt(1), 0, CCueSheetDoc::NewOperation("Console", "", 0, "1")), 0);
  // Kind, name and number decide the target. The commands GO and 1 differ but do not count, so
  // both operations share one.
  EXPECT_EQ(doc.TargetCount(), 1u);
  // Same name and number, another kind: another target.
  EXPECT_EQ(doc.InsertOperation(nullptr, first, 0, CCueSheetDoc::NewOperation("Chaser", "", 0, "1")), 0);
  // Place 9 is clamped to 2, behind the Chaser and Console operations already in this cue.
  EXPECT_EQ(doc.InsertOperation(nullptr, first, 9, CCueSheetDoc::NewOperation("Console", "Front", 1, "2")), 2);
  ASSERT_EQ(doc.TargetCount(), 3u);
  // Labels use the module's name, or its kind when the name is empty, and the number plus one:
  // number 0 shows as #1.
  EXPECT_EQ(doc.TargetAt(0)->GetString(kCueOpLabel).ToString(), "Console #1");
  EXPECT_EQ(doc.TargetAt(2)->GetString(kCueOpLabel).ToString(), "Front #2");
  // A target stands for the module alone, so the command of the operation that created it is not
  // kept.
  EXPECT_TRUE(doc.TargetAt(0)->GetString(kCueOpCommand).IsEmpty());
  EXPECT_EQ(first->Item(kCueOperations, 0)->GetString(kCueOpLabel).ToString(), "Chaser #1");
  EXPECT_EQ(doc.InsertOperation(nullptr, nullptr, 0, CCueSheetDoc::NewOperation()), -1);
  EXPECT_EQ(doc.InsertOperation(nullptr, first, 0, nullptr), -1);
  // An equal target is not added twice.
  EXPECT_FALSE(doc.AddTarget(nullptr, CCueSheetDoc::NewOperation("Chaser", "", 0, "other")));
  // Deleting a target takes its operations out of every cue.
  doc.DeleteTarget(nullptr, 0, "");
  // Chaser and Front remain. The first cue loses one of its three operations and the second its
  // only one.
  EXPECT_EQ(doc.TargetCount(), 2u);
  EXPECT_EQ(first->ItemCount(kCueOperations), 2u);
  EXPECT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 0u);
}

// Two operations' target fields and whether they must count as the same target.
struct TargetCase {
  const char* kind_a;
  const char* name_a;
  int32_t number_a;
  const char* kind_b;
  const char* name_b;
  int32_t number_b;
  bool same;
};

class SameCueTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SameCueTargetTest, AnEmptyNameIsTheKindsName) {
  const TargetCase& c = GetParam();
  const LRecPtr a = CCueSheetDoc::NewOperation(c.kind_a, c.name_a, c.number_a, "1");
  const LRecPtr b = CCueSheetDoc::NewOperation(c.kind_b, c.name_b, c.number_b, "2");
  // Compared both ways round because the empty name may be on either side. The commands differ on
  // purpose and must not matter.
  EXPECT_EQ(SameCueTarget(a.get(), b.get(), nullptr), c.same);
  EXPECT_EQ(SameCueTarget(b.get(), a.get(), nullptr), c.same);
}

// An empty name is read as the kind, so in the last case both names come out as Console and only
// the kinds Chaser and Console keep the targets apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameCueTargetTest,
    ::testing::Values(TargetCase{"Console", "", 0, "Console", "Console", 0, true},   // an import and a drag
                      TargetCase{"Console", "", 0, "Console", "", 0, true},
                      TargetCase{"Console", "Front", 0, "Console", "Front", 0, true},
                      TargetCase{"Console", "", 0, "Console", "Console", 1, false},  // another number
                      TargetCase{"Console", "", 0, "Console", "Front", 0, false},    // a name of its own
                      TargetCase{"Console", "Front", 0, "Console", "Back", 0, false},
                      TargetCase{"Chaser", "", 0, "Console", "Console", 0, false},   // another kind
                      TargetCase{"Chaser", "Console", 0, "Console", "", 0, false}));

TEST(CueSheetDoc, OperationsForOneModuleWithAndWithoutItsNameShareOneTarget) {
  CCueSheetDoc doc;
  Fill(doc, {{0}, {10}});
  // A scene file's operation names no module; one dragged from the Console
  // window names it.
  ASSERT_EQ(doc.InsertOperation(nullptr, doc.CueAt(0), 0, CCueSheetDoc::NewOperation("Console", "", 0, "1")), 0);
  ASSERT_EQ(doc.InsertOperation(nullptr, doc.CueAt(1), 0, CCueSheetDoc::NewOperation("Console", "Console", 0, "2")),
            0);
  ASSERT_EQ(doc.TargetCount(), 1u);
  EXPECT_EQ(doc.TargetAt(0)->GetString(kCueOpLabel).ToString(), "Console #1");
  // The spelled-out name is recognised as the target that the unnamed operation created, so
  // nothing is added.
  EXPECT_FALSE(doc.AddTarget(nullptr, CCueSheetDoc::NewOperation("Console", "Console", 0, "")));
  // Deleting the target takes both out.
  doc.DeleteTarget(nullptr, 0, "");
  EXPECT_EQ(doc.TargetCount(), 0u);
  EXPECT_EQ(doc.CueAt(0)->ItemCount(kCueOperations), 0u);
  EXPECT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 0u);
}

TEST(CueSheetDoc, SetCueTimeWithoutScaleKeepsTimeOrder) {
  CCueSheetDoc doc;
  Fill(doc, {{1000, "", "a"}, {2000, "", "b"}, {3000, "", "c"}, {4000, "", "d"}});
  // The result is the cue's new index, counted after it left its old place: without a the list is
  // b, c, d, and a goes in at 1, ahead of c with the same time.
  EXPECT_EQ(doc.SetCueTime(nullptr, 0, 3000, false), 1);  // equal to a later cue: stays before it
  EXPECT_EQ(Field(doc, kCueName), (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_EQ(doc.SetCueTime(nullptr, 3, 500, false), 0);
  EXPECT_EQ(Field(doc, kCueName), (std::vector<std::string>{"d", "b", "a", "c"}));
  // Index 1 is now b. A day has 86,400,000 ms, so 90,000,000 is cut to the last millisecond and b
  // moves to the end.
  EXPECT_EQ(doc.SetCueTime(nullptr, 1, 90'000'000, false), 3);  // kept within one day
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{500, 3000, 3000, kCueDayMs - 1}));
  EXPECT_EQ(doc.SetCueTime(nullptr, 4, 0, false), -1);
}

TEST(CueSheetDoc, SetCueTimeWithScaleSqueezesEarlierCuesInSixtyFourBits) {
  CCueSheetDoc doc;
  Fill(doc, {{1000}, {80'000'000}, {86'000'000}, {86'300'000}});
  // With scaling the cues keep their order. Those between the first cue and the moved one shrink
  // in proportion, and later ones shift by the same amount as the moved one: 86,300,000 -
  // 36,000,000 = 50,300,000.
  EXPECT_EQ(doc.SetCueTime(nullptr, 2, 50'000'000, true), 2);
  // 1000 + (50e6 - 1000) x (80e6 - 1000) / (86e6 - 1000): the product needs 64 bits.
  const int64_t squeezed = 1000 + int64_t{50'000'000 - 1000} * (80'000'000 - 1000) / (86'000'000 - 1000);
  // The second cue comes to 46,511,657. The product on the way is about 4 x 10^15, far beyond 32
  // bits, which is why one factor is widened before multiplying.
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{1000, static_cast<int32_t>(squeezed), 50'000'000, 50'300'000}));
}

TEST(CueSheetDoc, SetCueTimeWithScaleOnAListOutOfOrderPutsCuesAtTheTime) {
  CCueSheetDoc doc;
  Fill(doc, {{2000}, {9000}, {9000}});
  // Writing the slot directly bypasses the time ordering that document edits enforce; it is the
  // way to get such a list here.
  doc.CueAt(2)->SetSlotRaw(kCueTime, 2000);  // out of order: the old time equals the earlier cue's
  // The old distance from the first cue is 2000 - 2000 = 0, so there is no ratio to scale by. The
  // cue in between takes the new time itself, and the first stays at 2000.
  EXPECT_EQ(doc.SetCueTime(nullptr, 2, 5000, true), 2);
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{2000, 5000, 5000}));
}

// Which sequence stays current while the list of sequences changes.
struct SequenceCase {
  const char* what;
  std::function<void(LRecRef)> change;  // on the 'CSQS' record holding five sequences
  // The expected kCsCurrentSeq after the change; it equals the sequence count when the main list
  // must show.
  int32_t current;                      // before: 2
};

TEST(CueSheetDoc, CurrentSequenceFollowsItsSequenceAndFallsBackToTheMainList) {
  // The parameter is an index, so it must shift whenever a sequence enters or leaves ahead of it:
  // an insertion at 1 or 2 makes it 3, and moving 0 to 4 makes it 1. Removing the current one
  // leaves four sequences, 0 to 3, so 4 points past them and selects the main list.
  const std::vector<SequenceCase> cases = {
      {"insert before", [](LRecRef s) { s.InsertItem(nullptr, kCsqsSequences, 1, LRec::Create(&CueSequenceSchema())); }, 3},
      {"insert at it", [](LRecRef s) { s.InsertItem(nullptr, kCsqsSequences, 2, LRec::Create(&CueSequenceSchema())); }, 3},
      {"insert after", [](LRecRef s) { s.InsertItem(nullptr, kCsqsSequences, 3, LRec::Create(&CueSequenceSchema())); }, 2},
      {"remove before", [](LRecRef s) { s.DeleteItem(nullptr, kCsqsSequences, 0); }, 1},
      {"remove after", [](LRecRef s) { s.DeleteItem(nullptr, kCsqsSequences, 4); }, 2},
      {"remove it", [](LRecRef s) { s.DeleteItem(nullptr, kCsqsSequences, 2); }, 4},
      {"move it", [](LRecRef s) { s.MoveItem(nullptr, kCsqsSequences, 2, 0); }, 0},
      {"move one over it", [](LRecRef s) { s.MoveItem(nullptr, kCsqsSequences, 0, 4); }, 1},
      {"move one before it", [](LRecRef s) { s.MoveItem(nullptr, kCsqsSequences, 4, 1); }, 3},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    CCueSheetDoc doc;
    for (int i = 0; i < 5; ++i) {
      LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, 9, LRec::Create(&CueSequenceSchema()));
    }
    doc.SetParam(nullptr, kCsCurrentSeq, 2);
    // The record's identity, not its index, shows that the same sequence is still current. After
    // the case that removes it, the pointer is not compared again.
    LRec* sequence = doc.SequenceAt(2);
    ASSERT_EQ(doc.CurrentCueList().record, sequence);
    c.change(doc.Sequences());
    EXPECT_EQ(doc.Param(kCsCurrentSeq), c.current);
    if (c.current < static_cast<int32_t>(doc.SequenceCount())) {
      EXPECT_EQ(doc.CurrentCueList().record, sequence);
    } else {
      EXPECT_EQ(doc.CurrentCueList().record, doc.Root());  // the main list shows
    }
  }
}

TEST(CueSheetDoc, CueEditsWorkOnTheCurrentSequence) {
  CCueSheetDoc doc;
  Fill(doc, {{0, "", "main"}});
  LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, 0, LRec::Create(&CueSequenceSchema()));
  // Adding a sequence does not switch to it; the main list stays current until sequences are
  // turned on.
  EXPECT_EQ(doc.CueCount(), 1u);
  doc.SetSequencesOn(true);
  EXPECT_EQ(doc.CueCount(), 0u);
  Fill(doc, {{5, "", "seq"}});
  // The new cue went into the sequence's own record, and the main list below still has just its
  // one cue.
  EXPECT_EQ(doc.SequenceAt(0)->ItemCount(kCsqCues), 1u);
  doc.SetSequencesOn(false);
  EXPECT_EQ(Field(doc, kCueName), (std::vector<std::string>{"main"}));
}

TEST(CueSheetDoc, NoticeChannelsNotifyOnceAndResetSilently) {
  CCueSheetDoc doc;
  std::vector<std::string> heard;
  // Captures nothing, so it converts to the plain function pointer AddListener takes; the document
  // and the result list travel through the context pointer instead. That pair must outlive the
  // registration.
  auto listen = [](void* context, LRecChange& change) {
    auto* doc_heard = static_cast<std::pair<CCueSheetDoc*, std::vector<std::string>*>*>(context);
    const LRec* root = doc_heard->first->Root();
    // Keeps only value changes of the root record, so edits of cues or lists would not appear
    // among the notices.
    if (change.record != root || change.kind != LRecChangeKind::kValue) return;
    doc_heard->second->push_back(std::to_string(change.field) + ":" + std::to_string(root->GetI32(change.field)) +
                                 "/" + std::to_string(root->GetI32(kCsFireNotice)));
  };
  std::pair<CCueSheetDoc*, std::vector<std::string>*> context{&doc, &heard};
  doc.AddListener(&context, listen);
  doc.FireCueNotice(3);
  // Firing the same cue again must be heard again. That works because the field goes back to -1
  // after each notice, without a notification of its own.
  doc.FireCueNotice(3);
  doc.RunOpNotice(4, 1);
  doc.RemoveListener(&context, listen);
  // Each entry is field:value/fire notice. In the last one operation 1 arrives in field 16 while
  // the fire notice field already holds cue 4, so a listener reads both from a single
  // notification.
  EXPECT_EQ(heard, (std::vector<std::string>{"13:3/3", "13:3/3", "16:1/4"}));
  EXPECT_EQ(doc.Root()->GetI32(kCsFireNotice), -1);
  EXPECT_EQ(doc.Root()->GetI32(kCsRunOpNotice), -1);
  EXPECT_FALSE(doc.Modified());  // memory fields never mark the sheet modified
}

// Each edit is undone and redone as one step, restoring the whole tree.
struct EditCase {
  const char* what;
  // Must pass the handler on to the document, or the change is not recorded and cannot be
  // replayed.
  std::function<void(CCueSheetDoc&, LHandler*)> edit;
};

TEST(CueSheetDoc, UndoAndRedoOfEachEditRestoreTheRecordTree) {
  const std::vector<EditCase> cases = {
      {"insert cue", [](CCueSheetDoc& d, LHandler* u) { d.InsertCue(u, 1, MakeCue({1500, "9", "new", "Q"}), true); }},
      {"move cue", [](CCueSheetDoc& d, LHandler* u) { d.MoveCue(u, 0, 3, true); }},
      {"delete cue", [](CCueSheetDoc& d, LHandler* u) { d.DeleteCue(u, 1); }},
      {"time, scaled", [](CCueSheetDoc& d, LHandler* u) { d.SetCueTime(u, 2, 1500, true); }},
      {"time, moved", [](CCueSheetDoc& d, LHandler* u) { d.SetCueTime(u, 0, 2500, false); }},
      {"name", [](CCueSheetDoc& d, LHandler* u) { d.SetCueName(u, 0, "renamed"); }},
      {"key", [](CCueSheetDoc& d, LHandler* u) { d.SetCueKey(u, 2, "F1"); }},
      {"number", [](CCueSheetDoc& d, LHandler* u) { d.SetCueNumber(u, 0, "07.50", true); }},
      {"fill numbers", [](CCueSheetDoc& d, LHandler* u) { d.FillCueNumbers(u, "Fill"); }},
      {"number by order", [](CCueSheetDoc& d, LHandler* u) { d.NumberCuesByOrder(u, "Order"); }},
      {"sort by number", [](CCueSheetDoc& d, LHandler* u) { d.SortCuesByNumber(u, "Sort"); }},
      {"operation, new module",
       [](CCueSheetDoc& d, LHandler* u) { d.InsertOperation(u, d.CueAt(1), 0, CCueSheetDoc::NewOperation("OSC", "", 0, "x")); }},
      {"cue with a new module",
       [](CCueSheetDoc& d, LHandler* u) {
         // The operation is put into the cue before the document sees it, so InsertCue itself has
         // to add the Recorder target. Undo must then take out both the cue and the target.
         LRecPtr cue = MakeCue({3500});
         cue->InsertItemRaw(kCueOperations, 0, CCueSheetDoc::NewOperation("Recorder", "", 2, "play"));
         d.InsertCue(u, 9, std::move(cue), false);
       }},
      {"delete operation", [](CCueSheetDoc& d, LHandler* u) { d.DeleteOperation(u, d.CueAt(0), 0); }},
      {"delete target", [](CCueSheetDoc& d, LHandler* u) { d.DeleteTarget(u, 0, "Delete"); }},
      {"move target", [](CCueSheetDoc& d, LHandler* u) { d.MoveTarget(u, 1, 0); }},
      {"parameter", [](CCueSheetDoc& d, LHandler* u) { d.SetParam(u, kCsLoopTo, 9000); }},
  };
  // Each case gets a fresh document and undo buffer. The numbers 2, none and 1 leave something to
  // do for filling, ordering and sorting alike, and two targets allow one to be moved.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    UndoHost host;
    CCueSheetDoc doc;
    Fill(doc, {{1000, "2", "a", "A"}, {2000, "", "b"}, {3000, "1", "c"}});
    // Setup passes nullptr, so the edit under test is the only thing in the undo buffer.
    doc.InsertOperation(nullptr, doc.CueAt(0), 0, CCueSheetDoc::NewOperation("Console", "", 0, "1"));
    doc.InsertOperation(nullptr, doc.CueAt(0), 1, CCueSheetDoc::NewOperation("Chaser", "", 1, "2"));
    const std::string before = Describe(doc.Root());
    c.edit(doc, &host);
    const std::string after = Describe(doc.Root());
    // An edit that changed nothing would pass the undo comparison without proving anything.
    ASSERT_NE(after, before);
    // Replay(false) undoes and Replay(true) redoes.
    ASSERT_TRUE(host.buffer.Replay(false));
    EXPECT_EQ(Describe(doc.Root()), before);
    // Many edits touch several records, such as a scaled time that also moves its neighbours; one
    // undo must have used up everything recorded.
    EXPECT_FALSE(host.buffer.CanUndo());  // one step
    ASSERT_TRUE(host.buffer.Replay(true));
    EXPECT_EQ(Describe(doc.Root()), after);
  }
}

}  // namespace

}  // namespace cue_sheet_doc_test
