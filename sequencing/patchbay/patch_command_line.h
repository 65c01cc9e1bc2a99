// The Patch bay's command line: "A / B" patches the channels of list A onto
// those of list B ("1-4 / 11", "1-2 / 11-12", "510-512 / 1"); "A" alone or
// "/ B" alone only names channels for the views to select.
// Lists are numbers and ranges (either way round) as LRangeListSpec reads
// them; channels outside 1-512 are dropped before anything is done with
// them, so no line can name a slot outside a frame.
// Patching, on a copy of the pairs: A' is A, or, when A is one channel, B
// moved so that it starts at A's channel; B' likewise. Every pair whose
// input lies in A' goes, then every pair whose output lies in B'; each b of
// B' gets (b, 0) so that it loses its own straight path; then, when A or B
// is one channel, the channels are paired in order (stopping at the first
// input past 512), otherwise every a of A' feeds every b of B'. The needless
// pairs are removed at the end.
// Any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/dmx/patch_pairs.h"

struct SPatchCommandLine {
  std::vector<uint16_t> inputs;   // A, ascending, each 1-512
  std::vector<uint16_t> outputs;  // B, ascending, each 1-512
  bool inputs_named = false;      // the line named at least one channel in A
  bool outputs_named = false;
  bool input_single = false;      // A was one number alone
  bool output_single = false;

  // Both sides named channels: the line changes the patch.
  bool Patches() const noexcept { return !inputs.empty() && !outputs.empty(); }
};

SPatchCommandLine ParsePatchCommandLine(std::string_view text);

// The pairs after the line (see above), from `current`; false (and `result`
// a copy of `current`) when the line does not patch.
bool ApplyPatchCommandLine(const SPatchCommandLine& line, const CPatchPairList& current, CPatchPairList& result);
