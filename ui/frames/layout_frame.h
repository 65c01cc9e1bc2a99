// The layout frame: a frame without a window that places its children by a
// layout (line 0 names, line 1 the preferred size, line 2 placement) on
// every size change, and tells its layout the content size to arrange in
// through the variables "cw" and "ch".
// A run (Relayout): line 0; then "cw"/"ch" are the forced content size when
// one is set, else, while the measure flag or the re-run mark is set, the
// size line 1 computes, else the frame's own size; then line 2 places the
// children over the frame's area and the re-run mark is cleared. A child
// coming or going and code 23 set the mark, so the next run measures again.
// The preferred size is the forced size when one is set, else the frame's
// own size while neither the measure flag nor the mark is set, else the size
// lines 0 and 1 compute.
// Hit tests reach only the children, never the frame itself.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/frames/frame.h"

class LStrListResRef;

class CLayoutFrame : public LFrame {
 public:
  // The parent is also the owner.
  CLayoutFrame(LPane* parent, const LStrListResRef& layout, bool measure);
  CLayoutFrame(LPane* parent, std::span<const std::string_view> lines, bool measure);

  // Runs lines 0 and 1 and keeps the size they compute as the forced size.
  void MeasurePreferred();
  // A width of 0 or less sets no forced size.
  void SetForcedSize(int32_t width, int32_t height) noexcept;
  int32_t ForcedWidth() const noexcept { return m_forced_width; }
  int32_t ForcedHeight() const noexcept { return m_forced_height; }
  bool NeedsMeasure() const noexcept { return m_rerun; }

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  LPane* HitTest(CLPoint point) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;
  void AfterLayout(LLayoutCalc& calc) override;

 private:
  // The size lines 0 and 1 compute.
  CLRect Measured();
  CLRect PreferredSize();

  int32_t m_forced_width = 0;
  int32_t m_forced_height = 0;
  const bool m_measure;
  bool m_rerun = false;
};
