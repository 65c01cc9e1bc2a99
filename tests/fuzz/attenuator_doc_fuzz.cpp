// Attenuator documents and curve scraps come from disks, the clipboard and
// other processes. Reading any byte string must neither crash nor hang nor
// leak; a refused document leaves the set as it was; every curve read keeps
// its ends at x = 0 and 1 with x strictly increasing and y in 0..1; and a
// document that was read writes out and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "levels/attenuator/att_curves.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::vector<uint8_t> Written(const CAttCurveSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  set.WriteFile(stream, nullptr);
  Check(stream.Error() == 0);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

void CheckCurve(CAttCurve& curve) {
  const auto& points = curve.Points();
  Check(points.size() >= 2 && points.front().x == 0.0f && points.back().x == 1.0f);
  for (size_t i = 0; i < points.size(); ++i) {
    Check(points[i].y >= 0.0f && points[i].y <= 1.0f);
    if (i > 0) Check(points[i - 1].x < points[i].x);
  }
  (void)curve.Table();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  {
    CAttCurve curve;
    curve.SetName("kept");
    LMemStrm in(bytes);
    if (CAttCurveSet::ReadCurveChunk(in, curve)) {
      CheckCurve(curve);
    } else {
      Check(curve.Name().View() == "kept" && curve.GetCount() == 2);
    }
  }

  CAttCurveSet set(nullptr, nullptr);
  set.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
  set.SetChannelCurve(nullptr, 3, 1);
  const std::vector<uint8_t> before = Written(set);
  LMemStrm in(bytes);
  if (!set.ReadFile(in, nullptr)) {
    Check(Written(set) == before);
    return 0;
  }
  for (uint32_t n = 0; n < set.CurveCount(); ++n) CheckCurve(*set.GetCurve(n));
  std::vector<uint8_t> frame(kAttChannels + 1, 0x80);
  set.ApplyCurves(frame);
  const std::vector<uint8_t> once = Written(set);
  CAttCurveSet again(nullptr, nullptr);
  LMemStrm back(once);
  Check(again.ReadFile(back, nullptr));
  Check(Written(again) == once);
  return 0;
}
