#include "ui/draw/color_spec.h"

LHandle<LColorSpec> LColorSpec::FromIndex(uint32_t index) {
  return LHandle<LColorSpec>(new LColorSpec(index, LRGB{}));
}

LHandle<LColorSpec> LColorSpec::FromRGB(uint8_t red, uint8_t green, uint8_t blue) {
  return LHandle<LColorSpec>(new LColorSpec(kExplicitRGB, LRGB{red, green, blue}));
}

bool LColorSpec::Equals(const LHandle<LColorSpec>& a, const LHandle<LColorSpec>& b) noexcept {
  if (!a || !b) return !a && !b;
  return a->m_index == b->m_index && a->m_rgb == b->m_rgb;
}

LHandle<LColor> LColorSpec::ToColor(const LHandle<LColorSpec>& desc) {
  if (!desc) return {};
  if (desc->m_index == kExplicitRGB) return LColor::FromRGB(desc->m_rgb);
  return LColor::FromIndex(desc->m_index);
}
