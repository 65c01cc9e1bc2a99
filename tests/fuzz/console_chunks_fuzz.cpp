// A console's module chunks come from module-list and cue-sheet documents
// that travel between machines. Any byte string read as the chunks inside a
// console's chunk must neither crash nor hang nor leak; what it sets stays
// within the console's bounds (master slider, master type, input slots,
// separate fade, channel count, the name and colour tables), and writing the
// console out and reading it back settles on the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/persist/console_chunks.h"
#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/console_support.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

struct Console : console_test::ConsoleRecords {
  SCslControls controls;
};

void Read(Console& console, std::span<const uint8_t> inner) {
  std::vector<uint8_t> parent = {'M', 'D', 'U', 'I'};
  const auto n = static_cast<uint32_t>(inner.size());
  for (const int shift : {24, 16, 8, 0}) parent.push_back(static_cast<uint8_t>(n >> shift));
  parent.insert(parent.end(), inner.begin(), inner.end());
  LMemStrm in(std::span<const uint8_t>(parent.data(), parent.size()));
  LChunkReader chunk(in);
  CConsoleChunkHost host;
  ReadConsoleChunks(chunk, console.context, console.controls, nullptr, host, LStr());
}

std::vector<uint8_t> Written(Console& console) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    {
      LChunkWriter parent(out, FourCC("MDUI"));
      WriteConsoleChunks(parent, console.context, console.controls, nullptr);
    }
    Check(out.Error() == 0);
    length = out.Length();
  }
  return {buffer.Data() + 8, buffer.Data() + length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console console;
  Read(console, std::span<const uint8_t>(data, size));
  const SCslControls& c = console.controls;
  Check(c.master_slider <= 256 && c.xfade_slider <= 256 && c.sub_xfade_slider <= 256);
  Check(c.master_type <= 2);
  for (const uint32_t slot : {c.master_slot, c.main_xfade_slot, c.sub_xfade_slot, c.scene_mix_slot, c.automatic_slot}) {
    Check(slot <= 512);
  }
  Check(console.state.Root()->GetU8(kCslSeparateFade) <= 2);
  Check(console.state.ChannelCount() >= 1 && console.state.ChannelCount() <= 512);
  Check(console.scenes.Root()->ItemCount(kCsnChanNames) <= kSceneChannels);
  Check(console.scenes.Root()->ItemCount(kCsnChanColors) <= kSceneChannels);
  for (uint32_t i = 0; i < console.scenes.Count(); ++i) Check(console.scenes.Scene(i) != nullptr);

  // A record form may carry levels of any length; from the second writing
  // on the bytes stay the same.
  Console again;
  Read(again, Written(console));
  const auto twice = Written(again);
  Console third;
  Read(third, twice);
  Check(Written(third) == twice);
  return 0;
}
