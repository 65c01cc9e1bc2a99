// Fixture and effect definitions come from shared and user files: any bytes,
// in either text form, must give a profile and an effect description whose
// lookups stay inside their item lists, and never read past the input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/definitions/eq_selector_item.h"
#include "foundation/text/brace_text.h"

namespace {

// An index of -1 passes as "not found", so an empty list accepts only -1. The sign is tested
// before the cast, which would turn a negative index into a huge count.
void CheckIndex(int32_t index, size_t count) {
  if (index < -1 || (index >= 0 && static_cast<size_t>(index) >= count)) __builtin_trap();
}

void CheckProfile(const LNodeTree& tree) {
  const CEqProfile profile(tree, 1);
  const size_t count = profile.ControlCount();
  // Recomputed here from the controls alone, to be compared with the profile's own figure after
  // the loop.
  uint32_t footprint = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t channel = profile.ControlChannel(i);
    if (profile.ControlChannelCount(i) == 0 || profile.ControlLsb(i) == 0) __builtin_trap();
    // Channel 0 adds nothing to the footprint.
    if (channel != 0) {
      // The highest channel the control reaches: channel 5 with 2 channels and an lsb of 1 gives 1
      // * (2 - 1) + 5 = 6. The zero check above keeps the subtraction from wrapping.
      const uint32_t last = uint32_t{profile.ControlLsb(i)} * (profile.ControlChannelCount(i) - 1u) + channel;
      if (last > footprint) footprint = last;
    }
    if (const auto* selector = dynamic_cast<const CEqSelectorItem*>(profile.Control(i))) {
      for (const CEqSelectorItem::Item& item : selector->Items()) {
        // Both bounds are inclusive, so a passing item also has low <= high.
        if (item.low > item.value || item.high < item.value) __builtin_trap();
        if (item.color && *item.color > 0xFFFFFFu) __builtin_trap();
      }
      CheckIndex(selector->FindItem(0), selector->Items().size());
    }
    profile.ShowValue(i, nullptr, 0);
    profile.SetDisplay(i, nullptr, 2);
  }
  if (footprint != profile.Footprint()) __builtin_trap();
  // The index one past the last control must read as an empty name and channel 0.
  if (!profile.ControlName(count).IsEmpty() || profile.ControlChannel(count) != 0) __builtin_trap();
  CheckIndex(profile.FindPan(), count);
  CheckIndex(profile.FindTilt(), count);
  CheckIndex(profile.FindDimmer(), count);
  const CEqProfile::ColorControls colors = profile.ColorKind();
  // With kind 0 the three indices are left unchecked; otherwise each may still be -1.
  if (colors.kind != 0) {
    CheckIndex(colors.first, count);
    CheckIndex(colors.second, count);
    CheckIndex(colors.third, count);
  }
  std::vector<int32_t> indices;
  profile.FindColorControls(indices);
  if (indices.size() > 6) __builtin_trap();
  for (int32_t index : indices) CheckIndex(index, count);

  const CEqCtlChannelMap map(tree);
  // Must hold even for a map without entries.
  if (map.HighestChannel() < 1) __builtin_trap();
  for (size_t i = 0; i < map.Count(); ++i) {
    if (map.Entry(i).channel == 0) __builtin_trap();
  }
}

void CheckEffect(const LNodeTree& tree) {
  const CEqEffectDesc desc(tree);
  // Runs one past the last parameter on purpose, to exercise the out-of-range lookups.
  for (size_t i = 0; i <= desc.ParamCount(); ++i) {
    desc.DefaultValue(i);
    desc.ParamName(i);
    desc.ShowValue(i, nullptr, 1.0);
  }
  if (desc.DefaultValue(desc.ParamCount()) != 0.0f) __builtin_trap();
  // Both scripts must have text whatever the tree holds, even when nothing was parsed.
  if (desc.SizeScript().IsEmpty() || desc.PlaceScript().IsEmpty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LNodeTree tree;
  ParseDefinitionText(text, tree);  // a partial tree must be as safe as a whole one
  CheckProfile(tree);
  CheckEffect(tree);
  return 0;
}
