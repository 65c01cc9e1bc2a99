// Any bytes pasted or dropped into an equipment scene list or step grid.
// The first byte picks the reader: even, the step items (the next two bytes
// give the length of the positions item, big-endian; the steps item is the
// rest); odd, a scene item. A reader refuses or reads within the bytes; what
// it accepts of steps writes back into items that read to the same steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "equipment/lists/eq_list_clips.h"

namespace {
void Check(bool sound) {
  if (!sound) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  if ((data[0] & 1) != 0) {
    (void)ReadSceneClip(input);
    return 0;
  }
  if (input.size() < 2) return 0;
  const size_t split = std::min<size_t>((size_t{input[0]} << 8) | input[1], input.size() - 2);
  const auto positions = input.subspan(2, split);
  const auto steps = input.subspan(2 + split);
  const uint32_t channels = (data[0] & 2) != 0 ? 2 : 1;
  const auto cells = ReadStepClip(positions, steps, channels);
  if (!cells) return 0;
  // Each step needs an 8-byte chunk header and a 4-byte form type at least.
  Check(cells->size() * 12 <= positions.size());
  const SEqStepClipBytes again = WriteStepClip(*cells, channels);
  const auto reread = ReadStepClip(again.positions, again.steps, channels);
  Check(reread && reread->size() == cells->size());
  for (size_t n = 0; n < cells->size(); ++n) {
    Check((*reread)[n].column == (*cells)[n].column && (*reread)[n].row == (*cells)[n].row);
    Check((*reread)[n].step.level == (*cells)[n].step.level);
  }
  return 0;
}
