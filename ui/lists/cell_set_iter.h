// Walks the cells of a cell set (a list selection: cell (c, r) is the unit
// square (c, r, c + 1, r + 1) of a region) row by row, or column by column,
// forwards or backwards. The walk goes over the region's own rectangles, so
// rows (columns) the set does not touch cost nothing, however many there are.
// The iterator keeps its own copy of the set; changing the list's selection
// afterwards does not change the walk.
// Any thread; an iterator is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LCellSetIter {
 public:
  LCellSetIter(const CLRegion& cells, bool by_column, bool backwards);

  // Back before the first cell of the walk.
  void Reset();
  // Moves to the next cell of the set; false past the last.
  bool Next();
  int32_t Column() const noexcept { return m_by_column ? m_line : m_cell; }
  int32_t Row() const noexcept { return m_by_column ? m_cell : m_line; }

 private:
  // A run of lines (rows, or columns for a walk by column) that share their
  // spans across: lines [first, last), spans rects[begin, end).
  struct Band {
    int32_t first;
    int32_t last;
    size_t begin;
    size_t end;
  };

  // Starts line `m_line` of band `m_band` at its first span; false past the
  // last band.
  bool EnterLine();

  bool m_by_column;
  bool m_backwards;
  std::vector<CLRect> m_spans;  // left/right across the line, band by band
  std::vector<Band> m_bands;
  bool m_started = false;
  size_t m_band = 0;   // walk position among the bands (reversed when backwards)
  int32_t m_line = 0;  // the current row (or column)
  size_t m_span = 0;   // walk position among the band's spans
  int32_t m_cell = 0;  // the current column (or row)
};
