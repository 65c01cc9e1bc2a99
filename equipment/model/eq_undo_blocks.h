// The before/after pair of an equipment undo record: two byte blocks written
// forward as before then after. Redo reads them in that order, undo pops them
// from the end (after first); the block a direction puts back is the after
// block on redo and the before block on undo.
// Main thread only, inside a restore routine.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/containers/grow_buffer.h"
#include "foundation/records/undo_strm.h"

class CEqUndoBlocks {
 public:
  // Reads both blocks in the direction's order; false when the stream failed.
  bool Read(CUndoStrm& stream, bool redo) {
    m_redo = redo;
    if (redo) {
      m_before_n = stream.ReadBlock(m_before);
      m_after_n = stream.ReadBlock(m_after);
    } else {
      m_after_n = stream.PopBlock(m_after);
      m_before_n = stream.PopBlock(m_before);
    }
    return !stream.Failed();
  }

  // The bytes the direction read last puts back.
  std::span<const uint8_t> Restored() const noexcept {
    return m_redo ? std::span<const uint8_t>(m_after.Data(), m_after_n)
                  : std::span<const uint8_t>(m_before.Data(), m_before_n);
  }

 private:
  LGrowBuffer<uint8_t> m_before;
  LGrowBuffer<uint8_t> m_after;
  uint32_t m_before_n = 0;
  uint32_t m_after_n = 0;
  bool m_redo = false;
};
