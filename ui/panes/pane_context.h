// The drawing context of one pane, opened from its drawing environment for
// the life of the object: it takes the environment's surface (a measuring
// context when there is none), its clip, moves the origin to the pane's
// origin and makes the background the current colour; the destructor undoes
// these in reverse order. A pane that draws or measures outside its frame's
// Draw opens one of these.
// Main thread only.
#pragma once

#include <optional>

#include "ui/draw/draw_context.h"
#include "ui/panes/draw_env.h"

class LPaneContext : public LDrawContext {
 public:
  explicit LPaneContext(const LDrawEnv& env);
  ~LPaneContext() override;

 private:
  std::optional<LOriginScope> m_origin;
  std::optional<LColorScope> m_color;
};
