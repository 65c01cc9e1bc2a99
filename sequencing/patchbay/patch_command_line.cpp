/*
 * Reads one typed line into two channel lists, then rewrites a pair list from them. Parsing and
 * applying are separate steps joined only by the parsed struct, so a line that patches nothing can
 * still be used for its lists. Both steps count on channel lists that ascend and stay within the
 * slot limit, since they are used as array indexes without further checks.
 */
#include "sequencing/patchbay/patch_command_line.h"

#include <algorithm>
#include <array>

#include "foundation/text/char_src.h"
#include "ui/geometry/region.h"
#include "ui/lists/range_list_text.h"

namespace {

constexpr int32_t kPatchLineMaxChannel = CPatchPairList::kMaxSlot;

// The channels 1-512 of a parsed side (item n is the cell (n - 1, 0)).
std::vector<uint16_t> PatchLineChannels(const CLRegion& set) {
  std::vector<uint16_t> channels;
  // Walking upwards yields an ascending list without duplicates, whatever order was typed; front()
  // as the lowest channel and the early break when pairing depend on that.
  for (int32_t channel = 1; channel <= kPatchLineMaxChannel; ++channel) {
    if (set.Contains({channel - 1, 0})) channels.push_back(static_cast<uint16_t>(channel));
  }
  return channels;
}

// `from` moved so that its first channel is `first`; channels that leave
// 1-512 are dropped.
std::vector<uint16_t> PatchLineMovedTo(const std::vector<uint16_t>& from, uint16_t first) {
  std::vector<uint16_t> moved;
  if (from.empty()) return moved;
  // One shift for the whole list keeps its gaps: 1 and 3 moved to 11 become 11 and 13.
  const int32_t shift = int32_t{first} - int32_t{from.front()};
  for (uint16_t channel : from) {
    const int32_t to = channel + shift;
    if (to >= 1 && to <= kPatchLineMaxChannel) moved.push_back(static_cast<uint16_t>(to));
  }
  return moved;
}

std::array<bool, kPatchLineMaxChannel + 1> PatchLineMembers(const std::vector<uint16_t>& channels) {
  // Entry 0 stays false, so a pair whose input is 0 is never taken for a named one.
  std::array<bool, kPatchLineMaxChannel + 1> members{};
  for (uint16_t channel : channels) members[channel] = true;
  return members;
}

}  // namespace

SPatchCommandLine ParsePatchCommandLine(std::string_view text) {
  LRangeListSpec lists;
  LCharSrc source(text);
  lists.Parse(source);
  SPatchCommandLine line;
  line.inputs_named = lists.FirstKind() != LRangeListSpec::kNothing;
  line.outputs_named = lists.SecondKind() != LRangeListSpec::kNothing;
  if (line.inputs_named) line.inputs = PatchLineChannels(lists.First());
  if (line.outputs_named) line.outputs = PatchLineChannels(lists.Second());
  // The size test matters for a lone number out of range: 600 leaves an empty list, on which
  // front() would be invalid.
  line.input_single = lists.FirstKind() == LRangeListSpec::kSingle && line.inputs.size() == 1;
  line.output_single = lists.SecondKind() == LRangeListSpec::kSingle && line.outputs.size() == 1;
  return line;
}

bool ApplyPatchCommandLine(const SPatchCommandLine& line, const CPatchPairList& current, CPatchPairList& result) {
  result.Assign(current);
  if (!line.Patches()) return false;
  const std::vector<uint16_t> inputs =
      line.input_single ? PatchLineMovedTo(line.outputs, line.inputs.front()) : line.inputs;
  const std::vector<uint16_t> outputs =
      line.output_single ? PatchLineMovedTo(line.inputs, line.outputs.front()) : line.outputs;
  const auto is_input = PatchLineMembers(inputs);
  const auto is_output = PatchLineMembers(outputs);

  CPatchPairList kept;
  kept.Reserve(current.Count());
  for (const SPatchPair& pair : current) {
    if (pair.input <= kPatchLineMaxChannel && is_input[pair.input]) continue;
    kept.AddPair(pair);
  }
  result.RemoveAll();
  for (const SPatchPair& pair : kept) {
    if (pair.output <= kPatchLineMaxChannel && pair.output != 0 && is_output[pair.output]) continue;
    result.AddPair(pair);
  }
  // Outputs that get no input below keep this pair: "510 / 1-5" feeds 1-3 from 510-512, while 4
  // and 5 stay at (4, 0) and (5, 0).
  for (uint16_t output : outputs) result.AddPair({output, 0});
  if (inputs.empty() || outputs.empty()) {
    result.Normalise();
    return true;
  }
  if (line.input_single || line.output_single) {
    const int32_t shift = int32_t{inputs.front()} - int32_t{outputs.front()};
    for (uint16_t output : outputs) {
      const int32_t input = output + shift;
      // Inputs rise with the outputs, so all later ones would be past the limit too.
      if (input > kPatchLineMaxChannel) break;
      if (input >= 1) result.AddPair({static_cast<uint16_t>(input), output});
    }
  } else {
    for (uint16_t input : inputs) {
      // "1-2 / 11-12" gives four pairs: 1 to 11, 1 to 12, 2 to 11 and 2 to 12.
      for (uint16_t output : outputs) result.AddPair({input, output});
    }
  }
  result.Normalise();
  return true;
}
