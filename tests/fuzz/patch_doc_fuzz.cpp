// Patch documents come from disks and other programs. Reading any byte
// string must neither crash nor hang nor leak; a refused document leaves the
// set as it was; every pair read names an input 1-512 and an output 0-512;
// and a document that was read writes out and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/patchbay/patch_doc.h"
#include "sequencing/patchbay/patch_set.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Written(const CPatchSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WritePatchDoc(set, stream);
  Check(stream.Error() == 0);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPatchSet set;
  CPatchPairList kept;
  kept.AddPair({1, 2});
  set.Assign(nullptr, kept);
  set.SetName(nullptr, 4, "kept", false);
  const std::vector<uint8_t> before = Written(set);
  LMemStrm in(std::span<const uint8_t>(data, size));
  if (!ReadPatchDoc(set, in)) {
    Check(Written(set) == before);
    return 0;
  }
  for (const SPatchPair& pair : set.Pairs()) {
    Check(pair.input >= 1 && pair.input <= CPatchSet::kChannels);
    Check(pair.output <= CPatchSet::kChannels);
  }
  const std::vector<uint8_t> once = Written(set);
  CPatchSet again;
  LMemStrm back(once);
  Check(ReadPatchDoc(again, back));
  Check(Written(again) == once);
  return 0;
}
