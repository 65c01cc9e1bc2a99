// The native push button: a title, and the look of the dialog's default
// button. A click sends "LStdCtl_Selected" (origin the button, receiver its
// parent); the dialog maps Return to its default button itself.
// Preferred sizes: width hint -13 the width of "x", -11 the spacing 8, 0
// the platform's width but at least 58, any other the platform's width;
// height hint -12 the text baseline at the current height, -10 at the
// preferred height, any other the platform's height.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_ctl.h"

class LStdButton : public LStdCtl {
 public:
  static constexpr int32_t kMinWidth = 58;

  explicit LStdButton(LPane* parent, const CNativeCtlSpec& desc = {});

  // The default button's look; stored.
  void SetDefault(bool on);
  bool IsDefault() const noexcept { return m_default; }

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  bool m_default = false;
};
