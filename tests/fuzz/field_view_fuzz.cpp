// Field views come from disks and from people editing XML by hand. Reading
// any byte string (as XML, else as the legacy chunk form) must neither crash
// nor hang nor leak; a refused document leaves the set as it was; every grid
// read is within 512 x 512 and every cell reads as a channel 0..512; and a
// document that was read writes out and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/rec.h"
#include "levels/lookout/field_view.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::string Written(const LRec* set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WriteFieldViewXml(stream, set);
  Check(stream.Error() == 0);
  return {reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(stream.Length())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterFieldViewSchemas();
  CRecNotifier holder(LRec::Create(&FieldViewSetSchema()));
  LRec* set = holder.Root();
  LRec* kept = FvAppendBlock(nullptr, set);
  FvResize(nullptr, kept, 2, 1);
  FvSetCell(nullptr, kept, 1, 0, 7);
  FvSetName(nullptr, set, 6, LStr("kept"));
  const std::string before = Written(set);
  if (!ReadFieldViewDocument(std::span<const uint8_t>(data, size), set)) {
    Check(Written(set) == before);
    return 0;
  }
  for (uint32_t n = 0; n < set->ItemCount(kFvSetBlocks); ++n) {
    const LRec* block = set->Item(kFvSetBlocks, n);
    if (!block) continue;
    const int32_t cols = block->GetI32(kFvBlockCols);
    const int32_t rows = block->GetI32(kFvBlockRows);
    Check(cols >= 0 && cols <= kFieldViewMaxDiv && rows >= 0 && rows <= kFieldViewMaxDiv);
    for (uint32_t i = 0; i < block->ItemCount(kFvBlockCells); ++i) {
      const int32_t channel = FvCellAt(*block, static_cast<int32_t>(i));
      Check(channel >= 0 && channel <= kFieldViewChannels);
    }
  }
  const std::string once = Written(set);
  CRecNotifier again(LRec::Create(&FieldViewSetSchema()));
  Check(ReadFieldViewDocument(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(once.data()), once.size()),
                              again.Root()));
  Check(Written(again.Root()) == once);
  return 0;
}
