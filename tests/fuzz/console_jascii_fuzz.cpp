// JASCII cue files come from other desks and other people. Reading any byte
// string must neither crash nor hang nor leak; what was read writes out with
// no line past 80 characters, reads back to as many scenes, and settles on
// the same text from the second writing on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/exchange/ascii_writer.h"
#include "console/exchange/jascii_reader.h"
#include "console/scenes/scene_set.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::string Written(const CSceneSet& set) {
  CAsciiExportOptions options;
  options.links = true;
  options.waits = true;
  options.parts_limit = 1024;  // every group of times its own part: nothing averaged
  LSizedTextStream<256> out;
  WriteJAscii(out, set, options);
  Check(out.Error() == 0);
  const std::string text(out.View());
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    Check(end - start <= 80);
    start = end + 2;
  }
  return text;
}

void ReadBack(const std::string& text, CSceneSet& set) {
  LCharSrc src{std::string_view(text)};
  Check(ReadJAscii(src, nullptr, set));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSceneSchemas();
  CSceneSet set;
  LCharSrc src(data, size);
  if (!ReadJAscii(src, nullptr, set)) return 0;
  const std::string once = Written(set);
  CSceneSet again;
  ReadBack(once, again);
  Check(again.Count() == set.Count());
  const std::string twice = Written(again);
  CSceneSet third;
  ReadBack(twice, third);
  Check(Written(third) == twice);
  return 0;
}
