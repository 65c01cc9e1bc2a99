// Serial controller documents and dropped scenes come from disks and other
// programs. Reading any byte string must neither crash nor hang nor leak; a
// refused document leaves the scenes as they were, never half cleared; a
// document that was read writes out and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/files/stream.h"
#include "remote/serctlr/ser_scene_doc.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Written(const CSerScnDoc& doc) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  doc.WriteDocFile(stream);
  Check(stream.Error() == 0);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CSerScene kept;
  kept.name = LStr("kept");
  CSerScnDoc doc;
  doc.SetScene(static_cast<uint32_t>(doc.InsertNew(0)), kept);
  LMemStrm in(bytes);
  if (!doc.ReadDocFile(in)) {
    Check(doc.Count() == 1 && *doc.Scene(0) == kept);
  } else {
    for (uint32_t i = 0; i < doc.Count(); ++i) Check(doc.Scene(i) != nullptr);
    const std::vector<uint8_t> once = Written(doc);
    CSerScnDoc again;
    LMemStrm back(once);
    Check(again.ReadDocFile(back));
    Check(again.Count() == doc.Count());
    Check(Written(again) == once);
  }
  CSerScene scene = kept;
  LMemStrm item(bytes);
  if (!CSerScnDoc::ReadScene(item, scene)) Check(scene == kept);
  return 0;
}
