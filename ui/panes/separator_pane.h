// The separator pane: the theme's separator line, as list cells carry
// between rows and header frames between columns. It runs along its longer
// side. It never takes the focus or the mouse (click-through), and paints
// its whole frame (opaque), so moving it erases only what it uncovers.
// Its preferred width and height are both the line's thickness, whatever
// the hint, so the layout decides which way it runs and how long it is.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/panes/pane.h"

class CSeparatorPane : public LPane {
 public:
  // The theme's separator is two pixels thick (a shadow and a light line).
  static constexpr int32_t kThickness = 2;

  // `owner` is both the pane's owner and its parent pane.
  explicit CSeparatorPane(LPane* owner);

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  // The same in an active window as in an inactive one.
  void Draw(LDrawContext& context) override;
};
