// A preset entry of the Lissajous dialog: a small picture of the figure the
// preset makes, with the button that applies it under it. The picture draws
// what the oscillators do after the preset: pan across, tilt up, the base
// axis as sin a, the other as sin(r a + 90 degrees) with r the preset's
// ratio (the other axis 90 degrees ahead, as the preset sets it).
// Layouts: 'LAYO' "LJP1T1", "LJP1T2", "LJP2T1" (pane 1 the picture, 2 the
// button), one per preset. The button's "LStdCtl_Selected" reaches the
// entry's owner with the button as origin.
// Main thread only.
#pragma once

#include <cstdint>

#include "equipment/motion/lissajous_motion.h"
#include "ui/controls/std_button.h"
#include "ui/frames/frame.h"
#include "ui/panes/pane.h"

// The layout name of a preset's entry.
const char* EqLissajousPresetLayout(EqLissajousPreset preset) noexcept;

class CLissajousFigure final : public LPane {
 public:
  // Points drawn around one figure.
  static constexpr int32_t kSteps = 96;

  // Pan as sin(pan_rate a + pan_phase), tilt as sin(tilt_rate a +
  // tilt_phase); rates are multiples of the base frequency, phases degrees.
  CLissajousFigure(LHandler* owner, LPane* parent, int32_t pan_rate, int32_t pan_phase, int32_t tilt_rate,
                   int32_t tilt_phase);

  // Point i of the figure (0..kSteps, the last closing it) in the pane's
  // rectangle inset by 3 pixels.
  CLPoint PointAt(int32_t index) const;

  void Draw(LDrawContext& context) override;

 private:
  int32_t m_pan_rate;
  int32_t m_pan_phase;
  int32_t m_tilt_rate;
  int32_t m_tilt_phase;
};

class CEqLissajousPresetFrame final : public LFrame {
 public:
  CEqLissajousPresetFrame(LHandler* owner, LPane* parent, EqLissajousPreset preset);
  ~CEqLissajousPresetFrame() override;

  EqLissajousPreset Preset() const noexcept { return m_preset; }
  CLissajousFigure& Figure() noexcept { return m_figure; }
  LStdButton& Button() noexcept { return m_button; }

 private:
  EqLissajousPreset m_preset;
  CLissajousFigure m_figure;
  LStdButton m_button;
};
