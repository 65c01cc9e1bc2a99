// A colour swatch button: shows an RGB colour over an optional picture (the
// swatch's rim) inside a one-pixel outline, and follows the press gesture
// (press_gesture.h). A click also asks for the focus when the button takes
// it on clicks; a release inside replies "CColorBtn::rSelected".
// Geometry: the outline is the frame less one pixel at the right and bottom;
// while pressed it moves one pixel right and down. Inside the outline the
// picture is drawn at its own size, and the colour fills the area inside the
// outline (inset one more pixel when there is a picture, so its rim shows).
// A press change, and enabling or disabling, invalidate the old and the new
// outline together.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/graphics/rgb.h"
#include "ui/buttons/press_gesture.h"
#include "ui/panes/pane.h"

inline constexpr char CColorBtn_rSelected[] = "CColorBtn::rSelected";

class CColorBtn : public LPane {
 public:
  CColorBtn(LHandler* owner, LPane* parent);

  // Stores the colour and invalidates the frame.
  void SetColor(LRGB rgb);
  // The null picture (or null) shows none.
  void SetPicture(const LHandle<LImage>& picture);
  LRGB Color() const noexcept { return m_rgb; }
  bool IsPressed() const noexcept { return m_press.IsPressed(); }

  // Where the outline lies for a pressed or released look.
  CLRect OutlineRect(bool pressed) const noexcept;

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  // The picture's width and height + 5.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  void InvalOutlines();

  LRGB m_rgb{255, 255, 255};
  LHandle<LImage> m_picture;
  LPressTracker m_press;
  bool m_shown_pressed = false;
};
