#include "ui/frames/two_pane_frame.h"

#include "foundation/res/str_list_res.h"
#include "ui/layout/layout_calc.h"

CTwoPaneFrame::CTwoPaneFrame(LPane* parent, const LStrListResRef& layout) : LFrame(parent, parent) {
  for (uint32_t index = 0; index < layout.Count(); ++index) m_lines.push_back(layout.GetString(index));
}

CTwoPaneFrame::CTwoPaneFrame(LPane* parent, std::span<const std::string_view> lines)
    : LFrame(parent, parent), m_lines(lines.begin(), lines.end()) {}

// A short layout yields an empty line here instead of an index past the end.
std::string_view CTwoPaneFrame::Line(size_t index) const noexcept {
  return index < m_lines.size() ? m_lines[index].View() : std::string_view();
}

void CTwoPaneFrame::RunSpacing(LLayoutCalc& calc) const {
  calc.RunLine(Line(1));
  // A gap of 7 at 50 percent becomes 3; the 64-bit product keeps a large percentage from
  // overflowing.
  const int64_t spacing = int64_t{calc.GetVar("vspc")} * m_percent / 100;
  calc.SetVar("vspc", Saturate32(spacing));
}

void CTwoPaneFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  // A move alone changes nothing inside the frame, so the children stay as they are.
  if (old_frame.SameSize(Frame())) return;
  LLayoutCalc calc(Children());
  RunSpacing(calc);
  calc.SetSelfRect(LocalArea());
  calc.RunLine(Line(3));
}

CLRect CTwoPaneFrame::Measured() {
  LLayoutCalc calc(Children());
  RunSpacing(calc);
  calc.RunLine(Line(2));
  return calc.SelfRect();
}

int32_t CTwoPaneFrame::PrefWidth(int32_t hint) {
  if (hint < 0) return LPane::PrefWidth(hint);
  return Saturate32(Measured().Width());
}

int32_t CTwoPaneFrame::PrefHeight(int32_t hint) {
  if (hint < 0) return LPane::PrefHeight(hint);
  return Saturate32(Measured().Height());
}
