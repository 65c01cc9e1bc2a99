/*
 * Exercises a scene set's instruments, scenes, tracks and steps, plus the small tables for mark
 * colours and new step values. Most tests prepare a fixture with unrecorded edits, make one
 * recorded change, then undo and redo it and compare the result. Instruments and scene units are
 * parallel lists, so adding, deleting or sorting instruments has to change every scene alike; many
 * checks use step counts or levels as fingerprints to show that a unit followed its instrument.
 * Listener messages and snapshots taken by the lock show when a change became visible.
 */
#include "equipment/model/eq_scn_set.h"

#include <gtest/gtest.h>

#include "equipment/model/eq_model_tables.h"
#include "foundation/prefs/app_settings.h"
#include "tests/equipment/model/eq_model_support.h"

namespace eq_scn_set_test {
namespace {

using eq_model_test::Heard;
using eq_model_test::ModelFixture;

// Collects the addresses in list order, so a comparison also checks the order of the instruments.
std::vector<uint16_t> Bases(const CEqScnSet& set) {
  std::vector<uint16_t> bases;
  for (size_t i = 0; i < set.InstrumentCount(); ++i) bases.push_back(set.Instrument(i)->Base());
  return bases;
}

std::vector<std::string> Names(const CEqScnSet& set) {
  std::vector<std::string> names;
  for (size_t i = 0; i < set.InstrumentCount(); ++i)
    names.push_back(set.Instrument(i)->Name().ToString());
  return names;
}

TEST(EqScnSet, FreeAddressSkipsEveryInstrumentAndFallsBackBelowTheLimit) {
  const struct {
    const char* name;
    std::vector<uint16_t> bases;
    uint16_t free;
  } kCases[] = {
      {"no instrument", {}, 1},
      {"behind the lowest", {100}, 112},
      {"behind a packed row", {1, 13}, 25},
      {"a row given out of order", {13, 1, 25}, 37},
      {"at the limit: one footprint below the first candidate", {502}, 489},
      {"the first gap behind the lowest", {5, 501}, 17},
  };
  // The footprint is 12 and the search starts behind the lowest instrument: with 13, 1 and 25 it
  // tries 13, then 25, then settles on 37. The highest base whose channels still end at 512 is
  // 501; that overlaps an instrument at 502, so the result is 489, twelve lower.
  for (const auto& c : kCases) {
    ModelFixture f;
    for (const uint16_t base : c.bases) f.set.AddInstrument(nullptr, -1, base);
    EXPECT_EQ(f.set.FindFreeAddress(), c.free) << c.name;
  }
}

TEST(EqScnSet, ConflictIsCloserThanTheFootprint) {
  const struct {
    uint16_t second;
    bool conflict;
  } kCases[] = {{11, true}, {13, false}, {1, true}, {12, true}};
  // Two instruments conflict when their bases differ by less than 12: bases 1 and 12 still share
  // channel 12, while 1 and 13 only touch.
  for (const auto& c : kCases) {
    ModelFixture f;
    f.set.AddInstrument(nullptr, -1, 1);
    f.heard.clear();
    f.set.AddInstrument(nullptr, -1, c.second);
    EXPECT_EQ(f.set.Instrument(0)->Conflict(), c.conflict) << c.second;
    EXPECT_EQ(f.set.Instrument(1)->Conflict(), c.conflict) << c.second;
    // One message covers both instruments' flags, and none is sent when no flag changed.
    const bool told = std::ranges::count(f.heard, kEqConflictsChanged, &Heard::code) == 1;
    EXPECT_EQ(told, c.conflict) << c.second;
  }
  // Moving the second one away clears both flags; its address undoes in one
  // step however many moves the drag made.
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.set.AddInstrument(nullptr, -1, 11);
  for (uint16_t base = 12; base <= 20; ++base) f.set.SetInstrumentAddress(&f.undo, 1, base);
  EXPECT_FALSE(f.set.Instrument(0)->Conflict());
  EXPECT_EQ(f.UndoCount(), 1u);
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.Instrument(1)->Base(), 11);
  // Conflict flags are worked out again when an address is undone, so the overlap of 1 and 11
  // shows once more.
  EXPECT_TRUE(f.set.Instrument(0)->Conflict());
  ASSERT_TRUE(f.Redo());
  EXPECT_EQ(f.set.Instrument(1)->Base(), 20);
}

// Equal addresses do not keep their order here. From A 5, B 5, C 3 the sort swaps C with A, which
// gives C, B, A; B and A are then equal and are left alone.
TEST(EqScnSet, SortIsAStableSelectionSortThatUndoes) {
  ModelFixture f;
  f.AddScenes(1);
  const uint16_t kBases[] = {5, 5, 3};
  const char* kNames[] = {"A", "B", "C"};
  for (size_t i = 0; i < 3; ++i) {
    f.set.AddInstrument(nullptr, -1, kBases[i]);
    f.set.SetInstrumentName(nullptr, i, kNames[i]);
    // A, B and C get 1, 2 and 3 steps, so a unit's step count tells which instrument it came from.
    f.set.AddStep(nullptr, 0, i, 0);  // i + 1 steps in unit i
    for (size_t n = 0; n < i; ++n) f.set.AddStep(nullptr, 0, i, 0);
  }
  f.heard.clear();
  f.set.SortInstruments(&f.undo);
  // The first and the third swap: the two at 5 end up reversed.
  EXPECT_EQ(Bases(f.set), (std::vector<uint16_t>{3, 5, 5}));
  EXPECT_EQ(Names(f.set), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(f.set.Scene(0)->Track(0, 0)->StepCount(), 3u);  // the units follow
  // The whole sort is reported once, however many swaps it took.
  EXPECT_EQ(std::ranges::count(f.heard, kEqInstrumentsReordered, &Heard::code), 1);

  // Already in order: nothing recorded, nothing heard.
  f.heard.clear();
  const size_t entries = f.UndoCount();
  f.set.SortInstruments(&f.undo);
  EXPECT_EQ(f.UndoCount(), entries);
  EXPECT_TRUE(f.heard.empty());

  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(Names(f.set), (std::vector<std::string>{"A", "B", "C"}));
  // Undo must move the scene units back as well, so the first unit is A's again, with its single
  // step.
  EXPECT_EQ(f.set.Scene(0)->Track(0, 0)->StepCount(), 1u);
  ASSERT_TRUE(f.Redo());
  EXPECT_EQ(Names(f.set), (std::vector<std::string>{"C", "B", "A"}));
}

TEST(EqScnSet, AddedInstrumentCopiesAUnitOrTakesDefaultTracks) {
  ModelFixture f;
  f.AddScenes(2);
  f.set.AddInstrument(nullptr, -1, 1);
  f.set.AddStep(nullptr, 1, 0, 2);
  f.set.SetLfoDepth(nullptr, 1, 0, 2, 40);
  // The second argument names the unit to copy, in each scene separately: the step and the LFO
  // depth exist only in scene 1 and have to turn up there in the new unit.
  EXPECT_EQ(f.set.AddInstrument(&f.undo, 0, 13), 1);
  EXPECT_EQ(f.set.Scene(1)->Track(1, 2)->StepCount(), 1u);
  EXPECT_EQ(f.set.Scene(1)->Track(1, 2)->Lfo().Depth(), 40);
  EXPECT_EQ(f.set.AddInstrument(nullptr, 7, 25), 2);  // no unit 7: defaults
  EXPECT_EQ(f.set.Scene(1)->Track(2, 2)->StepCount(), 0u);
  EXPECT_EQ(f.set.Scene(1)->Track(2, 2)->Lfo().Value(), CEqLfoValue{});
  EXPECT_EQ(f.set.Scene(0)->UnitCount(), 3u);
  // Looks for the message anywhere in what was heard, so its place among other messages does not
  // matter.
  EXPECT_TRUE(std::ranges::find(f.heard, Heard{kEqInstrumentAdded, 0, 2, 0, 0, false}) !=
              f.heard.end());
}

TEST(EqScnSet, NewSceneFitsTheSet) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.set.AddInstrument(nullptr, -1, 13);
  // The scene is made to fit the set but is not part of it yet: one unit for each instrument and
  // one empty track for each of the fixture's three controls.
  const auto scene = f.set.NewScene();
  ASSERT_TRUE(scene);
  EXPECT_TRUE(scene->Name().IsEmpty());
  EXPECT_FALSE(scene->Loop());
  EXPECT_EQ(scene->Mark(), 0u);
  ASSERT_EQ(scene->UnitCount(), 2u);
  for (size_t u = 0; u < 2; ++u) {
    ASSERT_EQ(scene->Unit(u)->size(), 3u);
    for (const CEqParamTrack& track : *scene->Unit(u)) {
      EXPECT_EQ(track.StepCount(), 0u);
      EXPECT_EQ(track.Lfo().Value(), CEqLfoValue{});
    }
  }
}

TEST(EqScnSet, ScenesInsertAtMostAtTheEndAndComeBackWhole) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.AddScenes(2);
  // An index past the end appends, and the position really used is returned.
  EXPECT_EQ(f.set.InsertScene(&f.undo, 99, f.set.NewScene()), 2);
  // A null scene is refused with -1 and leaves no undo entry; otherwise the second undo below
  // would not reach the insertion.
  EXPECT_EQ(f.set.InsertScene(&f.undo, 0, nullptr), -1);
  // These edits are unrecorded, so the deletion alone must carry the name, mark, loop, step and
  // LFO that undo brings back.
  f.set.SetSceneName(nullptr, 1, "Intro");
  f.set.SetSceneMark(nullptr, 1, 4);
  f.set.SetSceneLoop(nullptr, 1, true);
  f.set.SetStep(nullptr, 1, 0, 0, 0, {51400, 5, 30});
  f.set.SetLfoForm(nullptr, 1, 0, 1, 1);
  f.set.DeleteScene(&f.undo, 1);
  ASSERT_EQ(f.set.SceneCount(), 2u);
  ASSERT_TRUE(f.Undo());
  ASSERT_EQ(f.set.SceneCount(), 3u);
  const CEqScene& back = *f.set.Scene(1);
  EXPECT_EQ(back.Name().View(), "Intro");
  EXPECT_EQ(back.Mark(), 4u);
  EXPECT_TRUE(back.Loop());
  ASSERT_EQ(back.Track(0, 0)->StepCount(), 1u);
  EXPECT_EQ(back.Track(0, 0)->Step(0)->Value(), (CEqStepValue{51400, 5, 30}));
  EXPECT_EQ(back.Track(0, 1)->Lfo().Form(), 1);
  // The undo history holds just the insertion and the deletion, so this second undo removes the
  // scene appended first.
  ASSERT_TRUE(f.Undo());  // the insertion at the end
  EXPECT_EQ(f.set.SceneCount(), 2u);
  ASSERT_TRUE(f.Redo());
  EXPECT_EQ(f.set.SceneCount(), 3u);
}

TEST(EqScnSet, CopiedSceneTakesTheSourcesUnitsAndDropsTheRest) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.set.AddInstrument(nullptr, -1, 13);
  f.AddScenes(1);
  f.set.SetSceneName(nullptr, 0, "Source");
  f.set.SetSceneMark(nullptr, 0, 2);
  f.set.SetStep(nullptr, 0, 1, 2, 0, {9, 8, 7});
  f.set.SetStep(nullptr, 0, 1, 2, 1, {6, 5, 4});
  f.set.SetLfoSymmetry(nullptr, 0, 1, 2, 25);
  // The third instrument gives every scene a third unit, including the target made next; the copy
  // below has to remove it again.
  f.set.AddInstrument(nullptr, -1, 25);
  auto target = f.set.NewScene();
  ASSERT_TRUE(target);
  target->Track(1, 2)->InsertStep(0, {1, 1, 1});  // copies are appended
  const auto source = f.set.NewScene();
  ASSERT_TRUE(CEqScnSet::CopyScene(*source, f.set.ControlCount(), *f.set.Scene(0)));
  (void)source->TakeUnit(2);
  ASSERT_TRUE(CEqScnSet::CopyScene(*target, f.set.ControlCount(), *source));
  EXPECT_EQ(target->Name().View(), "Source");
  EXPECT_EQ(target->Mark(), 2u);
  ASSERT_EQ(target->UnitCount(), 2u);
  const CEqParamTrack& track = *target->Track(1, 2);
  // One step was there before and two were appended behind it, so the copied steps sit at 1 and 2.
  // The LFO has no such list and is simply replaced.
  ASSERT_EQ(track.StepCount(), 3u);
  EXPECT_EQ(track.Step(1)->Value(), (CEqStepValue{9, 8, 7}));
  EXPECT_EQ(track.Step(2)->Value(), (CEqStepValue{6, 5, 4}));
  EXPECT_EQ(track.Lfo().Symmetry(), 25);
}

TEST(EqScnSet, SceneFieldsMergePerFieldAndUndoTogether) {
  ModelFixture f;
  f.AddScenes(1);
  f.set.SetSceneName(&f.undo, 0, "A");
  f.set.SetSceneName(&f.undo, 0, "Ab");
  f.set.SetSceneName(&f.undo, 0, "Abc");
  // A different field of the same scene does not join the run of renames, so there are two
  // entries: the name and the loop.
  f.set.SetSceneLoop(&f.undo, 0, true);
  f.set.SetSceneLoop(&f.undo, 0, true);  // unchanged: nothing
  EXPECT_EQ(f.UndoCount(), 2u);
  ASSERT_TRUE(f.Undo());
  EXPECT_FALSE(f.set.Scene(0)->Loop());
  EXPECT_EQ(f.set.Scene(0)->Name().View(), "Abc");
  ASSERT_TRUE(f.Undo());
  // The renames are undone in one go, back to the empty name and not to an intermediate "Ab".
  EXPECT_TRUE(f.set.Scene(0)->Name().IsEmpty());
}

TEST(EqScnSet, DeletedInstrumentComesBackWithItsTracksInEveryScene) {
  ModelFixture f;
  // The scenes exist before the instruments, so each added instrument has to put a unit into all
  // three.
  f.AddScenes(3);
  for (uint16_t base : {1, 13, 25}) f.set.AddInstrument(nullptr, -1, base);
  f.set.SetInstrumentName(nullptr, 1, "Left");
  for (size_t s = 0; s < 3; ++s) {
    for (size_t k = 0; k < 3; ++k) {
      // Each track gets s + k + 1 steps, and each level is unique to its scene, control and step:
      // scene 2, control 1, step 3 holds 213. Data restored to the wrong track cannot pass.
      for (size_t i = 0; i <= s + k; ++i) {
        f.set.SetStep(nullptr, s, 1, k, i, {static_cast<uint16_t>(100 * s + 10 * k + i), 1, 2});
      }
      f.set.SetLfo(nullptr, s, 1, k,
                   {0.5f, 2.0f, 1.5f, static_cast<uint16_t>(s * 10 + k), 30, 25, 2});
    }
  }
  // Marks the third instrument's unit, so that it can be recognised after it has moved to index 1.
  f.set.SetStep(nullptr, 0, 2, 0, 0, {7, 0, 0});
  const std::string before = eq_model_test::Structure(f.set);
  f.set.DeleteInstrument(&f.undo, 1);
  ASSERT_EQ(f.set.InstrumentCount(), 2u);
  EXPECT_EQ(f.set.Scene(0)->Track(1, 0)->Step(0)->Level(), 7);  // the third moved down
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(eq_model_test::Structure(f.set), before);
  EXPECT_EQ(Bases(f.set), (std::vector<uint16_t>{1, 13, 25}));
  EXPECT_EQ(f.set.Instrument(1)->Name().View(), "Left");
  for (size_t s = 0; s < 3; ++s) {
    for (size_t k = 0; k < 3; ++k) {
      const CEqParamTrack& track = *f.set.Scene(s)->Track(1, k);
      ASSERT_EQ(track.StepCount(), s + k + 1);
      for (size_t i = 0; i < track.StepCount(); ++i)
        EXPECT_EQ(track.Step(i)->Level(), 100 * s + 10 * k + i);
      // The phase was set to a number unique to the track, for example 21 for scene 2 and control
      // 1, which shows that each LFO returned to its own track.
      EXPECT_EQ(track.Lfo().Phase(), s * 10 + k);
      EXPECT_EQ(track.Lfo().Form(), 2);
    }
  }
  ASSERT_TRUE(f.Redo());
  EXPECT_EQ(f.set.InstrumentCount(), 2u);
}

TEST(EqScnSet, StepTimesAreTenthsRoundedAndClamped) {
  const struct {
    double seconds;
    uint16_t tenths;
  } kCases[] = {{1234.56, 9999}, {-1.0, 0}, {0.05, 1}, {0.04, 0}, {2.25, 23}, {999.9, 9999}};
  // Halves round up: 2.25 s is 22.5 tenths and becomes 23, and 0.05 s becomes 1 while 0.04 s
  // becomes 0. Negative times stop at 0 and long ones at 9999, which is 999.9 s.
  for (const auto& c : kCases) {
    ModelFixture f;
    f.set.AddInstrument(nullptr, -1, 1);
    f.AddScenes(1);
    f.set.AddStep(nullptr, 0, 0, 0);
    f.set.SetStepDelay(nullptr, 0, 0, 0, 0, c.seconds);
    f.set.SetStepFade(nullptr, 0, 0, 0, 0, c.seconds);
    EXPECT_EQ(f.set.GetStep(0, 0, 0, 0)->Delay(), c.tenths) << c.seconds;
    EXPECT_EQ(f.set.GetStep(0, 0, 0, 0)->Fade(), c.tenths) << c.seconds;
  }
}

TEST(EqScnSet, StepOperationsCheckEveryIndexAndUndo) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.AddScenes(1);
  size_t used = 99;
  // At the end SetStep appends and says where.
  EXPECT_TRUE(f.set.SetStep(&f.undo, 0, 0, 1, 5, {10, 1, 2}, &used));
  EXPECT_EQ(used, 0u);
  EXPECT_TRUE(f.set.SetStep(&f.undo, 0, 0, 1, 1, {20, 3, 4}, &used));
  EXPECT_EQ(used, 1u);
  // Index 0 exists now, so this replaces the step and the count stays at 2.
  EXPECT_TRUE(f.set.SetStep(&f.undo, 0, 0, 1, 0, {11, 1, 2}, &used));
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(f.heard.back(), (Heard{kEqStepChanged, 0, 0, 1, 0, false}));
  // Out of range: scene, unit, control, step.
  EXPECT_FALSE(f.set.SetStep(&f.undo, 1, 0, 1, 0, {}));
  EXPECT_FALSE(f.set.SetStep(&f.undo, 0, 1, 1, 0, {}));
  EXPECT_FALSE(f.set.SetStep(&f.undo, 0, 0, 3, 0, {}));
  // Unlike SetStep, duplicating does not accept an index equal to the count, as there is no step
  // there to copy.
  EXPECT_FALSE(f.set.DuplicateStep(&f.undo, 0, 0, 1, 2));  // at the count: nothing
  EXPECT_EQ(f.set.AddStep(&f.undo, 0, 0, 3), -1);
  EXPECT_EQ(f.set.GetStep(0, 0, 1, 2), nullptr);
  EXPECT_EQ(f.set.GetLfo(0, 0, 3), nullptr);
  EXPECT_EQ(f.set.GetUnit(0, 1, 0), nullptr);

  EXPECT_TRUE(f.set.DuplicateStep(&f.undo, 0, 0, 1, 1));  // the last: a copy after it
  // The levels went from 11, 20 to 11, 20, 20 with the duplicate, and deleting the first leaves
  // 20, 20.
  f.set.DeleteStep(&f.undo, 0, 0, 1, 0);
  // Reads the track afresh on each call, so the same lambda serves after every undo.
  auto levels = [&] {
    std::vector<uint16_t> out;
    const CEqParamTrack& track = *f.set.Scene(0)->Track(0, 1);
    for (size_t i = 0; i < track.StepCount(); ++i) out.push_back(track.Step(i)->Level());
    return out;
  };
  EXPECT_EQ(levels(), (std::vector<uint16_t>{20, 20}));
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(levels(), (std::vector<uint16_t>{11, 20, 20}));
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(levels(), (std::vector<uint16_t>{11, 20}));
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(levels(), (std::vector<uint16_t>{10, 20}));
  ASSERT_TRUE(f.Undo());
  ASSERT_TRUE(f.Undo());
  EXPECT_TRUE(levels().empty());
  // Five undos empty the buffer: two appended steps, one replacement, the duplicate and the
  // deletion. The refused calls in between recorded nothing.
  EXPECT_FALSE(f.undo.buffer.CanUndo());
}

TEST(EqScnSet, ARunOfEditsOfOneStepUndoesAtOnce) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.AddScenes(1);
  f.set.SetStep(nullptr, 0, 0, 0, 0, {100, 0, 20});
  f.set.SetStep(nullptr, 0, 0, 0, 1, {200, 0, 20});
  // Successive edits of one step collect in one entry, whichever of its fields they touch.
  for (uint16_t level = 101; level <= 110; ++level) f.set.SetStepLevel(&f.undo, 0, 0, 0, 0, level);
  f.set.SetStepFade(&f.undo, 0, 0, 0, 0, 3.0);   // same step: same run
  f.set.SetStepLevel(&f.undo, 0, 0, 0, 1, 250);  // another step: its own entry
  f.set.SetStepLevel(&f.undo, 0, 0, 0, 0, 120);  // back to the first: a new entry
  EXPECT_EQ(f.UndoCount(), 3u);
  ASSERT_TRUE(f.Undo());
  // Only the last entry, level 120, is undone; the earlier run stays whole, with level 110 and a
  // fade of 3.0 s stored as 30 tenths.
  EXPECT_EQ(f.set.GetStep(0, 0, 0, 0)->Value(), (CEqStepValue{110, 0, 30}));
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.GetStep(0, 0, 0, 1)->Level(), 200);
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.GetStep(0, 0, 0, 0)->Value(), (CEqStepValue{100, 0, 20}));
  ASSERT_TRUE(f.Redo());
  // Redo brings back the run's final state in one step, not its first edit.
  EXPECT_EQ(f.set.GetStep(0, 0, 0, 0)->Value(), (CEqStepValue{110, 0, 30}));
}

TEST(EqScnSet, StructuralChangesHappenUnderTheLockAndListenersHearAfterIt) {
  ModelFixture f;
  f.AddScenes(1);
  // The order matters, since each edit relies on the ones before it: the steps go into unit 1, so
  // the sort, after moving instrument 0 from 1 to 40, exchanges units with different step counts
  // and shows in the structure text. SetStep at 9 appends because the track holds one step.
  const struct {
    const char* name;
    std::function<void(CEqScnSet&, LHandler*)> edit;
  } kEdits[] = {
      {"add instrument", [](CEqScnSet& s, LHandler* u) { s.AddInstrument(u, -1, 1); }},
      {"add another", [](CEqScnSet& s, LHandler* u) { s.AddInstrument(u, 0, 30); }},
      {"insert scene", [](CEqScnSet& s, LHandler* u) { s.InsertScene(u, 0, s.NewScene()); }},
      {"add step", [](CEqScnSet& s, LHandler* u) { s.AddStep(u, 0, 1, 2); }},
      {"append by SetStep",
       [](CEqScnSet& s, LHandler* u) {
         s.SetStep(u, 0, 1, 2, 9, {1, 2, 3});
       }},
      {"duplicate step", [](CEqScnSet& s, LHandler* u) { s.DuplicateStep(u, 0, 1, 2, 0); }},
      {"delete step", [](CEqScnSet& s, LHandler* u) { s.DeleteStep(u, 0, 1, 2, 1); }},
      {"sort",
       [](CEqScnSet& s, LHandler* u) { s.SetInstrumentAddress(u, 0, 40), s.SortInstruments(u); }},
      {"delete instrument", [](CEqScnSet& s, LHandler* u) { s.DeleteInstrument(u, 0); }},
      {"delete scene", [](CEqScnSet& s, LHandler* u) { s.DeleteScene(u, 1); }},
  };
  for (const auto& e : kEdits) {
    const std::string before = eq_model_test::Structure(f.set);
    f.lock.at_lock.clear();
    f.lock.at_unlock.clear();
    f.heard.clear();
    e.edit(f.set, &f.undo);
    const std::string after = eq_model_test::Structure(f.set);
    EXPECT_NE(before, after) << e.name;
    ASSERT_FALSE(f.lock.at_lock.empty()) << e.name;
    // The lists were as before when the lock was taken, and as they are now
    // when it was let go.
    EXPECT_EQ(f.lock.at_lock.front(), before) << e.name;
    EXPECT_EQ(f.lock.at_unlock.back(), after) << e.name;
    EXPECT_FALSE(f.heard.empty()) << e.name;
    // Covers each message the edit sent, not just the last, so a single call made while the lock
    // is held fails.
    for (const Heard& h : f.heard) EXPECT_FALSE(h.locked) << e.name << " code " << h.code;
  }
  // Undo replays go through the same operations.
  while (f.undo.buffer.CanUndo()) {
    const std::string before = eq_model_test::Structure(f.set);
    f.lock.at_lock.clear();
    f.lock.at_unlock.clear();
    ASSERT_TRUE(f.Undo());
    // Undoing the address change made before the sort leaves the lists alone, so there is no
    // structural change for the lock to have covered.
    if (eq_model_test::Structure(f.set) == before) continue;
    ASSERT_FALSE(f.lock.at_lock.empty());
    EXPECT_EQ(f.lock.at_lock.front(), before);
    EXPECT_EQ(f.lock.at_unlock.back(), eq_model_test::Structure(f.set));
  }
  // One empty scene remains, because the fixture added it without recording it.
  EXPECT_EQ(eq_model_test::Structure(f.set), "i0 s[] e0");
}

TEST(EqScnSet, ClearEmptiesEverythingAndForgetsTheChange) {
  ModelFixture f;
  f.set.AddInstrument(nullptr, -1, 1);
  f.AddScenes(2);
  f.set.AddStep(nullptr, 0, 0, 0);
  // Edits without an undo handler still mark the set as modified.
  EXPECT_TRUE(f.set.Modified());
  f.set.Clear();
  // Clearing must reset the flag last or not set it at all, although it removes instruments and
  // scenes itself.
  EXPECT_FALSE(f.set.Modified());
  EXPECT_EQ(eq_model_test::Structure(f.set), "i0 e0");
}

TEST(EqModelTables, MarkColoursStopAtGrey) {
  const struct {
    uint32_t mark;
    uint32_t rgb;
  } kCases[] = {{0, 0x000000}, {1, 0xFF0000}, {2, 0x00FF00}, {3, 0x0000FF},
                {4, 0xFFFF00}, {5, 0x808080}, {6, 0x808080}, {0xFFFFFFFF, 0x808080}};
  // Marks from 5 upwards share grey, up to the largest 32-bit value, so a large mark must never be
  // used directly as an index into the colours.
  for (const auto& c : kCases) EXPECT_EQ(EqMarkColor(c.mark), c.rgb) << c.mark;
}

TEST(EqModelTables, NewStepsTakeTheSettingsOverTheDefaults) {
  // The defaults are shared by the whole process and not held by a fixture, so the test sets them
  // itself and puts the fade back to 2.0 at the end.
  SetEqDefaultStepDelay(0.0);
  SetEqDefaultStepFade(2.0);
  CAppSettings settings;
  const struct {
    const char* delay;
    const char* fade;
    CEqStepValue step;
  } kCases[] = {
      {"", "", {0, 0, 20}},
      {"1.25", "0.04", {0, 13, 0}},
      {"-3", "20000", {0, 0, 9999}},
      {"x", " 0.5", {0, 0, 5}},  // not a number: the default
  };
  // The settings are text in seconds and follow the same rounding and limits as edited steps:
  // "1.25" gives 13 tenths, "-3" gives 0 and "20000" gives 9999. Empty or non-numeric text falls
  // back to the default, while a leading blank is accepted.
  for (const auto& c : kCases) {
    settings.SetString("eqstepinid", c.delay);
    settings.SetString("eqstepinif", c.fade);
    EXPECT_EQ(EqNewStepValue(&settings), c.step) << c.delay << " / " << c.fade;
  }
  // Without settings the defaults apply: no delay, and 2.0 s of fade as 20 tenths.
  EXPECT_EQ(EqNewStepValue(nullptr), (CEqStepValue{0, 0, 20}));
  SetEqDefaultStepFade(0.35);
  // The default is rounded to tenths when it is set, so 0.35 reads back as 0.4 and a new step gets
  // 4.
  EXPECT_DOUBLE_EQ(EqDefaultStepFade(), 0.4);
  EXPECT_EQ(EqNewStepValue(nullptr).fade, 4);
  SetEqDefaultStepFade(2.0);
}

}  // namespace
}  // namespace eq_scn_set_test
