/*
 * Measures children by two routes: preferred-size queries use a throwaway evaluator, while a
 * layout run measures inside its own and hands the result to the placement line as variables. A
 * forced size short-cuts both. The re-run mark, raised by child changes and relayout requests,
 * makes both measure until a run has finished.
 */
#include "ui/frames/layout_frame.h"

#include "ui/layout/layout_calc.h"

CLayoutFrame::CLayoutFrame(LPane* parent, const LStrListResRef& layout, bool measure)
    : LFrame(parent, parent), m_measure(measure) {
  SetLayout(layout, LLayoutMode::kPasses);
}

CLayoutFrame::CLayoutFrame(LPane* parent, std::span<const std::string_view> lines, bool measure)
    : LFrame(parent, parent), m_measure(measure) {
  SetLayout(lines, LLayoutMode::kPasses);
}

void CLayoutFrame::SetForcedSize(int32_t width, int32_t height) noexcept {
  m_forced_width = width;
  m_forced_height = height;
}

CLRect CLayoutFrame::Measured() {
  LLayoutCalc calc(Children());
  calc.RunLine(LayoutLine(0));
  calc.RunLine(LayoutLine(1));
  return calc.SelfRect();
}

void CLayoutFrame::MeasurePreferred() {
  const CLRect size = Measured();
  SetForcedSize(Saturate32(size.Width()), Saturate32(size.Height()));
}

CLRect CLayoutFrame::PreferredSize() {
  // Width alone decides: (0, 50) counts as no forced size, while (300, 0) gives a height of 0.
  if (m_forced_width > 0) return {0, 0, m_forced_width, m_forced_height};
  if (!m_measure && !m_rerun) return LocalArea();
  return Measured();
}

int32_t CLayoutFrame::PrefWidth(int32_t /*hint*/) { return Saturate32(PreferredSize().Width()); }

int32_t CLayoutFrame::PrefHeight(int32_t /*hint*/) { return Saturate32(PreferredSize().Height()); }

void CLayoutFrame::SetLayoutVars(LLayoutCalc& calc) {
  CLRect content = LocalArea();
  if (m_forced_width >= 1) {
    content = {0, 0, m_forced_width, m_forced_height};
  } else if (m_measure || m_rerun) {
    // Line 1 runs on the same evaluator, so what it assigns reaches line 2.
    calc.RunLine(LayoutLine(1));
    content = calc.SelfRect();
  }
  calc.SetVar("cw", Saturate32(content.Width()));
  calc.SetVar("ch", Saturate32(content.Height()));
}

void CLayoutFrame::AfterLayout(LLayoutCalc& /*calc*/) { m_rerun = false; }

LMessage CLayoutFrame::Handle(const LMessage& in) {
  auto* const pane = in.Origin() != this ? dynamic_cast<LPane*>(in.Origin()) : nullptr;
  if (pane && pane->ParentPane() == this && (in.Is(LPane_Constructing) || in.Is(LPane_Destructing))) {
    m_rerun = true;
  }
  return LFrame::Handle(in);
}

void CLayoutFrame::StateChanged(LPaneState state) {
  // The mark goes up before the base call, because the base runs the layout on this state and that
  // run reads the mark.
  if (state == LPaneState::kRelayout) m_rerun = true;
  LFrame::StateChanged(state);
}

LPane* CLayoutFrame::HitTest(CLPoint point) {
  LPane* const hit = LFrame::HitTest(point);
  // Space between children counts as a miss, so the parent's hit test can go on to panes behind
  // this frame.
  return hit == this ? nullptr : hit;
}
