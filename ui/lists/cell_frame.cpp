/*
 * Lends a cell's panes a kept drawing environment while the list draws through a frame that is not
 * live. Between the begin and end calls, environment requests get the copy and invalidations
 * gather in two regions; outside them both go to LFrame. Tab is handled the same way in either
 * state.
 */
#include "ui/lists/cell_frame.h"

#include "ui/panes/key_state.h"

CCellFrame::CCellFrame(LPane* list) : LFrame(list, list) {}

CCellFrame::~CCellFrame() = default;

void CCellFrame::BeginDrawCache() {
  auto cache = std::make_unique<DrawCache>();
  // Asks LFrame directly, because the override would answer an environment still kept from an
  // earlier begin. That earlier cache is then replaced, along with the areas it had collected.
  LFrame::FillDrawEnv(cache->env);
  m_cache = std::move(cache);
}

void CCellFrame::EndDrawCache(CLRegion& redraw, CLRegion& erase) {
  if (!m_cache) {
    redraw.SetNull();
    erase.SetNull();
    return;
  }
  // Moving it out ends the caching at once and frees the cache on return.
  const std::unique_ptr<DrawCache> cache = std::move(m_cache);
  redraw = cache->redraw;
  erase = cache->erase;
}

LMessage CCellFrame::Handle(const LMessage& in) {
  if (in.Is(LKeyboard_Down)) {
    const auto* keys = dynamic_cast<const LKeyState*>(in.Origin());
    if (keys && keys->Character() == LKeyState::kTab && !keys->IsControlDown()) {
      TabFocus(keys->IsShiftDown(), false);
      return LMessage::Empty();
    }
  }
  return LFrame::Handle(in);
}

void CCellFrame::FillDrawEnv(LDrawEnv& env) {
  if (m_cache) {
    env = m_cache->env;
    return;
  }
  LFrame::FillDrawEnv(env);
}

void CCellFrame::InvalRect(const CLRegion& redraw, const CLRegion& erase) {
  if (!m_cache) {
    LFrame::InvalRect(redraw, erase);
    return;
  }
  if (!HasFlags(kVisible | kShown)) return;
  // As a frame passes them up: into the parent's coordinates, held to the
  // frame; a frame with a background erases for itself.
  const CLRect& frame = Frame();
  const CLRegion bounds = CLRegion::Create(frame);
  CLRegion area = redraw;
  CLRegion cleared = erase;
  if (Background()) {
    area.Union(cleared);
    cleared.SetNull();
  }
  // The offset comes before the cut because the bounds are in parent coordinates: in a frame at
  // left 10, top 40, the area (0, 0, 20, 10) becomes (10, 40, 30, 50).
  area.Offset(frame.left, frame.top);
  area.Intersect(bounds);
  cleared.Offset(frame.left, frame.top);
  cleared.Intersect(bounds);
  m_cache->redraw.Union(area);
  m_cache->erase.Union(cleared);
}
