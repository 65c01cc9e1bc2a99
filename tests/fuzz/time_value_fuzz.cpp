// Timecode texts typed by users or read from documents, and counts from
// files and peers: reading never overflows, and every value it or a count
// gives is a valid label that formats within the longest text and converts
// back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/timecode/time_value.h"
#include "foundation/text/text_stream.h"

namespace {

constexpr uint32_t kRates[] = {1, 24, 25, 29, 30, 100, 7};  // 7: an unknown code
constexpr uint32_t kUnits[] = {1000, 1024, 1, 0};

void Check(const CTimeValue& value) {
  const uint32_t rate = CTimeValue::EffectiveRate(value.Rate());
  if (value.Hours() > 23 || value.Minutes() > 59 || value.Seconds() > 59 || value.Frames() >= rate)
    std::abort();
  if (value.Rate() == 29 && value.Seconds() == 0 && value.Minutes() % 10 != 0 && value.Frames() < 2)
    std::abort();
  char buffer[16];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  if (out.Overflow() || out.Length() > 11) std::abort();
  for (const uint32_t units : {1000u, 1024u}) {
    CTimeValue back(value.Rate());
    back.FromUnits(value.ToUnits(units), units);
    if (!back.Equals(value)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 4096) return 0;
  const uint32_t rate = kRates[data[0] % std::size(kRates)];
  const uint32_t units = kUnits[data[1] % std::size(kUnits)];
  uint32_t count;
  std::memcpy(&count, data + 2, sizeof count);
  const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

  CTimeValue parsed(rate);
  const int sign = parsed.Parse(text);
  if (sign != 1 && sign != -1) std::abort();
  if (parsed.Rate() != rate) std::abort();
  Check(parsed);

  CTimeValue counted(rate);
  counted.FromUnits(count, units);
  if (units != 0) Check(counted);
  return 0;
}
