// The document's chunk forms as the scene set's undo snapshots and clipboard
// items: a deleted scene or effect comes back whole on undo, and LFOs travel
// as 'ELFO' forms, a cut one refused.
#include "equipment/document/eq_document_snapshots.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/module_registry.h"
#include "foundation/containers/link_list.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_payload.h"
#include "tests/equipment/model/eq_model_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_document_snapshots_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The document forms in use for the test's life.
struct DocumentForms {
  // The forms are one setting for the whole process, so they are taken out again even when a fatal
  // assertion ends the test. The tests declare this first, which keeps the forms in place until
  // the model fixture is gone.
  DocumentForms() { SetEqSnapshotForms(&EqDocSnapshotForms()); }
  ~DocumentForms() { SetEqSnapshotForms(nullptr); }
};

// Deletes the copied items at the end of the test, however it ends.
struct ScrapList {
  ~ScrapList() { items.DeleteAll(); }
  SSLinkList items;
};

// Gives a scene as its written bytes, so one comparison covers every value the form stores.
Bytes SceneBytes(const CEqScnSet& set, size_t scene) {
  Bytes bytes;
  EXPECT_TRUE(EqDocSnapshotForms().WriteScene(set, *set.Scene(scene), bytes));
  return bytes;
}

TEST(EqDocumentSnapshots, ADeletedSceneAndEffectComeBackWholeOnUndo) {
  const DocumentForms forms;
  eq_model_test::ModelFixture f;
  // The setup calls pass a null undo, so the deletions further down are the steps that Undo takes
  // back.
  ASSERT_EQ(f.set.AddInstrument(nullptr, -1, 1), 0);
  ASSERT_EQ(f.set.AddInstrument(nullptr, -1, 13), 1);
  ASSERT_EQ(f.set.InsertEffect(nullptr, 0,
                               ParseEffect("Wave Test", "effect: { calc: \"OUT[0]=IN[0];\"; controls: DIMMER };\n"
                                                    "controls: { name: Speed; ini: 3 };\n")),
            0);
  const uint16_t units[] = {1};
  f.set.SetEffectInstruments(nullptr, 0, units);
  f.AddScenes(2);
  f.set.SetSceneName(nullptr, 1, "Finale");
  // The level, phase and effect value are set to distinct numbers so that a field lost on the way
  // shows up in the byte comparison.
  ASSERT_TRUE(f.set.SetStep(nullptr, 1, 1, 0, 0, CEqStepValue{0xabcd, 4, 5}));
  ASSERT_TRUE(f.set.SetStep(nullptr, 1, 0, 1, 0, CEqStepValue{201, 6, 7}));
  f.set.SetLfoPhase(nullptr, 1, 1, 2, 123);
  f.set.SetEffectValue(nullptr, 1, 0, 0, 9.5f);
  const Bytes before = SceneBytes(f.set, 1);
  ASSERT_GE(before.size(), 12u);
  // Eight bytes come before the form's type code, which fills bytes 8 to 11. The size check above
  // keeps this range inside the vector.
  EXPECT_EQ(Bytes(before.begin() + 8, before.begin() + 12), (Bytes{'E', 'S', 'C', 'N'}));

  f.set.DeleteScene(&f.undo, 1);
  ASSERT_EQ(f.set.SceneCount(), 1u);
  ASSERT_TRUE(f.Undo());
  ASSERT_EQ(f.set.SceneCount(), 2u);
  EXPECT_EQ(SceneBytes(f.set, 1), before);
  // Also reads one value from the restored model itself, on the first instrument's track.
  EXPECT_EQ(f.set.Scene(1)->Track(0, 1)->Step(0)->Level(), 201);

  f.set.DeleteEffect(&f.undo, 0);
  ASSERT_EQ(f.set.EffectCount(), 0u);
  ASSERT_TRUE(f.Undo());
  ASSERT_EQ(f.set.EffectCount(), 1u);
  EXPECT_EQ(f.set.Effect(0)->Name().View(), "Wave Test");
  EXPECT_EQ(f.set.Effect(0)->ParamCount(), 1u);
  EXPECT_EQ(f.set.Effect(0)->Instruments(), (std::vector<uint16_t>{1}));
}

// Registration sets the same process-wide forms, so they are compared by address and then cleared
// for the tests that follow.
TEST(EqDocumentSnapshots, TheProgramsRegistrationInstallsThem) {
  RegisterEquipmentModules();
  EXPECT_EQ(&EqSnapshotForms(), &EqDocSnapshotForms());
  SetEqSnapshotForms(nullptr);
}

TEST(EqDocumentSnapshots, LfosTravelAsTheirFormsAndACutOneIsRefused) {
  const DocumentForms forms;
  eq_model_test::ModelFixture f;
  // Three instruments, because two copied LFOs pasted from unit 1 on need units 1 and 2.
  for (uint16_t base : {1, 13, 25}) ASSERT_GE(f.set.AddInstrument(nullptr, -1, base), 0);
  f.AddScenes(2);
  f.set.SetLfoDepth(nullptr, 0, 0, 1, 33);
  f.set.SetLfoPhase(nullptr, 0, 1, 1, 200);
  ScrapList scrap;
  const std::vector<size_t> units{0, 1};
  ASSERT_TRUE(f.set.CopyLfos(scrap.items, 0, 1, units));
  for (LScrapItem& item : scrap.items.Items<LScrapItem>()) {
    // The scrap list can hold items of other types; only the EFXL ones carry LFO forms.
    if (item.type_code != FourCC("EFXL")) continue;
    LMemStrm stream(item.Bytes());
    CEqLfoValue lfo;
    // Reads the first form in the item, which is unit 0's, hence the depth of 33.
    ASSERT_TRUE(ReadLfoChunk(stream, lfo));
    EXPECT_EQ(lfo.depth, 33);
  }
  // The pasted LFOs keep their order and start at the target unit: unit 0's depth arrives at unit
  // 1 and unit 1's phase at unit 2, in scene 1.
  EXPECT_EQ(f.set.PasteLfos(&f.undo, scrap.items, 1, 1, 1), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(f.set.GetLfo(1, 1, 1)->Depth(), 33);
  EXPECT_EQ(f.set.GetLfo(1, 2, 1)->Phase(), 200);

  for (LScrapItem& item : scrap.items.Items<LScrapItem>()) {
    if (item.type_code != FourCC("EFXL")) continue;
    // Only the recorded size shrinks, to 31 bytes, so Bytes() ends one byte before the first form
    // does.
    item.size = 8 + 4 + 19;  // the first form short of a byte
    EXPECT_TRUE(EqDocSnapshotForms().ReadLfos(item.Bytes()).empty());
  }
  // The same refusal seen through the model: no unit is reported as pasted.
  EXPECT_TRUE(f.set.PasteLfos(&f.undo, scrap.items, 0, 0, 1).empty());
}

}  // namespace
}  // namespace eq_document_snapshots_test
