/*
 * Describes the console state as nested records and gives bounds-checked access to them. The state
 * holds a fader set, which holds a list of fader groups; creation handlers fill a new set and a
 * new group, so modes and levels exist before anyone asks for them. The accessors walk down from
 * the root and fall back to a fixed value where a record or an array entry is missing.
 */
#include "console/state/console_state.h"

#include <cmath>

#include "foundation/four_cc.h"

namespace {

// The entries stand in the order of ConsoleStateField, whose values index them: "nmch" is the
// twelfth entry and field 11. A new field needs the same place in both. The default 255 of "chmd"
// lies above kAllModesPerChannel, so a new console uses the mode of each channel.
constexpr LRecField kStateFields[] = {
    RecU8Field(FourCC("snmd")),
    RecU8Field(FourCC("spfd")),
    RecU8Field(FourCC("chmd"), 255),
    RecU8Field(FourCC("vwsg")),
    RecU8Field(FourCC("vwsl"), 1),
    RecU8Field(FourCC("vwvl"), 1),
    RecU8Field(FourCC("vwpc")),
    RecU8Field(FourCC("vwmt")),
    RecU8Field(FourCC("vwnm")),
    RecI32Field(FourCC("vwsh")),
    RecU8Field(FourCC("uwtm")),
    RecI32Field(FourCC("nmch"), static_cast<int32_t>(kConsoleChannels)),
    RecNestedField(FourCC("fdrs"), kConsoleClass, FourCC("FDST")),
    RecU8Field(0),
    RecI32Field(0, -1),
    RecI32Field(0, -1),
    RecU8Field(0),
    RecArrayField(0, LRecSubtype::kI32),
    RecArrayField(0, LRecSubtype::kI32),
    RecArrayField(0, LRecSubtype::kI32),
    RecArrayField(0, LRecSubtype::kI32),
};

constexpr LRecField kFaderSetFields[] = {
    RecArrayField(FourCC("chmd"), LRecSubtype::kU8),
    RecListField(FourCC("fdgp"), kConsoleClass, FourCC("FDGP")),
};

constexpr LRecField kFaderGroupFields[] = {
    RecArrayField(FourCC("fdrs"), LRecSubtype::kU8),
    RecU8Field(0),
};

// A new fader set has a mode for every channel and both groups.
int32_t OnFaderSetEvent(LRecEvent event, LRec* record, LRecChange*) {
  // Only what is missing gets added, so modes or groups already present are kept. A return of 1
  // reports that the record could not be completed.
  if (event != LRecEvent::kCreated || !record) return 0;
  if (record->ItemCount(kFdsModes) == 0) {
    const uint8_t zeros[kConsoleChannels] = {};
    if (!record->SetArray(kFdsModes, zeros, kConsoleChannels)) return 1;
  }
  // Each pass appends one group, which its own creation handler fills with levels. A failed insert
  // has to leave the loop, since the count would never reach 2.
  while (record->ItemCount(kFdsGroups) < 2) {
    if (!record->InsertItemRaw(kFdsGroups, record->ItemCount(kFdsGroups), LRec::Create(&FaderGroupSchema()))) {
      return 1;
    }
  }
  return 0;
}

// A new fader group holds a level for every channel.
int32_t OnFaderGroupEvent(LRecEvent event, LRec* record, LRecChange*) {
  if (event == LRecEvent::kCreated && record && record->ItemCount(kFdgLevels) == 0) {
    const uint8_t zeros[kConsoleChannels] = {};
    if (!record->SetArray(kFdgLevels, zeros, kConsoleChannels)) return 1;
  }
  return 0;
}

uint8_t ByteItem(const LRec* record, uint8_t field, uint32_t n) noexcept {
  if (!record) return 0;
  const auto items = record->U8Items(field);
  return n < items.size() ? items[n] : 0;
}

}  // namespace

// The static is built on the first call and shared by later ones, so there is one schema object
// however often it is asked for.
const LRecSchema& FaderGroupSchema() {
  static const LRecSchema schema(kConsoleClass, FourCC("FDGP"), kFaderGroupFields, &OnFaderGroupEvent);
  return schema;
}
const LRecSchema& FaderSetSchema() {
  static const LRecSchema schema(kConsoleClass, FourCC("FDST"), kFaderSetFields, &OnFaderSetEvent);
  return schema;
}
const LRecSchema& ConsoleStateSchema() {
  static const LRecSchema schema(kConsoleClass, FourCC("PFCN"), kStateFields);
  return schema;
}
// Called for the effect of building the statics, inner types first: the state names the fader set,
// and the set names its groups, only by class and type.
void RegisterConsoleStateSchemas() {
  FaderGroupSchema();
  FaderSetSchema();
  ConsoleStateSchema();
}

// The comma operator runs the registration before the record is created, so the nested types are
// known by then.
CCslState::CCslState() : CRecNotifier((RegisterConsoleStateSchemas(), LRec::Create(&ConsoleStateSchema()))) {}

LRec* CCslState::FaderSet() const noexcept { return Root() ? Root()->GetNested(kCslFaderSet) : nullptr; }

LRec* CCslState::FaderGroup(uint32_t group) const noexcept {
  LRec* set = FaderSet();
  return set && group < set->ItemCount(kFdsGroups) ? set->Item(kFdsGroups, group) : nullptr;
}

uint8_t CCslState::AllModes() const noexcept { return Root() ? Root()->GetU8(kCslAllModes) : 255; }

// Keeps the result within 1 to 512 whatever the record holds: 0 or -3 gives 1, 600 gives 512. A
// missing root counts as 0 and so gives 1 too.
uint32_t CCslState::ChannelCount() const noexcept {
  const int32_t count = Root() ? Root()->GetI32(kCslChannelCount) : 0;
  if (count < 1) return 1;
  return count > static_cast<int32_t>(kConsoleChannels) ? kConsoleChannels : static_cast<uint32_t>(count);
}

uint8_t CCslState::GetChannelMode(uint32_t channel) const noexcept {
  return ByteItem(FaderSet(), kFdsModes, channel);
}

uint8_t CCslState::GetGroupLevel(uint32_t group, uint32_t channel) const noexcept {
  return ByteItem(FaderGroup(group), kFdgLevels, channel);
}

void CCslState::SetChannelMode(LHandler* undo, uint32_t channel, uint8_t mode) {
  LRecRef(FaderSet()).SetArrayItem(undo, kFdsModes, channel, &mode);
}

void CCslState::SetGroupLevel(LHandler* undo, uint32_t group, uint32_t channel, uint8_t level) {
  LRecRef(FaderGroup(group)).SetArrayItem(undo, kFdgLevels, channel, &level);
}

// The range test relies on the four time fields having consecutive numbers, and keeps other fields
// from being read as integer arrays.
int32_t CCslState::GetRunValue(uint32_t channel, uint8_t field) const noexcept {
  if (!Root() || field < kCslUpDelayLeft || field > kCslDownFadeLeft) return 0;
  const auto items = Root()->I32Items(field);
  return channel < items.size() ? items[channel] : 0;
}

// The array has to reach the channel before the store, hence the count of channel + 1: channel 4
// needs five entries. Rounding up turns 0.2 into 1 and 2.1 into 3, so a time still running does
// not read as 0.
void CCslState::SetRunValueCeil(uint32_t channel, uint8_t field, float seconds) {
  if (!Root() || field < kCslUpDelayLeft || field > kCslDownFadeLeft || channel >= kConsoleChannels) return;
  LRecRef ref(Root());
  const int32_t zero = 0;
  ref.AppendArrayItems(nullptr, field, &zero, channel + 1);
  const int32_t whole = static_cast<int32_t>(std::ceil(seconds));
  ref.SetArrayItem(nullptr, field, channel, &whole);
}
