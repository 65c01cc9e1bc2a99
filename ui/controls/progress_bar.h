// The native progress bar: a value between 0 and a maximum (100 at first);
// a maximum below 1 makes the bar indeterminate (it shows that work goes
// on, not how much is done).
// Preferred sizes: hint -1 gives 0 both ways; otherwise 58 wide and the
// platform's height (14 when it gives none).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_ctl.h"

class LProgressBar : public LStdCtl {
 public:
  static constexpr int32_t kDefaultMaximum = 100;

  explicit LProgressBar(LPane* parent, const CNativeCtlSpec& desc = {});

  // Only a change reaches the platform.
  void SetMaximum(int32_t maximum);
  int32_t Maximum() const noexcept { return m_maximum; }
  bool IsIndeterminate() const noexcept { return m_maximum < 1; }
  void SetValue(int32_t value);

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  int32_t m_maximum = kDefaultMaximum;
};
