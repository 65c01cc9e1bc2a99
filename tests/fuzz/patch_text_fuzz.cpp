// Any file opened in the Patch bay that is no patch document is read as
// pair text, and the command line takes whatever is typed or pasted. Neither
// may crash, hang or read past its bytes, and neither may yield a pair whose
// input lies outside 1-512 or whose output lies above 512.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/dmx/patch_pairs.h"
#include "sequencing/patchbay/patch_command_line.h"
#include "sequencing/patchbay/patch_doc.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

void CheckPairs(const CPatchPairList& pairs) {
  for (const SPatchPair& pair : pairs) {
    Check(pair.input >= 1 && pair.input <= CPatchPairList::kMaxSlot);
    Check(pair.output <= CPatchPairList::kMaxSlot);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPatchPairList pairs;
  const uint32_t lines = ReadPatchTextPairs(std::span<const uint8_t>(data, size), pairs);
  Check(pairs.Count() <= lines);
  CheckPairs(pairs);

  // The first line as a command line, over what the text gave.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, std::min<size_t>(text.find_first_of("\r\n"), 4096));
  CPatchPairList after;
  ApplyPatchCommandLine(ParsePatchCommandLine(text), pairs, after);
  CheckPairs(after);
  return 0;
}
