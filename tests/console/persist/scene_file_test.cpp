/*
 * Saves, opens and merges scene files in a temporary folder and compares the results with scene
 * sets built in memory. Most tests fill a set, write it through the fixture's Save, which also
 * returns the bytes, and then reopen, cut or merge that file. The failure tests check the other
 * side: a file that can't be read leaves the scenes alone, and a save that breaks off leaves the
 * old file. The remaining tests cover the limits of channel names and colours and the time a long
 * show takes to open.
 */
#include "console/persist/scene_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/scenes/scene_set.h"
#include "foundation/files/stream.h"
#include "foundation/records/rec.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_file_test {

namespace {

using file_test::ReadFile;
using file_test::TempTree;

// Scenes "1" Open, "2" Half, and one without a number, each with its own
// levels; channel 1 named "Front".
void FillScenes(CSceneSet& set) {
  // The empty third number matters to the merge tests, since that scene can't be matched with one
  // in a file.
  const char* const numbers[] = {"1", "2", ""};
  const char* const names[] = {"Open", "Half", "Spare"};
  for (uint32_t i = 0; i < 3; ++i) {
    const auto n = static_cast<uint32_t>(set.AppendNew(nullptr));
    set.SetNumber(nullptr, n, numbers[i]);
    set.SetName(nullptr, n, names[i]);
    // Every scene differs in time, slot and level: scene 0 has 2.5 and slot 1 at 100, scene 2 has
    // 4.5 and slot 3 at 102. A reader that swaps scenes is therefore noticed.
    set.SetUpFade(nullptr, n, 2.5f + static_cast<float>(i));
    set.SetLevel(nullptr, n, 1 + i, static_cast<uint8_t>(100 + i));
  }
  set.SetChanName(nullptr, 0, "Front");
}

// Comparing the whole list checks the count, the order and the names at once.
std::vector<std::string> Names(const CSceneSet& set) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < set.Count(); ++i) names.emplace_back(set.Scene(i)->GetString(kScnName).View());
  return names;
}

// Slots count as in SetLevel: after FillScenes, slot 1 of scene 0 reads 100.
uint8_t Level(const CSceneSet& set, uint32_t scene, uint32_t slot) {
  return set.Scene(scene)->U8Items(kScnTurn)[slot];
}

class SceneFile : public testing::Test {
 protected:
  SceneFile() { RegisterSceneSchemas(); }

  // Saves `set` as `name` and returns the bytes written.
  std::string Save(const std::string& name, const CSceneSet& set, uint8_t separate_fade,
                   const CSelSetList* sets = nullptr) {
    // Zero means success. This has to be an EXPECT, because an ASSERT can only be used in a
    // function that returns void.
    EXPECT_EQ(SaveSceneFile(tree.Location(name), set, separate_fade, sets), 0u);
    return ReadFile(tree.Path(name));
  }

  // GoogleTest builds a new fixture for each test, so files and context settings don't carry over
  // from one test to the next.
  TempTree tree;
  SSceneFileContext context;
};

// Besides the single checks, the reopened set is saved again and has to give the same bytes, which
// also catches lost fields that no check names. Both values of separate_fade are run because they
// write different forms of the document.
TEST_F(SceneFile, SavesAndReopensByteForByte) {
  for (const uint8_t separate_fade : {0, 1}) {
    SCOPED_TRACE(separate_fade);
    CSceneSet scenes;
    FillScenes(scenes);
    scenes.SetChanColor(nullptr, 7, 3);
    CSelSetList sets(nullptr);
    sets.SetName(sets.InsertNew(-1), "Backs");
    sets.SetChannels(0, CLRegion::Create({4, 0, 8, 1}));
    if (separate_fade != 0) {
      CSceneHandle(scenes.Scene(1)).GetOrAddChanTiming(nullptr, 4);
    }
    const std::string first = Save("show.dms", scenes, separate_fade, &sets);
    ASSERT_FALSE(first.empty());

    CSceneSet reopened;
    CSelSetList reopened_sets(nullptr);
    // The list starts with one set of its own. A count of 1 after opening, with the name "Backs",
    // shows that the file's sets replace the old ones and aren't added to them.
    reopened_sets.InsertNew(-1);
    // This points to a local of the current pass, so it has to be set again in each one.
    context.sets = &reopened_sets;
    int clears = 0;
    // The callback has to run exactly once when an open succeeds; the test of failed opens expects
    // it not to run at all.
    EXPECT_EQ(OpenSceneFile(tree.Location("show.dms"), reopened, context, [&] { ++clears; }), kSceneFileNative);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(Names(reopened), (std::vector<std::string>{"Open", "Half", "Spare"}));
    EXPECT_EQ(reopened.GetChanName(0).View(), "Front");
    EXPECT_EQ(reopened.GetChanColor(7), 3);
    if (separate_fade == 0) {  // the record form leaves the sets to the record's owner
      ASSERT_EQ(reopened_sets.Count(), 1);
      EXPECT_EQ(reopened_sets.GetName(0).View(), "Backs");
      EXPECT_EQ(reopened_sets.GetChannels(0), sets.GetChannels(0));
    }
    EXPECT_EQ(Save("again.dms", reopened, separate_fade, &reopened_sets), first);
  }
}

TEST_F(SceneFile, AFailedOpenLeavesScenesAndUndo) {
  CSceneSet saved;
  FillScenes(saved);
  const std::string whole = Save("show.dms", saved, 0);

  struct Case {
    const char* what;
    std::string bytes;
  };
  // The second case lacks only its last 3 bytes, so the reader can't change the scenes before it
  // has read everything. The "ZOZO" bytes are given with their length, 12, because a plain C
  // string would end at the first zero byte.
  const Case cases[] = {
      {"cut in the middle", whole.substr(0, whole.size() / 2)},
      {"cut in the last level block", whole.substr(0, whole.size() - 3)},
      {"empty", ""},
      {"another document type", std::string("ZOZO\0\0\0\4ABCD", 12)},
      {"plain text", "1-3/50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.WriteFile("bad.dms", c.bytes);
    CSceneSet scenes;
    // A scene that is already there acts as witness: a reader that clears the set before it finds
    // the error would lose it.
    scenes.SetName(nullptr, static_cast<uint32_t>(scenes.AppendNew(nullptr)), "Keep me");
    int clears = 0;
    EXPECT_EQ(OpenSceneFile(tree.Location("bad.dms"), scenes, context, [&] { ++clears; }), kSceneFileUnread);
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(Names(scenes), std::vector<std::string>{"Keep me"});
  }
  CSceneSet scenes;
  FillScenes(scenes);
  EXPECT_EQ(LoadSceneFile(tree.Location("missing.dms"), scenes, context), kSceneFileUnread);
  EXPECT_EQ(LoadSceneFile(tree.Location(), scenes, context), kSceneFileUnread);  // a folder
  EXPECT_EQ(scenes.Count(), 3u);
}

// Writes the real document but fails once 100 bytes are out, as a full disk would.
void WriteThenFail(LStrm& stream, const CSceneSet& scenes, uint8_t separate_fade, const CSelSetList* sets) {
  // The buffer is declared outside the block so that it outlives the memory stream, which is gone
  // before the bytes are used.
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm whole(buffer);
    WriteSceneDocument(whole, scenes, separate_fade, sets);
    length = whole.Length();
  }
  // The cap also covers a short document: one of 40 bytes would be written whole, one of 5000
  // stops at 100. Either way the error set afterwards makes the save fail.
  stream.Write({buffer.Data(), static_cast<size_t>(std::min<uint64_t>(length, 100))});
  stream.SetError(LStrm::kWriteFailed);
}

TEST_F(SceneFile, AFailedSaveKeepsTheOldFile) {
  CSceneSet scenes;
  FillScenes(scenes);
  const std::string old_bytes = Save("show.dms", scenes, 0);
  // The change makes the new document differ from the old one, so equal bytes after the failed
  // save can only be the old file.
  scenes.SetName(nullptr, 0, "Changed");
  EXPECT_EQ(SaveSceneFile(tree.Location("show.dms"), scenes, 0, nullptr, &WriteThenFail), LStrm::kWriteFailed);
  EXPECT_EQ(ReadFile(tree.Path("show.dms")), old_bytes);
  EXPECT_EQ(file_test::Listing(tree.Root()), (std::set<std::string>{"show.dms"}));  // no temporary left
  // A folder that does not exist gives an error too.
  EXPECT_NE(SaveSceneFile(tree.Location("no/such/folder/x.dms"), scenes, 0), 0u);
}

TEST_F(SceneFile, MergeMatchesScenesByNumber) {
  // The file: "1" and "3" with levels of their own.
  CSceneSet file;
  for (const char* number : {"1", "3"}) {
    const auto n = static_cast<uint32_t>(file.AppendNew(nullptr));
    file.SetNumber(nullptr, n, number);
    file.SetName(nullptr, n, std::string("File ") + number);
    file.SetLevel(nullptr, n, 1, 7);
  }
  Save("file.dms", file, 0);

  struct Case {
    const char* what;
    bool answer;
    SSceneMergeChoice choice;
    SceneMerge result;
    std::vector<std::string> names;
  };
  // The console holds "1", "2" and an unnumbered scene. Keeping and adding leaves "2" in place and
  // puts "3" at the end. With neither, "2" goes and "3" stays out, yet "Spare" survives because it
  // has no number the file could lack. The cancelled case ticks both boxes to show that the answer
  // outranks them.
  const Case cases[] = {
      {"cancelled", false, {true, true}, SceneMerge::kCancelled, {"Open", "Half", "Spare"}},
      {"keep and add", true, {true, true}, SceneMerge::kMerged, {"Open", "Half", "Spare", "File 3"}},
      {"neither", true, {false, false}, SceneMerge::kMerged, {"Open", "Spare"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSceneSet scenes;
    FillScenes(scenes);
    int asked = 0;
    const SceneMerge result = MergeSceneFile(
        tree.Location("file.dms"), scenes, nullptr, context,
        [&](bool console_extra, bool file_extra, SSceneMergeChoice& choice) {
          ++asked;
          EXPECT_TRUE(console_extra);  // "2" is not in the file
          EXPECT_TRUE(file_extra);     // "3" is not in the console
          EXPECT_TRUE(choice.keep_missing && choice.add_missing);  // both start checked
          choice = c.choice;
          return c.answer;
        });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Names(scenes), c.names);
    // Scene "1" keeps its name and takes the file's levels, unless cancelled.
    EXPECT_EQ(Level(scenes, 0, 1), c.answer ? 7 : 100);
  }
}

TEST_F(SceneFile, MergeWithTheSameNumbersAsksNothing) {
  CSceneSet file;
  FillScenes(file);
  // Slot 2 of scene "2" holds 101 from FillScenes, so 55 can only come from the file. The new name
  // must not come along.
  file.SetLevel(nullptr, 1, 2, 55);
  file.SetName(nullptr, 1, "Renamed");
  Save("file.dms", file, 0);
  CSceneSet scenes;
  FillScenes(scenes);
  int asked = 0;
  // The comma expression counts the call and then agrees; with no scene missing on either side it
  // must not be reached.
  EXPECT_EQ(MergeSceneFile(tree.Location("file.dms"), scenes, nullptr, context,
                           [&](bool, bool, SSceneMergeChoice&) { return ++asked, true; }),
            SceneMerge::kMerged);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Names(scenes), (std::vector<std::string>{"Open", "Half", "Spare"}));  // levels only
  EXPECT_EQ(Level(scenes, 1, 2), 55);

  tree.WriteFile("bad.dms", "not a scene file");
  EXPECT_EQ(MergeSceneFile(tree.Location("bad.dms"), scenes, nullptr, context,
                           [&](bool, bool, SSceneMergeChoice&) { return ++asked, true; }),
            SceneMerge::kUnreadable);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(scenes.Count(), 3u);
}

TEST_F(SceneFile, ChannelAccessStaysInsideTheChannels) {
  CSceneSet set;
  CSceneChanAccess access(set);
  // Valid channels are 0 to 511, so 512 is the first one refused.
  access.SetName(600, "Beyond");  // from a file: ignored
  access.SetColor(512, 3);
  access.SetName(4, "Side");
  access.SetColor(9, 2);
  // The arrays grow just far enough for the highest index written: channel 4 gives 5 names and
  // channel 9 gives 10 colours. An accepted 600 would have given 601 names.
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanNames), 5u);
  EXPECT_EQ(set.Root()->ItemCount(kCsnChanColors), 10u);

  uint32_t channel = 0;
  LStr name;
  uint8_t color = 0;
  const SSelChanInfo info = access.Info();
  // Next searches upward from the given channel and stores what it finds there. With a null colour
  // pointer it looks for names, so it stops at 4. With a pointer it looks for colours, passes the
  // named channel 4 and stops at 9.
  ASSERT_TRUE(info.Next(channel, name, nullptr));
  EXPECT_EQ(channel, 4u);
  EXPECT_EQ(name.View(), "Side");
  channel = 5;
  EXPECT_FALSE(info.Next(channel, name, nullptr));
  channel = 0;
  ASSERT_TRUE(info.Next(channel, name, &color));
  EXPECT_EQ(channel, 9u);
  EXPECT_EQ(color, 2);
  info.SetName(3, LStr("Back"));
  EXPECT_EQ(set.GetChanName(3).View(), "Back");
  access.SetName(0, "");  // an empty name clears them all
  channel = 0;
  EXPECT_FALSE(info.Next(channel, name, nullptr));
  EXPECT_EQ(set.GetChanColor(9), 2);
}

TEST_F(SceneFile, OpensALongShowQuickly) {
  CSceneSet scenes;
  uint8_t frame[kSceneTurnSize] = {};
  for (uint32_t i = 0; i < 999; ++i) {
    // Neighbouring slots differ and the sum wraps at 256: scene 998 has 999 - 768 = 231 in slot 1.
    // Slot 0 stays zero as the start code.
    for (uint32_t k = 1; k < kSceneTurnSize; ++k) frame[k] = static_cast<uint8_t>(i + k);
    scenes.SetLevels(nullptr, static_cast<uint32_t>(scenes.AppendNew(nullptr)), frame, kSceneTurnSize);
  }
  Save("long.dms", scenes, 0);
  CSceneSet reopened;
  // The clock starts after the save, so only the opening counts, and a steady clock isn't moved by
  // changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenSceneFile(tree.Location("long.dms"), reopened, context, {}), kSceneFileNative);
  // Generous: catches a reader that grows quadratically, not a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(reopened.Count(), 999u);
}

}  // namespace

}  // namespace scene_file_test
