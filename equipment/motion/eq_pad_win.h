// The pad window of the equipment windows: one X/Y pad filling the window,
// which the equipment window maps to pan and tilt of its selection.
// Every move or resize stores the window's content rectangle in a
// process-wide place; a new pad window opens at its laid-out position with
// the stored width and height when that rectangle is valid (right > left,
// bottom > top). It ignores the window placer's requests to grow.
// Texts: 'CST#' "EQPADWIN": 0 the title. Layout 'LAYO' "EQPADWIN": pane 1
// the pad.
// Main thread only.
#pragma once

#include <memory>

#include "equipment/motion/pad_pane.h"
#include "foundation/res/str_list_res.h"
#include "ui/frames/frame.h"

class CEqPadWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "EQPADWIN";
  static constexpr CLRect kDefaultPlace{560, 120, 560 + 240, 120 + 240};

  // `owner` (the equipment window) hears "CPadPane_Change" from the pad.
  // Open places a new window as the header says; the constructor leaves it
  // where the layout puts it.
  CEqPadWin(LHandler* owner, LPane* parent);
  ~CEqPadWin() override;
  static std::unique_ptr<CEqPadWin> Open(LHandler* owner, LPane* parent);

  CPadPane& Pad() noexcept { return m_pad; }

  // The rectangle the last pad window was placed at (empty before any).
  static CLRect LastPlace() noexcept;
  static void ForgetLastPlaceForTesting() noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  CPadPane m_pad;
};
