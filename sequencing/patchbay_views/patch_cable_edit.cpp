/*
 * Rewrites a list of patch pairs so that it describes the cables left after a drag. ApplyDrag
 * drives the rest: it removes the old cable, adds the new one, and may then copy the dragged
 * jack's cables to the other selected jacks. Both single edits go through Scan, which takes out
 * the pairs that may have to change and reports what it found, so that RemoveCable and AddCable
 * know which pairs to put back.
 */
#include "sequencing/patchbay_views/patch_cable_edit.h"

#include <algorithm>

namespace patch_cables {

namespace {

constexpr int32_t kChannels = CPatchPairList::kMaxSlot;

bool IsIndex(int32_t index) noexcept { return index >= 0 && index < kChannels; }

bool Contains(std::span<const int32_t> indexes, int32_t index) {
  return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
}

// The indexes ascending, each once.
std::vector<int32_t> Sorted(std::span<const int32_t> indexes) {
  std::vector<int32_t> sorted(indexes.begin(), indexes.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

// Gives every other selected jack of one side the cables of the dragged
// one: `pattern` holds the dragged jack's cables, `anchor` its channel.
// `by_input` says which side the selection lies on.
void CopyToSelection(CPatchPairList& pairs, const std::vector<SPatchPair>& pattern, int32_t anchor,
                     std::span<const int32_t> selected, bool by_input, bool same_channels) {
  for (const int32_t index : Sorted(selected)) {
    const int32_t channel = index + 1;
    if (channel == anchor || !CPatchPairList::IsSlot(channel)) continue;
    const auto target = static_cast<uint16_t>(channel);
    // Collects the old cables before any is removed, since RemoveCable changes the list being
    // read.
    const std::vector<SPatchPair> old =
        by_input ? InputCables(pairs, target) : OutputCables(pairs, target);
    for (const SPatchPair& cable : old) RemoveCable(pairs, cable.input, cable.output);
    for (const SPatchPair& cable : pattern) {
      if (by_input) {
        // Keeps the distance between the two ends: a dragged cable 3 to 7 becomes 5 to 9 for input
        // 5. The signed 64-bit sum lets a result below 1 fail the slot test and be dropped instead
        // of wrapping to a high channel.
        const int64_t output = same_channels ? cable.output : int64_t{cable.output} + channel - cable.input;
        if (CPatchPairList::IsSlot(output)) AddCable(pairs, target, static_cast<uint16_t>(output));
      } else {
        const int64_t input = same_channels ? cable.input : int64_t{cable.input} + channel - cable.output;
        if (CPatchPairList::IsSlot(input)) AddCable(pairs, static_cast<uint16_t>(input), target);
      }
    }
  }
}

}  // namespace

SScan Scan(CPatchPairList& pairs, uint16_t input, uint16_t output) {
  SScan scan;
  bool was_disconnected = false;
  // Runs backwards so that Remove shifts only pairs already visited.
  for (uint32_t index = pairs.Count(); index-- > 0;) {
    const SPatchPair pair = pairs[index];
    if (pair.input != input) continue;
    // Tested before the straight pair: when input equals output, (i, i) is the scanned cable
    // itself and must not set had_straight.
    if (pair.output == output) {
      pairs.Remove(index);
    } else if (pair.output == input) {
      pairs.Remove(index);
      scan.had_straight = true;
    } else if (pair.output == 0) {
      pairs.Remove(index);
      if (input != output) was_disconnected = true;
    } else {
      scan.has_other = true;
    }
  }
  // A disconnected input has no straight path to keep. Counting it as another output makes
  // AddCable turn (4, 0) into (4, 9) alone, without adding (4, 4).
  if (was_disconnected && !scan.had_straight) scan.has_other = true;
  return scan;
}

void RemoveCable(CPatchPairList& pairs, uint16_t input, uint16_t output) {
  if (!CPatchPairList::IsSlot(input) || !CPatchPairList::IsSlot(output)) return;
  const SScan scan = Scan(pairs, input, output);
  if (!scan.had_straight) {
    // Its last cable gone, the input feeds nothing (rather than its own
    // output again).
    if (!scan.has_other) pairs.AddPair({input, 0});
  } else if (scan.has_other) {
    // Scan took the straight pair out, and it is needed again only beside other outputs: (3, 3),
    // (3, 7), (3, 9) without 3 to 7 keeps (3, 3) and (3, 9), while (3, 3), (3, 7) ends with no
    // pair at all.
    pairs.AddPair({input, input});
  }
}

void AddCable(CPatchPairList& pairs, uint16_t input, uint16_t output) {
  if (!CPatchPairList::IsSlot(input) || !CPatchPairList::IsSlot(output)) return;
  const SScan scan = Scan(pairs, input, output);
  if (!scan.has_other) {
    // A straight input keeps its straight path beside the new cable; the
    // straight cable itself needs no pair.
    if (input != output) {
      pairs.AddPair({input, input});
      pairs.AddPair({input, output});
    }
  } else if (input == output) {
    pairs.AddPair({input, input});
  } else {
    if (scan.had_straight) pairs.AddPair({input, input});
    pairs.AddPair({input, output});
  }
}

std::vector<SPatchPair> InputCables(const CPatchPairList& pairs, uint16_t input) {
  std::vector<SPatchPair> cables;
  bool disconnected = false;
  for (const SPatchPair& pair : pairs.Span()) {
    if (pair.input != input) continue;
    if (pair.output != 0) {
      cables.push_back(pair);
    } else {
      disconnected = true;
    }
  }
  if (cables.empty() && !disconnected && CPatchPairList::IsSlot(input)) cables.push_back({input, input});
  return cables;
}

std::vector<SPatchPair> OutputCables(const CPatchPairList& pairs, uint16_t output) {
  std::vector<SPatchPair> cables;
  bool patched_input = false;
  for (const SPatchPair& pair : pairs.Span()) {
    if (pair.output == output) cables.push_back(pair);
    if (pair.input == output) patched_input = true;
  }
  // Any pair of the channel's own input, even (6, 0), cancels its default straight path, so output
  // 6 then has no cable unless a pair names it.
  if (cables.empty() && !patched_input && CPatchPairList::IsSlot(output)) cables.push_back({output, output});
  return cables;
}

void ApplyDrag(CPatchPairList& pairs, const SCableDrag& drag, std::span<const int32_t> selected_inputs,
               std::span<const int32_t> selected_outputs, bool same_channels) {
  if (IsIndex(drag.orig_in) && IsIndex(drag.orig_out)) {
    // The addition builds on what the removal leaves. Moving the default cable 3 to 3 onto output
    // 8 first stores (3, 0), so AddCable finds a disconnected input and stores (3, 8) alone.
    RemoveCable(pairs, static_cast<uint16_t>(drag.orig_in + 1), static_cast<uint16_t>(drag.orig_out + 1));
  }
  if (IsIndex(drag.new_in) && IsIndex(drag.new_out)) {
    AddCable(pairs, static_cast<uint16_t>(drag.new_in + 1), static_cast<uint16_t>(drag.new_out + 1));
  }
  // The pattern is read after the edits above, so the copies match the dragged jack's final
  // cables. The input side is tried first and at most one side is copied.
  if (IsIndex(drag.orig_in) && drag.orig_in == drag.new_in && Contains(selected_inputs, drag.orig_in)) {
    const auto anchor = static_cast<uint16_t>(drag.orig_in + 1);
    CopyToSelection(pairs, InputCables(pairs, anchor), anchor, selected_inputs, true, same_channels);
  } else if (IsIndex(drag.orig_out) && drag.orig_out == drag.new_out && Contains(selected_outputs, drag.orig_out)) {
    const auto anchor = static_cast<uint16_t>(drag.orig_out + 1);
    CopyToSelection(pairs, OutputCables(pairs, anchor), anchor, selected_outputs, false, same_channels);
  }
}

}  // namespace patch_cables
