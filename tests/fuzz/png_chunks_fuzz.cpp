// Pictures and cursor hot spots come from resource files a user can replace:
// walking the chunks of any bytes must stay inside them and end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/graphics/png_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  LMemStrm stream(bytes);
  LPngChunkReader chunks(stream);
  size_t count = 0;
  uint8_t buffer[64];
  while (chunks.Next()) {
    if (chunks.ReadData(buffer) > sizeof buffer) __builtin_trap();
    if (++count > size) __builtin_trap();  // every chunk takes at least 12 bytes
  }
  const LPngHotSpot spot = ReadPngHotSpot(bytes);
  if (spot.x < 0 || spot.y < 0 || spot.x > 65535 || spot.y > 65535) __builtin_trap();
  return 0;
}
