// The offset frame: a frame without a window that shows its first child
// shifted up by an offset, the child always as large as the frame, so that
// only a lower part of it shows (a header scrolled out of the way).
// The child is placed again when the offset or the frame's size changes. The
// preferred width is the first child's.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/frames/frame.h"

class COffsetFrame : public LFrame {
 public:
  // The parent is also the owner.
  explicit COffsetFrame(LPane* parent);

  void SetOffset(uint32_t offset);
  uint32_t Offset() const noexcept { return m_offset; }

  void FrameChanged(const CLRect& old_frame) override;
  // The first child's; the frame's own without a child.
  int32_t PrefWidth(int32_t hint) override;

 private:
  LPane* FirstChild() const noexcept;
  void PlaceChild();

  uint32_t m_offset = 0;
};
