// The seven mark colours that tag scenes, cues and menu items.
// Marks 1 to 6 are red, yellow, green, cyan, blue and magenta (0 is white,
// used only for swatches). They are shown as tints of the palette entry c:
// light, c x 127 / 255 + 128 per component, or, while the application shows
// dark colours, dark, c x 128 / 255 (integer division). The choice is one
// application setting, field 'ccst' of the settings record, so every window
// that draws marks follows it (its listeners hear the change) and it is kept
// with the preferences.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/rgb.h"
#include "ui/draw/bitmap.h"
#include "ui/draw/color_spec.h"

class LMenu;

inline constexpr int32_t kMarkIconSize = 16;

inline constexpr std::array<LRGB, 7> kMarkPalette = {{
    {255, 255, 255},
    {255, 0, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 255, 255},
    {0, 0, 255},
    {255, 0, 255},
}};

// The application's choice of light or dark mark colours: the settings
// record's 'ccst' (light while there is no settings record). Setting it
// records no undo step.
void SetDarkMarkColors(bool dark);
bool DarkMarkColors() noexcept;

LRGB LightMarkTint(LRGB entry) noexcept;
LRGB DarkMarkTint(LRGB entry) noexcept;

// The colour of mark n in the current scheme; null unless n is 1 to 6.
LHandle<LColorSpec> GetMarkColor(int32_t n);
// A size x size opaque picture of mark n's light tint; marks outside 1 to 6
// take entry 0. Null for a size below 1.
LHandle<LBitmap> MarkSwatch(int32_t n, int32_t size);
// Gives the menu's items 1 to 6 (those it has) a kMarkIconSize swatch of
// marks 1 to 6, as a colour menu shows them.
void SetMarkColorMenuIcons(LMenu& menu);
