/*
 * Combines a selector pane and a numeric field in one frame, places them and reports their
 * messages as its own. Handle replaces an inner message with the control's; when that one returns
 * unconsumed, it sends the inner one again under a flag that stops a second replacement. Arrange
 * works from the panes' preferred sizes and runs at construction, on a new arrangement and when
 * the frame's width changes.
 */
#include "ui/numeric/selective_vol.h"

#include <algorithm>

namespace {

// The text slot's click, by its text: the slot's own header declares it.
constexpr char kTextSlotClick[] = "CTextSlot_Click";

constexpr int32_t kInset = 1;  // around the two panes
constexpr int32_t kGap = 2;    // between them

}  // namespace

CSelectiveVol::CSelectiveVol(LHandler* owner, LPane* parent, const SelectorFactory& make_selector,
                             uint8_t arrangement)
    : LFrame(owner, parent), m_arrangement(arrangement) {
  m_selector = make_selector(*this);
  m_field = std::make_unique<CNumVol>(this, this, 0, kFieldOptions);
  Arrange();
}

CSelectiveVol::~CSelectiveVol() {
  // reset clears the pointer before it deletes the pane, so a message sent during the teardown
  // finds null in Handle and goes to LFrame.
  m_field.reset();
  m_selector.reset();
}

void CSelectiveVol::SetArrangement(uint8_t arrangement) {
  m_arrangement = arrangement;
  Arrange();
}

void CSelectiveVol::Arrange() {
  const int32_t selector_width = m_selector->PrefWidth(0);
  const int32_t selector_height = m_selector->PrefHeight(0);
  const int32_t field_width = m_field->PrefWidth(0);
  const int32_t field_height = m_field->PrefHeight(0);
  if (m_arrangement == kSideBySide) {
    m_selector->SetFrame({kInset, kInset, kInset + selector_width, kInset + selector_height});
    // With a selector 60 wide and a field 40 wide, the field runs from 63 to 103, and PrefWidth
    // answers 104 to leave the inset on the right.
    const int32_t field_left = kInset + selector_width + kGap;
    m_field->SetFrame({field_left, kInset, field_left + field_width, kInset + field_height});
    return;
  }
  const int32_t width = Frame().Width();
  // Negative when the frame is narrower than the pane, which then sticks out on both sides: (50 -
  // 60) / 2 = -5.
  const int32_t selector_left = (width - selector_width) / 2;
  m_selector->SetFrame({selector_left, kInset, selector_left + selector_width, kInset + selector_height});
  const int32_t field_left = (width - field_width) / 2;
  const int32_t field_top = kInset + selector_height + kGap;
  m_field->SetFrame({field_left, field_top, field_left + field_width, field_top + field_height});
}

LMessage CSelectiveVol::Handle(const LMessage& in) {
  // Either pane may still be null here, because the constructor makes them one after the other and
  // messages can arrive in between.
  if (!m_passing_inner && m_selector && m_field) {
    if (in.Origin() == m_selector.get() && in.Is(kTextSlotClick)) {
      return LMessage(CSelectiveVol_Click, this, Parent());
    }
    if (in.Origin() == m_field.get() && in.Is(CNumVol_Fix)) return LMessage(CSelectiveVol_Fix, this, Parent());
  }
  if (in.Origin() == this && (in.Is(CSelectiveVol_Click) || in.Is(CSelectiveVol_Fix))) {
    const bool click = in.Is(CSelectiveVol_Click);
    LHandler* inner = click ? static_cast<LHandler*>(m_selector.get()) : m_field.get();
    // The earlier flag is saved and put back, so a nested pass does not end the outer one too
    // soon.
    const bool was_passing = m_passing_inner;
    m_passing_inner = true;
    LMessage(click ? kTextSlotClick : CNumVol_Fix, inner, Parent()).Send();
    m_passing_inner = was_passing;
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

void CSelectiveVol::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  // Height is ignored because both arrangements place the panes from the top edge.
  if (old_frame.Width() != Frame().Width()) Arrange();
}

int32_t CSelectiveVol::PrefWidth(int32_t hint) {
  if (hint < 0) return LFrame::PrefWidth(hint);
  const int32_t selector = m_selector->PrefWidth(0);
  const int32_t field = m_field->PrefWidth(0);
  if (m_arrangement == kSideBySide) return selector + field + 2 * kInset + kGap;
  return std::max(selector, field) + 2 * kInset;
}

int32_t CSelectiveVol::PrefHeight(int32_t hint) {
  if (hint < 0) return LFrame::PrefHeight(hint);
  const int32_t selector = m_selector->PrefHeight(0);
  const int32_t field = m_field->PrefHeight(0);
  if (m_arrangement == kSideBySide) return std::max(selector, field) + 2 * kInset;
  return selector + field + 2 * kInset + kGap;
}
