/*
 * Checks the records that hold a merge mode for each control: their schemas and defaults, how they
 * are matched to a list of control names, and the two things derived from them, a table of modes
 * per channel and the labels of the channel rows. One helper builds a set record from name and
 * mode pairs, and another flattens a record back into such pairs so that order and content compare
 * in one step. Modules are registered before a schema is looked up or a record is made.
 */
#include "equipment/model/eq_merge_records.h"

#include <gtest/gtest.h>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/module_registry.h"
#include "foundation/records/rec_schema.h"
#include "foundation/text/brace_text.h"
#include "tests/support/manual_host.h"
#include "ui/headers/header_frame.h"

namespace eq_merge_records_test {
namespace {

// Registers the modules on each call, so registration has to stand being repeated within one
// process.
LRecPtr MergeRecord(std::initializer_list<std::pair<const char*, uint8_t>> controls) {
  RegisterEquipmentModules();
  LRecPtr merge = LRec::Create(&EqMergeSetSchema());
  uint32_t n = 0;
  for (const auto& [name, mode] : controls) {
    LRecPtr control = LRec::Create(&EqMergeControlSchema());
    control->SetStringRaw(kEqmcName, LStr(name));
    // The mode goes in unchecked, which lets a test store values without a label of their own,
    // such as the 7 for Iris below.
    control->SetSlotRaw(kEqmcMode, mode);
    merge->InsertItemRaw(kEqmsControls, n++, std::move(control));
  }
  return merge;
}

std::vector<std::pair<std::string, int>> Controls(const LRec& merge) {
  std::vector<std::pair<std::string, int>> out;
  for (uint32_t i = 0; i < merge.ItemCount(kEqmsControls); ++i) {
    const LRec* control = merge.Item(kEqmsControls, i);
    out.emplace_back(control->GetString(kEqmcName).ToString(), control->GetU8(kEqmcMode));
  }
  return out;
}

TEST(EqMergeRecords, SchemasAreRegisteredWithTheirDefaults) {
  RegisterEquipmentModules();
  const LRecSchema* control = LRecSchema::Find(kEqMergeClass, kEqMergeControlType);
  const LRecSchema* set = LRecSchema::Find(kEqMergeClass, kEqMergeSetType);
  ASSERT_TRUE(control);
  ASSERT_TRUE(set);
  LRecPtr made = LRec::Create(control);
  EXPECT_TRUE(made->GetString(kEqmcName).IsEmpty());
  EXPECT_EQ(made->GetU8(kEqmcMode), 0);
  EXPECT_EQ(control->Field(kEqmcName).tag, FourCC("ctid"));
  EXPECT_EQ(control->Field(kEqmcMode).tag, FourCC("ctmg"));
  EXPECT_EQ(set->Field(kEqmsControls).tag, FourCC("ctls"));
}

TEST(EqMergeRecords, SyncKeepsModesByNameInDefinitionOrder) {
  // Pan's stored 0 has to survive: a control without a record gets mode 1, as Dimmer does, so 0
  // must not be taken for a missing mode. Gone and Old match no name and drop out.
  LRecPtr merge = MergeRecord({{"Tilt", 2}, {"Gone", 3}, {"Pan", 0}, {"Old", 2}});
  const LStr names[] = {"Pan", "Tilt", "Dimmer"};
  SyncControlRecords(*merge, names);
  EXPECT_EQ(Controls(*merge),
            (std::vector<std::pair<std::string, int>>{{"Pan", 0}, {"Tilt", 2}, {"Dimmer", 1}}));
}

TEST(EqMergeRecords, ChannelTableCoversEveryInstrumentAndLaterOnesWin) {
  engine_test::ManualHost host;
  // Pan: 2 channels at 1 and 3 (stride 2), Dimmer at 2; footprint 3.
  CEqScnSet set(host, CEqCtlChannelMap{{1, 2, 2}, {2, 1, 1}});
  // The instrument at 10 has its pan on 10 and 12 and its dimmer on 11; the one at 11 has its pan
  // on 11 and 13 and its dimmer on 12. Only a control's first channel gets an entry, so 13 stays
  // {0, 0}.
  set.AddInstrument(nullptr, -1, 10);
  set.AddInstrument(nullptr, -1, 11);   // overlaps the first
  set.AddInstrument(nullptr, -1, 511);  // its third channel would be 513
  LRecPtr merge = MergeRecord({{"Pan", 2}, {"Dimmer", 3}});
  const LStr names[] = {"Pan", "Dimmer"};
  const auto table = BuildChannelTable(names, *merge, set);
  const struct {
    uint32_t slot;
    CEqSlotMerge merge;
  } kCases[] = {
      {9, {0, 0}},  {10, {2, 2}}, {11, {2, 2}},  // the second instrument's pan over the first's
                                                 // dimmer
      {12, {3, 0}}, {13, {0, 0}}, {511, {2, 2}}, {512, {3, 0}},
  };
  // Slots count from 1 and the table from 0, so slot 512 is read at index 511.
  for (const auto& c : kCases) EXPECT_EQ(table[c.slot - 1], c.merge) << c.slot;
}

TEST(EqMergeRecords, RowLabelsShowTheMode) {
  const struct {
    uint8_t mode;
    const char* label;
  } kCases[] = {{0, "Pan (-)"}, {1, "Pan"}, {2, "Pan (H)"}, {3, "Pan (L)"}, {9, "Pan"}};
  // Mode 1 and the out-of-range mode 9 both give the bare name, without a suffix.
  for (const auto& c : kCases)
    EXPECT_EQ(ChannelRowLabel("Pan", c.mode).View(), c.label) << int{c.mode};
}

TEST(EqMergeRecords, ChannelRowsGetTheModeOfTheirControlsRecord) {
  // Records in another order than the controls: item i follows control i.
  LRecPtr merge = MergeRecord({{"Iris", 7}, {"Dim", 3}, {"", 0}, {"Tilt", 2}, {"Zoom", 1}, {"Pan", 0}});
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(R"(controls: { name: Pan; channel: 1 }, { name: Tilt; channel: 2 },
      { name: Dim; channel: 3 }, { name: Zoom; channel: 4 }, { type: separator; channel: 5 },
      { name: Focus; channel: 6 }, { name: Iris; channel: 7 };)",
                                  tree));
  const CEqProfile profile(tree, 0);
  // The separator counts as a control too, which keeps header item i in step with control i.
  ASSERT_EQ(profile.ControlCount(), 7u);
  LPane parent(nullptr, nullptr);
  CHeaderFrame header(&parent, kHeaderAlignLeft, true, 0);
  header.SetFrame({0, 0, 600, 16});
  const LFont font(platform::FontKind::kSmallSystem);
  for (int i = 0; i < 7; ++i) header.AddItem("was " + std::to_string(i), font);

  LabelChannelRows(header, profile, *merge);
  // The separator in row 4 and Focus in row 5 keep their old text: Focus has no record, and the
  // record with the empty name must not be applied to the separator. Iris, with mode 7, gets its
  // bare name.
  const char* const kLabels[] = {"Pan (-)", "Tilt (H)", "Dim (L)", "Zoom", "was 4", "was 5", "Iris"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(header.TextItem(i)->Text(), kLabels[i]) << i;
}

}  // namespace
}  // namespace eq_merge_records_test
