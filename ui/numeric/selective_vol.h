// The selective control: a clickable selector (a text slot showing the
// chosen entry's name) beside or above a numeric value control, in a frame
// of its own.
// Messages: the selector's "CTextSlot_Click" goes to the owner as
// "CSelectiveVol_Click", the field's "CNumVol_Fix" as "CSelectiveVol_Fix",
// both with the control as origin. When either comes back unconsumed, the
// inner message goes on once more, with its own id and the inner pane as
// origin, so that an owner that knows only the inner panes still hears them.
// Arrangement 1 (side by side): the selector from x = 1 at its preferred
// size, the field 2 pixels right of it, both 1 pixel from the top; the
// preferred size is (sum of widths + 4) x (larger height + 2). Arrangement 0
// (stacked): each centred horizontally, the selector 1 pixel from the top
// and the field 2 pixels below it; (larger width + 2) x (sum of heights + 4).
// The selector pane is made by the factory the control is built with (the
// text slot of the edit-text panes, without a border); the field is a
// frameless numeric control without decimals.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/runtime/message.h"
#include "ui/frames/frame.h"
#include "ui/numeric/num_vol.h"

QV_EVENT(CSelectiveVol_Click);
QV_EVENT(CSelectiveVol_Fix);

class CSelectiveVol : public LFrame {
 public:
  static constexpr uint32_t kFieldOptions = 0xB;  // frameless, no horizontal margin, thin vertical margin
  static constexpr uint8_t kStacked = 0;
  static constexpr uint8_t kSideBySide = 1;

  // Makes the selector pane with the control as its owner and parent.
  using SelectorFactory = std::function<std::unique_ptr<LPane>(CSelectiveVol& control)>;

  CSelectiveVol(LHandler* owner, LPane* parent, const SelectorFactory& make_selector,
                uint8_t arrangement = kSideBySide);
  ~CSelectiveVol() override;

  LPane& Selector() const noexcept { return *m_selector; }
  CNumVol& Field() const noexcept { return *m_field; }
  uint8_t Arrangement() const noexcept { return m_arrangement; }
  // Places the two panes again in the new arrangement.
  void SetArrangement(uint8_t arrangement);
  // Places the two panes by the arrangement.
  void Arrange();

  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  uint8_t m_arrangement;
  bool m_passing_inner = false;  // the inner message goes on after its reply came back
  // Made in the constructor's body, selector first: both announce themselves
  // to the control while they are built.
  std::unique_ptr<LPane> m_selector;
  std::unique_ptr<CNumVol> m_field;
};
