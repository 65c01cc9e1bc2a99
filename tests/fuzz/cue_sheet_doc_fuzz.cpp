// Cue sheet files come from disks and other people. Reading any byte string
// must neither crash nor hang nor leak nor read past the input; a file that
// is no cue sheet leaves the document as it was; a sheet that was read keeps
// its cue times within one day and a target for every operation of its
// list, and writing it out and reading it back settles on the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/files/stream.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Written(const CCueSheetDoc& doc) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    WriteCueSheet(stream, doc);
    Check(stream.Error() == 0);
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

bool HasTarget(const CCueSheetDoc& doc, const LRec* operation) {
  for (uint32_t t = 0; t < doc.TargetCount(); ++t) {
    if (SameCueTarget(doc.TargetAt(t), operation, doc.Modules())) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCueSheetDoc doc;
  LRecRef(doc.Root()).SetI32(nullptr, kCsDelay, 77);
  // Only the bytes given: a copy of exactly that length, so a read past it
  // is caught by the address checker.
  const std::vector<uint8_t> input(data, data + size);
  LMemStrm in(std::span<const uint8_t>(input.data(), input.size()));
  if (!ReadCueSheet(in, doc, LStr())) {
    Check(doc.Root()->GetI32(kCsDelay) == 77 && doc.CueCount() == 0);
    return 0;
  }
  for (uint32_t i = 0; i < doc.CueCount(); ++i) {
    const LRec* cue = doc.CueAt(i);
    Check(cue->GetI32(kCueTime) >= 0 && cue->GetI32(kCueTime) < kCueDayMs);
    for (uint32_t o = 0; o < cue->ItemCount(kCueOperations); ++o) Check(HasTarget(doc, cue->Item(kCueOperations, o)));
  }
  const auto once = Written(doc);
  CCueSheetDoc again;
  LMemStrm back(once);
  Check(ReadCueSheet(back, again, LStr()));
  Check(again.CueCount() == doc.CueCount());
  const auto twice = Written(again);
  CCueSheetDoc third;
  LMemStrm last(twice);
  Check(ReadCueSheet(last, third, LStr()));
  Check(Written(third) == twice);
  return 0;
}
