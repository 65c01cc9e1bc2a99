// The baseline of the drawing benchmarks: each iteration opens a context on
// the bitmap a window draws into and fills the whole bitmap with one colour,
// the least a whole draw can cost.
#pragma once

#include <benchmark/benchmark.h>

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "ui/draw/bitmap.h"
#include "ui/geometry/rect.h"

namespace bench {

inline void FillBitmap(benchmark::State& state, const LHandle<LBitmap>& bitmap) {
  if (!LBitmap::IsValid(bitmap)) {
    state.SkipWithError("no bitmap");
    return;
  }
  const CLRect whole{0, 0, bitmap->Width(), bitmap->Height()};
  const LHandle<LColor> black = LColor::FromRGB(LRGB{0, 0, 0});
  for (auto _ : state) {
    LBitmapContext context(bitmap);
    context.FillRect(whole, black.Get(), 0);
  }
}

}  // namespace bench
