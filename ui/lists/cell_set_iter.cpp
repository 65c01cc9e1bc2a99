#include "ui/lists/cell_set_iter.h"

#include "foundation/containers/array.h"

LCellSetIter::LCellSetIter(const CLRegion& cells, bool by_column, bool backwards)
    : m_by_column(by_column), m_backwards(backwards) {
  CLRegion walk = cells;
  if (by_column) {
    // Column by column is row by row over the set turned on its side.
    LArray<CLRect> rects;
    cells.GetRects(rects);
    walk.SetNull();
    for (const CLRect& rect : rects) walk.Union(CLRect{rect.top, rect.left, rect.bottom, rect.right});
  }
  LArray<CLRect> rects;
  walk.GetRects(rects);
  for (const CLRect& rect : rects) {
    if (m_bands.empty() || m_bands.back().first != rect.top) {
      m_bands.push_back({rect.top, rect.bottom, m_spans.size(), m_spans.size()});
    }
    m_spans.push_back(rect);
    m_bands.back().end = m_spans.size();
  }
  Reset();
}

void LCellSetIter::Reset() { m_started = false; }

bool LCellSetIter::EnterLine() {
  if (m_band >= m_bands.size()) return false;
  const Band& band = m_bands[m_backwards ? m_bands.size() - 1 - m_band : m_band];
  m_span = 0;
  const CLRect& span = m_spans[m_backwards ? band.end - 1 : band.begin];
  m_cell = m_backwards ? span.right - 1 : span.left;
  return true;
}

bool LCellSetIter::Next() {
  if (!m_started) {
    m_started = true;
    m_band = 0;
    if (m_bands.empty()) return false;
    const Band& band = m_bands[m_backwards ? m_bands.size() - 1 : 0];
    m_line = m_backwards ? band.last - 1 : band.first;
    return EnterLine();
  }
  if (m_band >= m_bands.size()) return false;
  const Band& band = m_bands[m_backwards ? m_bands.size() - 1 - m_band : m_band];
  const size_t span_count = band.end - band.begin;
  const CLRect& span = m_spans[m_backwards ? band.end - 1 - m_span : band.begin + m_span];
  // The next cell along the line, else the next span, else the next line.
  if (m_backwards ? m_cell - 1 >= span.left : m_cell + 1 < span.right) {
    m_cell += m_backwards ? -1 : 1;
    return true;
  }
  if (m_span + 1 < span_count) {
    ++m_span;
    const CLRect& next = m_spans[m_backwards ? band.end - 1 - m_span : band.begin + m_span];
    m_cell = m_backwards ? next.right - 1 : next.left;
    return true;
  }
  if (m_backwards ? m_line - 1 >= band.first : m_line + 1 < band.last) {
    m_line += m_backwards ? -1 : 1;
    return EnterLine();
  }
  ++m_band;
  if (m_band >= m_bands.size()) return false;
  const Band& next = m_bands[m_backwards ? m_bands.size() - 1 - m_band : m_band];
  m_line = m_backwards ? next.last - 1 : next.first;
  return EnterLine();
}
