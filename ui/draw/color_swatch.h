// Colour swatches: a solid-colour picture for colour buttons and the
// swatches beside colour names. The picture is a 32-bit opaque bitmap whose
// every pixel holds the colour.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/graphics/rgb.h"

// Makes a width x height swatch of `color`, stores it in `picture` and
// answers it; a size that is not positive (or no memory) stores null.
LHandle<LImage>& MakeColorSwatch(LHandle<LImage>& picture, int32_t width, int32_t height, LRGB color);
