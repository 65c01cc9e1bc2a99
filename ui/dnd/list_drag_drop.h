// Drag and drop for lists: companions a list's owner embeds and feeds with
// every message the list passes on to it (and with the drop messages the
// list receives, which it passes on too).
// CScrollHelper scrolls while a drag hovers near a pane's edges: outside the
// inner rectangle (the pane shrunk by a zone on each side) it picks a
// direction per axis and replies "CScrollHelper_Scroll" to its owner after
// the key-repeat delay, once more after another delay, then every key-repeat
// interval; inside, it stops.
// CPaneDropHelper serves a pane that only highlights a region (a 2-pixel
// frame inside it) while it accepts a drag.
// CListDropHelper is a list's drop target: auto-scroll within min(size / 4,
// 8) pixels of the list's edges, and an insertion mark (a line between rows
// or columns, or an outline of a cell, row or column) in standard colour 4.
// CListDragDropHelper adds the source side and turns every message into an
// action code for the owner: 0 taken (the owner consumes it), 1 for the
// list's normal handling, 2 a drag request was made, 3 a drag or pending
// click ended, 4 a drag starts (attach the payload with SetDragData, then
// hand the message back to its origin, the request, which runs the drag), 5
// a drag entered (accept it with SetEffect, or not), 6 a drop at a valid
// position (insert or move the data; MarkPosition says where).
// A plain click on an unselected cell selects it as usual and starts the
// start timer (kHoldMs): holding the button still that long makes a drag
// request; moving first turns the gesture into a selection drag. A click on
// a cell of a multiple selection makes the request at once and keeps the
// selection; releasing without a drag then selects just that cell. Clicks
// with a modifier are left to the list and never start a drag.
// Effects are the drop codes of ui/dnd/drop.h; effect 1 is resolved at once:
// copy when the drag allows only copy, else move. A drag from elsewhere (not
// from this list) is copied.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/dnd/drop_target.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class CDragger;
class LDrawContext;
class LListPane;
class LPane;

// Origin the helper, receiver its owner.
QV_EVENT(CScrollHelper_Scroll);
// Origin the list, receiver the list's owner: the drag is over TargetCell().
QV_EVENT(CListDragDropHelper_Sense);

class CScrollHelper : public LHandler {
 public:
  explicit CScrollHelper(LHandler* owner) noexcept : LHandler(owner) {}

  // `point` and `rect` in one coordinate system.
  void Track(CLPoint point, const CLRect& rect, int32_t horizontal_zone, int32_t vertical_zone);
  void Stop() noexcept;
  // The directions (-1, 0, +1) per axis.
  CLPoint Direction() const noexcept { return {m_column_direction, m_row_direction}; }
  bool IsScrolling() const noexcept { return m_ticks != 0; }

  LMessage Handle(const LMessage& in) override;

 private:
  LTimer m_timer{this};
  int32_t m_column_direction = 0;
  int32_t m_row_direction = 0;
  uint8_t m_ticks = 0;
};

class CPaneDropHelper : public LDropTarget {
 public:
  using LDropTarget::LDropTarget;

  // 0 not a drop message or refused, 1 sense, 2 entered, 3 left, 4 dragging
  // and 5 dropped (these two while accepting).
  int32_t Track(const LMessage& message);
  // Accepting, with an empty highlight and effect copy.
  void Accept();
  // While accepting: the 2-pixel frame inside the region, effect copy (0
  // for an empty region).
  void SetHighlight(const CLRegion& region);
  void SetEffect3() { SetEffect(kDropCopy); }
  void DrawHighlight(LDrawContext& context) const;
  const CLRegion& Highlight() const noexcept { return m_highlight; }
  bool IsAccepting() const noexcept { return m_accepting; }

 private:
  void Invalidate(const CLRegion& region);

  CLRegion m_highlight;
  bool m_accepting = false;
};

class CListDropHelper : public LDropTarget, public LHandler {
 public:
  // Mark kinds.
  static constexpr int32_t kMarkRowGap = 0;
  static constexpr int32_t kMarkColumnGap = 1;
  static constexpr int32_t kMarkCell = 2;
  static constexpr int32_t kMarkRow = 3;
  static constexpr int32_t kMarkColumn = 4;

  explicit CListDropHelper(LListPane* list);
  ~CListDropHelper() override;

  // The decoded drop state, with dragging (4) and dropping (5) turned into 0
  // while not accepting.
  int32_t Track(const LMessage& message);
  void Accept(int32_t effect);
  void SetEffect(int32_t effect);
  // Moves the mark (invalidating the old and new one) and sets the effect.
  void UpdateMark(int32_t effect, CLPoint position, int32_t kind);
  void DrawMark(LDrawContext& context) const;
  // The mark's area in list coordinates (empty when none shows).
  CLRegion MarkRegion() const;
  CLPoint MarkPosition() const noexcept { return m_mark; }
  int32_t MarkKind() const noexcept { return m_mark_kind; }
  bool IsMarkShown() const noexcept { return m_mark_shown; }
  bool IsAccepting() const noexcept { return m_accepting; }
  int32_t Effect() const noexcept { return m_effect; }

  // The gap and the cell under the drag point.
  CLPoint DropGap() const;
  CLPoint DropCell() const;
  // The drag point in the list's coordinates.
  CLPoint DragPoint() const;

  // Scroll requests of the helper.
  LMessage Handle(const LMessage& in) override;

 protected:
  LListPane* List() const noexcept { return m_list; }
  int32_t Resolve(int32_t effect) const;

 private:
  void HideMark();

  LListPane* const m_list;
  CLPoint m_mark{-1, -1};
  CScrollHelper m_scroll{this};
  bool m_accepting = false;
  bool m_mark_shown = false;
  int32_t m_mark_kind = kMarkRowGap;
  int32_t m_effect = kDropNone;
};

class CListDragDropHelper : public CListDropHelper {
 public:
  // Action codes of Track.
  static constexpr int32_t kTaken = 0;
  static constexpr int32_t kNormal = 1;
  static constexpr int32_t kRequest = 2;
  static constexpr int32_t kEnded = 3;
  static constexpr int32_t kDragStarts = 4;
  static constexpr int32_t kEntered = 5;
  static constexpr int32_t kDropped = 6;

  static constexpr uint32_t kShiftTargetsCells = 1;  // flag: Shift-drags drop onto whole cells
  static constexpr uint32_t kHoldMs = 333;  // holding a plain click still this long starts a drag

  // `orientation` 1 rows, 0 columns.
  CListDragDropHelper(LListPane* list, int32_t orientation, uint32_t flags);
  ~CListDragDropHelper() override;

  int32_t Track(const LMessage& message);
  // Track for a list whose plain click also acts on its row: the end of a
  // request that never became a drag answers kEnded too.
  int32_t TrackClick(const LMessage& message);
  // The default effect, and the drag is accepted with it.
  void SetEffect(int32_t effect);
  // Gives the payload to the pending request (replacing its payload) and
  // keeps the flag; without a request the payload is dropped.
  void SetDragData(LHandle<LScrapData> payload, bool flag);
  // The source row (column) + 1 when it lies at or after the mark, else the
  // source index; -1 when the drag did not start here.
  int32_t SourceIndexAfterInsert() const noexcept;

  CDragger* Request() const noexcept { return m_request.get(); }
  CLPoint SourceCell() const noexcept { return m_source; }
  CLPoint TargetCell() const noexcept { return m_target; }
  int32_t ChosenEffect() const noexcept { return m_chosen_effect; }
  bool IsOwnDrag() const noexcept;
  const LTimer& StartTimer() const noexcept { return m_start_timer; }

 private:
  int32_t TrackMouse(const LMessage& message);
  int32_t StartTimerExpired();
  int32_t DragStarts();
  int32_t RequestEnded();
  int32_t EnterEffect() const;
  int32_t DragOver();
  int32_t Drop();

  LTimer m_start_timer;
  std::unique_ptr<CDragger> m_request;
  CLPoint m_source{-1, -1};
  uint32_t m_flags;
  CLPoint m_click{-1, -1};
  CLPoint m_target{-1, -1};
  bool m_click_on_selection = false;
  bool m_payload_flag = false;
  int32_t m_orientation;
  int32_t m_chosen_effect = kDropNone;
  int32_t m_default_effect = kDropAsOffered;
};

// The place of `cell` once the selection is gone: -1 (both) when the cell,
// its left or its upper neighbour is selected; otherwise moved left by the
// selected cells left of it in its row and up by those above it in its
// column.
CLPoint PosAfterRemovingSelection(CLPoint cell, const CLRegion& selection);

// The drag request takes the payload (releasing its previous one).
void SetDragPayload(CDragger& request, LHandle<LScrapData> payload);

// A list pane's usual answer to `action`, the helper's code for `message`:
// kNormal gets the list's own handling (`normal()`); when a drag starts, the
// request takes the payload `payload()` builds and the message goes back to
// its origin, the request, which runs the drag; a drag entering and a drop go
// to `track_drop(action)`; every other action consumes the message.
template <class Normal, class Payload, class TrackDrop>
LMessage AnswerListDrag(CListDragDropHelper& helper, const LMessage& message, int32_t action, Normal&& normal,
                        Payload&& payload, TrackDrop&& track_drop) {
  switch (action) {
    case CListDragDropHelper::kNormal:
      return normal();
    case CListDragDropHelper::kDragStarts:
      helper.SetDragData(payload(), false);
      return LMessage::Retarget(message, message.Origin());
    case CListDragDropHelper::kEntered:
    case CListDragDropHelper::kDropped:
      track_drop(action);
      return LMessage::Empty();
    default:
      return LMessage::Empty();
  }
}
