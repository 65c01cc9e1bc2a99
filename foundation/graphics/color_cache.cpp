#include "foundation/graphics/color_cache.h"

#include <algorithm>
#include <vector>

namespace {

// Most recently added first. Few distinct colours exist at once, so a linear
// search is the fastest form.
std::vector<LColor*>& Cache() {
  static std::vector<LColor*> cache;
  return cache;
}

}  // namespace

LColor::~LColor() {
  std::vector<LColor*>& cache = Cache();
  cache.erase(std::remove(cache.begin(), cache.end(), this), cache.end());
}

LColor* LColor::CacheFind(const LColorKey& key) {
  for (LColor* color : Cache()) {
    if (color->m_key == key) return color;
  }
  return nullptr;
}

size_t LColor::CacheSize() { return Cache().size(); }

LHandle<LColor> LColor::FromKey(const LColorKey& key) {
  if (LColor* found = CacheFind(key)) return LHandle<LColor>(found);
  LColor* made = new LColor(key);
  Cache().insert(Cache().begin(), made);
  return LHandle<LColor>(made);
}

LHandle<LColor> LColor::FromGrey(uint32_t level) {
  static constexpr uint8_t kGreys[] = {64, 128, 192, 255};
  const uint8_t grey = level >= 1 && level <= 4 ? kGreys[level - 1] : 0;
  LColorKey key;
  key.rgb = {grey, grey, grey};
  key.tag = level;
  return FromKey(key);
}

LHandle<LColor> LColor::FromIndex(uint32_t index) {
  LColorKey key;
  key.index = index;
  return FromKey(key);
}

LHandle<LColor> LColor::FromRGB(LRGB rgb, uint32_t tag) { return FromRGBA(rgb, tag, 1.0f); }

LHandle<LColor> LColor::FromRGBA(LRGB rgb, uint32_t tag, float alpha) {
  LColorKey key;
  key.rgb = rgb;
  key.tag = tag;
  key.alpha = alpha;
  return FromKey(key);
}
