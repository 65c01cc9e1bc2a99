// CSV curves come from other programs. Importing any text must neither
// crash nor hang; the curve keeps its ends and its order, and the count of
// imported points never exceeds the lines of the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "levels/attenuator/att_curves.h"
#include "levels/attenuator/curve_csv.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CAttCurve curve;
  const SCurveImport result = ImportCurveCsv(text, curve);
  const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
                       static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
  Check(result.points <= lines);
  const auto& points = curve.Points();
  Check(points.size() >= 2 && points.front().x == 0.0f && points.back().x == 1.0f);
  for (size_t i = 1; i < points.size(); ++i) Check(points[i - 1].x < points[i].x);
  return 0;
}
