// A passive colour pane: fills its frame with its colour (nothing without
// one). Click-through, so a click reaches what lies beneath.
// Main thread only.
#pragma once

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/panes/pane.h"

class LColorPane : public LPane {
 public:
  LColorPane(LHandler* owner, LPane* parent);

  // Stores the colour and invalidates the frame.
  void SetColor(const LHandle<LColorSpec>& color);
  const LHandle<LColorSpec>& Color() const noexcept { return m_color; }

  void Draw(LDrawContext& context) override;

 private:
  LHandle<LColorSpec> m_color;
};
