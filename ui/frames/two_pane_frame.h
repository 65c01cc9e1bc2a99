// The two-pane frame: a frame without a window that stacks two children
// with a gap its creator can scale. Its layout has four lines: line 1
// computes the gap into the variable "vspc", line 2 the preferred size, line
// 3 places the children; line 0 is not run.
// Before line 2 or 3 runs, "vspc" becomes vspc x percentage / 100 (integer
// division), so 100 keeps the layout's gap, 50 halves it and 0 closes it.
// The children are placed again whenever the frame's size changes.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"
#include "ui/frames/frame.h"

class LLayoutCalc;
class LStrListResRef;

class CTwoPaneFrame : public LFrame {
 public:
  // The parent is also the owner.
  CTwoPaneFrame(LPane* parent, const LStrListResRef& layout);
  CTwoPaneFrame(LPane* parent, std::span<const std::string_view> lines);

  // Takes effect at the next size change or measure.
  void SetPercentage(uint32_t percent) noexcept { m_percent = percent; }
  uint32_t Percentage() const noexcept { return m_percent; }

  void FrameChanged(const CLRect& old_frame) override;
  // The size of line 2's rectangle; a negative hint as any pane.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  std::string_view Line(size_t index) const noexcept;
  // Runs line 1 and scales "vspc".
  void RunSpacing(LLayoutCalc& calc) const;
  CLRect Measured();

  std::vector<LStr> m_lines;
  uint32_t m_percent = 100;
};
