// The selection look the equipment lists share: highlight 0 plain (the
// list's background colour, standard colour 1), 1 selected in an inactive
// list (a 2-pixel ring of standard colour 3 inside the cell), 2 selected in
// the active list (filled with standard colour 3). Also the sizing of the
// lists whose one column of cells is as wide as the list.
// Main thread only.
#pragma once

#include <cstdint>

class CCellFrame;
class CCellListPane;
class LDrawContext;
class LPane;

// The highlight a cell of `list` gets.
uint8_t EqCellHighlight(const CCellListPane& list, bool selected);
// Sets the cell's background for `highlight` and redraws it.
void EqApplyHighlight(CCellFrame& cell, uint8_t highlight);
// Draws the ring of highlight 1 (nothing for the others).
void EqDrawHighlightRing(LDrawContext& context, const CCellFrame& cell, uint8_t highlight);
// Shows or hides a pane of a cell.
void EqShowPane(LPane& pane, bool shown);
// Makes the cells of `list` as wide as the list; a list not yet laid out
// (no width) keeps its cell size.
void EqFitCellWidth(CCellListPane& list);
