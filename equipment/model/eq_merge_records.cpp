/*
 * Lines up the merge record's control list with a list of control names, then spreads the
 * resulting modes over the DMX slots the instruments occupy. Records are looked up by name with a
 * linear search, and a control that has no record reads as mode 0. Run SyncControlRecords before
 * BuildChannelTable or LabelChannelRows, so that each named control has its record by then. The
 * sync uses the raw record calls, while the two readers leave the merge record unchanged.
 */
#include "equipment/model/eq_merge_records.h"

#include "equipment/definitions/eq_profile.h"
#include "equipment/model/eq_scn_set.h"
#include "ui/headers/header_frame.h"

namespace {

// The order matches EqMergeControlField: the name is field 0 and the mode field 1, and the code
// reads and writes them by those numbers.
constexpr LRecField kControlFields[] = {
    RecStringField(FourCC("ctid"), ""),
    RecU8Field(FourCC("ctmg"), 0),
};

constexpr LRecField kSetFields[] = {
    RecListField(FourCC("ctls"), kEqMergeClass, kEqMergeControlType),
};

constexpr uint32_t kMergeSlots = 512;

// Returns the first match at or after `from`, or -1. Null items are skipped, so an index returned
// here can be dereferenced by the callers without another check.
int32_t FindControlRecord(const LRec& merge, std::string_view name, uint32_t from) {
  for (uint32_t i = from; i < merge.ItemCount(kEqmsControls); ++i) {
    const LRec* control = merge.Item(kEqmsControls, i);
    if (control && control->GetString(kEqmcName).View() == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

const LRecSchema& EqMergeControlSchema() {
  static const LRecSchema schema(kEqMergeClass, kEqMergeControlType, kControlFields);
  return schema;
}

const LRecSchema& EqMergeSetSchema() {
  static const LRecSchema schema(kEqMergeClass, kEqMergeSetType, kSetFields);
  return schema;
}

void RegisterEqMergeSchemas() {
  EqMergeControlSchema();
  EqMergeSetSchema();
}

// Places below k are settled, and the search starts at k so that a repeated name takes a second
// record of its own. With records A, B, C and names C, A: C moves from 2 to 0, A is then found at
// 1 and stays, and B is deleted.
void SyncControlRecords(LRec& merge, std::span<const LStr> names) {
  uint32_t k = 0;
  for (const LStr& name : names) {
    const int32_t found = FindControlRecord(merge, name.View(), k);
    if (found >= 0) {
      if (static_cast<uint32_t>(found) != k)
        merge.MoveItemRaw(kEqmsControls, static_cast<uint32_t>(found), k);
    } else {
      LRecPtr control = LRec::Create(&EqMergeControlSchema());
      // A record that can't be made or inserted leaves k unchanged, so the next name takes that
      // place and the list has no gap.
      if (!control) continue;
      control->SetStringRaw(kEqmcName, name);
      control->SetSlotRaw(kEqmcMode, static_cast<uint8_t>(EqMergeMode::kReplace));
      if (!merge.InsertItemRaw(kEqmsControls, k, std::move(control))) continue;
    }
    ++k;
  }
  while (merge.ItemCount(kEqmsControls) > k)
    merge.DeleteItemRaw(kEqmsControls, merge.ItemCount(kEqmsControls) - 1);
}

uint8_t ControlMergeMode(const LRec& merge, std::string_view name) {
  const int32_t found = FindControlRecord(merge, name, 0);
  return found < 0 ? 0 : merge.Item(kEqmsControls, static_cast<uint32_t>(found))->GetU8(kEqmcMode);
}

std::array<CEqSlotMerge, 512> BuildChannelTable(std::span<const LStr> names, const LRec& merge,
                                                const CEqScnSet& set) {
  std::array<CEqSlotMerge, kMergeSlots> table{};
  const CEqCtlChannelMap& map = set.ChannelMap();
  std::vector<CEqSlotMerge> per_control(map.Count());
  for (size_t k = 0; k < map.Count(); ++k) {
    const CEqChannelEntry& entry = map.Entry(k);
    // Map entries beyond the end of `names` get mode 0. The mode is looked up once per control
    // here, not again for each instrument.
    per_control[k].mode = k < names.size() ? ControlMergeMode(merge, names[k].View()) : 0;
    per_control[k].lsb = entry.count >= 2 ? entry.lsb : 0;
  }
  for (size_t i = 0; i < set.InstrumentCount(); ++i) {
    const uint32_t base = set.Instrument(i)->Base();
    for (size_t k = 0; k < map.Count(); ++k) {
      // Address and channel both count from 1, hence the -1: channel 3 at base 10 is slot 12,
      // index 11. Slots past 512 are dropped.
      const uint32_t slot = map.Entry(k).channel + base - 1;
      if (slot >= 1 && slot <= kMergeSlots) table[slot - 1] = per_control[k];
    }
  }
  return table;
}

LStr ChannelRowLabel(std::string_view name, uint8_t mode) {
  std::string label(name);
  switch (static_cast<EqMergeMode>(mode)) {
    case EqMergeMode::kInput:
      label += " (-)";
      break;
    case EqMergeMode::kHighest:
      label += " (H)";
      break;
    case EqMergeMode::kLatest:
      label += " (L)";
      break;
    default:
      break;
  }
  return LStr(label);
}

void LabelChannelRows(CHeaderFrame& header, const CEqProfile& profile, const LRec& merge) {
  for (size_t i = 0; i < profile.ControlCount(); ++i) {
    const LStr name = profile.ControlName(i);
    if (name.IsEmpty()) continue;
    const int32_t found = FindControlRecord(merge, name.View(), 0);
    if (found < 0) continue;
    const uint8_t mode = merge.Item(kEqmsControls, static_cast<uint32_t>(found))->GetU8(kEqmcMode);
    header.SetItemText(static_cast<int32_t>(i), ChannelRowLabel(name.View(), mode).View());
  }
}
