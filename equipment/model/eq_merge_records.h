// The merge settings of an equipment module: record 'ZOZO'/'EQMS' holds a
// list ('ctls') of 'ZOZO'/'EQMC' control records, one per control of the
// fixture that has a channel, each naming its control ('ctid') and how the
// equipment's value meets the input on that control's channels ('ctmg':
// 0 the input passes, 1 the equipment's value replaces it, 2 the higher of
// the two, 3 the latest change).
// The routines below keep the list in step with the fixture and turn it
// into the per-slot table the equipment driver uses. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/four_cc.h"
#include "foundation/records/rec.h"

class CEqProfile;
class CEqScnSet;
class CHeaderFrame;

inline constexpr uint32_t kEqMergeClass = FourCC("ZOZO");
inline constexpr uint32_t kEqMergeSetType = FourCC("EQMS");
inline constexpr uint32_t kEqMergeControlType = FourCC("EQMC");

enum EqMergeControlField : uint8_t { kEqmcName = 0, kEqmcMode = 1 };
enum EqMergeSetField : uint8_t { kEqmsControls = 0 };

enum class EqMergeMode : uint8_t { kInput = 0, kReplace = 1, kHighest = 2, kLatest = 3 };

const LRecSchema& EqMergeControlSchema();
const LRecSchema& EqMergeSetSchema();
void RegisterEqMergeSchemas();

// Brings the merge record's list in step with the fixture's controls that
// have a channel (`names`, in definition order): the record of each name
// moves to the next place, or a new one (mode 1) is made there; records
// left over are deleted (last first). No undo.
void SyncControlRecords(LRec& merge, std::span<const LStr> names);

// The merge mode of the named control, 0 when it has no record.
uint8_t ControlMergeMode(const LRec& merge, std::string_view name);

// The mode and the control's lsb stride (0 for a one-channel control) of one
// DMX slot.
struct CEqSlotMerge {
  uint8_t mode = 0;
  uint8_t lsb = 0;
  bool operator==(const CEqSlotMerge&) const = default;
};
// Slots 1..512 at index 0..511: for every instrument and every control of
// the set's channel map (named by `names`, in map order), the slot of that
// channel gets the control's mode and stride; later ones win.
std::array<CEqSlotMerge, 512> BuildChannelTable(std::span<const LStr> names, const LRec& merge,
                                                const CEqScnSet& set);

// A control header's label: the name, then " (-)" for mode 0, " (H)" for 2,
// " (L)" for 3, nothing for the others.
LStr ChannelRowLabel(std::string_view name, uint8_t mode);

// Labels the control header's items with the merge modes: item i, for each
// control i of the profile that has a name and a record in `merge`, gets
// ChannelRowLabel of the name and the record's mode. Items of the other
// controls are left as they are.
void LabelChannelRows(CHeaderFrame& header, const CEqProfile& profile, const LRec& merge);
