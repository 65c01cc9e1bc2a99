/*
 * Exercises the scene set and the scene handle directly on their records, with no list or window
 * around them. Small helpers seed a set from number texts and read numbers or names back in list
 * order, so that a whole ordering is compared at once. Edits are passed either a null undo host or
 * an UndoHost, whose buffer is replayed where undo matters. Links are stored as distances between
 * rows, so the link cases follow a scene by its name while rows are moved, removed and inserted
 * around it.
 */
#include "console/scenes/scene_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modules/last_used.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "foundation/files/stream.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_set_test {

namespace {

using rec_test::UndoHost;

// A set of scenes with the given number texts ("" for unnumbered).
void AddScenes(CSceneSet& set, const std::vector<std::string>& numbers) {
  for (const auto& number : numbers) {
    const int32_t n = set.AppendNew(nullptr);
    // AppendNew gives the new row's index, negative when it fails. A failed ASSERT leaves just
    // this helper, not the test that called it, and it compiles here because the helper returns
    // void.
    ASSERT_GE(n, 0);
    set.SetNumber(nullptr, static_cast<uint32_t>(n), number);
  }
}

std::vector<std::string> Numbers(const CSceneSet& set) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < set.Count(); ++i) out.push_back(set.Scene(i)->GetString(kScnNumb).ToString());
  return out;
}

std::vector<std::string> Names(const CSceneSet& set) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < set.Count(); ++i) out.push_back(set.Scene(i)->GetString(kScnName).ToString());
  return out;
}

TEST(SceneModel, NewSceneHasAWholeZeroFrameAndTheDefaultTimes) {
  CSceneSet set;
  ASSERT_EQ(set.AppendNew(nullptr), 0);
  const LRec* scene = set.Scene(0);
  EXPECT_EQ(scene->ItemCount(kScnTurn), kSceneTurnSize);
  EXPECT_TRUE(scene->GetString(kScnName).IsEmpty());
  EXPECT_TRUE(scene->GetString(kScnNumb).IsEmpty());
  EXPECT_EQ(scene->GetFloat(kScnUpFade), 0.0f);
  EXPECT_EQ(scene->GetFloat(kScnWait), 10.0f);

  const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CSceneHandle handle(set.Scene(0));
  // Ten levels are fewer than a frame holds: the slots after them read as zero and the frame keeps
  // its full size.
  handle.SetLevels(nullptr, ten, 10);
  // Five bytes more than a frame, so that the returned count shows GetLevels stopping at the
  // frame's end and not at the buffer's.
  uint8_t back[kSceneTurnSize + 5];
  ASSERT_EQ(handle.GetLevels(back, sizeof back), kSceneTurnSize);
  EXPECT_EQ(back[9], 9);
  EXPECT_EQ(back[10], 0);
  handle.SetLevel(nullptr, kSceneTurnSize, 77);  // beyond the frame: nothing
  EXPECT_EQ(set.Scene(0)->ItemCount(kScnTurn), kSceneTurnSize);
  // With no channel timings the result is -1 rather than 0, which could be a real longest time.
  EXPECT_EQ(handle.LongestChanTime(false), -1.0f);
}

// One question to MakeNumber: `position` is the gap asked about, counted as the scenes before it,
// so 2 in a set of two is the end. An empty `proposal` asks for any fitting number, and an empty
// `expected` means that none fits.
struct NumberCase {
  const char* what;
  std::vector<std::string> numbers;
  uint32_t position;
  const char* proposal;
  const char* expected;
};

class MakeNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Under the suite's German locale the decimal mark stays a point.
TEST_P(MakeNumberTest, GivesTheNumberBetweenItsNeighbours) {
  CSceneSet set;
  AddScenes(set, GetParam().numbers);
  EXPECT_EQ(set.MakeNumber(GetParam().position, GetParam().proposal).ToString(), GetParam().expected);
}

// A whole number is preferred where one lies strictly between the neighbours, else a decimal: 1
// and 3 give 2, 1 and 2 give 1.5. Proposals are compared by value and not by text, so "3.0" counts
// as equal to the neighbour "3" and is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeNumberTest,
    ::testing::Values(NumberCase{"between 1 and 3", {"1", "3"}, 1, "", "2"},
                      NumberCase{"2 taken", {"1", "2", "3"}, 1, "", "1.5"},
                      NumberCase{"between 1 and 2", {"1", "2"}, 1, "", "1.5"},
                      NumberCase{"before 1", {"1"}, 0, "", "0.5"},
                      NumberCase{"after 4", {"1", "4"}, 2, "", "5"},
                      NumberCase{"between 1 and 1", {"1", "1"}, 1, "", ""},
                      NumberCase{"fitting proposal kept", {"1", "3"}, 1, "2.25", "2.25"},
                      NumberCase{"proposal outside replaced", {"1", "3"}, 1, "7", "2"},
                      NumberCase{"proposal equal to lower neighbour replaced", {"1", "3"}, 1, "1", "2"},
                      NumberCase{"proposal equal to upper neighbour replaced", {"1", "3"}, 1, "3.0", "2"},
                      NumberCase{"unnumbered neighbours skipped", {"1", "", "3"}, 2, "", "2"},
                      NumberCase{"nothing numbered", {"", ""}, 1, "", "1"}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest allows only letters, digits and underscores in a test name, so "between 1 and
      // 3" becomes "between_1_and_3". A new case needs a `what` that is unique and has no other
      // punctuation.
      for (char& c : name) if (c == ' ') c = '_';
      return name;
    });

TEST(SceneNumbering, FillNumbersKeepsNumberedScenesAndBisectsTheGaps) {
  CSceneSet five;
  AddScenes(five, {"", "", "", "", ""});
  five.FillNumbers(nullptr, "Fill");
  EXPECT_EQ(Numbers(five), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

  // The two inner blanks are bounded by 1 and 2. The last has no numbered scene after it, so it
  // takes the next whole number, 3.
  CSceneSet gap;
  AddScenes(gap, {"1", "", "", "2", ""});
  gap.FillNumbers(nullptr, "Fill");
  // 1.5 first, then between 1 and 1.5 with one decimal.
  EXPECT_EQ(Numbers(gap), (std::vector<std::string>{"1", "1.2", "1.5", "2", "3"}));
}

TEST(SceneNumbering, OrderByNumberIsStableAndPutsUnnumberedFirst) {
  CSceneSet set;
  AddScenes(set, {"3", "1", "", "1", "2", ""});
  // The letters record the starting order. Numbers could not show stability, as b and d both hold
  // 1 and c and f hold none.
  for (uint32_t i = 0; i < set.Count(); ++i) set.SetName(nullptr, i, std::string(1, static_cast<char>('a' + i)));
  set.OrderByNumber(nullptr, "Order");
  EXPECT_EQ(Names(set), (std::vector<std::string>{"c", "f", "b", "d", "e", "a"}));
  // Renumbering overwrites what is there, duplicates and blanks alike, and leaves the order alone.
  set.NumberByOrder(nullptr, "Renumber");
  EXPECT_EQ(Numbers(set), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

// Scenes a..e; a links two ahead (to c), e links past the end by one.
class SceneLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    AddScenes(set, {"", "", "", "", ""});
    for (uint32_t i = 0; i < 5; ++i) set.SetName(&host, i, std::string(1, static_cast<char>('a' + i)));
    // A link is a distance in rows: a at 0 plus 2 is c, and e at 4 plus 1 is 5, one past the last
    // row. Such a link is legal and has to keep its distance from the end.
    set.SetLink(&host, 0, 2);
    set.SetLink(&host, 4, 1);
  }
  // The name of the scene that scene `name` links to.
  std::string Target(char name) {
    for (uint32_t i = 0; i < set.Count(); ++i) {
      if (set.Scene(i)->GetString(kScnName).View() == std::string(1, name)) {
        // Signed arithmetic, since a link may point backwards. A target outside the set comes back
        // as its row, "#5" for e at the start; a link of 0 gives the scene's own name, and an
        // unknown name gives "?".
        const int32_t t = static_cast<int32_t>(i) + set.Scene(i)->GetI32(kScnLink);
        if (t < 0 || t >= static_cast<int32_t>(set.Count())) return "#" + std::to_string(t);
        return set.Scene(static_cast<uint32_t>(t))->GetString(kScnName).ToString();
      }
    }
    return "?";
  }
  int32_t LinkOf(uint32_t n) { return set.Scene(n)->GetI32(kScnLink); }

  UndoHost host{4 * 1024 * 1024};
  CSceneSet set;
};

TEST_F(SceneLinks, MovesKeepLinksOnTheirScenesAndPastTheEnd) {
  // The destination is a gap counted before the move, so 5 is the end of five rows. Here a lands
  // on row 4 and c on row 1, which turns a's link from 2 into -3.
  set.Move(&host, 0, 5);  // a to the end: b c d e a
  EXPECT_EQ(Names(set), (std::vector<std::string>{"b", "c", "d", "e", "a"}));
  EXPECT_EQ(Target('a'), "c");
  EXPECT_EQ(LinkOf(3), 2);  // e: still one past the end
  set.Move(&host, 3, 0);    // e to the front: e b c d a
  EXPECT_EQ(Target('a'), "c");
  EXPECT_EQ(LinkOf(0), 5);
  // Gaps 2 and 3 lie on either side of row 2, so both moves leave the order as it is.
  set.Move(&host, 2, 2);    // onto itself: nothing
  set.Move(&host, 2, 3);    // just before the next: nothing
  EXPECT_EQ(Names(set), (std::vector<std::string>{"e", "b", "c", "d", "a"}));
}

TEST_F(SceneLinks, RemovingTheTargetClearsTheLinkAndUndoRestoresIt) {
  // A link to the removed scene becomes 0 instead of sliding on to the scene that takes its row.
  // The undo below is a single step that restores the scene and this link together.
  set.Remove(&host, 2);  // c goes
  EXPECT_EQ(LinkOf(0), 0);
  EXPECT_EQ(LinkOf(3), 1);  // e keeps its distance from the end
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(Target('a'), "c");
}

TEST_F(SceneLinks, InsertedCopyKeepsItsOwnLinkAndShiftsTheOthers) {
  CSceneHandle copy;
  ASSERT_TRUE(copy.CreateNew());
  // The copy's link counts from the row it lands on: row 1 minus 1 is a. Meanwhile c shifts from
  // row 2 to row 3, so a's link has to grow from 2 to 3.
  LRecRef(copy.Record()).SetI32(nullptr, kScnLink, -1);
  LRecRef(copy.Record()).SetString(nullptr, kScnName, "x");
  ASSERT_EQ(set.InsertScene(&host, 1, copy.Record()), 1);
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a", "x", "b", "c", "d", "e"}));
  EXPECT_EQ(Target('a'), "c");
  EXPECT_EQ(Target('x'), "a");
  // A position past the end is brought back to the end: six scenes are there, so the new one is
  // row 6.
  EXPECT_EQ(set.InsertScene(&host, 99, copy.Record()), 6);
}

// With the last argument true, the moved scene alone may get a new number, and just when its own
// does not fit between its new neighbours. Thus 1 becomes 3.5 between 3 and 4, while 4.5 is kept
// between 4 and 5.
TEST_F(SceneLinks, MoveWithRenumberingKeepsAFittingNumber) {
  set.NumberByOrder(nullptr, "Renumber");
  set.Move(&host, 0, 3, true);  // 1 lands between 3 and 4
  EXPECT_EQ(Numbers(set), (std::vector<std::string>{"2", "3", "3.5", "4", "5"}));
  set.Move(&host, 2, 5, true);  // to the end: after 5
  EXPECT_EQ(Numbers(set), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
  set.SetNumber(&host, 0, "4.5");
  set.Move(&host, 0, 3, true);  // 4.5 fits between 4 and 5
  EXPECT_EQ(Numbers(set), (std::vector<std::string>{"3", "4", "4.5", "5", "6"}));
}

TEST(SceneChanTiming, KeptSortedWithTheScenesTimesAsStart) {
  CSceneHandle scene;
  ASSERT_TRUE(scene.CreateNew());
  LRecRef(scene.Record()).SetFloat(nullptr, kScnUpFade, 2.0f);
  LRecRef(scene.Record()).SetFloat(nullptr, kScnUpDelay, 0.5f);
  // Added out of order on purpose: the timings must come out as 5, 17, 30. The scene's times are
  // set beforehand because a new timing starts from them.
  for (int32_t channel : {30, 5, 17}) ASSERT_NE(scene.GetOrAddChanTiming(nullptr, channel), nullptr);
  ASSERT_EQ(scene.Record()->ItemCount(kScnChanTimes), 3u);
  EXPECT_EQ(scene.Record()->Item(kScnChanTimes, 0)->GetI32(kSctChan), 5);
  EXPECT_EQ(scene.Record()->Item(kScnChanTimes, 2)->GetI32(kSctChan), 30);
  // A channel between two existing timings finds nothing, not its neighbour.
  EXPECT_EQ(scene.FindChanTiming(16), nullptr);
  LRec* seventeen = scene.FindChanTiming(17);
  ASSERT_NE(seventeen, nullptr);
  EXPECT_EQ(seventeen->GetFloat(kSctUpFade), 2.0f);
  // Asking again for a channel that has a timing returns the same record and adds no second one.
  EXPECT_EQ(scene.GetOrAddChanTiming(nullptr, 17), seventeen);
  LRecRef(seventeen).SetFloat(nullptr, kSctDownFade, 4.0f);
  LRecRef(seventeen).SetFloat(nullptr, kSctDownDelay, 1.0f);
  // A channel's time is its delay plus its fade: 0.5 + 2 on the up side, 1 + 4 on the down side.
  // The argument picks the side, true for up.
  EXPECT_EQ(scene.LongestChanTime(true), 2.5f);
  EXPECT_EQ(scene.LongestChanTime(false), 5.0f);
  scene.RemoveChanTiming(nullptr, 17);
  EXPECT_EQ(scene.FindChanTiming(17), nullptr);
  EXPECT_EQ(scene.Record()->ItemCount(kScnChanTimes), 2u);
}

TEST(SceneChannels, NamesAndColoursStayWithinTheFrame) {
  UndoHost host;
  CSceneSet set;
  set.SetChanName(&host, 3, "Spot");
  set.SetChanColor(&host, 511, 4);
  // The array grows just as far as the index needs, here to 4 for channel 3, and the skipped
  // channels read as empty names.
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanNames), 4u);
  EXPECT_EQ(set.GetChanName(3).ToString(), "Spot");
  EXPECT_EQ(set.GetChanName(2).ToString(), "");
  EXPECT_EQ(set.GetChanColor(511), 4);
  // A hostile index grows nothing.
  set.SetChanName(&host, 65535, "x");
  set.SetChanColor(&host, 512, 1);
  // Neither refused edit changes an array or records a step; otherwise the single undo below would
  // not reach the colour of channel 511.
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanNames), 4u);
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanColors), 512u);
  ASSERT_TRUE(host.buffer.Replay(false));  // the colour, grown array and all, in one step
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanColors), 0u);
}

TEST(SceneHandle, DragPayloadTakesOnlySceneRecords) {
  CSceneSet set;
  AddScenes(set, {"7"});
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    {
      LChunkWriter list(out, FourCC("FDST"));
      CSceneHandle(set.Scene(0)).AppendToList(list);
      LRec::WriteChunk(list, set.Root());  // not a scene
    }
    // The inner braces end the list writer before the length is taken, and the outer ones end the
    // stream before its buffer is read back.
    length = out.Length();
  }
  LMemStrm in(std::span<const uint8_t>(buffer.Data(), static_cast<size_t>(length)));
  LChunkReader list(in);
  CSceneHandle first;
  ASSERT_TRUE(first.AssignFromList(list));
  EXPECT_TRUE(first.Owned());
  EXPECT_EQ(first.Record()->GetString(kScnNumb).ToString(), "7");
  CSceneHandle second;
  // The next entry is a well-formed record, but of the scene set. It is refused, and the handle
  // stays empty.
  EXPECT_FALSE(second.AssignFromList(list));
  EXPECT_EQ(second.Record(), nullptr);
}

// Under the suite's German locale "1.5" still reads as one and a half.
TEST(SceneDefaults, NewSceneTimesComeFromTheSettingsElseFromTheLastTimes) {
  CAppSettings settings;
  settings.SetString("scninidu", "");
  settings.SetString("scninifu", "1.5");
  settings.SetString("scninifd", "soon");
  settings.SetString("scniniwt", "12");
  // The values differ from one another so that a mixed-up field would show. Designated
  // initialisers must follow the order in which the struct declares its members.
  const SLastUsedValues last{.up_delay = 0.25, .up_fade = 2.5, .down_delay = 0.75, .down_fade = 3.5, .wait = 10.0};
  CSceneHandle scene;
  ASSERT_TRUE(scene.CreateNew());
  // The fallback is decided field by field: a setting that is empty, missing or not a number takes
  // the last time, while its neighbours still come from the settings.
  scene.ApplyDefaultTimes(nullptr, &settings, last);
  const LRec* r = scene.Record();
  EXPECT_EQ(r->GetFloat(kScnUpDelay), 0.25f);  // empty
  EXPECT_EQ(r->GetFloat(kScnUpFade), 1.5f);
  EXPECT_EQ(r->GetFloat(kScnDownDelay), 0.75f);  // missing
  EXPECT_EQ(r->GetFloat(kScnDownFade), 3.5f);    // no number
  EXPECT_EQ(r->GetFloat(kScnWait), 12.0f);

  CSceneHandle plain;
  ASSERT_TRUE(plain.CreateNew());
  // Without settings the times come from the last values, here at their own defaults. The fades
  // show it, since a new scene starts with an up fade of 0 and ends with 2.5.
  plain.ApplyDefaultTimes(nullptr, nullptr, SLastUsedValues{});
  EXPECT_EQ(plain.Record()->GetFloat(kScnUpFade), 2.5f);
  EXPECT_EQ(plain.Record()->GetFloat(kScnDownFade), 2.5f);
  EXPECT_EQ(plain.Record()->GetFloat(kScnWait), 10.0f);
}

}  // namespace

}  // namespace scene_set_test
