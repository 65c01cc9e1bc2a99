// The Attenuator's fader list: one column per DMX channel (1 row x 512
// columns, cell "FDRCELL"), each with the channel number, a gain slider
// (0..256, 256 unity) and the number of the curve the channel goes through
// (empty for none while the field is not being edited).
// Gains: moving one channel's slider while that channel is selected gives
// every selected channel the same gain; outside the selection only that
// channel changes. Each change is one undo step; a further change of the
// same channel with the same selection merges into it (a slider drag is
// one step). Typing a curve number works the same way on the assignments.
// Drags: a click in the sliders' band (not on a control) drags out the gain
// table as 'ATTN' and a console scene as 'FDST' whose level per channel is
// (gain x 255 + 128) >> 8. Drops: 'ATTN' gains or an 'FDST' scene (gain =
// (level x 256 + 127) / 255; a scene whose start code is not 0 is refused)
// replace every gain as one undo step; the list's own drag is refused.
// The list follows the set's notices: inserted or removed curves reload
// every cell, an assignment or gain change reloads its channel.
// Texts ('CST#' "FDRLIST"): 0 the undo step of a curve-number change.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "levels/attenuator/att_curves.h"
#include "ui/controls/slider.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CDragger;

class CAttFaderCell final : public CCellFrame {
 public:
  explicit CAttFaderCell(CCellListPane* list);
  ~CAttFaderCell() override;

  // Shows channel `channel` (0-based) with its gain and curve number.
  void Show(uint32_t channel, uint16_t gain, uint16_t curve, uint32_t curve_count);

  LTextPane& Number() noexcept { return m_number; }
  CSlider& Slider() noexcept { return m_slider; }
  CMonitorNumVol& Curve() noexcept { return m_curve; }

 private:
  LTextPane m_number;
  CSlider m_slider;
  CMonitorNumVol m_curve;
  CSeparatorPane m_separator;
};

class CAttFaderList final : public CCellListPane {
 public:
  static constexpr char kTexts[] = "FDRLIST";
  static constexpr uint32_t kMaxCurveNumber = 999;

  // `set` must outlive the list. Edits file their undo steps with the list
  // as source: the queue is found up its handler chain (owner, window).
  CAttFaderList(LHandler* owner, LPane* parent, CAttCurveSet& set);
  ~CAttFaderList() override;

  // The selected channels as a region of columns (row 0).
  const CLRegion& SelectedChannels() const noexcept { return Selection(); }
  // `channel` (-1: none) at `gain`: see the header comment.
  void SetGains(int32_t channel, const CLRegion& selection, uint16_t gain);
  // Every channel at unity gain, one undo step.
  void AllMax();
  // Curve number `curve` typed into channel `channel`'s field.
  void SetCurves(uint32_t channel, uint16_t curve);
  int32_t FirstVisibleColumn() const;
  void ScrollSelectionIntoView() { ScrollToSelection(); }

  // The payload a drag of the faders carries.
  LHandle<LScrapData> DragPayload() const;
  // A dropped 'ATTN' or 'FDST' item; true when it was read and applied.
  bool DropGains(std::span<const uint8_t> bytes);
  bool DropScene(std::span<const uint8_t> bytes);
  CDragger* Dragger() const noexcept { return m_dragger.get(); }
  bool IsDropAccepting() const noexcept { return m_drop.IsAccepting(); }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  static void SetChanged(void* context, uint32_t code, int32_t index);
  // Whether an edit of `channel` with `selection` continues the last one.
  bool Continues(uint32_t kind, int32_t channel, const CLRegion& selection);
  bool InSliderBand(CLPoint point);
  void StartDrag();
  std::optional<LMessage> HandleCellMessage(const LMessage& in);
  LMessage HandleDrop(const LMessage& in);

  CAttCurveSet& m_set;
  LHandler* const m_undo_parent;
  LStrListResRef m_texts;
  CPaneDropHelper m_drop{this};
  std::unique_ptr<CDragger> m_dragger;
  uint32_t m_last_kind = 0;
  int32_t m_last_channel = 0xFFFF;
  CLRegion m_last_selection;
};
