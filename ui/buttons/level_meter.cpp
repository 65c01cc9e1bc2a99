/*
 * Shows a level as a lit share of a bar and lowers it on timer expiries. Level changes, whether
 * from the owner or from Decay, go through SetLevel, which repaints just the strip that differs.
 * LitRect is the single source of the geometry, used for both invalidating and drawing. Whether
 * m_lit_color is set selects the drawing mode, and m_steps never falls below 1, so it can be
 * divided by.
 */
#include "ui/buttons/level_meter.h"

#include <algorithm>

#include "ui/draw/fill_rect.h"
#include "ui/draw/picture.h"

CLevelMeter::CLevelMeter(LHandler* owner, LPane* parent)
    : LPane(owner, parent), m_lit_color(LColorSpec::FromRGB(0, 255, 0)) {
  ChangeState(LPaneState::kClickThrough);
  LImage::SetChecked(m_unlit_picture, nullptr);
  LImage::SetChecked(m_lit_picture, nullptr);
}

void CLevelMeter::SetLevel(int32_t level) {
  level = std::clamp(level, 0, m_steps);
  if (level == m_level) return;
  const int32_t old_level = m_level;
  m_level = level;
  Inval(ChangedRegion(old_level, level));
}

void CLevelMeter::SetSteps(int32_t steps) {
  steps = std::max(steps, 1);
  if (steps == m_steps) return;
  m_steps = steps;
  m_level = std::min(m_level, steps);
  // The same level now covers a different share of the bar, so the whole frame is repainted.
  Inval(CLRegion::Create(Frame()));
}

void CLevelMeter::SetColor(const LHandle<LColorSpec>& color) {
  m_margin = 0;
  if (LColorSpec::Equals(m_lit_color, color)) return;
  m_lit_color = color;
  Inval(CLRegion::Create(LitRect(m_level)));
}

void CLevelMeter::SetPictures(const LHandle<LImage>& unlit, const LHandle<LImage>& lit, uint32_t margin) {
  // Dropping the colour is what switches to picture mode, since IsColorMode tests this handle.
  m_lit_color.Reset();
  LImage::SetChecked(m_unlit_picture, unlit.Get());
  LImage::SetChecked(m_lit_picture, lit.Get());
  m_margin = margin;
  Inval(CLRegion::Create(Frame()));
}

void CLevelMeter::StartDecay(uint32_t delay_ms) {
  // Capped before both uses, so the timer and m_next_step agree on the time.
  delay_ms = std::min(delay_ms, LTimer::kMaxDelayMs);
  m_next_step = LTicks::Now() + delay_ms;
  m_timer.Start(delay_ms);
}

uint32_t CLevelMeter::StepIntervalMs() const noexcept {
  // 10 steps give 1000 / 20 = 50 ms; above 500 steps the division yields 0 and the minimum of 1
  // applies.
  return std::max<uint32_t>(1000u / (2u * static_cast<uint32_t>(m_steps)), 1u);
}

CLRect CLevelMeter::LitRect(int32_t level) const noexcept {
  CLRect inner = Frame();
  const int32_t margin = static_cast<int32_t>(std::min<uint32_t>(m_margin, INT32_MAX / 2));
  inner.Inset(margin, margin);
  if (inner.IsEmpty()) return {inner.left, inner.top, inner.left, inner.top};
  level = std::clamp(level, 0, m_steps);
  // A square bar counts as horizontal.
  const bool vertical = inner.Height() > inner.Width();
  const int64_t length = vertical ? inner.Height() : inner.Width();
  // Adding half the steps rounds to nearest: level 3 of 10 over 25 pixels is (75 + 5) / 10 = 8.
  // The 64-bit product cannot overflow.
  const int64_t lit = (int64_t{level} * length + m_steps / 2) / m_steps;
  if (vertical) {
    inner.top = static_cast<int32_t>(inner.bottom - lit);
  } else {
    inner.right = static_cast<int32_t>(inner.left + lit);
  }
  return inner;
}

CLRegion CLevelMeter::ChangedRegion(int32_t old_level, int32_t new_level) const {
  CLRegion area = CLRegion::Create(LitRect(old_level));
  // Both rectangles start at the same edge, so the exclusive-or leaves only the strip between
  // their ends.
  area.Xor(CLRegion::Create(LitRect(new_level)));
  return area;
}

LMessage CLevelMeter::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LTimer_Expire)) {
    Decay();
    return LMessage::Empty();
  }
  return LPane::Handle(in);
}

int32_t CLevelMeter::PrefWidth(int32_t /*hint*/) { return IsColorMode() ? 8 : m_unlit_picture->Width(); }

int32_t CLevelMeter::PrefHeight(int32_t /*hint*/) { return IsColorMode() ? 8 : m_unlit_picture->Height(); }

void CLevelMeter::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  if (m_hook) m_hook(context, frame, kHookCode);
  const CLRect lit = LitRect(m_level);
  CLRegion rest = CLRegion::Create(frame);
  rest.Subtract(lit);
  if (IsColorMode()) {
    LFillRect(lit, m_lit_color).Draw(context);
    return;
  }
  if (!rest.IsNull()) {
    // Each clip lasts for its own block, so this one is gone before the lit picture is drawn.
    LClipScope clip(context, rest);
    DrawPicture(context, *m_unlit_picture, frame);
  }
  if (!lit.IsEmpty()) {
    LClipScope clip(context, CLRegion::Create(lit));
    DrawPicture(context, *m_lit_picture, frame);
  }
}

void CLevelMeter::Decay() {
  if (m_level <= 0) return;
  const LTicks now = LTicks::Now();
  const int64_t behind = now - m_next_step;
  const int64_t interval = StepIntervalMs();
  if (behind >= 0) {
    // At 120 ms behind with a 50 ms interval this is 120 / 50 + 1 = 3 steps, which puts the next
    // one 30 ms ahead. An expiry that comes early drops nothing and only re-arms for the remaining
    // time.
    const int64_t drops = std::min<int64_t>(behind / interval + 1, m_level);
    m_next_step = m_next_step + static_cast<uint32_t>(drops * interval);
    if (m_next_step - now <= 0) m_next_step = now + static_cast<uint32_t>(interval);
    SetLevel(m_level - static_cast<int32_t>(drops));
  }
  // Reads the level after the drop; the floor of 0 keeps a negative difference from becoming a
  // huge unsigned delay.
  if (m_level > 0) m_timer.Start(static_cast<uint32_t>(std::max(0, m_next_step - now)));
}

void CLevelMeter::Inval(const CLRegion& area) {
  if (!area.IsNull()) InvalRect(area, area);
}
