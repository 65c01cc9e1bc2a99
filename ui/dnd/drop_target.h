// Drop targets: how a pane takes part in a drag (ui/dnd/drop.h).
// LDropTarget is a companion object a pane's owner embeds: it registers the
// pane's window for drags while it lives and decodes the drop messages into a
// state code: 1 sense (answered with the pane), 2 entered (the drag is
// held), 4 dragging and 3 left (the drag is forgotten) and 5 dropped, each of
// the last three only while a drag is held; 0 for anything else.
// LDropPane is a pane that highlights itself while its owner accepts the drag
// over it and forwards the protocol to its owner (its handler parent):
// "LDropPane_Enter" (the owner looks at the drag and calls SetDropEffect),
// "LDropPane_Drag", "LDropPane_Leave", and "LDropPane_Drop" (the owner reads
// the data) only when an effect was set. It answers nothing while disabled,
// and while a dialog is open only a pane of that dialog answers. Hiding it,
// its window leaving the screen or being placed, and moving it make it leave
// the drag.
// The highlight (LDropHighlight) is the band between a rectangle and the
// rectangle inset by 4 x style - 2 pixels, in standard colour 4.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "ui/dnd/drop.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/panes/pane.h"

class LDrawContext;
class LWindow;

// Origin the LDropPane, receiver its owner.
QV_EVENT(LDropPane_Enter);
QV_EVENT(LDropPane_Drag);
QV_EVENT(LDropPane_Leave);
QV_EVENT(LDropPane_Drop);

// Decoded drop states.
inline constexpr int32_t kDropStateNone = 0;
inline constexpr int32_t kDropStateSense = 1;
inline constexpr int32_t kDropStateEnter = 2;
inline constexpr int32_t kDropStateLeave = 3;
inline constexpr int32_t kDropStateDrag = 4;
inline constexpr int32_t kDropStateDrop = 5;

// The highlight band of `rect` for a style (style 1: 2 pixels wide).
CLRegion LDropHighlight(const CLRect& rect, int32_t style);
void DrawDropHighlight(LDrawContext& context, const CLRect& rect, int32_t style);

class LDropTarget {
 public:
  // Registers the pane's window (nothing for a pane not in a window yet).
  explicit LDropTarget(LPane* pane);
  // Leaves the drag in progress and unregisters.
  virtual ~LDropTarget();
  LDropTarget(const LDropTarget&) = delete;
  LDropTarget& operator=(const LDropTarget&) = delete;

  // See the header comment. The sense is answered with the pane.
  int32_t Decode(const LMessage& message);
  // Sets the effect of the held drag (nothing without one).
  void SetEffect(int32_t code);

  LPane* Pane() const noexcept { return m_pane; }
  // The drag held between enter and leave or drop; null otherwise.
  LDrop* Drag() const noexcept { return m_drag; }

 private:
  LPane* const m_pane;
  LWindow* m_window = nullptr;
  LDrop* m_drag = nullptr;
};

class LDropPane : public LPane {
 public:
  LDropPane(LHandler* owner, LPane* parent, uint8_t highlight_style);
  ~LDropPane() override;

  // While a drag is over the pane: stores the code and gives it to the drag.
  void SetDropEffect(int32_t code);
  int32_t DropEffect() const noexcept { return m_drop_effect; }
  bool IsHighlighted() const noexcept { return m_highlighted; }
  // The drag over the pane, or null.
  LDrop* Drag() const noexcept { return m_drag; }

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  bool NeedsDraw(const CLRegion& region) const override;
  void Draw(LDrawContext& context) override;

 private:
  void SetHighlight(bool on);
  void LeaveDrag();

  LWindow* m_window = nullptr;
  bool m_highlighted = false;
  const uint8_t m_highlight_style;
  int32_t m_drop_effect = kDropNone;
  LDrop* m_drag = nullptr;
};
