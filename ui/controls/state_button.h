// The state button: a push button with a picture or a title that stays on
// or off (SetState), pressed by the program's own mouse tracking rather than
// the platform's, so that it can report the press itself.
// State bits: 2 is the pressed (highlighted) look. SetStateBits changes the
// bits under a mask only when they differ; the platform control shows bit 2,
// and a mask holding 4 also tells the parent: "CStateButton_Push" when the
// new value is not 0, "CStateButton_Unpush" when it is (origin the button,
// receiver its parent).
// Gesture: a click on the active button presses it (bits 2 under mask 6:
// "CStateButton_Push") and asks for the mouse capture; moving away releases
// the look ("CStateButton_Unpush") and moving back presses it again; the
// button going up releases it and, over the button, sends
// "LStdCtl_Selected". So a press released outside sends Push, Unpush and no
// selection. A click that the mouse state counts as a double click on this
// button is sent as "CStateButton_DblClk" instead; when that comes back
// unconsumed it acts as an ordinary click.
// Preferred sizes: width hint -13 the width of "M", -11 the spacing (2
// small, else 5), any other the platform's width with a title, else the
// picture's width + 4 (small) or + 10; height hint -12 and -10 the text
// baseline at the current and the preferred height, any other the picture's
// height + 4 (small) or + 10, else a text line + 4 (+ 2 more when not
// small).
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/runtime/ticks.h"
#include "ui/controls/std_ctl.h"

QV_EVENT(CStateButton_Push);
QV_EVENT(CStateButton_Unpush);
QV_EVENT(CStateButton_DblClk);

class CStateButton : public LStdCtl {
 public:
  static constexpr uint32_t kSmall = 0x2;      // construction flag: the small size
  static constexpr uint32_t kHighlighted = 2;  // state bit
  static constexpr uint32_t kNotify = 4;       // in a mask: tell the parent

  CStateButton(LPane* parent, const CNativeCtlSpec& desc = {}, uint32_t flags = 0);

  void SetStateBits(uint32_t value, uint32_t mask);
  uint32_t StateBits() const noexcept { return m_bits; }
  // On (1) or off (anything else).
  void SetState(int32_t state);
  bool IsOn() const { return GetIntValue() != 0; }
  // The pressed look without telling the parent.
  void SetHighlight(bool on);
  // A null or invalid picture shows none.
  void SetPicture(LImage* picture);
  const LHandle<LImage>& Picture() const noexcept { return m_picture; }
  void SetFont(const LFont& font);
  bool IsSmall() const noexcept { return m_small; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  void Click() override;

 private:
  bool HasPicture() const { return m_picture && m_picture->IsValid(); }
  // Whether the mouse state's point lies over the button.
  bool MouseInside();
  // Redraws a button drawn into its parent rather than on screen.
  void RedrawStamped();

  LHandle<LImage> m_picture;
  const bool m_small;
  uint32_t m_bits = 0;
  LTicks m_last_click;
  bool m_tracking = false;  // pressed by a click, until the button goes up
};
