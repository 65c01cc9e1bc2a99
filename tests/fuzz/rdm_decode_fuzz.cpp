// Captured frames come from any device on a DMX line or from the network:
// classifying, decoding and writing the CSV line of any bytes must neither
// crash nor read past the captured bytes, and the export's line must keep
// its shape (one line, ending in a line feed).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "remote/rdm/rdm_decode.h"
#include "remote/rdm/rdm_log.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of its own size, so that any read past it is caught.
  const std::vector<uint8_t> frame(data, data + size);
  const std::span<const uint8_t> bytes(frame);
  RdmFields fields;
  RdmDecode(bytes, &fields);
  Check(fields.full == (size >= kRdmMinFullBytes));
  std::string line;
  RdmCsvLine(RdmSecondsText(static_cast<uint32_t>(size) * 7919u), bytes, 0, &line);
  Check(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);

  // The same bytes through the log, as frames cut at each start-code 0 byte.
  CRdmPacketLog log;
  size_t start = 0;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || frame[i] == 0) {
      log.Add(static_cast<uint32_t>(i), bytes.subspan(start, i - start));
      start = i;
    }
  }
  for (size_t i = 0; i < log.Count(); ++i) {
    const CRdmPacketLog::Entry entry = log.Get(i);
    RdmCsvLine("0.000", entry.bytes, entry.size + 1, &line);
  }
  return 0;
}
