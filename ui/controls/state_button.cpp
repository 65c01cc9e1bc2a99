#include "ui/controls/state_button.h"

#include "foundation/runtime/mouse_state.h"

namespace {

platform::NativeControlSpec StateButtonSpec(uint32_t flags) {
  platform::NativeControlSpec native;
  native.kind = platform::ControlKind::kStateButton;
  native.small = (flags & CStateButton::kSmall) != 0;
  return native;
}

}  // namespace

CStateButton::CStateButton(LPane* parent, const CNativeCtlSpec& desc, uint32_t flags)
    : LStdCtl(parent, desc, StateButtonSpec(flags)),
      m_small((flags & kSmall) != 0) {
  LImage::SetChecked(m_picture, nullptr);
}

void CStateButton::SetStateBits(uint32_t value, uint32_t mask) {
  if (((m_bits ^ value) & mask) == 0) return;
  m_bits = (m_bits & ~mask) | (value & mask);
  Highlight((m_bits & kHighlighted) != 0);
  if (mask & kNotify) LMessage(value != 0 ? CStateButton_Push : CStateButton_Unpush, this, Parent()).Send();
}

void CStateButton::SetState(int32_t state) {
  if (!Native()) return;
  Native()->SetValue(state == 1 ? 1 : 0);
  RedrawStamped();
}

void CStateButton::SetHighlight(bool on) {
  SetStateBits(on ? kHighlighted : 0, kHighlighted);
  RedrawStamped();
}

void CStateButton::SetPicture(LImage* picture) {
  LImage::SetChecked(m_picture, picture);
  if (!Native()) return;
  platform::PixelBuffer pixels;
  if (HasPicture() && m_picture->Pixels()) {
    pixels.pixels = const_cast<uint8_t*>(m_picture->Pixels());  // read during the call only
    pixels.width = m_picture->Width();
    pixels.height = m_picture->Height();
    pixels.bytes_per_row = m_picture->BytesPerRow();
    pixels.format = m_picture->Format();
  }
  Native()->SetImage(pixels);
  RedrawStamped();
}

void CStateButton::SetFont(const LFont& font) {
  LStdCtl::SetFont(font);
  RedrawStamped();
}

void CStateButton::RedrawStamped() {
  if (Native() && !Native()->IsPlaced() && ParentPane()) {
    const CLRegion area = CLRegion::Create(Frame());
    ParentPane()->InvalRect(area, area);
  }
}

bool CStateButton::MouseInside() {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return false;
  const LMousePoint where = mouse->Location();
  // The point in the coordinates the button's frame is in.
  return Frame().Contains(GlobalToLocal({where.x, where.y}));
}

void CStateButton::Click() {
  m_tracking = true;
  SetStateBits(kHighlighted, kHighlighted | kNotify);
  RequestCapture();
}

LMessage CStateButton::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (in.Is(LMouse_Click) && Native() && IsActive() && mouse && mouse->IsDoubleClick(m_last_click)) {
    return LMessage(CStateButton_DblClk, this, Parent());
  }
  if (in.Is(CStateButton_DblClk) && in.Origin() == this) {
    // Nobody wanted the double click: an ordinary click.
    return mouse ? LStdCtl::Handle(LMessage(LMouse_Click, mouse, this)) : LMessage::Empty();
  }
  if (in.Is(LMouse_Move) && m_tracking) {
    SetStateBits(MouseInside() ? kHighlighted : 0, kHighlighted | kNotify);
    return LMessage::Empty();
  }
  if (in.Is(LMouse_Release) && m_tracking) {
    m_tracking = false;
    SetStateBits(0, kHighlighted | kNotify);
    if (MouseInside()) return LMessage(LStdCtl_Selected, this, Parent());
    return LMessage::Empty();
  }
  return LStdCtl::Handle(in);
}

int32_t CStateButton::PrefWidth(int32_t hint) {
  const int32_t margin = m_small ? 4 : 10;
  switch (hint) {
    case -13: return TextWidth("M");
    case -11: return m_small ? 2 : 5;
    default:
      if (!GetTitle().IsEmpty() || !HasPicture()) return NativeSize().width;
      return Saturate32(int64_t{m_picture->Width()} + margin);
  }
}

int32_t CStateButton::PrefHeight(int32_t hint) {
  switch (hint) {
    case -12: return BaselineFor(Saturate32(Frame().Height()));
    case -10: return BaselineFor(PrefHeight(0));
    default:
      if (HasPicture()) return Saturate32(int64_t{m_picture->Height()} + (m_small ? 4 : 10));
      return FontMetrics().line_height + (m_small ? 0 : 2) + 4;
  }
}
