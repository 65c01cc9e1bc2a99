/*
 * Scrolls one child pane by moving the child's own frame. A new child, a new offset, a new frame
 * size and the child's request for room all end in PlaceChild, which does nothing without a child.
 */
#include "equipment/lists/eq_scroll_frame.h"

CEqScrollFrame::CEqScrollFrame(LHandler* owner, LPane* parent, uint32_t mode)
    : LFrame(owner, parent), m_mode(mode) {}

CEqScrollFrame::~CEqScrollFrame() = default;

void CEqScrollFrame::SetChild(LPane* child) {
  m_child = child;
  PlaceChild();
}

void CEqScrollFrame::SetOffset(CLPoint offset) {
  if (offset == m_offset) return;
  m_offset = offset;
  PlaceChild();
}

LMessage CEqScrollFrame::Handle(const LMessage& in) {
  if (in.Is(LPane_Pref) && m_child && in.Origin() == m_child) {
    PlaceChild();
    return LMessage::Empty();
  }
  // The pointer is dropped before the base class sees the message, so later placements cannot
  // reach a destroyed child.
  if ((in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) && in.Origin() == m_child) m_child = nullptr;
  return LFrame::Handle(in);
}

int32_t CEqScrollFrame::PrefWidth(int32_t hint) { return m_child ? m_child->PrefWidth(hint) : 0; }

int32_t CEqScrollFrame::PrefHeight(int32_t hint) { return m_child ? m_child->PrefHeight(hint) : 0; }

void CEqScrollFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  if (old_frame.Width() != Frame().Width() || old_frame.Height() != Frame().Height()) PlaceChild();
}

void CEqScrollFrame::PlaceChild() {
  if (!m_child) return;
  const auto width = static_cast<int32_t>(Frame().Width());
  const auto height = static_cast<int32_t>(Frame().Height());
  int32_t child_width = width;
  int32_t child_height = height;
  if (m_mode == kHorizontal) child_width = m_child->PrefWidth(height);
  if (m_mode == kVertical) child_height = m_child->PrefHeight(width);
  // In horizontal mode, a 200 by 50 frame, offset (40, 0) and preferred width 600 give the child
  // {-40, 0, 560, 50}.
  m_child->SetFrame({-m_offset.x, -m_offset.y, -m_offset.x + child_width, -m_offset.y + child_height});
}
