// A viewport of one child pane: the child sits at the frame's origin minus
// the scroll offset and is drawn clipped to the frame. Modes: 0 the child
// keeps the frame's size; 1 horizontal (child as high as the frame, as wide
// as it likes); 2 vertical (child as wide as the frame, as high as it
// likes). The child is placed again when the frame's size or the offset
// changes and when it asks for room ("LPane_Pref"). Preferred sizes are the
// child's.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/frames/frame.h"

class CEqScrollFrame final : public LFrame {
 public:
  static constexpr uint32_t kFit = 0;
  static constexpr uint32_t kHorizontal = 1;
  static constexpr uint32_t kVertical = 2;

  CEqScrollFrame(LHandler* owner, LPane* parent, uint32_t mode);
  ~CEqScrollFrame() override;

  void SetChild(LPane* child);
  LPane* Child() const noexcept { return m_child; }
  void SetOffset(CLPoint offset);
  CLPoint Offset() const noexcept { return m_offset; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  void PlaceChild();

  const uint32_t m_mode;
  LPane* m_child = nullptr;
  CLPoint m_offset{0, 0};
};
