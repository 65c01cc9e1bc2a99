// The Equipment menu's scene edits over a scene set: the seven auto-apply
// ranges walking one track along the scenes, the stable sort by name, the
// standby copy, reversing levels, zeroing LFO depths, finding scenes by
// name and the step-setting texts.
#include "equipment/window/eq_scene_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equipment/model/eq_scn_set.h"
#include "tests/equipment/model/eq_model_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_scene_edits_test {

namespace {

// The fixture's map: entry 0 is 16-bit (channels 1-2), entries 1 and 2 8-bit.
constexpr size_t kWide = 0;
constexpr size_t kNarrow = 1;

// Runs the edits on a real scene set with two instruments, units 0 and 1. The helpers build scenes
// whose tracks hold just the given steps, and Track() turns one track of the whole set into a
// single string, so that one comparison also catches a change in a scene that should have been
// left alone.
class SceneEdits : public testing::Test, public eq_model_test::ModelFixture {
 protected:
  void SetUp() override {
    set.AddInstrument(nullptr, -1, 1);
    set.AddInstrument(nullptr, -1, 20);
  }
  // A scene named `name` whose track (unit, entry) holds `levels`.
  size_t AddScene(std::string_view name) {
    const int32_t at = set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
    set.SetSceneName(nullptr, static_cast<size_t>(at), name);
    return static_cast<size_t>(at);
  }
  void SetLevels(size_t scene, size_t unit, size_t entry, std::vector<uint16_t> levels) {
    for (const uint16_t level : levels) {
      // AddStep returns the index of the step it made, and the level goes to that index. An empty
      // list adds nothing, which is how scene "D" below gets a track without steps.
      const int32_t i = set.AddStep(nullptr, scene, unit, entry);
      set.SetStepLevel(nullptr, scene, unit, entry, static_cast<size_t>(i), level);
    }
  }
  // The levels of one track in every scene: "50,50|10|-|..." ("-" no steps).
  std::string Track(size_t unit, size_t entry) const {
    std::string out;
    for (size_t s = 0; s < set.SceneCount(); ++s) {
      if (s > 0) out += '|';
      const CEqParamTrack* track = set.Scene(s)->Track(unit, entry);
      if (track->StepCount() == 0) out += '-';
      for (size_t i = 0; i < track->StepCount(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(track->Step(i)->Level());
      }
    }
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (size_t s = 0; s < set.SceneCount(); ++s) names.emplace_back(set.Scene(s)->Name().View());
    return names;
  }
};

TEST_F(SceneEdits, EachAutoApplyRangeWritesItsStepsAndTheOtherInstrumentsLevels) {
  // Unit 0's track of the 8-bit control, old level 50, new level 99; the
  // selected scene is 4 ("C"), scene 3 has no step, scene 1 breaks the run.
  const std::vector<std::pair<std::string, std::vector<uint16_t>>> scenes{
      {"A", {50}}, {"B", {10}}, {"C", {50, 50}}, {"D", {}}, {"C", {50, 50}}, {"E", {50, 20}}, {"F", {30, 50}}, {"G", {50}}};
  struct Case {
    EqApplyRange range;
    const char* unit0;
    const char* unit1;
  };
  // Within a scene the narrower ranges replace the old level from the first step up to the first
  // step that differs: "50,20" becomes "99,20" while "30,50" stays. kRun goes from scene 4 back
  // across the empty "D" to scene 2, where "B" with its 10 stops it, and forward through "E",
  // whose 20 ends it. kEverything replaces all existing steps but adds none to "D".
  const Case cases[] = {
      {EqApplyRange::kScene, "50|10|50,50|-|99,99|50,20|30,50|50", "1|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kRun, "50|10|99,99|-|99,99|99,20|30,50|50", "1|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kRunFromScene, "50|10|50,50|-|99,99|99,20|30,50|50", "1|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kLaterScenes, "50|10|50,50|-|99,99|99,20|30,50|99", "1|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kSameName, "50|10|99,99|-|99,99|50,20|30,50|50", "1|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kEveryOld, "99|10|99,99|-|99,99|99,20|30,50|99", "7|-|-|-|7,7,1|-|-|-"},
      {EqApplyRange::kEverything, "99|99|99,99|-|99,99|99,99|99,99|99", "7|-|-|-|7,7,1|-|-|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.range));
    while (set.SceneCount() > 0) set.DeleteScene(nullptr, 0);
    for (const auto& [name, levels] : scenes) SetLevels(AddScene(name), 0, kNarrow, levels);
    SetLevels(0, 1, kNarrow, {1});
    // Unit 1 has three steps here and unit 0 only two. Unit 1 takes its 7 just at the two
    // positions written in unit 0's track, so the result is "7,7,1".
    SetLevels(4, 1, kNarrow, {1, 1, 1});
    SEqAutoApply apply;
    apply.scene = 4;
    apply.unit = 0;
    apply.entry = kNarrow;
    apply.new_level = 99;
    // The old level has to be read before the apply, which overwrites the steps it comes from.
    apply.old_level = EqApplyOldLevel(set, 4, 0, kNarrow, 99);
    apply.others = {1};
    apply.range = c.range;
    EXPECT_EQ(apply.old_level, 50);
    // Gives 7 for unit 1 and 0 for another unit, so a level asked for the wrong instrument would
    // show in the tracks.
    EqAutoApply(set, &undo, apply, [](size_t unit, size_t) { return unit == 1 ? uint16_t{7} : uint16_t{0}; });
    EXPECT_EQ(Track(0, kNarrow), c.unit0);
    EXPECT_EQ(Track(1, kNarrow), c.unit1);
  }
}

TEST_F(SceneEdits, ATrackWithoutStepsTakesTheNewLevelAsItsOldOne) {
  AddScene("Empty");
  // There is no step to read an old level from, so the new level, 77, comes back.
  EXPECT_EQ(EqApplyOldLevel(set, 0, 0, kNarrow, 77), 77);
}

TEST_F(SceneEdits, SortingByNameKeepsEqualNamesInTheirOrderAndUndoesInOneStep) {
  const char* names[] = {"Wash", "Beam", "Wash", "Beam", "Amber"};
  // The level of each scene is its original position, which tells the two "Wash" and the two
  // "Beam" scenes apart after the sort.
  for (size_t i = 0; i < std::size(names); ++i) SetLevels(AddScene(names[i]), 0, kNarrow, {static_cast<uint16_t>(i)});
  const std::string before = Track(0, kNarrow);
  const size_t steps = UndoCount();
  {
    // The block closes the undo group before the undo steps are counted and replayed.
    CUndoStrmGroup group(&undo, "sort");
    ASSERT_TRUE(EqSortScenes(set, &undo, [](const LStr& a, const LStr& b) { return a.View().compare(b.View()); }));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Amber", "Beam", "Beam", "Wash", "Wash"}));
  // "Amber" was scene 4, the "Beam" scenes were 1 and 3, the "Wash" scenes 0 and 2. An unstable
  // sort could give 3 before 1 or 2 before 0.
  EXPECT_EQ(Track(0, kNarrow), "4|1|3|0|2");
  EXPECT_EQ(UndoCount(), steps + 1);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Track(0, kNarrow), before);
}

TEST_F(SceneEdits, TheStandbyCopyLandsBeforeItsSceneWithItsDimmerDark) {
  const size_t scene = AddScene("Look");
  SetLevels(scene, 0, kNarrow, {200, 180});
  SetLevels(scene, 1, kNarrow, {90});
  SetLevels(scene, 0, kWide, {40000});
  // Gives the source step a delay, so that the check of the whole step value below shows that the
  // dark step does not take it over.
  set.SetStepDelay(nullptr, scene, 0, kNarrow, 0, 1.5);
  // The result is the index of the copy: it takes position 0 and the source moves on to 1.
  ASSERT_EQ(EqInsertStandbyCopy(set, &undo, scene, kNarrow), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Look-", "Look"}));
  // The copied dimmer track shrinks from the two steps 200,180 to a single step at 0; the source
  // keeps both.
  EXPECT_EQ(Track(0, kNarrow), "0|200,180");
  EXPECT_EQ(Track(1, kNarrow), "0|90");
  EXPECT_EQ(Track(0, kWide), "40000|40000");
  const CEqStep& dark = *set.Scene(0)->Track(0, kNarrow)->Step(0);
  EXPECT_EQ(dark.Value(), (CEqStepValue{0, 0, 0}));
}

TEST_F(SceneEdits, ReversingTwiceGivesBackTheLevelsOfBothWidths) {
  const size_t scene = AddScene("Look");
  SetLevels(scene, 0, kWide, {0, 1000, 65535});
  SetLevels(scene, 0, kNarrow, {0, 10, 255});
  const std::vector<size_t> scenes{scene};
  const std::vector<size_t> units{0};
  const std::vector<size_t> entries{kWide, kNarrow};
  EqReverseLevels(set, &undo, scenes, units, entries);
  // A level is mirrored within the range of its control: 65535 - 1000 = 64535 for 16 bits, 255 -
  // 10 = 245 for 8 bits. Doing it again gives the old level back without loss.
  EXPECT_EQ(Track(0, kWide), "65535,64535,0");
  EXPECT_EQ(Track(0, kNarrow), "255,245,0");
  EqReverseLevels(set, &undo, scenes, units, entries);
  EXPECT_EQ(Track(0, kWide), "0,1000,65535");
  EXPECT_EQ(Track(0, kNarrow), "0,10,255");
}

TEST_F(SceneEdits, LevelsGoIntoTheLastStepOnlyWhereATrackHasSteps) {
  const size_t scene = AddScene("Look");
  SetLevels(scene, 0, kNarrow, {1, 2});
  const std::vector<size_t> units{0, 1};
  const std::vector<size_t> entries{kWide, kNarrow};
  EqTakeLevelsIntoLastSteps(set, &undo, scene, units, entries, [](size_t, size_t entry) {
    return entry == kWide ? uint16_t{60000} : uint16_t{300};  // past 255: held to the control's range
  });
  EXPECT_EQ(Track(0, kNarrow), "1,255");
  EXPECT_EQ(Track(0, kWide), "-");
  EXPECT_EQ(Track(1, kNarrow), "-");
}

TEST_F(SceneEdits, ZeroingLfoDepthsTouchesOnlyTheChosenScenes) {
  AddScene("One");
  AddScene("Two");
  for (size_t s = 0; s < 2; ++s) {
    for (size_t u = 0; u < 2; ++u) set.SetLfoDepth(nullptr, s, u, kWide, 70);
  }
  // Despite its name the list holds index 1, the second scene, so scene 0 must keep its depth of
  // 70.
  const std::vector<size_t> first{1};
  EqZeroLfoDepths(set, &undo, first);
  EXPECT_EQ(set.GetLfo(0, 1, kWide)->Depth(), 70);
  EXPECT_EQ(set.GetLfo(1, 0, kWide)->Depth(), 0);
  EXPECT_EQ(set.GetLfo(1, 1, kWide)->Depth(), 0);
}

TEST_F(SceneEdits, ATimeGoesToTheChosenStepsOrTheLfosOfTheGivenTracks) {
  const size_t scene = AddScene("Look");
  for (size_t u = 0; u < 2; ++u) {
    for (const size_t k : {kWide, kNarrow}) SetLevels(scene, u, k, {1, 2, 3});
  }
  set.SetStepDelay(nullptr, scene, 0, kWide, 1, 2.5);
  set.SetStepFade(nullptr, scene, 0, kWide, 1, 0.7);
  set.SetLfoTransition(nullptr, scene, 0, kWide, 4.0f);
  // The delays (or fades) of unit 1's tracks, as tenths: "wide|narrow".
  const auto times = [&](bool fade) {
    std::string out;
    for (const size_t k : {kWide, kNarrow}) {
      if (!out.empty()) out += '|';
      for (size_t i = 0; i < 3; ++i) {
        const CEqStep* step = set.GetStep(scene, 1, k, i);
        out += (i ? "," : "") + std::to_string(fade ? step->Fade() : step->Delay());
      }
    }
    return out;
  };
  const std::vector<size_t> units{1};
  const std::vector<size_t> wide{kWide};
  const std::vector<size_t> both{kWide, kNarrow};
  // Taken before the copies, because the later checks compare with whatever fade a new step starts
  // with.
  const uint16_t fade = set.GetStep(scene, 1, kNarrow, 0)->Fade();
  const std::string fades = times(true);
  // The source reads: a step and not an LFO, time 1 (the delay; 2 is the fade or the transition),
  // then scene, unit, entry and step. Here it is the 2.5 seconds set above, stored as 25 tenths.
  const SEqTimeSource delay{false, 1, scene, 0, kWide, 1};
  ASSERT_TRUE(EqCopyTime(set, &undo, delay, EqStepChoice::kLast, units, wide));
  EXPECT_EQ(times(false), "0,0,25|0,0,0");
  ASSERT_TRUE(EqCopyTime(set, &undo, delay, EqStepChoice::kFirst, units, both));
  // The copies add up: the 25 in the third wide step is left from the kLast copy before.
  EXPECT_EQ(times(false), "25,0,25|25,0,0");
  ASSERT_TRUE(EqCopyTime(set, &undo, delay, EqStepChoice::kAll, units, both));
  EXPECT_EQ(times(false), "25,25,25|25,25,25");
  EXPECT_EQ(times(true), fades) << "the delay only";
  ASSERT_TRUE(EqCopyTime(set, &undo, {false, 2, scene, 0, kWide, 1}, EqStepChoice::kFirst, units, wide));
  EXPECT_EQ(set.GetStep(scene, 1, kWide, 0)->Fade(), 7);
  EXPECT_EQ(set.GetStep(scene, 1, kNarrow, 0)->Fade(), fade);
  // With the first field true the time comes from the LFO and goes to LFOs, here the transition of
  // 4 seconds.
  ASSERT_TRUE(EqCopyTime(set, &undo, {true, 2, scene, 0, kWide, 0}, EqStepChoice::kAll, units, both));
  EXPECT_FLOAT_EQ(set.GetLfo(scene, 1, kNarrow)->Transition(), 4.0f);
  // The track has steps 0 to 2, so step 3 gives no time to copy and the call returns false.
  EXPECT_FALSE(EqCopyTime(set, &undo, {false, 1, scene, 0, kWide, 3}, EqStepChoice::kAll, units, both))
      << "no such step";
}

TEST_F(SceneEdits, FindMatchesNamesIgnoringCaseAndBlanksInBothDirections) {
  // The last literal is split after the escape because b and e are hex digits too: unsplit, the
  // compiler would read them as part of \x9C.
  for (const char* name : {"Intro", "Blue Wash 2", "blue\twash", "Finale", "Wash 2", "\xC3\x9C" "ber Alles"})
    AddScene(name);
  struct Case {
    const char* pattern;
    int32_t start;
    int32_t direction;
    int32_t found;
  };
  // The search does not wrap round: it tests the start, walks in the given direction and gives -1
  // at the end of the list. "WASH 2" from 2 passes "blue wash" and "Finale" and stops at 4. A
  // pattern that is empty once its blanks are gone matches nothing.
  const Case cases[] = {
      {"bluewash2", 0, 1, 1},   // the blanks of the name are left out
      {"WASH 2", 2, 1, 4},      // and those of the pattern too
      {"blue wash", 2, -1, 2},  // the start itself is tested first
      {"wash", 0, -1, -1},      // backward from the first scene
      {"intro", 1, 1, -1},
      {"\xC3\xBC" "beralles", 0, 1, 5},  // Latin-1 letters ignore case too
      {"", 0, 1, -1},
      {" \t", 0, 1, -1},
      {"wash", 6, -1, -1},  // a start past the end finds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(EqFindScene(set, c.pattern, c.start, c.direction), c.found);
  }
}

TEST(SceneEditTexts, StepSettingsKeepEmptyAndOtherwiseOneDecimal) {
  // The number at the front counts and the rest is dropped: "12.5s" gives "12.5". Text without a
  // number becomes "0.0", while empty text stays empty and so remains distinct from zero.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"2", "2.0"}, {"0.5", "0.5"}, {" 3.24", "3.2"}, {"12.5s", "12.5"}, {"abc", "0.0"}, {"-", "0.0"},
  };
  for (const auto& [text, stored] : cases) EXPECT_EQ(EqStepSettingText(text), stored) << text;
}

}  // namespace

}  // namespace eq_scene_edits_test
