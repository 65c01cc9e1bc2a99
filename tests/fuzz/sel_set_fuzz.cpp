// Selection-set files, document parts and dropped sets come from disks and
// other programs. Reading any byte string as a set file, as a list inside a
// document chunk, or as a dropped single set must neither crash nor hang nor
// leak; the owner's channel tables must never be told of a channel past 511;
// every set read holds only channels 0..511; and what was read writes out
// and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_list.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/sel_owner_support.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

void CheckSets(const CSelSetList& sets, const sel_test::CSelTestChannels& owner) {
  Check(owner.names.size() == kSelChannelCount && owner.colors.size() == kSelChannelCount);
  Check(owner.highest_set <= kSelMaxChannel);
  for (int32_t i = 0; i < sets.Count(); ++i) {
    const CLRect bounds = sets.GetChannels(i).Bounds();
    Check(bounds.left >= 0 && bounds.right <= kSelChannelCount);
  }
}

std::vector<uint8_t> Written(const CSelSetList& sets, sel_test::CSelTestChannels& owner) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    CSelSetFile::Write(stream, sets, owner.Info());
    Check(stream.Error() == 0);
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSelSetSchemas();
  const std::span<const uint8_t> bytes(data, size);
  {
    sel_test::CSelTestChannels owner;
    CSelSetList sets(nullptr);
    LMemStrm in(bytes);
    if (CSelSetFile::Read(in, sets, owner.Info())) {
      CheckSets(sets, owner);
      const std::vector<uint8_t> once = Written(sets, owner);
      sel_test::CSelTestChannels again_owner;
      CSelSetList again(nullptr);
      LMemStrm back(once);
      Check(CSelSetFile::Read(back, again, again_owner.Info()));
      Check(again.Count() == sets.Count());
      Check(Written(again, again_owner) == once);
    } else {
      Check(sets.Count() == 0 && owner.highest_set == 0);
    }
  }
  {
    // The same bytes as the chunks inside a document's chunk.
    sel_test::CSelTestChannels owner;
    CSelSetList sets(nullptr);
    LMemStrm in(bytes);
    LChunkReader parent(in);
    if (parent.Tag() != 0) sets.ReadChunks(parent, owner.Info());
    CheckSets(sets, owner);
  }
  {
    CSelSetRec set;
    if (set.ReadBytes(bytes)) {
      Check(DecodeSelRunBytes(set.bytes).Bounds().right <= kSelChannelCount);
      Check(EncodeSelRunBytes(DecodeSelRunBytes(set.bytes)) == set.bytes);
    }
  }
  return 0;
}
