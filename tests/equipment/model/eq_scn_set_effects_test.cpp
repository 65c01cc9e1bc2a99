/*
 * Exercises the effect list of a scene set together with what hangs on it: the value list each
 * scene keeps per effect, the instruments an effect runs on, and the LFOs of the tracks. A shared
 * fixture supplies six instruments and two scenes, and effects are built from generated definition
 * text with predictable defaults. Edits given a null handler prepare the state without an undo
 * entry; those given the fixture's undo host are the ones replayed. The last test also checks that
 * list changes happen under the lock and that listeners are called outside it.
 */
#include <gtest/gtest.h>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/text/brace_text.h"
#include "tests/equipment/model/eq_model_support.h"

namespace eq_scn_set_effects_test {
namespace {

using eq_model_test::Heard;
using eq_model_test::ModelFixture;

// Builds an effect whose parameters P0, P1, P2 start at 10, 20, 30 and so on. Tests below compare
// against these defaults, and use the parameter count to tell effects apart.
std::unique_ptr<CEqEffect> MakeEffect(const char* name, size_t params) {
  std::string text = "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; controls: ";
  for (size_t i = 0; i < params; ++i) {
    text += (i ? ", " : "") + std::string("{ name: P") + std::to_string(i) +
            "; ini: " + std::to_string(10 * (i + 1)) + "; max: 1000 }";
  }
  text += ";";
  LNodeTree tree;
  EXPECT_TRUE(ParseDefinitionText(text, tree));
  return std::make_unique<CEqEffect>(LStr(name), LStr(text), std::make_unique<CEqEffectDesc>(tree));
}

// Frees the copied items when the test ends, also when a failed ASSERT leaves it early.
struct ScrapList {
  ~ScrapList() { items.DeleteAll(); }
  SSLinkList items;
};

class EffectFixture : public ModelFixture {
 public:
  EffectFixture() {
    // The bases lie 12 apart, exactly the fixture's footprint, so no two instruments overlap.
    // Nothing here is recorded, so each test starts with an empty undo buffer.
    for (uint16_t base : {1, 13, 25, 37, 49, 61}) set.AddInstrument(nullptr, -1, base);
    AddScenes(2);
  }
  std::vector<std::string> EffectNames() const {
    std::vector<std::string> names;
    for (size_t e = 0; e < set.EffectCount(); ++e)
      names.push_back(set.Effect(e)->Name().ToString());
    return names;
  }
  std::vector<uint16_t> Units(size_t effect) const { return set.Effect(effect)->Instruments(); }
};

TEST(EqScnSetEffects, InsertedEffectGivesEveryScenesItsDefaultValues) {
  EffectFixture f;
  // An index past the end is cut back to the end, so 5 in an empty list returns 0.
  EXPECT_EQ(f.set.InsertEffect(&f.undo, 5, MakeEffect("Circle", 3)), 0);
  ASSERT_EQ(f.set.Scene(1)->ValueListCount(), 1u);
  const CEqValueList& values = *f.set.Scene(1)->Values(0);
  ASSERT_EQ(values.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(values.Get(i), f.set.Effect(0)->Desc().DefaultValue(i)) << i;
  }
  // A scene made after it has the list too.
  EXPECT_EQ(f.set.NewScene()->Values(0)->Count(), 3u);
  // Undoing has to take the value lists out of the scenes along with the effect, or the two would
  // no longer pair up by index.
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.EffectCount(), 0u);
  EXPECT_EQ(f.set.Scene(1)->ValueListCount(), 0u);
  ASSERT_TRUE(f.Redo());
  EXPECT_EQ(f.EffectNames(), (std::vector<std::string>{"Circle"}));
  EXPECT_EQ(f.set.Scene(0)->Values(0)->Count(), 3u);
}

TEST(EqScnSetEffects, MoveTakesTheEffectOutBeforeCountingTheTarget) {
  const struct {
    size_t from, to;
    std::vector<std::string> names;
  } kCases[] = {
      {0, 2, {"B", "A", "C"}}, {0, 3, {"B", "C", "A"}},  {2, 0, {"C", "A", "B"}},
      {1, 1, {"A", "B", "C"}}, {0, 99, {"B", "C", "A"}}, {3, 0, {"A", "B", "C"}},  // no effect 3
  };
  // The target counts positions in the list as it stood before the move: moving A from 0 to 2 puts
  // it in front of C and gives B, A, C, while 3 or more puts it at the end. A source that doesn't
  // exist changes nothing.
  for (const auto& c : kCases) {
    EffectFixture f;
    for (const char* name : {"A", "B", "C"})
      f.set.InsertEffect(nullptr, 9, MakeEffect(name, 1 + name[0] - 'A'));
    f.set.MoveEffect(&f.undo, c.from, c.to);
    EXPECT_EQ(f.EffectNames(), c.names) << c.from << " to " << c.to;
    // The value lists move with their effects.
    for (size_t e = 0; e < 3; ++e) {
      // A, B and C were made with 1, 2 and 3 parameters, so a value list left behind by its effect
      // shows up as a wrong count.
      EXPECT_EQ(f.set.Scene(0)->Values(e)->Count(), f.set.Effect(e)->ParamCount())
          << c.from << " to " << c.to;
    }
    // Some cases leave the order as it was and need not record anything, so undo is tried only
    // where there is an entry.
    if (f.undo.buffer.CanUndo()) {
      ASSERT_TRUE(f.Undo());
      EXPECT_EQ(f.EffectNames(), (std::vector<std::string>{"A", "B", "C"}))
          << c.from << " to " << c.to;
    }
  }
}

TEST(EqScnSetEffects, DeletedEffectComesBackWithItsValues) {
  EffectFixture f;
  f.set.InsertEffect(nullptr, 0, MakeEffect("A", 2));
  f.set.InsertEffect(nullptr, 1, MakeEffect("B", 3));
  // The list is deliberately out of numeric order; undo must bring it back as {4, 0}, not sorted.
  f.set.SetEffectInstruments(nullptr, 1, std::vector<uint16_t>{4, 0});
  f.set.SetEffectActive(nullptr, 1, false);
  f.set.SetEffectValue(nullptr, 1, 1, 2, 77.5f);
  f.set.SetCurrentEffect(1);
  f.set.DeleteEffect(&f.undo, 1);
  // Effect 1 was the current one and is gone, so the index falls back to the remaining effect 0.
  EXPECT_EQ(f.set.CurrentEffect(), 0);  // still names an effect
  EXPECT_EQ(f.set.Scene(1)->ValueListCount(), 1u);
  ASSERT_TRUE(f.Undo());
  ASSERT_EQ(f.EffectNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(f.Units(1), (std::vector<uint16_t>{4, 0}));
  EXPECT_EQ(f.set.Effect(1)->Active(), 0);
  // The changed value belongs to scene 1 only, so this shows that the deletion saved each scene's
  // own values and did not refill them with defaults.
  EXPECT_EQ(f.set.Scene(1)->Values(1)->Get(2), 77.5f);
  EXPECT_EQ(f.set.Scene(0)->Values(1)->Count(), 3u);
}

TEST(EqScnSetEffects, DeletingAnInstrumentKeepsTheEffectsOnTheirInstruments) {
  EffectFixture f;
  f.set.InsertEffect(nullptr, 0, MakeEffect("A", 1));
  f.set.InsertEffect(nullptr, 1, MakeEffect("B", 1));
  f.set.SetEffectInstruments(nullptr, 0, std::vector<uint16_t>{0, 2, 3, 5});
  // B runs on nothing but the instrument about to go; it must end with an empty list and still be
  // there as an effect.
  f.set.SetEffectInstruments(nullptr, 1, std::vector<uint16_t>{2});
  f.heard.clear();
  f.set.DeleteInstrument(&f.undo, 2);
  // Instrument 2 leaves every list; 3 and 5 are now 2 and 4.
  EXPECT_EQ(f.Units(0), (std::vector<uint16_t>{0, 2, 4}));
  EXPECT_TRUE(f.Units(1).empty());
  // One undo step puts the instrument and both lists back.
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.InstrumentCount(), 6u);
  EXPECT_EQ(f.Units(0), (std::vector<uint16_t>{0, 2, 3, 5}));
  EXPECT_EQ(f.Units(1), (std::vector<uint16_t>{2}));
  ASSERT_TRUE(f.Redo());
  // Redo has to renumber the lists again, not just remove the instrument.
  EXPECT_EQ(f.Units(0), (std::vector<uint16_t>{0, 2, 4}));
}

TEST(EqScnSetEffects, ReorderingInstrumentsKeepsTheEffectsOnTheirInstruments) {
  EffectFixture f;
  f.set.InsertEffect(nullptr, 0, MakeEffect("A", 1));
  f.set.SetEffectInstruments(nullptr, 0, std::vector<uint16_t>{0, 4});
  // The addresses are now 100, 13, 25, 37, 49, 61. Sorted, old instrument 0 ends at index 5 and
  // old instrument 4 at index 3. The effect's list is renumbered in place, giving {5, 3}, and is
  // not itself sorted.
  f.set.SetInstrumentAddress(nullptr, 0, 100);  // the first instrument sorts last
  f.set.SortInstruments(&f.undo);
  EXPECT_EQ(f.Units(0), (std::vector<uint16_t>{5, 3}));
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.Units(0), (std::vector<uint16_t>{0, 4}));
}

TEST(EqScnSetEffects, EffectFieldsMergeAndTheCurrentEffectStaysInRange) {
  EffectFixture f;
  f.set.InsertEffect(nullptr, 0, MakeEffect("A", 2));
  // Five edits of one value share a single undo entry that keeps the value from before the first,
  // so undoing it returns to the default 20 and not to 4.
  for (float v = 1; v <= 5; ++v) f.set.SetEffectValue(&f.undo, 0, 0, 1, v);
  f.set.SetEffectValue(&f.undo, 0, 0, 2, 9.0f);  // no value 2: nothing
  // Another value of the same effect starts its own entry, which makes two.
  f.set.SetEffectValue(&f.undo, 0, 0, 0, 3.0f);
  EXPECT_EQ(f.UndoCount(), 2u);
  ASSERT_TRUE(f.Undo());
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.Scene(0)->Values(0)->Get(1), 20.0f);

  // With one effect, an index past the end becomes the last one, 0, and anything below zero
  // becomes -1, which stands for no current effect.
  const struct { int32_t asked, current; } kCases[] = {{0, 0}, {5, 0}, {-1, -1}, {-7, -1}};
  for (const auto& c : kCases) {
    f.set.SetCurrentEffect(c.asked);
    EXPECT_EQ(f.set.CurrentEffect(), c.current) << c.asked;
  }
  f.heard.clear();
  // The loop ended at -1, so setting 0 is a real change; the message carries 0 and -1.
  f.set.SetCurrentEffect(0);
  EXPECT_EQ(f.heard, (std::vector<Heard>{{kEqEffectActiveChanged, 0, -1, 0, 0, false}}));
}

TEST(EqScnSetEffects, LfoSettersClampAndARunOfOneFieldUndoesAtOnce) {
  using Setter = void (CEqScnSet::*)(LHandler*, size_t, size_t, size_t, int32_t);
  const struct {
    const char* name;
    Setter set;
    int32_t asked;
    int32_t stored;
    uint32_t (*read)(const CEqLfo&);
  } kCases[] = {
      {"phase above", &CEqScnSet::SetLfoPhase, 400, 359,
       [](const CEqLfo& l) -> uint32_t { return l.Phase(); }},
      {"phase below", &CEqScnSet::SetLfoPhase, -5, 0,
       [](const CEqLfo& l) -> uint32_t { return l.Phase(); }},
      {"depth", &CEqScnSet::SetLfoDepth, 250, 100,
       [](const CEqLfo& l) -> uint32_t { return l.Depth(); }},
      {"symmetry", &CEqScnSet::SetLfoSymmetry, 101, 100,
       [](const CEqLfo& l) -> uint32_t { return l.Symmetry(); }},
      {"form", &CEqScnSet::SetLfoForm, 7, 2, [](const CEqLfo& l) -> uint32_t { return l.Form(); }},
  };
  // The phase is clamped and not wrapped: 400 becomes 359, not 40. Depth and symmetry stop at 100
  // and the form at 2.
  for (const auto& c : kCases) {
    EffectFixture f;
    // Starting the phase at 200 makes the clamp to 0 visible; from an untouched LFO a setter that
    // did nothing could pass.
    f.set.SetLfoPhase(nullptr, 0, 1, 2, 200);  // away from the clamps
    (f.set.*c.set)(&f.undo, 0, 1, 2, c.asked);
    EXPECT_EQ(c.read(*f.set.GetLfo(0, 1, 2)), static_cast<uint32_t>(c.stored)) << c.name;
  }
  EffectFixture f;
  // The clamped result equals the delay already there, so this leaves no undo entry, as the count
  // of 3 below confirms.
  f.set.SetLfoDelay(&f.undo, 0, 0, 0, -2.0f);
  EXPECT_EQ(f.set.GetLfo(0, 0, 0)->Delay(), 0.0f);
  f.set.SetLfoFrequency(&f.undo, 0, 0, 0, 0.5f);
  for (int32_t depth = 1; depth <= 30; ++depth) f.set.SetLfoDepth(&f.undo, 0, 0, 0, depth);
  // The depth run lies between the two frequency edits, so this one cannot join the first.
  f.set.SetLfoFrequency(&f.undo, 0, 0, 0, 2.0f);
  EXPECT_EQ(f.UndoCount(), 3u);  // frequency, the depth run, frequency again
  EXPECT_EQ(f.heard.back(), (Heard{kEqLfoChanged, 0, 0, 0, 0, false}));
  ASSERT_TRUE(f.Undo());
  ASSERT_TRUE(f.Undo());
  // The two undos took back the second frequency and the whole depth run, so the first frequency
  // edit still holds.
  EXPECT_EQ(f.set.GetLfo(0, 0, 0)->Depth(), 0);
  EXPECT_EQ(f.set.GetLfo(0, 0, 0)->Frequency(), 0.5f);
}

TEST(EqScnSetEffects, EffectValuesPasteOnlyOntoAnEffectOfTheSameName) {
  EffectFixture f;
  f.set.InsertEffect(nullptr, 0, MakeEffect("Circle", 3));
  f.set.InsertEffect(nullptr, 1, MakeEffect("Chase", 3));
  f.set.InsertEffect(nullptr, 2, MakeEffect("Circle", 2));
  for (size_t v = 0; v < 3; ++v) f.set.SetEffectValue(nullptr, 0, 0, v, 100.0f + v);
  ScrapList scrap;
  ASSERT_TRUE(f.set.CopyEffectValues(scrap.items, 0, 0));

  // Chase has three parameters as well, so only the name can be the reason for refusing. A refused
  // paste leaves neither changed values nor an undo entry.
  EXPECT_FALSE(f.set.PasteEffectValues(&f.undo, scrap.items, 1, 1));
  EXPECT_EQ(f.set.Scene(1)->Values(1)->Values(), (std::vector<float>{10, 20, 30}));
  EXPECT_FALSE(f.undo.buffer.CanUndo());

  // Same name, fewer parameters: the values beyond them are left out.
  EXPECT_TRUE(f.set.PasteEffectValues(&f.undo, scrap.items, 1, 2));
  EXPECT_EQ(f.set.Scene(1)->Values(2)->Values(), (std::vector<float>{100, 101}));
  EXPECT_EQ(f.UndoCount(), 1u);
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.Scene(1)->Values(2)->Values(), (std::vector<float>{10, 20}));

  // A values item cut short is refused.
  for (LScrapItem& item : scrap.items.Items<LScrapItem>()) {
    // Only the stated size shrinks. Effect 0 has the matching name and parameter count, so the
    // size is what makes the paste fail.
    if (item.type_code == FourCC("EFXP")) item.size -= 1;
  }
  EXPECT_FALSE(f.set.PasteEffectValues(&f.undo, scrap.items, 1, 0));
}

TEST(EqScnSetEffects, LfosPasteRelativeToTheFirstCopiedUnit) {
  EffectFixture f;
  f.set.SetLfoDepth(nullptr, 0, 3, 1, 33);
  f.set.SetLfoDepth(nullptr, 0, 5, 1, 55);
  ScrapList scrap;
  const std::vector<size_t> units{3, 5, 17};  // no unit 17: left out
  ASSERT_TRUE(f.set.CopyLfos(scrap.items, 0, 1, units));
  // Units keep their distance from the first one copied: 3 and 5 pasted at 0 land on 0 and 2, and
  // unit 1 between them stays as it was. The result lists the units actually written.
  EXPECT_EQ(f.set.PasteLfos(&f.undo, scrap.items, 1, 0, 1), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(f.set.GetLfo(1, 0, 1)->Depth(), 33);
  EXPECT_EQ(f.set.GetLfo(1, 2, 1)->Depth(), 55);
  EXPECT_EQ(f.set.GetLfo(1, 1, 1)->Depth(), 0);
  // Pasted near the last unit, what falls past it is left out.
  EXPECT_EQ(f.set.PasteLfos(&f.undo, scrap.items, 1, 5, 1), (std::vector<size_t>{5}));
  EXPECT_EQ(f.UndoCount(), 2u);
  ASSERT_TRUE(f.Undo());
  ASSERT_TRUE(f.Undo());
  EXPECT_EQ(f.set.GetLfo(1, 2, 1)->Depth(), 0);
  EXPECT_EQ(f.set.GetLfo(1, 0, 1)->Depth(), 0);

  // A unit item cut to one byte pairs with nothing.
  for (LScrapItem& item : scrap.items.Items<LScrapItem>()) {
    if (item.type_code == FourCC("EINS")) item.size = 1;
  }
  // Without a usable unit item there is no position to paste to, so no unit is written.
  EXPECT_TRUE(f.set.PasteLfos(&f.undo, scrap.items, 1, 0, 1).empty());
}

TEST(EqScnSetEffects, EffectListChangesHappenUnderTheLock) {
  EffectFixture f;
  // The edits run in this order on one fixture and build on each other: after both insertions the
  // list is B, A, and the move turns it into A, B. Their different parameter counts are what make
  // the move visible in the structure text.
  const struct {
    const char* name;
    std::function<void(CEqScnSet&, LHandler*)> edit;
  } kEdits[] = {
      {"insert", [](CEqScnSet& s, LHandler* u) { s.InsertEffect(u, 0, MakeEffect("A", 2)); }},
      {"insert another",
       [](CEqScnSet& s, LHandler* u) { s.InsertEffect(u, 0, MakeEffect("B", 1)); }},
      {"move", [](CEqScnSet& s, LHandler* u) { s.MoveEffect(u, 0, 2); }},
      {"instruments",
       [](CEqScnSet& s, LHandler* u) { s.SetEffectInstruments(u, 0, std::vector<uint16_t>{1}); }},
      {"delete", [](CEqScnSet& s, LHandler* u) { s.DeleteEffect(u, 1); }},
  };
  for (const auto& e : kEdits) {
    const std::string before = eq_model_test::Structure(f.set);
    f.lock.at_lock.clear();
    f.lock.at_unlock.clear();
    f.heard.clear();
    e.edit(f.set, &f.undo);
    ASSERT_FALSE(f.lock.at_lock.empty()) << e.name;
    // Had anything changed before the lock was taken, the first snapshot would already differ from
    // the earlier structure. The next check does the same for changes made after the last unlock.
    EXPECT_EQ(f.lock.at_lock.front(), before) << e.name;
    EXPECT_EQ(f.lock.at_unlock.back(), eq_model_test::Structure(f.set)) << e.name;
    EXPECT_NE(before, eq_model_test::Structure(f.set)) << e.name;
    EXPECT_FALSE(f.heard.empty()) << e.name;
    // Listeners must be called with the lock released, even though the edit itself needed it.
    for (const Heard& h : f.heard) EXPECT_FALSE(h.locked) << e.name;
  }
}

}  // namespace
}  // namespace eq_scn_set_effects_test
