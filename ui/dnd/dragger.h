// The drag request: a pane made as a child of the pane that may start a drag
// on a mouse press. It takes the mouse capture and follows the mouse: once
// the pointer has moved kDragStartDistance (4) pixels or more from the press
// in either direction it reports "CDragger_Drag" to its parent; a release
// before that reports "CDragger_End". A "CDragger_Drag" that comes back to
// the dragger unconsumed (its owners let it pass, handing it back to its
// origin) runs the platform drag with the payload and a picture of the drag
// region, then reports "CDragger_End"; a parent that consumes
// "CDragger_Drag" suppresses the drag, and the end still comes on release.
// The owner deletes the dragger after "CDragger_End" (DidDrag tells whether a
// drag ran and whether it performed an operation).
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/geometry/region.h"
#include "ui/panes/pane.h"

// Origin the dragger, receiver its parent.
QV_EVENT(CDragger_Drag);
QV_EVENT(CDragger_End);

class CDragger : public LPane {
 public:
  static constexpr uint32_t kResultPending = 0;
  static constexpr uint32_t kResultNoOperation = 1;
  static constexpr uint32_t kResultPerformed = 2;

  // Starts at the mouse state's current point and asks for the capture.
  explicit CDragger(LPane* parent);

  // The payload the drag carries (replacing and releasing the previous one).
  void SetPayload(LHandle<LScrapData> payload) { m_payload = std::move(payload); }
  const LHandle<LScrapData>& Payload() const noexcept { return m_payload; }
  // The picture of the drag, in global coordinates.
  void SetRegion(const CLRegion& region) { m_region = region; }
  const CLRegion& Region() const noexcept { return m_region; }

  uint32_t Result() const noexcept { return m_result; }
  // True once the mouse moved far enough for a drag.
  bool DidDrag() const noexcept { return m_dragged; }
  LMousePoint StartPoint() const noexcept { return m_start; }

  LMessage Handle(const LMessage& in) override;

 private:
  void RunDrag();

  LMousePoint m_start;
  LHandle<LScrapData> m_payload;
  CLRegion m_region;
  uint32_t m_result = kResultPending;
  bool m_dragged = false;
};
