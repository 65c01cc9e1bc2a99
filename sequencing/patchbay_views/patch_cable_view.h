// The Patch bay's cable view: the pane between the row of input jacks (top)
// and the row of output jacks (bottom) that draws a cable from each input to
// each output it feeds, and turns mouse drags from jack to jack into cable
// changes that its parent frame applies to the patch set.
// Geometry: one jack column is `pitch` pixels wide; the jack of channel
// index n (from 0) lies at x = left + (n - first) x pitch + pitch / 2, at
// y = top + inRowY for inputs and bottom + outRowY for outputs (the frame
// aligns the rows with its two jack lists). Coordinates are those the pane
// draws in, its parent's.
// Cables: (input index, output index) pairs without duplicates, kept sorted
// by ascending span |output - input|, so the longer cables are drawn over the
// shorter ones and win the hit test. Straight cables are grey on white,
// the others red on pink; each is a 2-pixel line drawn twice, first 2
// pixels to the left in the light colour.
// Hit test: an input jack within 7 pixels of its centre (the distance
// truncated), else an output jack within 8, else, between the rows, the last
// cable in list order whose column span holds the point's column and whose
// line passes within 4 pixels (upper or lower half of the gap).
// Hover and drag states: 0 nothing, 1 input jack, 2 output jack, 3 cable
// upper half, 4 cable lower half, 5 dragging a cable's input end (anchored at
// the output), 6 dragging its output end (anchored at the input). The shape
// of the state is filled white in difference blend mode: a jack's circle, a
// band around a cable with the circle of its nearer jack, or the band from
// the anchoring jack to the mouse with the circle of the jack under it.
// A click on a jack or a cable asks for the mouse capture and sets the patch
// set's click highlight (the channel test follows it); a cable clicked is
// picked up until the release. The release sends "CPlomPatchCblVw_Patch"
// when the drop jack differs from where the drag began (GetDragResult
// says what changed); a cable end dropped over no jack removes the cable.
// While a drag holds the mouse near the left or right edge, the view asks
// its parent to scroll the moving end's row ("CPlomPatchCblVw_InLeft" etc.).
// Hovering a cable for 100 ms shows a tip "in >> out" beside the mouse.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"
#include "ui/panes/text_pane.h"

class CPatchSet;

// Origin the view, receiver its parent.
QV_EVENT(CPlomPatchCblVw_Patch);
QV_EVENT(CPlomPatchCblVw_InLeft);
QV_EVENT(CPlomPatchCblVw_InRight);
QV_EVENT(CPlomPatchCblVw_OutLeft);
QV_EVENT(CPlomPatchCblVw_OutRight);

// The cable tip: a one-line text on a light ground with a thin frame,
// placed beside a point away from the view's nearer edges. Click-through.
class CPatchTipPane final : public LTextPane {
 public:
  static constexpr int32_t kGap = 8;  // pixels between the mouse and the tip

  CPatchTipPane(LHandler* owner, LPane* parent);

  // Shows the text beside `point`: right and below it, or left (above)
  // when the point lies in the right (lower) half of `bounds`.
  void Show(std::string_view text, CLPoint point, const CLRect& bounds);
  void Hide();

  void Draw(LDrawContext& context) override;
};

class CPlomPatchCblVw final : public LPane {
 public:
  static constexpr int32_t kChannels = 512;
  static constexpr int32_t kInputJackReach = 7;   // pixels from the centre, truncated
  static constexpr int32_t kOutputJackReach = 8;
  static constexpr int32_t kCableReach = 4;       // a cable within less than this is hit
  static constexpr int32_t kJackRadius = 7;       // the hover circle
  static constexpr int32_t kBandHalf = 3;         // the hover band is 6 pixels wide
  static constexpr uint32_t kTipDelayMs = 100;
  static constexpr int32_t kScrollZone = 16;      // auto-scroll within this of the left or right edge

  enum HoverState : uint32_t {
    kNone = 0,
    kInputJack = 1,
    kOutputJack = 2,
    kCableUpper = 3,
    kCableLower = 4,
    kDragInputEnd = 5,
    kDragOutputEnd = 6,
  };

  struct SCable {
    int16_t input = 0;
    int16_t output = 0;
    friend bool operator==(const SCable&, const SCable&) = default;
  };
  // What lies under a point: a state 0 to 4 and its channel indexes (-1
  // where none).
  struct SHit {
    uint32_t state = kNone;
    int32_t input = -1;
    int32_t output = -1;
  };
  struct SDragResult {
    int32_t orig_in = -1;
    int32_t orig_out = -1;
    int32_t new_in = -1;
    int32_t new_out = -1;
  };

  // `parent` also holds the tip pane, made after the view so it is drawn
  // over it.
  CPlomPatchCblVw(LHandler* owner, LPane* parent, CPatchSet& set);
  ~CPlomPatchCblVw() override;

  // Nothing when an index lies outside 0..511 or the cable exists; else it
  // joins the list before the first cable of equal or greater span.
  void AddCable(int32_t input, int32_t output);
  void RemoveCable(int32_t input, int32_t output);
  void ClearCables();
  bool HasCable(int32_t input, int32_t output) const;
  const std::vector<SCable>& Cables() const noexcept { return m_cables; }

  void SetFirstInput(int32_t index);
  void SetFirstOutput(int32_t index);
  // Below 2 becomes 1.
  void SetPitch(int32_t pitch);
  // The input row below the top, the output row relative to the bottom.
  void SetRows(int32_t in_row_y, int32_t out_row_y);
  int32_t FirstInput() const noexcept { return m_first_in; }
  int32_t FirstOutput() const noexcept { return m_first_out; }
  int32_t Pitch() const noexcept { return m_pitch; }
  int32_t InRowY() const noexcept { return m_in_row; }
  int32_t OutRowY() const noexcept { return m_out_row; }

  // Jack centres of channel indexes.
  CLPoint InputJack(int32_t index) const noexcept;
  CLPoint OutputJack(int32_t index) const noexcept;

  // See the header comment (the pane's own HitTest finds the pane).
  SHit HitJackOrCable(CLPoint point) const;
  // The drag that ended: the picked-up cable (or the jack it began at) and
  // the new cable, (-1, -1) when it would duplicate an existing one or the
  // end was dropped over no jack.
  SDragResult GetDragResult() const noexcept { return m_result; }

  uint32_t HoverState() const noexcept { return m_hover; }
  int32_t HoverInput() const noexcept { return m_hover_in; }
  int32_t HoverOutput() const noexcept { return m_hover_out; }
  const CPatchTipPane& Tip() const noexcept { return m_tip; }
  // The outline the hover state fills, null in state 0.
  CLRegion HoverShapeBounds() const;

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  void MouseCursor(CLPoint point);
  void MouseClick(CLPoint point);
  void MouseMove(CLPoint point);
  void MouseRelease();
  // Moves to another hover state, redrawing the old and the new shape.
  void SetHover(uint32_t state, int32_t input, int32_t output);
  void InvalidateCable(const SCable& cable);
  void InvalidateAll();
  void ShowTip();
  void HideTip();
  void DrawHoverShape(LDrawContext& context) const;
  int32_t Column(int32_t x) const noexcept;

  CPatchSet& m_set;
  std::vector<SCable> m_cables;
  int32_t m_first_in = 0;
  int32_t m_first_out = 0;
  int32_t m_pitch = 20;
  int32_t m_in_row = 20;
  int32_t m_out_row = -20;
  uint32_t m_hover = kNone;
  int32_t m_hover_in = -1;
  int32_t m_hover_out = -1;
  CLPoint m_mouse;
  // The drag: which end moves (0 the input end, 1 the output end) and the
  // cable picked up (-1 where it began at a jack).
  uint8_t m_drag_end = 0;
  int32_t m_orig_in = -1;
  int32_t m_orig_out = -1;
  SDragResult m_result;
  LTimer m_tip_timer{this};
  CScrollHelper m_scroll{this};
  CPatchTipPane m_tip;
};
