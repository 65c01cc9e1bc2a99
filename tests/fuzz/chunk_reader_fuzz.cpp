// Tagged chunks arrive in documents, clipboard and drag payloads from other
// users: walking any byte string as chunks, reading every kind of field and
// printing its outline must neither crash nor hang, and every read must stay
// inside its chunk.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "foundation/records/chunk_dump.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/files/stream.h"

namespace {

constexpr int kMaxDepth = 200;

void Check(bool sound) {
  if (!sound) std::abort();
}

// The chunk's tag picks how its data is read, so that mutations reach every
// reader.
void Walk(LChunkReader& chunk, int depth) {
  LStrm& stream = chunk.Stream();
  const uint64_t end = chunk.DataEnd();
  uint32_t u32 = 0;
  int32_t i32 = 0;
  float f32 = 0;
  LStr text;
  switch (chunk.Tag() % 4) {
    case 1:
      (void)chunk.GetU32(u32);  // a record's type or a container's kind, then children
      [[fallthrough]];
    case 0:
      if (depth >= kMaxDepth) break;
      for (;;) {
        LChunkReader child(chunk);
        if (child.Tag() == 0) break;
        Check(child.DataEnd() <= end && child.NextOffset() <= end);
        Walk(child, depth + 1);
      }
      break;
    case 2:
      while (chunk.GetU8(u32) && chunk.GetI16(i32) && chunk.GetU16(u32) && chunk.GetF32(f32)) {
        uint8_t reversed[3];
        if (!chunk.GetBytesReversed(reversed)) break;
      }
      break;
    default:
      while (chunk.GetText(text) && chunk.GetLegacyText(text)) Check(text.View().find('\r') == std::string_view::npos);
      uint8_t rest[64];
      uint64_t got = 0;
      while (chunk.GetBytes(rest, &got)) {
      }
      break;
  }
  Check(stream.Pos() <= end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  {
    LMemStrm stream(bytes);
    for (;;) {
      LChunkReader top(stream);
      if (top.Tag() == 0) break;
      Walk(top, 0);
      if (top.NextOffset() >= size) break;
    }
  }
  std::string outline;
  DumpChunks(bytes, outline);
  {
    LFormStrm form(bytes);
    for (int i = 0; i < 10000 && !form.AtEnd(); ++i) (void)form.GetRecord();
  }
  return 0;
}
