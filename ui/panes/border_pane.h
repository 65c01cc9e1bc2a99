// The border pane: a one-pixel line around its frame in its colour (black
// without one). It is click-through. Showing, hiding or recolouring it
// invalidates only the one-pixel ring it paints, not what it surrounds.
// Main thread only.
#pragma once

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/panes/pane.h"

class LBorderPane : public LPane {
 public:
  LBorderPane(LHandler* owner, LPane* parent);

  // A changed colour redraws the ring.
  void SetColor(const LHandle<LColorSpec>& color);
  const LHandle<LColorSpec>& Color() const noexcept { return m_color; }

  // Codes 0 and 1 of a shown pane in a parent redraw and erase the ring in
  // the parent; other codes as any pane.
  void StateChanged(LPaneState state) override;
  void Draw(LDrawContext& context) override;

 private:
  // The frame less the frame inset by one pixel.
  CLRegion Ring() const;

  LHandle<LColorSpec> m_color;
};
