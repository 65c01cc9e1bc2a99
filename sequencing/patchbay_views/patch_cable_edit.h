// Cable edits on a working copy of the Patch bay's pairs: what dragging a
// cable end from jack to jack does to the pair list.
// The edits keep the meaning of the pairs (an input without pairs passes
// straight to its own output; (i, i) keeps the straight path beside other
// outputs; (i, 0) sends the input nowhere): removing a cable leaves the
// input disconnected when it had no other output, adding one beside a
// straight input keeps the straight path, and the edits never leave a
// needless pair of the input they touch behind.
// A drag is applied as the cable view reports it (channel indexes counted
// from 0, -1 for none): the picked-up cable is removed, the dropped one
// added; when the drag kept its input (or its output) and that jack is
// selected, every other selected input (output) gets the same cables,
// shifted by its distance from the dragged one, or all onto the same
// channels with Control held.
// Channels outside 1-512 are skipped. Main thread only (the pairs are the
// caller's copy).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/dmx/patch_pairs.h"

namespace patch_cables {

// What a scan of one input's pairs found (see Scan).
struct SScan {
  bool had_straight = false;  // an (i, i) pair other than the scanned cable
  bool has_other = false;     // another output, or a disconnection that was not the straight path
};

// Walks the pairs of input `input` from the last to the first and removes
// the pair (input, output), the straight pair (input, input) and the pair
// (input, 0); any other pair of the input counts as another output.
SScan Scan(CPatchPairList& pairs, uint16_t input, uint16_t output);
// Removes the cable input -> output (channels 1-512); an input left with no
// output becomes disconnected.
void RemoveCable(CPatchPairList& pairs, uint16_t input, uint16_t output);
// Adds the cable input -> output (channels 1-512).
void AddCable(CPatchPairList& pairs, uint16_t input, uint16_t output);

// The cables input `input` feeds: its pairs with an output; with none and
// no (input, 0) pair, the straight cable alone.
std::vector<SPatchPair> InputCables(const CPatchPairList& pairs, uint16_t input);
// The cables that reach output `output`: the pairs to it; with none and no
// pair of that channel's input, the straight cable alone.
std::vector<SPatchPair> OutputCables(const CPatchPairList& pairs, uint16_t output);

// A finished drag as the cable view reports it: channel indexes from 0,
// -1 where there is none (a drag that began at a jack has no picked-up
// cable; a drop over no jack, or onto an existing cable, no new one).
struct SCableDrag {
  int32_t orig_in = -1;
  int32_t orig_out = -1;
  int32_t new_in = -1;
  int32_t new_out = -1;
};

// Applies the drag to the pairs. `selected_inputs` and `selected_outputs`
// are the channel indexes (from 0) selected in the two jack lists, in any
// order; `same_channels` is the Control key.
void ApplyDrag(CPatchPairList& pairs, const SCableDrag& drag, std::span<const int32_t> selected_inputs,
               std::span<const int32_t> selected_outputs, bool same_channels);

}  // namespace patch_cables
