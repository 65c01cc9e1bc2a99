// Scene-list rows dragged or pasted from anywhere: reading any byte string as
// a ".dmxlinestate" item must neither crash nor hang nor leak; a row it
// takes is a level frame of at most 513 bytes with start code 0, and that
// frame written again reads back the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/window/dmx_line_state.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto frame = ReadDmxLineState(std::span<const uint8_t>(data, size));
  if (!frame) return 0;
  Check(!frame->empty() && frame->size() <= kLineStateMaxBytes && (*frame)[0] == 0);
  const SDmxLineRow rows[] = {{7, *frame}};
  const std::vector<uint8_t> again = WriteDmxLineState(7, rows);
  const auto back = ReadDmxLineState(again);
  Check(back && *back == *frame);
  return 0;
}
