// Shared colour objects and the cache that makes them unique.
// A colour is known by its key: an indexed colour (a standard colour of the
// drawing platform) by its index alone, any other colour by tag, RGB and
// alpha together. Asking twice for equal keys gives the same object, so a
// colour handle can be compared by identity. A colour leaves the cache when
// its last handle goes. The drawing platform turns a colour into its own form
// when it draws.
// Main thread only (like all drawing).
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/rgb.h"

struct LColorKey {
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

  LRGB rgb;
  uint32_t tag = 0;
  uint32_t index = kNoIndex;
  float alpha = 1.0f;

  bool IsIndexed() const noexcept { return index != kNoIndex; }
  friend bool operator==(const LColorKey& a, const LColorKey& b) noexcept {
    if (a.index != b.index) return false;
    if (a.IsIndexed()) return true;
    return a.tag == b.tag && a.rgb == b.rgb && a.alpha == b.alpha;
  }
};

class LColor final : public LHandleData {
 public:
  // Levels 1 to 4 are the greys 64, 128, 192 and 255; any other level is
  // black. The tag is the level.
  static LHandle<LColor> FromGrey(uint32_t level);
  static LHandle<LColor> FromIndex(uint32_t index);
  static LHandle<LColor> FromRGB(LRGB rgb, uint32_t tag = 0);
  static LHandle<LColor> FromRGBA(LRGB rgb, uint32_t tag, float alpha);
  // The cached colour equal to `key`, made and cached when there is none.
  static LHandle<LColor> FromKey(const LColorKey& key);

  // The cached colour equal to `key`, or null.
  static LColor* CacheFind(const LColorKey& key);
  static size_t CacheSize();

  const LColorKey& Key() const noexcept { return m_key; }

 private:
  explicit LColor(const LColorKey& key) noexcept : m_key(key) {}
  ~LColor() override;

  const LColorKey m_key;
};
