/*
 * Turns an edited working copy of the pair list into one assignment under a single undo step.
 */
#include "sequencing/patchbay_views/patch_view_edit.h"

#include <algorithm>

#include "foundation/records/undo_strm.h"

void AssignPairsAsStep(CPatchSet& set, LHandler* editor, uint64_t context, std::string_view name,
                       const CPatchPairList& after, bool merge) {
  const CPatchPairList& before = set.Pairs();
  if (after.Count() == before.Count() && std::equal(after.begin(), after.end(), before.begin())) return;
  // Declared before Assign and alive until the function returns, so the assignment happens within
  // this step.
  CUndoStrm step(editor, context, CUndoStrm::kReplayGroup, name, CUndoStrm::kGroupInside,
                 merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  set.Assign(editor, after);
}
