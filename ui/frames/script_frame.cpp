#include "ui/frames/script_frame.h"

#include "ui/layout/layout_calc.h"

LScriptFrame::LScriptFrame(LHandler* owner, LPane* parent, std::span<const std::string_view> lines)
    : LFrame(owner, parent), m_lines(lines.begin(), lines.end()) {}

void LScriptFrame::StateChanged(LPaneState state) {
  LFrame::StateChanged(state);
  if (state == LPaneState::kRelayout) Place();
}

void LScriptFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  // The whole rectangle is compared, so a move without a new size also places the children again.
  if (old_frame != Frame()) Place();
}

int32_t LScriptFrame::PrefWidth(int32_t hint) {
  if (!HasLines()) return LFrame::PrefWidth(hint);
  return static_cast<int32_t>(Measure().Width());
}

int32_t LScriptFrame::PrefHeight(int32_t hint) {
  if (!HasLines()) return LFrame::PrefHeight(hint);
  return static_cast<int32_t>(Measure().Height());
}

void LScriptFrame::Place() {
  if (!HasLines()) return;
  LLayoutCalc calc(Children());
  calc.RunLine(m_lines[1]);
  calc.SetSelfRect(LocalArea());
  calc.RunLine(m_lines[3]);
}

CLRect LScriptFrame::Measure() {
  LLayoutCalc calc(Children());
  calc.RunLine(m_lines[1]);
  calc.RunLine(m_lines[2]);
  return calc.SelfRect();
}

int32_t ChildIndex(const LFrame& frame, const LPane* child) {
  int32_t index = 0;
  for (const LPane& pane : frame.Children().Items<LPane>()) {
    // A null child matches no entry, so it gives -1 too.
    if (&pane == child) return index;
    ++index;
  }
  return -1;
}
