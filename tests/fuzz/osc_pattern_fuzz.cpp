// OSC address patterns come from any program on the network: compiling any
// text, matching it against texts and listener addresses, and the channel
// walk OscToDmx makes over 512 channels must neither crash nor hang.
// Input: the pattern, then optionally a NUL and a text to match against.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/osc/osc_input.h"
#include "remote/osc/osc_pattern.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string pattern_text = input.substr(0, nul);
  const std::string text = nul == std::string::npos ? std::string("/dmx/1") : input.substr(nul + 1);
  COscPattern pattern;
  const bool compiled = pattern.Compile(pattern_text);
  Check(compiled != pattern.IsEmpty());
  (void)pattern.MatchAll(text);
  pattern.ResetState();
  for (int step = 0; step < 8; ++step) {
    const COscPattern::Result result = pattern.Match(text);
    if (result != COscPattern::kPartial) break;
    Check(pattern.AtSlash());
    std::string literal;
    if (pattern.NextLiteral(literal) != 2) break;
  }
  SOscDmxFrames frames;
  COscArgList args{COscArg::Int(255)};
  const int result = OscToDmx(frames, pattern, args, "/dmx");
  Check(result == 0 || result == 1);
  Check(frames[0].length <= SOscDmxFrame::kBytes);
  return 0;
}
