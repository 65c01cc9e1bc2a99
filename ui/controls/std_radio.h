// The native radio button: a check box of the radio kind that belongs to a
// ring of buttons of which at most one is on.
// The ring: each button names the next one (LinkNext); the last names the
// first again. Walks go from a button along the links until they are back at
// it or reach a button with no next one. A button destroyed while in a ring
// leaves it: the button before it links to the one after it.
// A click follows the check box's veto protocol; when "LStdCtl_Selected"
// comes back unconsumed, a button that is off turns on, every other button
// of its ring turns off, and the message becomes "LStdCheck_Change"; a button
// that is already on consumes it and nothing changes.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_check.h"

class LStdRadio : public LStdCheck {
 public:
  static constexpr uint32_t kNone = ~0u;

  explicit LStdRadio(LPane* parent, const CNativeCtlSpec& desc = {});
  ~LStdRadio() override;

  void LinkNext(LStdRadio* next) noexcept { m_next = next; }
  LStdRadio* Next() const noexcept { return m_next; }
  // Turns the n-th button of the walk from this one (0: this one) on and
  // every other off; all off when n is not smaller than the ring's size.
  void SelectIndex(uint32_t index);
  // The place in the walk from this button of the first one that is on;
  // kNone when none is.
  uint32_t SelectedIndex() const;

 protected:
  LMessage SelectedUnvetoed() override;

 private:
  LStdRadio* m_next = nullptr;
};
