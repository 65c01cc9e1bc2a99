// A frame placed by stored layout lines of its own, outside the layout of a
// window: lines 1, 2 and 3 of the set it is given (line 0 is not used) set up
// the variables, measure the frame, and place the children. Whenever its
// rectangle really changes, and on a relayout (state code 23), it runs line
// 1, hands the evaluator its own area as the self rectangle and runs line 3.
// Its preferred size is the self rectangle's size after lines 1 and 2. With
// fewer than four lines it is a plain frame.
// Children are owned by whoever built them and must go before the frame.
// Main thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frames/frame.h"

class LScriptFrame : public LFrame {
 public:
  LScriptFrame(LHandler* owner, LPane* parent, std::span<const std::string_view> lines);

  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  bool HasLines() const noexcept { return m_lines.size() >= 4; }
  void Place();
  CLRect Measure();

  std::vector<std::string> m_lines;
};

// The position of `child` in the frame's list of children; -1 when it is not
// one of them.
int32_t ChildIndex(const LFrame& frame, const LPane* child);
