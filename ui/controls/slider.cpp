#include "ui/controls/slider.h"

#include <algorithm>
#include <utility>

CSlider::CSlider(LPane* parent, const CNativeCtlSpec& desc)
    : LStdCtl(parent, desc, KindSpec(platform::ControlKind::kSlider)) {}

void CSlider::SetRange(int32_t minimum, int32_t maximum) {
  if (Native()) Native()->SetRange(minimum, maximum);
}

void CSlider::GetRange(int32_t& minimum, int32_t& maximum) const {
  minimum = Native() ? Native()->Minimum() : 0;
  maximum = Native() ? Native()->Maximum() : 0;
}

void CSlider::SetValue(int32_t value) {
  if (Native() && !m_busy) Native()->SetValue(value);
}

bool CSlider::SendClick() {
  m_click_through = false;
  LMessage(CSlider_Click, this, Parent()).Send();
  return std::exchange(m_click_through, false);
}

LMessage CSlider::Handle(const LMessage& in) {
  if (in.Is(CSlider_Click) && in.Origin() == this) {
    m_click_through = true;
    return LMessage::Empty();
  }
  return LStdCtl::Handle(in);
}

bool CSlider::Press() {
  if (!SendClick()) return false;
  m_busy = true;
  return true;
}

void CSlider::Action() {
  if (m_busy) LMessage(CSlider_Change, this, Parent()).Send();
}

void CSlider::Release() {
  if (!m_busy) return;
  m_busy = false;
  SendSelected();
}

void CSlider::FrameChanged(const CLRect& old_frame) {
  LStdCtl::FrameChanged(old_frame);
  if (Native()) Native()->SetVertical(Frame().Height() > Frame().Width());
}

void CSlider::Draw(LDrawContext& context) {
  if (HasFlags(kVisible | kShown)) LStdCtl::Draw(context);
}

int32_t CSlider::Thickness() const {
  const platform::Size size = NativeSize();
  const int32_t thickness = std::min(size.width, size.height);
  return thickness > 0 ? thickness : kDefaultThickness;
}

int32_t CSlider::PrefWidth(int32_t /*hint*/) { return Thickness(); }

int32_t CSlider::PrefHeight(int32_t hint) {
  switch (hint) {
    case -10: return BaselineFor(Thickness());
    case -12: return BaselineFor(Saturate32(Frame().Height()));
    default: return Thickness();
  }
}
