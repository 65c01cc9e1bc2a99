// How a cell list's cells show their text: switching the list's display
// flag, and where the texts of its cells sit, so that texts drawn beside the
// list can line up with them.
// SetListDisplayFlag: a changed flag is stored, the cells are prepared again
// and the cell width becomes the list's preferred width (the prototype's
// under the new flag), the height the list's own; then the list asks its
// parent for room ("LPane_Pref").
// GetCellTextBaselines: the baselines of the first and second text panes of
// the prototype cell, each its top plus its baseline offset, in the cell's
// coordinates; 0 for a text pane the cell does not have.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/geometry/rect.h"
#include "ui/lists/cell_list.h"

void SetListDisplayFlag(CCellListPane& list, uint8_t flag);
// x: the first text pane's baseline, y: the second's.
CLPoint GetCellTextBaselines(CCellListPane& list);
