// USITT ASCII cue files come from other desks and other people. Scanning
// and reading any byte string must neither crash nor hang nor leak; a patch
// read stays inside 1-512; what was read writes out with no line past 80
// characters, reads back to as many scenes and the same patch, and settles
// on the same text from the second writing on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/exchange/ascii_writer.h"
#include "console/exchange/usitt_reader.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::string Written(const CSceneSet& set, const CPatchConvReq& patch) {
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 1024;  // every group of times its own part: nothing averaged
  options.patch = &patch;
  LSizedTextStream<256> out;
  WriteUAscii(out, set, options);
  Check(out.Error() == 0);
  const std::string text(out.View());
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    Check(end - start <= 80);
    start = end + 2;
  }
  return text;
}

void Read(std::string_view text, CSceneSet& set, CPatchConvReq& patch) {
  CUAsciiLoadOptions options;
  options.patch = &patch;
  LCharSrc src(text);
  ReadUAscii(src, nullptr, set, options);
  for (const SPatchPair& pair : patch.pairs) Check(pair.input >= 1 && pair.input <= 512 && pair.output <= 512);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSceneSchemas();
  SUAsciiScan scan;
  LCharSrc probe(data, size);
  if (!ProbeUAscii(probe, scan)) return 0;
  Check(scan.HighestPage() <= kMaxCuePage && scan.patch_page <= kMaxCuePage);
  CSceneSet set;
  CPatchConvReq patch;
  Read(std::string_view(reinterpret_cast<const char*>(data), size), set, patch);
  const std::string once = Written(set, patch);
  CSceneSet again;
  CPatchConvReq again_patch;
  Read(once, again, again_patch);
  Check(again.Count() == set.Count());
  Check(again_patch.pairs == patch.pairs);
  const std::string twice = Written(again, again_patch);
  CSceneSet third;
  CPatchConvReq third_patch;
  Read(twice, third, third_patch);
  Check(Written(third, third_patch) == twice);
  return 0;
}
