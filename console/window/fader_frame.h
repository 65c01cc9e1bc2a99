// One fader of a console channel: a slider (0..255), a level field (0..255),
// a percent field (0..100) and a level meter, each shown or hidden by the
// console's view settings. The frame is laid out by the layout "CSLFDRF"
// (line 0 names, line 1 the preferred size, line 2 placement) with the
// variable "sldh", the slider height; slider 1, level 2, percent 3, meter 4.
// Toggle controls: while a control's toggle flag is on, or while Alt
// (Option) is held, a click jumps its value to the opposite extreme: to the
// minimum when the value lies above the middle of the range
// (min + max < 2 x value), else to the maximum. The slider takes the press
// as usual first, then jumps and reports "CSlider_Change"; a field jumps,
// reports "LEditText_Change" and "CNumVol_Fix" and asks for the focus. A
// disabled field, or a click without flag and Alt, behaves as usual.
// Percent of a level v: (v x 25700 + 32768) >> 16; a typed percent p gives
// the level (p x 167117 + 32768) >> 16.
// Every message of the controls goes up to the frame's owner (the channel
// cell, then the channel list).
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/dmx/level_percent.h"
#include "ui/buttons/level_meter.h"
#include "ui/controls/slider.h"
#include "ui/frames/frame.h"
#include "ui/numeric/num_vol.h"

// The level a toggle click gives.
constexpr int32_t ToggledValue(int32_t minimum, int32_t maximum, int32_t value) noexcept {
  return minimum + maximum < 2 * value ? minimum : maximum;
}
constexpr int32_t PercentToLevel(int32_t percent) noexcept { return (percent * 167117 + 32768) >> 16; }

class CToggleSlider final : public CSlider {
 public:
  using CSlider::CSlider;
  void SetToggle(bool on) noexcept { m_toggle = on; }
  bool Toggle() const noexcept { return m_toggle; }

 protected:
  bool Press() override;

 private:
  bool m_toggle = false;
};

class CToggleNumVol final : public CNumVol {
 public:
  using CNumVol::CNumVol;
  void SetToggle(bool on) noexcept { m_toggle = on; }
  bool Toggle() const noexcept { return m_toggle; }

  LMessage Handle(const LMessage& in) override;

 private:
  bool m_toggle = false;
};

// Whether Alt (Option) is held for the click being handled.
bool IsToggleModifierDown() noexcept;

class CConsoleFaderFrame final : public LFrame {
 public:
  static constexpr int32_t kMinSliderHeight = 32;
  static constexpr int32_t kDefaultSliderHeight = 100;  // for a stored height below the minimum

  // `owner` is both the owner and the parent.
  explicit CConsoleFaderFrame(LPane* owner);
  ~CConsoleFaderFrame() override;

  // Shows or hides the four controls, keeps the slider height and lays the
  // frame out again.
  void Configure(bool values, bool percent, bool meter, bool slider, int32_t slider_height);
  void SetToggleMode(bool on);
  // Shows a level in the slider and both fields.
  void ShowLevel(uint8_t level);
  // The meter; true when it changed.
  bool ShowMeter(uint8_t level);

  int32_t SliderHeight() const noexcept { return m_slider_height; }
  CToggleSlider& Slider() noexcept { return m_slider; }
  CToggleNumVol& Value() noexcept { return m_value; }
  CToggleNumVol& Percent() noexcept { return m_percent; }
  CLevelMeter& Meter() noexcept { return m_meter; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  int32_t m_slider_height = kDefaultSliderHeight;
  CToggleSlider m_slider;
  CToggleNumVol m_value;
  CToggleNumVol m_percent;
  CLevelMeter m_meter;
  bool m_level_shown = false;  // ShowLevel has written the fields once
};
