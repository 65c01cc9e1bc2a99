// Recorder documents come from disks and other programs. Reading any byte
// string must neither crash nor hang; a stream refused as no recording leaves
// the recording and the settings as they were; a document that was read
// writes out and reads back to the same settings and recording.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_document.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Contents(const LGrowBuffer<uint8_t>& buffer, const LMemStrm& stream) {
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const SRecSettings before = {3, 7, 8, 9};
  const uint8_t kept[] = {0x00, 0x00, 0x01};
  LGrowBuffer<uint8_t> buffer;
  LMemStrm recording(buffer);
  recording.Write(kept);
  SRecSettings settings = before;
  LMemStrm in(bytes);
  const ERecDocRead result = ReadRecDocument(in, recording, settings);
  Check(result != ERecDocRead::kFailed);
  if (result == ERecDocRead::kNotARecording || result == ERecDocRead::kDamaged) {
    Check(settings == before);
    Check(Contents(buffer, recording) == std::vector<uint8_t>(std::begin(kept), std::end(kept)));
    return 0;
  }
  Check(Contents(buffer, recording).size() <= size);

  LGrowBuffer<uint8_t> document;
  LMemStrm out(document);
  Check(WriteRecDocument(out, recording, settings));
  LGrowBuffer<uint8_t> again_buffer;
  LMemStrm again(again_buffer);
  SRecSettings again_settings;
  LMemStrm back(std::span<const uint8_t>(document.Data(), out.Length()));
  Check(ReadRecDocument(back, again, again_settings) == result);
  Check(again_settings == settings);
  Check(Contents(again_buffer, again) == Contents(buffer, recording));
  return 0;
}
