// A level bar that falls back by itself: `level` of `steps` lit, drawn in a
// colour or with a pair of pictures, and decaying one step at a time.
// The lit part is the share level / steps of the length inside the margin,
// rounded to the nearest pixel; it grows from the bottom when the bar is
// taller than wide, else from the left. Colour mode (a lit colour is set,
// green by default) fills the lit part; picture mode draws both pictures
// over the whole frame, the lit one clipped to the lit part, the unlit one to
// the rest. An optional hook draws first.
// Decay: one step every 1000 / (2 x steps) ms, at least 1 ms. The owner arms
// it (StartDecay) when it wants the bar to fall; on each expiry of the timer
// the bar drops one step for every whole interval by which the next-step time
// has passed, never more than the level it has, and the next-step time moves
// on by as many intervals, or to one interval after now when it would still
// be behind (after a stall or a jump of the clock). It re-arms while the
// level is above 0 and stops at 0. Steps are at least 1.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/runtime/ticks.h"
#include "foundation/runtime/timer.h"
#include "ui/draw/color_spec.h"
#include "ui/panes/pane.h"

class CLevelMeter : public LPane {
 public:
  static constexpr int32_t kDefaultSteps = 10;
  static constexpr int32_t kHookCode = 3;  // what the draw hook is called with
  // Draws before the bar: the context, the frame and kHookCode.
  using DrawHook = std::function<void(LDrawContext&, const CLRect&, int32_t)>;

  CLevelMeter(LHandler* owner, LPane* parent);

  // Clamps to [0, steps]; a change invalidates the part between the old and
  // the new lit part.
  void SetLevel(int32_t level);
  // Values below 1 count as 1; the level is clamped to the new steps.
  void SetSteps(int32_t steps);
  // Colour mode with the margin 0; invalidates the lit part on a change.
  void SetColor(const LHandle<LColorSpec>& color);
  // Picture mode: the unlit and the lit picture, and the margin inside the
  // frame that the lit part leaves out.
  void SetPictures(const LHandle<LImage>& unlit, const LHandle<LImage>& lit, uint32_t margin);
  void SetDrawHook(DrawHook hook) { m_hook = std::move(hook); }
  // Lets the bar fall: the next step comes `delay_ms` from now.
  void StartDecay(uint32_t delay_ms);
  void StartDecay() { StartDecay(StepIntervalMs()); }

  int32_t Level() const noexcept { return m_level; }
  int32_t Steps() const noexcept { return m_steps; }
  uint32_t Margin() const noexcept { return m_margin; }
  bool IsDecaying() const noexcept { return !m_timer.IsStopped(); }
  uint32_t StepIntervalMs() const noexcept;
  // Where `level` lights the bar (parent coordinates, the pane's frame).
  CLRect LitRect(int32_t level) const noexcept;
  // The part of the bar that differs between two levels.
  CLRegion ChangedRegion(int32_t old_level, int32_t new_level) const;

  LMessage Handle(const LMessage& in) override;
  // 8 in colour mode, else the unlit picture's size.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  bool IsColorMode() const noexcept { return static_cast<bool>(m_lit_color); }
  void Decay();
  void Inval(const CLRegion& area);

  int32_t m_steps = kDefaultSteps;
  int32_t m_level = 0;
  uint32_t m_margin = 0;
  LTicks m_next_step;
  LHandle<LColorSpec> m_lit_color;
  LHandle<LImage> m_unlit_picture;
  LHandle<LImage> m_lit_picture;
  LTimer m_timer{this};
  DrawHook m_hook;
};
