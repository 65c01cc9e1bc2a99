/*
 * Derives light and dark tints of a small palette and hands them out as colours and menu icons. A
 * stored setting picks the tint in GetMarkColor, while MarkSwatch uses the light one whatever the
 * setting. Without a settings root, the setter stores nothing and the light tint applies.
 */
#include "ui/buttons/mark_colors.h"

#include <cstring>

#include "foundation/prefs/app_settings.h"
#include "ui/menus/menu.h"

namespace {

// Maps 0..255 onto 128..255: 0 gives 128, 100 gives 49 + 128 = 177.
uint8_t Light(uint8_t c) noexcept { return static_cast<uint8_t>(c * 127 / 255 + 128); }
// Maps 0..255 onto 0..128: 100 gives 50.
uint8_t Dark(uint8_t c) noexcept { return static_cast<uint8_t>(c * 128 / 255); }

}  // namespace

void SetDarkMarkColors(bool dark) {
  CAppSettings* settings = CAppSettings::Instance();
  if (LRec* root = settings ? settings->Root() : nullptr) LRecRef(root).SetU8(nullptr, kSetCcst, dark ? 1 : 0);
}

bool DarkMarkColors() noexcept {
  const CAppSettings* settings = CAppSettings::Instance();
  const LRec* root = settings ? settings->Root() : nullptr;
  return root && root->GetU8(kSetCcst) != 0;
}

LRGB LightMarkTint(LRGB entry) noexcept { return {Light(entry.red), Light(entry.green), Light(entry.blue)}; }

LRGB DarkMarkTint(LRGB entry) noexcept { return {Dark(entry.red), Dark(entry.green), Dark(entry.blue)}; }

LHandle<LColorSpec> GetMarkColor(int32_t n) {
  if (n < 1 || n > 6) return {};
  const LRGB entry = kMarkPalette[static_cast<size_t>(n)];
  const LRGB tint = DarkMarkColors() ? DarkMarkTint(entry) : LightMarkTint(entry);
  return LColorSpec::FromRGB(tint.red, tint.green, tint.blue);
}

LHandle<LBitmap> MarkSwatch(int32_t n, int32_t size) {
  LHandle<LBitmap> swatch;
  if (size < 1) return swatch;
  LBitmap::CreateOpaque(swatch, size, size);
  if (!LBitmap::IsValid(swatch)) return swatch;
  // A number outside 1 to 6 falls back to entry 0 here, whereas GetMarkColor returns an empty
  // handle.
  const LRGB tint = LightMarkTint(kMarkPalette[(n >= 1 && n <= 6) ? static_cast<size_t>(n) : 0]);
  // Packs opaque alpha, red, green and blue from the high byte down: 255, 128, 128 gives
  // 0xFFFF8080.
  const uint32_t word = 0xFF000000u | (uint32_t{tint.red} << 16) | (uint32_t{tint.green} << 8) | tint.blue;
  uint8_t* pixels = swatch->MutablePixels();
  for (int32_t y = 0; y < size; ++y) {
    // Rows are stepped by the bitmap's own stride, which may exceed size * 4.
    uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(swatch->BytesPerRow());
    for (int32_t x = 0; x < size; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &word, 4);
  }
  return swatch;
}

void SetMarkColorMenuIcons(LMenu& menu) {
  // Item 0 is left alone, and a shorter menu ends the loop early: with three items only 1 and 2
  // get icons.
  for (uint32_t n = 1; n <= 6 && n < menu.Count(); ++n) {
    menu.ItemAt(n)->SetImage(MarkSwatch(static_cast<int32_t>(n), kMarkIconSize));
  }
}
