#include "ui/controls/scroll_bar.h"

#include <algorithm>

namespace {

platform::NativeControlSpec ScrollBarSpec(bool vertical, bool continuous) {
  platform::NativeControlSpec native;
  native.kind = platform::ControlKind::kScrollBar;
  native.vertical = vertical;
  native.continuous = continuous;
  return native;
}

}  // namespace

LScrollBar::LScrollBar(LPane* parent, bool vertical, bool continuous)
    : LStdCtl(parent, {}, ScrollBarSpec(vertical, continuous)), m_vertical(vertical) {
  UpdateNativeEnabled();
}

int32_t LScrollBar::GetValue() const {
  if (m_maximum <= m_minimum || !Native()) return m_minimum;
  return std::clamp(Native()->Value(), m_minimum, m_maximum);
}

void LScrollBar::SetValue(int32_t value) {
  if (m_maximum <= m_minimum || !Native()) return;
  Native()->SetValue(std::clamp(value, m_minimum, m_maximum));
}

void LScrollBar::SetValues(int32_t value, int32_t minimum, int32_t maximum, int32_t page) {
  m_minimum = minimum;
  m_maximum = maximum;
  m_page = page;
  if (Native()) {
    // Nothing to scroll: the native bar gets an empty range, so that no
    // thumb of an earlier range stays on it.
    const int32_t top = std::max(minimum, maximum);
    Native()->SetRange(minimum, top);
    Native()->SetPageStep(std::max(page, 1));
    Native()->SetValue(std::clamp(value, minimum, top));
  }
  UpdateNativeEnabled();
}

bool LScrollBar::NativeEnabled() const noexcept { return m_maximum > m_minimum && LStdCtl::NativeEnabled(); }

void LScrollBar::Scroll(platform::ScrollPart part) {
  using platform::ScrollPart;
  LEventId id = LScrollBar_Thumb;
  switch (part) {
    case ScrollPart::kLineUp: id = LScrollBar_Up; break;
    case ScrollPart::kLineDown: id = LScrollBar_Dw; break;
    case ScrollPart::kPageUp: id = LScrollBar_PgUp; break;
    case ScrollPart::kPageDown: id = LScrollBar_PgDw; break;
    case ScrollPart::kThumb: break;
  }
  LMessage(id, this, Parent()).Send();
}

LMessage LScrollBar::Handle(const LMessage& in) {
  if (in.Origin() == this) {
    int64_t move = 0;
    bool part = true;
    if (in.Is(LScrollBar_Up)) {
      move = -1;
    } else if (in.Is(LScrollBar_Dw)) {
      move = 1;
    } else if (in.Is(LScrollBar_PgUp)) {
      move = -int64_t{m_page};
    } else if (in.Is(LScrollBar_PgDw)) {
      move = m_page;
    } else {
      part = in.Is(LScrollBar_Thumb);
    }
    if (part) {
      const int32_t before = GetValue();
      SetValue(Saturate32(before + move));
      if (move != 0 && GetValue() == before) return LMessage::Empty();
      return LMessage(LScrollBar_Change, this, Parent());
    }
  }
  return LStdCtl::Handle(in);
}

int32_t LScrollBar::PrefWidth(int32_t /*hint*/) {
  const int32_t width = platform::SystemNativeControls().ScrollBarWidth();
  return m_vertical ? width : 4 * width;
}

int32_t LScrollBar::PrefHeight(int32_t /*hint*/) {
  const int32_t width = platform::SystemNativeControls().ScrollBarWidth();
  return m_vertical ? 4 * width : width;
}
