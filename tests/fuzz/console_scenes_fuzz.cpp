// Scene documents come from disks and other people. Reading any byte string
// must neither crash nor hang nor leak; a set that was read keeps its channel
// tables within the frame and no empty places, and writing it out and
// reading it back settles on the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "console/scenes/scene_xfer.h"
#include "foundation/files/stream.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Written(const CSceneSet& set) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    CSceneXfer::WriteStream(stream, set);
    Check(stream.Error() == 0);
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSceneSchemas();
  auto set = std::make_unique<CSceneSet>();
  CSceneSet* const before = set.get();
  LMemStrm in(std::span<const uint8_t>(data, size));
  const int result = CSceneXfer::ReadStream(in, set);
  if (result == 0) {
    Check(set.get() == before && set->Count() == 0);
    return 0;
  }
  Check(set->Root()->ItemCount(kCsnChanNames) <= kSceneChannels);
  Check(set->Root()->ItemCount(kCsnChanColors) <= kSceneChannels);
  for (uint32_t i = 0; i < set->Count(); ++i) Check(set->Scene(i) != nullptr);
  const auto once = Written(*set);
  auto again = std::make_unique<CSceneSet>();
  LMemStrm back(once);
  Check(CSceneXfer::ReadStream(back, again) == 1);
  Check(again->Count() == set->Count());
  // A record form may carry levels of any length; the body form holds whole
  // frames, so from the second writing on the bytes stay the same.
  const auto twice = Written(*again);
  auto third = std::make_unique<CSceneSet>();
  LMemStrm last(twice);
  Check(CSceneXfer::ReadStream(last, third) == 1);
  Check(Written(*third) == twice);
  return 0;
}
