// Scene import: one cue per console scene with its name, number and
// command; the spacing by a fixed step or by each scene's longest
// transition plus a pad, summed in whole milliseconds within the day; the
// file path through the console's readers and the dialog's answer.
#include "cuesheet/print/scene_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_import_test {

namespace {

struct SScene {
  const char* number;
  const char* name;
  float up_delay = 0;
  float up_fade = 0;
  float down_delay = 0;
  float down_fade = 0;
};

void AddScenes(CSceneSet& set, const std::vector<SScene>& scenes) {
  for (const SScene& s : scenes) {
    const auto n = static_cast<uint32_t>(set.AppendNew(nullptr));
    set.SetNumber(nullptr, n, s.number);
    set.SetName(nullptr, n, s.name);
    set.SetUpDelay(nullptr, n, s.up_delay);
    set.SetUpFade(nullptr, n, s.up_fade);
    set.SetDownDelay(nullptr, n, s.down_delay);
    set.SetDownFade(nullptr, n, s.down_fade);
  }
}

std::vector<int32_t> Times(const CCueSheetDoc& doc) {
  std::vector<int32_t> times;
  for (uint32_t i = 0; i < doc.CueCount(); ++i) times.push_back(doc.CueAt(i)->GetI32(kCueTime));
  return times;
}

SSceneImportStep Fixed(double seconds) { return {SSceneImportStep::kFixed, 0.0, seconds}; }
SSceneImportStep Padded(double seconds) { return {SSceneImportStep::kPadded, seconds, 10.0}; }

// A sheet with something in it: a cue with its own target, and a sequence.
void FillSheet(CCueSheetDoc& doc) {
  ASSERT_GE(doc.InsertCue(nullptr, 0, CCueSheetDoc::NewCue(), false), 0);
  ASSERT_GE(doc.InsertOperation(nullptr, doc.CueAt(0), 0, CCueSheetDoc::NewOperation("Monitor", "", 0, "x")), 0);
  LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, 0, LRec::Create(&CueSequenceSchema()));
}

class SceneImportTest : public testing::Test {
 protected:
  SceneImportTest() { RegisterSceneSchemas(); }
  CSceneSet scenes;
  CCueSheetDoc doc;
};

TEST_F(SceneImportTest, EachSceneBecomesACueThatRunsItOnTheConsole) {
  AddScenes(scenes, {{"1", "Open"}, {"", "Blue wash"}, {"2.50", ""}, {"", ""}, {"3", "Close"}});
  FillSheet(doc);
  EXPECT_EQ(ImportScenes(doc, scenes, Fixed(10.0)), 4u) << "the scene with neither name nor number is passed over";
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{0, 10'000, 20'000, 30'000}));
  EXPECT_EQ(doc.SequenceCount(), 0u);
  ASSERT_EQ(doc.TargetCount(), 1u) << "the earlier target went; the Console's is the only one";
  EXPECT_EQ(doc.TargetAt(0)->GetString(kCueOpTypeKey).View(), "Console");
  struct Cue {
    const char* name;
    const char* number;
    const char* command;
  };
  const Cue cues[] = {{"Open", "1", "1"}, {"Blue wash", "", "Blue wash"}, {"2.50", "2.50", "2.50"}, {"Close", "3", "3"}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cues[i].name);
    const LRec* cue = doc.CueAt(i);
    EXPECT_EQ(cue->GetString(kCueName).View(), cues[i].name);
    EXPECT_EQ(cue->GetString(kCueNumber).View(), cues[i].number) << "kept as typed";
    EXPECT_EQ(cue->GetString(kCueKey).View(), "");
    ASSERT_EQ(cue->ItemCount(kCueOperations), 1u);
    const LRec* op = cue->Item(kCueOperations, 0);
    EXPECT_EQ(op->GetString(kCueOpTypeKey).View(), "Console");
    EXPECT_EQ(op->GetString(kCueOpModuleName).View(), "");
    EXPECT_EQ(op->GetI32(kCueOpNumber), 0);
    EXPECT_EQ(op->GetString(kCueOpCommand).View(), cues[i].command);
  }
}

TEST_F(SceneImportTest, ThePaddedStepAddsEachScenesLongestTransition) {
  AddScenes(scenes, {{"1", "", 1.0f, 3.0f}, {"2", "", 0, 1.0f, 2.0f, 2.5f}, {"3", ""}, {"4", ""}});
  // Scene 3: a channel whose own time is longer than the scene's.
  CSceneHandle third(scenes.Scene(2));
  LRecRef(third.GetOrAddChanTiming(nullptr, 5)).SetFloat(nullptr, kSctDownDelay, 7.0f);
  LRecRef(third.FindChanTiming(5)).SetFloat(nullptr, kSctDownFade, 0.25f);
  ImportScenes(doc, scenes, Padded(2.0));
  // 2 + (1 + 3); 2 + (2 + 2.5); 2 + (7 + 0.25).
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{0, 6'000, 12'500, 21'750}));
}

// Steps are whole milliseconds, rounded once, and add up exactly; no cue
// passes the last millisecond of the day.
TEST_F(SceneImportTest, StepsSumInWholeMillisecondsWithinTheDay) {
  std::vector<SScene> many(100, SScene{"1", "Look"});
  AddScenes(scenes, many);

  // The dialog's 0.01 s as the float it holds (0.0099999998): 10 ms.
  ImportScenes(doc, scenes, Fixed(0.01f));
  ASSERT_EQ(doc.CueCount(), 100u);
  EXPECT_EQ(doc.CueAt(99)->GetI32(kCueTime), 990);

  // The longest step the dialog allows: 87 cues fit into the day.
  EXPECT_EQ(ImportScenes(doc, scenes, Fixed(999.99f)), 87u);
  const std::vector<int32_t> times = Times(doc);
  for (uint32_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], static_cast<int32_t>(i) * 999'990) << i;
  EXPECT_EQ(times.back(), 85'999'140);

  // Steps that are no number of seconds: the cues stand at the same time.
  CSceneSet odd;
  AddScenes(odd, {{"1", ""}, {"2", "", -5.0f}, {"3", ""}});
  ImportScenes(doc, odd, Padded(-1.0));
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{0, 0, 0}));
}

class SceneImportFile : public SceneImportTest {
 protected:
  SceneImportFile() {
    AddScenes(scenes, {{"1", "Open"}, {"2", "Half"}, {"3", "Close"}});
    EXPECT_EQ(SaveSceneFile(tree.Location("show.dms"), scenes, 0), 0u);
    FillSheet(doc);
  }
  file_test::TempTree tree;
  SSceneFileContext context;
  SSceneImportStep step;  // the remembered choice: padded, 0 s
};

TEST_F(SceneImportFile, TheChosenStepPlacesTheFilesScenes) {
  SSceneImportStep offered;
  const auto ask = [&](SSceneImportStep& choice) {
    offered = choice;
    choice = Fixed(10.0);
    return true;
  };
  EXPECT_EQ(ImportSceneFile(tree.Location("show.dms"), doc, context, step, ask), SceneImport::kImported);
  EXPECT_EQ(offered.mode, SSceneImportStep::kPadded) << "the dialog opens on the last choice";
  EXPECT_EQ(step.mode, SSceneImportStep::kFixed) << "and the new choice is kept";
  EXPECT_EQ(Times(doc), (std::vector<int32_t>{0, 10'000, 20'000}));
  EXPECT_EQ(doc.CueAt(1)->GetString(kCueName).View(), "Half");
}

TEST_F(SceneImportFile, ACancelOrAFileNoReaderTakesLeavesTheSheet) {
  tree.WriteFile("notes.txt", std::string("\x00\x01\x02\xff binary", 11));
  struct Case {
    const char* file;
    bool answer;
    SceneImport result;
    int asked;
  };
  const Case cases[] = {
      {"show.dms", false, SceneImport::kCancelled, 1},
      {"notes.txt", true, SceneImport::kUnread, 0},
      {"missing.dms", true, SceneImport::kUnread, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int asked = 0;
    const auto ask = [&](SSceneImportStep&) {
      ++asked;
      return c.answer;
    };
    EXPECT_EQ(ImportSceneFile(tree.Location(c.file), doc, context, step, ask), c.result);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(doc.CueCount(), 1u);
    EXPECT_EQ(doc.TargetCount(), 1u);
    EXPECT_EQ(doc.SequenceCount(), 1u);
  }
}

}  // namespace

}  // namespace scene_import_test
