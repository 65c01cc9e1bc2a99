// The native slider: a value within a range, dragged by the user.
// A press is first offered to the parent as "CSlider_Click" (origin the
// slider, receiver its parent): a parent that consumes it refuses the press
// and the slider does not move. An accepted press makes the slider busy
// until the button goes up: every move of its value meanwhile sends
// "CSlider_Change", the program's SetValue is ignored, and the release sends
// "LStdCtl_Selected".
// The slider stands upright when its frame is taller than wide, else it
// lies. It is drawn (when stamped) only while visible and shown.
// Preferred sizes: height hints -10 and -12 the text baseline at the
// preferred and the current height; every other hint, both ways, the
// slider's thickness (the platform's, 22 when it gives none).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_ctl.h"

QV_EVENT(CSlider_Click);
QV_EVENT(CSlider_Change);

class CSlider : public LStdCtl {
 public:
  static constexpr int32_t kDefaultThickness = 22;

  explicit CSlider(LPane* parent, const CNativeCtlSpec& desc = {});

  void SetRange(int32_t minimum, int32_t maximum);
  // The platform's range; 0, 0 without a platform control.
  void GetRange(int32_t& minimum, int32_t& maximum) const;
  // Ignored while the user drags the slider.
  void SetValue(int32_t value);
  bool IsBusy() const noexcept { return m_busy; }

  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;
  void Draw(LDrawContext& context) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  bool Press() override;
  void Action() override;
  void Release() override;
  // Sends "CSlider_Click"; true when it came back unconsumed.
  virtual bool SendClick();

 private:
  int32_t Thickness() const;

  bool m_busy = false;
  bool m_click_through = false;  // "CSlider_Click" came back
};
