#include "ui/panes/pane_context.h"

LPaneContext::LPaneContext(const LDrawEnv& env) : LDrawContext(env.graphics, env.clip) {
  m_origin.emplace(*this, env.origin.x, env.origin.y);
  m_color.emplace(*this, env.background);
}

LPaneContext::~LPaneContext() {
  m_color.reset();
  m_origin.reset();
}
