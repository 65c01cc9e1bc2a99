// What the Patch bay's views share for edits that touch many pairs at once
// (deleting a selection, moving a row, sorting): the change is made on a
// working copy of the pairs and assigned once inside an undo step of its own
// name. The step then holds two images of the list, where an edit per pair
// would hold two images for every pair and could outgrow the window's undo
// buffer.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "sequencing/patchbay/patch_set.h"

// Nothing when `after` equals the set's pairs. `merge` asks to reopen the
// previous step when it has the same context, so that a run of edits
// undoes at once.
void AssignPairsAsStep(CPatchSet& set, LHandler* editor, uint64_t context, std::string_view name,
                       const CPatchPairList& after, bool merge);
