// Fixed-width scene texts come from other desks and other people. Reading
// any byte string must neither crash nor hang nor leak; what was read as the
// fixed-width text writes out as a text that reads back as such, and settles
// on the same bytes from the second writing on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/exchange/cms_text.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/last_used.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::string Written(const CSceneSet& set) {
  LSizedTextStream<256> out;
  WriteSceneSetCsv(out, set, "fuzz");
  Check(out.Error() == 0);
  return std::string(out.View());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSceneSchemas();
  const SLastUsedValues last;
  CSceneSet set;
  LCharSrc src(data, size);
  if (ReadSceneSetCsv(src, nullptr, set, last) != CmsRead::kRead) return 0;
  const std::string once = Written(set);
  CSceneSet again;
  LCharSrc back{std::string_view(once)};
  Check(ReadSceneSetCsv(back, nullptr, again, last) == CmsRead::kRead);
  Check(again.Count() == set.Count());
  const std::string twice = Written(again);
  CSceneSet third;
  LCharSrc last_src{std::string_view(twice)};
  Check(ReadSceneSetCsv(last_src, nullptr, third, last) == CmsRead::kRead);
  Check(Written(third) == twice);
  return 0;
}
